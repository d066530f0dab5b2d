#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CPhaser.h"
#include "support/OfflineRender.h"
#include "tests/dsp/effects/EffectTestSupport.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

class PhaserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CSharedTables::acquire());
        phaser = make();
    }
    void TearDown() override
    {
        phaser.reset();
        CSharedTables::release();
    }

    static std::unique_ptr<CPhaser> make(float sweep = 1000.0f, float amount = 0.5f,
                                         float width = 0.5f, float dryWet = 1.0f)
    {
        auto p = std::make_unique<CPhaser>();
        p->init(kRate, CSharedTables::get(CSharedTables::kSine8192), kBlock, 0);
        p->setParameters(sweep, amount, 0.5f, 1.0f, width);
        p->setDryWet(dryWet);
        return p;
    }

    // Runs `blocks` blocks of `count` samples; input sample n of each channel comes from
    // `input(n, channel)`.
    static fxtest::Stereo run(CPhaser& p, int blocks,
                              const std::function<float(std::size_t, int)>& input,
                              int count = kBlock)
    {
        fxtest::Stereo out(static_cast<std::size_t>(blocks) * count);
        std::vector<float> l(count);
        std::vector<float> r(count);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < count; ++i)
            {
                const std::size_t n = static_cast<std::size_t>(b) * count + i;
                l[i] = input(n, 0);
                r[i] = input(n, 1);
            }
            p.process(l.data(), r.data(), out.left.data() + b * count, out.right.data() + b * count,
                      count);
        }
        return out;
    }
    static fxtest::Stereo silence(CPhaser& p, int blocks)
    {
        return run(p, blocks, [](std::size_t, int) { return 0.0f; });
    }

    std::unique_ptr<CPhaser> phaser;
};

TEST_F(PhaserTest, NotchFoldingAndSweepLimits)
{
    struct Case
    {
        float sweep;
        bool sweepConnected;
        float centre;
        float notch;
    };
    const Case cases[] = {
        {900.0f, false, 900.0f, 1100.0f},    {16000.0f, false, 16000.0f, 14000.0f},
        {29500.0f, false, 29500.0f, 500.0f}, {31000.0f, false, 31000.0f, 20.0f},
        {5000.0f, false, 5000.0f, 5000.0f},  {-100.0f, false, -100.0f, 2100.0f},
        {9000.0f, false, 9000.0f, 9000.0f},  {9000.0f, true, 8000.0f, 8000.0f},
        {100.0f, false, 100.0f, 1900.0f},    {100.0f, true, 300.0f, 1700.0f},
    };
    fxtest::Source zero(kRatePerBlock, 0.0f);
    for (const Case& c : cases)
    {
        auto p = make(c.sweep, 0.0f); // amount 0: the notch is the centre frequency
        if (c.sweepConnected) p->connect(1, zero.output(), 3, 1, 0);
        p->setOn(1);
        silence(*p, 1000);
        // The single-precision glide stalls within about a hertz of a high centre.
        const float tolerance = 3.0f;
        EXPECT_NEAR(p->sweep(), c.centre, tolerance) << c.sweep;
        EXPECT_NEAR(p->leftNotch(), c.notch, tolerance) << c.sweep;
        EXPECT_NEAR(p->rightNotch(), c.notch, tolerance) << c.sweep;
    }
}

TEST_F(PhaserTest, NotchSitsAtTheSweptFrequency)
{
    // Without feedback and sweep, dry/wet 1 gives 0.25 x + 0.75 A(x), A six first-order
    // all-passes with their break at the drifted notch (2000 Hz x 1.025 on average). At the
    // break the chain turns by 540 degrees (gain 0.5); where each stage turns by 60 or 120
    // degrees the chain is in phase (gain 1).
    struct Case
    {
        double frequency;
        double gain;
    };
    for (const Case& c : {Case{2050.0, 0.5}, Case{1189.3, 1.0}, Case{3501.6, 1.0}})
    {
        auto p = make(2000.0f, 0.0f);
        p->setParameters(2000.0f, 0.0f, 0.0f, 1.0f, 0.5f);
        p->setOn(1);
        const double w = 2.0 * M_PI * c.frequency / kRate;
        const auto out =
            run(*p, 1000, [&](std::size_t n, int) { return static_cast<float>(std::sin(w * n)); });
        double a = 0.0;
        double b = 0.0;
        const std::size_t from = 500 * kBlock;
        for (std::size_t n = from; n < out.left.size(); ++n)
        {
            a += out.left[n] * std::sin(w * n);
            b += out.left[n] * std::cos(w * n);
        }
        const double amplitude =
            2.0 * std::hypot(a, b) / static_cast<double>(out.left.size() - from);
        EXPECT_NEAR(amplitude, c.gain, 0.01) << c.frequency;
    }
}

