#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/voice/CFiltreLigne.h"
#include "support/AllocationCounter.h"
#include "support/LineFilterReference.h"
#include "support/OfflineRender.h"

namespace
{
constexpr int kBlock = 44;

// One line filter wired to an audio source and, on demand, to per-sample cutoff and resonance
// sources whose buffers the test fills.
class LineFilterRig
{
public:
    explicit LineFilterRig(float rate = 44100.0f, int32_t mode = CFiltreLigne::kModeLowPass,
                           float cutoff = 1000.0f, float q = 0.707f, int32_t block = kBlock)
        : rate_(rate), block_(block)
    {
        CSharedTables::acquire();
        audio_.allocate(block, kValueFloat, kRatePerSample, kPolarityBipolar);
        cutoffSource_.allocate(block, kValueFloat, kRatePerSample, kPolarityBipolar);
        blockCutoffSource_.allocate(block, kValueFloat, kRatePerBlock, kPolarityBipolar);
        resonanceSource_.allocate(block, kValueFloat, kRatePerSample, kPolarityBipolar);
        filter.init(rate, block, CSharedTables::get(CSharedTables::kSine8192),
                    CSharedTables::get(CSharedTables::kRatio192));
        filter.connect(CFiltreLigne::kInputAudio, &audio_.output(), 7, 0, 1);
        filter.setAmount(7, CFiltreLigne::kInputAudio, 1.0f);
        filter.setParameters(cutoff, q, 0.0f, mode);
        filter.getSource();
        filter.setVoiceActive(1);
    }
    ~LineFilterRig()
    {
        filter.free();
        CSharedTables::release();
    }

    // Connects a per-sample cutoff modulation (semitones) of constant value.
    void modulateCutoff(float semitones)
    {
        if (!cutoffConnected_)
            filter.connect(CFiltreLigne::kInputCutoff, &cutoffSource_.output(), 3, 0, 1);
        cutoffConnected_ = true;
        filter.setAmount(3, CFiltreLigne::kInputCutoff, 1.0f);
        std::fill_n(cutoffSource_.buffer(), block_, semitones);
    }
    // Connects a per-block cutoff modulation (semitones), which the filter glides to.
    void modulateCutoffPerBlock(float semitones)
    {
        if (!blockCutoffConnected_)
            filter.connect(CFiltreLigne::kInputCutoff, &blockCutoffSource_.output(), 5, 0, 1);
        blockCutoffConnected_ = true;
        filter.setAmount(5, CFiltreLigne::kInputCutoff, 1.0f);
        blockCutoffSource_.buffer()[0] = semitones;
    }
    void setAudioAmount(float amount) { filter.setAmount(7, CFiltreLigne::kInputAudio, amount); }
    float* cutoffBuffer() { return cutoffSource_.buffer(); }
    float* audioBuffer() { return audio_.buffer(); }
    float* resonanceBuffer() { return resonanceSource_.buffer(); }
    void modulateResonance(float value)
    {
        filter.connect(CFiltreLigne::kInputResonance, &resonanceSource_.output(), 4, 0, 1);
        filter.setAmount(4, CFiltreLigne::kInputResonance, 1.0f);
        std::fill_n(resonanceSource_.buffer(), block_, value);
    }

    // Runs blocks; input(n) gives the input sample n (counted from the first call).
    std::vector<float> render(int blocks, const std::function<float(long)>& input)
    {
        return offline::render(blocks, block_,
                               [&](float* dst)
                               {
                                   for (int k = 0; k < block_; ++k)
                                       audio_.buffer()[k] = input(position_++);
                                   filter.process();
                                   std::copy_n(filter.outputBuffer(), block_, dst);
                               });
    }
    std::vector<float> impulseResponse(int blocks, float amplitude = 0.01f)
    {
        return render(blocks, [amplitude](long n) { return n == 0 ? amplitude : 0.0f; });
    }
    float rate() const { return rate_; }

    CFiltreLigne filter;

private:
    float rate_;
    int32_t block_;
    long position_ = 0;
    bool cutoffConnected_ = false, blockCutoffConnected_ = false;
    ModOutputPort audio_, cutoffSource_, blockCutoffSource_, resonanceSource_;
};

// Magnitude in dB of an impulse response at frequency f, with the input DC blocker's own
// response divided out, so that what remains is the filter section.
double sectionResponseDb(const std::vector<float>& h, double f, double rate, double amplitude)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * dsp::kPi * f * n / rate);
    const double p = static_cast<float>(std::pow(10.0, -32.0 / rate));
    const std::complex<double> z1 = std::polar(1.0, -2.0 * dsp::kPi * f / rate);
    const std::complex<double> blocker = 1.0 - (1.0 - p) / (1.0 - p * z1);
    return 20.0 * std::log10(std::abs(sum / blocker) / amplitude);
}

double analogLowPassDb(double f, double cutoff, double q)
{
    const double x = f / cutoff;
    return -10.0 * std::log10((1.0 - x * x) * (1.0 - x * x) + x * x / (q * q));
}

bool stable(const CFiltreLigne::Coefficients& c)
{
    return std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 + c.a2;
}

TEST(LineFilter, LowPassFollowsTheAnalogSecondOrderLowPass)
{
    // 1 kHz, Q 0.707: the filter runs at the band-factor Q 0.707 x 0.8214 = 0.5808.
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
    const double q = 0.707f * CFiltreLigne::bandFactor(1000.0f);
    EXPECT_NEAR(rig.filter.effectiveQ(), q, 1e-6);
    const auto h = rig.impulseResponse(200);
    // Within 0.5 dB up to 10 kHz (the design grid's fit at this cell is about 0.1 dB).
    for (double f = 20.0; f <= 10000.0; f *= 1.1)
        EXPECT_NEAR(sectionResponseDb(h, f, 44100.0, 0.01), analogLowPassDb(f, 1000.0, q), 0.5)
            << f << " Hz";
    // Far down at 20 kHz (the analog curve is at -52 dB there).
    EXPECT_LT(sectionResponseDb(h, 20000.0, 44100.0, 0.01), -45.0);
}

TEST(LineFilter, HighPassCornersLieWhereTheTangentPrewarpPutsThem)
{
    // w = 2 pi fs tan(f / fs): an analog high-pass at w, mapped by the bilinear transform.
    for (float cutoff : {1000.0f, 16000.0f})
    {
        LineFilterRig rig(44100.0f, CFiltreLigne::kModeHighPass, cutoff, 0.707f);
        const double fs = 44100.0;
        const double q = 0.707f * CFiltreLigne::bandFactor(cutoff);
        const double w = 2.0 * dsp::kPi * fs * std::tan(cutoff / fs);
        // Analog -3 dB point x = W3 / w of s^2 / (s^2 + (w / q) s + w^2):
        // 2 x^4 = (1 - x^2)^2 + x^2 / q^2, so x^4 + 2 b x^2 - 1 = 0 with b = 1 - 1 / (2 q^2).
        const double b = 1.0 - 0.5 / (q * q);
        const double x2 = -b + std::sqrt(b * b + 1.0);
        const double expected = fs / dsp::kPi * std::atan(std::sqrt(x2) * w / (2.0 * fs));
        const auto h = rig.impulseResponse(200);
        double lo = 100.0, hi = 21000.0;
        for (int it = 0; it < 60; ++it)
        {
            const double mid = 0.5 * (lo + hi);
            (sectionResponseDb(h, mid, fs, 0.01) < -3.0103 ? lo : hi) = mid;
        }
        EXPECT_NEAR(lo, expected, expected * 0.002) << cutoff;
        // The figures the formula gives: about 1261 Hz and 12265 Hz.
        EXPECT_NEAR(lo, cutoff == 1000.0f ? 1261.0 : 12265.0, cutoff == 1000.0f ? 5.0 : 40.0);
    }
    // The high-pass output is not saturated: a loud pass-band signal comes through whole.
    LineFilterRig loud(44100.0f, CFiltreLigne::kModeHighPass, 100.0f, 0.707f);
    const auto y = loud.render(100, [](long n) { return 20.0f * ((n / 2) % 2 ? 1.0f : -1.0f); });
    EXPECT_GT(offline::peakAbs(y, 2000), 19.0);
}

