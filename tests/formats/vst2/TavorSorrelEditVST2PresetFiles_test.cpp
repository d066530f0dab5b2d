// The VST 2 editor functions that work on preset files and on the start-up settings: saving the
// current sound, export and import, the browser's export of marked presets, and the start-up
// values, on a real preset folder of the test's own.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/vst2/FakeVst2Host.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/InitSettingsFile.h"
#include "presets/PresetKeyTable.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace vst2test;

namespace
{
constexpr int32_t kKind = 1;

class EditorPresetFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHost();
        TestPresetLibrary::fill(dir());
        plugin = open();
        asHostThread.lock();
    }
    std::unique_ptr<CTavorSorrelVST2> open()
    {
        auto p = std::make_unique<CTavorSorrelVST2>(hostCallback(), folder.path());
        p->dispatcher(vst2::effOpen, 0, 0, nullptr, 0.0f);
        p->dispatcher(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        p->dispatcher(vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        return p;
    }
    std::string dir() const { return folder.path() + "/"; }
    TavorSorrelEditVST2& editor() { return *plugin->vst2Editor(); }
    CTavorSorrel& synth() { return *plugin->synth(); }
    const PresetMemory& current() { return synth().getCurrentMemory(); }
    // Renders until the program fade has handed the loaded sound to the audio side.
    void settle()
    {
        float left[256], right[256];
        float* out[2] = {left, right};
        for (int32_t i = 0; i < 100; ++i) plugin->processReplacing(nullptr, out, 256);
    }
    std::unique_ptr<PresetMemory> snapshot()
    {
        auto m = std::make_unique<PresetMemory>();
        std::memcpy(m.get(), &current(), sizeof(PresetMemory));
        return m;
    }

    TempFolder folder;
    std::unique_ptr<CTavorSorrelVST2> plugin;
    // The tests stand for the host's user-interface thread. Taken once the plug-in object is
    // made and released before it goes: making and destroying one waits for the idle worker.
    std::unique_lock<std::recursive_mutex> asHostThread{CTavorSorrelVST2::processLock(),
                                                        std::defer_lock};
};

// The browser's six selection lists (bank, author, type, style, feeling, project; entry 0 is
// "All") with one bank selected alone and every other column on "All".
struct BankSelection
{
    BankSelection(const CClassePreset& catalogue, const std::string& bank)
    {
        const PresetColumn order[6] = {0, 1, 6, 5, 4, 2};
        for (size_t list = 0; list < 6; ++list)
        {
            lists[list].assign(static_cast<size_t>(catalogue.getTagCount(order[list])) + 1, 0);
            lists[list][0] = list == 0 ? 0 : 1;
            arrays[list] = lists[list].data();
        }
        for (int32_t k = 0; k < catalogue.getTagCount(CClassePreset::kBank); ++k)
        {
            char text[64] = {};
            catalogue.getTagText(CClassePreset::kBank, text, k);
            if (bank == text) lists[0][static_cast<size_t>(k) + 1] = 1;
        }
    }
    std::vector<int32_t> lists[6];
    int32_t* arrays[6] = {};
};

// The largest difference of a sound parameter between two memories, relative to its size (the
// files keep values as text).
float soundDifference(const PresetMemory& a, const PresetMemory& b)
{
    float worst = 0.0f;
    for (ParamId id = 0; id <= 288; ++id)
    {
        const int32_t slot = ParamTable::slot(id);
        if (slot < 0 || PresetKeyTable::kindOf(id) != PresetValueKind::Value) continue;
        const float x = a.values[slot], y = b.values[slot];
        worst = std::max(worst, std::fabs(x - y) / std::max(1.0f, std::fabs(x)));
    }
    return worst;
}
} // namespace

TEST_F(EditorPresetFilesTest, SavedSoundReloadsAndASecondSaveKeepsItsNumber)
{
    synth().setDeferredUpdates(0);
    for (ParamId id : {0, 5, 40, 120, 200}) synth().setParameter(id, 0.123456789f + id / 1000.0f);
    synth().setDeferredUpdates(1);
    editor().setCurrentName(kKind, "Saved Sound");
    const auto before = snapshot();

    EXPECT_EQ(editor().saveCurrentSound(2), -1);
    const PresetNumber number = editor().saveCurrentSound(kKind);
    ASSERT_GE(number, 1002); // the start-up preset is a factory one; 1001 is taken
    EXPECT_TRUE(platform::fileExists(dir() + "preset" + std::to_string(number) + ".prt"));

    plugin->loadPresetAndUpdate(12);
    settle();
    ASSERT_GT(soundDifference(*before, current()), 1e-3f);
    plugin->loadPresetAndUpdate(number);
    settle();
    EXPECT_STREQ(current().presetInfo.name, "Saved Sound");
    EXPECT_LE(soundDifference(*before, current()), 1e-6f);
    // Saving a user preset again writes over it.
    EXPECT_EQ(editor().saveCurrentSound(kKind), number);
}

