// CInterfaceEffetVst: the editor-side object through which the controls, the editor window and the
// preset browser reach the plug-in. It holds the plug-in binding's editor function interface and
// the GUI builder of the open editor, and forwards each operation to one function-interface
// operation, so that nothing in the editor depends on a plug-in format.
//
// Before anything reaches the plug-in side the interface checks what the callers cannot be trusted
// with: parameter ids outside 0..502 (menu entries carry tags from 508 up) reach nothing and
// answer 0 or "-", values are brought into 0..1 (not a number is dropped), keyboard notes outside
// 0..127, learn indexes below -1, missing text buffers and missing selection lists are refused.
// Neither pointer is owned.
#pragma once

#include "gui/controls/CFonctionsVST.h"

class CInterfaceComposantGraphique;

class CInterfaceEffetVst
{
public:
    // The function interface must outlive this object.
    explicit CInterfaceEffetVst(CFonctionsVST* functions);
    virtual ~CInterfaceEffetVst();

    virtual void setGraphicInterface(CInterfaceComposantGraphique* builder);
    virtual CInterfaceComposantGraphique* getGraphicInterface();
    virtual void setParameter(ParamId id, float value);
    virtual void setParameterAutomated(ParamId id, float value);
    virtual float getParameter(ParamId id);
    // The current value through value; changed is always set to false.
    virtual void getParameterEx(ParamId id, float* value, bool* changed);
    virtual float spareQueryB();
    virtual void spareHookC();
    virtual int32_t getIoCount(bool outputs);
    virtual void setMouseState(int32_t flags, ParamId id);
    virtual void setDeferredUpdates(int32_t on);
    virtual float getWheelIncrement();
    virtual int32_t spareQueryA();
    virtual ParamId getLastTouchedParameter();
    // A note of the on-screen keyboard, which never changes the pedal.
    virtual int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel,
                                      int32_t mouseFlags);
    virtual void spareHookA();
    virtual void spareHookB();
    virtual void idle();
    virtual const char* getParameterName(ParamId id, int32_t unused);
    virtual const char* getParameterDisplay(ParamId id);
    virtual const char* getParameterUnit(ParamId id);
    virtual void copyPresetToInitSettings(int32_t save);
    virtual void setInitSetting(ParamId id, float value);
    virtual float getParameterDefault(ParamId id);
    virtual int32_t getIndicatorState(int32_t tag);
    virtual int32_t getMouseModifierScheme();
    virtual void setPadTrajectory(int32_t tag, const float* values, int32_t count);
    virtual void spareHookD();
    virtual void spareHookE();
    virtual int32_t getBrowserOption(PresetKind kind, int32_t option);
    virtual PresetColumn getSortColumn(PresetKind kind, int32_t level);
    virtual int32_t getSelectedGroup(PresetKind kind, int32_t level);
    virtual int32_t isCurrentPresetFactory(PresetKind kind);
    virtual int32_t getSelectedPresetIndex(PresetKind kind);
    virtual int32_t getGroupCount(PresetKind kind, int32_t level, int32_t group);
    virtual int32_t getSubGroupCount(PresetKind kind, int32_t level, int32_t group);
    virtual int32_t getPresetCount(PresetKind kind, int32_t level, int32_t subGroup, int32_t group);
    virtual void getSelectionNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                                   char* presetName, int32_t subGroup, int32_t group,
                                   int32_t index);
    virtual void getGroupNames(PresetKind kind, char* secondColumnText, char* firstColumnText,
                               int32_t subGroup, int32_t group);
    virtual const PresetInfo* getPresetInfo(PresetKind kind, int32_t index);
    virtual PresetNumber getPresetNumber(PresetKind kind, int32_t index);
    virtual const int32_t* getTagAvailability(PresetKind kind, PresetColumn column,
                                              PresetSelections selections);
    virtual void deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                               const char* text, PresetNumber number);
    // The browser's delete of one listed preset: only while preset `number` is still the one
    // listed under that name (and identifier, where the plug-in side compares it). 0 deleted, 1
    // no longer there as listed (nothing deleted), 2 kept, -1 when the plug-in side does not
    // tell (here: deletePresets with the name column, whose plug-in side compares the name).
    virtual int32_t deleteListedPreset(PresetKind kind, PresetSelections selections,
                                       PresetNumber number, int32_t identifier, const char* name);
    virtual void renameTag(PresetKind kind, PresetColumn column, PresetSelections selections,
                           const char* oldText, const char* newText, PresetNumber number);
    virtual int32_t getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number);
    virtual int32_t setBrowserFilter(PresetKind kind, PresetSelections selections);
    virtual int32_t exportPresets(PresetKind kind, const char* path, const char* fileName,
                                  PresetColumn column, PresetSelections selections,
                                  const int32_t* marked, int32_t count);
    virtual PresetNumber copyPresetToUser(PresetKind kind, PresetNumber number);
    virtual void notifyPresetClicked(PresetNumber number);
    virtual int32_t getTagCount(PresetKind kind, PresetColumn column);
    virtual void getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index);
    virtual void reselectCurrentPreset(PresetKind kind, PresetNumber number);
    virtual void deletePreset(PresetKind kind, int32_t subGroup, int32_t group, int32_t index);
    virtual void deleteGroup(int32_t level, int32_t group);
    virtual void toggleBrowserOption(PresetKind kind, int32_t option);
    virtual void renameGroupTag(int32_t level, const char* text);
    virtual void setCurrentName(PresetKind kind, const char* text);
    virtual void selectPresetByNumber(PresetKind kind, PresetNumber number);
    virtual int32_t loadPresetAtIndex(int32_t index);
    virtual int32_t loadPreset(int32_t subGroup, int32_t group, int32_t index);
    virtual void refreshBrowser();
    virtual int32_t getSelectedGroupForEdit();
    virtual void spareHookF();
    virtual void rescanPresets();
    virtual void setCurrentBank(PresetKind kind, const char* text);
    virtual void setCurrentAuthor(PresetKind kind, const char* text);
    virtual void setCurrentProject(PresetKind kind, const char* text);
    virtual void setCurrentStyle(PresetKind kind, const char* text);
    virtual void setCurrentType(PresetKind kind, const char* text);
    virtual void setCurrentFeeling(PresetKind kind, const char* text);
    virtual bool spareTestC();
    virtual int32_t spareQueryD();
    virtual void spareHookG();
    virtual void spareHookH();
    virtual void spareHookI();
    // Arms MIDI learn for a learnable index; -1 disarms.
    virtual void setMidiLearnTarget(int32_t index);
    virtual int32_t spareQueryZ();

    // The preset browser's tag editing and favourite marks (a null bank stores only the mark).
    void setPresetTagsDirect(PresetKind kind, const char* bank, const char* author,
                             const char* type, const char* style, const char* feeling,
                             const char* project, const char* name, int32_t mark,
                             PresetNumber number);

protected:
    CFonctionsVST* functions() const { return functions_; }

private:
    bool heldInRange(ParamId id, float& value) const;

    CInterfaceComposantGraphique* graphicInterface_ = nullptr;
    CFonctionsVST* functions_;
};
