// Tests of the factory library: every preset builds from keys and values the files keep, the set
// spreads over banks and types and holds the start-up preset, its files read back to the built
// sound, and installing writes only what is missing.
#include "presets/FactoryLibrary.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/InitMemory.h"
#include "presets/PresetDataFile.h"
#include "presets/RecordReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
// Zeroes the whole memory before the reset, so any byte the reset leaves alone is zero; the tests
// below compare memories with memcmp, which sees every byte, including those the reset does not
// touch.
std::unique_ptr<PresetMemory> initMemory()
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*memory);
    return memory;
}

// Reads the text as alternating key and value tokens into a map. A token pair whose key comes out
// empty is skipped, and a repeated key keeps only its last value, so the map's size counts
// distinct keys, not records.
std::map<std::string, std::string> infoRecords(const std::string& text)
{
    std::map<std::string, std::string> records;
    RecordReader reader(text);
    RecordReader::Token key, value;
    while (!reader.atEnd())
    {
        reader.readToken(key);
        reader.readToken(value);
        if (key[0] != '\0') records[key] = value; // a later DATE_MODIFICATION wins
    }
    return records;
}
} // namespace

// Builds every preset from the same init memory into one reused memory and checks the set as a
// whole: numbers unique and within 1 to 999, names unique and never "default", and enough distinct
// banks, types, styles and feelings.
TEST(FactoryLibrary, EveryPresetBuildsAndTheSetIsVaried)
{
    const auto init = initMemory();
    auto memory = std::make_unique<PresetMemory>();
    std::set<int32_t> numbers;
    std::set<std::string> names, banks, types, styles, feelings;
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        std::string problem;
        EXPECT_TRUE(FactoryLibrary::buildMemory(preset, *init, *memory, &problem)) << problem;
        // std::set::insert answers false in its second member when the value is already there, so
        // a duplicate number fails here.
        EXPECT_TRUE(numbers.insert(preset.number).second) << preset.number;
        EXPECT_GT(preset.number, 0);
        EXPECT_LT(preset.number, 1000);
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        EXPECT_NE(std::string(preset.name), "default");
        banks.insert(preset.bank);
        types.insert(preset.type);
        styles.insert(preset.style);
        feelings.insert(preset.feeling);
        // A preset differs from the init sound.
        EXPECT_NE(std::memcmp(memory->values, init->values, sizeof init->values), 0) << preset.name;
        // ASSERT inside the loop ends the test at the first NaN or infinity, naming the preset
        // that made it.
        for (float v : memory->values) ASSERT_TRUE(std::isfinite(v)) << preset.name;
    }
    // With the uniqueness check above, at least 53 distinct numbers means at least 53 presets.
    EXPECT_GE(numbers.size(), 53u);
    EXPECT_TRUE(numbers.count(FactoryLibrary::kStartupPreset));
    EXPECT_GE(banks.size(), 5u);
    EXPECT_GE(types.size(), 8u);
    EXPECT_GE(styles.size(), 8u);
    EXPECT_GE(feelings.size(), 5u);
    for (const char* type : {"Bass", "Lead", "Pad", "Keys", "Pluck", "FX", "Arp", "Seq"})
        EXPECT_TRUE(types.count(type)) << type;
}

