#include "gui/controls/CSwitch.h"

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"
#include "gui/controls/SwitchPositions.h"

CSwitch::CSwitch(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
                 CCoord frameHeight, bool inverse, CBitmap* look0, CBitmap* look1, CBitmap* look2,
                 CBitmap* look3, const CPoint& offset, CInterfaceEffetVst* effect, CViewContainer*,
                 const CRect& mouseRect, bool hover)
    : CVerticalSwitch(rect, listener, tag, frameCount, frameHeight,
                      static_cast<int32_t>(frameHeight), look0, offset),
      effect_(effect), inverse_(inverse), hover_(hover), frameRect_(rect)
{
    looks_[0].reset(look0);
    looks_[1].reset(look1);
    looks_[2].reset(look2);
    looks_[3].reset(look3);
    mouseArea_ = mouseRect;
    mouseArea_.offset(offset.x, offset.y);
    // The toolkit's default-value gesture lands on the first position, a value the switch shows.
    setDefaultValue(SwitchPositions(positions()).first());
    setValue(effect_->getParameter(tag));
    showLook(effect_->getIndicatorState(tag));
}

int32_t CSwitch::positions() const
{
    return SwitchPositions(getNumSubPixmaps()).n;
}

void CSwitch::showLook(int32_t look)
{
    if (look >= 0 && look < 4 && looks_[look]) setBackground(looks_[look].get());
}

void CSwitch::draw(CDrawContext* context)
{
    drawPositionFrame(*this, context, frameRect_, positions(), getHeightOfOneImage(), inverse_);
}

CMouseEventResult CSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons.isLeftButton() && PressGesture::of(buttons).learn)
        return reportLearnPress(*effect_, buttons, getTag());
    const SwitchPositions p(positions());
    setValue(p.clamp(getValue()));
    bool toggled = false;
    mouseStateReported_ = false;
    if (p.n == 2)
    {
        if (anyMouseButton(buttons))
        {
            float v = getValue() + p.step();
            if (v > p.last()) v = p.first();
            setValue(v);
            valueChanged();
            toggled = true;
        }
    }
    else
    {
        effect_->setMouseState(buttons, getTag());
        mouseStateReported_ = true;
        pressValue_ = getValue();
    }
    invalid();
    const CMouseEventResult result = CVerticalSwitch::onMouseDown(where, buttons);
    if (result == kMouseEventHandled) return result;
    // No release follows: close the mouse state now, and keep a toggling press from falling
    // through to the views behind.
    if (mouseStateReported_) effect_->setMouseState(0, getTag());
    mouseStateReported_ = false;
    if (toggled && result == kMouseEventNotHandled)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return result;
}

CMouseEventResult CSwitch::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    const SwitchPositions p(positions());
    if (!anyMouseButton(buttons) || p.n == 2 || !isEditing()) return kMouseEventHandled;
    setValue(p.first() + p.step());
    if (isDirty())
    {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CSwitch::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const SwitchPositions p(positions());
    if (p.n == 2)
    {
        if (isEditing()) endEdit();
        return kMouseEventHandled;
    }
    setValue(pressValue_ < 0.5f ? p.last() : p.first());
    valueChanged();
    if (looks_[1]) setBackground(looks_[getValue() < 0.5f ? 0 : 1].get());
    invalid();
    if (mouseStateReported_) effect_->setMouseState(0, getTag());
    mouseStateReported_ = false;
    return CVerticalSwitch::onMouseUp(where, buttons);
}

CMouseEventResult CSwitch::onMouseEntered(CPoint&, const CButtonState&)
{
    if (hover_) showLook(1);
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CSwitch::onMouseExited(CPoint&, const CButtonState&)
{
    if (hover_) showLook(0);
    invalid();
    return kMouseEventHandled;
}

void CSwitch::updateValue(int32_t, float value)
{
    setValue(SwitchPositions(positions()).clamp(value));
    setDirty(true);
    invalid();
}

void CSwitch::selectLook(int32_t, int32_t look)
{
    showLook(look);
    setDirty(true);
    invalid();
}

int32_t CSwitch::findTagAt(int32_t x, int32_t y)
{
    return mouseArea_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CSwitch::getLookBitmap()
{
    return getBackground();
}

int32_t CSwitch::getReceiverTag()
{
    return getTag();
}

CView* CSwitch::newCopy() const
{
    return new CSwitch(*this);
}
