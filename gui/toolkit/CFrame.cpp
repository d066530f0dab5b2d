#include "gui/toolkit/CFrame.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "gui/toolkit/CDrawContext.h"

namespace
{
int32_t pixels(CCoord c)
{
    return c >= 1 && c < 32768 ? static_cast<int32_t>(c) : 1;
}
} // namespace

CFrame::CFrame(const CRect& size)
    : CViewContainer(CRect(0, 0, size.getWidth(), size.getHeight())),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(size.getWidth()),
                                          pixels(size.getHeight())))
{
    CView::setFrame(this);
    setBackgroundColor(kGreyCColor);
    invalidArea_ = size_;
}

CFrame::~CFrame()
{
    setFocusView(nullptr);
    releaseAll();
    cairo_surface_destroy(surface_);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    mouseLocation_ = where;
    // Observers may unregister themselves (or others) while they are told.
    for (IMouseObserver* o : std::vector<IMouseObserver*>(mouseObservers_))
    {
        if (std::find(mouseObservers_.begin(), mouseObservers_.end(), o) == mouseObservers_.end())
            continue;
        if (o->onFrameMouseDown(this, where, buttons))
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A press may come without a move before it; the view under it counts as entered first.
    if (!pressed_) updateMouseOver(where, buttons);
    pressed_ = true;
    const CMouseEventResult result = CViewContainer::onMouseDown(where, buttons);
    if (result != kMouseEventHandled) pressed_ = false;
    return result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    mouseLocation_ = where;
    const bool wasPressed = pressed_;
    pressed_ = false;
    const CMouseEventResult result =
        wasPressed ? CViewContainer::onMouseUp(where, buttons) : kMouseEventNotHandled;
    updateMouseOver(where, buttons);
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    mouseLocation_ = where;
    if (pressed_) return CViewContainer::onMouseMoved(where, buttons);
    updateMouseOver(where, buttons);
    CView* v = mouseOverView_;
    if (!v) return kMouseEventNotHandled;
    SharedPointer<CView> hold(v);
    CPoint p = v->frameToParent(where);
    return v->onMouseMoved(p, buttons);
}

void CFrame::onMouseLeftFrame(const CButtonState& buttons)
{
    if (!mouseOverView_ || pressed_) return;
    SharedPointer<CView> old(mouseOverView_);
    mouseOverView_ = nullptr;
    CPoint p = old->frameToParent(mouseLocation_);
    old->onMouseExited(p, buttons);
}

void CFrame::updateMouseOver(const CPoint& where, const CButtonState& buttons)
{
    CView* now = findMouseView(where);
    if (now == mouseOverView_) return;
    if (mouseOverView_)
    {
        SharedPointer<CView> old(mouseOverView_);
        mouseOverView_ = nullptr;
        CPoint p = old->frameToParent(where);
        old->onMouseExited(p, buttons);
    }
    // The exit handler may have changed the views; ask again.
    now = findMouseView(where);
    mouseOverView_ = now;
    if (now)
    {
        SharedPointer<CView> hold(now);
        CPoint p = now->frameToParent(where);
        now->onMouseEntered(p, buttons);
    }
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
    mouseLocation_ = where;
    if (!std::isfinite(distance)) return false;
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::routeKey(VstKeyCode& key, int32_t (CView::*handler)(VstKeyCode&))
{
    // A handler may remove its view; the held view then has no parent and the walk ends.
    for (CView* v = focusView_; v && v != this; v = v->getParentView())
    {
        SharedPointer<CView> hold(v);
        if ((v->*handler)(key) != -1) return 1;
    }
    return -1;
}

int32_t CFrame::onKeyDown(VstKeyCode& key)
{
    return routeKey(key, &CView::onKeyDown);
}

int32_t CFrame::onKeyUp(VstKeyCode& key)
{
    return routeKey(key, &CView::onKeyUp);
}

bool CFrame::setFocusView(CView* view)
{
    if (view == focusView_) return true;
    if (view && (view->getFrame() != this || view == this)) return false;
    CView* old = focusView_;
    focusView_ = view;
    if (old) old->looseFocus();
    // The old view may have moved the focus on while losing it.
    if (view && focusView_ == view) view->takeFocus();
    return true;
}

void CFrame::setDirty(bool state)
{
    CView::setDirty(state);
    if (state) invalidArea_ = size_;
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r = rect;
    r.normalize();
    r.bound(size_);
    invalidArea_.unite(r);
}

void CFrame::invalidChildRect(const CRect& rect)
{
    invalidRect(rect);
}

bool CFrame::update(CRect* drawnArea)
{
    invalidDirtyViews();
    if (drawnArea) *drawnArea = invalidArea_;
    if (invalidArea_.isEmpty()) return false;
    const CRect area = invalidArea_;
    invalidArea_ = CRect();
    auto context = makeOwned<CDrawContext>(surface_);
    context->setClipRect(area);
    drawRect(context.get(), area);
    cairo_surface_flush(surface_);
    return true;
}

void CFrame::render()
{
    setDirty(true);
    update();
}

CColor CFrame::getPixel(int32_t x, int32_t y) const
{
    const int32_t w = cairo_image_surface_get_width(surface_);
    const int32_t h = cairo_image_surface_get_height(surface_);
    if (x < 0 || y < 0 || x >= w || y >= h) return kTransparentCColor;
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t argb = 0;
    std::memcpy(&argb, row + 4 * x, 4);
    const uint32_t a = argb >> 24;
    auto channel = [a](uint32_t v) -> uint8_t
    { return a == 0 ? 0 : static_cast<uint8_t>((v * 255 + a / 2) / a); };
    return {channel((argb >> 16) & 255), channel((argb >> 8) & 255), channel(argb & 255),
            static_cast<uint8_t>(a)};
}

bool CFrame::writePng(const std::string& path) const
{
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void CFrame::onViewRemoved(CView* view)
{
    if (focusView_ && focusView_->isSelfOrDescendantOf(view))
    {
        CView* old = focusView_;
        focusView_ = nullptr;
        old->looseFocus();
    }
    if (mouseOverView_ && mouseOverView_->isSelfOrDescendantOf(view)) mouseOverView_ = nullptr;
}

void CFrame::registerMouseObserver(IMouseObserver* observer)
{
    if (!observer) return;
    if (std::find(mouseObservers_.begin(), mouseObservers_.end(), observer) ==
        mouseObservers_.end())
        mouseObservers_.push_back(observer);
}

void CFrame::unregisterMouseObserver(IMouseObserver* observer)
{
    mouseObservers_.erase(std::remove(mouseObservers_.begin(), mouseObservers_.end(), observer),
                          mouseObservers_.end());
}
