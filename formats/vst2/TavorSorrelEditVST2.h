// TavorSorrelEditVST2: the VST 2 editor of Quillon. The plug-in object installs it as its editor
// for the object's whole life; it owns the editor window TavorSorrelEdit (the window both formats
// share, built with the VST 2 tag numbering), builds the toolkit frame for it inside the host's
// window on effEditOpen, and gives the window its clock on every effEditIdle. It is also the
// window's editor function interface (CTavorSorrelFonctions): almost every operation is a direct
// call of the plug-in object's one synth object; ids arrive and leave in the VST 2 numbering and
// are converted here.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "formats/vst2/sdk/AEffGUIEditor.h"

#include "gui/controls/CTavorSorrelFonctions.h"

#include <memory>

class CTavorSorrel;
class CTavorSorrelVST2;
class TavorSorrelEdit;

class TavorSorrelEditVST2 : public AEffGUIEditor, public CTavorSorrelFonctions
{
public:
    static constexpr int32_t kKnobModeLinear = 2;

    TavorSorrelEditVST2(CTavorSorrelVST2* plugin, int32_t guiSizeIndex, int32_t downsizeAllowed);
    ~TavorSorrelEditVST2() override;

    // AEffEditor / AEffGUIEditor
    bool open(void* parentWindow) override;
    void close() override;
    bool onKeyDown(VstKeyCode& key) override;
    void draw(vst2::ERect* rect) override;
    void setParameter(int32_t index, float value) override;

    // The plug-in's private mouse call: answers 1.
    int32_t onMouse(int32_t x, int32_t y);
    // The window, which exists from construction to destruction.
    TavorSorrelEdit* window() const { return window_.get(); }
    const vst2::ERect& rect() const { return rect_; }

    // ---- CFonctionsVST ----
    const char* getParameterUnit(ParamId id) override;
    const char* getParameterName(ParamId id, int32_t unused) override;
    const char* getParameterDisplay(ParamId id) override;
    int32_t getMouseModifierScheme() override { return 0; }
    float getParameterDefault(ParamId id) override;
    void setInitSetting(ParamId id, float value) override;
    float getWheelIncrement() override;
    void setMouseState(int32_t flags, ParamId id) override;
    float getParameter(ParamId id) override;
    void setParameterAutomated(ParamId id, float value) override;
    void spareHookA() override;
    void spareHookB() override;
    void setDeferredUpdates(int32_t on) override;
    int32_t spareQueryA() override { return 0; }
    ParamId getLastTouchedParameter() override;
    float spareQueryB() override { return 0.0f; }
    void spareHookC() override {}
    int32_t getIoCount(bool outputs) override;
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t mouseFlags) override;
    void copyPresetToInitSettings(int32_t save) override;
    int32_t getIndicatorState(int32_t tag) override;
    void setPadTrajectory(int32_t, const float*, int32_t) override {}
    void spareHookD() override {}
    void spareHookE() override {}
    void idleTick() override;

    // The preset catalogue: the synth object checks the kind (only kind 1 is served).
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
    void getSelectionNames(PresetKind kind, char* second, char* first, char* name, int32_t subGroup,
                           int32_t group, int32_t index) override;
    void getGroupNames(PresetKind kind, char* second, char* first, int32_t subGroup,
                       int32_t group) override;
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
    // Writes the marked presets' files into the folder of the chosen path.
    void exportPresets(PresetKind kind, const char* path, const char* fileName, PresetColumn column,
                       PresetSelections selections, const int32_t* marked, int32_t count) override;
    PresetNumber copyPresetToUser(PresetKind kind, PresetNumber number) override;
    void notifyPresetClicked(PresetNumber) override {}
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
    void spareHookF() override {}
    void rescanPresets() override;
    void setCurrentBank(PresetKind kind, const char* text) override;
    void setCurrentAuthor(PresetKind kind, const char* text) override;
    void setCurrentProject(PresetKind kind, const char* text) override;
    void setCurrentStyle(PresetKind kind, const char* text) override;
    void setCurrentType(PresetKind kind, const char* text) override;
    void setCurrentFeeling(PresetKind kind, const char* text) override;
    int32_t spareQueryC() override { return 0; }
    int32_t spareQueryD() override { return 0; }
    void spareHookG() override {}
    void spareHookH() override {}
    void setMidiLearnTarget(int32_t index) override;
    void spareHookI() override {}

    // ---- CTavorSorrelFonctions ----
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
    int32_t spareQueryE() override { return 0; }
    int32_t spareQueryF() override { return 0; }
    int32_t exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group, int32_t index,
                              const char* folder) override;
    PresetNumber importPresetFile(PresetKind kind, const char* path) override;
    PresetNumber saveCurrentSound(PresetKind kind) override;

protected:
    void idleOpen() override;

private:
    CTavorSorrelVST2* plugin() const;
    CTavorSorrel& synth() const;
    // (The catalogue's operations live in their own source.)
    void updateRect();

    std::unique_ptr<TavorSorrelEdit> window_;
    // Texts handed out by pointer live here until the next query.
    char textBuffer_[128] = {};
};
