// The synth object's preset road: loading into both memories, failures that change nothing, the
// catalogue kind, the browser refresh, saving, the manager's own loads, two objects on one
// folder, a restored state's preset, the options that guard values through a load, a load while
// no audio runs, and the browser's texts.
#include "support/FullDisk.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"
#include "presets/PresetKeyTable.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An object without engine on its own copy of the test library (so that it may change files).
struct OwnLibrary
{
    OwnLibrary()
    {
        TestPresetLibrary::fill(dir());
        synth = std::make_unique<TestSynth>(false, folder.path());
        synth->initialize(&gui, nullptr);
    }
    std::string dir() const { return folder.path() + "/"; }
    float memoryValue(bool b, ParamId id) const
    {
        const ParamRecord& r = *synth->record();
        return (b ? r.memoryB : r.memoryA).values[ParamTable::slot(id)];
    }

    TempFolder folder;
    RecordingGui gui;
    std::unique_ptr<TestSynth> synth;
};

constexpr float kGlassKeys = 0.25f; // id 0 of preset 12
} // namespace

TEST(CTavorSorrelPresets, LoadFillsBothMemoriesAndKeepsTheSelectedOne)
{
    for (float selector : {0.0f, 1.0f})
    {
        SCOPED_TRACE(selector);
        OwnLibrary lib;
        CTavorSorrel& s = *lib.synth;
        s.selectMemory(selector);
        ASSERT_EQ(s.loadPreset(12), 0);
        EXPECT_EQ(s.record()->selector, selector);
        EXPECT_EQ(lib.memoryValue(false, 0), kGlassKeys);
        EXPECT_EQ(lib.memoryValue(true, 0), kGlassKeys);
        EXPECT_STREQ(s.record()->memoryA.presetInfo.name, "Glass Keys");
        EXPECT_STREQ(s.record()->memoryB.presetInfo.name, "Glass Keys");
        // The manager's current record is the selected memory's.
        EXPECT_EQ(s.presetManager()->current(), &s.getCurrentMemory().presetInfo);
        EXPECT_EQ(s.presetManager()->getSelectedGroup(8), 0); // "Bank A"
        EXPECT_EQ(s.getCurrentMemory().modified, 0);
        // Each memory keeps its own name.
        EXPECT_STRNE(InitMemory::nameOf(s.record()->memoryA),
                     InitMemory::nameOf(s.record()->memoryB));
        // The fade starts; the editor learns the factory flag and the new place.
        EXPECT_EQ(s.fadeActive(), 1);
        ASSERT_NE(lib.gui.last("selectLook"), nullptr);
        EXPECT_EQ(lib.gui.last("selectLook")->i0, 316);
        EXPECT_EQ(lib.gui.last("selectLook")->i1, 1);
    }
}

TEST(CTavorSorrelPresets, ANumberWithoutFilesChangesNothing)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    ASSERT_EQ(s.loadPreset(12), 0);
    // An edit that a failed load must not wipe.
    s.setParameter(0, 0.9f);
    platform::writeFileAtomically(lib.dir() + "preset0200.inf", "!removed#");
    for (int32_t number : {-1, 777, 200, 1002})
    {
        SCOPED_TRACE(number);
        lib.gui.clear();
        const int32_t program = s.currentProgram();
        EXPECT_EQ(s.loadPreset(number), 1);
        EXPECT_EQ(s.loadPresetIntoMemory(number), 1);
        EXPECT_EQ(s.getParameter(0), 0.9f);
        EXPECT_EQ(lib.memoryValue(true, 0), kGlassKeys);
        EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "Glass Keys");
        EXPECT_EQ(s.currentProgram(), program); // no fade started
        EXPECT_TRUE(lib.gui.calls.empty());
        EXPECT_EQ(s.presetManager()->current(), &s.getCurrentMemory().presetInfo);
    }
    // A place that holds no preset is such a number too.
    EXPECT_EQ(s.loadPresetAt(0, 9, 0), 1);
    EXPECT_EQ(s.getParameter(0), 0.9f);
}

