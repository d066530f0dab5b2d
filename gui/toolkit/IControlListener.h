// IControlListener: what a control tells its owner: a value changed by the user, the start and end
// of an edit gesture, and a click with modifiers. A value set from the program side is not told.
#pragma once

#include <cstdint>

#include "gui/toolkit/Events.h"

class CControl;

class IControlListener
{
public:
    virtual ~IControlListener() = default;

    virtual void valueChanged(CControl* control) = 0;
    virtual void controlBeginEdit(CControl*) {}
    virtual void controlEndEdit(CControl*) {}
    // Answers 1 when the listener took the click, so the control ignores it.
    virtual int32_t controlModifierClicked(CControl*, CButtonState) { return 0; }
    virtual void controlTagWillChange(CControl*) {}
    virtual void controlTagDidChange(CControl*) {}
};
