// The preset manager's catalogue: the folder scan, favourites, the current preset, sorting,
// grouping, selection, filters and tag availability, on a temporary install folder.
#include "support/FullDisk.h"
#include "support/PresetManagerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<int32_t> flatNumbers(const CClassePreset& manager)
{
    std::vector<int32_t> numbers;
    for (const PresetInfo& entry : manager.flatList()) numbers.push_back(entry.number);
    return numbers;
}

TEST(CClassePresetScan, InstallsSkipsAndRepairsWithoutDestroyingFiles)
{
    PresetManagerRig rig;
    // 12: only a ".init" information file and data.
    rig.addPreset({12, "Init Only"});
    std::rename(rig.path(12, ".inf").c_str(), rig.path(12, ".init").c_str());
    // 13: a tombstone with data; 14: a damaged information file with data.
    rig.writeFile("preset0013.inf", "!removed#");
    rig.writeFile("preset0013.prt", "13");
    rig.writeFile("preset0014.inf", "\xEF\xBB\xBF!NOM_PRESET#Broken#\n");
    rig.writeFile("preset0014.prt", "14");
    // 1001 and 1002 share an identifier; 1003 has none.
    rig.addPreset({1001, "First", "Bank", "Author", "Type", "Style", "Feeling", "Project", 555});
    rig.addPreset({1002, "Second", "Bank", "Author", "Type", "Style", "Feeling", "Project", 555});
    rig.writeFile("preset1003.inf", "!NOM_PRESET#No Id#\n!USINE#00#\n");
    rig.writeFile("preset1003.prt", "");
    // Names the writer never gives are not slots.
    rig.writeFile("preset00015.inf", "!NOM_PRESET#Padded#\n");
    rig.writeFile("preset00015.prt", "");
    rig.writeFile("presetX.inf", "!NOM_PRESET#X#\n");

    rig.manager->scanPresets();
    std::vector<int32_t> numbers;
    for (const auto& entry : rig.manager->catalogue()) numbers.push_back(entry.first);
    EXPECT_EQ(numbers, (std::vector<int32_t>{12, 1001, 1002, 1003}));
    EXPECT_EQ(rig.manager->getPresetCount(), 4);
    EXPECT_TRUE(rig.exists("preset0012.inf"));
    EXPECT_FALSE(rig.exists("preset0012.init"));
    EXPECT_EQ(rig.manager->catalogue().at(12).factory, 1);
    EXPECT_EQ(rig.read("preset0013.prt"), "13");
    EXPECT_EQ(rig.read("preset0014.prt"), "14");
    EXPECT_EQ(rig.read("preset0014.inf"), "\xEF\xBB\xBF!NOM_PRESET#Broken#\n");

    const auto& catalogue = rig.manager->catalogue();
    EXPECT_EQ(catalogue.at(1001).identifier, 555);
    const int32_t repaired = catalogue.at(1002).identifier;
    EXPECT_NE(repaired, 555);
    EXPECT_GT(repaired, 0);
    const int32_t given = catalogue.at(1003).identifier;
    EXPECT_GT(given, 0);
    EXPECT_NE(rig.read("preset1002.inf").find("!IDENTIFICATEUR#" + std::to_string(repaired)),
              std::string::npos);
    // A file without most of its fields gets an identifier for the session only: a rewrite
    // would write what was not read as empty fields.
    EXPECT_EQ(rig.read("preset1003.inf"), "!NOM_PRESET#No Id#\n!USINE#00#\n");

    // The duplicate check runs once in the life of a manager.
    rig.addPreset({1004, "Third", "Bank", "Author", "Type", "Style", "Feeling", "Project", 555});
    const int32_t made = rig.callback.identifiersMade;
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(1004).identifier, 555);
    EXPECT_EQ(rig.callback.identifiersMade, made);
}

