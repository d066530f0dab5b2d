// The whole engine per second of audio with 16 sounding voices (saw and pulse on three lines,
// filters with their envelopes), with every effect off and with every effect on (ring modulator,
// chorus, delay, phaser, both equaliser bands, reverb and the resonator's two stages, on the
// default routes). Also the engine's memory: the object itself and the heap its initialisation
// takes (counters "object" and "initHeap" in bytes, "tablesHeap" for the shared tables that the
// first engine builds), and what the chorus, delay and reverb hold at the rate ("effectsBytes",
// mostly delay lines whose pages hold memory only once written: InstanceMemory_bench.cpp measures
// what is resident).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "support/AudioBench.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;

void BM_EngineSixteenVoices(benchmark::State& state)
{
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    for (int v = 8; v < 16; ++v) e.keyboard().addVoice(0, v);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
        e.setEnvelopeDecay(3 + k, 500.0f);
        e.setEnvelopeSustain(3 + k, 0.3f);
    }
    if (state.range(0)) enableAllEffects(e);
    for (int i = 0; i < 16; ++i) rig.noteOn(36 + 3 * i);
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < 1000; ++i) e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
    for (auto _ : state)
    {
        e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);
        benchmark::DoNotOptimize(l.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_EngineSixteenVoices)->Arg(0)->Arg(1)->ArgName("effects");

// Bytes in use on the heap (small blocks and mapped ones).
double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// One construction, initialisation and release per iteration; the counters come from the first.
void BM_EngineMemory(benchmark::State& state)
{
    double tables = 0.0, initHeap = 0.0, lines = 0.0;
    bool measured = false;
    for (auto _ : state)
    {
        const double start = heapInUse();
        auto engine = std::make_unique<CMoteurSynthese>();
        const double constructed = heapInUse();
        engine->init(kRate);
        const double initialised = heapInUse();
        if (!measured)
        {
            tables = constructed - start - static_cast<double>(sizeof(CMoteurSynthese));
            initHeap = initialised - constructed;
            lines =
                static_cast<double>(engine->delay().memoryBytes() + engine->chorus().memoryBytes() +
                                    engine->reverb().memoryBytes());
            measured = true;
        }
        engine->freeBuffers();
        engine.reset();
    }
    state.counters["object"] = static_cast<double>(sizeof(CMoteurSynthese));
    state.counters["initHeap"] = initHeap;
    state.counters["tablesHeap"] = tables;
    state.counters["effectsBytes"] = lines;
}
BENCHMARK(BM_EngineMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
