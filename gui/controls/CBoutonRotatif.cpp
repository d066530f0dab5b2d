#include "gui/controls/CBoutonRotatif.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"

namespace
{
constexpr float kPixelSpan = 200.0f;

float clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

CBoutonRotatif::CBoutonRotatif(const CRect& rect, IControlListener* listener, int32_t tag,
                               int32_t frameCount, CCoord frameHeight, CBitmap* look0,
                               CBitmap* look1, const CPoint& offset, CInterfaceEffetVst* effect,
                               CViewContainer*, int32_t halfHeight, int32_t halfWidth,
                               int32_t centreOffsetX, int32_t centreOffsetY, float fineFactor,
                               const CRect& mouseRect, bool inverse)
    : CAnimKnob(rect, listener, tag, frameCount, frameHeight, look0, offset), effect_(effect),
      fineFactor_(safeFineFactor(fineFactor)), halfHeight_(halfHeight), halfWidth_(halfWidth)
{
    looks_[0].reset(look0);
    looks_[1].reset(look1);
    setInverseBitmap(inverse);
    const auto left = static_cast<int32_t>(rect.left);
    const auto top = static_cast<int32_t>(rect.top);
    centreX_ = left + centreOffsetX;
    centreY_ = top + centreOffsetY;
    hitRect_ = CRect(centreX_ - halfWidth, centreY_ - halfHeight, centreX_ + halfWidth,
                     centreY_ + halfHeight);
    const CCoord mouseX = mouseRect.left + centreOffsetX;
    const CCoord mouseY = mouseRect.top + centreOffsetY;
    mouseArea_ =
        CRect(std::max<CCoord>(0, mouseX - halfWidth), std::max<CCoord>(0, mouseY - halfHeight),
              mouseX + halfWidth, mouseY + halfHeight);
    radius_ = std::min(halfWidth, halfHeight);
    setValue(clamp01(effect_->getParameter(tag)));
    const int32_t look = effect_->getIndicatorState(tag);
    if (look == 1 && looks_[1]) setBackground(looks_[1].get());
}

bool CBoutonRotatif::hits(const CPoint& where) const
{
    if (rectangularHit_) return hitRect_.pointInside(where);
    const double dx = where.x - centreX_;
    const double dy = centreY_ - where.y;
    return std::trunc(std::sqrt(dx * dx + dy * dy)) <= radius_;
}

bool CBoutonRotatif::hitTest(const CPoint& where, const CButtonState& buttons)
{
    return CAnimKnob::hitTest(where, buttons) && hits(where);
}

float CBoutonRotatif::spanFor(bool fine) const
{
    return fine ? kPixelSpan * fineFactor_ : kPixelSpan;
}

CMouseEventResult CBoutonRotatif::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!hits(where)) return kMouseEventNotHandled;
    const PressGesture g = PressGesture::of(buttons);
    if (g.learn) return reportLearnPress(*effect_, buttons, getTag());
    fine_ = g.fine;
    dragging_ = false;
    defaultPress_ = false;
    if (g.defaultGesture && (g.plain || g.fine))
    {
        // Reset now, or store the start-up value once the button is let go; no drag either way.
        defaultPress_ = true;
        if (g.plain)
        {
            setValue(clamp01(effect_->getParameterDefault(getTag())));
            valueChanged();
        }
        return kMouseEventHandled;
    }
    dragging_ = true;
    effect_->setMouseState(buttons, getTag());
    startValue_ = getValue();
    valuePerPixel_ = 1.0f / spanFor(g.fine);
    startButtons_ = buttons;
    lastPoint_ = CPoint(-1, -1);
    startPoint_ = where;
    invalid();
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatif::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!anyMouseButton(buttons) || !dragging_) return kMouseEventHandled;
    const PressGesture g = PressGesture::of(buttons);
    fine_ = g.fine;
    effect_->setMouseState(buttons, getTag());
    if (where == lastPoint_)
    {
        if (buttons.getButtonState() != CButtonState(startButtons_).getButtonState())
            valueChanged();
        return kMouseEventHandled;
    }
    lastPoint_ = where;
    const float d = std::trunc((where.x - startPoint_.x) + (startPoint_.y - where.y));
    if (buttons != CButtonState(startButtons_))
    {
        // Go on at the new speed from where the value is now.
        const float perPixel = 1.0f / spanFor(g.fine);
        startValue_ += (valuePerPixel_ - perPixel) * d;
        valuePerPixel_ = perPixel;
        startButtons_ = buttons;
    }
    float value = startValue_ + d * valuePerPixel_;
    if (stepCount_ > 0 && !g.fine)
        value = stepCount_ > 1 ? std::trunc((stepCount_ - 1) * value) / (stepCount_ - 1) : 0.0f;
    setValue(value);
    bounceValue();
    valueChanged();
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatif::onMouseUp(CPoint&, const CButtonState&)
{
    if (defaultPress_)
    {
        defaultPress_ = false;
        if (fine_) effect_->setInitSetting(getTag(), getValue());
        return kMouseEventHandled;
    }
    if (!dragging_) return kMouseEventHandled;
    dragging_ = false;
    effect_->setMouseState(0, getTag());
    if (isDirty()) invalid();
    endEdit();
    return kMouseEventHandled;
}

bool CBoutonRotatif::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                             const CButtonState& buttons)
{
    if (anyMouseButton(buttons)) effect_->setMouseState(buttons, getTag());
    float step = effect_->getWheelIncrement() * distance;
    if (buttons & kShift) step /= fineFactor_;
    stepValue(step);
    return true;
}

int32_t CBoutonRotatif::onKeyDown(VstKeyCode&)
{
    return -1;
}

void CBoutonRotatif::updateValue(int32_t, float value)
{
    setValue(clamp01(value));
    setDirty(true);
    invalid();
}

void CBoutonRotatif::selectLook(int32_t, int32_t look)
{
    if ((look == 0 || look == 1) && looks_[look]) setBackground(looks_[look].get());
    setDirty(true);
    invalid();
}

void CBoutonRotatif::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
}

int32_t CBoutonRotatif::findTagAt(int32_t x, int32_t y)
{
    return shown_.isShown() && mouseArea_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CBoutonRotatif::getLookBitmap()
{
    return getBackground();
}

int32_t CBoutonRotatif::getReceiverTag()
{
    return getTag();
}

void CBoutonRotatif::getGeometryAt(int32_t, int32_t x, int32_t y, int32_t& centreX,
                                   int32_t& centreY, int32_t& halfWidth, int32_t& halfHeight)
{
    if (!mouseArea_.pointInside(CPoint(x, y)))
    {
        centreX = centreY = halfWidth = halfHeight = -1;
        return;
    }
    centreX = centreX_;
    centreY = centreY_;
    halfWidth = halfWidth_;
    halfHeight = halfHeight_;
}

CView* CBoutonRotatif::newCopy() const
{
    return new CBoutonRotatif(*this);
}
