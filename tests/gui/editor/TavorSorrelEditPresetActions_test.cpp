// The preset actions of the editor's control dispatch: preset menu entries, the browse and save
// buttons, the confirmation dialogs, the naming and renaming bars and the info panel's tag menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/controls/CChoix.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CMenuItem.h"
#include "gui/toolkit/CTextEdit.h"
#include "support/PresetManagerRig.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorViews.h"
#include "support/gui/GridCatalogue.h"
#include "support/gui/PresetManagerFonctions.h"

namespace
{
using Pane = TavorSorrelEdit::Pane;

// A kick button pressed and released.
void click(TavorSorrelEdit& editor, int32_t tag)
{
    report(editor, tag, 1.0f);
    report(editor, tag, 0.0f);
}

// A text typed into a field that is then ended with Return, or left (the focus moving away).
void type(TavorSorrelEdit& editor, int32_t tag, const char* text, bool withReturn = true)
{
    auto* field = new CTextEdit(CRect(0, 0, 10, 10), &editor, tag);
    field->takeFocus();
    field->setText(text);
    if (withReturn)
    {
        VstKeyCode returnKey;
        returnKey.virt = VKEY_RETURN;
        field->onKeyDown(returnKey);
    }
    else
        field->looseFocus();
    field->forget();
}

class PresetActions : public ::testing::Test
{
protected:
    OpenEditor<GridCatalogue> rig;
    GridCatalogue& fake = rig.fake;
    TavorSorrelEdit& editor = *rig.editor;
    bool shown(Pane pane) { return rig.frame->isChild(editor.getPane(pane)); }
    void SetUp() override { fake.clear(); }

    // The naming bar asking for a new bank, from the browser in save mode with no bank yet.
    void openNewBankBar()
    {
        fake.answers["getTagCount"] = 0;
        fake.parameters[319] = 1.0f;
        click(editor, 318);
        report(editor, 362, 0.0f);
    }
    // About and the MIDI panel, each as the musician or the plug-in opens it.
    struct Opener
    {
        const char* what;
        std::function<void()> open;
        Pane pane;
    };
    std::vector<Opener> panelOpeners()
    {
        return {
            {"about", [this] { report(editor, 368, 5.0f); }, Pane::AboutPanel},
            {"MIDI panel", [this] { report(editor, 368, 3.0f); }, Pane::MidiPanel},
            {"learn gesture", [this] { editor.showMidiAssignPanel(1, 7); }, Pane::MidiPanel},
        };
    }
};

TEST_F(PresetActions, PresetEntriesLoadFromTheGroupAndSubGroupTheirTagNames)
{
    fake.groups = 3;
    fake.subGroups = 7;
    fake.selectedGroup = 2;
    struct Case
    {
        int32_t tag;
        float value;
        const char* load; // empty: nothing loads
    };
    const Case cases[] = {
        {1530, 4.0f, "loadPreset(6, 1, 4)"}, // 1530 = 3 x 508 + 6
        {1016, 0.0f, "loadPreset(0, 0, 0)"},
        {510, 3.0f, "loadPreset(2, 2, 3)"}, // sub-group 2 of the selected group
        {515, 1.0f, ""},                    // sub-group 7 does not exist
        {2540, 1.0f, ""},                   // group 3 does not exist
        {1531, 1.0f, ""},                   // sub-group 7 of group 1 does not exist
    };
    for (const Case& c : cases)
    {
        fake.clear();
        report(editor, c.tag, c.value);
        EXPECT_EQ(changes(fake), c.load[0] ? Calls{c.load} : Calls{}) << c.tag;
    }
}

TEST_F(PresetActions, PresetMenuEntriesAfterThePresetsOpenTheBrowserExportAndDelete)
{
    fake.presets = 12;
    report(editor, 312, 12.0f); // the separator after the presets
    EXPECT_EQ(changes(fake), Calls{});
    report(editor, 312, 5.0f);
    EXPECT_EQ(changes(fake), Calls{"loadPresetAtIndex(5)"});
    fake.selectedGroup = 1;
    fake.selectedSubGroup = 2;
    fake.selectedPreset = 3;
    report(editor, 312, 17.0f);
    EXPECT_TRUE(shown(Pane::DeletePresetDialog));
    EXPECT_EQ(editor.isOverlayOpen(), 1);
    // Confirming deletes the selected preset, closes the dialog, and the browser lists again
    // what is left.
    fake.clear();
    click(editor, 376);
    const Calls made = changes(fake);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0], "deletePreset(1, 2, 1, 3)");
    EXPECT_EQ(fake.count("setBrowserFilter"), 1);
    EXPECT_FALSE(shown(Pane::DeletePresetDialog));
    report(editor, 312, 13.0f);
    EXPECT_TRUE(editor.isPresetBrowserOpen());
    EXPECT_EQ(fake.callsOf("setParameterAutomated"), Calls{"setParameterAutomated(320, 1)"});
}

TEST_F(PresetActions, BrowsingAModifiedPresetAsksFirst)
{
    fake.answers["isPresetModified"] = 1;
    click(editor, 461);
    EXPECT_TRUE(shown(Pane::BrowseConfirmDialog));
    EXPECT_FALSE(editor.isPresetBrowserOpen());
    click(editor, 376);
    EXPECT_FALSE(shown(Pane::BrowseConfirmDialog));
    EXPECT_TRUE(editor.isPresetBrowserOpen());
    EXPECT_EQ(fake.callsOf("setParameterAutomated"), Calls{"setParameterAutomated(320, 1)"});

    // Refusing closes the dialog and puts the browser switches to SAVE.
    click(editor, 327);
    fake.clear();
    report(editor, 320, 1.0f);
    EXPECT_TRUE(shown(Pane::BrowseConfirmDialog));
    click(editor, 375);
    EXPECT_FALSE(shown(Pane::BrowseConfirmDialog));
    EXPECT_EQ(fake.callsOf("setParameterAutomated"),
              (Calls{"setParameterAutomated(320, 0)", "setParameterAutomated(319, 1)"}));
    // A BROWSE switch turned off does nothing.
    fake.clear();
    report(editor, 320, 0.0f);
    EXPECT_EQ(changes(fake), Calls{});
}

