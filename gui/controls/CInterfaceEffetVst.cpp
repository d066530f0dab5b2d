#include "gui/controls/CInterfaceEffetVst.h"

#include <cmath>

#include "params/HostParamMapping.h"

namespace
{
constexpr int32_t kLowestKey = 0;
constexpr int32_t kHighestKey = 127;
constexpr int32_t kHighestChannel = 15;

// The editor's ids that carry a plain number with no fixed range: the SAVE-mode positions in
// the tag lists (355-360) and the MIDI controller number (388).
bool isOpenPlainId(ParamId id)
{
    return (id >= 355 && id <= 360) || id == 388;
}

bool inMidiRange(int32_t v)
{
    return v >= kLowestKey && v <= kHighestKey;
}
} // namespace

CInterfaceEffetVst::CInterfaceEffetVst(CFonctionsVST* functions) : functions_(functions) {}

// A value as the plug-in side takes it: ids that keep a physical value (menu entries, routing
// codes, the tuning offset, the GUI size) within their range, other plain numbers as they are,
// every other id into 0..1; not a number and infinities are refused.
bool CInterfaceEffetVst::heldInRange(ParamId id, float& value) const
{
    if (!std::isfinite(value)) return false;
    if (HostParamMapping::range(id) != nullptr)
        value = HostParamMapping::clampToRange(id, value);
    else if (!isOpenPlainId(id))
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return true;
}

CInterfaceEffetVst::~CInterfaceEffetVst() = default;

void CInterfaceEffetVst::setGraphicInterface(CInterfaceComposantGraphique* builder)
{
    graphicInterface_ = builder;
}

CInterfaceComposantGraphique* CInterfaceEffetVst::getGraphicInterface()
{
    return graphicInterface_;
}

void CInterfaceEffetVst::setParameter(ParamId id, float value)
{
    if (isParamId(id) && heldInRange(id, value)) functions_->setParameter(id, value);
}

void CInterfaceEffetVst::setParameterAutomated(ParamId id, float value)
{
    if (isParamId(id) && heldInRange(id, value)) functions_->setParameterAutomated(id, value);
}

float CInterfaceEffetVst::getParameter(ParamId id)
{
    return isParamId(id) ? functions_->getParameter(id) : 0.0f;
}

void CInterfaceEffetVst::getParameterEx(ParamId id, float* value, bool* changed)
{
    if (changed) *changed = false;
    if (value) *value = getParameter(id);
}

float CInterfaceEffetVst::spareQueryB()
{
    return functions_->spareQueryB();
}

void CInterfaceEffetVst::spareHookC()
{
    functions_->spareHookC();
}

int32_t CInterfaceEffetVst::getIoCount(bool outputs)
{
    return functions_->getIoCount(outputs);
}

void CInterfaceEffetVst::setMouseState(int32_t flags, ParamId id)
{
    if (isParamId(id)) functions_->setMouseState(flags, id);
}

void CInterfaceEffetVst::setDeferredUpdates(int32_t on)
{
    functions_->setDeferredUpdates(on);
}

float CInterfaceEffetVst::getWheelIncrement()
{
    return functions_->getWheelIncrement();
}

int32_t CInterfaceEffetVst::spareQueryA()
{
    return functions_->spareQueryA();
}

ParamId CInterfaceEffetVst::getLastTouchedParameter()
{
    return functions_->getLastTouchedParameter();
}

int32_t CInterfaceEffetVst::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                              int32_t mouseFlags)
{
    if (!inMidiRange(key) || !inMidiRange(velocity) || channel < -1 || channel > kHighestChannel)
        return 0;
    return functions_->sendKeyboardEvent(key, velocity, channel, -1, mouseFlags);
}

void CInterfaceEffetVst::spareHookA()
{
    functions_->spareHookA();
}

void CInterfaceEffetVst::spareHookB()
{
    functions_->spareHookB();
}

void CInterfaceEffetVst::idle()
{
    functions_->idleTick();
}

const char* CInterfaceEffetVst::getParameterName(ParamId id, int32_t unused)
{
    return isParamId(id) ? functions_->getParameterName(id, unused) : "-";
}

const char* CInterfaceEffetVst::getParameterDisplay(ParamId id)
{
    return isParamId(id) ? functions_->getParameterDisplay(id) : "-";
}

const char* CInterfaceEffetVst::getParameterUnit(ParamId id)
{
    return isParamId(id) ? functions_->getParameterUnit(id) : "";
}

