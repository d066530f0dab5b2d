// The synth object's own cost on the audio thread, the engine excluded (it runs in pass-through,
// which only clears the outputs): one host block of 512 frames with 0 or 127 queued note events,
// with and without a fade running; and single applyParameter calls of the heaviest families that
// the audio thread runs (bend and wheel, the tempo-synced ids, mixer trajectory, play mode,
// polyphony, resonator bands, a modulation-slot menu). Time per iteration is one call.
#include <benchmark/benchmark.h>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/AudioBench.h"
#include "support/SynthFakes.h"

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kFrames = 512;

struct Processor
{
    RecordingController controller;
    std::unique_ptr<TestSynth> synth = std::make_unique<TestSynth>(true);
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);

    Processor()
    {
        synth->initialize(nullptr, &controller);
        float* out[2] = {left.data(), right.data()};
        for (int32_t i = 0; i < 200 && synth->fadeActive() != 0; ++i)
            synth->processBlock(nullptr, out, kFrames);
        synth->engine()->setBypass(1);
    }
};

void BM_ProcessBlockOverhead(benchmark::State& state)
{
    Processor p;
    const int32_t events = static_cast<int32_t>(state.range(0));
    const bool fading = state.range(1) != 0;
    float* out[2] = {p.left.data(), p.right.data()};
    for (auto _ : state)
    {
        if (fading && p.synth->fadeActive() == 0) p.synth->beginReprogram();
        for (int32_t i = 0; i < events; ++i)
        {
            const uint8_t bytes[3] = {static_cast<uint8_t>(i % 2 == 0 ? 0x90 : 0x80),
                                      static_cast<uint8_t>(36 + i / 2 % 60), 100};
            p.synth->decodeMidi(bytes, i * kFrames / (events + 1));
        }
        p.synth->processBlock(nullptr, out, kFrames);
        benchmark::DoNotOptimize(p.left.data());
    }
    reportAudio(state, kFrames, 44100.0);
}
BENCHMARK(BM_ProcessBlockOverhead)->ArgsProduct({{0, 127}, {0, 1}})->ArgNames({"events", "fade"});

void BM_ApplyParameterOnAudioThread(benchmark::State& state)
{
    Processor p;
    const ParamId id = static_cast<ParamId>(state.range(0));
    for (auto _ : state)
    {
        p.synth->applyParameter(id);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyParameterOnAudioThread)
    ->ArgName("id")
    ->Arg(123)
    ->Arg(124)
    ->Arg(167)
    ->Arg(187)
    ->Arg(197)
    ->Arg(208)
    ->Arg(259)
    ->Arg(262)
    ->Arg(268)
    ->Arg(274)
    ->Arg(236);

void BM_ApplyAllInSilentPhase(benchmark::State& state)
{
    Processor p;
    for (auto _ : state)
    {
        p.synth->applyAllParameters();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyAllInSilentPhase);
} // namespace
