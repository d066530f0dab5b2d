// The preset manager's operations on preset files: copying into a new user slot, deleting, and
// renaming and retagging.
#include "support/PresetManagerRig.h"

#include "presets/InitMemory.h"
#include "presets/InstanceNotice.h"
#include "presets/PresetDataFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int32_t kAny[] = {1};
const ColumnSelection kEverything{kAny, kAny, kAny, kAny, kAny, kAny};

PresetInfo readBack(PresetManagerRig& rig, int32_t number)
{
    PresetInfo info{};
    EXPECT_EQ(rig.manager->readPresetInfo(number, &info, rig.dir()), 0) << number;
    return info;
}

TEST(CClassePresetCopy, CopyTakesTheFirstFreeUserSlotWithUserTagsAndTheSameData)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Pad", "Factory", "Author", "Type", "Style", "Feeling", "Factory"});
    rig.addPreset({1001, "One"});
    rig.addPreset({1002, "Two"});
    rig.writeFile("preset1003.inf", "!removed#");
    // A data file of two whole blocks.
    const std::string data(2048, 'x');
    rig.writeFile("preset0012.prt", data);
    rig.manager->scanPresets();

    const int32_t copied = rig.manager->copyToUser(12);
    ASSERT_EQ(copied, 1003);
    const PresetInfo info = readBack(rig, 1003);
    EXPECT_STREQ(info.name, "Pad copy");
    EXPECT_STREQ(info.bank, "User");
    EXPECT_STREQ(info.project, "Any");
    EXPECT_STREQ(info.author, "Author");
    EXPECT_EQ(info.factory, 0);
    EXPECT_EQ(info.mark, 0);
    EXPECT_NE(info.identifier, readBack(rig, 12).identifier);
    EXPECT_GT(info.identifier, 0);
    EXPECT_EQ(rig.read("preset1003.prt"), data);
    EXPECT_EQ(rig.manager->catalogue().count(1003), 1u);
    // The next copy goes on to the next number.
    EXPECT_EQ(rig.manager->copyToUser(1001), 1004);

    // Long names are cut to the field; near-miss factory names are kept.
    const std::string sixty(60, 'n');
    rig.addPreset({20, sixty.c_str(), "factory", "A", "T", "S", "F", "Factory "});
    rig.manager->scanPresets();
    const int32_t longCopy = rig.manager->copyToUser(20);
    ASSERT_GT(longCopy, 1004);
    const PresetInfo l = readBack(rig, longCopy);
    EXPECT_EQ(std::string(l.name), sixty + " co");
    EXPECT_STREQ(l.bank, "factory");
    EXPECT_STREQ(l.project, "Factory ");
    // A preset that cannot be read is not copied and takes no number.
    EXPECT_EQ(rig.manager->copyToUser(555), -1);
    EXPECT_FALSE(rig.exists("preset1006.prt"));
}

