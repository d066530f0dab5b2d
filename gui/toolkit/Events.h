// Input codes of the toolkit: mouse buttons and modifiers, results of the mouse handlers, wheel
// axes, and the key record with its virtual key numbers.
//
// The button state is a bit set: buttons in bits 1..3 and 8..9, modifiers in bits 4..7, and the
// double-click mark in bit 10. The virtual keys follow the plug-in host's key numbering, so the
// editor can pass keys from either plug-in format on unchanged.
#pragma once

#include <cstdint>

enum CButton : int32_t
{
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

class CButtonState
{
public:
    static constexpr int32_t kButtonMask = kLButton | kMButton | kRButton | kButton4 | kButton5;
    static constexpr int32_t kModifierMask = kShift | kControl | kAlt | kApple;

    constexpr CButtonState(int32_t state = 0) : state_(state) {}

    constexpr int32_t getButtonState() const { return state_ & kButtonMask; }
    constexpr int32_t getModifierState() const { return state_ & kModifierMask; }
    // Only the left button is down (other buttons count against it, modifiers do not).
    constexpr bool isLeftButton() const { return getButtonState() == kLButton; }
    constexpr bool isRightButton() const { return getButtonState() == kRButton; }
    constexpr bool isDoubleClick() const { return (state_ & kDoubleClick) != 0; }

    constexpr int32_t operator&(int32_t mask) const { return state_ & mask; }
    constexpr operator int32_t() const { return state_; }
    constexpr bool operator==(const CButtonState& o) const = default;

private:
    int32_t state_;
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    // The press was taken, but the view wants neither the moves nor the release that follow.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

enum CMouseWheelAxis
{
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY,
};

enum VirtualKey : uint8_t
{
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
};

enum KeyModifier : uint8_t
{
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// One key: a character (0 for none), a virtual key (0 for none) and the modifier bits.
struct VstKeyCode
{
    int32_t character = 0;
    uint8_t virt = 0;
    uint8_t modifier = 0;
};