// The synth object reads information files itself: markers and a number that is not the slot's
// are told to the manager and change nothing, and the record keeps its slot's number.
TEST(CTavorSorrelPresets, InformationRecordsAreReadByTheSynthObject)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    const std::string bytes = "!DEBUT_INFORMATION#\n!NOM_PRESET#Moved#\n!USINE#00#\n"
                              "!NUMERO_PRESET#1500#\n!FIN_INFORMATION#\n";
    PresetInfo info{};
    info.number = 1001;
    s.beginPresetInfo(&info);
    CClassePreset::InfoTokens file(bytes);
    std::vector<int32_t> answers;
    while (!file.atEnd()) answers.push_back(s.readPresetInfoEntry(file, &info));
    EXPECT_EQ(answers, (std::vector<int32_t>{2, 0, 0, 1, 3, -1}));
    EXPECT_EQ(s.endPresetInfo(&info), 0); // nothing in this system refuses a file

    std::string data;
    ASSERT_TRUE(platform::readFile(lib.dir() + "preset0012.prt", data));
    platform::writeFileAtomically(lib.dir() + "preset1001.prt", data);
    platform::writeFileAtomically(lib.dir() + "preset1001.inf", bytes);
    s.rescanPresets();
    ASSERT_EQ(s.loadPreset(1001), 0);
    EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "Moved");
    EXPECT_EQ(s.getCurrentMemory().presetInfo.number, 1001);
}

TEST(CTavorSorrelPresets, OlderFilesAreAdjustedInTheMemoryTheyLoadInto)
{
    OwnLibrary lib;
    // A version 1.00 file: line levels were twice as loud then.
    platform::writeFileAtomically(lib.dir() + "preset0012.prt",
                                  "!VERSION_PRESET#1.000000e+00#\n!VCA_LEVEL1#8.000000e-01#\n");
    const ParamId level = PresetKeyTable::idOf("VCA_LEVEL1");
    ASSERT_GE(level, 0);
    lib.synth->selectMemory(1.0f);
    ASSERT_EQ(lib.synth->loadPresetIntoMemory(12), 0);
    EXPECT_NEAR(lib.memoryValue(true, level), 0.4f, 1e-6f);
    EXPECT_NE(lib.memoryValue(false, level), lib.memoryValue(true, level));
}

