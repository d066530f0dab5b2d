// The preset browser against a fake catalogue: loading and drawing rules, the mouse, wheel and key
// handling, the in-view menu, confirmation box and rename, and the guards for lists that change
// under a selection or a menu.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/CViewPresetCallback.h"
#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CTextEdit.h"
#include "support/gui/FakePresetCatalogue.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kBrowserTag = 460;
constexpr CColor kArrowColour{250, 20, 20, 255};
constexpr CColor kArrowHeld{120, 0, 0, 255};
constexpr CColor kBack{40, 44, 52, 255};
// The browser's own colours.
constexpr CColor kAvailableFill{170, 170, 170, 255};
constexpr CColor kUnavailableFill{135, 135, 135, 255};
constexpr CColor kCurrentFill{131, 179, 79, 255};
constexpr CColor kSelectedFill{45, 45, 45, 255};
constexpr CColor kSelectedCurrentFill{76, 129, 38, 255};
constexpr CColor kLabelText{208, 208, 208, 255};
constexpr CColor kMenuFill{200, 200, 200, 255};
constexpr CColor kBoxFill{0, 0, 0, 255};

// Part bitmaps: two-frame strips of distinct colours (frame 0 first).
enum PartId : int32_t
{
    kUpId = 91001,
    kDownId,
    kFactoryId,
    kHiddenId,
    kFavouriteId,
    kToggleId,
};

void registerParts()
{
    static const bool done = []
    {
        registerStripResource(kUpId, {kArrowColour, kArrowHeld}, 24, 14);
        registerStripResource(kDownId, {kArrowColour, kArrowHeld}, 24, 14);
        registerStripResource(kFactoryId, {CColor{60, 90, 200, 255}}, 18, 18);
        registerStripResource(kHiddenId, {CColor{200, 60, 60, 255}, CColor{90, 90, 90, 255}}, 18,
                              18);
        registerStripResource(kFavouriteId, {CColor{250, 200, 40, 255}, CColor{90, 90, 90, 255}},
                              18, 18);
        registerStripResource(kToggleId, {CColor{70, 70, 70, 255}, CColor{80, 160, 220, 255}}, 60,
                              24);
        return true;
    }();
    (void)done;
}

class FakeCallback : public CViewPresetCallback
{
public:
    int32_t answer = 1;
    std::string chosen = "C:\\presets\\bank1.sorrel";
    int calls = 0;
    int32_t lastMode = -1;
    std::vector<std::pair<int32_t, std::string>> exported;
    int32_t selectFile(char* path, int32_t mode, int32_t, int32_t) override
    {
        ++calls;
        lastMode = mode;
        std::snprintf(path, 512, "%s", chosen.c_str());
        return answer;
    }
    void presetsExported(int32_t written, const char* folder) override
    {
        exported.emplace_back(written, folder);
    }
    void getFileName(const char* path, char* name) override
    {
        const char* slash = std::strrchr(path, '\\');
        std::strcpy(name, slash ? slash + 1 : path);
    }
};

// The editor's part: a report from the rename field (under the browser's tag) commits it.
class EditorListener : public IControlListener
{
public:
    CViewPreset* view = nullptr;
    void valueChanged(CControl* control) override
    {
        if (view && control->getTag() == kBrowserTag) view->commitRename();
    }
};

struct Browser
{
    explicit Browser(int presets, int factory = 0, int width = 1900, int height = 1000)
        : h(width, height, kBack)
    {
        registerParts();
        fake.presets = FakePresetCatalogue::makePresets(presets, factory);
        // The browser draws only over a background; an empty one shows the frame's colour.
        auto background = makeOwned<CBitmap>(CCoord(width), CCoord(height));
        view = h.add(new CViewPreset(&callback, CRect(0, 0, width, height), &listener, kBrowserTag,
                                     &effect, background.get(), 3, 1.0));
        listener.view = view;
        const std::pair<int32_t, int32_t> parts[] = {{0, kUpId},        {1, kDownId},
                                                     {2, kFactoryId},   {6, kHiddenId},
                                                     {7, kFavouriteId}, {8, kToggleId}};
        for (auto [part, id] : parts)
        {
            auto bitmap = makeOwned<CBitmap>(id);
            view->setPartBitmap(part, part == 2 ? 1 : 2, bitmap.get());
        }
    }

    void load()
    {
        view->setPresetKind(1);
        fake.clear();
    }
    CPoint centre(const CRect& r) const
    {
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    CPoint rowCentre(int32_t column, int32_t row) const
    {
        return centre(view->getRowRect(column, row));
    }
    void click(const CPoint& p, int32_t buttons = kLButton)
    {
        h.press(p.x, p.y, buttons);
        h.release(p.x, p.y, 0);
    }
    void clickRow(int32_t column, int32_t row, int32_t buttons = kLButton)
    {
        click(rowCentre(column, row), buttons);
    }
    void wheelOver(int32_t column, float distance)
    {
        const CPoint p = rowCentre(column, 3);
        h.wheel(p.x, p.y, distance);
    }
    // Opens the menu on a row and chooses one of its entries.
    void chooseFromMenu(int32_t column, int32_t row, int32_t entry)
    {
        clickRow(column, row, kRButton);
        ASSERT_TRUE(view->isMenuShown());
        click(centre(view->getMenuEntryRect(entry)));
    }
    PresetNumber numberAt(int32_t index) const
    {
        return fake.presets[fake.filtered()[index]].number;
    }

    FakePresetCatalogue fake;
    CInterfaceEffetVst effect{&fake};
    FakeCallback callback;
    EditorListener listener;
    FrameHarness h;
    CViewPreset* view = nullptr;
};

// Whether two renders show the same pixels inside a rectangle.
std::vector<CColor> pixels(FrameHarness& h, const CRect& r)
{
    std::vector<CColor> out;
    for (int y = static_cast<int>(r.top); y < r.bottom; ++y)
        for (int x = static_cast<int>(r.left); x < r.right; ++x) out.push_back(h.pixel(x, y));
    return out;
}

std::string repeat(const char* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}
} // namespace

