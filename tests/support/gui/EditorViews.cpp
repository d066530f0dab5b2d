#include "support/gui/EditorViews.h"

CControl* findTaggedControl(TavorSorrelEdit& editor, CViewContainer& frame, int32_t tag)
{
    if (CControl* c = findTaggedControl(frame, tag)) return c;
    using Pane = TavorSorrelEdit::Pane;
    for (int32_t p = 0; p < static_cast<int32_t>(Pane::Count); ++p)
        if (CViewContainer* pane = editor.getPane(static_cast<Pane>(p)))
            if (CControl* c = findTaggedControl(*pane, tag)) return c;
    return nullptr;
}

int32_t childIndex(const CViewContainer& frame, const CView* view)
{
    for (int32_t i = 0; i < frame.getNbViews(); ++i)
        if (frame.getView(i) == view) return i;
    return -1;
}

CPoint centreInFrame(const CView& view)
{
    return view.parentToFrame(view.getViewSize().getCenter());
}