// A user file that lacks only its dates and its identifier is given one identifier for good: the
// file is rewritten with it, dated today, and every later manager (another instance, the next
// session) reads the same one.
TEST(CClassePresetScan, IdentifierGivenToAFileWithoutDatesLasts)
{
    PresetManagerRig rig;
    rig.writeFile("preset1001.inf", "!NOM_PRESET#Undated#\n!NOM_BANQUE#Bank#\n!NOM_AUTEUR#Me#\n"
                                    "!NOM_PROJET#P#\n!NOM_GENRE#S#\n!NOM_TYPE#T#\n"
                                    "!NOM_FEELING#F#\n!USINE#00#\n");
    rig.writeFile("preset1001.prt", "");
    rig.manager->scanPresets();
    const int32_t given = rig.manager->catalogue().at(1001).identifier;
    ASSERT_GT(given, 0);
    const std::string rewritten = rig.read("preset1001.inf");
    EXPECT_NE(rewritten.find("!IDENTIFICATEUR#" + std::to_string(given) + "#"), std::string::npos);
    EXPECT_NE(rewritten.find("!NOM_FEELING#F#"), std::string::npos);
    rig.reset();
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(1001).identifier, given);
    EXPECT_EQ(rig.manager->catalogue().at(1001).name, std::string("Undated"));
}

// Deleting goes by the factory flag alone: a user preset below 1000 is given an identifier and
// deleted like any other; a factory preset above is written with its flag but never deleted.
TEST(CClassePresetScan, TheFactoryFlagAloneProtectsAPreset)
{
    PresetManagerRig rig;
    rig.writeFile("preset0013.inf", "!NOM_PRESET#Low#\n!NOM_BANQUE#B#\n!NOM_AUTEUR#A#\n"
                                    "!NOM_PROJET#P#\n!NOM_GENRE#S#\n!NOM_TYPE#T#\n"
                                    "!NOM_FEELING#F#\n!USINE#00#\n");
    rig.writeFile("preset0013.prt", "");
    PresetFields factoryHigh{1002, "Factory High"};
    factoryHigh.factory = 1;
    rig.addPreset(factoryHigh);
    const std::string factoryFile = rig.read("preset1002.inf");
    rig.manager->scanPresets();
    const int32_t given = rig.manager->catalogue().at(13).identifier;
    EXPECT_NE(rig.read("preset0013.inf").find("!IDENTIFICATEUR#" + std::to_string(given) + "#"),
              std::string::npos);

    PresetInfo factory = rig.manager->catalogue().at(1002);
    PresetInfoRecord::copyText(factory.type, "Retyped");
    ASSERT_EQ(rig.manager->writePresetInfo(&factory), 0);
    const std::string rewritten = rig.read("preset1002.inf");
    EXPECT_NE(rewritten, factoryFile);
    for (const char* kept : {"!NOM_TYPE#Retyped#\n", "!USINE#01#\n", "!NUMERO_PRESET#1002#\n"})
        EXPECT_NE(rewritten.find(kept), std::string::npos) << kept;

    rig.manager->deleteByFilter(CClassePreset::kName, {}, nullptr, 1002);
    rig.manager->deleteByFilter(CClassePreset::kName, {}, nullptr, 13);
    EXPECT_EQ(rig.read("preset1002.inf"), rewritten);
    EXPECT_TRUE(rig.exists("preset1002.prt"));
    EXPECT_EQ(rig.read("preset0013.inf"), "!removed#");
}

TEST(CClassePresetScan, UnwritableIdentifierStaysTheSameAtEveryScan)
{
    PresetManagerRig rig;
    rig.writeFile("preset1001.inf", "!NOM_PRESET#No Id#\n");
    rig.writeFile("preset1001.prt", "");
    // Writes of more than a few bytes fail.
    FullDisk full(8);
    ASSERT_TRUE(full.taken());
    rig.manager->scanPresets();
    const int32_t first = rig.manager->catalogue().at(1001).identifier;
    rig.manager->scanPresets();
    const int32_t second = rig.manager->catalogue().at(1001).identifier;
    full.end();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(rig.read("preset1001.inf"), "!NOM_PRESET#No Id#\n");
}

