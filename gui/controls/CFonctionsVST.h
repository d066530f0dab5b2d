// CFonctionsVST: the one surface through which the editor side reaches the plug-in side:
// parameter values, names, units and display texts, defaults and the init memory, the mouse and
// MIDI-learn state, the on-screen keyboard, the editor idle tick and the whole preset catalogue.
//
// Each plug-in binding implements it on its editor object and forwards almost every operation to
// the synth object; the editor window and the effect interface hold plain, non-owning pointers.
// Texts answered by pointer belong to the plug-in side and stay valid only until its next text
// query; callers copy what they keep. Text buffers passed in are written by the callee (64
// characters for tag texts). Catalogue operations take the preset kind first; only kind 1 is
// served, and another kind does nothing and answers 0 (null for pointers, -1 for a copy).
#pragma once

#include <cstdint>

#include "params/ParamId.h"

struct PresetInfo;

// Preset numbers: factory below 1000, user from 1000.
using PresetNumber = int32_t;
// The catalogue kind of a preset operation; every caller passes 1.
using PresetKind = int32_t;
// Code of a tag column: 0 bank, 1 author, 2 project, 3 no grouping, 4 feeling, 5 style, 6 type,
// 9 preset name, 10 favourite mark.
using PresetColumn = int32_t;
// The preset browser's six per-column selection arrays, in the preset manager's column order.
using PresetSelections = int32_t* const*;
constexpr int32_t kPresetSelectionLists = 6;

class CFonctionsVST
{
public:
    virtual ~CFonctionsVST() = default;

