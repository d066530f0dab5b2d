// How the value controls read a press: the gesture table, and the learn press (Control and Alt)
// on every kind of control that tells the plug-in about presses: it reports the press and its
// release and changes no value, where Control alone resets a knob or fader.
#include "gui/controls/PressGesture.h"

#include <gtest/gtest.h>

#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

#include <functional>
#include <string>
#include <vector>

TEST(PressGesture, ButtonStatesGiveTheirGestures)
{
    struct Case
    {
        int32_t buttons;
        bool learn, defaultGesture, fine, plain;
    };
    const Case cases[] = {
        {kLButton, false, false, false, true},
        {kLButton | kControl, false, true, false, true},
        {kLButton | kDoubleClick, false, true, false, true},
        {kLButton | kControl | kShift, false, true, true, false},
        {kRButton | kControl, false, true, true, false},
        {kLButton | kControl | kApple, false, false, false, true},
        {kLButton | kAlt, false, false, false, true},
        {kLButton | kAlt | kDoubleClick, false, true, false, true},
        // Control and Alt together learn, whatever else is held: never a reset or a store.
        {kLButton | kControl | kAlt, true, false, false, true},
        {kLButton | kControl | kAlt | kDoubleClick, true, false, false, true},
        {kLButton | kControl | kAlt | kShift, true, false, true, false},
        {kRButton | kControl | kAlt, true, false, true, false},
        {kLButton | kControl | kAlt | kApple, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        const PressGesture g = PressGesture::of(c.buttons);
        EXPECT_EQ(g.learn, c.learn);
        EXPECT_EQ(g.defaultGesture, c.defaultGesture);
        EXPECT_EQ(g.fine, c.fine);
        EXPECT_EQ(g.plain, c.plain);
    }
}

// Each kind of control pressed with Control and Alt, dragged and let go: the plug-in hears the
// press and its release, and nothing else; the control keeps its value and opens no edit.
TEST(PressGesture, ALearnPressOnEveryControlKindReportsItAndChangesNoValue)
{
    constexpr int32_t kTag = 40;
    constexpr float kValue = 0.3f;
    constexpr float kDefault = 0.8f;
    const CRect r(20, 20, 60, 60);
    const CPoint at(40, 40);
    auto strip = makeOwned<CBitmap>(40, 320);
    auto pad = makeOwned<CBitmap>(40, 40);
    auto point = makeOwned<CBitmap>(8, 8);

    RecordingFonctions fake;
    CTavorSorrelInterface effect(&fake);
    RecordingListener listener;
    struct Row
    {
        const char* kind;
        std::function<CControl*(FrameHarness&)> make;
    };
    const Row rows[] = {
        {"knob",
         [&](FrameHarness& h)
         {
             return h.add(new CBoutonRotatif(r, &listener, kTag, 8, 40, strip.get(), nullptr,
                                             CPoint(), &effect, &h.frame(), 20, 20, 20, 20, 20.0f,
                                             r, false));
         }},
        {"fader",
         [&](FrameHarness& h)
         {
             return h.add(new CBoutonLineaire(r, &listener, kTag, 0, 40, nullptr, nullptr, CPoint(),
                                              &effect, &h.frame(), 20.0f, r, true, false));
         }},
        {"switch of two positions",
         [&](FrameHarness& h)
         {
             return h.add(new CSwitch(r, &listener, kTag, 2, 40, false, strip.get(), nullptr,
                                      nullptr, nullptr, CPoint(), &effect, &h.frame(), r, false));
         }},
        {"switch of three positions",
         [&](FrameHarness& h)
         {
             return h.add(new CSwitch(r, &listener, kTag, 3, 40, false, strip.get(), nullptr,
                                      nullptr, nullptr, CPoint(), &effect, &h.frame(), r, false));
         }},
        {"multi-position switch",
         [&](FrameHarness& h)
         {
             return h.add(new CSwitchXPos(r, &listener, kTag, 4, 40, false, strip.get(), nullptr,
                                          CPoint(), &effect, 20, 20, false, false, false,
                                          &h.frame(), r, false));
         }},
        {"push button",
         [&](FrameHarness& h)
         {
             return h.add(new CKick(r, &listener, kTag, 2, 40, false, strip.get(), nullptr, nullptr,
                                    nullptr, CPoint(), false, &effect, &h.frame(), r, false));
         }},
        {"2D pad",
         [&](FrameHarness& h)
         {
             auto* p = h.add(new CComposant2D(r, &listener, kTag, &effect, pad.get(), nullptr, 17));
             p->addPoint(point.get(), point.get(), 41, 42, -1, 1, 0, 0, 0, 1, 0);
             return p;
         }},
    };
    const int32_t learn = kLButton | kControl | kAlt;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        FrameHarness h(100, 100);
        for (ParamId id : {kTag, 41, 42})
        {
            fake.parameters[id] = kValue;
            fake.defaults[id] = kDefault;
        }
        CControl* control = row.make(h);
        const float before = control->getValue();
        fake.clear();
        listener.events.clear();

        h.press(at.x, at.y, learn);
        h.move(at.x + 10, at.y - 15, learn);
        h.release(at.x + 10, at.y - 15);

        EXPECT_EQ(fake.calls, (std::vector<std::string>{formatCall("setMouseState", learn, kTag),
                                                        formatCall("setMouseState", 0, kTag)}));
        EXPECT_TRUE(listener.events.empty()) << listener.events.size() << " reports";
        EXPECT_EQ(control->getValue(), before);
        EXPECT_FALSE(control->isEditing());
    }
}
