// Saving the current sound as a user preset, export and import.
#include "support/PresetManagerRig.h"

#include "params/ParamTable.h"
#include "presets/InitMemory.h"
#include "presets/PresetDataFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::unique_ptr<PresetMemory> startMemory()
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*memory);
    return memory;
}

// A sound with its own value in every slot a data file holds.
std::unique_ptr<PresetMemory> someSound(unsigned seed)
{
    auto memory = startMemory();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        if (d.storage == ParamStorage::Value) memory->values[d.slot] = unit(random);
    }
    memory->values[4583] = 0.0f; // the transpose is not kept by a preset
    std::strcpy(memory->chordText, "0c47");
    return memory;
}

// The sound a data file gives when loaded as a preset is: over the start memory.
std::string reloaded(const PresetManagerRig& rig, int32_t number, const PresetMemory& saved)
{
    auto memory = startMemory();
    PresetVersionFlags flags;
    EXPECT_TRUE(PresetDataFile::load(rig.path(number, ".prt"), *memory, {}, flags));
    // Tuning and bend are written but never read back.
    memory->values[ParamTable::slot(108)] = saved.values[ParamTable::slot(108)];
    memory->values[303] = saved.values[303];
    return PresetDataFile::write(*memory);
}

TEST(CClassePresetTransfer, SaveThenReloadGivesTheSameSoundAndTheCurrentTags)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Factory sound"});
    rig.manager->scanPresets();
    rig.current.number = 12;
    const auto sound = someSound(1);
    const int64_t notices = InstanceNotice::countOf(rig.read("Modif"));
    rig.manager->setCurrentName("My Pad");
    rig.manager->setCurrentBank("Mine");
    // Over a factory preset a save goes into a new user slot.
    const int32_t n = rig.manager->saveCurrentSound(*sound, true);
    ASSERT_EQ(n, 1001);
    EXPECT_EQ(reloaded(rig, n, *sound), PresetDataFile::write(*sound));
    PresetInfo info{};
    ASSERT_EQ(rig.manager->readPresetInfo(n, &info, rig.dir()), 0);
    EXPECT_STREQ(info.name, "My Pad");
    EXPECT_STREQ(info.bank, "Mine");
    EXPECT_EQ(info.factory, 0);
    EXPECT_GT(info.identifier, 0);
    EXPECT_EQ(rig.current.number, n);
    EXPECT_EQ(rig.manager->catalogue().count(n), 1u);
    EXPECT_EQ(InstanceNotice::countOf(rig.read("Modif")), notices + 1);
}

TEST(CClassePresetTransfer, AnInterruptedSaveLeavesTheOldPresetIntact)
{
    PresetManagerRig rig;
    rig.manager->scanPresets();
    const auto first = someSound(1);
    rig.manager->setCurrentName("Keep");
    const int32_t n = rig.manager->saveCurrentSound(*first, true);
    ASSERT_EQ(n, 1001);
    const std::string data = rig.read("preset1001.prt");
    const std::string info = rig.read("preset1001.inf");

    const auto second = someSound(2);
    EXPECT_EQ(rig.manager->saveCurrentSound(*second, true, [] { return false; }), -1);
    EXPECT_EQ(rig.read("preset1001.prt"), data);
    EXPECT_EQ(rig.read("preset1001.inf"), info);
    EXPECT_FALSE(rig.exists("preset1002.prt"));
    // A save into a new slot that is interrupted gives the number back.
    EXPECT_EQ(rig.manager->saveCurrentSound(*second, false, [] { return false; }), -1);
    EXPECT_FALSE(rig.exists("preset1002.prt"));

    // Uninterrupted, the save replaces the current user preset under its number.
    EXPECT_EQ(rig.manager->saveCurrentSound(*second, true), 1001);
    EXPECT_EQ(reloaded(rig, 1001, *second), PresetDataFile::write(*second));
    EXPECT_FALSE(rig.exists("preset1002.inf"));
}

