#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/effects/CEffectLfo.h"

namespace
{
TEST(EffectLfo, OneHertzCompletesOneCyclePerSecond)
{
    CEffectLfo lfo;
    ASSERT_EQ(lfo.init(48000.0f, 1, nullptr, 0, 0.3f), 0);
    EXPECT_EQ(lfo.getTableLength(), 8192);
    lfo.setRate(1.0f);
    double previous = lfo.tick();
    EXPECT_FLOAT_EQ(lfo.mainPhase(), 8192.0f / 48000.0f);
    // Upward zero crossings of the sine over 10 s.
    int crossings = 0;
    for (int n = 1; n < 480000; ++n)
    {
        const double v = lfo.tick();
        if (previous < 0.0 && v >= 0.0) ++crossings;
        previous = v;
    }
    EXPECT_EQ(crossings, 10);
}

// A block run with the LFO's state in locals gives the values of the LFO's own calls, through
// the wraps of the phase, and leaves the LFO where those calls leave it.
TEST(EffectLfo, RunTicksLikeTheLfo)
{
    for (float rate : {0.37f, 5.0f, 3000.0f, 60000.0f})
    {
        CEffectLfo own;
        CEffectLfo run;
        for (CEffectLfo* l : {&own, &run})
        {
            ASSERT_EQ(l->init(44100.0f, 1, nullptr, 0, 0.3f), 0);
            l->setRate(rate);
        }
        int32_t mismatches = 0;
        for (int32_t b = 0; b < 200; ++b)
        {
            CEffectLfo::Run r(run);
            for (int32_t i = 0; i < 44; ++i)
            {
                mismatches += r.tick() != own.tick();
            }
            r.finish();
            mismatches += run.mainPhase() != own.mainPhase();
        }
        EXPECT_EQ(mismatches, 0) << rate << " Hz";
        EXPECT_EQ(run.tick(), own.tick()) << rate << " Hz";
    }
}

TEST(EffectLfo, StepsPerTickScaleTheAdvance)
{
    CEffectLfo lfo;
    lfo.init(48000.0f, 16, nullptr, 0, 0.3f);
    lfo.setRate(1.0f);
    lfo.tick();
    EXPECT_NEAR(lfo.mainPhase(), 8192.0 * 16.0 / 48000.0, 1e-3);
}

TEST(EffectLfo, OffsetsRateFloorAndSharedTables)
{
    CEffectLfo lfo;
    lfo.init(48000.0f, 1, nullptr, 0, 0.3f);
    EXPECT_EQ(lfo.offsetA(), 2048);
    lfo.setPhaseOffsetA(1.0f);
    EXPECT_EQ(lfo.offsetA(), 4096);
    lfo.setPhaseOffsetB(0.5f);
    EXPECT_EQ(lfo.offsetB(), 2048);
    // At phase 0, head A reads point -4096 (= 4096): sin(pi) = 0; head B point 6144: -1.
    EXPECT_NEAR(lfo.readAtOffsetA(), 0.0f, 1e-6f);
    EXPECT_EQ(lfo.readAtOffsetB(), -1.0f);

    lfo.setRate(0.0f);
    EXPECT_EQ(lfo.rate(), 1e-6f);
    lfo.setRate(NAN);
    EXPECT_EQ(lfo.rate(), 1e-6f);

    CEffectLfo sharer;
    sharer.init(48000.0f, 1, lfo.getTable(), lfo.getTableLength(), 0.4f);
    EXPECT_EQ(sharer.getTable(), lfo.getTable());
    sharer.free(); // must not delete the owner's table
    EXPECT_EQ(lfo.getTable()[2048], 1.0);
}

// The 8192-point sine of LFOs given no table is built once for the process: every instance
// reads the same one and holds none of its own; another length still gets a table of its own.
TEST(EffectLfo, DefaultSineIsOneTableForTheProcess)
{
    auto first = std::make_unique<CEffectLfo>();
    CEffectLfo second;
    ASSERT_EQ(first->init(44100.0f, 1, nullptr, 0, 0.2f), 0);
    ASSERT_EQ(second.init(96000.0f, 1, nullptr, 8192, 0.1f), 0);
    EXPECT_EQ(first->getTable(), second.getTable());
    EXPECT_EQ(first->memoryBytes(), 0);
    const double* table = second.getTable();
    for (int32_t j : {0, 1, 1000, 2048, 6144, 8191})
        EXPECT_EQ(table[j], std::sin(2.0 * 3.141592653589793 * j / 8192)) << j;
    EXPECT_EQ(table[8192], table[0]);
    first.reset(); // an instance going leaves the table to the others
    EXPECT_EQ(second.getTable()[2048], 1.0);

    CEffectLfo other;
    ASSERT_EQ(other.init(44100.0f, 1, nullptr, 1024, 0.3f), 0);
    EXPECT_NE(other.getTable(), table);
    EXPECT_EQ(other.memoryBytes(), 1025 * 8);
    EXPECT_EQ(other.getTable()[256], 1.0);
}

TEST(EffectLfo, RandomTriangleStaysInRangeAndWandersAroundTheRate)
{
    CEffectLfo lfo;
    lfo.init(44100.0f, 1, nullptr, 0, 0.37f);
    lfo.setRate(2.0f);
    const double phaseBefore = lfo.mainPhase();
    double previous = lfo.tickRandomTriangle();
    double lo = previous, hi = previous;
    int crossings = 0;
    const int samples = 44100 * 100;
    for (int n = 1; n < samples; ++n)
    {
        const double v = lfo.tickRandomTriangle();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (previous < 0.0 && v >= 0.0) ++crossings;
        previous = v;
    }
    EXPECT_GE(lo, -1.01);
    EXPECT_LE(hi, 1.01);
    EXPECT_LT(lo, -0.95);
    EXPECT_GT(hi, 0.95);
    // 100 s at a rate drifting within 0.5..1.5 x 2 Hz.
    EXPECT_GE(crossings, 100);
    EXPECT_LE(crossings, 300);
    EXPECT_EQ(lfo.mainPhase(), phaseBefore) << "the triangle never moves the main phase";
}

TEST(EffectLfo, ExtremeRatesKeepThePhaseInTheTable)
{
    CEffectLfo lfo;
    lfo.init(44100.0f, 1, nullptr, 0, 0.3f);
    lfo.setRate(1e12f);
    for (int n = 0; n < 1000; ++n)
    {
        const double v = lfo.tick();
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_GT(lfo.mainPhase(), -1.0f);
        ASSERT_LE(lfo.mainPhase(), 8191.0f);
    }
}
} // namespace
