// The value text, the text field and the hint pop-up against a fake plug-in side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CPopUp.h"
#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/TextMeasure.h"
#include "support/gui/FakeParameterTexts.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kHintBackground = 930001;
constexpr int32_t kCutoff = 12;
constexpr int32_t kLevel = 40;

struct TextFixture
{
    TextFixture() : h(400, 200)
    {
        texts[kCutoff] = {0.25f, "Cutoff", "440", "Hz"};
        texts[kLevel] = {0.64f, "Level", "64", "%"};
    }
    FakeParameterTexts texts;
    RecordingListener listener;
    FrameHarness h;
};
} // namespace

TEST(TextDisplay, ShowsPrefixAndTheDisplayTextAskedForAtEveryDraw)
{
    TextFixture f;
    auto* plain = f.h.add(new CAfficheTexte(CRect(10, 10, 110, 30), nullptr, kCutoff, nullptr, 0,
                                            &f.texts, &f.h.frame()));
    auto* prefixed = f.h.add(new CAfficheTexte(CRect(10, 40, 160, 60), nullptr, kLevel, nullptr, 0,
                                               &f.texts, &f.h.frame(), "Level: "));
    EXPECT_EQ(plain->getValue(), 0.25f); // taken from the plug-in when made
    f.h.render();
    EXPECT_EQ(plain->getText(), "440");
    EXPECT_EQ(prefixed->getText(), "Level: 64");

    // The plug-in's text changes without any update: the next draw shows it.
    f.texts[kCutoff].display = "1.20 k";
    plain->invalid();
    f.h.update();
    EXPECT_EQ(plain->getText(), "1.20 k");

    // An update stores the value as given and redraws, but the value is never drawn.
    plain->updateValue(kCutoff, 1.7f);
    EXPECT_EQ(plain->getValue(), 1.7f);
    EXPECT_FALSE(f.h.frame().getInvalidArea().isEmpty());
    f.h.update();
    EXPECT_EQ(plain->getText(), "1.20 k");
    EXPECT_TRUE(f.listener.events.empty());

    // Texts are cut to 255 characters.
    f.texts[kLevel].display = std::string(400, 'x');
    f.h.render();
    EXPECT_EQ(prefixed->getText().size(), 255u);
    EXPECT_EQ(prefixed->getText().substr(0, 7), "Level: ");
}

TEST(TextField, UpdateSetsTheDisplayTextWhateverTheValueAndTypingReportsOnReturnOnly)
{
    TextFixture f;
    f.texts[kCutoff].display = "Warm Pad";
    auto* field = f.h.add(new CEditTexte(CRect(10, 10, 210, 34), &f.listener, kCutoff, nullptr, 0,
                                         &f.texts, &f.h.frame()));
    EXPECT_EQ(field->getText(), "");
    field->updateValue(kCutoff, 0.9f);
    EXPECT_EQ(field->getText(), "Warm Pad");
    f.texts[kCutoff].display = std::string(300, 'n'); // more than the field holds: cut to it
    field->updateValue(kCutoff, -5.0f);
    EXPECT_EQ(field->getText(), std::string(255, 'n'));
    f.texts[kCutoff].display = "Warm Pad";
    field->updateValue(kCutoff, 0.0f);

    // A press gives the field the focus and starts the edit; Escape leaves it as it was.
    f.h.press(205, 20);
    EXPECT_EQ(f.h.frame().getFocusView(), field);
    ASSERT_TRUE(field->isEditing());
    f.h.keyDown(0, '!');
    f.h.keyDown(VKEY_ESCAPE);
    EXPECT_EQ(field->getText(), "Warm Pad");
    EXPECT_EQ(f.listener.count(ListenerEvent::kValue), 0);

    f.h.press(205, 20);
    f.h.keyDown(0, '2');
    f.h.keyDown(VKEY_RETURN);
    ASSERT_EQ(f.listener.count(ListenerEvent::kValue), 1);
    EXPECT_EQ(f.listener.events.back().tag, kCutoff);
    EXPECT_EQ(field->getText(), "Warm Pad2");

    // Hiding and showing again keeps the field and redraws it.
    field->setShown(kCutoff, 0);
    EXPECT_FALSE(f.h.frame().isChild(field));
    field->setShown(kCutoff, 1);
    EXPECT_TRUE(f.h.frame().isChild(field));
}