TEST(LineFilter, CutoffAndResonanceLimits)
{
    struct Case
    {
        float cutoff, q, semitones, resonance;
        float expectCutoff, expectQ;
    };
    const float b1000 = CFiltreLigne::bandFactor(1000.0f);
    const Case cases[] = {
        {1.0f, 0.707f, 0.0f, 0.0f, 5.0f, 0.707f * 0.8f},       // below 5 Hz
        {30000.0f, 0.707f, 0.0f, 0.0f, 20000.0f, 0.707f},      // above 20 kHz
        {1000.0f, 0.707f, -200.0f, 0.0f, 5.0f, 0.707f * 0.8f}, // past -192 semitones
        {1000.0f, 0.707f, 12.0f, 0.0f, 1999.99999f, 0.0f},     // one octave up
        {1000.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 0.5f * b1000},    // Q below 0.5
        {500.0f, 0.0f, 0.0f, 0.0f, 500.0f, 0.4f},              // 0.5 x 0.8
        {12000.0f, 0.0f, 0.0f, 0.0f, 12000.0f, 0.5f},          // band factor 1
        {12000.0f, 0.707f, 0.0f, 1.0f, 12000.0f, 40.0f},       // +1 resonance reaches 40
        {1000.0f, 6.0f, 0.0f, -1.0f, 1000.0f, 0.5f * b1000},   // resonance down to the floor
    };
    for (const Case& c : cases)
    {
        LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, c.cutoff, c.q);
        rig.modulateCutoff(c.semitones);
        if (c.resonance != 0.0f) rig.modulateResonance(c.resonance);
        rig.render(1, [](long) { return 0.0f; });
        const float smoothed = rig.filter.smoothedCutoff();
        if (c.semitones == 12.0f)
        {
            EXPECT_NEAR(rig.filter.effectiveCutoff() / smoothed, 1.99999999186, 1e-6);
        }
        else if (c.expectCutoff == c.cutoff)
        {
            EXPECT_EQ(rig.filter.effectiveCutoff(), smoothed) << "a factor of exactly 1";
        }
        else
        {
            EXPECT_EQ(rig.filter.effectiveCutoff(), c.expectCutoff);
        }
        if (c.expectQ > 0.0f)
        {
            EXPECT_NEAR(rig.filter.effectiveQ(), c.expectQ, 1e-5) << c.cutoff;
        }
    }
}

TEST(LineFilter, BandFactorRisesContinuouslyFromPointEightToOne)
{
    const std::pair<float, float> points[] = {
        {100.0f, 0.8f},  {700.0f, 0.8f},   {1000.0f, 0.82142857f}, {1400.0f, 0.85f},
        {2800.0f, 0.9f}, {5600.0f, 0.95f}, {11200.0f, 1.0f},       {20000.0f, 1.0f}};
    for (auto [f, factor] : points) EXPECT_NEAR(CFiltreLigne::bandFactor(f), factor, 1e-6) << f;
    for (float edge : {700.0f, 1400.0f, 2800.0f, 5600.0f, 11200.0f})
        EXPECT_NEAR(CFiltreLigne::bandFactor(edge - 0.01f), CFiltreLigne::bandFactor(edge), 1e-5);
    float previous = 0.0f;
    for (float f = 5.0f; f <= 20000.0f; f += 5.0f)
    {
        EXPECT_GE(CFiltreLigne::bandFactor(f), previous);
        previous = CFiltreLigne::bandFactor(f);
    }
}

TEST(LineFilter, DcBlockerRemovesAConstantInputWithItsTimeConstant)
{
    // p = 10^(-32 / rate): a step decays by 10^-32 per second.
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 5000.0f, 0.707f);
    const auto y = rig.render(250, [](long) { return 0.5f; });
    const double p = static_cast<float>(std::pow(10.0, -32.0 / 44100.0));
    EXPECT_NEAR(y[882], 0.5 * std::pow(p, 883), 0.5 * std::pow(p, 883) * 0.03);
    // The single-precision state settles within a few ulps' worth of steps of the input.
    EXPECT_LT(std::fabs(y.back()), 3e-5);
    EXPECT_NEAR(rig.filter.dcState(), 0.5, 3e-5);
    // With the audio input removed the output is silent and the DC state cleared.
    rig.filter.disconnect(CFiltreLigne::kInputAudio, 7);
    const auto silent = rig.render(2, [](long) { return 0.5f; });
    EXPECT_EQ(offline::peakAbs(silent), 0.0);
    EXPECT_EQ(rig.filter.dcState(), 0.0f);
}

// The denormal guard compares the first output sample signed: a block that starts on a negative
// sample of any size counts as a tiny one, a block that starts at 1e-20 or more restarts the
// count, and from the 21st in a row the count holds at 20.
TEST(LineFilter, DenormalGuardCountsBlocksThatStartBelowItsThreshold)
{
    for (const float level : {-0.5f, 0.5f})
    {
        SCOPED_TRACE(level);
        LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 5000.0f, 0.707f);
        const auto y = rig.render(30, [level](long) { return level; });
        for (int b = 0; b < 30; ++b) ASSERT_EQ(y[b * kBlock] < 0.0f, level < 0.0f) << b;
        EXPECT_EQ(rig.filter.denormalCount(), level < 0.0f ? 20 : 0);
    }
}

