// The stereo delay, fully on, with feedback; with and without per-sample time modulation (two
// semitonesToRatio calls per sample).
#include <benchmark/benchmark.h>

#include "dsp/engine/CDelay.h"
#include "support/EffectBench.h"

namespace
{
void BM_Delay(benchmark::State& state)
{
    CDelay delay;
    delay.init(effectbench::kRate, effectbench::kBlock);
    delay.setTimes(375.0f, 500.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
    delay.setFeedback(0.5f, 0.4f, 0.1f, 0.1f);
    delay.setDryWet(0.4f);
    ModOutputPort modulation;
    modulation.allocate(effectbench::kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    for (int i = 0; i < effectbench::kBlock; ++i) modulation.buffer()[i] = 0.01f * i;
    if (state.range(0))
    {
        delay.connect(0, &modulation.output(), 1, 0, 1);
        delay.connect(1, &modulation.output(), 1, 0, 1);
        delay.setAmount(1, 0, 0.1f);
        delay.setAmount(1, 1, -0.1f);
    }
    delay.setOn(1);
    float out[2][effectbench::kBlock];
    for (int b = 0; b < 300; ++b) // past the fade-in
        delay.process(nullptr, nullptr, out[0], out[1], out[0], out[1], nullptr, nullptr,
                      effectbench::kBlock, 0);
    effectbench::run(
        state, delay.memoryBytes(),
        [&](float* l, float* r)
        { delay.process(nullptr, nullptr, l, r, l, r, nullptr, nullptr, effectbench::kBlock, 0); });
}
BENCHMARK(BM_Delay)->Arg(0)->Arg(1)->ArgName("modulated");
} // namespace
