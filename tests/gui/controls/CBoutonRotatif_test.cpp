/*
 * Tests for a rotary knob that maps pointer travel, wheel steps and modifier gestures to a 0..1
 * value and draws one frame of a bitmap strip for that value. Each test builds a knob in a frame
 * harness wired to a recording listener and to a fake plugin interface, then checks the value, the
 * listener's begin/value/end events, the calls recorded by the fake and the pixels drawn. The
 * strips are registered once per suite. Each case clears the frame and the listener before
 * building a fresh knob, and the builder clears the fake, so only calls caused by the test's own
 * actions are counted.
 */
#include "gui/controls/CBoutonRotatif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kStrip = 930001;
constexpr int32_t kStrip2 = 930002;
constexpr int32_t kTag = 40;
constexpr int kFrames = 8;
constexpr int kSize = 40;
// The knob's rectangle is (50, 50)-(90, 90); its centre (70, 70), radius 20.
constexpr CCoord kCx = 70;
constexpr CCoord kCy = 70;

// Each frame gets a distinct colour, so one pixel tells which frame was drawn; frame 3, for
// example, is (110, 90, 155, 255).
CColor frameColour(int k)
{
    return {static_cast<uint8_t>(20 + 30 * k), 90, static_cast<uint8_t>(230 - 25 * k), 255};
}

// A view that takes every press that reaches it.
class Catcher : public CView
{
public:
    // It covers the whole frame and is added before the knob, so a press the knob declines falls
    // through to it; its press count shows whether the knob took the press.
    Catcher() : CView(CRect(0, 0, 200, 200)) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        return kMouseEventHandled;
    }
    int presses = 0;
};

class Knob : public ::testing::Test
{
protected:
    // The second strip's frames differ only in their blue channel, which is k, so a pixel of (200,
    // 200, 7) means frame 7 of the second look.
    static void SetUpTestSuite()
    {
        std::vector<CColor> colours, other;
        for (int k = 0; k < kFrames; ++k)
        {
            colours.push_back(frameColour(k));
            other.push_back({200, 200, static_cast<uint8_t>(k), 255});
        }
        registerStripResource(kStrip, colours, kSize, kSize);
        registerStripResource(kStrip2, other, kSize, kSize);
    }
    static void TearDownTestSuite()
    {
        unregisterBitmapResource(kStrip);
        unregisterBitmapResource(kStrip2);
    }

    // The plugin parameter is set before construction because the knob takes its starting value
    // from it. The fake is cleared afterwards so that calls made while building do not count. The
    // half argument is the hit radius used in the hit-area test.
    CBoutonRotatif* makeKnob(float value = 0.0f, bool inverse = false, int32_t half = 20)
    {
        fake.parameters[kTag] = value;
        auto strip = makeOwned<CBitmap>(kStrip);
        auto strip2 = makeOwned<CBitmap>(kStrip2);
        knob = h.add(new CBoutonRotatif(CRect(50, 50, 90, 90), &listener, kTag, kFrames, kSize,
                                        strip.get(), strip2.get(), CPoint(), &effect, &h.frame(),
                                        half, half, 20, 20, 20.0f, CRect(50, 50, 90, 90), inverse));
        fake.clear();
        return knob;
    }
    // Keeps only the value reports, in the order they were sent, and drops begin and end events.
    std::vector<float> reportedValues() const
    {
        std::vector<float> v;
        for (const auto& e : listener.events)
            if (e.kind == ListenerEvent::kValue) v.push_back(e.value);
        return v;
    }

    FrameHarness h{200, 200};
    RecordingListener listener;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    CBoutonRotatif* knob = nullptr;
};
} // namespace

