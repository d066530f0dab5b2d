// TavorSorrelEditorView: the VST 3 editor view. It shows the editor window inside the window the
// host gives (X11 embedding: the host's window id), and it is the editor window's way to the
// plug-in (the editor function interface, served by the controller and its synth object).
//
// The controller creates it for "editor". The editor window exists for the view's whole life at
// the size chosen by the synth object's GUI size option and is open only between attached and
// removed: a toolkit frame of the editor's size shown in an X11 child window of the host's window.
// The host's run loop (Linux::IRunLoop, asked of the plug frame) drives it: a 50 ms timer runs the
// editor's idle and the view's idle tick, and the X connection's descriptor wakes it for input.
// The controller calls the display operations while the view is attached.
//
// The view holds plain pointers to its controller and the controller's synth object; the
// controller detaches the view when it terminates, after which every operation does nothing and
// answers as without a plug-in.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "gui/controls/CTavorSorrelFonctions.h"
#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/IControlListener.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <cstdint>
#include <functional>
#include <memory>

class CFrame;
class CTavorSorrel;
class TavorSorrelController;
class TavorSorrelEdit;
class X11Window;

class TavorSorrelEditorView : public Steinberg::Vst::EditorView,
                              public Steinberg::Vst::IParameterFinder,
                              public Steinberg::Vst::IContextMenuTarget,
                              public IControlListener,
                              public CTavorSorrelFonctions
{
public:
    static constexpr int32_t kIdleIntervalMs = 50;
    static constexpr int32_t kKeyboardTag = 383;
    static constexpr int32_t kKeyFlagCount = 127;

    // Builds the editor window for the view (the view is its function interface); tests give
    // their own.
    using EditorFactory = std::function<std::unique_ptr<TavorSorrelEdit>(CFonctionsVST* functions,
                                                                         int32_t sizeIndex)>;

    explicit TavorSorrelEditorView(TavorSorrelController* controller,
                                   const EditorFactory& makeEditor = {});
    ~TavorSorrelEditorView() override;

    // The controller is going away: the editor closes and the view forgets the controller and its
    // synth object.
    void detach();
    bool isDetached() const { return controller_ == nullptr; }

    // Opens the editor window on a new frame, in an X11 child window of parent (a window id);
    // with a null parent the frame stays offscreen. False when a frame exists already or the
    // window cannot be made.
    bool open(void* parent);
    void close();
    bool isOpen() const { return static_cast<bool>(frame_); }
    CFrame* getFrame() const { return frame_.get(); }
    X11Window* getWindow() const { return window_.get(); }
    TavorSorrelEdit* getEditor() const { return editor_.get(); }
    int32_t getEditedTag() const { return editedTag_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    // The 50 ms tick: the editor window's idle (which runs the idle tick below).
    void onTimer();

    // ---- IPlugView ----
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canResize() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }

    // ---- IParameterFinder, IContextMenuTarget ----
    // The editor names no parameter under a point and adds no entries to the host's menus: the
    // host keeps its own behaviour for both.
    Steinberg::tresult PLUGIN_API findParameter(Steinberg::int32, Steinberg::int32,
                                                Steinberg::Vst::ParamID&) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API executeMenuItem(Steinberg::int32) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }

    // ---- IControlListener ----
    void valueChanged(CControl* control) override;
    int32_t controlModifierClicked(CControl* control, CButtonState) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    // ---- display operations the controller calls ----
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state);
    virtual void invalidateKeyboard();
    // flags holds count key flags (count at most 127); each goes to the keyboard, then one
    // invalidation.
    virtual void setKeyboardState(const int32_t* flags, int32_t count);
    virtual void showParameterValue(ParamId id, float value);
    virtual float* getArpStepValues(int32_t row);
    virtual void setArpStepValues(const float* values, int32_t count, int32_t row);
    virtual void setArpCurrentStep(int32_t step);
    virtual void showPresetFolderError();
    virtual void refreshPresetInfoPanel(int32_t index);
    virtual void setShown(int32_t tag, int32_t shown);
    virtual void updateRouteMenu(ParamId id, const int32_t states[5]);
    virtual void showTrappePanel(float value);
    virtual void showGrillePanel(float page);
    virtual void showLineControls(int32_t line, int32_t on);
    virtual ParamId findLearnableId(int32_t index);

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
    void setParameter(ParamId id, float value) override;
    void setParameterAutomated(ParamId id, float value) override;
    void spareHookA() override {}
    void spareHookB() override {}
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

    // The preset catalogue (TavorSorrelEditorViewCatalogue.cpp).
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

    OBJ_METHODS(TavorSorrelEditorView, Steinberg::Vst::EditorView)
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IParameterFinder)
    DEF_INTERFACE(Steinberg::Vst::IContextMenuTarget)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditorView)

private:
    class RunLoopClient;

    // The synth object while the controller is there.
    CTavorSorrel* liveSynth() const { return controller_ != nullptr ? synth_ : nullptr; }
    // The synth object's text answered by pointer: its text buffer, or "" without one.
    const char* text(void (CTavorSorrel::*query)(ParamId, char*, size_t), ParamId id);
    void startRunLoop();
    void stopRunLoop();
    // True for the ids the host knows as parameters.
    static bool isHostParameter(int32_t tag);

    std::unique_ptr<TavorSorrelEdit> editor_;
    TavorSorrelController* controller_;
    CTavorSorrel* synth_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t editedTag_ = -1;
    int32_t justOpened_ = 0;

    SharedPointer<CFrame> frame_;
    std::unique_ptr<X11Window> window_;
    Steinberg::IPtr<RunLoopClient> runLoopClient_;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
    char textBuffer_[128] = {};
};
