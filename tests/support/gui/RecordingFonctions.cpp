#include "support/gui/RecordingFonctions.h"

#include <algorithm>

int RecordingFonctions::count(const std::string& name) const
{
    return static_cast<int>(callsOf(name).size());
}

std::vector<std::string> RecordingFonctions::callsOf(const std::string& name) const
{
    std::vector<std::string> found;
    const std::string prefix = name + "(";
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) found.push_back(c);
    return found;
}

double RecordingFonctions::answer(const char* name) const
{
    const auto it = answers.find(name);
    return it == answers.end() ? 0.0 : it->second;
}

const char* RecordingFonctions::getParameterUnit(ParamId id)
{
    record("getParameterUnit", id);
    return "unit";
}

const char* RecordingFonctions::getParameterName(ParamId id, int32_t unused)
{
    record("getParameterName", id, unused);
    return "name";
}

const char* RecordingFonctions::getParameterDisplay(ParamId id)
{
    record("getParameterDisplay", id);
    const auto found = displays.find(id);
    return found != displays.end() ? found->second.c_str() : "display";
}

int32_t RecordingFonctions::getMouseModifierScheme()
{
    record("getMouseModifierScheme");
    return static_cast<int32_t>(answer("getMouseModifierScheme"));
}

float RecordingFonctions::getParameterDefault(ParamId id)
{
    record("getParameterDefault", id);
    const auto it = defaults.find(id);
    return it == defaults.end() ? 0.0f : it->second;
}

void RecordingFonctions::setInitSetting(ParamId id, float value)
{
    record("setInitSetting", id, value);
}

float RecordingFonctions::getWheelIncrement()
{
    record("getWheelIncrement");
    return static_cast<float>(answer("getWheelIncrement"));
}

void RecordingFonctions::setMouseState(int32_t flags, ParamId id)
{
    record("setMouseState", flags, id);
}

float RecordingFonctions::getParameter(ParamId id)
{
    record("getParameter", id);
    const auto it = parameters.find(id);
    return it == parameters.end() ? 0.0f : it->second;
}

void RecordingFonctions::setParameter(ParamId id, float value)
{
    record("setParameter", id, value);
    parameters[id] = value;
}

void RecordingFonctions::setParameterAutomated(ParamId id, float value)
{
    record("setParameterAutomated", id, value);
    parameters[id] = value;
}

void RecordingFonctions::spareHookA()
{
    record("spareHookA");
}

void RecordingFonctions::spareHookB()
{
    record("spareHookB");
}

void RecordingFonctions::setDeferredUpdates(int32_t on)
{
    record("setDeferredUpdates", on);
}

int32_t RecordingFonctions::spareQueryA()
{
    record("spareQueryA");
    return static_cast<int32_t>(answer("spareQueryA"));
}

ParamId RecordingFonctions::getLastTouchedParameter()
{
    record("getLastTouchedParameter");
    return static_cast<ParamId>(answer("getLastTouchedParameter"));
}

float RecordingFonctions::spareQueryB()
{
    record("spareQueryB");
    return static_cast<float>(answer("spareQueryB"));
}

void RecordingFonctions::spareHookC()
{
    record("spareHookC");
}

int32_t RecordingFonctions::getIoCount(bool outputs)
{
    record("getIoCount", outputs);
    return static_cast<int32_t>(answer("getIoCount"));
}

int32_t RecordingFonctions::sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                              int32_t pedal, int32_t mouseFlags)
{
    record("sendKeyboardEvent", key, velocity, channel, pedal, mouseFlags);
    return static_cast<int32_t>(answer("sendKeyboardEvent"));
}

void RecordingFonctions::copyPresetToInitSettings(int32_t save)
{
    record("copyPresetToInitSettings", save);
}

int32_t RecordingFonctions::getIndicatorState(int32_t tag)
{
    record("getIndicatorState", tag);
    return static_cast<int32_t>(answer("getIndicatorState"));
}

