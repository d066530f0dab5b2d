// The preset manager's files: slot paths, the information file, its slot states and tokenizer,
// the entry reader and the identifiers.
#include "support/PresetManagerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A manager given only its folders holds no presets and no selection: the count is 0, and both
// group queries and the index answer -1.
TEST(CClassePreset, FreshManagerIsEmptyAndPathsFollowTheNumber)
{
    CClassePreset manager(nullptr, 1);
    manager.setFolders("/factory/", "/user/");
    EXPECT_EQ(manager.getPresetCount(), 0);
    EXPECT_EQ(manager.getSelectedGroup(8), -1);
    EXPECT_EQ(manager.getSelectedGroup(7), -1);
    EXPECT_EQ(manager.getSelectedIndex(), -1);
    // Numbers below 1000 resolve under the factory folder and numbers from 1000 under the user
    // folder, so 999 and 1000 are the two sides of the split.
    EXPECT_EQ(manager.slotPath(999, ".inf"), "/factory/preset0999.inf");
    EXPECT_EQ(manager.slotPath(1000, ".prt"), "/user/preset1000.prt");
    EXPECT_EQ(CClassePreset::slotFileName(7, ".init"), "preset0007.init");
    // File names pad the number to at least four digits: 7 becomes 0007, while 12345 keeps all
    // five digits.
    EXPECT_EQ(CClassePreset::slotFileName(12345, ".inf"), "preset12345.inf");
}

TEST(CClassePreset, InformationFileHoldsEveryRecordAndReadsBack)
{
    PresetManagerRig rig;
    PresetInfo info = PresetManagerRig::record({1001, "Warm Pad"});
    PresetInfoRecord::copyText(info.creationDate, " 01/01/2020");
    PresetInfoRecord::copyText(info.modificationDate, " 02/02/2021");
    info.stereo = 1;
    info.sampleRate = 44100;
    info.sampleTotal = 12;
    info.pitch = 0.5f;
    // Removing the notice file first means that the check further down sees a file written by this
    // one save alone, counting a single modification.
    std::remove((rig.dir() + "Modif").c_str());
    ASSERT_EQ(rig.manager->writePresetInfo(&info), 0);
    // A successful write stamps the caller's record with the rig's current date, replacing the
    // date it held before the call.
    EXPECT_STREQ(info.modificationDate, " 05/03/2024");
    // The file keeps the record's own modification date in its place and appends a second one with
    // today's date. The pitch is written in exponent form, and each text sits between '#' marks on
    // its own line.
    EXPECT_EQ(rig.read("preset1001.inf"), "!NOM_PRESET#Warm Pad#\n"
                                          "!NOM_BANQUE#Bank#\n"
                                          "!NOM_AUTEUR#Author#\n"
                                          "!NOM_PROJET#Project#\n"
                                          "!NOM_GENRE#Style#\n"
                                          "!NOM_TYPE#Type#\n"
                                          "!NOM_FEELING#Feeling#\n"
                                          "!DATE_CREATION# 01/01/2020#\n"
                                          "!DATE_MODIFICATION# 02/02/2021#\n"
                                          "!STEREO#01#\n"
                                          "!FREQECH#44100#\n"
                                          "!NBRSAMPLETOTAL#12#\n"
                                          "!PITCH#5.000000e-01#\n"
                                          "!IDENTIFICATEUR#101001#\n"
                                          "!DATE_MODIFICATION# 05/03/2024#\n"
                                          "!USINE#00#\n"
                                          "!NUMERO_PRESET#1001#\n");
    EXPECT_EQ(rig.read("Modif"), "!NUM_INSTANCE_MOD#000017#\n!NUM_MODIF#1#\n");

    // The read needs a data file beside the information file; without one the slot is Missing, as
    // the slot-state test shows.
    rig.writeFile("preset1001.prt", "");
    PresetInfo back{};
    // This is set before the read so that the test can show the read leaves such options as they
    // were.
    back.userPresetsOnly = 1;
    ASSERT_EQ(rig.manager->readPresetInfo(1001, &back, rig.dir()), 0);
    EXPECT_STREQ(back.name, "Warm Pad");
    EXPECT_STREQ(back.bank, "Bank");
    EXPECT_STREQ(back.author, "Author");
    EXPECT_STREQ(back.project, "Project");
    EXPECT_STREQ(back.style, "Style");
    EXPECT_STREQ(back.type, "Type");
    EXPECT_STREQ(back.feeling, "Feeling");
    EXPECT_STREQ(back.creationDate, " 01/01/2020");
    EXPECT_STREQ(back.modificationDate, " 05/03/2024"); // the later record wins
    EXPECT_EQ(back.identifier, 101001);
    EXPECT_EQ(back.factory, 0);
    EXPECT_EQ(back.number, 1001);
    EXPECT_EQ(back.sampleRate, 0);      // carried for the format, not taken over
    EXPECT_EQ(back.userPresetsOnly, 1); // browser options are kept
    // One read is bracketed by exactly one begin and one end notice to the callback.
    EXPECT_EQ(rig.callback.begun, 1);
    EXPECT_EQ(rig.callback.ended, 1);
}

