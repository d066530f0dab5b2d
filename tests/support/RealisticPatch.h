// RealisticPatch: the engine set up as a patch that uses its line filters plays it, and the
// accepted settings that cost the most, for the engine benchmarks and the tests that run them.
//
//   EngineRig rig;
//   realistic::setUp(*rig.engine);            // 16 voices, both line filters in, envelopes on
//   realistic::everySlotOnAFilter(*rig.engine);
#pragma once

#include <cstdint>

#include "dsp/engine/CMoteurSynthese.h"

namespace realistic
{
constexpr int32_t kKeys = 16;

// The keys the patch holds: 36, 39, .. 81.
inline int32_t keyOf(int32_t i)
{
    return 36 + 3 * i;
}

// 16 voices of saw and pulse on three lines, both line filters of every line in the signal path,
// the filter envelopes (on the cutoffs by the fixed patch) decaying over 500 ms to 0.3.
inline void setUp(CMoteurSynthese& e)
{
    for (int32_t v = 8; v < CMoteurSynthese::kVoices; ++v) e.keyboard().addVoice(0, v);
    e.setPolyphony(CMoteurSynthese::kVoices);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
        e.setEnvelopeDecay(3 + k, 500.0f);
        e.setEnvelopeSustain(3 + k, 0.3f);
        e.setLineFilterSwitch(k, 0, 1);
        e.setLineFilterSwitch(k, 1, 1);
    }
}

// Every modulation slot on a line filter's cutoff or resonance, from per-sample sources where
// the slot takes any (oscillators, filter envelopes, line LFOs, noise).
inline void everySlotOnAFilter(CMoteurSynthese& e)
{
    const int32_t sources[9] = {18, 19, 20, 4, 5, 6, 12, 13, 27};
    const int32_t destinations[14] = {24, 28, 32, 22, 26, 30, 25, 29, 33, 24, 28, 32, 23, 27};
    for (int32_t slot = 0; slot < 14; ++slot)
        e.assignModulation(slot, slot < 9 ? sources[slot] : 0, destinations[slot], 0.2f, 1);
}

// The highest detune on the three lines, the highest tuning factor with the A reference 50 Hz
// below 440.
inline void highestDetune(CMoteurSynthese& e)
{
    for (int32_t k = 0; k < 3; ++k) e.setDetune(k, 96.0f);
}
inline void extremeTuning(CMoteurSynthese& e)
{
    e.setTuning(2.0f, 50.0f);
}
} // namespace realistic
