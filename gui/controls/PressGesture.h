// PressGesture: how the value controls read the button state of a press.
//
// A press with Control and Alt together is a learn press: it makes the control's parameter the
// MIDI-learn target and does nothing else to the control. Otherwise a press is a default gesture
// with Control or a double-click, except with Control and Command together. It is fine with
// Shift or the right button (slow drags, and a default gesture that stores the value as the
// start-up value), and plain with the left button when it is not fine (a plain default gesture
// resets the value to the parameter's default).
#pragma once

#include "gui/toolkit/Events.h"

class CInterfaceEffetVst;

struct PressGesture
{
    bool fine = false;
    bool plain = false;
    bool defaultGesture = false;
    bool learn = false;

    static PressGesture of(const CButtonState& buttons);
};

// A learn press on the control of `tag`: reports the press and its release to the plug-in at
// once, which makes the parameter the learn target and opens the MIDI assignment panel, and
// leaves the control's value alone. Answers what the control's press handler returns: handled,
// with no moves or release to follow.
CMouseEventResult reportLearnPress(CInterfaceEffetVst& effect, const CButtonState& buttons,
                                   int32_t tag);
// Whether any mouse button is down.
bool anyMouseButton(const CButtonState& buttons);
// A divisor for fine steps that is a number of at least a hair above 0 (else 1).
float safeFineFactor(float factor);
