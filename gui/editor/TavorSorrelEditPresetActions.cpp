// TavorSorrelEdit: the preset actions of the control dispatch: the top band's save and browse
// buttons, the preset browser with its SAVE and BROWSE modes and its info panel, the naming and
// renaming bars, the confirmation dialogs, the preset menus' entries and action entries, and the
// export and import of preset files. closeDialogs is the one routine that closes the dialogs.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerDrag.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/PresetMenuTags.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "platform/FileDialog.h"

namespace
{
using namespace presetmenu;
// What a refused name is told, in the words of the rule the names follow.
constexpr const char* kNameRuleNotice =
    "A name takes 1 to 63 letters, digits, blanks and & ( ) + - / _ only.";
constexpr int32_t kGroupMenu = 310;
constexpr int32_t kSubGroupMenu = 311;
constexpr int32_t kPresetMenu = 312;
constexpr int32_t kSaveButton = 318;
constexpr int32_t kSaveSwitch = 319;
constexpr int32_t kBrowseSwitch = 320;
constexpr int32_t kApplyButton = 324;
constexpr int32_t kRevertButton = 325;
constexpr int32_t kCancelButton = 326;
constexpr int32_t kCloseButton = 327;
constexpr int32_t kNamingField = 354;
constexpr int32_t kNameField = 361;
constexpr int32_t kFirstTagMenu = 362;
constexpr int32_t kLastTagMenu = 367;
constexpr int32_t kRefuseButton = 375;
constexpr int32_t kConfirmButton = 376;
constexpr int32_t kBrowseButton = 461;
constexpr int32_t kDateDisplays[] = {334, 335};
// The CREATED and MODIFIED fields, which read their texts again when drawn.
constexpr int32_t kDateTexts[] = {344, 345};
constexpr int32_t kCreationDateText = 345;
constexpr int32_t kUserOnlyOption = 11;
constexpr int32_t kSaveAsNewButton = 5; // button F
constexpr int32_t kBrowseTarget = 8;    // added to a column code for a BROWSE-mode naming target

// The info panel's tag menus, in tag order 362-367: column code and SAVE-mode id.
struct TagMenuRow
{
    int32_t column;
    int32_t saveId;
};
constexpr TagMenuRow kTagMenus[] = {{0, 355}, {1, 356}, {5, 357}, {6, 358}, {4, 359}, {2, 360}};

// The pending texts are kept in the order bank, author, type, style, feeling, project, name.
int32_t pendingIndex(int32_t column)
{
    switch (column)
    {
    case 0:
        return 0;
    case 1:
        return 1;
    case 6:
        return 2;
    case 5:
        return 3;
    case 4:
        return 4;
    case 2:
        return 5;
    default:
        return -1;
    }
}

// The last entry of each tag menu, which asks for a new value.
const char* newValueEntry(int32_t column)
{
    switch (column)
    {
    case 0:
        return " New Bank ..";
    case 1:
        return " New Author ..";
    case 6:
        return " New Type ..";
    case 5:
        return " New Style ..";
    case 4:
        return " New Feeling ..";
    default:
        return " New Project ..";
    }
}

// What the naming bar asks for a new value of a column.
const char* newValuePrompt(int32_t column)
{
    switch (column)
    {
    case 0:
        return "New bank";
    case 1:
        return "New author";
    case 6:
        return "New type";
    case 5:
        return "New style";
    case 4:
        return "New feeling";
    default:
        return "New project";
    }
}

// The info panel fills its menus in this column order.
constexpr int32_t kFillOrder[] = {0, 1, 6, 5, 4, 2};

int32_t entryOf(float value)
{
    if (!(value >= 0.0f && value < 1e6f)) return -1;
    return static_cast<int32_t>(value);
}

void copyBounded(char* out, size_t capacity, const char* text)
{
    const size_t n = text != nullptr ? strnlen(text, capacity - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

// Counts as the catalogue reports them for the menus: none is one, an empty catalogue zero.
int32_t menuCount(int32_t count)
{
    return count == 0 ? 1 : (count < 0 ? 0 : count);
}
} // namespace

CChoix* TavorSorrelEdit::tagMenu(int32_t column) const
{
    // The panel keeps its menus in the order bank, author, type, style, feeling, project.
    const int32_t index = pendingIndex(column);
    return index >= 0 && index < 6 ? browserTagMenus_[index] : nullptr;
}

void TavorSorrelEdit::showBrowserButtons(const int32_t (&shown)[kBrowserButtons])
{
    if (browserOpen_ == 0) return;
    for (int32_t i = 0; i < kBrowserButtons; ++i)
    {
        if (browserButtonShown_[i] == shown[i]) continue;
        browserButtonShown_[i] = shown[i];
        auto* receiver = dynamic_cast<CReceptionMiseAJourComposant*>(browserButtons_[i]);
        if (receiver != nullptr) receiver->setShown(browserButtons_[i]->getTag(), shown[i]);
    }
}

bool TavorSorrelEdit::saveMode()
{
    return effect_ != nullptr && effect_->getParameter(kSaveSwitch) == 1.0f;
}

void TavorSorrelEdit::closeDialogs()
{
    namingTarget_ = -1;
    overlayOpen_ = 0;
    if (hidePane(namingBar_, namingAttached_)) return;
    renamingTarget_ = -1;
    if (hidePane(renamingBar_, renamingAttached_)) return;
    closeConfirmations();
    hidePane(deleteTagDialog_, deleteTagAttached_);
    if (hidePane(aboutPane_, aboutAttached_)) refreshSettingsMenu();
    if (hidePane(helpPane_, helpAttached_) && builder_ != nullptr)
        builder_->updateValue(pid::kHelpSwitch, 0.0f);
    if (hidePane(midiPanel_, midiPanelAttached_)) midiPanelByDispatch_ = 0;
}

bool TavorSorrelEdit::closeConfirmations()
{
    pendingDeletePreset_ = 0;
    pendingDeleteSubGroup_ = 0;
    pendingDeleteGroup_ = 0;
    bool closed = false;
    if (hidePane(deleteGroupDialog_, deleteGroupAttached_))
    {
        refreshPresetMenus();
        closed = true;
    }
    if (hidePane(deletePresetDialog_, deletePresetAttached_))
    {
        refreshPresetMenus();
        closed = true;
    }
    if (hidePane(browseConfirmDialog_, browseConfirmAttached_))
    {
        pendingBrowse_ = 0;
        closed = true;
    }
    return closed;
}

void TavorSorrelEdit::refuseWaitingConfirmations()
{
    refuseBrowse();
    if (closeConfirmations()) overlayOpen_ = 0;
}

void TavorSorrelEdit::closeDialogsForConfirmation()
{
    // A browse confirmation that waits is answered NO, its switches back to SAVE: closed
    // silently, the BROWSE switch would stay lit over a browser that never opened.
    refuseBrowse();
    // Closing the dialogs ends at the first name bar it closes; the other one, open as well,
    // would stay beneath the confirmation with an OK that answers it.
    closeDialogs();
    renamingTarget_ = -1;
    hidePane(renamingBar_, renamingAttached_);
}

void TavorSorrelEdit::closePresetBrowser()
{
    if (!hidePane(browserPane_, browserOpen_)) return;
    overlayOpen_ = 0;
    refreshRequest_ = 1;
}

void TavorSorrelEdit::openPresetBrowser(int32_t kind)
{
    closeDialogs();
    tagMenusFilled_ = 0;
    if (browserView_ != nullptr) browserView_->setPresetKind(kind);
    if (browserOpen_ == 0)
    {
        showPane(browserPane_, browserOpen_);
        if (frame_ != nullptr && browserView_ != nullptr) frame_->setFocusView(browserView_);
    }
    // Once the panel shows, so that its buttons follow the mode from the first sight.
    refreshPresetInfoPanel(kind);
}

void TavorSorrelEdit::refreshPresetBrowser(int32_t kind)
{
    if (browserOpen_ == 0) return;
    if (browserView_ != nullptr) browserView_->refreshColumns(kind);
    tagMenusFilled_ = 0;
}

void TavorSorrelEdit::refreshPresetInfoPanel(int32_t kind)
{
    if (isOpen_ == 0 || effect_ == nullptr) return;
    const PresetKind viewKind = browserView_ != nullptr ? browserView_->getPresetKind() : kKind;
    if (kind < 0) kind = viewKind;
    if (kind != viewKind) return;
    const bool save = static_cast<int32_t>(effect_->getParameter(kSaveSwitch)) != 0;
    if (tagMenusFilled_ == 0)
    {
        tagMenusFilled_ = 1;
        for (int32_t column : kFillOrder)
        {
            CChoix* menu = tagMenu(column);
            if (menu == nullptr) continue;
            menu->removeAllEntry();
            const int32_t n = effect_->getTagCount(kind, column);
            for (int32_t i = 0; i < n; ++i)
            {
                char text[64] = {};
                effect_->getTagText(kind, column, text, i);
                text[sizeof(text) - 1] = '\0';
                if (column == 0 && std::strcmp(text, "Factory") == 0)
                {
                    menu->addItem("Factory", 0);
                    continue;
                }
                char entry[72];
                std::snprintf(entry, sizeof(entry), " %s", text);
                menu->addItem(entry, 1);
            }
            // The entry that asks for a new value can be chosen.
            menu->addItem(newValueEntry(column), 1);
        }
    }
    multiSelection_ = browserView_ != nullptr && browserView_->isMultiSelection() ? 1 : 0;
    for (int32_t column : kFillOrder)
    {
        CChoix* menu = tagMenu(column);
        if (menu == nullptr || browserView_ == nullptr) continue;
        if (save)
        {
            menu->setCurrent(browserView_->getCurrentTagIndex(column));
            menu->setFixedText(0, "Multiple");
        }
        else if (browserView_->hasSelection() < 0)
        {
            menu->setFixedText(1, "Unknown");
        }
        else
        {
            const int32_t index = browserView_->getSelectionTagIndex(column);
            if (index < 0)
            {
                menu->setFixedText(1, "Multiple");
            }
            else
            {
                menu->setFixedText(0, "Multiple");
                menu->setCurrent(index);
            }
        }
    }
    // The action buttons A to E and the name field follow the mode and the selection.
    const char* name = "";
    if (browserView_ != nullptr)
    {
        const int32_t user = browserView_->isSelectionFactory() == 0 ? 1 : 0;
        if (save)
        {
            // The name the save takes: one typed for the current preset stays shown while that
            // preset is current (a refresh of the menus or an export does not undo it).
            name = browserView_->getPresetName(1);
            if (!typedSaveName_.empty() && typedSaveNameFor_ == name) name = typedSaveName_.c_str();
            // A factory preset cannot be saved over: its sound is kept as a new user preset.
            showBrowserButtons({0, 0, 1, user, 0, 1 - user});
        }
        else if (browserView_->hasSelection() < 0)
        {
            name = "No Preset Selected";
            showBrowserButtons({0, 0, 0, 0, 0, 0});
        }
        else if (multiSelection_ != 0)
        {
            name = "Multi Selection";
            showBrowserButtons({0, 0, 0, 0, 1, 0});
        }
        else
        {
            name = browserView_->getPresetName(0);
            showBrowserButtons({1, user, 0, 0, 0, 0});
        }
        browserView_->setDisabled(save ? 1 : 0);
    }
    if (browserNameField_ != nullptr) browserNameField_->setText(name != nullptr ? name : "");
    showBrowserDates(save);
    for (int32_t id : kDateDisplays) setParameter(id, 0.0f);
    for (int32_t id : kDateTexts) setParameter(id, 0.0f);
}

void TavorSorrelEdit::showBrowserDates(bool save)
{
    // The dates of the preset the panel names. In save mode that is the current preset, whose
    // dates the plug-in side answers; in browse mode the one selected in the browser, which a
    // press with Control or the right button selects without loading it (none for several).
    std::pair<std::string, std::string> dates{"-", "-"};
    const bool own = !save && browserView_ != nullptr;
    if (own && browserView_->hasSelection() >= 0 && multiSelection_ == 0)
        dates = browserView_->getPresetDates(0);
    for (size_t i = 0; i < std::size(skin::kPresetDateFields); ++i)
    {
        if (browserDateTexts_[i] == nullptr) continue;
        const bool created = skin::kPresetDateFields[i].tag == kCreationDateText;
        browserDateTexts_[i]->setFixedText(own ? (created ? dates.first : dates.second).c_str()
                                               : nullptr);
    }
}

void TavorSorrelEdit::openBrowserToBrowse()
{
    openPresetBrowser(kKind);
    sendAutomated(kBrowseSwitch, 1.0f);
}

void TavorSorrelEdit::askToBrowse()
{
    if (effect_->isPresetModified() != 0)
    {
        closeDialogsForConfirmation();
        pendingBrowse_ = 1;
        if (showPane(browseConfirmDialog_, browseConfirmAttached_)) overlayOpen_ = 1;
        return;
    }
    openBrowserToBrowse();
}

bool TavorSorrelEdit::presetAction(CControl* control, int32_t t, float value)
{
    const bool released = value < 0.5f;
    switch (t)
    {
    case kBrowseSwitch:
        if (!released) askToBrowse();
        return true;
    case kBrowseButton:
        if (released) askToBrowse();
        return true;
    case kSaveButton:
        if (released) return true;
        openPresetBrowser(kKind);
        sendAutomated(kSaveSwitch, 1.0f);
        return true;
    case kCloseButton:
        if (released) closePresetBrowser();
        return true;
    case kCancelButton:
        // Cancels the dialog open over the browser; the browser stays (327 closes it).
        if (released) closeDialogs();
        return true;
    case kApplyButton:
        if (released) applyBrowser();
        return true;
    case kRevertButton:
        if (released)
        {
            if (saveMode() && control != nullptr && control == browserButtons_[kSaveAsNewButton])
            {
                saveSoundAsNew();
            }
            else if (saveMode())
            {
                effect_->reselectCurrentPreset(kKind, 0);
                if (browserView_ != nullptr)
                    browserView_->setPresetKind(browserView_->getPresetKind());
            }
            else if (browserView_ != nullptr)
            {
                browserView_->copySelectedToUser(pendingTags_[0], pendingTags_[1], pendingTags_[2],
                                                 pendingTags_[3], pendingTags_[4], pendingTags_[5],
                                                 pendingTags_[6]);
            }
        }
        tagMenusFilled_ = 0;
        return true;
    case kNameField:
        if (!copyControlText(control)) return true;
        if (!isValidName(textScratch_, 64))
        {
            showNotice(kNameRuleNotice);
            return true;
        }
        if (saveMode())
        {
            effect_->setCurrentName(kKind, textScratch_);
            typedSaveName_ = textScratch_;
            typedSaveNameFor_ = browserView_ != nullptr ? browserView_->getPresetName(1) : "";
        }
        else
        {
            copyBounded(pendingTags_[6], sizeof(pendingTags_[6]), textScratch_);
        }
        return true;
    case kNamingField:
        nameFieldEntered(control);
        return true;
    case kConfirmButton:
        if (released) confirm();
        return true;
    case kRefuseButton:
        if (released) refuse();
        return true;
    case kGroupMenu:
        groupMenuChosen(entryOf(value));
        return true;
    case kSubGroupMenu:
        subGroupMenuChosen(entryOf(value));
        return true;
    case kPresetMenu:
        presetMenuChosen(entryOf(value));
        return true;
    default:
        if (t >= kFirstTagMenu && t <= kLastTagMenu)
        {
            tagMenuChosen(t, value);
            return true;
        }
        return false;
    }
}

void TavorSorrelEdit::saveSoundAsNew()
{
    // The sound that plays, with the name and tags of save mode, as a new user preset; the
    // preset it came from stays as it is.
    if (effect_->saveCurrentSoundAsNew(kKind) < 0) showNotice("The preset could not be saved.");
    if (browserView_ != nullptr) browserView_->setPresetKind(browserView_->getPresetKind());
}

void TavorSorrelEdit::applyBrowser()
{
    if (saveMode())
    {
        sendAutomated(pid::kFactoryLookTag, 1.0f);
        sendAutomated(pid::kFactoryLookTag, 0.0f);
        // The sound is stored with the current name and tags.
        if (effect_->saveCurrentSound(kKind) < 0) showNotice("The preset could not be saved.");
        if (browserView_ != nullptr) browserView_->setPresetKind(browserView_->getPresetKind());
    }
    else if (browserView_ != nullptr)
    {
        if (multiSelection_ != 0)
            browserView_->setTagsOfMultiSelection(pendingTags_[0], pendingTags_[1], pendingTags_[2],
                                                  pendingTags_[3], pendingTags_[4],
                                                  pendingTags_[5]);
        else
            browserView_->setTagsOfSelected(pendingTags_[0], pendingTags_[1], pendingTags_[2],
                                            pendingTags_[3], pendingTags_[4], pendingTags_[5],
                                            pendingTags_[6], 0);
    }
    tagMenusFilled_ = 0;
}

void TavorSorrelEdit::tagMenuChosen(int32_t menuTag, float value)
{
    const TagMenuRow& row = kTagMenus[menuTag - kFirstTagMenu];
    const int32_t v = entryOf(value);
    if (v < 0) return;
    CChoix* menu = tagMenu(row.column);
    const PresetKind kind = browserView_ != nullptr ? browserView_->getPresetKind() : kKind;
    const auto askForName = [&](int32_t target)
    {
        if (!openNameBar(namingBar_, namingAttached_, namingField_,
                         newValuePrompt(target % kBrowseTarget)))
            return;
        namingTarget_ = target;
        overlayOpen_ = 1;
    };
    if (saveMode())
    {
        if (v < effect_->getTagCount(kind, row.column))
            sendAutomated(row.saveId, static_cast<float>(v));
        else
            askForName(row.column);
        return;
    }
    const int32_t entries = menu != nullptr ? menu->getNbEntries() : 0;
    if (v < entries - 1)
    {
        const char* text =
            browserView_ != nullptr ? browserView_->getTagEntryText(row.column, v) : nullptr;
        if (pendingIndex(row.column) >= 0)
            copyBounded(pendingTags_[pendingIndex(row.column)], 64, text);
        menu->setCurrent(v);
        menu->setFixedText(0, "Multiple");
    }
    else
    {
        askForName(row.column + kBrowseTarget);
    }
}

bool TavorSorrelEdit::openDeleteDialog(CViewContainer* dialog, int32_t& attached,
                                       CEditTexte* nameLine, const std::string& name)
{
    if (!showPane(dialog, attached)) return false;
    if (nameLine != nullptr) nameLine->setText(name.substr(0, 255).c_str());
    return true;
}

std::string TavorSorrelEdit::groupName(int32_t level)
{
    char second[72] = {}, first[72] = {};
    effect_->getGroupNames(kKind, second, first, effect_->getSelectedGroup(kKind, kSubGroupLevel),
                           effect_->getSelectedGroup(kKind, kGroupLevel));
    second[sizeof second - 1] = first[sizeof first - 1] = '\0';
    // The sub-group is named with its group: "Factory / Bass".
    return level == kGroupLevel ? std::string(first) : std::string(first) + " / " + second;
}

void TavorSorrelEdit::keepDeleteRequest()
{
    DeleteRequest r;
    r.group = effect_->getSelectedGroup(kKind, kGroupLevel);
    r.subGroup = effect_->getSelectedGroup(kKind, kSubGroupLevel);
    r.index = effect_->getSelectedPresetIndex(kKind);
    r.number = effect_->getPresetNumberAt(kKind, r.subGroup, r.group, r.index);
    r.identifier = effect_->getPresetIdentifierAt(kKind, r.subGroup, r.group, r.index);
    r.columns[0] = effect_->getSortColumn(kKind, kGroupLevel);
    r.columns[1] = effect_->getSortColumn(kKind, kSubGroupLevel);
    char second[72] = {}, first[72] = {}, name[72] = {};
    effect_->getSelectionNames(kKind, second, first, name, r.subGroup, r.group, r.index);
    name[sizeof name - 1] = '\0';
    r.name = name;
    second[0] = first[0] = '\0';
    effect_->getGroupNames(kKind, second, first, r.subGroup, r.group);
    second[sizeof second - 1] = first[sizeof first - 1] = '\0';
    r.first = first;
    r.second = second;
    deleteRequest_ = r;
}

void TavorSorrelEdit::presetNotDeleted(const char* name)
{
    showNotice(("The preset " + std::string(name != nullptr ? name : "") +
                " is no longer there: nothing was deleted.")
                   .c_str());
}

void TavorSorrelEdit::deleteNamedPreset()
{
    const DeleteRequest& r = deleteRequest_;
    // By its number, only while the files there still hold the preset named (its name and
    // identifier): the number may have been freed and taken again meanwhile, by another instance
    // over the same folder. The selected preset deleted gives way to the first of its sub-group;
    // another one goes and the preset that plays stays.
    if (r.number >= 0)
    {
        const int32_t answer =
            effect_->deletePresetNumber(kKind, r.number, r.identifier, r.name.c_str());
        if (answer == 1) presetNotDeleted(r.name.c_str());
        if (answer >= 0) return;
    }
    // A plug-in side that deletes nothing by number: the selection must still be the named
    // preset, and goes as it always went.
    const int32_t subGroup = effect_->getSelectedGroup(kKind, kSubGroupLevel);
    const int32_t group = effect_->getSelectedGroup(kKind, kGroupLevel);
    const int32_t index = effect_->getSelectedPresetIndex(kKind);
    char second[72] = {}, first[72] = {}, name[72] = {};
    effect_->getSelectionNames(kKind, second, first, name, subGroup, group, index);
    second[sizeof second - 1] = first[sizeof first - 1] = name[sizeof name - 1] = '\0';
    const bool selected =
        r.name == name &&
        (r.number >= 0 ? effect_->getPresetNumberAt(kKind, subGroup, group, index) == r.number
                       : subGroup == r.subGroup && group == r.group && index == r.index &&
                             r.columns[0] == effect_->getSortColumn(kKind, kGroupLevel) &&
                             r.columns[1] == effect_->getSortColumn(kKind, kSubGroupLevel));
    if (selected)
        effect_->deletePreset(kKind, subGroup, group, index);
    else
        presetNotDeleted(r.name.c_str());
}

bool TavorSorrelEdit::findNamedGroup(int32_t level, int32_t& group, int32_t& subGroup)
{
    const DeleteRequest& r = deleteRequest_;
    // Under another grouping the same text would name other presets.
    if (effect_->getSortColumn(kKind, kGroupLevel) != r.columns[0]) return false;
    if (level == kSubGroupLevel && effect_->getSortColumn(kKind, kSubGroupLevel) != r.columns[1])
        return false;
    const auto labels = [this](int32_t s, int32_t g)
    {
        char second[72] = {}, first[72] = {};
        effect_->getGroupNames(kKind, second, first, s, g);
        second[sizeof second - 1] = first[sizeof first - 1] = '\0';
        return std::make_pair(std::string(first), std::string(second));
    };
    // The place it had first, then every other: the texts of a grouping's groups differ.
    const auto search = [](int32_t first, int32_t count, const auto& matches)
    {
        if (first >= 0 && first < count && matches(first)) return first;
        for (int32_t i = 0; i < count; ++i)
            if (i != first && matches(i)) return i;
        return -1;
    };
    group = search(r.group, effect_->getGroupCount(kKind, kGroupLevel, -1),
                   [&](int32_t g) { return labels(0, g).first == r.first; });
    if (group < 0) return false;
    if (level == kGroupLevel) return true;
    subGroup = search(r.subGroup, effect_->getSubGroupCount(kKind, kGroupLevel, group),
                      [&](int32_t s) { return labels(s, group).second == r.second; });
    return subGroup >= 0;
}

void TavorSorrelEdit::deleteNamedGroup(int32_t level)
{
    // The names are looked up in what the folder holds now: another instance over the same folder
    // may have deleted, renamed or replaced presets since the dialog opened.
    effect_->rescanPresets();
    int32_t group = -1, subGroup = -1;
    if (findNamedGroup(level, group, subGroup))
    {
        if (level == kGroupLevel)
        {
            effect_->deleteGroup(kGroupLevel, group);
            return;
        }
        if (group == effect_->getSelectedGroup(kKind, kGroupLevel))
        {
            effect_->deleteGroup(kSubGroupLevel, subGroup);
            return;
        }
        if (effect_->deleteSubGroupOf(kKind, subGroup, group) >= 0) return;
    }
    const std::string named = level == kGroupLevel
                                  ? deleteRequest_.first
                                  : deleteRequest_.first + " / " + deleteRequest_.second;
    showNotice((named + " is no longer there: nothing was deleted.").c_str());
}

bool TavorSorrelEdit::openNameBar(CViewContainer* bar, int32_t& attached, CEditTexte* field,
                                  const char* prompt)
{
    // The bars' OK is the same button as the confirmations' YES, and it carries out every request
    // that waits: OK pressed for a name must not delete a preset or leave a modified sound that
    // the musician was asked about and never agreed to.
    refuseWaitingConfirmations();
    // The renaming bar asked again, for the group or the sub-group, takes the new request, shown
    // on top: the prompt the musician sees is the target the name goes to. The naming bar, open,
    // stays as it is.
    if (bar == renamingBar_) hidePane(bar, attached);
    if (!showPane(bar, attached)) return false;
    // A new request starts from an empty field, never from the last answer.
    if (field != nullptr)
    {
        field->setText("");
        field->setPrompt(prompt);
        if (frame_ != nullptr) frame_->setFocusView(field);
    }
    return true;
}

void TavorSorrelEdit::nameFieldEntered(CControl* control)
{
    if (!copyControlText(control)) return;
    if (!isValidName(textScratch_, 64))
    {
        showNotice(kNameRuleNotice);
        return;
    }
    // The two bars are the same picture in the same place, so the musician sees one: a field
    // answers only its own bar's request, never the other bar's beneath or above it.
    const bool naming = control != renamingField_;
    const bool renaming = control != namingField_;
    if (naming && namingTarget_ >= 0 && namingTarget_ < kBrowseTarget)
    {
        if (browserOpen_ != 0) setNewTagValue(tagMenu(namingTarget_), namingTarget_, textScratch_);
        namingTarget_ = -1;
    }
    else if (naming && namingTarget_ >= kBrowseTarget)
    {
        const int32_t column = namingTarget_ - kBrowseTarget;
        setLastEntryText(tagMenu(column));
        if (pendingIndex(column) >= 0)
            copyBounded(pendingTags_[pendingIndex(column)], 64, textScratch_);
        namingTarget_ = -1;
    }
    // A catalogue group is renamed only on Return: a field merely left (a click elsewhere, the
    // focus moving away) keeps the bar and its target for another try.
    const auto* field = dynamic_cast<const CTextEdit*>(control);
    if (renaming && renamingTarget_ >= 0 && field != nullptr && field->wasReturnPressed())
    {
        // The factory bank keeps its name.
        if (std::strcmp(textScratch_, "Factory") != 0)
            effect_->renameGroupTag(renamingTarget_, textScratch_);
        renamingTarget_ = -1;
        hidePane(renamingBar_, renamingAttached_);
    }
    if (naming && hidePane(namingBar_, namingAttached_)) overlayOpen_ = 0;
}

void TavorSorrelEdit::setNewTagValue(CChoix* menu, int32_t column, const char* text)
{
    const PresetKind kind = browserView_ != nullptr ? browserView_->getPresetKind() : kKind;
    switch (column)
    {
    case 0:
        effect_->setCurrentBank(kind, text);
        break;
    case 1:
        effect_->setCurrentAuthor(kind, text);
        break;
    case 2:
        effect_->setCurrentProject(kind, text);
        break;
    case 4:
        effect_->setCurrentFeeling(kind, text);
        break;
    case 5:
        effect_->setCurrentStyle(kind, text);
        break;
    case 6:
        effect_->setCurrentType(kind, text);
        break;
    default:
        return;
    }
    if (menu == nullptr) return;
    const int32_t n = effect_->getTagCount(kind, column);
    char entry[72];
    std::snprintf(entry, sizeof(entry), " %s", text);
    menu->setItem(n, entry, 1);
    menu->setCurrent(n);
}

void TavorSorrelEdit::setLastEntryText(CChoix* menu)
{
    if (menu == nullptr || menu->getNbEntries() == 0) return;
    const int32_t last = menu->getNbEntries() - 1;
    char entry[72];
    std::snprintf(entry, sizeof(entry), " %.63s", textScratch_);
    menu->setItem(last, entry, 1);
    menu->setCurrent(last);
    menu->setFixedText(0, "Multiple");
}

void TavorSorrelEdit::confirm()
{
    const bool deleting =
        pendingDeletePreset_ != 0 || pendingDeleteGroup_ != 0 || pendingDeleteSubGroup_ != 0;
    if (pendingBrowse_ != 0)
    {
        pendingBrowse_ = 0;
        openBrowserToBrowse();
        if (hidePane(browseConfirmDialog_, browseConfirmAttached_)) overlayOpen_ = 0;
    }
    if (pendingDeletePreset_ != 0)
    {
        pendingDeletePreset_ = 0;
        deleteNamedPreset();
        if (hidePane(deletePresetDialog_, deletePresetAttached_)) overlayOpen_ = 0;
    }
    if (pendingDeleteGroup_ != 0)
    {
        pendingDeleteGroup_ = 0;
        deleteNamedGroup(kGroupLevel);
        if (hidePane(deleteGroupDialog_, deleteGroupAttached_)) overlayOpen_ = 0;
    }
    if (pendingDeleteSubGroup_ != 0)
    {
        pendingDeleteSubGroup_ = 0;
        deleteNamedGroup(kSubGroupLevel);
        if (hidePane(deleteGroupDialog_, deleteGroupAttached_)) overlayOpen_ = 0;
    }
    if (midiPanelByDispatch_ != 0)
    {
        midiPanelByDispatch_ = 0;
        hidePane(midiPanel_, midiPanelAttached_);
    }
    if (namingAttached_ != 0)
    {
        namingTarget_ = -1;
        overlayOpen_ = 0;
        hidePane(namingBar_, namingAttached_);
    }
    if (renamingAttached_ != 0)
    {
        namingTarget_ = -1;
        overlayOpen_ = 0;
        renamingTarget_ = -1;
        hidePane(renamingBar_, renamingAttached_);
    }
    // The open browser stops listing what the top band deleted; its filters stay where the user
    // set them, a value that is gone leaving its column at "All".
    if (deleting && browserView_ != nullptr)
        browserView_->refreshColumns(browserView_->getPresetKind());
}

void TavorSorrelEdit::refuseBrowse()
{
    if (pendingBrowse_ == 0) return;
    pendingBrowse_ = 0;
    sendAutomated(kBrowseSwitch, 0.0f);
    sendAutomated(kSaveSwitch, 1.0f);
}

void TavorSorrelEdit::refuse()
{
    refuseBrowse();
    closeDialogs();
    refreshPresetMenus();
}

void TavorSorrelEdit::presetMenuChosen(int32_t v)
{
    if (v < 0) return;
    const int32_t n =
        effect_->getPresetCount(kKind, kSubGroupLevel, effect_->getSelectedGroup(kKind, 7),
                                effect_->getSelectedGroup(kKind, kGroupLevel));
    if (v < n)
    {
        effect_->loadPresetAtIndex(v);
        return;
    }
    // An action entry: the menu goes on showing the selected preset, whatever the action does.
    refreshPresetMenus();
    if (v == n + kPresetOpenBrowser)
    {
        openBrowserToBrowse();
    }
    else if (v == n + kPresetExport)
    {
        exportPresets(effect_->getSelectedGroup(kKind, kSubGroupLevel),
                      effect_->getSelectedGroup(kKind, kGroupLevel),
                      effect_->getSelectedPresetIndex(kKind));
    }
    else if (v == n + kPresetDelete)
    {
        closeDialogsForConfirmation();
        pendingDeletePreset_ = 1;
        keepDeleteRequest();
        if (openDeleteDialog(deletePresetDialog_, deletePresetAttached_, deletePresetName_,
                             "Preset: " + deleteRequest_.name))
            overlayOpen_ = 1;
    }
}

void TavorSorrelEdit::groupMenuChosen(int32_t v)
{
    if (v < 0) return;
    const int32_t n = menuCount(effect_->getGroupCount(kKind, kGroupLevel, -1));
    // Every entry here is an action (the groups open sub-menus): the menu goes on showing the
    // selected group, whether the action is cancelled, refused or changes nothing.
    refreshPresetMenus();
    if (v == n + kGroupRename)
    {
        if (openNameBar(renamingBar_, renamingAttached_, renamingField_, "Group name"))
            renamingTarget_ = kGroupLevel;
    }
    else if (v == n + kGroupDelete)
    {
        closeDialogsForConfirmation();
        pendingDeleteGroup_ = 1;
        keepDeleteRequest();
        if (openDeleteDialog(deleteGroupDialog_, deleteGroupAttached_, deleteGroupName_,
                             "Your presets of " + groupName(kGroupLevel)))
            overlayOpen_ = 1;
    }
    else if (v == n + kGroupExport)
    {
        exportPresets(-1, effect_->getSelectedGroup(kKind, kGroupLevel), -1);
    }
    else if (v == n + kGroupImport)
    {
        closeDialogs();
        importPreset();
    }
    else if (v == n + kGroupUseFactory)
    {
        effect_->toggleBrowserOption(kKind, kUserOnlyOption);
    }
}

void TavorSorrelEdit::subGroupMenuChosen(int32_t v)
{
    if (v < 0) return;
    const int32_t n = menuCount(effect_->getGroupCount(kKind, kSubGroupLevel, -1));
    refreshPresetMenus(); // the selected sub-group stays shown, as in the group menu
    if (v == n + kSubGroupRename)
    {
        if (openNameBar(renamingBar_, renamingAttached_, renamingField_, "Sub-group name"))
            renamingTarget_ = kSubGroupLevel;
    }
    else if (v == n + kSubGroupDelete)
    {
        closeDialogsForConfirmation();
        pendingDeleteSubGroup_ = 1;
        keepDeleteRequest();
        if (openDeleteDialog(deleteGroupDialog_, deleteGroupAttached_, deleteGroupName_,
                             "Your presets of " + groupName(kSubGroupLevel)))
            overlayOpen_ = 1;
    }
}

void TavorSorrelEdit::presetEntry(int32_t entryTag, float value)
{
    const int32_t index = entryOf(value);
    if (index < 0) return;
    if (entryTag < kFirstGroupEntry)
    {
        const int32_t s = entryTag - kFirstPresetEntry;
        if (s < menuCount(effect_->getGroupCount(kKind, kSubGroupLevel, -1)))
            effect_->loadPreset(s, effect_->getSelectedGroup(kKind, kGroupLevel), index);
        return;
    }
    const int32_t g = entryTag / kFirstPresetEntry - 2;
    const int32_t s = entryTag % kFirstPresetEntry;
    if (g >= menuCount(effect_->getGroupCount(kKind, kGroupLevel, -1))) return;
    if (s < menuCount(effect_->getSubGroupCount(kKind, kGroupLevel, g)))
        effect_->loadPreset(s, g, index);
}

void TavorSorrelEdit::exportPresets(int32_t subGroup, int32_t group, int32_t index)
{
    closeDialogs();
    const int32_t chosen = runFileDialog(dialogPath_, platform::kChooseFolder, "", "", "",
                                         effect_->getInstallDirectory());
    redraw();
    refreshPresetMenus();
    if (chosen != 1) return;
    if (effect_->exportPresetFiles(kKind, subGroup, group, index, dialogPath_) < 0)
        showNotice("The presets could not be exported into that folder.");
}

void TavorSorrelEdit::importPreset()
{
    const int32_t chosen = runFileDialog(dialogPath_, platform::kOpenFile, "prt", "*.prt",
                                         "Preset Files (*.prt)|*.prt|All Files (*.*)|*.*||",
                                         effect_->getInstallDirectory());
    if (chosen != 1) return;
    if (effect_->importPresetFile(kKind, dialogPath_) < 0)
        showNotice("That file could not be imported as a preset.");
}
