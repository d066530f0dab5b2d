// The synth object's preset load on the user-interface thread, on the factory library in a
// temporary folder (warm file cache): reading the information and data files into both memories,
// the version adjustments, resolving and selecting the preset in the catalogue, and starting the
// fade. The object has an engine and is running; the loaded preset becomes its current memory at
// once. Time per iteration is one whole load.
#include <benchmark/benchmark.h>

#include "presets/FactoryLibrary.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include <memory>

namespace
{
void BM_SynthObjectLoadPreset(benchmark::State& state)
{
    TempFolder folder;
    FactoryLibrary::installMissing(folder.path() + "/");
    RecordingController controller;
    auto synth = std::make_unique<TestSynth>(true, folder.path());
    synth->initialize(nullptr, &controller);
    const auto presets = FactoryLibrary::presets();
    size_t next = 0;
    for (auto _ : state)
    {
        const int32_t number = presets[next].number;
        next = (next + 1) % presets.size();
        benchmark::DoNotOptimize(synth->loadPreset(number));
    }
}
BENCHMARK(BM_SynthObjectLoadPreset)->Unit(benchmark::kMicrosecond);
} // namespace
