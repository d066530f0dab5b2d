// Finding the editor's views in tests: a control by tag in a container or below it, and in the
// open window as a whole, whose detached panes are not in the frame.
#pragma once

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CViewContainer.h"

// The first control of the tag in the container or below it, depth first in drawing order.
inline CControl* findTaggedControl(CViewContainer& container, int32_t tag)
{
    for (int32_t i = 0; i < container.getNbViews(); ++i)
    {
        CView* v = container.getView(i);
        if (auto* c = dynamic_cast<CControl*>(v); c != nullptr && c->getTag() == tag) return c;
        if (auto* inner = dynamic_cast<CViewContainer*>(v))
            if (CControl* found = findTaggedControl(*inner, tag)) return found;
    }
    return nullptr;
}
// The first control of the tag in the frame or in any pane of the window, attached or not.
CControl* findTaggedControl(TavorSorrelEdit& editor, CViewContainer& frame, int32_t tag);
// The position of a view among the frame's children, -1 when it is none of them.
int32_t childIndex(const CViewContainer& frame, const CView* view);
// The centre of a view in frame coordinates (also while its pane is detached).
CPoint centreInFrame(const CView& view);
