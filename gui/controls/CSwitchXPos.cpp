/*
 * Turns presses and drags inside a box around the control's centre into one of a fixed number of
 * switch positions, and reports the chosen value to the effect interface. cellAt maps the pointer
 * to a cell along the chosen axis, and valueOfCell turns that cell into a value. onMouseDown
 * chooses between selecting the cell, advancing to the next position, or first applying the
 * parameter's default. pressed_, lastPoint_ and cell_ carry a press into onMouseMoved, which acts
 * only in follow-drag mode; onMouseUp clears the press and the reported mouse state. The receiver
 * calls update the value, look, visibility and mouse enabling from outside.
 */
#include "gui/controls/CSwitchXPos.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"
#include "gui/controls/SwitchPositions.h"

namespace
{
// A box of the half sizes around the centre of rect, the centre truncated to whole pixels.
CRect boxAround(const CRect& rect, int32_t halfWidth, int32_t halfHeight)
{
    // Example: a centre of (50.7, 20.2) with half sizes 10 and 5 gives the box 40..60 by 15..25.
    const CCoord x = std::trunc(rect.getCenter().x);
    const CCoord y = std::trunc(rect.getCenter().y);
    return CRect(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight);
}
} // namespace

CSwitchXPos::CSwitchXPos(const CRect& rect, IControlListener* listener, int32_t tag,
                         int32_t frameCount, CCoord frameHeight, bool inverse, CBitmap* look0,
                         CBitmap* look1, const CPoint& offset, CInterfaceEffetVst* effect,
                         int32_t halfHeight, int32_t halfWidth, bool followDrag, bool horizontal,
                         bool cycle, CViewContainer*, const CRect& mouseRect, bool hover)
    : CVerticalSwitch(rect, listener, tag, frameCount, frameHeight,
                      static_cast<int32_t>(frameHeight), look0, offset),
      effect_(effect), inverse_(inverse), followDrag_(followDrag), horizontal_(horizontal),
      cycle_(cycle), hitRect_(boxAround(rect, halfWidth, halfHeight)),
      mouseArea_(boxAround(mouseRect, halfWidth, halfHeight)), hover_(hover),
      halfHeight_(halfHeight), halfWidth_(halfWidth), frameRect_(rect)
{
    looks_[0].reset(look0);
    looks_[1].reset(look1);
    // The switch starts at the effect's current value for its tag, so a newly built switch shows
    // the parameter's state before any press.
    setValue(effect_->getParameter(tag));
}

int32_t CSwitchXPos::positions() const
{
    return SwitchPositions(getNumSubPixmaps()).n;
}

void CSwitchXPos::showLook(int32_t look)
{
    // An index outside 0 to 5, or a slot with no bitmap, leaves the background as it is.
    if (look >= 0 && look < 6 && looks_[look]) setBackground(looks_[look].get());
}

int32_t CSwitchXPos::cellAt(const CPoint& where) const
{
    const int32_t n = positions();
    const double extent = horizontal_ ? hitRect_.getWidth() : hitRect_.getHeight();
    const double along = std::trunc(horizontal_ ? where.x - hitRect_.left : where.y - hitRect_.top);
    // Cells are truncated to whole pixels: a 100-pixel box with 3 positions gives 33-pixel cells,
    // and a press at offset 99 lands in cell 3, which the clamp at the end turns into 2.
    const auto cellSize = static_cast<int32_t>(std::trunc(extent / n));
    double cell = 0;
    // When a cell would be under one pixel, the box is split proportionally instead: extent 2 with
    // 4 positions puts offset 1 in cell floor(1 * 4 / 2) = 2. An empty box keeps cell 0.
    if (cellSize >= 1)
        cell = std::floor(along / cellSize);
    else if (extent > 0)
        cell = std::floor(along * n / extent);
    // Offsets before or past the box, as when a drag leaves it, clamp to the first or last cell.
    return static_cast<int32_t>(std::clamp(cell, 0.0, static_cast<double>(n - 1)));
}

float CSwitchXPos::valueOfCell(int32_t cell) const
{
    const SwitchPositions p(positions());
    // Horizontal cells count up from the first position. Vertical cells count down from the last,
    // so cell 0 at the top gives the last position.
    return horizontal_ ? cell * p.step() + p.first() : p.last() - cell * p.step();
}

void CSwitchXPos::draw(CDrawContext* context)
{
    drawPositionFrame(*this, context, frameRect_, positions(), getHeightOfOneImage(), inverse_);
}