// At normal speed 200 pixels sweep the whole range, and rightward and upward motion add together,
// so (60, -40) counts as 100 pixels and gives 0.5. Shift or the right button give the fine speed
// of 4000 pixels, so 2000 pixels give 0.5. Travel past either end clamps the value to 0 or 1.
TEST_F(Knob, DragDistanceSweepsTheRangeAtNormalAndFineSpeed)
{
    struct Case
    {
        CCoord dx, dy;
        int32_t buttons;
        float value;
    };
    const Case cases[] = {
        {200, 0, kLButton, 1.0f},           {0, -200, kLButton, 1.0f},
        {100, 0, kLButton, 0.5f},           {60, -40, kLButton, 0.5f},
        {4000, 0, kLButton | kShift, 1.0f}, {2000, 0, kLButton | kShift, 0.5f},
        {2000, 0, kRButton, 0.5f},          {-50, 0, kLButton, 0.0f},
        {300, 0, kLButton, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " buttons " << c.buttons);
        h.frame().removeAll();
        listener.events.clear();
        makeKnob(0.0f);
        ASSERT_EQ(h.press(kCx, kCy, c.buttons), kMouseEventHandled);
        h.move(kCx + c.dx, kCy + c.dy, c.buttons);
        EXPECT_NEAR(knob->getValue(), c.value, 1e-5);
        h.release(kCx + c.dx, kCy + c.dy);
        // The last value reported must agree with the value the knob holds after the move.
        ASSERT_FALSE(reportedValues().empty());
        EXPECT_NEAR(reportedValues().back(), c.value, 1e-5);
    }
}

// The expected values trace as follows: +100 px at 1/200 gives 0.5. The move that adds Shift, +1
// px, still uses 1/200 and gives 0.505. Then +200 px at 1/4000 gives 0.555, the move that drops
// Shift adds 0.00025, and +40 px at 1/200 adds 0.2.
TEST_F(Knob, ChangingTheButtonsDuringADragChangesTheSpeedWithoutAJump)
{
    makeKnob(0.0f);
    h.press(kCx, kCy);
    h.move(kCx + 100, kCy);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
    // The move that brings Shift still goes at the old speed; the ones after it at the new one.
    h.move(kCx + 101, kCy, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.505f, 1e-5);
    h.move(kCx + 301, kCy, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.555f, 1e-5);
    // Shift let go: back to 200 pixels for the range, from where the value is.
    h.move(kCx + 302, kCy, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.55525f, 1e-5);
    h.move(kCx + 342, kCy, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.75525f, 1e-5);
    h.release(kCx + 342, kCy);
}

// A step count of n snaps drag values to multiples of 1/(n-1), so 6 steps allow 0, 0.2 and so on
// up to 1, while 1 step allows only 0. Fine mode skips the snapping and is expected to yield more
// than 100 distinct values.
TEST_F(Knob, StepCountSnapsDragsExceptInFineMode)
{
    struct Case
    {
        int32_t steps;
        int32_t buttons;
        std::set<float> allowed; // empty: any value
    };
    const Case cases[] = {
        {6, kLButton, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {2, kLButton, {0.0f, 1.0f}},
        {1, kLButton, {0.0f}},
        {6, kLButton | kShift, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.steps << " steps, buttons " << c.buttons);
        h.frame().removeAll();
        listener.events.clear();
        makeKnob(0.0f)->setStepCount(c.steps);
        h.press(kCx, kCy, c.buttons);
        // The spans go past one full range (200 px, or 4000 px fine) so that the top value is
        // reached. The fine drag uses 20-pixel moves to keep the move count at 220.
        const int span = c.buttons & kShift ? 4400 : 220;
        for (int x = 1; x <= span; x += c.buttons & kShift ? 20 : 1)
            h.move(kCx + x, kCy, c.buttons);
        h.release(kCx + span, kCy);
        std::set<float> seen;
        for (float v : reportedValues())
        {
            ASSERT_FALSE(std::isnan(v));
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            float nearest = v;
            // Each value is mapped to an allowed value within 1e-5, so float error does not add
            // spurious entries to the set.
            for (float a : c.allowed)
                if (std::fabs(a - v) < 1e-5f) nearest = a;
            seen.insert(nearest);
        }
        if (c.allowed.empty())
            EXPECT_GT(seen.size(), 100u);
        else
            EXPECT_EQ(seen, c.allowed);
    }
}

// With a hit radius of 15, (+14, +14) lies about 19.8 px from the centre, outside the circle but
// inside the square. (+15, 0) counts as inside the circle but outside the square, while (-15, -15)
// is inside the square. (+18, 0) misses both even though it is inside the knob's 40-pixel
// rectangle.
TEST_F(Knob, HitIsACircleOrTheRectangleAndAMissReachesTheViewBehind)
{
    struct Case
    {
        CCoord x, y;
        bool circle, rectangle;
    };
    const Case cases[] = {
        {kCx, kCy, true, true},           {kCx + 14, kCy + 14, false, true},
        {kCx + 15, kCy, true, false},     {kCx - 15, kCy - 15, false, true},
        {kCx - 10, kCy + 10, true, true}, {kCx + 18, kCy, false, false},
    };
    for (bool rectangular : {false, true})
    {
        h.frame().removeAll();
        auto* behind = h.add(new Catcher);
        // A hit circle of radius 15 (and a hit square of 30) inside the 40-pixel knob.
        makeKnob(0.3f, false, 15)->setRectangularHitArea(rectangular);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " rect " << rectangular);
            const bool hit = rectangular ? c.rectangle : c.circle;
            const int before = behind->presses;
            // The harness press is always handled, either by the knob or by the Catcher behind it,
            // so the Catcher's count is what separates a hit from a miss.
            EXPECT_EQ(h.press(c.x, c.y), kMouseEventHandled);
            h.release(c.x, c.y);
            EXPECT_EQ(behind->presses - before, hit ? 0 : 1);
            CPoint p(c.x, c.y);
            EXPECT_EQ(knob->onMouseDown(p, kLButton),
                      hit ? kMouseEventHandled : kMouseEventNotHandled);
            knob->onMouseUp(p, 0);
            // A press and release with no move in between must leave the value unchanged.
            EXPECT_EQ(knob->getValue(), 0.3f);
        }
    }
}