TEST(HintPopUp, TextIsNameValueAndUnitAndTheWidthFollowsItsText)
{
    struct Case
    {
        int32_t withName;
        std::string display;
        std::string unit;
        std::string expected;
    };
    const Case cases[] = {
        {1, "-", "Hz", "Cutoff : "},
        {0, "64", "%", "64 %"},
        {1, "440", "Hz", "Cutoff : 440 Hz"},
        {1, "12.5", "", "Cutoff : 12.5 "},
        {0, "-", "Hz", ""},
        {0, "", "Hz", ""},
        {1, "0.270", "", "Cutoff : 0.270 "},
        {0, "200.000", "ms", "200.000 ms"},
    };
    registerStripResource(kHintBackground, {{20, 24, 30, 255}}, 120, 22);
    for (const Case& c : cases)
    {
        TextFixture f;
        f.texts[kCutoff].display = c.display;
        f.texts[kCutoff].unit = c.unit;
        auto background = makeOwned<CBitmap>(kHintBackground);
        auto* hint = f.h.add(new CPopUp(CRect(0, 0, 10, 10), background.get(), nullptr, nullptr,
                                        nullptr, nullptr, &f.texts, &f.h.frame()));
        EXPECT_FALSE(hint->getMouseEnabled());
        hint->setPosition(30, 50);
        hint->showParameter(kCutoff, c.withName);
        EXPECT_EQ(hint->getText(), c.expected);
        EXPECT_EQ(hint->getViewSize(), CRect(30, 50, 150, 72)); // the background's size
        // The width is known before the first drawing, for the editor to place the pop-up.
        const int32_t width =
            static_cast<int32_t>(std::trunc(measureTextWidth(kNormalFont, c.expected) + 15.0));
        EXPECT_EQ(hint->getWidth(), width) << c.expected;

        f.h.render();
        EXPECT_EQ(hint->getWidth(), width) << c.expected;
        if (c.expected.empty())
        {
            EXPECT_EQ(hint->getWidth(), 15);
        }
        EXPECT_EQ(hint->getViewSize(), CRect(30, 50, 30 + width, 72));
        // The resize made during drawing settles: one more update and nothing is left to draw.
        f.h.update();
        EXPECT_FALSE(f.h.update());
        // White outline over the background, whose colour shows inside.
        EXPECT_TRUE(colourNear(f.h.pixel(30, 50), kWhiteCColor, 2));
        EXPECT_EQ(f.h.pixel(30 + width - 1, 71), kWhiteCColor);
        EXPECT_TRUE(colourNear(f.h.pixel(31, 51), CColor{20, 24, 30, 255}, 8));
    }
    unregisterBitmapResource(kHintBackground);
}

TEST(HintPopUp, TagMinusOneOnlyStoresTheTagAndUpdatesOnlyMarkDirty)
{
    TextFixture f;
    auto* hint = f.h.add(new CPopUp(CRect(0, 0, 10, 10), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, &f.texts, &f.h.frame()));
    EXPECT_EQ(hint->getText(), " ");
    EXPECT_EQ(hint->getWidth(), 10);
    hint->showParameter(kLevel, 0);
    EXPECT_EQ(hint->getText(), "64 %");
    const CRect before = hint->getViewSize();
    hint->setPosition(200, 100);
    hint->showParameter(-1, 1);
    EXPECT_EQ(hint->getShownTag(), -1);
    EXPECT_EQ(hint->getText(), "64 %");
    EXPECT_EQ(hint->getViewSize(), before);

    f.h.render();
    const int queries = f.texts.displayQueries;
    hint->updateValue(kLevel, 0.3f);
    EXPECT_TRUE(hint->isDirty());
    f.h.update();
    EXPECT_EQ(f.texts.displayQueries, queries); // drawing asks the plug-in nothing
    EXPECT_FALSE(f.h.update());
}
