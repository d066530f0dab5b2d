// The preset catalogue of the VST 2 editor functions: each operation is the synth object's own,
// which checks the kind (only kind 1 is served; another does nothing and answers 0, null for
// pointers, -1 for a copy) and works on its preset manager.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"

namespace
{
// Empties a buffer the window passed in before the synth object fills it, so any text the synth
// object does not write reads as an empty string rather than what the buffer held before; null
// buffers are skipped.
void clearText(char* text)
{
    if (text != nullptr) text[0] = '\0';
}

// The browser's six selection arrays as the manager reads them; false without a manager.
bool selectionOf(CTavorSorrel& synth, PresetSelections selections, ColumnSelection& out)
{
    // Callers that need a selection stop here when this is false: getTagAvailability answers null,
    // setBrowserFilter answers 0, and deletePresets and renameTag do nothing.
    if (synth.presetManager() == nullptr || selections == nullptr) return false;
    // The window's raw selection arrays are turned into the manager's ColumnSelection once here,
    // because the synth object's selection-based operations take only that form.
    out = synth.presetManager()->selectionOf(selections);
    return true;
}
} // namespace

// Like most operations below, this passes the kind through untouched and leaves the kind check to
// the synth object, so an unserved kind gets the synth object's own empty answer.
int32_t TavorSorrelEditVST2::getBrowserOption(PresetKind kind, int32_t option)
{
    return synth().getBrowserOption(kind, option);
}

void TavorSorrelEditVST2::toggleBrowserOption(PresetKind kind, int32_t option)
{
    synth().toggleBrowserOption(kind, option);
}

PresetColumn TavorSorrelEditVST2::getSortColumn(PresetKind kind, int32_t level)
{
    return synth().getSortColumn(kind, level);
}

int32_t TavorSorrelEditVST2::getSelectedGroup(PresetKind kind, int32_t level)
{
    return synth().getSelectedGroup(kind, level);
}

int32_t TavorSorrelEditVST2::isCurrentPresetFactory(PresetKind kind)
{
    return synth().isCurrentPresetFactory(kind);
}

int32_t TavorSorrelEditVST2::getSelectedPresetIndex(PresetKind kind)
{
    return synth().getSelectedPresetIndex(kind);
}

int32_t TavorSorrelEditVST2::getGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return synth().getGroupCount(kind, level, group);
}

int32_t TavorSorrelEditVST2::getSubGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return synth().getSubGroupCount(kind, level, group);
}

// The window's count query reaches getGroupPresetCount, with subGroup before group, in the same
// order as the window gives them.
int32_t TavorSorrelEditVST2::getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                            int32_t group)
{
    return synth().getGroupPresetCount(kind, level, subGroup, group);
}

// All three name buffers are cleared before the call, so a buffer the synth object does not write
// comes back empty.
void TavorSorrelEditVST2::getSelectionNames(PresetKind kind, char* second, char* first, char* name,
                                            int32_t subGroup, int32_t group, int32_t index)
{
    clearText(second);
    clearText(first);
    clearText(name);
    synth().getSelectionNames(kind, second, first, name, subGroup, group, index);
}

// Only two buffers here; the window's group names are the synth object's group labels.
void TavorSorrelEditVST2::getGroupNames(PresetKind kind, char* second, char* first,
                                        int32_t subGroup, int32_t group)
{
    clearText(second);
    clearText(first);
    synth().getGroupLabels(kind, second, first, subGroup, group);
}

// The index is passed unchanged to the synth object's filtered lookup; the pointer it answers is
// handed straight to the window.
const PresetInfo* TavorSorrelEditVST2::getPresetInfo(PresetKind kind, int32_t index)
{
    return synth().getFilteredPresetInfo(kind, index);
}

PresetNumber TavorSorrelEditVST2::getPresetNumber(PresetKind kind, int32_t index)
{
    return synth().getFilteredPresetNumber(kind, index);
}

// Without a preset manager or with null selections, the window gets null rather than an
// availability array.
const int32_t* TavorSorrelEditVST2::getTagAvailability(PresetKind kind, PresetColumn column,
                                                       PresetSelections selections)
{
    ColumnSelection selection;
    if (!selectionOf(synth(), selections, selection)) return nullptr;
    return synth().getTagAvailability(kind, column, selection);
}

// Deletion needs the converted selection, so with no preset manager nothing is deleted and the
// call is silent.
void TavorSorrelEditVST2::deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                                        const char* text, PresetNumber number)
{
    ColumnSelection selection;
    if (selectionOf(synth(), selections, selection))
        synth().deletePresets(kind, mode, selection, text, number);
}

