// Tests of the breakpoint curves: breakpoints, inverse, round trips, ends and invalid input.
#include "params/ParamCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The loops cast 0 to kCurveCount - 1 through this helper, which assumes the curve ids run
// contiguously from 0.
ParamCurveId curveAt(int32_t index)
{
    return static_cast<ParamCurveId>(index);
}

bool strictlyRising(const ParamCurve& c)
{
    // The negated comparison also fails on equal neighbours and on NaN, so curves with a flat
    // piece or a falling stretch are not treated as rising.
    for (int32_t k = 1; k < c.count(); ++k)
        if (!(c.breakpoints()[k] > c.breakpoints()[k - 1])) return false;
    return true;
}
} // namespace

TEST(ParamCurve, EveryCurveReturnsItsBreakpointsAtKOverN)
{
    for (int32_t index = 0; index < ParamCurve::kCurveCount; ++index)
    {
        const ParamCurve& c = ParamCurve::of(curveAt(index));
        const int32_t n = c.count() - 1;
        for (int32_t k = 0; k <= n; ++k)
        {
            // For example, a curve with 5 breakpoints has n = 4, so x takes the values 0, 0.25,
            // 0.5, 0.75 and 1, and each must return its breakpoint exactly.
            const float x = static_cast<float>(k) / static_cast<float>(n);
            EXPECT_EQ(c.map(x), c.breakpoints()[k]) << "curve " << index << " k " << k;
        }
    }
}

TEST(ParamCurve, InnerBreakpointsInvertExactly)
{
    for (int32_t index = 0; index < ParamCurve::kCurveCount; ++index)
    {
        const ParamCurve& c = ParamCurve::of(curveAt(index));
        const int32_t n = c.count() - 1;
        for (int32_t k = 1; k < n; ++k)
        {
            // A flat piece maps its value to the place where the value's segment begins.
            const float* t = c.breakpoints();
            // A breakpoint that equals a neighbour has no single inverse, so only breakpoints with
            // distinct neighbours are checked.
            if (t[k] == t[k + 1] || t[k] == t[k - 1]) continue;
            // The quotient is formed in double and then rounded once to float. The expected place
            // is therefore the nearest float to k/n, for example 1/3 when n is 3.
            EXPECT_EQ(c.toNormalized(t[k]), static_cast<float>(static_cast<double>(k) / n))
                << "curve " << index << " k " << k;
        }
    }
}

TEST(ParamCurve, RoundTripsOnStrictlyRisingCurvesStayWithin1e5)
{
    int32_t rising = 0;
    for (int32_t index = 0; index < ParamCurve::kCurveCount; ++index)
    {
        const ParamCurve& c = ParamCurve::of(curveAt(index));
        if (!strictlyRising(c)) continue;
        ++rising;
        // Checks 1001 evenly spaced points, including both ends.
        for (int32_t step = 0; step <= 1000; ++step)
        {
            const float x = static_cast<float>(step) / 1000.0f;
            EXPECT_NEAR(c.toNormalized(c.map(x)), x, 1e-5) << "curve " << index << " x " << x;
        }
    }
    EXPECT_EQ(rising,
              28); // all but the falling pulse width and the flat piece of the sub-osc depth
}

TEST(ParamCurve, EndsAndInvalidInputGiveEndBreakpoints)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t index = 0; index < ParamCurve::kCurveCount; ++index)
    {
        const ParamCurve& c = ParamCurve::of(curveAt(index));
        EXPECT_EQ(c.map(-0.5f), c.first());
        EXPECT_EQ(c.map(-inf), c.first());
        EXPECT_EQ(c.map(nan), c.first()); // NaN reads as the low end
        EXPECT_EQ(c.map(1.5f), c.last());
        EXPECT_EQ(c.map(inf), c.last());
        // A value compares equal to itself unless it is NaN, so this only asserts that map returns
        // a number just below 1.
        EXPECT_EQ(c.map(std::nextafter(1.0f, 0.0f)), c.map(std::nextafter(1.0f, 0.0f)));
        // NaN given to the inverse reads as 0, matching the low end that map gives for NaN.
        EXPECT_EQ(c.toNormalized(nan), 0.0f);
        EXPECT_EQ(c.toNormalized(c.first()), 0.0f);
        EXPECT_EQ(c.toNormalized(c.last()), 1.0f);
    }
}

