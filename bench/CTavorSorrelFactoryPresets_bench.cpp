// What the factory sounds cost as a musician plays them: each preset loaded into the synth object
// (with its engine) from the factory library, as the plug-ins load it, then sixteen held notes
// spread over three octaves, rendered in 128-frame blocks at 44.1 kHz. cpu% is the percent of one
// core that one second of audio costs.
//
//   BM_FactoryPresetSixteenVoices/N   preset N of the library (its name is the label)
//   BM_FactoryPresetsSummary          every preset in turn, one second of audio each after a
//                                     quarter second of attack: the median and the costliest
//                                     preset's cpu% (median%, worst%), the costliest one's name
#include <benchmark/benchmark.h>

#include "presets/FactoryLibrary.h"
#include "support/AudioBench.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/ThreadClock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kFrames = 128;
constexpr double kRate = 44100.0;

const std::string& libraryFolder()
{
    static TempFolder folder;
    static const bool installed = FactoryLibrary::installMissing(folder.path() + "/") >= 0;
    (void)installed;
    return folder.path();
}

// One synth object playing one factory preset with sixteen keys held.
struct PresetPlayer
{
    RecordingController controller;
    std::unique_ptr<TestSynth> synth;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);

    explicit PresetPlayer(int32_t number)
        : synth(std::make_unique<TestSynth>(true, libraryFolder()))
    {
        synth->initialize(nullptr, &controller);
        synth->setSampleRate(static_cast<float>(kRate));
        synth->setBlockSize(kFrames);
        synth->loadPreset(number);
        for (int32_t i = 0; i < 400 && synth->fadeActive() != 0; ++i) render();
        // C3 to D#6 in minor thirds: sixteen distinct keys.
        for (int32_t k = 0; k < 16; ++k)
        {
            const uint8_t on[3] = {0x90, static_cast<uint8_t>(48 + 3 * k), 100};
            synth->decodeMidi(on, 0);
        }
    }

    void render()
    {
        float* out[2] = {left.data(), right.data()};
        synth->processBlock(nullptr, out, kFrames);
        benchmark::DoNotOptimize(left.data());
    }
};

void BM_FactoryPresetSixteenVoices(benchmark::State& state)
{
    const auto presets = FactoryLibrary::presets();
    const auto& preset = presets[static_cast<size_t>(state.range(0))];
    PresetPlayer player(preset.number);
    for (auto _ : state) player.render();
    reportAudio(state, kFrames, kRate);
    state.SetLabel(preset.name);
}
// One benchmark per preset of the library, however many it holds.
const bool kRegistered = []
{
    const int64_t last = static_cast<int64_t>(FactoryLibrary::presets().size()) - 1;
    benchmark::RegisterBenchmark("BM_FactoryPresetSixteenVoices", BM_FactoryPresetSixteenVoices)
        ->DenseRange(0, last)
        ->ArgName("preset");
    return true;
}();

void BM_FactoryPresetsSummary(benchmark::State& state)
{
    const auto presets = FactoryLibrary::presets();
    constexpr int32_t kAttackBlocks = static_cast<int32_t>(kRate / 4 / kFrames);
    constexpr int32_t kMeasuredBlocks = static_cast<int32_t>(kRate / kFrames);
    std::vector<double> percent(presets.size(), 0.0);
    for (auto _ : state)
    {
        for (size_t i = 0; i < presets.size(); ++i)
        {
            PresetPlayer player(presets[i].number);
            for (int32_t b = 0; b < kAttackBlocks; ++b) player.render();
            const double start = threadCpuMs();
            for (int32_t b = 0; b < kMeasuredBlocks; ++b) player.render();
            const double audio = kMeasuredBlocks * kFrames / kRate;
            percent[i] = 100.0 * (threadCpuMs() - start) * 1e-3 / audio;
        }
    }
    std::vector<double> sorted = percent;
    std::sort(sorted.begin(), sorted.end());
    const size_t worst =
        static_cast<size_t>(std::max_element(percent.begin(), percent.end()) - percent.begin());
    state.counters["median%"] = sorted[sorted.size() / 2];
    state.counters["worst%"] = percent[worst];
    state.SetLabel(std::string("costliest: ") + presets[worst].name);
}
BENCHMARK(BM_FactoryPresetsSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