TEST(LineFilter, SwitchOnStartsAtTheTargetsAndAChangeWhileOnGlides)
{
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    rig.render(20, [&](long) { return noise(rng); }); // blocks 0..19

    // While on, a cutoff change glides once per block with the 30 ms coefficient.
    rig.filter.setParameters(4000.0f, 0.707f, 0.0f, CFiltreLigne::kModeLowPass);
    const double c30 = 1.0 - std::exp(-44.0 / (44.1 * 30.0));
    rig.render(1, [&](long) { return noise(rng); });
    EXPECT_NEAR(rig.filter.smoothedCutoff(), 1000.0 + 3000.0 * c30, 0.5);
    rig.render(29, [&](long) { return noise(rng); });
    EXPECT_NEAR(rig.filter.smoothedCutoff(), 4000.0 - 3000.0 * std::pow(1.0 - c30, 30), 2.0);

    // Switched off, the output is silent; switched on after a change, the filter starts at the
    // new cutoff with cleared memory, as a fresh filter does.
    rig.filter.setLineActive(0);
    EXPECT_EQ(offline::peakAbs(std::vector<float>(rig.filter.outputBuffer(),
                                                  rig.filter.outputBuffer() + kBlock)),
              0.0);
    EXPECT_EQ(rig.filter.isRunning(), 0);
    rig.filter.setParameters(300.0f, 2.0f, 0.0f, CFiltreLigne::kModeLowPass);
    const double dcBefore = rig.filter.dcState();
    rig.filter.setLineActive(1);
    EXPECT_EQ(rig.filter.smoothedCutoff(), 300.0f);
    EXPECT_EQ(rig.filter.smoothedQ(), 2.0f);
    auto pulses = [](long start)
    { return [start](long n) { return (n - start) % 400 == 0 ? 0.3f : 0.0f; }; };
    const auto a = rig.render(20, pulses(50 * kBlock));
    LineFilterRig fresh(44100.0f, CFiltreLigne::kModeLowPass, 300.0f, 2.0f);
    const auto b = fresh.render(20, pulses(0));
    // What is left of the earlier signal is the DC blocker's state, which switching keeps: a
    // small step that the resonant section rings on (and a drift of the cutoff far below
    // 0.1 %). The filter memory itself is gone.
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_NEAR(a[n], b[n], 2.0 * std::fabs(dcBefore) + 2e-4) << n;
}

TEST(LineFilter, GridAxisScalesWithTheSampleRate)
{
    const float r = 48000.0f / 44100.0f;
    LineFilterRig at48(48000.0f, CFiltreLigne::kModeLowPass, 1000.0f * r, 0.5f / 0.8f);
    EXPECT_EQ(at48.filter.gridFrequencyIndex(), 4);
    EXPECT_FLOAT_EQ(at48.filter.gridFrequencyFraction(), 0.0f);
    LineFilterRig at44(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f * r, 0.5f / 0.8f);
    EXPECT_EQ(at44.filter.gridFrequencyIndex(), 4);
    EXPECT_NEAR(at44.filter.gridFrequencyFraction(), (1000.0f * r - 1000.0f) / 1000.0f, 1e-5);
    // On a grid point the cell's values are used as stored: the 1 kHz row holds -54 dB from
    // Q 0.1 upwards and leaves frequency and Q to the filter.
    EXPECT_EQ(at48.filter.designGain(), -54.0f);
    EXPECT_FLOAT_EQ(at48.filter.designFrequency(), 1000.0f * r);
    EXPECT_EQ(at48.filter.designType(), 7);
    // At the top of the grid nothing is interpolated across frequency.
    LineFilterRig top(44100.0f, CFiltreLigne::kModeLowPass, 20000.0f, 1.0f);
    EXPECT_EQ(top.filter.gridFrequencyIndex(), 23);
    EXPECT_EQ(top.filter.gridFrequencyFraction(), 0.0f);
    EXPECT_EQ(top.filter.designGain(), -1.0f); // the 20 kHz row at Q 1
}

TEST(LineFilter, ShelfAtZeroDecibelsPassesTheSignal)
{
    const auto c = CFiltreLigne::designHighShelf(44100.0f, 3000.0f, 0.7f, 0.3f, 0.0f);
    EXPECT_EQ(c.b0, 1.0);
    EXPECT_EQ(c.b1, 0.0);
    EXPECT_EQ(c.b2, 0.0);
    EXPECT_EQ(c.a1, 0.0);
    EXPECT_EQ(c.a2, 0.0);
}

TEST(LineFilter, NoModeCutoffOrResonanceGrowsWithoutBound)
{
    // Host rates below 44.1 kHz ask for design frequencies above their Nyquist limit.
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const float cutoffs[] = {1.0f, 20.0f, 300.0f, 5000.0f, 11000.0f, 16000.0f, 20000.0f, 1e6f};
    const float qs[] = {0.0f, 0.707f, 6.0f, 40.0f, 1000.0f};
    CSharedTables::acquire(); // keeps the tables built across the rigs
    for (float rate : rates)
        for (int32_t mode : {4, 5, 6})
            for (float cutoff : cutoffs)
                for (float q : qs)
                {
                    LineFilterRig rig(rate, mode, cutoff, q);
                    std::mt19937 rng(1);
                    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
                    const auto y = rig.render(40, [&](long) { return noise(rng); });
                    ASSERT_TRUE(offline::allFinite(y)) << rate << " " << mode << " " << cutoff;
                    ASSERT_TRUE(stable(rig.filter.targetCoefficients()))
                        << rate << " " << mode << " " << cutoff << " " << q;
                    if (mode != 5)
                    {
                        ASSERT_LE(offline::peakAbs(y), 2.0 * dsp::kPi + 1e-4);
                    }
                }
    // A per-sample cutoff sweep over the whole modulation range, with full resonance.
    for (float rate : rates)
    {
        LineFilterRig rig(rate, CFiltreLigne::kModeLowPass, 1000.0f, 6.0f);
        rig.modulateCutoff(0.0f);
        rig.modulateResonance(1.0f);
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        long n = 0;
        for (int block = 0; block < 200; ++block)
        {
            for (int k = 0; k < kBlock; ++k, ++n)
                rig.cutoffBuffer()[k] =
                    -200.0f + 400.0f * static_cast<float>((n * 7) % 8800) / 8800.0f;
            const auto y = rig.render(1, [&](long) { return noise(rng); });
            ASSERT_TRUE(offline::allFinite(y)) << rate;
            ASSERT_TRUE(stable(rig.filter.targetCoefficients())) << rate;
        }
    }
    CSharedTables::release();
}

TEST(LineFilter, ProcessAllocatesNothingAndRedesignsPerSampleWithAPerSampleSource)
{
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
    rig.modulateCutoff(0.0f);
    for (int k = 0; k < kBlock; ++k) rig.cutoffBuffer()[k] = 0.5f * k;
    rig.render(1, [](long n) { return n % 2 ? 0.1f : -0.1f; });
    AllocationCounter count;
    for (int block = 0; block < 4; ++block) rig.filter.process();
    EXPECT_EQ(count.allocations(), 0);
    // The last design is the last sample's: 21.5 semitones above the smoothed cutoff.
    EXPECT_NEAR(rig.filter.effectiveCutoff() / rig.filter.smoothedCutoff(),
                std::pow(1.059463094, 21.5), 1e-3);
}

