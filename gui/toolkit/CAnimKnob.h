// CAnimKnob: a knob drawn from a film strip, one frame per step of its value.
//
// The value 0..1 shows frame floor(v x (frames - 1)), or the frame counted from the other end of
// the strip when the inverse flag is set. Setting a new strip through this class recounts its
// frames from the strip's height. The base draws only; a knob that takes the mouse brings its own
// handlers.
#pragma once

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/IMultiBitmapControl.h"

class CAnimKnob : public CControl, public IMultiBitmapControl
{
public:
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());

    void setInverseBitmap(bool state);
    bool getInverseBitmap() const { return inverse_; }
    // Takes the strip and recounts its frames (the frame height stays).
    void setBackground(CBitmap* bitmap);
    const CPoint& getOffset() const { return offset_; }

    void draw(CDrawContext* context) override;

public:
    CView* newCopy() const override;

protected:
    CAnimKnob(const CAnimKnob& other) = default;

private:
    CPoint offset_;
    bool inverse_ = false;
};
