/*
 * Tests the step display as a strip of 16 cells, each 10 pixels wide, in bar and on/off modes.
 * Presses and drags in the frame harness set step values from the pointer's height or toggle them.
 * The listener hears about a change only at the release. The tests also check that setters ignore
 * requests out of range and that rendered fill colours match kStep composited at known alphas over
 * black.
 */
#include "gui/controls/CDisplayArpExt.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/gui/FrameHarness.h"

namespace
{
// A strip of 16 cells of 10 pixels, 40 pixels high, at (20, 30).
constexpr int kLeft = 20;
constexpr int kTop = 30;
constexpr int kWidth = 160;
constexpr int kHeight = 40;
constexpr int kSteps = 16;
constexpr CColor kBack{0, 0, 0, 255};
// The steps' light blue.
constexpr CColor kStep{198, 241, 255, 255};

// kStep at alpha / 255 composited over base.
CColor over(const CColor& base, int alpha)
{
    auto mix = [alpha](int c, int b)
    { return static_cast<uint8_t>((c * alpha + b * (255 - alpha)) / 255.0 + 0.5); };
    return {mix(kStep.red, base.red), mix(kStep.green, base.green), mix(kStep.blue, base.blue),
            255};
}

class StepDisplay : public ::testing::Test
{
protected:
    CDisplayArpExt* make(int32_t mode, CCoord bitmapWidth = kWidth)
    {
        // A width of 0 also makes the height 0, which gives a display with no size.
        auto size = makeOwned<CBitmap>(bitmapWidth, bitmapWidth > 0 ? kHeight : 0);
        display = h.add(new CDisplayArpExt(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight),
                                           &listener, 232, size.get(), nullptr));
        // 160 pixels over 16 steps gives the 10-pixel cells that cellX assumes.
        display->setStepCount(kSteps);
        display->setMode(mode);
        return display;
    }
    float value(int i) const { return display->getValues()[i]; }
    // The middle of cell i at a height inside its bar.
    static CCoord cellX(int i) { return kLeft + 10 * i + 5; }

    FrameHarness h{200, 100, kBack};
    RecordingListener listener;
    CDisplayArpExt* display = nullptr;
};

TEST_F(StepDisplay, WithoutStepsOrSizeItDrawsNothingAndLeavesTheMouse)
{
    for (const bool noSteps : {true, false})
    {
        FrameHarness frame(200, 100, kBack);
        // noSteps keeps a full-size bitmap but sets no step count. The other case sets the step
        // count on a zero-size bitmap. Neither draws nor takes the press.
        auto size = makeOwned<CBitmap>(noSteps ? kWidth : 0, noSteps ? kHeight : 0);
        auto* d = frame.add(new CDisplayArpExt(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight),
                                               &listener, 232, size.get(), nullptr));
        if (!noSteps) d->setStepCount(kSteps);
        const float ones[kSteps] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        d->setValues(ones, kSteps);
        frame.render();
        EXPECT_EQ(frame.pixel(kLeft, kTop), kBack);
        EXPECT_EQ(frame.pixel(cellX(3), kTop + 30), kBack);
        EXPECT_NE(frame.press(cellX(3), kTop + 10), kMouseEventHandled);
        frame.release(cellX(3), kTop + 10);
    }
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(StepDisplay, BarPressTakesThePointerHeightAndClampsToTheStrip)
{
    make(CDisplayArpExt::kBars);
    struct Case
    {
        CCoord x, y;
        int step;
        float value;
    };
    // The value is (kTop + kHeight - y) / kHeight, clamped to 0..1, and x is clamped to the first
    // or last cell. For example, kTop + 10 gives 30 / 40 = 0.75 and kTop + 20 gives 0.5.
    const Case cases[] = {
        {kLeft - 5, kTop, 0, 1.0f},                  // left of the strip, very top
        {kLeft + kWidth + 30, kTop + 10, 15, 0.75f}, // right of the strip
        {cellX(4), kTop + kHeight, 4, 0.0f},         // bottom edge
        {cellX(5), kTop + kHeight + 25, 5, 0.0f},    // below
        {cellX(6), kTop - 25, 6, 1.0f},              // above
        {cellX(7), kTop + 20, 7, 0.5f},
    };
    for (const Case& c : cases)
    {
        CPoint p(c.x, c.y);
        // The control is called directly, without the harness, so points outside its rect still
        // reach it.
        EXPECT_EQ(display->onMouseDown(p, kLButton), kMouseEventHandled);
        display->onMouseUp(p, 0);
        EXPECT_FLOAT_EQ(value(c.step), c.value) << "press at " << c.x << ", " << c.y;
    }
}

TEST_F(StepDisplay, DraggingDrawsBarsAndTellsTheListenerOnlyAtTheRelease)
{
    make(CDisplayArpExt::kBars);
    // Pointer heights of 30, 20 and 10 give 0.25, 0.5 and 0.75 in cells 2, 3 and 4.
    h.press(cellX(2), kTop + 30);
    h.move(cellX(3), kTop + 20);
    h.move(cellX(4), kTop + 10);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FLOAT_EQ(value(2), 0.25f);
    EXPECT_FLOAT_EQ(value(3), 0.5f);
    EXPECT_FLOAT_EQ(value(4), 0.75f);
    h.release(cellX(4), kTop + 10);
    EXPECT_EQ(listener.count(ListenerEvent::kValue), 1);
    // Moves without a press edit nothing.
    h.move(cellX(8), kTop, 0);
    EXPECT_FLOAT_EQ(value(8), 0.0f);
}

