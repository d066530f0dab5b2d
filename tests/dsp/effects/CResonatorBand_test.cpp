/*
 * Checks a resonator band against the audio-EQ-cookbook biquad, with reference responses computed
 * in double precision. `cookbook` designs the reference coefficients and `impulseResponse` runs
 * them, and `run` feeds a signal through a band in place in 44-sample blocks. `amplitudeAt`
 * measures one frequency by correlation, and `stable` applies the pole triangle test to a band's
 * coefficients. The tests cover first-block behaviour, gain at the band frequency, coefficient
 * glide, decay to exact zeros, out-of-range settings, a sample-rate change, allocation-free
 * processing, and the pair and bank paths matching band-by-band processing bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/common/DspMath.h"
#include "dsp/effects/CResonatorBand.h"
#include "support/AllocationCounter.h"

namespace
{
// Block size for every band in this file; `run` splits longer signals into blocks of this size,
// with a shorter last block.
constexpr int kBlock = 44;

// Coefficients with a0 already divided out; a1 and a2 are subtracted in the recursion, y = b0 x +
// b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

// The audio-EQ-cookbook low-pass, high-pass and band-pass (0 dB peak), scaled by the gain.
Biquad cookbook(int code, double f, double q, double gain, double fs)
{
    // Normalised angular frequency, e.g. 1000 Hz at 44100 Hz gives about 0.1425 rad; alpha =
    // sin(w0) / (2q) sets the bandwidth.
    const double w0 = 2.0 * dsp::kPi * f / fs;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    double b0, b1, b2;
    // Every code other than low-pass and high-pass, kCodeUnset included, takes the band-pass
    // branch, which the kCodeUnset design case relies on.
    switch (code)
    {
    case CResonatorBand::kCodeLowPass:
        b0 = b2 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        break;
    case CResonatorBand::kCodeHighPass:
        b0 = b2 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        break;
    default:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    }
    // Everything is divided by a0 so the recursion has a leading coefficient of 1; the gain scales
    // only the numerator, so the poles do not depend on it.
    return {gain * b0 / a0, gain * b1 / a0, gain * b2 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

std::vector<double> impulseResponse(const Biquad& f, int n)
{
    std::vector<double> y(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < n; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        y[i] = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

// Runs the band over a signal block by block, in place.
void run(CResonatorBand& band, std::vector<float>& x)
{
    for (size_t at = 0; at < x.size(); at += kBlock)
    {
        // The last block may be short, e.g. 100 samples run as 44, 44 and 12.
        const int n = static_cast<int>(std::min<size_t>(kBlock, x.size() - at));
        band.process(x.data() + at, x.data() + at, n);
    }
}

// Amplitude of the component at frequency f over the samples from `from` on.
double amplitudeAt(const std::vector<float>& y, size_t from, double f, double fs)
{
    // For a sinusoid of amplitude A over many cycles the sum reaches about A N / 2 in magnitude,
    // so the factor 2 / N returns A; starting at `from` skips the start-up transient.
    std::complex<double> acc = 0.0;
    for (size_t n = from; n < y.size(); ++n)
        acc += static_cast<double>(y[n]) * std::polar(1.0, -2.0 * dsp::kPi * f * n / fs);
    return 2.0 * std::abs(acc) / static_cast<double>(y.size() - from);
}

// Stability triangle for z^2 + a1 z + a2: both poles lie strictly inside the unit circle exactly
// when |a2| < 1 and |a1| < 1 + a2, e.g. a1 = -1.9, a2 = 0.95 passes since 1.9 < 1.95.
bool stable(const double* c)
{
    const double a1 = c[CResonatorBand::kA1], a2 = c[CResonatorBand::kA2];
    return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2;
}

struct DesignCase
{
    int code;
    float frequency;
    float q;
    float gain;
    float sampleRate;
};

// One case per code, with kCodeUnset expected to act as band-pass, Q from 0.1 to 15, gains from
// 0.5 to 3 and three sample rates.
const DesignCase kDesigns[] = {
    {CResonatorBand::kCodeBandPass, 1000.0f, 0.707f, 1.0f, 44100.0f},
    {CResonatorBand::kCodeUnset, 300.0f, 4.0f, 2.0f, 48000.0f},
    {CResonatorBand::kCodeLowPass, 100.0f, 0.707f, 1.0f, 44100.0f},
    {CResonatorBand::kCodeLowPass, 8000.0f, 15.0f, 0.5f, 96000.0f},
    {CResonatorBand::kCodeHighPass, 2000.0f, 0.1f, 1.0f, 44100.0f},
    {CResonatorBand::kCodeHighPass, 5000.0f, 10.0f, 3.0f, 48000.0f},
};

TEST(ResonatorBand, FirstBlockRunsTheNewDesignAtOnce)
{
    // Right after init (and after reset) the first block already runs the designed filter: its
    // impulse response is the cookbook filter's from the first sample, with no glide.
    for (const DesignCase& d : kDesigns)
    {
        CResonatorBand band;
        band.init(d.sampleRate, kBlock);
        band.setListMode(1);
        band.setParameters(d.code, d.frequency, d.gain, d.q, 15.0f, 10.0f, 0);
        const auto expected =
            impulseResponse(cookbook(d.code, d.frequency, d.q, d.gain, d.sampleRate), kBlock);
        // The second pass follows `reset`, so it checks that reset clears the filter state and
        // again gives the designed filter with no glide.
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<float> x(kBlock, 0.0f);
            x[0] = 1.0f;
            band.process(x.data(), x.data(), kBlock);
            for (int n = 0; n < kBlock; ++n)
                ASSERT_NEAR(x[n], expected[n], 2e-6 * d.gain)
                    << "code " << d.code << " f " << d.frequency << " pass " << pass << " n " << n;
            band.reset();
        }
    }
}

TEST(ResonatorBand, GainAtTheBandFrequency)
{
    // Band-pass: the gain; low-pass and high-pass: Q times the gain.
    for (const DesignCase& d : kDesigns)
    {
        CResonatorBand band;
        band.init(d.sampleRate, kBlock);
        band.setParameters(d.code, d.frequency, d.gain, d.q, 15.0f, 10.0f, 0);
        // One second of sine; `amplitudeAt` reads only the second half, e.g. from sample 22050 at
        // 44100 Hz.
        const size_t n = static_cast<size_t>(d.sampleRate); // one second
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(std::sin(2.0 * dsp::kPi * d.frequency * i / d.sampleRate));
        run(band, x);
        const bool bandPass =
            d.code == CResonatorBand::kCodeBandPass || d.code == CResonatorBand::kCodeUnset;
        // The cookbook band-pass peaks at 0 dB, while low-pass and high-pass have magnitude Q at
        // f0, e.g. high-pass Q 10 with gain 3 expects 30, within 0.5 %.
        const double expected = bandPass ? d.gain : d.q * d.gain;
        EXPECT_NEAR(amplitudeAt(x, n / 2, d.frequency, d.sampleRate), expected, 0.005 * expected)
            << "code " << d.code << " f " << d.frequency;
    }
}

TEST(ResonatorBand, NewSettingsGlideThenSettle)
{
    CResonatorBand band;
    const float fs = 44100.0f;
    band.init(fs, kBlock);
    band.setParameters(CResonatorBand::kCodeBandPass, 1000.0f, 1.0f, 0.707f, 15, 10, 0);
    std::vector<float> x(kBlock, 0.0f);
    band.process(x.data(), x.data(), kBlock);
    double before[CResonatorBand::kCoefficientCount];
    std::copy_n(band.currentCoefficients(), CResonatorBand::kCoefficientCount, before);

    band.setParameters(CResonatorBand::kCodeBandPass, 2000.0f, 1.0f, 0.707f, 15, 10, 0);
    band.process(x.data(), x.data(), kBlock);
    // Each coefficient moved 1 - exp(-1 / (0.1 fs)) of the remaining distance per sample.
    const double keep = std::pow(1.0 - static_cast<double>(band.glideCoefficient()), kBlock);
    // At 44100 Hz, 0.1 fs is 4410 samples, so the per-sample step is about 2.27e-4 and `keep` is
    // about 0.990.
    EXPECT_NEAR(band.glideCoefficient(), 1.0 - std::exp(-1.0 / (0.1 * fs)), 1e-9);
    for (int k = 0; k < CResonatorBand::kCoefficientCount; ++k)
    {
        const double target = band.targetCoefficients()[k];
        EXPECT_NEAR(band.currentCoefficients()[k] - target, (before[k] - target) * keep, 1e-9)
            << "coefficient " << k;
    }

    // Within 1e-5 of the targets the band runs fixed on the targets themselves.
    for (int b = 0; b < static_cast<int>(2.0 * fs / kBlock); ++b)
        band.process(x.data(), x.data(), kBlock);
    // 2004 blocks are about 88176 samples, leaving exp(-20), about 2e-9, of the distance, well
    // inside 1e-5, so current and target coefficients must compare equal.
    for (int k = 0; k < CResonatorBand::kCoefficientCount; ++k)
        EXPECT_EQ(band.currentCoefficients()[k], band.targetCoefficients()[k]);

    // Unchanged settings redesign to the same coefficients: nothing moves.
    band.setParameters(CResonatorBand::kCodeBandPass, 2000.0f, 1.0f, 0.707f, 15, 10, 0);
    // Snapshot after a redesign with identical settings; the next block must leave every
    // coefficient exactly where it was.
    double settled[CResonatorBand::kCoefficientCount];
    std::copy_n(band.currentCoefficients(), CResonatorBand::kCoefficientCount, settled);
    band.process(x.data(), x.data(), kBlock);
    for (int k = 0; k < CResonatorBand::kCoefficientCount; ++k)
        EXPECT_EQ(band.currentCoefficients()[k], settled[k]);
}

TEST(ResonatorBand, DecayEndsInExactZeros)
{
    const DesignCase cases[] = {
        {CResonatorBand::kCodeBandPass, 1000.0f, 0.707f, 1.0f, 44100.0f},
        {CResonatorBand::kCodeLowPass, 50.0f, 15.0f, 1.0f, 44100.0f},
        {CResonatorBand::kCodeHighPass, 8000.0f, 10.0f, 1.8f, 96000.0f},
    };
    for (const DesignCase& d : cases)
    {
        CResonatorBand band;
        band.init(d.sampleRate, kBlock);
        band.setParameters(d.code, d.frequency, d.gain, d.q, 15, 10, 0);
        // Six seconds of an impulse's tail; the last non-zero sample must fall before the final
        // second, e.g. before sample 220500 at 44100 Hz.
        std::vector<float> x(static_cast<size_t>(6 * d.sampleRate), 0.0f);
        x[0] = 1.0f;
        run(band, x);
        // The tail reaches exact zeros well inside the render and stays there.
        size_t lastNonZero = 0;
        for (size_t n = 0; n < x.size(); ++n)
            if (x[n] != 0.0f) lastNonZero = n;
        EXPECT_GT(lastNonZero, 0u);
        EXPECT_LT(lastNonZero, x.size() - static_cast<size_t>(d.sampleRate))
            << "code " << d.code << " f " << d.frequency;
    }
}

TEST(ResonatorBand, OutOfRangeSettingsStayStable)
{
    // At or above Nyquist, at 0 Hz (the engine's initial second stages), Q 0, NaN and infinite
    // values: every design keeps its poles inside the unit circle and the output finite.
    const float fs = 44100.0f;
    // The list includes 1000 Hz as an in-range control alongside the invalid values.
    const float frequencies[] = {0.0f, -100.0f, 22050.0f, 30000.0f, 1e9f, NAN, INFINITY, 1000.0f};
    const float qs[] = {0.0f, -1.0f, NAN, INFINITY, 1e9f, 0.707f};
    const float gains[] = {1.0f, NAN};
    for (int code : {CResonatorBand::kCodeUnset, CResonatorBand::kCodeBandPass,
                     CResonatorBand::kCodeHighPass, CResonatorBand::kCodeLowPass})
        for (float f : frequencies)
            for (float q : qs)
                for (float g : gains)
                {
                    CResonatorBand band;
                    band.init(fs, kBlock);
                    band.setParameters(code, f, g, q, 15, 10, 0);
                    std::vector<float> x(20 * kBlock);
                    // Deterministic input: n * 7919 mod 101 lies in 0..100, so dividing by 50 and
                    // subtracting 1 gives values in [-1, 1].
                    for (size_t n = 0; n < x.size(); ++n) x[n] = (n * 7919 % 101) / 50.0f - 1.0f;
                    run(band, x);
                    // Stability is checked on the target coefficients; the frequency and Q getters
                    // must then report a frequency within (0, fs/2) and a positive Q.
                    ASSERT_TRUE(stable(band.targetCoefficients()))
                        << "code " << code << " f " << f << " q " << q;
                    for (float v : x)
                        ASSERT_TRUE(std::isfinite(v))
                            << "code " << code << " f " << f << " q " << q;
                    EXPECT_LT(band.frequency(), 0.5f * fs);
                    EXPECT_GT(band.frequency(), 0.0f);
                    EXPECT_GT(band.q(), 0.0f);
                }
}

TEST(ResonatorBand, FollowsANewSampleRate)
{
    // A band initialised at 44.1 kHz and moved to 96 kHz sounds exactly like one built at 96 kHz.
    const auto render = [](CResonatorBand& band)
    {
        band.setParameters(CResonatorBand::kCodeLowPass, 1500.0f, 1.0f, 5.0f, 15, 10, 0);
        std::vector<float> x(96000);
        // A slow sine plus a unit click every 500 samples, so both the steady state and the
        // transients are compared.
        for (size_t n = 0; n < x.size(); ++n) x[n] = std::sin(0.01f * n) + ((n % 500) == 0);
        run(band, x);
        return x;
    };
    CResonatorBand moved, native;
    moved.init(44100.0f, kBlock);
    // With the zero and NaN rates ignored, the band still runs at 44100 Hz until the 96000 Hz
    // call.
    moved.setSampleRate(0.0f); // ignored
    moved.setSampleRate(NAN);  // ignored
    moved.setSampleRate(96000.0f);
    native.init(96000.0f, kBlock);
    EXPECT_EQ(moved.sampleRate(), 96000.0f);
    // Whole vectors are compared with ==, so the moved band must match bit for bit.
    EXPECT_EQ(render(moved), render(native));
}

TEST(ResonatorBand, LifecycleAndNoAllocationInProcess)
{
    // Counts are taken relative to the current value so the check does not depend on instances
    // alive elsewhere.
    const int32_t before = CResonatorBand::liveInstances();
    {
        CResonatorBand bands[12];
        EXPECT_EQ(CResonatorBand::liveInstances(), before + 12);
        std::vector<float> x(kBlock, 0.5f);
        for (CResonatorBand& b : bands)
        {
            EXPECT_EQ(b.init(44100.0f, kBlock), 0);
            b.setListMode(1);
            EXPECT_EQ(b.listMode(), 1);
        }
        // The count spans all 50 passes, including the redesign at pass 10, so both the blocks and
        // the settings change are expected to allocate nothing.
        AllocationCounter count;
        for (int pass = 0; pass < 50; ++pass)
            for (CResonatorBand& b : bands)
            {
                if (pass == 10)
                    b.setParameters(CResonatorBand::kCodeHighPass, 3000, 2, 4, 15, 10, 0);
                b.process(x.data(), x.data(), kBlock);
            }
        EXPECT_EQ(count.allocations(), 0);
        // Each band is freed before the array goes out of scope, after which the live count must
        // be back to its starting value.
        for (CResonatorBand& b : bands) b.free();
    }
    EXPECT_EQ(CResonatorBand::liveInstances(), before);
}

// Two bands run side by side give, bit for bit, what each gives alone: both on fixed
// coefficients, one of them gliding toward a new setting, in place, and down to the flush of a
// decaying band.
TEST(ResonatorBand, PairMatchesTwoSingleBands)
{
    struct Case
    {
        const char* name;
        // 3000 Hz makes the right band glide from block 10 on.
        float rightFrequencyLater; // 0: the right band keeps its setting
        bool inPlace;
    };
    const Case cases[] = {
        {"fixed", 0.0f, false}, {"right glides", 3000.0f, false}, {"in place", 0.0f, true}};
    for (const Case& c : cases)
    {
        // `single` bands run alone through `process`, and `paired` bands run through
        // `processPair`; both are set up identically so their outputs must match exactly.
        CResonatorBand single[2], paired[2];
        for (int i = 0; i < 2; ++i)
            for (CResonatorBand* b : {&single[i], &paired[i]})
            {
                b->init(44100.0f, kBlock);
                b->setParameters(i == 0 ? CResonatorBand::kCodeBandPass
                                        : CResonatorBand::kCodeLowPass,
                                 i == 0 ? 700.0f : 1800.0f, 1.5f, 4.0f, 15.0f, 1.0f, 0);
            }
        std::vector<float> in[2], expect[2], got[2];
        int mismatches = 0;
        for (int block = 0; block < 400; ++block)
        {
            if (block == 10 && c.rightFrequencyLater > 0.0f)
                for (CResonatorBand* b : {&single[1], &paired[1]})
                    b->setParameters(CResonatorBand::kCodeLowPass, c.rightFrequencyLater, 1.5f,
                                     4.0f, 15.0f, 1.0f, 0);
            for (int i = 0; i < 2; ++i)
            {
                in[i].resize(kBlock);
                for (int n = 0; n < kBlock; ++n)
                {
                    const int t = block * kBlock + n;
                    // Sound for 100 blocks, then silence for the bands to decay into.
                    in[i][n] = block < 100 ? std::sin(0.01f * (i + 1) * t) : 0.0f;
                }
                expect[i] = in[i];
                single[i].process(expect[i].data(), expect[i].data(), kBlock);
                got[i].assign(kBlock, 0.0f);
                // In place, `got` starts as a copy of the input and the same buffers are passed as
                // both input and output.
                if (c.inPlace) got[i] = in[i];
            }
            float* outL = got[0].data();
            float* outR = got[1].data();
            CResonatorBand::processPair(paired[0], paired[1], c.inPlace ? outL : in[0].data(),
                                        c.inPlace ? outR : in[1].data(), outL, outR, kBlock);
            for (int i = 0; i < 2; ++i)
                for (int n = 0; n < kBlock; ++n) mismatches += got[i][n] != expect[i][n];
        }
        EXPECT_EQ(mismatches, 0) << c.name;
        // The input is silent from block 100 to 399, so the last sample must already be flushed to
        // exactly zero.
        EXPECT_EQ(got[0].back(), 0.0f) << c.name << ": the decayed band is flushed to zero";
    }
}
// The bank of twelve bands in one pass gives, bit for bit, what the bands give pair by pair as
// the effects chain sums them: with and without the second stages, while a band glides toward a
// new setting (the bank then declines), and down to the flush of the decaying bands.
TEST(ResonatorBand, BankMatchesBandByBand)
{
    // Applied once per channel after the three bands are summed.
    constexpr float kGain = 0.8f;
    // Band b, channel c, stage s is number b + 3c + 6s; a channel sums band 2, 1, then 0.
    auto bandByBand = [](CResonatorBand* bands, bool second, const float* inL, const float* inR,
                         float* outL, float* outR)
    {
        std::vector<float> sumL(kBlock), sumR(kBlock);
        // Summing from band 2 down to band 0 fixes the float addition order, which the bank must
        // reproduce to match bit for bit.
        for (int b = 2; b >= 0; --b)
        {
            std::vector<float> l(kBlock), r(kBlock);
            CResonatorBand::processPair(bands[b], bands[b + 3], inL, inR, l.data(), r.data(),
                                        kBlock);
            if (second)
                CResonatorBand::processPair(bands[b + 6], bands[b + 9], l.data(), r.data(),
                                            l.data(), r.data(), kBlock);
            for (int n = 0; n < kBlock; ++n)
            {
                // Band 2 starts the sum, band 1 adds to it, and band 0 adds and applies the gain
                // while writing the output.
                if (b == 2)
                    sumL[n] = l[n], sumR[n] = r[n];
                else if (b == 1)
                    sumL[n] += l[n], sumR[n] += r[n];
                else
                    outL[n] = (sumL[n] + l[n]) * kGain, outR[n] = (sumR[n] + r[n]) * kGain;
            }
        }
    };
    const int codes[3] = {CResonatorBand::kCodeLowPass, CResonatorBand::kCodeBandPass,
                          CResonatorBand::kCodeHighPass};
    for (bool second : {true, false})
    {
        // Band i gets code i % 3, frequency 150 (1 + i) Hz (150 to 1800 Hz) and Q from 3 to 6.
        CResonatorBand expected[12], bank[12];
        for (CResonatorBand* set : {expected, bank})
            for (int i = 0; i < 12; ++i)
            {
                set[i].init(44100.0f, kBlock);
                set[i].setParameters(codes[i % 3], 150.0f * static_cast<float>(1 + i), 2.0f,
                                     3.0f + static_cast<float>(i % 4), 15.0f, 1.0f, 0);
            }
        std::vector<float> inL(kBlock), inR(kBlock), wantL(kBlock), wantR(kBlock), gotL(kBlock),
            gotR(kBlock);
        int mismatches = 0, banked = 0;
        const int blocks = 2000;
        for (int block = 0; block < blocks; ++block)
        {
            // Band 7 (band 1, channel 0, second stage) is redesigned at block 40 in both sets,
            // starting a glide.
            if (block == 40)
                for (CResonatorBand* set : {expected, bank})
                    set[7].setParameters(codes[1], 2500.0f, 2.0f, 3.0f, 15.0f, 1.0f, 0);
            for (int n = 0; n < kBlock; ++n)
            {
                const int t = block * kBlock + n;
                // Sound past the glide, then silence for the bands to decay into.
                inL[n] = block < 1500 ? std::sin(0.03f * t) + 0.3f * std::sin(0.71f * t) : 0.0f;
                inR[n] = block < 1500 ? std::sin(0.05f * t) : 0.0f;
            }
            bandByBand(expected, second, inL.data(), inR.data(), wantL.data(), wantR.data());
            // When `processBank` returns false, the same bank objects run band by band, so their
            // state carries on into later blocks.
            if (CResonatorBand::processBank(bank, second, inL.data(), inR.data(), gotL.data(),
                                            gotR.data(), kGain, kBlock))
                ++banked;
            else
                bandByBand(bank, second, inL.data(), inR.data(), gotL.data(), gotR.data());
            for (int n = 0; n < kBlock; ++n)
                mismatches += (gotL[n] != wantL[n]) + (gotR[n] != wantR[n]);
        }
        EXPECT_EQ(mismatches, 0) << "second stages " << second;
        // The bank must handle more than a third of the blocks but decline at least one.
        EXPECT_GT(banked, blocks / 3) << "second stages " << second;
        EXPECT_LT(banked, blocks) << "second stages " << second;
        // The input is silent from block 1500, so the last sample must be flushed to exactly zero.
        EXPECT_EQ(gotL.back(), 0.0f) << "the decayed bank is flushed to zero";
    }
}
} // namespace
