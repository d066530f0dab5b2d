// The reverb per type, on a steady stereo signal (the network always busy), at 44.1 and 96 kHz.
// `initBytes` is the memory that init allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/effects/CReverb.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;

// range(0): type 1..3; range(1): sample rate in Hz.
void BM_Reverb(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(1));
    CReverb reverb;
    reverb.init(rate, kBlock);
    reverb.setWetOnly(1);
    reverb.setType(static_cast<float>(state.range(0)));
    reverb.setParameters(0.7f, 0.5f, 0.25f, 0.75f, 110.0f);
    reverb.setLevel(0.8f);
    reverb.setPreDelay(40.0f);
    std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    unsigned noise = 12345;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            noise = noise * 1664525u + 1013904223u;
            left[n] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            right[n] = -left[n];
            right[n] += 0.25f;
        }
        reverb.process(nullptr, 0, left.data(), right.data(), outLeft.data(), outRight.data(),
                       kBlock);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
    }
    reportAudio(state, kBlock, rate);
    state.counters["initBytes"] = static_cast<double>(reverb.memoryBytes());
}
BENCHMARK(BM_Reverb)
    ->Args({1, 44100})
    ->Args({2, 44100})
    ->Args({3, 44100})
    ->Args({1, 96000})
    ->Args({2, 96000})
    ->Args({3, 96000})
    ->ArgNames({"type", "rate"});
} // namespace
