// The editor's file chooser: the window's path carried from one dialog to the next, the filters
// by catalogue kind, the file name of a path, and the preset export and import actions end to
// end on a real preset manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/toolkit/CControl.h"
#include "params/ParamIds.h"
#include "platform/FileDialog.h"
#include "support/PresetManagerRig.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorRig.h"
#include "support/gui/GridCatalogue.h"
#include "support/gui/PresetManagerFonctions.h"

namespace
{
// A chooser that records each request and answers the next scripted path.
struct ScriptedChooser : platform::FileDialogProvider
{
    struct Request
    {
        std::string startPath;
        int32_t mode;
        std::string extension;
        std::string filter;
    };
    std::vector<Request> requests;
    std::vector<std::string> answers;
    int32_t result = 1;

    int32_t run(char* path, size_t capacity, int32_t mode, const char* extension,
                const char* filter) override
    {
        requests.push_back({path, mode, extension, filter});
        if (result != 1 || answers.empty()) return result;
        const std::string next = answers.front();
        answers.erase(answers.begin());
        std::snprintf(path, capacity, "%s", next.c_str());
        return 1;
    }
};

class FileDialog : public ::testing::Test
{
protected:
    OpenEditor<RecordingFonctions> rig;
    TavorSorrelEdit& editor = *rig.editor;
    ScriptedChooser chooser;
    void SetUp() override { editor.setFileDialogProvider(&chooser); }
    void TearDown() override { editor.setFileDialogProvider(nullptr); }
};

TEST_F(FileDialog, SelectFileRoundTripsThePathAndStartsFromTheLastOne)
{
    chooser.answers = {"/music/bank1.sorrel", "/music/bank2.sorrel"};
    char path[TavorSorrelEdit::kDialogPathBytes] = "ignored by the dialog";
    EXPECT_EQ(editor.selectFile(path, 0, 0, 1), 1);
    EXPECT_STREQ(path, "/music/bank1.sorrel");
    EXPECT_EQ(editor.selectFile(path, 1, 0, 2), 1);
    ASSERT_EQ(chooser.requests.size(), 2u);
    // The first dialog starts in the install directory, the second where the first ended.
    EXPECT_EQ(chooser.requests[0].startPath, "/install/");
    EXPECT_EQ(chooser.requests[1].startPath, "/music/bank1.sorrel");
    EXPECT_EQ(chooser.requests[0].extension, "sorrel");
    EXPECT_EQ(chooser.requests[0].filter, "Marlow Files (*.sorrel)|*.sorrel|All Files (*.*)|*.*||");
    EXPECT_EQ(chooser.requests[1].extension, "qvxl");
    EXPECT_EQ(chooser.requests[1].mode, 1);
    // A cancelled dialog hands back the last path.
    chooser.result = 0;
    EXPECT_EQ(editor.selectFile(path, 0, 0, 1), 0);
    EXPECT_STREQ(path, "/music/bank2.sorrel");
}

// Every chooser of a plug-in names its files after that plug-in, the same for import and export;
// none names the other plug-in.
TEST(FileDialogFilters, EachPlugInNamesItsOwnFilesInEveryChooser)
{
    struct Case
    {
        EditorProduct product;
        const char* files;
        const char* lineFiles;
    };
    const Case cases[] = {
        {EditorProduct::Marlow, "Marlow Files (*.sorrel)|*.sorrel|All Files (*.*)|*.*||",
         "Marlow Line Files (*.qvxl)|*.qvxl|All Files (*.*)|*.*||"},
        {EditorProduct::Quillon, "Quillon Files (*.sorrel)|*.sorrel|All Files (*.*)|*.*||",
         "Quillon Line Files (*.qvxl)|*.qvxl|All Files (*.*)|*.*||"},
    };
    for (const Case& c : cases)
    {
        EditorRig rig(4, c.product);
        ScriptedChooser chooser;
        chooser.result = 0;
        rig.editor().setFileDialogProvider(&chooser);
        report(rig.editor(), pid::kSettingsMenu, 3.0f); // "Open MIDI settings panel"
        for (const int32_t tag : {pid::kMidiExport, pid::kMidiImport})
        {
            report(rig.editor(), tag, 1.0f);
            report(rig.editor(), tag, 0.0f);
        }
        char path[TavorSorrelEdit::kDialogPathBytes] = "";
        rig.editor().selectFile(path, 0, 0, 1);
        rig.editor().selectFile(path, 1, 0, 2);
        rig.editor().setFileDialogProvider(nullptr);
        ASSERT_EQ(chooser.requests.size(), 4u);
        EXPECT_EQ(chooser.requests[0].filter, c.files) << "controller map export";
        EXPECT_EQ(chooser.requests[1].filter, c.files) << "controller map import";
        EXPECT_EQ(chooser.requests[2].filter, c.files) << "presets";
        EXPECT_EQ(chooser.requests[3].filter, c.lineFiles) << "line presets";
    }
}

// The MIDI panel's import and export close the dialogs (the panel among them, the browser not)
// before the chooser runs; a map that could not be read or written is told across the window.
TEST_F(FileDialog, ControllerMapTransfersCloseTheDialogsFirst)
{
    const auto shown = [&](TavorSorrelEdit::Pane pane)
    { return rig.frame->isChild(editor.getPane(pane)); };
    for (const int32_t tag : {pid::kMidiImport, pid::kMidiExport})
    {
        SCOPED_TRACE(tag);
        editor.openPresetBrowser(1);
        report(editor, pid::kSettingsMenu, 3.0f); // "Open MIDI settings panel"
        ASSERT_TRUE(shown(TavorSorrelEdit::Pane::MidiPanel));
        bool panelWhileChoosing = true;
        struct Watch : platform::FileDialogProvider
        {
            std::function<void()> seen;
            int32_t run(char* path, size_t capacity, int32_t, const char*, const char*) override
            {
                seen();
                std::snprintf(path, capacity, "%s", "/music/map.sorrel");
                return 1;
            }
        } watch;
        watch.seen = [&] { panelWhileChoosing = shown(TavorSorrelEdit::Pane::MidiPanel); };
        editor.setFileDialogProvider(&watch);
        rig.fake.answers["importMidiMap"] = 0;
        rig.fake.answers["exportMidiMap"] = 0;
        report(editor, tag, 1.0f); // a press does nothing
        EXPECT_TRUE(shown(TavorSorrelEdit::Pane::MidiPanel));
        report(editor, tag, 0.0f);
        EXPECT_FALSE(panelWhileChoosing);
        EXPECT_FALSE(shown(TavorSorrelEdit::Pane::MidiPanel));
        EXPECT_TRUE(editor.isPresetBrowserOpen());
        EXPECT_NE(std::string(editor.getNotice()).find("controller map could not be"),
                  std::string::npos);
        editor.closePresetBrowser();
    }
}

TEST_F(FileDialog, WithoutAChooserTheActionSaysSo)
{
    chooser.result = -1;
    char path[TavorSorrelEdit::kDialogPathBytes] = "";
    EXPECT_EQ(editor.selectFile(path, 0, 0, 1), -1);
    EXPECT_NE(std::string(editor.getNotice()).find("zenity"), std::string::npos);
    // The next control change takes the message away.
    report(editor, 12, 0.5f);
    EXPECT_STREQ(editor.getNotice(), "");
}

// The browser's export tells what it wrote, and where; or that the selection held no preset; or
// that the folder took none.
TEST_F(FileDialog, TheBrowsersExportTellsWhatItWrote)
{
    editor.presetsExported(3, "/music/out");
    EXPECT_STREQ(editor.getNotice(),
                 "3 presets exported into /music/out (as presetNNNN.prt and .inf).");
    editor.presetsExported(1, "/music/out");
    EXPECT_NE(std::string(editor.getNotice()).find("1 preset exported"), std::string::npos);
    editor.presetsExported(0, "/music/out");
    EXPECT_NE(std::string(editor.getNotice()).find("no preset"), std::string::npos);
    editor.presetsExported(-1, "/music/out");
    EXPECT_NE(std::string(editor.getNotice()).find("could not be exported"), std::string::npos);
}

TEST(FileName, IsThePartAfterTheLastSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/home/u/bank1.sorrel", "bank1.sorrel"},
        {"C:\\presets\\bank1.sorrel", "bank1.sorrel"},
        {"bank1.sorrel", "bank1.sorrel"},
        {"/home/u/", ""},
        {"/bank", "/bank"}, // the first character is never taken as a separator
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char name[64] = "x";
        TavorSorrelEdit::fileNameOf(c.path, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char small[4];
    TavorSorrelEdit::fileNameOf("/a/longname", small, sizeof(small));
    EXPECT_STREQ(small, "lon");
}

TEST(PresetTransfer, ExportThenImportGivesTheSameSoundUnderANewNumber)
{
    PresetManagerRig presets;
    presets.addPreset({1000, "Warm Pad", "Mine"});
    presets.addPreset({1001, "Cold Lead", "Mine"});
    const std::string pad = "!VERSION_PRESET#1.040000e+00#\n!PWM_SPEED1#2.500000e-01#\n";
    const std::string lead = "!VERSION_PRESET#1.040000e+00#\n!PWM_SPEED1#7.500000e-01#\n";
    presets.writeFile(CClassePreset::slotFileName(1000, ".prt"), pad);
    presets.writeFile(CClassePreset::slotFileName(1001, ".prt"), lead);
    presets.manager->scanPresets();
    presets.manager->selectByNumber(1000);
    ASSERT_GT(presets.manager->getGroupCount(8, -1), 0);

    OpenEditor<PresetManagerFonctions> rig;
    rig.fake.setManager(presets.manager.get());
    ScriptedChooser chooser;
    rig.editor->setFileDialogProvider(&chooser);
    TempFolder exportFolder;
    const int32_t n = presets.manager->getGroupCount(8, -1);

    // The group menu's "Export Bank" asks for a folder and writes the group's presets there.
    chooser.answers = {exportFolder.path()};
    report(*rig.editor, 310, static_cast<float>(n + TavorSorrelEdit::kGroupExport));
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].mode, platform::kChooseFolder);
    const std::string exported = exportFolder / CClassePreset::slotFileName(1000, ".prt");
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_TRUE(std::filesystem::exists(exportFolder / CClassePreset::slotFileName(1001, ".inf")));

