/*
 * Checks CSwitchXPos, a four-position switch whose hit box is cut into equal cells along one axis.
 * The positions are cell centres (k + 0.5) / 4, that is 0.125, 0.375, 0.625 and 0.875. The fixture
 * registers a strip of four colours, one frame per position, and builds each switch wired to a
 * RecordingListener and to a CTavorSorrelInterface over RecordingFonctions. makeSwitch seeds the
 * starting value through the fake's parameter table and then clears the fake's record, so each
 * test counts only the calls of its own gestures.
 */
#include "gui/controls/CSwitchXPos.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
// Resource id under which the suite registers its strip, once per suite.
constexpr int32_t kStrip = 933001;
constexpr int32_t kTag = 150;
// One solid colour per frame, so a single pixel tells which frame was drawn.
const std::vector<CColor> kColours = {
    {200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {200, 200, 30, 255}};

// The hit box is built from half sizes around the centre (75, 60): 15 and 50 give 60..90 by
// 10..110, which is the control's rectangle.
struct Layout
{
    bool horizontal = false;
    bool cycle = false;
    bool followDrag = false;
    int32_t halfWidth = 15;
    int32_t halfHeight = 50;
};

class XPos : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerStripResource(kStrip, kColours, 30, 25); }
    static void TearDownTestSuite() { unregisterBitmapResource(kStrip); }

    // Four positions in (60, 10)-(90, 110); with the default half sizes the hit rectangle is the
    // same box, its cells 25 pixels (vertical) or 7 pixels (horizontal) long.
    CSwitchXPos* makeSwitch(float value, const Layout& l = Layout(), bool inverse = false)
    {
        // Removes the previous switch, so each call leaves exactly one switch in the frame.
        h.frame().removeAll();
        listener.events.clear();
        // The switch reads its first value from this entry while it is being built.
        fake.parameters[kTag] = value;
        auto strip = makeOwned<CBitmap>(kStrip);
        const CRect r(60, 10, 90, 110);
        sw = h.add(new CSwitchXPos(r, &listener, kTag, 4, 25, inverse, strip.get(), nullptr,
                                   CPoint(), &effect, l.halfHeight, l.halfWidth, l.followDrag,
                                   l.horizontal, l.cycle, &h.frame(), r, false));
        // Drops the calls made during construction.
        fake.clear();
        return sw;
    }
    // Keeps only value reports; begin and end events are counted separately.
    std::vector<float> reportedValues() const
    {
        std::vector<float> v;
        for (const auto& e : listener.events)
            if (e.kind == ListenerEvent::kValue) v.push_back(e.value);
        return v;
    }
    void click(CCoord x, CCoord y, int32_t buttons = kLButton)
    {
        h.press(x, y, buttons);
        h.release(x, y);
    }

    FrameHarness h{150, 130};
    RecordingListener listener;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    CSwitchXPos* sw = nullptr;
};
} // namespace

