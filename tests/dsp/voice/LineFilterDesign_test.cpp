// The line filters' fast designs against the exact designs they replace (library tan and pow,
// five divisions): the magnitude responses agree within 0.05 dB over a grid of corners, Qs,
// levels and sample rates; and the constants kept per sample rate never outlive the rate.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/voice/CFiltreLigne.h"
#include "support/LineFilterReference.h"
#include "support/OfflineRender.h"

namespace
{
constexpr int kBlock = 44;

using line_filter_reference::exactHighPass;
using line_filter_reference::exactShelf;

double magnitudeDb(const CFiltreLigne::Coefficients& c, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * dsp::kPi * f / rate);
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const std::complex<double> den = 1.0 + c.a1 * z1 + c.a2 * z1 * z1;
    return 20.0 * std::log10(std::abs(num / den));
}

// The largest difference of two responses over 40 frequencies from 10 Hz to just below Nyquist.
double largestDifferenceDb(const CFiltreLigne::Coefficients& a, const CFiltreLigne::Coefficients& b,
                           double rate)
{
    double worst = 0.0;
    for (int i = 0; i < 40; ++i)
    {
        const double f = 10.0 * std::pow(0.499 * rate / 10.0, i / 39.0);
        worst = std::max(worst, std::fabs(magnitudeDb(a, f, rate) - magnitudeDb(b, f, rate)));
    }
    return worst;
}

constexpr float kRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

TEST(LineFilterDesign, ShelfWithinFiveHundredthsOfADecibelOfTheExactDesign)
{
    double worst = 0.0;
    for (float rate : kRates)
        for (int fi = 0; fi <= 60; ++fi)
        {
            const float f = static_cast<float>(5.0 * std::pow(0.6 * rate / 5.0, fi / 60.0));
            for (float q1 : {0.05f, 0.3f, 0.7f, 2.0f, 6.0f, 20.0f, 40.0f})
                for (float q2Factor : {0.5f, 1.0f, 2.0f})
                    for (float gain : {-80.0f, -24.0f, -6.0f, -0.5f, 3.0f})
                    {
                        const float q2 = q1 * q2Factor;
                        const auto fast = CFiltreLigne::designHighShelf(rate, f, q1, q2, gain);
                        const auto exact = exactShelf(rate, f, q1, q2, gain);
                        const double d = largestDifferenceDb(fast, exact, rate);
                        ASSERT_LT(d, 0.05) << rate << " " << f << " " << q1 << " " << gain;
                        worst = std::max(worst, d);
                    }
        }
    RecordProperty("largest_difference_db", std::to_string(worst));
    // Far inside the allowance: the polynomials are more precise than the float corner.
    EXPECT_LT(worst, 1e-4);
}

TEST(LineFilterDesign, HighPassWithinFiveHundredthsOfADecibelOfTheExactDesign)
{
    CSharedTables::acquire();
    double worst = 0.0;
    for (float rate : kRates)
        for (float cutoff : {5.0f, 20.0f, 60.0f, 250.0f, 1000.0f, 4000.0f, 12000.0f, 20000.0f})
            for (float q : {0.5f, 0.707f, 2.0f, 6.0f, 40.0f})
            {
                CFiltreLigne filter;
                filter.init(rate, kBlock, CSharedTables::get(CSharedTables::kSine8192),
                            CSharedTables::get(CSharedTables::kRatio192));
                filter.setParameters(cutoff, q, 1.0f, CFiltreLigne::kModeHighPass);
                filter.getSource();
                filter.setVoiceActive(1);
                const auto exact =
                    exactHighPass(rate, filter.effectiveCutoff(), filter.effectiveQ());
                const double d = largestDifferenceDb(filter.targetCoefficients(), exact, rate);
                EXPECT_LT(d, 0.05) << rate << " " << cutoff << " " << q;
                worst = std::max(worst, d);
                filter.free();
            }
    CSharedTables::release();
    RecordProperty("largest_difference_db", std::to_string(worst));
    EXPECT_LT(worst, 1e-4);
}

