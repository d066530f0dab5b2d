// EditorBridge: each operation is the synth object's own; the bridge adds the answers without
// one, clears the texts it fills, and reads the browser's selections through the preset manager.
#include "gui/editor/EditorBridge.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"

#include <cmath>

namespace
{
void clearText(char* text)
{
    if (text != nullptr) text[0] = '\0';
}

const char* textOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The browser's six selection arrays as the manager reads them; false without a manager.
bool selectionOf(CTavorSorrel* synth, PresetSelections selections, ColumnSelection& out)
{
    if (synth == nullptr || synth->presetManager() == nullptr || selections == nullptr)
        return false;
    out = synth->presetManager()->selectionOf(selections);
    return true;
}
} // namespace

// ---- parameters, mouse, keyboard, idle ----

const char* EditorBridge::getParameterUnit(ParamId id)
{
    return textOrEmpty(synth_ != nullptr ? synth_->getParameterUnit(id) : nullptr);
}

const char* EditorBridge::getParameterName(ParamId id, int32_t)
{
    return textOrEmpty(synth_ != nullptr ? ParamTable::name(id) : nullptr);
}

const char* EditorBridge::getParameterDisplay(ParamId id)
{
    textBuffer_[0] = '\0';
    if (synth_ != nullptr) synth_->getCurrentValueText(id, textBuffer_, sizeof textBuffer_);
    return textBuffer_;
}

float EditorBridge::getParameterDefault(ParamId id)
{
    return synth_ != nullptr ? synth_->getParameterDefault(id) : 0.0f;
}

void EditorBridge::setInitSetting(ParamId id, float value)
{
    if (synth_ != nullptr) synth_->setInitSetting(id, value);
}

float EditorBridge::getWheelIncrement()
{
    return synth_ != nullptr ? synth_->getWheelIncrement() : 0.01f;
}

void EditorBridge::setMouseState(int32_t flags, ParamId id)
{
    if (synth_ != nullptr) synth_->setMouseState(flags, id);
}

float EditorBridge::getParameter(ParamId id)
{
    return synth_ != nullptr ? synth_->getParameter(id) : 0.0f;
}

void EditorBridge::setParameter(ParamId id, float value)
{
    if (synth_ != nullptr && std::isfinite(value)) synth_->setParameter(id, value);
}

void EditorBridge::setParameterAutomated(ParamId id, float value)
{
    if (synth_ == nullptr || id < 0 || !std::isfinite(value)) return;
    synth_->setDeferredUpdates(0);
    synth_->setParameter(id, value);
    synth_->setDeferredUpdates(1);
}

void EditorBridge::setDeferredUpdates(int32_t on)
{
    if (synth_ != nullptr) synth_->setDeferredUpdates(on);
}

ParamId EditorBridge::getLastTouchedParameter()
{
    return synth_ != nullptr ? synth_->getLastTouchedParameter() : -1;
}

int32_t EditorBridge::getIoCount(bool outputs)
{
    return synth_ != nullptr ? synth_->getIoCount(outputs ? 1 : 0) : 0;
}

int32_t EditorBridge::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                        int32_t pedal, int32_t)
{
    if (synth_ == nullptr || key < 0 || key > 127 || velocity < 0 || velocity > 127 ||
        channel < -1 || channel > 15 || pedal < -1 || pedal > 127)
        return 0;
    synth_->handleNoteEvent(key, velocity, channel, pedal);
    return 1;
}

void EditorBridge::copyPresetToInitSettings(int32_t save)
{
    if (synth_ != nullptr) synth_->copyPresetToInitSettings(save);
}

int32_t EditorBridge::getIndicatorState(int32_t tag)
{
    return tag == pid::kFactoryLookTag && synth_ != nullptr &&
                   synth_->getCurrentMemory().presetInfo.factory == 1
               ? 1
               : 0;
}

void EditorBridge::idleTick()
{
    if (synth_ != nullptr) synth_->idleGui();
}

// ---- the preset catalogue ----

int32_t EditorBridge::getBrowserOption(PresetKind kind, int32_t option)
{
    return synth_ != nullptr ? synth_->getBrowserOption(kind, option) : 0;
}

void EditorBridge::toggleBrowserOption(PresetKind kind, int32_t option)
{
    if (synth_ != nullptr) synth_->toggleBrowserOption(kind, option);
}

PresetColumn EditorBridge::getSortColumn(PresetKind kind, int32_t level)
{
    return synth_ != nullptr ? synth_->getSortColumn(kind, level) : 0;
}

int32_t EditorBridge::getSelectedGroup(PresetKind kind, int32_t level)
{
    return synth_ != nullptr ? synth_->getSelectedGroup(kind, level) : 0;
}

int32_t EditorBridge::isCurrentPresetFactory(PresetKind kind)
{
    return synth_ != nullptr ? synth_->isCurrentPresetFactory(kind) : 0;
}

int32_t EditorBridge::getSelectedPresetIndex(PresetKind kind)
{
    return synth_ != nullptr ? synth_->getSelectedPresetIndex(kind) : 0;
}

