// A recording stand-in for the plug-in side of the editor: implements the whole editor function
// interface, writes every call with its arguments as one line of text ("setParameter(12, 0.5)"),
// and answers from values the test sets. Tests compare the lines with lines made by the same
// formatter, so argument order, values and pointers are all checked.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "gui/controls/CTavorSorrelFonctions.h"

namespace call_format
{
inline void put(std::ostringstream& os, const char* text)
{
    if (text)
        os << '"' << text << '"';
    else
        os << "null";
}
inline void put(std::ostringstream& os, char* text)
{
    put(os, static_cast<const char*>(text));
}
inline void put(std::ostringstream& os, bool b)
{
    os << (b ? "true" : "false");
}
template <typename T>
void put(std::ostringstream& os, const T& v)
{
    if constexpr (std::is_pointer_v<T>)
        os << '@' << static_cast<const void*>(v);
    else
        os << v;
}
} // namespace call_format

// One call as the fake writes it: name(arg, arg, ...).
template <typename... Args>
std::string formatCall(const char* name, const Args&... args)
{
    std::ostringstream os;
    os.precision(9);
    os << name << '(';
    [[maybe_unused]] const char* sep = "";
    ((os << sep, call_format::put(os, args), sep = ", "), ...);
    os << ')';
    return os.str();
}

class RecordingFonctions : public CTavorSorrelFonctions
{
public:
    std::vector<std::string> calls;
    // Answers by operation name (0 when none is set); parameters and defaults by id.
    std::map<std::string, double> answers{{"getLearnableCount", 166}, {"getWheelIncrement", 0.01}};
    std::map<ParamId, float> parameters;
    std::map<ParamId, float> defaults;
    // Display texts by id ("display" when none is set).
    std::map<ParamId, std::string> displays;
    PresetInfo* presetInfo = nullptr;
    std::string installDirectory = "/install/";
    std::string manualPath = "/install/manual.pdf";
    const int32_t* availability = nullptr;

    int count(const std::string& name) const;
    // The calls whose line starts with name followed by "(".
    std::vector<std::string> callsOf(const std::string& name) const;
    void clear() { calls.clear(); }