TEST_F(PresetActions, RenamingTakesTheNameOnReturnOnlyAndNeverToFactory)
{
    fake.groups = 2;
    report(editor, 310, 3.0f); // rename, right after the two groups and a separator
    EXPECT_TRUE(shown(Pane::RenamingBar));
    type(editor, 354, "Factory");
    EXPECT_FALSE(shown(Pane::RenamingBar));
    EXPECT_EQ(fake.count("renameGroupTag"), 0);
    report(editor, 311, 4.0f); // the sub-group menu's rename entry
    EXPECT_STREQ(editor.getNotice(), "");
    type(editor, 354, "bad.name");
    EXPECT_TRUE(shown(Pane::RenamingBar));
    // A refused name is told, not dropped unseen.
    EXPECT_NE(std::string(editor.getNotice()).find("letters"), std::string::npos);
    // A name left without Return (a click elsewhere) renames nothing: the bar waits for Return.
    type(editor, 354, "Leads", false);
    EXPECT_TRUE(shown(Pane::RenamingBar));
    EXPECT_EQ(fake.count("renameGroupTag"), 0);
    type(editor, 354, "Leads");
    EXPECT_EQ(fake.callsOf("renameGroupTag"), Calls{formatCall("renameGroupTag", 7, "Leads")});
    EXPECT_FALSE(shown(Pane::RenamingBar));
    // OK on the bar closes it and forgets the target without a rename.
    report(editor, 310, 3.0f);
    type(editor, 354, "Keys", false);
    click(editor, 376);
    EXPECT_FALSE(shown(Pane::RenamingBar));
    type(editor, 354, "Keys");
    EXPECT_EQ(fake.count("renameGroupTag"), 1);
}

// The delete dialogs name what they delete, under their question.
TEST_F(PresetActions, DeleteDialogsNameWhatTheyDelete)
{
    const auto nameLine = [&](Pane pane)
    {
        CViewContainer* dialog = editor.getPane(pane);
        for (int32_t i = 0; i < dialog->getNbViews(); ++i)
            if (auto* line = dynamic_cast<CTextEdit*>(dialog->getView(i)); line != nullptr)
                return line->getText();
        return std::string("(no line)");
    };
    fake.presets = 12;
    fake.selectedGroup = 1;
    fake.selectedSubGroup = 2;
    fake.selectedPreset = 3;
    report(editor, 312, 17.0f);
    ASSERT_TRUE(shown(Pane::DeletePresetDialog));
    EXPECT_EQ(nameLine(Pane::DeletePresetDialog), "Preset: P3");
    click(editor, 375);
    report(editor, 310, 4.0f);
    ASSERT_TRUE(shown(Pane::DeleteGroupDialog));
    EXPECT_EQ(nameLine(Pane::DeleteGroupDialog), "Your presets of G1");
    click(editor, 375);
    report(editor, 311, 5.0f);
    EXPECT_EQ(nameLine(Pane::DeleteGroupDialog), "Your presets of G1 / S1 2");
}

TEST_F(PresetActions, DeletingAGroupOrSubGroupWaitsForTheConfirmation)
{
    fake.selectedGroup = 1;
    fake.selectedSubGroup = 2;
    report(editor, 310, 4.0f);
    EXPECT_TRUE(shown(Pane::DeleteGroupDialog));
    EXPECT_EQ(fake.count("deleteGroup"), 0);
    click(editor, 376);
    report(editor, 311, 5.0f);
    click(editor, 376);
    report(editor, 311, 5.0f);
    click(editor, 326); // cancel forgets the request
    click(editor, 376);
    EXPECT_EQ(fake.callsOf("deleteGroup"),
              (Calls{formatCall("deleteGroup", 8, 1), formatCall("deleteGroup", 7, 2)}));
    EXPECT_EQ(fake.callsOf("toggleBrowserOption").size(), 0u);
    report(editor, 310, 11.0f); // "Use Factory"
    EXPECT_EQ(fake.callsOf("toggleBrowserOption"), Calls{formatCall("toggleBrowserOption", 1, 11)});
}

// The info panel's tag menus in SAVE mode with the bank list "A", "B".
class InfoPanel : public PresetActions
{
protected:
    void SetUp() override
    {
        fake.answers["getTagCount"] = 2;
        fake.parameters[319] = 1.0f;
        click(editor, 318); // the save button opens the browser in SAVE mode
        fake.clear();
    }
    CChoix* bankMenu() { return menuOf(362); }
    CControl* fieldOf(Pane pane, int32_t tag)
    {
        CViewContainer* in = editor.getPane(pane);
        for (int32_t i = 0; i < in->getNbViews(); ++i)
            if (auto* c = dynamic_cast<CControl*>(in->getView(i)); c && c->getTag() == tag)
                return c;
        return nullptr;
    }
    CChoix* menuOf(int32_t tag)
    {
        CChoix* found = nullptr;
        std::vector<CView*> views{editor.getPane(Pane::PresetBrowser)};
        while (!views.empty())
        {
            CView* v = views.back();
            views.pop_back();
            if (auto* menu = dynamic_cast<CChoix*>(v); menu && menu->getTag() == tag) found = menu;
            if (auto* c = dynamic_cast<CViewContainer*>(v))
                for (int32_t i = 0; i < c->getNbViews(); ++i) views.push_back(c->getView(i));
        }
        return found;
    }
};

