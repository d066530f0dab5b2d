// The synth object on install directories an unlucky user or an attacker might leave: files that
// would block or fill the memory, a folder where a factory file belongs, damaged information
// files, and a user preset with values far outside their ranges. The instrument starts, keeps
// the user's files as they are, and plays at its normal level.
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "platform/InstallDirectory.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitSettingsFile.h"
#include "presets/PresetInfoRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The least a preset data file holds: its version record.
constexpr const char* kDataFile = "!VERSION_PRESET#1.04#\n";

std::string withSlash(const TempFolder& folder)
{
    return folder.path() + "/";
}

// A user information file as the manager writes it.
std::string userInfo(int32_t number, const char* name, int32_t identifier)
{
    PresetInfo info{};
    PresetInfoRecord::resetForReading(info, number);
    PresetInfoRecord::copyText(info.name, name);
    PresetInfoRecord::copyText(info.bank, "User");
    info.identifier = identifier;
    CClassePreset writer(nullptr, 1);
    return writer.presetInfoText(info, " 01/02/2020");
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(platform::readFile(path, bytes)) << path;
    return bytes;
}

// A synth object with its engine on a folder, rendering as the audio thread does.
struct PlayingSynth
{
    explicit PlayingSynth(const std::string& folder)
        : synth(std::make_unique<TestSynth>(true, folder))
    {
        synth->initialize(nullptr, &controller);
    }
    float render(int32_t frames)
    {
        float peak = 0.0f;
        std::vector<float> left(512), right(512);
        for (int32_t done = 0; done < frames; done += 512)
        {
            float* out[2] = {left.data(), right.data()};
            synth->processBlock(nullptr, out, 512);
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        return peak;
    }
    // The peak of a held middle C after the program fade, released until silent afterwards.
    float notePeak()
    {
        render(12000);
        const uint8_t on[3] = {0x90, 60, 100};
        synth->decodeMidi(on, 0);
        const float peak = render(24000);
        const uint8_t off[3] = {0x80, 60, 0};
        synth->decodeMidi(off, 0);
        render(96000);
        return peak;
    }
    RecordingController controller;
    std::unique_ptr<TestSynth> synth;
};
} // namespace

// A FIFO once blocked the construction in its open for good; a link to a device or a huge sparse
// file asked for gigabytes. Each is refused like a damaged file and left where it is.
TEST(CTavorSorrelHostileFiles, FilesThatWouldBlockOrFillTheMemoryAreRefused)
{
    TempFolder folder;
    const std::string dir = withSlash(folder);
    ASSERT_GT(FactoryLibrary::installMissing(dir), 0);
    ASSERT_EQ(::mkfifo((dir + CClassePreset::kFavoritesFile).c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir + "Modif").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir + "preset1001.inf");
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1001.prt", ""));
    constexpr uintmax_t kHuge = uintmax_t{1536} << 20; // sparse: takes no room on the disk
    {
        ASSERT_TRUE(platform::writeFileAtomically(dir + InitSettingsFile::kFileName, ""));
        fs::resize_file(dir + InitSettingsFile::kFileName, kHuge);
    }

    RecordingGui gui;
    TestSynth synth(false, dir);
    synth.initialize(&gui, nullptr);
    EXPECT_EQ(synth.loadPreset(FactoryLibrary::kStartupPreset), 0);
    EXPECT_NE(synth.loadPreset(1001), 0);
    EXPECT_TRUE(fs::is_fifo(dir + CClassePreset::kFavoritesFile));
    EXPECT_TRUE(fs::is_fifo(dir + "Modif"));
    EXPECT_EQ(fs::file_size(dir + InitSettingsFile::kFileName), kHuge);
}

