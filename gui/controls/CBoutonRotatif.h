// CBoutonRotatif: the editor's knob, a film-strip knob showing the normalized value of one
// parameter (its tag), changed by dragging and by the wheel and reported to its listener.
//
// A press counts inside a circle around the knob's centre, or inside its hit rectangle when the
// knob is set to a rectangular hit; a press elsewhere is left to the views behind. Dragging right
// or up raises the value: 200 pixels sweep the whole range, 200 x the fine factor with Shift or
// the right button; changing the buttons during a drag changes the speed from where the value is,
// without a jump. A knob with a step count n snaps drags to n values (not in fine mode). A wheel
// notch adds the plug-in's wheel increment, divided by the fine factor with Shift.
//
// The default gesture (see PressGesture) starts no drag: a plain one resets the value to the
// parameter's default and reports it once; a fine one stores the value as the parameter's
// start-up value, once, at the release. Such a press reports no mouse state and no edit gesture,
// and moves before its release change nothing. A drag is framed by one edit gesture and reports
// the mouse state at the press, at each move and (0) at the release. A learn press (Control and
// Alt) reports only the mouse state of its press and release, and leaves the value alone.
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CAnimKnob.h"

class CInterfaceEffetVst;
class CViewContainer;

class CBoutonRotatif : public CAnimKnob, public CReceptionMiseAJourComposant
{
public:
    CBoutonRotatif(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
                   CCoord frameHeight, CBitmap* look0, CBitmap* look1, const CPoint& offset,
                   CInterfaceEffetVst* effect, CViewContainer* container, int32_t halfHeight,
                   int32_t halfWidth, int32_t centreOffsetX, int32_t centreOffsetY,
                   float fineFactor, const CRect& mouseRect, bool inverse);

    void setRectangularHitArea(bool state) { rectangularHit_ = state; }
    // 0 or less: continuous; n: drags snap to n values (one value: 0).
    void setStepCount(int32_t n) { stepCount_ = n > 0 ? n : 0; }
    bool isDragging() const { return dragging_; }

    // Inside the view and inside the knob's hit circle (or rectangle): where a press turns it.
    bool hitTest(const CPoint& where, const CButtonState& buttons = CButtonState()) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;

    void updateValue(int32_t tag, float value) override;
    void selectLook(int32_t tag, int32_t look) override;
    void setShown(int32_t tag, int32_t shown) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;
    void getGeometryAt(int32_t tag, int32_t x, int32_t y, int32_t& centreX, int32_t& centreY,
                       int32_t& halfWidth, int32_t& halfHeight) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CBoutonRotatif(const CBoutonRotatif& other) = default;

private:
    bool hits(const CPoint& where) const;
    float spanFor(bool fine) const;

    CInterfaceEffetVst* effect_;
    float fineFactor_;
    SharedPointer<CBitmap> looks_[2];
    int32_t centreX_;
    int32_t centreY_;
    CRect hitRect_;
    CRect mouseArea_;
    int32_t radius_;
    int32_t halfHeight_;
    int32_t halfWidth_;
    ShownState shown_;
    bool rectangularHit_ = false;
    int32_t stepCount_ = 0;
    // The press under way: a drag, or a default gesture waiting for its release.
    bool dragging_ = false;
    bool defaultPress_ = false;
    bool fine_ = false;
    CPoint startPoint_;
    CPoint lastPoint_;
    float valuePerPixel_ = 1.0f / 200;
    int32_t startButtons_ = 0;
    float startValue_ = 0;
};
