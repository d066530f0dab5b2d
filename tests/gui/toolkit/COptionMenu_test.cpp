#include "gui/toolkit/COptionMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/toolkit/CMenuPopup.h"
#include "support/gui/FrameHarness.h"

namespace
{
CPoint centreOf(const CRect& r)
{
    return r.getCenter();
}

// A menu "Alpha", separator, "Beta" (disabled), "Sub" (sub-menu of tag 7: "One", "-", "Two"),
// "Gamma", in a 320 x 240 frame.
struct MenuFixture
{
    MenuFixture() : h(320, 240)
    {
        menu = h.add(
            new COptionMenu(CRect(10, 10, 110, 30), &listener, 3, nullptr, nullptr, kCheckStyle));
        menu->addEntry("Alpha");
        menu->addEntry("-");
        menu->addEntry("Beta", -1, CMenuItem::kDisabled);
        sub = new COptionMenu(CRect(0, 0, 10, 10), &listener, 7, nullptr, nullptr, kCheckStyle);
        sub->addEntry("One");
        sub->addEntry("-");
        sub->addEntry("Two");
        menu->addEntry(sub, "Sub");
        sub->forget(); // the entry holds it now
        menu->addEntry("Gamma");
    }
    CMenuPopup* open()
    {
        h.press(50, 20);
        h.release(50, 20);
        return menu->getPopup();
    }
    void click(const CPoint& p)
    {
        h.press(p.x, p.y);
        h.release(p.x, p.y);
    }

    RecordingListener listener;
    FrameHarness h;
    COptionMenu* menu;
    COptionMenu* sub;
};
} // namespace

TEST(OptionMenuModel, IndicesCountSeparatorsUnlessAskedNotTo)
{
    MenuFixture f;
    COptionMenu& m = *f.menu;
    ASSERT_EQ(m.getNbEntries(), 5);
    EXPECT_TRUE(m.getEntry(1)->isSeparator());
    EXPECT_FALSE(m.getEntry(2)->isEnabled());
    EXPECT_EQ(m.getSubMenu(3), f.sub);
    EXPECT_EQ(m.getCurrentIndex(), -1);
    EXPECT_EQ(m.getValue(), -1.0f);

    // Index 4 is "Gamma" counting the separator, the fourth plain entry (3) without.
    EXPECT_TRUE(m.setCurrent(4));
    EXPECT_EQ(m.getCurrentEntry()->getTitle(), "Gamma");
    EXPECT_EQ(m.getCurrentIndex(false), 3);
    EXPECT_EQ(m.getValue(), 4.0f);
    EXPECT_TRUE(m.setCurrent(1, false));
    EXPECT_EQ(m.getCurrentEntry()->getTitle(), "Beta");
    EXPECT_EQ(m.indexWithSeparators(3), 4);
    EXPECT_EQ(m.indexWithSeparators(4), -1);

    // A check-style menu marks its current entry alone.
    EXPECT_TRUE(m.isCheckEntry(2));
    EXPECT_FALSE(m.isCheckEntry(4));

    // Indices that name no entry change nothing.
    EXPECT_FALSE(m.setCurrent(5));
    EXPECT_FALSE(m.setCurrent(-1));
    EXPECT_FALSE(m.setCurrent(1)); // a separator is never current
    m.setValue(1.0f);
    EXPECT_EQ(m.getCurrentIndex(), 2);
    m.setValue(17.0f);
    EXPECT_EQ(m.getCurrentIndex(), 2);
    m.setValue(0.0f);
    EXPECT_EQ(m.getCurrentIndex(), 0);

    // A menu cannot hold itself, directly or through its sub-menu.
    EXPECT_EQ(m.addEntry(&m, "Self"), nullptr);
    EXPECT_EQ(f.sub->addEntry(&m, "Loop"), nullptr);
    EXPECT_EQ(m.getNbEntries(), 5);
    EXPECT_EQ(m.addEntry("Late", 9), nullptr);
}

