// Marlow given what a careless or hostile host might send: a parameter message and a saved state
// with values far outside their ids' ranges, and indexes outside the parameter list. Values are
// held to their ranges, a note afterwards sounds at its normal level, and no exception reaches
// the host.
#include "formats/vst3/MarlowIds.h"
#include "support/vst3/Vst3TestHost.h"

#include "params/ParamId.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/StateChunk.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vst3test;

namespace
{
constexpr ParamID kInitialBrilliance[2] = {21, 50}; // lines 1 and 2

// The block is held by value for the whole call, so the stream's bytes stay valid while setState
// reads them.
tresult setProcessorState(PluginPair& pair, std::vector<uint8_t> block)
{
    auto stream = owned(new MemoryStream(block.data(), static_cast<TSize>(block.size())));
    return pair.component->setState(stream);
}

// Reads memory A's float at a slot straight from the chunk, where the slots follow the header as
// packed floats. memcpy avoids a misaligned read. A block shorter than a whole chunk gives -1,
// which matches no checked value, so a short state fails the test.
float memoryAValue(const std::vector<uint8_t>& block, int32_t slot)
{
    float x = -1.0f;
    if (block.size() >= StateChunk::kBytes)
        std::memcpy(&x, block.data() + sizeof(StateChunk::Header) + sizeof(float) * slot, sizeof x);
    return x;
}

// Turns a level ratio into decibels: twice the level is about +6 dB, so a ±3 dB bound allows less
// than a factor of about 1.41 either way.
double decibels(float level, float reference)
{
    return 20.0 * std::log10(level / reference);
}
} // namespace

TEST(MarlowHostileInput, HugeInitialBrillianceByMessageIsHeldAndLeavesNoQuietInstance)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    const float normal = pair.notePeak();
    ASSERT_GT(normal, 0.01f);
    // Kept so the instance can be put back to its starting state after the poisoning.
    const std::vector<uint8_t> before = pair.state();

    for (ParamID id : kInitialBrilliance)
    {
        auto m = makeMessage("UpdateParameter");
        // The message text is the id, then 3e38 (near the float maximum), then a trailing field,
        // all split by '#'. The checks below show the range of this parameter ends at 1.
        setText(m, "UpdateParameter", std::to_string(id) + "#3e38#0");
        ASSERT_EQ(pair.processorPoint->notify(m), kResultOk);
    }
    const std::vector<uint8_t> poisoned = pair.state();
    for (ParamID id : kInitialBrilliance)
        EXPECT_EQ(memoryAValue(poisoned, ParamTable::slot(static_cast<ParamId>(id))), 1.0f);
    EXPECT_TRUE(std::isfinite(pair.notePeak()));

    ASSERT_EQ(setProcessorState(pair, before), kResultOk);
    // After the earlier state is restored, a note must be within 3 dB of the first one, so the
    // huge value left nothing that keeps the instance quiet.
    EXPECT_NEAR(decibels(pair.notePeak(), normal), 0.0, 3.0);
}

TEST(MarlowHostileInput, HugeInitialBrillianceInTheStateIsHeld)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    const float normal = pair.notePeak();
    const std::vector<uint8_t> before = pair.state();
    // The chunk plus a learn header with no entries, so nothing after the two memories would be
    // lost when write() rebuilds only kBytes.
    ASSERT_EQ(before.size(), StateChunk::kBytes + StateChunk::kLearnHeaderBytes); // an empty map

    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    // read splits the saved block into memory A, memory B and the selector, so only the brilliance
    // slots change before write puts it back together.
    StateChunk::read(before.data(), *a, *b, selector);
    for (ParamID id : kInitialBrilliance)
        a->values[ParamTable::slot(static_cast<ParamId>(id))] =
            b->values[ParamTable::slot(static_cast<ParamId>(id))] = 3e38f;
    std::vector<uint8_t> poisoned(StateChunk::kBytes);
    StateChunk::write(*a, *b, selector, poisoned.data());
    ASSERT_EQ(setProcessorState(pair, poisoned), kResultOk);
    EXPECT_EQ(memoryAValue(pair.state(), ParamTable::slot(21)), 1.0f);
    EXPECT_TRUE(std::isfinite(pair.notePeak()));

    ASSERT_EQ(setProcessorState(pair, before), kResultOk);
    EXPECT_NEAR(decibels(pair.notePeak(), normal), 0.0, 3.0);
}

TEST(MarlowHostileInput, IndexesOutsideTheListsAreAnsweredNotThrown)
{
    PluginPair pair(48000.0, 8192, false);
    ASSERT_TRUE(pair.ok());
    const int32 count = pair.controller->getParameterCount();
    // The sound's parameters, then bank select and program.
    ASSERT_EQ(count, kHostParamCount + 3);
    ParameterInfo info{};
    // The last valid index answers kResultTrue and names the program parameter.
    EXPECT_EQ(pair.controller->getParameterInfo(count - 1, info), kResultTrue);
    EXPECT_EQ(info.id, static_cast<ParamID>(marlow::kProgramParam));
    // Each index from count upward, the negatives and both int32 extremes must get
    // kInvalidArgument, not an exception and not a read outside the list.
    for (int32 index : {count, count + 1, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(pair.controller->getParameterInfo(index, info), kInvalidArgument) << index;

    // Asks the controller for IUnitInfo through queryInterface; the assert stops the test if the
    // controller does not provide it.
    FUnknownPtr<IUnitInfo> units(pair.controller);
    ASSERT_TRUE(units);
    UnitInfo unit{};
    // getUnitCount is one past the last unit. Index 5 is expected to be outside too, so the
    // controller has at most five units.
    for (int32 index : {units->getUnitCount(), -1, 5})
        EXPECT_EQ(units->getUnitInfo(index, unit), kInvalidArgument) << index;
}
