// The control dispatch of the editor window: a control reports a change and the window turns it
// into calls on the plug-in side, in order, or into editor actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controls/CChoix.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CTextEdit.h"
#include "platform/FileDialog.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/gui/ControlReports.h"
#include "support/gui/GridCatalogue.h"
#include "support/gui/PressCountingView.h"

namespace
{

// An entry of a sub-menu that belongs to the menu of `owner`.
void chooseInSubMenu(TavorSorrelEdit& editor, int32_t subTag, int32_t owner, int32_t entry)
{
    auto* menu = new CChoix(CRect(), &editor, subTag, nullptr, nullptr, nullptr, 0, 0, nullptr);
    menu->setTargetTag(owner);
    for (int32_t i = 0; i <= entry; ++i) menu->addItem("x", 1);
    menu->setValue(static_cast<float>(entry));
    editor.valueChanged(menu);
    menu->forget();
}

void type(TavorSorrelEdit& editor, int32_t tag, const std::string& text)
{
    auto* field = new CTextEdit(CRect(0, 0, 10, 10), &editor, tag);
    field->setMaxLength(600);
    field->setText(text.c_str());
    editor.valueChanged(field);
    field->forget();
}

class Dispatch : public ::testing::Test
{
protected:
    OpenEditor<RecordingFonctions> rig;
    RecordingFonctions& fake = rig.fake;
    TavorSorrelEdit& editor = *rig.editor;
    void SetUp() override { fake.clear(); }
};

struct RoutingCase
{
    int32_t subMenu;
    int32_t owner;
    int32_t entry;
    float code;
};

TEST_F(Dispatch, RoutingSubMenuEntriesSendTheirCodeUnderTheOwningMenu)
{
    const RoutingCase cases[] = {
        {464, 238, 15, 19.0f},                      // "Osc 2"
        {467, 245, 23, 57.0f},                      // "GBL Pitc"
        {467, 250, 23, 57.0f}, {465, 236, 7, 6.0f}, // "Env FLT3"
        {471, 258, 11, 71.0f},                      // "RingMod Depth", the last entry
    };
    for (const RoutingCase& c : cases)
    {
        fake.clear();
        chooseInSubMenu(editor, c.subMenu, c.owner, c.entry);
        EXPECT_EQ(changes(fake), Calls{formatCall("setParameterAutomated", c.owner, c.code)})
            << c.subMenu << "/" << c.entry;
    }
    // Separators and entries beyond the menu send nothing; "None" on the top level sends 0.
    fake.clear();
    chooseInSubMenu(editor, 464, 238, 9);
    chooseInSubMenu(editor, 466, 238, 10);
    EXPECT_EQ(changes(fake), Calls{});
    report(editor, 238, 0.0f);
    EXPECT_EQ(changes(fake), Calls{formatCall("setParameterAutomated", 238, 0.0f)});
}

TEST_F(Dispatch, LineCopiesRunWithTheDeferredFlagClearedAndPutItBack)
{
    const int32_t ids[3][2] = {{456, 458}, {454, 459}, {455, 457}};
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t entry = 0; entry < 2; ++entry)
        {
            fake.clear();
            report(editor, 451 + line, static_cast<float>(entry));
            EXPECT_EQ(changes(fake), (Calls{formatCall("setDeferredUpdates", 0),
                                            formatCall("setParameter", ids[line][entry], 0.0f),
                                            formatCall("setDeferredUpdates", 1)}));
        }
    fake.clear();
    report(editor, 451, 2.0f);
    EXPECT_EQ(changes(fake), Calls{});
}

