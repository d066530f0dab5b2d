#include "gui/controls/CBoutonLineaire.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"
#include "gui/toolkit/CDrawContext.h"

namespace
{
// Whole pixels toward zero; values no screen has (or not a number) are held to a pixel range.
int32_t truncated(double v)
{
    constexpr double kLimit = 1 << 24;
    if (!(v > -kLimit)) return std::isnan(v) ? 0 : -(1 << 24);
    return static_cast<int32_t>(std::trunc(std::min(v, kLimit)));
}

int32_t rounded(double v)
{
    return truncated(v + 0.5);
}

// A place along the travel as a share of it; a travel of 0 pixels or less has only its start.
float share(int32_t pixel, int32_t range)
{
    return range > 0 ? static_cast<float>(pixel) / range : 0.0f;
}
} // namespace

CBoutonLineaire::CBoutonLineaire(const CRect& rect, IControlListener* listener, int32_t tag,
                                 int32_t minPos, int32_t maxPos, CBitmap* handle,
                                 CBitmap* background, const CPoint& offset,
                                 CInterfaceEffetVst* effect, CViewContainer*, float fineFactor,
                                 const CRect& mouseRect, bool horizontal, bool bipolar)
    : CVerticalSlider(rect, listener, tag, minPos, maxPos, handle, background, offset, kBottom),
      effect_(effect), fineFactor_(safeFineFactor(fineFactor)), left_(truncated(rect.left)),
      top_(truncated(rect.top)), offsetX_(truncated(offset.x)), range_(maxPos - minPos),
      minPos_(minPos), horizontal_(horizontal), barMode_(handle == nullptr), bipolar_(bipolar),
      frameRect_(rect)
{
    mouseArea_ = mouseRect;
    mouseArea_.offset(offset.x, offset.y);
    if (barMode_)
    {
        handleWidth_ = truncated(rect.getWidth());
        handleHeight_ = truncated(rect.getHeight());
        barFrame_ = barFill_ = kGreyCColor;
        backgroundFill_ = backgroundFrame_ = kBlackCColor;
    }
    else
    {
        handleWidth_ = truncated(handle->getWidth());
        handleHeight_ = truncated(handle->getHeight());
        barFrame_ = barFill_ = backgroundFill_ = backgroundFrame_ = kWhiteCColor;
    }
    looks_[0].reset(handle);
    setValue(effect_->getParameter(tag));
}

CRect CBoutonLineaire::handleRect() const
{
    const float v = getValue();
    if (horizontal_)
    {
        const int32_t x = truncated(range_ * v) - handleWidth_ / 2 + left_ + offsetX_ + minPos_;
        return CRect(x, top_, x + handleWidth_, top_ + handleHeight_);
    }
    const int32_t x = left_ + offsetX_;
    const int32_t y = truncated((1 - v) * range_) - handleHeight_ / 2 + top_ + minPos_;
    return CRect(x, y, x + handleWidth_, y + handleHeight_);
}

CRect CBoutonLineaire::barRect() const
{
    const float v = getValue();
    const CRect& f = frameRect_;
    if (!horizontal_)
    {
        const int32_t x = left_ + offsetX_;
        return CRect(x, top_ + rounded((1 - v) * range_) + minPos_, x + handleWidth_, f.bottom);
    }
    if (!bipolar_)
    {
        const int32_t x = left_ + offsetX_;
        return CRect(x, f.top, x + rounded(range_ * v) + minPos_, f.bottom);
    }
    if (v > 0.5f)
    {
        const CCoord x = f.left + handleWidth_ / 2;
        return CRect(x, f.top, x + truncated((v - 0.5f) * range_) + minPos_, f.bottom);
    }
    const CCoord right = f.right - handleWidth_ / 2;
    return CRect(right - truncated((0.5f - v) * range_) + minPos_, f.top, right, f.bottom);
}

void CBoutonLineaire::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground()) background->draw(context, frameRect_);
    if (barMode_)
    {
        context->setFillColor(backgroundFill_);
        context->drawRect(frameRect_, kDrawFilled);
        context->setFrameColor(backgroundFrame_);
        context->drawRect(frameRect_, kDrawStroked);
        CRect bar = barRect();
        bar.normalize();
        context->setFillColor(barFill_);
        context->drawRect(bar, kDrawFilled);
        context->setFrameColor(barFrame_);
        context->drawRect(bar, kDrawStroked);
    }
    else if (CBitmap* handle = getHandle())
    {
        handle->draw(context, handleRect());
    }
    setDirty(false);
}

