// A plain view that takes every press and counts them, so a container's dispatch can be seen to
// reach it (a bare CView passes presses on).
#pragma once

#include "gui/toolkit/CView.h"

class PressCountingView : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        return kMouseEventHandled;
    }
    int presses = 0;
};
