/*
 * Keeps child views in back-to-front order and routes drawing, presses, moves, releases and wheel
 * turns to them in this container's coordinates. The child that takes a press is kept in
 * mouseDownView_ and gets the following moves and the release. A child can be parked: taken off
 * the child list while the container keeps its reference, until it is unparked or released. The
 * drawing, press and wheel loops run over a snapshot and re-check each child's parent, so a
 * handler that removes views does not disturb the loop.
 */
#include "gui/toolkit/CViewContainer.h"

#include <algorithm>

#include "gui/toolkit/CDrawContext.h"

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::~CViewContainer()
{
    releaseAll();
}

void CViewContainer::releaseAll()
{
    // The press target is cleared first, dropping its reference before the children are removed
    // and forgotten.
    mouseDownView_.reset();
    removeAll(true);
    // Parked views are not on the child list, so removeAll does not reach them. Each one is
    // forgotten here to drop the reference that parking kept.
    while (!parked_.empty())
    {
        CView* v = parked_.back();
        parked_.pop_back();
        v->forget();
    }
}

void CViewContainer::insertChild(CView* view, const CView* below)
{
    // The view goes just before below, so it draws beneath it. With no below view it is appended
    // on top, and a below view that is not a child also appends, because find then returns end.
    const auto at = std::find(children_.begin(), children_.end(), below);
    children_.insert(below != nullptr ? at : children_.end(), view);
}

bool CViewContainer::addView(CView* view, const CView* below)
{
    // Refuses null, the container itself, a view already in a container and a parked view
    // (unparkView brings that one back), so no view is listed twice.
    if (!view || view == this || view->getParentView() || isParked(view)) return false;
    insertChild(view, below);
    view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end()) return false;
    // Invalidated while still a child and attached, so the area it covered gets repainted.
    view->invalid();
    // Clearing the press target stops later moves or a release from going to a view that is no
    // longer a child.
    if (mouseDownView_.get() == view) mouseDownView_.reset();
    children_.erase(it);
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

// Removes from the back, so each erase takes the last element of the vector.
void CViewContainer::removeAll(bool withForget)
{
    while (!children_.empty()) removeView(children_.back(), withForget);
}

