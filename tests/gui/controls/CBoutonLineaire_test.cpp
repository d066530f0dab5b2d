#include "gui/controls/CBoutonLineaire.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kHandle = 931001;
constexpr int32_t kBackground = 931002;
constexpr int32_t kVerticalHandle = 931003;
constexpr int32_t kTag = 77;
constexpr CColor kHandleColour{230, 40, 40, 255};
constexpr CColor kBackgroundColour{30, 30, 60, 255};

class Fader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerStripResource(kHandle, {kHandleColour}, 10, 20);
        registerStripResource(kBackground, {kBackgroundColour}, 110, 20);
        registerStripResource(kVerticalHandle, {kHandleColour}, 20, 10);
    }
    static void TearDownTestSuite()
    {
        for (int32_t id : {kHandle, kBackground, kVerticalHandle}) unregisterBitmapResource(id);
    }

    // A horizontal fader at (20, 20)-(130, 40): a 10-pixel handle travelling from 5 to 105.
    CBoutonLineaire* makeFader(float value, int32_t minPos = 5, int32_t maxPos = 105,
                               bool withHandle = true, bool bipolar = false)
    {
        fake.parameters[kTag] = value;
        auto handle = makeOwned<CBitmap>(kHandle);
        auto background = makeOwned<CBitmap>(kBackground);
        const CRect r(20, 20, 130, 40);
        fader = h.add(new CBoutonLineaire(r, &listener, kTag, minPos, maxPos,
                                          withHandle ? handle.get() : nullptr,
                                          withHandle ? background.get() : nullptr, CPoint(),
                                          &effect, &h.frame(), 20.0f, r, true, bipolar));
        fake.clear();
        return fader;
    }
    // A vertical fader at (150, 20)-(170, 130): a 10-pixel high handle travelling from 5 to 105.
    CBoutonLineaire* makeVerticalFader(float value, int32_t minPos = 5, int32_t maxPos = 105)
    {
        fake.parameters[kTag] = value;
        auto handle = makeOwned<CBitmap>(kVerticalHandle);
        const CRect r(150, 20, 170, 130);
        fader = h.add(new CBoutonLineaire(r, &listener, kTag, minPos, maxPos, handle.get(), nullptr,
                                          CPoint(), &effect, &h.frame(), 20.0f, r, false, false));
        fake.clear();
        return fader;
    }
    std::vector<float> reportedValues() const
    {
        std::vector<float> v;
        for (const auto& e : listener.events)
            if (e.kind == ListenerEvent::kValue) v.push_back(e.value);
        return v;
    }
    void reset()
    {
        h.frame().removeAll();
        listener.events.clear();
        fake.clear();
    }

    FrameHarness h{200, 150};
    RecordingListener listener;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    CBoutonLineaire* fader = nullptr;
};
} // namespace

// At 0.5 the handle covers x 70..79. A press beside it jumps (absolute drag), a press on it keeps
// the value (relative drag).
TEST_F(Fader, PressOnTheBackgroundJumpsAndPressOnTheHandleDragsRelatively)
{
    struct Case
    {
        CCoord pressX;
        int32_t buttons;
        float afterPress;
        bool reportedAtPress;
        CCoord moveX;
        float afterMove;
    };
    const Case cases[] = {
        {40, kLButton, 0.2f, true, 60, 0.4f},    {20, kLButton, 0.0f, true, 0, 0.0f},
        {125, kLButton, 1.0f, true, 100, 0.8f},  {75, kLButton, 0.5f, false, 85, 0.6f},
        {70, kLButton, 0.5f, false, 50, 0.3f},   {75, kLButton | kShift, 0.5f, false, 85, 0.505f},
        {75, kRButton, 0.5f, false, 65, 0.495f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "press " << c.pressX << " buttons " << c.buttons);
        reset();
        makeFader(0.5f);
        ASSERT_EQ(h.press(c.pressX, 30, c.buttons), kMouseEventHandled);
        EXPECT_NEAR(fader->getValue(), c.afterPress, 1e-6);
        EXPECT_EQ(reportedValues().size(), c.reportedAtPress ? 1u : 0u);
        if (c.reportedAtPress)
        {
            // The handle's left edge lands on the pointer.
            EXPECT_EQ(fader->handleRect().left, std::clamp<CCoord>(c.pressX, 20, 120));
        }
        h.move(c.moveX, 30, c.buttons);
        EXPECT_NEAR(fader->getValue(), c.afterMove, 1e-6);
        h.release(c.moveX, 30);
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
        EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
        const auto states = fake.callsOf("setMouseState");
        ASSERT_EQ(states.size(), 3u);
        EXPECT_EQ(states.front(), formatCall("setMouseState", c.buttons, kTag));
        EXPECT_EQ(states.back(), formatCall("setMouseState", 0, kTag));
    }
}

