// The engine as a patch that uses its line filters plays it: 16 voices of saw and pulse on three
// lines, both line filters of every line in the signal path, the filter envelopes moving the
// low-pass and high-pass cutoffs (one key is struck again every 16 blocks, so that at any time
// some envelopes are in their attack or decay), with every effect off and on. Then the accepted
// settings that cost the most: the highest detune (+96 semitones) on the three lines, the most
// extreme tuning, every modulation slot on a line filter, and all of them at once (effects on).
//
// Counters: cpu% (mean cost per second of audio, percent of one core) and worst% (the slowest
// single block's wall time against the block's duration).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "support/AudioBench.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/RealisticPatch.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;
constexpr int kRestrikeBlocks = 16;

// Runs the engine one block per iteration, striking one key again every kRestrikeBlocks blocks.
void runBlocks(benchmark::State& state, EngineRig& rig)
{
    CMoteurSynthese& e = *rig.engine;
    for (int i = 0; i < realistic::kKeys; ++i) rig.noteOn(realistic::keyOf(i));
    std::vector<float> l(kFrames), r(kFrames);
    int64_t block = 0;
    auto step = [&]
    {
        if (block % kRestrikeBlocks == 0)
        {
            const int key =
                realistic::keyOf(static_cast<int>((block / kRestrikeBlocks) % realistic::kKeys));
            rig.noteOff(key);
            rig.noteOn(key);
        }
        ++block;
        e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    };
    for (int i = 0; i < 1000; ++i) step();
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        benchmark::DoNotOptimize(l.data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
    }
    reportAudio(state, kFrames, kRate);
    state.counters["worst%"] = worst / (kFrames / static_cast<double>(kRate)) * 100.0;
}

void BM_EngineRealistic(benchmark::State& state)
{
    EngineRig rig(kRate);
    realistic::setUp(*rig.engine);
    if (state.range(0)) enableAllEffects(*rig.engine);
    runBlocks(state, rig);
}
BENCHMARK(BM_EngineRealistic)->Arg(0)->Arg(1)->ArgName("effects");

// 0: detune +96 on the three lines; 1: tuning factor 2 with the A reference 50 Hz below 440;
// 2: every modulation slot on a filter; 3: all three.
void BM_EngineWorstSettings(benchmark::State& state)
{
    const int64_t which = state.range(0);
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    realistic::setUp(e);
    enableAllEffects(e);
    if (which == 0 || which == 3) realistic::highestDetune(e);
    if (which == 1 || which == 3) realistic::extremeTuning(e);
    if (which == 2 || which == 3) realistic::everySlotOnAFilter(e);
    runBlocks(state, rig);
}
BENCHMARK(BM_EngineWorstSettings)->DenseRange(0, 3)->ArgName("setting");
} // namespace
