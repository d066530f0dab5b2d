#include "gui/editor/CViewContainerDialog.h"

CMouseEventResult CViewContainerDialog::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = CViewContainer::onMouseDown(where, buttons);
    if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
        return result;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