// Each preset here carries one thing the files cannot hold, such as an unknown or refused key, a
// value outside its range or curve, a name too long or one holding the files' '#' separator. Each
// must be refused, and the problem text must name the preset so a failing library entry can be
// found.
TEST(FactoryLibrary, BuildRefusesWhatTheFilesCannotKeep)
{
    const auto init = initMemory();
    auto memory = std::make_unique<PresetMemory>();
    const FactoryPreset bad[] = {
        {900, "Unknown Key", "Factory", "Pad", "Analog", "Warm", {{"NO_SUCH_KEY", 0.5f}}},
        {901, "Legacy Key", "Factory", "Pad", "Analog", "Warm", {{"PWM_SAW1", 0.5f}}},
        {902,
         "Out Of Curve",
         "Factory",
         "Pad",
         "Analog",
         "Warm",
         {{"LOWPASS_FREQ1", 90000, FactoryUnit::Physical}}},
        {903, "Too Large", "Factory", "Pad", "Analog", "Warm", {{"VCA_LEVEL1", 1.5f}}},
        {904, "Menu Too Large", "Factory", "Pad", "Analog", "Warm", {{"REVERB_ROUTE", 9}}},
        {905, "Refused Key", "Factory", "Pad", "Analog", "Warm", {{"GLOBAL_TUNE", 0.2f}}},
        {906, "A Name That Is Longer Than Its Record", "Factory", "Pad", "Analog", "Warm", {}},
        {907, "Hash#Name", "Factory", "Pad", "Analog", "Warm", {}},
        {908, "Short Row", "Factory", "Seq", "Analog", "Warm", {}, nullptr, "123"},
    };
    for (const FactoryPreset& preset : bad)
    {
        std::string problem;
        EXPECT_FALSE(FactoryLibrary::buildMemory(preset, *init, *memory, &problem)) << preset.name;
        EXPECT_NE(problem.find(preset.name), std::string::npos) << problem;
    }
}

// Writes each preset to its data text, reads that back into a fresh init memory and expects the
// built values. The tolerance is relative, 1e-6 of the built value, so a slot built as exactly
// zero must read back exactly zero.
TEST(FactoryLibrary, FilesReadBackToTheBuiltSound)
{
    const auto init = initMemory();
    auto built = std::make_unique<PresetMemory>();
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        ASSERT_TRUE(FactoryLibrary::buildMemory(preset, *init, *built));
        auto loaded = initMemory();
        PresetVersionFlags flags;
        PresetDataFile::read(FactoryLibrary::dataText(preset), *loaded, {}, flags);
        EXPECT_EQ(flags.above[3], 1);
        for (int32_t s = 0; s < PresetMemory::kValueSlots; ++s)
            ASSERT_NEAR(loaded->values[s], built->values[s], 1e-6f * std::fabs(built->values[s]))
                << preset.name << " slot " << s;
        EXPECT_STREQ(loaded->chordText, built->chordText);

        // The information text is checked key by key against the preset's fields and the fixed
        // library entries.
        const auto info = infoRecords(FactoryLibrary::infoText(preset));
        EXPECT_EQ(info.at("NOM_PRESET"), preset.name);
        EXPECT_EQ(info.at("NOM_BANQUE"), preset.bank);
        EXPECT_EQ(info.at("NOM_TYPE"), preset.type);
        EXPECT_EQ(info.at("NOM_GENRE"), preset.style);
        EXPECT_EQ(info.at("NOM_FEELING"), preset.feeling);
        EXPECT_EQ(info.at("NOM_AUTEUR"), "TAVOR-works");
        EXPECT_EQ(info.at("NOM_PROJET"), "Factory");
        EXPECT_EQ(info.at("USINE"), "01");
        EXPECT_EQ(std::stol(info.at("NUMERO_PRESET")), preset.number);
        EXPECT_EQ(info.at("NUMERO_PRESET").size(), 4u);
        EXPECT_GT(std::stol(info.at("IDENTIFICATEUR")), 0);
        // Sixteen distinct keys; a repeated key would collapse in infoRecords and not raise this
        // count.
        EXPECT_EQ(info.size(), 16u);
    }
    // Numbers are padded to four digits and wider ones are kept whole: 7 gives preset0007, while
    // 12345 gives preset12345.
    EXPECT_EQ(FactoryLibrary::fileName(7, ".prt"), "preset0007.prt");
    EXPECT_EQ(FactoryLibrary::fileName(485, ".inf"), "preset0485.inf");
    EXPECT_EQ(FactoryLibrary::fileName(12345, ".inf"), "preset12345.inf");
}