// A per-sample cutoff held still plays the last design, to the bit of a cutoff without a
// per-sample source, alone and side by side; a move of a hundredth of a cent (a slow LFO at its
// smallest depth), which a resonance turns into a difference near -70 dB, designs again.
TEST(LineFilter, ACutoffThatBarelyMovesDesignsAgain)
{
    constexpr float kMove = 1e-4f;
    const auto noise = [](long n) { return static_cast<float>((n * 7919) % 101) / 101.0f - 0.5f; };
    for (const bool sideBySide : {false, true})
    {
        LineFilterRig held, still, moving;
        for (LineFilterRig* rig : {&still, &moving}) rig->modulateCutoff(0.0f);
        const auto run = [&](LineFilterRig& rig, int blocks)
        {
            if (!sideBySide) return rig.render(blocks, noise);
            CFiltreLigne* one[1] = {&rig.filter};
            long n = 0;
            std::vector<float> out;
            for (int b = 0; b < blocks; ++b)
            {
                for (int k = 0; k < kBlock; ++k) rig.audioBuffer()[k] = noise(n++);
                CFiltreLigne::processSideBySide(one, 1);
                out.insert(out.end(), rig.filter.outputBuffer(),
                           rig.filter.outputBuffer() + kBlock);
            }
            return out;
        };
        run(held, 1);
        run(still, 1);
        run(moving, 1);
        EXPECT_EQ(run(held, 6), run(still, 6)) << sideBySide;
        EXPECT_EQ(still.filter.effectiveCutoff(), still.filter.smoothedCutoff()) << sideBySide;
        run(moving, 6);

        for (int k = 0; k < kBlock; ++k)
            moving.cutoffBuffer()[k] = (k % 2 ? 0.9f : -0.9f) * kMove * (k + 1) / kBlock;
        EXPECT_NE(run(still, 1), run(moving, 1)) << sideBySide;
        std::fill_n(moving.cutoffBuffer(), kBlock, kMove);
        run(moving, 1);
        EXPECT_NEAR(moving.filter.effectiveCutoff() / moving.filter.smoothedCutoff(),
                    std::pow(2.0, kMove / 12.0), 2e-7)
            << sideBySide;
    }
}

// A block whose cutoff stays where the last design has it (held still, or beyond the 20 kHz
// limit) keeps that design only if the resonance stays too: a resonance that leaves its value
// for a single sample, at the block's ends or anywhere between (in blocks of a length that is a
// multiple of four and of one that is not), is designed, and the output differs from the block
// without it.
TEST(LineFilter, AOneSampleResonanceBlipAnywhereInAHeldBlockDesignsAgain)
{
    const auto input = [](long n) { return static_cast<float>((n * 7919) % 101) / 101.0f - 0.5f; };
    for (const int32_t block : {kBlock, 47})
        for (const float cutoff : {0.0f, 80.0f})
            for (const int32_t blip : {0, 3, 7, 8, 19, 31, 38, 39, 40, 42, 43, 44, 46})
            {
                if (blip >= block) continue;
                LineFilterRig steady(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 1.5f, block);
                LineFilterRig blipped(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 1.5f, block);
                for (LineFilterRig* rig : {&steady, &blipped})
                {
                    rig->modulateCutoff(cutoff);
                    rig->modulateResonance(0.1f);
                    rig->render(2, input);
                }
                blipped.resonanceBuffer()[blip] = 0.6f;
                EXPECT_NE(steady.render(1, input), blipped.render(1, input))
                    << block << " " << cutoff << " " << blip;
            }
}

// Filters run side by side, four or eight to a vector, give what each gives alone: every mode,
// fixed designs and per-sample cutoffs (a slow sweep the designs interpolate, an audio-rate one
// they do not, a value held in steps, whose designs repeat the last one, a cutoff held beyond its
// limit, whose block keeps one design), in groups of eight or four, some leaving lanes empty, with
// nothing allocated, in blocks of any length, with an amount on the input.
struct SideBySideSetting
{
    int32_t mode;
    float cutoff, q;
    float sweep; // per-sample cutoff modulation: semitones per sample, 0 for none, < 0 steps
    bool beyond = false; // the modulation holds the cutoff beyond its upper limit
};

// Runs the filters of the settings alone and side by side (in groups of four and of eight lanes,
// in the voices' block and in one that ends in less than four samples), with noise in: the
// outputs agree within the interpolated designs' rounding.
template <int32_t kCount>
void expectSideBySideMatchesFilterByFilter(const SideBySideSetting (&settings)[kCount])
{
    using Setting = SideBySideSetting;
    // Groups of four and of eight lanes, in the voices' block and in one that ends in less than
    // four samples.
    const std::pair<int32_t, int32_t> cases[] = {{4, kBlock}, {8, kBlock}, {4, 15}, {8, 15}};
    for (const auto& [width, length] : cases)
    {
        std::vector<std::unique_ptr<LineFilterRig>> alone, together;
        for (const Setting& s : settings)
            for (auto* rigs : {&alone, &together})
            {
                rigs->push_back(
                    std::make_unique<LineFilterRig>(44100.0f, s.mode, s.cutoff, s.q, length));
                if (s.sweep != 0.0f) rigs->back()->modulateCutoff(0.0f);
            }
        CFiltreLigne* filters[kCount];
        for (int32_t i = 0; i < kCount; ++i)
        {
            filters[i] = &together[i]->filter;
            // Amounts other than 1 on the input, gliding from 1 at first.
            for (auto* rigs : {&alone, &together})
                (*rigs)[i]->setAudioAmount(0.5f + 0.1f * static_cast<float>(i % 4));
        }
        uint32_t noise = 1;
        double peak = 0.0, worst = 0.0;
        AllocationCounter count;
        for (int32_t block = 0; block < 60; ++block)
        {
            for (int32_t i = 0; i < kCount; ++i)
                for (int32_t k = 0; k < length; ++k)
                {
                    noise = noise * 1664525u + 1013904223u;
                    const float x = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
                    const float t = static_cast<float>(block * length + k);
                    const float u = settings[i].beyond ? 80.0f + 0.5f * static_cast<float>(k % 3)
                                    : settings[i].sweep < 0.0f
                                        ? 0.5f * static_cast<float>((block * length + k) / 16 % 24)
                                        : 24.0f * std::sin(settings[i].sweep * t / 24.0f);
                    for (auto* rigs : {&alone, &together})
                    {
                        (*rigs)[i]->audioBuffer()[k] = x;
                        if (settings[i].sweep != 0.0f) (*rigs)[i]->cutoffBuffer()[k] = u;
                    }
                }
            // Every other swept filter also glides to a per-block cutoff that moves each block,
            // so that its glide never settles.
            for (int32_t i = 1; i < kCount; i += 2)
                if (settings[i].sweep != 0.0f && !settings[i].beyond)
                    for (auto* rigs : {&alone, &together})
                        (*rigs)[i]->modulateCutoffPerBlock(
                            3.0f * std::sin(0.7f * static_cast<float>(block)));
            // Every other block the last filter sits out.
            const int32_t running = block % 2 ? kCount - 1 : kCount;
            for (int32_t i = 0; i < running; ++i) alone[i]->filter.process();
            CFiltreLigne::processSideBySide(filters, running, width);
            for (int32_t i = 0; i < kCount; ++i)
                for (int32_t k = 0; k < length; ++k)
                {
                    const double a = alone[i]->filter.outputBuffer()[k];
                    const double b = together[i]->filter.outputBuffer()[k];
                    peak = std::max(peak, std::fabs(a));
                    // A difference that is not a number is the worst of all.
                    const double e = std::fabs(a - b);
                    worst = e <= worst ? worst : e;
                }
        }
        EXPECT_EQ(count.allocations(), 0);
        ASSERT_GT(peak, 0.1);
        // The interpolated designs' share of the glide (and the fused products of the AVX2 and
        // AVX-512 builds) differ in the coefficients' last bits, far below the output's 24 bits.
        EXPECT_LT(worst, 1e-6 * peak) << width << " " << length;
        for (int32_t i = 0; i < kCount; ++i)
            EXPECT_EQ(alone[i]->filter.effectiveCutoff(), together[i]->filter.effectiveCutoff())
                << i << " " << width << " " << length;
    }
}

