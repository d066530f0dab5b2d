// VoicePatchMap: the voice's patch address space, DestinationId 0..338 and SourceId 0..163.
//
// Each id names one member instance of the voice and one input or output kind of it, or nothing.
// The two tables are built at compile time from the id ranges of the voice's layout; the voice
// resolves an id with one lookup and forwards the patch operation to the member.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/voice/CEnveloppe.h"
#include "dsp/voice/CFiltreLigne.h"
#include "dsp/voice/CFiltreResonant.h"
#include "dsp/voice/CLfo.h"
#include "dsp/voice/CMixerVCA.h"
#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/voice/CMixerVCAMulti.h"
#include "dsp/voice/COscillator.h"

enum class VoiceMember : uint8_t
{
    None,
    Oscillator,
    AuxOscillator,
    PhysicalModel,
    PhysicalModelBank,
    Amplifier,
    LineMixer,
    OutputMixer,
    Mixer9,
    Mixer13,
    Envelope,
    Lfo,
    AuxModulatorA,
    AuxModulatorB,
    InputSum,
    InputPair,
    InputPairB,
    AuxFilter,
    ResonantFilter,
    LineFilter,
    InputTriple
};

// How the voice hands a destination's connection to its member.
enum class InputPath : uint8_t
{
    List,     // append to a list; setAmount applies
    NoAmount, // a single-source input or a list without amounts: setAmount does nothing
    Trigger   // an envelope's or LFO's trigger and gate inputs: connectTrigger / disconnectTrigger
};

struct VoicePort
{
    VoiceMember member = VoiceMember::None;
    int8_t instance = 0;
    int8_t kind = 0;
    InputPath path = InputPath::List;
};

constexpr int32_t kVoiceDestinationCount = 339;
constexpr int32_t kVoiceSourceCount = 164;

