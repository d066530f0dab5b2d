// The noise bank per active voice per second of audio: the shared stream for `voices` active
// voices, with and without the pink path.
#include <benchmark/benchmark.h>

#include "dsp/voice/CNoiseBank.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

void BM_NoiseBank(benchmark::State& state)
{
    const auto voices = static_cast<int32_t>(state.range(0));
    const bool pink = state.range(1) != 0;
    CNoiseBank bank;
    bank.init(kRate, kBlock);
    bank.setLevel(4.0f);
    for (int32_t v = 0; v < voices; ++v)
    {
        bank.setVoiceActive(v, 1);
        bank.getSource(CNoiseBank::kWhite, v);
        if (pink) bank.getSource(CNoiseBank::kPink, v);
    }
    const ModOutput* out = bank.getSource(CNoiseBank::kWhite, 0);
    for (auto _ : state)
    {
        bank.process();
        bank.countVoices(-1);
        benchmark::DoNotOptimize(out->data[kBlock - 1]);
    }
    // Per active voice: one second of audio is one second of every active voice's noise.
    reportAudio(state, static_cast<double>(kBlock) * voices, kRate);
}
BENCHMARK(BM_NoiseBank)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 0})
    ->Args({16, 1})
    ->ArgNames({"voices", "pink"});
} // namespace