TEST_F(EditorPresetFilesTest, ExportThenImportGivesTheSameSoundUnderANewNumber)
{
    plugin->loadPresetAndUpdate(1001);
    settle();
    const auto lead = snapshot();
    const int32_t group = editor().getSelectedGroup(kKind, 8);
    const int32_t subGroup = editor().getSelectedGroup(kKind, 7);
    const int32_t index = editor().getSelectedPresetIndex(kKind);

    TempFolder out;
    EXPECT_EQ(editor().exportPresetFiles(kKind, subGroup, group, index, out.path().c_str()), 1);
    ASSERT_TRUE(platform::fileExists(out / "preset1001.prt"));
    ASSERT_TRUE(platform::fileExists(out / "preset1001.inf"));
    // Refusals: another kind, no folder, a folder that is not there.
    EXPECT_EQ(editor().exportPresetFiles(2, subGroup, group, index, out.path().c_str()), 0);
    EXPECT_EQ(editor().exportPresetFiles(kKind, subGroup, group, index, nullptr), -1);
    EXPECT_EQ(editor().exportPresetFiles(kKind, subGroup, group, index, (out / "no").c_str()), 0);

    plugin->loadPresetAndUpdate(12);
    settle();
    ASSERT_GT(soundDifference(*lead, current()), 1e-3f);
    const PresetNumber imported =
        editor().importPresetFile(kKind, (out / "preset1001.prt").c_str());
    ASSERT_GE(imported, 1002);
    settle();
    EXPECT_EQ(current().presetInfo.number, imported);
    EXPECT_LE(soundDifference(*lead, current()), 1e-6f);

    for (const char* bad : {static_cast<const char*>(nullptr), "", "/nonexistent/preset.prt"})
        EXPECT_EQ(editor().importPresetFile(kKind, bad), -1) << (bad ? bad : "null");
    EXPECT_EQ(current().presetInfo.number, imported);
}

TEST_F(EditorPresetFilesTest, WholeGroupExportAndTheBrowsersMarkedExport)
{
    // Every preset of the start-up preset's group ("Factory" holds one).
    TempFolder whole;
    const int32_t group = editor().getSelectedGroup(kKind, 8);
    EXPECT_EQ(editor().exportPresetFiles(kKind, -1, group, -1, whole.path().c_str()), 1);
    EXPECT_TRUE(platform::fileExists(whole / "preset0485.prt"));

    // The browser marks presets by number (0: not marked) and answers a file path or a folder.
    TempFolder out;
    const int32_t marked[] = {0, 1001, 0, 12};
    for (const std::string& path : {out / "chosen.prt", out.path()})
    {
        editor().exportPresets(kKind, path.c_str(), "chosen", 0, nullptr, marked, 4);
        EXPECT_TRUE(platform::fileExists(out / "preset1001.prt")) << path;
        EXPECT_TRUE(platform::fileExists(out / "preset0012.prt")) << path;
        EXPECT_FALSE(platform::fileExists(out / "preset0100.prt")) << path;
        std::filesystem::remove(out / "preset1001.prt");
        std::filesystem::remove(out / "preset0012.prt");
    }
    editor().exportPresets(kKind, "/nonexistent/x.prt", "x", 0, nullptr, marked, 4);
    editor().exportPresets(kKind, nullptr, "x", 0, nullptr, marked, 4);
    editor().exportPresets(kKind, out.path().c_str(), "x", 0, nullptr, nullptr, 4);
    EXPECT_FALSE(platform::fileExists(out / "preset1001.prt"));
}

// "Export Selected" on a tag column: every preset that the column's selected value tags goes into
// the chosen folder, under its slot names, and the editor learns how many.
TEST_F(EditorPresetFilesTest, ExportSelectedOnATagColumnWritesEveryPresetItTags)
{
    TestPresetLibrary::writePreset(dir(), {13, "Glass Bells", "Bank A", "Keys", 0.3f});
    synth().rescanPresets();
    BankSelection bankA(*synth().presetManager(), "Bank A");
    int32_t* const* arrays = bankA.arrays;
    const int32_t none[4] = {0, 0, 0, 0};

    TempFolder out;
    EXPECT_EQ(
        editor().exportPresets(kKind, out.path().c_str(), "MyBank.sorrel", 0, arrays, none, 4), 2);
    EXPECT_TRUE(platform::fileExists(out / "preset0012.prt"));
    EXPECT_TRUE(platform::fileExists(out / "preset0012.inf"));
    EXPECT_TRUE(platform::fileExists(out / "preset0013.prt"));
    EXPECT_FALSE(platform::fileExists(out / "preset0100.prt"));
    EXPECT_FALSE(platform::fileExists(out / "MyBank.sorrel"));
    // The same on the preset list names only the marked presets; nothing chosen writes nothing,
    // and a folder that cannot take the files says so.
    EXPECT_EQ(editor().exportPresets(kKind, out.path().c_str(), "x", 9, arrays, none, 4), 0);
    EXPECT_EQ(editor().exportPresets(kKind, "/nonexistent/x", "x", 0, arrays, none, 4), -1);
}