void RecordingFonctions::setPadTrajectory(int32_t tag, const float* values, int32_t count)
{
    record("setPadTrajectory", tag, values, count);
}

void RecordingFonctions::spareHookD()
{
    record("spareHookD");
}

void RecordingFonctions::spareHookE()
{
    record("spareHookE");
}

void RecordingFonctions::idleTick()
{
    record("idleTick");
}

int32_t RecordingFonctions::getBrowserOption(PresetKind kind, int32_t option)
{
    record("getBrowserOption", kind, option);
    return static_cast<int32_t>(answer("getBrowserOption"));
}

void RecordingFonctions::toggleBrowserOption(PresetKind kind, int32_t option)
{
    record("toggleBrowserOption", kind, option);
}

PresetColumn RecordingFonctions::getSortColumn(PresetKind kind, int32_t level)
{
    record("getSortColumn", kind, level);
    return static_cast<PresetColumn>(answer("getSortColumn"));
}

int32_t RecordingFonctions::getSelectedGroup(PresetKind kind, int32_t level)
{
    record("getSelectedGroup", kind, level);
    return static_cast<int32_t>(answer("getSelectedGroup"));
}

int32_t RecordingFonctions::isCurrentPresetFactory(PresetKind kind)
{
    record("isCurrentPresetFactory", kind);
    return static_cast<int32_t>(answer("isCurrentPresetFactory"));
}

int32_t RecordingFonctions::getSelectedPresetIndex(PresetKind kind)
{
    record("getSelectedPresetIndex", kind);
    return static_cast<int32_t>(answer("getSelectedPresetIndex"));
}

int32_t RecordingFonctions::getGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    record("getGroupCount", kind, level, group);
    return static_cast<int32_t>(answer("getGroupCount"));
}

int32_t RecordingFonctions::getSubGroupCount(PresetKind kind, int32_t level, int32_t group)
{
    record("getSubGroupCount", kind, level, group);
    return static_cast<int32_t>(answer("getSubGroupCount"));
}

int32_t RecordingFonctions::getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                           int32_t group)
{
    record("getPresetCount", kind, level, subGroup, group);
    return static_cast<int32_t>(answer("getPresetCount"));
}

void RecordingFonctions::getSelectionNames(PresetKind kind, char* secondColumnText,
                                           char* firstColumnText, char* presetName,
                                           int32_t subGroup, int32_t group, int32_t index)
{
    record("getSelectionNames", kind, secondColumnText, firstColumnText, presetName, subGroup,
           group, index);
}

void RecordingFonctions::getGroupNames(PresetKind kind, char* secondColumnText,
                                       char* firstColumnText, int32_t subGroup, int32_t group)
{
    record("getGroupNames", kind, secondColumnText, firstColumnText, subGroup, group);
}

const PresetInfo* RecordingFonctions::getPresetInfo(PresetKind kind, int32_t index)
{
    record("getPresetInfo", kind, index);
    return presetInfo;
}

PresetNumber RecordingFonctions::getPresetNumber(PresetKind kind, int32_t index)
{
    record("getPresetNumber", kind, index);
    return static_cast<PresetNumber>(answer("getPresetNumber"));
}

const int32_t* RecordingFonctions::getTagAvailability(PresetKind kind, PresetColumn column,
                                                      PresetSelections selections)
{
    record("getTagAvailability", kind, column, selections);
    return availability;
}

void RecordingFonctions::deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                                       const char* text, PresetNumber number)
{
    record("deletePresets", kind, mode, selections, text, number);
}

void RecordingFonctions::setPresetTags(PresetKind kind, const char* bank, const char* author,
                                       const char* type, const char* style, const char* feeling,
                                       const char* project, const char* name, int32_t mark,
                                       PresetNumber number)
{
    record("setPresetTags", kind, bank, author, type, style, feeling, project, name, mark, number);
}

