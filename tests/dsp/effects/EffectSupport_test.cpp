// The effects' shared helpers: the sweep ratio against semitonesToRatio, the pair atan against
// std::atan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/EffectSupport.h"

namespace
{
// Whatever path the semitones take (slow sweeps that stay near the anchor, fast ones that move
// it every sample, jumps, values that are not finite), the sweep ratio gives semitonesToRatio
// within 2e-12, relative.
TEST(SweepRatio, FollowsSemitonesToRatioOnEveryPath)
{
    struct Path
    {
        std::string name;
        double (*semitones)(int n);
    };
    const Path paths[] = {
        {"slow sine", [](int n) { return 9.0 * std::sin(0.0002 * n); }},
        {"fast sine", [](int n) { return 24.0 * std::sin(0.05 * n); }},
        {"ramp across the anchor's reach", [](int n) { return -30.0 + 0.00001 * n * n; }},
        {"jumps", [](int n) { return (n % 7 == 0 ? 40.0 : -3.0) + 0.001 * n; }},
        {"not finite between",
         [](int n) {
             return n % 50 == 25 ? std::numeric_limits<double>::quiet_NaN()
                                 : 0.1 * std::sin(0.01 * n);
         }},
    };
    for (const Path& p : paths)
    {
        effect::SweepRatio ratio;
        int off = 0;
        double worst = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            const double s = p.semitones(n);
            const double got = ratio(s);
            const double want = semitonesToRatio(s);
            if (std::isnan(want))
            {
                off += !std::isnan(got);
                continue;
            }
            worst = std::max(worst, std::fabs(got / want - 1.0));
        }
        EXPECT_LT(worst, 2e-12) << p.name;
        EXPECT_EQ(off, 0) << p.name;
    }
}

// Over every range of the argument (dense on a log grid from 1e-9 to 1e9, both signs, in both
// lanes), the pair atan lies within 2.5e-16 of std::atan, relative, and rounded to single
// precision after the phaser's scaling by 10 it gives the same value; zeros keep their sign,
// infinities give +-pi/2 and NaN stays NaN.
TEST(AtanPair, MatchesTheLibraryAtanInEveryRange)
{
    double worst = 0.0;
    int roundedOff = 0;
    for (int i = 0; i <= 400000; ++i)
    {
        const double x = std::pow(10.0, -9.0 + 18.0 * i / 400000.0);
        const effect::DoublePair r = effect::atanPair(effect::DoublePair{x, -x});
        const double want = std::atan(x);
        worst = std::max(worst, std::fabs(r[0] / want - 1.0));
        roundedOff += static_cast<float>(10.0 * r[0]) != static_cast<float>(10.0 * want);
        roundedOff += r[1] != -r[0];
    }
    EXPECT_LT(worst, 2.5e-16);
    EXPECT_EQ(roundedOff, 0);

    const double inf = std::numeric_limits<double>::infinity();
    const effect::DoublePair ends = effect::atanPair(effect::DoublePair{inf, -inf});
    EXPECT_EQ(ends[0], std::atan(inf));
    EXPECT_EQ(ends[1], std::atan(-inf));
    const effect::DoublePair zeros = effect::atanPair(effect::DoublePair{0.0, -0.0});
    EXPECT_EQ(zeros[0], 0.0);
    EXPECT_FALSE(std::signbit(zeros[0]));
    EXPECT_TRUE(std::signbit(zeros[1]));
    const effect::DoublePair nan =
        effect::atanPair(effect::DoublePair{std::numeric_limits<double>::quiet_NaN(), 1.0});
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(static_cast<float>(nan[1]), static_cast<float>(std::atan(1.0)));
}
} // namespace
