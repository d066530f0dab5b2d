// The stereo delay, fully on, with feedback; with and without per-sample time modulation (two
// semitonesToRatio calls per sample). And the cost of emptying both 10-second lines once they
// have been filled, which the engine does on the audio thread (reset request, non-finite block,
// end of a fade-out, switching an idle delay off).
#include <benchmark/benchmark.h>

#include "dsp/effects/CDelay.h"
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

void BM_DelayResetAfterFillingTheLines(benchmark::State& state)
{
    CDelay delay;
    delay.init(effectbench::kRate, effectbench::kBlock);
    delay.setOn(1);
    float block[2][effectbench::kBlock] = {};
    for (float& x : block[0]) x = 0.5f;
    // Ten seconds of audio in both lines, their longest time.
    for (int b = 0; b < 10300; ++b)
        delay.process(nullptr, nullptr, block[0], block[0], block[1], block[1], nullptr, nullptr,
                      effectbench::kBlock, 0);
    for (auto _ : state)
    {
        delay.reset();
        benchmark::ClobberMemory();
        state.PauseTiming();
        // One block written after each reset, as the engine would.
        delay.process(nullptr, nullptr, block[0], block[0], block[1], block[1], nullptr, nullptr,
                      effectbench::kBlock, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DelayResetAfterFillingTheLines);
} // namespace