TEST(OptionMenuPopup, PressOpensAndSubmenuEntryReportsUnderTheSubmenusTag)
{
    MenuFixture f;
    CMenuPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getNbColumns(), 1);
    EXPECT_EQ(f.h.frame().getFocusView(), popup);
    // The list opens under the control, at least as wide as it.
    const CRect list = popup->getColumnRect(0);
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(list.top, 30);
    EXPECT_GE(list.getWidth(), 100);

    // Separators and disabled entries cannot be chosen: the list stays open, nothing is told.
    f.click(centreOf(popup->getEntryRect(0, 1)));
    f.click(centreOf(popup->getEntryRect(0, 2)));
    ASSERT_TRUE(f.menu->isPopupOpen());
    EXPECT_TRUE(f.listener.events.empty());

    // The sub-menu opens beside its entry; its separator cannot be chosen either.
    const CPoint subEntry = centreOf(popup->getEntryRect(0, 3));
    f.h.move(subEntry.x, subEntry.y, 0);
    ASSERT_EQ(popup->getNbColumns(), 2);
    EXPECT_EQ(popup->getColumnMenu(1), f.sub);
    EXPECT_GE(popup->getColumnRect(1).left, list.right - 1);
    f.click(centreOf(popup->getEntryRect(1, 1)));
    EXPECT_TRUE(f.menu->isPopupOpen());
    f.click(centreOf(popup->getEntryRect(1, 2)));

    EXPECT_FALSE(f.menu->isPopupOpen());
    EXPECT_EQ(f.h.frame().getFocusView(), nullptr);
    ASSERT_EQ(f.listener.events.size(), 1u);
    EXPECT_EQ(f.listener.events[0].tag, 7);
    EXPECT_EQ(f.listener.events[0].value, 2.0f);
    EXPECT_EQ(f.sub->getCurrentIndex(), 2);
    EXPECT_EQ(f.menu->getCurrentIndex(), -1);
    int32_t index = 0;
    EXPECT_EQ(f.menu->getLastItemMenu(index), f.sub);
    EXPECT_EQ(index, 2);

    // A plain entry of the top list reports under the menu's tag.
    popup = f.open();
    f.click(centreOf(popup->getEntryRect(0, 4)));
    ASSERT_EQ(f.listener.events.size(), 2u);
    EXPECT_EQ(f.listener.events[1].tag, 3);
    EXPECT_EQ(f.listener.events[1].value, 4.0f);
}

TEST(OptionMenuPopup, PressOutsideOrEscapeClosesWithoutAChoice)
{
    MenuFixture f;
    f.open();
    f.click(CPoint(300, 230));
    EXPECT_FALSE(f.menu->isPopupOpen());
    f.open();
    EXPECT_EQ(f.h.keyDown(VKEY_ESCAPE), 1);
    EXPECT_FALSE(f.menu->isPopupOpen());
    EXPECT_TRUE(f.listener.events.empty());
    EXPECT_EQ(f.h.frame().getNbViews(), 1); // the list left the frame
}

TEST(OptionMenuPopup, KeysWalkTheSelectableEntriesAndIntoSubmenus)
{
    MenuFixture f;
    CMenuPopup* popup = f.open();
    f.h.keyDown(VKEY_DOWN); // Alpha
    f.h.keyDown(VKEY_DOWN); // over the separator and the disabled entry to Sub
    EXPECT_EQ(popup->getHighlighted(0), 3);
    f.h.keyDown(VKEY_RIGHT);
    ASSERT_EQ(popup->getNbColumns(), 2);
    EXPECT_EQ(popup->getHighlighted(1), 0);
    f.h.keyDown(VKEY_DOWN);
    EXPECT_EQ(popup->getHighlighted(1), 2);
    f.h.keyDown(VKEY_RETURN);
    ASSERT_EQ(f.listener.events.size(), 1u);
    EXPECT_EQ(f.listener.events[0].tag, 7);
    EXPECT_EQ(f.listener.events[0].value, 2.0f);
}