// Keeping a sound never costs the preset it came from: a factory sound saved goes into a new
// user slot as a user copy, and a user preset saved under a new name keeps its own files.
TEST(CClassePresetTransfer, ASaveUnderANewNameOrFromAFactoryPresetKeepsTheSource)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Acid", "Factory", "Author", "Bass", "Style", "Feeling", "Factory"});
    rig.manager->scanPresets();
    ASSERT_EQ(rig.manager->loadPreset(12), 0);
    const std::string factoryData = rig.read("preset0012.prt");
    const std::string factoryInfo = rig.read("preset0012.inf");

    struct Case
    {
        const char* name; // the name typed before the save, or none
        bool overCurrent;
        PresetNumber saved;
        const char *savedName, *bank, *project;
    };
    const Case cases[] = {
        {nullptr, true, 1001, "Acid copy", "User", "Any"},        // from the factory preset
        {nullptr, true, 1001, "Acid copy", "User", "Any"},        // the same name: over it
        {"Night Acid", true, 1002, "Night Acid", "User", "Any"},  // a new name: a new preset
        {nullptr, false, 1003, "Night Acid copy", "User", "Any"}, // asked for a new one
    };
    int32_t seed = 1;
    for (const Case& c : cases)
    {
        if (c.name != nullptr) rig.manager->setCurrentName(c.name);
        const auto sound = someSound(seed++);
        ASSERT_EQ(rig.manager->saveCurrentSound(*sound, c.overCurrent), c.saved) << c.savedName;
        EXPECT_EQ(reloaded(rig, c.saved, *sound), PresetDataFile::write(*sound));
        PresetInfo info{};
        ASSERT_EQ(rig.manager->readPresetInfo(c.saved, &info, rig.dir()), 0);
        EXPECT_STREQ(info.name, c.savedName);
        EXPECT_STREQ(info.bank, c.bank);
        EXPECT_STREQ(info.project, c.project);
        EXPECT_EQ(rig.current.number, c.saved);
    }
    EXPECT_NE(rig.read("preset1001.prt"), rig.read("preset1002.prt"));
    EXPECT_EQ(rig.read("preset0012.prt"), factoryData);
    EXPECT_EQ(rig.read("preset0012.inf"), factoryInfo);
}

// The dates an information file holds: its creation date and its last modification date (the
// one a reader takes).
std::pair<std::string, std::string> fileDates(const PresetManagerRig& rig, int32_t number)
{
    const std::string info = rig.read(CClassePreset::slotFileName(number, ".inf"));
    const auto value = [&info](size_t at)
    {
        if (at == std::string::npos) return std::string("(none)");
        const size_t start = info.find('#', at) + 1;
        return info.substr(start, info.find('#', start) - start);
    };
    return {value(info.find("!DATE_CREATION#")), value(info.rfind("!DATE_MODIFICATION#"))};
}