// A folder named like a factory file used to make the whole directory unusable: the session
// then worked on a temporary folder, without the user's presets, and its saves were lost.
TEST(CTavorSorrelHostileFiles, AStrayFolderIsOnlyItsOwnFilesProblem)
{
    TempFolder folder;
    const std::string dir = folder / "Quillon/";
    ASSERT_TRUE(platform::makeDirectories(dir + "preset0485.prt"));
    ASSERT_TRUE(platform::makeDirectories(dir + "preset0002.inf"));
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1001.inf", userInfo(1001, "Kept", 77)));
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1001.prt", kDataFile));

    const platform::InstallLocation location = FactoryLibrary::prepareInstallDirectory(
        platform::InstallDirectory::resolve(dir.c_str(), nullptr, nullptr));
    EXPECT_TRUE(location.usable) << location.problem;
    const std::string chosen = FactoryLibrary::choosePresetFolder(location, folder.path());
    EXPECT_EQ(chosen, dir);
    EXPECT_TRUE(platform::fileExists(dir + "preset0485.inf"));
    EXPECT_TRUE(platform::fileExists(dir + "preset0002.prt"));
    EXPECT_TRUE(fs::is_directory(dir + "preset0485.prt"));

    RecordingGui gui;
    int32_t saved = -1;
    {
        TestSynth first(false, chosen);
        first.initialize(&gui, nullptr);
        EXPECT_EQ(first.loadPreset(1001), 0);
        first.setCurrentName(1, "Saved Here");
        saved = first.saveCurrentPreset(1, false);
        ASSERT_GT(saved, 1001);
    }
    EXPECT_TRUE(platform::fileExists(dir + CClassePreset::slotFileName(saved, ".prt")));
    TestSynth second(false, chosen);
    second.initialize(&gui, nullptr);
    ASSERT_EQ(second.loadPreset(saved), 0);
    EXPECT_STREQ(second.record()->current().presetInfo.name, "Saved Here");
}

// Only a folder that cannot be written at all sends the session to a temporary folder: a save
// there would vanish with the process, so it is refused and the folder problem shown.
TEST(CTavorSorrelHostileFiles, NoSaveIntoTheTemporaryStandIn)
{
    TempFolder folder;
    ASSERT_TRUE(platform::writeFileAtomically(folder / "file", "x"));
    const std::string blocked = folder / "file/Quillon";
    testing::internal::CaptureStderr();
    const platform::InstallLocation location = FactoryLibrary::prepareInstallDirectory(
        platform::InstallDirectory::resolve(blocked.c_str(), nullptr, nullptr));
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(location.usable);
    // The stand-in is made once per process, under the system's temporary folder.
    const std::string chosen =
        FactoryLibrary::choosePresetFolder(location, platform::temporaryFolder());
    ASSERT_FALSE(chosen.empty());
    EXPECT_TRUE(FactoryLibrary::isTemporaryFolder(chosen));
    EXPECT_FALSE(FactoryLibrary::isTemporaryFolder(folder.path() + "/"));

    RecordingGui gui;
    TestSynth synth(false, chosen);
    synth.initialize(&gui, nullptr);
    gui.clear();
    EXPECT_EQ(synth.saveCurrentPreset(1, false), -1);
    EXPECT_EQ(gui.count("showPresetFolderError"), 1);
    EXPECT_FALSE(platform::fileExists(chosen + "preset1001.prt"));
}

// The scan gives a record without identifier one, but rewrites only a file it read whole: a NUL
// byte once cut a name short and the rewrite lost everything after it.
TEST(CTavorSorrelHostileFiles, TheScanNeverRewritesAnInformationFileItCouldNotReadWhole)
{
    TempFolder folder;
    const std::string dir = withSlash(folder);
    TestPresetLibrary::fill(dir);
    std::string cut = userInfo(1002, "My", 0);
    cut.insert(cut.find("My") + 2, std::string("\0Lead", 5));
    std::string noBank = userInfo(1003, "No Bank", 0);
    noBank.erase(noBank.find("NOM_BANQUE") - 1, std::strlen("!NOM_BANQUE#User#\n"));
    ASSERT_EQ(noBank.find("NOM_BANQUE"), std::string::npos);
    const std::string whole = userInfo(1004, "Whole", 0);
    const struct
    {
        int32_t number;
        const std::string& text;
        bool rewritten;
    } cases[] = {{1002, cut, false}, {1003, noBank, false}, {1004, whole, true}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(platform::writeFileAtomically(
            dir + CClassePreset::slotFileName(c.number, ".inf"), c.text));
        ASSERT_TRUE(platform::writeFileAtomically(
            dir + CClassePreset::slotFileName(c.number, ".prt"), kDataFile));
    }

    RecordingGui gui;
    TestSynth synth(false, dir);
    synth.initialize(&gui, nullptr);
    for (const auto& c : cases)
    {
        const std::string now = fileBytes(dir + CClassePreset::slotFileName(c.number, ".inf"));
        EXPECT_EQ(now != c.text, c.rewritten) << c.number;
        ASSERT_EQ(synth.loadPreset(c.number), 0) << c.number;
        EXPECT_GT(synth.record()->current().presetInfo.identifier, 0) << c.number;
    }
    // A second scan keeps the identifier the session gave the file it could not repair.
    ASSERT_EQ(synth.loadPreset(1002), 0);
    const int32_t given = synth.record()->current().presetInfo.identifier;
    synth.rescanPresets();
    ASSERT_EQ(synth.loadPreset(1002), 0);
    EXPECT_EQ(synth.record()->current().presetInfo.identifier, given);
    EXPECT_EQ(fileBytes(dir + "preset1002.inf"), cut);
}