// ---- loading and drawing ----

TEST(CViewPreset, DrawsNothingAndSelectsNothingBeforeTheFirstLoad)
{
    Browser b(40);
    const CPoint row = b.rowCentre(6, 2);
    b.h.render();
    EXPECT_TRUE(colourNear(b.h.pixel(int(row.x) - 150, int(row.y)), kBack));
    b.clickRow(6, 2);
    b.wheelOver(6, -1);
    EXPECT_TRUE(b.fake.calls.empty());
    b.load();
    b.h.render();
    EXPECT_TRUE(colourNear(b.h.pixel(int(row.x) - 150, int(row.y)), kAvailableFill));
}

TEST(CViewPreset, EntriesAndLabelsAreDrawnInTheBrowsersColours)
{
    Browser b(40);
    b.fake.current = b.fake.presets[3].number; // Bank 0, Type 3
    b.fake.unavailable = {"Type 2"};
    b.load();
    b.clickRow(0, 1); // "Bank 0": presets 0, 3, 6, ...; the availability is asked for
    b.clickRow(6, 0); // preset 0, selected alone
    b.h.render();
    const auto fillAt = [&](int32_t column, int32_t row)
    {
        const CRect r = b.view->getRowRect(column, row);
        return b.h.pixel(int(r.left) + 4, int(r.top + r.bottom) / 2);
    };
    EXPECT_TRUE(colourNear(fillAt(6, 0), kSelectedFill));
    EXPECT_TRUE(colourNear(fillAt(6, 1), kCurrentFill)); // preset 3
    EXPECT_TRUE(colourNear(fillAt(6, 2), kAvailableFill));
    EXPECT_TRUE(colourNear(fillAt(0, 1), kSelectedCurrentFill)); // "Bank 0"
    EXPECT_TRUE(colourNear(fillAt(0, 2), kAvailableFill));
    EXPECT_TRUE(colourNear(fillAt(1, 3), kUnavailableFill)); // "Type 2"
    EXPECT_TRUE(colourNear(fillAt(1, 4), kCurrentFill));     // "Type 3"
    b.clickRow(6, 1);
    b.h.render();
    EXPECT_TRUE(colourNear(fillAt(6, 1), kSelectedCurrentFill));
    // The column names in their own light grey.
    const CRect first = b.view->getRowRect(0, 0);
    const int32_t top = b.view->geometry().listTop;
    bool named = false;
    for (const CColor& c : pixels(b.h, CRect(first.left, top - 30, first.right, top)))
        named = named || colourNear(c, kLabelText, 6);
    EXPECT_TRUE(named);
}

TEST(CViewPreset, ArrowsOnlyUnderColumnsOfSixteenEntriesOrMore)
{
    // 40 presets: 3 banks (4 entries with "All"), 4 types; the preset list has 40.
    Browser b(40);
    b.load();
    b.h.render();
    for (int32_t column : {0, 1})
        EXPECT_FALSE(
            colourNear(b.h.pixel(static_cast<int>(b.centre(b.view->getDownArrowRect(column)).x),
                                 static_cast<int>(b.centre(b.view->getDownArrowRect(column)).y)),
                       kArrowColour))
            << column;
    const CPoint down = b.centre(b.view->getDownArrowRect(6));
    const CPoint up = b.centre(b.view->getUpArrowRect(6));
    EXPECT_TRUE(colourNear(b.h.pixel(int(down.x), int(down.y)), kArrowColour));
    // At the top the list cannot scroll up: no up arrow.
    EXPECT_FALSE(colourNear(b.h.pixel(int(up.x), int(up.y)), kArrowColour));
    // A press on the down arrow scrolls and shows it held; both arrows then show.
    b.h.press(down.x, down.y);
    EXPECT_EQ(b.view->getScroll(6), 1);
    b.h.render();
    EXPECT_TRUE(colourNear(b.h.pixel(int(down.x), int(down.y)), kArrowHeld));
    EXPECT_TRUE(colourNear(b.h.pixel(int(up.x), int(up.y)), kArrowColour));
    b.h.release(down.x, down.y);
}

TEST(CViewPreset, ThumbFillsTheTrackAtSixteenPresetsAndIsOneRowAtForty)
{
    const struct
    {
        int presets;
        bool shown;
        int rows;
    } cases[] = {{15, false, 0}, {16, true, 16}, {20, true, 12}, {40, true, 1}};
    for (const auto& c : cases)
    {
        Browser b(c.presets);
        b.load();
        b.h.render();
        EXPECT_EQ(b.view->isScrollbarShown(), c.shown) << c.presets;
        if (c.shown)
        {
            EXPECT_EQ(b.view->getThumbRect().getHeight(), c.rows * b.view->geometry().rowHeight)
                << c.presets;
        }
    }
    // At the end of a long list the thumb reaches the bottom of the track.
    Browser b(40);
    b.load();
    for (int i = 0; i < 30; ++i) b.wheelOver(6, -1.0f);
    b.h.render();
    ASSERT_EQ(b.view->getScroll(6), 24);
    const CViewPreset::Geometry& g = b.view->geometry();
    EXPECT_EQ(b.view->getThumbRect().bottom, g.listTop + CViewPreset::kVisibleRows * g.rowHeight);
}

