// CDisplayArpExt: one row of arpeggiator step values as a strip of equal cells, shown either as
// bars rising from the bottom (a value 0..1 per step) or as on/off cells. It marks the step being
// played and dims the steps at and beyond the active step count.
//
// The editor drives it directly (it takes no updates by tag): it sets the step count and mode once,
// fills the values, moves the current-step mark and reads the values back after an edit. A press
// edits the step under the pointer (on/off cells toggle, bars take the pointer's height), a drag
// goes on editing the steps it crosses, and the listener hears of the edit once, at the release.
// The background bitmap only gives the strip its size; it is never drawn. A display without steps
// or without a size draws nothing and leaves the mouse to the views behind it.
#pragma once

#include <vector>

#include "gui/toolkit/CControl.h"

class CInterfaceEffetVst;

class CDisplayArpExt : public CControl
{
public:
    enum Mode
    {
        kBars = 0,
        kOnOff = 1,
    };

    // The effect interface is accepted for symmetry with the other controls and not used.
    CDisplayArpExt(const CRect& rect, IControlListener* listener, int32_t tag, CBitmap* background,
                   CInterfaceEffetVst* effect);

    // A new count replaces the values by that many zeros (a count below 0 counts as 0).
    void setStepCount(int32_t n);
    int32_t getStepCount() const { return static_cast<int32_t>(values_.size()); }
    void setMode(int32_t mode) { mode_ = mode; }
    int32_t getMode() const { return mode_; }
    // Copies the first n values when n fits the step count (values kept in 0..1); redraws anyway.
    void setValues(const float* values, int32_t n);
    // One value per step, as the display holds them.
    const float* getValues() const { return values_.data(); }
    // A step outside 0 .. count - 1 is ignored; the mark moves at the frame's next update.
    void setCurrentStep(int32_t step);
    int32_t getCurrentStep() const { return currentStep_; }
    // A count above the step count is ignored.
    void setActiveSteps(int32_t n);
    int32_t getActiveSteps() const { return activeSteps_; }
    virtual void redraw();

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CDisplayArpExt(const CDisplayArpExt& other) = default;

private:
    bool usable() const;
    int32_t stepAt(CCoord x) const;
    float barValueAt(CCoord y) const;
    int32_t cellLeft(int32_t i) const;
    void drawStep(CDrawContext* context, int32_t i) const;
    // Applies the press or a drag to the step under the pointer.
    void edit(const CPoint& where, bool press);

    int32_t areaWidth_;
    int32_t areaHeight_;
    double lastX_ = 0;
    double lastY_ = 0;
    bool dragging_ = false;
    int32_t left_;
    int32_t top_;
    std::vector<float> values_;
    int32_t activeSteps_ = 16;
    int32_t currentStep_ = 0;
    float cellWidth_ = 0;
    int32_t mode_ = kBars;
    bool valuesValid_ = false;
    // The value the press gave its step in on/off mode; a drag paints it onto the steps it crosses.
    float paintValue_ = 0;
    int32_t lastEdited_ = -1;
};
