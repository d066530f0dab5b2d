/*
 * Tests the on-screen keyboard control by building its skin from the kRows table, placing it in a
 * FrameHarness, and pressing, dragging and rendering it. Each key kind gets a drawn strip in flat
 * per-frame colours, so single pixels show which frame is drawn. Notes come back as formatted
 * sendKeyboardEvent calls recorded by RecordingFonctions through CTavorSorrelInterface. Strips are
 * registered once per suite, before any fixture turns their ids into CBitmaps, and are
 * unregistered after the suite.
 */
#include "gui/controls/CElementClavierNouveau.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
// Passed to the control as its tag. It comes back in every setMouseState call and is the tag given
// to setKeyState.
constexpr int32_t kTag = 383;
// Kind k's strip is registered under kFirstStrip + k, so the suite uses the block of kKinds ids
// starting here, and teardown walks the same block.
constexpr int32_t kFirstStrip = 934100;
// The keyboard's place in the frame.
constexpr int kLeft = 10;
// Tests add kLeft and kTop to keyboard-local coordinates before pressing, while keyAt takes the
// local ones directly.
constexpr int kTop = 20;

// The editor's key layout at full size: per kind the frames, hit height, hit width, left shift,
// advance, left cut width and height, right cut width and height.
struct KindRow
{
    // hitHeight also sorts the kinds: frameColour treats anything under 300 (the 215-pixel rows)
    // as a black key.
    int frames, hitHeight, hitWidth, leftShift;
    float advance, leftCutWidth;
    int leftCutHeight, rightCutWidth, rightCutHeight;
};
// Kinds 0 to 11 run through one octave from C, and kind 12 is the top C. Their advances add up to
// 29+36+32+36+29+31+36+24+36+26+36+30 = 381, the octave width used for kWidth. The hit
// expectations below place each key at the running sum of advances minus its left shift: C at 0, C
// sharp at 29, D at 29+36-11 = 54.
constexpr KindRow kRows[KeyboardSkin::kKinds] = {
    {3, 342, 54, 0, 29, 0, 0, 25, 215},     {2, 215, 36, 0, 36, 0, 0, 0, 0},
    {8, 342, 54, 11, 32, 11, 215, 11, 215}, {2, 215, 36, 0, 36, 0, 0, 0, 0},
    {8, 342, 54, 25, 29, 25, 215, 0, 0},    {3, 342, 54, 0, 31, 0, 0, 23, 215},
    {2, 215, 36, 0, 36, 0, 0, 0, 0},        {8, 342, 56, 13, 24, 13, 215, 19, 215},
    {2, 215, 36, 0, 36, 0, 0, 0, 0},        {8, 342, 54, 17, 26, 17, 215, 11, 215},
    {2, 215, 36, 0, 36, 0, 0, 0, 0},        {8, 342, 55, 25, 30, 25, 215, 0, 0},
    {3, 342, 56, 0, 56, 0, 0, 0, 0},
};

// One colour per kind and frame, white keys light and black keys dark.
CColor frameColour(int kind, int frame)
{
    // Black kinds have only two frames, which keeps every channel within a byte: black blue is at
    // most 60+120 = 180, and white frames reach at most 7, giving red 242 and blue 115.
    const bool black = kRows[kind].hitHeight < 300;
    const auto base = static_cast<uint8_t>(black ? 30 : 200);
    // For example, kind 2 (D) frame 5 gives (230, 206, 155), and kind 1 frame 1 gives (36, 33,
    // 180).
    return {static_cast<uint8_t>(base + 6 * frame), static_cast<uint8_t>(base + 3 * kind),
            static_cast<uint8_t>(black ? 60 + 120 * frame : 255 - 20 * frame), 255};
}

