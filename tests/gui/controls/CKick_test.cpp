/*
 * Tests CKick as a push button that reports a pressed value while the left button is held and a
 * released value on release. Each test builds a fresh frame through makeKick. A Catcher view under
 * the whole frame records any press the button passes on. A two-colour strip lets a single pixel
 * show whether the button is drawn pressed. Values go to a RecordingListener, and mouse state goes
 * to RecordingFonctions through CTavorSorrelInterface.
 */
#include "gui/controls/CKick.h"

#include <gtest/gtest.h>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
// Resource id of the button's strip, checked again through getLookBitmap.
constexpr int32_t kStrip = 934001;
constexpr int32_t kTag = 300;
// The strip's colours in order, released first. A pixel inside the button shows which one is
// drawn.
constexpr CColor kReleasedColour{60, 60, 60, 255};
constexpr CColor kPressedColour{240, 180, 20, 255};

// Added first, so it lies under the button and receives presses the button declines. It spans the
// whole 100 x 100 frame.
class Catcher : public CView
{
public:
    Catcher() : CView(CRect(0, 0, 100, 100)) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        // Because it handles the press, h.press reports handled even when the button declines, so
        // tests count presses here to tell who took one.
        return kMouseEventHandled;
    }
    int presses = 0;
};

class Kick : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerStripResource(kStrip, {kReleasedColour, kPressedColour}, 30, 20);
    }
    static void TearDownTestSuite() { unregisterBitmapResource(kStrip); }

    // A push button at (10, 10)-(40, 30).
    CKick* makeKick(float value = 0.25f, bool findable = false, bool inverse = false)
    {
        // Clears the views of an earlier makeKick, so each case starts with just the catcher and
        // one button.
        h.frame().removeAll();
        listener.events.clear();
        behind = h.add(new Catcher);
        // The parameter is seeded before the button is built.
        fake.parameters[kTag] = value;
        auto strip = makeOwned<CBitmap>(kStrip);
        const CRect r(10, 10, 40, 30);
        // Added after the catcher, so it sits on top of it.
        kick = h.add(new CKick(r, &listener, kTag, 2, 20, inverse, strip.get(), nullptr, nullptr,
                               nullptr, CPoint(), findable, &effect, &h.frame(), r, false));
        // Clearing after construction and the first render leaves only the interaction's calls for
        // the test.
        fake.clear();
        h.render();
        return kick;
    }
    std::vector<float> reportedValues() const
    {
        // Only value events, in order, ignoring begin and end.
        std::vector<float> v;
        for (const auto& e : listener.events)
            if (e.kind == ListenerEvent::kValue) v.push_back(e.value);
        return v;
    }

    FrameHarness h{100, 100};
    RecordingListener listener;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    CKick* kick = nullptr;
    Catcher* behind = nullptr;
};
} // namespace

TEST_F(Kick, ReportsPressedAtThePressAndReleasedAtTheReleaseWhereverThePointerWent)
{
    makeKick();
    // The press reports 0.75, the pressed value, at once.
    EXPECT_EQ(h.press(20, 20), kMouseEventHandled);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.75f});
    h.update();
    EXPECT_EQ(h.pixel(25, 20), kPressedColour);
    // Dragging out of the button keeps it pressed; only the release sets 0.25.
    h.move(90, 90);
    EXPECT_EQ(kick->getValue(), 0.75f);
    h.release(90, 90);
    EXPECT_EQ(reportedValues(), (std::vector<float>{0.75f, 0.25f}));
    h.update();
    EXPECT_EQ(h.pixel(25, 20), kReleasedColour);
    // One press gives exactly one begin and one end.
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
    EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
    // setMouseState gets the left button on the press and 0 on the release, both with the button's
    // tag.
    EXPECT_EQ(fake.callsOf("setMouseState"),
              (std::vector<std::string>{formatCall("setMouseState", kLButton, kTag),
                                        formatCall("setMouseState", 0, kTag)}));
}

TEST_F(Kick, APressWithAnotherButtonReportsNothingAndLeavesItReleased)
{
    // Right, middle, and left together with right: only a left press alone works the button.
    for (int32_t buttons : {int32_t(kRButton), int32_t(kMButton), kLButton | kRButton})
    {
        SCOPED_TRACE(buttons);
        makeKick();
        EXPECT_EQ(h.press(20, 20, buttons), kMouseEventHandled); // taken by the view behind
        EXPECT_EQ(behind->presses, 1);
        h.release(20, 20);
        h.update();
        EXPECT_EQ(h.pixel(25, 20), kReleasedColour);
        // A declined press reaches neither the listener nor the fake.
        EXPECT_TRUE(listener.events.empty());
        EXPECT_TRUE(fake.calls.empty());
        // The next left press works as ever.
        h.press(20, 20);
        h.release(20, 20);
        EXPECT_EQ(reportedValues(), (std::vector<float>{0.75f, 0.25f}));
    }
}

TEST_F(Kick, DrawsPressedAboveTheMiddleAndIgnoresAnUnchangedUpdate)
{
    struct Case
    {
        float value;
        bool inverse;
        CColor colour;
    };
    const Case cases[] = {
        {0.75f, false, kPressedColour}, {0.25f, false, kReleasedColour},
        {1.0f, false, kPressedColour},  {-1.0f, false, kReleasedColour},
        {0.75f, true, kReleasedColour}, {0.25f, true, kPressedColour},
        {0.5f, false, kPressedColour},  {0.49f, false, kReleasedColour},
    };
    // 0.5 is the first value drawn pressed (0.49 is not), inverse swaps pressed and released, and
    // -1 draws released.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        makeKick(0.25f, false, c.inverse);
        kick->updateValue(kTag, c.value);
        h.update();
        EXPECT_EQ(h.pixel(25, 20), c.colour);
    }
    // The button starts at 0.75. The same value again leaves h.update nothing to redraw and raises
    // no listener event.
    makeKick(0.75f);
    kick->updateValue(kTag, 0.75f);
    EXPECT_FALSE(h.update());
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(Kick, OnlyAFindableButtonIsFoundAndHidingTakesItOut)
{
    makeKick(0.25f, false);
    // A button that isn't findable answers -1 even at its own point.
    EXPECT_EQ(kick->findTagAt(20, 20), -1);
    makeKick(0.25f, true);
    EXPECT_EQ(kick->findTagAt(20, 20), kTag);
    // x 40 is the right edge of the 10..40 rectangle, which lies outside it.
    EXPECT_EQ(kick->findTagAt(40, 20), -1);
    // While hidden the button lets the press reach the catcher; showing it again brings it back.
    kick->setShown(kTag, 0);
    EXPECT_EQ(h.press(20, 20), kMouseEventHandled);
    EXPECT_EQ(behind->presses, 1);
    h.release(20, 20);
    kick->setShown(kTag, 1);
    EXPECT_EQ(kick->getReceiverTag(), kTag);
    EXPECT_EQ(kick->getLookBitmap()->getResourceId(), kStrip);
}
