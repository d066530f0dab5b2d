/*
 * Checks CSwitch with two- and three-frame strips, the inverse order and a hover look. Values are
 * frame centres: 0.25 and 0.75 for two frames, and 1/6, 1/2 and 5/6 for three. makeSwitch first
 * adds a Catcher over the whole frame and then the switch on top of it, so any press that passes
 * through the switch shows in Catcher::presses. The fake's record is cleared after construction,
 * so call checks see only the test's own gestures.
 */
#include "gui/controls/CSwitch.h"

#include <gtest/gtest.h>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kTwo = 932001;
constexpr int32_t kThree = 932002;
constexpr int32_t kHoverLook = 932003;
constexpr int32_t kTag = 120;
// Solid frame colours, so one pixel identifies the frame drawn.
const std::vector<CColor> kColours = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}};

// Takes every press it receives and counts it; it lies under the switch and so detects presses the
// switch lets through.
class Catcher : public CView
{
public:
    Catcher() : CView(CRect(0, 0, 100, 100)) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        return kMouseEventHandled;
    }
    int presses = 0;
};

class Switch : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerStripResource(kTwo, {kColours[0], kColours[1]}, 30, 30);
        registerStripResource(kThree, kColours, 30, 30);
        // Both frames of the hover look are white, so the lit look differs from every strip frame.
        registerStripResource(kHoverLook, {kWhiteCColor, kWhiteCColor}, 30, 30);
    }
    static void TearDownTestSuite()
    {
        for (int32_t id : {kTwo, kThree, kHoverLook}) unregisterBitmapResource(id);
    }

    // A switch at (10, 10)-(40, 40).
    CSwitch* makeSwitch(int frames, float value, bool inverse = false, bool hover = false)
    {
        // Added before the switch so that it sits below it; makeSwitch does not clear the frame,
        // so callers that build several switches remove the old views first.
        behind = h.add(new Catcher);
        fake.parameters[kTag] = value;
        auto strip = makeOwned<CBitmap>(frames == 2 ? kTwo : kThree);
        auto look1 = makeOwned<CBitmap>(kHoverLook);
        const CRect r(10, 10, 40, 40);
        // The look bitmap and the hover flag are passed only when hover is asked for.
        sw = h.add(new CSwitch(r, &listener, kTag, frames, 30, inverse, strip.get(),
                               hover ? look1.get() : nullptr, nullptr, nullptr, CPoint(), &effect,
                               &h.frame(), r, hover));
        fake.clear();
        return sw;
    }
    std::vector<float> reportedValues() const
    {
        std::vector<float> v;
        for (const auto& e : listener.events)
            if (e.kind == ListenerEvent::kValue) v.push_back(e.value);
        return v;
    }

    FrameHarness h{100, 100};
    RecordingListener listener;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    CSwitch* sw = nullptr;
    Catcher* behind = nullptr;
};
} // namespace

// With two frames the value flips at the press, 0.25 to 0.75, and the release adds nothing; no
// setMouseState is sent on this path.
TEST_F(Switch, TwoPositionsToggleAtThePressAndTheReleaseReportsNothing)
{
    makeSwitch(2, 0.25f);
    EXPECT_EQ(h.press(20, 20), kMouseEventHandled);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.75f});
    h.release(20, 20);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.75f});
    h.press(20, 20);
    h.release(20, 20);
    EXPECT_EQ(reportedValues(), (std::vector<float>{0.75f, 0.25f}));
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 2);
    EXPECT_EQ(listener.count(ListenerEvent::kEnd), 2);
    EXPECT_TRUE(fake.callsOf("setMouseState").empty());

    // Another button toggles as well, without an edit gesture, and the press does not reach the
    // view behind.
    listener.events.clear();
    // After this right-button toggle the value is 0.75, so the Control-click toggle below goes to
    // 0.25 and the default goes to 0.25 again.
    h.press(20, 20, kRButton);
    h.release(20, 20);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.75f});
    EXPECT_EQ(behind->presses, 0);
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 0);

    // Control-click: the toggle, then the toolkit's default gesture back to the first position,
    // in a closed gesture; no release is delivered.
    listener.events.clear();
    EXPECT_EQ(h.press(20, 20, kLButton | kControl),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(reportedValues(), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_FALSE(sw->isEditing());
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), listener.count(ListenerEvent::kEnd));
}