TEST(LineFilter, SideBySideMatchesFilterByFilter)
{
    constexpr int32_t kLow = CFiltreLigne::kModeLowPass, kHigh = CFiltreLigne::kModeHighPass;
    // The first four saturate: a group of four of them takes the saturation's shortest path.
    // The next four (from the ninth) saturate in no lane: their outputs leave the filter loop as
    // they come.
    const SideBySideSetting settings[] = {
        {kLow, 800.0f, 0.707f, 0.0f},
        {CFiltreLigne::kModeBandPass, 2000.0f, 4.0f, 0.0f},
        {kLow, 1500.0f, 8.0f, 0.01f},
        {kLow, 300.0f, 1.5f, 1.0f},
        {kLow, 2500.0f, 3.0f, -1.0f},
        {kHigh, 120.0f, 2.0f, 0.0f},
        {kHigh, 60.0f, 0.7f, 0.05f},
        {kLow, 12000.0f, 20.0f, 0.0f},
        {kHigh, 60.0f, 0.707f, 0.02f},
        {kHigh, 400.0f, 4.0f, 0.0f},
        {kHigh, 2000.0f, 1.0f, -1.0f},
        {kHigh, 90.0f, 0.707f, 0.5f},
        // The last two hold one design a block: in a group of four of their
        // own, or beside lanes that move in a group of eight.
        {kLow, 1500.0f, 1.5f, 1.0f, true},
        {kHigh, 200.0f, 0.707f, 1.0f, true}};
    expectSideBySideMatchesFilterByFilter(settings);
}

// Cutoffs modulated at audio rate, each sample designed on its own in almost every lane (one
// lane sweeps slowly, in long stretches): the lanes take their designs sample by sample.
TEST(LineFilter, SideBySideMatchesFilterByFilterAtAudioRateModulation)
{
    constexpr int32_t kLow = CFiltreLigne::kModeLowPass, kHigh = CFiltreLigne::kModeHighPass;
    const SideBySideSetting settings[] = {
        {kLow, 800.0f, 0.707f, 1.0f},   {CFiltreLigne::kModeBandPass, 2000.0f, 4.0f, 0.7f},
        {kHigh, 300.0f, 1.5f, 0.9f},    {kLow, 1500.0f, 8.0f, 0.01f},
        {kHigh, 120.0f, 2.0f, 1.3f},    {kLow, 5000.0f, 3.0f, 0.8f},
        {kHigh, 2000.0f, 0.707f, 1.1f}, {kLow, 300.0f, 1.5f, 1.2f}};
    expectSideBySideMatchesFilterByFilter(settings);
}

// A slow per-sample sweep, which the designs interpolate (from one block's last design into the
// next block, also while the cutoff glides to a new setting either way), with samples off it (a
// cutoff step either way, a resonance step) that must have designs of their own: the output, alone
// and side by side, follows a filter designed exactly at every sample.
TEST(LineFilter, SamplesOffAnInterpolatedSweepKeepTheirOwnDesigns)
{
    struct Setting
    {
        int32_t mode;
        float cutoff, q, glideTo;
    };
    const Setting settings[] = {{CFiltreLigne::kModeLowPass, 1500.0f, 1.5f, 1500.0f},
                                {CFiltreLigne::kModeHighPass, 300.0f, 0.707f, 300.0f},
                                {CFiltreLigne::kModeBandPass, 2000.0f, 3.0f, 2000.0f},
                                {CFiltreLigne::kModeLowPass, 1200.0f, 12.0f, 1230.0f},
                                {CFiltreLigne::kModeBandPass, 3000.0f, 20.0f, 2930.0f}};
    constexpr float kRate = 44100.0f;
    for (const Setting& setting : settings)
    {
        // Alone, side by side, and a twin that designs each sample exactly.
        LineFilterRig alone(kRate, setting.mode, setting.cutoff, setting.q),
            together(kRate, setting.mode, setting.cutoff, setting.q),
            twin(kRate, setting.mode, setting.cutoff, setting.q);
        CFiltreLigne::Coefficients r = alone.filter.targetCoefficients();
        for (LineFilterRig* rig : {&alone, &together, &twin})
        {
            rig->modulateCutoff(0.0f);
            rig->modulateResonance(0.0f);
        }
        CFiltreLigne* group[1] = {&together.filter};
        const float p = static_cast<float>(std::pow(10.0, -32.0 / kRate));
        const double c = static_cast<float>(dsp::onePole(0.5, kRate * 0.001f));
        float dc = 0.0f;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, peak = 0.0, worst = 0.0;
        uint32_t noise = 7;
        for (int32_t block = 0; block < 40; ++block)
        {
            float input[kBlock], u[kBlock], resonance[kBlock];
            for (int32_t k = 0; k < kBlock; ++k)
            {
                noise = noise * 1664525u + 1013904223u;
                input[k] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
                u[k] = 0.002f * static_cast<float>(block * kBlock + k);
                resonance[k] = 0.02f;
            }
            if (block == 6)
                for (LineFilterRig* rig : {&alone, &together, &twin})
                    rig->filter.setParameters(setting.glideTo, setting.q, 0.0f, setting.mode);
            // Every other block: steps at the start, in the middle and at the end of the block.
            if (block % 2 && setting.glideTo == setting.cutoff)
            {
                for (int32_t k : {4, 13, 22, 31, 42}) u[k] += k % 2 ? -3.0f : 3.0f;
                resonance[17] = 0.1f;
            }
            for (LineFilterRig* rig : {&alone, &together, &twin})
                for (int32_t k = 0; k < kBlock; ++k)
                {
                    rig->audioBuffer()[k] = input[k];
                    rig->cutoffBuffer()[k] = u[k];
                    rig->resonanceBuffer()[k] = resonance[k];
                }
            alone.filter.process();
            CFiltreLigne::processSideBySide(group, 1);
            twin.filter.process();
            for (int32_t k = 0; k < kBlock; ++k)
            {
                const CFiltreLigne::Coefficients t = twin.filter.designFor(u[k], resonance[k]);
                float in = input[k];
                dc = in * (1.0f - p) + dc * p;
                in -= dc;
                const double x = in;
                r = CFiltreLigne::between(r, t, c);
                const double y = r.b0 * x + r.b1 * x1 + r.b2 * x2 - r.a2 * y2 - r.a1 * y1;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                const double expected =
                    setting.mode == CFiltreLigne::kModeHighPass ? y : 4.0 * std::atan(y / 4.0);
                peak = std::max(peak, std::fabs(expected));
                for (LineFilterRig* rig : {&alone, &together})
                    worst = std::max(worst, std::fabs(rig->filter.outputBuffer()[k] - expected));
            }
        }
        ASSERT_GT(peak, 0.05) << setting.mode;
        EXPECT_LT(worst, 1e-4 * peak) << setting.mode;
    }
}