    virtual const char* getParameterUnit(ParamId id) = 0;
    virtual const char* getParameterName(ParamId id, int32_t unused) = 0;
    virtual const char* getParameterDisplay(ParamId id) = 0;
    // Modifier scheme of the value controls' presses; always 0 (the standard one).
    virtual int32_t getMouseModifierScheme() = 0;
    // Default normalized value from the init memory; 0 for ids above 502.
    virtual float getParameterDefault(ParamId id) = 0;
    // Stores the value as the id's start-up value, then writes the start-up settings file.
    virtual void setInitSetting(ParamId id, float value) = 0;
    // Mouse-wheel step: 0.01, 0.05 or 0.1 by the wheel option.
    virtual float getWheelIncrement() = 0;
    // A control reports a press (button and modifier bits) or a release (0) over its tag.
    virtual void setMouseState(int32_t flags, ParamId id) = 0;
    virtual float getParameter(ParamId id) = 0;
    virtual void setParameter(ParamId id, float value) = 0;
    virtual void setParameterAutomated(ParamId id, float value) = 0;
    virtual void spareHookA() = 0;
    virtual void spareHookB() = 0;
    // 1: changes reach the editor at the next idle tick; 0: at once, with the editor actions.
    virtual void setDeferredUpdates(int32_t on) = 0;
    virtual int32_t spareQueryA() = 0;
    virtual ParamId getLastTouchedParameter() = 0;
    virtual float spareQueryB() = 0;
    virtual void spareHookC() = 0;
    virtual int32_t getIoCount(bool outputs) = 0;
    // A note of the on-screen keyboard: velocity 0 releases, pedal -1 leaves the pedal alone.
    virtual int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                                      int32_t mouseFlags) = 0;
    virtual void copyPresetToInitSettings(int32_t save) = 0;
    // 1 for the factory-preset indicator while a factory preset is current, else 0.
    virtual int32_t getIndicatorState(int32_t tag) = 0;
    virtual void setPadTrajectory(int32_t tag, const float* values, int32_t count) = 0;
    virtual void spareHookD() = 0;
    virtual void spareHookE() = 0;
    virtual void idleTick() = 0;

    virtual int32_t getBrowserOption(PresetKind kind, int32_t option) = 0;
    virtual void toggleBrowserOption(PresetKind kind, int32_t option) = 0;
    virtual PresetColumn getSortColumn(PresetKind kind, int32_t level) = 0;
    virtual int32_t getSelectedGroup(PresetKind kind, int32_t level) = 0;
    virtual int32_t isCurrentPresetFactory(PresetKind kind) = 0;
    virtual int32_t getSelectedPresetIndex(PresetKind kind) = 0;
    virtual int32_t getGroupCount(PresetKind kind, int32_t level, int32_t group) = 0;
    virtual int32_t getSubGroupCount(PresetKind kind, int32_t level, int32_t group) = 0;
    virtual int32_t getPresetCount(PresetKind kind, int32_t level, int32_t subGroup,
                                   int32_t group) = 0;
    virtual void getSelectionNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                                   char* presetName, int32_t subGroup, int32_t group,
                                   int32_t index) = 0;
    virtual void getGroupNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                               int32_t subGroup, int32_t group) = 0;
    virtual const PresetInfo* getPresetInfo(PresetKind kind, int32_t index) = 0;
    virtual PresetNumber getPresetNumber(PresetKind kind, int32_t index) = 0;
    virtual const int32_t* getTagAvailability(PresetKind kind, PresetColumn column,
                                              PresetSelections selections) = 0;
    virtual void deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                               const char* text, PresetNumber number) = 0;
    virtual void setPresetTags(PresetKind kind, const char* bank, const char* author,
                               const char* type, const char* style, const char* feeling,
                               const char* project, const char* name, int32_t mark,
                               PresetNumber number) = 0;
    virtual void renameTag(PresetKind kind, PresetColumn column, PresetSelections selections,
                           const char* oldText, const char* newText, PresetNumber number) = 0;
    virtual int32_t getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number) = 0;
    virtual int32_t setBrowserFilter(PresetKind kind, PresetSelections selections) = 0;
    // The browser's "Export Selected": answers how many presets were written, -1 when none
    // could be.
    virtual int32_t exportPresets(PresetKind kind, const char* path, const char* fileName,
                                  PresetColumn column, PresetSelections selections,
                                  const int32_t* marked, int32_t count) = 0;
    virtual PresetNumber copyPresetToUser(PresetKind kind, PresetNumber number) = 0;
    virtual void notifyPresetClicked(PresetNumber number) = 0;
    virtual int32_t getTagCount(PresetKind kind, PresetColumn column) = 0;
    virtual void getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index) = 0;
    virtual void reselectCurrentPreset(PresetKind kind, PresetNumber number) = 0;
    virtual void deletePreset(PresetKind kind, int32_t subGroup, int32_t group, int32_t index) = 0;
    virtual void deleteGroup(int32_t level, int32_t group) = 0;
    virtual void renameGroupTag(int32_t level, const char* text) = 0;
    virtual void setCurrentName(PresetKind kind, const char* text) = 0;
    virtual void selectPresetByNumber(PresetKind kind, PresetNumber number) = 0;
    // 0 loaded, 1 not loaded.
    virtual int32_t loadPresetAtIndex(int32_t index) = 0;
    virtual int32_t loadPreset(int32_t subGroup, int32_t group, int32_t index) = 0;
    virtual void refreshBrowser() = 0;
    virtual int32_t getSelectedGroupForEdit() = 0;
    virtual void spareHookF() = 0;
    virtual void rescanPresets() = 0;
    virtual void setCurrentBank(PresetKind kind, const char* text) = 0;
    virtual void setCurrentAuthor(PresetKind kind, const char* text) = 0;
    virtual void setCurrentProject(PresetKind kind, const char* text) = 0;
    virtual void setCurrentStyle(PresetKind kind, const char* text) = 0;
    virtual void setCurrentType(PresetKind kind, const char* text) = 0;
    virtual void setCurrentFeeling(PresetKind kind, const char* text) = 0;
    virtual int32_t spareQueryC() = 0;
    virtual int32_t spareQueryD() = 0;
    virtual void spareHookG() = 0;
    virtual void spareHookH() = 0;
    // Arms MIDI learn for the learnable parameter at that index; -1 disarms.
    virtual void setMidiLearnTarget(int32_t index) = 0;
    virtual void spareHookI() = 0;
};
