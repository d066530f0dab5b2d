#include <gtest/gtest.h>

#include <cmath>

#include "dsp/voice/OscillatorStepTables.h"
#include "tools/oscillator_steps/StepTableProperties.h"

namespace
{
TEST(OscillatorStepTables, RateClassesAndTheirConstants)
{
    EXPECT_EQ(oscillatorRateClass(22050.0), 1);
    EXPECT_EQ(oscillatorRateClass(44100.0), 1);
    EXPECT_EQ(oscillatorRateClass(44100.5), 2);
    EXPECT_EQ(oscillatorRateClass(48000.0), 2);
    EXPECT_EQ(oscillatorRateClass(48000.5), 3);
    EXPECT_EQ(oscillatorRateClass(192000.0), 3);
    struct Expected
    {
        int32_t p, l, z, d;
    };
    const Expected expected[3] = {
        {512, 22028, 8192, 11}, {1024, 45056, 16384, 12}, {2048, 81920, 16384, 24}};
    for (int32_t c = 1; c <= 3; ++c)
    {
        const OscillatorStepClass& k = oscillatorStepClass(c);
        EXPECT_EQ(k.rateClass, c);
        EXPECT_EQ(k.phases, expected[c - 1].p);
        EXPECT_EQ(k.length, expected[c - 1].l);
        EXPECT_EQ(k.zeroIndex, expected[c - 1].z);
        EXPECT_EQ(k.eventDelay, expected[c - 1].d);
        // The corrections of an offset up to +-3P stay inside 1 .. L - 1 (D - 1 samples back
        // from the event, forward from D).
        EXPECT_LT(k.zeroIndex + 3 * k.phases + (k.eventDelay - 1) * k.phases, k.length);
        EXPECT_GT(k.zeroIndex - 3 * k.phases + k.eventDelay * k.phases, 0);
    }
}

// The committed tables have the stated telling values and shape (the generator's report measures
// the same properties).
TEST(OscillatorStepTables, StoredTablesHaveTheStatedShape)
{
    for (const StepClassTargets& c : stepClassTargets())
    {
        const OscillatorStepClass& k = oscillatorStepClass(c.rateClass);
        ASSERT_EQ(k.length, c.length);
        const StepTableShape s = measureStepTables(c, k.step, k.softStep, k.ramp);
        const double entry = 1.0 / c.phases;
        SCOPED_TRACE(c.rateClass);
        EXPECT_LE(s.worstRowError, 1e-6);
        EXPECT_TRUE(s.endsExact);
        EXPECT_NEAR(s.stepCrossing, c.stepCrossing, 0.005 + entry);
        EXPECT_NEAR(s.stepPeak, c.stepPeak, 5e-5);
        EXPECT_NEAR(s.stepPeakAt, c.stepPeakAt, 0.02);
        EXPECT_NEAR(s.stepDip, c.stepDip, 5e-5);
        EXPECT_NEAR(s.stepSettle, c.stepSettle, 0.05);
        EXPECT_NEAR(s.softCrossing, c.softCrossing, 0.005 + entry);
        EXPECT_LE(s.softMaximum, kSoftStepMaximum);
        EXPECT_GE(s.rampMinimum, kRampFloor);
        EXPECT_LE(s.rampLinearity, kRampLinearity);
    }
}

// The tap-major copy holds every entry of every table of every class where a correction looks
// for it (row p, entry j: table entry p + jP), and past the table's end the steps' final 1 and
// the ramp's 0, so that a correction over a whole row adds nothing there. Every table starts at
// 0 (a whole row from entry 0 adds nothing before its start either) and the rows are whole cache
// lines, each starting on one.
TEST(OscillatorStepTables, TapMajorRowsHoldEveryEntry)
{
    for (int32_t c = 1; c <= 3; ++c)
    {
        const OscillatorStepClass& k = oscillatorStepClass(c);
        const OscillatorStepRows& r = oscillatorStepRows(c);
        ASSERT_GE(r.stride, (k.length + k.phases - 1) / k.phases) << c;
        EXPECT_EQ(&r, &oscillatorStepRows(c)); // made once
        int32_t mismatches = 0;
        for (int32_t p = 0; p < k.phases; ++p)
            for (int32_t j = 0; j < r.stride; ++j)
            {
                const int32_t t = p + j * k.phases;
                const int32_t at = p * r.stride + j;
                const bool inside = t < k.length;
                mismatches += r.step[at] != (inside ? k.step[t] : 1.0f);
                mismatches += r.softStep[at] != (inside ? k.softStep[t] : 1.0f);
                mismatches += r.ramp[at] != (inside ? k.ramp[t] : 0.0f);
            }
        EXPECT_EQ(mismatches, 0) << c;
        EXPECT_EQ(r.stride % 16, 0) << c;
        for (const float* rows : {r.step, r.softStep, r.ramp})
            EXPECT_EQ(reinterpret_cast<uintptr_t>(rows) % 64, 0u) << c;
        EXPECT_EQ(k.step[0], 0.0f) << c;
        EXPECT_EQ(k.softStep[0], 0.0f) << c;
        EXPECT_EQ(k.ramp[0], 0.0f) << c;
    }
}
} // namespace
