// InitSettingsFile: the init memory on disk.
#include "presets/InitSettingsFile.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/InitMemory.h"
#include "presets/PresetKeyTable.h"

namespace
{
struct IdRange
{
    // Both bounds are inclusive.
    ParamId first, last;
};

struct SlotRange
{
    int32_t first, last;
};

// The ids whose start-up value is never set from the editor.
constexpr IdRange kExcluded[] = {{164, 175}, {211, 211}, {220, 228}, {235, 258},
                                 {283, 288}, {409, 410}, {418, 450}};

// Words copied beside the reader's slots: the pitch bend, two words of the chorus and the start
// positions of mixer points 1..15.
constexpr SlotRange kExtraCopiedSlots[] = {
    {303, 303}, {386, 386}, {390, 390}, {404, 418}, {420, 434}};
} // namespace

bool InitSettingsFile::write(const std::string& folder, const PresetMemory& init)
{
    return PresetDataFile::save(folder + kFileName, init);
}

bool InitSettingsFile::read(const std::string& folder, PresetMemory& init,
                            const PresetKeyOptions& options, PresetVersionFlags& flags)
{
    // The reset comes before the load, so any value the file lacks stays at its factory value.
    InitMemory::reset(init);
    return PresetDataFile::load(folder + kFileName, init, options, flags);
}

bool InitSettingsFile::acceptsInitSetting(ParamId id)
{
    // Only keys that carry a single value and have a storage slot can take a start-up value.
    if (PresetKeyTable::kindOf(id) != PresetValueKind::Value || ParamTable::slot(id) < 0)
        return false;
    if (id == pid::kPitchBend || (id >= pid::kSustain && id <= pid::kAftertouch))
        return false; // keys without a slot
    // An id inside any of the inclusive excluded ranges is refused.
    for (const IdRange& r : kExcluded)
        if (id >= r.first && id <= r.last) return false;
    return true;
}

bool InitSettingsFile::setInitSetting(const std::string& folder, PresetMemory& init, ParamId id,
                                      float value)
{
    // A refused id changes nothing, but the file is still written and the result of that write
    // answered.
    if (acceptsInitSetting(id)) init.values[ParamTable::slot(id)] = value;
    return write(folder, init);
}

bool InitSettingsFile::copyPresetToInitSettings(const std::string& folder,
                                                const PresetMemory& current, PresetMemory& init,
                                                bool writeFile)
{
    // Each slot is copied to the same index in the init memory.
    for (int32_t slot : PresetKeyTable::readerSlots()) init.values[slot] = current.values[slot];
    for (int32_t s = PresetMemory::kStepRowSlot;
         s < PresetMemory::kStepRowSlot + PresetMemory::kStepRowWords; ++s)
        init.values[s] = current.values[s];
    // Both ends of each range are copied.
    for (const SlotRange& r : kExtraCopiedSlots)
        for (int32_t s = r.first; s <= r.last; ++s) init.values[s] = current.values[s];
    InitMemory::copyChordText(current, init);
    // Without writeFile only the memory changes, and the answer is true.
    return writeFile ? write(folder, init) : true;
}