void RecordingFonctions::renameTag(PresetKind kind, PresetColumn column,
                                   PresetSelections selections, const char* oldText,
                                   const char* newText, PresetNumber number)
{
    record("renameTag", kind, column, selections, oldText, newText, number);
}

int32_t RecordingFonctions::getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number)
{
    record("getPresetTag", kind, column, number);
    return static_cast<int32_t>(answer("getPresetTag"));
}

int32_t RecordingFonctions::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    record("setBrowserFilter", kind, selections);
    return static_cast<int32_t>(answer("setBrowserFilter"));
}

int32_t RecordingFonctions::exportPresets(PresetKind kind, const char* path, const char* fileName,
                                          PresetColumn column, PresetSelections selections,
                                          const int32_t* marked, int32_t count)
{
    record("exportPresets", kind, path, fileName, column, selections, marked, count);
    return static_cast<int32_t>(answer("exportPresets"));
}

PresetNumber RecordingFonctions::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    record("copyPresetToUser", kind, number);
    return static_cast<PresetNumber>(answer("copyPresetToUser"));
}

void RecordingFonctions::notifyPresetClicked(PresetNumber number)
{
    record("notifyPresetClicked", number);
}

int32_t RecordingFonctions::getTagCount(PresetKind kind, PresetColumn column)
{
    record("getTagCount", kind, column);
    return static_cast<int32_t>(answer("getTagCount"));
}

void RecordingFonctions::getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index)
{
    record("getTagText", kind, column, text, index);
}

void RecordingFonctions::reselectCurrentPreset(PresetKind kind, PresetNumber number)
{
    record("reselectCurrentPreset", kind, number);
}

void RecordingFonctions::deletePreset(PresetKind kind, int32_t subGroup, int32_t group,
                                      int32_t index)
{
    record("deletePreset", kind, subGroup, group, index);
}

void RecordingFonctions::deleteGroup(int32_t level, int32_t group)
{
    record("deleteGroup", level, group);
}

void RecordingFonctions::renameGroupTag(int32_t level, const char* text)
{
    record("renameGroupTag", level, text);
}

void RecordingFonctions::setCurrentName(PresetKind kind, const char* text)
{
    record("setCurrentName", kind, text);
}

void RecordingFonctions::selectPresetByNumber(PresetKind kind, PresetNumber number)
{
    record("selectPresetByNumber", kind, number);
}

int32_t RecordingFonctions::loadPresetAtIndex(int32_t index)
{
    record("loadPresetAtIndex", index);
    return static_cast<int32_t>(answer("loadPresetAtIndex"));
}

int32_t RecordingFonctions::loadPreset(int32_t subGroup, int32_t group, int32_t index)
{
    record("loadPreset", subGroup, group, index);
    return static_cast<int32_t>(answer("loadPreset"));
}

void RecordingFonctions::refreshBrowser()
{
    record("refreshBrowser");
}

int32_t RecordingFonctions::getSelectedGroupForEdit()
{
    record("getSelectedGroupForEdit");
    return static_cast<int32_t>(answer("getSelectedGroupForEdit"));
}

void RecordingFonctions::spareHookF()
{
    record("spareHookF");
}

void RecordingFonctions::rescanPresets()
{
    record("rescanPresets");
}

void RecordingFonctions::setCurrentBank(PresetKind kind, const char* text)
{
    record("setCurrentBank", kind, text);
}

void RecordingFonctions::setCurrentAuthor(PresetKind kind, const char* text)
{
    record("setCurrentAuthor", kind, text);
}

void RecordingFonctions::setCurrentProject(PresetKind kind, const char* text)
{
    record("setCurrentProject", kind, text);
}

void RecordingFonctions::setCurrentStyle(PresetKind kind, const char* text)
{
    record("setCurrentStyle", kind, text);
}

void RecordingFonctions::setCurrentType(PresetKind kind, const char* text)
{
    record("setCurrentType", kind, text);
}

void RecordingFonctions::setCurrentFeeling(PresetKind kind, const char* text)
{
    record("setCurrentFeeling", kind, text);
}

