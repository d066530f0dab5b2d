// The editor view's side of the preset catalogue: each operation goes to the controller's synth
// object, which checks the preset kind (only kind 1 is served; another kind does nothing and
// answers 0, null for pointers, -1 for a copy) and works on its preset manager.
#include "formats/vst3/TavorSorrelEditorView.h"

#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"

#include <cstring>

namespace
{
// Writes a terminator into the first byte so the caller's buffer reads as an empty string even
// when nothing else fills it; a null buffer is left untouched.
void clearText(char* text)
{
    if (text != nullptr) text[0] = 0;
}

// The browser's six selection arrays as the manager reads them; none without a manager.
bool selectionOf(CTavorSorrel* synth, PresetSelections selections, ColumnSelection& out)
{
    // Any missing piece (synth object, its preset manager, or the browser's arrays) makes this
    // fail, so callers skip the operation and a null selections pointer never reaches the manager.
    if (synth == nullptr || synth->presetManager() == nullptr || selections == nullptr)
        return false;
    // The manager builds the ColumnSelection from the raw arrays; out is only written on this
    // path, so callers must not read it after a false answer.
    out = synth->presetManager()->selectionOf(selections);
    return true;
}
} // namespace

// The start-up settings live in the controller's synth object, which writes their file.
void TavorSorrelEditorView::setInitSetting(ParamId id, float value)
{
    // With no live synth object the setting is dropped silently; nothing is stored on the view to
    // replay later.
    if (CTavorSorrel* s = liveSynth()) s->setInitSetting(id, value);
}

void TavorSorrelEditorView::copyPresetToInitSettings(int32_t save)
{
    if (CTavorSorrel* s = liveSynth()) s->copyPresetToInitSettings(save);
}

int32_t TavorSorrelEditorView::getBrowserOption(PresetKind kind, int32_t option)
{
    CTavorSorrel* s = liveSynth();
    // A missing synth object reads as option value 0, the same answer the synth gives for a kind
    // it does not serve.
    return s != nullptr ? s->getBrowserOption(kind, option) : 0;
}

void TavorSorrelEditorView::toggleBrowserOption(PresetKind kind, int32_t option)
{
    if (CTavorSorrel* s = liveSynth()) s->toggleBrowserOption(kind, option);
}

PresetColumn TavorSorrelEditorView::getSortColumn(PresetKind kind, int32_t level)
{
    CTavorSorrel* s = liveSynth();
    // Column 0 stands in as the sort column when there is no synth object.
    return s != nullptr ? s->getSortColumn(kind, level) : 0;
}

int32_t TavorSorrelEditorView::getSelectedGroup(PresetKind kind, int32_t level)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getSelectedGroup(kind, level) : 0;
}

int32_t TavorSorrelEditorView::isCurrentPresetFactory(PresetKind kind)
{
    CTavorSorrel* s = liveSynth();
    // 0 here means "not factory" to the caller, both for a missing synth object and for an
    // unserved kind.
    return s != nullptr ? s->isCurrentPresetFactory(kind) : 0;
}

int32_t TavorSorrelEditorView::getSelectedPresetIndex(PresetKind kind)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getSelectedPresetIndex(kind) : 0;
}

int32_t TavorSorrelEditorView::getGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    CTavorSorrel* s = liveSynth();
    // Counts fall back to 0, so a browser drawing from these loops zero times when detached.
    return s != nullptr ? s->getGroupCount(kind, level, group) : 0;
}

int32_t TavorSorrelEditorView::getSubGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getSubGroupCount(kind, level, group) : 0;
}

int32_t TavorSorrelEditorView::getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                              int32_t group)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getPresetCount(kind, level, subGroup, group) : 0;
}

void TavorSorrelEditorView::getSelectionNames(PresetKind kind, char* secondColumnText,
                                              char* firstColumnText, char* presetName,
                                              int32_t subGroup, int32_t group, int32_t index)
{
    // All three buffers are emptied before the synth object is asked, so with no synth object each
    // still holds a valid empty string rather than stale text.
    clearText(secondColumnText);
    clearText(firstColumnText);
    clearText(presetName);
    if (CTavorSorrel* s = liveSynth())
        s->getSelectionNames(kind, secondColumnText, firstColumnText, presetName, subGroup, group,
                             index);
}

void TavorSorrelEditorView::getGroupNames(PresetKind kind, char* secondColumnText,
                                          char* firstColumnText, int32_t subGroup, int32_t group)
{
    // Same order as getSelectionNames: clear first, then let the synth object fill what it can.
    clearText(secondColumnText);
    clearText(firstColumnText);
    if (CTavorSorrel* s = liveSynth())
        s->getGroupNames(kind, secondColumnText, firstColumnText, subGroup, group);
}