TEST_F(Knob, DefaultGestureResetsOnceOrStoresAtReleaseAndStartsNoDrag)
{
    struct Case
    {
        int32_t buttons;
        bool resets;
        bool stores;
    };
    // Control or a double-click resets the value to its default. Control with Shift, or the right
    // button with Control, stores the current value as the start-up setting. With Apple or the
    // middle button, Control gives an ordinary drag, whose two moves report two values.
    const Case cases[] = {
        {kLButton | kControl, true, false},           {kLButton | kDoubleClick, true, false},
        {kLButton | kControl | kShift, false, true},  {kRButton | kControl, false, true},
        {kLButton | kControl | kApple, false, false}, // an ordinary drag
        {kMButton | kControl, false, false},          // an ordinary drag
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        h.frame().removeAll();
        listener.events.clear();
        fake.defaults[kTag] = 0.6f;
        makeKnob(0.2f);
        h.press(kCx, kCy, c.buttons);
        h.move(kCx + 40, kCy, c.buttons);
        h.move(kCx + 80, kCy, c.buttons);
        h.release(kCx + 80, kCy);
        const bool defaultGesture = c.resets || c.stores;
        if (c.resets)
        {
            EXPECT_EQ(reportedValues(), std::vector<float>{0.6f});
        }
        else if (c.stores)
        {
            EXPECT_TRUE(reportedValues().empty());
            EXPECT_EQ(knob->getValue(), 0.2f);
        }
        else
        {
            EXPECT_EQ(reportedValues().size(), 2u);
        }
        EXPECT_EQ(fake.callsOf("setInitSetting"),
                  c.stores ? std::vector<std::string>{formatCall("setInitSetting", kTag, 0.2f)}
                           : std::vector<std::string>{});
        // A default gesture makes no edit gesture and no mouse-state report; a drag makes one
        // gesture, and its mouse-state reports end with the release.
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), defaultGesture ? 0 : 1);
        EXPECT_EQ(listener.count(ListenerEvent::kEnd), defaultGesture ? 0 : 1);
        const auto states = fake.callsOf("setMouseState");
        if (defaultGesture)
        {
            EXPECT_TRUE(states.empty());
        }
        else
        {
            // A drag's mouse-state reports begin with the held buttons and end with 0 at the
            // release.
            ASSERT_EQ(states.size(), 4u);
            EXPECT_EQ(states.front(), formatCall("setMouseState", c.buttons, kTag));
            EXPECT_EQ(states.back(), formatCall("setMouseState", 0, kTag));
        }
        EXPECT_FALSE(knob->isEditing());
        EXPECT_FALSE(knob->isDragging());
    }
}

