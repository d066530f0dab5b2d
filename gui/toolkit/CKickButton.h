// CKickButton: a push button drawn from a film strip of two frames (released, pressed). It is at
// its maximum while the left button holds it down over it and falls back to its minimum, reported,
// at the release.
//
// The press takes the left button only (any other button is not handled, so nothing follows it);
// it begins an edit gesture and is handed on as a move at the press position. The release ends
// the gesture.
#pragma once

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/IMultiBitmapControl.h"

class CKickButton : public CControl, public IMultiBitmapControl
{
public:
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint());

    const CPoint& getOffset() const { return offset_; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // Pressed while the pointer is over the button, released elsewhere.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

public:
    CView* newCopy() const override;

protected:
    CKickButton(const CKickButton& other) = default;

private:
    CPoint offset_;
};
