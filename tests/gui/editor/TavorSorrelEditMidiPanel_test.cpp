// The MIDI assignment panel's behaviour in the editor window: EXPORT and IMPORT hand the chosen
// file to the plug-in side and leave the panel open, a notice (a missing file chooser, what the
// plug-in side reports) shows in the panel's message line where it hides none of its controls,
// the line otherwise lists what the chosen controller moves, and a refused controller number does
// not stay in its field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/editor/EditorNotice.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CTextEdit.h"
#include "gui/toolkit/CViewContainer.h"
#include "params/ParamIds.h"
#include "platform/FileDialog.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorRig.h"

namespace
{
using Pane = TavorSorrelEdit::Pane;

// A chooser that answers as a test sets it: chosen (with a path), cancelled, or none installed.
struct Chooser : platform::FileDialogProvider
{
    int32_t answer = 1;
    std::string chosen = "/maps/live set.sorrel";
    std::vector<int32_t> modes;
    int32_t run(char* path, size_t capacity, int32_t mode, const char*, const char*) override
    {
        modes.push_back(mode);
        if (answer == 1) std::snprintf(path, capacity, "%s", chosen.c_str());
        return answer;
    }
};

struct MidiPanelRig
{
    MidiPanelRig()
    {
        rig.editor().setFileDialogProvider(&chooser);
        rig.fonctions().displays[pid::kLearnBoundList] = ""; // no controller chosen yet
        report(rig.editor(), pid::kSettingsMenu, 3.0f);      // "Open MIDI settings panel"
        rig.fonctions().clear();
    }
    ~MidiPanelRig() { rig.editor().setFileDialogProvider(nullptr); }
    CViewContainer* panel() { return rig.editor().getPane(Pane::MidiPanel); }
    bool panelOpen() { return rig.frame().isChild(panel()); }
    template <typename T>
    std::vector<T*> inPanel()
    {
        std::vector<T*> found;
        for (int32_t i = 0; i < panel()->getNbViews(); ++i)
            if (auto* v = dynamic_cast<T*>(panel()->getView(i))) found.push_back(v);
        return found;
    }
    EditorNotice* message()
    {
        const auto lines = inPanel<EditorNotice>();
        return lines.size() == 1 ? lines[0] : nullptr;
    }
    // The notices across the top band, outside any panel.
    int32_t bandNotices()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < rig.frame().getNbViews(); ++i)
            n += dynamic_cast<EditorNotice*>(rig.frame().getView(i)) != nullptr ? 1 : 0;
        return n;
    }
    void press(int32_t tag)
    {
        report(rig.editor(), tag, 1.0f);
        report(rig.editor(), tag, 0.0f);
    }

    EditorRig rig{2};
    Chooser chooser;
};
} // namespace

// Export and import close the dialogs, the panel among them, then hand the chosen file on.
TEST(MidiPanel, ExportAndImportCloseThePanelAndHandTheChosenFileOn)
{
    MidiPanelRig p;
    ASSERT_TRUE(p.panelOpen());
    p.rig.fonctions().answers["exportMidiMap"] = 1;
    p.rig.fonctions().answers["importMidiMap"] = 1;
    p.press(pid::kMidiExport);
    EXPECT_FALSE(p.panelOpen());
    report(p.rig.editor(), pid::kSettingsMenu, 3.0f);
    p.press(pid::kMidiImport);
    EXPECT_FALSE(p.panelOpen());
    EXPECT_EQ(p.chooser.modes, (std::vector<int32_t>{platform::kSaveFile, platform::kOpenFile}));
    EXPECT_EQ(p.rig.fonctions().callsOf("exportMidiMap"),
              std::vector<std::string>{formatCall("exportMidiMap", p.chooser.chosen.c_str())});
    EXPECT_EQ(p.rig.fonctions().callsOf("importMidiMap"),
              std::vector<std::string>{formatCall("importMidiMap", p.chooser.chosen.c_str())});
    EXPECT_STREQ(p.rig.editor().getNotice(), "");

    // Cancelled: nothing is read or written.
    report(p.rig.editor(), pid::kSettingsMenu, 3.0f);
    p.rig.fonctions().clear();
    p.chooser.answer = 0;
    p.press(pid::kMidiImport);
    EXPECT_EQ(p.rig.fonctions().count("importMidiMap"), 0);
    EXPECT_FALSE(p.panelOpen());
}

// The panel closed for the chooser: a missing chooser is told across the window.
TEST(MidiPanel, WithoutAFileChooserTheNoticeShowsAcrossTheWindow)
{
    MidiPanelRig p;
    p.chooser.answer = -1;
    p.press(pid::kMidiExport);
    EXPECT_FALSE(p.panelOpen());
    EXPECT_EQ(p.bandNotices(), 1);
    EXPECT_NE(std::string(p.rig.editor().getNotice()).find("No file chooser"), std::string::npos)
        << p.rig.editor().getNotice();
}