bool CViewContainer::isChild(const CView* view) const
{
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int32_t index) const
{
    if (index < 0 || index >= getNbViews()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

bool CViewContainer::parkView(CView* view)
{
    // Removed without forget, so the container's reference keeps the parked view alive.
    if (!removeView(view, false)) return false;
    parked_.push_back(view);
    return true;
}

bool CViewContainer::unparkView(CView* view, const CView* below)
{
    auto it = std::find(parked_.begin(), parked_.end(), view);
    if (it == parked_.end()) return false;
    parked_.erase(it);
    insertChild(view, below);
    view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::isParked(const CView* view) const
{
    return std::find(parked_.begin(), parked_.end(), view) != parked_.end();
}

CView* CViewContainer::getViewAt(const CPoint& where) const
{
    // Searches from the topmost child and tests only the plain rectangle, without the mouse state
    // or hitTest that findMouseView uses.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->isVisible() && (*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor& color)
{
    backgroundColor_ = color;
    setDirty(true);
}

std::vector<SharedPointer<CView>> CViewContainer::snapshot() const
{
    std::vector<SharedPointer<CView>> views;
    views.reserve(children_.size());
    for (CView* v : children_) views.emplace_back(v);
    return views;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect)
{
    // A background bitmap replaces the colour, so its own transparency shows what lies below
    // (a shade darkens the panel it covers); without one, the colour fills an opaque container.
    CBitmap* bitmap = getDrawBackground();
    // A transparent container without a bitmap paints no background, so whatever lies below shows
    // through.
    if (bitmap == nullptr && getTransparency()) return;
    CRect r = size_;
    // Only the part of the container inside updateRect is painted. Both rectangles are in the
    // parent's coordinates.
    r.bound(updateRect);
    if (r.isEmpty()) return;
    context->saveGlobalState();
    context->setClipRect(r);
    if (bitmap != nullptr)
    {
        bitmap->draw(context, size_);
    }
    else
    {
        context->setFillColor(backgroundColor_);
        context->drawRect(size_, kDrawFilled);
    }
    context->restoreGlobalState();
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size_);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect area = size_;
    area.bound(updateRect);
    if (area.isEmpty()) return;
    drawBackgroundRect(context, area);

    // Children draw in this container's coordinates, each clipped to its own rectangle.
    CRect local = area;
    // Converts the update area to this container's coordinates. With size_ starting at (100,50),
    // an update area starting at (120,60) starts at (20,10) locally.
    local.offset(-size_.left, -size_.top);
    context->saveGlobalState();
    context->translate(size_.left, size_.top);
    for (const auto& child : snapshot())
    {
        // Skips hidden children and any child that left this container during the loop.
        if (!child->isVisible() || child->getParentView() != this) continue;
        CRect clip = child->getViewSize();
        // Corners given in the wrong order are put right before clipping.
        clip.normalize();
        clip.bound(local);
        if (clip.isEmpty()) continue;
        context->saveGlobalState();
        context->setClipRect(clip);
        child->drawRect(context, clip);
        // A child drawn here is marked clean, so invalidDirtyViews does not invalidate it again.
        child->setDirty(false);
        context->restoreGlobalState();
    }
    context->restoreGlobalState();
    CView::setDirty(false);
}

bool CViewContainer::offersPressTo(CView* child, const CPoint& local,
                                   const CButtonState& buttons) const
{
    return child->isVisible() && child->getMouseEnabled() && child->getParentView() == this &&
           child->hitTest(local, buttons);
}

CView* CViewContainer::findPressTarget(const CPoint& where, const CButtonState& buttons)
{
    // Finds the press target without calling any handler. A nested container answers its deepest
    // child that takes presses; a view that takes no presses is passed over, so one behind it can
    // be found. Failing all children, the container answers itself only if it takes presses.
    const CPoint local(where.x - size_.left, where.y - size_.top);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    {
        CView* v = *it;
        if (!offersPressTo(v, local, buttons)) continue;
        if (v->isContainer())
        {
            if (CView* inner = static_cast<CViewContainer*>(v)->findPressTarget(local, buttons))
                return inner;
        }
        else if (v->takesPresses())
        {
            return v;
        }
    }
    return takesPresses() ? this : nullptr;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A new press forgets the previous target, so a press that no child takes leaves no view to
    // get moves or the release.
    mouseDownView_.reset();
    CPoint local(where.x - size_.left, where.y - size_.top);
    auto views = snapshot();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        CView* v = it->get();
        if (!offersPressTo(v, local, buttons)) continue;
        CPoint p = local;
        // Each child gets its own copy of the local point, because handlers take it by reference
        // and may change it.
        const CMouseEventResult result = v->onMouseDown(p, buttons);
        if (result == kMouseEventHandled)
        {
            // Remembered only if the child is still in this container after its handler, so a
            // child that removed itself gets no moves or release.
            if (v->getParentView() == this) mouseDownView_ = *it;
            return kMouseEventHandled;
        }
        // A press handled at once stops the search but leaves no target. Not handled or not
        // implemented passes the press to the view behind.
        if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // Moving the target out clears it before the handler runs, so the release is delivered once
    // and v holds the view during the call.
    SharedPointer<CView> v = std::move(mouseDownView_);
    if (!v) return kMouseEventNotHandled;
    CPoint p(where.x - size_.left, where.y - size_.top);
    v->onMouseUp(p, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Copied rather than moved, so the target stays for the next moves and the release.
    SharedPointer<CView> v = mouseDownView_;
    if (!v) return kMouseEventNotHandled;
    CPoint p(where.x - size_.left, where.y - size_.top);
    const CMouseEventResult result = v->onMouseMoved(p, buttons);
    // A target without a move handler still counts as handling the drag.
    return result == kMouseEventNotImplemented ? kMouseEventHandled : result;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis,
                             const float& distance, const CButtonState& buttons)
{
    const CPoint local(where.x - size_.left, where.y - size_.top);
    auto views = snapshot();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        CView* v = it->get();
        // Unlike presses, the wheel is offered to every visible, enabled child under the point,
        // containers included, and the first child that takes it ends the search.
        if (!v->isVisible() || !v->getMouseEnabled() || v->getParentView() != this) continue;
        if (!v->hitTest(local, buttons)) continue;
        if (v->onWheel(local, axis, distance, buttons)) return true;
    }
    return false;
}

void CViewContainer::setFrame(CFrame* frame)
{
    CView::setFrame(frame);
    // Children get the same frame, so attaching a container brings in its whole subtree.
    for (CView* v : children_) v->setFrame(frame);
}

void CViewContainer::invalidChildRect(const CRect& rect)
{
    // The rectangle comes in this container's coordinates, is shifted into the parent's and is cut
    // to the container. A child area from x -10 to 30 in a container at x 100 becomes 90 to 130,
    // then 100 to 130.
    CRect r = rect;
    r.offset(size_.left, size_.top);
    r.bound(size_);
    CView::invalidRect(r);
}

void CViewContainer::invalidDirtyViews()
{
    // Hidden branches are skipped. A dirty container invalidates its whole rectangle, which covers
    // every child, so it does not descend; otherwise it looks for dirty children, descending into
    // containers.
    if (!isVisible()) return;
    if (CView::isDirty())
    {
        invalid();
        return;
    }
    for (CView* v : children_)
    {
        if (!v->isVisible()) continue;
        if (v->isContainer())
            static_cast<CViewContainer*>(v)->invalidDirtyViews();
        else if (v->isDirty())
            v->invalid();
    }
}

CView* CViewContainer::findMouseView(const CPoint& where)
{
    const CPoint local(where.x - size_.left, where.y - size_.top);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local)) continue;
        // Unlike findPressTarget, takesPresses is not asked, and a container with no hit child
        // under the point answers itself.
        if (v->isContainer())
        {
            if (CView* inner = static_cast<CViewContainer*>(v)->findMouseView(local)) return inner;
        }
        return v;
    }
    return nullptr;
}
