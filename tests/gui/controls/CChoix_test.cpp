// The menu control: its entry model, the marks and paths the plug-in side sets, the closed title
// at each display depth and fixed text, and choosing from the pop-up.
#include "gui/controls/CChoix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CMenuPopup.h"
#include "support/gui/FakeParameterTexts.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kTag = 120;
const CRect kMenuRect(20, 20, 140, 40);

CChoix* makeMenu(IControlListener* listener, int32_t tag, int32_t style = kCheckStyle)
{
    // Transparent, as over a pane: what is not drawn shows the frame.
    auto* menu = new CChoix(kMenuRect, listener, tag, nullptr, nullptr, nullptr, style, 0, nullptr);
    menu->setTransparency(true);
    return menu;
}

CChoix* makeSub(IControlListener* listener, int32_t tag, const std::vector<const char*>& items)
{
    CChoix* sub = makeMenu(listener, tag);
    for (const char* t : items) sub->addItem(t, 1);
    return sub;
}

// Adds a sub-menu entry and hands the caller's reference to the menu.
CChoix* addSub(CChoix& menu, CChoix* sub, const char* title)
{
    menu.addSubMenu(sub, title);
    sub->forget();
    return sub;
}

// "Osc" (sub: "Saw", "-", "Square" with sub "Narrow", "Wide"), "Filter" (sub: "Low", "High"),
// "-", "Off".
struct ChoixFixture
{
    ChoixFixture() : h(360, 240)
    {
        menu = h.add(makeMenu(&listener, kTag));
        osc = addSub(*menu, makeSub(&listener, 201, {"Saw", "-"}), "Osc");
        pulse = addSub(*osc, makeSub(&listener, 202, {"Narrow", "Wide"}), "Square");
        filter = addSub(*menu, makeSub(&listener, 203, {"Low", "High"}), "Filter");
        menu->addItem("-", 1);
        menu->addItem("Off", 1);
    }
    int marks() const
    {
        int n = 0;
        for (COptionMenu* m : {static_cast<COptionMenu*>(menu), static_cast<COptionMenu*>(osc),
                               static_cast<COptionMenu*>(pulse), static_cast<COptionMenu*>(filter)})
            for (int i = 0; i < m->getNbEntries(); ++i) n += m->isCheckEntry(i);
        return n;
    }

    RecordingListener listener;
    FrameHarness h;
    CChoix* menu;
    CChoix* osc;
    CChoix* pulse;
    CChoix* filter;
};

std::vector<CColor> pixelsOf(FrameHarness& h, const CRect& r)
{
    std::vector<CColor> out;
    for (int y = static_cast<int>(r.top); y < r.bottom; ++y)
        for (int x = static_cast<int>(r.left); x < r.right; ++x) out.push_back(h.pixel(x, y));
    return out;
}

// How a closed menu showing exactly this title looks, drawn by a plain menu of the same look.
std::vector<CColor> closedTitlePixels(const std::string& title)
{
    FrameHarness h(360, 240);
    auto* reference = h.add(makeMenu(nullptr, 1));
    if (!title.empty())
    {
        reference->addItem(title.c_str(), 1);
        reference->setCurrent(0);
    }
    h.render();
    return pixelsOf(h, kMenuRect);
}
} // namespace

TEST(MenuControl, ItemsSeparatorsAndEntryTexts)
{
    ChoixFixture f;
    ASSERT_EQ(f.menu->getNbEntries(), 4);
    EXPECT_TRUE(f.menu->getEntry(2)->isSeparator());
    f.menu->setItem(3, "-", 1);
    EXPECT_TRUE(f.menu->getEntry(3)->isSeparator());
    f.menu->setItem(3, "Bypass", 0);
    EXPECT_FALSE(f.menu->getEntry(3)->isSeparator());
    EXPECT_FALSE(f.menu->getEntry(3)->isEnabled());
    f.menu->setItem(9, "Nothing", 1); // no such entry: nothing happens
    EXPECT_EQ(f.menu->getNbEntries(), 4);

    // An entry's text stays readable while the entry keeps its title, whatever else is added.
    const char* text = f.menu->getEntryText(1);
    for (int i = 0; i < 100; ++i) f.menu->addItem("More", 1);
    EXPECT_STREQ(text, "Filter");
    EXPECT_STREQ(f.menu->getEntryText(3), "Bypass");
    EXPECT_EQ(f.menu->getEntryText(104), nullptr);
    EXPECT_EQ(f.menu->getEntryText(-1), nullptr);
    EXPECT_EQ(f.menu->getTargetTag(), kTag);
    EXPECT_EQ(f.menu->getValue(), -1.0f);
}

