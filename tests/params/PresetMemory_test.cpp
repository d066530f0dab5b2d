// Tests of the PresetMemory word layout: the fields sit at their word numbers of the wire format.
#include "params/ParamTable.h"
#include "params/PresetMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Reads a T at any byte offset through memcpy, which avoids the alignment and aliasing rules a
// pointer cast would break.
template <typename T>
T wordAt(const PresetMemory& memory, size_t byteOffset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&memory) + byteOffset, sizeof value);
    return value;
}
} // namespace

TEST(PresetMemory, FieldsSitAtTheirWords)
{
    // 20128 bytes is 5032 four-byte words; PresetInfo's 716 bytes counted from word 4618 end at
    // word 4797, where the sequence fields' offsets are counted from.
    EXPECT_EQ(sizeof(PresetMemory), 20128u);
    EXPECT_EQ(sizeof(PresetInfo), 716u);
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    memory->values[297] = 0.25f;
    memory->values[4617] = 0.75f;
    memory->presetInfo.identifier = 47599254;
    memory->sequenceInfo.pitch = 261.62f;
    memory->sequenceInfo.userPresetsOnly = 1;
    memory->modified = 1;
    memory->modifiedShown = 2;
    std::strcpy(memory->chordText, "00c7");
    std::strcpy(memory->presetInfo.feeling, "calm");

    // Value word n sits at byte n*4, so the array starts at the structure's first byte.
    EXPECT_EQ(wordAt<float>(*memory, 297 * 4), 0.25f);
    EXPECT_EQ(wordAt<float>(*memory, 4617 * 4), 0.75f);
    EXPECT_EQ(wordAt<int32_t>(*memory, 4618 * 4 + 572), 47599254);
    EXPECT_EQ(wordAt<float>(*memory, 4797 * 4 + 568), 261.62f);
    EXPECT_EQ(wordAt<int32_t>(*memory, 4797 * 4 + 584), 1);
    EXPECT_EQ(wordAt<int32_t>(*memory, 4984 * 4), 1);
    EXPECT_EQ(wordAt<int32_t>(*memory, 4985 * 4), 2);
    // Comparing five bytes also checks the terminator after "00c7".
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(memory.get()) + 4992 * 4, "00c7", 5), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(memory.get()) + 4618 * 4 + 384, "calm", 5),
              0);
}

TEST(PresetMemory, BoundedReads)
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    memory->values[0] = 1.0f;
    EXPECT_EQ(memory->value(0), 1.0f);
    // value() answers 0.0 for an index below zero or at kValueSlots instead of reading outside the
    // array.
    EXPECT_EQ(memory->value(-1), 0.0f);
    EXPECT_EQ(memory->value(PresetMemory::kValueSlots), 0.0f);
    EXPECT_EQ(memory->chordTextLength(), 0u);
    std::memset(memory->chordText, '7', sizeof memory->chordText); // a payload without terminator
    // With no terminator, chordTextLength stops at the buffer size rather than reading past it.
    EXPECT_EQ(memory->chordTextLength(), static_cast<size_t>(PresetMemory::kChordTextBytes));
}

TEST(PresetMemory, TheMixerPointBlockHoldsNoOtherParameter)
{
    // Only the line mixer's own point (ids 409, 410) is a parameter inside the block.
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const int32_t s = ParamTable::slot(id);
        const bool inside = s >= PresetMemory::kMixerPointXSlot && s < PresetMemory::kMixerBlockEnd;
        // Only ids 409 and 410 may have slots in the half-open range from kMixerPointXSlot to
        // kMixerBlockEnd.
        EXPECT_EQ(inside, id == 409 || id == 410) << id;
    }
    // The end is exclusive: id 264's slot is the first word after the block.
    EXPECT_EQ(ParamTable::slot(264), PresetMemory::kMixerBlockEnd);
}
