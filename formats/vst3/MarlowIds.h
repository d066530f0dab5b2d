// MarlowIds: the identity of the VST 3 plug-in: its class ids, names and version texts, and the
// identity of the VST 2 plug-in it replaces in stored projects.
#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace marlow
{
inline const Steinberg::FUID kProcessorUid(0xF228AC0C, 0x89CF4CA4, 0x8A66DED9, 0x4472852F);
inline const Steinberg::FUID kControllerUid(0x48E6C8FD, 0x10CF4EB5, 0x9F5FDC20, 0xC1B57251);
inline const Steinberg::FUID kCompatibilityUid(0x8F08221B, 0x8D21478B, 0xBEB9475B, 0x61CA8582);

inline constexpr const char* kVendor = "TAVOR-works";
inline constexpr const char* kUrl = "https://tavor-works.example";
inline constexpr const char* kEmail = "mailto:support@tavor-works.example";
inline constexpr const char* kProcessorName = "Quillon";
inline constexpr const char* kControllerName = "QuillonController";
inline constexpr const char* kSubCategories = "Instrument";
inline constexpr const char* kVersion = "1.0.1.1";
inline constexpr const char* kSdkVersion = "VST 3.7.8";

// How a host selects a sound: bank select (MIDI controllers 0 and 32, which the controller maps to
// the first two) and program change, as parameters of 128 steps (a MIDI data byte each) outside
// the range of the sound's ids.
inline constexpr uint32_t kBankSelectMsbParam = 10000;
inline constexpr uint32_t kBankSelectLsbParam = 10001;
inline constexpr uint32_t kProgramParam = 10002;
inline constexpr int32_t kMidiDataSteps = 127;

// The VST 2 plug-in's name and unique id ('Qz5w').
inline constexpr const char* kVst2Name = "Quillon";
inline constexpr uint32_t kVst2UniqueId = 0x517A3577;
} // namespace marlow