TEST(CTavorSorrelPresets, OnlyKindOneReachesTheCatalogue)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    CClassePreset& m = *s.presetManager();
    const int32_t none[6] = {1, 0, 0, 0, 0, 0};
    const ColumnSelection all{none, none, none, none, none, none};
    char text[64] = "untouched";
    char second[64] = "untouched";
    char name[64] = "untouched";

    // Queries: the fixed answer for kind 2, the manager's for kind 1.
    struct Query
    {
        const char* what;
        std::function<long(int32_t)> call;
        long otherKind;
    };
    const Query queries[] = {
        {"getSelectedGroup", [&](int32_t k) { return s.getSelectedGroup(k, 8); }, 0},
        {"getSelectedPresetIndex", [&](int32_t k) { return s.getSelectedPresetIndex(k); }, 0},
        {"getTagIndex", [&](int32_t k) { return s.getTagIndex(k, 0, 485); }, -1},
        {"findTagIndex", [&](int32_t k) { return s.findTagIndex(k, 0, "Factory"); }, -1},
        {"getTagCount", [&](int32_t k) { return s.getTagCount(k, 0); }, 0},
        {"getGroupCount", [&](int32_t k) { return s.getGroupCount(k, 8, 0); }, 0},
        {"getSubGroupCount", [&](int32_t k) { return s.getSubGroupCount(k, 8, 2); }, 0},
        {"getGroupPresetCount", [&](int32_t k) { return s.getGroupPresetCount(k, 8, 0, 2); }, 0},
        {"setBrowserFilter", [&](int32_t k) { return s.setBrowserFilter(k, all); }, 0},
        {"getFilteredPresetNumber", [&](int32_t k) { return s.getFilteredPresetNumber(k, 0); }, -1},
        {"getFilteredPresetInfo",
         [&](int32_t k) { return s.getFilteredPresetInfo(k, 0) != nullptr ? 1L : 0L; }, 0},
        {"getTagAvailability",
         [&](int32_t k) { return s.getTagAvailability(k, 0, all) != nullptr ? 1L : 0L; }, 0},
        {"getSortColumn", [&](int32_t k) { return s.getSortColumn(k, 8); }, 0},
        {"getBrowserOption", [&](int32_t k) { return s.getBrowserOption(k, 11); }, 0},
        {"isCurrentPresetFactory", [&](int32_t k) { return s.isCurrentPresetFactory(k); }, 0},
        {"copyPresetToUser", [&](int32_t k) { return k == 1 ? 0L : s.copyPresetToUser(k, 12); },
         -1},
    };
    for (const Query& q : queries)
    {
        SCOPED_TRACE(q.what);
        EXPECT_EQ(q.call(2), q.otherKind);
    }
    // The same queries of kind 1 answer the catalogue (485 is the third bank's only preset).
    EXPECT_EQ(s.getSelectedGroup(1, 8), 2);
    EXPECT_EQ(s.findTagIndex(1, 0, "Factory"), 2);
    EXPECT_EQ(s.getTagCount(1, 0), 4);
    EXPECT_EQ(s.isCurrentPresetFactory(1), 1);
    EXPECT_EQ(s.setBrowserFilter(1, all), 4);

    s.getTagText(2, 0, text, 0);
    s.getGroupLabels(2, second, text, 0, 0);
    s.getSelectionNames(2, second, text, name, 0, 0, 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_STREQ(second, "untouched");
    EXPECT_STREQ(name, "untouched");
    s.getTagText(1, 0, text, 0);
    EXPECT_STREQ(text, "Bank A");

    // Edits of another kind leave the files and the tag strings alone.
    s.setCurrentBank(2, "Elsewhere");
    EXPECT_STRNE(m.getCurrentTagText(CClassePreset::kBank), "Elsewhere");
    s.setPresetTags(2, "Other", "", "", "", "", "", nullptr, 0, 1001);
    s.renameTag(2, CClassePreset::kBank, all, "User", "Other", -1);
    s.deletePreset(2, 0, 3, 0);
    EXPECT_EQ(m.catalogue().at(1001).bank, std::string("User"));
    // A delete of kind 3 is remembered: the data callbacks then do nothing until a load sets
    // kind 1 again.
    s.deletePresets(3, CClassePreset::kName, all, nullptr, 1001);
    EXPECT_TRUE(platform::fileExists(lib.dir() + "preset1001.prt"));
    EXPECT_EQ(s.currentPresetKind(), 3);
    EXPECT_EQ(s.savePresetData(1, 1002, (lib.dir() + "x.prt").c_str()), 1);
    EXPECT_FALSE(platform::fileExists(lib.dir() + "x.prt"));
    ASSERT_EQ(s.loadPreset(100), 0);
    EXPECT_EQ(s.currentPresetKind(), 1);

    // The group operations act whatever kind the caller holds.
    s.renameGroupTag(8, "Renamed Bank");
    EXPECT_EQ(m.catalogue().at(100).bank, std::string("Bank B")); // factory presets keep theirs
    s.selectPresetByNumber(2, 1001);
    EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "Low Drone");
    s.selectPresetByNumber(1, 1001);
    EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "My Lead");
    s.renameGroupTag(8, "Renamed Bank");
    EXPECT_EQ(m.catalogue().at(1001).bank, std::string("Renamed Bank"));
}

TEST(CTavorSorrelPresets, RefreshTellsTheEditorThePlaceAndTheFactoryFlag)
{
    OwnLibrary lib;
    ASSERT_EQ(lib.synth->loadPreset(1001), 0);
    lib.gui.clear();
    lib.synth->refreshPresetBrowser(1);
    // Groups: Bank A, Bank B, Factory, User.
    EXPECT_EQ(lib.gui.shown(310), std::vector<float>{3.0f});
    EXPECT_EQ(lib.gui.shown(311), std::vector<float>{0.0f});
    EXPECT_EQ(lib.gui.shown(312), std::vector<float>{0.0f});
    for (int32_t tag : {321, 322, 336}) EXPECT_EQ(lib.gui.shown(tag), std::vector<float>{0.0f});
    ASSERT_NE(lib.gui.last("selectLook"), nullptr);
    EXPECT_EQ(lib.gui.last("selectLook")->i0, 316);
    EXPECT_EQ(lib.gui.last("selectLook")->i1, 0);
}

