// Vst2Abi: the binary convention between a VST 2 host and a plug-in, as Debian's fst-dev describes
// it, with our own names for what that header leaves undiscovered.
//
// fst.h is kept inside namespace fst: it declares VstTimeInfo, VstMidiEvent and friends at global
// scope, which the sound core declares too (synth/VstHostTypes.h, layout-compatible), and its
// placeholders for unknown opcodes carry invented values that must never reach a host. The
// opcodes and flags it does not name are given here with the values hosts use.
#pragma once

#include <cstdint>

// (Its #warning notes are silenced with -Wno-cpp by the build.)
namespace fst
{
#include <pluginterfaces/fst/fst.h>
}

namespace vst2
{
using fst::AEffect;
using fst::ERect;
using HostCallback = fst::audioMasterCallback;
using IntPtr = fst::VstIntPtr;

constexpr int32_t kMagic = fst::kEffectMagic;
// The protocol version a plug-in answers (effGetVstVersion).
constexpr int32_t kProtocolVersion = 2400;

// Plug-in opcodes the header knows.
enum EffectOpcode : int32_t
{
    effOpen = fst::effOpen,
    effClose = fst::effClose,
    effSetProgram = fst::effSetProgram,
    effGetProgram = fst::effGetProgram,
    effSetProgramName = fst::effSetProgramName,
    effGetProgramName = fst::effGetProgramName,
    effGetParamLabel = fst::effGetParamLabel,
    effGetParamDisplay = fst::effGetParamDisplay,
    effGetParamName = fst::effGetParamName,
    effSetSampleRate = fst::effSetSampleRate,
    effSetBlockSize = fst::effSetBlockSize,
    effMainsChanged = fst::effMainsChanged,
    effEditGetRect = fst::effEditGetRect,
    effEditOpen = fst::effEditOpen,
    effEditClose = fst::effEditClose,
    effEditIdle = fst::effEditIdle,
    effGetChunk = fst::effGetChunk,
    effSetChunk = fst::effSetChunk,
    effProcessEvents = fst::effProcessEvents,
    effGetProgramNameIndexed = fst::effGetProgramNameIndexed,
    effGetInputProperties = fst::effGetInputProperties,
    effGetOutputProperties = fst::effGetOutputProperties,
    effGetPlugCategory = fst::effGetPlugCategory,
    effGetEffectName = fst::effGetEffectName,
    effGetVendorString = fst::effGetVendorString,
    effGetProductString = fst::effGetProductString,
    effGetVendorVersion = fst::effGetVendorVersion,
    effVendorSpecific = fst::effVendorSpecific,
    effCanDo = fst::effCanDo,
    effGetVstVersion = fst::effGetVstVersion,
    effStartProcess = fst::effStartProcess,
    effStopProcess = fst::effStopProcess,

    // Not named by the header.
    effEditDraw = 16,
    effEditMouse = 17,
    effSetBypass = 44,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
};

// Host opcodes.
enum HostOpcode : int32_t
{
    audioMasterAutomate = fst::audioMasterAutomate,
    audioMasterVersion = fst::audioMasterVersion,
    audioMasterGetTime = fst::audioMasterGetTime,
    audioMasterSizeWindow = fst::audioMasterSizeWindow,
    audioMasterCanDo = fst::audioMasterCanDo,
    audioMasterBeginEdit = fst::audioMasterBeginEdit,
    audioMasterEndEdit = fst::audioMasterEndEdit,
    audioMasterGetCurrentProcessLevel = fst::audioMasterGetCurrentProcessLevel,

    // Not named by the header.
    audioMasterVendorSpecific = 35,
    audioMasterUpdateDisplay = 42,
};

enum EffectFlag : int32_t
{
    effFlagsHasEditor = fst::effFlagsHasEditor,
    effFlagsCanReplacing = fst::effFlagsCanReplacing,
    effFlagsProgramChunks = fst::effFlagsProgramChunks,
    effFlagsIsSynth = fst::effFlagsIsSynth,
};

constexpr int32_t kPlugCategSynth = fst::kPlugCategSynth;

// audioMasterGetCurrentProcessLevel's answer while the host renders offline (an export).
constexpr IntPtr kVstProcessLevelOffline = fst::kVstProcessLevelOffline;

// Time information the plug-in asks the host for.
constexpr int32_t kVstTransportPlaying = 1 << 1;
constexpr int32_t kVstPpqPosValid = 1 << 9;
constexpr int32_t kVstTempoValid = 1 << 10;

// Text sizes of the convention: at most this many characters, then the terminator.
constexpr int32_t kMaxProgNameLen = 24;
constexpr int32_t kMaxParamStrLen = 8;
constexpr int32_t kMaxEffectNameLen = 32;
constexpr int32_t kMaxVendorStrLen = 64;
constexpr int32_t kMaxProductStrLen = 64;
} // namespace vst2
