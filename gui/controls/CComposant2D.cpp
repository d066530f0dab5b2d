#include "gui/controls/CComposant2D.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/PressGesture.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"

namespace
{
constexpr CColor kOpaqueWhite{255, 255, 255, 255};

float clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// (v - origin) / travel, 0 on a pad with no travel.
float along(double v, int32_t origin, int32_t travel)
{
    return travel > 0 ? clamp01(static_cast<float>((v - origin) / travel)) : 0.0f;
}

// printf "%.2f" whatever the process locale.
void appendFixed2(std::string& out, float v)
{
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2);
    out.append(digits, r.ptr);
}

// Text centred on a rectangle; the rectangle grows about its centre to the text's width, so a
// label wider than its place is not cut.
void drawCentred(CDrawContext* context, const std::string& text, CRect rect)
{
    const CCoord grow = (context->getStringWidth(text) + 2 - rect.getWidth()) / 2;
    if (grow > 0)
    {
        rect.left -= std::ceil(grow);
        rect.right += std::ceil(grow);
    }
    context->drawString(text, rect);
}

bool inBand(const CRect& band, CCoord x, CCoord y)
{
    return band.left <= x && x < band.right && band.top < y && y <= band.bottom;
}
} // namespace

CComposant2D::CComposant2D(const CRect& rect, IControlListener* listener, int32_t tag,
                           CInterfaceEffetVst* effect, CBitmap* background, CBitmap* secondBitmap,
                           int32_t pointCapacity)
    : CControl(rect, listener, tag, background), effect_(effect),
      left_(static_cast<int32_t>(rect.left)), top_(static_cast<int32_t>(rect.top)),
      backgroundWidth_(background ? static_cast<int32_t>(background->getWidth()) : 0),
      backgroundHeight_(background ? getRoundedHeight(*background) : 0),
      capacity_(std::max(pointCapacity, 0)), secondBitmap_(secondBitmap)
{
    if (backgroundWidth_ == 0) backgroundWidth_ = 1;
    points_.reserve(static_cast<size_t>(capacity_));
}

void CComposant2D::resizeTrajectory(Point& p) const
{
    const size_t n = trajectoriesOn_ ? static_cast<size_t>(trajectoryLength_) : 0;
    p.xs.assign(n, 0.0f);
    p.ys.assign(n, 0.0f);
    p.count = 0;
    p.writeIndex = 0;
}

void CComposant2D::addPoint(CBitmap* alternateBitmap, CBitmap* normalBitmap, int32_t xTag,
                            int32_t yTag, int32_t frameTag, int32_t frameCount, int32_t invertFrame,
                            int32_t width, int32_t height, int32_t movable, int32_t xRange)
{
    if (getPointCount() >= capacity_ - 1) return;
    Point p;
    p.alternateBitmap.reset(alternateBitmap);
    p.normalBitmap.reset(normalBitmap);
    p.movable = movable != 0;
    p.xTag = xTag;
    p.yTag = yTag;
    p.frameTag = frameTag;
    p.frameCount = std::max(frameCount, 1);
    p.frameHeight = normalBitmap ? getRoundedHeight(*normalBitmap) / p.frameCount : 0;
    p.invertFrame = invertFrame != 0;
    p.width = width;
    p.height = height;
    p.xRange = xRange == 1 || xRange == 2 ? xRange : 0;
    resizeTrajectory(p);
    const Geometry g = geometryOf(p);
    largestHalfWidth_ = std::max(largestHalfWidth_, g.halfWidth);
    largestHalfFrameHeight_ = std::max(largestHalfFrameHeight_, g.frameHeight / 2);
    points_.push_back(std::move(p));
}

CComposant2D::Geometry CComposant2D::geometryOf(const Point& p) const
{
    Geometry g{};
    g.bitmapWidth = p.normalBitmap ? static_cast<int32_t>(p.normalBitmap->getWidth()) : 0;
    g.frameHeight = p.frameHeight;
    g.halfWidth = p.width != 0 ? p.width / 2 : g.bitmapWidth / 2;
    g.halfHeight = p.height != 0 ? p.height / 2 : g.frameHeight / 2;
    const int32_t halfBitmap = g.bitmapWidth / 2;
    g.travelX = (p.xRange == 0 ? backgroundWidth_ : backgroundWidth_ / 2) - 2 * halfBitmap;
    g.x0 = p.xRange == 0 ? halfBitmap : p.xRange == 1 ? 0 : backgroundWidth_ / 2;
    g.travelY = backgroundHeight_ - 2 * (g.frameHeight / 2);
    g.y0 = p.xRange == 0 ? g.frameHeight / 2 : 0;
    return g;
}