TEST_F(PhaserTest, DryWetGainsAndWidthOneSwapsTheChannels)
{
    // Width 1: each output carries the other channel's mix, with no blend of the two. The channel
    // filters do not depend on the dry/wet, so with dry/wet 1 giving 0.25 x + 0.75 y the other
    // settings must give (1 - 0.75 g) x + 0.75 g y.
    const auto noise = fxtest::noise(8192, 7);
    auto input = [&](std::size_t n, int ch) { return noise[(n + 3000 * ch) % noise.size()]; };
    const float gains[] = {1.0f, 0.5f, 0.0f};
    std::vector<fxtest::Stereo> outs;
    std::vector<double> settled;
    for (float g : gains)
    {
        auto p = make(1000.0f, 0.5f, 1.0f, g);
        p->setOn(1);
        outs.push_back(run(*p, 2000, input));
        // The single-precision glide stalls a few 1e-5 short of 0.5; 0 is reached exactly.
        EXPECT_NEAR(p->dryWet(), g, 1e-4f);
        settled.push_back(p->dryWet());
    }
    EXPECT_EQ(settled[0], 1.0);
    EXPECT_EQ(settled[2], 0.0);
    const std::size_t from = 1900 * kBlock;
    for (std::size_t n = from; n < outs[0].left.size(); ++n)
    {
        const float x = input(n, 1); // the right channel lands on the left output
        const double y = (outs[0].left[n] - 0.25 * x) / 0.75;
        const double g = settled[1];
        ASSERT_NEAR(outs[1].left[n], (1.0 - 0.75 * g) * x + 0.75 * g * y, 1e-5) << n;
        ASSERT_EQ(outs[2].left[n], x) << n;
        ASSERT_EQ(outs[2].right[n], input(n, 0)) << n;
    }
    EXPECT_GT(offline::rms(outs[0].left, from), 0.01);

    // Without feedback the six all-passes give back a constant input unchanged, so the dry and
    // wet gains must add up to 1 for every setting.
    for (float g : gains)
    {
        auto p = make(1000.0f, 0.5f, 1.0f, g);
        p->setParameters(1000.0f, 0.5f, 0.0f, 1.0f, 1.0f);
        p->setOn(1);
        const auto dc = run(*p, 1000, [](std::size_t, int) { return 0.5f; });
        EXPECT_NEAR(dc.left.back(), 0.5f, 1e-5f) << g;
        EXPECT_NEAR(dc.right.back(), 0.5f, 1e-5f) << g;
    }
}

TEST_F(PhaserTest, WidthZeroGivesIdenticalChannels)
{
    auto p = make(1000.0f, 0.5f, 0.0f);
    p->setOn(1);
    const auto noise = fxtest::noise(4096, 8);
    const auto out =
        run(*p, 2000, [&](std::size_t n, int ch) { return noise[(n + 1000 * ch) % noise.size()]; });
    EXPECT_EQ(p->halfWidth(), 0.0f);
    for (std::size_t n = 1900 * kBlock; n < out.left.size(); ++n)
        ASSERT_EQ(out.left[n], out.right[n]) << n;
}

// The channels share their filter work but nothing of their signals: at width 1 the left output
// is the right channel's mix alone, so a different left input leaves it unchanged bit for bit,
// while the right output follows the left input.
TEST_F(PhaserTest, ChannelsRunApart)
{
    auto a = make(1000.0f, 0.8f, 1.0f, 1.0f);
    auto b = make(1000.0f, 0.8f, 1.0f, 1.0f);
    a->setOn(1);
    b->setOn(1);
    auto right = [](std::size_t n) { return 0.5f * std::sin(0.021f * static_cast<float>(n)); };
    const fxtest::Stereo outA =
        run(*a, 600,
            [&](std::size_t n, int c) { return c == 1 ? right(n) : 0.3f * std::sin(0.05f * n); });
    const fxtest::Stereo outB = run(*b, 600,
                                    [&](std::size_t n, int c)
                                    { return c == 1 ? right(n) : ((n / 50) % 2 ? 0.4f : -0.4f); });
    // Past the switch-on fade, which blends each output with its own channel's input.
    ASSERT_FALSE(a->fading());
    const std::size_t from = 400 * kBlock;
    int differentLeft = 0, differentRight = 0;
    for (std::size_t n = from; n < outA.left.size(); ++n)
    {
        differentLeft += outA.left[n] != outB.left[n];
        differentRight += outA.right[n] != outB.right[n];
    }
    EXPECT_EQ(differentLeft, 0);
    EXPECT_GT(differentRight, 1000);
    EXPECT_GT(offline::rms(outA.left, from), 0.05);
}