TEST(CTavorSorrelPresets, SavedSoundReloadsWithinTextPrecision)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    s.setDeferredUpdates(0);
    for (ParamId id : {0, 5, 40, 120, 200}) s.setParameter(id, 0.123456789f + id / 1000.0f);
    s.setCurrentName(1, "Saved Sound");
    s.setCurrentBank(1, "Mine");
    auto before = std::make_unique<PresetMemory>();
    std::memcpy(before.get(), &s.getCurrentMemory(), sizeof(PresetMemory));

    const int32_t number = s.saveCurrentPreset(1, false);
    ASSERT_GE(number, 1002); // 1001 is taken
    EXPECT_EQ(s.saveCurrentPreset(2, false), -1);
    EXPECT_EQ(s.loadPreset(12), 0);
    ASSERT_EQ(s.loadPreset(number), 0);
    const PresetMemory& after = s.getCurrentMemory();
    EXPECT_STREQ(after.presetInfo.name, "Saved Sound");
    EXPECT_STREQ(after.presetInfo.bank, "Mine");
    for (ParamId id = 0; id <= 288; ++id)
    {
        const int32_t slot = ParamTable::slot(id);
        if (slot < 0 || PresetKeyTable::kindOf(id) != PresetValueKind::Value) continue;
        const float a = before->values[slot], b = after.values[slot];
        EXPECT_LE(std::fabs(a - b), 1e-6f * std::max(1.0f, std::fabs(a))) << "id " << id;
    }
}

TEST(CTavorSorrelPresets, DeletingTheCurrentPresetLoadsTheFirstOfItsPlace)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    ASSERT_EQ(s.copyPresetToUser(1, 12), 1002); // a second user preset in a bank of its own
    ASSERT_EQ(s.loadPreset(1001), 0);
    const int32_t group = s.getSelectedGroup(1, 8);
    s.deletePreset(1, 0, group, 0);
    EXPECT_FALSE(platform::fileExists(lib.dir() + "preset1001.prt"));
    // The manager's reload is a load like any other: both memories, the fade.
    EXPECT_STRNE(s.getCurrentMemory().presetInfo.name, "My Lead");
    EXPECT_EQ(s.record()->memoryA.presetInfo.number, s.record()->memoryB.presetInfo.number);
    EXPECT_EQ(s.presetManager()->current(), &s.getCurrentMemory().presetInfo);
    // Factory presets are never deleted.
    ASSERT_EQ(s.loadPreset(12), 0);
    s.deletePreset(1, 0, 0, 0);
    EXPECT_TRUE(platform::fileExists(lib.dir() + "preset0012.prt"));
}

TEST(CTavorSorrelPresets, TwoObjectsOnOneFolderSeeEachOthersChanges)
{
    TempFolder folder;
    TestPresetLibrary::fill(folder.path() + "/");
    RecordingGui guiA, guiB;
    TestSynth a(false, folder.path()), b(false, folder.path());
    a.initialize(&guiA, nullptr);
    b.initialize(&guiB, nullptr);
    ASSERT_NE(a.instanceNumber(), b.instanceNumber());
    auto bankInB = [&b] { return std::string(b.presetManager()->catalogue().at(1001).bank); };
    auto idle = [](CTavorSorrel& s)
    {
        for (int32_t i = 0; i < 1000; ++i) s.idleProcessor();
    };

    a.setPresetTags(1, "Shared Bank", "", "", "", "", "", nullptr, 0, 1001);
    EXPECT_EQ(bankInB(), "User");
    idle(b); // the shared file is polled once every 1,000 idle calls
    EXPECT_EQ(bankInB(), "Shared Bank");
    guiB.clear();
    idle(b); // a notice is taken once
    EXPECT_TRUE(guiB.shown(310).empty());

    // And back: a copy made in B shows in A, which polls late.
    const int32_t copy = b.copyPresetToUser(1, 485);
    ASSERT_GT(copy, 1001);
    idle(b);
    EXPECT_EQ(a.presetManager()->catalogue().count(copy), 0u);
    idle(a);
    EXPECT_EQ(a.presetManager()->catalogue().count(copy), 1u);
}