const PresetInfo* TavorSorrelEditorView::getPresetInfo(PresetKind kind, int32_t index)
{
    CTavorSorrel* s = liveSynth();
    // Callers must handle a null info pointer, which comes back both without a synth object and
    // for an unserved kind.
    return s != nullptr ? s->getPresetInfo(kind, index) : nullptr;
}

PresetNumber TavorSorrelEditorView::getPresetNumber(PresetKind kind, int32_t index)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getPresetNumber(kind, index) : 0;
}

const int32_t* TavorSorrelEditorView::getTagAvailability(PresetKind kind, PresetColumn column,
                                                         PresetSelections selections)
{
    CTavorSorrel* s = liveSynth();
    ColumnSelection selection;
    // Null covers two cases the caller cannot tell apart: no synth object, or no selection that
    // the manager could build.
    if (!selectionOf(s, selections, selection)) return nullptr;
    return s->getTagAvailability(kind, column, selection);
}

void TavorSorrelEditorView::deletePresets(PresetKind kind, int32_t mode,
                                          PresetSelections selections, const char* text,
                                          PresetNumber number)
{
    CTavorSorrel* s = liveSynth();
    ColumnSelection selection;
    // The delete runs only when a selection could be built; otherwise it is skipped with no answer
    // to the caller.
    if (selectionOf(s, selections, selection))
        s->deletePresets(kind, mode, selection, text, number);
}

void TavorSorrelEditorView::setPresetTags(PresetKind kind, const char* bank, const char* author,
                                          const char* type, const char* style, const char* feeling,
                                          const char* project, const char* name, int32_t mark,
                                          PresetNumber number)
{
    if (CTavorSorrel* s = liveSynth())
        s->setPresetTags(kind, bank, author, type, style, feeling, project, name, mark, number);
}

void TavorSorrelEditorView::renameTag(PresetKind kind, PresetColumn column,
                                      PresetSelections selections, const char* oldText,
                                      const char* newText, PresetNumber number)
{
    CTavorSorrel* s = liveSynth();
    ColumnSelection selection;
    // As with deletePresets, a rename without a buildable selection is dropped silently.
    if (selectionOf(s, selections, selection))
        s->renameTag(kind, column, selection, oldText, newText, number);
}

int32_t TavorSorrelEditorView::getPresetTag(PresetKind kind, PresetColumn column,
                                            PresetNumber number)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getPresetTag(kind, column, number) : 0;
}

int32_t TavorSorrelEditorView::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    CTavorSorrel* s = liveSynth();
    ColumnSelection selection;
    // 0 is returned both when no selection can be built and when there is no synth object.
    if (!selectionOf(s, selections, selection)) return 0;
    return s->setBrowserFilter(kind, selection);
}

void TavorSorrelEditorView::exportPresets(PresetKind kind, const char* path, const char*,
                                          PresetColumn, PresetSelections, const int32_t* marked,
                                          int32_t count)
{
    // Only the path and the marked list with its count reach the synth object; the text, column
    // and selections parameters are ignored here.
    if (CTavorSorrel* s = liveSynth()) s->exportMarkedPresets(kind, path, marked, count);
}

PresetNumber TavorSorrelEditorView::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    CTavorSorrel* s = liveSynth();
    // -1 keeps the same answer the synth object uses for a copy it refuses, so callers need one
    // check.
    return s != nullptr ? s->copyPresetToUser(kind, number) : -1;
}

int32_t TavorSorrelEditorView::getTagCount(PresetKind kind, PresetColumn column)
{
    CTavorSorrel* s = liveSynth();
    return s != nullptr ? s->getTagCount(kind, column) : 0;
}

void TavorSorrelEditorView::getTagText(PresetKind kind, PresetColumn column, char* text,
                                       int32_t index)
{
    // The buffer is cleared first; the extra null test then keeps a null buffer from reaching the
    // synth object, which is given no chance to check it.
    clearText(text);
    if (CTavorSorrel* s = liveSynth(); s != nullptr && text != nullptr)
        s->getTagText(kind, column, text, index);
}

void TavorSorrelEditorView::reselectCurrentPreset(PresetKind kind, PresetNumber number)
{
    // Reselecting is a no-op without a synth object; the browser keeps whatever it showed before.
    if (CTavorSorrel* s = liveSynth()) s->reselectCurrentPreset(kind, number);
}

void TavorSorrelEditorView::deletePreset(PresetKind kind, int32_t subGroup, int32_t group,
                                         int32_t index)
{
    if (CTavorSorrel* s = liveSynth()) s->deletePreset(kind, subGroup, group, index);
}