TEST_F(EditorPresetFilesTest, StartUpValuesAreStoredWrittenAndReadByTheNextInstance)
{
    ParamId kept = -1, refused = -1;
    for (ParamId id = 0; id <= 288 && (kept < 0 || refused < 0); ++id)
    {
        if (ParamTable::slot(id) < 0) continue;
        (InitSettingsFile::acceptsInitSetting(id) ? kept : refused) = id;
    }
    ASSERT_GE(kept, 0);
    ASSERT_GE(refused, 0);
    const std::string file = dir() + InitSettingsFile::kFileName;
    auto initValue = [this](ParamId id)
    { return synth().initMemory().values[ParamTable::slot(id)]; };
    const float refusedBefore = initValue(refused);

    editor().setInitSetting(kept, 0.8125f);
    EXPECT_FLOAT_EQ(initValue(kept), 0.8125f);
    EXPECT_TRUE(platform::fileExists(file));
    editor().setInitSetting(refused, 0.8125f);
    EXPECT_FLOAT_EQ(initValue(refused), refusedBefore);
    // A value from outside is never stored as it came.
    editor().setInitSetting(kept, std::numeric_limits<float>::quiet_NaN());
    editor().setInitSetting(kept, 7.0f);
    EXPECT_FLOAT_EQ(initValue(kept), 1.0f);

    // The next instance on the folder starts from the file.
    asHostThread.unlock();
    plugin.reset();
    plugin = open();
    asHostThread.lock();
    EXPECT_FLOAT_EQ(initValue(kept), 1.0f);
}

TEST_F(EditorPresetFilesTest, TheCurrentSoundBecomesTheStartUpSoundAndIsWrittenOnlyWhenAsked)
{
    plugin->loadPresetAndUpdate(1001);
    settle();
    const std::string file = dir() + InitSettingsFile::kFileName;
    const float lead = TestPresetLibrary::kEntries[3].firstValue;
    ASSERT_NE(synth().initMemory().values[ParamTable::slot(0)], lead);

    editor().copyPresetToInitSettings(0);
    EXPECT_FLOAT_EQ(synth().initMemory().values[ParamTable::slot(0)], lead);
    EXPECT_FALSE(platform::fileExists(file));
    editor().copyPresetToInitSettings(1);
    EXPECT_TRUE(platform::fileExists(file));
}