TEST(MenuControl, SelectSubEntryLeavesOneCheckPathAndEntryPathsKeepEarlierMarks)
{
    ChoixFixture f;
    f.menu->selectSubEntry(kTag, 0.0f, 0.0f); // Osc / Saw
    f.menu->selectSubEntry(kTag, 1.9f, 1.0f); // Filter / High (1.9 is entry 1)
    EXPECT_EQ(f.marks(), 2);
    EXPECT_TRUE(f.menu->isCheckEntry(1));
    EXPECT_TRUE(f.filter->isCheckEntry(1));
    EXPECT_EQ(f.menu->getValue(), 1.0f);
    EXPECT_EQ(f.menu->getCurrentIndex(), 1);

    // A path three levels deep marks each level; the Filter mark below stays.
    f.menu->selectEntryPath(kTag, 0.0f, 2.0f, 1.0f); // Osc / Square / Wide
    EXPECT_TRUE(f.menu->isCheckEntry(0));
    EXPECT_TRUE(f.osc->isCheckEntry(2));
    EXPECT_TRUE(f.pulse->isCheckEntry(1));
    EXPECT_TRUE(f.filter->isCheckEntry(1));
    EXPECT_EQ(f.marks(), 4);

    // A new single path clears every mark of the menu and its sub-menus first.
    f.menu->selectSubEntry(kTag, 1.0f, 0.0f);
    EXPECT_TRUE(f.menu->isCheckEntry(1));
    EXPECT_TRUE(f.filter->isCheckEntry(0));
    EXPECT_EQ(f.marks(), 2 + 1); // the third level is not the sub-menu's sub-menu: kept
    EXPECT_TRUE(f.pulse->isCheckEntry(1));
}

TEST(MenuControl, UpdatesAndEnablingNameEntriesCountingSeparators)
{
    ChoixFixture f;
    f.menu->updateValue(kTag, 3.0f); // "Off", after the separator
    EXPECT_EQ(f.menu->getCurrentEntry()->getTitle(), "Off");
    EXPECT_TRUE(f.menu->isCheckEntry(3));
    // Values naming no entry leave the current entry; they never crash.
    for (float v : {2.0f, 17.0f, -4.0f, NAN, INFINITY, 3e9f})
    {
        f.menu->updateValue(kTag, v);
        EXPECT_EQ(f.menu->getCurrentIndex(), 3);
    }
    EXPECT_TRUE(f.listener.events.empty()); // updates are never reported back

    f.menu->enableEntry(0.0f, 0);
    EXPECT_FALSE(f.menu->getEntry(0)->isEnabled());
    EXPECT_FALSE(f.osc->getEntry(0)->isEnabled());
    EXPECT_FALSE(f.osc->getEntry(2)->isEnabled());
    EXPECT_TRUE(f.menu->getEntry(1)->isEnabled());
    f.menu->enableEntry(0.0f, 1);
    EXPECT_TRUE(f.osc->getEntry(2)->isEnabled());
    f.menu->enableEntry(40.0f, 0);
    f.menu->enableEntry(NAN, 0);
    EXPECT_TRUE(f.menu->getEntry(3)->isEnabled());
}