TEST(CClassePreset, LongAndDelimitingTextsStayInsideTheirFieldsAndRecords)
{
    PresetManagerRig rig;
    const std::string long127(127, 'n');
    PresetInfo info = PresetManagerRig::record({1002, long127.c_str()});
    // A name that spells records of its own, a bank with a line end.
    PresetInfoRecord::copyText(info.name, "X#USINE#01#IDENTIFICATEUR#5");
    // The bank holds a record mark and a line feed, both of which the writer has to keep out of
    // the file's structure.
    std::strcpy(info.bank, "B!a\nnk");
    // The 16-byte date field has no terminator, so the writer must stop at the field's size.
    std::memset(info.creationDate, 'd', sizeof info.creationDate); // unterminated
    ASSERT_EQ(rig.manager->writePresetInfo(&info), 0);
    rig.writeFile("preset1002.prt", "");
    PresetInfo back{};
    ASSERT_EQ(rig.manager->readPresetInfo(1002, &back, rig.dir()), 0);
    // Each '#' is written as a blank, so the name cannot open USINE or IDENTIFICATEUR records of
    // its own. The factory flag stays 0 and the identifier keeps the writer's value.
    EXPECT_STREQ(back.name, "X USINE 01 IDENTIFICATEUR 5");
    EXPECT_STREQ(back.bank, "B a nk");
    EXPECT_EQ(back.factory, 0);
    EXPECT_EQ(back.identifier, 101002);
    // The unterminated 16-byte date comes back as 15 characters: the field's size minus its
    // terminator.
    EXPECT_EQ(std::string(back.creationDate), std::string(15, 'd'));

    // Hand-made file: a 127-character name, 32-character dates, a long author.
    rig.writeFile("preset1003.inf", "!NOM_PRESET#" + long127 + "#\n!NOM_AUTEUR#" +
                                        std::string(80, 'a') + "#\n!DATE_CREATION#" +
                                        std::string(32, '1') + "#\n!DATE_MODIFICATION#" +
                                        std::string(32, '2') + "#\n!USINE#01#\n");
    rig.writeFile("preset1003.prt", "");
    ASSERT_EQ(rig.manager->readPresetInfo(1003, &back, rig.dir()), 0);
    // Reading cuts each text to its field: the 127-character name and the 80-character author to
    // 63, and the 32-character dates to 15.
    EXPECT_EQ(std::string(back.name), std::string(63, 'n'));
    EXPECT_EQ(std::string(back.author), std::string(63, 'a'));
    EXPECT_EQ(std::string(back.creationDate), std::string(15, '1'));
    EXPECT_EQ(std::string(back.modificationDate), std::string(15, '2'));
    EXPECT_EQ(back.factory, 1);
    // The file has no bank record, so the bank keeps the default that the reader starts from.
    EXPECT_STREQ(back.bank, "BankDefault");
}

