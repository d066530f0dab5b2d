// Tests of the preset data file: the record layout the system writes, repeatable bytes, reading
// back within the precision of "%e", the tokenizer's edge cases, version flags and the
// adjustments of older files, and identical files (and options) under a comma-decimal locale.
#include "presets/PresetDataFile.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/InitMemory.h"
#include "presets/OptionsFile.h"
#include "support/CommaLocale.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<PresetMemory> initMemory()
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*memory);
    return memory;
}

// A memory with a different value in every written slot.
std::unique_ptr<PresetMemory> variedMemory()
{
    auto memory = initMemory();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        if (d.storage == ParamStorage::Value) memory->values[d.slot] = unit(random);
        if (d.storage == ParamStorage::StepRow)
            for (int i = 0; i < 16; ++i) memory->values[d.slot + i] = unit(random);
    }
    for (int32_t s = 4578; s <= 4582; ++s) memory->values[s] = 3.0f; // routes are menu indices
    memory->values[4583] = 0.0f; // the transpose reads back as 0
    std::strcpy(memory->chordText, "0047ab");
    return memory;
}

int countRecords(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '!';
    return n;
}

PresetVersionFlags readText(const std::string& text, PresetMemory& memory,
                            const PresetKeyOptions& options = {})
{
    PresetVersionFlags flags;
    PresetDataFile::read(text, memory, options, flags);
    return flags;
}

// What a file written from `written` and read over the init memory must give back: every value
// the reader takes (those never read back excepted: the tuning and the bend), each step row, and
// the chord text as the file keeps it. A reader out of step with the records fails this for the
// records after the one that put it out of step.
void expectReadBack(const PresetMemory& written, const PresetMemory& read, const std::string& what)
{
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        if (d.storage != ParamStorage::Value && d.storage != ParamStorage::StepRow) continue;
        if (PresetKeyTable::kindOf(id) == PresetValueKind::None || id == 108 || id == 123) continue;
        const int rows = d.storage == ParamStorage::StepRow ? 16 : 1;
        for (int i = 0; i < rows; ++i)
        {
            const float w = written.values[d.slot + i], r = read.values[d.slot + i];
            ASSERT_LE(std::fabs(w - r), 5e-7f * std::fabs(w)) << what << ": id " << id << "+" << i;
        }
    }
    char kept[PresetDataFile::kChordTextChars + 1];
    PresetDataFile::fileChordText(written, kept);
    EXPECT_STREQ(read.chordText, kept) << what;
}

void roundTrip(const PresetMemory& written, const std::string& what)
{
    auto read = initMemory();
    readText(PresetDataFile::write(written), *read);
    expectReadBack(written, *read, what);
}
} // namespace

TEST(PresetDataFile, LayoutOfAWrittenFile)
{
    const auto memory = variedMemory();
    const std::string text = PresetDataFile::write(*memory);
    EXPECT_EQ(countRecords(text), 316);
    EXPECT_EQ(text.rfind("!VERSION_PRESET#1.040000e+00#\n!PWM_SPEED1#", 0), 0u);
    EXPECT_EQ(text, PresetDataFile::write(*memory)); // byte-identical when written again
    EXPECT_NE(text.find("!ARP_CHORD_SEQUENCE#0047ab#\n"), std::string::npos);
    EXPECT_NE(text.find("!PITCH_BEND#0.000000e+00#\n"), std::string::npos);
    EXPECT_EQ(text.find("BALANCE"), std::string::npos);

    // Each step row: the count record, then its sixteen values and the next record on one line.
    for (const char* row : {"!STEP_ARP_EXT1#16#\n", "!STEP_ARP_EXT2#16#\n", "!STEP_ARP_MUTE#16#\n"})
    {
        const size_t at = text.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        const size_t lineStart = at + std::strlen(row);
        const size_t lineEnd = text.find('\n', lineStart);
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        EXPECT_EQ(std::count(line.begin(), line.end(), '#'), 16 + 2) << line; // + next record
        EXPECT_EQ(line.find('!'), 16u * 13u) << line;
    }
    // Every other line is one whole record of at most 63 characters.
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.find("STEP_ARP") == std::string::npos && line.rfind("!", 0) == 0)
        {
            EXPECT_LE(line.size() + 1, 63u) << line;
            EXPECT_EQ(line.back(), '#') << line;
        }
        start = end + 1;
    }
}

