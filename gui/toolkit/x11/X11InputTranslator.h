// X11InputTranslator: turns X11 input (button numbers, modifier masks, key symbols, press times
// and places) into the toolkit's button states, wheel notches and key records.
//
// Buttons 1, 2, 3 are left, middle and right; 8 and 9 (the side buttons) are buttons 4 and 5.
// Buttons 4 to 7 are the wheel: 4 and 5 one notch up and down on the vertical axis, 6 and 7 one
// notch left and right on the horizontal axis (up and right are positive). X reports no double
// clicks, so the translator marks a press as one when the same button was pressed before within
// the double-click time and distance; the press after a double click starts a new pair.
//
// It holds no X connection: the window feeds it the fields of each event, and tests feed it
// numbers directly.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/toolkit/Events.h"
#include "gui/toolkit/Geometry.h"

class X11InputTranslator
{
public:
    static constexpr uint32_t kDoubleClickTimeMs = 400;
    static constexpr int32_t kDoubleClickDistance = 4;

    struct Wheel
    {
        CMouseWheelAxis axis;
        float distance;
    };

    // The toolkit button of an X button number; 0 for the wheel and unknown buttons.
    static int32_t buttonFromX(uint32_t xButton);
    // The wheel notch of an X button number, none for a button that is not the wheel.
    static std::optional<Wheel> wheelFromX(uint32_t xButton);
    // Modifiers and held buttons of an X state mask (as in every pointer and key event).
    static CButtonState stateFromX(uint32_t xState);
    // The key modifier bits of an X state mask.
    static uint8_t keyModifiersFromX(uint32_t xState);
    // The key record of a key symbol and state mask: a virtual key for the named keys, else the
    // character (the key symbol's Unicode code point); a key with neither gives an empty record.
    static VstKeyCode keyFromX(uint32_t keysym, uint32_t xState);

    // The button state of a press: the pressed button, the buttons already held, the modifiers
    // and, when it completes a double click, kDoubleClick. timeMs is the X server time.
    CButtonState press(uint32_t xButton, uint32_t xState, uint32_t timeMs, const CPoint& where);
    // The button state of a release: the released button and the modifiers.
    static CButtonState release(uint32_t xButton, uint32_t xState);
    // Forgets the last press (a pointer that left the window starts over).
    void reset() { last_.reset(); }

private:
    struct LastPress
    {
        int32_t button;
        uint32_t timeMs;
        CPoint where;
    };
    std::optional<LastPress> last_;
};
