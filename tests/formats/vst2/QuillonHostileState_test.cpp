// Quillon given states a careless or hostile host might hand back: blocks with a correct checksum
// whose values lie far outside their ids' ranges or are not numbers. A value is held to its range
// or the block refused; afterwards a note sounds at its normal level.
#include "support/vst2/FakeVst2Host.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace vst2test;

namespace
{
constexpr ParamId kInitialBrilliance[2] = {21, 50}; // lines 1 and 2

// The block with both memories changed by `edit`, its checksum made right again.
std::vector<uint8_t> edited(const std::vector<uint8_t>& block,
                            const std::function<void(PresetMemory&)>& edit)
{
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(block.data(), *a, *b, selector);
    edit(*a);
    edit(*b);
    std::vector<uint8_t> out(StateChunk::kBytes);
    StateChunk::write(*a, *b, selector, out.data());
    return out;
}

float memoryAValue(const std::vector<uint8_t>& block, int32_t slot)
{
    float x;
    std::memcpy(&x, block.data() + sizeof(StateChunk::Header) + sizeof(float) * slot, sizeof x);
    return x;
}

int32_t setChunk(LoadedEffect& fx, std::vector<uint8_t> block)
{
    return static_cast<int32_t>(
        fx.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(block.size()), block.data()));
}

class QuillonHostileState : public ::testing::Test
{
protected:
    void SetUp() override { resetHost(); }
};
} // namespace

TEST_F(QuillonHostileState, HugeInitialBrillianceIsHeldAndLeavesNoQuietInstance)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    const std::vector<uint8_t> saved = fx.chunk();
    ASSERT_EQ(saved.size(), StateChunk::kBytes + StateChunk::kLearnHeaderBytes); // an empty map
    const float normal = fx.notePeak();
    ASSERT_GT(normal, 0.01f);

    const std::vector<uint8_t> poisoned = edited(saved,
                                                 [](PresetMemory& m)
                                                 {
                                                     for (ParamId id : kInitialBrilliance)
                                                         m.values[ParamTable::slot(id)] = 3e38f;
                                                 });
    ASSERT_EQ(setChunk(fx, poisoned), 1);
    for (ParamId id : kInitialBrilliance)
        EXPECT_EQ(memoryAValue(fx.chunk(), ParamTable::slot(id)), 1.0f) << id;
    EXPECT_TRUE(std::isfinite(fx.notePeak()));

    // Back on the earlier state, the note sounds as before (it once stayed 60 dB quieter).
    ASSERT_EQ(setChunk(fx, saved), 1);
    EXPECT_NEAR(20.0 * std::log10(fx.notePeak() / normal), 0.0, 3.0);
}

TEST_F(QuillonHostileState, ANonFiniteValueRefusesTheWholeBlock)
{
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    const std::vector<uint8_t> before = fx.chunk();
    const struct
    {
        const char* what;
        int32_t slot;
        float value;
    } cases[] = {
        {"NaN octave", PresetMemory::kOctaveSlot, std::nanf("")},
        {"infinite octave", PresetMemory::kOctaveSlot, -INFINITY},
        {"NaN brilliance", ParamTable::slot(21), std::nanf("")},
        {"NaN in no id's slot", PresetMemory::kMixerPathSlot, std::nanf("")},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> block =
            edited(before, [&c](PresetMemory& m) { m.values[c.slot] = c.value; });
        EXPECT_EQ(setChunk(fx, block), 0) << c.what;
        EXPECT_EQ(fx.chunk(), before) << c.what;
    }
    // An octave far outside -2..2 is held to it.
    ASSERT_EQ(setChunk(fx, edited(before, [](PresetMemory& m)
                                  { m.values[PresetMemory::kOctaveSlot] = 1e9f; })),
              1);
    EXPECT_EQ(memoryAValue(fx.chunk(), PresetMemory::kOctaveSlot), 2.0f);
    EXPECT_GT(fx.notePeak(), 0.01f);
}
