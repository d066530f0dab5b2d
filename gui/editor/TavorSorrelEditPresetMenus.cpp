// TavorSorrelEdit: the three preset menus of the top band (groups, sub-groups of the selected
// group, presets of the selected sub-group) and the check marks of the preset and settings menus.
//
// Each group and sub-group entry opens a sub-menu of presets whose tag tells the dispatch where a
// chosen preset lies: 508 + i for sub-group i of the selected group, 1016 + 508 g + j for
// sub-group j of group g. The sub-menus are made anew at every rebuild, and the previous ones are
// unregistered from the GUI builder and released first, so rebuilding never grows the builder.
// A group with more sub-groups than its tag range holds offers only those that fit.
#include <cstdio>
#include <cstring>

#include "gui/controls/CChoix.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/PresetMenuTags.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuItem.h"
#include "params/ParamIds.h"

namespace
{
using namespace presetmenu;
// Sub-groups a group can offer before its tags would run into the next group's.
constexpr int32_t kSubGroupsPerGroup = 508;
// Groups whose tags stay within an int.
constexpr int32_t kMostGroups = 4000000;
// Skin number passed to the builder's createSubMenu for every preset and sort sub-menu.
constexpr int32_t kSubMenuSkin = 3;
// Size of each name buffer the effect fills; each name is cut at kTextBytes - 1 characters before
// use, and the entry buffer's 16 extra bytes leave room for the leading space or a "Delete : "
// prefix.
constexpr int32_t kTextBytes = 64;

// The sort entries and the column each stands for.
constexpr const char* kSortTexts[] = {"Bank Name",  "Author Name",  "Project Name", "Type Name",
                                      "Style Name", "Feeling Name", "All Presets"};
// Entry i of a sort sub-menu stands for column kSortColumns[i]; for example "Type Name" is entry 3
// and column 6, so sortEntryOf(6) gives 3.
constexpr int32_t kSortColumns[] = {0, 1, 2, 6, 5, 4, 3};

// Entry text " " + name into a buffer.
void entryText(char* out, size_t capacity, const char* name)
{
    // snprintf cuts the text at capacity and always ends it with a zero, so a 63-character name
    // plus its space fits the 80-byte entry buffer.
    std::snprintf(out, capacity, " %s", name);
}

// Returns the sort entry that shows the column, or -1 for a column in no entry, in which case no
// sort mark is set.
int32_t sortEntryOf(int32_t column)
{
    for (int32_t i = 0; i < 7; ++i)
        if (kSortColumns[i] == column) return i;
    return -1;
}

// Ignores a null menu and any index outside the menu, so callers may pass a selection of -1 or a
// sub-menu getSubMenu did not find.
void checkAndSelect(COptionMenu* menu, int32_t index)
{
    if (menu == nullptr || index < 0 || index >= menu->getNbEntries()) return;
    menu->checkEntry(index, true);
    menu->setCurrent(index);
}
} // namespace

// Makes the menu through the builder when there is one, falling back to a plain CChoix when there
// is none or it returns null; the tag is what the dispatch later reads from a choice in this menu.
CChoix* TavorSorrelEdit::makeSubMenu(int32_t subMenuTag)
{
    CChoix* menu = builder_ != nullptr
                       ? builder_->createSubMenu(30, 10, subMenuTag, kSubMenuSkin, this)
                       : nullptr;
    if (menu == nullptr)
        menu = new CChoix(CRect(), this, subMenuTag, nullptr, nullptr, nullptr, 0, 0, nullptr);
    // The window keeps a reference of its own until the next rebuild.
    presetSubMenus_.emplace_back(static_cast<CBaseObject*>(menu));
    // Drops the reference the menu was made with, leaving the window's list entry and the parent
    // menu as its holders.
    menu->forget();
    return menu;
}

