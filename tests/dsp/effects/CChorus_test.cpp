#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CChorus.h"
#include "support/OfflineRender.h"
#include "tests/dsp/effects/EffectTestSupport.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

class ChorusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(chorus.init(kRate, kBlock), 0);
        // What the engine's chorus setter passes.
        chorus.setParameters(3.2f, 1.0f, 12, 0, 1.0f);
        chorus.setSpeed(0.5f);
    }

    // Runs `blocks` blocks of the given input (repeated when shorter) in place; answers the
    // output.
    fxtest::Stereo run(int blocks, const std::vector<float>& left, const std::vector<float>& right)
    {
        fxtest::Stereo out(static_cast<std::size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            float l[kBlock];
            float r[kBlock];
            for (int i = 0; i < kBlock; ++i)
            {
                const std::size_t n = (static_cast<std::size_t>(b) * kBlock + i) % left.size();
                l[i] = left[n];
                r[i] = right[n];
            }
            chorus.process(l, r, l, r, nullptr, nullptr, kBlock);
            std::copy(l, l + kBlock, out.left.begin() + b * kBlock);
            std::copy(r, r + kBlock, out.right.begin() + b * kBlock);
        }
        return out;
    }

    CChorus chorus;
};

TEST_F(ChorusTest, AmountZeroBecomesAnExactIdentity)
{
    chorus.setParameters(3.2f, 0.0f, 12, 0, 1.0f);
    const auto left = fxtest::noise(4096, 1);
    const auto right = fxtest::noise(4096, 2);
    // The depth glides over 100 ms and is set to 0 at the end of the first block in which it
    // lies below 1e-37: after about 85 time constants, some 8540 blocks at 44.1 kHz.
    int blocks = 0;
    while (chorus.depth() != 0.0f && blocks < 20000)
    {
        run(1, left, right);
        ++blocks;
    }
    EXPECT_NEAR(blocks, 8540, 30);

    float l[kBlock];
    float r[kBlock];
    std::copy(left.begin(), left.begin() + kBlock, l);
    std::copy(right.begin(), right.begin() + kBlock, r);
    for (int b = 0; b < 20; ++b)
    {
        float outL[kBlock];
        float outR[kBlock];
        chorus.process(l, r, outL, outR, nullptr, nullptr, kBlock);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(outL[i], l[i]);
            ASSERT_EQ(outR[i], r[i]);
        }
    }
}

TEST_F(ChorusTest, MonoInputComesOutWide)
{
    const auto mono = fxtest::noise(44100, 3);
    const auto out = run(1000, mono, mono);
    ASSERT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    std::vector<float> difference(out.left.size());
    for (std::size_t i = 0; i < difference.size(); ++i) difference[i] = out.left[i] - out.right[i];
    EXPECT_GT(offline::rms(difference, 4410), 0.1 * offline::rms(mono));
    EXPECT_LT(offline::peakAbs(out.left), 4.0 * offline::peakAbs(mono));
}