// A factory file that lacks an identifier is given one at the first scan, in the file itself:
// every later scan, another manager on the folder and the next start find the same one, and so
// its favourite mark (kept by number and identifier) with it.
TEST(CClassePresetScan, AFactoryFileGivenAnIdentifierKeepsItAndItsMark)
{
    PresetManagerRig rig;
    const std::string noIdentifier = "!NOM_PRESET#Organ#\n!NOM_BANQUE#Factory#\n"
                                     "!NOM_AUTEUR#TAVOR-works#\n!NOM_PROJET#Factory#\n"
                                     "!NOM_GENRE#Pop#\n!NOM_TYPE#Keys#\n!NOM_FEELING#Warm#\n"
                                     "!USINE#01#\n!NUMERO_PRESET#0012#\n";
    rig.writeFile("preset0012.inf", noIdentifier);
    rig.writeFile("preset0012.prt", "data");
    rig.manager->scanPresets();
    const int32_t given = rig.manager->catalogue().at(12).identifier;
    ASSERT_GT(given, 0);
    const std::string written = rig.read("preset0012.inf");
    EXPECT_NE(written.find("!IDENTIFICATEUR#" + std::to_string(given) + "#\n"), std::string::npos)
        << written;
    for (const char* kept : {"!NOM_PRESET#Organ#\n", "!NOM_FEELING#Warm#\n", "!USINE#01#\n"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept;
    EXPECT_EQ(rig.read("preset0012.prt"), "data");
    EXPECT_EQ(rig.manager->catalogue().at(12).factory, 1);

    rig.manager->setPresetTags(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               12);
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(12).identifier, given);
    {
        PresetInfo otherCurrent{};
        CClassePreset other(&rig.callback, 1);
        other.setFolders(rig.dir(), rig.dir());
        other.setCurrent(&otherCurrent);
        other.scanPresets();
        EXPECT_EQ(other.catalogue().at(12).identifier, given);
        other.setPresetTags(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 12);
    }
    rig.reset(); // the next start
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(12).identifier, given);
    EXPECT_EQ(rig.manager->catalogue().at(12).mark, 1);
    EXPECT_EQ(rig.read("preset0012.inf"), written);
}

TEST(CClassePresetScan, FavouritesFollowNumberAndIdentifier)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Twelve", "Bank", "Author", "Type", "Style", "Feeling", "Project", 4711});
    rig.addPreset({1003, "User", "Bank", "Author", "Type", "Style", "Feeling", "Project", 815});
    rig.writeFile("Favorite", "!TYPE_PRESET#KIT#\n!TYPE_FAVORI#Other#\n!VERSION#9.99#\n"
                              "!NUM#12#4711#1#\n!NUM#1003#999#1#\n!NUM#5000#1#1#\n");
    rig.manager->scanPresets();
    const auto& catalogue = rig.manager->catalogue();
    EXPECT_EQ(catalogue.size(), 2u); // the unknown number adds nothing
    EXPECT_EQ(catalogue.at(12).mark, 1);
    EXPECT_EQ(catalogue.at(1003).mark, 0); // identifier differs: a reused slot

    rig.writeFile("Favorite", "!NUM#1003#815#-2#\n");
    rig.manager->rebuildLists();
    EXPECT_EQ(catalogue.at(12).mark, 1); // not named: kept
    EXPECT_EQ(catalogue.at(1003).mark, -2);
    ASSERT_EQ(rig.manager->writeFavorites(), 0);
    EXPECT_EQ(rig.read("Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Quillon#\n"
                                    "!VERSION#1.02#\n!NUM#12#4711#1#\n!NUM#1003#815#-2#\n");

    // A scan reads every record fresh; the destructor writes what the catalogue holds.
    rig.writeFile("Favorite", "");
    rig.manager->scanPresets();
    rig.reset();
    EXPECT_EQ(rig.read("Favorite"),
              "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Quillon#\n!VERSION#1.02#\n");
    // A manager that never scanned leaves the file alone.
    rig.writeFile("Favorite", "!NUM#12#4711#1#\n");
    rig.reset();
    EXPECT_EQ(rig.read("Favorite"), "!NUM#12#4711#1#\n");
}

