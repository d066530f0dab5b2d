// Tests of the portable generator: the unseeded sequence and the 0..32767 range.
#include "platform/PortableRandom.h"

#include <gtest/gtest.h>

TEST(PortableRandom, UnseededSequenceAndRange)
{
    platform::PortableRandom random;
    // An unseeded generator always starts with these five values, so the sequence is pinned
    // exactly.
    const int32_t first[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t expected : first) EXPECT_EQ(random.next(), expected);
    int32_t highest = 0;
    // Every one of 100000 draws must stay within 0..kMax, and a highest value above 32000 shows
    // the top of the range is reached.
    for (int i = 0; i < 100000; ++i)
    {
        const int32_t v = random.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, platform::PortableRandom::kMax);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 32000);
}
