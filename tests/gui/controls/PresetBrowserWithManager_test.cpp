// The preset browser over the real preset manager on a temporary install folder: browsing, a
// favourite mark, a rename, a copy to the user presets and a delete, each checked against what a
// fresh manager reads back from the files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CViewPreset.h"
#include "gui/toolkit/CTextEdit.h"
#include "support/PresetManagerRig.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{
constexpr int32_t kBrowserTag = 460;

// The plug-in side's catalogue operations, straight onto a preset manager (kind 1).
class ManagerFonctions : public RecordingFonctions
{
public:
    explicit ManagerFonctions(CClassePreset& manager) : m_(manager) {}

    int32_t getBrowserOption(PresetKind, int32_t option) override
    {
        return m_.getBrowserOption(option);
    }
    void toggleBrowserOption(PresetKind, int32_t option) override { m_.toggleOption(option); }
    const PresetInfo* getPresetInfo(PresetKind, int32_t index) override
    {
        return m_.getFilteredPresetInfo(index);
    }
    PresetNumber getPresetNumber(PresetKind, int32_t index) override
    {
        return m_.getFilteredPresetNumber(index);
    }
    const int32_t* getTagAvailability(PresetKind, PresetColumn column,
                                      PresetSelections selections) override
    {
        return m_.getTagAvailability(column, m_.selectionOf(selections));
    }
    void deletePresets(PresetKind, int32_t mode, PresetSelections selections, const char* text,
                       PresetNumber number) override
    {
        m_.deleteByFilter(mode, m_.selectionOf(selections), text, number);
    }
    void setPresetTags(PresetKind, const char* bank, const char* author, const char* type,
                       const char* style, const char* feeling, const char* project,
                       const char* name, int32_t mark, PresetNumber number) override
    {
        m_.setPresetTags(bank, author, type, style, feeling, project, name, mark, number);
    }
    void renameTag(PresetKind, PresetColumn column, PresetSelections selections,
                   const char* oldText, const char* newText, PresetNumber number) override
    {
        m_.renameTagByFilter(column, m_.selectionOf(selections), oldText, newText, number);
    }
    int32_t getPresetTag(PresetKind, PresetColumn column, PresetNumber number) override
    {
        return m_.getTagIndex(column, number);
    }
    int32_t setBrowserFilter(PresetKind, PresetSelections selections) override
    {
        return m_.buildFilteredList(m_.selectionOf(selections));
    }
    PresetNumber copyPresetToUser(PresetKind, PresetNumber number) override
    {
        return m_.copyToUser(number);
    }
    int32_t getTagCount(PresetKind, PresetColumn column) override { return m_.getTagCount(column); }
    void getTagText(PresetKind, PresetColumn column, char* text, int32_t index) override
    {
        m_.getTagText(column, text, index);
    }
    void selectPresetByNumber(PresetKind, PresetNumber number) override
    {
        m_.selectByNumber(number);
        m_.loadPreset(number);
    }

private:
    CClassePreset& m_;
};

class EditorListener : public IControlListener
{
public:
    CViewPreset* view = nullptr;
    void valueChanged(CControl* control) override
    {
        if (view && control->getTag() == kBrowserTag) view->commitRename();
    }
};

// The presets a fresh manager finds in the folder: number -> name (and mark).
std::map<PresetNumber, std::pair<std::string, int32_t>> onDisk(PresetManagerRig& rig)
{
    rig.reset();
    rig.manager->scanPresets();
    std::map<PresetNumber, std::pair<std::string, int32_t>> found;
    for (const auto& [number, info] : rig.manager->catalogue())
        found[number] = {info.name, info.mark};
    return found;
}

std::map<PresetNumber, std::string> shown(const CViewPreset& view, ManagerFonctions& f)
{
    std::map<PresetNumber, std::string> list;
    for (int32_t i = 0; i < view.getColumnCount(CViewPreset::kPresetColumn); ++i)
        list[f.getPresetNumber(1, i)] = view.getEntryText(CViewPreset::kPresetColumn, i);
    return list;
}
} // namespace