void CComposant2D::valuesOf(const Point& p, float& x, float& yDown) const
{
    x = clamp01(effect_->getParameter(p.xTag));
    yDown = clamp01(1.0f - clamp01(effect_->getParameter(p.yTag)));
}

void CComposant2D::pointerValues(const Point& p, const CPoint& pointer, float& x,
                                 float& yDown) const
{
    const Geometry g = geometryOf(p);
    x = along(pointer.x, g.x0, g.travelX);
    yDown = along(pointer.y, g.y0, g.travelY);
}

CRect CComposant2D::hitRectOf(const Point& p) const
{
    const Geometry g = geometryOf(p);
    float x, y;
    valuesOf(p, x, y);
    const float cx = static_cast<float>(g.travelX) * x + static_cast<float>(g.x0);
    const float cy = static_cast<float>(g.travelY) * y + static_cast<float>(g.y0);
    return CRect(std::trunc(cx - g.halfWidth), std::trunc(cy - g.halfHeight),
                 std::trunc(cx + g.halfWidth), std::trunc(cy + g.halfHeight));
}

CRect CComposant2D::drawRectOf(const Point& p) const
{
    const Geometry g = geometryOf(p);
    float x, y;
    valuesOf(p, x, y);
    const float cx = static_cast<float>(g.travelX) * x + static_cast<float>(g.x0);
    const float cy = static_cast<float>(g.travelY) * y + static_cast<float>(g.y0);
    const int32_t hw = g.bitmapWidth / 2;
    const int32_t hh = g.frameHeight / 2;
    return CRect(std::trunc(cx - hw), std::trunc(cy - hh), std::trunc(cx + hw),
                 std::trunc(cy + hh));
}

void CComposant2D::setPointVisible(int32_t xTag, int32_t yTag, int32_t visible)
{
    for (Point& p : points_)
    {
        if (p.xTag != xTag || p.yTag != yTag) continue;
        p.visible = visible != 0;
        setDirty(true);
    }
}

void CComposant2D::setPointAlternateLook(int32_t index, int32_t on)
{
    if (index < 0 || index >= getPointCount()) return;
    Point& p = points_[static_cast<size_t>(index)];
    if (p.alternateLook == (on != 0)) return;
    p.alternateLook = on != 0;
    setDirty(true);
    invalid();
}

void CComposant2D::setPointNumbering(int32_t on, int32_t firstNumbered)
{
    numberingOn_ = on != 0;
    firstNumbered_ = firstNumbered;
}

void CComposant2D::setReferencePoints(int32_t on, float x1, float y1, float x2, float y2, float x3,
                                      float y3)
{
    referenceLinesOn_ = on != 0;
    const float xs[] = {x1, x2, x3};
    const float ys[] = {y1, y2, y3};
    for (int k = 0; k < 3; ++k)
    {
        referenceX_[k] = finiteOr0(xs[k]);
        referenceY_[k] = 1.0f - finiteOr0(ys[k]);
    }
}

void CComposant2D::setTrajectoryLength(int32_t n)
{
    if (n < 1) n = -1;
    if (n == trajectoryLength_) return;
    trajectoryLength_ = n;
    trajectoriesOn_ = n > 0;
    for (Point& p : points_) resizeTrajectory(p);
    clipboardX_.assign(trajectoriesOn_ ? static_cast<size_t>(n) : 0, 0.0f);
    clipboardY_.assign(clipboardX_.size(), 0.0f);
    clipboardCount_ = 0;
}

void CComposant2D::setTrajectory(int32_t index, const float* xs, const float* ys, int32_t count)
{
    if (index < 0 || index >= getPointCount() || !trajectoriesOn_) return;
    Point& p = points_[static_cast<size_t>(index)];
    count = std::clamp(count, 0, trajectoryLength_);
    if (count > 0 && (!xs || !ys)) return;
    std::transform(xs, xs + count, p.xs.begin(), finiteOr0);
    std::transform(ys, ys + count, p.ys.begin(), finiteOr0);
    p.count = count;
}

int32_t CComposant2D::getTrajectoryCount(int32_t index) const
{
    return index >= 0 && index < getPointCount() ? points_[static_cast<size_t>(index)].count : 0;
}

const float* CComposant2D::getTrajectoryX(int32_t index) const
{
    return index >= 0 && index < getPointCount() ? points_[static_cast<size_t>(index)].xs.data()
                                                 : nullptr;
}