TEST_F(Dispatch, SettingsEntriesToggleOrSetTheirOptionAndRestTheFlag)
{
    struct Case
    {
        int32_t menu, entry, id;
        float before, sent;
    };
    const Case cases[] = {
        {369, 2, 294, 0.0f, 1.0f}, {369, 13, 297, 1.0f, 0.0f}, {369, 14, 298, 0.3f, 1.0f},
        {370, 0, 302, 0.7f, 0.0f}, {370, 2, 296, 0.0f, 1.0f},  {370, 4, 299, 0.0f, 1.0f},
        {370, 5, 301, 0.0f, 1.0f}, {370, 6, 300, 1.0f, 0.0f},  {369, 6, 293, 2.0f, 0.0f},
        {369, 8, 293, 0.0f, 2.0f}, {369, 11, 306, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        fake.parameters[c.id] = c.before;
        fake.clear();
        report(editor, c.menu, static_cast<float>(c.entry));
        EXPECT_EQ(changes(fake), (Calls{formatCall("setDeferredUpdates", 0),
                                        formatCall("setParameter", c.id, c.sent),
                                        formatCall("setDeferredUpdates", 1)}))
            << c.menu << "/" << c.entry;
    }
    fake.clear();
    report(editor, 369, 0.0f);
    report(editor, 369, 1.0f); // a separator
    report(editor, 368, 2.0f);
    EXPECT_EQ(changes(fake), Calls{formatCall("copyPresetToInitSettings", 1)});
}

TEST_F(Dispatch, AnotherGuiSizeShowsTheRelaunchNoticeOnce)
{
    CViewContainer* notice = editor.getPane(TavorSorrelEdit::Pane::RelaunchNotice);
    ASSERT_NE(notice, nullptr);
    report(editor, 371, 1.0f);
    EXPECT_EQ(changes(fake), (Calls{formatCall("setDeferredUpdates", 0),
                                    formatCall("setParameterAutomated", 291, 1.0f),
                                    formatCall("setDeferredUpdates", 1)}));
    EXPECT_TRUE(rig.frame->isChild(notice));
    fake.parameters[291] = 1.0f;
    fake.clear();
    report(editor, 371, 0.0f);
    EXPECT_EQ(fake.count("setParameterAutomated"), 1);
    EXPECT_TRUE(rig.frame->isChild(notice));
    // The same size again shows nothing new.
    report(editor, 371, 1.0f);
    EXPECT_TRUE(rig.frame->isChild(notice));
}

TEST_F(Dispatch, ANoticeLetsThePressReachTheControlBeneathAndOnlyTheFolderErrorStays)
{
    struct NoViewer : platform::DocumentOpener
    {
        int32_t open(const char*) override { return -1; }
    } noViewer;
    editor.setDocumentOpener(&noViewer);
    // Each notice that lies over controls, shown the way the window shows it. The preset-folder
    // error stays until the window closes; the others go with the press.
    const struct
    {
        const char* what;
        std::function<void()> show;
        bool stays;
    } notices[] = {
        {"the relaunch notice", [&] { report(editor, 371, 1.0f); }, false},
        {"a notice across the top band", [&] { report(editor, 382, 1.0f); }, false},
        {"the preset-folder error", [&] { editor.showPresetFolderError(); }, true},
    };
    for (const auto& n : notices)
    {
        SCOPED_TRACE(n.what);
        // A control under the whole window, so under the notice too.
        auto* control = new PressCountingView(CRect(0, 0, editor.getWidth(), editor.getHeight()));
        rig.frame->addView(control);
        n.show();
        CView* notice = rig.frame->getView(rig.frame->getNbViews() - 1);
        ASSERT_NE(notice, control) << "no notice shown";
        CPoint at = notice->getViewSize().getCenter();
        for (int press = 1; press <= 2; ++press)
        {
            rig.frame->onMouseDown(at, CButtonState(kLButton));
            rig.frame->onMouseUp(at, CButtonState(kLButton));
            EXPECT_EQ(control->presses, press);
        }
        EXPECT_EQ(rig.frame->isChild(notice), n.stays);
        EXPECT_STREQ(editor.getNotice(), "");
        // Hover pop-ups, the page tabs and the click-away of panes work beneath every notice,
        // the one that stays included.
        EXPECT_EQ(editor.isOverlayOpen(), 0);
        rig.frame->removeView(control);
    }
    editor.setDocumentOpener(nullptr);
}

TEST_F(Dispatch, ChordTextIsSentOnlyWhenItParses)
{
    type(editor, 266, "0, 4, 7");
    EXPECT_EQ(changes(fake), Calls{formatCall("setParameterAutomated", 266, 0.0f)});
    char chord[PresetMemory::kChordTextBytes] = {};
    editor.getChordSequenceText(chord);
    EXPECT_STREQ(chord, "047");
    fake.clear();
    type(editor, 266, "4 15");
    EXPECT_EQ(changes(fake), Calls{});
    editor.getChordSequenceText(chord);
    EXPECT_STREQ(chord, "4");
}

TEST(ChordSequence, ParsesNumbersUpToTwelveWithinTheLimit)
{
    struct Case
    {
        const char* text;
        int32_t limit;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"0 4 7 12", 32, true, "047c"}, {"0,4, 7", 32, true, "047"}, {"13", 32, false, ""},
        {"1 2 3", 2, false, "12"},      {"", 32, false, ""},         {"10-11", 32, true, "ab"},
        {"  ,-5", 32, true, "5"},       {"123", 32, false, ""},      {"4 x", 32, false, "4"},
        {"012", 32, false, ""},
    };
    for (const Case& c : cases)
    {
        char out[40] = "garbage";
        EXPECT_EQ(TavorSorrelEdit::parseChordSequence(c.text, out, c.limit), c.ok) << c.text;
        EXPECT_STREQ(out, c.out) << c.text;
    }
}

