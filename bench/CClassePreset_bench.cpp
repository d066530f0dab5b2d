// The preset manager's folder scan over 100, 1,000 and 10,000 presets (warm file cache): listing
// the folder, reading every information file, sorting and grouping the flat list and building
// the distinct tag lists. Also the list rebuild alone (favourites, sort, grouping). Half the
// presets, at most 1,000, are factory presets; tags are spread over a few dozen values per column.
// Time per iteration is one whole scan or rebuild.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "presets/CClassePreset.h"
#include "presets/PresetInfoRecord.h"

namespace
{
class PresetFolder
{
public:
    explicit PresetFolder(int32_t count)
    {
        char pattern[] = "/tmp/ts_bench_presets_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path_ = made != nullptr ? std::string(made) + "/" : std::string();
        CClassePreset writer(nullptr, 1);
        writer.setFolders(path_, path_);
        for (int32_t i = 0; i < count && !path_.empty(); ++i)
        {
            const int32_t number = i < count / 2 && i < 1000 ? i : 1001 + i;
            PresetInfo info{};
            PresetInfoRecord::resetForReading(info, number);
            const std::string name = "Preset " + std::to_string(i * 7919 % count);
            PresetInfoRecord::copyText(info.name, name.c_str());
            PresetInfoRecord::copyText(info.bank, ("Bank " + std::to_string(i % 23)).c_str());
            PresetInfoRecord::copyText(info.author, ("Author " + std::to_string(i % 7)).c_str());
            PresetInfoRecord::copyText(info.type, ("Type " + std::to_string(i % 31)).c_str());
            PresetInfoRecord::copyText(info.style, ("Style " + std::to_string(i % 11)).c_str());
            info.identifier = 100000 + i;
            info.factory = number < 1000 ? 1 : 0;
            put(CClassePreset::slotFileName(number, ".inf"),
                writer.presetInfoText(info, " 01/02/2020"));
            put(CClassePreset::slotFileName(number, ".prt"), "!VERSION_PRESET#1.040000e+00#\n");
        }
    }
    ~PresetFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    void put(const std::string& name, const std::string& bytes) const
    {
        FILE* file = std::fopen((path_ + name).c_str(), "wb");
        if (file == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::string path_;
};

void BM_PresetScan(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    PresetFolder folder(count);
    CClassePreset manager(nullptr, 1);
    manager.setFolders(folder.path(), folder.path());
    manager.setSortColumn(8, 0);
    manager.setSortColumn(7, 3);
    for (auto _ : state)
    {
        manager.scanPresets();
        benchmark::DoNotOptimize(manager.getPresetCount());
    }
    if (manager.getPresetCount() != count) state.SkipWithError("wrong preset count");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PresetRebuildLists(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    PresetFolder folder(count);
    CClassePreset manager(nullptr, 1);
    manager.setFolders(folder.path(), folder.path());
    manager.setSortColumn(8, 0);
    manager.setSortColumn(7, 3);
    manager.scanPresets();
    for (auto _ : state)
    {
        manager.rebuildLists();
        benchmark::DoNotOptimize(manager.groupCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
} // namespace

BENCHMARK(BM_PresetScan)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetRebuildLists)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