const float* CComposant2D::getTrajectoryY(int32_t index) const
{
    return index >= 0 && index < getPointCount() ? points_[static_cast<size_t>(index)].ys.data()
                                                 : nullptr;
}

void CComposant2D::setTrajectoryStart(int32_t index, float x, float y)
{
    if (index < 0 || index >= getPointCount()) return;
    Point& p = points_[static_cast<size_t>(index)];
    p.startX = finiteOr0(x);
    p.startY = finiteOr0(y);
}

std::string CComposant2D::valueLabel(int32_t index)
{
    const auto at = std::find(selection_.begin(), selection_.end(), index);
    if (!numberingOn_ || at == selection_.end()) return {};
    float x, y;
    valuesOf(points_[static_cast<size_t>(index)], x, y);
    std::string text = std::to_string(index - firstNumbered_ + 1) + " [";
    appendFixed2(text, x);
    text += ' ';
    appendFixed2(text, y);
    text += ']';
    return text;
}

void CComposant2D::draw(CDrawContext* context)
{
    if (CBitmap* background = getBackground())
        background->draw(context, getViewSize(), CPoint(), 1.0f);
    if (points_.empty())
    {
        setDirty(false);
        return;
    }
    if (rubberBandOn_)
    {
        context->saveGlobalState();
        context->setFrameColor(kOpaqueWhite);
        CRect band = rubberBand_;
        band.normalize();
        context->drawRect(band, kDrawStroked);
        context->restoreGlobalState();
    }
    for (int32_t i = 0; i < getPointCount(); ++i)
    {
        Point& p = points_[static_cast<size_t>(i)];
        if (!p.visible) continue;
        const Geometry g = geometryOf(p);
        CBitmap* bitmap = p.alternateLook ? p.alternateBitmap.get() : p.normalBitmap.get();
        if (trajectoriesOn_ && trajectoriesShown_)
        {
            for (int32_t j = 0; j < p.count; ++j)
            {
                const size_t s = static_cast<size_t>(j);
                context->drawPoint(CPoint(left_ + g.x0 + g.travelX * (p.startX + p.xs[s]),
                                          top_ + g.y0 + g.travelY * (1.0f - (p.startY + p.ys[s]))),
                                   kOpaqueWhite);
            }
        }
        CRect drawRect = drawRectOf(p);
        drawRect.offset(left_, top_);
        if (bitmap)
        {
            int32_t frame = 0;
            if (p.frameTag >= 0)
            {
                float f = clamp01(effect_->getParameter(p.frameTag));
                if (p.invertFrame) f = 1.0f - f;
                frame = static_cast<int32_t>(static_cast<float>(p.frameCount - 1) * f);
            }
            bitmap->draw(context, drawRect, CPoint(0, frame * g.frameHeight), 1.0f);
        }
        float x, y;
        valuesOf(p, x, y);
        if (referenceLinesOn_)
        {
            const CPoint centre(
                left_ + std::trunc(g.travelX * x + g.bitmapWidth / 2),
                top_ + std::trunc(static_cast<float>(g.travelY) * y + g.frameHeight / 2));
            for (int k = 0; k < 3; ++k)
            {
                const CPoint corner(
                    left_ + std::trunc(g.travelX * referenceX_[k] + g.bitmapWidth / 2),
                    top_ + std::trunc(g.travelY * referenceY_[k] + g.frameHeight / 2));
                context->drawLine(centre, corner);
            }
        }
        if (numberingOn_ && i >= firstNumbered_)
        {
            CRect numberRect = drawRect;
            numberRect.offset(0, -largestHalfFrameHeight_);
            drawCentred(context, std::to_string(i - firstNumbered_ + 1), numberRect);
        }
        const auto at = std::find(selection_.begin(), selection_.end(), i);
        if (numberingOn_ && at != selection_.end())
        {
            const auto c = static_cast<int32_t>(at - selection_.begin());
            const int32_t dy = c * 2 * largestHalfWidth_;
            drawCentred(context, valueLabel(i),
                        CRect(left_ + 35, top_ + 10 + dy, left_ + 55, top_ + 30 + dy));
        }
    }
    setDirty(false);
}

void CComposant2D::startDrag(int32_t index, const CPoint& pointer)
{
    Point& p = points_[static_cast<size_t>(index)];
    float x, y, px, py;
    valuesOf(p, x, y);
    pointerValues(p, pointer, px, py);
    if (recordingRequested_ && trajectoriesOn_)
    {
        recording_ = true;
        p.writeIndex = 0;
        p.lastDx = p.lastDy = 0;
        p.startX = x;
        p.startY = 1.0f - y;
    }
    p.grabX = x - px;
    p.grabY = y - py;
}