TEST(CViewPreset, NamesAreCutToTheirFirstTwentyNineCharactersAndTagsToFourteen)
{
    // A longer text shows exactly its first characters, with nothing after them; a shorter one
    // shows whole.
    const std::string name = repeat("Wxyz", 10);
    const std::string tag = repeat("Wx", 10);
    auto render = [](const std::string& n, const std::string& t)
    {
        Browser b(1);
        b.fake.presets[0].name = n;
        b.fake.presets[0].tags[0] = t;
        b.load();
        b.h.render();
        return std::make_pair(pixels(b.h, b.view->getRowRect(6, 0)),
                              pixels(b.h, b.view->getRowRect(0, 1)));
    };
    const auto full = render(name, tag);
    const auto cut = render(name.substr(0, 29), tag.substr(0, 14));
    const auto shorter = render(name.substr(0, 28), tag.substr(0, 13));
    EXPECT_EQ(full.first, cut.first);
    EXPECT_EQ(full.second, cut.second);
    EXPECT_NE(cut.first, shorter.first);
    EXPECT_NE(cut.second, shorter.second);
    // Characters, not bytes: a name of two-byte letters keeps 29 of them.
    std::string umlauts;
    for (int i = 0; i < 40; ++i) umlauts += "\u00c4";
    EXPECT_EQ(render(umlauts, "").first, render(umlauts.substr(0, 58), "").first);
    EXPECT_NE(render(umlauts.substr(0, 58), "").first, render(umlauts.substr(0, 56), "").first);
}

TEST(CViewPreset, CurrentPresetIsMarkedAndScrolledIntoView)
{
    // Bank values "B00".."B39": the current preset's value at entry k of the 41-entry column.
    const struct
    {
        int value; // tag index; entry = value + 1
        int scroll;
    } cases[] = {{19, 10}, {13, 0}, {14, 5}, {39, 25}};
    for (const auto& c : cases)
    {
        Browser b(40);
        for (int i = 0; i < 40; ++i)
        {
            char v[8];
            std::snprintf(v, sizeof v, "B%02d", i);
            b.fake.presets[i].tags[0] = v;
        }
        b.fake.current = b.fake.presets[c.value].number;
        b.load();
        EXPECT_EQ(b.view->getScroll(0), c.scroll) << c.value;
        EXPECT_TRUE(b.view->isEntryCurrent(0, c.value + 1));
        EXPECT_TRUE(b.view->isEntrySelected(6, c.value));
        EXPECT_EQ(b.view->getSelectedPreset(), c.value);
    }
    // A value the current preset lacks marks "All" and leaves the column at the top.
    Browser b(40);
    b.fake.current = 5000;
    b.load();
    EXPECT_EQ(b.view->getScroll(0), 0);
    EXPECT_TRUE(b.view->isEntryCurrent(0, 0));
    b.fake.presets.push_back(FakePresetCatalogue::makePresets(1)[0]);
    b.fake.presets.back().number = 5000;
    b.fake.presets.back().tags[0] = "zz";
    b.view->setPresetKind(1);
    EXPECT_TRUE(b.view->isEntryCurrent(0, 4));
}

// ---- presses ----

TEST(CViewPreset, LeftPressLoadsAndSelectsOneControlTogglesWithoutLoading)
{
    Browser b(10);
    b.load();
    b.clickRow(6, 3);
    EXPECT_EQ(b.fake.callsOf("selectPresetByNumber"),
              std::vector<std::string>{formatCall("selectPresetByNumber", 1, b.numberAt(3))});
    EXPECT_EQ(b.view->getSelectedPreset(), 3);
    b.fake.clear();
    b.clickRow(6, 5, kLButton | kControl);
    EXPECT_EQ(b.fake.count("selectPresetByNumber"), 0);
    EXPECT_TRUE(b.view->isEntrySelected(6, 3));
    EXPECT_TRUE(b.view->isEntrySelected(6, 5));
    EXPECT_TRUE(b.view->isMultiSelection());
    EXPECT_EQ(b.view->hasSelection(), 1);
    // Control again on 5 leaves preset 3 alone: it is the selected preset again.
    b.clickRow(6, 5, kLButton | kControl);
    EXPECT_FALSE(b.view->isMultiSelection());
    EXPECT_EQ(b.view->getSelectedPreset(), 3);
}

TEST(CViewPreset, RightPressMenusFactoryUserAndAll)
{
    Browser b(10, 4);
    b.load();
    b.clickRow(6, 1, kRButton);
    EXPECT_TRUE(b.view->isMenuShown());
    EXPECT_TRUE(b.view->isMenuExportOnly());
    b.click(CPoint(5, 5)); // closes the menu
    EXPECT_FALSE(b.view->isMenuShown());
    b.clickRow(6, 7, kRButton);
    EXPECT_TRUE(b.view->isMenuShown());
    EXPECT_FALSE(b.view->isMenuExportOnly());
    // The preset pressed is the one selected, named in the info panel as its tags are.
    EXPECT_EQ(b.view->getSelectedPreset(), 7);
    EXPECT_TRUE(b.view->isEntrySelected(6, 7));
    b.click(CPoint(5, 5));
    b.clickRow(0, 0, kRButton);
    EXPECT_FALSE(b.view->isMenuShown());
    // A right press never loads a preset.
    EXPECT_EQ(b.fake.count("selectPresetByNumber"), 0);
}

TEST(CViewPreset, RightPressKeepsASelectionOfSeveralAndOpensOnTheLastOfThem)
{
    Browser b(12);
    b.load();
    // Type column (view column 1): entries 1..4.
    b.clickRow(1, 1);
    b.clickRow(1, 2, kLButton | kControl);
    b.clickRow(1, 4, kLButton | kControl);
    b.clickRow(1, 2, kRButton);
    for (int e : {1, 2, 4}) EXPECT_TRUE(b.view->isEntrySelected(1, e)) << e;
    EXPECT_FALSE(b.view->isEntrySelected(1, 0));
    ASSERT_TRUE(b.view->isMenuShown());
    EXPECT_EQ(b.view->getMenuEntryRect(0).top,
              b.view->getRowRect(1, 4).top - b.view->geometry().rowHeight / 2);
}