void CInterfaceEffetVst::copyPresetToInitSettings(int32_t save)
{
    functions_->copyPresetToInitSettings(save);
}

void CInterfaceEffetVst::setInitSetting(ParamId id, float value)
{
    if (isParamId(id) && heldInRange(id, value)) functions_->setInitSetting(id, value);
}

float CInterfaceEffetVst::getParameterDefault(ParamId id)
{
    return isParamId(id) ? functions_->getParameterDefault(id) : 0.0f;
}

int32_t CInterfaceEffetVst::getIndicatorState(int32_t tag)
{
    return isParamId(tag) ? functions_->getIndicatorState(tag) : 0;
}

int32_t CInterfaceEffetVst::getMouseModifierScheme()
{
    return functions_->getMouseModifierScheme();
}

void CInterfaceEffetVst::setPadTrajectory(int32_t tag, const float* values, int32_t count)
{
    if (isParamId(tag) && count >= 0 && (values || count == 0))
        functions_->setPadTrajectory(tag, values, count);
}

void CInterfaceEffetVst::spareHookD()
{
    functions_->spareHookD();
}

void CInterfaceEffetVst::spareHookE()
{
    functions_->spareHookE();
}

int32_t CInterfaceEffetVst::getBrowserOption(PresetKind kind, int32_t option)
{
    return functions_->getBrowserOption(kind, option);
}

PresetColumn CInterfaceEffetVst::getSortColumn(PresetKind kind, int32_t level)
{
    return functions_->getSortColumn(kind, level);
}

int32_t CInterfaceEffetVst::getSelectedGroup(PresetKind kind, int32_t level)
{
    return functions_->getSelectedGroup(kind, level);
}

int32_t CInterfaceEffetVst::isCurrentPresetFactory(PresetKind kind)
{
    return functions_->isCurrentPresetFactory(kind);
}

int32_t CInterfaceEffetVst::getSelectedPresetIndex(PresetKind kind)
{
    return functions_->getSelectedPresetIndex(kind);
}

int32_t CInterfaceEffetVst::getGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return functions_->getGroupCount(kind, level, group);
}

int32_t CInterfaceEffetVst::getSubGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    return functions_->getSubGroupCount(kind, level, group);
}

int32_t CInterfaceEffetVst::getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                           int32_t group)
{
    return functions_->getPresetCount(kind, level, subGroup, group);
}

void CInterfaceEffetVst::getSelectionNames(PresetKind kind, char* secondColumnText,
                                           char* firstColumnText, char* presetName,
                                           int32_t subGroup, int32_t group, int32_t index)
{
    if (secondColumnText && firstColumnText && presetName)
        functions_->getSelectionNames(kind, secondColumnText, firstColumnText, presetName, subGroup,
                                      group, index);
}

void CInterfaceEffetVst::getGroupNames(PresetKind kind, char* secondColumnText,
                                       char* firstColumnText, int32_t subGroup, int32_t group)
{
    if (secondColumnText && firstColumnText)
        functions_->getGroupNames(kind, secondColumnText, firstColumnText, subGroup, group);
}

const PresetInfo* CInterfaceEffetVst::getPresetInfo(PresetKind kind, int32_t index)
{
    return functions_->getPresetInfo(kind, index);
}

PresetNumber CInterfaceEffetVst::getPresetNumber(PresetKind kind, int32_t index)
{
    return functions_->getPresetNumber(kind, index);
}

const int32_t* CInterfaceEffetVst::getTagAvailability(PresetKind kind, PresetColumn column,
                                                      PresetSelections selections)
{
    return selections ? functions_->getTagAvailability(kind, column, selections) : nullptr;
}

void CInterfaceEffetVst::deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                                       const char* text, PresetNumber number)
{
    if (selections) functions_->deletePresets(kind, mode, selections, text, number);
}

int32_t CInterfaceEffetVst::deleteListedPreset(PresetKind kind, PresetSelections selections,
                                               PresetNumber number, int32_t, const char* name)
{
    constexpr PresetColumn kNameColumn = 9;
    deletePresets(kind, kNameColumn, selections, name, number);
    return -1;
}

void CInterfaceEffetVst::renameTag(PresetKind kind, PresetColumn column,
                                   PresetSelections selections, const char* oldText,
                                   const char* newText, PresetNumber number)
{
    if (selections && oldText && newText)
        functions_->renameTag(kind, column, selections, oldText, newText, number);
}

int32_t CInterfaceEffetVst::getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number)
{
    return functions_->getPresetTag(kind, column, number);
}