// Every text and number of the file, each holding hostile and boundary values in turn with its
// neighbours holding others: what reads back is what was written (the texts as the writer keeps
// them: within their fields, record marks and control characters as blanks), and no value
// takes another record's place.
TEST(CClassePreset, InformationFileReadsBackWhatWasWrittenWhateverItHolds)
{
    PresetManagerRig rig;
    std::string printable;
    // This gives every printable ASCII character, codes 32 through 126.
    for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
    const std::string texts[] = {
        "",
        " ",
        "-",
        "a",
        std::string(63, 'n'),
        std::string(64, 'm'),
        std::string(127, 'l'),
        "#",
        "##",
        "!",
        "\n",
        "\r\n",
        "X#USINE#01",
        "NOM_BANQUE",
        "FIN_INFORMATION",
        " &'()+-/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz",
        printable,
        "\xc3\xa9t\xc3\xa9",
        "\x01\x7f"};
    // The numbers cover zero, ±1, the two-digit and three-digit edges, a typical identifier and
    // both 32-bit extremes.
    const int32_t numbers[] = {0, 1, -1, 99, 100, 101001, INT32_MAX, INT32_MIN};
    const size_t nTexts = sizeof texts / sizeof texts[0];
    const size_t nNumbers = sizeof numbers / sizeof numbers[0];
    rig.writeFile("preset1001.prt", "");
    // In each turn, field f takes texts[(turn + f) % 19]. Over the 19 turns every field sees every
    // text, each time beside different neighbours.
    for (size_t turn = 0; turn < nTexts; ++turn)
    {
        SCOPED_TRACE(turn);
        PresetInfo written{};
        PresetInfoRecord::resetForReading(written, 1001);
        char* fields[] = {written.name,    written.bank,         written.author,
                          written.project, written.style,        written.type,
                          written.feeling, written.creationDate, written.modificationDate};
        // The sizes are 64 bytes for texts and 16 for dates, matching the 63- and 15-character
        // limits seen on reading.
        const size_t sizes[] = {64, 64, 64, 64, 64, 64, 64, 16, 16};
        for (size_t f = 0; f < 9; ++f)
        {
            // Raw bytes, as a host's state may carry them; the writer bounds and cleans them.
            const std::string& text = texts[(turn + f) % nTexts];
            std::memset(fields[f], 0, sizes[f]);
            // A text as long as its field, such as 64 'm' in a 64-byte field, fills it with no
            // terminator left. Zeroing the field first keeps shorter texts terminated.
            std::memcpy(fields[f], text.data(), std::min(text.size(), sizes[f]));
        }
        // The two rotations differ by three positions, so the pair never repeats in step; on turn
        // 0, for example, factory is 0 and the identifier is 99.
        written.factory = numbers[turn % nNumbers];
        written.identifier = numbers[(turn + 3) % nNumbers];
        CClassePreset writer(nullptr, 1);
        // The writer is given the record's own modification date as today's date, so both date
        // records in the file carry the same value.
        rig.writeFile("preset1001.inf", writer.presetInfoText(written, written.modificationDate));

        PresetInfo back{};
        ASSERT_EQ(rig.manager->readPresetInfo(1001, &back, rig.dir()), 0);
        EXPECT_STREQ(back.name, written.name);
        EXPECT_STREQ(back.bank, written.bank);
        EXPECT_STREQ(back.author, written.author);
        EXPECT_STREQ(back.project, written.project);
        EXPECT_STREQ(back.style, written.style);
        EXPECT_STREQ(back.type, written.type);
        EXPECT_STREQ(back.feeling, written.feeling);
        EXPECT_STREQ(back.creationDate, written.creationDate);
        EXPECT_STREQ(back.modificationDate, written.modificationDate);
        EXPECT_EQ(back.factory, written.factory);
        EXPECT_EQ(back.identifier, written.identifier);
        EXPECT_EQ(back.number, 1001);
    }
}