TEST(CClassePresetScan, UserOnlyListAndLoading)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Factory A"});
    rig.addPreset({1001, "User B"});
    // A preset is factory by its flag, whatever its number.
    PresetFields userLow{13, "User Low"};
    userLow.factory = 0;
    rig.addPreset(userLow);
    PresetFields factoryHigh{1002, "Factory High"};
    factoryHigh.factory = 1;
    rig.addPreset(factoryHigh);
    rig.current.userPresetsOnly = 1;
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().size(), 4u);
    std::vector<int32_t> users = flatNumbers(*rig.manager);
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<int32_t>{13, 1001}));
    EXPECT_FALSE(rig.manager->showsAll());

    EXPECT_EQ(rig.manager->loadPreset(12), 0);
    EXPECT_STREQ(rig.current.name, "Factory A");
    EXPECT_STREQ(rig.manager->getCurrentTagText(CClassePreset::kName), "Factory A");
    EXPECT_EQ(rig.current.userPresetsOnly, 1); // the options stay with the memory
    EXPECT_EQ(rig.callback.loaded, std::vector<int32_t>{12});
    EXPECT_EQ(rig.manager->loadPreset(77), 1);
    EXPECT_EQ(rig.manager->loadPreset(-1), 1);
    EXPECT_EQ(rig.callback.loaded.size(), 1u);
}

