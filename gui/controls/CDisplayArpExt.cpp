#include "gui/controls/CDisplayArpExt.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CDrawContext.h"

namespace
{
// The steps are drawn in one light blue that stands apart from the panel's amber: the dimmed
// steps and the playing one differ by their opacity alone.
constexpr uint8_t kStepRed = 198, kStepGreen = 241, kStepBlue = 255;
constexpr CColor stepColour(uint8_t alpha)
{
    return {kStepRed, kStepGreen, kStepBlue, alpha};
}
constexpr CColor kActiveLine = stepColour(255);
constexpr CColor kActiveFill = stepColour(125);
constexpr CColor kDimmedLine = stepColour(125);
constexpr CColor kDimmedFill = stepColour(50);
constexpr CColor kCurrentFill = stepColour(200);

float clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

CDisplayArpExt::CDisplayArpExt(const CRect& rect, IControlListener* listener, int32_t tag,
                               CBitmap* background, CInterfaceEffetVst*)
    : CControl(rect, listener, tag, background),
      areaWidth_(background ? static_cast<int32_t>(background->getWidth()) : 0),
      areaHeight_(background ? getRoundedHeight(*background) : 0),
      left_(static_cast<int32_t>(rect.left)), top_(static_cast<int32_t>(rect.top))
{
}

bool CDisplayArpExt::usable() const
{
    return !values_.empty() && areaWidth_ > 0 && areaHeight_ > 0;
}

void CDisplayArpExt::setStepCount(int32_t n)
{
    n = std::max(n, 0);
    if (n == getStepCount()) return;
    values_.assign(static_cast<size_t>(n), 0.0f);
    // The mark never points past the new row.
    if (currentStep_ >= n) currentStep_ = 0;
    cellWidth_ = n > 0 ? static_cast<float>(areaWidth_) / static_cast<float>(n) : 0.0f;
    valuesValid_ = true;
}

void CDisplayArpExt::setValues(const float* values, int32_t n)
{
    if (values_.empty()) return;
    if (values && n >= 0 && n <= getStepCount())
    {
        std::transform(values, values + n, values_.begin(), clamp01);
        valuesValid_ = true;
    }
    redraw();
}

void CDisplayArpExt::setCurrentStep(int32_t step)
{
    if (step == currentStep_ || step < 0 || step >= getStepCount()) return;
    currentStep_ = step;
    setDirty(true);
}

void CDisplayArpExt::setActiveSteps(int32_t n)
{
    if (n <= getStepCount()) activeSteps_ = n;
    redraw();
}

void CDisplayArpExt::redraw()
{
    setDirty(true);
    invalid();
}

int32_t CDisplayArpExt::cellLeft(int32_t i) const
{
    return left_ + static_cast<int32_t>(static_cast<float>(i) * cellWidth_);
}

int32_t CDisplayArpExt::stepAt(CCoord x) const
{
    const float position = static_cast<float>(x - left_) / cellWidth_;
    if (!(position >= 0)) return 0;
    return std::min(static_cast<int32_t>(std::min(position, 1e6f)), getStepCount() - 1);
}

float CDisplayArpExt::barValueAt(CCoord y) const
{
    return 1.0f - clamp01(static_cast<float>((y - top_) / areaHeight_));
}

void CDisplayArpExt::drawStep(CDrawContext* context, int32_t i) const
{
    const CCoord right = cellLeft(i + 1);
    const CCoord bottom = top_ + areaHeight_;
    const float v = values_[static_cast<size_t>(i)];
    if (mode_ == kOnOff)
    {
        context->drawRect(CRect(cellLeft(i), top_, right, bottom),
                          v != 0.0f ? kDrawFilledAndStroked : kDrawStroked);
        return;
    }
    const auto barTop = static_cast<int32_t>((1.0f - v) * static_cast<float>(areaHeight_) +
                                             static_cast<float>(top_));
    if (barTop < bottom)
        context->drawRect(CRect(cellLeft(i), barTop, right, bottom), kDrawFilledAndStroked);
}

void CDisplayArpExt::draw(CDrawContext* context)
{
    if (!valuesValid_ || !usable())
    {
        setDirty(false);
        return;
    }
    const int32_t n = getStepCount();
    const CCoord bottom = top_ + areaHeight_;
    // Lines stay inside the strip: the last row and column of pixels belong to it.
    const CCoord lastRow = bottom - 1;
    const CCoord stripRight = cellLeft(n);
    context->saveGlobalState();
    context->setLineWidth(1);
    context->setFrameColor(kActiveLine);
    context->setFillColor(kActiveFill);
    context->drawRect(CRect(left_, top_, stripRight, bottom), kDrawStroked);
    for (int32_t i = 0; i < n; ++i)
    {
        if (i == activeSteps_)
        {
            context->setFrameColor(kDimmedLine);
            context->setFillColor(kDimmedFill);
        }
        context->drawLine(CPoint(cellLeft(i), top_), CPoint(cellLeft(i), lastRow));
        drawStep(context, i);
    }
    context->setFillColor(kCurrentFill);
    drawStep(context, currentStep_);
    context->drawLine(CPoint(stripRight - 1, top_), CPoint(stripRight - 1, lastRow));
    context->restoreGlobalState();
    setDirty(false);
}

void CDisplayArpExt::edit(const CPoint& where, bool press)
{
    const int32_t i = stepAt(where.x);
    float& v = values_[static_cast<size_t>(i)];
    if (mode_ == kOnOff)
    {
        // A press toggles its step; a drag gives the steps it reaches the same state, so the
        // outcome never depends on how many move events arrive.
        if (press)
            v = paintValue_ = v == 0.0f ? 1.0f : 0.0f;
        else if (i != lastEdited_)
            v = paintValue_;
    }
    else
    {
        v = barValueAt(where.y);
    }
    lastEdited_ = i;
}

CMouseEventResult CDisplayArpExt::onMouseDown(CPoint& where, const CButtonState&)
{
    if (!usable()) return kMouseEventNotHandled;
    dragging_ = true;
    edit(where, true);
    lastX_ = where.x;
    lastY_ = where.y;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CDisplayArpExt::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (!dragging_ || !usable()) return kMouseEventHandled;
    edit(where, false);
    setDirty(true);
    invalid();
    lastX_ = where.x;
    lastY_ = where.y;
    return kMouseEventHandled;
}

CMouseEventResult CDisplayArpExt::onMouseUp(CPoint&, const CButtonState&)
{
    if (!dragging_) return kMouseEventHandled;
    dragging_ = false;
    lastEdited_ = -1;
    valueChanged();
    return kMouseEventHandled;
}

CView* CDisplayArpExt::newCopy() const
{
    return new CDisplayArpExt(*this);
}
