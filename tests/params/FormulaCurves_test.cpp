// Tests of the formula curves and the tempo ratio tables.
#include "params/FormulaCurves.h"
#include "params/ParamCurve.h"
#include "params/TempoRatio.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// NaN and infinities check which end of a range invalid input falls on.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

// The first six cases are the named steps; between them the text turns numeric with three
// decimals. An input of −3 or NaN gives the factor at 0, and 7 gives the factor at 1.
TEST(FormulaCurves, Feet)
{
    const struct
    {
        float x;
        float factor;
        const char* text;
    } cases[] = {
        {0.0f, 4.0f, "+2 oct"},     {0.2f, 3.0f, "+1 oct +5th"}, {0.4f, 2.0f, "+1 oct"},
        {0.6f, 1.5f, "+5th"},       {0.8f, 1.0f, "default"},     {1.0f, 0.5f, "-1 oct"},
        {0.5f, 1.75f, "0.750 oct"}, {0.9f, 0.75f, "-0.500 oct"}, {0.1f, 3.5f, "1.750 oct"},
        {-3.0f, 4.0f, "+2 oct"},    {kNan, 4.0f, "+2 oct"},      {7.0f, 0.5f, "-1 oct"},
    };
    for (const auto& c : cases)
    {
        // The buffer is passed together with its size.
        char text[32];
        EXPECT_FLOAT_EQ(FormulaCurves::feet(c.x, text, sizeof text), c.factor) << c.x;
        EXPECT_STREQ(text, c.text) << c.x;
    }
}

TEST(FormulaCurves, SemitoneRange)
{
    const struct
    {
        float x;
        float semitones;
        const char* text;
    } cases[] = {{1.0f, 48.0f, "4 octaves"},         {0.5f, 7.0f, "07 semitone"},
                 {0.9f, 19.0f, "19 semitone"},       {0.0f, 0.0f, "00 semitone"},
                 {12.0f / 14.0f, 12.0f, "1 octave"}, {13.0f / 14.0f, 24.0f, "2 octaves"},
                 {kNan, 0.0f, "00 semitone"}};
    for (const auto& c : cases)
    {
        char text[32];
        // Below 12 semitones the count is written with two digits; from 12 on, whole octaves are
        // named.
        EXPECT_EQ(FormulaCurves::semitoneRange(c.x, text, sizeof text), c.semitones) << c.x;
        EXPECT_STREQ(text, c.text) << c.x;
    }
}

TEST(FormulaCurves, TuningAndChorusSpeed)
{
    char text[32];
    // The ratio spans 0.5..2, and the text gives its offset in semitones, −12..12; NaN falls on
    // the low end.
    EXPECT_DOUBLE_EQ(FormulaCurves::tuningRatio(0.5f, text, sizeof text), 1.0);
    EXPECT_STREQ(text, "0.000");
    EXPECT_NEAR(FormulaCurves::tuningRatio(1.0f, text, sizeof text), 2.0, 1e-12);
    EXPECT_STREQ(text, "12.000");
    EXPECT_NEAR(FormulaCurves::tuningRatio(0.0f, text, sizeof text), 0.5, 1e-12);
    EXPECT_STREQ(text, "-12.000");
    EXPECT_NEAR(FormulaCurves::tuningRatio(kNan, text, sizeof text), 0.5, 1e-12);

    // The four pieces meet at their corners.
    const struct
    {
        float x;
        float hz;
    } cases[] = {{0.0f, 0.00625f},  {0.1f, 0.025f},     {0.2f, 0.1f},
                 {0.3f, 1.0f},      {0.5f, 6.4285717f}, {1.0f, 20.0f},
                 {-1.0f, 0.00625f}, {kInf, 20.0f},      {kNan, 0.00625f}};
    for (const auto& c : cases) EXPECT_NEAR(FormulaCurves::chorusSpeed(c.x), c.hz, 2e-6) << c.x;
}