TEST(FactoryLibraryFolder, AnUnusableInstallDirectoryFallsBackToTheBuiltInLibrary)
{
    TempFolder usable, parent;
    platform::InstallLocation good;
    good.usable = true;
    // One level down, so that a manual written beside it stays inside the test's folder.
    ASSERT_TRUE(platform::makeDirectories(usable / "Quillon"));
    good.directory = usable / "Quillon/";
    EXPECT_EQ(FactoryLibrary::choosePresetFolder(good, parent.path()), good.directory);

    platform::InstallLocation bad;
    bad.usable = false;
    const std::string fallback = FactoryLibrary::choosePresetFolder(bad, parent.path());
    ASSERT_FALSE(fallback.empty());
    EXPECT_TRUE(platform::fileExists(fallback + "preset0485.prt"));
    // An object on it plays the start-up preset.
    TestSynth synth(true, fallback);
    synth.initialize(nullptr, nullptr);
    ASSERT_TRUE(synth.isInitialised());
    EXPECT_EQ(synth.getCurrentMemory().presetInfo.number, 485);
    // No manual is installed beside a temporary folder: the object names none (the editor then
    // says why), while an object on the install directory names its manual.
    EXPECT_STREQ(synth.getUserManualPath(), "");
    TestSynth installed(false, good.directory);
    installed.initialize(nullptr, nullptr);
    EXPECT_NE(std::string(installed.getUserManualPath()).find("Quillon_user_manual.pdf"),
              std::string::npos);
}

TEST(CTavorSorrelPresets, AFavouriteSurvivesAnotherObjectsDestruction)
{
    TempFolder folder;
    TestPresetLibrary::fill(folder.path() + "/");
    auto a = std::make_unique<TestSynth>(false, folder.path());
    auto b = std::make_unique<TestSynth>(false, folder.path());
    a->initialize(nullptr, nullptr);
    b->initialize(nullptr, nullptr);
    a->setPresetTags(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 12);
    b.reset(); // B never polled: its catalogue still has no mark on 12
    a.reset();
    TestSynth c(false, folder.path());
    c.initialize(nullptr, nullptr);
    EXPECT_EQ(c.presetManager()->catalogue().at(12).mark, 1);
}

TEST(CTavorSorrelPresets, ExportThenImportPlaysTheSameSoundUnderANewNumber)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    TempFolder outside;
    EXPECT_EQ(s.exportPresets(2, {12}, outside.path()), 0);
    ASSERT_EQ(s.exportPresets(1, {12, 9999}, outside.path()), 1);
    EXPECT_EQ(s.importPreset(2, outside / "preset0012.prt"), -1);
    EXPECT_EQ(s.importPreset(1, outside / "missing.prt"), -1);
    const int32_t number = s.importPreset(1, outside / "preset0012.prt");
    ASSERT_GE(number, 1002);
    EXPECT_EQ(s.getCurrentMemory().presetInfo.number, number);
    EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "Glass Keys");
    EXPECT_EQ(s.getParameter(0), kGlassKeys);
    EXPECT_EQ(s.isCurrentPresetFactory(1), 0);
}

