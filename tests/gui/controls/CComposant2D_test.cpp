/*
 * Drives the two-dimensional pad control through a frame harness by pressing, moving and releasing
 * at computed frame positions. A recording fake of the plug-in functions, reached through
 * CTavorSorrelInterface, collects the setParameterAutomated calls and the trajectories the pad
 * hands over. The Pad fixture builds one 144 x 144 pad with a single point on parameters 409 and
 * 410. Each test compares the recorded calls with expected ones, as formatted strings, and checks
 * that edit begins and ends come in pairs. The last test draws a styled pad with three points, a
 * trajectory, a label and a rubber band, and writes PNG images of it.
 */
#include "gui/controls/CComposant2D.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kPadTag = 408;
constexpr int32_t kX = 409;
constexpr int32_t kY = 410;
// A pad of 144 x 144 at (20, 20) and points of 16 x 16: 128 pixels of travel each way, so one
// pixel moves a value by 1/128 exactly.
constexpr int kLeft = 20;
constexpr int kTop = 20;
constexpr int kPad = 144;
constexpr int kPoint = 16;
constexpr double kPixel = 1.0 / 128;
// The frame position of values (x, y) of a point (y growing upwards).
constexpr double frameX(double x)
{
    // The point centre runs from frameX(0) = 28 to frameX(1) = 156, so frameX(0.5) = 92.
    return kLeft + kPoint / 2 + 128 * x;
}
constexpr double frameY(double y)
{
    // The value axis is flipped against the frame: frameY(1) = 28 is the top and frameY(0) = 156
    // the bottom.
    return kTop + kPoint / 2 + 128 * (1 - y);
}

// Keeps the contents of every trajectory handed over, by tag.
class TrajectoryFonctions : public RecordingFonctions
{
public:
    void setPadTrajectory(int32_t tag, const float* values, int32_t count) override
    {
        RecordingFonctions::setPadTrajectory(tag, values, count);
        // Each handover replaces the tag's earlier samples, so a handover with count 0 leaves an
        // empty vector behind, which the double-click test relies on.
        trajectories[tag].assign(values, values + count);
    }
    std::map<int32_t, std::vector<float>> trajectories;
};

// A view that can hold the keyboard focus.
class FocusView : public CView
{
public:
    // It sits at (180, 180), outside the pad (20 to 164), so taking the focus from it is seen as a
    // change of focus view.
    FocusView() : CView(CRect(180, 180, 190, 190)) { setWantsFocus(true); }
};

class Pad : public ::testing::Test
{
protected:
    Pad()
    {
        background = makeOwned<CBitmap>(kPad, kPad);
        point = makeOwned<CBitmap>(kPoint, kPoint);
        pad = h.add(new CComposant2D(CRect(kLeft, kTop, kLeft + kPad, kTop + kPad), &listener,
                                     kPadTag, &effect, background.get(), nullptr, 17));
        // The parameter values are set after the point is added, yet the presses below still find
        // the point at the centre (92, 92), because the pad reads them later.
        addPoint(kX, kY);
        fake.parameters[kX] = 0.5f;
        fake.parameters[kY] = 0.5f;
    }
    void addPoint(int32_t xTag, int32_t yTag)
    {
        // The same bitmap is given for both looks, so the point looks the same in either state.
        pad->addPoint(point.get(), point.get(), xTag, yTag, -1, 1, 0, 0, 0, 1, 0);
    }
    // Expected calls are built by set() with the same formatCall, so the two sides compare as
    // equal strings.
    std::vector<std::string> sent() const { return fake.callsOf("setParameterAutomated"); }
    static std::string set(int32_t tag, float v)
    {
        return formatCall("setParameterAutomated", tag, v);
    }
    void expectBalancedEdits() const
    {
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), listener.count(ListenerEvent::kEnd));
    }

    TrajectoryFonctions fake;
    CTavorSorrelInterface effect{&fake};
    RecordingListener listener;
    SharedPointer<CBitmap> background;
    SharedPointer<CBitmap> point;
    FrameHarness h{200, 200};
    CComposant2D* pad = nullptr;
};