// Vertical cells are 25 pixels with the top cell as the last position: offset 60 is cell 2
// (0.375), and offset 99 is cell 3 (0.125). A repeat at 99 lands on the current position, so it
// advances to 0.375.
TEST_F(XPos, AClickSelectsTheCellAndAClickOnTheCurrentPositionAdvances)
{
    struct Case
    {
        bool horizontal, cycle;
        float start;
        std::vector<CCoord> along; // pointer offsets from the top (or left) of the hit box
        std::vector<float> values;
    };
    const Case cases[] = {
        // The top cell is the last position; a second click there moves on to the first.
        {false, false, 0.125f, {10, 10}, {0.875f, 0.125f}},
        {false, false, 0.125f, {60, 99, 99}, {0.375f, 0.125f, 0.375f}},
        {true, false, 0.125f, {8, 22, 22, 0}, {0.375f, 0.875f, 0.125f, 0.375f}},
        // Cycle mode advances wherever the click lands.
        {false, true, 0.125f, {10, 99, 50, 50, 10}, {0.375f, 0.625f, 0.875f, 0.125f, 0.375f}},
        {true, true, 0.875f, {0, 0}, {0.125f, 0.375f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.horizontal ? "horizontal" : "vertical") << (c.cycle ? " cycle" : ""));
        Layout l;
        l.horizontal = c.horizontal;
        l.cycle = c.cycle;
        makeSwitch(c.start, l);
        // A vertical switch is clicked on x = 75 at 10 + offset; a horizontal one on y = 60 at 60
        // + offset, where the 7-pixel cells run from the left.
        for (CCoord a : c.along) click(c.horizontal ? 60 + a : 75, c.horizontal ? 60 : 10 + a);
        EXPECT_EQ(reportedValues(), c.values);
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), static_cast<int>(c.along.size()));
        EXPECT_EQ(listener.count(ListenerEvent::kEnd), static_cast<int>(c.along.size()));
        // Two per click, one for the press and one for the release; the release sends (0, tag).
        EXPECT_EQ(fake.count("setMouseState"), 2 * static_cast<int>(c.along.size()));
        EXPECT_EQ(fake.calls.back(), formatCall("setMouseState", 0, kTag));
    }
}

// Press at y 15 is cell 0 (0.875), reported without advancing. Moves to 40, 65 and 90 give cells 1
// to 3. Moving to 140, below the box, stays at 0.125, and moving to -20, above it, gives 0.875.
// The whole drag is one begin and one end.
TEST_F(XPos, FollowDragReportsEachCellUnderThePointerAndNeverAdvances)
{
    Layout l;
    l.followDrag = true;
    makeSwitch(0.875f, l);
    h.press(75, 15); // the current position: no advance in follow-drag mode
    for (CCoord y : {40, 65, 90, 140, -20}) h.move(75, y);
    h.release(75, -20);
    EXPECT_EQ(reportedValues(),
              (std::vector<float>{0.875f, 0.625f, 0.375f, 0.125f, 0.125f, 0.875f}));
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
    EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
    // Moves without the button, or without follow-drag, change nothing.
    listener.events.clear();
    // Moving after the release, with no button held, reports nothing.
    h.move(75, 90, 0);
    makeSwitch(0.875f);
    h.press(75, 90);
    h.move(75, 15);
    h.release(75, 15);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.125f});
}

// Case 1: the default 0.375 is reported first, then the top cell gives 0.875. Case 2: the default
// 0.875 is the top cell itself, so the click advances to 0.125. Adding Shift or Apple, or using
// the right button, reports only the cell.
TEST_F(XPos, ControlClickReportsTheDefaultThenWhatTheClickSelectsFromIt)
{
    struct Case
    {
        int32_t buttons;
        float defaultValue;
        CCoord y;
        std::vector<float> values;
    };
    const Case cases[] = {
        {kLButton | kControl, 0.375f, 15, {0.375f, 0.875f}},
        {kLButton | kControl, 0.875f, 15, {0.875f, 0.125f}}, // lands on the default: advances
        {kLButton | kControl | kShift, 0.375f, 15, {0.875f}},
        {kRButton | kControl, 0.375f, 15, {0.875f}},
        {kLButton | kControl | kApple, 0.375f, 15, {0.875f}},
        {kLButton | kControl, 2.0f, 90, {0.875f, 0.125f}}, // defaults are brought into range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        // Defaults are looked up by tag, like the parameters.
        fake.defaults[kTag] = c.defaultValue;
        makeSwitch(0.625f);
        click(75, c.y, c.buttons);
        EXPECT_EQ(reportedValues(), c.values);
    }
}