// A factory information file that a NUL byte cuts short before its feeling: a retag from the
// editor leaves it byte for byte (it once lost "Warm" and its factory flag to the rewrite), tells
// the editor that the tags were not written, and still hides the preset as asked.
TEST(CTavorSorrelHostileFiles, ARetagLeavesAFactoryInformationFileItCouldNotReadWhole)
{
    TempFolder folder;
    const std::string dir = withSlash(folder);
    TestPresetLibrary::fill(dir);
    PresetInfo info{};
    PresetInfoRecord::resetForReading(info, 12);
    PresetInfoRecord::copyText(info.name, "Glass Keys");
    PresetInfoRecord::copyText(info.bank, "Bank A");
    PresetInfoRecord::copyText(info.feeling, "Warm");
    info.identifier = 100012;
    info.factory = 1;
    CClassePreset writer(nullptr, 1);
    std::string cut = writer.presetInfoText(info, " 01/02/2020");
    const size_t feeling = cut.find("!NOM_FEELING#Warm#");
    ASSERT_NE(feeling, std::string::npos);
    cut.insert(feeling, 1, '\0');
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset0012.inf", cut));

    RecordingGui gui;
    TestSynth synth(false, dir);
    synth.initialize(&gui, nullptr);
    const CClassePreset& m = *synth.presetManager();
    ASSERT_EQ(m.catalogue().count(12), 1u);
    gui.clear();
    synth.setPresetTags(1, "Mine", "", "", "", "", "", nullptr, -2, 12);
    EXPECT_EQ(fileBytes(dir + "preset0012.inf"), cut);
    EXPECT_STREQ(m.catalogue().at(12).bank, "Bank A");
    EXPECT_EQ(m.catalogue().at(12).mark, -2);
    const FakeCall* told = gui.last("showPresetTagsNotKept");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->i0, CClassePreset::kTextsNotKept);
    EXPECT_EQ(told->i1, 1); // the hide was asked for, and kept
}

// A factory information file that a NUL byte cuts short before its flag reads as a user preset's:
// the editor's deletes (by number, at its place in the browser, by its bank) leave its files byte
// for byte and the preset listed, and delete the user preset of the same bank.
TEST(CTavorSorrelHostileFiles, DeletesLeaveAFactoryPresetWhoseFlagWasNotRead)
{
    TempFolder folder;
    const std::string dir = withSlash(folder);
    TestPresetLibrary::fill(dir);
    CClassePreset writer(nullptr, 1);
    const auto infoText = [&writer](int32_t number, const char* name, int32_t factory)
    {
        PresetInfo info{};
        PresetInfoRecord::resetForReading(info, number);
        PresetInfoRecord::copyText(info.name, name);
        PresetInfoRecord::copyText(info.bank, "Bank A");
        info.identifier = 100000 + number;
        info.factory = factory;
        return writer.presetInfoText(info, " 01/02/2020");
    };
    std::string cut = infoText(12, "Glass Keys", 1);
    const size_t flag = cut.find("!USINE#01#");
    ASSERT_NE(flag, std::string::npos);
    cut.insert(flag, 1, '\0');
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset0012.inf", cut));
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1002.inf", infoText(1002, "Mine", 0)));
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1002.prt", kDataFile));
    const std::string data = fileBytes(dir + "preset0012.prt");

    RecordingGui gui;
    TestSynth synth(false, dir);
    synth.initialize(&gui, nullptr);
    const CClassePreset& m = *synth.presetManager();
    ASSERT_EQ(m.catalogue().count(12), 1u);
    ASSERT_EQ(m.catalogue().at(12).factory, 0);
    const int32_t any[] = {1};
    const ColumnSelection all{any, any, any, any, any, any};
    synth.deletePresets(1, CClassePreset::kName, all, nullptr, 12);
    CClassePreset::Place place;
    EXPECT_TRUE(m.placeOf(12, place));
    if (m.placeOf(12, place)) synth.deletePreset(1, place.subGroup, place.group, place.index);
    synth.deletePresets(1, CClassePreset::kBank, all, "Bank A", -1);
    EXPECT_EQ(fileBytes(dir + "preset0012.inf"), cut);
    EXPECT_EQ(fileBytes(dir + "preset0012.prt"), data);
    EXPECT_EQ(m.catalogue().count(12), 1u);
    EXPECT_EQ(fileBytes(dir + "preset1002.inf"), "!removed#");
    EXPECT_EQ(m.catalogue().count(1002), 0u);
}

