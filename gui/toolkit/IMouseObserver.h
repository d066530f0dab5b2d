// IMouseObserver: sees every press a frame takes before its views do, in frame coordinates. An
// in-place editor uses it to end its edit when the user presses somewhere else. Answering true
// takes the press away from the views.
#pragma once

#include "gui/toolkit/Events.h"
#include "gui/toolkit/Geometry.h"

class CFrame;

class IMouseObserver
{
public:
    virtual ~IMouseObserver() = default;
    virtual bool onFrameMouseDown(CFrame* frame, const CPoint& where,
                                  const CButtonState& buttons) = 0;
};