TEST_F(PhaserTest, RightChannelLagFollowsTheWidth)
{
    struct Case
    {
        float width;
        double lagCycles;
    };
    // 0.75 - 0.5 width below 0.5, the width itself from 0.5 on, in half cycles.
    const Case cases[] = {
        {0.0f, 0.375}, {0.25f, 0.3125}, {0.5f, 0.25}, {0.75f, 0.375}, {1.0f, 0.5}};
    const double period = kRate / 10.0; // 10 Hz
    for (const Case& c : cases)
    {
        auto p = make(2000.0f, 0.5f, c.width);
        p->setParameters(2000.0f, 0.5f, 0.5f, 10.0f, c.width);
        p->setOn(1);
        silence(*p, 600);
        // One sample per call: the notches of every sample. The notch lies above the centre
        // exactly while the LFO value is positive.
        const float centre = p->sweep();
        std::vector<float> left;
        std::vector<float> right;
        for (int n = 0; n < 3 * static_cast<int>(period); ++n)
        {
            float x = 0.0f;
            p->process(&x, &x, &x, &x, 1);
            left.push_back(p->leftNotch() - centre);
            right.push_back(p->rightNotch() - centre);
        }
        auto upward = [](const std::vector<float>& v, std::size_t from)
        {
            for (std::size_t n = from + 1; n < v.size(); ++n)
                if (v[n - 1] <= 0.0f && v[n] > 0.0f) return static_cast<double>(n);
            return -1.0;
        };
        const double tLeft = upward(left, 0);
        const double tRight = upward(right, static_cast<std::size_t>(tLeft));
        ASSERT_GE(tLeft, 0.0);
        ASSERT_GE(tRight, 0.0);
        EXPECT_NEAR(tRight - tLeft, c.lagCycles * period, 2.0) << c.width;
    }
}

TEST_F(PhaserTest, FadesLikeASwitch)
{
    const auto noise = fxtest::noise(kBlock * 10, 9);
    auto input = [&](std::size_t n, int ch)
    {
        const float v = noise[n % noise.size()];
        return ch ? v : -v;
    };
    // Off: an exact copy (and the engine calls process all the same).
    auto off = run(*phaser, 10, input);
    for (std::size_t n = 0; n < noise.size(); ++n) ASSERT_EQ(off.right[n], noise[n]);
    EXPECT_EQ(phaser->isActive(0), 0);
    float l[kBlock] = {0.25f};
    float outL[kBlock] = {};
    phaser->process(l, l, outL, nullptr, kBlock);
    EXPECT_EQ(outL[0], 0.25f);

    // On: the first block is the dry input, the effect is fully on after 241 blocks.
    phaser->setOn(1);
    EXPECT_EQ(phaser->isActive(1), 1);
    const auto first = run(*phaser, 1, input);
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(first.left[i], -noise[i]);
    int blocks = 1;
    while (!phaser->on() && blocks < 1000)
    {
        run(*phaser, 1, input);
        ++blocks;
    }
    EXPECT_EQ(blocks, 241);
    const auto on = run(*phaser, 10, input);
    double difference = 0.0;
    for (std::size_t n = 0; n < noise.size(); ++n) difference += std::fabs(on.right[n] - noise[n]);
    EXPECT_GT(difference, 0.1);

    // Off again: the fade runs back and ends in the copy.
    phaser->setOn(0);
    run(*phaser, 241, input);
    EXPECT_FALSE(phaser->on());
    EXPECT_FALSE(phaser->fading());
    off = run(*phaser, 10, input);
    for (std::size_t n = 0; n < noise.size(); ++n) ASSERT_EQ(off.left[n], -noise[n]);
}

