#include "gui/toolkit/CKickButton.h"

CKickButton::CKickButton(const CRect& size, IControlListener* listener, int32_t tag,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset)
{
    setHeightOfOneImage(heightOfOneImage);
    setNumSubPixmaps(2);
}

void CKickButton::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
    {
        const int32_t frame = getValue() > (getMin() + getMax()) / 2 ? 1 : 0;
        strip->draw(context, getViewSize(), CPoint(0, frame * getHeightOfOneImage()));
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventHandled;
    setValue(getMouseableArea().pointInside(where) ? getMax() : getMin());
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    setValue(getMin());
    valueChanged();
    invalid();
    if (isEditing()) endEdit();
    return kMouseEventHandled;
}

CView* CKickButton::newCopy() const
{
    return new CKickButton(*this);
}