TEST(PresetDataFile, ReadsBackWithinPrintfPrecision)
{
    const auto written = variedMemory();
    auto read = initMemory();
    const PresetVersionFlags flags = readText(PresetDataFile::write(*written), *read);
    for (int flag : flags.above) EXPECT_EQ(flag, 1);
    int compared = 0;
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        const int rows = d.storage == ParamStorage::StepRow ? 16 : 1;
        if (d.storage != ParamStorage::Value && d.storage != ParamStorage::StepRow) continue;
        if (PresetKeyTable::kindOf(id) == PresetValueKind::None) continue;
        if (id == 108 || id == 123) continue; // written, never read back
        for (int i = 0; i < rows; ++i, ++compared)
            EXPECT_NEAR(read->values[d.slot + i], written->values[d.slot + i],
                        written->values[d.slot + i] * 1e-6f)
                << id;
    }
    EXPECT_GT(compared, 300);
    EXPECT_STREQ(read->chordText, "0047ab");
    EXPECT_EQ(read->values[298], 0.5f); // the init memory's tuning stays
    // What was read writes the same bytes again, apart from the two values never read back.
    read->values[298] = written->values[298];
    EXPECT_EQ(PresetDataFile::write(*read), PresetDataFile::write(*written));
}

TEST(PresetDataFile, TokenizerEdgeCases)
{
    auto memory = initMemory();
    const std::string text = "\xEF\xBB\xBF!ARP_CHORD_SEQUENCE#C!E#\r\n"
                             "!STEP_ARP_EXT1#20#"
                             "1#1#1#1#1#1#1#1#1#1#1#1#1#1#1#1#"
                             "LOWPASS_FREQ1#2.5e-01#\n"
                             "!STEP_ARP_EXT2#0#\n"
                             "!STEP_ARP_MUTE#-3#\n"
                             "!FEET1#AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAFEET2###\n"
                             "!VCA_LEVEL3#";
    readText(text, *memory);
    EXPECT_STREQ(memory->chordText, "CE"); // '!' dropped inside a value
    for (int i = 0; i < 16; ++i) EXPECT_EQ(memory->values[322 + i], 1.0f);
    EXPECT_EQ(memory->values[338], 0.0f);
    EXPECT_EQ(memory->values[21], 0.25f); // after the four extra values of the row
    EXPECT_EQ(memory->values[41], 0.0f);  // the cut value reads as 0, its rest passed over
    EXPECT_EQ(memory->values[121], 0.0f); // so "FEET2" is no key
    EXPECT_EQ(memory->values[196], 1.0f); // a key cut off by the end stores nothing
}

TEST(PresetDataFile, MissingRecordsKeepTheStartValues)
{
    auto memory = initMemory();
    memory->values[121] = 0.25f; // FEET2 of a start-up sound
    readText("!VERSION_PRESET#1.040000e+00#\n!FEET1#5.000000e-01#\n", *memory);
    EXPECT_EQ(memory->values[41], 0.5f);
    EXPECT_EQ(memory->values[121], 0.25f);
    EXPECT_EQ(memory->values[21], 1.0f);
}

