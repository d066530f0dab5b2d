// CSwitch: a switch drawn from a film strip of n frames, one per position; its value is the centre
// (k + 0.5) / n of position k.
//
// With two positions a press toggles at once and reports the new value; the press is taken
// whatever the button (so it never falls through to the views behind), and only the left button
// goes on into an edit gesture. With more positions the press shows the second frame while the
// button is held, and the release reports the last position when the press found the value below
// the middle, else the first. Presses report the mouse state and releases (0) for switches of
// more than two positions, always in pairs. A learn press (Control and Alt with the left button)
// reports only the mouse state of its press and release, whatever the positions, and changes
// nothing. Hovering can show look 1 and leaving look 0.
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/toolkit/CVerticalSwitch.h"

class CInterfaceEffetVst;
class CViewContainer;

class CSwitch : public CVerticalSwitch, public CReceptionMiseAJourComposant
{
public:
    CSwitch(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
            CCoord frameHeight, bool inverse, CBitmap* look0, CBitmap* look1, CBitmap* look2,
            CBitmap* look3, const CPoint& offset, CInterfaceEffetVst* effect,
            CViewContainer* container, const CRect& mouseRect, bool hover);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;

    void updateValue(int32_t tag, float value) override;
    void selectLook(int32_t tag, int32_t look) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CSwitch(const CSwitch& other) = default;

private:
    int32_t positions() const;
    void showLook(int32_t look);

    CInterfaceEffetVst* effect_;
    bool inverse_;
    SharedPointer<CBitmap> looks_[4];
    CRect mouseArea_;
    bool hover_;
    CRect frameRect_;
    float pressValue_ = 0;
    bool mouseStateReported_ = false;
};
