// A panel of the value controls drawn from strips made here (knob dials, a fader handle, switch
// and button faces), driven by the mouse and rendered to a PNG for a person to look at.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>

#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
// Ids for the strips drawn by registerArt. All six are unregistered once the test's inner block
// has ended.
constexpr int32_t kDial = 936001;
constexpr int32_t kHandle = 936002;
constexpr int32_t kGroove = 936003;
constexpr int32_t kToggle = 936004;
constexpr int32_t kFourWay = 936005;
constexpr int32_t kButton = 936006;
// The dial strip holds 65 square frames of 48 pixels; the lambda receives the frame index k from 0
// to 64.
constexpr int kDialFrames = 65;
constexpr int kDialSize = 48;

void registerArt()
{
    // A dial whose pointer sweeps 300 degrees over the frames.
    registerDrawnStrip(kDial, kDialSize, kDialSize, kDialFrames,
                       [](cairo_t* cr, int k)
                       {
                           const double c = kDialSize / 2.0;
                           cairo_arc(cr, c, c, c - 3, 0, 2 * M_PI);
                           cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
                           cairo_fill_preserve(cr);
                           cairo_set_source_rgb(cr, 0.55, 0.58, 0.62);
                           cairo_set_line_width(cr, 2);
                           cairo_stroke(cr);
                           // The pointer angle runs from 120 degrees at frame 0 to 420 degrees at
                           // frame 64. Cairo measures angles from the x axis toward a y axis that
                           // points down, so frame 32 gives 270 degrees, a pointer straight up.
                           const double a = (120 + 300.0 * k / (kDialFrames - 1)) * M_PI / 180;
                           // The lit track is drawn from the start angle of 120 degrees to the
                           // current pointer angle, 4 pixels inside the outer ring.
                           cairo_arc(cr, c, c, c - 7, 120 * M_PI / 180, a);
                           cairo_set_source_rgb(cr, 0.95, 0.6, 0.15);
                           cairo_set_line_width(cr, 3);
                           cairo_stroke(cr);
                           cairo_move_to(cr, c, c);
                           // The pointer runs from the centre for c − 10 = 14 pixels.
                           cairo_line_to(cr, c + (c - 10) * std::cos(a),
                                         c + (c - 10) * std::sin(a));
                           cairo_set_source_rgb(cr, 1, 1, 1);
                           cairo_set_line_width(cr, 2);
                           cairo_stroke(cr);
                       });
    registerDrawnStrip(kHandle, 12, 24, 1,
                       [](cairo_t* cr, int)
                       {
                           cairo_rectangle(cr, 1, 1, 10, 22);
                           cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
                           cairo_fill(cr);
                           cairo_rectangle(cr, 5, 3, 2, 18);
                           cairo_set_source_rgb(cr, 0.95, 0.6, 0.15);
                           cairo_fill(cr);
                       });
    // The groove's dark line runs from x 6 to x 166, 160 pixels inside a 172-pixel strip that
    // matches the fader's width.
    registerDrawnStrip(kGroove, 172, 24, 1,
                       [](cairo_t* cr, int)
                       {
                           cairo_rectangle(cr, 6, 10, 160, 4);
                           cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
                           cairo_fill(cr);
                       });
    // There are two frames. Frame 0 draws a grey block at x 3, and frame 1 draws a green block at
    // x 21.
    registerDrawnStrip(kToggle, 40, 24, 2,
                       [](cairo_t* cr, int k)
                       {
                           cairo_rectangle(cr, 1, 1, 38, 22);
                           cairo_set_source_rgb(cr, 0.2, 0.2, 0.24);
                           cairo_fill(cr);
                           cairo_rectangle(cr, k ? 21 : 3, 3, 16, 18);
                           if (k)
                               cairo_set_source_rgb(cr, 0.3, 0.85, 0.4);
                           else
                               cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
                           cairo_fill(cr);
                       });
    // Cell i sits at y 2 + 24 × (3 − i), so frame k lights one cell counted from the bottom: cell
    // 0 at y 74 and cell 3 at the top, at y 2.
    registerDrawnStrip(kFourWay, 24, 96, 4,
                       [](cairo_t* cr, int k)
                       {
                           for (int i = 0; i < 4; ++i)
                           {
                               cairo_rectangle(cr, 2, 2 + 24 * (3 - i), 20, 20);
                               if (i == k)
                                   cairo_set_source_rgb(cr, 0.95, 0.6, 0.15);
                               else
                                   cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
                               cairo_fill(cr);
                           }
                       });
    registerDrawnStrip(kButton, 60, 24, 2,
                       [](cairo_t* cr, int k)
                       {
                           cairo_rectangle(cr, 1, 1, 58, 22);
                           if (k)
                               cairo_set_source_rgb(cr, 0.95, 0.6, 0.15);
                           else
                               cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
                           cairo_fill(cr);
                       });
}
} // namespace