// A design interpolated between two designs a span of kInterpolationSpan semitones apart (within
// one low-pass grid cell, as the filter interpolates) stays within 0.05 dB of the exact design of
// the cutoff between them, over corners, Qs, modes and rates.
TEST(LineFilterDesign, InterpolatedDesignWithinFiveHundredthsOfADecibelOfItsOwnDesign)
{
    CSharedTables::acquire();
    double worst = 0.0;
    int compared = 0;
    const float span = CFiltreLigne::kInterpolationSpan;
    for (float rate : {44100.0f, 96000.0f})
        for (int32_t mode :
             {CFiltreLigne::kModeLowPass, CFiltreLigne::kModeHighPass, CFiltreLigne::kModeBandPass})
            for (float cutoff : {40.0f, 250.0f, 1000.0f, 3500.0f, 9000.0f, 16000.0f})
                for (float q : {0.5f, 0.707f, 3.0f, 12.0f, 40.0f})
                {
                    CFiltreLigne filter;
                    filter.init(rate, kBlock, CSharedTables::get(CSharedTables::kSine8192),
                                CSharedTables::get(CSharedTables::kRatio192));
                    filter.setParameters(cutoff, q, 1.0f, mode);
                    filter.reset();
                    for (float ua : {-13.0f, -0.1f, 2.37f})
                    {
                        const CFiltreLigne::Coefficients a = filter.designFor(ua, 0.0f);
                        const int cellI = filter.gridFrequencyIndex(), cellJ = filter.gridQIndex();
                        const CFiltreLigne::Coefficients b = filter.designFor(ua + span, 0.0f);
                        if (filter.gridFrequencyIndex() != cellI || filter.gridQIndex() != cellJ)
                            continue;
                        for (double t : {0.25, 0.5, 0.75})
                        {
                            const CFiltreLigne::Coefficients exact =
                                filter.designFor(ua + static_cast<float>(t) * span, 0.0f);
                            worst =
                                std::max(worst, largestDifferenceDb(CFiltreLigne::between(a, b, t),
                                                                    exact, rate));
                            ++compared;
                        }
                    }
                    filter.free();
                }
    EXPECT_GT(compared, 400);
    EXPECT_LT(worst, 0.05);
    CSharedTables::release();
}

// Where the higher end's cutoff lies below wideSpanLimit, a design interpolated between two
// designs kWideInterpolationSpan semitones apart stays within the same 0.05 dB, over corners
// up to the limit, Qs, modes and rates from 22.05 to 192 kHz.
TEST(LineFilterDesign, WideSpanBelowItsLimitWithinFiveHundredthsOfADecibel)
{
    CSharedTables::acquire();
    double worst = 0.0;
    int compared = 0;
    const float span = CFiltreLigne::kWideInterpolationSpan;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (int32_t mode :
             {CFiltreLigne::kModeLowPass, CFiltreLigne::kModeHighPass, CFiltreLigne::kModeBandPass})
            for (float cutoff = 6.0f; cutoff < 13000.0f; cutoff *= 1.3f)
                for (float q : {0.5f, 0.707f, 1.5f, 3.0f, 12.0f, 40.0f})
                {
                    CFiltreLigne filter;
                    filter.init(rate, kBlock, CSharedTables::get(CSharedTables::kSine8192),
                                CSharedTables::get(CSharedTables::kRatio192));
                    filter.setParameters(cutoff, q, 1.0f, mode);
                    filter.reset();
                    const CFiltreLigne::Coefficients a = filter.designFor(0.0f, 0.0f);
                    const int cellI = filter.gridFrequencyIndex(), cellJ = filter.gridQIndex();
                    const CFiltreLigne::Coefficients b = filter.designFor(span, 0.0f);
                    if (filter.gridFrequencyIndex() != cellI || filter.gridQIndex() != cellJ ||
                        !(filter.effectiveCutoff() < CFiltreLigne::wideSpanLimit(rate)))
                    {
                        filter.free();
                        continue;
                    }
                    for (double t : {0.25, 0.5, 0.75})
                    {
                        const CFiltreLigne::Coefficients exact =
                            filter.designFor(static_cast<float>(t) * span, 0.0f);
                        worst = std::max(worst, largestDifferenceDb(CFiltreLigne::between(a, b, t),
                                                                    exact, rate));
                        ++compared;
                    }
                    filter.free();
                }
    EXPECT_GT(compared, 2000);
    EXPECT_LT(worst, 0.05);
    RecordProperty("largest_difference_db", std::to_string(worst));
    CSharedTables::release();
}