TEST_F(PhaserTest, DryWetModulationMapsItsSources)
{
    struct Case
    {
        int32_t fifth; // stored as the combine flag
        int32_t sixth; // stored as the range flag
        float value;
        float amount;
        float target;
        float dryWet;
    };
    const Case cases[] = {
        {1, 0, 0.75f, 1.0f, 0.0f, 0.5f},  // as the engine connects: centred on 0.5
        {0, 1, 0.75f, 1.0f, 0.0f, 0.75f}, // unipolar: taken as it is
        {1, 0, 0.25f, 1.0f, 0.0f, 0.0f},  // limited below
        {1, 0, 1.0f, 1.0f, 0.5f, 1.0f},   // and above
        {1, 0, 0.5f, 0.5f, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        auto p = make();
        p->setDryWet(c.target);
        fxtest::Source source(kRatePerSample, c.value);
        EXPECT_EQ(p->connect(2, source.output(), 4, c.fifth, c.sixth), 0);
        p->setAmount(4, 2, c.amount);
        p->setOn(1);
        silence(*p, 1);
        EXPECT_FLOAT_EQ(p->dryWet(), c.dryWet) << c.fifth << c.sixth << " " << c.value;
    }
    // A per-block source glides toward its value within the block (30 ms per sample).
    auto p = make();
    p->setDryWet(0.0f);
    fxtest::Source block(kRatePerBlock, 0.5f);
    p->connect(2, block.output(), 4, 0, 1);
    p->setAmount(4, 2, 1.0f);
    p->setOn(1);
    const double c = 1.0 - std::exp(-1.0 / (30.0 * 44.1));
    for (int b = 1; b <= 2; ++b)
    {
        silence(*p, 1);
        EXPECT_NEAR(p->dryWet(), 0.5 * (1.0 - std::pow(1.0 - c, 44 * b)), 1e-5) << b;
    }
}

TEST_F(PhaserTest, RateAndSweepModulation)
{
    phaser->setParameters(1000.0f, 0.5f, 0.5f, 2.0f, 0.5f);
    EXPECT_EQ(phaser->lfoRate(), 2.0f) << "unmodulated, the speed applies at once";
    fxtest::Source semitones(kRatePerBlock, 12.0f);
    phaser->connect(0, semitones.output(), 9, 1, 0);
    phaser->setAmount(9, 0, 1.0f);
    phaser->setOn(1);
    silence(*phaser, 1);
    EXPECT_NEAR(phaser->lfoRate(), 4.0f, 1e-4f);
    phaser->setParameters(1000.0f, 0.5f, 0.5f, 3.0f, 0.5f);
    silence(*phaser, 1);
    EXPECT_NEAR(phaser->lfoRate(), 6.0f, 1e-4f) << "modulated, the next block applies it";
    phaser->disconnect(0, 9);
    silence(*phaser, 1);
    EXPECT_EQ(phaser->lfoRate(), 3.0f);
    // Kind 3 is no input: a connection there neither moves the rate nor lands in the rate list.
    EXPECT_EQ(phaser->connect(3, semitones.output(), 9, 1, 0), 0);
    phaser->setAmount(9, 3, 1.0f);
    silence(*phaser, 1);
    EXPECT_EQ(phaser->lfoRate(), 3.0f);
    int32_t count = -1;
    phaser->inputEntries(0, count);
    EXPECT_EQ(count, 0);
}

TEST_F(PhaserTest, HostileInputStaysFinite)
{
    fxtest::Source broken(kRatePerSample, NAN);
    fxtest::Source huge(kRatePerBlock, 1e30f);
    phaser->connect(0, huge.output(), 1, 1, 0);
    phaser->connect(1, broken.output(), 2, 1, 0);
    phaser->connect(2, broken.output(), 3, 1, 0);
    phaser->connect(2, huge.output(), 4, 1, 0);
    for (int key = 1; key <= 4; ++key)
        for (int kind = 0; kind <= 2; ++kind) phaser->setAmount(key, kind, 1.0f);
    phaser->setParameters(NAN, NAN, NAN, NAN, NAN);
    phaser->setParameters(1e30f, -40.0f, 1e6f, -5.0f, 7.0f);
    phaser->setDryWet(NAN);
    phaser->setSampleRate(192000.0f);
    phaser->setOn(1);
    const auto noise = fxtest::noise(4096, 10);
    auto out = run(*phaser, 1000, [&](std::size_t n, int) { return noise[n % noise.size()]; });
    EXPECT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    phaser->setSampleRate(0.0f);
    out = run(*phaser, 100, [&](std::size_t n, int) { return noise[n % noise.size()]; });
    EXPECT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    // The drive saturates: even a huge resonance keeps the output bounded.
    EXPECT_LT(offline::peakAbs(out.left), 100.0);
}
} // namespace
