#include "gui/controls/PressGesture.h"

#include "gui/controls/CInterfaceEffetVst.h"

#include <cmath>

PressGesture PressGesture::of(const CButtonState& buttons)
{
    PressGesture g;
    const bool control = buttons & kControl;
    g.learn = control && (buttons & kAlt);
    g.defaultGesture =
        !g.learn && (control || buttons.isDoubleClick()) && !(control && (buttons & kApple));
    g.fine = (buttons & kShift) || (buttons & kRButton);
    g.plain = (buttons & kLButton) && !g.fine;
    return g;
}

CMouseEventResult reportLearnPress(CInterfaceEffetVst& effect, const CButtonState& buttons,
                                   int32_t tag)
{
    effect.setMouseState(buttons, tag);
    effect.setMouseState(0, tag);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool anyMouseButton(const CButtonState& buttons)
{
    return buttons.getButtonState() != 0;
}

float safeFineFactor(float factor)
{
    return std::isfinite(factor) && factor > 1e-6f ? factor : 1.0f;
}