// A sound saved as a user preset and loaded again keeps every setting, whatever its chord text
// (empty, or longer than a record's token): no record after the chord record reads another's
// value. On the factory library's start-up preset, with the unison count, two routes and the mixer
// point changed; counts the keyed ids whose stored value differs after the reload.
TEST(CTavorSorrelPresets, ASavedPresetReloadsWithEverySettingWhateverItsChordText)
{
    TempFolder folder;
    ASSERT_GE(FactoryLibrary::installMissing(folder.path() + "/"), 0);
    RecordingGui gui;
    TestSynth s(false, folder.path());
    s.initialize(&gui, nullptr);
    ASSERT_EQ(s.getCurrentMemory().presetInfo.number, FactoryLibrary::kStartupPreset);
    const std::string chords[] = {"", "047", std::string(33, '4'), std::string(41, '7')};
    for (const std::string& chord : chords)
    {
        SCOPED_TRACE("chord of " + std::to_string(chord.size()));
        ASSERT_EQ(s.loadPreset(FactoryLibrary::kStartupPreset), 0);
        s.setDeferredUpdates(0);
        s.setArpChordSequence(chord.c_str());
        const std::pair<ParamId, float> changes[] = {
            {268, 3.0f}, {277, 0.0f}, {278, 2.0f}, {409, 0.2f}, {410, 0.8f}};
        for (const auto& [id, value] : changes) s.setParameter(id, value);
        auto before = std::make_unique<PresetMemory>();
        std::memcpy(before.get(), &s.getCurrentMemory(), sizeof(PresetMemory));

        const int32_t number = s.saveCurrentPreset(1, false);
        ASSERT_GE(number, 1001);
        ASSERT_EQ(s.loadPreset(12), 0);
        ASSERT_EQ(s.loadPreset(number), 0);
        const PresetMemory& after = s.getCurrentMemory();
        int32_t differing = 0;
        for (ParamId id : PresetKeyTable::writingOrder())
        {
            const ParamDescriptor& d = ParamTable::descriptor(id);
            if (id == 108 || id == 123) continue; // kept by the object, not by the file
            const int rows = d.storage == ParamStorage::StepRow ? 16
                             : d.storage == ParamStorage::Value ? 1
                                                                : 0;
            for (int i = 0; i < rows; ++i)
            {
                const float a = before->values[d.slot + i], b = after.values[d.slot + i];
                if (std::fabs(a - b) > 1e-6f * std::max(1.0f, std::fabs(a)))
                {
                    ++differing;
                    ADD_FAILURE() << "id " << id << ": " << a << " came back as " << b;
                    break;
                }
            }
        }
        std::printf("chord text of %zu characters: %d ids differ after the reload, chord \"%s\"\n",
                    chord.size(), differing, after.chordText);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(std::string(after.chordText), chord.substr(0, 32));
    }
}

// A host's saved state restored in a new object: the preset it holds is the selected one again,
// so the program name, the browser's place and the bank select follow it; a preset the library
// renumbered since is found again by its identifier.
TEST(CTavorSorrelPresets, ARestoredStateSelectsItsPresetAgain)
{
    OwnLibrary saved;
    ASSERT_EQ(saved.synth->loadPreset(100), 0); // "Low Drone", bank B
    void* data = nullptr;
    const int32_t size = saved.synth->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<unsigned char> state(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);
    const int32_t group = saved.synth->getSelectedGroup(1, 8);
    const int32_t index = saved.synth->getSelectedPresetIndex(1);

    struct Case
    {
        const char* what;
        int32_t storedNumber; // the number the state carries
    };
    for (const Case& c : {Case{"as saved", 100}, Case{"renumbered", 4321}})
    {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> block = state;
        if (c.storedNumber != 100)
        {
            // The state as an older library numbered the preset (the identifier stays).
            auto a = std::make_unique<PresetMemory>(), b = std::make_unique<PresetMemory>();
            float selector = 0.0f;
            StateChunk::read(block.data(), *a, *b, selector);
            a->presetInfo.number = b->presetInfo.number = c.storedNumber;
            StateChunk::write(*a, *b, selector, block.data());
        }
        OwnLibrary reopened; // starts on the start-up preset
        CTavorSorrel& s = *reopened.synth;
        ASSERT_NE(s.getSelectedGroup(1, 8), group);
        ASSERT_EQ(s.setChunk(block.data(), static_cast<int32_t>(block.size()), false), 1);
        char name[64] = {};
        s.getProgramName(name, sizeof name);
        EXPECT_STREQ(name, "Low Drone");
        EXPECT_EQ(s.getCurrentMemory().presetInfo.number, 100);
        EXPECT_EQ(s.getSelectedGroup(1, 8), group);
        EXPECT_EQ(s.getSelectedPresetIndex(1), index);
        EXPECT_EQ(s.bankSelectMsb(), group);
        EXPECT_STREQ(s.presetManager()->getCurrentTagText(CClassePreset::kBank), "Bank B");
    }
}

// With "GUI follows preset" off, a preset load leaves the display page, the lid and the grille as
// they are; with it on, they follow the preset.
TEST(CTavorSorrelPresets, TheEditorLayoutFollowsAPresetOnlyWhileTheOptionSaysSo)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    const ParamId layout[] = {271, 272, 273};
    s.setDeferredUpdates(0);
    for (bool follows : {false, true})
    {
        SCOPED_TRACE(follows);
        s.setParameter(296, follows ? 1.0f : 0.0f);
        for (ParamId id : layout) s.setParameter(id, 0.75f);
        ASSERT_EQ(s.loadPreset(follows ? 12 : 100), 0);
        for (ParamId id : layout) EXPECT_EQ(s.getParameter(id) == 0.75f, !follows) << "id " << id;
    }
}

