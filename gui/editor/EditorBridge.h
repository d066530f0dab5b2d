// EditorBridge: the editor function interface (CTavorSorrelFonctions) over one synth object, as
// both plug-in bindings serve it. What the editor window asks of the plug-in and the synth object
// answers by itself (parameter texts and values, the preset catalogue, options and start-up
// settings, preset files, MIDI learn) is served here once; each binding's editor class derives
// from it and adds only what its format needs: the host's window, the editor size, and, where the
// synth object is not the one that plays, how an edit and an on-screen note reach the processor.
//
// Ids are the internal ones on both sides. Without a synth object (the binding let go of it)
// every operation does nothing and answers as without a plug-in: 0, null, "" for texts, -1 for a
// preset number, a learnable id or index, 1 for a preset load.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "gui/controls/CTavorSorrelFonctions.h"

class CTavorSorrel;

class EditorBridge : public CTavorSorrelFonctions
{
public:
    explicit EditorBridge(CTavorSorrel* synth) : synth_(synth) {}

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
    // A value stored in the synth object as it is (finite values only).
    void setParameter(ParamId id, float value) override;
    // An edit of the user's: stored with its editor actions run at once.
    void setParameterAutomated(ParamId id, float value) override;
    void spareHookA() override {}
    void spareHookB() override {}
    void setDeferredUpdates(int32_t on) override;
    int32_t spareQueryA() override { return 0; }
    ParamId getLastTouchedParameter() override;
    float spareQueryB() override { return 0.0f; }
    void spareHookC() override {}
    int32_t getIoCount(bool outputs) override;
    // Played on the synth object (channel -1 is the on-screen keyboard's own: any channel).
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t mouseFlags) override;
    void copyPresetToInitSettings(int32_t save) override;
    // The factory-preset mark: 1 while the current preset is a factory one.
    int32_t getIndicatorState(int32_t tag) override;
    void setPadTrajectory(int32_t, const float*, int32_t) override {}
    void spareHookD() override {}
    void spareHookE() override {}
    void idleTick() override;

    // The preset catalogue: the synth object checks the kind (only kind 1 is served; another
    // does nothing and answers 0, null for pointers, -1 for a copy).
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
    // "Export Selected": the files of the presets a tag column's selection tags, or of the
    // marked presets, go into the folder of the chosen path (never under the typed name: under
    // their slot names, which an import finds).
    int32_t exportPresets(PresetKind kind, const char* path, const char* fileName,
                          PresetColumn column, PresetSelections selections, const int32_t* marked,
                          int32_t count) override;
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

    // ---- CTavorSorrelFonctions (the editor size is the format's) ----
    void writeOptions() override;
    void readOptions() override;
    int32_t readInitSettings() override;
    void writeInitSettings() override;
    int32_t isPresetModified() override;
    int32_t sanitizeText(char* text, int32_t length) override;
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
    int32_t importMidiMap(const char* path) override;
    int32_t exportMidiMap(const char* path) override;
    PresetNumber getPresetNumberAt(PresetKind kind, int32_t subGroup, int32_t group,
                                   int32_t index) override;
    int32_t getPresetIdentifierAt(PresetKind kind, int32_t subGroup, int32_t group,
                                  int32_t index) override;
    int32_t deletePresetNumber(PresetKind kind, PresetNumber number, int32_t identifier,
                               const char* name) override;
    int32_t deleteSubGroupOf(PresetKind kind, int32_t subGroup, int32_t group) override;
    PresetNumber saveCurrentSoundAsNew(PresetKind kind) override;

protected:
    // The synth object, or null once the binding let go of it.
    CTavorSorrel* bridgedSynth() const { return synth_; }
    void forgetSynth() { synth_ = nullptr; }

private:
    CTavorSorrel* synth_;
    // Texts handed out by pointer live here until the next query (the MIDI panel's list of the
    // parameters a controller moves is the longest).
    char textBuffer_[256] = {};
};