TEST(CClassePresetDelete, DeletesNeverTouchFactoryFiles)
{
    PresetManagerRig rig;
    rig.addPreset({12, "F1"});
    // A user preset by its flag, below 1000 though it is.
    rig.addPreset({14, "U0", "Bank", "Author", "Type", "Style", "Feeling", "Project", -1, 0});
    rig.addPreset({1001, "U1"});
    rig.addPreset({1002, "U2"});
    rig.manager->scanPresets();
    const std::string f1 = rig.read("preset0012.inf");
    auto factoryIntact = [&]
    {
        EXPECT_EQ(rig.read("preset0012.inf"), f1);
        EXPECT_TRUE(rig.exists("preset0012.prt"));
    };
    // A preset is factory by its flag: by number 9 as well as by place.
    rig.manager->deleteByFilter(CClassePreset::kName, kEverything, nullptr, 14);
    rig.manager->deleteByFilter(CClassePreset::kName, kEverything, nullptr, 12);
    rig.manager->deletePreset(0, 0, 0); // the first entry of the sorted list is the factory one
    factoryIntact();
    EXPECT_EQ(rig.read("preset0014.inf"), "!removed#");
    EXPECT_FALSE(rig.exists("preset0014.prt"));
    EXPECT_EQ(rig.manager->getPresetCount(), 3);

    // A whole group mixing factory and user presets: only the user slots go.
    rig.manager->deleteGroup(CClassePreset::kGroupLevel, 0);
    factoryIntact();
    EXPECT_EQ(rig.read("preset1001.inf"), "!removed#");
    EXPECT_FALSE(rig.exists("preset1001.prt"));
    EXPECT_FALSE(rig.exists("preset1002.prt"));
    EXPECT_EQ(rig.manager->getPresetCount(), 1);

    // A deletion that finds nothing changes nothing, not even the current preset.
    rig.current.number = 12;
    const size_t loads = rig.callback.loaded.size();
    rig.manager->deleteByFilter(CClassePreset::kBank, kEverything, "NoSuchBank", -1);
    rig.manager->deleteByFilter(77, kEverything, "Bank", -1);
    EXPECT_EQ(rig.manager->deleteGroup(CClassePreset::kGroupLevel, 9), 1);
    EXPECT_EQ(rig.callback.loaded.size(), loads);
    EXPECT_EQ(rig.current.number, 12);
}

// A preset deleted at its place leaves the selection in its own sub-group, whose first preset is
// loaded; when that sub-group is gone with it, in the group's first.
TEST(CClassePresetDelete, AtAPlaceReloadsTheFirstPresetOfItsSubGroup)
{
    PresetManagerRig rig;
    rig.addPreset({1001, "A", "Bank", "Author", "First"});
    rig.addPreset({1002, "B", "Bank", "Author", "Second"});
    rig.addPreset({1003, "C", "Bank", "Author", "Second"});
    rig.manager->scanPresets();
    rig.manager->setSortColumn(CClassePreset::kGroupLevel, 0);    // by bank
    rig.manager->setSortColumn(CClassePreset::kSubGroupLevel, 3); // then by type
    const auto deleteAtItsPlace = [&](PresetNumber number)
    {
        CClassePreset::Place place;
        ASSERT_TRUE(rig.manager->placeOf(number, place));
        rig.manager->deletePreset(place.subGroup, place.group, place.index);
    };
    deleteAtItsPlace(1003);
    EXPECT_EQ(rig.manager->getSelectedGroup(CClassePreset::kSubGroupLevel), 1);
    ASSERT_FALSE(rig.callback.loaded.empty());
    EXPECT_EQ(rig.callback.loaded.back(), 1002);
    deleteAtItsPlace(1002);
    EXPECT_EQ(rig.manager->getSelectedGroup(CClassePreset::kSubGroupLevel), 0);
    EXPECT_EQ(rig.callback.loaded.back(), 1001);
}

TEST(CClassePresetDelete, ByFilterDeletesTheMatchingUserPresetsAndReloads)
{
    PresetManagerRig rig;
    rig.addPreset({12, "F", "Keep"});
    rig.addPreset({1001, "A", "Keep"});
    rig.addPreset({1002, "B", "Drop"});
    rig.addPreset({1003, "C", "Drop"});
    rig.manager->scanPresets();
    rig.manager->deleteByFilter(CClassePreset::kBank, kEverything, "Drop", -1);
    EXPECT_EQ(rig.read("preset1002.inf"), "!removed#");
    EXPECT_EQ(rig.read("preset1003.inf"), "!removed#");
    EXPECT_TRUE(rig.exists("preset1001.prt"));
    EXPECT_EQ(rig.manager->getPresetCount(), 2);
    ASSERT_FALSE(rig.callback.loaded.empty());
    EXPECT_EQ(rig.callback.loaded.back(), rig.current.number);
}