TEST(PresetDataFile, VersionFlagsAndAdjustments)
{
    struct Case
    {
        const char* version;
        int flags[4];
    };
    const Case cases[] = {
        {"1.000000e+00", {0, 0, 0, 0}}, {"1.01", {1, 0, 0, 0}}, {"1.010001", {1, 1, 0, 0}},
        {"1.020000e+00", {1, 1, 0, 0}}, {"1.03", {1, 1, 1, 0}}, {"1.040000e+00", {1, 1, 1, 1}},
        {"nan", {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto memory = initMemory();
        const auto flags = readText(std::string("!VERSION_PRESET#") + c.version + "#\n", *memory);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(flags.above[i], c.flags[i]) << c.version << i;
    }

    // A file without a version record leaves the flags as they were.
    PresetVersionFlags kept;
    kept.above[0] = 1;
    auto memory = initMemory();
    PresetDataFile::read("!FEET1#0#", *memory, {}, kept);
    EXPECT_EQ(kept.above[0], 1);

    // The same sound saved by each older version, adjusted by the loader.
    const std::string body = "!VCA_LEVEL1#8.000000e-01#\n!GLIDE#5.000000e-01#\n"
                             "!PORTAMENTO_ON#0.000000e+00#\n!LFO_MONO_VCO#6.000000e-01#\n"
                             "!AFTER_VCO#5.000000e-01#\n!LFO_MONO_VCF#1.000000e+00#\n"
                             "!AFTER_VCF#2.000000e-01#\n!NOISE_LEVEL2#4.000000e-01#\n";
    struct Adjusted
    {
        const char* version;
        float vcaLevel1, glide, lfoVco, afterVco, lfoVcf, afterVcf, noise2;
    };
    const Adjusted adjusted[] = {
        {"1.00", 0.4f, 0.0f, 1.0f, 0.9f, 1.0f, 1.0f, 0.1f},
        {"1.01", 0.8f, 0.0f, 1.0f, 0.9f, 1.0f, 1.0f, 0.1f},
        {"1.02", 0.8f, 0.5f, 1.0f, 0.9f, 1.0f, 1.0f, 0.1f},
        {"1.03", 0.8f, 0.5f, 0.6f, 0.5f, 1.0f, 0.8f, 0.1f},
        {"1.04", 0.8f, 0.5f, 0.6f, 0.5f, 1.0f, 0.2f, 0.4f},
    };
    for (const Adjusted& a : adjusted)
    {
        auto m = initMemory();
        const auto flags = readText(std::string("!VERSION_PRESET#") + a.version + "#\n" + body, *m);
        PresetDataFile::applyVersionAdjustments(*m, flags);
        const float* v = m->values;
        EXPECT_FLOAT_EQ(v[36], a.vcaLevel1) << a.version;
        EXPECT_FLOAT_EQ(v[116], 1.0f * (a.vcaLevel1 == 0.4f ? 0.5f : 1.0f)) << a.version;
        EXPECT_FLOAT_EQ(v[302], a.glide) << a.version;
        EXPECT_FLOAT_EQ(v[255], a.lfoVco) << a.version;
        EXPECT_FLOAT_EQ(v[260], a.afterVco) << a.version;
        EXPECT_FLOAT_EQ(v[256], a.lfoVcf) << a.version;
        EXPECT_FLOAT_EQ(v[261], a.afterVcf) << a.version;
        EXPECT_FLOAT_EQ(v[98], a.noise2) << a.version;
        EXPECT_FLOAT_EQ(v[18], 0.0f) << a.version; // a noise level of 0 stays 0
    }
}

TEST(PresetDataFile, ChordTextsThatDoNotFitARecord)
{
    auto memory = initMemory();
    std::memset(memory->chordText, 'x', sizeof memory->chordText); // no terminator
    std::memcpy(memory->chordText, "%s%n#!", 6);
    const std::string text = PresetDataFile::write(*memory);
    // Cut to what a token holds: the reader keeps all of it.
    const std::string expected = "!ARP_CHORD_SEQUENCE#%s%n" + std::string(28, 'x') + "#\n";
    EXPECT_NE(text.find(expected), std::string::npos);
    EXPECT_EQ(countRecords(text), 316);
    auto read = initMemory();
    readText(text, *read);
    EXPECT_EQ(std::string(read->chordText), "%s%n" + std::string(28, 'x'));

    // An empty chord text is written as "-", never as an empty value, and reads back empty.
    memory->chordText[0] = '\0';
    const std::string empty = PresetDataFile::write(*memory);
    EXPECT_NE(empty.find("!ARP_CHORD_SEQUENCE#-#\n"), std::string::npos);
    readText(empty, *read);
    EXPECT_STREQ(read->chordText, "");
}

// Every record holds each hostile and boundary value in turn (numbers as a memory can hold them,
// which puts the non-numbers and the values out of range on the range's ends), neighbours holding
// other values: the file reads back as written.
TEST(PresetDataFile, EveryRecordReadsBackWhatWasWrittenWhateverItHolds)
{
    const float raw[] = {0.0f, 1.0f,  0.5f,  1e-45f, 1.17549435e-38f, 0.99999994f, 1.0f / 3.0f,
                         2.0f, -1.0f, 1e30f, NAN,    INFINITY,        -INFINITY,   15.0f};
    const size_t n = sizeof raw / sizeof raw[0];
    for (size_t turn = 0; turn < n; ++turn)
    {
        auto memory = variedMemory();
        size_t k = turn;
        for (ParamId id : PresetKeyTable::writingOrder())
        {
            const ParamDescriptor& d = ParamTable::descriptor(id);
            const int rows = d.storage == ParamStorage::StepRow ? 16
                             : d.storage == ParamStorage::Value ? 1
                                                                : 0;
            for (int i = 0; i < rows; ++i, ++k)
                memory->values[d.slot + i] = ParamTable::heldToRange(id, raw[k % n]);
        }
        memory->values[4583] = 0.0f; // the transpose reads back as 0
        roundTrip(*memory, "turn " + std::to_string(turn));
    }

    // The chord text: empty, the longest, separators, record marks, every accepted character.
    std::string printable;
    for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
    const std::string texts[] = {"",
                                 "-",
                                 "0",
                                 "00c7",
                                 "0123456789abc",
                                 std::string(31, 'c'),
                                 std::string(32, '7'),
                                 std::string(33, '4'),
                                 std::string(41, 'a'),
                                 std::string(159, 'b'),
                                 " ",
                                 "0 4 7",
                                 ",;.",
                                 "#",
                                 "##",
                                 "!",
                                 "\r\n",
                                 "#!\r\n",
                                 "0#4!7\n",
                                 printable,
                                 "\t\x01\x7f",
                                 "\xc3\xa9\xff"};
    for (const std::string& text : texts)
    {
        auto memory = variedMemory();
        std::memset(memory->chordText, 0, sizeof memory->chordText);
        std::memcpy(memory->chordText, text.data(), text.size());
        roundTrip(*memory, "chord \"" + text + "\"");
    }
    // The accepted characters come back as they were, up to what a record keeps.
    for (const std::string& text : {std::string(""), std::string("0123456789abc"),
                                    std::string(32, '9'), std::string(40, '9')})
    {
        auto memory = variedMemory();
        std::memset(memory->chordText, 0, sizeof memory->chordText);
        std::memcpy(memory->chordText, text.data(), text.size());
        auto read = initMemory();
        readText(PresetDataFile::write(*memory), *read);
        EXPECT_EQ(std::string(read->chordText), text.substr(0, 32));
    }
}

// Files that earlier versions wrote: an empty chord record ("##") and chord texts of 33 to 41
// characters. The records after them keep their values.
TEST(PresetDataFile, ReadsTheChordRecordsOfEarlierFiles)
{
    const ParamId unison = PresetKeyTable::idOf("NBR_UNISSON");
    const ParamId playMode = PresetKeyTable::idOf("MODE_JEUX");
    ASSERT_GE(unison, 0);
    ASSERT_GE(playMode, 0);
    for (size_t length : {0u, 32u, 33u, 41u})
    {
        const std::string chord(length, '5');
        auto memory = initMemory();
        readText("!VERSION_PRESET#1.040000e+00#\n!ARP_CHORD_SEQUENCE#" + chord +
                     "#\n!NBR_UNISSON#3.000000e+00#\n!MODE_JEUX#4.000000e+00#\n",
                 *memory);
        EXPECT_EQ(std::string(memory->chordText), chord.substr(0, 32)) << length;
        EXPECT_EQ(memory->values[ParamTable::slot(unison)], 3.0f) << length;
        EXPECT_EQ(memory->values[ParamTable::slot(playMode)], 4.0f) << length;
    }
}

TEST(PresetDataFile, SameBytesUnderACommaDecimalLocale)
{
    const auto memory = variedMemory();
    const std::string reference = PresetDataFile::write(*memory);
    const std::string options = OptionsFile::write(PluginOptions());
    auto read = initMemory();
    PluginOptions readOptions;
    std::string written, writtenOptions;
    char probe[16];
    {
        CommaLocale comma;
        if (!comma.available()) GTEST_SKIP() << "no comma-decimal locale is installed";
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        written = PresetDataFile::write(*memory);
        writtenOptions = OptionsFile::write(PluginOptions());
        readText(reference, *read);
        OptionsFile::read("!INCR_WHEEL#2.000000e+00#\n", readOptions);
    }
    EXPECT_STREQ(probe, "0,5"); // the locale really writes a comma
    EXPECT_EQ(written, reference);
    EXPECT_EQ(writtenOptions, options);
    EXPECT_NEAR(read->values[21], memory->values[21], 1e-6f);
    EXPECT_EQ(readOptions.value(293), 2.0f);
}

TEST(PresetDataFile, SaveAndLoadFiles)
{
    TempFolder folder;
    const std::string path = folder / "preset0485.prt";
    const auto memory = variedMemory();
    ASSERT_TRUE(PresetDataFile::save(path, *memory));
    std::string bytes;
    ASSERT_TRUE(platform::readFile(path, bytes));
    EXPECT_EQ(bytes, PresetDataFile::write(*memory));
    auto read = initMemory();
    PresetVersionFlags flags;
    EXPECT_TRUE(PresetDataFile::load(path, *read, {}, flags));
    EXPECT_NEAR(read->values[21], memory->values[21], 1e-6f);
    EXPECT_FALSE(PresetDataFile::load(folder / "preset0001.prt", *read, {}, flags));
    EXPECT_FALSE(PresetDataFile::save(path + "/below", *memory));
    // A file without one record of a known key is refused, the memory untouched: an empty one,
    // bytes of no record, records of keys no preset has.
    const auto before = initMemory();
    for (const std::string& damaged : {std::string(), std::string("\x00\xff garbage #!\n", 15),
                                       std::string("!NO_SUCH_KEY#1#\n!OTHER#2#\n")})
    {
        ASSERT_TRUE(platform::writeFileAtomically(path, damaged));
        auto target = initMemory();
        EXPECT_FALSE(PresetDataFile::load(path, *target, {}, flags)) << damaged.size();
        EXPECT_EQ(std::memcmp(target.get(), before.get(), sizeof(PresetMemory)), 0);
    }
}
