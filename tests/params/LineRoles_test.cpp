// The line role table against the other tables that know a line's ids (the memory layout, the
// long names, the preset keys), and its voice column through the synth object.
#include "params/LineRoles.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "presets/PresetKeyTable.h"
#include "support/SynthFakes.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// Whether two texts differ in exactly one character, which is '1' in the first and the line digit
// in the second.
bool differsInLineDigit(const std::string& first, const std::string& other, int32_t line)
{
    // Texts of different lengths can never differ in a single character.
    if (first.size() != other.size()) return false;
    if (line == 0) return first == other;
    int32_t differences = 0;
    for (size_t k = 0; k < first.size(); ++k)
        if (first[k] != other[k])
        {
            if (first[k] != '1' || other[k] != static_cast<char>('1' + line)) return false;
            ++differences;
        }
    return differences == 1;
}
} // namespace

TEST(LineRoles, EveryIdOnceAndItsPlaceFoundAgain)
{
    std::set<ParamId> seen;
    for (const LineRoleRow& row : kLineRoleRows)
        for (int32_t line = 0; line < LineRoles::kLines; ++line)
        {
            const ParamId id = row.ids[line];
            SCOPED_TRACE(id);
            ASSERT_TRUE(isParamId(id));
            // insert reports false when the id is already in the set, so no id may appear in two
            // rows or on two lines.
            EXPECT_TRUE(seen.insert(id).second) << "id listed twice";
            const LinePlace place = LineRoles::placeOf(id);
            EXPECT_EQ(place.line, line);
            EXPECT_EQ(place.role, row.role);
            EXPECT_EQ(LineRoles::id(row.role, line), id);
        }
    int32_t lineIds = 0;
    // Counts every id that placeOf puts on a line. Requiring three per role means that no id
    // outside kLineRoleRows is given a place.
    for (ParamId id = 0; id < kParamCount; ++id) lineIds += LineRoles::placeOf(id).line >= 0;
    EXPECT_EQ(lineIds, 3 * LineRoles::kRoleCount);
    // Negative ids, the first id past the table and an id far beyond it all read as lying on no
    // line.
    for (ParamId id : {-1, kParamCount, 1 << 20}) EXPECT_EQ(LineRoles::placeOf(id).line, -1);
}

TEST(LineRoles, TheThreeIdsOfARoleAgreeWithTheMemoryNamesAndKeys)
{
    for (const LineRoleRow& row : kLineRoleRows)
    {
        const ParamId first = row.ids[0];
        SCOPED_TRACE(first);
        // A line's own settings lie in blocks of 80 words; the mixer switches side by side.
        const int32_t stride = row.setting ? 80 : 1;
        const std::string firstName = ParamTable::name(first);
        const char* firstKey = PresetKeyTable::keyOf(first);
        ASSERT_NE(firstKey, nullptr);
        for (int32_t line = 1; line < LineRoles::kLines; ++line)
        {
            const ParamId id = row.ids[line];
            EXPECT_EQ(ParamTable::slot(id), ParamTable::slot(first) + stride * line) << id;
            // An id whose long name is "DEFAULT" has no name of its own to compare, so only the
            // preset key check applies to it.
            if (firstName != "DEFAULT")
            {
                EXPECT_TRUE(differsInLineDigit(firstName, ParamTable::name(id), line)) << id;
            }
            const char* key = PresetKeyTable::keyOf(id);
            ASSERT_NE(key, nullptr) << id;
            EXPECT_TRUE(differsInLineDigit(firstKey, key, line)) << key;
        }
    }
    // The line keys the key table lists are the line's own settings, in role order.
    for (int32_t line = 0; line < LineRoles::kLines; ++line)
    {
        // lineParameters must hold exactly the setting ids of this line, in the order of
        // kLineRoleRows. The assertion inside the loop catches a missing id, and the check after
        // it catches extra ids.
        auto ids = PresetKeyTable::lineParameters(line);
        size_t k = 0;
        for (const LineRoleRow& row : kLineRoleRows)
            if (row.setting)
            {
                ASSERT_LT(k, ids.size());
                EXPECT_EQ(ids[k++], row.ids[line]);
            }
        EXPECT_EQ(k, ids.size());
    }
}

TEST(LineRoles, EditingALineLeavesItsVoiceUnlessTheRoleLiesOutsideTheVoice)
{
    // Roles whose edit leaves the line's voice selection as it is.
    const std::set<LineRole> keepVoice = {
        LineRole::Feet,      LineRole::Detune,    LineRole::Pan,   LineRole::HighPassOn,
        LineRole::LowPassOn, LineRole::KeyFollow, LineRole::Test1, LineRole::Test2,
        LineRole::LineOn,    LineRole::LineMute,
    };
    // The synth is initialized with no editor, so only the stored values are observed.
    auto synth = std::make_unique<TestSynth>(false);
    synth->initialize(nullptr, nullptr);
    const ParamId firstVoice[3] = {pid::kLineVoice1, pid::kLineVoice2, pid::kLineVoice3};
    for (const LineRoleRow& row : kLineRoleRows)
        for (int32_t line = 0; line < LineRoles::kLines; ++line)
        {
            SCOPED_TRACE(row.ids[line]);
            // Each round first sets every line's first voice id to 1. A later reading of 0
            // therefore shows which line the edit cleared.
            for (int32_t n = 0; n < LineRoles::kLines; ++n)
                synth->setParameter(firstVoice[n], 1.0f);
            synth->setParameter(row.ids[line], 0.25f);
            for (int32_t n = 0; n < LineRoles::kLines; ++n)
            {
                // Only the edited line's voice may drop to 0, and only for a role outside
                // keepVoice. Every other line must keep 1.
                const bool left = n == line && keepVoice.count(row.role) == 0;
                EXPECT_EQ(synth->getParameter(firstVoice[n]), left ? 0.0f : 1.0f) << "line " << n;
            }
        }
}