// A delete by number takes the preset only while its files still hold the one named: its name,
// and its identifier where one is given. A number freed and taken again meanwhile (by another
// instance over the folder) holds another preset, which stays, even under the same name; the
// catalogue then shows what the folder holds.
TEST(CClassePresetDelete, ByNumberDeletesOnlyThePresetNamed)
{
    const auto takenByACopyOfB = [](PresetManagerRig& rig)
    {
        PresetInfo current{};
        CClassePreset other(&rig.callback, 1);
        other.setFolders(rig.dir(), rig.dir());
        other.setCurrent(&current);
        other.scanPresets();
        other.deleteByFilter(CClassePreset::kName, kEverything, "A", 1001);
        EXPECT_EQ(other.copyToUser(1002), 1001);
    };
    struct Case
    {
        const char* what;
        std::function<void(PresetManagerRig&)> meanwhile;
        int32_t identifier;
        const char* name;
        int32_t answer;
    };
    const Case cases[] = {
        {"nothing meanwhile", {}, 101001, "A", 0},
        {"nothing meanwhile, no identifier told", {}, -1, "A", 0},
        {"another name asked", {}, 101001, "B", 1},
        {"another identifier asked", {}, 555, "A", 1},
        {"deleted, and the number taken by a copy of B", takenByACopyOfB, 101001, "A", 1},
        {"deleted, and the number taken by another preset named A",
         [](PresetManagerRig& rig) {
             rig.addPreset(
                 {1001, "A", "Bank", "Author", "Type", "Style", "Feeling", "Project", 777});
         },
         101001, "A", 1},
        {"deleted", [](PresetManagerRig& rig) { rig.writeFile("preset1001.inf", "!removed#"); },
         101001, "A", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetManagerRig rig;
        rig.addPreset({1001, "A"});
        rig.addPreset({1002, "B"});
        rig.manager->scanPresets();
        if (c.meanwhile) c.meanwhile(rig);
        const std::string info = rig.read("preset1001.inf");
        EXPECT_EQ(rig.manager->deleteNumber(1001, c.identifier, c.name), c.answer);
        if (c.answer == 0)
        {
            EXPECT_EQ(rig.read("preset1001.inf"), "!removed#");
            EXPECT_FALSE(rig.exists("preset1001.prt"));
        }
        else
        {
            EXPECT_EQ(rig.read("preset1001.inf"), info);
        }
        EXPECT_EQ(rig.manager->catalogue().count(1001),
                  info == "!removed#" || c.answer == 0 ? 0u : 1u);
        EXPECT_TRUE(rig.exists("preset1002.prt"));
    }
}

// A factory preset is retagged in its own information file, which keeps the factory flag, the
// number and the identifier; the preset stays one that no rename or deletion touches.
TEST(CClassePresetRename, AFactoryPresetIsRetaggedButNeverRenamedNorDeleted)
{
    PresetManagerRig rig;
    rig.addPreset({12, "F", "Bank", "Ann"});
    rig.addPreset({1001, "A", "Bank", "Ann"});
    rig.manager->scanPresets();
    const int64_t notices = InstanceNotice::countOf(rig.read("Modif"));
    EXPECT_EQ(rig.manager->setPresetTags("Mine", "", "Pad", "", "", "", "Organ", -2, 12), 0);
    PresetInfo back = readBack(rig, 12);
    EXPECT_STREQ(back.bank, "Mine");
    EXPECT_STREQ(back.type, "Pad");
    EXPECT_STREQ(back.name, "Organ");
    EXPECT_STREQ(back.author, "Ann");
    EXPECT_EQ(back.factory, 1);
    EXPECT_EQ(back.identifier, 100012);
    EXPECT_STREQ(back.modificationDate, " 05/03/2024");
    EXPECT_STREQ(rig.manager->catalogue().at(12).bank, "Mine");
    EXPECT_EQ(rig.manager->catalogue().at(12).mark, -2);
    EXPECT_STREQ(rig.manager->getCurrentTagText(CClassePreset::kBank), "Mine");
    EXPECT_GT(InstanceNotice::countOf(rig.read("Modif")), notices);

    // Another instance finds the new tags, and the mark.
    rig.reset();
    rig.manager->scanPresets();
    CClassePreset& m = *rig.manager;
    ASSERT_EQ(m.catalogue().count(12), 1u);
    EXPECT_STREQ(m.catalogue().at(12).bank, "Mine");
    EXPECT_EQ(m.catalogue().at(12).factory, 1);
    EXPECT_EQ(m.catalogue().at(12).mark, -2);

    const std::string info = rig.read("preset0012.inf");
    const std::string data = rig.read("preset0012.prt");
    m.renameTagByFilter(CClassePreset::kBank, kEverything, "Mine", "Moved", -1);
    m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Nope", 12);
    ASSERT_EQ(m.loadPreset(12), 0);
    m.setSortColumn(CClassePreset::kGroupLevel, 0); // grouped by bank
    m.renameTagInGroups(CClassePreset::kGroupLevel, "Grouped");
    m.deleteByFilter(CClassePreset::kName, kEverything, nullptr, 12);
    m.deleteByFilter(CClassePreset::kBank, kEverything, "Mine", -1);
    EXPECT_EQ(rig.read("preset0012.inf"), info);
    EXPECT_EQ(rig.read("preset0012.prt"), data);
    EXPECT_EQ(m.catalogue().count(12), 1u);

    // The flag the file holds counts, should it have become a factory one since the scan.
    PresetInfo user = readBack(rig, 1001);
    user.factory = 1;
    CClassePreset writer(nullptr, 1);
    const std::string becameFactory = writer.presetInfoText(user, " 01/02/2020");
    rig.writeFile("preset1001.inf", becameFactory);
    m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Nope", 1001);
    m.renameTagByFilter(CClassePreset::kAuthor, kEverything, "Ann", "Bob", -1);
    EXPECT_EQ(rig.read("preset1001.inf"), becameFactory);
}

// Where the factory presets' folder may not be written, a retag of one says its texts were not
// kept and leaves its file whole (the hidden mark still lands beside the user presets), and a
// factory file without an identifier keeps the one it is given for the life of the manager; no
// temporary file is left behind. The instance runs as "nobody" when the tests run as root.
TEST(CClassePresetRename, AReadOnlyFactoryFolderRefusesClearlyAndLosesNothing)
{
    PresetManagerRig rig;
    TempFolder factoryFolder;
    const std::string factoryDir = factoryFolder.path() + "/";
    CClassePreset writer(nullptr, 1);
    PresetInfo twelve = PresetManagerRig::record({12, "F"});
    PresetInfo thirteen = PresetManagerRig::record({13, "G"});
    thirteen.identifier = 0;
    const std::string infos[] = {writer.presetInfoText(twelve, " 01/02/2020"),
                                 writer.presetInfoText(thirteen, " 01/02/2020")};
    ASSERT_TRUE(platform::writeFileAtomically(factoryDir + "preset0012.inf", infos[0]));
    ASSERT_TRUE(platform::writeFileAtomically(factoryDir + "preset0013.inf", infos[1]));
    ASSERT_TRUE(platform::writeFileAtomically(factoryDir + "preset0012.prt", "a"));
    ASSERT_TRUE(platform::writeFileAtomically(factoryDir + "preset0013.prt", "b"));
    rig.addPreset({1001, "A"});
    ASSERT_EQ(chmod(factoryFolder.path().c_str(), 0555), 0);
    ASSERT_EQ(chmod(rig.dir().c_str(), 0777), 0);
    rig.manager->setFolders(factoryDir, rig.dir());

    // What the instance saw, one bit for each check that failed.
    enum : int
    {
        kAnswer = 1,
        kCatalogue = 2,
        kHidden = 4,
        kIdentifier = 8,
        kFavourites = 16,
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        CClassePreset& m = *rig.manager;
        m.scanPresets();
        int failed = 0;
        if (m.catalogue().count(12) == 0 || m.catalogue().count(13) == 0) _exit(101);
        const int32_t given = m.catalogue().at(13).identifier;
        if (m.setPresetTags("Mine", "", "", "", "", "", nullptr, -2, 12) !=
            CClassePreset::kTextsNotKept)
            failed |= kAnswer;
        if (std::string(m.catalogue().at(12).bank) != "Bank") failed |= kCatalogue;
        if (m.catalogue().at(12).mark != -2) failed |= kHidden;
        m.scanPresets();
        if (given <= 0 || m.catalogue().at(13).identifier != given) failed |= kIdentifier;
        if (rig.read("Favorite").find("!NUM#12#100012#-2#") == std::string::npos)
            failed |= kFavourites;
        _exit(failed);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    chmod(factoryFolder.path().c_str(), 0755);
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listFiles(factoryDir, names));
    EXPECT_EQ(names.size(), 4u);
    std::string bytes;
    ASSERT_TRUE(platform::readFile(factoryDir + "preset0012.inf", bytes));
    EXPECT_EQ(bytes, infos[0]);
    ASSERT_TRUE(platform::readFile(factoryDir + "preset0013.inf", bytes));
    EXPECT_EQ(bytes, infos[1]);
}

// A retag rewrites the information file from what it read. A factory file it could not read
// whole (a zero byte cuts it short, a record is missing) is left byte for byte, as the scan leaves
// it, and the answer says the texts were not kept; a user file with the same damage takes the
// retag as before.
TEST(CClassePresetRename, AFactoryFileNotReadWholeKeepsItsBytesThroughARetag)
{
    const std::string feeling = "!NOM_FEELING#Warm#";
    const std::string flag = "!USINE#01#\n";
    const struct
    {
        const char* what;
        int32_t number;
        bool cut; // a zero byte before the feeling; else the factory flag's record is left out
        bool retagged;
    } cases[] = {
        {"a factory file cut by a zero byte", 12, true, false},
        {"a factory file without its flag", 12, false, false},
        {"a user file cut by a zero byte", 1001, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetManagerRig rig;
        rig.addPreset({c.number, "F", "Bank", "Ann", "Type", "Style", "Warm"});
        const std::string name = CClassePreset::slotFileName(c.number, ".inf");
        std::string damaged = rig.read(name);
        const size_t at = damaged.find(c.cut ? feeling : flag);
        ASSERT_NE(at, std::string::npos);
        if (c.cut)
            damaged.insert(at, 1, '\0');
        else
            damaged.erase(at, flag.size());
        rig.writeFile(name, damaged);
        CClassePreset& m = *rig.manager;
        m.scanPresets();
        ASSERT_EQ(m.catalogue().count(c.number), 1u);
        ASSERT_EQ(rig.read(name), damaged);
        const int64_t notices = InstanceNotice::countOf(rig.read("Modif"));

        const int32_t lost = m.setPresetTags("Mine", "", "", "", "", "", nullptr, 0, c.number);
        if (c.retagged)
        {
            EXPECT_EQ(lost, 0);
            EXPECT_NE(rig.read(name).find("!NOM_BANQUE#Mine#"), std::string::npos);
            EXPECT_STREQ(m.catalogue().at(c.number).bank, "Mine");
            continue;
        }
        EXPECT_EQ(lost, CClassePreset::kTextsNotKept);
        EXPECT_EQ(rig.read(name), damaged);
        EXPECT_STREQ(m.catalogue().at(c.number).bank, "Bank");
        EXPECT_STRNE(m.getCurrentTagText(CClassePreset::kBank), "Mine");
        EXPECT_EQ(InstanceNotice::countOf(rig.read("Modif")), notices);
    }
}

// A slot below 1000 whose information file is not read whole (a zero byte before the flag's
// record, or that record left out) reads with flag 0, as a user preset's, though its flag is
// unknown: every operation that retags, renames, saves over or deletes presets leaves that slot's
// files byte for byte and the slot in the catalogue, while the user preset beside it, in the same
// bank, takes the operation (and a save goes into a new user slot). A slot below 1000 whose whole
// file says user takes every operation as a user preset does.
TEST(CClassePresetFactory, AFactorySlotWhoseFlagWasNotReadKeepsItsFilesThroughEveryOperation)
{
    const std::string flag = "!USINE#01#\n";
    const auto holds = [](int32_t number, const char* record)
    {
        return [number, record](const PresetManagerRig& rig) {
            return rig.read(CClassePreset::slotFileName(number, ".inf")).find(record) !=
                   std::string::npos;
        };
    };
    const auto deleted = [](int32_t number)
    {
        return [number](const PresetManagerRig& rig)
        {
            return rig.read(CClassePreset::slotFileName(number, ".inf")) == "!removed#" &&
                   !rig.exists(CClassePreset::slotFileName(number, ".prt"));
        };
    };
    const auto deleteAtPlace = [](CClassePreset& m, PresetNumber number)
    {
        CClassePreset::Place place;
        if (m.placeOf(number, place)) m.deletePreset(place.subGroup, place.group, place.index);
    };
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*memory);
    const std::string sound = PresetDataFile::write(*memory);
    using Check = std::function<bool(const PresetManagerRig&)>;
    const struct
    {
        const char* what;
        std::function<void(CClassePreset&)> run;
        Check tookUser; // what the user preset 1001 shows once the operation took it
        Check tookLow;  // what slot 12 shows once the operation took it
    } operations[] = {
        {"a retag of each",
         [](CClassePreset& m)
         {
             m.setPresetTags("Moved", "", "", "", "", "", nullptr, 0, 12);
             m.setPresetTags("Moved", "", "", "", "", "", nullptr, 0, 1001);
         },
         holds(1001, "!NOM_BANQUE#Moved#"), holds(12, "!NOM_BANQUE#Moved#")},
        {"a bank rename across the browser",
         [](CClassePreset& m)
         { m.renameTagByFilter(CClassePreset::kBank, kEverything, "Bank", "Moved", -1); },
         holds(1001, "!NOM_BANQUE#Moved#"), holds(12, "!NOM_BANQUE#Moved#")},
        {"a rename of the grouped bank",
         [](CClassePreset& m)
         {
             m.setSortColumn(CClassePreset::kGroupLevel, 0);
             m.loadPreset(1001);
             m.renameTagInGroups(CClassePreset::kGroupLevel, "Moved");
         },
         holds(1001, "!NOM_BANQUE#Moved#"), holds(12, "!NOM_BANQUE#Moved#")},
        {"a name rename",
         [](CClassePreset& m)
         {
             m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Moved", 12);
             m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Moved", 1001);
         },
         holds(1001, "!NOM_PRESET#Moved#"), holds(12, "!NOM_PRESET#Moved#")},
        {"a delete by number",
         [](CClassePreset& m)
         {
             m.deleteByFilter(CClassePreset::kName, kEverything, nullptr, 12);
             m.deleteByFilter(CClassePreset::kName, kEverything, nullptr, 1001);
         },
         deleted(1001), deleted(12)},
        {"a delete of the bank",
         [](CClassePreset& m) { m.deleteByFilter(CClassePreset::kBank, kEverything, "Bank", -1); },
         deleted(1001), deleted(12)},
        {"a delete at its place",
         [&](CClassePreset& m)
         {
             deleteAtPlace(m, 12);
             deleteAtPlace(m, 1001);
         },
         deleted(1001), deleted(12)},
        {"a delete of its group",
         [](CClassePreset& m)
         {
             m.setSortColumn(CClassePreset::kGroupLevel, 0);
             CClassePreset::Place place;
             if (m.placeOf(12, place)) m.deleteGroup(CClassePreset::kGroupLevel, place.group);
         },
         deleted(1001), deleted(12)},
        {"a save over it",
         [&](CClassePreset& m)
         {
             m.loadPreset(12);
             m.saveCurrentSound(*memory, true);
         },
         [](const PresetManagerRig& rig) { return rig.exists("preset1002.prt"); },
         [&](const PresetManagerRig& rig)
         { return rig.read("preset0012.prt") == sound && !rig.exists("preset1002.prt"); }},
    };
    enum class Low
    {
        kCut,       // a zero byte before the flag's record
        kNoFlag,    // the flag's record left out
        kWholeUser, // read whole, flagged user
    };
    for (const Low low : {Low::kCut, Low::kNoFlag, Low::kWholeUser})
    {
        for (const auto& op : operations)
        {
            SCOPED_TRACE(std::string(op.what) + (low == Low::kCut ? ", a zero byte before the flag"
                                                 : low == Low::kNoFlag
                                                     ? ", the flag left out"
                                                     : ", a whole file flagged user"));
            PresetManagerRig rig;
            rig.addPreset({12, "F"});
            rig.addPreset({1001, "U"});
            std::string info = rig.read("preset0012.inf");
            const size_t at = info.find(flag);
            ASSERT_NE(at, std::string::npos);
            if (low == Low::kCut)
                info.insert(at, 1, '\0');
            else if (low == Low::kNoFlag)
                info.erase(at, flag.size());
            else
                info.replace(at, flag.size(), "!USINE#00#\n");
            rig.writeFile("preset0012.inf", info);
            const std::string data = rig.read("preset0012.prt");
            CClassePreset& m = *rig.manager;
            m.scanPresets();
            ASSERT_EQ(m.catalogue().count(12), 1u);
            ASSERT_EQ(m.catalogue().at(12).factory, 0); // read as a user preset's file would be
            ASSERT_EQ(rig.read("preset0012.inf"), info);

            op.run(m);
            if (low == Low::kWholeUser)
            {
                EXPECT_TRUE(op.tookLow(rig));
                continue;
            }
            EXPECT_EQ(rig.read("preset0012.inf"), info);
            EXPECT_EQ(rig.read("preset0012.prt"), data);
            EXPECT_EQ(m.catalogue().count(12), 1u);
            EXPECT_TRUE(op.tookUser(rig));
        }
    }
}

TEST(CClassePresetRename, RetagAndRenameMatrix)
{
    PresetManagerRig rig;
    rig.addPreset({12, "F", "Bank", "Ann"});
    rig.addPreset({1001, "A", "Bank", "Ann"});
    rig.addPreset({1002, "B", "Bank", "Bob"});
    rig.manager->scanPresets();
    CClassePreset& m = *rig.manager;

    // Mark only: the favourites file changes, the information file does not.
    const std::string before = rig.read("preset1001.inf");
    m.setPresetTags(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1001);
    EXPECT_EQ(rig.read("preset1001.inf"), before);
    EXPECT_EQ(m.catalogue().at(1001).mark, 1);
    EXPECT_NE(rig.read("Favorite").find("1001"), std::string::npos);

    // Only the type given: only the type changes, in the file, the catalogue and the tag string.
    m.setPresetTags("", "", "Lead", "", "", "", nullptr, 0, 1001);
    PresetInfo a = readBack(rig, 1001);
    EXPECT_STREQ(a.type, "Lead");
    EXPECT_STREQ(a.bank, "Bank");
    EXPECT_STREQ(a.name, "A");
    EXPECT_STREQ(a.modificationDate, " 05/03/2024");
    EXPECT_STREQ(m.catalogue().at(1001).type, "Lead");
    EXPECT_EQ(m.catalogue().at(1001).mark, 1);
    EXPECT_STREQ(m.getCurrentTagText(CClassePreset::kType), "Lead");
    // Mark -2 retags and hides.
    m.setPresetTags("Other", "", "", "", "", "", "Renamed", -2, 1002);
    EXPECT_STREQ(readBack(rig, 1002).bank, "Other");
    EXPECT_STREQ(readBack(rig, 1002).name, "Renamed");
    EXPECT_EQ(m.catalogue().at(1002).mark, -2);

    // Renaming a tag value skips factory presets; the same text writes nothing.
    const int32_t annOnly[] = {0, 1, 0};
    const ColumnSelection byAnn{kAny, annOnly, kAny, kAny, kAny, kAny};
    const std::string factoryInfo = rig.read("preset0012.inf");
    const std::string unchanged = rig.read("preset1001.inf");
    const int64_t notices = InstanceNotice::countOf(rig.read("Modif"));
    m.renameTagByFilter(CClassePreset::kBank, kEverything, "Bank", "Bank", -1);
    EXPECT_EQ(rig.read("preset1001.inf"), unchanged);
    EXPECT_EQ(InstanceNotice::countOf(rig.read("Modif")), notices);
    m.renameTagByFilter(CClassePreset::kBank, byAnn, "Bank", "Moved", -1);
    EXPECT_STREQ(readBack(rig, 1001).bank, "Moved");
    EXPECT_EQ(rig.read("preset0012.inf"), factoryInfo);

    // A preset's name by number, user presets only.
    m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Nice", 1001);
    EXPECT_STREQ(readBack(rig, 1001).name, "Nice");
    EXPECT_STREQ(m.catalogue().at(1001).name, "Nice");
    m.renameTagByFilter(CClassePreset::kName, kEverything, nullptr, "Nope", 12);
    EXPECT_EQ(rig.read("preset0012.inf"), factoryInfo);
    // A text longer than a field is cut to it.
    const std::string longText(100, 'q');
    m.setCurrentBank(longText.c_str());
    EXPECT_EQ(std::string(m.getCurrentTagText(CClassePreset::kBank)), longText.substr(0, 63));
}
} // namespace