TEST_F(StepDisplay, OnOffPressTogglesAndADragPaintsThePressedState)
{
    make(CDisplayArpExt::kOnOff);
    // Only six values are given, so cells 6 to 15 are 0, and cell 5 starts at 0.5.
    const float start[kSteps] = {0, 0, 0, 0, 0, 0.5f};
    display->setValues(start, kSteps);
    h.press(cellX(5), kTop + 10);
    h.release(cellX(5), kTop + 10);
    EXPECT_EQ(value(5), 0.0f) << "any value other than 0 toggles to 0";

    h.press(cellX(1), kTop + 10);
    // The pressed cell was 0, so it toggles to 1, and every cell the drag crosses is painted 1.
    EXPECT_EQ(value(1), 1.0f);
    // Many moves inside one cell and a return to the pressed cell leave the painted state.
    for (int x = cellX(1); x <= cellX(4); ++x) h.move(x, kTop + 10);
    h.move(cellX(1), kTop + 10);
    h.release(cellX(1), kTop + 10);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(value(i), 1.0f) << i;
    EXPECT_EQ(value(0), 0.0f);
    // That is one event per release: one for the toggle of cell 5 and one for the drag.
    EXPECT_EQ(listener.count(ListenerEvent::kValue), 2);
}

TEST_F(StepDisplay, SettersIgnoreOutOfRangeRequests)
{
    make(CDisplayArpExt::kBars);
    display->setCurrentStep(3);
    display->setCurrentStep(kSteps);
    display->setCurrentStep(-1);
    // Valid steps are 0 to 15, so 16 and -1 leave step 3 in place.
    EXPECT_EQ(display->getCurrentStep(), 3);
    display->setActiveSteps(4);
    display->setActiveSteps(kSteps + 1);
    EXPECT_EQ(display->getActiveSteps(), 4);

    std::vector<float> many(kSteps + 1, 1.0f);
    h.render();
    // A count above the step count is rejected as a whole: value 0 keeps its 0 rather than taking
    // the 1.
    display->setValues(many.data(), kSteps + 1);
    EXPECT_EQ(value(0), 0.0f);
    EXPECT_FALSE(h.frame().getInvalidArea().isEmpty()) << "it still redraws";
    const float odd[2] = {std::numeric_limits<float>::quiet_NaN(), 7.0f};
    // NaN becomes 0 and 7 is clamped to 1.
    display->setValues(odd, 2);
    EXPECT_EQ(value(0), 0.0f);
    EXPECT_EQ(value(1), 1.0f);

    // A shorter row takes the current-step mark back to its first step.
    display->setCurrentStep(12);
    display->setStepCount(8);
    EXPECT_EQ(display->getCurrentStep(), 0);
    h.render();
}

TEST_F(StepDisplay, FillsShowActiveDimmedAndCurrentSteps)
{
    make(CDisplayArpExt::kBars);
    std::vector<float> ones(kSteps, 1.0f);
    ones[2] = 0.5f;
    display->setValues(ones.data(), kSteps);
    display->setActiveSteps(8);
    display->setCurrentStep(12);
    h.render();
    // Cells 0 to 7 are active and fill at alpha 125; the rest fill at 50. dimmed works out to
    // about {39, 47, 50}.
    const CColor active = over(kBack, 125);
    const CColor dimmed = over(kBack, 50);
    EXPECT_PRED3(colourNear, h.pixel(cellX(3), kTop + 20), active, 2);
    EXPECT_PRED3(colourNear, h.pixel(cellX(10), kTop + 20), dimmed, 2);
    // Cell 12, the current step, gets a further alpha 200 of kStep over its dimmed fill. The last
    // argument allows 2 levels per channel.
    EXPECT_PRED3(colourNear, h.pixel(cellX(12), kTop + 20), over(dimmed, 200), 2);
    // A half bar leaves the upper half of its cell dark; the outline is opaque.
    EXPECT_EQ(h.pixel(cellX(2), kTop + 10), kBack);
    EXPECT_PRED3(colourNear, h.pixel(cellX(2), kTop + 30), active, 2);
    EXPECT_PRED3(colourNear, h.pixel(cellX(3), kTop), kStep, 2);

    display->setMode(CDisplayArpExt::kOnOff);
    ones[3] = 0.0f;
    display->setValues(ones.data(), kSteps);
    h.render();
    EXPECT_EQ(h.pixel(cellX(3), kTop + 20), kBack) << "an off cell is only outlined";
    // In on/off mode, cell 2's 0.5 counts as on and fills the full height, so even kTop + 5 shows
    // the active fill.
    EXPECT_PRED3(colourNear, h.pixel(cellX(2), kTop + 5), active, 2);
    h.writePng("step_display");
}
} // namespace