TEST(MenuControl, ClosedTitleAtEachDisplayDepthAndFixedText)
{
    ChoixFixture f;
    f.menu->selectEntryPath(kTag, 0.0f, 2.0f, 1.0f); // Osc / Square / Wide
    struct Case
    {
        int32_t depth;
        std::string title;
    };
    // Depth 2 finds "Square" after the separator of its menu, as every other index does.
    for (const Case& c : {Case{0, "Osc"}, Case{1, "Square"}, Case{2, "Wide"}, Case{3, ""}})
    {
        f.menu->setDisplayDepth(c.depth);
        f.h.render();
        EXPECT_EQ(pixelsOf(f.h, kMenuRect), closedTitlePixels(c.title)) << "depth " << c.depth;
    }
    // A selected entry without a sub-menu shows itself at depths 1 and 2.
    f.menu->updateValue(kTag, 3.0f);
    for (int32_t depth : {1, 2})
    {
        f.menu->setDisplayDepth(depth);
        f.h.render();
        EXPECT_EQ(pixelsOf(f.h, kMenuRect), closedTitlePixels("Off")) << "depth " << depth;
    }
    // Depth 2 where the second level has no sub-menu shows the second level's entry.
    f.menu->selectEntryPath(kTag, 0.0f, 0.0f, 0.0f);
    f.h.render();
    EXPECT_EQ(pixelsOf(f.h, kMenuRect), closedTitlePixels("Saw"));

    const std::string longest(511, 'f');
    EXPECT_EQ(f.menu->setFixedText(1, longest.c_str()), 0);
    EXPECT_TRUE(f.menu->isFixedTextShown());
    f.menu->setFixedText(1, "Routing");
    f.h.render();
    EXPECT_EQ(pixelsOf(f.h, kMenuRect), closedTitlePixels("Routing"));
    // A fixed text that is drawn is not drawn again and again.
    EXPECT_FALSE(f.h.update());

    const std::string tooLong(512, 'f');
    EXPECT_EQ(f.menu->setFixedText(1, tooLong.c_str()), 512);
    EXPECT_FALSE(f.menu->isFixedTextShown());
    f.h.render();
    EXPECT_EQ(pixelsOf(f.h, kMenuRect), closedTitlePixels("Saw"));
}

TEST(MenuControl, LooksHitTestAndTags)
{
    registerStripResource(940001, {{200, 40, 40, 255}}, 120, 20);
    registerStripResource(940002, {{40, 200, 40, 255}}, 120, 20);
    auto normal = makeOwned<CBitmap>(940001);
    auto open = makeOwned<CBitmap>(940002);
    auto menu = makeOwned<CChoix>(kMenuRect, nullptr, kTag, normal.get(), open.get(), nullptr, 0, 0,
                                  nullptr);
    EXPECT_EQ(menu->getLookBitmap(), normal.get());
    menu->selectLook(kTag, 0);
    EXPECT_EQ(menu->getLookBitmap(), open.get());
    menu->selectLook(kTag, 1);
    EXPECT_EQ(menu->getLookBitmap(), normal.get());
    EXPECT_EQ(menu->getReceiverTag(), kTag);
    // Half-open: the right and bottom edges are outside.
    EXPECT_EQ(menu->findTagAt(20, 20), kTag);
    EXPECT_EQ(menu->findTagAt(139, 39), kTag);
    EXPECT_EQ(menu->findTagAt(140, 30), -1);
    EXPECT_EQ(menu->findTagAt(30, 40), -1);
    unregisterBitmapResource(940001);
    unregisterBitmapResource(940002);
}

TEST(MenuControl, ChoosingInASubmenuReportsItsIndexUnderTheSubmenusOwnTag)
{
    ChoixFixture f;
    f.osc->setTargetTag(77);
    f.h.press(50, 30);
    CMenuPopup* popup = f.menu->getPopup();
    ASSERT_NE(popup, nullptr);
    const CPoint osc = popup->getEntryRect(0, 0).getCenter();
    f.h.press(osc.x, osc.y);
    ASSERT_EQ(popup->getNbColumns(), 2);
    const CPoint square = popup->getEntryRect(1, 2).getCenter();
    f.h.move(square.x, square.y, 0);
    ASSERT_EQ(popup->getNbColumns(), 3);
    const CPoint wide = popup->getEntryRect(2, 1).getCenter();
    f.h.press(wide.x, wide.y);
    ASSERT_EQ(f.listener.events.size(), 1u);
    EXPECT_EQ(f.listener.events[0].tag, 202);
    EXPECT_EQ(f.listener.events[0].value, 1.0f);
    EXPECT_FALSE(f.menu->isPopupOpen());

    // The editor finds the parameter a sub-menu serves through its target tag.
    f.h.press(50, 30);
    popup = f.menu->getPopup();
    const CPoint o = popup->getEntryRect(0, 0).getCenter();
    f.h.move(o.x, o.y, 0);
    const CPoint saw = popup->getEntryRect(1, 0).getCenter();
    f.h.press(saw.x, saw.y);
    ASSERT_EQ(f.listener.events.size(), 2u);
    EXPECT_EQ(f.listener.events[1].tag, 201);
    int32_t index = -1;
    auto* chosen = static_cast<CChoix*>(f.menu->getLastItemMenu(index));
    EXPECT_EQ(chosen->getTargetTag(), 77);
    EXPECT_EQ(index, 0);
}
