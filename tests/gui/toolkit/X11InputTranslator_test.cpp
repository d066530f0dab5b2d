#include "gui/toolkit/x11/X11InputTranslator.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

TEST(X11InputTranslator, ButtonsWheelAndModifiers)
{
    EXPECT_EQ(X11InputTranslator::buttonFromX(1), kLButton);
    EXPECT_EQ(X11InputTranslator::buttonFromX(2), kMButton);
    EXPECT_EQ(X11InputTranslator::buttonFromX(3), kRButton);
    EXPECT_EQ(X11InputTranslator::buttonFromX(8), kButton4);
    EXPECT_EQ(X11InputTranslator::buttonFromX(9), kButton5);
    for (uint32_t wheelButton : {4u, 5u, 6u, 7u, 0u, 10u})
        EXPECT_EQ(X11InputTranslator::buttonFromX(wheelButton), 0) << wheelButton;

    struct Notch
    {
        uint32_t button;
        CMouseWheelAxis axis;
        float distance;
    };
    for (const Notch& n : {Notch{4, kMouseWheelAxisY, 1}, Notch{5, kMouseWheelAxisY, -1},
                           Notch{6, kMouseWheelAxisX, -1}, Notch{7, kMouseWheelAxisX, 1}})
    {
        auto w = X11InputTranslator::wheelFromX(n.button);
        ASSERT_TRUE(w) << n.button;
        EXPECT_EQ(w->axis, n.axis) << n.button;
        EXPECT_EQ(w->distance, n.distance) << n.button;
    }
    EXPECT_FALSE(X11InputTranslator::wheelFromX(1));

    const CButtonState s =
        X11InputTranslator::stateFromX(ShiftMask | ControlMask | Mod1Mask | Mod4Mask | Button1Mask |
                                       Button3Mask | LockMask | Mod2Mask);
    EXPECT_EQ(s, CButtonState(kShift | kControl | kAlt | kApple | kLButton | kRButton));
    // Caps Lock and Num Lock do not count: a Control-click stays exactly Control.
    EXPECT_EQ(X11InputTranslator::stateFromX(ControlMask | LockMask | Mod2Mask).getModifierState(),
              kControl);
    // A release names the released button, not the buttons held before it.
    EXPECT_EQ(X11InputTranslator::release(1, Button1Mask | ShiftMask),
              CButtonState(kLButton | kShift));
}

TEST(X11InputTranslator, KeysToVirtualCodesAndCharacters)
{
    struct Case
    {
        uint32_t keysym;
        uint32_t state;
        int32_t character;
        uint8_t virt;
        uint8_t modifier;
    };
    const Case cases[] = {
        {XK_Escape, 0, 0, VKEY_ESCAPE, 0},
        {XK_Return, 0, 0, VKEY_RETURN, 0},
        {XK_KP_Enter, 0, 0, VKEY_ENTER, 0},
        {XK_Up, 0, 0, VKEY_UP, 0},
        {XK_KP_Down, 0, 0, VKEY_DOWN, 0},
        {XK_Left, ShiftMask, 0, VKEY_LEFT, MODIFIER_SHIFT},
        {XK_Page_Down, 0, 0, VKEY_PAGEDOWN, 0},
        {XK_BackSpace, 0, 0, VKEY_BACK, 0},
        {XK_Delete, 0, 0, VKEY_DELETE, 0},
        {XK_ISO_Left_Tab, ShiftMask, 0, VKEY_TAB, MODIFIER_SHIFT},
        {XK_space, 0, ' ', VKEY_SPACE, 0},
        {XK_c, ControlMask, 'c', 0, MODIFIER_CONTROL},
        {XK_A, ShiftMask | Mod1Mask | Mod4Mask, 'A', 0,
         MODIFIER_SHIFT | MODIFIER_ALTERNATE | MODIFIER_COMMAND},
        {XK_eacute, 0, 0xe9, 0, 0},
        {0x010020ac, 0, 0x20ac, 0, 0}, // euro sign from its Unicode key symbol
        {XK_KP_7, 0, '7', 0, 0},
        {XK_Shift_L, ShiftMask, 0, 0, 0}, // a modifier alone is no key
        {XK_F5, 0, 0, 0, 0},
        {0xffffffff, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const VstKeyCode k = X11InputTranslator::keyFromX(c.keysym, c.state);
        EXPECT_EQ(k.character, c.character) << std::hex << c.keysym;
        EXPECT_EQ(k.virt, c.virt) << std::hex << c.keysym;
        EXPECT_EQ(k.modifier, c.modifier) << std::hex << c.keysym;
    }
}

TEST(X11InputTranslator, DoubleClickNeedsSameButtonSoonAndNear)
{
    const uint32_t t = X11InputTranslator::kDoubleClickTimeMs;
    const CCoord d = X11InputTranslator::kDoubleClickDistance;
    struct Case
    {
        const char* name;
        uint32_t secondButton;
        uint32_t delay;
        CPoint secondWhere;
        bool isDouble;
    };
    const Case cases[] = {
        {"quick and near", 1, t, {10 + d, 10 - d}, true},
        {"too late", 1, t + 1, {10, 10}, false},
        {"too far", 1, 10, {10 + d + 1, 10}, false},
        {"other button", 3, 10, {10, 10}, false},
    };
    for (const Case& c : cases)
    {
        X11InputTranslator tr;
        EXPECT_FALSE(tr.press(1, 0, 1000, {10, 10}).isDoubleClick()) << c.name;
        const CButtonState s = tr.press(c.secondButton, 0, 1000 + c.delay, c.secondWhere);
        EXPECT_EQ(s.isDoubleClick(), c.isDouble) << c.name;
        EXPECT_EQ(s.getButtonState(), X11InputTranslator::buttonFromX(c.secondButton)) << c.name;
    }

    X11InputTranslator tr;
    // The server clock wraps; a pair across the wrap is still a pair.
    tr.press(1, 0, 0xffffff00u, {5, 5});
    EXPECT_TRUE(tr.press(1, 0, 0x10u, {5, 5}).isDoubleClick());
    // The third press starts a new pair, the fourth completes it.
    EXPECT_FALSE(tr.press(1, 0, 0x20u, {5, 5}).isDoubleClick());
    EXPECT_TRUE(tr.press(1, ShiftMask, 0x30u, {5, 5}) ==
                CButtonState(kLButton | kShift | kDoubleClick));
    // Leaving the window forgets the first press.
    tr.press(1, 0, 0x40u, {5, 5});
    tr.reset();
    EXPECT_FALSE(tr.press(1, 0, 0x50u, {5, 5}).isDoubleClick());
}