TEST(CViewPreset, ShiftWithNothingSelectedRangesFromEntryOneSkippingUnavailable)
{
    Browser b(12);
    b.fake.unavailable = {"Type 1"};
    b.load();
    b.clickRow(1, 0); // reads the availability
    b.clickRow(1, 4, kLButton | kShift);
    EXPECT_TRUE(b.view->isEntrySelected(1, 0)); // "All" stays as it was
    EXPECT_FALSE(b.view->isEntrySelected(1, 2));
    for (int e : {1, 3, 4}) EXPECT_TRUE(b.view->isEntrySelected(1, e)) << e;
    // The filter took the selection: the catalogue saw the type list.
    EXPECT_EQ(b.fake.lastSelections[2], (std::vector<int32_t>{1, 1, 0, 1, 1}));
    // A tag press reloads the preset list; "All" alone restores it.
    b.clickRow(1, 2);
    EXPECT_EQ(b.view->getColumnCount(6), 3);
    b.clickRow(1, 0);
    EXPECT_EQ(b.view->getColumnCount(6), 12);
}

TEST(CViewPreset, FilterTogglesFlipAtThePressAndTellTheSourceAtTheRelease)
{
    Browser b(10);
    b.load();
    const CPoint fav = b.centre(b.view->getToggleRect(12));
    b.h.press(fav.x, fav.y);
    EXPECT_EQ(b.fake.count("toggleBrowserOption"), 0);
    b.h.release(fav.x, fav.y);
    EXPECT_EQ(b.fake.callsOf("toggleBrowserOption"),
              std::vector<std::string>{formatCall("toggleBrowserOption", 1, 12)});
    EXPECT_EQ(b.fake.options[1], 1);
}

// ALL shows option 11 whatever the favourites filter says, and a press on it flips option 11
// alone.
TEST(CViewPreset, AllShowsOptionElevenAndFlipsItAlone)
{
    Browser b(10);
    b.load();
    const CPoint all = b.centre(b.view->getToggleRect(11));
    const CPoint favourites = b.centre(b.view->getToggleRect(12));
    const auto allLit = [&]
    {
        b.h.render();
        return colourNear(b.h.pixel(int(all.x), int(all.y)), CColor{80, 160, 220, 255});
    };
    EXPECT_TRUE(allLit());
    b.click(favourites);
    EXPECT_TRUE(allLit());
    b.fake.clear();
    b.click(all);
    EXPECT_EQ(b.fake.callsOf("toggleBrowserOption"),
              std::vector<std::string>{formatCall("toggleBrowserOption", 1, 11)});
    EXPECT_EQ(b.fake.options, (std::array<int32_t, 3>{0, 1, 0}));
    EXPECT_FALSE(allLit());
    b.click(all);
    EXPECT_EQ(b.fake.options, (std::array<int32_t, 3>{1, 1, 0}));
    EXPECT_TRUE(allLit());
}

TEST(CViewPreset, ADisabledBrowserTakesNoPressAndShowsNoSelection)
{
    Browser b(10);
    b.load();
    b.clickRow(6, 4);
    b.view->setDisabled(1);
    b.fake.clear();
    b.clickRow(6, 2);
    b.clickRow(6, 3, kRButton);
    EXPECT_TRUE(b.fake.calls.empty());
    EXPECT_FALSE(b.view->isMenuShown());
    b.h.render();
    const CPoint p = b.rowCentre(6, 4);
    EXPECT_TRUE(colourNear(b.h.pixel(int(p.x) - 150, int(p.y)), kUnavailableFill));
    b.view->setDisabled(0);
    b.h.render();
    EXPECT_TRUE(colourNear(b.h.pixel(int(p.x) - 150, int(p.y)), kSelectedFill));
}

// ---- delete, export, rename ----

TEST(CViewPreset, DeleteYesCallsTheSourceWithTheChosenPresetAndReloads)
{
    Browser b(40);
    b.load();
    b.clickRow(0, 2); // a bank: the list shrinks to that bank's presets
    const int32_t shown = b.view->getColumnCount(6);
    const PresetNumber chosen = b.numberAt(3);
    const std::string name = b.view->getEntryText(6, 3);
    b.chooseFromMenu(6, 3, 0);
    ASSERT_TRUE(b.view->isDeleteConfirmShown());
    // Neither the wheel nor the keys move anything while the box waits.
    b.h.keyDown(VKEY_DOWN);
    b.fake.clear();
    b.click(b.centre(b.view->getYesRect()));
    const auto deletes = b.fake.callsOf("deletePresets");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(deletes[0].find(", 9, "), std::string::npos);
    EXPECT_NE(deletes[0].find("\"" + name + "\", " + std::to_string(chosen) + ")"),
              std::string::npos);
    EXPECT_EQ(b.fake.deleteSelections[0], (std::vector<int32_t>{0, 0, 1, 0}));
    // A full reload: every column is back at "All" and the list shows every preset again.
    EXPECT_FALSE(b.view->isEntrySelected(0, 2));
    EXPECT_TRUE(b.view->isEntrySelected(0, 0));
    EXPECT_LT(shown, 40);
    EXPECT_EQ(b.view->getColumnCount(6), 40);
    EXPECT_FALSE(b.view->isDeleteConfirmShown());
}

