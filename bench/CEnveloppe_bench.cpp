// One envelope block (44 samples at 44.1 kHz) through a repeating note: attack, decay, sustain
// and release with all four outputs held, as the engine sets it up (variant 1, two-stage
// release). Arg 1 adds time and level modulation, which costs exp and pow once per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

#include "dsp/voice/CEnveloppe.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

struct Source
{
    float values[kMaxBlockLength] = {};
    ModOutput out;
    Source() { out.data = values; }
    void set(float v) { std::fill(std::begin(values), std::end(values), v); }
};

void BM_EnvelopeBlock(benchmark::State& state)
{
    CEnveloppe env;
    env.init(kRate, kBlock);
    env.setShape(1);
    env.setTwoStageRelease(1);
    env.setAttack(5.0f);
    env.setDecay(200.0f);
    env.setSustainLevel(0.6f);
    env.setRelease(150.0f);
    const ModOutput* out = nullptr;
    for (int32_t k = CEnveloppe::kOutValue; k <= CEnveloppe::kOutBipolarLevelled; ++k)
        out = env.getSource(k);
    Source trigger, gate, mod;
    env.connectTrigger(CEnveloppe::kInTrigger, &trigger.out, 1);
    env.connectTrigger(CEnveloppe::kInGate, &gate.out, 2);
    if (state.range(0) != 0)
    {
        mod.set(0.4f);
        for (int32_t kind = CEnveloppe::kInSustainLevel; kind <= CEnveloppe::kInOutputLevel; ++kind)
        {
            env.connect(kind, &mod.out, 3, 1, 1);
            env.setAmount(3, kind, 0.05f);
        }
    }
    // A note of 0.5 s, then 0.5 s of release.
    constexpr int kNote = 1002;
    int block = 0;
    for (auto _ : state)
    {
        const int phase = block % kNote;
        trigger.set(phase == 0 ? 1.0f : 0.0f);
        gate.set(phase < kNote / 2 ? 1.0f : 0.0f);
        benchmark::DoNotOptimize(env.processBlock());
        benchmark::DoNotOptimize(out->data[kBlock - 1]);
        ++block;
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_EnvelopeBlock)->Arg(0)->Arg(1)->ArgName("modulated");
} // namespace