TEST_F(InfoPanel, ANewBankTypedWithTheBrowserOpenBecomesTheEntryAfterTheBanks)
{
    ASSERT_NE(bankMenu(), nullptr);
    ASSERT_EQ(bankMenu()->getNbEntries(), 3); // two banks and " New Bank .."
    report(editor, 362, 1.0f);
    EXPECT_EQ(changes(fake), Calls{formatCall("setParameterAutomated", 355, 1.0f)});
    report(editor, 362, 2.0f);
    EXPECT_TRUE(shown(Pane::NamingBar));
    type(editor, 354, "Pads");
    EXPECT_EQ(fake.callsOf("setCurrentBank"), Calls{formatCall("setCurrentBank", 1, "Pads")});
    EXPECT_EQ(bankMenu()->getEntry(2)->getTitle(), " Pads");
    EXPECT_EQ(bankMenu()->getCurrentIndex(), 2);
    EXPECT_FALSE(shown(Pane::NamingBar));
}

// Each request for a new value starts from an empty field that says what it asks for.
TEST_F(InfoPanel, TheNamingBarOpensEmptyWithItsPrompt)
{
    report(editor, 362, 2.0f);
    ASSERT_TRUE(shown(Pane::NamingBar));
    auto* field = dynamic_cast<CTextEdit*>(fieldOf(Pane::NamingBar, 354));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getPrompt(), "New bank");
    field->setText("My Bank");
    editor.valueChanged(field);
    EXPECT_FALSE(shown(Pane::NamingBar));
    report(editor, 363, 2.0f);
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getPrompt(), "New author");
}

// A name typed in SAVE mode stays in the name field when the panel is refreshed (as the preset
// menus' export does), since it is the name the save takes.
TEST_F(InfoPanel, ATypedNameSurvivesARefreshOfThePanel)
{
    auto* field = dynamic_cast<CTextEdit*>(fieldOf(Pane::PresetBrowser, 361));
    ASSERT_NE(field, nullptr);
    field->setText("Night Acid");
    editor.valueChanged(field);
    EXPECT_EQ(fake.callsOf("setCurrentName"), Calls{formatCall("setCurrentName", 1, "Night Acid")});
    editor.refreshPresetMenus();
    editor.refreshPresetInfoPanel(-1);
    EXPECT_EQ(field->getText(), "Night Acid");
}

// A factory preset cannot be saved over: SAVE mode offers COPY TO USER beside REVERT, which keeps
// the sound that plays as a new user preset.
TEST_F(InfoPanel, SaveModeOnAFactoryPresetOffersCopyToUser)
{
    std::vector<CControl*> copyOrRevert, save;
    CViewContainer* pane = editor.getPane(Pane::PresetBrowser);
    for (int32_t i = 0; i < pane->getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(pane->getView(i)))
        {
            if (c->getTag() == 325) copyOrRevert.push_back(c);
            if (c->getTag() == 324) save.push_back(c);
        }
    ASSERT_EQ(copyOrRevert.size(), 2u); // REVERT and COPY TO USER
    EXPECT_TRUE(save.empty());
    std::sort(copyOrRevert.begin(), copyOrRevert.end(),
              [](CControl* a, CControl* b)
              { return a->getViewSize().left < b->getViewSize().left; });
    const auto press = [&](CControl* c)
    {
        c->setValue(1.0f);
        editor.valueChanged(c);
        c->setValue(0.0f);
        editor.valueChanged(c);
    };
    fake.answers["saveCurrentSoundAsNew"] = 1001;
    press(copyOrRevert[1]);
    EXPECT_EQ(fake.callsOf("saveCurrentSoundAsNew"), Calls{formatCall("saveCurrentSoundAsNew", 1)});
    EXPECT_EQ(fake.count("reselectCurrentPreset"), 0);
    EXPECT_STREQ(editor.getNotice(), "");
    press(copyOrRevert[0]);
    EXPECT_EQ(fake.count("reselectCurrentPreset"), 1);
    EXPECT_EQ(fake.count("saveCurrentSoundAsNew"), 1);
}

TEST_F(InfoPanel, ANewTagTypedWithTheBrowserClosedIsDropped)
{
    report(editor, 365, 2.0f); // type menu, new value
    click(editor, 327);        // the browser closes; the bar stays
    type(editor, 354, "Keys");
    EXPECT_EQ(fake.count("setCurrentType"), 0);
}

TEST_F(InfoPanel, CancellingTheNamingBarForgetsItsColumn)
{
    for (int32_t cancel : {326, 372, 375})
    {
        report(editor, 362, 2.0f); // asks for a new bank
        click(editor, cancel);
        EXPECT_FALSE(shown(Pane::NamingBar)) << cancel;
        report(editor, 363, 2.0f); // then for a new author
        type(editor, 354, "Me");
        EXPECT_EQ(fake.count("setCurrentBank"), 0) << cancel;
        EXPECT_EQ(fake.callsOf("setCurrentAuthor").back(), formatCall("setCurrentAuthor", 1, "Me"));
    }
}

TEST_F(InfoPanel, ApplyingInSaveModeStoresTheCurrentSound)
{
    fake.answers["saveCurrentSound"] = 1001;
    click(editor, 324);
    // Then the browser reloads its lists.
    const Calls done = changes(fake);
    EXPECT_EQ(
        Calls(done.begin(), done.begin() + std::min<size_t>(3, done.size())),
        (Calls{formatCall("setParameterAutomated", 316, 1.0f),
               formatCall("setParameterAutomated", 316, 0.0f), formatCall("saveCurrentSound", 1)}));
    EXPECT_STREQ(editor.getNotice(), "");
    fake.answers["saveCurrentSound"] = -1;
    click(editor, 324);
    EXPECT_NE(std::string(editor.getNotice()), "");
}
} // namespace