// The cutoff modulation scales the cutoff by kSemitoneBase^u (computed, not read from a curve):
// within 3e-7 of the power over the range, where the float product is the only other rounding.
TEST(LineFilterDesign, CutoffModulationScalesByTheSemitoneRatio)
{
    CSharedTables::acquire();
    CFiltreLigne filter;
    filter.init(44100.0f, kBlock, CSharedTables::get(CSharedTables::kSine8192),
                CSharedTables::get(CSharedTables::kRatio192));
    double worst = 0.0;
    for (const float cutoff : {6.0f, 1000.0f, 19000.0f})
    {
        filter.setParameters(cutoff, 0.707f, 1.0f, CFiltreLigne::kModeHighPass);
        filter.reset();
        for (float u = -192.0f; u <= 192.0f; u += 0.0731f)
        {
            const double expected = filter.smoothedCutoff() * std::pow(kSemitoneBase, double(u));
            if (!(expected > 5.0 && expected < 20000.0)) continue; // the limits take over
            filter.designFor(u, 0.0f);
            worst = std::max(worst, std::fabs(filter.effectiveCutoff() / expected - 1.0));
        }
    }
    filter.free();
    CSharedTables::release();
    RecordProperty("largest_relative_difference", std::to_string(worst));
    EXPECT_LT(worst, 3e-7);
}

