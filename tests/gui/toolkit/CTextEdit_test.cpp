#include "gui/toolkit/CTextEdit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gui/FrameHarness.h"

namespace
{
struct FieldFixture
{
    FieldFixture() : h(300, 100)
    {
        field = h.add(new CTextEdit(CRect(10, 10, 210, 34), &listener, 42, "Init"));
        other = h.add(new CTextEdit(CRect(10, 50, 210, 74), &listener, 43, "Other"));
    }
    void type(const std::string& s)
    {
        for (char c : s) h.keyDown(0, c);
    }

    RecordingListener listener;
    FrameHarness h;
    CTextEdit* field;
    CTextEdit* other;
};
} // namespace

TEST(TextEdit, TypingAndReturnReportTheNewText)
{
    FieldFixture f;
    f.h.press(205, 20); // right of the text: the caret goes to the end
    f.h.release(205, 20);
    ASSERT_TRUE(f.field->isEditing());
    EXPECT_EQ(f.h.frame().getFocusView(), f.field);
    EXPECT_EQ(f.field->getCaret(), 4);
    f.type(" Pad");
    f.h.keyDown(VKEY_HOME);
    f.type("My ");
    f.h.keyDown(VKEY_DELETE); // the 'I'
    f.type("i");
    f.h.keyDown(VKEY_END);
    f.h.keyDown(VKEY_BACK);
    f.h.keyDown(VKEY_LEFT);
    f.h.keyDown(VKEY_SPACE);
    EXPECT_EQ(f.field->getText(), "My init P a");
    EXPECT_TRUE(f.listener.events.empty()); // nothing is told before Return

    EXPECT_EQ(f.h.keyDown(VKEY_RETURN), 1);
    EXPECT_FALSE(f.field->isEditing());
    EXPECT_EQ(f.h.frame().getFocusView(), nullptr);
    ASSERT_EQ(f.listener.count(ListenerEvent::kValue), 1);
    EXPECT_EQ(f.listener.events.back().tag, 42);
    EXPECT_EQ(f.field->getText(), "My init P a");
    // Once editing has ended, keys pass on to the caller.
    EXPECT_EQ(f.h.keyDown(0, 'x'), -1);
}

// Leaving the field keeps and reports what was typed, whichever way it is left; only Escape
// puts the old text back without a report.
TEST(TextEdit, LeavingTheFieldCommitsAndOnlyEscapeCancels)
{
    enum class Ending
    {
        kEscape,
        kPressOutside,
        kOtherField,
        kFocusMoved,
        kFieldRemoved,
    };
    for (Ending ending : {Ending::kEscape, Ending::kPressOutside, Ending::kOtherField,
                          Ending::kFocusMoved, Ending::kFieldRemoved})
    {
        FieldFixture f;
        f.field->remember(); // kept alive when its container lets go of it
        f.h.press(205, 20);
        f.type("xyz");
        ASSERT_EQ(f.field->getText(), "Initxyz");
        if (ending == Ending::kEscape) f.h.keyDown(VKEY_ESCAPE);
        if (ending == Ending::kPressOutside) f.h.press(280, 90);
        if (ending == Ending::kOtherField) f.h.press(20, 60);
        if (ending == Ending::kFocusMoved) f.h.frame().setFocusView(nullptr);
        if (ending == Ending::kFieldRemoved) f.h.frame().removeView(f.field);
        const bool cancelled = ending == Ending::kEscape;
        const int32_t what = static_cast<int32_t>(ending);
        EXPECT_FALSE(f.field->isEditing()) << what;
        EXPECT_EQ(f.field->getText(), cancelled ? "Init" : "Initxyz") << what;
        ASSERT_EQ(f.listener.count(ListenerEvent::kValue), cancelled ? 0 : 1) << what;
        if (!cancelled)
        {
            EXPECT_EQ(f.listener.events.back().tag, 42) << what;
        }
        EXPECT_EQ(f.other->isEditing(), ending == Ending::kOtherField) << what;
        f.field->forget();
    }
}

TEST(TextEdit, TextLongerThanTheFieldHoldsIsRefusedAndTheFieldStaysAsItWas)
{
    FieldFixture f;
    ASSERT_TRUE(f.field->setMaxLength(6));
    EXPECT_FALSE(f.field->setMaxLength(3)); // shorter than the text it has
    EXPECT_FALSE(f.field->setText("Sevenxx"));
    EXPECT_FALSE(f.field->setText(nullptr));
    EXPECT_EQ(f.field->getText(), "Init");
    f.h.press(205, 20);
    f.type("abcd");
    EXPECT_EQ(f.field->getText(), "Initab");
    // Control characters and characters outside the printable range are not typed; shortcuts
    // with Control pass on.
    f.h.keyDown(VKEY_BACK);
    f.type("\t\x7f");
    EXPECT_EQ(f.h.keyDown(0, 233), 1);
    EXPECT_EQ(f.h.keyDown(0, 'c', MODIFIER_CONTROL), -1);
    EXPECT_EQ(f.field->getText(), "Inita");
    EXPECT_TRUE(f.field->setText(std::string(6, 'w').c_str()));
}

// A refused key leaves a sign on the field (a letter such as "Ä" never vanishes unseen) until the
// next key the field takes, or the end of editing.
TEST(TextEdit, ARefusedKeyIsShownUntilTheNextKeyTaken)
{
    FieldFixture f;
    ASSERT_TRUE(f.field->setMaxLength(5));
    f.h.press(205, 20);
    EXPECT_FALSE(f.field->isShowingRefusal());
    f.h.render();
    const CColor before = f.h.pixel(10, 22);
    EXPECT_EQ(f.h.keyDown(0, 0xc4), 1); // Latin-1 "Ä"
    EXPECT_TRUE(f.field->isShowingRefusal());
    EXPECT_EQ(f.field->getText(), "Init");
    f.h.render();
    EXPECT_NE(f.h.pixel(10, 22), before) << "the refusal is not drawn";
    f.type("a");
    EXPECT_FALSE(f.field->isShowingRefusal());
    f.type("b"); // one past the maximum
    EXPECT_TRUE(f.field->isShowingRefusal());
    EXPECT_EQ(f.field->getText(), "Inita");
    f.h.keyDown(VKEY_ESCAPE);
    EXPECT_FALSE(f.field->isShowingRefusal());
}

TEST(TextEdit, PressPlacesTheCaretAtTheNearestCharacterAndRemovalEndsTheEdit)
{
    FieldFixture f;
    f.field->setHoriAlign(kLeftText);
    f.h.press(11, 20);
    EXPECT_EQ(f.field->getCaret(), 0);
    f.h.press(205, 20);
    EXPECT_EQ(f.field->getCaret(), 4);
    f.type("!");
    auto* held = f.field;
    held->remember();
    f.h.frame().removeView(held);
    EXPECT_FALSE(held->isEditing());
    EXPECT_EQ(held->getText(), "Init!");
    f.h.press(280, 90); // the frame no longer tells the removed field
    held->forget();
    EXPECT_EQ(f.listener.count(ListenerEvent::kValue), 1);
}
