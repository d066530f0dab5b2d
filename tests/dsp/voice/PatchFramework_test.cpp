#include <gtest/gtest.h>

#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

namespace
{
ModOutput sourceA, sourceB, sourceC;

TEST(ModInputList, SixteenSlotsCountFifteenAndOverwriteTheLast)
{
    ModInputList16 list;
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(list.connect(&sourceA, 100 + k, kRangeUnipolar, kCombineAdd), 0) << k;
    EXPECT_EQ(list.count, 15);

    EXPECT_EQ(list.connect(&sourceB, 200, kRangeBipolar, kCombineAdd), 1);
    EXPECT_EQ(list.count, 15) << "the 16th is stored, not counted";
    EXPECT_EQ(list.slots[15].key, 200);
    EXPECT_EQ(list.slots[15].source, &sourceB);

    EXPECT_EQ(list.connect(&sourceC, 300, kRangeBipolar, kCombineAdd), 1);
    EXPECT_EQ(list.count, 15);
    EXPECT_EQ(list.slots[15].key, 300) << "the 17th replaces the 16th";

    int evaluated = 0;
    for (const auto& e : list)
    {
        EXPECT_NE(e.key, 300);
        ++evaluated;
    }
    EXPECT_EQ(evaluated, 15);
}

TEST(ModInputList, FiveSlotListCountsFour)
{
    ModInputList5 list;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list.connect(&sourceA, k, 0, 1), 0);
    EXPECT_EQ(list.connect(&sourceA, 4, 0, 1), 1);
    EXPECT_EQ(list.count, 4);
}

TEST(ModInputList, NewEntryStartsAtZeroAndSetAmountLeavesAmountInUse)
{
    ModInputList16 list;
    list.connect(&sourceA, 7, kRangeUnipolar, kCombineAdd);
    EXPECT_EQ(list.slots[0].amount, 0.0f);
    EXPECT_EQ(list.slots[0].amountInUse, 0.0f);
    EXPECT_EQ(list.slots[0].rangeFlag, kRangeUnipolar);
    EXPECT_EQ(list.slots[0].combineFlag, kCombineAdd);

    list.setAmount(7, 0.5f);
    EXPECT_EQ(list.slots[0].amount, 0.5f);
    EXPECT_EQ(list.slots[0].amountInUse, 0.0f);
    list.snapAmounts();
    EXPECT_EQ(list.slots[0].amountInUse, 0.5f);
}

TEST(ModInputList, StoredFlagsCompareAsTheGivenOnes)
{
    // The flags are stored narrow; whatever value arrives, every test a consumer makes on it
    // (equal to a range or combine constant, or not) must answer as for the value given.
    const int32_t cases[] = {0, 1, 2, -1, 65537, 65536 + 2, -65535, INT32_MAX, INT32_MIN};
    for (const int32_t flag : cases)
    {
        ModInputList5 list;
        list.connect(&sourceA, 1, flag, flag);
        const ModInputEntry& e = list.slots[0];
        for (const int32_t constant : {0, 1, 2})
        {
            EXPECT_EQ(e.rangeFlag == constant, flag == constant) << flag << " vs " << constant;
            EXPECT_EQ(e.combineFlag == constant, flag == constant) << flag << " vs " << constant;
        }
        EXPECT_EQ(e.rangeFlag < 0, flag < 0) << flag;
    }
}

TEST(ModInputList, DuplicateKeysAreSetAndRemovedTogether)
{
    ModInputList16 list;
    list.connect(&sourceA, 1, 0, 1);
    list.connect(&sourceB, 2, 0, 1);
    list.connect(&sourceC, 1, 0, 1);
    list.setAmount(1, 0.25f);
    EXPECT_EQ(list.slots[0].amount, 0.25f);
    EXPECT_EQ(list.slots[1].amount, 0.0f);
    EXPECT_EQ(list.slots[2].amount, 0.25f);

    list.disconnect(1);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.slots[0].key, 2);
    EXPECT_EQ(list.slots[0].source, &sourceB);
}

