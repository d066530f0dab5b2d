#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "dsp/effects/CDelay.h"
#include "support/OfflineRender.h"
#include "tests/dsp/effects/EffectTestSupport.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

class DelayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(delay.init(kRate, kBlock), 0); }

    // Runs `blocks` blocks; input sample n of each channel comes from `input(n, channel)`.
    fxtest::Stereo run(int blocks, const std::function<float(std::size_t, int)>& input)
    {
        fxtest::Stereo out(static_cast<std::size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            float l[kBlock];
            float r[kBlock];
            for (int i = 0; i < kBlock; ++i)
            {
                const std::size_t n = static_cast<std::size_t>(b) * kBlock + i;
                l[i] = input(n, 0);
                r[i] = input(n, 1);
            }
            delay.process(nullptr, nullptr, l, r, out.left.data() + b * kBlock,
                          out.right.data() + b * kBlock, nullptr, nullptr, kBlock, 0);
        }
        return out;
    }
    fxtest::Stereo silence(int blocks)
    {
        return run(blocks, [](std::size_t, int) { return 0.0f; });
    }
    // Switches on and waits until the fade has ended and the glides have settled.
    void switchOnAndSettle(int blocks = 3000)
    {
        delay.setOn(1);
        silence(blocks);
        ASSERT_TRUE(delay.on());
    }

    CDelay delay;
};

TEST_F(DelayTest, OffCopiesExactly)
{
    const auto noise = fxtest::noise(100 * kBlock, 1);
    const auto out = run(100, [&](std::size_t n, int ch) { return ch ? -noise[n] : noise[n]; });
    for (std::size_t n = 0; n < noise.size(); ++n)
    {
        ASSERT_EQ(out.left[n], noise[n]);
        ASSERT_EQ(out.right[n], -noise[n]);
    }
    EXPECT_EQ(delay.isActive(0), 0);
    // Without a right output only the left channel is written.
    float l[kBlock] = {0.25f};
    float outL[kBlock] = {};
    delay.process(nullptr, nullptr, l, l, outL, nullptr, nullptr, nullptr, kBlock, 0);
    EXPECT_EQ(outL[0], 0.25f);
}

TEST_F(DelayTest, FadeInTakes241BlocksAndIgnoresRequestsMeanwhile)
{
    const auto noise = fxtest::noise(kBlock, 2);
    delay.setOn(1);
    EXPECT_EQ(delay.isActive(1), 1);
    // The first block of the fade is the dry input (fade position 0).
    const auto first = run(1, [&](std::size_t n, int) { return noise[n]; });
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(first.left[i], noise[i]);
    int blocks = 1;
    while (!delay.on() && blocks < 1000)
    {
        if (blocks == 100) delay.setOn(0); // the engine repeats its request every block
        silence(1);
        ++blocks;
    }
    EXPECT_EQ(blocks, 241);
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.isActive(1), 1);
    EXPECT_EQ(delay.isActive(0), 1);
}

TEST_F(DelayTest, FadeOutClearsTheLines)
{
    delay.setTimes(100.0f, 100.0f, 0.0f, 1.0, 1.0, 0.0, 120.0, 0, 0);
    delay.setFeedback(0.5f, 0.5f, 0.0f, 0.0f);
    switchOnAndSettle();
    run(1, [](std::size_t n, int) { return n == 0 ? 1.0f : 0.0f; });
    delay.setOn(0);
    int blocks = 0;
    while (delay.on() && blocks < 1000)
    {
        silence(1);
        ++blocks;
    }
    EXPECT_EQ(blocks, 241);
    // Switched on again, no old echo comes back.
    delay.setOn(1);
    const auto out = silence(1000);
    EXPECT_EQ(offline::peakAbs(out.left), 0.0);
    EXPECT_EQ(offline::peakAbs(out.right), 0.0);
}