void TavorSorrelEditorView::deleteGroup(int32_t level, int32_t group)
{
    // Group deletion takes no preset kind, so it does not pass through the kind check the other
    // operations use.
    if (CTavorSorrel* s = liveSynth()) s->deleteGroup(level, group);
}

void TavorSorrelEditorView::renameGroupTag(int32_t level, const char* text)
{
    // Like deleteGroup, this renames by level with no preset kind.
    if (CTavorSorrel* s = liveSynth()) s->renameGroupTag(level, text);
}

void TavorSorrelEditorView::setCurrentName(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentName(kind, text);
}

void TavorSorrelEditorView::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    if (CTavorSorrel* s = liveSynth()) s->selectPresetByNumber(kind, number);
}

int32_t TavorSorrelEditorView::loadPresetAtIndex(int32_t index)
{
    CTavorSorrel* s = liveSynth();
    // Without a synth object this answers 1, not 0 as most of the other integer queries here do,
    // so callers comparing against 0 treat the detached case the same as whatever the synth object
    // means by 1.
    return s != nullptr ? s->loadPresetAtIndex(index) : 1;
}

int32_t TavorSorrelEditorView::loadPreset(int32_t subGroup, int32_t group, int32_t index)
{
    CTavorSorrel* s = liveSynth();
    // Same fallback of 1 as loadPresetAtIndex; note the synth method called is loadPresetAt.
    return s != nullptr ? s->loadPresetAt(subGroup, group, index) : 1;
}

void TavorSorrelEditorView::refreshBrowser()
{
    // The argument 1 is passed as given on each refresh; the view adds nothing else.
    if (CTavorSorrel* s = liveSynth()) s->refreshPresetBrowser(1);
}

int32_t TavorSorrelEditorView::getSelectedGroupForEdit()
{
    CTavorSorrel* s = liveSynth();
    // 0 is the fallback group for editing when there is no synth object.
    return s != nullptr ? s->getSelectedGroupForEdit() : 0;
}

void TavorSorrelEditorView::rescanPresets()
{
    // A rescan is skipped entirely without a synth object; the browser lists are not cleared here.
    if (CTavorSorrel* s = liveSynth()) s->rescanPresets();
}

void TavorSorrelEditorView::setCurrentBank(PresetKind kind, const char* text)
{
    // Each of the setCurrent tag setters below follows this pattern: a null synth object drops the
    // text.
    if (CTavorSorrel* s = liveSynth()) s->setCurrentBank(kind, text);
}

void TavorSorrelEditorView::setCurrentAuthor(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentAuthor(kind, text);
}

void TavorSorrelEditorView::setCurrentProject(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentProject(kind, text);
}

void TavorSorrelEditorView::setCurrentStyle(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentStyle(kind, text);
}

void TavorSorrelEditorView::setCurrentType(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentType(kind, text);
}

void TavorSorrelEditorView::setCurrentFeeling(PresetKind kind, const char* text)
{
    if (CTavorSorrel* s = liveSynth()) s->setCurrentFeeling(kind, text);
}

int32_t TavorSorrelEditorView::sanitizeText(char* text, int32_t length)
{
    // A negative length is rejected before the cast, because converting it to uint32_t would wrap:
    // -1 would become 4294967295 and let the sanitizer run far past the buffer.
    if (text == nullptr || length < 0) return 0;
    // The preset class's boolean answer is turned into 1 or 0 for the editor's integer interface.
    return CClassePreset::sanitizeText(text, static_cast<uint32_t>(length)) ? 1 : 0;
}

int32_t TavorSorrelEditorView::exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                                 int32_t index, const char* folder)
{
    CTavorSorrel* s = liveSynth();
    // A null or empty folder answers -1 without asking the synth object, the same answer as having
    // no synth object.
    if (s == nullptr || folder == nullptr || folder[0] == '\0') return -1;
    return s->exportPresetsAt(kind, subGroup, group, index, folder);
}

PresetNumber TavorSorrelEditorView::importPresetFile(PresetKind kind, const char* path)
{
    // The import loads the preset like the browser does: the sound reaches the processor by the
    // controller's own road.
    CTavorSorrel* s = liveSynth();
    // Like the export, a null or empty path is refused with -1 before the synth object sees it.
    if (s == nullptr || path == nullptr || path[0] == '\0') return -1;
    return s->importPreset(kind, path);
}

PresetNumber TavorSorrelEditorView::saveCurrentSound(PresetKind kind)
{
    CTavorSorrel* s = liveSynth();
    // The true flag is passed on every save from the editor; -1 again marks the case with no synth
    // object.
    return s != nullptr ? s->saveCurrentPreset(kind, true) : -1;
}
