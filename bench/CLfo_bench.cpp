// One LFO block (44 samples at 44.1 kHz). Arg 0: a line LFO as the engine sets it up (triangle
// only, its output and the mix held). Arg 1: every waveform and every output held, random renewed
// every quarter step, with rate, depth and symmetry modulation and a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/CLfo.h"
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

void BM_LfoBlock(benchmark::State& state)
{
    CSharedTables::acquire();
    const bool full = state.range(0) != 0;
    Source mod, gate;
    {
        CLfo lfo;
        lfo.init(kRate, CSharedTables::get(CSharedTables::kSine8192), kBlock, 1, 1, full ? 1 : 0,
                 full ? 1 : 0);
        lfo.setRate(5.0f, 1.0);
        if (full)
        {
            lfo.setWaveforms(1, 1, 1, 0, 1, 1);
            for (int32_t k = CLfo::kOutMix; k <= CLfo::kOutRandomRaw; ++k) lfo.getSource(k);
            mod.set(0.3f);
            gate.set(1.0f);
            for (int32_t kind = CLfo::kInRate; kind <= CLfo::kInSymmetry; ++kind)
            {
                lfo.connect(kind, &mod.out, 1, 2, 1);
                lfo.setAmount(1, kind, 0.5f);
            }
            lfo.connectTrigger(CLfo::kInGate, &gate.out, 2);
        }
        else
        {
            lfo.setWaveforms(0, 1, 0, 0, 0, 0);
            lfo.getSource(CLfo::kOutMix);
            lfo.getSource(CLfo::kOutTriangle);
        }
        const ModOutput* mix = lfo.getSource(CLfo::kOutMix);
        float m = 0.3f;
        for (auto _ : state)
        {
            if (full)
            {
                m = m > 0.9f ? 0.1f : m + 0.001f;
                mod.set(m);
            }
            lfo.process();
            benchmark::DoNotOptimize(mix->data[kBlock - 1]);
        }
        lfo.free();
    }
    reportAudio(state, kBlock, kRate);
    CSharedTables::release();
}
BENCHMARK(BM_LfoBlock)->Arg(0)->Arg(1)->ArgName("full");
} // namespace