// Starting at 1/6 (frame 0): the press shows the middle frame, and the release lands on 5/6 (frame
// 2). The next click goes back to 1/6.
TEST_F(Switch, ThreePositionsShowTheMiddleWhilePressedAndGoToAnEndAtTheRelease)
{
    makeSwitch(3, 1.0f / 6);
    h.render();
    EXPECT_EQ(h.pixel(25, 25), kColours[0]);
    h.press(20, 20);
    h.update();
    EXPECT_EQ(h.pixel(25, 25), kColours[1]);
    h.release(20, 20);
    h.update();
    EXPECT_EQ(h.pixel(25, 25), kColours[2]);
    ASSERT_FALSE(reportedValues().empty());
    EXPECT_FLOAT_EQ(reportedValues().back(), 5.0f / 6);
    h.press(20, 20);
    h.release(20, 20);
    EXPECT_FLOAT_EQ(reportedValues().back(), 1.0f / 6);
    // Each press reports its buttons and each release (0, tag).
    EXPECT_EQ(fake.callsOf("setMouseState"),
              (std::vector<std::string>{formatCall("setMouseState", kLButton, kTag),
                                        formatCall("setMouseState", 0, kTag),
                                        formatCall("setMouseState", kLButton, kTag),
                                        formatCall("setMouseState", 0, kTag)}));
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 2);
    EXPECT_EQ(listener.count(ListenerEvent::kEnd), 2);

    // A press the base refuses (right button) or ends at once (Control) still closes its report.
    for (int32_t buttons : {int32_t(kRButton), kLButton | kControl})
    {
        SCOPED_TRACE(buttons);
        fake.clear();
        h.press(20, 20, buttons);
        h.release(20, 20);
        EXPECT_EQ(fake.callsOf("setMouseState"),
                  (std::vector<std::string>{formatCall("setMouseState", buttons, kTag),
                                            formatCall("setMouseState", 0, kTag)}));
        EXPECT_FALSE(sw->isEditing());
    }
}

// Updates are clamped into the range between the first and last centres and are not snapped to a
// centre. -4 becomes 1/6, 1.0 with two frames becomes 0.75, and 0.2 with three frames stays 0.2,
// which draws frame 2 when inverse.
TEST_F(Switch, DrawsTheFrameOfTheCentreAndClampsUpdatesIntoTheCentres)
{
    struct Case
    {
        int frames;
        float update;
        bool inverse;
        float value;
        int frame;
    };
    const Case cases[] = {
        {2, 0.0f, false, 0.25f, 0}, {2, 1.0f, false, 0.75f, 1},     {2, 0.75f, true, 0.75f, 0},
        {3, 0.5f, false, 0.5f, 1},  {3, -4.0f, false, 1.0f / 6, 0}, {3, 0.9f, true, 5.0f / 6, 0},
        {3, 0.2f, true, 0.2f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.update);
        // Clears the previous switch and Catcher before building the next.
        h.frame().removeAll();
        makeSwitch(c.frames, 0.5f, c.inverse);
        sw->updateValue(kTag, c.update);
        EXPECT_FLOAT_EQ(sw->getValue(), c.value);
        h.render();
        EXPECT_EQ(h.pixel(25, 25), kColours[c.frame]);
    }
    EXPECT_TRUE(listener.events.empty());
    // updateValue sends nothing to the listener or to the effect.
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Switch, HoverShowsLookOneAndTheMouseAreaIsFound)
{
    makeSwitch(2, 0.25f, false, true);
    // A move with no buttons over the switch draws the white hover look; moving away brings frame
    // 0 back.
    h.move(20, 20, 0);
    h.update();
    EXPECT_EQ(h.pixel(25, 25), kWhiteCColor);
    h.move(80, 80, 0);
    h.update();
    EXPECT_EQ(h.pixel(25, 25), kColours[0]);
    // Hit testing includes the left edge at 10 and excludes the right edge at 40.
    EXPECT_EQ(sw->findTagAt(10, 10), kTag);
    EXPECT_EQ(sw->findTagAt(40, 10), -1);
    sw->selectLook(kTag, 1);
    EXPECT_EQ(sw->getLookBitmap()->getResourceId(), kHoverLook);
    // Look 3 has no bitmap, so the look chosen before stays.
    sw->selectLook(kTag, 3); // empty: stays
    EXPECT_EQ(sw->getLookBitmap()->getResourceId(), kHoverLook);
}