namespace
{
TEST_F(PresetActions, ClosingTheDialogsClosesEveryOtherPanelAtOnce)
{
    report(editor, 368, 5.0f); // about
    report(editor, 381, 1.0f); // help (closes the about panel first)
    EXPECT_FALSE(shown(Pane::AboutPanel));
    EXPECT_TRUE(shown(Pane::HelpPanel));
    report(editor, 368, 5.0f);
    report(editor, 368, 3.0f); // the MIDI panel, opened by the dispatch
    report(editor, 312, 9.0f); // delete preset (4 presets): closes the others first
    EXPECT_FALSE(shown(Pane::HelpPanel));
    EXPECT_FALSE(shown(Pane::AboutPanel));
    EXPECT_FALSE(shown(Pane::MidiPanel));
    EXPECT_TRUE(shown(Pane::DeletePresetDialog));
    report(editor, 381, 1.0f);
    EXPECT_FALSE(shown(Pane::DeletePresetDialog));
    // The help switch turned off closes the help panel.
    report(editor, 381, 0.0f);
    EXPECT_FALSE(shown(Pane::HelpPanel));

    // The MIDI panel opens over a naming bar and leaves it; closing the dialogs closes the bar
    // first, and then the panel.
    openNewBankBar();
    EXPECT_TRUE(shown(Pane::NamingBar));
    report(editor, 368, 3.0f);
    EXPECT_TRUE(shown(Pane::NamingBar));
    EXPECT_TRUE(shown(Pane::MidiPanel));
    editor.closeDialogs();
    EXPECT_FALSE(shown(Pane::NamingBar));
    editor.closeDialogs();
    EXPECT_FALSE(shown(Pane::MidiPanel));
}

// About (settings entry 5) and the MIDI panel (settings entry 3, or the plug-in's learn gesture)
// open over the dialog already open and leave it waiting: a confirmation still confirms once the
// panel is closed, and a name half typed into the naming bar is still there and still taken.
TEST_F(PresetActions, AboutAndTheMidiPanelLeaveTheDialogThatWaits)
{
    auto* nameField =
        dynamic_cast<CTextEdit*>(findTaggedControl(*editor.getPane(Pane::NamingBar), 354));
    ASSERT_NE(nameField, nullptr);
    for (const Opener& o : panelOpeners())
    {
        SCOPED_TRACE(o.what);
        // A delete waiting for its confirmation.
        fake.presets = 12;
        report(editor, 312, 17.0f);
        ASSERT_TRUE(shown(Pane::DeletePresetDialog));
        o.open();
        EXPECT_TRUE(shown(o.pane));
        EXPECT_TRUE(shown(Pane::DeletePresetDialog));
        click(editor, 372); // the panel's close button
        EXPECT_FALSE(shown(o.pane));
        EXPECT_TRUE(shown(Pane::DeletePresetDialog));
        fake.clear();
        click(editor, 376);
        EXPECT_EQ(fake.count("deletePreset"), 1);
        EXPECT_FALSE(shown(Pane::DeletePresetDialog));

        // A new bank's name half typed.
        openNewBankBar();
        ASSERT_TRUE(shown(Pane::NamingBar));
        nameField->takeFocus();
        nameField->setText("Night");
        o.open();
        EXPECT_TRUE(shown(o.pane));
        EXPECT_TRUE(shown(Pane::NamingBar));
        EXPECT_EQ(nameField->getText(), "Night");
        fake.clear();
        VstKeyCode returnKey;
        returnKey.virt = VKEY_RETURN;
        nameField->onKeyDown(returnKey);
        EXPECT_EQ(fake.callsOf("setCurrentBank"), Calls{formatCall("setCurrentBank", 1, "Night")});
        EXPECT_FALSE(shown(Pane::NamingBar));
        editor.closeDialogs();
        editor.closePresetBrowser();
        EXPECT_FALSE(shown(o.pane));
    }
}

// Help, about and the MIDI panel (from the settings menu or from the plug-in's learn gesture)
// open over the browser and leave it as it is; the browser opened again closes them.
// The browser's cancel button cancels a dialog only: with none open the browser stays.
TEST_F(PresetActions, PanelsOpenOverTheBrowserAndCancelLeavesIt)
{
    std::vector<Opener> openers = panelOpeners();
    openers.push_back({"help", [&] { report(editor, 381, 1.0f); }, Pane::HelpPanel});
    for (const auto& o : openers)
    {
        SCOPED_TRACE(o.what);
        editor.openPresetBrowser(1);
        ASSERT_TRUE(editor.isPresetBrowserOpen());
        o.open();
        EXPECT_TRUE(shown(o.pane));
        EXPECT_TRUE(editor.isPresetBrowserOpen());
        EXPECT_TRUE(shown(Pane::PresetBrowser));
        editor.openPresetBrowser(1);
        EXPECT_FALSE(shown(o.pane));
        EXPECT_TRUE(shown(Pane::PresetBrowser));
        click(editor, 326);
        EXPECT_TRUE(editor.isPresetBrowserOpen());
        EXPECT_TRUE(shown(Pane::PresetBrowser));
        editor.closePresetBrowser();
    }
}

TEST_F(PresetActions, TheCloseButtonAndTheConfirmationCloseTheMidiPanel)
{
    report(editor, 368, 3.0f);
    EXPECT_TRUE(shown(Pane::MidiPanel));
    EXPECT_EQ(fake.callsOf("setMidiLearnTarget"), Calls{formatCall("setMidiLearnTarget", -1)});
    click(editor, 376);
    EXPECT_FALSE(shown(Pane::MidiPanel));
    report(editor, 368, 3.0f);
    report(editor, 372, 1.0f); // acts on release only
    EXPECT_TRUE(shown(Pane::MidiPanel));
    report(editor, 372, 0.0f);
    EXPECT_FALSE(shown(Pane::MidiPanel));
    EXPECT_EQ(editor.isOverlayOpen(), 0);
}
} // namespace