int32_t EditorBridge::getGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return synth_ != nullptr ? synth_->getGroupCount(kind, level, group) : 0;
}

int32_t EditorBridge::getSubGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return synth_ != nullptr ? synth_->getSubGroupCount(kind, level, group) : 0;
}

int32_t EditorBridge::getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                     int32_t group)
{
    return synth_ != nullptr ? synth_->getGroupPresetCount(kind, level, subGroup, group) : 0;
}

void EditorBridge::getSelectionNames(PresetKind kind, char* second, char* first, char* name,
                                     int32_t subGroup, int32_t group, int32_t index)
{
    clearText(second);
    clearText(first);
    clearText(name);
    if (synth_ != nullptr)
        synth_->getSelectionNames(kind, second, first, name, subGroup, group, index);
}

void EditorBridge::getGroupNames(PresetKind kind, char* second, char* first, int32_t subGroup,
                                 int32_t group)
{
    clearText(second);
    clearText(first);
    if (synth_ != nullptr) synth_->getGroupLabels(kind, second, first, subGroup, group);
}

const PresetInfo* EditorBridge::getPresetInfo(PresetKind kind, int32_t index)
{
    return synth_ != nullptr ? synth_->getFilteredPresetInfo(kind, index) : nullptr;
}

PresetNumber EditorBridge::getPresetNumber(PresetKind kind, int32_t index)
{
    return synth_ != nullptr ? synth_->getFilteredPresetNumber(kind, index) : 0;
}

const int32_t* EditorBridge::getTagAvailability(PresetKind kind, PresetColumn column,
                                                PresetSelections selections)
{
    ColumnSelection selection;
    if (!selectionOf(synth_, selections, selection)) return nullptr;
    return synth_->getTagAvailability(kind, column, selection);
}

void EditorBridge::deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                                 const char* text, PresetNumber number)
{
    ColumnSelection selection;
    if (selectionOf(synth_, selections, selection))
        synth_->deletePresets(kind, mode, selection, text, number);
}

void EditorBridge::setPresetTags(PresetKind kind, const char* bank, const char* author,
                                 const char* type, const char* style, const char* feeling,
                                 const char* project, const char* name, int32_t mark,
                                 PresetNumber number)
{
    if (synth_ != nullptr)
        synth_->setPresetTags(kind, bank, author, type, style, feeling, project, name, mark,
                              number);
}

void EditorBridge::renameTag(PresetKind kind, PresetColumn column, PresetSelections selections,
                             const char* oldText, const char* newText, PresetNumber number)
{
    ColumnSelection selection;
    if (selectionOf(synth_, selections, selection))
        synth_->renameTag(kind, column, selection, oldText, newText, number);
}

int32_t EditorBridge::getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number)
{
    return synth_ != nullptr ? synth_->getTagIndex(kind, column, number) : 0;
}

int32_t EditorBridge::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    ColumnSelection selection;
    if (!selectionOf(synth_, selections, selection)) return 0;
    return synth_->setBrowserFilter(kind, selection);
}

int32_t EditorBridge::exportPresets(PresetKind kind, const char* path, const char*,
                                    PresetColumn column, PresetSelections selections,
                                    const int32_t* marked, int32_t count)
{
    if (synth_ == nullptr) return -1;
    ColumnSelection selection;
    const bool selected = selectionOf(synth_, selections, selection);
    return synth_->exportSelectedPresets(kind, path, column, selected ? &selection : nullptr,
                                         marked, count);
}

PresetNumber EditorBridge::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    return synth_ != nullptr ? synth_->copyPresetToUser(kind, number) : -1;
}

int32_t EditorBridge::getTagCount(PresetKind kind, PresetColumn column)
{
    return synth_ != nullptr ? synth_->getTagCount(kind, column) : 0;
}

void EditorBridge::getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index)
{
    clearText(text);
    if (synth_ != nullptr && text != nullptr) synth_->getTagText(kind, column, text, index);
}

void EditorBridge::reselectCurrentPreset(PresetKind kind, PresetNumber number)
{
    if (synth_ != nullptr) synth_->reselectCurrentPreset(kind, number);
}

void EditorBridge::deletePreset(PresetKind kind, int32_t subGroup, int32_t group, int32_t index)
{
    if (synth_ != nullptr) synth_->deletePreset(kind, subGroup, group, index);
}

void EditorBridge::deleteGroup(int32_t level, int32_t group)
{
    if (synth_ != nullptr) synth_->deleteGroup(level, group);
}

void EditorBridge::renameGroupTag(int32_t level, const char* text)
{
    if (synth_ != nullptr) synth_->renameGroupTag(level, text);
}

void EditorBridge::setCurrentName(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentName(kind, text);
}

void EditorBridge::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    if (synth_ != nullptr) synth_->selectPresetByNumber(kind, number);
}

int32_t EditorBridge::loadPresetAtIndex(int32_t index)
{
    return synth_ != nullptr ? synth_->loadPresetAtIndex(index) : 1;
}

int32_t EditorBridge::loadPreset(int32_t subGroup, int32_t group, int32_t index)
{
    return synth_ != nullptr ? synth_->loadPresetAt(subGroup, group, index) : 1;
}