// The in-view menu: one light box per entry, wherever the pointer is; the confirmation box black
// with light buttons.
TEST(CViewPreset, TheMenuAndTheConfirmationBoxAreDrawnInTheirColours)
{
    Browser b(10);
    b.load();
    b.clickRow(6, 2, kRButton);
    ASSERT_TRUE(b.view->isMenuShown());
    const CRect rename = b.view->getMenuEntryRect(1);
    const CRect remove = b.view->getMenuEntryRect(0);
    for (const CRect& under : {rename, remove})
    {
        b.h.move(under.left + 20, under.top + 3, 0);
        b.h.render();
        for (const CRect& entry : {remove, rename, b.view->getMenuEntryRect(2)})
            EXPECT_TRUE(colourNear(b.h.pixel(int(entry.left) + 4, int(entry.top) + 3), kMenuFill));
    }
    b.click(b.centre(remove));
    ASSERT_TRUE(b.view->isDeleteConfirmShown());
    b.h.render();
    const int cx = 1900 / 2;
    EXPECT_TRUE(colourNear(b.h.pixel(cx - 190, 240), kBoxFill));
    const CRect yes = b.view->getYesRect();
    EXPECT_TRUE(colourNear(b.h.pixel(int(yes.left) + 2, int(yes.top) + 2), kMenuFill));
}

TEST(CViewPreset, ScrollingWhileTheMenuOrBoxIsOpenCannotChangeWhatIsDeleted)
{
    Browser b(40);
    b.load();
    const PresetNumber chosen = b.numberAt(2);
    b.clickRow(6, 2, kRButton);
    b.wheelOver(6, -1);
    EXPECT_EQ(b.view->getScroll(6), 0);
    b.click(b.centre(b.view->getMenuEntryRect(0)));
    b.wheelOver(6, -3);
    b.h.keyDown(VKEY_DOWN);
    EXPECT_EQ(b.view->getScroll(6), 0);
    // A right press elsewhere does not retarget the box either.
    b.clickRow(6, 9, kRButton);
    EXPECT_FALSE(b.view->isMenuShown());
    b.click(b.centre(b.view->getYesRect()));
    const auto deletes = b.fake.callsOf("deletePresets");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(deletes[0].find(", " + std::to_string(chosen) + ")"), std::string::npos);
}

TEST(CViewPreset, NoAndPressesBesideTheButtonsDeleteNothing)
{
    Browser b(10);
    // A tag text is shown in the box as it is, never read as a format.
    for (auto& p : b.fake.presets)
        if (p.tags[0] == "Bank 0") p.tags[0] = "Bank %s%n%d";
    b.load();
    b.chooseFromMenu(0, 1, 0);
    ASSERT_TRUE(b.view->isDeleteConfirmShown());
    b.h.render();
    b.click(CPoint(5, 5));
    EXPECT_TRUE(b.view->isDeleteConfirmShown());
    b.click(b.centre(b.view->getNoRect()));
    EXPECT_FALSE(b.view->isDeleteConfirmShown());
    EXPECT_EQ(b.fake.count("deletePresets"), 0);
}

TEST(CViewPreset, ExportSendsNumbersAndLeavesTheSelectionAlone)
{
    Browser b(10);
    b.load();
    b.clickRow(6, 1);
    b.clickRow(6, 4, kLButton | kControl);
    b.chooseFromMenu(6, 4, 2);
    ASSERT_TRUE(b.view->isExportConfirmShown());
    b.fake.answers["exportPresets"] = 2;
    b.click(b.centre(b.view->getYesRect()));
    const auto exports = b.fake.callsOf("exportPresets");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_NE(exports[0].find("\"C:\\presets\\bank1.sorrel\", \"bank1.sorrel\", 9"),
              std::string::npos);
    std::vector<int32_t> marks(10, 0);
    marks[1] = b.numberAt(1);
    marks[4] = b.numberAt(4);
    EXPECT_EQ(b.fake.lastExportMarks, marks);
    // The dialog asks for a folder (the files keep their slot names), and the editor is told
    // what the export wrote.
    EXPECT_EQ(b.callback.lastMode, 2);
    ASSERT_EQ(b.callback.exported.size(), 1u);
    EXPECT_EQ(b.callback.exported[0], std::make_pair(int32_t{2}, b.callback.chosen));
    EXPECT_TRUE(b.view->isEntrySelected(6, 1));
    EXPECT_TRUE(b.view->isEntrySelected(6, 4));
    EXPECT_FALSE(b.view->isEntrySelected(6, 0));
    // A cancelled dialog exports nothing.
    b.callback.answer = 0;
    b.chooseFromMenu(6, 4, 2);
    b.click(b.centre(b.view->getYesRect()));
    EXPECT_EQ(b.fake.count("exportPresets"), 1);
}

