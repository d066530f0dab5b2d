// The chorus on the voice mix, amount 1.
#include <benchmark/benchmark.h>

#include "dsp/effects/CChorus.h"
#include "support/EffectBench.h"

namespace
{
void BM_Chorus(benchmark::State& state)
{
    CChorus chorus;
    chorus.init(effectbench::kRate, effectbench::kBlock);
    chorus.setParameters(3.2f, 1.0f, 12, 0, 1.0f);
    chorus.setSpeed(0.8f);
    effectbench::run(state, chorus.memoryBytes(),
                     [&](float* l, float* r)
                     { chorus.process(l, r, l, r, nullptr, nullptr, effectbench::kBlock); });
}
BENCHMARK(BM_Chorus);
} // namespace