int32_t RecordingFonctions::spareQueryC()
{
    record("spareQueryC");
    return static_cast<int32_t>(answer("spareQueryC"));
}

int32_t RecordingFonctions::spareQueryD()
{
    record("spareQueryD");
    return static_cast<int32_t>(answer("spareQueryD"));
}

void RecordingFonctions::spareHookG()
{
    record("spareHookG");
}

void RecordingFonctions::spareHookH()
{
    record("spareHookH");
}

void RecordingFonctions::setMidiLearnTarget(int32_t index)
{
    record("setMidiLearnTarget", index);
}

void RecordingFonctions::spareHookI()
{
    record("spareHookI");
}

void RecordingFonctions::writeOptions()
{
    record("writeOptions");
}

void RecordingFonctions::readOptions()
{
    record("readOptions");
}

int32_t RecordingFonctions::readInitSettings()
{
    record("readInitSettings");
    return static_cast<int32_t>(answer("readInitSettings"));
}

void RecordingFonctions::writeInitSettings()
{
    record("writeInitSettings");
}

int32_t RecordingFonctions::isPresetModified()
{
    record("isPresetModified");
    return static_cast<int32_t>(answer("isPresetModified"));
}

int32_t RecordingFonctions::sanitizeText(char* text, int32_t length)
{
    record("sanitizeText", text, length);
    return static_cast<int32_t>(answer("sanitizeText"));
}

bool RecordingFonctions::setEditorSize(int32_t width, int32_t height)
{
    record("setEditorSize", width, height);
    return answer("setEditorSize") != 0;
}

const char* RecordingFonctions::getInstallDirectory()
{
    record("getInstallDirectory");
    return installDirectory.c_str();
}

const char* RecordingFonctions::getUserManualPath()
{
    record("getUserManualPath");
    return manualPath.c_str();
}

int32_t RecordingFonctions::getLearnableCount()
{
    record("getLearnableCount");
    return static_cast<int32_t>(answer("getLearnableCount"));
}

ParamId RecordingFonctions::getLearnableId(int32_t index)
{
    record("getLearnableId", index);
    return static_cast<ParamId>(answer("getLearnableId"));
}

int32_t RecordingFonctions::getLearnableIndex(ParamId id)
{
    record("getLearnableIndex", id);
    return static_cast<int32_t>(answer("getLearnableIndex"));
}

int32_t RecordingFonctions::spareQueryE()
{
    record("spareQueryE");
    return static_cast<int32_t>(answer("spareQueryE"));
}

int32_t RecordingFonctions::spareQueryF()
{
    record("spareQueryF");
    return static_cast<int32_t>(answer("spareQueryF"));
}

int32_t RecordingFonctions::exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                              int32_t index, const char* folder)
{
    record("exportPresetFiles", kind, subGroup, group, index, folder);
    return static_cast<int32_t>(answer("exportPresetFiles"));
}

PresetNumber RecordingFonctions::importPresetFile(PresetKind kind, const char* path)
{
    record("importPresetFile", kind, path);
    return static_cast<PresetNumber>(answer("importPresetFile"));
}

int32_t RecordingFonctions::importMidiMap(const char* path)
{
    record("importMidiMap", path);
    return static_cast<int32_t>(answer("importMidiMap"));
}

int32_t RecordingFonctions::exportMidiMap(const char* path)
{
    record("exportMidiMap", path);
    return static_cast<int32_t>(answer("exportMidiMap"));
}

PresetNumber RecordingFonctions::saveCurrentSound(PresetKind kind)
{
    record("saveCurrentSound", kind);
    return static_cast<PresetNumber>(answer("saveCurrentSound"));
}

PresetNumber RecordingFonctions::saveCurrentSoundAsNew(PresetKind kind)
{
    record("saveCurrentSoundAsNew", kind);
    return static_cast<PresetNumber>(answer("saveCurrentSoundAsNew"));
}