namespace voicepatch
{
template <std::size_t N>
constexpr void fillRepeated(std::array<VoicePort, kVoiceDestinationCount>& t, int32_t first,
                            VoiceMember member, int32_t instances, const int8_t (&kinds)[N],
                            uint32_t singleMask = 0, uint32_t triggerMask = 0)
{
    for (int32_t inst = 0; inst < instances; ++inst)
        for (std::size_t k = 0; k < N; ++k)
        {
            InputPath path = InputPath::List;
            if ((singleMask >> k) & 1u) path = InputPath::NoAmount;
            if ((triggerMask >> k) & 1u) path = InputPath::Trigger;
            t[first + inst * static_cast<int32_t>(N) + static_cast<int32_t>(k)] =
                VoicePort{member, static_cast<int8_t>(inst), kinds[k], path};
        }
}

constexpr std::array<VoicePort, kVoiceDestinationCount> makeDestinations()
{
    std::array<VoicePort, kVoiceDestinationCount> t{};
    using M = VoiceMember;
    // Oscillators: pitch, width, sine, saw, pulse, triangle levels, sync (single), audio-rate FM.
    using O = COscillator;
    fillRepeated(t, 0, M::Oscillator, 3,
                 {O::kInputPitch, O::kInputWidth, O::kInputSineLevel, O::kInputSawLevel,
                  O::kInputPulseLevel, O::kInputTriangleLevel, O::kInputSync, O::kInputAudio},
                 1u << 6);
    fillRepeated(t, 48, M::AuxOscillator, 1, {5, 4}, 1u << 1);
    fillRepeated(t, 51, M::PhysicalModel, 1, {1, 2});
    fillRepeated(t, 55, M::PhysicalModelBank, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                 (1u << 10) | (1u << 11));
    // Amplifiers: gain modulation, signal, output modulation.
    fillRepeated(
        t, 67, M::Amplifier, 3,
        {CMixerVCA::kBankGainModulation, CMixerVCA::kSignals, CMixerVCA::kOutputModulation});
    // Line and output mixers: each bank's gain modulation and signal, then output modulation.
    using D = CMixerVCADouble;
    fillRepeated(t, 79, M::LineMixer, 6,
                 {D::kBankGainModulationA, D::kSignalsA, D::kBankGainModulationB, D::kSignalsB,
                  D::kOutputModulation});
    using X = CMixerVCAMulti;
    fillRepeated(t, 109, M::OutputMixer, 2,
                 {X::kBankGainModulationA, X::kSignalsA, X::kBankGainModulationB, X::kSignalsB,
                  X::kBankGainModulationC, X::kSignalsC, X::kOutputModulation});
    fillRepeated(t, 151, M::Mixer9, 1, {0, 5, 1, 6, 2, 7, 3, 8, 4});
    fillRepeated(t, 169, M::Mixer13, 1, {0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6});
    // Envelopes: gate, trigger, choke, unused (trigger path), then the modulation inputs.
    using E = CEnveloppe;
    fillRepeated(t, 195, M::Envelope, 6,
                 {E::kInGate, E::kInTrigger, E::kInChoke, E::kInUnused, E::kInReleaseTime,
                  E::kInAttackTime, E::kInDecayTime, E::kInSustainLevel, E::kInHoldTime,
                  E::kInPauseTime, E::kInAttackLevel, E::kInOutputLevel},
                 0, 0xFu);
    // LFOs: rate, depth, symmetry, gate, retrigger.
    fillRepeated(
        t, 270, M::Lfo, 3,
        {CLfo::kInRate, CLfo::kInDepth, CLfo::kInSymmetry, CLfo::kInGate, CLfo::kInRetrigger}, 0,
        (1u << 3) | (1u << 4));
    fillRepeated(t, 285, M::AuxModulatorA, 1, {0, 1, 2, 4, 3}, (1u << 3) | (1u << 4));
    fillRepeated(t, 295, M::AuxModulatorB, 1, {0, 1, 3, 2}, (1u << 2) | (1u << 3));
    fillRepeated(t, 299, M::InputSum, 1, {0});
    fillRepeated(t, 300, M::InputPair, 1, {0, 1, 2}, 1u << 2);
    fillRepeated(t, 303, M::AuxFilter, 1, {0});
    fillRepeated(t, 306, M::ResonantFilter, 2,
                 {CFiltreResonant::kInputAudio, CFiltreResonant::kInputModulation1,
                  CFiltreResonant::kInputModulation2, CFiltreResonant::kInputModulation3});
    fillRepeated(
        t, 314, M::LineFilter, 6,
        {CFiltreLigne::kInputAudio, CFiltreLigne::kInputCutoff, CFiltreLigne::kInputResonance});
    fillRepeated(t, 332, M::InputTriple, 1, {1, 2, 3});
    fillRepeated(t, 335, M::InputPairB, 1, {0, 1});
    return t;
}

template <std::size_t N>
constexpr void fillSources(std::array<VoicePort, kVoiceSourceCount>& t, int32_t first,
                           VoiceMember member, int32_t instances, const int8_t (&kinds)[N])
{
    for (int32_t inst = 0; inst < instances; ++inst)
        for (std::size_t k = 0; k < N; ++k)
            t[first + inst * static_cast<int32_t>(N) + static_cast<int32_t>(k)] =
                VoicePort{member, static_cast<int8_t>(inst), kinds[k], InputPath::List};
}

constexpr std::array<VoicePort, kVoiceSourceCount> makeSources()
{
    std::array<VoicePort, kVoiceSourceCount> t{};
    using M = VoiceMember;
    using O = COscillator;
    fillSources(t, 0, M::Oscillator, 3,
                {O::kOutputMix, O::kOutputSine, O::kOutputPulse, O::kOutputSaw, O::kOutputTriangle,
                 O::kOutputEvents});
    fillSources(t, 36, M::AuxOscillator, 1, {0, 1});
    fillSources(t, 38, M::PhysicalModel, 1, {0});
    fillSources(t, 40, M::PhysicalModelBank, 1, {0, 1});
    fillSources(t, 42, M::Amplifier, 3, {0});
    fillSources(t, 46, M::LineMixer, 6, {0});
    fillSources(t, 52, M::OutputMixer, 2, {0});
    fillSources(t, 58, M::Mixer9, 1, {0});
    fillSources(t, 60, M::Mixer13, 1, {0});
    using E = CEnveloppe;
    fillSources(t, 62, M::Envelope, 6,
                {E::kOutValue, E::kOutLevelled, E::kOutBipolar, E::kOutBipolarLevelled});
    fillSources(
        t, 122, M::Lfo, 3,
        {CLfo::kOutMix, CLfo::kOutSine, CLfo::kOutSquare, CLfo::kOutRamp, CLfo::kOutTriangle});
    fillSources(t, 137, M::AuxModulatorA, 1, {5, 6, 7});
    fillSources(t, 143, M::AuxModulatorB, 1, {4, 5, 6, 7, 8});
    fillSources(t, 148, M::InputSum, 1, {0});
    fillSources(t, 149, M::InputPair, 1, {0});
    fillSources(t, 150, M::AuxFilter, 1, {0});
    fillSources(t, 153, M::ResonantFilter, 2, {0});
    fillSources(t, 155, M::LineFilter, 6, {0});
    fillSources(t, 161, M::InputTriple, 1, {0});
    fillSources(t, 162, M::InputPairB, 1, {0});
    return t;
}
} // namespace voicepatch

inline constexpr std::array<VoicePort, kVoiceDestinationCount> kVoiceDestinations =
    voicepatch::makeDestinations();
inline constexpr std::array<VoicePort, kVoiceSourceCount> kVoiceSources = voicepatch::makeSources();

inline VoicePort voiceDestination(int32_t id)
{
    return id >= 0 && id < kVoiceDestinationCount ? kVoiceDestinations[id] : VoicePort{};
}
inline VoicePort voiceSource(int32_t id)
{
    return id >= 0 && id < kVoiceSourceCount ? kVoiceSources[id] : VoicePort{};
}