// Unregisters each sub-menu from the builder before any reference is dropped, then empties the
// three top menus (their references) and finally the window's list.
void TavorSorrelEdit::releasePresetSubMenus()
{
    // The parent menus hold references of their own; the window's go last.
    for (const SharedPointer<CBaseObject>& menu : presetSubMenus_)
        if (builder_ != nullptr)
            builder_->unregisterReceiver(dynamic_cast<CReceptionMiseAJourComposant*>(menu.get()));
    if (groupMenu_ != nullptr) groupMenu_->removeAllEntry();
    if (subGroupMenu_ != nullptr) subGroupMenu_->removeAllEntry();
    if (presetMenu_ != nullptr) presetMenu_->removeAllEntry();
    presetSubMenus_.clear();
}

// The entries follow kSortTexts in order, so an entry's index is what sortEntryOf returns.
void TavorSorrelEdit::addSortMenu(CChoix* menu, int32_t sortTag, const char* title)
{
    CChoix* sort = makeSubMenu(sortTag);
    for (const char* text : kSortTexts) sort->addItem(text, 1);
    menu->addSubMenu(sort, title);
}

void TavorSorrelEdit::rebuildPresetMenus()
{
    // Nothing is built while the window is closed or has no effect to ask.
    if (isOpen_ == 0 || effect_ == nullptr) return;
    releasePresetSubMenus();
    char subLabel[kTextBytes] = {};
    char groupLabel[kTextBytes] = {};
    char name[kTextBytes] = {};
    char entry[kTextBytes + 16] = {};

    const int32_t count = effect_->getGroupCount(kKind, kGroupLevel, -1);
    // A negative count from the effect is taken as no groups.
    groupCount_ = count < 0 ? 0 : count;
    const int32_t g8 = effect_->getSelectedGroup(kKind, kGroupLevel);
    const int32_t g7 = effect_->getSelectedGroup(kKind, kSubGroupLevel);
    if (groupMenu_ != nullptr)
    {
        // With the tag layout described at the top, the last group allowed, 3999999, and sub-group
        // 507 get 1016 + 508 × 3999999 + 507 = 2032001015, still below 2^31.
        for (int32_t i = 0; i < groupCount_ && i < kMostGroups; ++i)
        {
            const int32_t n = effect_->getSubGroupCount(kKind, kGroupLevel, i);
            // The group's own sub-menu only opens sub-menus and reports nothing: no tag.
            CChoix* groupSub = makeSubMenu(-1);
            // Cleared so that a group without sub-groups, whose inner loop never runs, gets an
            // entry of a lone space rather than the previous group's name.
            groupLabel[0] = '\0';
            // Capped at kSubGroupsPerGroup so that sub-group tags of group i never reach those of
            // group i + 1.
            for (int32_t j = 0; j < n && j < kSubGroupsPerGroup; ++j)
            {
                // Fills both labels for sub-group j of group i; the group label left by the last
                // call names the group's own entry.
                effect_->getGroupNames(kKind, subLabel, groupLabel, j, i);
                const int32_t k = effect_->getPresetCount(kKind, kSubGroupLevel, j, i);
                // For example, group 2 and sub-group 3 give 1016 + 508 × 2 + 3 = 2035.
                CChoix* presets = makeSubMenu(kFirstGroupEntry + kFirstPresetEntry * i + j);
                for (int32_t m = 0; m < k; ++m)
                {
                    effect_->getSelectionNames(kKind, subLabel, groupLabel, name, j, i, m);
                    // Forces a terminator in case the effect filled all 64 bytes without one.
                    name[kTextBytes - 1] = '\0';
                    entryText(entry, sizeof(entry), name);
                    presets->addItem(entry, 1);
                }
                subLabel[kTextBytes - 1] = '\0';
                entryText(entry, sizeof(entry), subLabel);
                groupSub->addSubMenu(presets, entry);
            }
            groupLabel[kTextBytes - 1] = '\0';
            entryText(entry, sizeof(entry), groupLabel);
            groupMenu_->addSubMenu(groupSub, entry);
        }
        // refreshPresetMenus finds the sort sub-menu at groupCount_ + kGroupSort, so the order of
        // these fixed entries must go with that constant.
        groupMenu_->addItem("-", 1);
        groupMenu_->addItem("Rename ...", 1);
        effect_->getGroupNames(kKind, subLabel, groupLabel, g7, g8);
        groupLabel[kTextBytes - 1] = '\0';
        std::snprintf(entry, sizeof(entry), "Delete : %s", groupLabel);
        groupMenu_->addItem(entry, 1);
        groupMenu_->addItem("-", 1);
        groupMenu_->addItem("Export Bank", 1);
        groupMenu_->addItem("Import Bank", 1);
        groupMenu_->addItem("-", 1);
        addSortMenu(groupMenu_, pid::kGroupSortOption, "Sort By ...");
        groupMenu_->addItem("-", 1);
        groupMenu_->addItem("Use Factory", 1);
    }
    // Built from the sub-group count of the selected group, apart from the per-group sub-menus
    // above.
    rebuildSubGroupMenu();

    if (presetMenu_ != nullptr)
    {
        // A negative sub-group selection means none is selected: the menu gets a single
        // placeholder and no actions.
        if (g7 < 0)
        {
            presetMenu_->addItem("No Presets available", 1);
        }
        else
        {
            const int32_t k = effect_->getPresetCount(kKind, kSubGroupLevel, g7, g8);
            presetCount_ = k < 0 ? 0 : k;
            for (int32_t m = 0; m < presetCount_; ++m)
            {
                effect_->getSelectionNames(kKind, subLabel, groupLabel, name, g7, g8, m);
                name[kTextBytes - 1] = '\0';
                entryText(entry, sizeof(entry), name);
                presetMenu_->addItem(entry, 1);
            }
            presetMenu_->addItem("-", 1);
            presetMenu_->addItem("Open Preset Browser", 1);
            presetMenu_->addItem("-", 1);
            presetMenu_->addItem("Export Preset", 1);
            presetMenu_->addItem("-", 1);
            presetMenu_->addItem("Delete Preset", 1);
        }
    }
    // Cleared before the refresh, which returns at once while a rebuild is pending.
    menusRebuildPending_ = 0;
    refreshPresetMenus();
}

