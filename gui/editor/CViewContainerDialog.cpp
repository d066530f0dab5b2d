#include "gui/editor/CViewContainerDialog.h"

CMouseEventResult CViewContainerDialog::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = CViewContainer::onMouseDown(where, buttons);
    if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
        return result;
    // The action may take the pane out of the frame; the frame holds the pane until it is done.
    if (dismiss_) dismiss_();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