// Cells smaller than a pixel, pixels past the last whole cell and rectangles of no size: every
// press selects one of the positions, never a value between them and never a division by zero.
TEST_F(XPos, EveryPressSelectsACentreWhateverTheHitBoxSize)
{
    // Each case sets the half sizes; 0 gives an empty hit box, and (15, 1) gives cells smaller
    // than a pixel.
    struct Case
    {
        int32_t halfWidth, halfHeight;
        bool horizontal;
    };
    const Case cases[] = {{15, 15, false}, {15, 1, false}, {1, 15, true},
                          {0, 0, false},   {15, 0, false}, {3, 50, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.halfWidth << " x " << c.halfHeight);
        Layout l;
        l.halfWidth = c.halfWidth;
        l.halfHeight = c.halfHeight;
        l.horizontal = c.horizontal;
        l.followDrag = true;
        makeSwitch(0.125f, l);
        const CRect hit = sw->getHitRect();
        // Presses every pixel of the hit box once.
        for (CCoord dy = 0; dy < hit.getHeight(); ++dy)
            for (CCoord dx = 0; dx < hit.getWidth(); ++dx)
            {
                h.press(hit.left + dx, hit.top + dy);
                // Dragging 200 pixels right and up also makes follow-drag report a point far
                // outside the box.
                h.move(hit.left + dx + 200, hit.top + dy - 200);
                h.release(hit.left + dx, hit.top + dy);
            }
        for (float v : reportedValues())
        {
            // v is a centre exactly when 4v - 0.5 is a whole number; for 0.375 it is 1.
            const float k = v * 4 - 0.5f;
            EXPECT_NEAR(k, std::round(k), 1e-5) << v;
            EXPECT_GE(v, 0.125f);
            EXPECT_LE(v, 0.875f);
        }
        // An empty box gets no press inside it, so reports are required only for boxes with area.
        if (!hit.isEmpty())
        {
            EXPECT_FALSE(reportedValues().empty());
        }
    }
    // 30 pixels in 4 cells of 7: the last two pixels count as the last cell (the first position
    // of a vertical switch).
    Layout l;
    l.halfHeight = 15;
    makeSwitch(0.875f, l);
    // 60 - 15 + 29 = 74 is offset 29, past the 4 × 7 = 28 pixels of whole cells.
    click(75, 60 - 15 + 29);
    EXPECT_EQ(reportedValues(), std::vector<float>{0.125f});
}

TEST_F(XPos, DrawsTheFrameOfItsPositionAndAnswersTheBuilder)
{
    struct Case
    {
        float value;
        bool inverse;
        int frame;
    };
    // Inverse flips the frame: 0.375 is frame 1 upright and 3 - 1 = 2 inverse. 0.0 and 1.0 fall to
    // the end frames.
    const Case cases[] = {{0.125f, false, 0}, {0.625f, false, 2}, {0.875f, true, 0},
                          {0.0f, false, 0},   {1.0f, false, 3},   {0.375f, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        makeSwitch(0.5f, Layout(), c.inverse);
        sw->updateValue(kTag, c.value);
        h.render();
        EXPECT_EQ(h.pixel(75, 20), kColours[c.frame]);
    }
    // updateValue neither reports to the listener nor draws events.
    EXPECT_TRUE(listener.events.empty());

    makeSwitch(0.5f);
    // The hit test includes the left and top edges and excludes the right edge at x 90.
    EXPECT_EQ(sw->findTagAt(60, 10), kTag);
    EXPECT_EQ(sw->findTagAt(90, 10), -1);
    sw->setShown(kTag, 0);
    // A hidden switch still answers findTagAt but takes no press.
    EXPECT_EQ(sw->findTagAt(60, 10), kTag);
    EXPECT_EQ(h.press(75, 20), kMouseEventNotHandled);
    sw->setShown(kTag, 1);
    sw->enableMouse(kTag, 0);
    EXPECT_EQ(h.press(75, 20), kMouseEventNotHandled);
    sw->enableMouse(kTag, 1);
    EXPECT_EQ(h.press(75, 20), kMouseEventHandled);
    h.release(75, 20);
    VstKeyCode key{'x', 0, 0};
    // Keys are returned unhandled (-1).
    EXPECT_EQ(sw->onKeyDown(key), -1);
    EXPECT_EQ(sw->onKeyUp(key), -1);
}
