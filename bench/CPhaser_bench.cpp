// The phaser, fully on, with resonance and a sweeping LFO.
#include <benchmark/benchmark.h>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CPhaser.h"
#include "support/EffectBench.h"

namespace
{
// The shared tables are acquired before the phaser takes its sine table and released only after
// the inner scope has destroyed the phaser, so the table outlives every use of it.
void BM_Phaser(benchmark::State& state)
{
    CSharedTables::acquire();
    {
        CPhaser phaser;
        phaser.init(effectbench::kRate, CSharedTables::get(CSharedTables::kSine8192),
                    effectbench::kBlock, 0);
        phaser.setParameters(800.0f, 0.6f, 0.7f, 0.5f, 0.7f);
        phaser.setDryWet(0.6f);
        phaser.setOn(1);
        float l[effectbench::kBlock] = {};
        float r[effectbench::kBlock] = {};
        // Three hundred blocks of silence run first, in place on the same buffers, so the measured
        // blocks start with the LFO already moving.
        for (int b = 0; b < 300; ++b) phaser.process(l, r, l, r, effectbench::kBlock);
        effectbench::run(state, phaser.memoryBytes(),
                         [&](float* left, float* right)
                         { phaser.process(left, right, left, right, effectbench::kBlock); });
    }
    CSharedTables::release();
}
BENCHMARK(BM_Phaser);
} // namespace