TEST(CClassePreset, SlotStatesNeverChangeTheDisk)
{
    struct Case
    {
        const char* what;
        const char* information; // null: no file
        bool data;
        SlotState expected;
    };
    // A blank at the end makes this key 63 characters long; key64 is one character past that
    // limit.
    const std::string key63 = std::string(62, 'K') + " ";
    const std::string key64 = std::string(64, 'K');
    const std::string with63 = "!" + key63 + "#1#\n";
    const std::string with64 = "!" + key64 + "#1#\n";
    const Case cases[] = {
        {"no information file", nullptr, true, SlotState::Missing},
        {"no data file", "!NOM_PRESET#A#\n", false, SlotState::Missing},
        {"tombstone with more lines", "!removed#\n!NOM_PRESET#A#\n", true, SlotState::Removed},
        {"63-character first key", with63.c_str(), true, SlotState::Valid},
        {"64-character first key", with64.c_str(), true, SlotState::Damaged},
        {"blank inside the first key", "!NOM PRESET#A#\n", true, SlotState::Valid},
        {"empty file", "", true, SlotState::Damaged},
        {"bad character", "!NOM*PRESET#A#\n", true, SlotState::Damaged},
    };
    PresetManagerRig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both files are removed before each case, so every case starts from an empty slot.
        std::remove(rig.path(1500, ".inf").c_str());
        std::remove(rig.path(1500, ".prt").c_str());
        if (c.information != nullptr) rig.writeFile("preset1500.inf", c.information);
        if (c.data) rig.writeFile("preset1500.prt", "data");
        EXPECT_EQ(rig.manager->slotState(true, 1500, rig.dir()), c.expected);
        const int32_t answer = rig.manager->checkPresetSlot(true, 1500, rig.dir());
        // The check answers the state's own value, except for Damaged, which it answers as 2.
        EXPECT_EQ(answer, c.expected == SlotState::Damaged ? 2 : static_cast<int32_t>(c.expected));
        PresetInfo record{};
        const int32_t read = rig.manager->readPresetInfo(1500, &record, rig.dir());
        // Reading the information of a slot that is not Valid answers the same code as the check.
        EXPECT_EQ(read, answer);
        // Neither the state query, the check nor the read creates, removes or rewrites either
        // file. A data file that is absent reads back as empty.
        EXPECT_EQ(rig.exists("preset1500.inf"), c.information != nullptr);
        if (c.information != nullptr)
        {
            EXPECT_EQ(rig.read("preset1500.inf"), c.information);
        }
        EXPECT_EQ(rig.read("preset1500.prt"), c.data ? "data" : "");
    }
}

TEST(CClassePreset, IdentifierIsReplacedOnlyWhenMissingOrTheOldUserPlaceholder)
{
    struct Case
    {
        int32_t number;
        int32_t identifier;
        bool replaced;
    };
    // The value 32766 is replaced at 1001 but kept at 1000, zero and negative identifiers are
    // replaced, and 7 is kept.
    const Case cases[] = {{1001, 32766, true},
                          {1000, 32766, false},
                          {1001, 0, true},
                          {1002, -5, true},
                          {1001, 7, false}};
    PresetManagerRig rig;
    for (const Case& c : cases)
    {
        PresetInfo info =
            PresetManagerRig::record({c.number, "N", "B", "A", "T", "S", "F", "P", c.identifier});
        ASSERT_EQ(rig.manager->writePresetInfo(&info), 0);
        // writePresetInfo puts any replacement identifier back into the caller's record, and that
        // is the change this line detects.
        EXPECT_EQ(info.identifier != c.identifier, c.replaced) << c.number << " " << c.identifier;
        EXPECT_GT(info.identifier, 0);
    }
}

