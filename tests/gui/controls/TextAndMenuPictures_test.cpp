// Pictures of an open menu with a sub-menu and of a text field being edited, beside a value text
// and a hint, in an instrument-like frame, written to the build's image folder for a person to
// look at.
#include <gtest/gtest.h>

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CPopUp.h"
#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CMenuPopup.h"
#include "gui/toolkit/SkinPalette.h"
#include "support/gui/FakeParameterTexts.h"
#include "support/gui/FrameHarness.h"

namespace
{
// Colours for the frame background, for the fill and outline that styleLikeTheSkin gives each
// control, and for the captions.
constexpr CColor kPanel{26, 28, 33, 255};
constexpr CColor kControlBack{44, 48, 57, 255};
constexpr CColor kControlFrame{86, 94, 108, 255};
constexpr CColor kLabel{150, 158, 170, 255};

// A caption drawn by the program itself.
PaintView* caption(FrameHarness& h, const CRect& r, const char* text)
{
    // The lambda keeps only the pointer, so the text must outlive the view; every call here passes
    // a string literal.
    return h.add(new PaintView(r,
                               [text](CDrawContext* c, const CRect& rect)
                               {
                                   c->setFont(kNormalFontSmaller);
                                   c->setFontColor(kLabel);
                                   c->drawString(text, rect, kLeftText);
                               }));
}

template <typename Display>
void styleLikeTheSkin(Display* d)
{
    d->setBackColor(kControlBack);
    d->setFrameColor(kControlFrame);
    d->setFontColor(kWhiteCColor);
    d->setFont(kNormalFontBig);
    // Adds kFrameStyle to the existing style with a bitwise or, so flags given at construction,
    // such as kPopupStyle or kCheckStyle, stay set.
    d->setStyle(d->getStyle() | kFrameStyle);
}
} // namespace

TEST(GuiPictures, OpenMenuWithASubmenu)
{
    RecordingListener listener;
    FrameHarness h(520, 340, kPanel);
    caption(h, CRect(30, 22, 200, 36), "OSCILLATOR 1  WAVE");
    auto* menu = h.add(new CChoix(CRect(30, 38, 190, 62), &listener, 10, nullptr, nullptr, nullptr,
                                  kPopupStyle | kCheckStyle, 0, nullptr));
    styleLikeTheSkin(menu);
    for (const char* t : {"Saw", "Square", "Triangle", "-", "Noise", "Sine"}) menu->addItem(t, 1);
    menu->enableEntry(4, 0);
    // This menu is never added to the frame and never drawn on its own, so its rectangle does not
    // matter. It is reached only through the "Wavetables" entry.
    auto* tables = new CChoix(CRect(0, 0, 1, 1), &listener, 11, nullptr, nullptr, nullptr,
                              kCheckStyle, 0, nullptr);
    for (const char* t : {"Analog Stack", "Hollow Reed", "-", "Vocal Formant", "Glass Bells"})
        tables->addItem(t, 1);
    tables->setCurrent(0);
    menu->addSubMenu(tables, "Wavetables");
    // Gives up the test's own reference once the sub-menu has been handed to the menu.
    tables->forget();
    menu->addItem("-", 1);
    menu->addItem("Off", 1);
    menu->setCurrent(0);

    caption(h, CRect(230, 22, 400, 36), "FILTER MODE");
    auto* filter = h.add(new CChoix(CRect(230, 38, 390, 62), &listener, 12, nullptr, nullptr,
                                    nullptr, kCheckStyle, 0, nullptr));
    styleLikeTheSkin(filter);
    filter->addItem("Low Pass 24", 1);
    filter->setCurrent(0);

    // The press lies inside the menu's rectangle (30..190, 38..62), which opens its pop-up for the
    // checks that follow.
    h.press(100, 50);
    CMenuPopup* popup = menu->getPopup();
    ASSERT_NE(popup, nullptr);
    const CPoint wavetables = popup->getEntryRect(0, 6).getCenter();
    h.move(wavetables.x, wavetables.y, 0);
    ASSERT_EQ(popup->getNbColumns(), 2);
    // In the sub-menu, Analog Stack is 0, Hollow Reed 1, "-" 2 and Vocal Formant 3. Entry 3 is
    // hovered so that it is drawn highlighted, and entry 4, Glass Bells, stays plain.
    const CPoint vocal = popup->getEntryRect(1, 3).getCenter();
    h.move(vocal.x, vocal.y, 0);
    h.render();
    EXPECT_FALSE(h.writePng("menu-open").empty());

    // The sub-menu opens to the right of the list and both lie inside the frame.
    const CRect list = popup->getColumnRect(0);
    const CRect sub = popup->getColumnRect(1);
    // Allows one pixel of overlap, so the sub-menu's left border may share the list's right edge.
    EXPECT_GE(sub.left, list.right - 1);
    EXPECT_LE(sub.right, 520);
    EXPECT_LE(list.bottom, 340);
    // The highlighted entry is drawn in the skin's accent, a plain one on its raised panel.
    const CRect lit = popup->getEntryRect(1, 3);
    // Samples 4 pixels in from the entry's right edge and 3 pixels below its top, where the
    // background shows rather than the text, with a tolerance of 2 per channel.
    EXPECT_TRUE(colourNear(h.pixel(static_cast<int>(lit.right) - 4, static_cast<int>(lit.top) + 3),
                           palette::toColor(palette::kAccent), 2));
    const CRect plain = popup->getEntryRect(1, 4);
    EXPECT_TRUE(
        colourNear(h.pixel(static_cast<int>(plain.right) - 4, static_cast<int>(plain.top) + 3),
                   palette::toColor(palette::kPanelRaised), 2));
}