TEST(ParamCurve, FallingPulseWidthMapsItsEndsToTheirOwnSide)
{
    const ParamCurve& width = ParamCurve::of(ParamCurveId::PulseWidth);
    EXPECT_EQ(width.map(0.0f), 0.5f);
    EXPECT_EQ(width.map(1.0f), 0.1f);
    // Duty 0.1 stays 0.1 and duty 0.5 stays 0.5 through the inverse, also beyond the ends.
    const struct
    {
        float duty;
        float normalized;
    } cases[] = {{0.1f, 1.0f}, {0.05f, 1.0f}, {0.5f, 0.0f}, {0.7f, 0.0f}, {0.3f, 0.5f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(width.toNormalized(c.duty), c.normalized) << c.duty;
        // fmin and fmax clamp the duty to 0.1..0.5, so 0.05 must come back as 0.1 and 0.7 as 0.5.
        EXPECT_EQ(width.map(width.toNormalized(c.duty)), std::fmin(0.5f, std::fmax(0.1f, c.duty)));
    }
    for (int32_t step = 0; step <= 100; ++step)
    {
        const float x = static_cast<float>(step) / 100.0f;
        EXPECT_NEAR(width.toNormalized(width.map(x)), x, 1e-5) << x;
    }
}

TEST(ParamCurve, FlatPieceAndInverseExamples)
{
    const ParamCurve& depth = ParamCurve::of(ParamCurveId::SubOscDepth);
    // Every x from 0.3 to 0.4 gives 0.1, and the inverse of 0.1 is 0.4, the upper end of that
    // stretch rather than 0.3.
    for (float x : {0.3f, 0.33f, 0.37f, 0.4f}) EXPECT_FLOAT_EQ(depth.map(x), 0.1f) << x;
    EXPECT_EQ(depth.toNormalized(0.1f), 0.4f);

    const ParamCurve& lfo = ParamCurve::of(ParamCurveId::LfoRate);
    EXPECT_EQ(lfo.toNormalized(100.0f), 1.0f);
    EXPECT_EQ(lfo.toNormalized(0.0f), 0.0f);
    EXPECT_EQ(lfo.toNormalized(1.0f), 0.5f);
    // The static inverse, given the LFO table and a count of 13, must give the same place as the
    // member call.
    EXPECT_EQ(ParamCurve::physicalToNormalized(1.0f, lfo.breakpoints(), 13), 0.5f);
}

TEST(ParamCurve, SelectorCurvesChooseTheirTables)
{
    // The second argument picks the table: at 0.5, selector 1 gives 1000 and selector 0 gives 350.
    EXPECT_EQ(ParamCurve::lineFilterFrequency(0.5f, 1), 1000.0f);
    EXPECT_EQ(ParamCurve::lineFilterFrequency(0.5f, 0), 350.0f);
    EXPECT_EQ(ParamCurve::eqFrequency(0.5f, 0), 700.0f);
    EXPECT_EQ(ParamCurve::eqFrequency(0.5f, 1), 8000.0f);
    EXPECT_EQ(ParamCurve::resonatorFrequency(0, 0.5f), 100.0f);
    EXPECT_EQ(ParamCurve::resonatorFrequency(1, 0.5f), 800.0f);
    EXPECT_EQ(ParamCurve::resonatorFrequency(2, 0.5f), 4000.0f);
    // Selector 7 gives the same frequency as selector 0.
    EXPECT_EQ(ParamCurve::resonatorFrequency(7, 0.5f), 100.0f);
    // At 0.4, resonatorGain gives 0 with a first argument of 21 and -10 with 0.
    EXPECT_FLOAT_EQ(ParamCurve::resonatorGain(21, 0.4f), 0.0f);
    EXPECT_FLOAT_EQ(ParamCurve::resonatorGain(0, 0.4f), -10.0f);
    // Both None and the Count marker map to 0 rather than selecting a curve.
    EXPECT_EQ(ParamCurve::of(ParamCurveId::None).map(0.7f), 0.0f);
    EXPECT_EQ(ParamCurve::of(ParamCurveId::Count).map(0.7f), 0.0f);
}
