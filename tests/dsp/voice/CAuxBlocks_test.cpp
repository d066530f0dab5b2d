/*
 * Checks the aux blocks' input lists and outputs. connect answers 0 both when it stores an entry
 * and when it ignores one, and 1 only when a list is full; each kind has its own list size.
 * Single-source inputs accept only event-valued sources, and setAmount acts on the entry matching
 * both key and kind. getSource counts a use that release gives back, and outputs read silence
 * rather than null.
 */
#include <gtest/gtest.h>

#include "dsp/voice/CAuxBlocks.h"

namespace
{
ModOutput floatSource;
// An event-valued output, the only kind singleSource accepts; floatSource keeps its defaults.
ModOutput eventSource{kValueEvents, kRatePerSample, 0, nullptr, nullptr, 1.0f, 1.0f, -1};

TEST(AuxBlocks, ListSizesAndTheirFullAnswers)
{
    CAuxModulatorA modA;
    // Kind 0 of modA holds four entries; the fifth answers 1. The filter's kind 0 holds one.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(modA.connect(0, &floatSource, k, 0, 1), 0);
    EXPECT_EQ(modA.connect(0, &floatSource, 4, 0, 1), 1);
    EXPECT_EQ(modA.inputList(0)->count, 4);

    CAuxFilter filter;
    EXPECT_EQ(filter.connect(0, &floatSource, 1, 0, 1), 0);
    EXPECT_EQ(filter.connect(0, &floatSource, 2, 0, 1), 1);
    EXPECT_EQ(filter.inputList(0)->count, 1);

    CAuxOscillator osc;
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(osc.connect(4, &floatSource, k, 1, 1), 0) << "kind 4 never reports full";
    EXPECT_EQ(osc.connect(5, &floatSource, 1, 1, 1), 0);
    EXPECT_EQ(osc.inputList(5)->slots[0].rangeFlag, 0) << "flags are not taken";
    EXPECT_EQ(osc.connect(9, &floatSource, 1, 1, 1), 0);
    EXPECT_EQ(osc.inputList(9), nullptr) << "no such kind: nothing stored";
    EXPECT_EQ(osc.inputList(5)->count, 1);
}

TEST(AuxBlocks, SingleSourcesAndAmounts)
{
    CAuxOscillator osc;
    osc.connect(3, &floatSource, 1, 0, 0);
    EXPECT_EQ(osc.singleSource(3), nullptr) << "a float source is refused";
    osc.connect(3, &eventSource, 1, 0, 0);
    EXPECT_EQ(osc.singleSource(3), &eventSource);
    osc.disconnect(3, 12345);
    EXPECT_EQ(osc.singleSource(3), nullptr) << "removal ignores the key";

    CPhysicalModelBank bank;
    bank.connect(12, &floatSource, 5, 0, 0);
    bank.connect(11, &floatSource, 5, 0, 0);
    // The amount is set for key 5 on kinds 12 and 11, but only kind 11's entry reads 0.5; kind
    // 12's stays 0.
    bank.setAmount(5, 12, 0.5f);
    bank.setAmount(5, 11, 0.5f);
    EXPECT_EQ(bank.inputList(12)->slots[0].amount, 0.0f);
    EXPECT_EQ(bank.inputList(11)->slots[0].amount, 0.5f);
}

TEST(AuxBlocks, UseCountsAndSilentOutputs)
{
    CAuxInputPairB pair;
    ModOutput* out = pair.getSource();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->data[0], 0.0f) << "reads as silence, never null";
    EXPECT_EQ(pair.isInUse(), 1);
    pair.release();
    EXPECT_EQ(pair.isInUse(), 0);
    // A second release leaves the use count at 0 rather than below it.
    pair.release();
    EXPECT_EQ(pair.useCount(0), 0);

    CAuxModulatorB modB;
    // Unknown kind 3 returns null and counts no use; kinds 4 and 8 each count until released.
    EXPECT_EQ(modB.getSource(3), nullptr);
    EXPECT_EQ(modB.isInUse(), 0) << "an unknown kind counts nothing";
    ASSERT_NE(modB.getSource(4), nullptr);
    ASSERT_NE(modB.getSource(8), nullptr);
    modB.release(4);
    EXPECT_EQ(modB.isInUse(), 1);
    modB.release(8);
    EXPECT_EQ(modB.isInUse(), 0);

    CAuxOscillator osc;
    const ModOutput* events = osc.getSource(2);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->valueType, kValueEvents);
    // The oscillator's event output at kind 2 starts empty, so its first event is kNoEvent.
    EXPECT_EQ(events->events[0], kNoEvent);
}
} // namespace
