// The polynomial tan, atan and exp2 against the library in long double, over dense grids of
// their whole ranges: each within the relative error its header states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/common/FastMath.h"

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

// The two-lane atan is the one-lane atan twice, bit for bit, across every reduction range, the
// signs, the infinities and NaN (the line filters' output depends on it sample for sample).
TEST(FastMath, AtanOfTwoLanesEqualsAtanOfEachLane)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double points[] = {
        0.0,  -0.0,  1e-300, 0.2, 0.41421356237309503, 0.4142136, 1.0, 1.7, 2.4142135623730949, 2.5,
        40.0, 1e300, inf,    nan};
    int compared = 0;
    for (double a : points)
        for (double b : points)
            for (double sa : {1.0, -1.0})
                for (double sb : {1.0, -1.0})
                {
                    const fastmath::Double2 x = {sa * a, sb * b};
                    const fastmath::Double2 r = fastmath::fastAtan(x);
                    for (int lane = 0; lane < 2; ++lane)
                    {
                        const double one = fastmath::fastAtan(x[lane]);
                        if (std::isnan(one))
                        {
                            EXPECT_TRUE(std::isnan(r[lane])) << x[lane];
                        }
                        else
                        {
                            EXPECT_EQ(std::signbit(r[lane]), std::signbit(one)) << x[lane];
                            EXPECT_EQ(r[lane], one) << x[lane];
                        }
                        ++compared;
                    }
                }
    for (int i = -20000; i <= 20000; ++i)
    {
        const double a = i * 1.7e-3, b = -i * 3.1e-4;
        const fastmath::Double2 r = fastmath::fastAtan(fastmath::Double2{a, b});
        ASSERT_EQ(r[0], fastmath::fastAtan(a)) << a;
        ASSERT_EQ(r[1], fastmath::fastAtan(b)) << b;
    }
    EXPECT_EQ(compared, 14 * 14 * 4 * 2);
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