TEST_F(DelayTest, SyncedTimes)
{
    struct Case
    {
        double tempo;
        double ratioLeft;
        double ratioRight;
        int sync;
        float left;
        float right;
    };
    const Case cases[] = {
        {120.0, 0.5, -4.0, 1, 250.0f, 125.0f},     {60.0, 2.0, -3.0, 1, 2000.0f, 1000.0f / 3.0f},
        {120.0, 0.5, -4.0, 0, 300.0f, 700.0f},     // sync off: the ms times
        {0.0, 0.5, -4.0, 1, 300.0f, 700.0f},       // no tempo: the ms times
        {-90.0, 0.5, -4.0, 1, 300.0f, 700.0f},     // nor a negative one
        {NAN, 0.5, -4.0, 1, 300.0f, 700.0f},       // nor NaN
        {120.0, 0.0, -0.0, 1, 0.0f, 0.0f},         // factor 0: no division
        {120.0, NAN, 1.0, 1, 300.0f, 500.0f},      // a broken factor keeps its ms time
        {1.0, 40.0, -1e-30, 1, 10000.0f, 10000.0f} // at most 10 s
    };
    for (const Case& c : cases)
    {
        delay.setTimes(300.0f, 700.0f, 0.0f, c.ratioLeft, c.ratioRight, 0.0, c.tempo, c.sync, 0);
        EXPECT_FLOAT_EQ(delay.timeLeft(), c.left) << c.tempo << " " << c.ratioLeft;
        EXPECT_FLOAT_EQ(delay.timeRight(), c.right) << c.tempo << " " << c.ratioRight;
    }
    delay.setTimes(25000.0f, NAN, 0.0f, 1.0, 1.0, 0.0, 120.0, 0, 0);
    EXPECT_EQ(delay.timeLeft(), 10000.0f);
    EXPECT_EQ(delay.timeRight(), 10000.0f) << "NaN keeps the previous time";
}