void TavorSorrelEdit::rebuildSubGroupMenu()
{
    if (subGroupMenu_ == nullptr || effect_ == nullptr) return;
    subGroupMenu_->removeAllEntry();
    char subLabel[kTextBytes] = {};
    char groupLabel[kTextBytes] = {};
    char name[kTextBytes] = {};
    char entry[kTextBytes + 16] = {};
    const int32_t g8 = effect_->getSelectedGroup(kKind, kGroupLevel);
    const int32_t g7 = effect_->getSelectedGroup(kKind, kSubGroupLevel);
    // The count is asked at sub-group level, and the loop reads sub-group i of the selected group
    // g8.
    const int32_t count = effect_->getGroupCount(kKind, kSubGroupLevel, -1);
    subGroupCount_ = count < 0 ? 0 : count;
    for (int32_t i = 0; i < subGroupCount_ && i < kSubGroupsPerGroup; ++i)
    {
        effect_->getGroupNames(kKind, subLabel, groupLabel, i, g8);
        const int32_t k = effect_->getPresetCount(kKind, kSubGroupLevel, i, g8);
        // Tag kFirstPresetEntry + i; with the layout at the top, sub-group 4 gives 512.
        CChoix* presets = makeSubMenu(kFirstPresetEntry + i);
        for (int32_t m = 0; m < k; ++m)
        {
            effect_->getSelectionNames(kKind, subLabel, groupLabel, name, i, g8, m);
            name[kTextBytes - 1] = '\0';
            entryText(entry, sizeof(entry), name);
            presets->addItem(entry, 1);
        }
        subLabel[kTextBytes - 1] = '\0';
        entryText(entry, sizeof(entry), subLabel);
        subGroupMenu_->addSubMenu(presets, entry);
    }
    // refreshPresetMenus finds the sort sub-menu here at subGroupCount_ + kSubGroupSort, so these
    // entries must keep their order.
    subGroupMenu_->addItem("-", 1);
    subGroupMenu_->addItem("Rename ...", 1);
    effect_->getGroupNames(kKind, subLabel, groupLabel, g7, g8);
    subLabel[kTextBytes - 1] = '\0';
    std::snprintf(entry, sizeof(entry), "Delete  : %s", subLabel);
    subGroupMenu_->addItem(entry, 1);
    subGroupMenu_->addItem("-", 1);
    addSortMenu(subGroupMenu_, pid::kSubGroupSortOption, "Sort By ...");
}