TEST_F(Fader, VerticalJumpStartsTheDragWhereThePointerIs)
{
    makeVerticalFader(0.0f);
    // 30 pixels below the top of the travel (y 25).
    h.press(160, 55);
    EXPECT_NEAR(fader->getValue(), 0.7f, 1e-6);
    h.move(161, 55);
    EXPECT_NEAR(fader->getValue(), 0.7f, 1e-6);
    h.move(161, 65);
    EXPECT_NEAR(fader->getValue(), 0.6f, 1e-6);
    h.move(161, 5);
    EXPECT_EQ(fader->getValue(), 1.0f);
    h.release(161, 5);
    // A press on the handle (at 0.5: y 70..79) is relative, upwards raising the value.
    fader->updateValue(kTag, 0.5f);
    h.press(160, 72);
    h.move(160, 62);
    EXPECT_NEAR(fader->getValue(), 0.6f, 1e-6);
    h.release(160, 62);
}

// A travel of 0 pixels or less (no room, or a handle wider than the background) jumps to the start
// and ignores drags; nothing reported is ever outside 0..1 or not a number.
TEST_F(Fader, TravelOfZeroOrLessGivesDefinedValues)
{
    struct Case
    {
        int32_t minPos, maxPos;
        bool vertical;
        float jump;
    };
    const Case cases[] = {
        {5, 5, false, 0.0f}, {60, 10, false, 0.0f}, {5, 5, true, 1.0f}, {60, 10, true, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.minPos << ".." << c.maxPos << (c.vertical ? " vertical" : ""));
        reset();
        if (c.vertical)
            makeVerticalFader(0.5f, c.minPos, c.maxPos);
        else
            makeFader(0.5f, c.minPos, c.maxPos, false);
        const CRect r = fader->getViewSize();
        // Away from the handle of the vertical fader, which sits at the top.
        h.press(r.left + 3, r.top + (c.vertical ? 50 : 3));
        h.move(r.left + 9, r.top + 9);
        h.move(r.left - 50, r.top - 50);
        h.release(r.left, r.top);
        EXPECT_EQ(fader->getValue(), c.jump);
        fake.answers["getWheelIncrement"] = 0.1;
        h.wheel(r.left + 3, r.top + 3, c.vertical ? -1 : 1);
        EXPECT_NEAR(fader->getValue(), c.jump + (c.vertical ? -0.1f : 0.1f), 1e-6);
        for (float v : reportedValues())
        {
            EXPECT_FALSE(std::isnan(v));
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        h.render();
    }
    // The value at construction is the plug-in's as it comes; even absurd ones draw and drag.
    for (float v : {1e30f, -1e30f, std::nanf("")})
    {
        reset();
        makeFader(v);
        h.render();
        h.press(75, 30);
        h.move(80, 30);
        h.release(80, 30);
        for (float r : reportedValues()) EXPECT_TRUE(r >= 0.0f && r <= 1.0f) << r;
    }
}

TEST_F(Fader, DefaultGestureResetsOnceOrStoresTheEndOfTheDragOnce)
{
    fake.defaults[kTag] = 0.3f;
    makeFader(0.5f);
    h.press(40, 30, kLButton | kControl);
    h.move(100, 30, kLButton | kControl);
    h.release(100, 30);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.3f});
    EXPECT_EQ(fader->getValue(), 0.3f);
    EXPECT_TRUE(listener.count(ListenerEvent::kBegin) == 0 &&
                listener.count(ListenerEvent::kEnd) == 0);
    EXPECT_TRUE(fake.callsOf("setMouseState").empty());

    // Control-Shift on the handle (at 0.3: x 45..54): an ordinary fine drag whose end is stored
    // as the start-up value once, at the release, however many moves it takes.
    reset();
    makeFader(0.3f);
    h.press(50, 30, kLButton | kControl | kShift);
    for (int x = 51; x <= 90; ++x) h.move(x, 30, kLButton | kControl | kShift);
    h.release(90, 30);
    EXPECT_NEAR(fader->getValue(), 0.3f + 40.0f / 2000, 1e-6);
    ASSERT_EQ(fake.count("setInitSetting"), 1);
    EXPECT_EQ(fake.callsOf("setInitSetting")[0],
              formatCall("setInitSetting", kTag, fader->getValue()));
    EXPECT_EQ(fake.calls.back(), fake.callsOf("setInitSetting")[0]);
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
    EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
    EXPECT_EQ(fake.callsOf("setMouseState").back(), formatCall("setMouseState", 0, kTag));
}

