// The editor functions both plug-ins serve through the one editor bridge, on each binding's real
// objects: the VST 2 plug-in object with its editor, the VST 3 controller with its editor view.
// Start-up settings and the browser's "Export Selected" must work in both, and a preset kept in one
// shows in the other's open editor.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "support/FullDisk.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "gui/controls/CPopUp.h"
#include "gui/editor/SkinResources.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/InitSettingsFile.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    // The peak of middle C held for half a second, as a host plays it.
    float notePeak()
    {
        plugin->dispatcher(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        plugin->dispatcher(vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        const auto render = [&](int32_t frames)
        {
            float left[256], right[256];
            float* out[2] = {left, right};
            float peak = 0.0f;
            for (int32_t done = 0; done < frames; done += 256)
            {
                plugin->processReplacing(nullptr, out, 256);
                for (int32_t i = 0; i < 256; ++i)
                    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            }
            return peak;
        };
        render(12000);
        vst2test::sendMidi(plugin->getAeffect(), 0x90, 60, 100);
        const float peak = render(24000);
        vst2test::sendMidi(plugin->getAeffect(), 0x80, 60, 0);
        render(48000);
        return peak;
    }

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

// A binding on the test preset library, written into `folder`.
std::unique_ptr<Binding> openOnTestLibrary(bool vst2, const TempFolder& folder)
{
    TestPresetLibrary::fill(folder.path() + "/");
    return makeBinding(vst2, folder.path());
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
        std::unique_ptr<Binding> binding = openOnTestLibrary(vst2, folder);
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

// Recover: the disk fills up (writes of more than a byte fail, for every user, the super-user
// included) while the musician keeps, renames, favourites, deletes and exports presets in either
// plug-in. Each is refused, no file of theirs changes or goes, the lists go on showing what the
// files hold, and once there is room again the same work succeeds.
TEST(EditorBridgeFormats, AFullDiskLosesNothingOfTheUsersPresets)
{
    for (const bool vst2 : {true, false})
    {
        SCOPED_TRACE(vst2 ? "Quillon" : "Marlow");
        TempFolder folder;
        std::unique_ptr<Binding> binding = openOnTestLibrary(vst2, folder);
        CTavorSorrelFonctions& f = binding->functions();
        CTavorSorrel& synth = binding->synth();
        CClassePreset& presets = *synth.presetManager();
        const PresetNumber kept = f.copyPresetToUser(1, 12);
        ASSERT_GT(kept, 1000);
        const auto files = [&]
        {
            std::vector<std::string> names;
            platform::listFiles(folder.path(), names);
            std::sort(names.begin(), names.end());
            std::vector<std::pair<std::string, std::string>> all;
            for (const std::string& n : names)
            {
                std::string bytes;
                platform::readFile(folder / n, bytes);
                all.emplace_back(n, bytes);
            }
            return all;
        };
        const auto before = files();
        const auto listedName = [&](PresetNumber n)
        {
            const auto found = presets.catalogue().find(n);
            return found == presets.catalogue().end() ? std::string("(gone)")
                                                      : std::string(found->second.name);
        };
        const std::string keptName = listedName(kept);
        TempFolder exported;

        FullDisk full;
        ASSERT_TRUE(full.taken());
        const PresetNumber copy = f.copyPresetToUser(1, 100);
        f.setPresetTags(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Renamed", 1,
                        kept);
        presets.selectByNumber(kept);
        f.deletePreset(1, presets.getSelectedGroup(CClassePreset::kSubGroupLevel),
                       presets.getSelectedGroup(CClassePreset::kGroupLevel),
                       presets.getSelectedIndex());
        f.selectPresetByNumber(1, kept);
        f.setParameterAutomated(7, 0.3f);
        const PresetNumber over = f.saveCurrentSound(1);
        const PresetNumber asNew = f.saveCurrentSoundAsNew(1);
        const int32_t marked[] = {kept};
        const int32_t written =
            f.exportPresets(1, (exported / "chosen.prt").c_str(), "chosen", 0, nullptr, marked, 1);
        // The instrument still plays (Marlow's controller makes no sound of its own).
        const float peak = vst2 ? static_cast<QuillonBinding&>(*binding).notePeak() : 1.0f;
        full.end();

        EXPECT_GT(peak, 0.01f);

        EXPECT_LT(copy, 0);
        EXPECT_LT(over, 0);
        EXPECT_LT(asNew, 0);
        EXPECT_LE(written, 0);
        const auto after = files();
        EXPECT_EQ(after.size(), before.size());
        for (size_t i = 0; i < std::min(after.size(), before.size()); ++i)
        {
            EXPECT_EQ(after[i].first, before[i].first);
            EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
        }
        EXPECT_EQ(listedName(kept), keptName);
        EXPECT_EQ(presets.catalogue().at(kept).mark, 0);
        std::vector<std::string> left;
        platform::listFiles(exported.path(), left);
        EXPECT_TRUE(left.empty());
    }
}

// The value pop-up of an editor window over each binding's real objects: the name, " : ", the
// display text, a blank and the unit; a display text of one character adds nothing after the name.
TEST(EditorBridgeFormats, TheValuePopUpShowsNameDisplayAndUnitInBothPlugIns)
{
    for (const bool vst2 : {true, false})
    {
        SCOPED_TRACE(vst2 ? "Quillon" : "Marlow");
        TempFolder folder;
        TestPresetLibrary::fill(folder.path() + "/");
        TestPresetLibrary::writePreset(folder.path() + "/", {1002, "Tiny", "User", "X", 0.5f});
        std::unique_ptr<Binding> binding = makeBinding(vst2, folder.path());
        CTavorSorrel& synth = binding->synth();
        ASSERT_EQ(synth.loadPreset(1002), 0);

        registerSkinResources();
        TavorSorrelEdit editor(&binding->functions(), 0,
                               vst2 ? EditorProduct::Quillon : EditorProduct::Marlow);
        auto* frame = new CFrame(CRect(0, 0, editor.getWidth(), editor.getHeight()));
        ASSERT_TRUE(editor.open(nullptr, frame));
        const auto shown = [&](ParamId tag)
        {
            editor.showValuePopup(-1, 0, 0);
            editor.showValuePopup(tag, 1, 0);
            return editor.getPopUp()->getText();
        };
        const auto display = [&](ParamId tag)
        {
            char text[256] = {};
            synth.getCurrentValueText(tag, text, sizeof text);
            return std::string(text);
        };

        // A parameter with a unit.
        synth.setParameter(pid::kChorusSpeed, 0.5f);
        ASSERT_GT(display(pid::kChorusSpeed).size(), 1u);
        EXPECT_EQ(shown(pid::kChorusSpeed), "Chorus Speed : " + display(pid::kChorusSpeed) + " Hz");
        // One without a unit keeps the blank.
        EXPECT_EQ(shown(pid::kVolume), "General Output Level  : " + display(pid::kVolume) + " ");
        // The preset's type, one character long.
        constexpr ParamId kSelectedType = 340;
        ASSERT_EQ(display(kSelectedType), "X");
        EXPECT_EQ(shown(kSelectedType), std::string(ParamTable::name(kSelectedType)) + " : ");

        editor.close();
        frame->forget();
    }
}
