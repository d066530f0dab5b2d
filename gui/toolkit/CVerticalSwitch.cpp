/*
 * Shows one frame of a vertical film strip for the current value and turns a press and drag into a
 * position. The press opens the edit gesture, each move picks the cell under the pointer and
 * reports a change, and the release closes the gesture.
 */
#include "gui/toolkit/CVerticalSwitch.h"

#include <cmath>

CVerticalSwitch::CVerticalSwitch(const CRect& size, IControlListener* listener, int32_t tag,
                                 int32_t subPixmaps, CCoord heightOfOneImage, int32_t,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset)
{
    setHeightOfOneImage(heightOfOneImage);
    setNumSubPixmaps(subPixmaps);
    setDefaultValue(0.0f);
}

void CVerticalSwitch::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
    {
        const int32_t frame = frameForValue(getValue(), getNumSubPixmaps());
        // The strip is shifted up by one image height per frame, so frame 2 with 30-pixel images
        // shows the strip from y 60.
        strip->draw(context, getViewSize(), CPoint(0, frame * getHeightOfOneImage()));
    }
    setDirty(false);
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventHandled;
    const int32_t positions = getNumSubPixmaps();
    // With fewer than two positions there is no cell step to divide by, since positions - 1 would
    // be zero. The move is still answered as handled so the drag goes on.
    if (positions < 2 || getHeight() <= 0) return kMouseEventHandled;
    // The height is split into equal cells, one per position. With height 90 and 3 positions, a
    // point 50 below the top falls in cell floor(50/30) = 1 and sets the value 1/2 = 0.5; points
    // above or below the control clamp to the first or last cell.
    const double cell = getHeight() / positions;
    double k = std::floor((where.y - getViewSize().top) / cell);
    k = k < 0 ? 0 : (k > positions - 1 ? positions - 1 : k);
    setValue(static_cast<float>(k / (positions - 1)));
    if (isDirty())
    {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    // endEdit runs only while a gesture is open, so a release after a gesture that already ended
    // ends nothing.
    if (isEditing()) endEdit();
    return kMouseEventHandled;
}

CView* CVerticalSwitch::newCopy() const
{
    return new CVerticalSwitch(*this);
}