TEST_F(Fader, WheelAddsTheIncrementOnEitherAxisAndOnlyShiftIsFine)
{
    struct Case
    {
        double increment;
        float distance;
        CMouseWheelAxis axis;
        int32_t buttons;
        float value;
        int mouseStates;
    };
    const Case cases[] = {
        {0.01, 1, kMouseWheelAxisY, 0, 0.51f, 0},
        {0.05, 1, kMouseWheelAxisX, 0, 0.55f, 0},
        {0.1, -1, kMouseWheelAxisY, 0, 0.4f, 0},
        {0.1, 1, kMouseWheelAxisY, kShift, 0.505f, 0},
        {0.1, 1, kMouseWheelAxisY, kRButton, 0.6f, 1},
        {0.05, 20, kMouseWheelAxisY, 0, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.increment << " x " << c.distance);
        reset();
        fake.answers["getWheelIncrement"] = c.increment;
        makeFader(0.5f);
        EXPECT_TRUE(h.wheel(60, 30, c.distance, c.axis, c.buttons));
        EXPECT_NEAR(fader->getValue(), c.value, 1e-6);
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
        EXPECT_EQ(listener.count(ListenerEvent::kValue), 1);
        EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
        EXPECT_EQ(fake.count("setMouseState"), c.mouseStates);
    }
    // A step that changes nothing reports nothing.
    reset();
    makeFader(1.0f);
    h.render();
    h.wheel(60, 30, 1);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(Fader, DrawsTheHandleOrTheBarWhereTheValueIs)
{
    makeFader(0.5f);
    h.render();
    EXPECT_EQ(h.pixel(72, 30), kHandleColour);
    EXPECT_EQ(h.pixel(60, 30), kBackgroundColour);
    fader->updateValue(kTag, 1.0f);
    h.update();
    EXPECT_EQ(h.pixel(121, 30), kHandleColour);
    EXPECT_EQ(h.pixel(72, 30), kBackgroundColour);
    EXPECT_TRUE(listener.events.empty());

    // Bar mode: a grey bar from the left over black; bipolar from the centre.
    struct Case
    {
        bool bipolar;
        float value;
        CCoord grey, black;
    };
    const Case cases[] = {{false, 0.5f, 70, 90},
                          {false, 0.25f, 40, 60},
                          {true, 0.8f, 100, 60},
                          {true, 0.2f, 60, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << (c.bipolar ? " bipolar" : ""));
        reset();
        makeFader(c.value, 0, 110, false, c.bipolar);
        ASSERT_TRUE(fader->isBarMode());
        h.render();
        EXPECT_EQ(h.pixel(c.grey, 30), kGreyCColor);
        EXPECT_EQ(h.pixel(c.black, 30), kBlackCColor);
    }
}

TEST_F(Fader, LooksRecomputeTheTravelAndAHiddenFaderIsStillFound)
{
    // Built with a travel that does not fit its bitmaps; any look measures the handle again:
    // the travel runs from half the handle to the background's width less half the handle.
    makeFader(0.5f, 0, 50);
    EXPECT_EQ(fader->getRange(), 50);
    fader->selectLook(kTag, 1);
    EXPECT_EQ(fader->getTravelStart(), 5);
    EXPECT_EQ(fader->getRange(), 100);
    EXPECT_EQ(fader->findTagAt(25, 25), kTag);
    fader->setShown(kTag, 0);
    EXPECT_EQ(fader->findTagAt(25, 25), kTag);
    EXPECT_EQ(fader->findTagAt(130, 25), -1);
    EXPECT_EQ(fader->getReceiverTag(), kTag);
    EXPECT_EQ(fader->getLookBitmap()->getResourceId(), kBackground);
}
