// CTavorSorrel: the catalogue operations that the editor and the plug-in bindings reach the
// preset manager through. Each one checks the catalogue kind (only kind 1, the global presets, is
// served; another kind gets a fixed empty answer and never reaches the manager), forwards its
// arguments unchanged, and after an edit refreshes the editor's preset controls. Saving the
// current sound, export and import are here too.
#include "synth/CTavorSorrel.h"

#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "synth/CMiseAJourGraphisme.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The name column is the only column where renameTag and deletePresets accept a null text.
constexpr int32_t kNameColumn = 9;
// The tag columns are the codes 0..6 but 3, which groups nothing.
constexpr int32_t kNoGrouping = 3;
// exportSelectedPresets treats the columns 0 to 6, except kNoGrouping, as tag columns.
constexpr int32_t kLastTagColumn = 6;
} // namespace

// A refused kind or a missing manager answers 0. Otherwise the manager's selected group at level
// is returned.
int32_t CTavorSorrel::getSelectedGroup(int32_t kind, int32_t level)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getSelectedGroup(level);
}

int32_t CTavorSorrel::getSelectedPresetIndex(int32_t kind)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getSelectedIndex();
}

// A refused kind answers -1 rather than 0.
int32_t CTavorSorrel::getTagIndex(int32_t kind, int32_t column, int32_t number)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    return presetManager_->getTagIndex(column, number);
}

// A null text is refused as well. The manager is called with -1 as its third argument.
int32_t CTavorSorrel::findTagIndex(int32_t kind, int32_t column, const char* text)
{
    if (kind != kPresetKind || presetManager_ == nullptr || text == nullptr) return -1;
    return presetManager_->findTagIndex(column, text, -1);
}

int32_t CTavorSorrel::getTagCount(int32_t kind, int32_t column)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getTagCount(column);
}

// When refused, nothing is written, so text keeps whatever the caller had in it.
void CTavorSorrel::getTagText(int32_t kind, int32_t column, char* text, int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr || text == nullptr) return;
    presetManager_->getTagText(column, text, index);
}

// Refused unless every label buffer is non-null. In that case the buffers are left as they were.
void CTavorSorrel::getGroupLabels(int32_t kind, char* secondLabel, char* firstLabel,
                                  int32_t subGroup, int32_t group)
{
    if (kind != kPresetKind || presetManager_ == nullptr || secondLabel == nullptr ||
        firstLabel == nullptr)
        return;
    presetManager_->getGroupLabels(secondLabel, firstLabel, subGroup, group);
}

// All three buffers must be non-null, or nothing is written.
void CTavorSorrel::getSelectionNames(int32_t kind, char* secondLabel, char* firstLabel, char* name,
                                     int32_t subGroup, int32_t group, int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr || secondLabel == nullptr ||
        firstLabel == nullptr || name == nullptr)
        return;
    presetManager_->getSelectionNames(secondLabel, firstLabel, name, subGroup, group, index);
}

int32_t CTavorSorrel::getGroupCount(int32_t kind, int32_t level, int32_t group)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getGroupCount(level, group);
}

int32_t CTavorSorrel::getSubGroupCount(int32_t kind, int32_t level, int32_t group)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getSubGroupCount(level, group);
}

int32_t CTavorSorrel::getGroupPresetCount(int32_t kind, int32_t level, int32_t subGroup,
                                          int32_t group)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getGroupPresetCount(level, subGroup, group);
}

// Rebuilds the manager's filtered list from selection and returns the manager's answer. Later
// calls with a filtered index read that list.
int32_t CTavorSorrel::setBrowserFilter(int32_t kind, const ColumnSelection& selection)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->buildFilteredList(selection);
}

// Returns nullptr when refused, so a caller must test the pointer before using it.
const PresetInfo* CTavorSorrel::getFilteredPresetInfo(int32_t kind, int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return nullptr;
    return presetManager_->getFilteredPresetInfo(index);
}

int32_t CTavorSorrel::getFilteredPresetNumber(int32_t kind, int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    return presetManager_->getFilteredPresetNumber(index);
}

