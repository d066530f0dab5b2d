// CClassePreset: copying a preset into a new user slot and deleting user presets.
//
// A copy takes the first free user number by creating its data file exclusively, so instances
// copying at the same moment never share a number; the data are written before the information
// file that makes the slot a preset. A deletion writes the tombstone over the information file and
// then removes the data file, only while the information file still holds the preset it was
// asked for (its name and identifier): a freed number is taken again by the next copy or save,
// of this instance or of another over the same folder, and a catalogue or a confirmation older
// than that must not delete the newcomer. Factory presets are never deleted (isFactoryPreset):
// those flagged as factory, whatever their number, and those below 1000 whose information file
// does not read whole, since their flag is unknown; one below 1000 whose whole file says user is
// deleted like any user preset. A deletion that finds nothing to delete changes nothing, not even
// the current sound.
#include "presets/CClassePreset.h"

#include "params/CClassePresetCallback.h"
#include "platform/FileSystem.h"
#include "presets/PresetInfoRecord.h"
#include "presets/UserSlotClaim.h"

#include <cstring>

namespace
{
constexpr size_t kLongestUserFolder = 199;
constexpr const char* kFactoryBanks[] = {
    " Factory",     "Factory",    "FactoryFM",   "FactorySeq",    "Fact.Seq",
    "FactoryLayer", "Fact.Layer", "FactoryMLW3", "FactoryTAVOR4", "FactoryTAVOR3"};
constexpr const char* kFactoryProjects[] = {" Factory", "Factory"};

template <size_t N>
bool isOneOf(const char* text, const char* const (&list)[N])
{
    for (const char* item : list)
        if (std::strcmp(text, item) == 0) return true;
    return false;
}
} // namespace

bool CClassePreset::isDeletable(const PresetInfo& entry) const
{
    return !isFactoryPreset(entry) && userFolder_.size() <= kLongestUserFolder;
}

bool CClassePreset::slotHolds(PresetNumber number, int32_t identifier, const char* name,
                              PresetInfo* read)
{
    PresetInfo record{};
    if (number < 0 || readPresetInfo(number, &record, folderOf(number)) != 0) return false;
    record.number = number;
    // A file that could not be rewritten keeps the identifier it holds; this manager knows the
    // preset by the one it was given.
    const auto kept = unsavedIdentifiers_.find(number);
    if (kept != unsavedIdentifiers_.end() && kept->second.first == record.identifier)
        record.identifier = kept->second.second;
    if (read != nullptr) *read = record;
    if (name != nullptr && std::strncmp(record.name, name, sizeof record.name) != 0) return false;
    return identifier <= 0 || record.identifier == identifier;
}

bool CClassePreset::deleteSlot(const PresetInfo& entry)
{
    if (!slotHolds(entry.number, entry.identifier, entry.name)) return false;
    // The tombstone first: a slot whose data file survives a failed removal still reads as free.
    if (!platform::writeFileAtomically(userFolder_ + slotFileName(entry.number, ".inf"),
                                       kTombstone))
        return false;
    platform::removeFile(userFolder_ + slotFileName(entry.number, ".prt"));
    // The other instances stop listing it.
    writeInstanceFile();
    return true;
}

PresetNumber CClassePreset::findFreeUserNumber()
{
    return UserSlotClaim::claim(userFolder_,
                                [this](int32_t n)
                                {
                                    const SlotState s = slotState(true, n, userFolder_);
                                    return s == SlotState::Missing || s == SlotState::Removed;
                                });
}

void CClassePreset::makeUserCopyTexts(PresetInfo& record, bool markName)
{
    if (markName)
    {
        const size_t length = strnlen(record.name, sizeof record.name - 1);
        const char* suffix = " copy";
        for (size_t k = 0; suffix[k] != '\0' && length + k < sizeof record.name - 1; ++k)
            record.name[length + k] = suffix[k];
        record.name[std::min(length + 5, sizeof record.name - 1)] = '\0';
    }
    if (isOneOf(record.bank, kFactoryBanks)) PresetInfoRecord::copyText(record.bank, "User");
    if (isOneOf(record.project, kFactoryProjects))
        PresetInfoRecord::copyText(record.project, "Any");
}

void CClassePreset::dateAsNew(PresetInfo& record) const
{
    const std::string today = todayText();
    PresetInfoRecord::copyText(record.creationDate, today.c_str());
    PresetInfoRecord::copyText(record.modificationDate, today.c_str());
}

PresetNumber CClassePreset::copyToUser(PresetNumber number)
{
    if (!hasFolders() || number < 0) return -1;
    PresetInfo record{};
    if (readPresetInfo(number, &record, folderOf(number)) != 0) return -1;
    std::string data;
    const bool haveData = platform::readFile(slotPath(number, ".prt"), data);
    const PresetNumber newNumber = findFreeUserNumber();
    if (newNumber < 0) return -1;

    record.number = newNumber;
    record.factory = 0;
    record.mark = 0;
    makeUserCopyTexts(record, true);
    // A copy keeps the date its sound was made; writing its information dates it today as
    // modified.
    record.identifier = newIdentifier();

    // The claimed data file is replaced by the source's bytes (empty when it has none), then the
    // information file makes the slot a preset.
    const std::string dataPath = userFolder_ + slotFileName(newNumber, ".prt");
    if (!platform::writeFileAtomically(dataPath, haveData ? data : std::string()) ||
        writePresetInfo(&record) != 0)
    {
        platform::removeFile(dataPath);
        return -1;
    }
    catalogue_[newNumber] = record;
    rebuildLists();
    return newNumber;
}

