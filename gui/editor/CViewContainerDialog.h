// CViewContainerDialog: the pane of a dialog, a bar or a notice laid over the editor. A press that
// none of its controls takes stays on the pane: it never reaches the knobs or pages behind it.
// (The notices, which carry no control, take no press at all: the press goes on to the control
// beneath, and the window closes those notices that a press takes away.)
#pragma once

#include "gui/toolkit/CViewContainer.h"

class CViewContainerDialog : public CViewContainer
{
public:
    using CViewContainer::CViewContainer;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool takesPresses() const override { return true; }
};
