// The polynomial tan, atan and exp2 against the library in long double, over dense grids of
// their whole ranges: each within the relative error its header states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/voice/FastMath.h"

namespace
{
long double relativeError(double approx, long double exact)
{
    return exact == 0.0L ? std::fabs(static_cast<long double>(approx))
                         : std::fabs((approx - exact) / exact);
}

TEST(FastMath, TanWithinItsBoundUpToTheQuarterTurn)
{
    long double worst = 0.0L;
    constexpr int kSteps = 400000;
    for (int i = -kSteps; i <= kSteps; ++i)
    {
        // Up to the largest float below pi/2, where tan reaches 2.3e7.
        const double x = static_cast<double>(1.5707963f) * i / kSteps;
        worst = std::max(worst, relativeError(fastmath::fastTan(x), std::tan((long double)x)));
    }
    for (float x = 1.5f; x < 1.5707964f; x = std::nextafter(x, 2.0f))
        worst = std::max(worst, relativeError(fastmath::fastTan(x), std::tan((long double)x)));
    EXPECT_LT(worst, 1e-11L);
    EXPECT_EQ(fastmath::fastTan(0.0), 0.0);
}

TEST(FastMath, AtanWithinItsBoundEverywhere)
{
    long double worst = 0.0L;
    for (int i = -300000; i <= 300000; ++i)
    {
        const double x = i * 1e-4; // -30 .. 30, across both reduction points
        worst = std::max(worst, relativeError(fastmath::fastAtan(x), std::atan((long double)x)));
    }
    for (double x = 1e-300; x < 1e300; x *= 1.001)
    {
        worst = std::max(worst, relativeError(fastmath::fastAtan(x), std::atan((long double)x)));
        worst = std::max(worst, relativeError(fastmath::fastAtan(-x), std::atan(-(long double)x)));
    }
    EXPECT_LT(worst, 1e-12L);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(fastmath::fastAtan(inf), fastmath::kHalfPi);
    EXPECT_DOUBLE_EQ(fastmath::fastAtan(-inf), -fastmath::kHalfPi);
    EXPECT_TRUE(std::isnan(fastmath::fastAtan(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FastMath, Exp2WithinItsBoundAndDecibelsAsFactors)
{
    long double worst = 0.0L;
    for (int i = -1022000; i <= 1023000; ++i)
    {
        const double x = i * 1e-3; // the whole range of normal results
        worst = std::max(worst, relativeError(fastmath::fastExp2(x), std::exp2((long double)x)));
    }
    EXPECT_LT(worst, 1e-13L);
    // Beyond it, the library's answer.
    for (double x : {-1100.0, -1050.5, -1022.5, 1023.5, 1100.0})
        EXPECT_EQ(fastmath::fastExp2(x), std::exp2(x)) << x;
    for (double db = -400.0; db <= 100.0; db += 0.01)
        EXPECT_LT(relativeError(fastmath::fastDbToFactor(db), std::pow(10.0L, db / 20.0L)), 1e-13L)
            << db;
    EXPECT_NEAR(fastmath::fastExp2(0.0), 1.0, 1e-13);
    EXPECT_TRUE(std::isnan(fastmath::fastExp2(std::numeric_limits<double>::quiet_NaN())));
}
} // namespace