TEST_F(Knob, WheelAddsTheIncrementReportsInItsOwnGestureAndShiftDividesByTheFineFactor)
{
    struct Case
    {
        double increment;
        float distance;
        int32_t buttons;
        float value;
    };
    // Each wheel step adds distance times the increment, clamped to 0..1. Shift divides the
    // increment by 20, so 0.1 becomes 0.005 and 0.05 becomes 0.0025, while the right button keeps
    // the full step.
    const Case cases[] = {
        {0.01, 1, 0, 0.51f},        {0.05, 1, 0, 0.55f},        {0.1, 1, 0, 0.6f},
        {0.1, -2, 0, 0.3f},         {0.05, 1, kShift, 0.5025f}, {0.1, 1, kShift, 0.505f},
        {0.1, 1, kRButton, 0.6f},   {0.1, 10, 0, 1.0f},         {0.1, -10, 0, 0.0f},
        {0.01, 1, kLButton, 0.51f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.increment << " x " << c.distance << " buttons " << c.buttons);
        h.frame().removeAll();
        listener.events.clear();
        fake.answers["getWheelIncrement"] = c.increment;
        makeKnob(0.5f);
        EXPECT_TRUE(h.wheel(kCx, kCy, c.distance, kMouseWheelAxisX, c.buttons));
        EXPECT_NEAR(knob->getValue(), c.value, 1e-6);
        ASSERT_EQ(listener.events.size(), 3u);
        EXPECT_EQ(listener.events[0].kind, ListenerEvent::kBegin);
        EXPECT_EQ(listener.events[1].kind, ListenerEvent::kValue);
        EXPECT_EQ(listener.events[2].kind, ListenerEvent::kEnd);
        // A mouse state is reported, once, only when a button is held during the wheel step.
        const bool held = c.buttons & CButtonState::kButtonMask;
        EXPECT_EQ(fake.count("setMouseState"), held ? 1 : 0);
    }
}

TEST_F(Knob, DrawsTheFrameOfItsValueAndTakesUpdatesWithoutReporting)
{
    struct Case
    {
        float value;
        bool inverse;
        int frame;
    };
    // The frame index is the value times 7, truncated: 0.5 gives 3.5, which becomes 3, and 0.99
    // gives 6.93, which becomes 6. Inverse mirrors the index, so 0 shows frame 7, and out-of-range
    // values clamp to the end frames.
    const Case cases[] = {
        {0.0f, false, 0}, {0.5f, false, 3}, {1.0f, false, 7}, {0.99f, false, 6},
        {0.0f, true, 7},  {1.0f, true, 0},  {1.7f, false, 7}, {-3.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << (c.inverse ? " inverse" : ""));
        h.frame().removeAll();
        makeKnob(0.5f, c.inverse);
        knob->updateValue(kTag, c.value);
        h.render();
        EXPECT_EQ(h.pixel(60, 60), frameColour(c.frame));
    }
    // Values pushed in through updateValue are drawn but never reported back to the listener or
    // the plugin.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Knob, StartsFromThePluginValueAndLookAndAnswersTheBuilder)
{
    // An indicator state of 1 starts the knob on its second look. The value 1.5 clamps to 1, so
    // frame 7 of the second strip is drawn, which has blue 7.
    fake.answers["getIndicatorState"] = 1;
    makeKnob(1.5f);
    EXPECT_EQ(knob->getValue(), 1.0f);
    h.render();
    EXPECT_EQ(h.pixel(60, 60), (CColor{200, 200, 7, 255}));
    knob->selectLook(kTag, 0);
    h.update();
    EXPECT_EQ(h.pixel(60, 60), frameColour(7));
    knob->selectLook(kTag, 5); // no such look: stays
    EXPECT_EQ(knob->getLookBitmap()->getResourceId(), kStrip);

    int32_t a, b, c, d;
    // For a point inside the knob this yields the centre (70, 70) and the two half sizes. The
    // right edge at x 90 lies outside, and every output there is -1.
    knob->getGeometryAt(kTag, 51, 89, a, b, c, d);
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{70, 70, 20, 20}));
    knob->getGeometryAt(kTag, 90, 70, a, b, c, d);
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(knob->findTagAt(60, 60), kTag);
    EXPECT_EQ(knob->getReceiverTag(), kTag);
    knob->setShown(kTag, 0);
    EXPECT_EQ(knob->findTagAt(60, 60), -1);
    // A hidden knob is no longer found by findTagAt, yet it still reports its geometry.
    knob->getGeometryAt(kTag, 60, 60, a, b, c, d);
    EXPECT_EQ(a, 70);
    knob->setShown(kTag, 1);
    EXPECT_EQ(knob->findTagAt(60, 60), kTag);
    VstKeyCode key{'a', 0, 0};
    // Key presses are not handled and return -1.
    EXPECT_EQ(knob->onKeyDown(key), -1);
}