// An object with an engine loads a preset while no block is rendered: the name, the memory and a
// state saved at that moment all hold the loaded preset.
TEST(CTavorSorrelPresets, ALoadWithoutAudioIsWholeAtOnce)
{
    TempFolder folder;
    TestPresetLibrary::fill(folder.path() + "/");
    TestSynth s(true, folder.path());
    s.initialize(nullptr, nullptr);
    ASSERT_TRUE(s.isInitialised());
    ASSERT_EQ(s.getParameter(0), TestPresetLibrary::kFirstValue);
    ASSERT_EQ(s.loadPreset(12), 0);
    EXPECT_STREQ(s.getCurrentMemory().presetInfo.name, "Glass Keys");
    EXPECT_EQ(s.getParameter(0), kGlassKeys);
    void* data = nullptr;
    const int32_t size = s.getChunk(&data, false);
    ASSERT_GT(size, 0);
    auto a = std::make_unique<PresetMemory>(), b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(data, *a, *b, selector);
    for (const PresetMemory* m : {a.get(), b.get()})
    {
        EXPECT_STREQ(m->presetInfo.name, "Glass Keys");
        EXPECT_EQ(m->values[ParamTable::slot(0)], kGlassKeys);
    }
    // The fade applies it once blocks come: the output is silent, then sounds again.
    EXPECT_EQ(s.fadeActive(), 1);
    std::vector<float> left(256), right(256);
    float* out[2] = {left.data(), right.data()};
    for (int32_t i = 0; i < 100 && s.fadeActive() != 0; ++i) s.processBlock(nullptr, out, 256);
    EXPECT_EQ(s.fadeActive(), 0);
    EXPECT_EQ(s.getParameter(0), kGlassKeys);
}

// The browser's read-only fields: the information panel shows the selected preset's tags, dates
// and number, the name field the preset name (with "*" once the sound is changed), the tagging
// fields the current tag strings.
TEST(CTavorSorrelPresets, BrowserFieldsShowTheSelectedPresetsTexts)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    ASSERT_EQ(s.loadPreset(12), 0);
    auto text = [&s](ParamId id)
    {
        char out[128] = {};
        s.getCurrentValueText(id, out, sizeof out);
        return std::string(out);
    };
    const std::pair<ParamId, const char*> fields[] = {
        {336, "Glass Keys"}, {337, "Bank A"},      {338, "TAVOR-works"}, {339, "-Init-"},
        {340, "Keys"},       {344, " 01/02/2020"}, {345, "-"},           {346, "p0012:100012"},
        {347, "Glass Keys"}, {348, "Bank A"},      {351, "Keys"},        {342, ""}};
    for (const auto& [id, expected] : fields) EXPECT_EQ(text(id), expected) << "id " << id;
    EXPECT_FALSE(text(321).empty());
    EXPECT_FALSE(text(322).empty());
    s.setDeferredUpdates(0);
    s.setParameter(0, 0.9f);
    EXPECT_EQ(text(336), "Glass Keys*");
}

// A tag renamed from the browser reads the current preset's information anew, over the current
// record: the browser's three options and the record's reserved text are the memory's, not the
// file's, and stay.
TEST(CTavorSorrelPresets, ARenamedTagKeepsTheBrowsersOptions)
{
    OwnLibrary lib;
    CTavorSorrel& s = *lib.synth;
    ASSERT_EQ(s.loadPreset(1001), 0);
    s.toggleBrowserOption(1, CClassePreset::kUserOnlyOption);
    s.toggleBrowserOption(1, CClassePreset::kFavouritesOnlyOption);
    s.toggleBrowserOption(1, CClassePreset::kHideHiddenOption);
    std::strcpy(s.getCurrentMemory().presetInfo.reservedText, "kept with the memory");
    const int32_t options[3] = {CClassePreset::kUserOnlyOption,
                                CClassePreset::kFavouritesOnlyOption,
                                CClassePreset::kHideHiddenOption};
    const int32_t set[3] = {0, 1, 1};
    for (int k = 0; k < 3; ++k) ASSERT_EQ(s.getBrowserOption(1, options[k]), set[k]);

    const int32_t any[6] = {1, 0, 0, 0, 0, 0};
    const ColumnSelection all{any, any, any, any, any, any};
    s.renameTag(1, CClassePreset::kBank, all, "User", "Mine", -1);
    const PresetInfo& current = s.getCurrentMemory().presetInfo;
    EXPECT_STREQ(current.bank, "Mine"); // read anew
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.getBrowserOption(1, options[k]), set[k]) << options[k];
    EXPECT_STREQ(current.reservedText, "kept with the memory");
}

