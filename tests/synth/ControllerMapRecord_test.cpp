// The controller map's rows, its record in the host's state and its text file: what is kept,
// what is refused, and that a refusal changes nothing.
#include "params/ParamTable.h"
#include "synth/MidiLearn.h"
#include "synth/MidiLearnFile.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<int32_t> rowOf(const MidiLearn& map, int32_t cc)
{
    int32_t indices[MidiLearn::kRowEntries];
    return std::vector<int32_t>(indices, indices + map.row(cc, indices));
}

// A map with a full row (16 parameters on controller 20), two on 74 and one on 2.
void fill(MidiLearn& map)
{
    for (int32_t i = 0; i < MidiLearn::kRowEntries; ++i)
        ASSERT_EQ(map.bind(MidiLearn::learnableId(i), 20), MidiLearn::BindResult::Bound);
    ASSERT_EQ(map.bind(MidiLearn::learnableId(100), 74), MidiLearn::BindResult::Bound);
    ASSERT_EQ(map.bind(MidiLearn::learnableId(30), 74), MidiLearn::BindResult::Bound);
    ASSERT_EQ(map.bind(MidiLearn::learnableId(165), 2), MidiLearn::BindResult::Bound);
}
} // namespace

TEST(ControllerMap, ARowHoldsSixteenParametersAndClosesUpBehindOneThatLeaves)
{
    MidiLearn map;
    fill(map);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < MidiLearn::kRowEntries; ++i) expected.push_back(i);
    EXPECT_EQ(rowOf(map, 20), expected);
    // A 17th parameter is refused and the row stays as it was.
    EXPECT_EQ(map.bind(MidiLearn::learnableId(50), 20), MidiLearn::BindResult::RowFull);
    EXPECT_EQ(map.controllerOf(50), -1);
    EXPECT_EQ(rowOf(map, 20), expected);
    // One that moves to another controller leaves a gap that the others close, in their order.
    EXPECT_EQ(map.bind(MidiLearn::learnableId(3), 74), MidiLearn::BindResult::Bound);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(rowOf(map, 20), expected);
    EXPECT_EQ(rowOf(map, 74), (std::vector<int32_t>{100, 30, 3}));
    EXPECT_TRUE(map.unbind(MidiLearn::learnableId(100)));
    EXPECT_FALSE(map.unbind(MidiLearn::learnableId(100)));
    EXPECT_EQ(rowOf(map, 74), (std::vector<int32_t>{30, 3}));
    EXPECT_EQ(map.boundCount(), 15 + 2 + 1);
}

