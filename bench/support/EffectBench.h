// EffectBench: the shared loop of the effect benchmarks.
//
// Renders 44-sample blocks of stereo noise at 44.1 kHz through an effect, in place as the engine
// runs it, and reports cpu% and xRT per second of stereo audio (AudioBench.h) and the bytes the
// effect allocated at init ("initBytes").
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "support/AudioBench.h"

namespace effectbench
{
constexpr int32_t kBlock = 44;
constexpr float kRate = 44100.0f;

// `process(left, right)` runs one block in place.
template <class Process>
void run(benchmark::State& state, int64_t initBytes, Process&& process)
{
    constexpr int kBlocks = 64;
    std::vector<float> noise(kBlocks * kBlock * 2);
    uint32_t s = 12345u;
    for (float& v : noise)
    {
        s = s * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    float left[kBlock];
    float right[kBlock];
    int block = 0;
    for (auto _ : state)
    {
        const float* in = noise.data() + block * kBlock * 2;
        for (int i = 0; i < kBlock; ++i)
        {
            left[i] = in[i];
            right[i] = in[kBlock + i];
        }
        process(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        block = (block + 1) % kBlocks;
    }
    reportAudio(state, kBlock, kRate);
    state.counters["initBytes"] = static_cast<double>(initBytes);
}
} // namespace effectbench