TEST(ModInputList, RemovingTheFirstOfThreeKeepsTheOrder)
{
    ModInputList16 list;
    list.connect(&sourceA, 10, 0, 1);
    list.connect(&sourceB, 11, 0, 1);
    list.connect(&sourceC, 12, 0, 1);
    list.disconnect(10);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.slots[0].key, 11);
    EXPECT_EQ(list.slots[1].key, 12);
    // The last slot keeps its previous content; absent keys change nothing.
    list.disconnect(99);
    list.setAmount(99, 1.0f);
    EXPECT_EQ(list.count, 2);
}

TEST(ModInputList, SetAmountReachesTheUncountedSlotAndEmptySlotsAreSilent)
{
    ModInputList2 list;
    for (const auto& e : list.slots)
    {
        EXPECT_EQ(e.key, kNoKey);
        ASSERT_NE(e.source, nullptr);
        EXPECT_EQ(e.source->data[0], 0.0f);
    }
    list.connect(&sourceA, 1, 0, 1);
    EXPECT_EQ(list.connect(nullptr, 2, 0, 1), 1);
    EXPECT_EQ(list.slots[1].source, &silentOutput()) << "a null source reads as silence";
    list.setAmount(2, 0.75f);
    EXPECT_EQ(list.slots[1].amount, 0.75f);
}

// A key left behind in an uncounted slot by removals still takes its amount, as it would if
// every slot were searched.
TEST(ModInputList, SetAmountReachesKeysLeftBehindByRemovals)
{
    ModInputList5 list;
    const ModOutput* sources[3] = {&sourceA, &sourceB, &sourceC};
    for (int32_t k = 0; k < 5; ++k) list.connect(sources[k % 3], 10 + k, 0, 1);
    list.disconnect(10);
    list.disconnect(11);
    ModInputList5 searched = list;
    for (const ConnectionKey key : {13, 14, 12})
    {
        list.setAmount(key, 0.5f + key);
        for (auto& e : searched.slots)
            if (e.key == key) e.amount = 0.5f + key;
    }
    for (int32_t i = 0; i < ModInputList5::kSlots; ++i)
        EXPECT_EQ(list.slots[i].amount, searched.slots[i].amount) << i;
    EXPECT_EQ(list.slots[4].amount, 14.5f) << "the spare slot's key";
}

TEST(ModOutputPort, UseCountingAndClearing)
{
    ModOutputPort port;
    EXPECT_NE(port.output().data, nullptr) << "silent before allocation";
    ASSERT_TRUE(port.allocate(44, kValueFloat, kRatePerSample, kPolarityBipolar));
    EXPECT_EQ(port.output().reserved, -1);
    port.buffer()[3] = 1.0f;

    port.acquire();
    port.acquire();
    EXPECT_FALSE(port.release()) << "one user left";
    EXPECT_TRUE(port.held());
    EXPECT_TRUE(port.release());
    EXPECT_TRUE(port.release()) << "releasing more than acquired stays at zero";
    EXPECT_EQ(port.uses(), 0);

    port.clear();
    EXPECT_EQ(port.output().data[3], 0.0f);

    ModOutputPort events;
    ASSERT_TRUE(events.allocate(44, kValueEvents, kRatePerSample, 0));
    EXPECT_EQ(events.output().events[43], kNoEvent);
    EXPECT_EQ(events.output().data[0], 0.0f);

    EXPECT_FALSE(port.allocate(0, kValueFloat, kRatePerSample, 0));
    EXPECT_NE(port.output().data, nullptr);
}

struct CountedTag
{
};

TEST(InstanceCount, NeverFallsBelowZero)
{
    EXPECT_EQ(InstanceCount<CountedTag>::live(), 0);
    {
        InstanceCount<CountedTag> a, b;
        EXPECT_EQ(InstanceCount<CountedTag>::live(), 2);
    }
    EXPECT_EQ(InstanceCount<CountedTag>::live(), 0);
}
} // namespace