TEST(ControllerMap, RecordRoundTripsAndADamagedOneChangesNothing)
{
    MidiLearn map;
    fill(map);
    unsigned char record[StateChunk::kMaxLearnBytes];
    const size_t size = StateChunk::writeLearnRecord(map, record);
    ASSERT_EQ(size, StateChunk::kLearnHeaderBytes + 4 * 19u);
    MidiLearn read;
    ASSERT_TRUE(StateChunk::readLearnRecord(record, size, read));
    EXPECT_TRUE(read.sameAs(map));

    MidiLearn empty;
    unsigned char none[StateChunk::kMaxLearnBytes];
    ASSERT_EQ(StateChunk::writeLearnRecord(empty, none), StateChunk::kLearnHeaderBytes);
    ASSERT_TRUE(StateChunk::readLearnRecord(none, StateChunk::kLearnHeaderBytes, read));
    EXPECT_EQ(read.boundCount(), 0);

    // Each damage, with a checksum made right again where the damage is in the entries, so
    // that the entry check itself must catch it.
    auto reseal = [](std::vector<unsigned char>& bytes)
    {
        // FNV-1a over the entries, as the record's checksum is made.
        uint32_t h = 2166136261u;
        for (size_t i = StateChunk::kLearnHeaderBytes; i < bytes.size(); ++i)
        {
            h ^= bytes[i];
            h *= 16777619u;
        }
        std::memcpy(bytes.data() + 12, &h, 4);
    };
    auto entry = [](std::vector<unsigned char>& bytes, size_t k) -> unsigned char*
    { return bytes.data() + StateChunk::kLearnHeaderBytes + 4 * k; };
    struct Damage
    {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    const Damage damages[] = {
        {"cut short", [](auto& b) { b.pop_back(); }},
        {"a byte more", [](auto& b) { b.push_back(0); }},
        {"only part of the header", [](auto& b) { b.resize(10); }},
        {"another tag", [](auto& b) { b[0] ^= 1; }},
        {"a later version", [](auto& b) { b[4] = 2; }},
        {"more bindings than parameters", [](auto& b) { b[8] = 200; }},
        {"an entry changed", [](auto& b) { b[b.size() - 2] ^= 1; }},
        {"a parameter that cannot be learned",
         [&](auto& b)
         {
             const uint16_t id = 163;
             std::memcpy(entry(b, 0), &id, 2);
             reseal(b);
         }},
        {"a reserved controller",
         [&](auto& b)
         {
             entry(b, 18)[2] = 64;
             reseal(b);
         }},
        {"a controller above 127",
         [&](auto& b)
         {
             entry(b, 18)[2] = 200;
             reseal(b);
         }},
        {"one parameter twice",
         [&](auto& b)
         {
             std::memcpy(entry(b, 1), entry(b, 0), 2);
             reseal(b);
         }},
        {"a seventeenth parameter on a row",
         [&](auto& b)
         {
             entry(b, 18)[2] = 20;
             reseal(b);
         }},
        {"a filler byte set",
         [&](auto& b)
         {
             entry(b, 5)[3] = 1;
             reseal(b);
         }},
    };
    for (const Damage& d : damages)
    {
        std::vector<unsigned char> bytes(record, record + size);
        d.apply(bytes);
        MidiLearn kept;
        ASSERT_EQ(kept.bind(7, 90), MidiLearn::BindResult::Bound);
        EXPECT_FALSE(StateChunk::readLearnRecord(bytes.data(), bytes.size(), kept)) << d.what;
        EXPECT_EQ(kept.boundCount(), 1) << d.what;
        EXPECT_EQ(kept.controllerOf(MidiLearn::learnableIndex(7)), 90) << d.what;
    }
}

// Every learnable parameter is found again by its long name, with or without the blanks some
// names end in (a text editor drops them unseen), so a written file reads back, also by hand.
TEST(ControllerMap, FileNamesEveryLearnableParameterOnce)
{
    int32_t endInBlank = 0;
    for (int32_t i = 0; i < MidiLearn::kLearnableCount; ++i)
    {
        const ParamId id = MidiLearn::learnableId(i);
        ASSERT_NE(ParamTable::name(id), nullptr) << id;
        std::string name = ParamTable::name(id);
        EXPECT_EQ(MidiLearnFile::learnableByName(name), id) << id;
        endInBlank += name.back() == ' ' ? 1 : 0;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        EXPECT_EQ(MidiLearnFile::learnableByName(name), id) << id;
        EXPECT_EQ(MidiLearnFile::learnableByName(name + "  "), id) << id;
    }
    EXPECT_GE(endInBlank, 2); // the output level and the global tuning at least
    EXPECT_EQ(MidiLearnFile::learnableByName(""), -1);
    EXPECT_EQ(MidiLearnFile::learnableByName("general output level"), -1);
}

// Both kinds of map, every learnable parameter bound (a VST 2 map: all 166 on the controllers
// its decoder leaves free, 16 a controller; a VST 3 map: one on each of the 130 controllers,
// channel aftertouch and pitch bend among them), written and read back the same; so are the
// lines of a file whose names lost their end blanks, or whose blanks at a line's end were doubled.
TEST(ControllerMap, EveryLearnableParameterRoundTripsThroughTheFile)
{
    struct Case
    {
        const char* what;
        MidiLearn::Kind kind;
        int32_t bound;
    };
    const Case cases[] = {{"decoded MIDI", MidiLearn::Kind::DecodedMidi, 166},
                          {"host-mapped", MidiLearn::Kind::HostMapped, 130}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MidiLearn map(c.kind);
        int32_t cc = 0;
        for (int32_t i = 0; map.boundCount() < c.bound; ++i)
        {
            const ParamId id = MidiLearn::learnableId(i);
            MidiLearn::BindResult r = MidiLearn::BindResult::RowFull;
            for (; cc < map.controllerCount(); ++cc)
            {
                int32_t row[MidiLearn::kRowEntries];
                if (map.row(cc, row) > 0 && c.kind == MidiLearn::Kind::HostMapped) continue;
                r = map.bind(id, cc);
                if (r == MidiLearn::BindResult::Bound) break;
            }
            ASSERT_EQ(r, MidiLearn::BindResult::Bound) << id;
        }
        ASSERT_EQ(map.boundCount(), c.bound);
        const std::string text = MidiLearnFile::write(map);
        EXPECT_EQ(text.find(" \n"), std::string::npos) << "a name written with its end blank";
        std::string doubled;
        for (char ch : text) doubled += ch == '\n' ? std::string("  \r\n") : std::string(1, ch);
        for (const std::string& file : {text, doubled})
        {
            MidiLearn read(c.kind);
            const MidiLearnFile::ReadResult r = MidiLearnFile::read(file, read);
            ASSERT_TRUE(r.ok) << r.badLine;
            EXPECT_EQ(r.taken, c.bound);
            EXPECT_EQ(r.skipped, 0);
            EXPECT_TRUE(read.sameAs(map));
        }
    }
}

TEST(ControllerMap, FileReadingRefusesWholeAndSkipsWhatItDoesNotKnow)
{
    const std::string first = std::string(MidiLearnFile::kFirstLine) + "\n";
    const std::string a = ParamTable::name(MidiLearn::learnableId(0));
    const std::string b = ParamTable::name(MidiLearn::learnableId(40));
    struct Case
    {
        const char* what;
        std::string text;
        bool ok;
        int32_t badLine, taken, skipped;
    };
    const Case cases[] = {
        {"two bindings", first + "20 " + a + "\n21 " + b + "\n", true, 0, 2, 0},
        {"carriage returns, blank lines, no last line end",
         std::string(MidiLearnFile::kFirstLine) + "\r\n\r\n20 " + a + "\r\n\n21 " + b, true, 0, 2,
         0},
        {"only the first line", first, true, 0, 0, 0},
        {"an unknown name and a reserved controller are skipped",
         first + "20 No Such Knob\n64 " + a + "\n21 " + b + "\n", true, 0, 1, 2},
        {"aftertouch and pitch bend are skipped where MIDI is decoded",
         first + "128 " + a + "\n129 " + b + "\n", true, 0, 0, 2},
        {"a parameter bound twice keeps its last controller",
         first + "20 " + a + "\n21 " + a + "\n", true, 0, 1, 1},
        {"a name's end blanks", first + "20 " + a + "   \n", true, 0, 1, 0},
        {"an empty file", "", false, 1, 0, 0},
        {"another file's first line", "!PRESET#x#\n20 " + a + "\n", false, 1, 0, 0},
        {"a controller above 129", first + "20 " + a + "\n130 " + b + "\n", false, 3, 0, 0},
        {"blanks only", first + "20    \n", false, 2, 0, 0},
        {"a leading zero", first + "020 " + a + "\n", false, 2, 0, 0},
        {"two blanks", first + "20  " + a + "\n", false, 2, 0, 0},
        {"no name", first + "20\n", false, 2, 0, 0},
        {"no number", first + "x " + a + "\n", false, 2, 0, 0},
        {"a control character", first + "20 " + a + "\t\n", false, 2, 0, 0},
        {"a line too long", first + "20 " + std::string(200, 'a') + "\n", false, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        MidiLearn map;
        ASSERT_EQ(map.bind(7, 90), MidiLearn::BindResult::Bound);
        const MidiLearnFile::ReadResult r = MidiLearnFile::read(c.text, map);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.badLine, c.badLine) << c.what;
        EXPECT_EQ(r.taken, c.taken) << c.what;
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
        // A refused file leaves the map as it was; a read one replaces it.
        EXPECT_EQ(map.controllerOf(MidiLearn::learnableIndex(7)), c.ok ? -1 : 90) << c.what;
        EXPECT_EQ(map.boundCount(), c.ok ? c.taken : 1) << c.what;
    }
}