// Key strips of the hit size, frames in their colours with the cut corners left transparent and
// a dark edge between keys.
void registerKeyStrips()
{
    for (int kind = 0; kind < KeyboardSkin::kKinds; ++kind)
    {
        // The row is copied and captured by value, so the drawing callback holds its own sizes
        // instead of referring to the loop's locals.
        const KindRow r = kRows[kind];
        // Each strip is one key's hit rectangle in size, with as many frames as its row lists, so
        // a pixel of a drawn key comes straight from frameColour.
        registerDrawnStrip(kFirstStrip + kind, r.hitWidth, r.hitHeight, r.frames,
                           [kind, r](cairo_t* cr, int frame)
                           {
                               const CColor c = frameColour(kind, frame);
                               cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0,
                                                    c.blue / 255.0);
                               cairo_rectangle(cr, 0, 0, r.hitWidth, r.hitHeight);
                               cairo_fill(cr);
                               // A 1-pixel line drawn at half-pixel offsets covers whole pixel
                               // columns and rows in cairo, giving the dark edge between
                               // neighbouring keys.
                               cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
                               cairo_set_line_width(cr, 1);
                               cairo_rectangle(cr, 0.5, 0.5, r.hitWidth - 1, r.hitHeight - 1);
                               cairo_stroke(cr);
                               // With CLEAR the next fill erases to transparent instead of
                               // painting, leaving the cut corners empty.
                               cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                               cairo_rectangle(cr, 0, 0, r.leftCutWidth, r.leftCutHeight);
                               // The right cut sits against the key's right edge. Kinds with
                               // zero-size cuts clear nothing.
                               cairo_rectangle(cr, r.hitWidth - r.rightCutWidth, 0, r.rightCutWidth,
                                               r.rightCutHeight);
                               // One fill clears both rectangles, because the path keeps both
                               // until it is filled.
                               cairo_fill(cr);
                           });
    }
}

class OnScreenKeyboard : public ::testing::Test
{
protected:
    // Runs once, before any fixture builds CBitmaps from the strip ids.
    static void SetUpTestSuite() { registerKeyStrips(); }
    static void TearDownTestSuite()
    {
        // Releases each id registered in SetUpTestSuite.
        for (int kind = 0; kind < KeyboardSkin::kKinds; ++kind)
            unregisterBitmapResource(kFirstStrip + kind);
    }

    // Copies each kRows entry into the skin field by field. The skin keeps raw bitmap pointers
    // while strips holds the owning references, so strips must stay alive as long as the keyboard.
    OnScreenKeyboard()
    {
        for (int kind = 0; kind < KeyboardSkin::kKinds; ++kind)
        {
            const KindRow r = kRows[kind];
            strips[kind] = makeOwned<CBitmap>(kFirstStrip + kind);
            skin.keyBitmap[kind] = strips[kind].get();
            skin.frameCount[kind] = r.frames;
            skin.hitHeight[kind] = r.hitHeight;
            skin.hitWidth[kind] = r.hitWidth;
            skin.leftShift[kind] = r.leftShift;
            skin.advance[kind] = r.advance;
            skin.spare[kind] = r.leftCutWidth;
            skin.leftCutWidth[kind] = r.leftCutWidth;
            skin.leftCutHeight[kind] = r.leftCutHeight;
            skin.rightCutWidth[kind] = r.rightCutWidth;
            skin.rightCutHeight[kind] = r.rightCutHeight;
        }
        // Octaves 3 to 8 match the constructor arguments below and give five full octaves plus the
        // top C: 61 keys, MIDI notes 36 (12 x 3) to 96.
        skin.lowOctave = 3;
        skin.highOctave = 8;
        // The background covers the whole keyboard: kWidth wide and 342 tall, the height of the
        // white keys.
        background = makeOwned<CBitmap>(kWidth, 342);
        skin.background = background.get();
        // The control's rectangle starts at (kLeft, kTop), so frame point (kLeft + x, kTop + y) is
        // keyboard point (x, y).
        keyboard = h.add(new CElementClavierNouveau(CRect(kLeft, kTop, kLeft + kWidth, kTop + 342),
                                                    nullptr, kTag, &effect, 3, 8, 0, 0, &skin,
                                                    background.get()));
    }

    // Only keyboard-event calls, in the order made, formatted like note() so whole lists compare.
    std::vector<std::string> notes() const { return fake.callsOf("sendKeyboardEvent"); }
    static std::string note(int key, int velocity, int buttons)
    {
        // The recorded call has two -1 fields after the velocity. The keyboard sends channel -1,
        // and the interface records one more -1 after it, as the forwarding test of
        // sendKeyboardEvent also shows.
        return formatCall("sendKeyboardEvent", key, velocity, -1, -1, buttons);
    }