CMouseEventResult CComposant2D::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (PressGesture::of(buttons).learn) return reportLearnPress(*effect_, buttons, getTag());
    pressPoint_ = CPoint(where.x - left_, where.y - top_);
    lastProcessed_ = CPoint(-1, -1);
    recordingRequested_ = buttons.getButtonState() == kRButton;
    recording_ = false;
    effect_->setMouseState(buttons, getTag());

    if ((buttons & kControl) && buttons.isLeftButton())
    {
        for (const Point& p : points_)
        {
            if (!p.movable || !p.visible) continue;
            effect_->setParameterAutomated(p.xTag, 0.5f);
            effect_->setParameterAutomated(p.yTag, 0.5f);
        }
        setDirty(true);
        lastPicked_ = -1;
        selection_.clear();
        return kMouseEventHandled;
    }
    if (buttons.isDoubleClick() && motionMode_ && !lastSelection_.empty())
    {
        for (const int32_t i : lastSelection_)
        {
            Point& p = points_[static_cast<size_t>(i)];
            std::fill(p.xs.begin(), p.xs.end(), 0.0f);
            std::fill(p.ys.begin(), p.ys.end(), 0.0f);
            p.count = 0;
            handOver(p);
        }
        recordingRequested_ = false;
        setDirty(true);
        return kMouseEventHandled;
    }

    if (!selection_.empty())
    {
        for (const int32_t i : selection_) startDrag(i, pressPoint_);
    }
    else if (buttons.getButtonState() != 0)
    {
        // Repeated presses on stacked points cycle through them.
        int32_t picked = -1;
        for (int32_t i = 0; i < getPointCount(); ++i)
        {
            const Point& p = points_[static_cast<size_t>(i)];
            if (!p.movable || !p.visible) continue;
            const CRect hit = hitRectOf(p);
            const bool hits = hit.left <= pressPoint_.x && pressPoint_.x < hit.right &&
                              hit.top < pressPoint_.y && pressPoint_.y <= hit.bottom;
            if (!hits) continue;
            if (picked < 0 || (picked <= lastPicked_ && i > lastPicked_)) picked = i;
        }
        if (picked >= 0)
        {
            selection_.assign(1, picked);
            lastPicked_ = picked;
            startDrag(picked, pressPoint_);
        }
    }
    if (selection_.empty())
    {
        rubberBand_ = CRect(where.x, where.y, where.x, where.y);
        rubberBandOn_ = true;
    }
    invalid();
    if (!selection_.empty() && !editing_)
    {
        editing_ = true;
        beginEdit();
    }
    return onMouseMoved(where, buttons);
}

void CComposant2D::moveSelection(const CPoint& pointer, const CPoint& where)
{
    for (const int32_t i : selection_)
    {
        Point& p = points_[static_cast<size_t>(i)];
        float x, y;
        pointerValues(p, pointer, x, y);
        x = clamp01(x + p.grabX);
        y = clamp01(y + p.grabY);
        if (recording_)
        {
            if (p.xs.empty()) continue;
            const float dx = x - (p.startX + p.lastDx);
            const float dy = (1.0f - y) - (p.startY + p.lastDy);
            if (dx * dx + dy * dy <= kSampleDistanceSquared) continue;
            const size_t s = static_cast<size_t>(p.writeIndex);
            p.xs[s] = p.lastDx = x - p.startX;
            p.ys[s] = p.lastDy = (1.0f - y) - p.startY;
            p.writeIndex = std::min(p.writeIndex + 1, trajectoryLength_ - 1);
            p.count = p.writeIndex;
        }
        else
        {
            p.startX = x;
            p.startY = 1.0f - y;
            effect_->setParameterAutomated(p.xTag, x);
            effect_->setParameterAutomated(p.yTag, 1.0f - y);
        }
    }
    if (selection_.empty() && rubberBandOn_)
    {
        rubberBand_.right = where.x;
        rubberBand_.bottom = where.y;
    }
    setDirty(true);
}

CMouseEventResult CComposant2D::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons.getButtonState() == 0) return kMouseEventHandled;
    const CPoint pointer(where.x - left_, where.y - top_);
    if (pointer != lastProcessed_)
    {
        moveSelection(pointer, where);
        lastProcessed_ = pointer;
        pressPoint_ = pointer;
    }
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

void CComposant2D::handOver(Point& p)
{
    effect_->setPadTrajectory(p.xTag, p.xs.data(), p.count);
    effect_->setPadTrajectory(p.yTag, p.ys.data(), p.count);
}