void CClassePreset::reloadFirstPreset(int32_t subGroup, int32_t group)
{
    selectedGroup_ = group >= 0 && group < groupCount_ ? group : 0;
    selectedIndex_ = 0;
    const int32_t subGroups = getSubGroupCount(kGroupLevel, selectedGroup_);
    selectedSubGroup_ = subGroup >= 0 && subGroup < subGroups ? subGroup : 0;
    const PresetNumber first =
        flatList_.empty() ? -1 : getPresetNumberAt(selectedSubGroup_, selectedGroup_, 0);
    current_->number = first;
    if (first >= 0) loadPreset(first);
}

void CClassePreset::deletePreset(int32_t subGroup, int32_t group, int32_t index)
{
    const PresetInfo* entry = entryAt(subGroup, group, index);
    if (entry == nullptr || !isDeletable(*entry)) return;
    const PresetInfo doomed = *entry;
    if (!deleteSlots({doomed})) return;
    reloadFirstPreset(subGroup, group);
}

int32_t CClassePreset::deleteNumber(PresetNumber number, int32_t identifier, const char* name)
{
    PresetInfo record{};
    if (!slotHolds(number, identifier, name, &record))
    {
        // Gone, or another preset took the number: the catalogue shows what the folder holds.
        rescan();
        return 1;
    }
    if (!isDeletable(record)) return 2;
    Place place;
    if (number == current_->number && placeOf(number, place))
    {
        deletePreset(place.subGroup, place.group, place.index);
    }
    else
    {
        if (!deleteSlots({record})) return 2;
        selectByNumber(current_->number);
    }
    return catalogue_.count(number) == 0 ? 0 : 2;
}

int32_t CClassePreset::deleteGroup(int32_t level, int32_t group, int32_t parent)
{
    if (parent < 0) parent = selectedGroup_;
    int32_t first = 0;
    int32_t count = 0;
    if (level == kGroupLevel)
    {
        if (group >= 0 && static_cast<size_t>(group) < grouping_.size() &&
            !grouping_[static_cast<size_t>(group)].subGroups.empty())
        {
            first = grouping_[static_cast<size_t>(group)].subGroups.front().first;
            count = grouping_[static_cast<size_t>(group)].presetCount;
        }
    }
    else if (parent >= 0 && static_cast<size_t>(parent) < grouping_.size())
    {
        const auto& subGroups = grouping_[static_cast<size_t>(parent)].subGroups;
        if (group >= 0 && static_cast<size_t>(group) < subGroups.size())
        {
            first = subGroups[static_cast<size_t>(group)].first;
            count = subGroups[static_cast<size_t>(group)].count;
        }
    }
    std::vector<PresetInfo> doomed;
    for (int32_t k = first; k < first + count && static_cast<size_t>(k) < flatList_.size(); ++k)
        if (isDeletable(flatList_[static_cast<size_t>(k)]))
            doomed.push_back(flatList_[static_cast<size_t>(k)]);
    if (doomed.empty()) return 1;
    if (!deleteSlots(doomed)) return 1;
    reloadFirstPreset(0, 0);
    return current_->number >= 0 ? 0 : 1;
}

bool CClassePreset::deleteSlots(const std::vector<PresetInfo>& doomed)
{
    bool deleted = false;
    for (const PresetInfo& entry : doomed) deleted = deleteSlot(entry) || deleted;
    if (!deleted)
    {
        // Every one of them gone or replaced since the catalogue was read, or the folder not
        // written: the catalogue shows what the folder holds.
        rescan();
        return false;
    }
    writeFavorites();
    scanPresets();
    return true;
}

void CClassePreset::deleteByFilter(PresetColumn column, const ColumnSelection& selection,
                                   const char* text, PresetNumber number)
{
    if (column == kName)
    {
        if (number < 0) return;
        PresetInfo record{};
        if (!slotHolds(number, -1, text, &record))
        {
            // Gone, or another preset took the number: the catalogue shows what the folder holds.
            rescan();
            return;
        }
        if (isDeletable(record)) deleteSlots({record});
        return;
    }
    if (text == nullptr || listIndexOf(column) < 0) return;
    std::vector<PresetInfo> doomed;
    for (const PresetInfo& entry : flatList_)
    {
        if (!isDeletable(entry) || std::strcmp(fieldOf(entry, column), text) != 0) continue;
        bool passes = true;
        for (int32_t list = 0; list < 6 && passes; ++list)
            passes = passesColumn(selection, list, entry);
        if (passes) doomed.push_back(entry);
    }
    if (doomed.empty()) return;
    if (deleteSlots(doomed)) reloadFirstPreset(0, 0);
}
