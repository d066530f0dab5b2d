// The 16-voice engine at the pitch extremes the setters accept, beside the realistic patch it is
// measured against: saw and pulse on three lines, both line filters in the signal path, the filter
// envelopes moving the low-pass cutoffs, effects off. Arg 0 is the realistic patch itself, 1 a
// detune of +96 semitones on every line (the setter's limit), 2 an extreme tuning factor, 3 a
// detune of -96 semitones, 4 the +96 detune with the triangle on as well.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/AudioBench.h"
#include "support/EngineRig.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;

void BM_EnginePitchExtremes(benchmark::State& state)
{
    const int variant = static_cast<int>(state.range(0));
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    for (int v = 8; v < 16; ++v) e.keyboard().addVoice(0, v);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, variant == 4 ? 1 : 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
        e.setLineFilterSwitch(k, 0, 1);
        e.setLineFilterSwitch(k, 1, 1);
        e.setEnvelopeDecay(3 + k, 500.0f);
        e.setEnvelopeSustain(3 + k, 0.3f);
        if (variant == 1 || variant == 4) e.setDetune(k, 96.0f);
        if (variant == 3) e.setDetune(k, -96.0f);
    }
    if (variant == 2) e.setTuning(1.0e6f, 0.0f);
    for (int i = 0; i < 16; ++i) rig.noteOn(36 + 3 * i);
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < 100; ++i) e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    for (auto _ : state)
    {
        e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
        benchmark::DoNotOptimize(l.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_EnginePitchExtremes)->DenseRange(0, 4)->ArgName("setting");
} // namespace
