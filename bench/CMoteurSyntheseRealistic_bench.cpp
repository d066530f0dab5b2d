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

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;
constexpr int kKeys = 16;
constexpr int kRestrikeBlocks = 16;

int keyOf(int i)
{
    return 36 + 3 * i;
}

void setUpRealistic(CMoteurSynthese& e)
{
    for (int v = 8; v < CMoteurSynthese::kVoices; ++v) e.keyboard().addVoice(0, v);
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
// the slot takes any (oscillators, envelopes, line LFOs, noise).
void everySlotOnAFilter(CMoteurSynthese& e)
{
    const int32_t sources[9] = {18, 19, 20, 4, 5, 6, 12, 13, 27};
    const int32_t destinations[14] = {24, 28, 32, 22, 26, 30, 25, 29, 33, 24, 28, 32, 23, 27};
    for (int32_t slot = 0; slot < 14; ++slot)
    {
        const int32_t source = slot < 9 ? sources[slot] : 0;
        e.assignModulation(slot, source, destinations[slot], 0.2f, 1);
    }
}

// Runs the engine one block per iteration, striking one key again every kRestrikeBlocks blocks.
void runBlocks(benchmark::State& state, EngineRig& rig)
{
    CMoteurSynthese& e = *rig.engine;
    for (int i = 0; i < kKeys; ++i) rig.noteOn(keyOf(i));
    std::vector<float> l(kFrames), r(kFrames);
    int64_t block = 0;
    auto step = [&]
    {
        if (block % kRestrikeBlocks == 0)
        {
            const int key = keyOf(static_cast<int>((block / kRestrikeBlocks) % kKeys));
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
    setUpRealistic(*rig.engine);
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
    setUpRealistic(e);
    enableAllEffects(e);
    if (which == 0 || which == 3)
        for (int32_t k = 0; k < 3; ++k) e.setDetune(k, 96.0f);
    if (which == 1 || which == 3) e.setTuning(2.0f, 50.0f);
    if (which == 2 || which == 3) everySlotOnAFilter(e);
    runBlocks(state, rig);
}
BENCHMARK(BM_EngineWorstSettings)->DenseRange(0, 3)->ArgName("setting");
} // namespace
