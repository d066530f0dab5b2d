#include "gui/editor/CViewContainerVitre.h"

CMouseEventResult CViewContainerVitre::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // getViewAt looks in the children's coordinates; the press comes in the parent's.
    const CPoint local(where.x - size_.left, where.y - size_.top);
    const auto childAt = [this, &local](CCoord dx, CCoord dy)
    { return getViewAt(CPoint(local.x + dx, local.y + dy)) != nullptr; };
    if (childAt(0, 0))
        clickAwayMark_ = 0;
    else if (!childAt(-kNearDistance, 0) && !childAt(kNearDistance, 0) &&
             !childAt(0, kNearDistance) && !childAt(0, -kNearDistance))
        clickAwayMark_ = 1;
    return CViewContainer::onMouseDown(where, buttons);
}

int32_t CViewContainerVitre::takeClickAwayMark()
{
    const int32_t mark = clickAwayMark_;
    clickAwayMark_ = 0;
    return mark;
}