    // "Import Bank" stores the chosen file under a new user number with the same sound.
    chooser.answers = {exported};
    report(*rig.editor, 310, static_cast<float>(n + TavorSorrelEdit::kGroupImport));
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(chooser.requests[1].mode, platform::kOpenFile);
    EXPECT_EQ(chooser.requests[1].startPath, exportFolder.path());
    PresetNumber imported = -1;
    for (const auto& [number, info] : presets.manager->catalogue())
        if (number > 1001) imported = number;
    ASSERT_GT(imported, 1001);
    EXPECT_EQ(presets.read(CClassePreset::slotFileName(imported, ".prt")), pad);
    EXPECT_STREQ(presets.manager->catalogue().at(imported).name, "Warm Pad");
    EXPECT_STREQ(rig.editor->getNotice(), "");

    // A file that is no preset is refused and the user is told.
    const std::string junk = exportFolder / "notes.txt";
    std::ofstream(junk) << "hello";
    chooser.answers = {junk};
    const size_t before = presets.manager->catalogue().size();
    report(*rig.editor, 310, static_cast<float>(n + TavorSorrelEdit::kGroupImport));
    EXPECT_EQ(presets.manager->catalogue().size(), before);
    EXPECT_NE(std::string(rig.editor->getNotice()), "");
    rig.editor->setFileDialogProvider(nullptr);
}
} // namespace
