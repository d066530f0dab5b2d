// What plug-in instances hold: the resident memory of the process after each instance has played,
// at 44.1 kHz in 128-frame blocks, measured in a child process of its own
// (support/ResidentMemory.h) so that nothing earlier benchmarks left behind counts. Each instance
// is made, set to the rate, plays a chord and releases it; the next instance comes after.
//
//   BM_SynthObjectMemory/instances:N/effects:E   N synth objects with their engines;
//       E 0: the start-up sound, the chord held for a second;
//       E 1: every effect on (ring modulator, chorus, delay, phaser, EQ, reverb, resonator) and
//            fed (delay from the voice mix, phaser from the delay, EQ from the phaser, reverb
//            from the EQ, resonator from the voice mix), the chord held for 11 s, so that the
//            10 s delay lines have been written through.
//   BM_QuillonMemory/instances:N   the built Quillon.so, loaded by the VST 2 test host into a
//       fresh process (bench/PluginMemoryHost.cpp), N instances of the start-up sound: the whole
//       process as a host holds it.
//
// Counters, in MB (10^6 bytes): firstMB what the first instance added, furtherMB what each
// further one added on average, totalMB all instances together; for the plug-in also processMB
// and peakMB, the process's resident memory at the end and at its highest, library and host
// included. Time per iteration means nothing here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/EngineEffects.h"
#include "support/ResidentMemory.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#if defined(TS_PLUGIN_MEMORY_HOST)
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace
{
constexpr float kRate = 44100.0f;
constexpr int32_t kFrames = 128;
constexpr double kMB = 1000.0;            // kB per MB, as the counters report
constexpr int32_t kBlocksPerSecond = 345; // 128-frame blocks in a second at 44.1 kHz

// One synth object with its engine: made, set to the rate, playing a chord for `seconds`, then
// released for a quarter of a second. Kept alive afterwards, as a host keeps its instances.
struct Instance
{
    RecordingController controller;
    std::unique_ptr<TestSynth> synth = std::make_unique<TestSynth>(true);

    void play(double seconds, bool effects)
    {
        synth->initialize(nullptr, &controller);
        synth->setSampleRate(kRate);
        synth->setBlockSize(kFrames);
        std::vector<float> left(kFrames), right(kFrames);
        float* out[2] = {left.data(), right.data()};
        auto render = [&](int32_t blocks)
        {
            for (int32_t b = 0; b < blocks; ++b) synth->processBlock(nullptr, out, kFrames);
        };
        for (int32_t b = 0; b < 400 && synth->fadeActive() != 0; ++b) render(1);
        if (effects)
        {
            // The start-up sound feeds the reverb nothing: every effect takes an input here.
            enableAllEffects(*synth->engine());
            routeEveryEffect(*synth->engine());
        }
        for (uint8_t key : {48, 55, 60, 64})
        {
            const uint8_t on[3] = {0x90, key, 100};
            synth->decodeMidi(on, 0);
        }
        render(static_cast<int32_t>(seconds * kBlocksPerSecond));
        for (uint8_t key : {48, 55, 60, 64})
        {
            const uint8_t off[3] = {0x80, key, 0};
            synth->decodeMidi(off, 0);
        }
        render(kBlocksPerSecond / 4);
    }
};

void report(benchmark::State& state, const std::vector<double>& kb, int32_t instances)
{
    // kb: resident before the first instance, then after each.
    if (kb.size() != static_cast<size_t>(instances) + 1)
    {
        state.SkipWithError("the measuring child process failed");
        return;
    }
    state.counters["firstMB"] = (kb[1] - kb[0]) / kMB;
    state.counters["furtherMB"] = instances > 1 ? (kb.back() - kb[1]) / kMB / (instances - 1) : 0.0;
    state.counters["totalMB"] = (kb.back() - kb[0]) / kMB;
}

void BM_SynthObjectMemory(benchmark::State& state)
{
    const int32_t instances = static_cast<int32_t>(state.range(0));
    const bool effects = state.range(1) != 0;
    TestPresetLibrary::shared(); // made here, so that the child leaves no folder behind
    std::vector<double> kb;
    for (auto _ : state)
        kb = memorybench::measureInChild(
            [&]
            {
                std::vector<double> figures{memorybench::residentKb()};
                std::vector<std::unique_ptr<Instance>> held;
                for (int32_t i = 0; i < instances; ++i)
                {
                    held.push_back(std::make_unique<Instance>());
                    held.back()->play(effects ? 11.0 : 1.0, effects);
                    figures.push_back(memorybench::residentKb());
                }
                return figures;
            });
    report(state, kb, instances);
}
BENCHMARK(BM_SynthObjectMemory)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"instances", "effects"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#if defined(TS_PLUGIN_MEMORY_HOST)
void BM_QuillonMemory(benchmark::State& state)
{
    const int32_t instances = static_cast<int32_t>(state.range(0));
    TempFolder install;
    std::vector<double> kb;
    for (auto _ : state)
    {
        kb.clear();
        // The host writes its figures to a file: one number a line.
        const std::string figures = install / "figures.txt";
        const std::string count = std::to_string(instances);
        const std::string folder = "TAVOR_SORREL_DIR=" + install.path() + "/";
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("TAVOR_SORREL_DIR=", 0) != 0) env.push_back(*e);
        env.push_back(const_cast<char*>(folder.c_str()));
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(TS_PLUGIN_MEMORY_HOST), const_cast<char*>(count.c_str()),
                        const_cast<char*>(figures.c_str()), nullptr};
        pid_t child = 0;
        int status = 1;
        if (posix_spawn(&child, TS_PLUGIN_MEMORY_HOST, nullptr, nullptr, argv, env.data()) == 0)
            waitpid(child, &status, 0);
        if (status != 0) break;
        if (std::FILE* f = std::fopen(figures.c_str(), "r"))
        {
            double v = 0.0;
            while (std::fscanf(f, "%lf", &v) == 1) kb.push_back(v);
            std::fclose(f);
        }
    }
    // kb: resident before loading, after loading, after each instance, then the peak.
    if (kb.size() != static_cast<size_t>(instances) + 3)
    {
        state.SkipWithError("the plug-in memory host failed");
        return;
    }
    const double peak = kb.back();
    kb.pop_back();
    state.counters["processMB"] = kb.back() / kMB;
    state.counters["peakMB"] = peak / kMB;
    state.counters["libraryMB"] = (kb[1] - kb[0]) / kMB;
    kb.erase(kb.begin());
    report(state, kb, instances);
}
BENCHMARK(BM_QuillonMemory)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("instances")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif
} // namespace