// Each preset owns two files, a .prt and a .inf, so a first install into an empty folder writes
// twice the preset count and a second writes nothing.
TEST(FactoryLibrary, InstallWritesOnlyMissingFiles)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    const int32_t all = static_cast<int32_t>(2 * FactoryLibrary::presets().size());
    EXPECT_EQ(FactoryLibrary::installMissing(dir), all);
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 0);

    // A user's data file for 485 and a missing .inf for preset 1 must give exactly one write: the
    // missing file comes back, and the existing file, though not the library's text, stays.
    ASSERT_TRUE(platform::writeFileAtomically(dir + "preset0485.prt", "!FEET1#0.4#\n"));
    ASSERT_EQ(std::remove((dir + "preset0001.inf").c_str()), 0);
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 1);
    std::string bytes;
    ASSERT_TRUE(platform::readFile(dir + "preset0485.prt", bytes));
    EXPECT_EQ(bytes, "!FEET1#0.4#\n"); // the user's file stays
    ASSERT_TRUE(platform::readFile(dir + "preset0001.inf", bytes));
    EXPECT_EQ(bytes, FactoryLibrary::infoText(FactoryLibrary::presets()[0]));

    // writeAll, unlike installMissing, rewrites every file, the user's one included.
    EXPECT_EQ(FactoryLibrary::writeAll(dir), all);
    ASSERT_TRUE(platform::readFile(dir + "preset0485.prt", bytes));
    EXPECT_NE(bytes, "!FEET1#0.4#\n");

    ASSERT_TRUE(platform::writeFileAtomically(dir + "file", "x"));
    // A folder path that runs through a regular file cannot be written into, and installMissing
    // answers -1 for that failure.
    EXPECT_EQ(FactoryLibrary::installMissing(dir + "file/"), -1);
}

namespace
{
// Answers an empty string when the read fails, since readFile's result is not checked.
std::string read(const std::string& path)
{
    std::string bytes;
    platform::readFile(path, bytes);
    return bytes;
}

// Rewrites the stamp as an earlier set would have left it: another set, and the given
// file recorded with the fingerprint of the given text.
void stampAsEarlierSet(const std::string& dir, const std::string& file, const std::string& text)
{
    // The stamp must begin with "!FACTORY_SET#" and the current set's stamp. Replacing that makes
    // installMissing take the folder as filled by another set.
    std::string stamp = read(dir + FactoryLibrary::kStampFile);
    const std::string set = "!FACTORY_SET#" + FactoryLibrary::setStamp();
    ASSERT_EQ(stamp.find(set), 0u);
    stamp.replace(0, set.size(), "!FACTORY_SET#0000000000000001");
    const size_t at = stamp.find("!" + file + "#");
    ASSERT_NE(at, std::string::npos);
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(FactoryLibrary::fingerprint(text)));
    // Skips the '!' and '#' around the file name and overwrites the 16 hex digits recorded for
    // that file with the text's fingerprint, which %016llx zero-pads to exactly 16.
    stamp.replace(at + file.size() + 2, 16, hex);
    ASSERT_TRUE(platform::writeFileAtomically(dir + FactoryLibrary::kStampFile, stamp));
}
} // namespace