// Unchecks every entry; a null menu is ignored, so getSubMenu results of plain entries may be
// passed.
void TavorSorrelEdit::clearMarks(COptionMenu* menu)
{
    if (menu == nullptr) return;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i) menu->checkEntry(i, false);
}

void TavorSorrelEdit::refreshPresetMenus()
{
    // Skipped while a rebuild is pending, so marks are never set on entries that no longer match
    // the effect's groups.
    if (isOpen_ == 0 || menusRebuildPending_ != 0 || effect_ == nullptr) return;
    const int32_t n = effect_->getGroupCount(kKind, kGroupLevel, -1);
    // When the effect reports a negative group count, only entry 1 of the group and sub-group
    // menus is marked and nothing else is refreshed.
    if (n != groupCount_ && n < 0)
    {
        checkAndSelect(groupMenu_, 1);
        checkAndSelect(subGroupMenu_, 1);
        return;
    }
    if (groupCount_ == 0) groupCount_ = 1;
    if (groupCount_ < 0) return;
    const int32_t col8 = effect_->getSortColumn(kKind, kGroupLevel);
    const int32_t col7 = effect_->getSortColumn(kKind, kSubGroupLevel);
    const int32_t g8 = effect_->getSelectedGroup(kKind, kGroupLevel);
    const int32_t g7 = effect_->getSelectedGroup(kKind, kSubGroupLevel);
    const int32_t p = effect_->getSelectedPresetIndex(kKind);

    if (presetMenu_ != nullptr)
    {
        clearMarks(presetMenu_);
        // The index is checked against the count of the last rebuild, the number of presets the
        // menu lists.
        if (p >= 0 && p < presetCount_) checkAndSelect(presetMenu_, p);
    }
    if (subGroupMenu_ != nullptr)
    {
        // Clears every preset sub-menu of the sub-group menu before marking, so a mark left from
        // an earlier selection goes away.
        for (int32_t i = 0; i < subGroupMenu_->getNbEntries(); ++i)
            clearMarks(subGroupMenu_->getSubMenu(i));
        clearMarks(subGroupMenu_);
        if (g7 >= 0 && g7 < subGroupCount_)
        {
            checkAndSelect(subGroupMenu_, g7);
            // The same preset index p is marked in the selected sub-group's preset sub-menu as in
            // the preset menu.
            checkAndSelect(subGroupMenu_->getSubMenu(g7), p);
        }
        COptionMenu* sort = subGroupMenu_->getSubMenu(subGroupCount_ + kSubGroupSort);
        clearMarks(sort);
        // For example, a sort column of 6 checks entry 3, "Type Name".
        if (sort != nullptr && sortEntryOf(col7) >= 0) sort->checkEntry(sortEntryOf(col7), true);
    }
    if (groupMenu_ != nullptr)
    {
        // Clears two levels: each group's sub-menu and the preset sub-menus of its sub-groups.
        for (int32_t i = 0; i < groupMenu_->getNbEntries(); ++i)
        {
            COptionMenu* sub = groupMenu_->getSubMenu(i);
            if (sub == nullptr) continue;
            for (int32_t j = 0; j < sub->getNbEntries(); ++j) clearMarks(sub->getSubMenu(j));
            clearMarks(sub);
        }
        clearMarks(groupMenu_);
        COptionMenu* sort = groupMenu_->getSubMenu(groupCount_ + kGroupSort);
        clearMarks(sort);
        if (sort != nullptr && sortEntryOf(col8) >= 0) sort->checkEntry(sortEntryOf(col8), true);
        if (g8 >= 0 && g8 < groupCount_)
        {
            checkAndSelect(groupMenu_, g8);
            COptionMenu* groupSub = groupMenu_->getSubMenu(g8);
            checkAndSelect(groupSub, g7);
            // Marks the chain group g8, sub-group g7 within it, preset p within that; g8 = 1, g7 =
            // 0, p = 5 checks group entry 1, its entry 0, and that sub-menu's entry 5.
            if (groupSub != nullptr && g7 >= 0) checkAndSelect(groupSub->getSubMenu(g7), p);
        }
    }
    // The browser is refreshed only when it shows presets of this menu's kind.
    if (browserOpen_ != 0 && browserView_ != nullptr && browserView_->getPresetKind() == kKind)
    {
        browserView_->showCurrentPresetIfKind(kKind);
        refreshPresetInfoPanel(kKind);
    }
    redraw();
}

