/*
 * Gives every view its base behaviour: it keeps the rectangle, mouse area, bitmaps and flags, and
 * sends damage up through its parent container. It learns its parent and frame from attached and
 * removed. Every input handler here declines, so a subclass overrides only the input it takes.
 */
#include "gui/toolkit/CView.h"

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CViewContainer.h"

CView::CView(const CRect& size) : size_(size), mouseableArea_(size) {}

// CBaseObject is built fresh rather than copied, and parent and frame keep their null defaults.
// dirty_ starts true so the copy draws at its first update.
CView::CView(const CView& other)
    : CBaseObject(), size_(other.size_), mouseableArea_(other.mouseableArea_),
      background_(other.background_), disabledBackground_(other.disabledBackground_),
      mouseEnabled_(other.mouseEnabled_), visible_(other.visible_),
      transparent_(other.transparent_), wantsFocus_(other.wantsFocus_), dirty_(true)
{
}

CView* CView::newCopy() const
{
    return new CView(*this);
}

CView::~CView() = default;

void CView::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground()) bitmap->draw(context, size_);
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&)
{
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&)
{
    return false;
}

int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}
int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    if (rect == size_) return;
    // Invalidating before and after the change marks both the old and the new rectangle, so the
    // area the view leaves is repainted too.
    if (invalidate) invalid();
    size_ = rect;
    mouseableArea_ = rect;
    if (invalidate) invalid();
}

bool CView::hitTest(const CPoint& where, const CButtonState&)
{
    return mouseableArea_.pointInside(where);
}

void CView::setVisible(bool state)
{
    if (visible_ == state) return;
    // Hiding invalidates while the view is still visible, and showing invalidates after it becomes
    // visible. Both orders are needed because invalidRect does nothing for a hidden view.
    if (!state) invalid();
    visible_ = state;
    if (state) invalid();
}

void CView::setBackground(CBitmap* bitmap)
{
    background_.reset(bitmap);
    setDirty(true);
}

void CView::setDisabledBackground(CBitmap* bitmap)
{
    disabledBackground_.reset(bitmap);
    setDirty(true);
}

CBitmap* CView::getDrawBackground() const
{
    if (!mouseEnabled_ && disabledBackground_) return disabledBackground_.get();
    return background_.get();
}

void CView::invalid()
{
    invalidRect(size_);
}

void CView::invalidRect(const CRect& rect)
{
    // Damage is dropped while the view has no parent or is hidden. The parent shifts the rectangle
    // into its own coordinates and sends it further up.
    if (parent_ && visible_) parent_->invalidChildRect(rect);
}

bool CView::isSelfOrDescendantOf(const CView* ancestor) const
{
    // Walks up through the parents, so a view counts as its own descendant and a view with no
    // parent matches only itself.
    for (const CView* v = this; v; v = v->parent_)
        if (v == ancestor) return true;
    return false;
}

CPoint CView::parentToFrame(CPoint p) const
{
    // Adds each container's origin up to, but not including, the frame. A point (5,5) in a pane
    // placed at (100,40) directly in the frame becomes (105,45).
    for (const CViewContainer* c = parent_; c && !c->isFrame(); c = c->getParentView())
        p.offset(c->getViewSize().left, c->getViewSize().top);
    return p;
}

CPoint CView::frameToParent(CPoint p) const
{
    for (const CViewContainer* c = parent_; c && !c->isFrame(); c = c->getParentView())
        p.offset(-c->getViewSize().left, -c->getViewSize().top);
    return p;
}

void CView::attached(CViewContainer* parent)
{
    parent_ = parent;
    // The frame comes from the parent, so a view added to a container not yet in a frame gets null
    // until that container's setFrame passes the frame down.
    setFrame(parent ? parent->getFrame() : nullptr);
}

void CView::removed(CViewContainer*)
{
    // The frame hears of the removal while the view still has its frame and before its parent is
    // cleared.
    if (frame_) frame_->onViewRemoved(this);
    parent_ = nullptr;
    setFrame(nullptr);
}

void CView::setFrame(CFrame* frame)
{
    frame_ = frame;
}
