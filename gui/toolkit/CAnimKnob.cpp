#include "gui/toolkit/CAnimKnob.h"

CAnimKnob::CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset)
{
    setHeightOfOneImage(heightOfOneImage);
    setNumSubPixmaps(subPixmaps);
}

void CAnimKnob::setInverseBitmap(bool state)
{
    if (inverse_ == state) return;
    inverse_ = state;
    setDirty(true);
}

void CAnimKnob::setBackground(CBitmap* bitmap)
{
    CView::setBackground(bitmap);
    if (bitmap) recountSubPixmaps(*bitmap);
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
    {
        const int32_t frame = frameForValue(getValue(), getNumSubPixmaps(), inverse_);
        strip->draw(context, getViewSize(), CPoint(0, frame * getHeightOfOneImage()));
    }
    setDirty(false);
}

CView* CAnimKnob::newCopy() const
{
    return new CAnimKnob(*this);
}
