#include "gui/controls/ShownState.h"

#include "gui/toolkit/CViewContainer.h"

bool ShownState::apply(CView& view, int32_t shown)
{
    const bool show = shown != 0;
    if (show == shown_) return false;
    shown_ = show;
    if (!show)
    {
        home_ = view.getParentView();
        if (home_ && !home_->parkView(&view)) home_ = nullptr;
    }
    else if (home_)
    {
        home_->unparkView(&view);
        home_ = nullptr;
    }
    return true;
}
