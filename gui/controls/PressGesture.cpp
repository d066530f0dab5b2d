#include "gui/controls/PressGesture.h"

#include <cmath>

PressGesture PressGesture::of(const CButtonState& buttons)
{
    PressGesture g;
    const bool control = buttons & kControl;
    g.defaultGesture = (control || buttons.isDoubleClick()) && !(control && (buttons & kApple));
    g.fine = (buttons & kShift) || (buttons & kRButton);
    g.plain = (buttons & kLButton) && !g.fine;
    return g;
}

bool anyMouseButton(const CButtonState& buttons)
{
    return buttons.getButtonState() != 0;
}

float safeFineFactor(float factor)
{
    return std::isfinite(factor) && factor > 1e-6f ? factor : 1.0f;
}
