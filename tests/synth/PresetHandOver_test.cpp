/*
 * Tests the preset hand-over between one writer and one reader. The writer fills writeMemory(),
 * offers it with publish() and can withdraw it with discard(). take() copies the offered memory
 * into a target and reports whether there was one. The first test walks through that order of
 * calls on one thread. The second has a writer thread offer 3000 numbered memories, withdrawing
 * every seventh, while this thread keeps taking; each memory taken must be uniform and newer than
 * the one before.
 */
#include "synth/PresetHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
void fill(PresetMemory& m, float v)
{
    for (float& w : m.values) w = v;
}

// A memory whose value words do not all hold the same number was torn.
bool uniform(const PresetMemory& m)
{
    for (float w : m.values)
        if (w != m.values[0]) return false;
    return true;
}
} // namespace

TEST(PresetHandOver, TakesTheNewestOfferOnceAndWithdrawnOffersNever)
{
    PresetHandOver h;
    auto target = std::make_unique<PresetMemory>();
    fill(*target, -1.0f);
    // A fresh hand-over has nothing to offer, so take() fails and leaves the target's -1 values as
    // they were.
    EXPECT_FALSE(h.take(*target));
    EXPECT_EQ(target->values[0], -1.0f);

    fill(h.writeMemory(), 1.0f);
    h.publish();
    fill(h.writeMemory(), 2.0f);
    h.publish();
    EXPECT_TRUE(h.pending());
    ASSERT_TRUE(h.take(*target));
    EXPECT_EQ(target->values[0], 2.0f);
    EXPECT_TRUE(uniform(*target));
    EXPECT_FALSE(h.pending());
    EXPECT_FALSE(h.take(*target));

    fill(h.writeMemory(), 3.0f);
    h.publish();
    h.discard();
    EXPECT_FALSE(h.take(*target));
    EXPECT_EQ(target->values[0], 2.0f);
    // The writer's next memory is not the one the reader holds.
    fill(h.writeMemory(), 4.0f);
    h.publish();
    ASSERT_TRUE(h.take(*target));
    EXPECT_EQ(target->values[0], 4.0f);
}

TEST(PresetHandOver, ATakeWhileTheWriterKeepsOfferingIsNeverTorn)
{
    PresetHandOver h;
    constexpr int32_t kOffers = 3000;
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int32_t k = 1; k <= kOffers; ++k)
            {
                fill(h.writeMemory(), static_cast<float>(k));
                h.publish();
                if (k % 7 == 0) h.discard();
            }
            done.store(true);
        });
    auto target = std::make_unique<PresetMemory>();
    int32_t torn = 0;
    int32_t backwards = 0;
    int32_t taken = 0;
    float last = 0.0f;
    // Taking goes on until the writer is done and nothing is pending, so an offer made just before
    // done is still taken.
    while (!done.load() || h.pending())
    {
        if (!h.take(*target)) continue;
        ++taken;
        if (!uniform(*target)) ++torn;
        // Offers are numbered 1 to 3000, so a value at or below the previous one means an older or
        // repeated memory was taken.
        if (target->values[0] <= last) ++backwards;
        last = target->values[0];
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(taken, 0);
}