// A block whose cutoff moves at the audio rate finds its samples' sections and designs them four
// at a time in vector registers: the block's last design and read-outs, whichever lane and group
// it took (blocks of 2 to 9 samples), equal those of its inputs alone, bit for bit, over modes,
// rates (one so low that the high-pass corner leaves the tangent's polynomial) and inputs out of
// range or not numbers.
TEST(LineFilterDesign, DesignsOfABlockEqualDesignsAlone)
{
    struct Case
    {
        int32_t mode;
        float rate, cutoff, q, u, resonance;
    };
    constexpr int32_t kLow = CFiltreLigne::kModeLowPass, kHigh = CFiltreLigne::kModeHighPass,
                      kBand = CFiltreLigne::kModeBandPass;
    const Case cases[] = {{kLow, 44100.0f, 1500.0f, 1.5f, 7.3f, 0.1f},
                          {kLow, 48000.0f, 300.0f, 8.0f, -30.0f, 0.9f},
                          {kLow, 96000.0f, 9000.0f, 0.707f, 250.0f, 0.0f},
                          {kLow, 22050.0f, 15000.0f, 40.0f, NAN, NAN},
                          {kHigh, 44100.0f, 60.0f, 0.707f, 19.0f, 0.02f},
                          {kHigh, 8000.0f, 12000.0f, 2.0f, 3.0f, 0.0f},
                          {kHigh, 192000.0f, 20.0f, 0.5f, -INFINITY, INFINITY},
                          {kBand, 44100.0f, 2000.0f, 4.0f, -4.5f, -1.0f},
                          {kBand, 22050.0f, 8000.0f, 12.0f, INFINITY, 0.3f}};
    CSharedTables::acquire();
    for (const Case& c : cases)
        for (int32_t length = 2; length <= 9; ++length)
        {
            ModOutputPort audio, cutoffSource, resonanceSource;
            for (ModOutputPort* p : {&audio, &cutoffSource, &resonanceSource})
                p->allocate(length, kValueFloat, kRatePerSample, kPolarityBipolar);
            CFiltreLigne filter;
            filter.init(c.rate, length, CSharedTables::get(CSharedTables::kSine8192),
                        CSharedTables::get(CSharedTables::kRatio192));
            filter.connect(CFiltreLigne::kInputAudio, &audio.output(), 7, 0, 1);
            filter.connect(CFiltreLigne::kInputCutoff, &cutoffSource.output(), 3, 0, 1);
            filter.connect(CFiltreLigne::kInputResonance, &resonanceSource.output(), 4, 0, 1);
            for (int32_t key = 3; key <= 7; ++key)
                filter.setAmount(key,
                                 key == 3   ? CFiltreLigne::kInputCutoff
                                 : key == 4 ? CFiltreLigne::kInputResonance
                                            : CFiltreLigne::kInputAudio,
                                 1.0f);
            filter.setParameters(c.cutoff, c.q, 1.0f, c.mode);
            filter.getSource();
            filter.setVoiceActive(1);
            // Steps of several semitones: no two samples' designs interpolate.
            for (int32_t k = 0; k < length; ++k)
            {
                audio.buffer()[k] = k % 2 ? 0.1f : -0.1f;
                cutoffSource.buffer()[k] = 5.0f * static_cast<float>(k % 3) - 4.0f;
                resonanceSource.buffer()[k] = 0.05f * static_cast<float>(k % 4);
            }
            cutoffSource.buffer()[length - 1] = c.u;
            resonanceSource.buffer()[length - 1] = c.resonance;
            filter.process();
            const CFiltreLigne::Coefficients inBlock = filter.targetCoefficients();
            const float readOuts[4] = {filter.effectiveCutoff(), filter.effectiveQ(),
                                       filter.designFrequency(), filter.designGain()};
            const int32_t cellI = filter.gridFrequencyIndex(), cellJ = filter.gridQIndex();
            filter.designFor(-1.0f, 0.5f); // another design first: the next one is not kept
            const CFiltreLigne::Coefficients alone = filter.designFor(c.u, c.resonance);
            const double inBlockValues[5] = {inBlock.a1, inBlock.a2, inBlock.b0, inBlock.b1,
                                             inBlock.b2};
            const double aloneValues[5] = {alone.a1, alone.a2, alone.b0, alone.b1, alone.b2};
            for (int32_t i = 0; i < 5; ++i)
                EXPECT_EQ(std::memcmp(&inBlockValues[i], &aloneValues[i], sizeof(double)), 0)
                    << c.mode << " " << c.rate << " " << c.u << " " << length << " " << i;
            EXPECT_EQ(filter.gridFrequencyIndex(), cellI);
            EXPECT_EQ(filter.gridQIndex(), cellJ);
            EXPECT_EQ(filter.effectiveCutoff(), readOuts[0]);
            EXPECT_EQ(filter.effectiveQ(), readOuts[1]);
            EXPECT_EQ(filter.designFrequency(), readOuts[2]);
            EXPECT_EQ(filter.designGain(), readOuts[3]);
            ASSERT_TRUE(std::isfinite(alone.a1) && std::isfinite(alone.b0)) << c.mode << c.rate;
            filter.free();
        }
    CSharedTables::release();
}

// A filter at 44.1 kHz whose audio and per-sample cutoff inputs are the two ports (blocks of
// kBlock), both at amount 1.
void initWithSources(CFiltreLigne& filter, ModOutputPort& audio, ModOutputPort& cutoffSource)
{
    audio.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    cutoffSource.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    filter.init(44100.0f, kBlock, CSharedTables::get(CSharedTables::kSine8192),
                CSharedTables::get(CSharedTables::kRatio192));
    filter.connect(CFiltreLigne::kInputAudio, &audio.output(), 7, 0, 1);
    filter.setAmount(7, CFiltreLigne::kInputAudio, 1.0f);
    filter.connect(CFiltreLigne::kInputCutoff, &cutoffSource.output(), 3, 0, 1);
    filter.setAmount(3, CFiltreLigne::kInputCutoff, 1.0f);
}