TEST(PresetBrowserWithManager, BrowseMarkRenameCopyAndDeleteLandInTheFiles)
{
    PresetManagerRig rig;
    rig.addPreset({5, "Factory Bell", "Factory"});
    rig.addPreset({1001, "Warm Pad", "Pads"});
    rig.addPreset({1002, "Glass Keys", "Keys"});
    rig.addPreset({1003, "Dust Lead", "Leads"});
    rig.addPreset({1004, "Soft Pad", "Pads"});
    rig.manager->scanPresets();

    ManagerFonctions functions(*rig.manager);
    CInterfaceEffetVst effect(&functions);
    EditorListener listener;
    FrameHarness h(1900, 1000);
    auto background = makeOwned<CBitmap>(CCoord(1900), CCoord(1000));
    auto* view = h.add(new CViewPreset(nullptr, CRect(0, 0, 1900, 1000), &listener, kBrowserTag,
                                       &effect, background.get(), 3, 1.0));
    listener.view = view;
    auto favourite = makeOwned<CBitmap>(CCoord(18), CCoord(36));
    view->setPartBitmap(CViewPreset::kPartFavouriteMark, 2, favourite.get());
    view->setPresetKind(1);
    const auto centre = [](const CRect& r)
    { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    const auto click = [&](const CPoint& p, int32_t buttons = kLButton)
    {
        h.press(p.x, p.y, buttons);
        h.release(p.x, p.y);
    };
    const auto rowOf = [&](PresetNumber number)
    {
        for (int32_t i = 0; i < view->getColumnCount(6); ++i)
            if (functions.getPresetNumber(1, i) == number) return i;
        return -1;
    };

    // Browse: every preset on disk is listed under its name; a bank narrows the list to it.
    EXPECT_EQ(shown(*view, functions).size(), 5u);
    EXPECT_EQ(shown(*view, functions).at(1002), "Glass Keys");
    int32_t padsEntry = -1;
    for (int32_t e = 1; e < view->getColumnCount(0); ++e)
        if (view->getEntryText(0, e) == "Pads") padsEntry = e;
    ASSERT_GT(padsEntry, 0);
    click(centre(view->getRowRect(0, padsEntry)));
    EXPECT_EQ(shown(*view, functions),
              (std::map<PresetNumber, std::string>{{1001, "Warm Pad"}, {1004, "Soft Pad"}}));
    click(centre(view->getRowRect(0, 0)));
    ASSERT_EQ(view->getColumnCount(6), 5);

    // Favourite: the mark icon of Glass Keys.
    click(centre(view->getFavouriteIconRect(rowOf(1002))));

    // Rename: Dust Lead from the preset list's menu.
    click(centre(view->getRowRect(6, rowOf(1003))), kRButton);
    click(centre(view->getMenuEntryRect(1)));
    ASSERT_TRUE(view->isRenameFieldShown());
    view->getRenameField()->setText("Bright Lead");
    h.keyDown(VKEY_RETURN);
    EXPECT_EQ(shown(*view, functions).at(1003), "Bright Lead");

    // Copy to user: the factory preset, tagged by the editor's texts.
    click(centre(view->getRowRect(6, rowOf(5))));
    view->copySelectedToUser("Copies", "Me", "Bells", "Clean", "Calm", "Demo", "Bell Copy");
    PresetNumber copy = -1;
    for (const auto& [number, name] : shown(*view, functions))
        if (name == "Bell Copy") copy = number;
    EXPECT_GE(copy, 1000);

    // Delete: Soft Pad, through the menu and the confirmation box.
    click(centre(view->getRowRect(6, rowOf(1004))), kRButton);
    click(centre(view->getMenuEntryRect(0)));
    ASSERT_TRUE(view->isDeleteConfirmShown());
    click(centre(view->getYesRect()));
    EXPECT_EQ(shown(*view, functions).count(1004), 0u);

    // The files say what the browser shows.
    const auto browserList = shown(*view, functions);
    const auto disk = onDisk(rig);
    std::map<PresetNumber, std::string> diskNames;
    for (const auto& [number, entry] : disk) diskNames[number] = entry.first;
    EXPECT_EQ(diskNames, browserList);
    EXPECT_EQ(diskNames.at(1003), "Bright Lead");
    EXPECT_GT(disk.at(1002).second, 0);
    EXPECT_EQ(disk.at(1001).second, 0);
    EXPECT_FALSE(rig.exists("preset1004.prt"));
    ASSERT_TRUE(disk.count(copy));
    EXPECT_TRUE(rig.exists(CClassePreset::slotFileName(copy, ".prt")));
}