void CComposant2D::borrowFocus(CFrame* frame)
{
    if (!frame) return;
    if (!holdsFocus_) savedFocus_.reset(frame->getFocusView());
    setWantsFocus(true);
    holdsFocus_ = frame->setFocusView(this);
    if (!holdsFocus_) savedFocus_.reset(nullptr);
}

void CComposant2D::giveFocusBack()
{
    if (!holdsFocus_) return;
    holdsFocus_ = false;
    SharedPointer<CView> saved = std::move(savedFocus_);
    savedFocus_.reset(nullptr);
    CFrame* frame = getFrame();
    // Only while the pad still has the focus; a view that left the frame is refused by it.
    if (frame && frame->getFocusView() == this)
        if (!frame->setFocusView(saved.get())) frame->setFocusView(nullptr);
}

CMouseEventResult CComposant2D::onMouseUp(CPoint& where, const CButtonState&)
{
    if (recordingRequested_ && motionMode_ && trajectoriesOn_)
    {
        for (const int32_t i : selection_) handOver(points_[static_cast<size_t>(i)]);
    }
    if (rubberBandOn_)
    {
        CRect band = rubberBand_;
        band.normalize();
        selection_.clear();
        for (int32_t i = std::max(firstNumbered_, 0); i < getPointCount(); ++i)
        {
            const Point& p = points_[static_cast<size_t>(i)];
            if (!p.visible) continue;
            const CRect hit = hitRectOf(p);
            if (inBand(band, left_ + (hit.left + hit.right) / 2, top_ + (hit.top + hit.bottom) / 2))
                selection_.push_back(i);
        }
        borrowFocus(getFrame());
        rubberBand_ = CRect(where.x, where.y, where.x, where.y);
        rubberBandOn_ = false;
        setDirty(true);
    }
    else
    {
        giveFocusBack();
        lastSelection_ = selection_;
        selection_.clear();
    }
    effect_->setMouseState(0, getTag());
    recordingRequested_ = false;
    recording_ = false;
    if (isDirty()) invalid();
    if (editing_)
    {
        editing_ = false;
        endEdit();
    }
    return kMouseEventHandled;
}

int32_t CComposant2D::onKeyDown(VstKeyCode& key)
{
    if (backgroundWidth_ <= 0 || backgroundHeight_ <= 0 || selection_.empty() || !motionMode_)
        return -1;
    const bool horizontal = key.virt == VKEY_LEFT || key.virt == VKEY_RIGHT;
    const bool vertical = key.virt == VKEY_UP || key.virt == VKEY_DOWN;
    if (horizontal || vertical)
    {
        float step = horizontal ? 1.0f / static_cast<float>(backgroundWidth_)
                                : 1.0f / static_cast<float>(backgroundHeight_);
        if (key.virt == VKEY_LEFT || key.virt == VKEY_DOWN) step = -step;
        beginEdit();
        for (const int32_t i : selection_)
        {
            const Point& p = points_[static_cast<size_t>(i)];
            const int32_t tag = horizontal ? p.xTag : p.yTag;
            effect_->setParameterAutomated(tag, clamp01(effect_->getParameter(tag) + step));
        }
        endEdit();
        invalid();
        return 1;
    }
    const bool commandKey = key.modifier == MODIFIER_COMMAND || key.modifier == MODIFIER_CONTROL;
    if (!commandKey || !trajectoriesOn_) return -1;
    if (key.character == 'C' || key.character == 'c')
    {
        const Point& first = points_[static_cast<size_t>(selection_.front())];
        std::copy(first.xs.begin(), first.xs.end(), clipboardX_.begin());
        std::copy(first.ys.begin(), first.ys.end(), clipboardY_.begin());
        clipboardCount_ = first.count;
    }
    else if ((key.character == 'V' || key.character == 'v') && clipboardCount_ > 0)
    {
        for (const int32_t i : selection_)
        {
            Point& p = points_[static_cast<size_t>(i)];
            std::copy(clipboardX_.begin(), clipboardX_.end(), p.xs.begin());
            std::copy(clipboardY_.begin(), clipboardY_.end(), p.ys.begin());
            p.count = clipboardCount_;
            handOver(p);
        }
        invalid();
    }
    return -1;
}

void CComposant2D::updateValue(int32_t, float)
{
    setDirty(true);
    invalid();
}

int32_t CComposant2D::getReceiverTag()
{
    return getTag();
}

CView* CComposant2D::newCopy() const
{
    return new CComposant2D(*this);
}
