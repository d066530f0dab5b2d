#include "gui/toolkit/CTextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What is there is selected to be replaced: Control (or Command) with A takes the whole text,
// Shift stretches a selection from the caret; a character typed replaces the selection,
// Backspace and Delete remove it, an arrow without Shift leaves the caret at its edge.
TEST(TextEdit, SelectionsAreReplacedRemovedOrLeft)
{
    struct Key
    {
        uint8_t virt;
        int32_t character;
        uint8_t modifier;
    };
    const Key ctrlA{0, 'a', MODIFIER_CONTROL}, commandA{0, 'A', MODIFIER_COMMAND};
    const Key shiftHome{VKEY_HOME, 0, MODIFIER_SHIFT}, shiftEnd{VKEY_END, 0, MODIFIER_SHIFT};
    const Key shiftLeft{VKEY_LEFT, 0, MODIFIER_SHIFT}, home{VKEY_HOME, 0, 0};
    const Key left{VKEY_LEFT, 0, 0}, right{VKEY_RIGHT, 0, 0};
    const Key back{VKEY_BACK, 0, 0}, del{VKEY_DELETE, 0, 0};
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        const char* typed;
        const char* text;
        int32_t caret;
    };
    const Case cases[] = {
        {"Control+A, then typing replaces the text", {ctrlA}, "Pad", "Pad", 3},
        {"Command+A does the same", {commandA}, "X", "X", 1},
        {"Shift+Home selects back to the start", {shiftHome}, "My", "My", 2},
        {"Shift+Left twice selects two characters", {shiftLeft, shiftLeft}, "xy", "Inxy", 4},
        {"Shift+End from the start selects forward", {home, shiftEnd}, "B", "B", 1},
        {"Backspace removes the selection", {ctrlA, back}, "", "", 0},
        {"Delete removes it too", {shiftHome, del}, "", "", 0},
        {"Left leaves the caret at its start", {shiftHome, left}, "A", "AInit", 1},
        {"Right leaves it at its end", {ctrlA, right}, "!", "Init!", 5},
    };
    for (const Case& c : cases)
    {
        FieldFixture f;
        f.h.press(205, 20); // the caret at the end
        f.h.release(205, 20);
        for (const Key& k : c.keys)
            EXPECT_EQ(f.h.keyDown(k.virt, k.character, k.modifier), 1) << c.what;
        f.type(c.typed);
        EXPECT_EQ(f.field->getText(), c.text) << c.what;
        EXPECT_EQ(f.field->getCaret(), c.caret) << c.what;
        EXPECT_EQ(f.field->getSelectionStart(), f.field->getSelectionEnd()) << c.what;
    }

    // The selection is drawn behind the text.
    FieldFixture f;
    f.h.press(205, 20);
    f.h.render();
    const CColor before = f.h.pixel(107, 15);
    f.h.keyDown(0, 'a', MODIFIER_CONTROL);
    EXPECT_EQ(f.field->getSelectionStart(), 0);
    EXPECT_EQ(f.field->getSelectionEnd(), 4);
    f.h.render();
    EXPECT_NE(f.h.pixel(107, 15), before) << "the selection is not drawn";
}

// A field that takes only some characters refuses the others as they are typed, shows it, and
// keeps everything else that was typed; an empty field shows its prompt until a key is typed.
TEST(TextEdit, ARuleRefusesOnlyItsCharactersAndAnEmptyFieldShowsItsPrompt)
{
    FieldFixture f;
    f.field->setCharacterRule([](int32_t c) { return c != '!'; });
    f.h.press(205, 20);
    f.type("a!");
    EXPECT_TRUE(f.field->isShowingRefusal());
    f.type("b");
    EXPECT_FALSE(f.field->isShowingRefusal());
    EXPECT_EQ(f.field->getText(), "Initab");

    f.other->setText("");
    f.h.render();
    std::vector<CColor> withoutPrompt;
    for (int x = 12; x < 208; ++x) withoutPrompt.push_back(f.h.pixel(x, 62));
    f.other->setPrompt("Name of the new bank");
    f.h.render();
    std::vector<CColor> withPrompt;
    for (int x = 12; x < 208; ++x) withPrompt.push_back(f.h.pixel(x, 62));
    EXPECT_NE(withPrompt, withoutPrompt) << "the prompt is not drawn";
}