TEST(OptionMenuPopup, ListTallerThanTheFrameScrollsAndReportsTheIndexShown)
{
    RecordingListener listener;
    FrameHarness h(320, 240);
    auto* menu = h.add(new COptionMenu(CRect(10, 100, 110, 120), &listener, 5));
    for (int i = 0; i < 500; ++i) menu->addEntry("Preset " + std::to_string(i));
    menu->setCurrent(250);
    ASSERT_TRUE(menu->popup());
    CMenuPopup* popup = menu->getPopup();
    ASSERT_TRUE(popup->isScrolling(0));
    const CRect list = popup->getColumnRect(0);
    EXPECT_GE(list.top, 0);
    EXPECT_LE(list.bottom, 240);
    // The current entry is in view; far entries are not.
    EXPECT_FALSE(popup->getEntryRect(0, 250).isEmpty());
    EXPECT_TRUE(popup->getEntryRect(0, 0).isEmpty());
    EXPECT_TRUE(popup->getEntryRect(0, 499).isEmpty());

    // The wheel scrolls the list under the pointer, never past its ends.
    const int first = popup->getFirstVisible(0);
    h.wheel(50, 120, -2.0f);
    EXPECT_EQ(popup->getFirstVisible(0), first + 6);
    h.wheel(50, 120, -1000.0f);
    EXPECT_FALSE(popup->getEntryRect(0, 499).isEmpty());
    const int last = popup->getFirstVisible(0);
    h.wheel(50, 120, -3.0f);
    EXPECT_EQ(popup->getFirstVisible(0), last);
    // A press on the top arrow scrolls back by a page.
    h.press(50, list.top + 5);
    EXPECT_LT(popup->getFirstVisible(0), last);
    EXPECT_TRUE(menu->isPopupOpen());

    const int shown = popup->getFirstVisible(0) + 1;
    const CPoint p = popup->getEntryRect(0, shown).getCenter();
    h.press(p.x, p.y);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].value, static_cast<float>(shown));
}

TEST(OptionMenuPopup, AnOpenListIsNotRedrawnAgainAndRemovingTheMenuClosesIt)
{
    MenuFixture f;
    f.open();
    f.h.render();
    EXPECT_FALSE(f.h.update()); // nothing asks to be drawn again
    auto* held = f.menu;
    held->remember();
    f.h.frame().removeView(held);
    EXPECT_FALSE(held->isPopupOpen());
    EXPECT_EQ(f.h.frame().getNbViews(), 0);
    held->forget();
}

TEST(OptionMenuPopup, FrameClosedWhileAListIsOpenReleasesEverything)
{
    RecordingListener listener;
    int alive = 0;
    struct CountedMenu : COptionMenu
    {
        CountedMenu(IControlListener* l, int32_t tag, int& count)
            : COptionMenu(CRect(10, 10, 110, 30), l, tag), count_(count)
        {
            ++count_;
        }
        ~CountedMenu() override { --count_; }
        int& count_;
    };
    {
        FrameHarness h(200, 200);
        auto* menu = h.add(new CountedMenu(&listener, 1, alive));
        auto* sub = new CountedMenu(&listener, 2, alive);
        sub->addEntry("Inner");
        menu->addEntry(sub, "Sub");
        sub->forget();
        h.press(20, 20);
        const CPoint p = menu->getPopup()->getEntryRect(0, 0).getCenter();
        h.move(p.x, p.y, 0);
        ASSERT_EQ(menu->getPopup()->getNbColumns(), 2);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(listener.events.empty());
}

TEST(OptionMenuPopup, LongSubmenuScrollsOnItsOwnInsideTheFrame)
{
    RecordingListener listener;
    FrameHarness h(320, 240);
    auto* menu = h.add(new COptionMenu(CRect(10, 10, 110, 30), &listener, 5));
    menu->addEntry("Init");
    auto* presets = new COptionMenu(CRect(0, 0, 1, 1), &listener, 6);
    for (int i = 0; i < 300; ++i) presets->addEntry("Bank A " + std::to_string(i));
    menu->addEntry(presets, "Bank A");
    presets->forget();
    ASSERT_TRUE(menu->popup());
    CMenuPopup* popup = menu->getPopup();
    EXPECT_FALSE(popup->isScrolling(0));
    const CPoint bank = popup->getEntryRect(0, 1).getCenter();
    h.move(bank.x, bank.y, 0);
    ASSERT_EQ(popup->getNbColumns(), 2);
    ASSERT_TRUE(popup->isScrolling(1));
    const CRect column = popup->getColumnRect(1);
    EXPECT_GE(column.top, 0);
    EXPECT_LE(column.bottom, 240);
    EXPECT_LE(column.right, 320);

    const CPoint inside = column.getCenter();
    h.wheel(inside.x, inside.y, -10.0f);
    EXPECT_EQ(popup->getFirstVisible(1), 30);
    EXPECT_EQ(popup->getFirstVisible(0), 0);
    const CPoint p = popup->getEntryRect(1, 31).getCenter();
    h.press(p.x, p.y);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].tag, 6);
    EXPECT_EQ(listener.events[0].value, 31.0f);
}