TEST_F(Pad, DragToTheTopLeftSendsX0AndY1)
{
    h.press(frameX(0.5), frameY(0.5));
    h.move(0, 0);
    h.release(0, 0);
    const auto calls = sent();
    ASSERT_GE(calls.size(), 2u);
    // The pointer ends above and to the left of the pad, so both values are clamped: x to 0 and y
    // to 1, which is the top.
    EXPECT_EQ(calls[calls.size() - 2], set(kX, 0.0f));
    EXPECT_EQ(calls.back(), set(kY, 1.0f));
    EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
    expectBalancedEdits();
    EXPECT_EQ(listener.count(ListenerEvent::kValue), 0) << "the pad never reports to its listener";
}

TEST_F(Pad, PressKeepsTheOffsetBetweenPointerAndPoint)
{
    // 4 pixels right of and 2 above the centre, then 8 pixels to the right.
    h.press(frameX(0.5) + 4, frameY(0.5) - 2);
    // The press sends the unchanged 0.5, 0.5 first. The 8-pixel move then gives x = 0.5 + 8 / 128
    // = 0.5625, and y stays 0.5 because the 2-pixel offset is kept.
    h.move(frameX(0.5) + 12, frameY(0.5) - 2);
    h.release(frameX(0.5) + 12, frameY(0.5) - 2);
    EXPECT_EQ(sent(), (std::vector<std::string>{set(kX, 0.5f), set(kY, 0.5f),
                                                set(kX, static_cast<float>(0.5 + 8 * kPixel)),
                                                set(kY, 0.5f)}));
}

TEST_F(Pad, ControlClickCentresEveryMovablePoint)
{
    fake.parameters[kX] = 0.1f;
    fake.parameters[kY] = 0.9f;
    // The press lands far from the point. It still moves the point from (0.1, 0.9) to (0.5, 0.5)
    // and sends just these two values.
    h.press(frameX(0.8), frameY(0.2), kLButton | kControl);
    h.release(frameX(0.8), frameY(0.2));
    EXPECT_EQ(sent(), (std::vector<std::string>{set(kX, 0.5f), set(kY, 0.5f)}));
    expectBalancedEdits();
}

TEST_F(Pad, RightDragRecordsATrajectoryAndHandsItOverAtTheRelease)
{
    pad->setTrajectoryLength(128);
    pad->setMotionMode(1);
    h.press(frameX(0.5), frameY(0.5), kRButton);
    // Each move goes px pixels right and px / 2 pixels down. Down in the frame is negative in
    // value, hence the negative dy below.
    for (int px = 1; px <= 21; ++px) h.move(frameX(0.5) + px, frameY(0.5) + px / 2, kRButton);
    EXPECT_TRUE(sent().empty()) << "the point stays while its path is recorded";
    EXPECT_TRUE(fake.trajectories.empty()) << "nothing is handed over before the release";
    h.release(frameX(0.5) + 21, frameY(0.5) + 10);

    // A sample whenever the point has gone more than 0.03 from the last one.
    std::vector<float> xs, ys;
    // Samples are offsets from where the press began. Worked: at px 3 the squared distance is
    // about 0.00061, so no sample; at px 4 (dx 0.03125, dy -0.0156) it is about 0.00122, which is
    // above 0.0009 = 0.03 squared, so a sample is taken.
    float lastX = 0, lastY = 0;
    for (int px = 1; px <= 21; ++px)
    {
        const float dx = static_cast<float>(px * kPixel);
        const float dy = static_cast<float>(-(px / 2) * kPixel);
        if ((dx - lastX) * (dx - lastX) + (dy - lastY) * (dy - lastY) <= 0.0009f) continue;
        xs.push_back(lastX = dx);
        ys.push_back(lastY = dy);
    }
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(fake.trajectories[kX], xs);
    EXPECT_EQ(fake.trajectories[kY], ys);
    EXPECT_EQ(pad->getTrajectoryCount(0), static_cast<int32_t>(xs.size()));

    // A double-click clears the trajectory of the point moved last and hands over empty ones.
    h.press(frameX(0.5), frameY(0.5), kLButton | kDoubleClick);
    h.release(frameX(0.5), frameY(0.5));
    EXPECT_EQ(pad->getTrajectoryCount(0), 0);
    EXPECT_TRUE(fake.trajectories[kX].empty());
    EXPECT_TRUE(fake.trajectories[kY].empty());
    // sent() holds the whole test's calls, so neither the recording nor the double-click sent any
    // parameter value.
    EXPECT_TRUE(sent().empty());
    expectBalancedEdits();
}