// Unlike the selection-based operations, the seven texts, the mark and the number reach the synth
// object as given, with no selection conversion.
void TavorSorrelEditVST2::setPresetTags(PresetKind kind, const char* bank, const char* author,
                                        const char* type, const char* style, const char* feeling,
                                        const char* project, const char* name, int32_t mark,
                                        PresetNumber number)
{
    synth().setPresetTags(kind, bank, author, type, style, feeling, project, name, mark, number);
}

// As with deletePresets, a missing manager or null selections skip the rename without any answer
// to the window.
void TavorSorrelEditVST2::renameTag(PresetKind kind, PresetColumn column,
                                    PresetSelections selections, const char* oldText,
                                    const char* newText, PresetNumber number)
{
    ColumnSelection selection;
    if (selectionOf(synth(), selections, selection))
        synth().renameTag(kind, column, selection, oldText, newText, number);
}

int32_t TavorSorrelEditVST2::getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number)
{
    return synth().getTagIndex(kind, column, number);
}

// Answers 0 when no selection can be built; otherwise answers the synth object's own result.
int32_t TavorSorrelEditVST2::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    ColumnSelection selection;
    if (!selectionOf(synth(), selections, selection)) return 0;
    return synth().setBrowserFilter(kind, selection);
}

PresetNumber TavorSorrelEditVST2::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    return synth().copyPresetToUser(kind, number);
}

int32_t TavorSorrelEditVST2::getTagCount(PresetKind kind, PresetColumn column)
{
    return synth().getTagCount(kind, column);
}

// The single text buffer is cleared first, so an index the synth object does not fill reads as
// empty.
void TavorSorrelEditVST2::getTagText(PresetKind kind, PresetColumn column, char* text,
                                     int32_t index)
{
    clearText(text);
    synth().getTagText(kind, column, text, index);
}

void TavorSorrelEditVST2::reselectCurrentPreset(PresetKind kind, PresetNumber number)
{
    synth().reselectCurrentPreset(kind, number);
}

void TavorSorrelEditVST2::deletePreset(PresetKind kind, int32_t subGroup, int32_t group,
                                       int32_t index)
{
    synth().deletePreset(kind, subGroup, group, index);
}

// This call and renameGroupTag carry no kind, so the synth object gets only the level and the
// group or text.
void TavorSorrelEditVST2::deleteGroup(int32_t level, int32_t group)
{
    synth().deleteGroup(level, group);
}

void TavorSorrelEditVST2::renameGroupTag(int32_t level, const char* text)
{
    synth().renameGroupTag(level, text);
}

void TavorSorrelEditVST2::setCurrentName(PresetKind kind, const char* text)
{
    synth().setCurrentName(kind, text);
}

void TavorSorrelEditVST2::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    synth().selectPresetByNumber(kind, number);
}

int32_t TavorSorrelEditVST2::loadPresetAtIndex(int32_t index)
{
    return synth().loadPresetAtIndex(index);
}

int32_t TavorSorrelEditVST2::loadPreset(int32_t subGroup, int32_t group, int32_t index)
{
    return synth().loadPresetAt(subGroup, group, index);
}

// The window gives no kind here, so the synth object's own kPresetKind is used for the refresh.
void TavorSorrelEditVST2::refreshBrowser()
{
    synth().refreshPresetBrowser(CTavorSorrel::kPresetKind);
}

// The group shown for editing is the one selected in the synth object's first column.
int32_t TavorSorrelEditVST2::getSelectedGroupForEdit()
{
    return synth().getSelectedFirstColumnGroup();
}

void TavorSorrelEditVST2::rescanPresets()
{
    synth().rescanPresets();
}

void TavorSorrelEditVST2::setCurrentBank(PresetKind kind, const char* text)
{
    synth().setCurrentBank(kind, text);
}

void TavorSorrelEditVST2::setCurrentAuthor(PresetKind kind, const char* text)
{
    synth().setCurrentAuthor(kind, text);
}

void TavorSorrelEditVST2::setCurrentProject(PresetKind kind, const char* text)
{
    synth().setCurrentProject(kind, text);
}

void TavorSorrelEditVST2::setCurrentStyle(PresetKind kind, const char* text)
{
    synth().setCurrentStyle(kind, text);
}

void TavorSorrelEditVST2::setCurrentType(PresetKind kind, const char* text)
{
    synth().setCurrentType(kind, text);
}

void TavorSorrelEditVST2::setCurrentFeeling(PresetKind kind, const char* text)
{
    synth().setCurrentFeeling(kind, text);
}

// The unnamed text, the column and the selections are ignored; only the path and the marked list
// with its count reach the synth object.
void TavorSorrelEditVST2::exportPresets(PresetKind kind, const char* path, const char*,
                                        PresetColumn, PresetSelections, const int32_t* marked,
                                        int32_t count)
{
    synth().exportMarkedPresets(kind, path, marked, count);
}