namespace
{
// The top band's confirmations on a real preset manager: three user presets grouped by bank
// (Mine, Other) and by type, with Cold Lead (Mine, Lead) selected, and the browser open as after
// keeping a sound. The confirmation button (376) is YES on the dialogs and OK on the name bars.
class TopBandConfirmations : public ::testing::Test
{
protected:
    static constexpr PresetNumber kNumbers[] = {1000, 1001, 1002};
    struct Library
    {
        PresetManagerRig presets;
        OpenEditor<PresetManagerFonctions> rig;
        TavorSorrelEdit& editor = *rig.editor;
        CClassePreset& manager = *presets.manager;
        Library()
        {
            presets.addPreset({1000, "Warm Pad", "Mine", "Author", "Pad"});
            presets.addPreset({1001, "Cold Lead", "Mine", "Author", "Lead"});
            presets.addPreset({1002, "Deep Bass", "Other", "Author", "Bass"});
            manager.scanPresets();
            manager.setSortColumn(CClassePreset::kGroupLevel, 0);    // bank
            manager.setSortColumn(CClassePreset::kSubGroupLevel, 3); // type
            manager.selectByNumber(1001);
            rig.fake.setManager(&manager);
            editor.openPresetBrowser(1);
            rig.fake.clear();
        }
        bool shown(Pane pane) { return rig.frame->isChild(editor.getPane(pane)); }
        // The bytes of each preset's information and data files, one after the other.
        std::map<PresetNumber, std::string> files() const
        {
            std::map<PresetNumber, std::string> all;
            for (PresetNumber n : kNumbers)
                for (const char* extension : {".inf", ".prt"})
                {
                    const std::string name = CClassePreset::slotFileName(n, extension);
                    all[n] += presets.exists(name) ? presets.read(name) : "(gone)";
                }
            return all;
        }
        // What became of each preset since `before`: "kept" (both files as they were), "deleted"
        // (the information file a tombstone, the data file gone) or "changed".
        std::map<PresetNumber, std::string> fates(const std::map<PresetNumber, std::string>& before)
        {
            std::map<PresetNumber, std::string> fate;
            for (const auto& [n, bytes] : files())
                fate[n] =
                    bytes == before.at(n)
                        ? "kept"
                        : (bytes == std::string(CClassePreset::kTombstone) + "(gone)" ? "deleted"
                                                                                      : "changed");
            return fate;
        }
        // The line under a delete dialog's question.
        std::string nameLine(Pane pane)
        {
            CViewContainer* dialog = editor.getPane(pane);
            for (int32_t i = 0; i < dialog->getNbViews(); ++i)
                if (auto* line = dynamic_cast<CTextEdit*>(dialog->getView(i)))
                    return line->getText();
            return "(no line)";
        }
    };
    struct Step
    {
        const char* what;
        std::function<void(Library&)> act;
    };
    // The steps of a case (up to the first that fails fatally), then YES on the confirmation.
    static void stepsThenYes(Library& l, const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
        {
            s.act(l);
            if (HasFatalFailure()) return;
        }
        click(l.editor, 376);
    }
    // The steps of a case, as its failures name it.
    static std::string describe(const std::vector<Step>& steps)
    {
        std::string what;
        for (const Step& s : steps) what += std::string(what.empty() ? "" : ", ") + s.what;
        return what;
    }
    // A delete chosen from a top band menu, waiting for its confirmation, which names what it
    // deletes. The action entries follow the menu's presets, groups or sub-groups.
    static Step waitForDelete(const char* what, int32_t menu, int32_t action, Pane dialog,
                              const char* named)
    {
        return {what, [=](Library& l)
                {
                    CClassePreset& m = l.manager;
                    constexpr int32_t kGroup = CClassePreset::kGroupLevel;
                    constexpr int32_t kSubGroup = CClassePreset::kSubGroupLevel;
                    const int32_t entries =
                        menu == 312
                            ? m.getGroupPresetCount(kSubGroup, m.getSelectedGroup(kSubGroup),
                                                    m.getSelectedGroup(kGroup))
                            : m.getGroupCount(menu == 310 ? kGroup : kSubGroup, -1);
                    report(l.editor, menu, static_cast<float>(entries + action));
                    ASSERT_TRUE(l.shown(dialog));
                    EXPECT_EQ(l.nameLine(dialog), named);
                }};
    }
    // The top band's three deletes with Cold Lead (Mine, Lead) selected.
    const Step deletePreset = waitForDelete("Delete Preset", 312, TavorSorrelEdit::kPresetDelete,
                                            Pane::DeletePresetDialog, "Preset: Cold Lead");
    const Step deleteGroup = waitForDelete("GROUP: Delete", 310, TavorSorrelEdit::kGroupDelete,
                                           Pane::DeleteGroupDialog, "Your presets of Mine");
    const Step deleteSubGroup =
        waitForDelete("SUB-GROUP: Delete", 311, TavorSorrelEdit::kSubGroupDelete,
                      Pane::DeleteGroupDialog, "Your presets of Mine / Lead");
    // The renaming bar of the group (menu 310) or sub-group (311) menu, a name typed into it.
    static Step renameFrom(const char* what, int32_t menu, int32_t level)
    {
        return {what, [=](Library& l)
                {
                    const int32_t rename = menu == 310 ? TavorSorrelEdit::kGroupRename
                                                       : TavorSorrelEdit::kSubGroupRename;
                    report(l.editor, menu,
                           static_cast<float>(l.manager.getGroupCount(level, -1) + rename));
                    ASSERT_TRUE(l.shown(Pane::RenamingBar));
                    type(l.editor, 354, "Late Sets", false); // typed; then OK is clicked
                }};
    }
    // About or the MIDI panel opened over what is open, and closed again.
    static Step openAndClose(const char* what, std::function<void(TavorSorrelEdit&)> open,
                             Pane panel)
    {
        return {what, [=](Library& l)
                {
                    open(l.editor);
                    ASSERT_TRUE(l.shown(panel));
                    click(l.editor, 372); // the panel's close button
                    ASSERT_FALSE(l.shown(panel));
                }};
    }
};

// The confirmation button carries out only a confirmation the musician sees and answers: a name
// bar opened over a waiting delete or browse confirmation answers it NO first, a confirmation
// opened over the bars closes them, and OK pressed for a name deletes nothing, then or later. YES
// on the confirmation itself deletes what it names, also after about or the MIDI panel opened
// over it and closed.
TEST_F(TopBandConfirmations, OnlyYesOnTheConfirmationDeletesAndExactlyWhatItNames)
{
    const Step browse = {"BROWSE with the sound modified", [](Library& l)
                         {
                             l.rig.fake.answers["isPresetModified"] = 1;
                             click(l.editor, 461);
                             ASSERT_TRUE(l.shown(Pane::BrowseConfirmDialog));
                         }};
    const Step renameGroup = renameFrom("GROUP: Rename ...", 310, CClassePreset::kGroupLevel);
    const Step renameSubGroup =
        renameFrom("SUB-GROUP: Rename ...", 311, CClassePreset::kSubGroupLevel);
    const Step newBank = {"BANK: New Bank ..", [](Library& l)
                          {
                              report(l.editor, 362, 0.0f); // browse mode: the only entry
                              ASSERT_TRUE(l.shown(Pane::NamingBar));
                          }};
    const Step about = openAndClose(
        "about", [](TavorSorrelEdit& e) { report(e, 368, 5.0f); }, Pane::AboutPanel);
    const Step midiPanel = openAndClose(
        "MIDI panel", [](TavorSorrelEdit& e) { report(e, 368, 3.0f); }, Pane::MidiPanel);
    const Step learn = openAndClose(
        "learn gesture", [](TavorSorrelEdit& e) { e.showMidiAssignPanel(1, 7); }, Pane::MidiPanel);
    struct Case
    {
        std::vector<Step> steps; // then 376 is released
        std::vector<PresetNumber> deleted;
    };
    const Case cases[] = {
        {{deletePreset, renameGroup}, {}},
        {{deletePreset, renameSubGroup}, {}},
        {{deletePreset, newBank}, {}},
        {{deleteGroup, renameGroup}, {}},
        {{deleteGroup, renameSubGroup}, {}},
        {{deleteSubGroup, renameGroup}, {}},
        {{deleteSubGroup, renameSubGroup}, {}},
        {{browse, renameGroup}, {}},
        {{browse, newBank}, {}},
        // Both bars open, then a delete: the confirmation waits alone, and YES deletes.
        {{renameGroup, newBank, deletePreset}, {1001}},
        {{deletePreset}, {1001}},
        {{deletePreset, about}, {1001}},
        {{deletePreset, midiPanel}, {1001}},
        {{deletePreset, learn}, {1001}},
        {{deleteGroup, learn}, {1000, 1001}},
        {{deleteSubGroup, about}, {1001}},
    };
    const Pane confirmations[] = {Pane::DeletePresetDialog, Pane::DeleteGroupDialog,
                                  Pane::BrowseConfirmDialog};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(describe(c.steps));
        Library l;
        const std::map<PresetNumber, std::string> before = l.files();
        for (const Step& s : c.steps)
        {
            s.act(l);
            if (HasFatalFailure()) return;
            // A confirmation never waits beneath or above a name bar, whose OK would answer it.
            const bool waits = std::any_of(std::begin(confirmations), std::end(confirmations),
                                           [&](Pane p) { return l.shown(p); });
            EXPECT_FALSE(waits && (l.shown(Pane::NamingBar) || l.shown(Pane::RenamingBar)))
                << "after " << s.what;
        }
        click(l.editor, 376);
        std::map<PresetNumber, std::string> expected;
        for (PresetNumber n : kNumbers)
            expected[n] =
                std::count(c.deleted.begin(), c.deleted.end(), n) == 0 ? "kept" : "deleted";
        EXPECT_EQ(l.fates(before), expected);
        for (PresetNumber n : kNumbers)
            EXPECT_EQ(l.manager.catalogue().count(n) == 1 ? "kept" : "deleted", expected[n])
                << "the catalogue of " << n;
        for (Pane p : confirmations) EXPECT_FALSE(l.shown(p));
        // Nothing is left waiting for a later OK, and a browse that was asked is refused.
        report(l.editor, 310,
               static_cast<float>(l.manager.getGroupCount(CClassePreset::kGroupLevel, -1) +
                                  TavorSorrelEdit::kGroupRename));
        click(l.editor, 376);
        EXPECT_EQ(l.fates(before), expected);
        const auto switches = l.rig.fake.callsOf("setParameterAutomated");
        EXPECT_EQ(std::count(switches.begin(), switches.end(),
                             formatCall("setParameterAutomated", 320, 1.0f)),
                  0);
    }
}
} // namespace

