// The cost of writing and reading one preset data file (the start-up preset of the factory
// library, 316 records, about 9.6 kB): the text alone (formatting, tokenizing and the key lookup
// of every record), and the whole file on disk, where the write includes the flush to the disk
// and the rename that keep a file whole. Time per iteration is one file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "params/PresetMemory.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"
#include "presets/PresetDataFile.h"

namespace
{
struct StartupPreset
{
    StartupPreset()
        : init(std::make_unique<PresetMemory>()), memory(std::make_unique<PresetMemory>())
    {
        std::memset(init.get(), 0, sizeof(PresetMemory));
        InitMemory::reset(*init);
        for (const FactoryPreset& preset : FactoryLibrary::presets())
            if (preset.number == FactoryLibrary::kStartupPreset)
                FactoryLibrary::buildMemory(preset, *init, *memory);
        text = PresetDataFile::write(*memory);
    }

    std::unique_ptr<PresetMemory> init;
    std::unique_ptr<PresetMemory> memory;
    std::string text;
};

void BM_PresetDataWriteText(benchmark::State& state)
{
    StartupPreset preset;
    for (auto _ : state)
    {
        std::string text = PresetDataFile::write(*preset.memory);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * preset.text.size()));
}

void BM_PresetDataReadText(benchmark::State& state)
{
    StartupPreset preset;
    auto target = std::make_unique<PresetMemory>();
    PresetVersionFlags flags;
    for (auto _ : state)
    {
        std::memcpy(target.get(), preset.init.get(), sizeof(PresetMemory));
        PresetDataFile::read(preset.text, *target, {}, flags);
        benchmark::DoNotOptimize(target->values);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * preset.text.size()));
}

void BM_PresetDataFileSaveLoad(benchmark::State& state)
{
    StartupPreset preset;
    char folder[] = "/tmp/ts_bench_XXXXXX";
    if (::mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/preset0485.prt";
    auto target = std::make_unique<PresetMemory>();
    PresetVersionFlags flags;
    for (auto _ : state)
    {
        if (!PresetDataFile::save(path, *preset.memory)) state.SkipWithError("write failed");
        std::memcpy(target.get(), preset.init.get(), sizeof(PresetMemory));
        PresetDataFile::load(path, *target, {}, flags);
        benchmark::DoNotOptimize(target->values);
    }
    ::unlink(path.c_str());
    ::rmdir(folder);
}
} // namespace

BENCHMARK(BM_PresetDataWriteText);
BENCHMARK(BM_PresetDataReadText);
BENCHMARK(BM_PresetDataFileSaveLoad)->Unit(benchmark::kMicrosecond);