// Returns nullptr when refused. Otherwise the pointer comes straight from the manager.
const int32_t* CTavorSorrel::getTagAvailability(int32_t kind, int32_t column,
                                                const ColumnSelection& selection)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return nullptr;
    return presetManager_->getTagAvailability(column, selection);
}

int32_t CTavorSorrel::getSortColumn(int32_t kind, int32_t level)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getSortColumn(level);
}

int32_t CTavorSorrel::getBrowserOption(int32_t kind, int32_t option)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->getBrowserOption(option);
}

int32_t CTavorSorrel::isCurrentPresetFactory(int32_t kind)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->isCurrentFactory();
}

// currentPresetKind_ becomes kPresetKind before the manager check, so it is set even when 0 is
// returned.
int32_t CTavorSorrel::getSelectedFirstColumnGroup()
{
    currentPresetKind_ = kPresetKind;
    if (presetManager_ == nullptr) return 0;
    return presetManager_->getSelectedGroup(CClassePreset::kGroupLevel);
}

// --- Current tag strings --------------------------------------------------------------------

void CTavorSorrel::setCurrentBank(int32_t kind, const char* text)
{
    // The setters below ignore a refused kind without a word. text is passed on unchecked, null
    // included.
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentBank(text);
}

void CTavorSorrel::setCurrentAuthor(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentAuthor(text);
}

void CTavorSorrel::setCurrentProject(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentProject(text);
}

void CTavorSorrel::setCurrentStyle(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentStyle(text);
}

void CTavorSorrel::setCurrentType(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentType(text);
}

void CTavorSorrel::setCurrentFeeling(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentFeeling(text);
}

void CTavorSorrel::setCurrentName(int32_t kind, const char* text)
{
    if (kind == kPresetKind && presetManager_ != nullptr) presetManager_->setCurrentName(text);
}

// Sets the current preset's tag in column from entry index of that column's list.
void CTavorSorrel::setCurrentTagFromList(int32_t kind, int32_t column, int32_t index)
{
    if (kind == kPresetKind && presetManager_ != nullptr)
        presetManager_->setCurrentTagFromList(column, index);
}

// --- Edits ----------------------------------------------------------------------------------

void CTavorSorrel::setPresetTags(int32_t kind, const char* bank, const char* author,
                                 const char* type, const char* style, const char* feeling,
                                 const char* project, const char* name, int32_t mark,
                                 int32_t number)
{
    // The caller's kind is recorded before the check, so a refused kind is still kept in
    // currentPresetKind_.
    currentPresetKind_ = kind;
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    // lost is nonzero when some of the given tags were not kept. The notice gets it, with 1 as
    // second argument when mark is -2.
    const int32_t lost = presetManager_->setPresetTags(bank, author, type, style, feeling, project,
                                                       name, mark, number);
    // The browser is refreshed only when a bank was given.
    if (bank != nullptr) refreshPresetBrowser(1);
    if (lost != 0 && guiUpdater_ != nullptr)
        guiUpdater_->showPresetTagsNotKept(lost, mark == -2 ? 1 : 0);
}

void CTavorSorrel::setPresetSortColumn(int32_t kind, int32_t level, int32_t column)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    presetManager_->setSortColumn(level, column);
    refreshPresetBrowser(1);
}

// Refreshes through guiUpdater_ directly and then through refreshPresetBrowser.
void CTavorSorrel::toggleBrowserOption(int32_t kind, int32_t option)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    presetManager_->toggleOption(option);
    if (guiUpdater_ != nullptr) guiUpdater_->refreshPresetBrowser(1);
    refreshPresetBrowser(1);
}

void CTavorSorrel::renameTag(int32_t kind, int32_t column, const ColumnSelection& selection,
                             const char* oldText, const char* newText, int32_t number)
{
    // The caller's kind is recorded even when the rename is refused.
    currentPresetKind_ = kind;
    if (kind != kPresetKind || presetManager_ == nullptr || newText == nullptr) return;
    // Only the name column may rename without an old text. Any other column needs one.
    if (oldText == nullptr && column != kNameColumn) return;
    presetManager_->renameTagByFilter(column, selection, oldText, newText, number);
    refreshPresetBrowser(1);
}

