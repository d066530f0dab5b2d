// The effects' shared helpers: the sweep ratio against semitonesToRatio.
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
} // namespace