void EditorBridge::refreshBrowser()
{
    if (synth_ != nullptr) synth_->refreshPresetBrowser(CTavorSorrel::kPresetKind);
}

int32_t EditorBridge::getSelectedGroupForEdit()
{
    return synth_ != nullptr ? synth_->getSelectedFirstColumnGroup() : 0;
}

void EditorBridge::rescanPresets()
{
    if (synth_ != nullptr) synth_->rescanPresets();
}

void EditorBridge::setCurrentBank(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentBank(kind, text);
}

void EditorBridge::setCurrentAuthor(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentAuthor(kind, text);
}

void EditorBridge::setCurrentProject(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentProject(kind, text);
}

void EditorBridge::setCurrentStyle(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentStyle(kind, text);
}

void EditorBridge::setCurrentType(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentType(kind, text);
}

void EditorBridge::setCurrentFeeling(PresetKind kind, const char* text)
{
    if (synth_ != nullptr) synth_->setCurrentFeeling(kind, text);
}

void EditorBridge::setMidiLearnTarget(int32_t index)
{
    if (synth_ != nullptr) synth_->setMidiLearnTarget(index);
}

// ---- options, start-up settings, texts, preset files ----

void EditorBridge::writeOptions()
{
    if (synth_ != nullptr) synth_->writeOptions();
}

void EditorBridge::readOptions()
{
    if (synth_ != nullptr) synth_->readOptions();
}

int32_t EditorBridge::readInitSettings()
{
    return synth_ != nullptr ? synth_->readInitSettings() : 0;
}

void EditorBridge::writeInitSettings()
{
    if (synth_ != nullptr) synth_->writeInitSettings();
}

int32_t EditorBridge::isPresetModified()
{
    return synth_ != nullptr ? synth_->isPresetModified() : 0;
}

int32_t EditorBridge::sanitizeText(char* text, int32_t length)
{
    if (text == nullptr || length < 0) return 0;
    return CClassePreset::sanitizeText(text, static_cast<uint32_t>(length)) ? 1 : 0;
}

const char* EditorBridge::getInstallDirectory()
{
    return textOrEmpty(synth_ != nullptr ? synth_->getInstallDirectory() : nullptr);
}

const char* EditorBridge::getUserManualPath()
{
    return textOrEmpty(synth_ != nullptr ? synth_->getUserManualPath() : nullptr);
}

int32_t EditorBridge::getLearnableCount()
{
    return synth_ != nullptr ? synth_->getLearnableCount() : 0;
}

ParamId EditorBridge::getLearnableId(int32_t index)
{
    return synth_ != nullptr ? synth_->getLearnableId(index) : -1;
}

int32_t EditorBridge::getLearnableIndex(ParamId id)
{
    return synth_ != nullptr ? synth_->getLearnableIndex(id) : -1;
}

int32_t EditorBridge::exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                        int32_t index, const char* folder)
{
    if (synth_ == nullptr || folder == nullptr || folder[0] == '\0') return -1;
    return synth_->exportPresetsAt(kind, subGroup, group, index, folder);
}

PresetNumber EditorBridge::importPresetFile(PresetKind kind, const char* path)
{
    if (synth_ == nullptr || path == nullptr || path[0] == '\0') return -1;
    return synth_->importPreset(kind, path);
}

PresetNumber EditorBridge::saveCurrentSound(PresetKind kind)
{
    return synth_ != nullptr ? synth_->saveCurrentPreset(kind, true) : -1;
}

int32_t EditorBridge::importMidiMap(const char* path)
{
    if (synth_ == nullptr) return -1;
    return synth_->importMidiMap(path) ? 1 : 0;
}

int32_t EditorBridge::exportMidiMap(const char* path)
{
    if (synth_ == nullptr) return -1;
    return synth_->exportMidiMap(path) ? 1 : 0;
}

PresetNumber EditorBridge::saveCurrentSoundAsNew(PresetKind kind)
{
    return synth_ != nullptr ? synth_->saveCurrentPreset(kind, false) : -1;
}

PresetNumber EditorBridge::getPresetNumberAt(PresetKind kind, int32_t subGroup, int32_t group,
                                             int32_t index)
{
    return synth_ != nullptr ? synth_->getPresetNumberAt(kind, subGroup, group, index) : -1;
}

int32_t EditorBridge::getPresetIdentifierAt(PresetKind kind, int32_t subGroup, int32_t group,
                                            int32_t index)
{
    return synth_ != nullptr ? synth_->getPresetIdentifierAt(kind, subGroup, group, index) : -1;
}

int32_t EditorBridge::deletePresetNumber(PresetKind kind, PresetNumber number, int32_t identifier,
                                         const char* name)
{
    return synth_ != nullptr ? synth_->deletePresetNumber(kind, number, identifier, name) : 1;
}

int32_t EditorBridge::deleteSubGroupOf(PresetKind kind, int32_t subGroup, int32_t group)
{
    return synth_ != nullptr ? synth_->deleteSubGroupOf(kind, subGroup, group) : 1;
}