// No kind check: the rename goes to the manager whenever there is a manager and text.
void CTavorSorrel::renameGroupTag(int32_t level, const char* text)
{
    if (presetManager_ == nullptr || text == nullptr) return;
    presetManager_->renameTagInGroups(level, text);
    refreshPresetBrowser(1);
}

void CTavorSorrel::deletePreset(int32_t kind, int32_t subGroup, int32_t group, int32_t index)
{
    // Records kPresetKind, not the caller's kind, before the check.
    currentPresetKind_ = kPresetKind;
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    presetManager_->deletePreset(subGroup, group, index);
    refreshPresetBrowser(1);
}

void CTavorSorrel::deletePresets(int32_t kind, int32_t column, const ColumnSelection& selection,
                                 const char* text, int32_t number)
{
    currentPresetKind_ = kind;
    if (kind != kPresetKind || presetManager_ == nullptr) return;
    // As in renameTag, a null text is accepted only for the name column.
    if (text == nullptr && column != kNameColumn) return;
    presetManager_->deleteByFilter(column, selection, text, number);
    refreshPresetBrowser(1);
}

// Returns 1 without a manager. Otherwise the browser is refreshed whatever the manager answers.
int32_t CTavorSorrel::deleteGroup(int32_t level, int32_t group)
{
    if (presetManager_ == nullptr) return 1;
    const int32_t r = presetManager_->deleteGroup(level, group);
    refreshPresetBrowser(1);
    return r;
}

int32_t CTavorSorrel::getPresetNumberAt(int32_t kind, int32_t subGroup, int32_t group,
                                        int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    return presetManager_->getPresetNumberAt(subGroup, group, index);
}

int32_t CTavorSorrel::getPresetIdentifierAt(int32_t kind, int32_t subGroup, int32_t group,
                                            int32_t index)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    return presetManager_->getPresetIdentifierAt(subGroup, group, index);
}

// Returns 1 when refused, the same value as the rescanned case.
int32_t CTavorSorrel::deletePresetNumber(int32_t kind, int32_t number, int32_t identifier,
                                         const char* name)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 1;
    currentPresetKind_ = kPresetKind;
    // A result of 1 shows the rescanned catalogue and 0 refreshes the browser. Any other result
    // returns with neither.
    const int32_t r = presetManager_->deleteNumber(number, identifier, name);
    // Not there as named: the catalogue read the folder again.
    if (r == 1)
        showRescannedPresets();
    else if (r == 0)
        refreshPresetBrowser(1);
    return r;
}

int32_t CTavorSorrel::deleteSubGroupOf(int32_t kind, int32_t subGroup, int32_t group)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 1;
    // Deletes at the subgroup level, naming both the subgroup and its group.
    const int32_t r = presetManager_->deleteGroup(CClassePreset::kSubGroupLevel, subGroup, group);
    refreshPresetBrowser(1);
    return r;
}

int32_t CTavorSorrel::copyPresetToUser(int32_t kind, int32_t number)
{
    // Returns the manager's result, or -1 when refused.
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    return presetManager_->copyToUser(number);
}

void CTavorSorrel::refreshBrowser()
{
    refreshPresetBrowser(1);
}

// --- Saving, export and import ----------------------------------------------------------------

int32_t CTavorSorrel::saveCurrentPreset(int32_t kind, bool overCurrent)
{
    // Needs a record, since the current memory is what gets saved.
    if (kind != kPresetKind || presetManager_ == nullptr || record_ == nullptr) return -1;
    if (FactoryLibrary::isTemporaryFolder(presetFolder_))
    {
        // The install directory could not be used: a preset saved in the stand-in folder would
        // vanish with the process, so the save is refused and the folder problem shown.
        if (guiUpdater_ != nullptr) guiUpdater_->showPresetFolderError();
        return -1;
    }
    // The manager is pointed at the current preset before saveCurrentSound receives the memory and
    // overCurrent.
    currentPresetKind_ = kPresetKind;
    pointManagerAtCurrent();
    const int32_t saved = presetManager_->saveCurrentSound(record_->current(), overCurrent);
    // On failure modified stays as it was and nothing is sent or refreshed.
    if (saved < 0) return -1;
    PresetMemory& m = record_->current();
    // The modified flag is cleared only after a successful save.
    m.modified = 0;
    // Without an engine (the VST 3 controller) the sound plays on the processor's side, which
    // takes the saved preset as its current one, so that a step or a state starts from it.
    if (engine_ == nullptr && guiUpdater_ != nullptr)
        guiUpdater_->sendPresetChunk(currentProgram_.load());
    refreshPresetBrowser(1);
    return saved;
}

