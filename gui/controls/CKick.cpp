#include "gui/controls/CKick.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"

CKick::CKick(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
             CCoord frameHeight, bool inverse, CBitmap* look0, CBitmap* look1, CBitmap* look2,
             CBitmap* look3, const CPoint& offset, bool findable, CInterfaceEffetVst* effect,
             CViewContainer*, const CRect& mouseRect, bool hover)
    : CKickButton(rect, listener, tag, frameHeight, look0, offset), effect_(effect),
      inverse_(inverse), findable_(findable), hover_(hover), frameCount_(frameCount),
      frameRect_(rect)
{
    looks_[0].reset(look0);
    looks_[1].reset(look1);
    looks_[2].reset(look2);
    looks_[3].reset(look3);
    mouseArea_ = mouseRect;
    mouseArea_.offset(offset.x, offset.y);
    setValue(effect_->getParameter(tag));
    showLook(effect_->getIndicatorState(tag));
}

void CKick::showLook(int32_t look)
{
    if (look >= 0 && look < 4 && looks_[look]) setBackground(looks_[look].get());
}

void CKick::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
    {
        float v = std::isnan(getValue()) ? kReleased : std::clamp(getValue(), kReleased, kPressed);
        if (v > 0.5f) v = kPressed;
        setValue(v);
        int32_t frame = static_cast<int32_t>(std::trunc(frameCount_ * v));
        if (inverse_) frame = 1 - frame;
        frame = std::clamp(frame, 0, std::max(frameCount_ - 1, 0));
        strip->draw(context, frameRect_, CPoint(0, frame * getHeightOfOneImage()));
    }
    setDirty(false);
}

CMouseEventResult CKick::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only a press the button takes reports anything, so every report has its release.
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    if (PressGesture::of(buttons).learn) return reportLearnPress(*effect_, buttons, getTag());
    effect_->setMouseState(buttons, getTag());
    setValue(kPressed);
    valueChanged();
    invalid();
    pressed_ = true;
    return CKickButton::onMouseDown(where, buttons);
}

CMouseEventResult CKick::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    if (!anyMouseButton(buttons)) return kMouseEventNotHandled;
    if (!pressed_) return kMouseEventHandled;
    setValue(kPressed);
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKick::onMouseUp(CPoint&, const CButtonState&)
{
    if (!pressed_) return kMouseEventHandled;
    pressed_ = false;
    setValue(kReleased);
    valueChanged();
    invalid();
    effect_->setMouseState(0, getTag());
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CKick::onMouseEntered(CPoint&, const CButtonState&)
{
    if (hover_) showLook(1);
    invalid();
    return kMouseEventNotImplemented;
}

CMouseEventResult CKick::onMouseExited(CPoint&, const CButtonState&)
{
    if (hover_) showLook(0);
    invalid();
    return kMouseEventNotImplemented;
}

int32_t CKick::onKeyDown(VstKeyCode&)
{
    return -1;
}

int32_t CKick::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CKick::updateValue(int32_t, float value)
{
    if (value == getValue()) return;
    setValue(value);
    setDirty(true);
    invalid();
}

void CKick::selectLook(int32_t, int32_t look)
{
    showLook(look);
    setDirty(true);
    invalid();
}

void CKick::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
    invalid();
}

int32_t CKick::findTagAt(int32_t x, int32_t y)
{
    return findable_ && mouseArea_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CKick::getLookBitmap()
{
    return getBackground();
}

int32_t CKick::getReceiverTag()
{
    return getTag();
}

CView* CKick::newCopy() const
{
    return new CKick(*this);
}