// A user data file with a depth of 3e38 on two lines: the value is held to its range, and after
// the next preset a note sounds as it should (the engine once stayed 60 dB quieter for good).
TEST(CTavorSorrelHostileFiles, AHugeValueInAPresetFileLeavesNoQuietInstance)
{
    TempFolder folder;
    const std::string dir = withSlash(folder);
    ASSERT_GT(FactoryLibrary::installMissing(dir), 0);
    const FactoryPreset* start = nullptr;
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (p.number == FactoryLibrary::kStartupPreset) start = &p;
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset1001.inf", userInfo(1001, "Huge", 77)));
    ASSERT_TRUE(platform::writeFileAtomically(
        dir + "preset1001.prt",
        FactoryLibrary::dataText(*start) + "!INITIAL_BRILLIANCE1#3e38#!INITIAL_BRILLIANCE2#3e38#"));

    PlayingSynth rig(dir);
    ASSERT_EQ(rig.synth->loadPreset(FactoryLibrary::kStartupPreset), 0);
    const float normal = rig.notePeak();
    ASSERT_GT(normal, 0.01f);

    ASSERT_EQ(rig.synth->loadPreset(1001), 0);
    EXPECT_TRUE(std::isfinite(rig.notePeak()));
    EXPECT_EQ(rig.synth->getParameter(21), 1.0f);
    EXPECT_EQ(rig.synth->getParameter(50), 1.0f);

    ASSERT_EQ(rig.synth->loadPreset(FactoryLibrary::kStartupPreset), 0);
    EXPECT_NEAR(20.0 * std::log10(rig.notePeak() / normal), 0.0, 3.0);
}

// A listed preset whose data file was damaged, or removed by another instance, is not played as
// the init sound under its name: the sound stays as it was, and the editor is told.
TEST(CTavorSorrelHostileFiles, AListedPresetThatCannotBeReadLeavesTheSoundAndSaysSo)
{
    TempFolder folder;
    TestPresetLibrary::fill(withSlash(folder));
    RecordingGui gui;
    TestSynth synth(false, withSlash(folder));
    synth.initialize(&gui, nullptr);
    ASSERT_EQ(synth.loadPreset(12), 0);
    const auto before = std::make_unique<PresetMemory>(synth.record()->current());
    const struct
    {
        const char* what;
        bool removed;
        std::string bytes;
    } rows[] = {
        {"bytes of no record", false, std::string(3000, '\x01')},
        {"an empty file", false, std::string()},
        {"removed", true, std::string()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string data = folder / "preset1001.prt";
        if (row.removed)
            platform::removeFile(data);
        else
            ASSERT_TRUE(platform::writeFileAtomically(data, row.bytes));
        gui.clear();
        EXPECT_EQ(synth.loadPreset(1001), 1);
        EXPECT_STREQ(synth.record()->current().presetInfo.name, before->presetInfo.name);
        EXPECT_EQ(
            std::memcmp(synth.record()->current().values, before->values, sizeof before->values),
            0);
        EXPECT_EQ(gui.count("showPresetLoadError"), 1);
    }
}
