// The editor view's side of the preset catalogue and the start-up settings: each operation goes to
// the controller's synth object and its preset manager. Only preset kind 1 is served; another
// kind does nothing and answers 0 (null for pointers, -1 for a copy).
//
// The synth object reaches its preset manager only through the operations it has today (rescan);
// the browser's queries answer as an empty catalogue until the synth object serves them, so the
// editor's browser and menus stay empty but consistent.
#include "formats/vst3/TavorSorrelEditorView.h"

#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"

#include <cstring>

namespace
{
constexpr PresetKind kServedKind = 1;

void clearText(char* text)
{
    if (text != nullptr) text[0] = 0;
}
} // namespace

void TavorSorrelEditorView::setInitSetting(ParamId, float) {}

void TavorSorrelEditorView::copyPresetToInitSettings(int32_t) {}

int32_t TavorSorrelEditorView::getBrowserOption(PresetKind, int32_t)
{
    return 0;
}

void TavorSorrelEditorView::toggleBrowserOption(PresetKind, int32_t) {}

PresetColumn TavorSorrelEditorView::getSortColumn(PresetKind, int32_t)
{
    return 0;
}

int32_t TavorSorrelEditorView::getSelectedGroup(PresetKind kind, int32_t level)
{
    CTavorSorrel* s = liveSynth();
    if (kind != kServedKind || s == nullptr || s->presetManager() == nullptr) return 0;
    const int32_t group = s->presetManager()->selectedAt(level);
    return group > 0 ? group : 0;
}

int32_t TavorSorrelEditorView::isCurrentPresetFactory(PresetKind kind)
{
    CTavorSorrel* s = liveSynth();
    if (kind != kServedKind || s == nullptr) return 0;
    return s->getCurrentMemory().presetInfo.factory == 1 ? 1 : 0;
}

int32_t TavorSorrelEditorView::getSelectedPresetIndex(PresetKind kind)
{
    CTavorSorrel* s = liveSynth();
    if (kind != kServedKind || s == nullptr || s->presetManager() == nullptr) return 0;
    const int32_t index = s->presetManager()->selectedIndexInSubGroup();
    return index > 0 ? index : 0;
}

int32_t TavorSorrelEditorView::getGroupCount(PresetKind, int32_t, int32_t)
{
    return 0;
}

int32_t TavorSorrelEditorView::getSubGroupCount(PresetKind, int32_t, int32_t)
{
    return 0;
}

int32_t TavorSorrelEditorView::getPresetCount(PresetKind kind, int32_t, int32_t, int32_t)
{
    CTavorSorrel* s = liveSynth();
    if (kind != kServedKind || s == nullptr || s->presetManager() == nullptr) return 0;
    return s->presetManager()->subGroupPresetCount();
}

void TavorSorrelEditorView::getSelectionNames(PresetKind kind, char* secondColumnText,
                                              char* firstColumnText, char* presetName, int32_t,
                                              int32_t, int32_t)
{
    clearText(secondColumnText);
    clearText(firstColumnText);
    clearText(presetName);
    CTavorSorrel* s = liveSynth();
    if (kind != kServedKind || s == nullptr || presetName == nullptr) return;
    if (s->presetManager() == nullptr) return;
    if (const char* name = s->presetManager()->selectedPresetName())
    {
        std::strncpy(presetName, name, 63);
        presetName[63] = 0;
    }
}

void TavorSorrelEditorView::getGroupNames(PresetKind, char* secondColumnText, char* firstColumnText,
                                          int32_t, int32_t)
{
    clearText(secondColumnText);
    clearText(firstColumnText);
}

const PresetInfo* TavorSorrelEditorView::getPresetInfo(PresetKind, int32_t)
{
    return nullptr;
}

PresetNumber TavorSorrelEditorView::getPresetNumber(PresetKind, int32_t)
{
    return 0;
}

const int32_t* TavorSorrelEditorView::getTagAvailability(PresetKind, PresetColumn, PresetSelections)
{
    return nullptr;
}

void TavorSorrelEditorView::deletePresets(PresetKind, int32_t, PresetSelections, const char*,
                                          PresetNumber)
{
}

void TavorSorrelEditorView::setPresetTags(PresetKind, const char*, const char*, const char*,
                                          const char*, const char*, const char*, const char*,
                                          int32_t, PresetNumber)
{
}

void TavorSorrelEditorView::renameTag(PresetKind, PresetColumn, PresetSelections, const char*,
                                      const char*, PresetNumber)
{
}

int32_t TavorSorrelEditorView::getPresetTag(PresetKind, PresetColumn, PresetNumber)
{
    return 0;
}

int32_t TavorSorrelEditorView::setBrowserFilter(PresetKind, PresetSelections)
{
    return 0;
}

PresetNumber TavorSorrelEditorView::copyPresetToUser(PresetKind kind, PresetNumber)
{
    // Nothing is copied while the catalogue is not served.
    return kind == kServedKind ? 0 : -1;
}

int32_t TavorSorrelEditorView::getTagCount(PresetKind, PresetColumn)
{
    return 0;
}

void TavorSorrelEditorView::getTagText(PresetKind, PresetColumn, char* text, int32_t)
{
    clearText(text);
}

void TavorSorrelEditorView::reselectCurrentPreset(PresetKind, PresetNumber) {}

void TavorSorrelEditorView::deletePreset(PresetKind, int32_t, int32_t, int32_t) {}

void TavorSorrelEditorView::deleteGroup(int32_t, int32_t) {}

void TavorSorrelEditorView::renameGroupTag(int32_t, const char*) {}

void TavorSorrelEditorView::setCurrentName(PresetKind, const char*) {}

void TavorSorrelEditorView::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    CTavorSorrel* s = liveSynth();
    if (kind == kServedKind && s != nullptr && s->presetManager() != nullptr)
        s->presetManager()->selectPreset(number);
}

int32_t TavorSorrelEditorView::loadPresetAtIndex(int32_t)
{
    return 1; // not loaded
}

int32_t TavorSorrelEditorView::loadPreset(int32_t, int32_t, int32_t)
{
    return 1; // not loaded
}

void TavorSorrelEditorView::refreshBrowser() {}

int32_t TavorSorrelEditorView::getSelectedGroupForEdit()
{
    CTavorSorrel* s = liveSynth();
    if (s == nullptr || s->presetManager() == nullptr) return 0;
    const int32_t group = s->presetManager()->selectedAt(8);
    return group > 0 ? group : 0;
}

void TavorSorrelEditorView::rescanPresets()
{
    CTavorSorrel* s = liveSynth();
    if (s != nullptr && s->presetManager() != nullptr) s->presetManager()->rescanPresets();
}

void TavorSorrelEditorView::setCurrentBank(PresetKind, const char*) {}
void TavorSorrelEditorView::setCurrentAuthor(PresetKind, const char*) {}
void TavorSorrelEditorView::setCurrentProject(PresetKind, const char*) {}
void TavorSorrelEditorView::setCurrentStyle(PresetKind, const char*) {}
void TavorSorrelEditorView::setCurrentType(PresetKind, const char*) {}
void TavorSorrelEditorView::setCurrentFeeling(PresetKind, const char*) {}

int32_t TavorSorrelEditorView::sanitizeText(char* text, int32_t length)
{
    if (text == nullptr || length < 0) return 0;
    return CClassePreset::sanitizeText(text, static_cast<uint32_t>(length)) ? 1 : 0;
}
