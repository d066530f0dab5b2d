// CBoutonLineaire: the editor's fader, showing the normalized value of one parameter (its tag) as
// a handle bitmap on a background, or, without a handle bitmap, as a grey bar on black (bar mode;
// a horizontal bar can grow from the centre). It grows to the right (horizontal) or upwards.
//
// A press on the background away from the handle (every press in bar mode) jumps: the value
// becomes the pointer's place along the travel and the drag that follows is absolute. A press on
// the handle keeps the value and the drag moves it by the pointer's movement over the travel,
// divided by the fine factor with Shift or the right button. A wheel notch adds the plug-in's
// wheel increment, divided by the fine factor with Shift.
//
// A travel of 0 pixels or less ignores drags; its jump goes to the start of the travel. The
// default gesture (see PressGesture): a plain one resets the value to the parameter's default,
// reports it once and starts no drag; a fine one is an ordinary press whose final value is
// stored as the parameter's start-up value, once, at the release. A drag is framed by one edit
// gesture and reports the mouse state at the press, at each move and (0) at the release. A learn
// press (Control and Alt) reports only the mouse state of its press and release, and leaves the
// value alone.
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CVerticalSlider.h"

class CInterfaceEffetVst;
class CViewContainer;

class CBoutonLineaire : public CVerticalSlider, public CReceptionMiseAJourComposant
{
public:
    CBoutonLineaire(const CRect& rect, IControlListener* listener, int32_t tag, int32_t minPos,
                    int32_t maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                    CInterfaceEffetVst* effect, CViewContainer* container, float fineFactor,
                    const CRect& mouseRect, bool horizontal, bool bipolar);

    // Travel of the handle in pixels.
    int32_t getRange() const { return range_; }
    int32_t getTravelStart() const { return minPos_; }
    bool isBarMode() const { return barMode_; }
    // Where the handle is drawn for the current value.
    CRect handleRect() const;
    // Where the bar is drawn for the current value (bar mode).
    CRect barRect() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    void updateValue(int32_t tag, float value) override;
    void selectLook(int32_t tag, int32_t look) override;
    void setShown(int32_t tag, int32_t shown) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CBoutonLineaire(const CBoutonLineaire& other) = default;

private:
    void notifyIfDirty();

    CInterfaceEffetVst* effect_;
    float fineFactor_;
    CRect mouseArea_;
    ShownState shown_;
    int32_t left_;
    int32_t top_;
    int32_t offsetX_;
    int32_t range_;
    int32_t minPos_;
    bool horizontal_;
    bool barMode_;
    int32_t handleWidth_;
    int32_t handleHeight_;
    bool bipolar_;
    CColor barFrame_;
    CColor barFill_;
    CColor backgroundFill_;
    CColor backgroundFrame_;
    SharedPointer<CBitmap> looks_[3];
    // The press under way.
    bool dragging_ = false;
    bool defaultPress_ = false;
    bool fine_ = false;
    CRect frameRect_;
    float startValue_ = 0;
    int32_t startX_ = 0;
    int32_t startPixel_ = 0;
};