TEST(GuiPictures, TextFieldBeingEditedWithAValueTextAndAHint)
{
    constexpr int32_t kHint = 950001;
    // A 160 by 24 strip in one colour is registered under this id for the hint's background and
    // unregistered at the end of the test.
    registerStripResource(kHint, {{16, 18, 22, 235}}, 160, 24);
    FakeParameterTexts texts;
    // The fields are value, name, display text and unit; the field shows the display text once
    // updateValue runs.
    texts[1] = {0.0f, "Preset name", "Warm Analog Pad", ""};
    texts[2] = {0.4f, "Cutoff", "1.20 k", "Hz"};
    RecordingListener listener;
    FrameHarness h(520, 200, kPanel);

    caption(h, CRect(30, 22, 200, 36), "PRESET NAME");
    auto* field =
        h.add(new CEditTexte(CRect(30, 38, 290, 64), &listener, 1, nullptr, 0, &texts, &h.frame()));
    styleLikeTheSkin(field);
    field->setHoriAlign(kLeftText);
    field->setTextInset(8);
    field->updateValue(1, 0.0f);

    caption(h, CRect(320, 22, 480, 36), "CUTOFF");
    auto* value = h.add(new CAfficheTexte(CRect(320, 38, 480, 64), nullptr, 2, nullptr, 0, &texts,
                                          &h.frame(), "Cutoff  "));
    styleLikeTheSkin(value);

    auto hintBackground = makeOwned<CBitmap>(kHint);
    auto* hint = h.add(new CPopUp(CRect(0, 0, 1, 1), hintBackground.get(), nullptr, nullptr,
                                  nullptr, nullptr, &texts, &h.frame()));
    hint->setFont(kNormalFont);
    hint->setPosition(330, 80);
    // With the name asked for, the hint reads name, " : ", display text, a space and the unit,
    // which gives the "Cutoff : 1.20 k Hz" checked below.
    hint->showParameter(2, 1);

    // Pressing near the field's right end (30..290) starts the edit. The typed " 2" is appended to
    // the end, turning "Warm Analog Pad" into "Warm Analog Pad 2".
    h.press(285, 50);
    for (char c : std::string(" 2")) h.keyDown(0, c);
    ASSERT_TRUE(field->isEditing());
    h.render();
    h.update(); // the hint settles at its text's width
    EXPECT_FALSE(h.writePng("text-field").empty());
    EXPECT_EQ(field->getText(), "Warm Analog Pad 2");
    EXPECT_EQ(hint->getText(), "Cutoff : 1.20 k Hz");
    // Removes the registration so the id is free for other tests.
    unregisterBitmapResource(kHint);
}
