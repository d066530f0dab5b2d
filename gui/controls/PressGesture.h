// PressGesture: how the value controls read the button state of a press.
//
// A press is a default gesture with Control or a double-click, except with Control and Command
// together. It is fine with Shift or the right button (slow drags, and a default gesture that
// stores the value as the start-up value), and plain with the left button when it is not fine
// (a plain default gesture resets the value to the parameter's default).
#pragma once

#include "gui/toolkit/Events.h"

struct PressGesture
{
    bool fine = false;
    bool plain = false;
    bool defaultGesture = false;

    static PressGesture of(const CButtonState& buttons);
};

// Whether any mouse button is down.
bool anyMouseButton(const CButtonState& buttons);
// A divisor for fine steps that is a number of at least a hair above 0 (else 1).
float safeFineFactor(float factor);