namespace
{
// The selection moved while a delete confirmation waits, by the roads a musician and a host
// take: YES deletes what the dialog named, wherever the selection went, and the preset that plays
// then stays; what is gone meanwhile is deleted by nobody, and a notice says so. Cold Lead (Mine,
// Lead) is selected; the list runs Cold Lead, Warm Pad (Mine, Pad), Deep Bass (Other, Bass).
TEST_F(TopBandConfirmations, YesDeletesWhatTheDialogNamedWhereverTheSelectionWent)
{
    // The plug-in side loading a preset, as it does for a program change or Preset Down, and
    // telling the editor.
    const auto pluginLoads = [](Library& l, PresetNumber number)
    {
        l.manager.selectByNumber(number);
        l.manager.loadPreset(number);
        l.editor.refreshPresetMenus();
    };
    const Step downKey = {"the Down key", [=](Library& l)
                          {
                              click(l.editor, 327); // over the band, not the browser's list
                              l.rig.fake.clear();
                              VstKeyCode down;
                              down.virt = VKEY_DOWN;
                              l.editor.onKeyDown(down);
                              ASSERT_EQ(l.rig.fake.callsOf("setParameterAutomated").size(), 2u);
                              pluginLoads(l, 1000);
                          }};
    const Step programChange = {"a program change with bank select",
                                [=](Library& l) { pluginLoads(l, 1002); }};
    // The PRESET menu's sub-menu of sub-group Pad of the selected group; GROUP's of Other / Bass.
    const Step presetEntry = {"PRESET: Pad / Warm Pad",
                              [](Library& l) { report(l.editor, 509, 0.0f); }};
    const Step groupEntry = {"GROUP: Other / Bass / Deep Bass",
                             [](Library& l) { report(l.editor, 3 * 508, 0.0f); }};
    // Cold Lead deleted meanwhile (another instance, the browser): sub-group Lead is gone too.
    const Step goneMeanwhile = {"Cold Lead deleted meanwhile", [](Library& l)
                                {
                                    l.manager.deletePreset(0, 0, 0);
                                    l.editor.refreshPresetMenus();
                                }};
    struct Case
    {
        std::vector<Step> steps; // then 376 is released
        std::vector<PresetNumber> deleted;
        PresetNumber current; // what plays after YES; -1: not judged
        bool notice;
    };
    const Case cases[] = {
        {{deletePreset, downKey}, {1001}, 1000, false},
        {{deletePreset, presetEntry}, {1001}, 1000, false},
        {{deletePreset, groupEntry}, {1001}, 1002, false},
        {{deletePreset, programChange}, {1001}, 1002, false},
        {{deleteGroup, groupEntry}, {1000, 1001}, -1, false},
        {{deleteGroup, programChange}, {1000, 1001}, -1, false},
        {{deleteGroup, downKey}, {1000, 1001}, -1, false},
        {{deleteSubGroup, downKey}, {1001}, -1, false},
        {{deleteSubGroup, presetEntry}, {1001}, -1, false},
        {{deleteSubGroup, programChange}, {1001}, -1, false},
        {{deleteSubGroup, groupEntry}, {1001}, -1, false},
        {{deletePreset, goneMeanwhile}, {1001}, -1, true},
        {{deleteSubGroup, goneMeanwhile}, {1001}, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(describe(c.steps));
        Library l;
        const std::map<PresetNumber, std::string> before = l.files();
        stepsThenYes(l, c.steps);
        if (HasFatalFailure()) return;
        std::map<PresetNumber, std::string> expected;
        for (PresetNumber n : kNumbers)
            expected[n] =
                std::count(c.deleted.begin(), c.deleted.end(), n) == 0 ? "kept" : "deleted";
        EXPECT_EQ(l.fates(before), expected);
        for (PresetNumber n : kNumbers)
            EXPECT_EQ(l.manager.catalogue().count(n) == 1 ? "kept" : "deleted", expected[n])
                << "the catalogue of " << n;
        EXPECT_FALSE(l.shown(Pane::DeletePresetDialog) || l.shown(Pane::DeleteGroupDialog));
        if (c.current >= 0)
        {
            EXPECT_EQ(l.manager.getPresetNumberAt(l.manager.getSelectedGroup(7),
                                                  l.manager.getSelectedGroup(8),
                                                  l.manager.getSelectedIndex()),
                      c.current);
        }
        EXPECT_EQ(std::string(l.editor.getNotice()).find("nothing was deleted") !=
                      std::string::npos,
                  c.notice)
            << l.editor.getNotice();
    }
}

// Another instance over the same preset folder deletes Cold Lead (1001) while this one's
// confirmation waits, and its copy of Deep Bass takes the freed number: YES deletes nothing of
// that copy, whether this instance has heard of the change yet or not, and the band says that
// nothing was deleted. A group delete takes what its group holds by then.
TEST_F(TopBandConfirmations, YesDeletesNothingThatTookTheNamedPresetsNumberMeanwhile)
{
    const Step reused = {"another instance deletes Cold Lead and copies Deep Bass", [](Library& l) {
                             ASSERT_EQ(anotherInstanceReusesANumber(l.presets.dir(), 1001, 1002),
                                       1001);
                         }};
    const Step heard = {"this instance hears of it", [](Library& l)
                        {
                            l.manager.rescan();
                            l.editor.refreshPresetMenus();
                        }};
    struct Case
    {
        std::vector<Step> steps; // then 376 is released
        std::map<PresetNumber, std::string> fates;
        bool notice;
    };
    const std::map<PresetNumber, std::string> noneDeleted = {
        {1000, "kept"}, {1001, "changed"}, {1002, "kept"}};
    const Case cases[] = {
        {{deletePreset, reused}, noneDeleted, true},
        {{deletePreset, reused, heard}, noneDeleted, true},
        {{deleteSubGroup, reused}, noneDeleted, true},
        {{deleteSubGroup, reused, heard}, noneDeleted, true},
        {{deleteGroup, reused}, {{1000, "deleted"}, {1001, "changed"}, {1002, "kept"}}, false},
        {{deleteGroup, reused, heard},
         {{1000, "deleted"}, {1001, "changed"}, {1002, "kept"}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(describe(c.steps));
        Library l;
        const std::map<PresetNumber, std::string> before = l.files();
        stepsThenYes(l, c.steps);
        if (HasFatalFailure()) return;
        EXPECT_EQ(l.fates(before), c.fates);
        EXPECT_NE(l.presets.read("preset1001.inf").find("!NOM_PRESET#Deep Bass copy#"),
                  std::string::npos)
            << l.presets.read("preset1001.inf");
        EXPECT_FALSE(l.shown(Pane::DeletePresetDialog) || l.shown(Pane::DeleteGroupDialog));
        EXPECT_EQ(std::string(l.editor.getNotice()).find("nothing was deleted") !=
                      std::string::npos,
                  c.notice)
            << l.editor.getNotice();
    }
}

// The two name bars are one picture in one place: Return in the field in view acts only for the
// request that field was opened for, and a rename entry chosen over an open renaming bar makes the
// bar ask for its own group.
TEST_F(TopBandConfirmations, ReturnActsOnlyThroughTheBarInView)
{
    const auto typeInto = [](Library& l, Pane bar, const char* text)
    {
        auto* field = dynamic_cast<CTextEdit*>(findTaggedControl(*l.editor.getPane(bar), 354));
        ASSERT_NE(field, nullptr);
        field->takeFocus();
        field->setText(text);
        VstKeyCode returnKey;
        returnKey.virt = VKEY_RETURN;
        field->onKeyDown(returnKey);
    };
    const auto renameEntry = [](Library& l, int32_t menu)
    {
        const int32_t level =
            menu == 310 ? CClassePreset::kGroupLevel : CClassePreset::kSubGroupLevel;
        const int32_t rename =
            menu == 310 ? TavorSorrelEdit::kGroupRename : TavorSorrelEdit::kSubGroupRename;
        report(l.editor, menu, static_cast<float>(l.manager.getGroupCount(level, -1) + rename));
    };
    struct Case
    {
        const char* what;
        std::vector<int32_t> renameMenus; // rename entries chosen in this order
        bool newBank;                     // then BANK: New Bank .. (the naming bar)
        Pane typedInto;
        const char* prompt;    // the renaming bar's, before the name is typed
        Calls renamed;         // the group renames asked of the plug-in side
        const char* bankType;  // bank and type of Cold Lead after Return
        const char* bankEntry; // the BANK menu's last entry after Return
    };
    const Case cases[] = {
        {"GROUP: Rename, BANK: New Bank, Return in the naming bar",
         {310},
         true,
         Pane::NamingBar,
         "Group name",
         {},
         "Mine / Lead",
         " BarA"},
        {"SUB-GROUP: Rename over GROUP: Rename",
         {310, 311},
         false,
         Pane::RenamingBar,
         "Sub-group name",
         {formatCall("renameGroupTag", 7, "BarA")},
         "Mine / BarA",
         " New Bank .."},
        {"GROUP: Rename over SUB-GROUP: Rename",
         {311, 310},
         false,
         Pane::RenamingBar,
         "Group name",
         {formatCall("renameGroupTag", 8, "BarA")},
         "BarA / Lead",
         " New Bank .."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Library l;
        l.manager.loadPreset(1001); // as it plays: a rename starts from its tags
        for (int32_t menu : c.renameMenus) renameEntry(l, menu);
        ASSERT_TRUE(l.shown(Pane::RenamingBar));
        auto* renamingField =
            dynamic_cast<CTextEdit*>(findTaggedControl(*l.editor.getPane(Pane::RenamingBar), 354));
        ASSERT_NE(renamingField, nullptr);
        EXPECT_EQ(renamingField->getPrompt(), c.prompt);
        if (c.newBank)
        {
            report(l.editor, 362, 0.0f); // browse mode: the only entry asks for a new bank
            ASSERT_TRUE(l.shown(Pane::NamingBar));
        }
        typeInto(l, c.typedInto, "BarA");
        if (HasFatalFailure()) return;
        EXPECT_EQ(l.rig.fake.callsOf("renameGroupTag"), c.renamed);
        const PresetInfo& coldLead = l.manager.catalogue().at(1001);
        EXPECT_EQ(std::string(coldLead.bank) + " / " + coldLead.type, c.bankType);
        auto* bankMenu =
            dynamic_cast<CChoix*>(findTaggedControl(*l.editor.getPane(Pane::PresetBrowser), 362));
        ASSERT_NE(bankMenu, nullptr);
        const CMenuItem* last = bankMenu->getEntry(bankMenu->getNbEntries() - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getTitle(), c.bankEntry);
        // The naming bar closed with its answer; a renaming bar beneath it still asks.
        EXPECT_FALSE(l.shown(Pane::NamingBar));
        EXPECT_EQ(l.shown(Pane::RenamingBar), c.newBank);
    }
}

// A delete chosen while a browse confirmation waits answers it NO: the switches go back to SAVE
// as the refusal sets them, and the delete then waits alone.
TEST_F(TopBandConfirmations, ADeleteOverAWaitingBrowseRefusesIt)
{
    Library l;
    l.rig.fake.answers["isPresetModified"] = 1;
    click(l.editor, 461);
    ASSERT_TRUE(l.shown(Pane::BrowseConfirmDialog));
    l.rig.fake.clear();
    const int32_t presets = l.manager.getGroupPresetCount(7, l.manager.getSelectedGroup(7),
                                                          l.manager.getSelectedGroup(8));
    report(l.editor, 312, static_cast<float>(presets + TavorSorrelEdit::kPresetDelete));
    EXPECT_FALSE(l.shown(Pane::BrowseConfirmDialog));
    EXPECT_TRUE(l.shown(Pane::DeletePresetDialog));
    EXPECT_EQ(l.rig.fake.callsOf("setParameterAutomated"),
              (Calls{formatCall("setParameterAutomated", 320, 0.0f),
                     formatCall("setParameterAutomated", 319, 1.0f)}));
}
} // namespace
