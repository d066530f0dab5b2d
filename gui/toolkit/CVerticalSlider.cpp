/*
 * Builds and draws a vertical slider. The constructor keeps the handle bitmap, the two travel
 * positions, the background offset and the style. draw paints the background at its offset, then
 * places the handle from the value clamped to 0..1.
 */
#include "gui/toolkit/CVerticalSlider.h"

CVerticalSlider::CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag,
                                 int32_t minPos, int32_t maxPos, CBitmap* handle,
                                 CBitmap* background, const CPoint& offset, int32_t style)
    : CControl(size, listener, tag, background), handle_(handle), minPos_(minPos), maxPos_(maxPos),
      offset_(offset), style_(style)
{
}

void CVerticalSlider::setHandle(CBitmap* handle)
{
    handle_.reset(handle);
    setDirty(true);
}

void CVerticalSlider::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    if (CBitmap* background = getDrawBackground()) background->draw(context, r, offset_);
    if (handle_)
    {
        float v = getValue();
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        if (style_ & kBottom) v = 1 - v;
        // The handle's centre sits at minPos plus the value's share of the travel. With minPos 10,
        // maxPos 110, value 0.25 and kBottom, v becomes 0.75, so the centre is at top+85 and a
        // 20-pixel handle starts at top+75.
        const CCoord y = r.top + minPos_ + v * (maxPos_ - minPos_) - handle_->getHeight() / 2;
        handle_->draw(context,
                      CRect(CPoint(r.left, y), CPoint(handle_->getWidth(), handle_->getHeight())));
    }
    setDirty(false);
}

CView* CVerticalSlider::newCopy() const
{
    return new CVerticalSlider(*this);
}