// Flag 1 only marks a rebuild as pending, which also holds off refreshPresetMenus until
// rebuildPresetMenus runs; any other flag just moves the preset menu's mark to the effect's
// selected preset.
void TavorSorrelEdit::updatePresetMenuActions(int32_t flag)
{
    if (isOpen_ == 0) return;
    if (flag == 1)
    {
        menusRebuildPending_ = 1;
        return;
    }
    if (presetMenu_ == nullptr || effect_ == nullptr) return;
    clearMarks(presetMenu_);
    checkAndSelect(presetMenu_, effect_->getSelectedPresetIndex(kKind));
}

// The indexes are positions in the settings menu and its sub-menus and must follow their entry
// order; most options count as on from 0.5 up.
void TavorSorrelEdit::refreshSettingsMenu()
{
    if (settingsMenu_ == nullptr || effect_ == nullptr) return;
    const auto v = [&](int32_t id) { return effect_->getParameter(id); };
    settingsMenu_->checkEntry(3, false);
    settingsMenu_->checkEntry(5, false);
    if (COptionMenu* display = settingsMenu_->getSubMenu(0))
    {
        display->checkEntry(0, v(pid::kFreqAsBpmOption) >= 0.5f);
        display->checkEntry(2, v(pid::kGuiFollowPresetOption) >= 0.5f);
        display->checkEntry(4, v(pid::kPopUpOption) >= 0.5f);
        display->checkEntry(5, v(pid::kNamePopUpOption) >= 0.5f);
        display->checkEntry(6, v(pid::kPopUpSwitchOption) >= 0.5f);
        // A size outside 0 to kSizeCount - 1 leaves the size marks as they were.
        const int32_t size = static_cast<int32_t>(v(pid::kGuiSizeOption));
        COptionMenu* sizes = display->getSubMenu(8);
        if (sizes != nullptr && size >= 0 && size < kSizeCount)
            for (int32_t i = 0; i < kSizeCount; ++i) sizes->checkEntry(i, i == size);
    }
    if (COptionMenu* misc = settingsMenu_->getSubMenu(1))
    {
        misc->checkEntry(0, false);
        misc->checkEntry(2, v(pid::kExpressionAsAfterOption) >= 0.5f);
        // Here and for entries 13 and 14 the option needs more than 0.5, so exactly 0.5 leaves the
        // entry unchecked.
        misc->checkEntry(4, v(pid::kNoDownsizeOption) > 0.5f);
        // Exactly one of entries 6 to 8 is checked: 0 checks entry 6, 1 checks entry 7, and any
        // other value, such as 0.5, checks entry 8.
        const float wheel = v(pid::kWheelStepOption);
        misc->checkEntry(6, wheel == 0.0f);
        misc->checkEntry(7, wheel == 1.0f);
        misc->checkEntry(8, wheel != 0.0f && wheel != 1.0f);
        // Entries 10 and 11 form a pair, and exactly one of them is always checked.
        const bool opened = v(pid::kSustainPedalOption) >= 0.5f;
        misc->checkEntry(10, !opened);
        misc->checkEntry(11, opened);
        misc->checkEntry(13, v(pid::kFxDontFollowOption) > 0.5f);
        misc->checkEntry(14, v(pid::kBenderDontFollowOption) > 0.5f);
    }
}