// A notice told while the panel is open sits in its message line, clear of every control.
TEST(MidiPanel, ANoticeInThePanelSitsOverNoControl)
{
    MidiPanelRig p;
    p.rig.fonctions().displays[pid::kLearnNotice] =
        "Controller 64 is the sustain pedal: it cannot be learned.";
    p.rig.editor().setParameter(pid::kLearnNotice, 1.0f);
    EXPECT_TRUE(p.panelOpen());
    EXPECT_EQ(p.bandNotices(), 0);
    EditorNotice* line = p.message();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isNotice());
    const CRect area = line->getViewSize();
    const CRect panel = p.panel()->getViewSize();
    EXPECT_GE(area.left, 0);
    EXPECT_LE(area.right, panel.getWidth());
    EXPECT_LE(area.bottom, panel.getHeight());
    const auto controls = p.inPanel<CControl>();
    EXPECT_GE(controls.size(), 9u);
    for (CControl* c : controls)
    {
        const CRect r = c->getViewSize();
        const bool apart = r.right <= area.left || r.left >= area.right || r.bottom <= area.top ||
                           r.top >= area.bottom;
        EXPECT_TRUE(apart) << "control " << c->getTag();
    }
    EXPECT_FALSE(p.rig.writePng("editor-2-midi-assignment-notice").empty());

    // The next control change clears the notice.
    report(p.rig.editor(), 12, 0.5f);
    EXPECT_FALSE(line->isNotice());
    EXPECT_TRUE(p.panelOpen());
}

TEST(MidiPanel, MessageLineShowsThePluginsNoticeElseWhatTheControllerMoves)
{
    MidiPanelRig p;
    auto& displays = p.rig.fonctions().displays;
    displays[pid::kLearnBoundList] =
        "CC 20 moves: VCA Level1, VCA Level2, VCA Level3, LowPass Freq1, LowPass Freq2, "
        "LowPass Freq3, Chorus Depth";
    displays[pid::kLearnNotice] = "Controller 64 is the sustain pedal: it cannot be learned.";
    EditorNotice* line = p.message();
    ASSERT_NE(line, nullptr);
    p.rig.editor().setParameter(pid::kLearnBoundList, 0.0f);
    EXPECT_EQ(line->getText(), displays[pid::kLearnBoundList]);
    EXPECT_FALSE(line->isNotice());
    EXPECT_FALSE(p.rig.writePng("editor-2-midi-assignment-list").empty());

    p.rig.editor().setParameter(pid::kLearnNotice, 1.0f);
    EXPECT_EQ(line->getText(), displays[pid::kLearnNotice]);
    EXPECT_TRUE(line->isNotice());
    report(p.rig.editor(), 12, 0.5f);
    EXPECT_EQ(line->getText(), displays[pid::kLearnBoundList]);
}

TEST(MidiPanel, ARefusedControllerNumberDoesNotStayInItsField)
{
    MidiPanelRig p;
    p.rig.fonctions().displays[pid::kLearnController] = "20";
    CTextEdit* field = nullptr;
    for (CTextEdit* f : p.inPanel<CTextEdit>())
        if (f->getTag() == pid::kLearnController) field = f;
    ASSERT_NE(field, nullptr);
    for (const char* typed : {"130", "abc", "-2", "30", "128", "129", "127"})
    {
        p.rig.fonctions().clear();
        field->setText(typed);
        p.rig.editor().valueChanged(field);
        // Only a number -1..127 (or None) is sent; the field then shows the plug-in's answer.
        const bool number = std::strcmp(typed, "30") == 0 || std::strcmp(typed, "127") == 0;
        EXPECT_EQ(p.rig.fonctions().count("setParameterAutomated"), number ? 1 : 0) << typed;
        EXPECT_EQ(field->getText(), "20") << typed;
    }
}

// Learning waits only while the panel shows it: closing the panel, or the window, disarms it, so
// the controllers played afterwards are not taken for learning.
TEST(MidiPanel, ClosingThePanelEndsLearning)
{
    for (const bool window : {false, true})
    {
        MidiPanelRig p;
        p.rig.fonctions().parameters[pid::kLearnSwitch] = 1.0f;
        if (window)
            p.rig.close();
        else
            p.press(pid::kPanelClose);
        EXPECT_EQ(
            p.rig.fonctions().callsOf("setParameterAutomated"),
            std::vector<std::string>{formatCall("setParameterAutomated", pid::kLearnSwitch, 0.0f)})
            << (window ? "window" : "panel");
    }
    // Not armed: closing sends nothing.
    MidiPanelRig p;
    p.press(pid::kPanelClose);
    EXPECT_EQ(p.rig.fonctions().count("setParameterAutomated"), 0);
}
