#include <gtest/gtest.h>

#include <cmath>

#include "dsp/voice/FilterDesignTables.h"
#include "tools/lowpass2_grid/LowPass2Properties.h"

namespace
{
FilterDesignLookup lookupAt(float frequency, float q, float gain, float rate = 44100.0f)
{
    FilterDesignLookup l;
    l.appliedFrequency = frequency;
    l.appliedQ = q;
    l.appliedGain = gain;
    l.sampleRate = rate;
    l.rateRatio = rate / 44100.0f;
    l.tableMatching = 1;
    return l;
}

TEST(LowPassGrid, KeepsTheTellingRowsAndTheRanges)
{
    const auto violations = lowpass2::checkGrid(kLowPass2Grid);
    for (const auto& v : violations) ADD_FAILURE() << v;
    const DesignGrid& g = FilterDesignTables::lowPass2();
    for (int c = 0; c < 360; ++c)
    {
        ASSERT_EQ(g.kind[c], 7);
        ASSERT_EQ(g.sincCentre[c], 0.5f);
    }
}

TEST(LowPassGrid, EveryCellFollowsTheAnalogLowPass)
{
    // The realised shelf of each cell against the analog low-pass of its axis point, 20 Hz to
    // 20 kHz at 44.1 kHz, wherever the analog curve lies above -40 dB.
    const auto freqs = lowpass2::fitFrequencies(120);
    for (int i = 0; i < lowpass2::kF; ++i)
        for (int j = 0; j < lowpass2::kQ; ++j)
        {
            const float f = FilterDesignTables::kLowPassAxis[i];
            const float q = FilterDesignTables::kLowPass2QAxis[j];
            const auto d = lowpass2::deviation(lowpass2::cellSection(kLowPass2Grid, i, j), 44100.0,
                                               f, q, -40.0, freqs);
            // Everywhere within 4.5 dB (the worst cells are the fixed 20 kHz row at high Q);
            // within 0.75 dB for the cutoffs and resonances a line filter mostly plays.
            const bool common = f >= 100.0f && f <= 16000.0f && q >= 0.05f && q <= 2.0f;
            EXPECT_LE(d.maxAboveFloor, common ? 0.75 : 4.5) << f << " Hz, Q " << q;
        }
}

TEST(DesignLookup, BelowTheAxisOrWithoutMatchingTheAppliedValuesStand)
{
    for (int matching : {0, 1})
    {
        auto l = lookupAt(matching ? 19.0f : 1000.0f, 0.9f, 3.0f);
        l.tableMatching = matching;
        l.correctionLength = 33;
        l.lookupHighPass();
        EXPECT_EQ(l.correctionLength, 0);
        EXPECT_EQ(l.main.kind, 2);
        EXPECT_EQ(l.reference.kind, 2);
        EXPECT_EQ(l.main.frequency, l.appliedFrequency);
        EXPECT_EQ(l.main.q2, 0.9f);
        EXPECT_EQ(l.sectionEnable, 1);
    }
    // At 48 kHz the first point is 20 x 48000 / 44100 = 21.77 Hz.
    auto l = lookupAt(21.0f, 0.7f, 0.0f, 48000.0f);
    l.lookupShelf(12);
    EXPECT_EQ(l.correctionLength, 0);
}

TEST(DesignLookup, HighPassGridCases)
{
    struct Case
    {
        float f;
        int index, length, sinc, kind, enable;
        float fraction, centre, flat;
    };
    const Case cases[] = {
        {1000.0f, 6, 2, 81, 2, 1, 0.0f, 0.474f, 0.0f},    // on a point
        {5500.0f, 10, 10, 81, 2, 1, 0.5f, 0.5285f, 0.5f}, // between kinds 2 and 1
        {6000.0f, 11, 10, 81, 1, 0, 0.0f, 0.532f, 0.5f},  // kind 1: main section off
        {2500.0f, 7, 5, 81, 2, 1, 0.5f, 0.487f, 0.125f},  // length 5 both sides
        {10000.0f, 15, 10, 81, 1, 0, 0.0f, 0.556f, 0.5f}, // last point
        {400.0f, 4, 0, 101, 2, 1, 0.5f, 0.5f, 0.0f},      // stored length 0: no grid run
    };
    for (const Case& c : cases)
    {
        auto l = lookupAt(c.f, 0.7f, 4.0f);
        l.sincLength = 101;
        l.sincCentre = 0.5f;
        l.windowFlat = 0.0f;
        l.lookupHighPass();
        EXPECT_EQ(l.frequencyIndex, c.index) << c.f;
        EXPECT_NEAR(l.frequencyFraction, c.fraction, 1e-6) << c.f;
        EXPECT_EQ(l.correctionLength, c.length) << c.f;
        EXPECT_EQ(l.sincLength, c.sinc) << c.f;
        EXPECT_EQ(l.main.kind, c.kind) << c.f;
        EXPECT_EQ(l.sectionEnable, c.enable) << c.f;
        EXPECT_NEAR(l.sincCentre, c.centre, 1e-6) << c.f;
        EXPECT_NEAR(l.windowFlat, c.flat, 1e-6) << c.f;
        // No parameter tables: applied frequency and Q, 0 dB where the section runs.
        EXPECT_EQ(l.main.frequency, c.f);
        if (c.length > 0 && c.enable)
        {
            EXPECT_EQ(l.main.gain, 0.0f) << c.f;
        }
    }
    // Lengths 2 and 5 at fraction 0.5: 3.5 is rounded up to 4.
    auto l = lookupAt(1500.0f, 0.7f, 0.0f);
    l.lookupHighPass();
    EXPECT_EQ(l.correctionLength, 4);
}

TEST(DesignLookup, LowPassGridsAtPointsTopAndBelowTheQAxis)
{
    auto top = lookupAt(20000.0f, 0.7f, 0.0f);
    top.lookupLowPass1();
    EXPECT_EQ(top.frequencyIndex, 23);
    EXPECT_EQ(top.main.frequency, 15000.0f);
    EXPECT_EQ(top.main.gain, -3.2f);
    EXPECT_EQ(top.main.q2, 0.41f);
    EXPECT_EQ(top.main.q, 0.4f);
    EXPECT_EQ(top.main.kind, 7);
    EXPECT_EQ(top.correctionLength, 0);

    auto low = lookupAt(1000.0f, 0.01f, 0.0f);
    low.lookupLowPass2();
    EXPECT_EQ(low.main.frequency, 80.0f);
    EXPECT_EQ(low.main.q, 0.16f);
    EXPECT_EQ(low.main.gain, -68.0f);
    EXPECT_EQ(low.main.kind, 7);
    EXPECT_EQ(low.reference.kind, 5);

    // Missing frequency and Q cells take the applied values.
    auto mid = lookupAt(1000.0f, 0.7f, 0.0f);
    mid.lookupLowPass2();
    EXPECT_EQ(mid.main.frequency, 1000.0f);
    EXPECT_EQ(mid.main.q, 0.7f);
    EXPECT_EQ(mid.main.gain, -54.0f);

    // Below the first Q point the fraction goes negative and extrapolates.
    auto below = lookupAt(1000.0f, 0.005f, 0.0f);
    below.lookupLowPass2();
    EXPECT_EQ(below.qIndex, 0);
    EXPECT_NEAR(below.qFraction, -0.125f, 1e-6);
    EXPECT_NEAR(below.main.gain, -68.0f - 0.125f * (-56.0f + 68.0f), 1e-4);

    // At 48 kHz the frequency axis is scaled: 1000 Hz lies inside the 500 - 1000 cell.
    auto scaled = lookupAt(1000.0f, 0.7f, 0.0f, 48000.0f);
    scaled.lookupLowPass2();
    EXPECT_EQ(scaled.frequencyIndex, 3);
    const float r = 48000.0f / 44100.0f;
    EXPECT_NEAR(scaled.frequencyFraction, (1000.0f - 500.0f * r) / (500.0f * r), 1e-5);
}

TEST(DesignLookup, GainPositions)
{
    struct Case
    {
        float gain;
        int shelfK;
        float shelfF;
        int bellK;
        float bellF;
    };
    const Case cases[] = {
        {0.0f, 15, 0.0f, 15, 0.0f},           {1.0f, 15, 0.5f, 15, 0.5f},
        {-1.0f, 14, 0.5f, 14, 0.5f},          {6.0f, 18, 0.0f, 18, 0.0f},
        {-6.0f, 12, 0.0f, 12, 0.0f},          {30.0f, 30, 0.0f, 30, 0.0f},
        {-30.0f, 0, 0.0f, 0, 0.0f},           {40.0f, 30, 0.0f, 30, 0.0f},
        {-40.0f, 0, 0.0f, 0, 0.0f},           {1.999f, 16, -0.0005f, 15, 0.9995f},
        {-2.001f, 14, -0.0005f, 13, 0.9995f}, {1.9999f, 16, -0.00005f, 16, -0.00005f},
        {-30.5f, 0, 0.0f, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        int32_t k;
        float f;
        FilterDesignLookup::shelfGainPosition(c.gain, k, f);
        EXPECT_EQ(k, c.shelfK) << c.gain;
        EXPECT_NEAR(f, c.shelfF, 2e-6) << c.gain;
        FilterDesignLookup::bellGainPosition(c.gain, k, f);
        EXPECT_EQ(k, c.bellK) << c.gain;
        EXPECT_NEAR(f, c.bellF, 2e-6) << c.gain;
    }
    // Not a number lands on the 0 dB cell.
    int32_t k;
    float f;
    FilterDesignLookup::shelfGainPosition(std::nanf(""), k, f);
    EXPECT_EQ(k, 15);
    FilterDesignLookup::bellGainPosition(std::nanf(""), k, f);
    EXPECT_EQ(k, 15);
}

TEST(DesignLookup, LowShelfReadsTheOtherSideAndIsDesignedWithItsOwnGain)
{
    auto l = lookupAt(1000.0f, 0.7f, 6.0f);
    l.lookupShelf(13);
    EXPECT_EQ(l.gainIndex, 12);
    EXPECT_EQ(l.gainFraction, 0.0f);
    EXPECT_EQ(l.appliedGain, 6.0f);
    EXPECT_EQ(l.main.gain, 6.0f);
    EXPECT_EQ(l.reference.gain, 6.0f);
    EXPECT_EQ(l.reference.kind, 8);
    EXPECT_TRUE(l.main.kind == 8 || l.main.kind == 1);
    // Below the axis the gain gets its sign back too.
    auto below = lookupAt(10.0f, 0.7f, 6.0f);
    below.lookupShelf(13);
    EXPECT_EQ(below.appliedGain, 6.0f);
    EXPECT_EQ(below.main.kind, 8);
}

// The bell top rows as stored: per gain point the gain, frequency and Q of both sets, and the
// sinc centre, correction length and output gain, the same in the copy of every sample rate.
TEST(FilterDesignTables, BellTopRowsHoldTheirValues)
{
    struct Row
    {
        float axis, gain, frequency, q, centre;
        int32_t length;
        float outputGain;
    };
    const Row rows[] = {
        {-15, -40, 25000, 5, 0.4442f, 44, 1.0033f}, {-10, -38, 30000, 8, 0.3862f, 44, 1.0089f},
        {-5, -31, 30000, 10, 0.395f, 44, 1.017f},   {-2, -23, 25000, 12, 0.4469f, 44, 1.0177f},
        {-0.01f, 0, 30000, 10, 0.5f, 44, 1},        {0, 0, 50000, 0.35f, 0.5f, 24, 1},
        {2, 10, 50000, 0.35f, 0.5511f, 24, 1},      {5, 15, 45000, 0.35f, 0.5572f, 24, 1},
        {10, 20, 40000, 0.38f, 0.5554f, 24, 1},     {15, 30, 30000, 0.875f, 0.5551f, 24, 1},
    };
    using T = FilterDesignTables;
    ASSERT_EQ(T::kBellTopPoints, 10);
    const BellTopRows& stored = T::bellTopRows();
    for (int32_t k = 0; k < T::kBellTopPoints; ++k)
    {
        const Row& r = rows[k];
        SCOPED_TRACE(r.axis);
        EXPECT_EQ(stored.gainAxis[k], r.axis);
        EXPECT_EQ(stored.gain[k], r.gain);
        EXPECT_EQ(stored.frequency[k], r.frequency);
        EXPECT_EQ(stored.q[k], r.q);
        for (int32_t copy = 0; copy < 4; ++copy)
        {
            EXPECT_EQ(stored.sincCentre[copy][k], r.centre) << copy;
            EXPECT_EQ(stored.correctionLength[copy][k], r.length) << copy;
            EXPECT_EQ(stored.outputGain[copy][k], r.outputGain) << copy;
        }
    }
}

TEST(DesignLookup, BellTopRows)
{
    auto on = lookupAt(21000.0f, 1.0f, 5.0f);
    on.lookupBell(14);
    EXPECT_EQ(on.sectionEnable, 0);
    EXPECT_EQ(on.correctionLength, 24);
    EXPECT_EQ(on.sincLength, 301);
    EXPECT_EQ(on.windowFlat, 0.8f);
    EXPECT_EQ(on.sincCentre, 0.5572f);
    EXPECT_EQ(on.main.frequency, 45000.0f);
    EXPECT_EQ(on.main.gain, 15.0f);
    EXPECT_EQ(on.main.q, 0.35f);
    EXPECT_EQ(on.main.kind, 10);
    EXPECT_EQ(on.reference.kind, 10);

    // Halfway between -2 and -0.01 dB: the length 44 is truncated, the output gain interpolated.
    auto mid = lookupAt(21000.0f, 1.0f, -1.005f);
    mid.lookupBell(14);
    EXPECT_EQ(mid.correctionLength, 44);
    EXPECT_NEAR(mid.designedOutputGain, 0.5f * (1.0177f + 1.0f), 1e-5);
    EXPECT_NEAR(mid.main.gain, -11.5f, 1e-4);

    // At and above 15 dB the last row; below -15 dB the first row (no extrapolation).
    auto high = lookupAt(30000.0f, 1.0f, 40.0f, 48000.0f);
    high.lookupBell(14);
    EXPECT_EQ(high.main.gain, 30.0f);
    EXPECT_EQ(high.main.q, 0.875f);
    auto deep = lookupAt(21000.0f, 1.0f, -30.0f);
    deep.lookupBell(14);
    EXPECT_EQ(deep.main.q, 5.0f);
    EXPECT_EQ(deep.main.gain, -40.0f);

    // Without table matching the doubled bell designs its sections with Q / 4 and G / 2.
    auto doubled = lookupAt(21000.0f, 2.0f, 5.0f);
    doubled.tableMatching = 0;
    doubled.lookupBell(19);
    EXPECT_EQ(doubled.main.q, 0.5f);
    EXPECT_EQ(doubled.main.gain, 2.5f);
    EXPECT_EQ(doubled.main.kind, 12);
    EXPECT_EQ(doubled.designedOutputGain, 1.0f);
}

// The doubled bell is two sections of Q / 4 and G / 2: it reads the grid and the top rows where
// the single bell of those values does, and gets the applied values back afterwards.
TEST(DesignLookup, DoubledBellReadsTheGridAtOneSectionsValues)
{
    struct Case
    {
        float f, q, g;
    };
    for (const Case& c : {Case{5000.0f, 2.0f, 12.0f}, Case{19500.0f, 1.3f, -21.0f},
                          Case{150.0f, 28.0f, 60.0f}, Case{21000.0f, 2.0f, 10.0f}})
    {
        auto single = lookupAt(c.f, c.q * 0.25f, c.g * 0.5f);
        single.lookupBell(14);
        auto doubled = lookupAt(c.f, c.q, c.g);
        doubled.lookupBell(19);
        EXPECT_EQ(doubled.appliedQ, c.q);
        EXPECT_EQ(doubled.appliedGain, c.g);
        EXPECT_EQ(doubled.qIndex, single.qIndex) << c.f;
        EXPECT_EQ(doubled.qFraction, single.qFraction) << c.f;
        EXPECT_EQ(doubled.gainIndex, single.gainIndex) << c.f;
        EXPECT_EQ(doubled.gainFraction, single.gainFraction) << c.f;
        EXPECT_EQ(doubled.correctionLength, single.correctionLength) << c.f;
        EXPECT_EQ(doubled.main.q, single.main.q) << c.f;
        EXPECT_EQ(doubled.main.gain, single.main.gain) << c.f;
        EXPECT_EQ(doubled.main.kind, single.main.kind) << c.f;
        EXPECT_EQ(doubled.reference.gain, single.reference.gain) << c.f;
    }
}

TEST(DesignLookup, RowLookupIsUnscaledAndStaysInsideItsAxes)
{
    // 1000 Hz: scale 0.6 (row 1); +12 dB -> 7.2 dB, between the 6 and 12 dB columns.
    auto l = lookupAt(1000.0f, 0.7f, 12.0f, 96000.0f);
    l.lookupRows(1);
    EXPECT_NEAR(l.main.gain, 0.8f * 12.0f + 0.2f * 18.0f, 1e-4);
    EXPECT_NEAR(l.main.frequency, 0.8f * 12000.0f + 0.2f * 10000.0f, 1e-2);
    EXPECT_EQ(l.main.kind, 7);
    EXPECT_EQ(l.correctionLength, 0);
    // Far above both axes: the last values, no read past the ends.
    auto top = lookupAt(40000.0f, 0.7f, 60.0f);
    top.lookupRows(1);
    EXPECT_EQ(top.main.gain, 29.0f);
    EXPECT_EQ(top.main.q, 0.26f);
    auto bottom = lookupAt(5.0f, 0.7f, -60.0f);
    bottom.lookupRows(0);
    EXPECT_EQ(bottom.main.gain, -8.0f);
    EXPECT_EQ(bottom.main.frequency, 30.0f);
    EXPECT_EQ(bottom.main.kind, 9);
}
} // namespace