namespace
{
TEST(CClassePresetInstances, TwoManagersOnOneFolderSeeEachOtherThroughTheSharedFile)
{
    PresetManagerRig rig;
    rig.addPreset({1001, "A"});
    rig.addPreset({1002, "B"});
    rig.manager->scanPresets();
    PresetInfo otherCurrent{};
    auto other = std::make_unique<CClassePreset>(&rig.callback, 1);
    other->setFolders(rig.dir(), rig.dir());
    other->setInstanceNumber(5);
    other->setCurrent(&otherCurrent);
    other->scanPresets();
    // Whatever the file held before counts once; then both are quiet.
    other->pollInstanceFile();
    rig.manager->pollInstanceFile();
    EXPECT_FALSE(other->pollInstanceFile());

    rig.manager->setPresetTags("Shared", "", "", "", "", "", nullptr, 0, 1001);
    EXPECT_FALSE(rig.manager->pollInstanceFile());
    ASSERT_TRUE(other->pollInstanceFile());
    other->rescan();
    EXPECT_STREQ(other->catalogue().at(1001).bank, "Shared");
    EXPECT_FALSE(other->pollInstanceFile());
    // A deletion in one is a change the other learns of too.
    other->deleteByFilter(CClassePreset::kName, kEverything, nullptr, 1001);
    EXPECT_FALSE(other->pollInstanceFile());
    ASSERT_TRUE(rig.manager->pollInstanceFile());
    rig.manager->rescan();
    EXPECT_EQ(rig.manager->catalogue().count(1001), 0u);

    // A favourite set in one instance survives the other's destruction.
    rig.manager->setPresetTags(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               1002);
    rig.manager.reset();
    other.reset(); // the last one to go writes the favourites file
    rig.reset();
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(1002).mark, 1);
}
} // namespace