TEST(FormulaCurves, RateCurvesRoundToWholeBeatsPerMinute)
{
    char text[32];
    // Judging by the texts, the first field selects BPM over Hz; the second holds button flags,
    // with 0x08 marking a drag.
    FormulaCurves::RateOptions bpm{true, 0};
    float x = 0.1f;
    // 0.1 gives 0.034 Hz = 2.04 BPM; not fine, it rounds to 2 BPM = 1/30 Hz and writes x back to
    // the normalized position of 2 BPM.
    EXPECT_NEAR(FormulaCurves::lfoRate(&x, false, bpm, text, sizeof text), 1.0f / 30.0f, 1e-7);
    EXPECT_STREQ(text, "2.000");
    EXPECT_NEAR(x, 0.0972222f, 1e-6); // written back: the normalized value of 2 BPM

    x = 0.1f;
    // With the fine flag set, 2.04 BPM stays unrounded and x is left as it was.
    EXPECT_FLOAT_EQ(FormulaCurves::lfoRate(&x, true, bpm, text, sizeof text), 0.034f);
    EXPECT_STREQ(text, "2.040");
    EXPECT_EQ(x, 0.1f);

    // While a mouse button drags, the value is not rounded either.
    FormulaCurves::RateOptions dragging{true, 0x08};
    EXPECT_FLOAT_EQ(FormulaCurves::lfoRate(&x, false, dragging, text, sizeof text), 0.034f);
    EXPECT_EQ(x, 0.1f);

    FormulaCurves::RateOptions hz{false, 0};
    const struct
    {
        float x;
        const char* text;
    } cases[] = {{0.1f, "0.034"}, {0.5f, "1.000"}, {0.75f, "10.0"}, {0.8f, "22.0"}, {1.0f, "100"}};
    for (const auto& c : cases)
    {
        float value = c.x;
        FormulaCurves::lfoRate(&value, false, hz, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.x;
        EXPECT_EQ(value, c.x);
    }
    x = 0.5f;
    EXPECT_EQ(FormulaCurves::clockRate(&x, false, hz, text, sizeof text), 6.0f);
    EXPECT_STREQ(text, "6.000");
    // The same 6 Hz reads 360 in BPM (6 × 60); it is already whole, so rounding leaves it alone.
    EXPECT_EQ(FormulaCurves::clockRate(&x, false, bpm, text, sizeof text), 6.0f);
    EXPECT_STREQ(text, "360.000");
}

TEST(TempoRatio, EndsCentreAndTexts)
{
    char text[32];
    // Negative results stand for division: −8 is shown as "Tempo/8", and the centre 0.5 is plain
    // tempo.
    EXPECT_EQ(TempoRatio::clock(1.0f, text, sizeof text), 8.0f);
    EXPECT_STREQ(text, "Tempo*8");
    EXPECT_EQ(TempoRatio::clock(0.5f, text, sizeof text), 1.0f);
    EXPECT_STREQ(text, "Tempo");
    EXPECT_EQ(TempoRatio::clock(0.0f, text, sizeof text), -8.0f);
    EXPECT_STREQ(text, "Tempo/8");

    EXPECT_EQ(TempoRatio::delay(1.0f, text, sizeof text), 8.0f);
    EXPECT_STREQ(text, "Tempo"); // the last entry's ratio, its suffix left out
    EXPECT_EQ(TempoRatio::delay(0.0f, text, sizeof text), -128.0f);
    EXPECT_STREQ(text, "Tempo/128");
    // The top end gives 8 shown as plain "Tempo", while 0.99 falls one entry lower, on 7.
    EXPECT_EQ(TempoRatio::delay(0.99f, text, sizeof text), 7.0f);
    EXPECT_STREQ(text, "Tempo*7");

    EXPECT_EQ(TempoRatio::lfo(1.0f, text, sizeof text), 9.0);
    EXPECT_STREQ(text, "Tempo");
    EXPECT_EQ(TempoRatio::lfo(0.99f, text, sizeof text), 8.0);
    EXPECT_STREQ(text, "Tempo*8");
    // lfo returns a double, so fractional ratios such as 4/3 at 22/37 come out exact.
    EXPECT_DOUBLE_EQ(TempoRatio::lfo(22.0f / 37.0f, text, sizeof text), 4.0 / 3.0);
    EXPECT_STREQ(text, "Tempo*4/3");
}

TEST(TempoRatio, InvalidValuesPickAnEnd)
{
    const struct
    {
        float x;
        float clock;
        float delay;
        double lfo;
    } cases[] = {{kNan, -8.0f, -128.0f, -128.0},  {-kInf, -8.0f, -128.0f, -128.0},
                 {-2.0f, -8.0f, -128.0f, -128.0}, {3.0f, 8.0f, 8.0f, 9.0},
                 {kInf, 8.0f, 8.0f, 9.0},         {1e30f, 8.0f, 8.0f, 9.0}};
    for (const auto& c : cases)
    {
        // Without a text buffer, NaN, −infinity and negative values give the low end, and values
        // above 1 give the high end.
        EXPECT_EQ(TempoRatio::clock(c.x), c.clock) << c.x;
        EXPECT_EQ(TempoRatio::delay(c.x), c.delay) << c.x;
        EXPECT_EQ(TempoRatio::lfo(c.x), c.lfo) << c.x;
    }
}

TEST(FormulaCurves, MappingsAllocateNothing)
{
    // The engine update calls the mappings on the audio thread.
    char text[64];
    double sum = 0.0;
    // Every allocation counted from here on must be zero.
    AllocationCounter count;
    // 65 steps cover 0..1 inclusive, in steps of 1/64.
    for (int32_t step = 0; step <= 64; ++step)
    {
        float x = static_cast<float>(step) / 64.0f;
        for (int32_t c = 0; c < ParamCurve::kCurveCount; ++c)
        {
            const ParamCurve& curve = ParamCurve::of(static_cast<ParamCurveId>(c));
            sum += curve.toNormalized(curve.map(x));
        }
        sum += FormulaCurves::chorusSpeed(x) + FormulaCurves::feet(x, text, sizeof text) +
               FormulaCurves::semitoneRange(x, text, sizeof text) +
               FormulaCurves::tuningRatio(x, text, sizeof text);
        sum += TempoRatio::clock(x, text, sizeof text) + TempoRatio::delay(x, text, sizeof text) +
               TempoRatio::lfo(x, text, sizeof text);
        sum += FormulaCurves::lfoRate(&x, false, {true, 0}, text, sizeof text);
        // A null buffer with length 0 is passed, and the call must still return its value.
        sum += FormulaCurves::clockRate(&x, false, {true, 0}, nullptr, 0);
    }
    EXPECT_EQ(count.allocations(), 0);
    // A positive sum shows the results were used.
    EXPECT_GT(sum, 0.0);
}