TEST(CClassePreset, FactoryPresetsAreWrittenWithTheirFlag)
{
    PresetManagerRig rig;
    // Whatever the number and the flag, the file is written and keeps the flag; the identifier
    // 32766 is replaced above 1000 only.
    struct Case
    {
        PresetFields fields;
        bool replaced;
    };
    // The three cases are number 12 with flag 0, 999 with flag 1, and 1001 with flag 1. Only the
    // last one crosses 1000, so only it loses 32766.
    for (const Case& c : {Case{{12, "F", "B", "A", "T", "S", "F", "P", 32766, 0}, false},
                          Case{{999, "F", "B", "A", "T", "S", "F", "P", 32766, 1}, false},
                          Case{{1001, "F", "B", "A", "T", "S", "F", "P", 32766, 1}, true}})
    {
        SCOPED_TRACE(c.fields.number);
        PresetInfo info = PresetManagerRig::record(c.fields);
        ASSERT_EQ(rig.manager->writePresetInfo(&info), 0);
        const std::string file = rig.read(CClassePreset::slotFileName(c.fields.number, ".inf"));
        // The USINE record follows the flag alone, whatever the slot number.
        EXPECT_NE(file.find(c.fields.factory == 1 ? "!USINE#01#\n" : "!USINE#00#\n"),
                  std::string::npos)
            << file;
        EXPECT_EQ(info.identifier != 32766, c.replaced);
    }
    // A factory file the scan could not read whole is not rewritten; the identifier it is given
    // stays the same for the life of the manager.
    rig.writeFile("preset0012.inf", "!NOM_PRESET#Factory#\n!USINE#01#\n");
    rig.writeFile("preset0012.prt", "");
    // The scan gives the incomplete factory entry an identifier in the catalogue without writing
    // anything to its file.
    rig.manager->scanPresets();
    const int32_t given = rig.manager->catalogue().at(12).identifier;
    EXPECT_GT(given, 0);
    // A second scan must hand the same entry the same identifier.
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().at(12).identifier, given);
    EXPECT_EQ(rig.read("preset0012.inf"), "!NOM_PRESET#Factory#\n!USINE#01#\n");
}

TEST(CClassePreset, FailedWriteAnswersOneAndPostsNothing)
{
    PresetManagerRig rig;
    // Both folders point at a directory that does not exist, so the file cannot be created.
    rig.manager->setFolders(rig.dir() + "missing/", rig.dir() + "missing/");
    PresetInfo info = PresetManagerRig::record({1001, "A"});
    PresetInfoRecord::copyText(info.modificationDate, "old");
    // A failed write answers 1, leaves the record's date as it was, and posts no notice.
    EXPECT_EQ(rig.manager->writePresetInfo(&info), 1);
    EXPECT_STREQ(info.modificationDate, "old");
    EXPECT_FALSE(rig.exists("Modif"));

    // A manager that was never given folders refuses both kinds of write with 1.
    CClassePreset noFolders(nullptr, 1);
    EXPECT_EQ(noFolders.writePresetInfo(&info), 1);
    EXPECT_EQ(noFolders.writeFavorites(), 1);
}