void CBoutonLineaire::notifyIfDirty()
{
    if (isDirty()) valueChanged();
}

CMouseEventResult CBoutonLineaire::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const PressGesture g = PressGesture::of(buttons);
    if (g.learn) return reportLearnPress(*effect_, buttons, getTag());
    fine_ = g.fine;
    dragging_ = false;
    defaultPress_ = g.defaultGesture;
    if (g.defaultGesture && g.plain)
    {
        setValue(std::clamp(effect_->getParameterDefault(getTag()), 0.0f, 1.0f));
        bounceValue();
        valueChanged();
        invalid();
        return kMouseEventHandled;
    }
    effect_->setMouseState(buttons, getTag());
    bool jump = true;
    if (!barMode_ && getHandle()) jump = !handleRect().pointInside(where);
    const int32_t travel = std::max(range_, 0);
    if (horizontal_)
    {
        startPixel_ = truncated(where.x - left_);
        if (jump)
        {
            startPixel_ = std::clamp(startPixel_, 0, travel);
            setValue(share(startPixel_, range_));
            notifyIfDirty();
        }
    }
    else
    {
        startX_ = truncated(where.x - left_);
        if (jump)
        {
            const int32_t pixel = std::clamp(truncated(where.y - top_ - minPos_), 0, travel);
            setValue(1 - share(pixel, range_));
            notifyIfDirty();
            // Moves measure from the pointer's place at the jump, so the first one starts there.
            startPixel_ = pixel + minPos_;
        }
        else
        {
            startPixel_ = truncated(where.y - top_);
        }
    }
    startValue_ = getValue();
    dragging_ = true;
    invalid();
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonLineaire::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!anyMouseButton(buttons)) return kMouseEventNotHandled;
    if (!dragging_) return kMouseEventHandled;
    const PressGesture g = PressGesture::of(buttons);
    fine_ = g.fine;
    effect_->setMouseState(buttons, getTag());
    if (range_ > 0)
    {
        const int32_t d = horizontal_ ? -truncated(where.x - startPixel_ - left_)
                                      : truncated(where.y - startPixel_ - top_);
        setValue(startValue_ - d / (range_ * (g.fine ? fineFactor_ : 1.0f)));
        bounceValue();
        notifyIfDirty();
    }
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonLineaire::onMouseUp(CPoint&, const CButtonState&)
{
    if (!dragging_)
    {
        defaultPress_ = false;
        return kMouseEventHandled;
    }
    dragging_ = false;
    effect_->setMouseState(0, getTag());
    if (isDirty()) invalid();
    endEdit();
    // A Control-Shift drag stores where it ended as the start-up value, once.
    if (defaultPress_ && fine_) effect_->setInitSetting(getTag(), getValue());
    defaultPress_ = false;
    return kMouseEventHandled;
}

bool CBoutonLineaire::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                              const CButtonState& buttons)
{
    if (anyMouseButton(buttons)) effect_->setMouseState(buttons, getTag());
    float step = effect_->getWheelIncrement() * distance;
    if (buttons & kShift) step /= fineFactor_;
    stepValue(step);
    return true;
}

void CBoutonLineaire::updateValue(int32_t, float value)
{
    setValue(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f));
    setDirty(true);
    invalid();
}

void CBoutonLineaire::selectLook(int32_t, int32_t look)
{
    if (look >= 0 && look < 3 && looks_[look]) setHandle(looks_[look].get());
    // A bar has no handle to measure; it keeps its geometry.
    if (CBitmap* handle = getHandle())
    {
        const CBitmap* background = getBackground();
        handleWidth_ = truncated(handle->getWidth());
        handleHeight_ = truncated(handle->getHeight());
        const double extent = horizontal_ ? handle->getWidth() : handle->getHeight();
        const double backgroundExtent =
            background ? (horizontal_ ? background->getWidth() : background->getHeight()) : 0;
        minPos_ = truncated(extent / 2);
        range_ = truncated(backgroundExtent - extent / 2) - minPos_;
    }
    invalid();
    setDirty(true);
}

void CBoutonLineaire::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
}

int32_t CBoutonLineaire::findTagAt(int32_t x, int32_t y)
{
    return mouseArea_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CBoutonLineaire::getLookBitmap()
{
    return getBackground();
}

int32_t CBoutonLineaire::getReceiverTag()
{
    return getTag();
}

CView* CBoutonLineaire::newCopy() const
{
    return new CBoutonLineaire(*this);
}