// With a stamp, a file still matching the fingerprint its set recorded counts as the library's and
// is renewed; one that no longer matches counts as the user's and is kept. A file name outside the
// library is never touched.
TEST(FactoryLibrary, ANewSetRenewsTheLibrarysFilesAndKeepsWhatTheUserChanged)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    const FactoryPreset& first = FactoryLibrary::presets()[0];
    const FactoryPreset& second = FactoryLibrary::presets()[1];
    const std::string firstData = dir + FactoryLibrary::fileName(first.number, ".prt");
    const std::string secondData = dir + FactoryLibrary::fileName(second.number, ".prt");
    const std::string user = dir + "preset1001.prt";
    const std::string edited = "!FEET1#0.4#\n";

    // Stamped: an earlier set wrote the first preset as "old"; the user edited the second.
    ASSERT_GT(FactoryLibrary::installMissing(dir), 0);
    ASSERT_TRUE(platform::writeFileAtomically(user, edited));
    ASSERT_TRUE(platform::writeFileAtomically(firstData, "!OLD#1#\n"));
    ASSERT_TRUE(platform::writeFileAtomically(secondData, edited));
    stampAsEarlierSet(dir, FactoryLibrary::fileName(first.number, ".prt"), "!OLD#1#\n");
    // Only the first preset's data matches its recorded fingerprint, that of "!OLD#1#", so it
    // alone is rewritten.
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 1);
    EXPECT_EQ(read(firstData), FactoryLibrary::dataText(first));
    EXPECT_EQ(read(secondData), edited);
    EXPECT_EQ(read(user), edited);
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 0);
    // The edited file stays the user's through later sets too.
    stampAsEarlierSet(dir, FactoryLibrary::fileName(first.number, ".prt"),
                      FactoryLibrary::dataText(first));
    // The second file still differs from what its stamp records, so a later set leaves it too.
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 0);
    EXPECT_EQ(read(secondData), edited);

    // Unstamped (filled before stamps): a pair whose information file is still the library's
    // is renewed; one whose information file the manager rewrote since stays.
    ASSERT_TRUE(platform::removeFile(dir + FactoryLibrary::kStampFile));
    ASSERT_TRUE(platform::writeFileAtomically(firstData, "!OLD#1#\n"));
    const std::string secondInfo = dir + FactoryLibrary::fileName(second.number, ".inf");
    std::string info = read(secondInfo);
    info += "!DATE_MODIFICATION# 03/04/2027#\n";
    ASSERT_TRUE(platform::writeFileAtomically(secondInfo, info));
    EXPECT_EQ(FactoryLibrary::installMissing(dir), 1);
    EXPECT_EQ(read(firstData), FactoryLibrary::dataText(first));
    EXPECT_EQ(read(secondData), edited);
    EXPECT_EQ(read(secondInfo), info);
    EXPECT_EQ(read(user), edited);
    EXPECT_NE(read(dir + FactoryLibrary::kStampFile).find("!FACTORY_SET#"), std::string::npos);
}

// Resolving a folder that does not yet exist and preparing it must create and fill it with the
// library's files.
TEST(FactoryLibrary, FirstUseFillsTheInstallDirectory)
{
    TempFolder folder;
    const std::string dir = folder / "home/Quillon";
    const auto location = FactoryLibrary::prepareInstallDirectory(
        platform::InstallDirectory::resolve(dir.c_str(), nullptr, nullptr));
    EXPECT_TRUE(location.usable);
    EXPECT_TRUE(platform::fileExists(dir + "/preset0485.prt"));
    EXPECT_TRUE(platform::fileExists(dir + "/preset0485.inf"));

    // A path under a regular file cannot become a folder, so preparing it fails and the problem is
    // reported. Its message to stderr is captured only to keep the test output quiet.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "file", "x"));
    const std::string blocked = folder / "file/Quillon";
    testing::internal::CaptureStderr();
    const auto failed = FactoryLibrary::prepareInstallDirectory(
        platform::InstallDirectory::resolve(blocked.c_str(), nullptr, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(failed.usable);
    EXPECT_TRUE(platform::InstallDirectory::problemReported());
}

// The range hold every memory from outside passes leaves the factory sounds exactly as built:
// nothing a stored file of the library relies on lies outside its id's range.
TEST(FactoryLibrary, RangeHoldKeepsEveryFactorySound)
{
    // Holding the init memory to its ranges must leave every byte as it was.
    const auto init = initMemory();
    auto memory = std::make_unique<PresetMemory>();
    auto held = std::make_unique<PresetMemory>();
    std::memcpy(held.get(), init.get(), sizeof(PresetMemory));
    ParamTable::holdToRanges(*held);
    EXPECT_EQ(std::memcmp(held.get(), init.get(), sizeof(PresetMemory)), 0) << "init memory";
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        ASSERT_TRUE(FactoryLibrary::buildMemory(preset, *init, *memory));
        // The copy takes the hold, so the built memory stays the reference. Each slot is compared
        // with exact float equality, so even the smallest clamp of a value shows up here.
        std::memcpy(held.get(), memory.get(), sizeof(PresetMemory));
        ParamTable::holdToRanges(*held);
        for (int32_t slot = 0; slot < PresetMemory::kValueSlots; ++slot)
            EXPECT_EQ(held->values[slot], memory->values[slot]) << preset.name << ", slot " << slot;
    }
}