    // 5 x 381 + 56 = 1961: five octaves of kinds 0 to 11 plus the 56-pixel top C.
    static constexpr int kWidth = 5 * 381 + 56;
    RecordingFonctions fake;
    CTavorSorrelInterface effect{&fake};
    SharedPointer<CBitmap> strips[KeyboardSkin::kKinds];
    SharedPointer<CBitmap> background;
    KeyboardSkin skin;
    // Declared after fake, effect, strips, background and skin, so it is destroyed before all of
    // them. It leaves a 10-pixel margin past the keyboard.
    FrameHarness h{kLeft + kWidth + 10, kTop + 342 + 10};
    CElementClavierNouveau* keyboard = nullptr;
};

TEST_F(OnScreenKeyboard, LowestKeyPlaysNote36AtVelocity60AndReleasesIt)
{
    // 61 keys are five octaves of 12 plus the top C.
    EXPECT_EQ(keyboard->getKeyCount(), 61);
    // Local point (10, 300) is low on C, below any black key, so it plays MIDI 36 at velocity 60.
    // The release sends the same note at velocity 0 with no buttons.
    h.press(kLeft + 10, kTop + 300);
    h.release(kLeft + 10, kTop + 300);
    EXPECT_EQ(notes(), (std::vector<std::string>{note(36, 60, kLButton), note(36, 0, 0)}));
    // The control also reports its mouse state with its tag: the left button on the press and 0 on
    // the release.
    EXPECT_EQ(fake.callsOf("setMouseState").front(), formatCall("setMouseState", kLButton, kTag));
    EXPECT_EQ(fake.callsOf("setMouseState").back(), formatCall("setMouseState", 0, kTag));
}

TEST_F(OnScreenKeyboard, NotesCarryOnlyTheMouseButtonsAndGapsPlayNothing)
{
    // Shift and Control are stripped. The note carries kLButton alone, and the release carries 0
    // even though Shift is still held.
    h.press(kLeft + 10, kTop + 300, kLButton | kShift | kControl);
    h.release(kLeft + 10, kTop + 300, kShift);
    EXPECT_EQ(notes(), (std::vector<std::string>{note(36, 60, kLButton), note(36, 0, 0)}));
    // Clearing the record lets the second half expect an empty list.
    fake.clear();
    // The top row of pixels belongs to no key.
    h.press(kLeft + 40, kTop, kLButton);
    h.release(kLeft + 40, kTop, 0);
    EXPECT_TRUE(notes().empty());
}

TEST_F(OnScreenKeyboard, SlidingFromCToDReleasesCBeforePlayingD)
{
    h.press(kLeft + 10, kTop + 300);
    // A 2-pixel move stays on C and sends nothing. Moving to 80 enters D, and C's note-off, with
    // the button still held, comes before D's note-on. No release follows, so no note-off for D is
    // expected.
    h.move(kLeft + 12, kTop + 300);
    h.move(kLeft + 80, kTop + 300);
    EXPECT_EQ(notes(), (std::vector<std::string>{note(36, 60, kLButton), note(36, 0, kLButton),
                                                 note(38, 60, kLButton)}));
}

TEST_F(OnScreenKeyboard, BlackKeysTakeTheCutCornersOfTheirWhiteNeighbours)
{
    struct Case
    {
        CCoord x, y;
        int key;
    };
    // C spans 0..54 with its top-right corner cut from 29; C sharp 29..65; D 54..108 with both
    // top corners cut (11 pixels each).
    const Case cases[] = {
        {40, 100, 1}, {40, 300, 0}, {60, 100, 1},          {60, 300, 2},
        {28, 100, 0}, {80, 100, 2}, {100, 100, 3},         {100, 300, 2},
        {40, 0, -1},  {5, 342, -1}, {kWidth - 5, 300, 60}, {kWidth + 5, 300, -1},
    };
    // At y 100, x 40 lies in C's cut (29..54, 215 tall) and goes to C sharp; at y 300 it is below
    // the cut and stays on C. At y 100, x 100 is inside D's right cut (97..108) and goes to key 3.
    // Points at y 342 and at x kWidth + 5 fall just outside the control, and y 0 is the empty top
    // row. Results are key indexes 0 to 60, not MIDI notes.
    for (const Case& c : cases)
        EXPECT_EQ(keyboard->keyAt(CPoint(c.x, c.y)), c.key) << c.x << ", " << c.y;
}

