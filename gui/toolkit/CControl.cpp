#include "gui/toolkit/CControl.h"

#include <cmath>
#include <limits>

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag),
      lastDrawnValue_(std::numeric_limits<float>::quiet_NaN())
{
    if (background) setBackground(background);
}

CControl::CControl(const CControl& other)
    : CView(other), listener_(other.listener_), tag_(other.tag_), value_(other.value_),
      min_(other.min_), max_(other.max_), default_(other.default_),
      lastDrawnValue_(std::numeric_limits<float>::quiet_NaN())
{
}

CView* CControl::newCopy() const
{
    return new CControl(*this);
}

void CControl::setValue(float value)
{
    value_ = std::isnan(value) ? min_ : value;
}

void CControl::bounceValue()
{
    if (value_ > max_) value_ = max_;
    if (value_ < min_) value_ = min_;
}

void CControl::setTag(int32_t tag)
{
    if (listener_) listener_->controlTagWillChange(this);
    tag_ = tag;
    if (listener_) listener_->controlTagDidChange(this);
}

void CControl::beginEdit()
{
    if (++editing_ == 1 && listener_) listener_->controlBeginEdit(this);
}

void CControl::endEdit()
{
    if (editing_ == 0) return;
    if (--editing_ == 0 && listener_) listener_->controlEndEdit(this);
}

void CControl::valueChanged()
{
    if (listener_) listener_->valueChanged(this);
}

bool CControl::isDirty() const
{
    // A control never drawn is dirty (its last drawn value is not a number).
    return CView::isDirty() || !(value_ == lastDrawnValue_);
}

void CControl::setDirty(bool state)
{
    CView::setDirty(state);
    if (!state) lastDrawnValue_ = value_;
}

bool CControl::checkDefaultValue(const CButtonState& buttons)
{
    if (!buttons.isLeftButton() || buttons.getModifierState() != kControl) return false;
    beginEdit();
    setValue(getDefaultValue());
    valueChanged();
    endEdit();
    invalid();
    return true;
}

void CControl::stepValue(float step)
{
    if (std::isfinite(step)) setValue(getValue() + step);
    bounceValue();
    if (isDirty() && getListener())
    {
        beginEdit();
        valueChanged();
        endEdit();
    }
    if (isDirty()) invalid();
}
