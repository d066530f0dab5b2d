// The whole engine per second of audio: 0, 1, 8 and 16 sounding voices (saw and pulse on three
// lines, filters with their envelopes), effects off.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/AudioBench.h"
#include "support/EngineRig.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;

void BM_EngineVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    for (int v = 8; v < 16; ++v) e.keyboard().addVoice(0, v);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
        e.setEnvelopeDecay(3 + k, 500.0f);
        e.setEnvelopeSustain(3 + k, 0.3f);
    }
    for (int i = 0; i < voices; ++i) rig.noteOn(36 + 3 * i);
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < 100; ++i) e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    for (auto _ : state)
    {
        e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
        benchmark::DoNotOptimize(l.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_EngineVoices)->Arg(0)->Arg(1)->Arg(8)->Arg(16)->ArgName("voices");
} // namespace
