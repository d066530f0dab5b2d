// CViewContainerDialog: the pane of a dialog, a bar or a notice laid over the editor. A press that
// none of its controls takes stays on the pane: it never reaches the knobs or pages behind it.
// A pane given a dismiss action (the notices, which carry no control) runs it on such a press, so
// that a click anywhere on the notice closes it.
#pragma once

#include <functional>

#include "gui/toolkit/CViewContainer.h"

class CViewContainerDialog : public CViewContainer
{
public:
    using CViewContainer::CViewContainer;

    void setDismissAction(std::function<void()> action) { dismiss_ = std::move(action); }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

private:
    std::function<void()> dismiss_;
};
