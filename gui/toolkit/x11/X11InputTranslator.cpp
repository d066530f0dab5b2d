#include "gui/toolkit/x11/X11InputTranslator.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <cmath>

int32_t X11InputTranslator::buttonFromX(uint32_t xButton)
{
    switch (xButton)
    {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0;
    }
}

std::optional<X11InputTranslator::Wheel> X11InputTranslator::wheelFromX(uint32_t xButton)
{
    switch (xButton)
    {
    case 4:
        return Wheel{kMouseWheelAxisY, 1.0f};
    case 5:
        return Wheel{kMouseWheelAxisY, -1.0f};
    case 6:
        return Wheel{kMouseWheelAxisX, -1.0f};
    case 7:
        return Wheel{kMouseWheelAxisX, 1.0f};
    default:
        return std::nullopt;
    }
}

CButtonState X11InputTranslator::stateFromX(uint32_t xState)
{
    int32_t s = 0;
    if (xState & Button1Mask) s |= kLButton;
    if (xState & Button2Mask) s |= kMButton;
    if (xState & Button3Mask) s |= kRButton;
    if (xState & ShiftMask) s |= kShift;
    if (xState & ControlMask) s |= kControl;
    if (xState & Mod1Mask) s |= kAlt;
    if (xState & Mod4Mask) s |= kApple;
    return s;
}

uint8_t X11InputTranslator::keyModifiersFromX(uint32_t xState)
{
    uint8_t m = 0;
    if (xState & ShiftMask) m |= MODIFIER_SHIFT;
    if (xState & Mod1Mask) m |= MODIFIER_ALTERNATE;
    if (xState & Mod4Mask) m |= MODIFIER_COMMAND;
    if (xState & ControlMask) m |= MODIFIER_CONTROL;
    return m;
}

namespace
{
uint8_t virtualKey(uint32_t keysym)
{
    switch (keysym)
    {
    case XK_BackSpace:
        return VKEY_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return VKEY_TAB;
    case XK_Clear:
        return VKEY_CLEAR;
    case XK_Return:
        return VKEY_RETURN;
    case XK_Pause:
        return VKEY_PAUSE;
    case XK_Escape:
        return VKEY_ESCAPE;
    case XK_space:
        return VKEY_SPACE;
    case XK_End:
    case XK_KP_End:
        return VKEY_END;
    case XK_Home:
    case XK_KP_Home:
        return VKEY_HOME;
    case XK_Left:
    case XK_KP_Left:
        return VKEY_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return VKEY_UP;
    case XK_Right:
    case XK_KP_Right:
        return VKEY_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return VKEY_DOWN;
    case XK_Page_Up:
    case XK_KP_Page_Up:
        return VKEY_PAGEUP;
    case XK_Page_Down:
    case XK_KP_Page_Down:
        return VKEY_PAGEDOWN;
    case XK_Select:
        return VKEY_SELECT;
    case XK_Print:
        return VKEY_PRINT;
    case XK_KP_Enter:
        return VKEY_ENTER;
    case XK_Insert:
    case XK_KP_Insert:
        return VKEY_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return VKEY_DELETE;
    default:
        return 0;
    }
}

// Latin-1 key symbols are their code points; others carry theirs above 0x01000000.
int32_t keyCharacter(uint32_t keysym)
{
    if (keysym >= 0x20 && keysym <= 0x7e) return static_cast<int32_t>(keysym);
    if (keysym >= 0xa0 && keysym <= 0xff) return static_cast<int32_t>(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        return static_cast<int32_t>(keysym & 0x00ffffff);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return '0' + static_cast<int32_t>(keysym - XK_KP_0);
    switch (keysym)
    {
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Add:
        return '+';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Divide:
        return '/';
    default:
        return 0;
    }
}
} // namespace

VstKeyCode X11InputTranslator::keyFromX(uint32_t keysym, uint32_t xState)
{
    VstKeyCode key;
    key.virt = virtualKey(keysym);
    if (key.virt == VKEY_SPACE)
        key.character = ' ';
    else if (key.virt == 0)
        key.character = keyCharacter(keysym);
    if (key.virt != 0 || key.character != 0) key.modifier = keyModifiersFromX(xState);
    return key;
}

CButtonState X11InputTranslator::press(uint32_t xButton, uint32_t xState, uint32_t timeMs,
                                       const CPoint& where)
{
    const int32_t button = buttonFromX(xButton);
    int32_t state = stateFromX(xState) | button;
    if (button == 0) return state;
    // X times are 32-bit milliseconds that wrap; the difference is taken modulo 2^32.
    const bool isDouble = last_ && last_->button == button &&
                          timeMs - last_->timeMs <= kDoubleClickTimeMs &&
                          std::abs(where.x - last_->where.x) <= kDoubleClickDistance &&
                          std::abs(where.y - last_->where.y) <= kDoubleClickDistance;
    if (isDouble)
    {
        state |= kDoubleClick;
        last_.reset();
    }
    else
        last_ = LastPress{button, timeMs, where};
    return state;
}

CButtonState X11InputTranslator::release(uint32_t xButton, uint32_t xState)
{
    return stateFromX(xState).getModifierState() | buttonFromX(xButton);
}
