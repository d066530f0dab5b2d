/*
 * Serves the factory library's presets as a single list, addressed by preset number or by position
 * in library order. indexOf maps a number to a position, and selected_ holds the position of the
 * last successful selection or load, -1 before any. Loading builds a preset's memory from the
 * factory init values and copies it out only when the build succeeds.
 */
#include "formats/vst3/BuiltInPresets.h"

#include "presets/FactoryLibrary.h"
#include "synth/ParamTable.h"
#include "synth/PresetMemory.h"

#include <cstring>
#include <memory>

SynthPresetManagerFactory BuiltInPresets::factory()
{
    // The preset callback is not used. Each call of the returned function makes a fresh catalogue.
    return [](CClassePresetCallback&) { return std::make_unique<BuiltInPresets>(); };
}

int32_t BuiltInPresets::buildCatalogue()
{
    return static_cast<int32_t>(FactoryLibrary::presets().size());
}

int32_t BuiltInPresets::subGroupPresetCount() const
{
    return static_cast<int32_t>(FactoryLibrary::presets().size());
}

int32_t BuiltInPresets::indexOf(int32_t number)
{
    const auto list = FactoryLibrary::presets();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].number == number) return static_cast<int32_t>(i);
    return -1;
}

void BuiltInPresets::selectPreset(int32_t number)
{
    const int32_t index = indexOf(number);
    // An unknown number leaves the previous selection in place.
    if (index >= 0) selected_ = index;
}

void BuiltInPresets::selectCurrentPreset(const PresetMemory& memory)
{
    selectPreset(memory.presetInfo.number);
}

const char* BuiltInPresets::selectedPresetName() const
{
    const auto list = FactoryLibrary::presets();
    // Before any selection, selected_ is -1, so the name is null.
    if (selected_ < 0 || selected_ >= static_cast<int32_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(selected_)].name;
}

bool BuiltInPresets::loadPreset(int32_t number, PresetMemory& memory)
{
    const int32_t index = indexOf(number);
    if (index < 0) return false;
    auto init = std::make_unique<PresetMemory>();
    auto built = std::make_unique<PresetMemory>();
    std::memset(init.get(), 0, sizeof(PresetMemory));
    std::memset(built.get(), 0, sizeof(PresetMemory));
    // The library builds each preset on top of the factory parameter values, starting from a
    // zeroed memory.
    ParamTable::writeFactoryValues(*init);
    if (!FactoryLibrary::buildMemory(FactoryLibrary::presets()[static_cast<size_t>(index)], *init,
                                     *built))
        return false;
    // The caller's memory is written only here, so a failed build leaves it unchanged.
    std::memcpy(&memory, built.get(), sizeof(PresetMemory));
    return true;
}

bool BuiltInPresets::loadPresetAt(int32_t, int32_t, int32_t index, PresetMemory& memory)
{
    const auto list = FactoryLibrary::presets();
    // The subgroup and group arguments are ignored, and only the position in the single list
    // counts.
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return false;
    if (!loadPreset(list[static_cast<size_t>(index)].number, memory)) return false;
    selected_ = index;
    return true;
}
