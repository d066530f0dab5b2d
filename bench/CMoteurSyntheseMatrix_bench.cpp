// The whole engine per second of audio with all 16 voices playing a chord that the arpeggiator
// steps (chord mode, 8 steps per second, a four-step sequence), with and without the 14
// modulation-matrix slots assigned. Effects off.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/AudioBench.h"
#include "support/EngineRig.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;

// Per slot: source and destination menu indices. Envelopes, LFOs, an oscillator, key follow,
// velocity, aftertouch, wheel and the step values, into pitches, widths, levels, cutoffs, an
// envelope time, an LFO rate, the delay (one connection per voice) and the sub-oscillator LFO.
constexpr int32_t kSlots[14][2] = {{4, 24}, {12, 34}, {13, 38}, {1, 53}, {20, 34},
                                   {9, 61}, {25, 42}, {15, 57}, {5, 26}, {7, 1},
                                   {8, 32}, {10, 43}, {16, 37}, {17, 73}};

void BM_EngineArpeggiatorAndMatrix(benchmark::State& state)
{
    const bool matrix = state.range(0) != 0;
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    e.setPolyphony(16);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
        e.setEnvelopeDecay(3 + k, 500.0f);
        e.setEnvelopeSustain(3 + k, 0.3f);
    }
    if (matrix)
        for (int32_t s = 0; s < 14; ++s) e.assignModulation(s, kSlots[s][0], kSlots[s][1], 0.2f, 1);
    e.setArpClock(8.0, 1.0, 120.0, 0, 0.2f, 0.9f);
    e.setArpChordSequence("0357");
    const float values[4] = {0.1f, 0.9f, 0.4f, 0.6f};
    e.setStepArpData(values, 4, 0);
    e.setStepArpData(values, 4, 1);
    e.setStepArpLength(4);
    e.setArpeggiator(1, 1, 0, 1, 2, 2, 0, 5);
    std::vector<float> l(kFrames), r(kFrames);
    e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    for (int32_t k = 0; k < 16; ++k) rig.noteOn(36 + 2 * k);
    e.setModWheel(0.5f, 0);
    for (int i = 0; i < 1000; ++i) e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    for (auto _ : state)
    {
        e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
        benchmark::DoNotOptimize(l.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_EngineArpeggiatorAndMatrix)->Arg(0)->Arg(1)->ArgName("matrixSlots14");
} // namespace