TEST_F(DelayTest, ImpulseEchoesAlternateInSignAndHalve)
{
    const float timeMs = 100.0f;
    delay.setTimes(timeMs, 50.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
    delay.setFeedback(0.5f, 0.0f, 0.0f, 0.0f);
    switchOnAndSettle();
    const auto out =
        run(500, [](std::size_t n, int ch) { return n == 0 && ch == 0 ? 1.0f : 0.0f; });
    // Wet 1: the dry impulse itself does not appear.
    EXPECT_NEAR(out.left[0], 0.0f, 1e-6f);
    // The glided time has settled within a sample of 100 ms. Each pass adds it plus 1.5
    // samples: the read comes before the write, and the quadratic read centres half a sample
    // further back.
    ASSERT_NEAR(delay.currentTimeLeft(), timeMs, 0.02f);
    const double period = delay.currentTimeLeft() * (kRate / 1000.0f) + 1.5;
    const double expected[] = {-1.0, 0.5, -0.25, 0.125};
    for (int k = 1; k <= 4; ++k)
    {
        const int centre = static_cast<int>(std::lround(k * period));
        double sum = 0.0;
        double moment = 0.0;
        for (int i = centre - 5; i <= centre + 5; ++i)
        {
            sum += out.left[i];
            moment += (i - k * period) * out.left[i];
        }
        EXPECT_NEAR(sum, expected[k - 1], 1e-4) << "echo " << k;
        EXPECT_NEAR(moment / sum, 0.0, 0.05) << "echo " << k << " is centred";
        // Between the echoes: silence.
        EXPECT_EQ(out.left[centre + 2000], 0.0f);
    }
    EXPECT_EQ(offline::peakAbs(out.right), 0.0) << "no cross feedback";
}

TEST_F(DelayTest, FeedbackLimits)
{
    EXPECT_EQ(delay.feedbackLeft(), 0.99f) << "the start value obeys the limits";
    EXPECT_EQ(delay.crossLeft(), 0.0f);
    struct Case
    {
        float in[4]; // feedback left, feedback right, cross right, cross left
        float fbL, fbR, crossL, crossR;
    };
    const Case cases[] = {
        {{0.99f, 0.5f, 0.5f, 0.5f}, 0.99f, 0.5f, 0.0f, 0.49f},
        {{2.0f, 0.3f, 0.0f, 0.0f}, 0.99f, 0.3f, 0.0f, 0.0f},
        {{0.5f, 0.4f, 0.3f, 0.2f}, 0.5f, 0.4f, 0.2f, 0.3f},
        // Negative values: |feedback| + |cross| stays within 0.99 so the lines never build up.
        {{-3.0f, 0.0f, 0.0f, 0.5f}, -0.99f, 0.0f, 0.0f, 0.0f},
        {{0.5f, 0.5f, -0.9f, 0.0f}, 0.5f, 0.5f, 0.0f, -0.49f},
        {{-0.5f, 0.0f, 0.0f, 0.9f}, -0.5f, 0.0f, 0.49f, 0.0f},
    };
    for (const Case& c : cases)
    {
        delay.setFeedback(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_FLOAT_EQ(delay.feedbackLeft(), c.fbL);
        EXPECT_FLOAT_EQ(delay.feedbackRight(), c.fbR);
        EXPECT_FLOAT_EQ(delay.crossLeft(), c.crossL);
        EXPECT_FLOAT_EQ(delay.crossRight(), c.crossR);
    }
    delay.setFeedback(NAN, NAN, NAN, NAN);
    EXPECT_FLOAT_EQ(delay.feedbackLeft(), -0.5f);
    EXPECT_FLOAT_EQ(delay.crossLeft(), 0.49f);
}

TEST_F(DelayTest, TimeModulationScalesBy24SemitonesPerUnit)
{
    delay.setTimes(200.0f, 300.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
    struct Case
    {
        int32_t rate;
        float value;
        float amount;
        float time;
    };
    const Case cases[] = {
        {kRatePerSample, 0.5f, 1.0f, 100.0f},  {kRatePerBlock, 0.5f, 1.0f, 100.0f},
        {kRatePerSample, -1.0f, 0.5f, 400.0f}, {kRatePerBlock, 10.0f, 1.0f, 1.0f}, // at least 1 ms
        {kRatePerSample, NAN, 1.0f, 200.0f}, // a broken source leaves the time alone
    };
    for (const Case& c : cases)
    {
        fxtest::Source source(c.rate, c.value);
        ASSERT_EQ(delay.connect(0, source.output(), 5, 0, 1), 0);
        delay.setAmount(5, 0, c.amount);
        switchOnAndSettle();
        // The single-precision glide settles within a few hundredths of a ms of its target.
        EXPECT_NEAR(delay.currentTimeLeft(), c.time, 1e-3f * c.time) << c.value;
        EXPECT_NEAR(delay.currentTimeRight(), 300.0f, 0.3f);
        delay.disconnect(0, 5);
    }
    // Kind 2 is no input: a connection there is stored nowhere.
    EXPECT_EQ(delay.connect(2, nullptr, 5, 0, 1), 0);
    for (int32_t kind : {0, 1, 2})
    {
        int32_t count = -1;
        delay.inputEntries(kind, count);
        EXPECT_EQ(count, 0) << "kind " << kind;
    }
}

TEST_F(DelayTest, OptionalModulationInputsAndWetOutputs)
{
    delay.setTimes(200.0f, 200.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
    delay.setDryWet(0.5f);
    const auto noise = fxtest::noise(kBlock, 12);
    const float modLeft[kBlock] = {}; // no change on the left
    float modRight[kBlock];
    std::fill(modRight, modRight + kBlock, 0.5f); // half the time on the right
    float outL[kBlock];
    float outR[kBlock];
    float wetL[kBlock];
    float wetR[kBlock];
    std::fill(wetL, wetL + kBlock, 9.0f);
    delay.process(modLeft, modRight, noise.data(), noise.data(), outL, outR, wetL, wetR, kBlock, 0);
    EXPECT_EQ(wetL[0], 0.0f) << "off: no wet part";
    delay.setOn(1);
    for (int b = 0; b < 3000; ++b)
        delay.process(modLeft, modRight, noise.data(), noise.data(), outL, outR, wetL, wetR, kBlock,
                      0);
    EXPECT_NEAR(delay.currentTimeLeft(), 200.0f, 0.2f);
    EXPECT_NEAR(delay.currentTimeRight(), 100.0f, 0.1f);
    const float dry = 1.0f - delay.wet();
    EXPECT_NEAR(dry, 0.5f, 1e-4f);
    for (int i = 0; i < kBlock; ++i)
    {
        EXPECT_NEAR(outL[i], dry * noise[i] + wetL[i], 1e-6f);
        EXPECT_NEAR(outR[i], dry * noise[i] + wetR[i], 1e-6f);
    }
    EXPECT_GT(offline::peakAbs(std::vector<float>(wetL, wetL + kBlock)), 0.01);
}

// A settled, unmodulated time reads the lines at a fixed delay worked out once per block: the
// output is, bit for bit, what the sample-by-sample reads give (a zero modulation buffer takes
// those), over times shorter and longer than a block, with feedback and cross feedback.
TEST_F(DelayTest, SettledTimesReadAsSampleBySample)
{
    for (float ms : {0.6f, 1.3f, 137.7f, 2000.0f})
    {
        CDelay bySample;
        ASSERT_EQ(bySample.init(kRate, kBlock), 0);
        ASSERT_EQ(delay.init(kRate, kBlock), 0);
        for (CDelay* d : {&bySample, &delay})
        {
            d->setTimes(ms, 1.5f * ms, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
            d->setFeedback(0.6f, 0.5f, 0.2f, 0.3f);
            d->setDryWet(0.7f);
            d->setOn(1);
        }
        const float zero[kBlock] = {};
        const auto noise = fxtest::noise(kBlock * 4000, 3);
        float outA[2][kBlock];
        float outB[2][kBlock];
        int mismatches = 0;
        for (int b = 0; b < 4000; ++b)
        {
            const float* in = noise.data() + b * kBlock;
            bySample.process(zero, zero, in, in, outA[0], outA[1], nullptr, nullptr, kBlock, 0);
            delay.process(nullptr, nullptr, in, in, outB[0], outB[1], nullptr, nullptr, kBlock, 0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i) mismatches += outA[c][i] != outB[c][i];
        }
        EXPECT_EQ(mismatches, 0) << ms << " ms";
        EXPECT_EQ(delay.currentTimeLeft(), bySample.currentTimeLeft()) << ms << " ms";
    }
}

// The stereo delay as its sample loop reads, one sample after the other on lines of its own, with
// samples per millisecond taken as rate / 1000: the wet and feedback values glide over 30 ms,
// the times over 100 ms, then the lines are read, fed and written, and the output mixed. It
// runs only while the delay is fully on (or renders silence), so it leaves the switching fade out.
class SampleLoopDelay
{
public:
    explicit SampleLoopDelay(float rate)
    {
        const double perMs = rate / 1000.0f;
        fast_ = static_cast<float>(1.0 - std::exp(-1.0 / (perMs * 30.0)));
        slow_ = static_cast<float>(1.0 - std::exp(-1.0 / (perMs * 100.0)));
        for (CDelayLine* line : {&left_, &right_})
        {
            line->init(rate, 10000.0f);
            line->setInterpolation(3);
            line->allocate();
        }
    }
    // The current values start as the delay's targets after init (its limited feedbacks).
    void start(const CDelay& d)
    {
        current_ = {d.feedbackLeft(), d.feedbackRight(), d.crossLeft(), d.crossRight()};
        timeLeft_ = d.currentTimeLeft();
        timeRight_ = d.currentTimeRight();
    }
    // The targets are the delay's own, as its setters stored them.
    void render(const CDelay& d, const float* inL, const float* inR, float* outL, float* outR,
                int32_t n)
    {
        const float target[4] = {d.feedbackLeft(), d.feedbackRight(), d.crossLeft(),
                                 d.crossRight()};
        for (int32_t i = 0; i < n; ++i)
        {
            wet_ += (dryWet_ - wet_) * fast_;
            for (int k = 0; k < 4; ++k) current_[k] += (target[k] - current_[k]) * fast_;
            timeLeft_ += (std::clamp(d.timeLeft(), 1.0f, 10000.0f) - timeLeft_) * slow_;
            timeRight_ += (std::clamp(d.timeRight(), 1.0f, 10000.0f) - timeRight_) * slow_;
            const double l = left_.read(timeLeft_);
            const double r = right_.read(timeRight_);
            double fl = inL[i] + current_[0] * l;
            double fr = inR[i] + current_[1] * r;
            fl = std::fabs(fl) < 1e-38 ? 0.0 : fl;
            fr = std::fabs(fr) < 1e-38 ? 0.0 : fr;
            left_.write(fl + current_[2] * r);
            right_.write(fr + current_[3] * l);
            outL[i] = static_cast<float>((1.0f - wet_) * inL[i] + wet_ * l);
            outR[i] = static_cast<float>((1.0f - wet_) * inR[i] + wet_ * r);
        }
    }
    float dryWet_ = 1.0f;

private:
    CDelayLine left_;
    CDelayLine right_;
    float fast_;
    float slow_;
    float wet_ = 1.0f;
    std::array<float, 4> current_{};
    float timeLeft_ = 1000.0f;
    float timeRight_ = 1000.0f;
};

// While the times glide between settings, every sample stays within -90 dB of the sample loop
// whose glides take rate / 1000 samples per millisecond.
TEST_F(DelayTest, GlidingTimesFollowTheSampleLoop)
{
    SampleLoopDelay loop(kRate);
    loop.start(delay);
    delay.setFeedback(0.5f, 0.4f, 0.2f, 0.1f);
    delay.setDryWet(0.6f);
    loop.dryWet_ = 0.6f;
    delay.setOn(1);
    const float zero[kBlock] = {};
    const auto noise = fxtest::noise(kBlock * 12000, 5);
    const float times[4][2] = {{300.0f, 451.3f}, {120.7f, 200.0f}, {777.7f, 90.2f}, {5.3f, 60.0f}};
    float got[2][kBlock];
    float want[2][kBlock];
    double worst = 0.0;
    double errorEnergy = 0.0;
    double energy = 0.0;
    for (int b = 0; b < 12000; ++b)
    {
        if (b % 400 == 0)
        {
            const float* t = times[(b / 400) % 4];
            delay.setTimes(t[0], t[1], 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
        }
        // Silence while the delay fades in: both then render zeros.
        const float* in = b < 300 ? zero : noise.data() + b * kBlock;
        delay.process(nullptr, nullptr, in, in, got[0], got[1], nullptr, nullptr, kBlock, 0);
        loop.render(delay, in, in, want[0], want[1], kBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
            {
                const double e = got[c][i] - want[c][i];
                worst = std::max(worst, std::fabs(e));
                errorEnergy += e * e;
                energy += static_cast<double>(want[c][i]) * want[c][i];
            }
    }
    ASSERT_TRUE(delay.on());
    const double rms = std::sqrt(energy / (12000.0 * 2 * kBlock));
    const double worstDb = 20.0 * std::log10(std::max(worst, 1e-30) / rms);
    const double rmsDb = 10.0 * std::log10(std::max(errorEnergy, 1e-60) / energy);
    EXPECT_LT(worstDb, -90.0) << "RMS " << rmsDb << " dB";
}

TEST_F(DelayTest, DryWetZeroPassesTheInput)
{
    delay.setDryWet(0.0f);
    delay.setFeedback(0.9f, 0.9f, 0.0f, 0.0f);
    switchOnAndSettle(); // 3000 blocks: the wet level has reached exactly 0
    EXPECT_EQ(delay.wet(), 0.0f);
    const auto noise = fxtest::noise(200 * kBlock, 3);
    const auto out = run(200, [&](std::size_t n, int) { return noise[n]; });
    for (std::size_t n = 0; n < noise.size(); ++n) ASSERT_EQ(out.left[n], noise[n]);
}

TEST_F(DelayTest, HighRatesAndHostileInputStayInsideTheLines)
{
    delay.setSampleRate(192000.0f);
    // The lines hold 960000 samples: at 192 kHz that is 5 s.
    EXPECT_NEAR(delay.maximumTimeMs(), 5000.0f, 0.1f);
    delay.setTimes(10000.0f, 10000.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0, 0);
    fxtest::Source source(kRatePerSample, -1.0f); // would make it 40 s
    delay.connect(1, source.output(), 1, 0, 1);
    delay.setAmount(1, 1, 1.0f);
    delay.setDryWet(NAN);
    delay.setSampleRate(NAN); // kept inside the usable range
    delay.setSampleRate(192000.0f);
    const auto noise = fxtest::noise(4096, 4);
    delay.setOn(1);
    const auto out = run(3000, [&](std::size_t n, int) { return noise[n % noise.size()]; });
    EXPECT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    EXPECT_LE(delay.currentTimeRight(), delay.maximumTimeMs());
    EXPECT_LE(delay.currentTimeLeft(), delay.maximumTimeMs());
}
} // namespace
