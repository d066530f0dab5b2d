// The editor functions both plug-ins serve through the one editor bridge, on each binding's real
// objects: the VST 2 plug-in object with its editor, the VST 3 controller with its editor view.
// Start-up settings and the browser's "Export Selected" must work in both, and a preset kept in one
// shows in the other's open editor.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/InitSettingsFile.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// One binding's editor functions over its synth object, on a preset folder of the test's own.
struct Binding
{
    virtual ~Binding() = default;
    virtual CTavorSorrelFonctions& functions() = 0;
    virtual CTavorSorrel& synth() = 0;
};

struct QuillonBinding : Binding
{
    explicit QuillonBinding(const std::string& folder)
    {
        vst2test::resetHost();
        plugin = std::make_unique<CTavorSorrelVST2>(vst2test::hostCallback(), folder);
        plugin->dispatcher(vst2::effOpen, 0, 0, nullptr, 0.0f);
        lock.lock();
    }
    ~QuillonBinding() override
    {
        // Destroying the plug-in object waits for the idle worker, which takes the lock.
        lock.unlock();
        plugin.reset();
    }
    CTavorSorrelFonctions& functions() override { return *plugin->vst2Editor(); }
    CTavorSorrel& synth() override { return *plugin->synth(); }

    std::unique_ptr<CTavorSorrelVST2> plugin;
    std::unique_lock<std::recursive_mutex> lock{CTavorSorrelVST2::processLock(), std::defer_lock};
};

struct MarlowBinding : Binding
{
    explicit MarlowBinding(const std::string& folder)
    {
        controller = Steinberg::owned(new TavorSorrelController(folder));
        EXPECT_EQ(controller->initialize(&host), Steinberg::kResultOk);
        EXPECT_EQ(controller->connect(&relay), Steinberg::kResultOk);
        view = Steinberg::owned(new TavorSorrelEditorView(controller));
    }
    ~MarlowBinding() override
    {
        view = nullptr;
        controller->terminate();
    }
    CTavorSorrelFonctions& functions() override { return *view; }
    CTavorSorrel& synth() override { return *controller->synth(); }

    vst3test::HostApplication host;
    vst3test::MessageRelay relay;
    Steinberg::IPtr<TavorSorrelController> controller;
    Steinberg::IPtr<TavorSorrelEditorView> view;
};

std::unique_ptr<Binding> makeBinding(bool vst2, const std::string& folder)
{
    if (vst2) return std::make_unique<QuillonBinding>(folder);
    return std::make_unique<MarlowBinding>(folder);
}
} // namespace

TEST(EditorBridgeFormats, StartUpSettingsAndExportSelectedWorkInBothPlugIns)
{
    ParamId kept = -1;
    for (ParamId id = 0; id <= 288 && kept < 0; ++id)
        if (ParamTable::slot(id) >= 0 && InitSettingsFile::acceptsInitSetting(id)) kept = id;
    ASSERT_GE(kept, 0);
    for (const bool vst2 : {true, false})
    {
        SCOPED_TRACE(vst2 ? "Quillon" : "Marlow");
        TempFolder folder;
        TestPresetLibrary::fill(folder.path() + "/");
        std::unique_ptr<Binding> binding = makeBinding(vst2, folder.path());
        CTavorSorrelFonctions& f = binding->functions();
        CTavorSorrel& synth = binding->synth();

        // A start-up value by the modifier gesture: stored in the init memory and its file.
        const std::string file = folder / InitSettingsFile::kFileName;
        f.setInitSetting(kept, 0.8125f);
        EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(kept)], 0.8125f);
        EXPECT_TRUE(platform::fileExists(file));
        // The whole current sound, then written.
        std::filesystem::remove(file);
        ASSERT_EQ(synth.loadPreset(1001), 0);
        f.copyPresetToInitSettings(1);
        EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(0)],
                        synth.getCurrentMemory().values[ParamTable::slot(0)]);
        EXPECT_TRUE(platform::fileExists(file));

        // "Export Selected": the marked presets go into the chosen file's folder.
        TempFolder chosen;
        const int32_t marked[] = {0, 1001, 0, 12};
        f.exportPresets(1, (chosen / "chosen.prt").c_str(), "chosen", 0, nullptr, marked, 4);
        EXPECT_TRUE(platform::fileExists(chosen / "preset1001.prt"));
        EXPECT_TRUE(platform::fileExists(chosen / "preset0012.prt"));

        // The factory mark answers for the same internal tag in both.
        synth.getCurrentMemory().presetInfo.factory = 1;
        EXPECT_EQ(f.getIndicatorState(pid::kFactoryLookTag), 1);
    }
}

// Two tracks of one project, one with each plug-in, the editor of one open: a preset kept in the
// other (a copy into the user bank) shows in the open editor's catalogue within about a second of
// its idle ticks, as a host's run loop gives them, and so does a deletion.
TEST(EditorBridgeFormats, APresetKeptInOnePlugInShowsInTheOthersOpenEditor)
{
    for (const bool keptInQuillon : {true, false})
    {
        SCOPED_TRACE(keptInQuillon ? "kept in Quillon, shown in Marlow"
                                   : "kept in Marlow, shown in Quillon");
        TempFolder folder;
        TestPresetLibrary::fill(folder.path() + "/");
        std::unique_ptr<Binding> quillon = makeBinding(true, folder.path());
        std::unique_ptr<Binding> marlow = makeBinding(false, folder.path());
        Binding& keeper = keptInQuillon ? *quillon : *marlow;
        Binding& open = keptInQuillon ? *marlow : *quillon;
        const auto listed = [&](PresetNumber n)
        { return open.synth().presetManager()->catalogue().count(n) == 1; };
        // The open editor's ticks, 50 ms apart, for at most two seconds, until `done`.
        const auto tickUntil = [&](auto done)
        {
            for (int i = 0; i < 40 && !done(); ++i)
            {
                open.functions().idleTick();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return done();
        };

        const PresetNumber copy = keeper.functions().copyPresetToUser(1, 12);
        ASSERT_GT(copy, 1000);
        EXPECT_TRUE(tickUntil([&] { return listed(copy); }));
        // Deleted in the keeper's browser, where it is the selected preset.
        CClassePreset& presets = *keeper.synth().presetManager();
        presets.selectByNumber(copy);
        keeper.synth().deletePreset(1, presets.getSelectedGroup(CClassePreset::kSubGroupLevel),
                                    presets.getSelectedGroup(CClassePreset::kGroupLevel),
                                    presets.getSelectedIndex());
        ASSERT_EQ(presets.catalogue().count(copy), 0u);
        EXPECT_TRUE(tickUntil([&] { return !listed(copy); }));
    }
}