int32_t CTavorSorrel::exportPresets(int32_t kind, const std::vector<int32_t>& numbers,
                                    const std::string& folder)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    return presetManager_->exportPresets(numbers, folder);
}

// A negative subGroup takes every subgroup of group, and a negative index takes every preset. With
// subGroup -1, index -1 and a group of 3 subgroups, subgroups 0 to 2 are walked and every preset
// number is listed. With subGroup 1 and index 4, only the preset at index 4 of subgroup 1 is
// listed, if the subgroup has more than 4.
int32_t CTavorSorrel::exportPresetsAt(int32_t kind, int32_t subGroup, int32_t group, int32_t index,
                                      const std::string& folder)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return 0;
    std::vector<int32_t> numbers;
    const int32_t subGroups =
        subGroup < 0 ? presetManager_->getSubGroupCount(CClassePreset::kGroupLevel, group) : 1;
    for (int32_t s = 0; s < subGroups; ++s)
    {
        const int32_t place = subGroup < 0 ? s : subGroup;
        const int32_t count =
            presetManager_->getGroupPresetCount(CClassePreset::kSubGroupLevel, place, group);
        for (int32_t i = 0; i < count; ++i)
            if (index < 0 || i == index)
                numbers.push_back(presetManager_->getPresetNumberAt(place, group, i));
    }
    // An empty list is still handed to exportPresets, which returns the manager's answer.
    return exportPresets(kind, numbers, folder);
}

int32_t CTavorSorrel::exportSelectedPresets(int32_t kind, const char* path, int32_t column,
                                            const ColumnSelection* selection, const int32_t* marked,
                                            int32_t count)
{
    // Returns -1 when refused or the path is empty, 0 when nothing is chosen, and -1 when nothing
    // was written.
    if (kind != kPresetKind || presetManager_ == nullptr || path == nullptr || path[0] == '\0')
        return -1;
    std::vector<int32_t> numbers;
    // For column 3, or the name column 9, the selection is ignored and only the marked numbers
    // count.
    const bool tagColumn = column >= 0 && column <= kLastTagColumn && column != kNoGrouping;
    if (tagColumn && selection != nullptr) numbers = presetManager_->presetsSelectedBy(*selection);
    // Marked numbers that are positive and not yet listed are appended. The search covers the
    // growing list, so a repeated mark is added once.
    for (int32_t i = 0; marked != nullptr && i < count; ++i)
        if (marked[i] > 0 && std::find(numbers.begin(), numbers.end(), marked[i]) == numbers.end())
            numbers.push_back(marked[i]);
    if (numbers.empty()) return 0;
    // A directory path is used as it is. Otherwise the file's parent folder is used, so
    // "dir/sound.x" exports into "dir".
    const std::string folder = platform::isDirectory(path)
                                   ? std::string(path)
                                   : std::filesystem::path(path).parent_path().string();
    const int32_t written = exportPresets(kind, numbers, folder);
    return written > 0 ? written : -1;
}

int32_t CTavorSorrel::importPreset(int32_t kind, const std::string& path)
{
    if (kind != kPresetKind || presetManager_ == nullptr) return -1;
    // currentPresetKind_ is set before the import, so it is set even when the import fails.
    currentPresetKind_ = kPresetKind;
    const int32_t number = presetManager_->importPreset(path);
    // A negative number means the import failed, and nothing is loaded.
    if (number < 0) return -1;
    loadPreset(number);
    return number;
}