TEST_F(Pad, RecordingKeepsAtMostOneSampleLessThanTheLength)
{
    pad->setTrajectoryLength(4);
    h.press(frameX(0.5), frameY(0.5), kRButton);
    // Every 5-pixel step is 5 / 128, about 0.039, which is more than 0.03, so each of the 12 moves
    // would be a sample. With length 4, only the first three are kept: 5, 10 and 15 pixels.
    for (int px = 5; px <= 60; px += 5) h.move(frameX(0.5) + px, frameY(0.5), kRButton);
    h.release(frameX(0.5) + 60, frameY(0.5));
    EXPECT_EQ(pad->getTrajectoryCount(0), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(pad->getTrajectoryX(0)[k], static_cast<float>(5 * (k + 1) * kPixel));
}

TEST_F(Pad, PointsAddedAfterTheLengthHaveTrajectoriesToo)
{
    pad->setTrajectoryLength(16);
    fake.parameters[411] = 0.0f;
    fake.parameters[412] = 0.0f;
    // With values 0 and 0, the second point sits at frame (28, 156), the bottom-left, where the
    // right drag below starts.
    addPoint(411, 412);
    ASSERT_EQ(pad->getPointCount(), 2);
    const float samples[20] = {0.1f, 0.2f, 0.3f};
    pad->setTrajectory(1, samples, samples, 20);
    EXPECT_EQ(pad->getTrajectoryCount(1), 16) << "a count beyond the length is limited to it";
    h.press(frameX(0.0), frameY(0.0), kRButton);
    h.move(frameX(0.0) + 10, frameY(0.0), kRButton);
    h.release(frameX(0.0) + 10, frameY(0.0));
    // The 10-pixel drag (10 / 128, about 0.078) yields one sample, and that single sample replaces
    // the 16 set before.
    EXPECT_EQ(pad->getTrajectoryCount(1), 1);
    pad->setTrajectoryShown(1);
    // Only drawing is exercised here; nothing is checked after the render.
    h.render();
}

TEST_F(Pad, SelectedPointIsLabelledWithItsNumberAndValues)
{
    pad->setPointNumbering(1, 2);
    h.press(frameX(0.5), frameY(0.5));
    EXPECT_EQ(pad->valueLabel(0), "-1 [0.50 0.50]");
    h.render();
    // The label is drawn in the pad's top-left corner region.
    bool drawn = false;
    // The scan covers x 40 to 89 and y 30 to 49, and any pixel other than kGreyCColor counts as
    // drawn label text.
    for (int x = kLeft + 20; x < kLeft + 70; ++x)
        for (int y = kTop + 10; y < kTop + 30; ++y)
            drawn = drawn || !(h.pixel(x, y) == kGreyCColor);
    EXPECT_TRUE(drawn);
    h.release(frameX(0.5), frameY(0.5));
    EXPECT_EQ(pad->valueLabel(0), "");
}

TEST_F(Pad, ArrowKeysMoveOnlyPointsARubberBandSelectedInMotionMode)
{
    auto* other = h.add(new FocusView);
    h.frame().setFocusView(other);
    // A drag of the point selects it for that drag only.
    pad->setMotionMode(1);
    h.press(frameX(0.5), frameY(0.5));
    h.release(frameX(0.5), frameY(0.5));
    VstKeyCode right{0, VKEY_RIGHT, 0};
    // A key the pad does not handle returns -1.
    EXPECT_EQ(pad->onKeyDown(right), -1);

    // A rubber band around the point selects it and takes the focus.
    h.press(kLeft + 2, kTop + 2);
    h.move(kLeft + 100, kTop + 100);
    h.release(kLeft + 100, kTop + 100);
    EXPECT_EQ(pad->getSelection(), std::vector<int32_t>{0});
    EXPECT_EQ(h.frame().getFocusView(), pad);
    fake.clear();
    EXPECT_EQ(h.keyDown(VKEY_RIGHT), 1);
    EXPECT_EQ(h.keyDown(VKEY_UP), 1);
    // Arrow keys step by 1 / kPad = 1 / 144, about 0.00694, not by the 1 / 128 of a one-pixel
    // drag. Up raises y.
    EXPECT_EQ(sent(),
              (std::vector<std::string>{set(kX, 0.5f + 1.0f / kPad), set(kY, 0.5f + 1.0f / kPad)}));
    pad->setMotionMode(0);
    // With motion mode 0, arrows are ignored even though the selection and the focus remain.
    EXPECT_EQ(h.keyDown(VKEY_LEFT), -1);
    pad->setMotionMode(1);

    // The next release ends the selection and gives the focus back, once.
    h.press(frameX(0.6), frameY(0.6));
    h.release(frameX(0.6), frameY(0.6));
    EXPECT_EQ(h.frame().getFocusView(), other);
    EXPECT_TRUE(pad->getSelection().empty());
    fake.clear();
    EXPECT_EQ(h.keyDown(VKEY_RIGHT), -1);
    EXPECT_TRUE(sent().empty());
    expectBalancedEdits();
}

TEST_F(Pad, FocusViewThatLeftTheFrameIsNeverGivenBack)
{
    auto* other = h.add(new FocusView);
    h.frame().setFocusView(other);
    h.press(kLeft + 2, kTop + 2);
    h.move(kLeft + 100, kTop + 100);
    h.release(kLeft + 100, kTop + 100);
    h.frame().removeView(other);
    h.press(frameX(0.5), frameY(0.5));
    h.release(frameX(0.5), frameY(0.5));
    // The view removed from the frame is not restored as the focus view, so the focus ends up
    // empty.
    EXPECT_EQ(h.frame().getFocusView(), nullptr);
}

TEST_F(Pad, CopyAndPasteOfTrajectoriesGoToTheSelectedPoints)
{
    pad->setTrajectoryLength(8);
    pad->setMotionMode(1);
    const float xs[3] = {0.1f, 0.2f, 0.3f};
    const float ys[3] = {0.0f, -0.1f, -0.2f};
    pad->setTrajectory(0, xs, ys, 3);
    h.press(kLeft + 2, kTop + 2);
    h.move(kLeft + 100, kTop + 100);
    h.release(kLeft + 100, kTop + 100);
    // Copy and paste keys return -1 even when the pad acts on them, so success is judged by the
    // trajectories instead.
    EXPECT_EQ(h.keyDown(0, 'c', MODIFIER_CONTROL), -1);
    // Clearing the stored trajectory with count 0 proves that the paste restores the copied
    // samples.
    pad->setTrajectory(0, xs, ys, 0);
    EXPECT_EQ(h.keyDown(0, 'V', MODIFIER_COMMAND), -1);
    EXPECT_EQ(pad->getTrajectoryCount(0), 3);
    // The paste also hands the pasted samples over to the effect.
    EXPECT_EQ(fake.trajectories[kY], std::vector<float>(ys, ys + 3));
    fake.trajectories.clear();
    EXPECT_EQ(h.keyDown(0, 'v', MODIFIER_CONTROL | MODIFIER_SHIFT), -1);
    EXPECT_TRUE(fake.trajectories.empty()) << "only Control or Command alone pastes";
}
} // namespace

