/*
 * Tests the shared lookup tables: reference counting through acquire and release, the layout and
 * end values of each table kind from get, clamped and interpolated lookups, and semitonesToRatio
 * built on kSemitoneBase. The fixture holds one acquire for each test so get returns filled
 * tables. The lifetime tests manage the count themselves and begin by asserting it is zero, so
 * they rely on every fixture test having released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "dsp/common/CSharedTables.h"

namespace
{
class SharedTablesTest : public ::testing::Test
{
protected:
    // TearDown's matching release returns the count to zero, which the lifetime tests assert
    // before acquiring.
    void SetUp() override { ASSERT_TRUE(CSharedTables::acquire()); }
    void TearDown() override { CSharedTables::release(); }
};

TEST_F(SharedTablesTest, RecordsAtTheStatedPoints)
{
    const SharedTable* sine = CSharedTables::get(0);
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(sine->pointCount, 8192);
    EXPECT_EQ(sine->lastIndex, 8191);
    EXPECT_EQ(sine->data[2048], 1.0);
    // A periodic table stores one guard point past pointCount that repeats data[0].
    EXPECT_EQ(sine->data[8192], sine->data[0]);
    EXPECT_EQ(CSharedTables::get(6)->pointCount, 65536);
    EXPECT_EQ(CSharedTables::get(6)->data[65536], CSharedTables::get(6)->data[0]);

    const SharedTable* ratio = CSharedTables::get(4);
    // Kind 4 spans -192 to +192 semitones in 16385 points, so the middle point 8192 is ratio 1 and
    // inverseSpan is 1/384.
    EXPECT_EQ(ratio->pointCount, 16385);
    EXPECT_EQ(ratio->data[8192], 1.0);
    EXPECT_EQ(ratio->data[0], std::pow(1.059463094, -192.0));
    EXPECT_EQ(ratio->valueAbove, ratio->data[16384]);
    EXPECT_DOUBLE_EQ(ratio->inverseSpan, 1.0 / 384.0);

    const SharedTable* narrow = CSharedTables::get(2);
    // Kind 2 covers arguments -0.3 to 0.7 around its centre 0.2, unlike kind 1's wider span.
    EXPECT_NEAR(narrow->data[0], std::atan(-0.3), 1e-15);
    EXPECT_NEAR(narrow->data[16384], std::atan(0.7), 1e-15);
    EXPECT_EQ(narrow->centre, 0.2);
    EXPECT_NE(narrow->data[0], CSharedTables::get(1)->data[0]) << "its own curve, not kind 1's";

    const SharedTable* wide = CSharedTables::get(1);
    EXPECT_EQ(wide->valueBelow, -1.0);
    EXPECT_EQ(wide->valueAbove, 1.0);
    EXPECT_EQ(wide->data[0], std::atan(-14.0));

    // Kinds run from 0 to 6; any other kind answers null.
    EXPECT_EQ(CSharedTables::get(7), nullptr);
    EXPECT_EQ(CSharedTables::get(-1), nullptr);
}

TEST_F(SharedTablesTest, LookupsInterpolateAndClampToTheRangeValues)
{
    const SharedTable* ratio = CSharedTables::get(3);
    EXPECT_NEAR(ratio->range(12.0), semitonesToRatio(12.0), 1e-9);
    EXPECT_NEAR(ratio->range(-7.3), semitonesToRatio(-7.3), 1e-6);
    // Beyond the table's span the lookup returns the stored end values instead of extrapolating;
    // kind 3 ends exactly at +96 semitones, so range(96) hits its last point.
    EXPECT_EQ(ratio->range(200.0), ratio->valueAbove);
    EXPECT_EQ(ratio->range(-200.0), ratio->valueBelow);
    EXPECT_EQ(ratio->range(96.0), ratio->data[16384]);
    // A phase of 0.125 is an eighth of a cycle, which is sin(pi/4).
    EXPECT_NEAR(CSharedTables::get(0)->periodic(0.125), std::sin(3.141592653589793 / 4), 1e-7);
}

TEST(SharedTablesLifetime, CountedUsersAndIdenticalRebuild)
{
    ASSERT_EQ(CSharedTables::useCount(), 0);
    ASSERT_TRUE(CSharedTables::acquire());
    std::vector<double> before(CSharedTables::get(4)->data, CSharedTables::get(4)->data + 16385);
    ASSERT_TRUE(CSharedTables::acquire());
    CSharedTables::release();
    EXPECT_EQ(CSharedTables::useCount(), 1);
    EXPECT_NE(CSharedTables::get(4)->data, nullptr) << "one user still holds the tables";
    CSharedTables::release();
    EXPECT_EQ(CSharedTables::useCount(), 0);
    // After the last release, get still returns a table, but its data pointer is null.
    EXPECT_EQ(CSharedTables::get(4)->data, nullptr) << "freed tables leave no dangling pointer";
    // An extra release at zero leaves the count at zero instead of going negative.
    CSharedTables::release();
    EXPECT_EQ(CSharedTables::useCount(), 0);

    ASSERT_TRUE(CSharedTables::acquire());
    std::vector<double> after(CSharedTables::get(4)->data, CSharedTables::get(4)->data + 16385);
    EXPECT_EQ(before, after);
    CSharedTables::release();
}

TEST(SharedTablesLifetime, ConcurrentAcquireAndRelease)
{
    // This outer hold keeps the count at one or more, so the threads never free the tables while
    // another thread reads them.
    ASSERT_TRUE(CSharedTables::acquire()); // keeps the tables alive for the readers below
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                {
                    ASSERT_TRUE(CSharedTables::acquire());
                    EXPECT_EQ(CSharedTables::get(0)->data[2048], 1.0);
                    CSharedTables::release();
                }
            });
    for (auto& t : threads) t.join();
    EXPECT_EQ(CSharedTables::useCount(), 1);
    CSharedTables::release();
}

TEST(SemitonesToRatio, UsesTheTenDigitBase)
{
    EXPECT_EQ(semitonesToRatio(0.0), 1.0);
    EXPECT_NEAR(semitonesToRatio(12.0), 1.99999999186, 1e-11);
    // With the base 1.059463094, twelve semitones give 1.99999999186, not 2.
    EXPECT_NE(semitonesToRatio(12.0), 2.0);
    EXPECT_NEAR(semitonesToRatio(-12.0) * semitonesToRatio(12.0), 1.0, 1e-15);
}

// Over the whole range the callers use (oscillator pitch, filter cutoffs, effect sweeps), the
// ratio stays within a few parts in 10^15 of the ten-digit base raised by pow.
TEST(SemitonesToRatio, MatchesThePowerOfTheBaseAcrossTheRange)
{
    for (double s : {-192.0, -96.5, -48.0, -24.0, -7.3, -0.001, 1e-9, 0.5, 3.7, 24.0, 60.25, 96.0,
                     150.0, 192.0})
    {
        const double exact = std::pow(kSemitoneBase, s);
        EXPECT_NEAR(semitonesToRatio(s) / exact, 1.0, 4e-15) << s;
    }
}
} // namespace