// The per-rate constants and the scaled axis the designs keep follow a new sample rate, and a new
// mode designs anew, while a per-sample cutoff source holds still.
TEST(LineFilterDesign, NewSampleRateOrModeDesignsAnew)
{
    CSharedTables::acquire();
    ModOutputPort audio, cutoffSource;
    CFiltreLigne filter;
    initWithSources(filter, audio, cutoffSource);
    std::fill_n(cutoffSource.buffer(), kBlock, 7.0f);
    std::fill_n(audio.buffer(), kBlock, 0.1f);
    filter.setParameters(2000.0f, 2.0f, 1.0f, CFiltreLigne::kModeLowPass);
    filter.getSource();
    filter.setVoiceActive(1);
    for (int b = 0; b < 5; ++b) filter.process();

    const auto designedNow = [&]
    {
        return CFiltreLigne::designHighShelf(48000.0f, filter.designFrequency(), filter.designQ(),
                                             filter.designQ2(), filter.designGain());
    };
    filter.setSampleRate(48000.0f);
    filter.process();
    const auto target = filter.targetCoefficients();
    const auto expected = designedNow();
    EXPECT_EQ(target.a1, expected.a1);
    EXPECT_EQ(target.b0, expected.b0);

    filter.setParameters(2000.0f, 2.0f, 1.0f, CFiltreLigne::kModeHighPass);
    filter.process();
    const auto highPass = exactHighPass(48000.0f, filter.effectiveCutoff(), filter.effectiveQ());
    EXPECT_LT(largestDifferenceDb(filter.targetCoefficients(), highPass, 48000.0), 1e-4);
    EXPECT_EQ(filter.designType(), 3);
    filter.free();
    CSharedTables::release();
}
} // namespace

namespace
{
// One low-pass block of kBlock samples (after a first block that settles the glides) whose
// per-sample cutoff input is `cutoffs`, on a fixed noise-like input: the output.
std::vector<float> lowPassBlock(const std::vector<float>& cutoffs)
{
    ModOutputPort audio, cutoffSource;
    CFiltreLigne filter;
    initWithSources(filter, audio, cutoffSource);
    filter.setParameters(1500.0f, 1.5f, 1.0f, CFiltreLigne::kModeLowPass);
    filter.getSource();
    filter.setVoiceActive(1);
    uint32_t noise = 12345;
    std::vector<float> out;
    for (int b = 0; b < 2; ++b)
    {
        for (int k = 0; k < kBlock; ++k)
        {
            noise = noise * 1664525u + 1013904223u;
            audio.buffer()[k] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            cutoffSource.buffer()[k] = cutoffs[static_cast<size_t>(k)];
        }
        filter.process();
    }
    out.assign(filter.outputBuffer(), filter.outputBuffer() + kBlock);
    filter.free();
    return out;
}
} // namespace

// A cutoff driven far past its 20 kHz limit stays there: every sample of a block whose inputs
// all lie beyond it has the same design, whatever their distance (a sweep sounds as a held
// input), while a single sample that comes back below the limit is designed as its own.
TEST(LineFilterDesign, CutoffBeyondItsLimitHoldsTheLimitsDesign)
{
    CSharedTables::acquire();
    std::vector<float> held(kBlock, 80.0f), sweep(kBlock), dip(kBlock, 80.0f);
    for (int k = 0; k < kBlock; ++k) sweep[static_cast<size_t>(k)] = 60.0f + 0.7f * k;
    dip[20] = 0.0f; // 1500 Hz, in the middle of the block
    const std::vector<float> heldOut = lowPassBlock(held);
    const std::vector<float> sweepOut = lowPassBlock(sweep);
    const std::vector<float> dipOut = lowPassBlock(dip);
    EXPECT_EQ(std::memcmp(heldOut.data(), sweepOut.data(), sizeof(float) * kBlock), 0);
    double difference = 0.0;
    for (int k = 21; k < kBlock; ++k)
        difference = std::max(difference, std::fabs(double(dipOut[static_cast<size_t>(k)]) -
                                                    heldOut[static_cast<size_t>(k)]));
    EXPECT_GT(difference, 1e-4);
    CSharedTables::release();
}
