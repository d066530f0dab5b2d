// Tests of the host's 0..1 view of the ids that keep physical values.
#include "params/HostParamMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(HostParamMapping, EveryStepOfAPhysicalIdSurvivesTheRoundTrip)
{
    // Counts the ids that range() returns a range for. The check after the loop pins that count at
    // 42, so adding or dropping a physical id fails here even when every round trip passes.
    int32_t rangedIds = 0;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const ParamRange* r = HostParamMapping::range(id);
        if (r == nullptr) continue;
        ++rangedIds;
        // Whole-number ranges are walked one unit at a time and every other range in 64 equal
        // steps. Summed float steps can stop short of high, so the exact ends are checked
        // separately after the loop.
        const float step = r->wholeNumbers ? 1.0f : (r->high - r->low) / 64.0f;
        for (float v = r->low; v <= r->high; v += step)
        {
            const float host = HostParamMapping::toHost(id, v);
            ASSERT_GE(host, 0.0f) << id;
            ASSERT_LE(host, 1.0f) << id;
            ASSERT_NEAR(HostParamMapping::fromHost(id, host), v, 1e-4f) << "id " << id << " " << v;
        }
        EXPECT_EQ(HostParamMapping::fromHost(id, 0.0f), r->low) << id;
        EXPECT_EQ(HostParamMapping::fromHost(id, 1.0f), r->high) << id;
    }
    EXPECT_EQ(rangedIds, 42);
}

TEST(HostParamMapping, AnyInputStaysInsideTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        ParamId id;
        float in;
        float fromHost;
        float clamped;
    };
    // Each case gives an id, an input, the expected fromHost and the expected clampToRange. NaN
    // reads as the low end and each infinity as its own end. Ids -1 and 600 pass through both
    // calls unchanged. For id 0, fromHost turns 7 into 1 and -0.5 into 0, while clampToRange keeps
    // both.
    for (const Case& c :
         {Case{211, nan, -2.0f, -2.0f}, Case{211, inf, 2.0f, 2.0f}, Case{211, -inf, -2.0f, -2.0f},
          Case{274, 0.52f, 8.0f, 1.0f}, Case{282, 0.5f, 0.0f, 0.5f}, Case{0, nan, 0.0f, 0.0f},
          Case{0, 7.0f, 1.0f, 7.0f}, Case{0, -0.5f, 0.0f, -0.5f}, Case{-1, 0.3f, 0.3f, 0.3f},
          Case{600, 0.3f, 0.3f, 0.3f}})
    {
        EXPECT_EQ(HostParamMapping::fromHost(c.id, c.in), c.fromHost) << c.id << " " << c.in;
        EXPECT_EQ(HostParamMapping::clampToRange(c.id, c.in), c.clamped) << c.id << " " << c.in;
    }
    // A normalized id passes through; a physical one is scaled.
    EXPECT_EQ(HostParamMapping::toHost(5, 0.3f), 0.3f);
    EXPECT_EQ(HostParamMapping::toHost(5, nan), 0.0f);
    // The value 3 sits halfway along its range, and 99 lies above the range, so the host value
    // stops at 1.
    EXPECT_EQ(HostParamMapping::toHost(277, 3.0f), 0.5f);
    EXPECT_EQ(HostParamMapping::toHost(277, 99.0f), 1.0f);
}
