// The instance numbers the live synth objects hold: a number held is never handed out again until
// it is given back, whatever the draws give.
#include "presets/InstanceNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// The first number from `from` up that no live instance of the process holds.
int32_t firstFree(int32_t from)
{
    int32_t n = from;
    while (InstanceNumbers::held(n)) ++n;
    return n;
}

// Answers the given draws in turn, then the last one again and again.
struct Draws
{
    std::vector<int32_t> values;
    int32_t made = 0;
    int32_t operator()()
    {
        const auto i = static_cast<size_t>(made++);
        return values[i < values.size() ? i : values.size() - 1];
    }
};
} // namespace

TEST(InstanceNumbers, ANumberHeldIsDrawnAgainUntilItIsGivenBack)
{
    const int32_t n = firstFree(70000);
    const int32_t m = firstFree(n + 1);
    Draws first{{n}};
    ASSERT_EQ(InstanceNumbers::take(std::ref(first)), n);
    EXPECT_TRUE(InstanceNumbers::held(n));

    // Zero, a number beyond 17 bits and the held number are drawn again.
    Draws second{{0, InstanceNumbers::kLargest + 1, -5, n, m}};
    EXPECT_EQ(InstanceNumbers::take(std::ref(second)), m);
    EXPECT_EQ(second.made, 5);

    // A draw that never finds a free number ends on the smallest free one.
    const int32_t smallest = firstFree(1);
    Draws stuck{{n}};
    EXPECT_EQ(InstanceNumbers::take(std::ref(stuck)), smallest);
    EXPECT_EQ(stuck.made, InstanceNumbers::kDraws);

    for (int32_t given : {n, m, smallest})
    {
        InstanceNumbers::giveBack(given);
        EXPECT_FALSE(InstanceNumbers::held(given));
    }
    Draws again{{n}};
    EXPECT_EQ(InstanceNumbers::take(std::ref(again)), n);
    InstanceNumbers::giveBack(n);
    InstanceNumbers::giveBack(0); // does nothing
}
