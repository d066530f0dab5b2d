#include "gui/editor/CViewContainerDrag.h"

#include <cmath>

#include "gui/controls/CViewPreset.h"
#include "gui/toolkit/CTextEdit.h"

CViewContainerDrag::CViewContainerDrag(const CRect& size) : CViewContainer(size), rect_(size) {}

CMouseEventResult CViewContainerDrag::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    dragging_ = 1;
    const CPoint local(where.x - size_.left, where.y - size_.top);
    if (getViewAt(local) != nullptr)
    {
        dragging_ = 0;
        return CViewContainer::onMouseDown(where, buttons);
    }
    lastPoint_ = where;
    // The pane may have been placed anew since the last drag.
    rect_ = getViewSize();
    parentView_ = getParentView();
    parentWidth_ = parentView_ ? static_cast<int32_t>(std::trunc(parentView_->getWidth())) : 0;
    parentHeight_ = parentView_ ? static_cast<int32_t>(std::trunc(parentView_->getHeight())) : 0;
    return kMouseEventHandled;
}

CMouseEventResult CViewContainerDrag::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    dragging_ = 0;
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CViewContainerDrag::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (dragging_ == 0) return CViewContainer::onMouseMoved(where, buttons);
    // The parent taken at the press is used only while the pane is still its child.
    CView* parent = getParentView() == parentView_ ? parentView_ : nullptr;
    if ((buttons & kDragButtons) == 0)
    {
        if (parent) redrawWhole(parent);
        redrawWhole(this);
        dragging_ = 0;
        return CViewContainer::onMouseMoved(where, buttons);
    }
    int32_t dx = static_cast<int32_t>(std::trunc(where.x - lastPoint_.x));
    int32_t dy = static_cast<int32_t>(std::trunc(where.y - lastPoint_.y));
    if (rect_.left + dx < 0 || rect_.right + dx > parentWidth_) dx = 0;
    if (rect_.top + dy < minimumTop_ || rect_.bottom + dy > parentHeight_) dy = 0;
    rect_.offset(dx, dy);
    setViewSize(rect_, true);
    setMouseableArea(rect_);
    lastPoint_ = where;
    if (dx != 0 || dy != 0) moveFollowers(dx, dy);
    redrawWhole(this);
    if (parent) redrawWhole(parent);
    return kMouseEventHandled;
}

void CViewContainerDrag::redrawWhole(CView* view)
{
    view->setDirty(true);
    view->invalid();
}

void CViewContainerDrag::moveFollowers(int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i < getNbViews(); ++i)
    {
        auto* browser = dynamic_cast<CViewPreset*>(getView(i));
        if (browser == nullptr) continue;
        const CPoint origin = parentToFrame(rect_.getTopLeft());
        browser->setFrameOffset(static_cast<int32_t>(origin.x), static_cast<int32_t>(origin.y));
        if (!browser->isRenameFieldShown()) continue;
        CTextEdit* field = browser->getRenameField();
        CRect r = field->getViewSize();
        r.offset(dx, dy);
        field->setViewSize(r, true);
    }
}