TEST(CClassePreset, TokenizerKeepsCapacityMinusOneAndLosesOneByte)
{
    // The bytes are a mark, 127 'a', one 'X', 72 'b', then a mark and a line feed.
    const std::string bytes = "#" + std::string(127, 'a') + "X" + std::string(72, 'b') + "#\n";
    size_t position = 0;
    char token[128];
    // With capacity 128 the token keeps 127 'a'. The 'X' that overflows is consumed and lost, so
    // the next token starts at the 'b's.
    EXPECT_EQ(CClassePreset::readToken(bytes, position, token, 128), 0);
    EXPECT_EQ(std::string(token), std::string(127, 'a'));
    EXPECT_EQ(CClassePreset::readToken(bytes, position, token, 128), 0);
    EXPECT_EQ(std::string(token), std::string(72, 'b'));
    // Once no token remains, the call answers 1 and leaves the token empty.
    EXPECT_EQ(CClassePreset::readToken(bytes, position, token, 128), 1);
    EXPECT_STREQ(token, "");

    // These 11 bytes include an embedded zero byte, so the length is given explicitly.
    const std::string mixed("!A!B\x01"
                            "C#D\0E#",
                            11);
    position = 0;
    EXPECT_EQ(CClassePreset::readToken(mixed, position, token, 128), 0);
    // The '!' marks and the control byte are dropped inside a token, so "!A!B\x01C" reads as "ABC"
    // up to the '#'.
    EXPECT_STREQ(token, "ABC");
    // The zero byte ends the read with answer 1 and keeps "D", so the E after it is never reached.
    EXPECT_EQ(CClassePreset::readToken(mixed, position, token, 128), 1); // zero byte
    EXPECT_STREQ(token, "D");
}

TEST(CClassePreset, EntryReaderAnswersMarkersMismatchesAndTheEnd)
{
    using C = CClassePresetCallback;
    struct Case
    {
        const char* bytes;
        int32_t number;               // the record's
        std::vector<int32_t> answers; // call by call, until the end
    };
    // "0012" matches the record's 12 despite the leading zeros, "0013" does not, and a record
    // number of -1 accepts any number.
    const Case cases[] = {
        {"!NUMERO_PRESET#0012#\n", 12, {C::kEntryRead, C::kEntryEndOfFile}},
        {"!NUMERO_PRESET#0013#\n", 12, {C::kEntryNumberMismatch, C::kEntryEndOfFile}},
        {"!NUMERO_PRESET#0013#\n", -1, {C::kEntryRead, C::kEntryEndOfFile}},
        {"!DEBUT_INFORMATION#\n!FIN_INFORMATION_PRESET#\n",
         12,
         {C::kEntryStartMarker, C::kEntryEndMarker, C::kEntryEndOfFile}},
        // The end marker as the very last token, without "#" and line feed: the end of the file.
        {"!DEBUT_INFORMATION_PRESET#\n!FIN_INFORMATION",
         12,
         {C::kEntryStartMarker, C::kEntryEndOfFile}},
        // An unknown key reads no value: the value is read as the next key.
        {"!UNKNOWN#x#\n!USINE#01#\n",
         12,
         {C::kEntryRead, C::kEntryRead, C::kEntryRead, C::kEntryEndOfFile}},
    };
    for (const Case& c : cases)
    {
        PresetInfo info{};
        PresetInfoRecord::resetForReading(info, c.number);
        CClassePreset::InfoTokens file(c.bytes);
        std::vector<int32_t> answers;
        // The loop stops at the end of the bytes or right after the reader answers the end of the
        // file.
        while (!file.atEnd() && (answers.empty() || answers.back() != C::kEntryEndOfFile))
            answers.push_back(PresetInfoRecord::readEntry(file, info));
        EXPECT_EQ(answers, c.answers) << c.bytes << " as " << c.number;
        // The reader never changes the record's number, not even on a mismatch.
        EXPECT_EQ(info.number, c.number);
    }

    // Values of the known keys; an identifier out of range reads as none; a text longer than its
    // field keeps what fits and its rest is read as a key that matches nothing.
    PresetInfo info{};
    PresetInfoRecord::resetForReading(info, 12);
    // The 70-character name keeps 63 characters; its rest is read as a key that matches nothing,
    // and the bank record after it still reads as "B".
    const std::string bytes = "!IDENTIFICATEUR#4711#\n!USINE#01#\n!NOM_PRESET#" +
                              std::string(70, 'n') + "#\n!NOM_BANQUE#B#\n";
    CClassePreset::InfoTokens file(bytes);
    while (!file.atEnd()) PresetInfoRecord::readEntry(file, info);
    EXPECT_EQ(info.identifier, 4711);
    EXPECT_EQ(info.factory, 1);
    EXPECT_EQ(std::string(info.name), std::string(63, 'n'));
    EXPECT_STREQ(info.bank, "B");
    // This value does not fit in 32 bits, so the identifier reads as 0.
    CClassePreset::InfoTokens huge("!IDENTIFICATEUR#99999999999#\n");
    EXPECT_EQ(PresetInfoRecord::readEntry(huge, info), C::kEntryRead);
    EXPECT_EQ(info.identifier, 0);
}