TEST(CClassePresetScan, ResolveCurrentRules)
{
    PresetManagerRig rig;
    rig.addPreset({12, "Pad", "Bank", "Author", "Type", "Style", "Feeling", "Project", 4711});
    rig.addPreset({1001, "Lead", "Bank", "Author", "Type", "Style", "Feeling", "Project", 900});
    rig.addPreset({1005, "Lead", "Bank2", "Author", "Type", "Style", "Feeling", "Project", 901});
    rig.manager->scanPresets();
    struct Case
    {
        std::string name;
        const char* bank;
        int32_t identifier;
        int32_t answer;
        int32_t number;
        int32_t identifierAfter;
    };
    const Case cases[] = {
        {"", "Bank", 0, 0, -7, 0},
        {std::string(64, 'a'), "Bank", 0, 0, -7, 0},
        {"Bad*Name", "Bank", 0, 0, -7, 0},
        {"NaP", "Bank", 4711, 0, -7, 4711},
        {"Lead", "Bank.v2", 0, 1, 1005, 901},   // the highest number wins; '.' in a bank
        {"Lead", "Bank.v2", 4711, 1, 12, 4711}, // the identifier comes first
        {"default", "Bank", 0, 1, 0, CClassePreset::kDefaultIdentifier},
        {"Nothing", "Bank", 0, 0, -7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetInfoRecord::copyText(rig.current.name, c.name.c_str());
        if (c.name.size() > 63) std::memset(rig.current.name, 'a', sizeof rig.current.name);
        PresetInfoRecord::copyText(rig.current.bank, c.bank);
        PresetInfoRecord::copyText(rig.current.creationDate, "keep");
        rig.current.identifier = c.identifier;
        rig.current.number = -7;
        EXPECT_EQ(rig.manager->resolveCurrent(), c.answer);
        EXPECT_EQ(rig.current.number, c.number);
        EXPECT_EQ(rig.current.identifier, c.identifierAfter);
        EXPECT_STREQ(rig.current.creationDate, "keep");
    }
    // Found by identifier: the texts come from the catalogue.
    EXPECT_STREQ(rig.current.name, "Nothing");
    rig.current.identifier = 4711;
    PresetInfoRecord::copyText(rig.current.name, "Renamed");
    EXPECT_EQ(rig.manager->findByIdentifier(4711, true), 12);
    EXPECT_STREQ(rig.current.name, "Pad");
    EXPECT_STREQ(rig.current.creationDate, "keep");
    EXPECT_EQ(rig.manager->findByIdentifier(12345, true), -1);
}

// A catalogue of presets (number, bank, author, type, name) on a temporary folder.
class CatalogueRig : public PresetManagerRig
{
public:
    struct Entry
    {
        int32_t number;
        const char* bank;
        const char* author;
        const char* type;
        const char* name;
    };
    void build(std::initializer_list<Entry> entries, int32_t firstChoice, int32_t secondChoice)
    {
        for (const Entry& e : entries)
            addPreset({e.number, e.name, e.bank, e.author, e.type, "Style", "Feeling", "Project"});
        manager->setSortColumn(8, firstChoice);
        manager->setSortColumn(7, secondChoice);
        manager->scanPresets();
    }
};

TEST(CClassePresetCatalogue, SortsByBothColumnsThenNameInByteOrder)
{
    CatalogueRig rig;
    // (bank, type, name): (B, x, z), (A, y, b), (A, x, c), (A, x, a); then a lower-case bank.
    rig.build({{1001, "B", "u", "x", "z"},
               {1002, "A", "u", "y", "b"},
               {1003, "A", "u", "x", "c"},
               {1004, "A", "u", "x", "a"},
               {1005, "a", "u", "x", "a"}},
              0, 3);
    EXPECT_EQ(flatNumbers(*rig.manager), (std::vector<int32_t>{1004, 1003, 1002, 1001, 1005}));
    rig.manager->setSortColumn(8, 6); // both All: by name
    rig.manager->setSortColumn(7, 6);
    EXPECT_EQ(rig.manager->getSortColumn(8), CClassePreset::kAll);
    const auto byName = flatNumbers(*rig.manager);
    EXPECT_EQ(byName[4], 1001);
    EXPECT_EQ(rig.manager->getGroupCount(8, 0), 1);

    EXPECT_EQ(rig.manager->getTagCount(CClassePreset::kBank), 3);
    EXPECT_EQ(rig.manager->getTagCount(CClassePreset::kAuthor), 1);
    EXPECT_EQ(rig.manager->getTagCount(CClassePreset::kType), 2);
    char text[64];
    rig.manager->getTagText(CClassePreset::kBank, text, 2);
    EXPECT_STREQ(text, "a");
    rig.manager->getTagText(CClassePreset::kBank, text, 3); // past the list
    EXPECT_STREQ(text, "");
    rig.manager->getTagText(CClassePreset::kAll, text, 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(rig.manager->findTagIndex(CClassePreset::kBank, "B", -1), 1);
    EXPECT_EQ(rig.manager->findTagIndex(CClassePreset::kBank, "C", -1), -1);
    EXPECT_EQ(rig.manager->findTagIndex(CClassePreset::kAll, "C", -1), 0);
}

TEST(CClassePresetCatalogue, EmptyCatalogueShowsDashesEverywhere)
{
    PresetManagerRig rig;
    PresetInfoRecord::copyText(rig.current.name, "Kept");
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->getPresetCount(), 0);
    EXPECT_EQ(rig.manager->getGroupCount(8, 0), -1);
    EXPECT_EQ(rig.manager->getPresetNumberAt(0, 0, 0), -1);
    rig.manager->selectByNumber(-1);
    EXPECT_EQ(rig.manager->getSelectedGroup(8), -1);
    EXPECT_EQ(rig.manager->getSelectedIndex(), -1);
    EXPECT_EQ(rig.manager->getTagCount(CClassePreset::kBank), 0);
    char a[64] = "x", b[64] = "x", n[64] = "x";
    rig.manager->getSelectionNames(a, b, n, 0, 0, 0);
    EXPECT_STREQ(a, "-");
    EXPECT_STREQ(n, "-");
    rig.manager->formatPresetId(n);
    EXPECT_STREQ(n, "-");
    EXPECT_EQ(rig.manager->getFilteredPresetInfo(0), nullptr);
    EXPECT_EQ(rig.manager->getFilteredPresetNumber(3), -1);
    ColumnSelection none;
    EXPECT_EQ(rig.manager->getTagAvailability(CClassePreset::kBank, none), nullptr);
    // Sorting an empty list marks the current record as no preset.
    rig.manager->sortAndGroup();
    EXPECT_EQ(rig.current.number, -1);
    EXPECT_STREQ(rig.current.name, "-");
    EXPECT_STREQ(rig.current.modificationDate, "-");
}

TEST(CClassePresetCatalogue, GroupsCountsLabelsAndSelection)
{
    CatalogueRig rig;
    // First column bank, second author: (A, X), (A, X), (A, Y), (B, X).
    rig.build({{1001, "A", "X", "t1", "p1"},
               {1002, "A", "X", "t2", "p2"},
               {1003, "A", "Y", "t1", "p3"},
               {12, "B", "X", "t2", "p4"}},
              0, 1);
    CClassePreset& m = *rig.manager;
    EXPECT_EQ(m.getGroupCount(8, 0), 2);
    EXPECT_EQ(m.getGroupCount(7, 0), 2);
    EXPECT_EQ(m.getGroupCount(7, 5), 0);
    EXPECT_EQ(m.getSubGroupCount(8, 1), 1);
    EXPECT_EQ(m.getSubGroupCount(7, 1), 0);
    EXPECT_EQ(m.getGroupPresetCount(8, 0, 0), 3);
    EXPECT_EQ(m.getGroupPresetCount(7, 0, 0), 2);
    EXPECT_EQ(m.getGroupPresetCount(7, 1, 0), 1);
    EXPECT_EQ(m.getGroupPresetCount(7, 2, 0), 0);
    EXPECT_EQ(m.getPresetNumberAt(1, 0, 0), 1003);
    EXPECT_EQ(m.getPresetNumberAt(0, 0, 5), -1);
    EXPECT_EQ(m.getPresetNumberAt(0, -1, 0), -1);
    EXPECT_EQ(m.getPresetNumberAt(0, 1, 0), 12);

    char second[64], first[64], name[64];
    m.getGroupLabels(second, first, 1, 0);
    EXPECT_STREQ(first, "A");
    EXPECT_STREQ(second, "Y");
    m.getSelectionNames(second, first, name, 0, 1, 0);
    EXPECT_STREQ(name, "p4");
    m.getSelectionNames(second, first, name, 0, 1, 4);
    EXPECT_STREQ(name, "-");

    m.selectByNumber(1003);
    EXPECT_EQ(m.getSelectedGroup(8), 0);
    EXPECT_EQ(m.getSelectedGroup(7), 1);
    EXPECT_EQ(m.getSelectedIndex(), 0);
    EXPECT_EQ(rig.current.number, 1003);
    EXPECT_EQ(m.getSelectedGroupPresetCount(), 1);
    m.getSelectedGroupLabel(name, 7); // the reversed convention: 7 gives the first column
    EXPECT_STREQ(name, "A");
    m.getSelectedGroupLabel(name, 8);
    EXPECT_STREQ(name, "Y");
    m.getSelectedPresetName(name);
    EXPECT_STREQ(name, "p3");
    m.selectByNumber(4242); // unknown: (0, 0, 0), the current record unchanged
    EXPECT_EQ(m.getSelectedGroup(8), 0);
    EXPECT_EQ(m.getSelectedIndex(), 0);
    EXPECT_EQ(rig.current.number, 1003);

    // Type as the first column; an unknown choice re-sorts and reselects only.
    m.setSortColumn(8, 3);
    EXPECT_EQ(m.getSortColumn(8), CClassePreset::kType);
    EXPECT_EQ(m.getGroupCount(8, 0), 2);
    m.setSortColumn(8, 9);
    EXPECT_EQ(m.getSortColumn(8), CClassePreset::kType);
    EXPECT_EQ(
        m.getPresetNumberAt(m.getSelectedGroup(7), m.getSelectedGroup(8), m.getSelectedIndex()),
        1003);
    // Both All: one group, one sub-group, labels "All".
    m.setSortColumn(8, 6);
    m.setSortColumn(7, 6);
    EXPECT_EQ(m.getGroupCount(8, 0), 1);
    EXPECT_EQ(m.getGroupPresetCount(8, 0, 0), 4);
    EXPECT_EQ(m.getGroupPresetCount(7, 0, 0), 4);
    m.getGroupLabels(second, first, 0, 0);
    EXPECT_STREQ(first, "All");
    EXPECT_STREQ(second, "All");

    // A factory preset is not in a user-only list.
    rig.current.userPresetsOnly = 1;
    m.rebuildLists();
    m.selectByNumber(12);
    EXPECT_EQ(m.getSelectedGroup(8), 0);
    EXPECT_EQ(m.getSelectedIndex(), 0);
    EXPECT_EQ(rig.current.number, 1003);
}

TEST(CClassePresetQueries, FiltersMarksAndAvailability)
{
    CatalogueRig rig;
    rig.build({{12, "A", "X", "t1", "a"},
               {1001, "A", "Y", "t2", "b"},
               {1002, "B", "X", "t2", "c"},
               {1003, "C", "Y", "t1", "d"}},
              0, 6);
    rig.writeFile("Favorite", "!NUM#12#100012#1#\n!NUM#1001#101001#-1#\n");
    CClassePreset& m = *rig.manager;
    m.rebuildLists();

    const int32_t any[] = {1, 0, 0, 0};
    const int32_t firstType[] = {0, 1, 0};
    ColumnSelection all{any, any, any, any, any, any};
    EXPECT_EQ(m.buildFilteredList(all), 4);
    rig.current.favouritesOnly = 1;
    EXPECT_EQ(m.buildFilteredList(all), 1);
    rig.current.favouritesOnly = 0;
    rig.current.hideHidden = 1;
    EXPECT_EQ(m.buildFilteredList(all), 3);
    EXPECT_EQ(m.getFilteredPresetNumber(1), 1002);
    // Clamped indices.
    EXPECT_EQ(m.getFilteredPresetNumber(99), 1003);
    EXPECT_EQ(m.getFilteredPresetNumber(-4), 12);
    EXPECT_EQ(m.getFilteredPresetInfo(0)->mark, 1);
    // A mark read after the last rebuild shows in the filtered list.
    rig.writeFile("Favorite", "!NUM#1002#101002#1#\n");
    m.readFavorites();
    rig.current.hideHidden = 0;
    rig.current.favouritesOnly = 1;
    EXPECT_EQ(m.buildFilteredList(all), 2);
    EXPECT_EQ(m.getFilteredPresetNumber(1), 1002);
    rig.current.favouritesOnly = 0;
    rig.current.hideHidden = 1;

    // Only the first type: banks A and C hold one; the bank array is not looked at.
    const int32_t noBank[] = {0, 0, 0, 0};
    ColumnSelection byType{noBank, any, firstType, any, any, any};
    const int32_t* banks = m.getTagAvailability(CClassePreset::kBank, byType);
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(std::vector<int32_t>(banks, banks + 3), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(m.buildFilteredList(byType), 0);
    EXPECT_EQ(m.getTagAvailability(CClassePreset::kAll, byType), nullptr);
    // Arrays shorter than their list select nothing past their end.
    const int32_t shortType[] = {0};
    ColumnSelection truncated{any, any, shortType, any, any, any};
    EXPECT_EQ(m.buildFilteredList(truncated), 0);
    // The browser's raw arrays: one entry more than each list.
    const int32_t* arrays[6] = {any, any, firstType, any, any, any};
    rig.current.hideHidden = 0;
    EXPECT_EQ(m.buildFilteredList(m.selectionOf(arrays)), 2);

    EXPECT_EQ(m.getTagIndex(CClassePreset::kMark, 12), 1);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kMark, 1003), 0);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kMark, -1), -1);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kBank, 1003), 2);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kBank, 777), -1);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kAll, 12), 0);

    // The current tag strings: from the list (a bad index changes nothing) and by name.
    m.setCurrentTagFromList(CClassePreset::kBank, 1);
    EXPECT_STREQ(m.getCurrentTagText(CClassePreset::kBank), "B");
    m.setCurrentTagFromList(CClassePreset::kBank, 3);
    m.setCurrentTagFromList(CClassePreset::kBank, -1);
    EXPECT_STREQ(m.getCurrentTagText(CClassePreset::kBank), "B");
    EXPECT_EQ(m.getTagIndex(CClassePreset::kBank, -1), 1);
    EXPECT_EQ(m.getCurrentTagText(CClassePreset::kAll), nullptr);
    m.selectByNumber(-1);
    ASSERT_EQ(m.loadPreset(1002), 0);
    m.selectByNumber(-1); // a negative number leaves (0, 0, 0)
    EXPECT_EQ(m.getTagIndex(CClassePreset::kName, -1), 0);

    m.selectByNumber(12);
    char out[64] = "unchanged";
    m.getSelectedPresetTag(out, CClassePreset::kAll);
    EXPECT_STREQ(out, "unchanged");
    m.getSelectedPresetTag(out, CClassePreset::kName);
    EXPECT_STREQ(out, "unchanged");
    m.getSelectedPresetTag(out, CClassePreset::kAuthor);
    EXPECT_STREQ(out, "X");
    m.formatPresetId(out);
    EXPECT_STREQ(out, "p0012:100012");
    m.getSelectedModificationDate(out);
    EXPECT_STREQ(out, " 01/02/2020");
}