TEST(TuningText, IsAReferenceFrequencyOrNone)
{
    struct Case
    {
        std::string text;
        bool ok;
        float offset;
    };
    const Case cases[] = {
        {"442", true, -2.0f},
        {"442.5", true, -2.5f},
        {"None", true, 0.0f},
        {"440", true, 0.0f},
        {"44a", false, 0.0f},
        {std::string(33, '4'), false, 0},
        {std::string(32, '4'), false, 0.0f},
        {".", false, 0.0f},
        {"4.4.2", false, 0.0f},
        {"", false, 0.0f},
        {"-2", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        float offset = 123.0f;
        EXPECT_EQ(TavorSorrelEdit::parseTuningText(c.text.c_str(), &offset), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_FLOAT_EQ(offset, c.offset) << c.text;
        }
    }
}

TEST(ControllerText, IsNoneOrANumberFromMinusOneTo127)
{
    struct Case
    {
        std::string text;
        bool ok;
        int32_t number;
    };
    const Case cases[] = {
        {"None", true, -1},
        {"127", true, 127},
        {"0", true, 0},
        {"-1", true, -1},
        {"0127", true, 127},
        {"128", false, 0}, // channel aftertouch and pitch bend are learned by moving them
        {"129", false, 0},
        {"130", false, 0},
        {"-2", false, 0},
        {"-", false, 0},
        {"1-2", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {std::string(64, '1'), false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        int32_t n = 1000;
        EXPECT_EQ(TavorSorrelEdit::parseControllerText(c.text.c_str(), &n), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(n, c.number) << c.text;
        }
    }
}

TEST_F(Dispatch, TextFieldsSendWhatTheyParse)
{
    type(editor, 282, "442.5");
    type(editor, 282, "None");
    type(editor, 282, "44a");
    type(editor, 388, "None");
    type(editor, 388, "127");
    type(editor, 388, "130");
    // A text longer than the scratch buffer is refused, not cut.
    type(editor, 282, std::string(520, '4'));
    EXPECT_EQ(changes(fake), (Calls{formatCall("setParameterAutomated", 282, -2.5f),
                                    formatCall("setParameterAutomated", 282, 0.0f),
                                    formatCall("setParameterAutomated", 388, -1.0f),
                                    formatCall("setParameterAutomated", 388, 127.0f)}));
}

TEST(ValidName, IsTheEditorsRuleForNamesAndTags)
{
    struct Case
    {
        std::string text;
        int32_t capacity;
        bool ok;
    };
    const Case cases[] = {
        {"Bass & Pads (2)", 64, true},
        {"a+b-c/d_e", 64, true},
        {std::string(63, 'x'), 64, true},
        {std::string(64, 'x'), 64, false},
        {"", 64, false},
        {"it's", 64, false},
        {"a.b", 64, false},
        {"abc", 3, false},
        {"ab", 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavorSorrelEdit::isValidName(c.text.c_str(), c.capacity), c.ok) << c.text;
    EXPECT_FALSE(TavorSorrelEdit::isValidName(nullptr, 64));
}

TEST_F(Dispatch, KickActionsActOnTheirEdgeOnly)
{
    // The MIDI export button acts on release: its press does nothing.
    struct NoChooser : platform::FileDialogProvider
    {
        int runs = 0;
        int32_t run(char*, size_t, int32_t, const char*, const char*) override
        {
            ++runs;
            return 0;
        }
    } chooser;
    editor.setFileDialogProvider(&chooser);
    report(editor, 489, 1.0f);
    EXPECT_EQ(chooser.runs, 0);
    report(editor, 489, 0.0f);
    EXPECT_EQ(chooser.runs, 1);
    // The factory indicator does nothing but the common steps.
    fake.clear();
    report(editor, 316, 1.0f);
    EXPECT_EQ(changes(fake), Calls{});
    editor.setFileDialogProvider(nullptr);
}

TEST_F(Dispatch, LearnMenusArmTheLearnableIndexOfTheirEntry)
{
    chooseInSubMenu(editor, 476, 391, 29); // the second "56" of the oscillator list
    chooseInSubMenu(editor, 481, 391, 23);
    EXPECT_EQ(fake.callsOf("setMidiLearnTarget"),
              (Calls{formatCall("setMidiLearnTarget", 56), formatCall("setMidiLearnTarget", 150)}));
    // The top level of the parameter menu arms learn only for a learnable parameter: its
    // sub-menu titles are none.
    fake.clear();
    auto* top = new CChoix(CRect(), &editor, 391, nullptr, nullptr, nullptr, 0, 0, nullptr);
    for (int32_t i = 0; i < 6; ++i)
    {
        auto* sub = new CChoix(CRect(), &editor, 476 + i, nullptr, nullptr, nullptr, 0, 0, nullptr);
        top->addSubMenu(sub, "Sub");
        sub->forget();
    }
    top->setValue(2.0f);
    fake.answers["getLearnableIndex"] = 2;
    editor.valueChanged(top);
    top->forget();
    EXPECT_EQ(fake.count("setMouseState"), 0);
    fake.answers["getLearnableIndex"] = -1;
    report(editor, 391, 3.0f);
    EXPECT_EQ(fake.count("setMouseState"), 0);
    fake.answers["getLearnableIndex"] = 7;
    report(editor, 391, 3.0f);
    EXPECT_EQ(fake.callsOf("setMouseState"), Calls{formatCall("setMouseState", 0x60, 3)});
}

TEST_F(Dispatch, UnlistedTagsTakeTheDefaultPath)
{
    report(editor, 12, 0.25f);
    report(editor, 389, 1.0f);
    report(editor, 484, 1.0f);
    EXPECT_EQ(changes(fake), (Calls{formatCall("setParameterAutomated", 12, 0.25f),
                                    formatCall("setParameterAutomated", 389, 1.0f),
                                    formatCall("setParameterAutomated", 484, 1.0f)}));
}

// Quillon's window reads and sends the internal ids too; its binding converts at the host.
TEST(DispatchQuillon, TagsAreTheInternalIds)
{
    OpenEditor<RecordingFonctions> rig(EditorProduct::Quillon);
    rig.fake.clear();
    chooseInSubMenu(*rig.editor, 464, 238, 15); // source menu 238
    report(*rig.editor, 371, 2.0f);             // the "GUI size" sub-menu
    EXPECT_EQ(changes(rig.fake), (Calls{formatCall("setParameterAutomated", 238, 19.0f),
                                        formatCall("setDeferredUpdates", 0),
                                        formatCall("setParameterAutomated", 291, 2.0f),
                                        formatCall("setDeferredUpdates", 1)}));
}

TEST_F(Dispatch, TheManualOpensThroughTheOpenerOrSaysWhyNot)
{
    struct Opener : platform::DocumentOpener
    {
        std::vector<std::string> opened;
        int32_t answer = 1;
        int32_t open(const char* path) override
        {
            opened.emplace_back(path);
            return answer;
        }
    } opener;
    editor.setDocumentOpener(&opener);
    TempFolder folder;
    const std::string manual = folder / "manual.pdf";
    ASSERT_TRUE(platform::writeFileAtomically(manual, "%PDF-1.4\n"));
    fake.manualPath = manual;
    report(editor, 382, 1.0f);
    EXPECT_EQ(opener.opened, std::vector<std::string>{manual});
    EXPECT_STREQ(editor.getNotice(), "");
    // A manual the plug-in could not write again is not handed to the opener: the notice says
    // where it should be.
    fake.manualPath = folder / "gone/manual.pdf";
    report(editor, 382, 1.0f);
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_NE(std::string(editor.getNotice()).find("could not be written to " + fake.manualPath),
              std::string::npos)
        << editor.getNotice();
    fake.manualPath = manual;
    opener.answer = -1;
    report(editor, 382, 1.0f);
    EXPECT_NE(std::string(editor.getNotice()).find("xdg-open"), std::string::npos);
    // A path too long for the manual buffer is refused before it reaches the opener.
    fake.manualPath = "/" + std::string(300, 'm');
    report(editor, 382, 1.0f);
    EXPECT_EQ(opener.opened.size(), 2u);
    // No manual named (the presets play from a temporary folder): the notice says why.
    fake.manualPath = "";
    report(editor, 382, 1.0f);
    EXPECT_EQ(opener.opened.size(), 2u);
    EXPECT_NE(std::string(editor.getNotice()).find("temporary folder"), std::string::npos);
    editor.setDocumentOpener(nullptr);
}
} // namespace
