// The ring modulator at mix 0.5, its envelope retriggered and its pitch modulated.
#include <benchmark/benchmark.h>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CRingMod.h"
#include "support/EffectBench.h"

namespace
{
void BM_RingMod(benchmark::State& state)
{
    // The tables stay acquired until the inner scope has destroyed the ring modulator that holds
    // their sine table.
    CSharedTables::acquire();
    {
        CRingMod ring;
        ring.init(effectbench::kRate, CSharedTables::get(CSharedTables::kSine8192),
                  effectbench::kBlock);
        ring.setParameters(2.0f, 200.0f, 0.3f, 220.0f, 0.5f);
        // A per-block bipolar source held at 1.0 drives input 0 through connection 1 at amount 0.5
        // and is also set as every voice's source, so both paths run in each measured block.
        ModOutputPort source;
        source.allocate(effectbench::kBlock, kValueFloat, kRatePerBlock, kPolarityBipolar);
        source.buffer()[0] = 1.0f;
        ring.connect(0, &source.output(), 1, 1, 0);
        ring.setAmount(1, 0, 0.5f);
        for (int v = 0; v < CRingMod::kVoices; ++v) ring.setVoiceSource(1, &source.output(), v);
        effectbench::run(state, ring.memoryBytes(),
                         [&](float* l, float* r)
                         { ring.process(l, r, l, r, effectbench::kBlock); });
    }
    CSharedTables::release();
}
BENCHMARK(BM_RingMod);
} // namespace
