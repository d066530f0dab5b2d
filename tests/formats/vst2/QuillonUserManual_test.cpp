// The user manual as a user meets it: the install directory prepared at first use holds the
// manual beside it, the synth object answers its path, and the help panel's MANUAL button hands
// that path to the desktop's opener (a stand-in xdg-open that writes down what it was given).
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include "support/TempFolder.h"
#include "support/gui/ControlReports.h"
#include "support/vst2/FakeVst2Host.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "platform/FileDialog.h"
#include "platform/FileSystem.h"
#include "platform/InstallDirectory.h"
#include "presets/FactoryLibrary.h"
#include "presets/UserManual.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef TS_HAVE_USER_MANUAL
#include "tools/user_manual/UserManualDocument.h"

using namespace vst2test;

namespace
{
// The control id reported to the editor window with value 1.0 to press the help panel's MANUAL
// button.
constexpr ParamId kManualButton = 382;

// Writes a shell script named xdg-open that puts its first argument in opened.part, then renames
// it to opened, so a reader never sees a half-written file. The chmod to 0755 lets the opener run
// it.
void writeStandInOpener(const TempFolder& folder)
{
    const std::string path = folder / "xdg-open";
    std::ofstream script(path);
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << folder.path() << "/opened.part'\n"
           << "mv '" << folder.path() << "/opened.part' '" << folder.path() << "/opened'\n";
    script.close();
    chmod(path.c_str(), 0755);
}

// Polls for the opened file up to 300 times, 10 ms apart, so about 3 s in all. If the file never
// appears, the ifstream fails and an empty string comes back.
std::string openedPath(const TempFolder& folder)
{
    for (int i = 0; i < 300 && !platform::fileExists(folder / "opened"); ++i) usleep(10000);
    std::ifstream in(folder / "opened");
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

TEST(QuillonUserManual, FirstUseWritesTheManualThatTheManualButtonOpens)
{
    // Registered before the install directory is prepared; the test then expects that directory's
    // manual to hold exactly these bytes.
    registerUserManual();
    TempFolder folder;
    const platform::InstallLocation location = FactoryLibrary::prepareInstallDirectory(
        platform::InstallDirectory::resolve((folder / "Quillon").c_str(), nullptr, nullptr));
    ASSERT_TRUE(location.usable) << location.problem;

    resetHost();
    auto plugin = std::make_unique<CTavorSorrelVST2>(hostCallback(), location.directory);
    // The test acts as the host's user-interface thread. The lock is released before
    // plugin.reset(), because destroying the plug-in waits for the idle worker.
    std::unique_lock<std::recursive_mutex> asHostThread(CTavorSorrelVST2::processLock());
    CTavorSorrel& synth = *plugin->synth();
    ASSERT_TRUE(synth.isInitialised());
    EXPECT_EQ(std::string(synth.getInstallDirectory()), location.directory);
    const std::string manual = synth.getUserManualPath();
    // The manual sits one level above the install directory. Here the directory resolves to
    // folder/Quillon/, so the PDF lands in folder/Documentation/Quillon/, which the equivalent()
    // check below confirms.
    EXPECT_EQ(manual, location.directory + "../Documentation/Quillon/Quillon_user_manual.pdf");
    std::string bytes;
    ASSERT_TRUE(platform::readFile(manual, bytes));
    EXPECT_EQ(bytes, std::string(UserManual::document()));

    TempFolder desktop;
    writeStandInOpener(desktop);
    platform::DesktopDocumentOpener opener(desktop.path());
    // The editor open on an offscreen frame, its manual button pressed.
    TavorSorrelEdit& window = *plugin->vst2Editor()->window();
    auto* frame = new CFrame(CRect(0, 0, window.getWidth(), window.getHeight()));
    ASSERT_TRUE(window.open(nullptr, frame));
    // The opener is attached only around the press and detached before the window closes.
    window.setDocumentOpener(&opener);
    report(window, kManualButton, 1.0f);
    window.setDocumentOpener(nullptr);
    window.close();
    frame->forget();
    const std::string opened = openedPath(desktop);
    EXPECT_EQ(opened, manual);
    EXPECT_TRUE(std::filesystem::equivalent(
        opened, folder / "Documentation/Quillon/Quillon_user_manual.pdf"));
    // An empty notice means opening the manual raised no complaint in the editor.
    EXPECT_STREQ(window.getNotice(), "");
    asHostThread.unlock();
    plugin.reset();
}
#endif