// A cutoff held beyond its 20 kHz limit block after block keeps the last design only while the
// resonance, the Q and the mode stay: a step of any of them redesigns, in both paths (alone and
// side by side), as the same inputs designed on their own would.
TEST(LineFilter, CutoffHeldAtItsLimitFollowsResonanceQAndMode)
{
    struct Step
    {
        float resonance, q;
        int32_t mode;
    };
    const Step steps[] = {{0.1f, 1.5f, CFiltreLigne::kModeLowPass},
                          {0.3f, 1.5f, CFiltreLigne::kModeLowPass},
                          {0.3f, 6.0f, CFiltreLigne::kModeLowPass},
                          {0.3f, 6.0f, CFiltreLigne::kModeBandPass},
                          {0.05f, 6.0f, CFiltreLigne::kModeHighPass}};
    for (const bool sideBySide : {false, true})
    {
        LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 1.5f);
        rig.modulateCutoff(0.0f);
        rig.modulateResonance(0.0f);
        CFiltreLigne* group[1] = {&rig.filter};
        CFiltreLigne::Coefficients previous{};
        for (const Step& step : steps)
            for (int32_t block = 0; block < 4; ++block)
            {
                rig.filter.setParameters(1500.0f, step.q, 0.0f, step.mode);
                for (int32_t k = 0; k < kBlock; ++k)
                {
                    rig.audioBuffer()[k] = k % 2 ? 0.1f : -0.1f;
                    rig.cutoffBuffer()[k] = 80.0f + 0.5f * static_cast<float>(k % 3);
                    rig.resonanceBuffer()[k] = step.resonance;
                }
                if (sideBySide)
                    CFiltreLigne::processSideBySide(group, 1);
                else
                    rig.filter.process();
                const CFiltreLigne::Coefficients inBlock = rig.filter.targetCoefficients();
                rig.filter.designFor(-1.0f, 0.5f); // another design first: the next one is made
                const CFiltreLigne::Coefficients alone =
                    rig.filter.designFor(rig.cutoffBuffer()[kBlock - 1], step.resonance);
                EXPECT_EQ(std::memcmp(&inBlock, &alone, sizeof inBlock), 0)
                    << step.resonance << " " << step.q << " " << step.mode << " " << block;
                if (block == 0 && &step != steps)
                {
                    EXPECT_NE(std::memcmp(&inBlock, &previous, sizeof inBlock), 0);
                }
                previous = inBlock;
            }
    }
}

// A cutoff at the audio rate designs every sample on its own, several side by side: the block's
// last design and read-outs are bit for bit those of a design alone of the last sample's inputs,
// in every mode, at two rates, for inputs across the grid, at the limits and beyond them (values
// that are not numbers, infinities, resonances outside their range).
TEST(LineFilter, AudioRateCutoffDesignsEachSampleAsAlone)
{
    // The last design with every read-out.
    struct Design
    {
        CFiltreLigne::Coefficients c;
        float values[8];
        int32_t cell[3];
    };
    const auto designOf = [](const CFiltreLigne& f)
    {
        return Design{f.targetCoefficients(),
                      {f.effectiveCutoff(), f.effectiveQ(), f.designFrequency(), f.designQ(),
                       f.designQ2(), f.designGain(), f.gridFrequencyFraction(), f.gridQFraction()},
                      {f.designType(), f.gridFrequencyIndex(), f.gridQIndex()}};
    };
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float lasts[][2] = {{0.0f, 0.0f},     {kNan, 0.0f},     {kInf, 0.1f},   {-kInf, 0.0f},
                              {-192.5f, 0.0f},  {-192.0f, 0.3f},  {192.0f, 0.0f}, {250.0f, 0.2f},
                              {7.3f, kNan},     {-20.0f, 5.0f},   {3.0f, -5.0f},  {40.0f, 0.02f},
                              {-47.7f, 0.007f}, {11.9f, 0.0125f}, {25.1f, 0.9f},  {-5.5f, -0.01f},
                              {250.0f, 1.0f}};
    for (const float rate : {44100.0f, 96000.0f})
        for (const int32_t mode :
             {CFiltreLigne::kModeLowPass, CFiltreLigne::kModeHighPass, CFiltreLigne::kModeBandPass})
        {
            LineFilterRig rig(rate, mode, 1500.0f, 1.5f);
            rig.modulateCutoff(0.0f);
            rig.modulateResonance(0.0f);
            for (const auto& last : lasts)
            {
                // Far apart from sample to sample: no stretch is interpolated.
                for (int32_t k = 0; k < kBlock; ++k)
                {
                    rig.audioBuffer()[k] = k % 2 ? 0.1f : -0.1f;
                    rig.cutoffBuffer()[k] = (k % 2 ? 20.0f : -20.0f) + 0.37f * (k % 7);
                    rig.resonanceBuffer()[k] = 0.01f * (k % 5);
                }
                rig.cutoffBuffer()[kBlock - 1] = last[0];
                rig.resonanceBuffer()[kBlock - 1] = last[1];
                rig.filter.process();
                const Design inBlock = designOf(rig.filter);
                rig.filter.designFor(-1.0f, 0.5f); // another design first: the next one is made
                rig.filter.designFor(last[0], last[1]);
                const Design alone = designOf(rig.filter);
                EXPECT_TRUE(std::memcmp(&inBlock.c, &alone.c, sizeof alone.c) == 0 &&
                            std::memcmp(inBlock.values, alone.values, sizeof alone.values) == 0 &&
                            std::memcmp(inBlock.cell, alone.cell, sizeof alone.cell) == 0)
                    << rate << " " << mode << " " << last[0] << " " << last[1];
            }
        }
}

// A slow cutoff sweep interpolates its designs while the resonance holds, and designs every
// sample on its own where the resonance steps at the audio rate, even between two values that
// give the same Q (both below the lowest Q): the two outputs then differ, by far less than the
// interpolation's tolerance, and the stepping one is the same alone and side by side.
TEST(LineFilter, ResonanceSteppingAtTheAudioRateDesignsEverySample)
{
    LineFilterRig steady(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 0.707f),
        stepping(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 0.707f),
        together(44100.0f, CFiltreLigne::kModeLowPass, 1500.0f, 0.707f);
    for (LineFilterRig* rig : {&steady, &stepping, &together})
    {
        rig->modulateCutoff(0.0f);
        rig->modulateResonance(-0.1f);
    }
    CFiltreLigne* group[1] = {&together.filter};
    double peak = 0.0, difference = 0.0, apart = 0.0;
    uint32_t noise = 11;
    for (int32_t block = 0; block < 30; ++block)
    {
        for (int32_t k = 0; k < kBlock; ++k)
        {
            noise = noise * 1664525u + 1013904223u;
            const float input = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            const float u = 0.01f * static_cast<float>(block * kBlock + k);
            for (LineFilterRig* rig : {&steady, &stepping, &together})
            {
                rig->audioBuffer()[k] = input;
                rig->cutoffBuffer()[k] = u;
                rig->resonanceBuffer()[k] = rig == &steady || k % 2 ? -0.1f : -0.2f;
            }
        }
        steady.filter.process();
        stepping.filter.process();
        CFiltreLigne::processSideBySide(group, 1);
        for (int32_t k = 0; k < kBlock; ++k)
        {
            const double a = steady.filter.outputBuffer()[k];
            const double b = stepping.filter.outputBuffer()[k];
            peak = std::max(peak, std::fabs(b));
            difference = std::max(difference, std::fabs(a - b));
            apart = std::max(apart, std::fabs(b - together.filter.outputBuffer()[k]));
        }
    }
    ASSERT_GT(peak, 0.05);
    EXPECT_GT(difference, 0.0);
    EXPECT_LT(difference, 1e-4 * peak);
    EXPECT_LT(apart, 1e-5 * peak);
}

