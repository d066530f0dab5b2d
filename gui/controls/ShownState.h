// ShownState: the shown flag of a control that the plug-in side can hide and show again.
//
// Hiding takes the control out of the container it was created in without releasing it, and
// showing puts it back on top of its siblings. While hidden, the container still owns the
// control (it is parked there), so a control hidden when the editor closes is released with its
// container like the others instead of being lost. A request that does not change the flag does
// nothing.
#pragma once

#include <cstdint>

class CView;
class CViewContainer;

class ShownState
{
public:
    bool isShown() const { return shown_; }
    // Applies a show (shown != 0) or hide request to view; answers whether anything changed.
    bool apply(CView& view, int32_t shown);

private:
    bool shown_ = true;
    CViewContainer* home_ = nullptr;
};
