// The engine's worst block beside its mean: 16 voices with every effect on, while the effects
// switch off and on again one after another, resets are requested and, now and then, a
// non-finite value overflows the voice sum (the engine then silences that block and resets every
// module). Every one of these used to empty megabytes of delay lines inside one block. The
// counters worst% and mean% give the slowest and the mean block as percent of the block's
// real-time budget (44 frames at 44.1 kHz, about 1 ms) over the ordinary blocks, eventWorst% the
// slowest of the blocks where a switch, reset or overflow happened. The blocks are timed on the
// thread's CPU clock; on a loaded machine repeat the run (--benchmark_repetitions) and read the
// median.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "support/AudioBench.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kFrames = 44;

void BM_EngineWorstBlock(benchmark::State& state)
{
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    for (int v = 8; v < 16; ++v) e.keyboard().addVoice(0, v);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 1500.0f, 1.5f, 60.0f, 0.707f);
    }
    enableAllEffects(e);
    auto replay = [&]
    {
        for (int i = 0; i < 16; ++i) rig.noteOff(36 + 3 * i);
        for (int i = 0; i < 16; ++i) rig.noteOn(36 + 3 * i);
    };
    replay();
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < 2000; ++i) e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2);

    // Each switch turns one effect off, the next call of the same switch on again.
    const std::vector<std::function<void(bool)>> switches = {
        [&](bool on) { e.setDelayMix(0.4f, on ? 1 : 0); },
        [&](bool on) { e.setPhaser(on ? 1 : 0, 0.5f, 2000.0f, 0.7f, 0.6f, 0.5f, 0.5f); },
        [&](bool on) { e.setReverbOn(on ? 1 : 0); },
        [&](bool on) { e.setChorus(0.5f, 0.7f, on ? 1 : 0); },
        [&](bool on) { e.setResonatorOn(on ? 1 : 0); },
        [&](bool on) { e.setEqOn(on ? 1 : 0); },
    };
    std::vector<bool> on(switches.size(), true);
    // Blocks with a switch, a reset or an overflow (and the block after) apart from the others.
    BlockTimer timer;
    BlockTimer eventTimer;
    int64_t block = 0;
    for (auto _ : state)
    {
        if (block % 40 == 0)
        {
            const size_t s = static_cast<size_t>(block / 40) % switches.size();
            on[s] = !on[s];
            switches[s](on[s]);
        }
        if (block % 97 == 0) e.requestReset();
        if (block % 211 == 0) rig.setLevelAmounts(3e38f);
        if (block % 211 == 2) rig.setLevelAmounts(1.0f);
        // A reset silences the voices: the chord starts again after each.
        if (block % 97 == 1 || block % 211 == 3) replay();
        const bool event = block % 40 == 0 || block % 97 <= 1 || block % 211 <= 3;
        auto render = [&] { e.process(nullptr, nullptr, l.data(), r.data(), kFrames, 0, 2); };
        if (event)
            eventTimer.time(render);
        else
            timer.time(render);
        benchmark::DoNotOptimize(l.data());
        ++block;
    }
    reportAudio(state, kFrames, kRate);
    reportBlocks(state, timer, kFrames, kRate);
    state.counters["eventWorstUs"] = eventTimer.worstUs();
    state.counters["eventWorst%"] = 100.0 * eventTimer.worstUs() / (kFrames / kRate * 1e6);
}
BENCHMARK(BM_EngineWorstBlock)->Iterations(20000);
} // namespace
