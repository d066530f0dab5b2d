// EditorUpdateBridge: the display side of the synth object's GUI interface (CMiseAJourGraphisme)
// over the editor window, as both plug-in bindings serve it. Each display update goes to the
// window the binding names (updatedEditor); while there is none every update does nothing and
// the queries answer as with no editor open: -1 for a tag, 0, null for a step row. The binding's
// class derives from it and adds what reaches the host or the processor (parameters, notes,
// trajectories, step rows, presets, MIDI mapping) and what only its format draws or clicks.
// Tags and ids are the internal ones.
//
// Threads: the host's user-interface thread only.
#pragma once

#include "synth/CMiseAJourGraphisme.h"

class TavorSorrelEdit;

class EditorUpdateBridge : public CMiseAJourGraphisme
{
public:
    int32_t findTagAt(int32_t x, int32_t y) override;
    void showParameterValue(int32_t tag, float value) override;
    // The point is shown when value is at least one half.
    void set2DPadPointValue(int32_t point, int32_t axis, float value) override;
    void set2DPadFlags(float trajectorySwitch, float unused) override;
    void set2DPadMode(int32_t mode) override;
    void set2DPadPoint(int32_t point, float x, float y) override;
    void set2DPadPointState(int32_t point, int32_t state) override;
    void set2DPadTrajectory(int32_t point, float* x, float* y, int32_t count) override;
    void showMidiAssignPanel(int32_t on, int32_t learnTarget) override;
    void redraw() override;
    void updatePresetMenuActions(int32_t flag) override;
    int32_t takeRefreshRequest() override;
    void showValuePopup(int32_t tag, int32_t withName, int32_t keep) override;
    void refreshPresetMenus() override;
    int32_t isPresetBrowserOpen() override;
    int32_t isOverlayOpen() override;
    void refreshPresetInfoPanel(int32_t index) override;
    void setShown(int32_t tag, int32_t shown) override;
    void selectLook(int32_t tag, int32_t look) override;
    void refreshPresetBrowser(int32_t list) override;
    void showTrappePanel(float open) override;
    void showGrillePanel(float page) override;
    void showLineControls(int32_t line, int32_t off) override;
    void updateRouteMenu(ParamId routeId, const int32_t states[5]) override;
    void setKeyState(int32_t tag, int32_t key, int32_t state) override;
    void invalidateKeyboard() override;
    float* getArpStepValues(int32_t row) override;
    void setArpStepValues(const float* values, int32_t count, int32_t row) override;
    void setArpCurrentStep(int32_t step) override;
    void getChordSequenceText(char* out) override;
    void showPresetFolderError() override;
    void showPresetLoadError() override;
    void showOptionsNotSaved(const char* reason) override;
    void showPresetTagsNotKept(int32_t lost, int32_t hideAsked) override;

protected:
    // The values of one step row, and whether an id is one of the three rows.
    static constexpr int32_t kStepRowLength = 16;
    static bool isStepRow(ParamId id);

    // The editor window updates go to, or null while there is none.
    virtual TavorSorrelEdit* updatedEditor() const = 0;
};
