// CMiseAJourGraphisme: how the synth object reaches the GUI side of its plug-in binding.
//
// Each plug-in binding implements it and hands it to CTavorSorrel::initialize; a null pointer
// means the object has no GUI side (the VST 3 processor's). The synth object calls it from the
// user-interface thread only: the parameter notifications, the GUI idle tick, the mouse state and
// the preset operations. Operations the synth object never calls are part of the interface because
// the editor and the bindings implement and use them.
#pragma once

#include "params/ParamId.h"

#include <cstdint>

struct VstTimeInfo;

class CMiseAJourGraphisme
{
public:
    virtual ~CMiseAJourGraphisme() = default;

    virtual void draw(void* context) = 0;
    virtual int32_t onMouse(int32_t x, int32_t y, int32_t buttons) = 0;
    virtual int32_t onWheel(float distance) = 0;
    // A change made by the plug-in itself that must reach the host and the processor side as if
    // the user had made it.
    virtual void setParameter(ParamId id, float value) = 0;
    virtual int32_t findTagAt(int32_t x, int32_t y) = 0;
    // Shows a value on every control of the tag.
    virtual void showParameterValue(int32_t tag, float value) = 0;
    virtual void set2DPadPointValue(int32_t point, int32_t axis, float value) = 0;
    virtual void set2DPadFlags(float trajectorySwitch, float unused) = 0;
    virtual void set2DPadMode(int32_t mode) = 0;
    virtual void set2DPadPoint(int32_t point, float x, float y) = 0;
    virtual void set2DPadPointState(int32_t point, int32_t state) = 0;
    virtual void set2DPadTrajectory(int32_t point, float* x, float* y, int32_t count) = 0;
    // Sends a mixer trajectory (count x values, count y values) to the processor side; answers
    // whether it went.
    virtual int32_t sendTrajectory(int32_t index, const float* xs, const float* ys,
                                   int32_t count) = 0;
    virtual void showMidiAssignPanel(int32_t on, int32_t learnTarget) = 0;
    virtual void redraw() = 0;
    // An on-screen keyboard note (pedal -1: no pedal change; `extra` travels along unused);
    // answers 1 when it was taken, 0 when it could not be passed on.
    virtual int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                                      int32_t extra) = 0;
    virtual void updatePresetMenuActions(int32_t flag) = 0;
    // Non-zero once after the editor asked for a full refresh.
    virtual int32_t takeRefreshRequest() = 0;
    // The value pop-up of a tag (-1: hide it), with or without the parameter's name, kept shown
    // or not.
    virtual void showValuePopup(int32_t tag, int32_t withName, int32_t keep) = 0;
    virtual void refreshPresetMenus() = 0;
    virtual int32_t isPresetBrowserOpen() = 0;
    // Non-zero while an overlay panel covers the main panel.
    virtual int32_t isOverlayOpen() = 0;
    virtual void refreshPresetInfoPanel(int32_t index) = 0;
    virtual void setShown(int32_t tag, int32_t shown) = 0;
    virtual void selectLook(int32_t tag, int32_t look) = 0;
    virtual void refreshPresetBrowser(int32_t list) = 0;
    virtual void sendParameter(ParamId id, float value) = 0;
    virtual void sendModul2D(const float* x, const float* y) = 0;
    virtual void sendSpace2D(const float* x, const float* y) = 0;
    virtual void showTrappePanel(float open) = 0;
    virtual void showGrillePanel(float page) = 0;
    virtual void showLineControls(int32_t line, int32_t off) = 0;
    virtual void updateRouteMenu(ParamId routeId, const int32_t states[5]) = 0;
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state) = 0;
    virtual void invalidateKeyboard() = 0;
    virtual const VstTimeInfo* getTimeInfo(int32_t filter) = 0;
    // The editor's 16 values of a step row, or null.
    virtual float* getArpStepValues(int32_t row) = 0;
    virtual void setArpStepValues(const float* values, int32_t count, int32_t row) = 0;
    virtual void setArpCurrentStep(int32_t step) = 0;
    // The row must reach the processor side's memory.
    virtual void sendArpStepValues(ParamId id, const float* values) = 0;
    // The chord text must reach the processor side.
    virtual void sendArpChordSequence(const char* text) = 0;
    // Copies the editor's chord text into `out`, which holds kChordTextBytes bytes.
    virtual void getChordSequenceText(char* out) = 0;
    virtual void sendReprogram(int32_t program) = 0;
    // The current memory must reach the processor side, which then fades and takes it.
    virtual void sendPresetChunk(int32_t program) = 0;
    virtual void setMidiCcAssignment(int32_t cc, ParamId id) = 0;
    virtual void notifyMidiMappingChanged() = 0;
    virtual void armMidiLearn(int32_t armed, ParamId id, int32_t unused) = 0;
    virtual void showPresetFolderError() = 0;
    // A listed preset could not be read (a damaged file, or one another instance removed): the
    // sound stayed as it was.
    virtual void showPresetLoadError() = 0;
    // The options file was not written (its lock could not be taken, or the file not written):
    // the options hold in this object, and the next change of one writes them all again.
    // `reason` says why, in a few words.
    virtual void showOptionsNotSaved(const char* reason) = 0;
    // A retag kept less than was asked: `lost` holds the preset manager's RetagLoss bits, and
    // `hideAsked` says whether the preset was also to be hidden.
    virtual void showPresetTagsNotKept(int32_t lost, int32_t hideAsked) = 0;
    virtual void updateHostDisplay() = 0;
    // The preset catalogue changed with the preset files (saved, copied, retagged, deleted or
    // imported here, or another instance's change read in): a processor side that keeps a
    // catalogue of its own reads the folder again before its next preset step.
    virtual void presetCatalogueChanged() {}
};
