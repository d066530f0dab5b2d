// Delay-line reads (the quadratic read every effect uses, and the others) and semitonesToRatio.
#include <benchmark/benchmark.h>

#include <cmath>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CDelayLine.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

// One write and one modulated read per sample, as a chorus voice does.
void BM_DelayLineWriteRead(benchmark::State& state)
{
    CDelayLine line;
    line.init(kRate, 50.0f);
    line.setInterpolation(static_cast<int32_t>(state.range(0)));
    float delay = 10.0f;
    double x = 0.1;
    for (auto _ : state)
    {
        double acc = 0.0;
        for (int n = 0; n < kBlock; ++n)
        {
            line.write(x);
            acc += line.read(delay);
            delay = delay > 30.0f ? 10.0f : delay + 0.0137f;
            x = -x;
        }
        benchmark::DoNotOptimize(acc);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_DelayLineWriteRead)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->ArgName("mode");

void BM_DelayLineHeldRead(benchmark::State& state)
{
    CDelayLine line;
    line.init(kRate, 50.0f);
    double x = 0.1;
    for (auto _ : state)
    {
        double acc = 0.0;
        for (int n = 0; n < kBlock; ++n)
        {
            line.write(x);
            acc += line.readHeldA(20.0f);
            x = -x;
        }
        benchmark::DoNotOptimize(acc);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_DelayLineHeldRead);

void BM_SemitonesToRatio(benchmark::State& state)
{
    double st = -24.0;
    for (auto _ : state)
    {
        double acc = 0.0;
        for (int n = 0; n < kBlock; ++n)
        {
            acc += semitonesToRatio(st);
            st = st > 24.0 ? -24.0 : st + 0.01;
        }
        benchmark::DoNotOptimize(acc);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_SemitonesToRatio);

// The table lookup that per-sample code uses in place of pow.
void BM_RatioTableLookup(benchmark::State& state)
{
    CSharedTables::acquire();
    const SharedTable* table = CSharedTables::get(CSharedTables::kRatio192);
    double st = -24.0;
    for (auto _ : state)
    {
        double acc = 0.0;
        for (int n = 0; n < kBlock; ++n)
        {
            acc += table->range(st);
            st = st > 24.0 ? -24.0 : st + 0.01;
        }
        benchmark::DoNotOptimize(acc);
    }
    reportAudio(state, kBlock, kRate);
    CSharedTables::release();
}
BENCHMARK(BM_RatioTableLookup);
} // namespace