// The synth object's reader may refuse a file at its end: the slot is then absent, and a load of
// it fails.
TEST(CClassePreset, ARefusedInformationFileLeavesTheSlotOut)
{
    PresetManagerRig rig;
    rig.addPreset({1001, "Kept"});
    rig.addPreset({1002, "Refused"});
    // With this set, the rig's reader refuses the file whose name is "Refused".
    rig.callback.refuseName = "Refused";
    PresetInfo back{};
    // A refused file answers 2, the same answer a damaged slot gives.
    EXPECT_EQ(rig.manager->readPresetInfo(1002, &back, rig.dir()), 2);
    EXPECT_EQ(rig.manager->readPresetInfo(1001, &back, rig.dir()), 0);
    rig.manager->scanPresets();
    EXPECT_EQ(rig.manager->catalogue().count(1001), 1u);
    EXPECT_EQ(rig.manager->catalogue().count(1002), 0u);
    // The refused slot is left out of the catalogue, so loading it fails with 1.
    EXPECT_EQ(rig.manager->loadPreset(1002), 1);
    EXPECT_TRUE(rig.exists("preset1002.inf")); // refused, not destroyed
    // The reader is called until it answers the end of the file.
    EXPECT_EQ(rig.callback.answers.back(), CClassePresetCallback::kEntryEndOfFile);
}

TEST(PresetIdentifier, FollowsTheDateFormulaAndStaysPositive)
{
    // Traced for 31/12: (1231 × 100 + 31) × 10000 = 1231310000, and 815 is added to that.
    EXPECT_EQ(PresetIdentifier::fromDate({31, 12, 2024}, 815), (1231 * 100 + 31) * 10000 + 815);
    // The added part is not reduced: 1231310000 + 98302 gives 1231408302.
    EXPECT_EQ(PresetIdentifier::fromDate({31, 12, 2024}, 32767 + 65535), 1231408302);
    // A day of 40 and a month of -3 are taken as 31 and 1, which gives 131 and then 13131 before
    // the × 10000.
    EXPECT_EQ(PresetIdentifier::fromDate({40, -3, 2024}, 1), (131 * 100 + 31) * 10000 + 1);

    uint32_t tick = 70000; // starts at 70001, waits for 70002: 70002 % 65536 = 4466
    IdentifierSources sources{[&] { return ++tick; }, [] { return 100; },
                              [] {
                                  return platform::LocalDate{31, 12, 2024};
                              }};
    // The added part is 4566, which is the 4466 taken from the tick plus the random source's 100.
    EXPECT_EQ(PresetIdentifier::make(sources), 1231310000 + 4566);
    // Making the identifier calls the tick source exactly twice.
    EXPECT_EQ(tick, 70002u);
    // The instance number keeps 17 bits; a zero draw is drawn again.
    tick = 65534; // first draw at 65536 gives 0, the second at 65538 gives 2
    // The date source is left empty, since drawing only the instance number does not call it.
    IdentifierSources zero{[&] { return ++tick; }, [] { return 0; }, {}};
    EXPECT_EQ(PresetIdentifier::makeInstanceNumber(zero), 2);
    platform::PortableRandom generator;
    IdentifierSources real{platform::tickCountMs, [&] { return generator.next(); },
                           platform::today};
    // The real sources vary from run to run, so only a positive result is checked.
    for (int i = 0; i < 3; ++i) EXPECT_GT(PresetIdentifier::make(real), 0);
}
} // namespace