int32_t CInterfaceEffetVst::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    return selections ? functions_->setBrowserFilter(kind, selections) : 0;
}

int32_t CInterfaceEffetVst::exportPresets(PresetKind kind, const char* path, const char* fileName,
                                          PresetColumn column, PresetSelections selections,
                                          const int32_t* marked, int32_t count)
{
    if (selections && count >= 0 && (marked || count == 0))
        return functions_->exportPresets(kind, path, fileName, column, selections, marked, count);
    return -1;
}

PresetNumber CInterfaceEffetVst::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    return functions_->copyPresetToUser(kind, number);
}

void CInterfaceEffetVst::notifyPresetClicked(PresetNumber number)
{
    functions_->notifyPresetClicked(number);
}

int32_t CInterfaceEffetVst::getTagCount(PresetKind kind, PresetColumn column)
{
    return functions_->getTagCount(kind, column);
}

void CInterfaceEffetVst::getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index)
{
    if (text) functions_->getTagText(kind, column, text, index);
}

void CInterfaceEffetVst::reselectCurrentPreset(PresetKind kind, PresetNumber number)
{
    functions_->reselectCurrentPreset(kind, number);
}

void CInterfaceEffetVst::deletePreset(PresetKind kind, int32_t subGroup, int32_t group,
                                      int32_t index)
{
    functions_->deletePreset(kind, subGroup, group, index);
}

void CInterfaceEffetVst::deleteGroup(int32_t level, int32_t group)
{
    functions_->deleteGroup(level, group);
}

void CInterfaceEffetVst::toggleBrowserOption(PresetKind kind, int32_t option)
{
    functions_->toggleBrowserOption(kind, option);
}

void CInterfaceEffetVst::renameGroupTag(int32_t level, const char* text)
{
    if (text) functions_->renameGroupTag(level, text);
}

void CInterfaceEffetVst::setCurrentName(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentName(kind, text);
}

void CInterfaceEffetVst::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    functions_->selectPresetByNumber(kind, number);
}

int32_t CInterfaceEffetVst::loadPresetAtIndex(int32_t index)
{
    return functions_->loadPresetAtIndex(index);
}

int32_t CInterfaceEffetVst::loadPreset(int32_t subGroup, int32_t group, int32_t index)
{
    return functions_->loadPreset(subGroup, group, index);
}

void CInterfaceEffetVst::refreshBrowser()
{
    functions_->refreshBrowser();
}

int32_t CInterfaceEffetVst::getSelectedGroupForEdit()
{
    return functions_->getSelectedGroupForEdit();
}

void CInterfaceEffetVst::spareHookF()
{
    functions_->spareHookF();
}

void CInterfaceEffetVst::rescanPresets()
{
    functions_->rescanPresets();
}

void CInterfaceEffetVst::setCurrentBank(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentBank(kind, text);
}

void CInterfaceEffetVst::setCurrentAuthor(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentAuthor(kind, text);
}

void CInterfaceEffetVst::setCurrentProject(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentProject(kind, text);
}

void CInterfaceEffetVst::setCurrentStyle(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentStyle(kind, text);
}

void CInterfaceEffetVst::setCurrentType(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentType(kind, text);
}

void CInterfaceEffetVst::setCurrentFeeling(PresetKind kind, const char* text)
{
    if (text) functions_->setCurrentFeeling(kind, text);
}

bool CInterfaceEffetVst::spareTestC()
{
    return functions_->spareQueryC() != 0;
}

int32_t CInterfaceEffetVst::spareQueryD()
{
    return functions_->spareQueryD();
}

void CInterfaceEffetVst::spareHookG()
{
    functions_->spareHookG();
}

void CInterfaceEffetVst::spareHookH()
{
    functions_->spareHookH();
}

void CInterfaceEffetVst::spareHookI()
{
    functions_->spareHookI();
}

void CInterfaceEffetVst::setMidiLearnTarget(int32_t index)
{
    if (index >= -1) functions_->setMidiLearnTarget(index);
}

int32_t CInterfaceEffetVst::spareQueryZ()
{
    return 0;
}

void CInterfaceEffetVst::setPresetTagsDirect(PresetKind kind, const char* bank, const char* author,
                                             const char* type, const char* style,
                                             const char* feeling, const char* project,
                                             const char* name, int32_t mark, PresetNumber number)
{
    functions_->setPresetTags(kind, bank, author, type, style, feeling, project, name, mark,
                              number);
}