bool CSwitchXPos::hitTest(const CPoint& where, const CButtonState& buttons)
{
    return CVerticalSwitch::hitTest(where, buttons) && hitRect_.pointInside(where);
}

CMouseEventResult CSwitchXPos::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Presses outside the hit box are left to other views. The learn test comes before
    // setMouseState, so a learn press reports only through reportLearnPress.
    if (!hitRect_.pointInside(where)) return kMouseEventNotHandled;
    if (PressGesture::of(buttons).learn) return reportLearnPress(*effect_, buttons, getTag());
    effect_->setMouseState(buttons, getTag());
    // Control with the left button and none of Shift, the right button or Apple. This reset goes
    // out through valueChanged before the press is handled like any other.
    const bool defaultGesture =
        (buttons & kControl) && (buttons & kLButton) && !(buttons & (kShift | kRButton | kApple));
    const SwitchPositions p(positions());
    if (defaultGesture)
    {
        setValue(p.clamp(effect_->getParameterDefault(getTag())));
        valueChanged();
    }
    // The current value is snapped to a position first, so pressValue_ and the comparison below
    // start from a valid position.
    setValue(p.clamp(getValue()));
    pressValue_ = getValue();
    lastPoint_ = where;
    cell_ = cellAt(where);
    float value = valueOfCell(cell_);
    // A press on the cell of the current position (within three quarters of a step of it), or any
    // press in cycle mode, advances instead. Follow-drag presses take the cell under the pointer.
    if (!followDrag_ && (cycle_ || std::fabs(value - pressValue_) < 0.75f * p.step()))
    {
        // k is the current position rounded to the nearest; the next line wraps past the last to
        // 0, so with 3 positions, position 2 goes to 0.
        int32_t k = static_cast<int32_t>(std::trunc((pressValue_ - p.first()) / p.step() + 0.5f));
        k = k + 1 >= p.n ? 0 : k + 1;
        value = k * p.step() + p.first();
    }
    setValue(p.clamp(value));
    valueChanged();
    invalid();
    // The edit gesture opens after the press's first value has been sent.
    beginEdit();
    pressed_ = true;
    return kMouseEventHandled;
}

CMouseEventResult CSwitchXPos::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves count only while a follow-drag press is held with a button down and the pointer has
    // actually moved.
    if (!followDrag_ || !pressed_ || !anyMouseButton(buttons) || where == lastPoint_)
        return kMouseEventHandled;
    cell_ = cellAt(where);
    lastPoint_ = where;
    setValue(SwitchPositions(positions()).clamp(valueOfCell(cell_)));
    valueChanged();
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CSwitchXPos::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // The mouse state for this tag is reset to 0 before the base class handles the release.
    pressed_ = false;
    effect_->setMouseState(0, getTag());
    return CVerticalSwitch::onMouseUp(where, buttons);
}

CMouseEventResult CSwitchXPos::onMouseEntered(CPoint&, const CButtonState&)
{
    // With hover off the look stays, but the view is still redrawn.
    if (hover_) showLook(1);
    invalid();
    return kMouseEventNotImplemented;
}

CMouseEventResult CSwitchXPos::onMouseExited(CPoint&, const CButtonState&)
{
    if (hover_) showLook(0);
    invalid();
    return kMouseEventNotImplemented;
}

int32_t CSwitchXPos::onKeyDown(VstKeyCode&)
{
    return -1;
}

int32_t CSwitchXPos::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CSwitchXPos::updateValue(int32_t, float value)
{
    // An outside update is clamped to a position and drawn with no valueChanged call.
    setValue(SwitchPositions(positions()).clamp(value));
    setDirty(true);
    invalid();
}

void CSwitchXPos::selectLook(int32_t, int32_t look)
{
    showLook(look);
    setDirty(true);
    invalid();
}

void CSwitchXPos::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
    invalid();
}

int32_t CSwitchXPos::findTagAt(int32_t x, int32_t y)
{
    // Tag lookup uses mouseArea_, the box around mouseRect, not the press box hitRect_.
    return mouseArea_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CSwitchXPos::getLookBitmap()
{
    return getBackground();
}

int32_t CSwitchXPos::getReceiverTag()
{
    return getTag();
}

void CSwitchXPos::enableMouse(int32_t, int32_t enabled)
{
    setMouseEnabled(enabled != 0);
}

CView* CSwitchXPos::newCopy() const
{
    // The defaulted copy constructor copies every member, including the look pointers and press
    // state.
    return new CSwitchXPos(*this);
}
