// The musician's "read the manual" walk in both plug-ins: the install directory prepared at first
// use holds the manual beside it, the synth object answers its path, and the help panel's MANUAL
// button hands that path to the desktop's opener (a stand-in xdg-open that writes down what it was
// given). A manual removed while the plug-in runs is written again before it is opened.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "support/TempFolder.h"
#include "support/gui/ControlReports.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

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
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#ifdef TS_HAVE_USER_MANUAL
#include "tools/user_manual/UserManualDocument.h"

namespace
{
constexpr ParamId kManualButton = 382;

void writeStandInOpener(const TempFolder& folder)
{
    const std::string path = folder / "xdg-open";
    std::ofstream script(path);
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << folder.path() << "/opened.part'\n"
           << "mv '" << folder.path() << "/opened.part' '" << folder.path() << "/opened'\n";
    script.close();
    chmod(path.c_str(), 0755);
}

// What the stand-in opener was given last (it is started in the background), and forgets it.
std::string takeOpenedPath(const TempFolder& folder)
{
    for (int i = 0; i < 300 && !platform::fileExists(folder / "opened"); ++i) usleep(10000);
    std::ifstream in(folder / "opened");
    std::string line;
    std::getline(in, line);
    platform::removeFile(folder / "opened");
    return line;
}

// One plug-in on the install directory, its editor window open on an offscreen frame.
struct PlugIn
{
    virtual ~PlugIn() = default;
    virtual CTavorSorrel& synth() = 0;
    virtual TavorSorrelEdit& window() = 0;
};

struct Quillon : PlugIn
{
    explicit Quillon(const std::string& directory)
    {
        vst2test::resetHost();
        plugin = std::make_unique<CTavorSorrelVST2>(vst2test::hostCallback(), directory);
        asHostThread.lock();
        frame = new CFrame(CRect(0, 0, window().getWidth(), window().getHeight()));
        window().open(nullptr, frame);
    }
    ~Quillon() override
    {
        window().close();
        frame->forget();
        asHostThread.unlock();
        plugin.reset();
    }
    CTavorSorrel& synth() override { return *plugin->synth(); }
    TavorSorrelEdit& window() override { return *plugin->vst2Editor()->window(); }

    std::unique_ptr<CTavorSorrelVST2> plugin;
    std::unique_lock<std::recursive_mutex> asHostThread{CTavorSorrelVST2::processLock(),
                                                        std::defer_lock};
    CFrame* frame = nullptr;
};

struct Marlow : PlugIn
{
    explicit Marlow(const std::string& directory)
    {
        controller = Steinberg::owned(new TavorSorrelController(directory));
        controller->initialize(&host);
        view = Steinberg::owned(new TavorSorrelEditorView(controller));
        view->open(nullptr);
    }
    ~Marlow() override
    {
        view->close();
        view = nullptr;
        controller->terminate();
    }
    CTavorSorrel& synth() override { return *controller->synth(); }
    TavorSorrelEdit& window() override { return *view->getEditor(); }

    vst3test::HostApplication host;
    Steinberg::IPtr<TavorSorrelController> controller;
    Steinberg::IPtr<TavorSorrelEditorView> view;
};
} // namespace

TEST(UserManualFormats, TheManualButtonOpensTheManualEvenOneRemovedWhileThePlugInRuns)
{
    registerUserManual();
    const std::function<std::unique_ptr<PlugIn>(const std::string&)> plugIns[] = {
        [](const std::string& d) { return std::make_unique<Quillon>(d); },
        [](const std::string& d) { return std::make_unique<Marlow>(d); },
    };
    for (const auto& make : plugIns)
    {
        TempFolder folder;
        const platform::InstallLocation location = FactoryLibrary::prepareInstallDirectory(
            platform::InstallDirectory::resolve((folder / "Quillon").c_str(), nullptr, nullptr));
        ASSERT_TRUE(location.usable) << location.problem;
        std::unique_ptr<PlugIn> plugIn = make(location.directory);
        SCOPED_TRACE(plugIn->window().getProduct() == EditorProduct::Quillon ? "Quillon"
                                                                             : "Marlow");
        ASSERT_TRUE(plugIn->synth().isInitialised());
        EXPECT_EQ(std::string(plugIn->synth().getInstallDirectory()), location.directory);
        const std::string manual = plugIn->synth().getUserManualPath();
        EXPECT_EQ(manual, location.directory + "../Documentation/Quillon/Quillon_user_manual.pdf");
        const std::string written = folder / "Documentation/Quillon/Quillon_user_manual.pdf";

        TempFolder desktop;
        writeStandInOpener(desktop);
        platform::DesktopDocumentOpener opener(desktop.path());
        TavorSorrelEdit& window = plugIn->window();
        window.setDocumentOpener(&opener);
        // First use: the manual written when the install directory was prepared.
        std::string bytes;
        ASSERT_TRUE(platform::readFile(written, bytes));
        EXPECT_EQ(bytes, std::string(UserManual::document()));
        report(window, kManualButton, 1.0f);
        const std::string opened = takeOpenedPath(desktop);
        EXPECT_EQ(opened, manual);
        EXPECT_TRUE(std::filesystem::equivalent(opened, written));
        EXPECT_STREQ(window.getNotice(), "");
        // The musician removed the manual while the plug-in runs: MANUAL writes it again and
        // opens it.
        ASSERT_TRUE(platform::removeFile(written));
        report(window, kManualButton, 1.0f);
        EXPECT_EQ(takeOpenedPath(desktop), manual);
        bytes.clear();
        ASSERT_TRUE(platform::readFile(written, bytes));
        EXPECT_EQ(bytes, std::string(UserManual::document()));
        EXPECT_STREQ(window.getNotice(), "");
        window.setDocumentOpener(nullptr);
    }
}
#endif
