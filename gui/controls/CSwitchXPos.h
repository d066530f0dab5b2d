// CSwitchXPos: a switch of n positions whose hit rectangle is divided into n cells, from left to
// right (horizontal) or from bottom to top (vertical: the top cell is the last position). Its
// value is the centre (k + 0.5) / n of position k.
//
// A press selects the position of the cell under the pointer; a press on the current position, or
// any press in cycle mode, advances to the next position instead (after the last comes the
// first). In follow-drag mode the position follows the pointer while the button is held and
// presses never advance. Control with the left button (without Shift, the right button or
// Command, and not with Alt: that is a learn press, which reports only the mouse state of its
// press and release and changes nothing) first resets the value to the parameter's default and
// reports it; the press then goes on from there.
//
// Cells are whole pixels wide; pixels past the last whole cell, and a pointer dragged outside the
// rectangle, count as the nearest end cell. A rectangle smaller than one pixel per position is
// divided evenly, so every press selects a position. The switch reports the mouse state at the
// press and (0) at the release, and frames the press in one edit gesture.
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CVerticalSwitch.h"

class CInterfaceEffetVst;
class CViewContainer;

class CSwitchXPos : public CVerticalSwitch, public CReceptionMiseAJourComposant
{
public:
    CSwitchXPos(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
                CCoord frameHeight, bool inverse, CBitmap* look0, CBitmap* look1,
                const CPoint& offset, CInterfaceEffetVst* effect, int32_t halfHeight,
                int32_t halfWidth, bool followDrag, bool horizontal, bool cycle,
                CViewContainer* container, const CRect& mouseRect, bool hover);

    const CRect& getHitRect() const { return hitRect_; }

    void draw(CDrawContext* context) override;
    // Inside the view and inside the switch's hit box: where a press sets it.
    bool hitTest(const CPoint& where, const CButtonState& buttons = CButtonState()) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;

    void updateValue(int32_t tag, float value) override;
    void selectLook(int32_t tag, int32_t look) override;
    void setShown(int32_t tag, int32_t shown) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;
    void enableMouse(int32_t tag, int32_t enabled) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;
    // The number of positions.
    int32_t positions() const;

private:
    CSwitchXPos(const CSwitchXPos& other) = default;

    void showLook(int32_t look);
    // The position of the cell under the pointer.
    int32_t cellAt(const CPoint& where) const;
    float valueOfCell(int32_t cell) const;

    CInterfaceEffetVst* effect_;
    bool inverse_;
    bool followDrag_;
    bool horizontal_;
    bool cycle_;
    SharedPointer<CBitmap> looks_[6];
    ShownState shown_;
    CRect hitRect_;
    CRect mouseArea_;
    bool hover_;
    int32_t halfHeight_;
    int32_t halfWidth_;
    CRect frameRect_;
    float pressValue_ = 0;
    int32_t cell_ = 0;
    CPoint lastPoint_;
    bool pressed_ = false;
};