// A cutoff modulation ends with its last per-sample source, whether the list then empties or
// keeps a block-rate source (at amount 0).
TEST(LineFilter, CutoffModulationEndsWithItsPerSampleSource)
{
    for (const bool keepBlockRate : {false, true})
    {
        LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
        ModOutputPort blockRate;
        blockRate.allocate(1, kValueFloat, kRatePerBlock, kPolarityBipolar);
        blockRate.buffer()[0] = 1.0f;
        rig.modulateCutoff(12.0f);
        if (keepBlockRate)
            rig.filter.connect(CFiltreLigne::kInputCutoff, &blockRate.output(), 5, 0, 1);
        rig.render(2, [](long) { return 0.1f; });
        EXPECT_NEAR(rig.filter.effectiveCutoff() / rig.filter.smoothedCutoff(), 2.0, 1e-3);
        rig.filter.disconnect(CFiltreLigne::kInputCutoff, 3);
        rig.render(1, [](long) { return 0.1f; });
        EXPECT_NEAR(rig.filter.effectiveCutoff() / rig.filter.smoothedCutoff(), 1.0, 1e-3)
            << keepBlockRate;
    }
}

// Several per-sample cutoff sources (and a per-block one, gliding in and then settled) act as
// one source holding their products summed in the list's order: the filter's output is the same
// to the bit, from two sources to five.
TEST(LineFilter, PerSampleCutoffSourcesSumInTheirOrder)
{
    const float amounts[5] = {0.5f, -1.25f, 2.0f, 0.75f, -3.0f};
    for (const int32_t count : {2, 3, 4, 5})
        for (const bool perBlock : {false, true})
        {
            LineFilterRig several, single;
            ModOutputPort sources[5], blockRate;
            blockRate.allocate(1, kValueFloat, kRatePerBlock, kPolarityBipolar);
            blockRate.buffer()[0] = 1.0f;
            for (int32_t i = 0; i < count; ++i)
            {
                sources[i].allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
                several.filter.connect(CFiltreLigne::kInputCutoff, &sources[i].output(), 10 + i, 0,
                                       1);
                several.filter.setAmount(10 + i, CFiltreLigne::kInputCutoff, amounts[i]);
            }
            single.modulateCutoff(0.0f);
            for (LineFilterRig* rig : {&several, &single})
                if (perBlock)
                {
                    rig->filter.connect(CFiltreLigne::kInputCutoff, &blockRate.output(), 5, 0, 1);
                    rig->filter.setAmount(5, CFiltreLigne::kInputCutoff, 3.0f);
                }
            std::mt19937 random(static_cast<uint32_t>(count));
            std::uniform_real_distribution<float> value(-4.0f, 4.0f);
            for (int32_t block = 0; block < 400; ++block)
            {
                for (int32_t k = 0; k < kBlock; ++k)
                {
                    float sum = 0.0f;
                    for (int32_t i = 0; i < count; ++i)
                    {
                        sources[i].buffer()[k] = value(random);
                        const float product = amounts[i] * sources[i].buffer()[k];
                        sum = i == 0 ? product : sum + product;
                    }
                    single.cutoffBuffer()[k] = sum;
                    several.audioBuffer()[k] = single.audioBuffer()[k] = value(random);
                }
                several.filter.process();
                single.filter.process();
                ASSERT_EQ(0, std::memcmp(several.filter.outputBuffer(),
                                         single.filter.outputBuffer(), kBlock * sizeof(float)))
                    << count << " " << perBlock << " " << block;
            }
        }
}

// Per-block cutoff sources add amount x value; one of amount 0 adds nothing, whatever it holds,
// and the amount set last on a connection is the one that counts.
TEST(LineFilter, PerBlockCutoffSourcesAddTheirAmounts)
{
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
    ModOutputPort octave, unused;
    for (ModOutputPort* p : {&octave, &unused})
        p->allocate(1, kValueFloat, kRatePerBlock, kPolarityBipolar);
    octave.buffer()[0] = 1.0f;
    unused.buffer()[0] = std::numeric_limits<float>::quiet_NaN();
    rig.filter.connect(CFiltreLigne::kInputCutoff, &unused.output(), 5, 0, 1);
    rig.filter.connect(CFiltreLigne::kInputCutoff, &octave.output(), 6, 0, 1);
    rig.filter.setAmount(6, CFiltreLigne::kInputCutoff, 24.0f);
    rig.filter.setAmount(6, CFiltreLigne::kInputCutoff, 12.0f);
    rig.render(20, [](long) { return 0.1f; });
    EXPECT_NEAR(rig.filter.effectiveCutoff() / rig.filter.smoothedCutoff(), 2.0, 1e-3);
}

TEST(LineFilter, BandPassPeaksAtUnityAndLowPassSaturatesWithinTwoPi)
{
    LineFilterRig bp(44100.0f, CFiltreLigne::kModeBandPass, 2000.0f, 4.0f);
    const auto& c = bp.filter.targetCoefficients();
    double peak = 0.0;
    for (double f = 20.0; f < 22000.0; f *= 1.002)
    {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * dsp::kPi * f / 44100.0);
        const auto h = (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
        peak = std::max(peak, std::abs(h));
    }
    EXPECT_NEAR(peak, 1.0, 1e-3);

    LineFilterRig lp(44100.0f, CFiltreLigne::kModeLowPass, 200.0f, 40.0f);
    const auto y = lp.render(200, [](long n) { return 100.0f * std::sin(0.0285f * n); });
    EXPECT_LE(offline::peakAbs(y), 2.0 * dsp::kPi);
    EXPECT_GT(offline::peakAbs(y), 6.0);
}

TEST(LineFilter, VoiceOffClearsOnceAndNanParametersAreIgnored)
{
    LineFilterRig rig(44100.0f, CFiltreLigne::kModeLowPass, 1000.0f, 0.707f);
    rig.render(5, [](long n) { return n % 3 ? 0.2f : -0.4f; });
    rig.filter.setParameters(std::nanf(""), std::nanf(""), 0.0f, 99);
    rig.render(5, [](long n) { return n % 3 ? 0.2f : -0.4f; });
    EXPECT_TRUE(std::isfinite(rig.filter.smoothedCutoff()));
    EXPECT_EQ(rig.filter.mode(), CFiltreLigne::kModeLowPass);
    rig.filter.setVoiceActive(0);
    EXPECT_EQ(rig.filter.hasRun(), 1);
    rig.filter.process();
    EXPECT_EQ(rig.filter.hasRun(), 0);
    EXPECT_EQ(rig.filter.dcState(), 0.0f);
    EXPECT_EQ(offline::peakAbs(std::vector<float>(rig.filter.outputBuffer(),
                                                  rig.filter.outputBuffer() + kBlock)),
              0.0);
}
} // namespace