// The box says what the export takes: the presets of a tag value, the one preset chosen, or the
// presets selected on the list.
TEST(CViewPreset, TheExportQuestionNamesWhatIsExported)
{
    struct Case
    {
        const char* what;
        int32_t column;
        std::vector<int32_t> rows; // selected first; the menu opens on the last
        const char* line;
    };
    const Case cases[] = {
        {"a bank", 0, {1}, "All the presets tagged by the selected field will be exported !"},
        {"one preset", 6, {3}, "This preset will be exported !"},
        {"three presets", 6, {1, 4, 6}, "The 3 selected presets will be exported !"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Browser b(10);
        b.load();
        for (size_t i = 0; i < c.rows.size(); ++i)
            b.clickRow(c.column, c.rows[i], i == 0 ? kLButton : kLButton | kControl);
        b.chooseFromMenu(c.column, c.rows.back(), 2); // "Export Selected"
        ASSERT_TRUE(b.view->isExportConfirmShown());
        const auto [question, line] = b.view->getConfirmationLines();
        EXPECT_EQ(question, "Are you sure you want to export the selected items ?");
        EXPECT_EQ(line, c.line);
    }
}

TEST(CViewPreset, RenameCommitsValidTextsOnlyAndNeverAnIdenticalOne)
{
    const struct
    {
        std::string typed;
        bool called;
    } cases[] = {{"Warm Pads", true},     {"Keys & Bells (2)/a+b_c-d", true},
                 {"Bank 1", false},       {"", false},
                 {repeat("a", 63), true}, {repeat("a", 64), false},
                 {"bad;name", false},     {repeat("b", 200), false}};
    for (const auto& c : cases)
    {
        Browser b(10);
        b.load();
        b.chooseFromMenu(0, 2, 1); // bank "Bank 1", Rename
        ASSERT_TRUE(b.view->isRenameFieldShown()) << c.typed;
        CTextEdit* field = b.view->getRenameField();
        EXPECT_EQ(field->getText(), "Bank 1");
        EXPECT_EQ(b.h.frame().getFocusView(), field);
        field->setText(c.typed.c_str());
        b.fake.clear();
        b.h.keyDown(VKEY_RETURN);
        const auto renames = b.fake.callsOf("renameTag");
        ASSERT_EQ(renames.size(), c.called ? 1u : 0u) << c.typed;
        if (c.called)
        {
            EXPECT_NE(renames[0].find("renameTag(1, 0, @"), std::string::npos);
            EXPECT_NE(renames[0].find("\"Bank 1\", \"" + c.typed + "\", -1)"), std::string::npos);
        }
        EXPECT_FALSE(b.view->isRenameFieldShown());
        EXPECT_FALSE(b.h.frame().isChild(field));
    }
}

TEST(CViewPreset, EscapeOrAPressOutsideEndsTheRenameWithoutACall)
{
    Browser b(10);
    b.load();
    b.chooseFromMenu(6, 4, 1);
    CTextEdit* field = b.view->getRenameField();
    ASSERT_TRUE(b.h.frame().isChild(field));
    VstKeyCode x{'x', 0, 0};
    b.h.frame().onKeyDown(x);
    b.h.keyDown(VKEY_ESCAPE);
    EXPECT_FALSE(b.view->isRenameFieldShown());
    EXPECT_FALSE(b.h.frame().isChild(field));
    b.chooseFromMenu(6, 4, 1);
    b.click(b.rowCentre(3, 8));
    EXPECT_FALSE(b.view->isRenameFieldShown());
    EXPECT_EQ(b.fake.count("renameTag"), 0);
    // A preset rename names the preset by its number.
    b.chooseFromMenu(6, 4, 1);
    b.view->getRenameField()->setText("New Name");
    b.h.keyDown(VKEY_RETURN);
    const auto renames = b.fake.callsOf("renameTag");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_NE(renames[0].find("\"Preset 04\", \"New Name\", " + std::to_string(b.numberAt(4))),
              std::string::npos);
}

TEST(CViewPreset, RenameFieldLeavesTheFrameWithTheBrowser)
{
    // The browser inside a pane that the editor detaches while a rename is open.
    registerParts();
    FakePresetCatalogue fake;
    fake.presets = FakePresetCatalogue::makePresets(10);
    CInterfaceEffetVst effect(&fake);
    FakeCallback callback;
    EditorListener listener;
    FrameHarness h(1900, 1000);
    auto* pane = h.add(new CViewContainer(CRect(0, 0, 1900, 1000)));
    auto background = makeOwned<CBitmap>(CCoord(1900), CCoord(1000));
    auto* view = new CViewPreset(&callback, CRect(0, 0, 1900, 1000), &listener, kBrowserTag,
                                 &effect, background.get(), 3, 1.0);
    pane->addView(view);
    view->setPresetKind(1);
    const CRect row = view->getRowRect(0, 1);
    h.press((row.left + row.right) / 2, (row.top + row.bottom) / 2, kRButton);
    h.release(0, 0);
    const CRect rename = view->getMenuEntryRect(1);
    h.press((rename.left + rename.right) / 2, (rename.top + rename.bottom) / 2);
    h.release(0, 0);
    CTextEdit* field = view->getRenameField();
    ASSERT_TRUE(h.frame().isChild(field));
    pane->remember();
    h.frame().removeView(pane);
    EXPECT_FALSE(h.frame().isChild(field));
    EXPECT_FALSE(view->isRenameFieldShown());
    pane->forget();
}

TEST(CViewPreset, ClosingTheFrameDuringARenameReleasesTheFieldOnce)
{
    auto b = std::make_unique<Browser>(10);
    b->load();
    b->chooseFromMenu(0, 1, 1);
    ASSERT_TRUE(b->view->isRenameFieldShown());
    b.reset(); // the sanitizer run checks there is no second release
}

// ---- wheel, arrows, thumb, keys ----

TEST(CViewPreset, WheelScrollsOnlyLongListsOneEntryPerNotchWithinTheirEnd)
{
    Browser b(40);
    for (int i = 0; i < 40; ++i) b.fake.presets[i].tags[6] = std::string("T") + char('0' + i % 9);
    b.load();
    b.wheelOver(1, -1); // type: 10 entries
    EXPECT_EQ(b.view->getScroll(1), 0);
    b.wheelOver(6, 1);
    EXPECT_EQ(b.view->getScroll(6), 0);
    for (int i = 0; i < 30; ++i) b.wheelOver(6, -1);
    EXPECT_EQ(b.view->getScroll(6), 24);
    b.wheelOver(6, 1);
    EXPECT_EQ(b.view->getScroll(6), 23);
}

TEST(CViewPreset, HeldArrowRepeatsEveryFourthMoveAgainstTheMouseDirection)
{
    Browser b(40);
    b.load();
    const CPoint down = b.centre(b.view->getDownArrowRect(6));
    b.h.press(down.x, down.y);
    ASSERT_EQ(b.view->getScroll(6), 1);
    // Moving up: towards the end, one entry every fourth move.
    for (int i = 1; i <= 8; ++i) b.h.move(down.x, down.y - i);
    EXPECT_EQ(b.view->getScroll(6), 3);
    // Moving down: back towards the start.
    for (int i = 1; i <= 4; ++i) b.h.move(down.x, down.y + i);
    EXPECT_EQ(b.view->getScroll(6), 2);
    b.h.release(down.x, down.y);
    b.h.move(down.x, down.y - 20);
    b.h.move(down.x, down.y - 30);
    b.h.move(down.x, down.y - 40);
    b.h.move(down.x, down.y - 50);
    EXPECT_EQ(b.view->getScroll(6), 2);
}

TEST(CViewPreset, ThumbDragStepsTheList)
{
    Browser b(40);
    b.load();
    b.h.render();
    const CRect thumb = b.view->getThumbRect();
    const CPoint p = b.centre(thumb);
    b.h.press(p.x, p.y);
    b.h.move(p.x, p.y + 20); // more than half a row: one step
    EXPECT_EQ(b.view->getScroll(6), 1);
    b.h.move(p.x, p.y + 20 + 15 * 34); // the whole track: to the end
    EXPECT_EQ(b.view->getScroll(6), 24);
    b.h.release(p.x, p.y);
}

TEST(CViewPreset, DownOnTheLastPresetKeepsItReloadsItAndStillScrolls)
{
    Browser b(20);
    b.load();
    for (int i = 0; i < 10; ++i) b.wheelOver(6, -1);
    ASSERT_EQ(b.view->getScroll(6), 4);
    b.clickRow(6, 15); // preset 19, the last
    b.view->getScroll(6);
    b.fake.clear();
    // Scrolled back by the wheel, Down on the last preset still moves the list towards the end.
    b.wheelOver(6, 1);
    b.h.keyDown(VKEY_DOWN);
    EXPECT_EQ(b.view->getSelectedPreset(), 19);
    EXPECT_TRUE(b.view->isEntrySelected(6, 19));
    EXPECT_EQ(b.view->getScroll(6), 4);
    EXPECT_EQ(b.fake.callsOf("selectPresetByNumber"),
              std::vector<std::string>{formatCall("selectPresetByNumber", 1, b.numberAt(19))});
    b.h.keyDown(VKEY_UP);
    EXPECT_EQ(b.view->getSelectedPreset(), 18);
    EXPECT_EQ(b.view->getScroll(6), 3);
    // Every key is passed on to the editor.
    EXPECT_EQ(b.h.keyDown(VKEY_RETURN), -1);
    EXPECT_EQ(b.fake.count("selectPresetByNumber"), 3);
}

// ---- marks and the editor's operations ----

TEST(CViewPreset, MarkIconsToggleFavouriteAndHidden)
{
    Browser b(5);
    b.load();
    const auto press = [&](const CRect& r)
    {
        const CPoint p = b.centre(r);
        b.click(p);
    };
    press(b.view->getFavouriteIconRect(2));
    press(b.view->getHiddenIconRect(2));
    press(b.view->getFavouriteIconRect(2));
    const PresetNumber n = b.numberAt(2);
    const char* const none = nullptr;
    EXPECT_EQ(b.fake.callsOf("setPresetTags"),
              (std::vector<std::string>{
                  formatCall("setPresetTags", 1, none, none, none, none, none, none, none, 1, n),
                  formatCall("setPresetTags", 1, none, none, none, none, none, none, none, -1, n),
                  formatCall("setPresetTags", 1, none, none, none, none, none, none, none, 1, n)}));
    // Beside the rows nothing is marked.
    press(b.view->getFavouriteIconRect(9));
    EXPECT_EQ(b.fake.count("setPresetTags"), 3);
}

TEST(CViewPreset, AShrinkingReloadLeavesNoSelectionOrScrollPastTheEnd)
{
    Browser b(40);
    b.load();
    for (int i = 0; i < 30; ++i) b.wheelOver(6, -1);
    b.clickRow(6, 12); // preset 36
    ASSERT_EQ(b.view->getSelectedPreset(), 36);
    // Only favourites listed: preset 36 is not one, the list has 3.
    for (int i : {1, 2, 3}) b.fake.presets[i].mark = 1;
    b.fake.options[1] = 1;
    b.view->refreshLists();
    EXPECT_EQ(b.view->getColumnCount(6), 3);
    EXPECT_EQ(b.view->getSelectedPreset(), -1);
    EXPECT_EQ(b.view->getScroll(6), 0);
    EXPECT_EQ(b.view->hasSelection(), -1);
    b.fake.clear();
    b.view->setMarkOfSelected(1);
    b.view->setTagsOfSelected("b", "a", "t", "s", "f", "p", "n", 0);
    b.view->copySelectedToUser("b", "a", "t", "s", "f", "p", "n");
    EXPECT_EQ(b.fake.count("setPresetTags"), 0);
    EXPECT_EQ(b.fake.count("copyPresetToUser"), 0);
    EXPECT_STREQ(b.view->getPresetName(0), "Unknown");
    // A bank list that loses values keeps its scroll inside it.
    Browser c(40);
    for (int i = 0; i < 40; ++i)
        c.fake.presets[i].tags[0] = std::string("B").append(std::to_string(100 + i));
    c.load();
    for (int i = 0; i < 30; ++i) c.wheelOver(0, -1);
    ASSERT_EQ(c.view->getScroll(0), 25);
    c.fake.presets.resize(20);
    c.view->refreshColumns(1);
    EXPECT_EQ(c.view->getScroll(0), 5);
}

TEST(CViewPreset, ARenameThatKeepsTheCountKeepsTheSelectionOnItsValue)
{
    Browser b(12);
    b.load();
    b.clickRow(0, 3); // "Bank 2"
    for (auto& p : b.fake.presets)
        if (p.tags[0] == "Bank 0") p.tags[0] = "Bank 9";
    b.view->refreshColumns(1);
    // Entries are now Bank 1, Bank 2, Bank 9: the selection follows "Bank 2" to entry 2.
    EXPECT_TRUE(b.view->isEntrySelected(0, 2));
    EXPECT_FALSE(b.view->isEntrySelected(0, 3));
    EXPECT_EQ(b.fake.lastSelections[0], (std::vector<int32_t>{0, 0, 1, 0}));
}

// A reload that brings a column more or fewer values than before puts that column back on "All"
// alone, even where the chosen value is still listed; a column whose count holds keeps its choice.
TEST(CViewPreset, AColumnWhoseCountChangesGoesBackToAll)
{
    const struct
    {
        const char* what;
        void (*change)(std::vector<FakePreset>&);
        int32_t banks; // entries of the bank column after the change, "All" counted
    } cases[] = {
        {"a new bank", [](std::vector<FakePreset>& presets) { presets[0].tags[0] = "Bank 5"; }, 5},
        {"a bank gone",
         [](std::vector<FakePreset>& presets)
         {
             for (auto& p : presets)
                 if (p.tags[0] == "Bank 1") p.tags[0] = "Bank 0";
         },
         3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Browser b(12);
        b.load();
        b.clickRow(0, 3);                      // "Bank 2"
        b.clickRow(1, 2, kLButton | kControl); // "Type 1"
        ASSERT_TRUE(b.view->isEntrySelected(0, 3));
        ASSERT_TRUE(b.view->isEntrySelected(1, 2));
        c.change(b.fake.presets);
        b.view->refreshColumns(1);
        ASSERT_EQ(b.view->getColumnCount(0), c.banks);
        EXPECT_TRUE(b.view->isEntrySelected(0, 0));
        for (int32_t entry = 1; entry < c.banks; ++entry)
            EXPECT_FALSE(b.view->isEntrySelected(0, entry)) << entry;
        // The type column has its four values still: "Type 1" stays chosen.
        EXPECT_FALSE(b.view->isEntrySelected(1, 0));
        EXPECT_TRUE(b.view->isEntrySelected(1, 2));
        // The preset list follows: every bank, of type 1.
        std::vector<int32_t> allBanks(static_cast<size_t>(c.banks), 0);
        allBanks[0] = 1;
        EXPECT_EQ(b.fake.lastSelections[0], allBanks);
        EXPECT_EQ(b.fake.lastSelections[2], (std::vector<int32_t>{0, 0, 1, 0, 0}));
    }
}

TEST(CViewPreset, FailedCopyWritesNoTags)
{
    Browser b(10, 5);
    b.load();
    b.clickRow(6, 2);
    b.fake.copyAnswer = -1;
    b.fake.clear();
    b.view->copySelectedToUser("b", "a", "t", "s", "f", "p", "n");
    EXPECT_EQ(b.fake.count("copyPresetToUser"), 1);
    EXPECT_EQ(b.fake.count("setPresetTags"), 0);
    b.fake.copyAnswer = 0;
    b.view->copySelectedToUser("b", "a", "t", "s", "f", "p", "n");
    EXPECT_EQ(b.fake.callsOf("setPresetTags"),
              std::vector<std::string>{
                  formatCall("setPresetTags", 1, "b", "a", "t", "s", "f", "p", "n", 0, 1001)});
}

TEST(CViewPreset, EditorQueriesStayInsideTheLists)
{
    Browser b(12, 4);
    b.fake.current = b.fake.presets[6].number;
    b.load();
    EXPECT_STREQ(b.view->getTagEntryText(0, 0), "Bank 0");
    EXPECT_STREQ(b.view->getTagEntryText(6, 3), "Type 3");
    EXPECT_EQ(b.view->getTagEntryText(0, 3), nullptr);
    EXPECT_EQ(b.view->getTagEntryText(0, -1), nullptr);
    EXPECT_EQ(b.view->getTagEntryText(9, 0), nullptr);
    EXPECT_STREQ(b.view->getPresetName(1), "Preset 06");
    EXPECT_EQ(b.view->getCurrentTagIndex(0), 0);
    EXPECT_EQ(b.view->getCurrentTagIndex(9), -1);
    b.clickRow(6, 2);
    EXPECT_EQ(b.view->isSelectionFactory(), 1);
    b.clickRow(6, 5, kLButton | kControl); // presets 2 and 5: banks 2 and 2, authors 0 and 1
    EXPECT_EQ(b.view->getSelectionTagIndex(0), 2);
    EXPECT_EQ(b.view->getSelectionTagIndex(1), -1);
}

TEST(CViewPreset, GuiPicturesOfTheBrowser)
{
    Browser b(40, 12);
    const char* banks[] = {"Factory", "Leads & Lines", "Pads (Warm)", "User"};
    for (int i = 0; i < 40; ++i)
    {
        b.fake.presets[i].tags[0] = banks[i % 4];
        if (i % 7 == 0) b.fake.presets[i].mark = 1;
        if (i == 9) b.fake.presets[i].mark = -1;
        if (i == 13) b.fake.presets[i].name = "A preset with a very long name indeed";
    }
    b.fake.current = b.fake.presets[21].number;
    b.fake.unavailable = {"Feel 3"};
    b.load();
    b.clickRow(6, 12, kLButton | kControl);
    b.h.render();
    EXPECT_FALSE(b.h.writePng("preset-browser").empty());
    b.clickRow(6, 14, kRButton);
    b.h.render();
    EXPECT_FALSE(b.h.writePng("preset-browser-menu").empty());
    b.click(b.centre(b.view->getMenuEntryRect(0)));
    b.h.render();
    EXPECT_FALSE(b.h.writePng("preset-browser-delete").empty());
    b.click(b.centre(b.view->getNoRect()));
    b.chooseFromMenu(0, 2, 1);
    b.h.render();
    EXPECT_FALSE(b.h.writePng("preset-browser-rename").empty());
}