// A musician's walk through the plug-in and its editor functions, each step checked as they would
// check it. Keep a sound: a factory preset, a knob turned, the unison count and routes changed, the
// chord field cleared, saved under a new name, the host reloaded (a new plug-in object on the same
// folder): the preset is found again with every change, the factory preset untouched. Organise: the
// preset retagged into a bank of its own, a factory preset retagged and hidden, another retagged
// and marked a favourite (the host reloaded finds both with their tags and marks), that bank
// exported from its tag column and imported in another install, with the same name, bank and
// sound. Recover: a damaged state from the host is refused and the instrument keeps
// its sound.
TEST_F(EditorPresetFilesTest, AMusicianKeepsOrganisesAndRecoversASound)
{
    std::string factoryBytes;
    ASSERT_TRUE(platform::readFile(dir() + "preset0012.prt", factoryBytes));
    // Keep a sound.
    editor().selectPresetByNumber(kKind, 12);
    settle();
    const std::pair<ParamId, float> changes[] = {{7, 0.3f}, {268, 3.0f}, {277, 0.0f}, {278, 2.0f}};
    std::vector<std::pair<ParamId, float>> changed; // as stored (a route that loops is refused)
    for (const auto& [id, value] : changes)
    {
        editor().setParameterAutomated(id, value);
        changed.emplace_back(id, synth().getParameter(id));
    }
    synth().setArpChordSequence(""); // the chord field holding separators only
    editor().setCurrentName(kKind, "My Keys");
    const PresetNumber saved = editor().saveCurrentSound(kKind);
    ASSERT_GE(saved, 1002);
    const auto kept = snapshot();

    asHostThread.unlock();
    plugin.reset();
    plugin = open();
    asHostThread.lock();
    editor().selectPresetByNumber(kKind, saved);
    settle();
    EXPECT_STREQ(current().presetInfo.name, "My Keys");
    for (const auto& [id, value] : changed) EXPECT_EQ(synth().getParameter(id), value) << id;
    EXPECT_STREQ(current().chordText, "");
    EXPECT_LE(soundDifference(*kept, current()), 1e-6f);
    std::string factoryAfter;
    ASSERT_TRUE(platform::readFile(dir() + "preset0012.prt", factoryAfter));
    EXPECT_EQ(factoryAfter, factoryBytes);

    // Organise.
    editor().setPresetTags(kKind, "Mine", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                           saved);
    // A factory preset retagged and hidden at once, another retyped and marked a favourite: their
    // information files take the new tags in their own folder and stay factory ones, the marks
    // are kept in the favourites file beside the user presets.
    editor().setPresetTags(kKind, "Organised", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           -2, 12);
    editor().setPresetTags(kKind, "", nullptr, "Drone", nullptr, nullptr, nullptr, nullptr, 0, 100);
    editor().setPresetTags(kKind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                           100);
    std::string infoAfter;
    ASSERT_TRUE(platform::readFile(dir() + "preset0012.inf", infoAfter));
    for (const char* expected : {"!NOM_BANQUE#Organised#", "!USINE#01#"})
        EXPECT_NE(infoAfter.find(expected), std::string::npos) << infoAfter;
    asHostThread.unlock();
    plugin.reset();
    plugin = open();
    asHostThread.lock();
    {
        const auto& catalogue = synth().presetManager()->catalogue();
        EXPECT_STREQ(catalogue.at(12).bank, "Organised");
        EXPECT_EQ(catalogue.at(12).mark, -2);
        EXPECT_EQ(catalogue.at(12).factory, 1);
        EXPECT_STREQ(catalogue.at(100).type, "Drone");
        EXPECT_STREQ(catalogue.at(100).bank, "Bank B");
        EXPECT_EQ(catalogue.at(100).mark, 1);
        EXPECT_EQ(catalogue.at(100).factory, 1);
    }
    editor().selectPresetByNumber(kKind, saved);
    settle();
    std::string favourites;
    ASSERT_TRUE(platform::readFile(dir() + CClassePreset::kFavoritesFile, favourites));
    EXPECT_NE(favourites.find("!NUM#12#100012#-2#"), std::string::npos) << favourites;
    EXPECT_NE(favourites.find("!NUM#100#100100#1#"), std::string::npos) << favourites;
    BankSelection mine(*synth().presetManager(), "Mine");
    int32_t* const* arrays = mine.arrays;
    TempFolder out;
    ASSERT_EQ(editor().exportPresets(kKind, out.path().c_str(), "", 0, arrays, nullptr, 0), 1);

    TempFolder elsewhere;
    TestPresetLibrary::fill(elsewhere.path() + "/");
    asHostThread.unlock();
    auto other = std::make_unique<CTavorSorrelVST2>(hostCallback(), elsewhere.path());
    asHostThread.lock();
    const std::string exported = out / CClassePreset::slotFileName(saved, ".prt");
    const PresetNumber imported = other->vst2Editor()->importPresetFile(kKind, exported.c_str());
    ASSERT_GE(imported, 1002);
    const PresetMemory& there = other->synth()->getCurrentMemory();
    EXPECT_STREQ(there.presetInfo.name, "My Keys");
    EXPECT_STREQ(there.presetInfo.bank, "Mine");
    EXPECT_LE(soundDifference(*kept, there), 1e-6f);
    asHostThread.unlock();
    other.reset();
    asHostThread.lock();

    // Recover: a damaged state from the host, then a damaged data file of a listed preset.
    std::vector<uint8_t> damaged(4096, 0x5A);
    EXPECT_EQ(plugin->setChunk(damaged.data(), static_cast<int32_t>(damaged.size()), false), 0);
    EXPECT_STREQ(current().presetInfo.name, "My Keys");
    EXPECT_LE(soundDifference(*kept, current()), 1e-6f);
    ASSERT_TRUE(platform::writeFileAtomically(dir() + CClassePreset::slotFileName(saved, ".prt"),
                                              std::string(3000, '\x01')));
    editor().selectPresetByNumber(kKind, 12);
    settle();
    const auto before = snapshot();
    editor().selectPresetByNumber(kKind, saved);
    settle();
    EXPECT_STREQ(current().presetInfo.name, before->presetInfo.name);
    EXPECT_LE(soundDifference(*before, current()), 1e-6f);
}
