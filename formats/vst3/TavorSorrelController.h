// TavorSorrelController: the VST 3 edit controller of the plug-in.
//
// It owns a second synth object, built without engine, that serves the parameter names, units,
// defaults and display texts and keeps the controller's copy of every value. It registers the
// host parameters 0..308 (read-only: every change starts in the editor or the plug-in itself) and
// the hidden bank select and program change parameters a host selects a sound with, answers the
// host's MIDI-controller mapping and MIDI learn (handed to the synth object, whose map moves one
// parameter a controller, 0..129 with channel aftertouch and pitch bend), hands the processor
// the controller map whenever it changes, implements the synth object's GUI side (display calls
// answer as with no editor open until the editor exists) and sends every change to the processor
// as a message. The mapping answers a learned controller's own parameter (hosts deliver a mapped
// controller to a read-only parameter: Ardour does), else the controller's default (modulation
// wheel, foot controller, expression, sustain, channel aftertouch, pitch bend) until something is
// learned onto it, else bank select for controllers 0 and 32. It reads the processor's state when a
// host restores a project, and when the processor loaded a preset by itself, so both halves hold
// the same sound and the host rereads the values.
//
// The host is told that its project changed (IComponentHandler2::setDirty) whenever what it keeps
// of the instance changes by the plug-in's own doing: an edit in the editor, a preset load, a
// change of the controller map, a program change the processor made, a learned controller the
// processor moved. None of these goes through the host's parameters, so the host would not know.
// A state the host restores is not a change.
//
// Threads: every operation runs on the host's user-interface thread, except the processor's
// preset and learned-controller notices, which come from the process's worker thread when the
// host has no run loop and the editor is closed (then the host hears of those changes from that
// thread, never from the audio thread). Taking a state into the synth object, the host's value
// reads and the change watch hold the state lock; calls out to the host are made after it is let
// go.
#pragma once

#include "gui/editor/EditorUpdateBridge.h"
#include "synth/ProjectChangeWatch.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidilearn.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTavorSorrel;
class TavorSorrelEdit;
class TavorSorrelEditorView;

class TavorSorrelController : public Steinberg::Vst::EditControllerEx1,
                              public Steinberg::Vst::IMidiMapping,
                              public Steinberg::Vst::IMidiLearn,
                              public EditorUpdateBridge
{
public:
    static constexpr int32_t kControllerCount = 130; // 0..127, aftertouch 128, pitch bend 129
    static constexpr int32_t kStateTextUnits = 128;

    TavorSorrelController();
    // With the folder its synth object works on instead of the process's preset folder.
    explicit TavorSorrelController(std::string presetFolder);
    ~TavorSorrelController() override;

    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    // The SDK's list answers a wrong index with an exception, which must never reach the host.
    Steinberg::tresult PLUGIN_API getParameterInfo(
        Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex,
                                              Steinberg::Vst::UnitInfo& info) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API
    setParamNormalized(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag)
        SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API
    getParamStringByValue(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue valueNormalized,
                          Steinberg::Vst::String128 string) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API
    getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                          Steinberg::Vst::ParamValue& valueNormalized) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;
    void editorAttached(Steinberg::Vst::EditorView* editor) SMTG_OVERRIDE;
    void editorRemoved(Steinberg::Vst::EditorView* editor) SMTG_OVERRIDE;
    void editorDestroyed(Steinberg::Vst::EditorView* editor) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler)
        SMTG_OVERRIDE;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID tag,
                                   Steinberg::Vst::ParamValue valueNormalized) override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;
    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(
        Steinberg::int32 busIndex, Steinberg::int16 channel,
        Steinberg::Vst::CtrlNumber midiControllerNumber, Steinberg::Vst::ParamID& id) SMTG_OVERRIDE;
    // IMidiLearn
    Steinberg::tresult PLUGIN_API
    onLiveMIDIControllerInput(Steinberg::int32 busIndex, Steinberg::int16 channel,
                              Steinberg::Vst::CtrlNumber midiCC) SMTG_OVERRIDE;

    // Pushes every value to the editor.
    virtual void refreshEditor();
    // Tells the host its project changed when what it keeps of the instance changed since last
    // seen (the editor view calls it on its idle tick, for changes that send nothing).
    void tellHostOfChange();

    // The synth object's GUI side: display updates go to the open editor window through the
    // editor update bridge; these reach the processor or the host.
    void draw(void*) override {}
    int32_t onMouse(int32_t, int32_t, int32_t) override { return 0; }
    int32_t onWheel(float) override { return 0; }
    void setParameter(ParamId id, float value) override;
    int32_t sendTrajectory(int32_t index, const float* xs, const float* ys, int32_t count) override;
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t extra) override;
    void sendParameter(ParamId id, float value) override;
    void sendModul2D(const float* x, const float* y) override;
    void sendSpace2D(const float* x, const float* y) override;
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    void sendArpStepValues(ParamId id, const float* values) override;
    void sendArpChordSequence(const char* text) override;
    void sendReprogram(int32_t program) override;
    void sendPresetChunk(int32_t program) override;
    void setMidiCcAssignment(int32_t cc, ParamId id) override;
    void notifyMidiMappingChanged() override;
    void armMidiLearn(int32_t armed, ParamId id, int32_t unused) override;
    void updateHostDisplay() override {}
    // The processor steps through the catalogue the editor shows: it hears of each change.
    void presetCatalogueChanged() override;

    // Read-only views for tests.
    CTavorSorrel* synth() { return synth_.get(); }
    int32_t midiCcEntry(int32_t cc) const;
    // The editor view the host shows, or null.
    TavorSorrelEditorView* view() const { return view_; }

    OBJ_METHODS(TavorSorrelController, EditControllerEx1)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
    DEF_INTERFACE(Steinberg::Vst::IMidiLearn)
    END_DEFINE_INTERFACES(EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)

private:
    void resetMidiMap();
    // The host's mapping from the synth object's map and the defaults still standing.
    void updateMidiMap();
    void registerParameters();
    void registerProgramSelection();
    // Takes a state block of the processor's (setChunk form) into the synth object, selects its
    // preset in the catalogue, refreshes an open editor and has the host reread every value;
    // false, with nothing changed, when the block is refused. The controller map comes with it
    // only `withMap` (a restored project, not a preset the processor loaded).
    bool takeProcessorState(const void* block, uint32_t size, bool withMap);
    // A state that carries no block: this side starts again from the start-up state, as the
    // processor does.
    void takeStartupState();
    // The name of program `step` in the selected bank ("-" where the bank has none).
    void programName(int32_t step, char* text, size_t size);
    bool sendUpdate(ParamId id, float value, int32_t mouseFlags);

    std::unique_ptr<CTavorSorrel> synth_;
    std::string presetFolder_; // empty: the process's
    // The parameter each controller moves (-1 none); the host reads it from its audio thread.
    std::atomic<int32_t> midiCcMap_[kControllerCount];
    // A default that something was learned onto stays replaced (user-interface thread only).
    bool defaultReplaced_[kControllerCount] = {};
    bool readingComponentState_ = false;
    std::recursive_mutex stateLock_;
    ProjectChangeWatch projectWatch_; // under the state lock
    char16_t stateText_[kStateTextUnits] = {};
    // The view the host shows (between attached and removed), and every view still alive, which
    // must let go of the synth object when the controller terminates.
    TavorSorrelEditorView* view_ = nullptr;
    std::vector<TavorSorrelEditorView*> views_;
    // The open editor window, or null.
    TavorSorrelEdit* updatedEditor() const override;
};