TEST_F(ChorusTest, ImpulseComesBackUprightFromBothTaps)
{
    // Nearly frozen LFOs: the taps sit at about 2.1 and 4.2 ms.
    chorus.setSpeed(0.01f);
    const std::vector<float> silence(kBlock, 0.0f);
    run(1000, silence, silence);
    const float tap = chorus.tapDelay();
    ASSERT_NEAR(tap, 2.1f, 0.1f);

    std::vector<float> impulse(400 * kBlock, 0.0f);
    impulse[0] = 1.0f;
    const auto out = run(20, impulse, impulse);
    // Wet part = out - in. Nothing arrives before the first tap.
    const int first = static_cast<int>(tap * kRate / 1000.0f);
    for (int i = 1; i < first - 3; ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
    // The inverted delay reads are subtracted, so each tap returns with positive sign.
    auto peakAround = [&](int centre)
    {
        int best = centre;
        for (int i = centre - 6; i <= centre + 6; ++i)
            if (std::fabs(out.left[i]) > std::fabs(out.left[best])) best = i;
        return best;
    };
    const int p1 = peakAround(first);
    const int p2 = peakAround(2 * first);
    EXPECT_GT(out.left[p1], 0.05f);
    EXPECT_GT(out.left[p2], 0.05f);
    EXPECT_GT(out.right[p1], 0.05f);
}

TEST_F(ChorusTest, TapDelayStaysInItsRange)
{
    chorus.setSpeed(5.0f);
    const auto mono = fxtest::noise(4096, 4);
    run(1000, mono, mono); // the 5 ms start glides into range
    float lo = 1e9f;
    float hi = 0.0f;
    for (int b = 0; b < 4000; ++b)
    {
        run(1, mono, mono);
        lo = std::min(lo, chorus.tapDelay());
        hi = std::max(hi, chorus.tapDelay());
    }
    EXPECT_GE(lo, 1.24f);
    EXPECT_LE(hi, 3.54f);
    EXPECT_GT(hi - lo, 1.0f);
}

TEST_F(ChorusTest, SpeedAndRateModulation)
{
    const std::vector<float> silence(kBlock, 0.0f);
    chorus.setSpeed(2.0f);
    run(1, silence, silence);
    EXPECT_EQ(chorus.lfoRateA(), 2.0f);
    EXPECT_FLOAT_EQ(chorus.lfoRateB(), 0.22f);

    fxtest::Source source(kRatePerBlock);
    chorus.setSpeed(0.5f);
    ASSERT_EQ(chorus.connect(0, source.output(), 7, 0, 1), 0);
    chorus.setAmount(7, 0, 1.0f);
    struct Case
    {
        float semitones;
        float rateA;
    };
    const Case cases[] = {
        {12.0f, 0.5f * 1.99999999186f},
        {0.0f, 0.5f},
        {200.0f, 100.0f}, // limited above
        {-400.0f, 1e-6f}, // and below
        {NAN, 0.5f},      // a broken source counts as 0
    };
    for (const Case& c : cases)
    {
        source.set(c.semitones);
        run(1, silence, silence);
        EXPECT_FLOAT_EQ(chorus.lfoRateA(), c.rateA) << c.semitones;
        // LFO B runs at 0.11 times the rate, never below the LFO's own floor.
        EXPECT_FLOAT_EQ(chorus.lfoRateB(), std::max(1e-6f, 0.11f * c.rateA)) << c.semitones;
    }
    // Once modulated, the rate stays computed per block: a new speed applies with ratio 1.
    chorus.disconnect(0, 7);
    chorus.setSpeed(0.25f);
    run(1, silence, silence);
    EXPECT_FLOAT_EQ(chorus.lfoRateA(), 0.25f);
    // The second input accepts connections and changes nothing; kind 2 is no input at all.
    source.set(12.0f);
    EXPECT_EQ(chorus.connect(1, source.output(), 8, 0, 1), 0);
    EXPECT_EQ(chorus.connect(2, source.output(), 9, 0, 1), 0);
    chorus.setAmount(8, 1, 1.0f);
    chorus.setAmount(9, 2, 1.0f);
    run(1, silence, silence);
    EXPECT_FLOAT_EQ(chorus.lfoRateA(), 0.25f);
    int32_t count = -1;
    chorus.inputEntries(1, count);
    EXPECT_EQ(count, 1) << "the second input keeps its connection";
    chorus.inputEntries(0, count);
    EXPECT_EQ(count, 0);
    chorus.inputEntries(2, count);
    EXPECT_EQ(count, 0);
}

// Magnitude of b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2 at f Hz.
double magnitudeDb(const float* c, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (double(c[0]) + double(c[1]) * z1 + double(c[2]) * z2) /
                   (1.0 + double(c[3]) * z1 + double(c[4]) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// The frequency between lo and hi where the magnitude crosses -3 dB.
double minus3Db(const float* c, double rate, double lo, double hi)
{
    const bool rising = magnitudeDb(c, lo, rate) < magnitudeDb(c, hi, rate);
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        const bool below = magnitudeDb(c, mid, rate) < -3.0103;
        if (below == rising)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(ChorusTest, FixedFiltersAreBilinearWithoutPrewarp)
{
    // The 15 kHz low-pass lands where tan(pi f / rate) = pi 15000 / rate; 300 Hz barely moves.
    struct Case
    {
        float rate;
        double lowPassEdge;
    };
    for (const Case& c :
         {Case{44100.0f, 11487.0}, Case{48000.0f, 11859.0}, Case{96000.0f, 13960.0}})
    {
        chorus.setSampleRate(c.rate);
        const float* lp = chorus.lowPassSection();
        const float* hp = chorus.highPassSection();
        EXPECT_NEAR(minus3Db(lp, c.rate, 2000.0, 0.49 * c.rate), c.lowPassEdge, 40.0) << c.rate;
        EXPECT_NEAR(minus3Db(hp, c.rate, 20.0, 2000.0), 300.0, 3.0) << c.rate;
        EXPECT_NEAR(magnitudeDb(lp, 2000.0, c.rate) + magnitudeDb(hp, 2000.0, c.rate), 0.0, 0.1);
    }
}

TEST_F(ChorusTest, ResetEmptiesTheLineOnly)
{
    CChorus other;
    other.init(kRate, kBlock);
    other.setParameters(3.2f, 1.0f, 12, 0, 1.0f);
    other.setSpeed(0.5f);
    const auto mono = fxtest::noise(200 * kBlock, 5);
    run(200, mono, mono);
    for (int b = 0; b < 200; ++b)
    {
        float l[kBlock];
        float r[kBlock];
        std::copy(mono.begin() + b * kBlock, mono.begin() + (b + 1) * kBlock, l);
        std::copy(l, l + kBlock, r);
        other.process(l, r, l, r, nullptr, nullptr, kBlock);
    }
    const float depth = chorus.depth();
    const float tap = chorus.tapDelay();
    chorus.reset();
    EXPECT_EQ(chorus.depth(), depth);
    EXPECT_EQ(chorus.tapDelay(), tap);

    // On silence, the reset chorus only rings out its filters; the other replays its taps.
    const std::vector<float> silence(kBlock, 0.0f);
    const auto quiet = run(8, silence, silence);
    fxtest::Stereo replay(8 * kBlock);
    for (int b = 0; b < 8; ++b)
    {
        float l[kBlock] = {};
        float r[kBlock] = {};
        other.process(l, r, l, r, nullptr, nullptr, kBlock);
        std::copy(l, l + kBlock, replay.left.begin() + b * kBlock);
    }
    EXPECT_LT(offline::rms(quiet.left, 40), 0.1 * offline::rms(replay.left, 40));
}

TEST_F(ChorusTest, HostileInputStaysFinite)
{
    fxtest::Source source(kRatePerSample, NAN);
    chorus.connect(0, source.output(), 1, 0, 1);
    chorus.setAmount(1, 0, 1.0f);
    chorus.setParameters(NAN, NAN, 12, 0, NAN);
    chorus.setSpeed(NAN);
    EXPECT_EQ(chorus.amount(), 1.0f);
    chorus.setParameters(3.2f, 7.0f, 12, 0, 1.0f);
    EXPECT_EQ(chorus.amount(), 1.0f) << "limited to 1";
    chorus.setSampleRate(192000.0f);
    const auto mono = fxtest::noise(4096, 6);
    const auto out = run(2000, mono, mono);
    EXPECT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    chorus.setSampleRate(0.0f); // clamped, never a division by 0
    EXPECT_TRUE(offline::allFinite(run(10, mono, mono).left));
}
} // namespace