TEST(CClassePresetQueries, UserOnlyToggleLoadsTheFirstUserPreset)
{
    CatalogueRig rig;
    rig.build({{12, "A", "X", "t", "a"}, {1001, "B", "X", "t", "b"}, {1002, "C", "X", "t", "c"}}, 0,
              6);
    CClassePreset& m = *rig.manager;
    ASSERT_EQ(m.loadPreset(12), 0);
    m.selectByNumber(12);
    EXPECT_EQ(m.getBrowserOption(11), 1);
    m.toggleOption(11);
    EXPECT_EQ(m.getBrowserOption(11), 0);
    EXPECT_EQ(rig.current.number, 1001);
    EXPECT_EQ(rig.callback.loaded.back(), 1001);
    m.toggleOption(11);
    EXPECT_EQ(m.getBrowserOption(11), 1);
    EXPECT_EQ(rig.current.number, 1001);
    EXPECT_EQ(
        m.getPresetNumberAt(m.getSelectedGroup(7), m.getSelectedGroup(8), m.getSelectedIndex()),
        1001);
    m.toggleOption(12);
    m.toggleOption(13);
    EXPECT_EQ(m.getBrowserOption(12), 1);
    EXPECT_EQ(m.getBrowserOption(13), 1);
    EXPECT_EQ(m.getBrowserOption(14), 0);
    EXPECT_EQ(m.isCurrentFactory(), 0);
}