TEST_F(OnScreenKeyboard, RightButtonLatchesOnlyNotesThePluginTook)
{
    // The plugin takes every note (answer 1) in the first pass and refuses them (answer 0) in the
    // second.
    for (const int taken : {1, 0})
    {
        fake.clear();
        // This becomes the return value of every sendKeyboardEvent call in the pass.
        fake.answers["sendKeyboardEvent"] = taken;
        h.press(kLeft + 10, kTop + 300, kRButton);
        h.move(kLeft + 80, kTop + 300, kRButton);
        h.move(kLeft + 140, kTop + 300, kRButton);
        h.release(kLeft + 140, kTop + 300, 0);
        // With the right button a taken note keeps sounding: no note-off on leaving its key or on
        // release. A refused note is turned off as under the left button, and on release the last
        // one goes off with buttons 0.
        std::vector<std::string> expected{note(36, 60, kRButton)};
        if (!taken) expected.push_back(note(36, 0, kRButton));
        expected.push_back(note(38, 60, kRButton));
        if (!taken) expected.push_back(note(38, 0, kRButton));
        expected.push_back(note(40, 60, kRButton));
        if (!taken) expected.push_back(note(40, 0, 0));
        EXPECT_EQ(notes(), expected) << "answer " << taken;
    }
}

TEST_F(OnScreenKeyboard, KeyStatesFollowTheRangeOfTheKeyboard)
{
    // Key states take MIDI notes. 36 and 96 are the ends of the range and land on indexes 0 and
    // 60; 35 and 97 lie outside and are dropped.
    keyboard->setKeyState(kTag, 36, 1);
    keyboard->setKeyState(kTag, 96, 1);
    keyboard->setKeyState(kTag, 35, 1);
    keyboard->setKeyState(kTag, 97, 1);
    EXPECT_EQ(keyboard->getKeyState(0), 1);
    EXPECT_EQ(keyboard->getKeyState(60), 1);
    int pressed = 0;
    // Counts every key with a nonzero state, which shows that the out-of-range notes set nothing.
    for (int k = 0; k < keyboard->getKeyCount(); ++k) pressed += keyboard->getKeyState(k) != 0;
    EXPECT_EQ(pressed, 2);
    // Note -1 with state 0 clears every key.
    keyboard->setKeyState(kTag, -1, 0);
    EXPECT_EQ(keyboard->getKeyState(0) + keyboard->getKeyState(60), 0);
    EXPECT_TRUE(notes().empty()) << "key states never play notes";
}

TEST_F(OnScreenKeyboard, PressedNeighboursSelectTheFramesOfTheStrips)
{
    // D pressed with C sharp pressed and C released: frame 4 + 1 = 5 of D's strip. F pressed with
    // E pressed: frame 2 of F's strip. A pressed alone: frame 4. The top C pressed: frame 1.
    for (const int n : {37, 38, 40, 41, 45, 96}) keyboard->setKeyState(kTag, n, 1);
    // Key states only change what is drawn, so the render picks its frames from them.
    h.render();
    struct Case
    {
        int x;
        int kind, frame;
    };
    // Points near the bottom of each key, inside its picture.
    const Case cases[] = {{80, 2, 5}, {180, 5, 2}, {10, 0, 0}, {300, 9, 4}, {kWidth - 30, 12, 1}};
    // y 330 is below the black keys, where only white keys are hit. x 80 is D, 180 is F
    // (162..216), 300 is A (272..326) and kWidth - 30 is the top C. colourNear allows a tolerance
    // of 1.
    for (const Case& c : cases)
        EXPECT_PRED3(colourNear, h.pixel(kLeft + c.x, kTop + 330), frameColour(c.kind, c.frame), 1)
            << "x " << c.x;
    // C sharp is drawn pressed, under nothing.
    EXPECT_PRED3(colourNear, h.pixel(kLeft + 47, kTop + 100), frameColour(1, 1), 1);
    // Writes the rendered frame out as a PNG named keyboard.
    h.writePng("keyboard");
}
} // namespace
