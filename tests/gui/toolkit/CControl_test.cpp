#include "gui/toolkit/CControl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/gui/FrameHarness.h"

TEST(ControlEdit, NestedGesturesNotifyOnceAndUnmatchedEndsAreIgnored)
{
    RecordingListener listener;
    auto control = makeOwned<CControl>(CRect(0, 0, 10, 10), &listener, 42);

    // A release without a press (a gesture that never began) must not push the count below 0...
    control->endEdit();
    control->endEdit();
    EXPECT_FALSE(control->isEditing());
    EXPECT_TRUE(listener.events.empty());

    // ...so the next gesture is still reported, once at its outer begin and end.
    control->beginEdit();
    control->beginEdit();
    EXPECT_TRUE(control->isEditing());
    control->endEdit();
    EXPECT_TRUE(control->isEditing());
    control->endEdit();
    EXPECT_FALSE(control->isEditing());
    control->endEdit();
    control->beginEdit();
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[0].kind, ListenerEvent::kBegin);
    EXPECT_EQ(listener.events[0].tag, 42);
    EXPECT_EQ(listener.events[1].kind, ListenerEvent::kEnd);
    EXPECT_EQ(listener.events[2].kind, ListenerEvent::kBegin);
}

TEST(ControlDefaultGesture, OnlyLeftButtonWithControlAloneResetsAndReports)
{
    struct Case
    {
        int32_t buttons;
        bool resets;
    };
    const Case cases[] = {
        {kLButton | kControl, true},
        {kLButton | kControl | kDoubleClick, true},
        {kLButton, false},
        {kLButton | kControl | kShift, false},
        {kLButton | kControl | kAlt, false},
        {kRButton | kControl, false},
        {kLButton | kRButton | kControl, false},
        {kLButton | kDoubleClick, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        RecordingListener listener;
        auto control = makeOwned<CControl>(CRect(0, 0, 10, 10), &listener, 7);
        control->setDefaultValue(0.25f);
        control->setValue(0.9f);
        EXPECT_EQ(control->checkDefaultValue(c.buttons), c.resets);
        EXPECT_EQ(control->getValue(), c.resets ? 0.25f : 0.9f);
        if (c.resets)
        {
            ASSERT_EQ(listener.events.size(), 3u);
            EXPECT_EQ(listener.events[0].kind, ListenerEvent::kBegin);
            EXPECT_EQ(listener.events[1].kind, ListenerEvent::kValue);
            EXPECT_EQ(listener.events[1].value, 0.25f);
            EXPECT_EQ(listener.events[2].kind, ListenerEvent::kEnd);
            EXPECT_FALSE(control->isEditing());
        }
        else
        {
            EXPECT_TRUE(listener.events.empty());
        }
    }
}

TEST(ControlValue, StoredAsGivenExceptNotANumberAndBouncedOnRequest)
{
    auto control = makeOwned<CControl>(CRect(0, 0, 10, 10));
    EXPECT_EQ(control->getDefaultValue(), 0.5f);
    control->setValue(1.5f);
    EXPECT_EQ(control->getValue(), 1.5f);
    control->bounceValue();
    EXPECT_EQ(control->getValue(), 1.0f);
    control->setValue(-2.0f);
    control->bounceValue();
    EXPECT_EQ(control->getValue(), 0.0f);
    control->setValue(0.4f);
    control->setValue(std::nanf(""));
    EXPECT_EQ(control->getValue(), 0.0f);
    // Not a number would never equal the drawn value and redraw forever.
    control->setDirty(false);
    EXPECT_FALSE(control->isDirty());
}