    const char* getParameterUnit(ParamId id) override;
    const char* getParameterName(ParamId id, int32_t unused) override;
    const char* getParameterDisplay(ParamId id) override;
    int32_t getMouseModifierScheme() override;
    float getParameterDefault(ParamId id) override;
    void setInitSetting(ParamId id, float value) override;
    float getWheelIncrement() override;
    void setMouseState(int32_t flags, ParamId id) override;
    float getParameter(ParamId id) override;
    void setParameter(ParamId id, float value) override;
    void setParameterAutomated(ParamId id, float value) override;
    void spareHookA() override;
    void spareHookB() override;
    void setDeferredUpdates(int32_t on) override;
    int32_t spareQueryA() override;
    ParamId getLastTouchedParameter() override;
    float spareQueryB() override;
    void spareHookC() override;
    int32_t getIoCount(bool outputs) override;
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t mouseFlags) override;
    void copyPresetToInitSettings(int32_t save) override;
    int32_t getIndicatorState(int32_t tag) override;
    void setPadTrajectory(int32_t tag, const float* values, int32_t count) override;
    void spareHookD() override;
    void spareHookE() override;
    void idleTick() override;
    int32_t getBrowserOption(PresetKind kind, int32_t option) override;
    void toggleBrowserOption(PresetKind kind, int32_t option) override;
    PresetColumn getSortColumn(PresetKind kind, int32_t level) override;
    int32_t getSelectedGroup(PresetKind kind, int32_t level) override;
    int32_t isCurrentPresetFactory(PresetKind kind) override;
    int32_t getSelectedPresetIndex(PresetKind kind) override;
    int32_t getGroupCount(PresetKind kind, int32_t level, int32_t group) override;
    int32_t getSubGroupCount(PresetKind kind, int32_t level, int32_t group) override;
    int32_t getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                           int32_t group) override;
    void getSelectionNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                           char* presetName, int32_t subGroup, int32_t group,
                           int32_t index) override;
    void getGroupNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                       int32_t subGroup, int32_t group) override;
    const PresetInfo* getPresetInfo(PresetKind kind, int32_t index) override;
    PresetNumber getPresetNumber(PresetKind kind, int32_t index) override;
    const int32_t* getTagAvailability(PresetKind kind, PresetColumn column,
                                      PresetSelections selections) override;
    void deletePresets(PresetKind kind, int32_t mode, PresetSelections selections, const char* text,
                       PresetNumber number) override;
    void setPresetTags(PresetKind kind, const char* bank, const char* author, const char* type,
                       const char* style, const char* feeling, const char* project,
                       const char* name, int32_t mark, PresetNumber number) override;
    void renameTag(PresetKind kind, PresetColumn column, PresetSelections selections,
                   const char* oldText, const char* newText, PresetNumber number) override;
    int32_t getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number) override;
    int32_t setBrowserFilter(PresetKind kind, PresetSelections selections) override;
    int32_t exportPresets(PresetKind kind, const char* path, const char* fileName,
                          PresetColumn column, PresetSelections selections, const int32_t* marked,
                          int32_t count) override;
    PresetNumber copyPresetToUser(PresetKind kind, PresetNumber number) override;
    void notifyPresetClicked(PresetNumber number) override;
    int32_t getTagCount(PresetKind kind, PresetColumn column) override;
    void getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index) override;
    void reselectCurrentPreset(PresetKind kind, PresetNumber number) override;
    void deletePreset(PresetKind kind, int32_t subGroup, int32_t group, int32_t index) override;
    void deleteGroup(int32_t level, int32_t group) override;
    void renameGroupTag(int32_t level, const char* text) override;
    void setCurrentName(PresetKind kind, const char* text) override;
    void selectPresetByNumber(PresetKind kind, PresetNumber number) override;
    int32_t loadPresetAtIndex(int32_t index) override;
    int32_t loadPreset(int32_t subGroup, int32_t group, int32_t index) override;
    void refreshBrowser() override;
    int32_t getSelectedGroupForEdit() override;
    void spareHookF() override;
    void rescanPresets() override;
    void setCurrentBank(PresetKind kind, const char* text) override;
    void setCurrentAuthor(PresetKind kind, const char* text) override;
    void setCurrentProject(PresetKind kind, const char* text) override;
    void setCurrentStyle(PresetKind kind, const char* text) override;
    void setCurrentType(PresetKind kind, const char* text) override;
    void setCurrentFeeling(PresetKind kind, const char* text) override;
    int32_t spareQueryC() override;
    int32_t spareQueryD() override;
    void spareHookG() override;
    void spareHookH() override;
    void setMidiLearnTarget(int32_t index) override;
    void spareHookI() override;

    void writeOptions() override;
    void readOptions() override;
    int32_t readInitSettings() override;
    void writeInitSettings() override;
    int32_t isPresetModified() override;
    int32_t sanitizeText(char* text, int32_t length) override;
    bool setEditorSize(int32_t width, int32_t height) override;
    const char* getInstallDirectory() override;
    const char* getUserManualPath() override;
    int32_t getLearnableCount() override;
    ParamId getLearnableId(int32_t index) override;
    int32_t getLearnableIndex(ParamId id) override;
    int32_t spareQueryE() override;
    int32_t spareQueryF() override;
    int32_t exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group, int32_t index,
                              const char* folder) override;
    PresetNumber importPresetFile(PresetKind kind, const char* path) override;
    int32_t importMidiMap(const char* path) override;
    int32_t exportMidiMap(const char* path) override;
    PresetNumber saveCurrentSound(PresetKind kind) override;
    PresetNumber saveCurrentSoundAsNew(PresetKind kind) override;

private:
    template <typename... Args>
    void record(const char* name, const Args&... args)
    {
        calls.push_back(formatCall(name, args...));
    }
    double answer(const char* name) const;
};