TEST(CClassePresetQueries, NameIndexWithoutSelectionGoesByTheCurrentName)
{
    PresetManagerRig rig;
    for (const PresetFields& fields : {PresetFields{1001, "d"}, PresetFields{1002, "c"},
                                       PresetFields{1003, "a"}, PresetFields{1004, "b"}})
        rig.addPreset(fields);
    rig.manager->scanPresets();
    ASSERT_EQ(rig.manager->getSelectedGroup(8), -1);
    ASSERT_EQ(rig.manager->loadPreset(1002), 0);
    const int32_t any[] = {1, 0, 0, 0, 0};
    ASSERT_EQ(rig.manager->buildFilteredList({any, any, any, any, any, any}), 4);
    EXPECT_EQ(rig.manager->getTagIndex(CClassePreset::kName, -1), 2); // sorted by name
    rig.manager->setCurrentTagFromList(CClassePreset::kName, 0);      // no list: nothing changes
    EXPECT_STREQ(rig.manager->getCurrentTagText(CClassePreset::kName), "c");
    EXPECT_EQ(rig.manager->findTagIndex(CClassePreset::kName, "zz", -1), -1);
    EXPECT_EQ(rig.manager->findTagIndex(CClassePreset::kName, "zz", 101001), 3);
}

// The browser marks and selects by the position in the list it shows: with a filter on, a
// preset's position is counted in the filtered list, and a preset the filter hides has none.
TEST(CClassePresetQueries, NamePositionsCountInTheFilteredList)
{
    PresetManagerRig rig;
    rig.addPreset({1001, "Bass One", "Bank", "Author", "Bass"});
    rig.addPreset({1002, "Lead One", "Bank", "Author", "Lead"});
    rig.addPreset({1003, "Bass Two", "Bank", "Author", "Bass"});
    rig.addPreset({1004, "Lead Two", "Bank", "Author", "Lead"});
    rig.manager->scanPresets();
    CClassePreset& m = *rig.manager;
    const int32_t any[] = {1, 0, 0};
    const int32_t leads[] = {0, 0, 1}; // the types Bass and Lead, sorted
    ASSERT_EQ(m.buildFilteredList({any, any, leads, any, any, any}), 2);
    ASSERT_EQ(m.loadPreset(1004), 0);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kName, -1), 1);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kName, 1002), 0);
    EXPECT_EQ(m.getTagIndex(CClassePreset::kName, 1003), -1);
    EXPECT_EQ(m.getFilteredPresetNumber(m.getTagIndex(CClassePreset::kName, 1004)), 1004);
}

TEST(CClassePresetCatalogue, SanitizeText)
{
    char text[] = "ab*cd";
    EXPECT_TRUE(CClassePreset::sanitizeText(text, 16));
    EXPECT_STREQ(text, "ab cd");
    EXPECT_TRUE(CClassePreset::sanitizeText(text, 3));
    EXPECT_STREQ(text, "ab cd");
    EXPECT_FALSE(CClassePreset::sanitizeText(text, 16));
    char kept[] = "#&'()+,-./09AZ[]_az";
    EXPECT_FALSE(CClassePreset::sanitizeText(kept, 64));
}
} // namespace
