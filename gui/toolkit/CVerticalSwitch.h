// CVerticalSwitch: a switch drawn from a film strip of one frame per position, its positions
// stacked from top to bottom.
//
// The press takes the left button only (any other button, alone or with it, is not handled). It
// begins an edit gesture; a default-value gesture (left button with Control alone) then sets the
// default value, reports it and ends the gesture at once, answering that the press wants no
// moves or release; any other left press is handed on as a move at the press position. The
// release ends the gesture. The default value of a switch is 0.
#pragma once

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/IMultiBitmapControl.h"

class CVerticalSwitch : public CControl, public IMultiBitmapControl
{
public:
    CVerticalSwitch(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                    CCoord heightOfOneImage, int32_t maxPositions, CBitmap* background,
                    const CPoint& offset = CPoint());

    const CPoint& getOffset() const { return offset_; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // Selects the position under the pointer.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

public:
    CView* newCopy() const override;

protected:
    CVerticalSwitch(const CVerticalSwitch& other) = default;

private:
    CPoint offset_;
};
