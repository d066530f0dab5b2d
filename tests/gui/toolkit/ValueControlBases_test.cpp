// The toolkit's film-strip control bases: what a derived control relies on when it hands a press,
// a move or the drawing on to them.
#include <gtest/gtest.h>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CAnimKnob.h"
#include "gui/toolkit/CKickButton.h"
#include "gui/toolkit/CVerticalSlider.h"
#include "gui/toolkit/CVerticalSwitch.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kFour = 935001;
constexpr int32_t kTwo = 935002;
const std::vector<CColor> kColours = {
    {200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {200, 200, 30, 255}};

class Bases : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerStripResource(kFour, kColours, 20, 20);
        registerStripResource(kTwo, {kColours[0], kColours[1]}, 20, 20);
    }
    static void TearDownTestSuite()
    {
        unregisterBitmapResource(kFour);
        unregisterBitmapResource(kTwo);
    }
    FrameHarness h{60, 100};
    RecordingListener listener;
};
} // namespace

TEST_F(Bases, AnimKnobDrawsTheFrameOfItsValueAndRecountsANewStrip)
{
    auto two = makeOwned<CBitmap>(kTwo);
    auto four = makeOwned<CBitmap>(kFour);
    auto* knob = h.add(new CAnimKnob(CRect(10, 10, 30, 30), &listener, 1, 2, 20, two.get()));
    knob->setValue(1.0f);
    h.render();
    EXPECT_EQ(h.pixel(20, 20), kColours[1]);
    knob->setBackground(four.get());
    EXPECT_EQ(knob->getNumSubPixmaps(), 4);
    knob->setValue(0.7f); // floor(0.7 x 3) = 2
    h.update();
    EXPECT_EQ(h.pixel(20, 20), kColours[2]);
    knob->setInverseBitmap(true);
    h.update();
    EXPECT_EQ(h.pixel(20, 20), kColours[0]);
}

TEST_F(Bases, SwitchBaseTakesTheLeftButtonOnlyAndClosesTheDefaultGestureAtOnce)
{
    auto four = makeOwned<CBitmap>(kFour);
    auto* sw =
        h.add(new CVerticalSwitch(CRect(10, 10, 30, 90), &listener, 2, 4, 20, 20, four.get()));
    EXPECT_EQ(sw->getDefaultValue(), 0.0f);
    EXPECT_EQ(h.press(20, 20, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(h.press(20, 20, kLButton | kRButton), kMouseEventNotHandled);
    EXPECT_TRUE(listener.events.empty());

    // A plain press is a move at the press: the position under the pointer (third of four).
    EXPECT_EQ(h.press(20, 55), kMouseEventHandled);
    EXPECT_FLOAT_EQ(sw->getValue(), 2.0f / 3);
    EXPECT_TRUE(sw->isEditing());
    h.release(20, 55);
    EXPECT_FALSE(sw->isEditing());
    h.update();
    EXPECT_EQ(h.pixel(20, 20), kColours[2]);

    listener.events.clear();
    EXPECT_EQ(h.press(20, 55, kLButton | kControl),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(sw->getValue(), 0.0f);
    EXPECT_FALSE(sw->isEditing());
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[0].kind, ListenerEvent::kBegin);
    EXPECT_EQ(listener.events[1].kind, ListenerEvent::kValue);
    EXPECT_EQ(listener.events[2].kind, ListenerEvent::kEnd);
}

TEST_F(Bases, KickButtonIsPressedWhileThePointerIsOverItAndReportsTheRelease)
{
    auto two = makeOwned<CBitmap>(kTwo);
    auto* kick = h.add(new CKickButton(CRect(10, 10, 30, 30), &listener, 3, 20, two.get()));
    EXPECT_EQ(h.press(20, 20, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(h.press(20, 20), kMouseEventHandled);
    EXPECT_EQ(kick->getValue(), 1.0f);
    h.update();
    EXPECT_EQ(h.pixel(20, 20), kColours[1]);
    h.move(50, 50);
    EXPECT_EQ(kick->getValue(), 0.0f);
    h.move(20, 20);
    h.release(20, 20);
    EXPECT_EQ(kick->getValue(), 0.0f);
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[1].kind, ListenerEvent::kValue);
    EXPECT_EQ(listener.events[1].value, 0.0f);
    EXPECT_FALSE(kick->isEditing());
}

TEST_F(Bases, SliderKeepsItsHandleAndGeometry)
{
    auto two = makeOwned<CBitmap>(kTwo);
    auto four = makeOwned<CBitmap>(kFour);
    auto* slider = h.add(new CVerticalSlider(CRect(10, 10, 30, 90), &listener, 4, 10, 70, two.get(),
                                             nullptr, CPoint(1, 2)));
    EXPECT_EQ(slider->getHandle(), two.get());
    EXPECT_EQ(slider->getMinPos(), 10);
    EXPECT_EQ(slider->getMaxPos(), 70);
    EXPECT_EQ(slider->getOffset(), CPoint(1, 2));
    EXPECT_EQ(slider->getStyle(), CVerticalSlider::kBottom);
    // At 1 the 40-pixel handle's centre sits at the top of the travel (y 20), at 0 at its end.
    slider->setValue(1.0f);
    h.render();
    EXPECT_EQ(h.pixel(20, 11), kColours[0]);
    EXPECT_EQ(h.pixel(20, 21), kColours[1]);
    slider->setValue(0.0f);
    h.update();
    EXPECT_EQ(h.pixel(20, 61), kColours[0]);
    slider->setHandle(four.get());
    EXPECT_EQ(slider->getHandle(), four.get());
}