namespace
{
// A per-sample cutoff path (semitones at a time in seconds): a linear sweep down or up over
// `depth` semitones in `time` seconds, then held; an envelope's decay from `depth` with the
// time constant `time`; or a slow sine of `depth` semitones and a period of `time` seconds.
struct CutoffPath
{
    enum Kind
    {
        kFall,
        kRise,
        kDecay,
        kWobble
    } kind;
    float depth, time;
    float at(double t) const
    {
        const double x = std::min(t / time, 1.0);
        switch (kind)
        {
        case kFall:
            return static_cast<float>(depth * (1.0 - x));
        case kRise:
            return static_cast<float>(depth * x);
        case kWobble:
            return static_cast<float>(depth * std::sin(2.0 * dsp::kPi * t / time));
        default:
            return static_cast<float>(depth * std::exp(-t / time));
        }
    }
    double seconds() const
    {
        return kind == kDecay ? 3.0 * time : kind == kWobble ? 0.5 * time : time + 0.1;
    }
};

// How far a filter's output strays from the per-sample design's: the worst sample against the
// reference's peak, and the difference's RMS against the reference's, both in dB.
struct Stray
{
    double worst = 0.0, peak = 0.0, differenceSquares = 0.0, squares = 0.0;
    void add(float module, float reference)
    {
        const double d = static_cast<double>(module) - reference;
        worst = std::max(worst, std::fabs(d));
        peak = std::max(peak, std::fabs(static_cast<double>(reference)));
        differenceSquares += d * d;
        squares += static_cast<double>(reference) * reference;
    }
    double worstDb() const { return 20.0 * std::log10(worst / peak + 1e-30); }
    double rmsDb() const { return 10.0 * std::log10(differenceSquares / squares + 1e-30); }
};
} // namespace

// While the cutoff has a per-sample source every sample has its own design: over linear sweeps
// and envelope decays of 48 and 96 semitones (0.1 to 2 s), in the low-pass (up to Q 20) and the
// high-pass, the output alone and side by side (four voices at different points of the path)
// stays within -90 dB, worst sample and RMS, of a filter designed the long way at every sample
// with its glides, drift, DC blocker and saturation.
TEST(LineFilter, PerSampleCutoffPathsStayWithinNinetyDecibelsOfDesignsAtEverySample)
{
    using line_filter_reference::PerSampleLineFilter;
    struct Setting
    {
        int32_t mode;
        float cutoff, q;
    };
    constexpr Setting kSettings[] = {{CFiltreLigne::kModeLowPass, 800.0f, 20.0f},
                                     {CFiltreLigne::kModeLowPass, 800.0f, 0.707f},
                                     {CFiltreLigne::kModeLowPass, 100.0f, 5.0f},
                                     {CFiltreLigne::kModeHighPass, 100.0f, 5.0f}};
    constexpr float kRate = 44100.0f;
    constexpr int kLanes = 4;
    double worstDb = -400.0, worstRmsDb = -400.0;
    std::vector<CutoffPath> paths;
    for (const float depth : {48.0f, 96.0f})
        for (const CutoffPath::Kind kind :
             {CutoffPath::kFall, CutoffPath::kRise, CutoffPath::kDecay})
            for (const float time : {0.1f, 0.5f, 2.0f}) paths.push_back({kind, depth, time});
    // A slow LFO at a small depth: the cutoff barely moves from block to block.
    paths.push_back({CutoffPath::kWobble, 0.002f, 2.0f});
    paths.push_back({CutoffPath::kWobble, 0.05f, 4.0f});
    for (const Setting& s : kSettings)
        for (const CutoffPath& path : paths)
        {
            const auto [kind, depth, time] = path;
            SCOPED_TRACE(testing::Message()
                         << "mode " << s.mode << ", " << s.cutoff << " Hz, Q " << s.q << ", path "
                         << kind << ", " << depth << " st, " << time << " s");
            std::vector<std::unique_ptr<LineFilterRig>> lanes;
            std::vector<std::unique_ptr<PerSampleLineFilter>> references;
            CFiltreLigne* group[kLanes];
            for (int l = 0; l <= kLanes; ++l)
            {
                lanes.push_back(std::make_unique<LineFilterRig>(kRate, s.mode, s.cutoff, s.q));
                lanes.back()->modulateCutoff(0.0f);
                if (l < kLanes)
                {
                    group[l] = &lanes.back()->filter;
                    references.push_back(
                        std::make_unique<PerSampleLineFilter>(kRate, s.mode, s.cutoff, s.q));
                }
            }
            // Lanes 0 .. 3 side by side, each a third of the path's time further on;
            // the last rig plays lane 0's path alone.
            LineFilterRig& alone = *lanes[kLanes];
            Stray together, single;
            uint32_t noise = 11;
            const int blocks = static_cast<int>(path.seconds() * kRate / kBlock);
            for (int b = 0; b < blocks; ++b)
            {
                float input[kLanes][kBlock], u[kLanes][kBlock], expected[kBlock];
                for (int l = 0; l < kLanes; ++l)
                    for (int k = 0; k < kBlock; ++k)
                    {
                        noise = noise * 1664525u + 1013904223u;
                        input[l][k] = static_cast<float>(noise >> 8) / 33554432.0f - 0.25f;
                        const double t = (b * kBlock + k) / kRate + l * time / 3.0;
                        u[l][k] = path.at(t);
                        lanes[l]->audioBuffer()[k] = input[l][k];
                        lanes[l]->cutoffBuffer()[k] = u[l][k];
                    }
                std::copy_n(input[0], kBlock, alone.audioBuffer());
                std::copy_n(u[0], kBlock, alone.cutoffBuffer());
                CFiltreLigne::processSideBySide(group, kLanes);
                alone.filter.process();
                for (int l = 0; l < kLanes; ++l)
                {
                    references[l]->process(input[l], u[l], expected, kBlock);
                    for (int k = 0; k < kBlock; ++k)
                    {
                        together.add(lanes[l]->filter.outputBuffer()[k], expected[k]);
                        if (l == 0) single.add(alone.filter.outputBuffer()[k], expected[k]);
                    }
                }
            }
            ASSERT_GT(single.peak, 0.05);
            for (const Stray* stray : {&single, &together})
            {
                EXPECT_LT(stray->worstDb(), -90.0) << (stray == &single ? "alone" : "");
                EXPECT_LT(stray->rmsDb(), -90.0) << (stray == &single ? "alone" : "");
                worstDb = std::max(worstDb, stray->worstDb());
                worstRmsDb = std::max(worstRmsDb, stray->rmsDb());
            }
        }
    RecordProperty("worst_sample_db", std::to_string(worstDb));
    RecordProperty("worst_rms_db", std::to_string(worstRmsDb));
    std::printf("worst sample %.1f dB, worst RMS %.1f dB\n", worstDb, worstRmsDb);
}