TEST(ValueControlsFrame, APanelOfKnobsFadersSwitchesAndAButtonDrivenByTheMouse)
{
    // The art is registered outside the inner block, so the frame and the bitmaps are destroyed
    // before the ids are unregistered at the end.
    registerArt();
    {
        RecordingFonctions fake;
        CTavorSorrelInterface effect(&fake);
        RecordingListener listener;
        FrameHarness h(420, 200, {48, 52, 60, 255});
        auto dial = makeOwned<CBitmap>(kDial);
        const float knobValues[] = {0.0f, 0.25f, 0.5f, 1.0f};
        std::vector<CBoutonRotatif*> knobs;
        for (int i = 0; i < 4; ++i)
        {
            // The fake holds each knob's starting value under its tag (10 to 13) before that knob
            // is made.
            fake.parameters[10 + i] = knobValues[i];
            // The knobs are 60 pixels apart from x 20. Knob 1 spans x 80 to 128, with its centre
            // at 104, where the drag below is made.
            const CRect r(20 + 60 * i, 20, 20 + 60 * i + kDialSize, 20 + kDialSize);
            knobs.push_back(h.add(new CBoutonRotatif(r, &listener, 10 + i, kDialFrames, kDialSize,
                                                     dial.get(), dial.get(), CPoint(), &effect,
                                                     &h.frame(), 24, 24, 24, 24, 20.0f, r, false)));
        }
        knobs[3]->setStepCount(6);
        auto handle = makeOwned<CBitmap>(kHandle);
        auto groove = makeOwned<CBitmap>(kGroove);
        fake.parameters[20] = 0.3f;
        const CRect fr(20, 90, 192, 114);
        auto* fader =
            h.add(new CBoutonLineaire(fr, &listener, 20, 6, 166, handle.get(), groove.get(),
                                      CPoint(), &effect, &h.frame(), 20.0f, fr, true, false));
        fake.parameters[21] = 0.8f;
        const CRect br(20, 130, 192, 140);
        // A second fader without handle or groove bitmaps, drawn as a bar 10 pixels high.
        h.add(new CBoutonLineaire(br, &listener, 21, 0, 172, nullptr, nullptr, CPoint(), &effect,
                                  &h.frame(), 20.0f, br, true, true));
        auto toggle = makeOwned<CBitmap>(kToggle);
        fake.parameters[30] = 0.25f;
        const CRect sr(270, 20, 310, 44);
        h.add(new CSwitch(sr, &listener, 30, 2, 24, false, toggle.get(), nullptr, nullptr, nullptr,
                          CPoint(), &effect, &h.frame(), sr, false));
        auto fourWay = makeOwned<CBitmap>(kFourWay);
        fake.parameters[31] = 0.125f;
        const CRect xr(340, 20, 364, 116);
        h.add(new CSwitchXPos(xr, &listener, 31, 4, 96, false, fourWay.get(), nullptr, CPoint(),
                              &effect, 48, 12, false, false, false, &h.frame(), xr, false));
        auto button = makeOwned<CBitmap>(kButton);
        const CRect kr(270, 150, 330, 174);
        fake.parameters[40] = 0.25f;
        h.add(new CKick(kr, &listener, 40, 2, 24, false, button.get(), nullptr, nullptr, nullptr,
                        CPoint(), false, &effect, &h.frame(), kr, false));
        h.render();

        // Drive them: a knob dragged up, the fader's groove clicked, the switch toggled, the
        // top cell of the four-way switch chosen, and the button held down.
        h.press(20 + 60 + 24, 44);
        h.move(20 + 60 + 24, 44 - 30);
        h.release(20 + 60 + 24, 14);
        // A click at x 150 in the fader spanning x 20 to 192 is expected to give (150 − 20) / 160
        // = 0.8125.
        h.press(150, 102);
        h.release(150, 102);
        // The point lies inside the toggle's rectangle (270..310, 20..44).
        h.press(280, 30);
        h.release(280, 30);
        // y 30 falls in the top quarter (20..44) of the four-way switch (20..116), where the art
        // draws cell 3.
        h.press(352, 30);
        h.release(352, 30);
        // The button is held down through the update and the picture so its pressed frame can be
        // sampled. It is released only after the PNG is written.
        h.press(300, 160);
        h.update();
        EXPECT_NEAR(knobs[1]->getValue(), 0.4f, 1e-5);
        EXPECT_NEAR(fader->getValue(), (150 - 20) / 160.0f, 1e-5);
        EXPECT_TRUE(colourNear(h.pixel(300, 160), CColor{242, 153, 38, 255}));
        const std::string path = h.writePng("value-controls");
        EXPECT_FALSE(path.empty());
        h.release(300, 160);
    }
    // Frees every id registered by registerArt.
    for (int32_t id : {kDial, kHandle, kGroove, kToggle, kFourWay, kButton})
        unregisterBitmapResource(id);
}
