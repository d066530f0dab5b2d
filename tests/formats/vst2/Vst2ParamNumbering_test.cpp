// Tests of the VST 2 build's numbering of the parameter ids and its names.
#include "formats/vst2/Vst2ParamNumbering.h"

#include "params/ParamTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

// The loop walks each id from 0 to kParamCount - 1. Each id must map to a valid id and come back
// unchanged through fromVst2. A set of the mapped numbers as large as kParamCount shows that no
// two ids share one.
TEST(Vst2ParamNumbering, IsABijectionOnAllIds)
{
    std::set<ParamId> seen;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const ParamId v = Vst2ParamNumbering::toVst2(id);
        EXPECT_TRUE(isParamId(v)) << id;
        EXPECT_EQ(Vst2ParamNumbering::fromVst2(v), id) << id;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kParamCount));
    // The cases pin the shape of the map. 215 and 216 move to 383 and 384, and 217 through 384
    // each slide down two (217 to 215, 384 to 382). Ids below 215, ids from 385 on, and the
    // out-of-range -1 and 503 keep their own numbers.
    const struct
    {
        ParamId id;
        ParamId vst2;
    } cases[] = {{0, 0},     {214, 214}, {215, 383}, {216, 384}, {217, 215}, {218, 216}, {219, 217},
                 {288, 286}, {384, 382}, {385, 385}, {502, 502}, {-1, -1},   {503, 503}};
    for (const auto& c : cases) EXPECT_EQ(Vst2ParamNumbering::toVst2(c.id), c.vst2) << c.id;
}

TEST(Vst2ParamNumbering, NamesInTheVst2Numbering)
{
    // Here the lookups take VST 2 numbers, not ids, so 383 and 384 carry the names of ids 215 and
    // 216. The expected short names are written exactly as returned, some padded with spaces to
    // eight characters.
    const struct
    {
        ParamId id;
        const char* name;
        const char* shortName;
    } cases[] = {
        {383, "PresetUP", "PresetUP"},
        {384, "PresetDO", "PresetDO"},
        {215, "Noise HighFilter", "none"},
        {216, "Type Noise", "none"},
        {217, "OSC2 Detune", "Osc2Detu"},
        {261, "Mixer Random Amount", "MxRndAmt"},
        {274, "Effects ByPass", "FXByPass"},
        {212, "DEFAULT", "none"},
        {213, "DEFAULT", "none"},
        {214, "DEFAULT", "none"},
        {27, "Pan1", "Pan1    "},
        {502, "Balance", "Balance "},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(Vst2ParamNumbering::name(c.id), c.name) << c.id;
        EXPECT_STREQ(Vst2ParamNumbering::shortName(c.id), c.shortName) << c.id;
    }
    // Every other id keeps its names under its VST 2 number.
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        // Ids 212 to 214 keep their numbers, and under them name() answers "DEFAULT" and "none"
        // (checked above) rather than the table's names, so the general check skips them.
        if (id >= 212 && id <= 214) continue;
        EXPECT_STREQ(Vst2ParamNumbering::name(Vst2ParamNumbering::toVst2(id)),
                     ParamTable::name(id));
        EXPECT_STREQ(Vst2ParamNumbering::shortName(Vst2ParamNumbering::toVst2(id)),
                     ParamTable::shortName(id));
    }
}