// A sound saved as a new preset and an imported file that carries no date are made today; a copy
// keeps the date its source was made, as a sound saved over its preset and an imported preset
// that carries its own do; each is modified today. The catalogue holds what the files hold,
// before and after they are read again.
TEST(CClassePresetTransfer, NewUserPresetsKeepOrTakeTheirCreationDateAndShowTheirFilesDates)
{
    PresetManagerRig rig;
    {
        CClassePreset writer(nullptr, 1);
        PresetInfo info = PresetManagerRig::record({12, "Acid", "Factory"});
        PresetInfoRecord::copyText(info.creationDate, " 02/01/2019");
        rig.writeFile("preset0012.inf", writer.presetInfoText(info, " 03/01/2019"));
        rig.writeFile("preset0012.prt", PresetDataFile::write(*someSound(7)));
    }
    rig.manager->scanPresets();
    ASSERT_EQ(rig.manager->loadPreset(12), 0);
    ASSERT_TRUE(platform::makeDirectories(rig.dir() + "out"));
    ASSERT_EQ(rig.manager->exportPresets({12}, rig.dir() + "out"), 1);
    rig.writeFile("out/Bright.prt", rig.read("preset0012.prt"));

    struct Case
    {
        const char* what;
        std::function<PresetNumber()> make;
        platform::LocalDate today;
        const char *created, *modified;
    };
    const auto sound = someSound(8);
    const Case cases[] = {
        {"a copy",
         [&] { return rig.manager->copyToUser(12); },
         {5, 3, 2024},
         " 02/01/2019",
         " 05/03/2024"},
        {"a sound saved as a new preset",
         [&] { return rig.manager->saveCurrentSound(*sound, false); },
         {6, 3, 2024},
         " 06/03/2024",
         " 06/03/2024"},
        {"the same sound saved over it",
         [&] { return rig.manager->saveCurrentSound(*sound, true); },
         {7, 3, 2024},
         " 06/03/2024",
         " 07/03/2024"},
        {"an imported preset with its information",
         [&] { return rig.manager->importPreset(rig.dir() + "out/preset0012.prt"); },
         {8, 3, 2024},
         " 02/01/2019",
         " 08/03/2024"},
        {"an imported data file alone",
         [&] { return rig.manager->importPreset(rig.dir() + "out/Bright.prt"); },
         {9, 3, 2024},
         " 09/03/2024",
         " 09/03/2024"},
    };
    std::vector<std::pair<PresetNumber, const Case*>> made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rig.callback.date = c.today;
        const PresetNumber n = c.make();
        ASSERT_GT(n, 1000);
        EXPECT_EQ(fileDates(rig, n),
                  std::make_pair(std::string(c.created), std::string(c.modified)));
        const PresetInfo& entry = rig.manager->catalogue().at(n);
        EXPECT_STREQ(entry.creationDate, c.created);
        EXPECT_STREQ(entry.modificationDate, c.modified);
        made.emplace_back(n, &c);
    }
    // Read again, as after a restart.
    rig.reset();
    rig.manager->scanPresets();
    for (const auto& [n, c] : made)
    {
        SCOPED_TRACE(c->what);
        const PresetInfo& entry = rig.manager->catalogue().at(n);
        const auto [created, modified] = fileDates(rig, n);
        EXPECT_EQ(entry.creationDate, created);
        EXPECT_EQ(entry.modificationDate, modified);
    }
    EXPECT_EQ(fileDates(rig, 12),
              std::make_pair(std::string(" 02/01/2019"), std::string(" 03/01/2019")));
}

TEST(CClassePresetTransfer, ExportThenImportGivesTheSameSoundUnderANewNumber)
{
    PresetManagerRig rig;
    rig.manager->scanPresets();
    const auto sound = someSound(3);
    rig.manager->setCurrentName("Travels");
    ASSERT_EQ(rig.manager->saveCurrentSound(*sound, false), 1001);
    ASSERT_TRUE(platform::makeDirectories(rig.dir() + "out"));
    EXPECT_EQ(rig.manager->exportPresets({1001, 4242}, rig.dir() + "out"), 1);
    EXPECT_EQ(rig.manager->exportPresets({1001}, rig.dir() + "nowhere"), 0);

    const int32_t n = rig.manager->importPreset(rig.dir() + "out/preset1001.prt");
    ASSERT_EQ(n, 1002);
    EXPECT_EQ(rig.read("preset1002.prt"), rig.read("preset1001.prt"));
    EXPECT_EQ(reloaded(rig, n, *sound), PresetDataFile::write(*sound));
    EXPECT_STREQ(rig.manager->catalogue().at(n).name, "Travels");
    EXPECT_NE(rig.manager->catalogue().at(n).identifier,
              rig.manager->catalogue().at(1001).identifier);

    // A file without the information beside it takes its name from the file; anything that is
    // no preset data file is refused and takes no number.
    rig.writeFile("out/Bright.prt", rig.read("preset1001.prt"));
    const int32_t named = rig.manager->importPreset(rig.dir() + "out/Bright.prt");
    ASSERT_EQ(named, 1003);
    EXPECT_STREQ(rig.manager->catalogue().at(named).name, "Bright");
    rig.writeFile("out/junk.prt", "!NOM_PRESET#x#\n");
    EXPECT_EQ(rig.manager->importPreset(rig.dir() + "out/junk.prt"), -1);
    EXPECT_EQ(rig.manager->importPreset(rig.dir() + "out/missing.prt"), -1);
    EXPECT_FALSE(rig.exists("preset1004.prt"));
}
} // namespace