// A retag lands each part where it can be kept, or not at all, and says which: the texts in the
// information file (a factory preset's too, in its own folder), the catalogue and the tag strings
// together; the hidden mark in the favourites file beside the user presets.
TEST(CTavorSorrelPresets, ARetagKeepsWhatItSaysItKept)
{
    const struct Case
    {
        const char* what;
        PresetNumber number;
        bool diskFull;
        bool textsKept, hidden;
        int32_t told; // the loss bits the editor hears of; 0: nothing is said
    } cases[] = {
        {"a user preset", 1001, false, true, true, 0},
        {"a factory preset", 12, false, true, true, 0},
        {"a user preset on a full disk", 1001, true, false, false,
         CClassePreset::kTextsNotKept | CClassePreset::kHideNotKept},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OwnLibrary lib;
        CTavorSorrel& s = *lib.synth;
        CClassePreset& m = *s.presetManager();
        const std::string info = lib.dir() + CClassePreset::slotFileName(c.number, ".inf");
        std::string infoBefore, favouritesBefore;
        ASSERT_TRUE(platform::readFile(info, infoBefore));
        platform::readFile(lib.dir() + CClassePreset::kFavoritesFile, favouritesBefore);
        const std::string bankBefore = m.catalogue().at(c.number).bank;
        const std::string tagBefore = m.getCurrentTagText(CClassePreset::kBank);
        lib.gui.clear();
        {
            FullDisk full;
            if (!c.diskFull) full.end();
            ASSERT_TRUE(!c.diskFull || full.taken());
            s.setPresetTags(1, "Mine", "", "", "", "", "", nullptr, -2, c.number);
        }
        std::string infoAfter, favouritesAfter;
        ASSERT_TRUE(platform::readFile(info, infoAfter));
        platform::readFile(lib.dir() + CClassePreset::kFavoritesFile, favouritesAfter);
        const PresetInfo& entry = m.catalogue().at(c.number);
        if (c.textsKept)
        {
            EXPECT_NE(infoAfter.find("!NOM_BANQUE#Mine#"), std::string::npos) << infoAfter;
            EXPECT_STREQ(entry.bank, "Mine");
            EXPECT_STREQ(m.getCurrentTagText(CClassePreset::kBank), "Mine");
        }
        else
        {
            EXPECT_EQ(infoAfter, infoBefore);
            EXPECT_EQ(entry.bank, bankBefore);
            EXPECT_EQ(m.getCurrentTagText(CClassePreset::kBank), tagBefore);
        }
        const std::string hideLine =
            "!NUM#" + std::to_string(c.number) + "#" + std::to_string(entry.identifier) + "#-2#";
        EXPECT_EQ(entry.mark, c.hidden ? -2 : 0);
        EXPECT_EQ(favouritesAfter.find(hideLine) != std::string::npos, c.hidden) << favouritesAfter;
        if (!c.hidden)
        {
            EXPECT_EQ(favouritesAfter, favouritesBefore);
        }
        // The lists the browser reads agree with the catalogue.
        for (const PresetInfo& listed : m.flatList())
        {
            if (listed.number != c.number) continue;
            EXPECT_EQ(listed.mark, entry.mark);
            EXPECT_STREQ(listed.bank, entry.bank);
        }
        const FakeCall* told = lib.gui.last("showPresetTagsNotKept");
        if (c.told == 0)
        {
            EXPECT_EQ(told, nullptr);
            continue;
        }
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->i0, c.told);
        EXPECT_EQ(told->i1, 1); // the hide was asked for
    }
}
