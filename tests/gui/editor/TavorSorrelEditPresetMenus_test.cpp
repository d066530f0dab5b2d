// The preset menus of the editor window: entries and tags built from the catalogue, check marks
// from the selection, and rebuilding without growing the GUI builder.
#include <gtest/gtest.h>

#include <string>

#include "gui/controls/CChoix.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/toolkit/CMenuItem.h"
#include "support/gui/GridCatalogue.h"

namespace
{
// The fixture opens an editor over a GridCatalogue fake. Each test sets the fake's counts and
// selection, then calls rebuildPresetMenus or refreshPresetMenus and reads the menus back.
class PresetMenus : public ::testing::Test
{
protected:
    OpenEditor<GridCatalogue> rig;
    // These references bind to members of rig, so rig must stay declared above them; members are
    // initialised in declaration order.
    GridCatalogue& fake = rig.fake;
    TavorSorrelEdit& editor = *rig.editor;
    CChoix& groups() { return *editor.getGroupMenu(); }
    CChoix& subGroups() { return *editor.getSubGroupMenu(); }
    CChoix& presets() { return *editor.getPresetMenu(); }
    // A missing menu gives -100, which matches no expected tag, so the check fails cleanly instead
    // of dereferencing null.
    static int32_t tagOf(COptionMenu* menu) { return menu != nullptr ? menu->getTag() : -100; }
    static std::string title(COptionMenu& menu, int32_t entry)
    {
        CMenuItem* item = menu.getEntry(entry);
        return item != nullptr ? item->getTitle() : "<none>";
    }
};

TEST_F(PresetMenus, TwoGroupsOfThreeSubGroupsGiveTheEntryTagsAndMarks)
{
    fake.selectedGroup = 1;
    fake.selectedSubGroup = 2;
    fake.selectedPreset = 3;
    editor.rebuildPresetMenus();

    // Group i's sub-group j holds its presets under 1016 + 508 i + j.
    COptionMenu* second = groups().getSubMenu(1);
    ASSERT_NE(second, nullptr);
    // Worked from the rule above: group 1, sub-group 0 is 1016 + 508 + 0 = 1524, and sub-group 2
    // is 1526. Group 0, sub-group 1 on the next line is 1017.
    EXPECT_EQ(tagOf(second->getSubMenu(0)), 1524);
    EXPECT_EQ(tagOf(second->getSubMenu(2)), 1526);
    EXPECT_EQ(tagOf(groups().getSubMenu(0)->getSubMenu(1)), 1017);
    // The group's own sub-menu does not take the tag of its first sub-group's presets.
    EXPECT_NE(tagOf(second), 1524);
    // The sub-group menu's own sub-menus take 508 + i, a range ending at 1015, just below the
    // first group tag 1016.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(tagOf(subGroups().getSubMenu(i)), 508 + i);
    EXPECT_EQ(title(groups(), 1), " G1");
    EXPECT_EQ(title(*second, 2), " S1 2");
    EXPECT_EQ(title(*second->getSubMenu(2), 3), " P3");
    // The action entries follow the list entries, two groups here and three sub-groups. So entries
    // 4 and 5 are the same action offset past each list, and the label names the current
    // selection.
    EXPECT_EQ(title(groups(), 4), "Delete : G1");
    EXPECT_EQ(title(subGroups(), 5), "Delete  : S1 2");

    // The selection is checked at every level.
    EXPECT_TRUE(groups().isCheckEntry(1));
    EXPECT_FALSE(groups().isCheckEntry(0));
    EXPECT_TRUE(second->isCheckEntry(2));
    EXPECT_TRUE(second->getSubMenu(2)->isCheckEntry(3));
    EXPECT_TRUE(subGroups().isCheckEntry(2));
    EXPECT_TRUE(subGroups().getSubMenu(2)->isCheckEntry(3));
    EXPECT_TRUE(presets().isCheckEntry(3));
    EXPECT_EQ(presets().getCurrentIndex(), 3);
    // Sorting: the group menu groups by bank, the sub-group menu lists all presets.
    EXPECT_TRUE(groups().getSubMenu(2 + TavorSorrelEdit::kGroupSort)->isCheckEntry(0));
    EXPECT_TRUE(subGroups().getSubMenu(3 + TavorSorrelEdit::kSubGroupSort)->isCheckEntry(6));

    // A new selection moves the marks.
    fake.selectedGroup = 0;
    fake.selectedPreset = 1;
    editor.refreshPresetMenus();
    EXPECT_TRUE(groups().isCheckEntry(0));
    EXPECT_FALSE(groups().isCheckEntry(1));
    EXPECT_FALSE(second->getSubMenu(2)->isCheckEntry(3));
    EXPECT_TRUE(presets().isCheckEntry(1));
    EXPECT_FALSE(presets().isCheckEntry(3));
}

TEST_F(PresetMenus, ActionEntriesSitWhereTheDispatchCountsThem)
{
    // Preset actions are counted after the 12 presets, so each one sits at 12 plus its offset.
    fake.presets = 12;
    editor.rebuildPresetMenus();
    EXPECT_EQ(title(presets(), 12 + TavorSorrelEdit::kPresetOpenBrowser), "Open Preset Browser");
    EXPECT_EQ(title(presets(), 12 + TavorSorrelEdit::kPresetExport), "Export Preset");
    EXPECT_EQ(title(presets(), 12 + TavorSorrelEdit::kPresetDelete), "Delete Preset");
    EXPECT_EQ(title(groups(), 2 + TavorSorrelEdit::kGroupRename), "Rename ...");
    EXPECT_EQ(title(groups(), 2 + TavorSorrelEdit::kGroupExport), "Export Bank");
    EXPECT_EQ(title(groups(), 2 + TavorSorrelEdit::kGroupImport), "Import Bank");
    EXPECT_EQ(title(groups(), 2 + TavorSorrelEdit::kGroupUseFactory), "Use Factory");
    EXPECT_EQ(title(subGroups(), 3 + TavorSorrelEdit::kSubGroupRename), "Rename ...");
    // The entries the dispatch serves can be chosen.
    for (int32_t entry : {1, 2, 4, 5, 9})
        EXPECT_TRUE(groups().getEntry(2 + entry)->isEnabled()) << entry;
}

TEST_F(PresetMenus, RebuildingReleasesTheOldSubMenus)
{
    editor.rebuildPresetMenus();
    // The count after one build is the baseline. Two further rebuilds must unregister every
    // sub-menu they replace, or the total grows.
    const int32_t receivers = editor.getBuilder()->getTotalReceiverCount();
    editor.rebuildPresetMenus();
    editor.rebuildPresetMenus();
    EXPECT_EQ(editor.getBuilder()->getTotalReceiverCount(), receivers);
    EXPECT_EQ(editor.getBuilder()->getReceiverCount(1524), 1);
    // A smaller catalogue leaves no registrations of the sub-menus that went.
    fake.groups = 1;
    editor.rebuildPresetMenus();
    EXPECT_EQ(editor.getBuilder()->getReceiverCount(1524), 0);
}

TEST_F(PresetMenus, SubGroupsBeyondAGroupsTagRangeAreNotOffered)
{
    fake.groups = 2;
    fake.subGroups = 600;
    fake.presets = 1;
    editor.rebuildPresetMenus();
    COptionMenu* first = groups().getSubMenu(0);
    ASSERT_NE(first, nullptr);
    // Only 508 tags fit per group, so 600 sub-groups are cut to 508. The last tag is 1016 + 507 =
    // 1523, just under group 1's 1524.
    EXPECT_EQ(first->getNbEntries(), 508);
    EXPECT_EQ(tagOf(first->getSubMenu(507)), 1523);
    // On the sub-group menu, 508 + 507 = 1015 is its last tag, and nothing is offered at 508.
    EXPECT_EQ(tagOf(subGroups().getSubMenu(507)), 1015);
    EXPECT_EQ(subGroups().getSubMenu(508), nullptr);
}

TEST_F(PresetMenus, AnEmptyCatalogueOffersNoPresets)
{
    // The negative counts leave no group or preset entries. The presets menu keeps one
    // placeholder, and the group actions start right at entry 0.
    fake.groups = -1;
    fake.subGroups = -1;
    fake.selectedSubGroup = -1;
    editor.rebuildPresetMenus();
    EXPECT_EQ(presets().getNbEntries(), 1);
    EXPECT_EQ(title(presets(), 0), "No Presets available");
    EXPECT_EQ(title(groups(), 1), "Rename ...");
}

TEST_F(PresetMenus, MarksWaitForTheRebuildThePluginAskedFor)
{
    editor.rebuildPresetMenus();
    // After this call, refresh leaves the mark from the first build on entry 0. Only the next
    // rebuild moves it to the new selection.
    editor.updatePresetMenuActions(1);
    fake.selectedPreset = 2;
    editor.refreshPresetMenus();
    EXPECT_TRUE(presets().isCheckEntry(0));
    EXPECT_FALSE(presets().isCheckEntry(2));
    editor.rebuildPresetMenus();
    EXPECT_TRUE(presets().isCheckEntry(2));
}

TEST_F(PresetMenus, SettingsMarksFollowTheOptions)
{
    fake.parameters = {{302, 1.0f}, {291, 2.0f}, {293, 1.0f}, {306, 0.7f}, {292, 0.5f}};
    editor.refreshSettingsMenu();
    CChoix* settings = nullptr;
    // The settings menu is found by scanning the frame's direct views for a CChoix tagged 368. The
    // loop stops at the first match.
    for (int32_t i = 0; i < rig.frame->getNbViews() && settings == nullptr; ++i)
        if (auto* m = dynamic_cast<CChoix*>(rig.frame->getView(i)); m && m->getTag() == 368)
            settings = m;
    ASSERT_NE(settings, nullptr);
    COptionMenu* display = settings->getSubMenu(0);
    COptionMenu* misc = settings->getSubMenu(1);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(misc, nullptr);
    EXPECT_TRUE(display->isCheckEntry(0));
    EXPECT_FALSE(display->isCheckEntry(2));
    EXPECT_TRUE(display->getSubMenu(8)->isCheckEntry(2));
    EXPECT_FALSE(display->getSubMenu(8)->isCheckEntry(0));
    EXPECT_TRUE(misc->isCheckEntry(7));
    EXPECT_FALSE(misc->isCheckEntry(6));
    EXPECT_TRUE(misc->isCheckEntry(11));
    EXPECT_FALSE(misc->isCheckEntry(10));
    EXPECT_FALSE(misc->isCheckEntry(4)); // 292 is checked only above 0.5
}
} // namespace