namespace
{
constexpr int32_t kPadArt = 935001;
constexpr int32_t kPointArt = 935002;
constexpr int32_t kPointArtOn = 935003;

// The mixer pad with the editor's reference triangle, three numbered points, a recorded
// trajectory, a point being dragged with its label, then a rubber band, for a person to look at.
TEST(PadPicture, TriangleTrajectoryLabelAndRubberBand)
{
    constexpr int w = 280, ht = 250, dot = 24;
    const double c30 = std::cos(M_PI / 6);
    registerDrawnStrip(kPadArt, w, ht, 1,
                       [&](cairo_t* cr, int)
                       {
                           cairo_set_source_rgb(cr, 0.55, 0.62, 0.72);
                           cairo_paint(cr);
                           // The corners where the point centres reach them.
                           const double ax = w - dot, ay = ht - dot, o = dot / 2.0;
                           cairo_move_to(cr, o + 0.5 * ax, o);
                           cairo_line_to(cr, o + ax, o + c30 * ay);
                           cairo_line_to(cr, o, o + c30 * ay);
                           cairo_close_path(cr);
                           cairo_set_source_rgb(cr, 0.42, 0.48, 0.58);
                           cairo_fill(cr);
                       });
    for (const int32_t id : {kPointArt, kPointArtOn})
        registerDrawnStrip(id, dot, dot, 1,
                           [id](cairo_t* cr, int)
                           {
                               cairo_arc(cr, dot / 2.0, dot / 2.0, dot / 2.0 - 2, 0, 2 * M_PI);
                               if (id == kPointArt)
                                   cairo_set_source_rgb(cr, 0.95, 0.55, 0.15);
                               else
                                   cairo_set_source_rgb(cr, 0.2, 0.8, 0.4);
                               cairo_fill(cr);
                           });
    RecordingFonctions fake;
    CTavorSorrelInterface effect(&fake);
    FrameHarness h(w + 40, ht + 40);
    auto background = makeOwned<CBitmap>(kPadArt);
    auto normal = makeOwned<CBitmap>(kPointArt);
    auto alternate = makeOwned<CBitmap>(kPointArtOn);
    auto* pad = h.add(new CComposant2D(CRect(20, 20, 20 + w, 20 + ht), nullptr, kPadTag, &effect,
                                       background.get(), nullptr, 17));
    // Point i uses x tag 409 + 2i and y tag 410 + 2i, so the three pairs never share a tag.
    const float values[][2] = {{0.5f, 0.4f}, {0.2f, 0.15f}, {0.8f, 0.15f}};
    for (int i = 0; i < 3; ++i)
    {
        fake.parameters[kX + 2 * i] = values[i][0];
        fake.parameters[kY + 2 * i] = values[i][1];
        pad->addPoint(alternate.get(), normal.get(), kX + 2 * i, kY + 2 * i, -1, 1, 0, 0, 0, 1, 0);
    }
    pad->setPointAlternateLook(2, 1);
    // Reference corners in value space: (0.5, 1), (1, 1 - cos 30) and (0, 1 - cos 30). Because y
    // grows upwards, these match the triangle painted into the background.
    pad->setReferencePoints(1, 0.5f, 1.0f, 1.0f, static_cast<float>(1 - c30), 0.0f,
                            static_cast<float>(1 - c30));
    pad->setTrajectoryLength(128);
    pad->setTrajectoryShown(1);
    pad->setMotionMode(1);
    pad->setPointNumbering(1, 0);
    // A circle recorded around point 0 with the right button.
    const double cx = 20 + dot / 2 + 0.5 * (w - dot), cy = 20 + dot / 2 + 0.6 * (ht - dot);
    h.press(cx, cy, kRButton);
    for (int k = 0; k <= 60; ++k)
        h.move(cx + 60 * std::sin(k * M_PI / 30), cy - 40 + 40 * std::cos(k * M_PI / 30), kRButton);
    h.release(cx, cy);
    EXPECT_GT(pad->getTrajectoryCount(0), 20);
    // Point 1 dragged a little, its label showing.
    const double px = 20 + dot / 2 + 0.2 * (w - dot), py = 20 + dot / 2 + 0.85 * (ht - dot);
    h.press(px, py);
    h.move(px + 30, py - 20);
    h.render();
    EXPECT_FALSE(pad->valueLabel(1).empty());
    // The first image is written before the release, while the dragged point's label is still
    // shown.
    h.writePng("mixer_pad");
    h.release(px + 30, py - 20);
    // A press at (30, 30) hits no point, so the drag draws a rubber band whose top edge lies on y
    // = 30, the row checked below.
    h.press(30, 30);
    h.move(200, 160);
    h.render();
    // The rubber band is an opaque white outline.
    EXPECT_EQ(h.pixel(100, 30), (CColor{255, 255, 255, 255}));
    h.writePng("mixer_pad_rubber_band");
    h.release(200, 160);
    // The resource ids are registered globally, so they are removed at the end for other tests.
    unregisterBitmapResource(kPadArt);
    unregisterBitmapResource(kPointArt);
    unregisterBitmapResource(kPointArtOn);
}
} // namespace
