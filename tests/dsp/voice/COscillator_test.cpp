#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/common/SharedRandomState.h"
#include "dsp/voice/COscillator.h"
#include "support/AllocationCounter.h"
#include "support/FrequencyAnalysis.h"
#include "support/OfflineRender.h"

using namespace oscillator_test;

namespace
{
// Largest spectral line that is not a harmonic of f0, between 50 Hz and 20 kHz, relative to the
// fundamental (dB). Blackman-Harris window; lines within 8 bins of a harmonic belong to it.
double worstAliasDb(const std::vector<float>& x, double f0, double rate, size_t n)
{
    std::vector<float> tail(x.end() - static_cast<long>(n), x.end());
    const auto amp = spectrum::amplitude(tail, n, spectrum::Window::BlackmanHarris);
    const double fundamental = spectrum::peakNear(amp, f0, n, rate, 4);
    double worst = 0.0;
    const double binHz = rate / n;
    for (size_t b = 0; b < amp.size(); ++b)
    {
        const double f = b * binHz;
        if (f < 50.0 || f > 20000.0) continue;
        const double k = std::round(f / f0);
        if (k >= 1 && std::fabs(f - k * f0) <= 8 * binHz) continue;
        worst = std::max(worst, amp[b]);
    }
    return spectrum::toDb(worst / fundamental);
}

// The mix, the sine and the cycle events of an oscillator, block after block.
struct Recording
{
    const ModOutput* mixOut;
    const ModOutput* sineOut;
    const ModOutput* eventOut;
    std::vector<float> mix, sine;
    std::vector<int32_t> events;
    explicit Recording(COscillator& osc)
        : mixOut(osc.getSource(COscillator::kOutputMix)),
          sineOut(osc.getSource(COscillator::kOutputSine)),
          eventOut(osc.getSource(COscillator::kOutputEvents))
    {
    }
    void take()
    {
        mix.insert(mix.end(), mixOut->data, mixOut->data + kBlock);
        sine.insert(sine.end(), sineOut->data, sineOut->data + kBlock);
        events.insert(events.end(), eventOut->events, eventOut->events + kBlock);
    }
};

int peakBin(const std::vector<double>& amp)
{
    return static_cast<int>(std::max_element(amp.begin() + 2, amp.end()) - amp.begin());
}

TEST(Oscillator, SawHasItsFundamentalAtTheSetFrequencyAndLowAliases)
{
    for (float f : {440.0f, 5000.0f})
    {
        Osc o(44100.0f, f);
        const auto x = o.render(1700);
        const size_t n = 65536;
        std::vector<float> tail(x.end() - n, x.end());
        const auto amp = spectrum::amplitude(tail, n, spectrum::Window::BlackmanHarris);
        EXPECT_NEAR(spectrum::binFrequency(peakBin(amp), n, 44100.0), f, 44100.0 / n) << f;
        // A falling saw of amplitude 0.5 has a fundamental of 1/pi; the step's own response adds
        // up to 1.6 dB in the upper mid range (its overshoot), none at low pitch.
        const double gainDb =
            spectrum::toDb(spectrum::peakNear(amp, f, n, 44100.0) / (1.0 / 3.14159265));
        EXPECT_NEAR(gainDb, f < 1000.0f ? 0.0 : 1.6, 0.3) << f;
        EXPECT_LT(worstAliasDb(x, f, 44100.0, n), -60.0) << f;
    }
}

// Worst alias up to 20 kHz for saw and pulse at about 1 and 5 kHz in the three rate classes. The
// frequencies are nudged off the rates' divisors so that folded lines fall between harmonics.
TEST(Oscillator, AliasesStayFarBelowTheFundamentalInEveryRateClass)
{
    struct Case
    {
        float rate;
        float frequency;
        bool pulse;
        double bound;
    };
    const Case cases[] = {
        {44100.0f, 1013.0f, false, -70.0}, {44100.0f, 5003.0f, false, -55.0},
        {44100.0f, 1013.0f, true, -70.0},  {44100.0f, 5003.0f, true, -55.0},
        {48000.0f, 1013.0f, false, -70.0}, {48000.0f, 5003.0f, false, -55.0},
        {48000.0f, 1013.0f, true, -70.0},  {48000.0f, 5003.0f, true, -55.0},
        {96000.0f, 1013.0f, false, -70.0}, {96000.0f, 5003.0f, false, -55.0},
        {96000.0f, 1013.0f, true, -70.0},  {96000.0f, 5003.0f, true, -55.0},
    };
    for (const Case& c : cases)
    {
        Osc o(c.rate, c.frequency, !c.pulse, c.pulse);
        const size_t n = c.rate > 50000.0f ? 131072 : 65536;
        const auto x = o.render(static_cast<int>(n / kBlock) + 40);
        const double db = worstAliasDb(x, c.frequency, c.rate, n);
        std::printf("  worst alias %s %5.0f Hz at %6.0f Hz: %6.1f dB\n",
                    c.pulse ? "pulse" : "saw  ", c.frequency, c.rate, db);
        EXPECT_LT(db, c.bound) << c.rate << " " << c.frequency << (c.pulse ? " pulse" : " saw");
    }
}
} // namespace

namespace
{
TEST(Oscillator, MixIsAFallingSawOfHalfAmplitudeAndTheSineHasAmplitudeOne)
{
    // The note's random start comes from a process-wide state: start it from its initial value so
    // that the count of falling samples does not depend on the tests run before.
    restartSharedRandomStates();
    Osc o(44100.0f, 441.0f); // 100 samples per cycle
    const auto x = o.render(100);
    const auto s = o.render(100, COscillator::kOutputSine);
    int falling = 0;
    for (size_t i = 1000; i < x.size(); ++i) falling += x[i] < x[i - 1];
    EXPECT_GT(falling, 0.95 * (x.size() - 1000)); // the saw falls, apart from its steps
    const double peak = offline::peakAbs(x, 1000);
    EXPECT_GT(peak, 0.5);
    EXPECT_LT(peak, 0.75); // band-limited overshoot only
    EXPECT_NEAR(offline::peakAbs(s, 1000), 1.0, 1e-3);
    EXPECT_NEAR(offline::rms(s, 1000), std::sqrt(0.5), 1e-3);
}

// The fraction of a cycle for which the pulse is high equals the width.
TEST(Oscillator, PulseDutyMatchesTheWidth)
{
    for (float width : {0.05f, 0.2f, 0.3f, 0.5f, 0.7f, 0.85f, 0.95f})
    {
        Osc o(44100.0f, 100.0f, false, true); // 441 samples per cycle
        o.osc.setPulseWidth(width, 0, 1);
        o.osc.setVoiceActive(0); // the width snaps at the next note
        o.osc.setVoiceActive(1);
        const auto x = o.render(1000);
        size_t high = 0;
        const size_t from = 4410, count = 441 * 80;
        for (size_t i = from; i < from + count; ++i) high += x[i] > 0.0f;
        EXPECT_NEAR(static_cast<double>(high) / count, width, 1.5 / 441.0) << width;
    }
}

// A width change only takes effect at the next cycle start: the running cycle keeps its edge.
TEST(Oscillator, WidthChangeWaitsForTheNextCycleStart)
{
    Osc o(44100.0f, 20.0f, false, true); // 2205 samples per cycle
    const ModOutput* events = o.osc.getSource(COscillator::kOutputEvents);
    std::vector<float> x;
    std::vector<int> starts;
    for (int b = 0; b < 600; ++b)
    {
        if (b == 150) o.osc.setPulseWidth(0.9f, 0, 1); // glides toward 0.9 from here
        o.osc.process();
        const float* d = o.osc.getSource(COscillator::kOutputMix)->data;
        o.osc.release(COscillator::kOutputMix);
        for (int k = 0; k < kBlock; ++k)
        {
            if (events->events[k] >= 0) starts.push_back(static_cast<int>(x.size()));
            x.push_back(d[k]);
        }
    }
    ASSERT_GE(starts.size(), 8u);
    // Duty per cycle from the event positions (events land two samples early).
    std::vector<double> duty;
    for (size_t c = 0; c + 1 < starts.size(); ++c)
    {
        int high = 0;
        for (int i = starts[c] + 2; i < starts[c + 1] + 2; ++i) high += x[i] > 0.0f;
        duty.push_back(static_cast<double>(high) / (starts[c + 1] - starts[c]));
    }
    // The cycle running when the change came (its output shows two blocks later) keeps 0.5;
    // later cycles each take the glided width of their own start, so they grow step by step.
    const int changeAt = 152 * kBlock;
    size_t running = 0;
    while (running + 1 < starts.size() && starts[running + 1] <= changeAt) ++running;
    EXPECT_NEAR(duty[running], 0.5, 2.0 / 2205);
    EXPECT_GT(duty[running + 1], 0.5 + 0.01);
    for (size_t c = running + 1; c + 1 < duty.size(); ++c) EXPECT_GE(duty[c + 1], duty[c] - 1e-3);
    o.osc.release(COscillator::kOutputEvents);
}

// The rendering runs two blocks (88 samples) ahead of the read position: a change made before a
// block is rendered from the slot 44 samples after that block's output start, so the block's own
// output is untouched and the next block carries the change from its first sample. (Here no
// breakpoint lies near the change; a correction in progress may pull it a few samples earlier.)
TEST(Oscillator, FrequencyStepIsRenderedAheadOfTheOutput)
{
    Osc o(44100.0f, 20.0f); // a slow saw: its slope is the frequency
    const ModOutput* mix = o.osc.getSource(COscillator::kOutputMix);
    const ModOutput* events = o.osc.getSource(COscillator::kOutputEvents);
    std::vector<float> x;
    int start = -1, stepBlock = -1;
    for (int b = 0; b < 200; ++b)
    {
        // Step half a cycle after a cycle start, far from every breakpoint (width 0.5: the
        // edge sits half a cycle on).
        if (stepBlock < 0 && start >= 0 && b * kBlock >= start + 1102 / 2)
        {
            stepBlock = b;
            o.osc.setFrequencyFactor(200.0f);
        }
        o.osc.process();
        for (int k = 0; k < kBlock; ++k)
            if (events->events[k] >= 0 && start < 0) start = b * kBlock + k + 2;
        x.insert(x.end(), mix->data, mix->data + kBlock);
    }
    ASSERT_GT(stepBlock, 0);
    const float oldSlope = -20.0f / 44100.0f;
    for (int i = start + 40; i < (stepBlock + 1) * kBlock; ++i)
        ASSERT_NEAR(x[i] - x[i - 1], oldSlope, 1e-6f) << i - stepBlock * kBlock;
    const int first = (stepBlock + 1) * kBlock;
    EXPECT_LT(x[first] - x[first - 1], oldSlope * 1.1f); // already falling faster
    o.osc.release(COscillator::kOutputMix);
    o.osc.release(COscillator::kOutputEvents);
}

// While the voice sounds a switch fades over about 50 ms; while it is silent it changes at once.
TEST(Oscillator, WaveformSwitchFadesWhileTheVoiceSounds)
{
    Osc o(44100.0f, 441.0f, false);
    o.render(10);
    EXPECT_EQ(o.osc.switchNow(COscillator::kOutputSaw), 0.0f);
    o.osc.setWaveforms(1, 0, 0, 0, 0, 0);
    const auto x = o.render(50); // 50 ms
    const float now = o.osc.switchNow(COscillator::kOutputSaw);
    EXPECT_NEAR(now, 1.0 - std::exp(-50.0 * 44.1 / (50.0 * 44.1)), 0.01);
    // The output grows gradually: the first cycle is far quieter than the last.
    EXPECT_LT(offline::peakAbs(std::vector<float>(x.begin(), x.begin() + 100)), 0.1);
    EXPECT_GT(offline::peakAbs(std::vector<float>(x.end() - 100, x.end())), 0.3);

    o.osc.setVoiceActive(0);
    o.osc.setWaveforms(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(o.osc.switchNow(COscillator::kOutputSaw), 0.0f);
    EXPECT_EQ(o.osc.switchNow(COscillator::kOutputPulse), 1.0f);
}

// The pitch offset is subtracted and decays by its coefficient at every update (once per block
// here), ending below 1e-7.
TEST(Oscillator, PitchOffsetDecaysToTheSetPitch)
{
    Osc o(44100.0f, 440.0f);
    o.render(4);
    o.osc.setPitchOffset(12.0f, 50.0f);
    const double c = 1.0 - std::exp(-44.0 / (50.0 * 44.1));
    for (int b = 1; b <= 20; ++b)
    {
        o.osc.process();
        const double left = 12.0 * std::pow(1.0 - c, b);
        EXPECT_NEAR(o.osc.pitchOffset(), left, 1e-3 * left) << b;
        EXPECT_NEAR(o.osc.frequency(), 440.0 * std::pow(1.059463094, -left), 1e-3) << b;
    }
    o.render(2000);
    EXPECT_EQ(o.osc.pitchOffset(), 0.0f);
    EXPECT_DOUBLE_EQ(o.osc.frequency(), 440.0);
}

TEST(Oscillator, LevelFactorsAreOnePlusTheWeightedSumAndNeverNegative)
{
    struct Case
    {
        float value;
        int32_t polarity;
        float amount;
        float factor;
    };
    // -2 on a bipolar 1: 1 - 2 clamped to 0. 0.5 of a 0..1 source maps to 0: the factor stays 1.
    const Case cases[] = {{1.0f, kPolarityBipolar, -2.0f, 0.0f},
                          {0.5f, 0, 1.0f, 1.0f},
                          {1.0f, 0, 0.5f, 1.5f},
                          {-0.5f, kPolarityBipolar, 1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        for (int32_t rate : {kRatePerBlock, kRatePerSample})
        {
            Osc o(44100.0f, 440.0f);
            Source s(c.value, rate, c.polarity);
            o.osc.connect(COscillator::kInputSawLevel, &s.out, 100, 0, 0);
            o.osc.setAmount(100, COscillator::kInputSawLevel, c.amount);
            o.osc.setOutputLevel(1.0f, COscillator::kOutputSaw);
            const auto saw = o.render(400, COscillator::kOutputSaw);
            if (rate == kRatePerBlock)
            {
                EXPECT_NEAR(o.osc.levelFactor(COscillator::kOutputSaw), c.factor, 1e-3);
            }
            // A saw of amplitude 0.5 has an RMS of 0.5 / sqrt(3).
            EXPECT_NEAR(offline::rms(saw, saw.size() - 4410), c.factor * 0.5 / std::sqrt(3.0),
                        0.01);
            // Disconnected, the list is empty again: no factor, the saw at its own level.
            o.osc.disconnect(COscillator::kInputSawLevel, 100);
            const auto alone = o.render(100, COscillator::kOutputSaw);
            EXPECT_EQ(o.osc.levelFactor(COscillator::kOutputSaw), 0.0f);
            EXPECT_NEAR(offline::rms(alone, alone.size() - 2205), 0.5 / std::sqrt(3.0), 0.01);
        }
    }
}

// A per-sample pitch source is followed sample by sample only in blocks where its magnitude rises
// 1.5 semitones beyond every excursion remembered; afterwards its first sample is used, smoothed.
TEST(Oscillator, PerSamplePitchIsFollowedOnlyWhileItsPeakGrows)
{
    Osc o(44100.0f, 440.0f);
    float buffer[kBlock];
    ModOutput src;
    src.rate = kRatePerSample;
    src.polarity = kPolarityBipolar;
    src.data = buffer;
    o.osc.connect(COscillator::kInputPitch, &src, 7, 0, 0);
    o.osc.setAmount(7, COscillator::kInputPitch, 12.0f);
    o.osc.getSource(COscillator::kOutputMix); // a user of the mix, so that the oscillator renders
    std::vector<int> perSample;
    // A swing of growing depth: blocks 0-7 grow by 1.5 semitones or more each, then full depth.
    for (int b = 0; b < 30; ++b)
    {
        const float depth = std::min(1.0f, 0.15f * (b + 1));
        for (int k = 0; k < kBlock; ++k)
            buffer[k] = depth * std::sin(2.0f * 3.14159265f * k / kBlock);
        o.osc.process();
        perSample.push_back(o.osc.pitchModPerSample());
    }
    // (The first block renders twice to fill the lookahead; its second pass sees no growth.)
    for (int b = 1; b < 6; ++b) EXPECT_EQ(perSample[b], 1) << b;
    for (int b = 8; b < 30; ++b) EXPECT_EQ(perSample[b], 0) << b;
    EXPECT_NEAR(o.osc.pitchModPeak(), 12.0f, 0.01f);
    o.osc.release(COscillator::kOutputMix);
}

// The remembered pitch peak is the largest magnitude of the block wherever it lies (each lane of
// the running maxima and the tail), and a NaN sample does not hide it.
TEST(Oscillator, PitchPeakIsTheLargestMagnitudeAnywhereInTheBlock)
{
    const struct
    {
        int at;
        float value;
    } cases[] = {{0, -5.0f}, {7, 6.0f}, {13, -2.5f}, {39, -7.0f}, {40, 8.0f}, {43, -9.0f}};
    for (const auto& c : cases)
    {
        Osc o(44100.0f, 440.0f);
        Source src(0.25f, kRatePerSample, kPolarityBipolar);
        src.buffer[c.at] = c.value;
        src.buffer[c.at == 3 ? 4 : 3] = std::nanf("");
        o.osc.connect(COscillator::kInputPitch, &src.out, 7, 0, 0);
        o.osc.setAmount(7, COscillator::kInputPitch, 1.0f);
        o.osc.process();
        EXPECT_EQ(o.osc.pitchModPeak(), std::fabs(c.value)) << c.at;
    }
}

// The width glides per update by 1 - exp(-blockLength / rate) toward a new target, and the
// update runs every sample while it glides.
TEST(Oscillator, WidthGlidesPerSampleTowardANewTarget)
{
    Osc o(44100.0f, 5.0f, false, true); // a slow pulse: (almost) no rewinds add updates
    o.osc.setPulseWidth(0.1f, 0, 1);
    o.osc.setVoiceActive(0);
    o.osc.setVoiceActive(1);
    o.render(2);
    EXPECT_EQ(o.osc.smoothedWidth(), 0.1f);
    o.osc.setPulseWidth(0.5f, 0, 1);
    o.render(10); // 440 samples, every one an update
    const double c = 1.0 - std::exp(-44.0 / 44100.0);
    EXPECT_NEAR(o.osc.smoothedWidth(), 0.5 - 0.4 * std::pow(1.0 - c, 440), 5e-3);
    o.render(1000);
    EXPECT_EQ(o.osc.smoothedWidth(), 0.5f);
}

TEST(Oscillator, UseCountingAndUnknownKinds)
{
    Osc o(44100.0f, 440.0f);
    o.osc.release(COscillator::kOutputMix);
    EXPECT_EQ(o.osc.isInUse(), 0);
    // An unknown kind answers null and counts nothing; releasing one (or an output nobody holds)
    // changes nothing either.
    EXPECT_EQ(o.osc.getSource(7), nullptr);
    EXPECT_EQ(o.osc.isInUse(), 0);
    EXPECT_NE(o.osc.getSource(COscillator::kOutputSaw), nullptr);
    o.osc.release(7);
    o.osc.release(COscillator::kOutputPulse);
    EXPECT_EQ(o.osc.isInUse(), 1);
    // Two uses of the saw and one release: still rendered.
    o.osc.getSource(COscillator::kOutputSaw);
    o.osc.release(COscillator::kOutputSaw);
    EXPECT_EQ(o.osc.isInUse(), 1);
    o.osc.release(COscillator::kOutputSaw);
    EXPECT_EQ(o.osc.isInUse(), 0);
    // The last release clears the state but keeps the latch; the next process that finds the
    // oscillator unused clears the latch too.
    EXPECT_EQ(o.osc.voiceActive(), 1);
    o.osc.process();
    EXPECT_EQ(o.osc.voiceActive(), 0);
    // A new use brings it back.
    o.osc.getSource(COscillator::kOutputMix);
    EXPECT_EQ(o.osc.isInUse(), 1);
}

// Once every waveform is switched off the mix falls silent, even while the sine output (which
// never feeds the mix while it is held) keeps a renderer running.
TEST(Oscillator, MixFallsSilentWhenEveryWaveformIsOff)
{
    Osc o(44100.0f, 440.0f);
    o.osc.getSource(COscillator::kOutputSine);
    o.render(20);
    o.osc.setWaveforms(0, 0, 0, 0, 0, 0);
    o.render(400); // the switch fades with a 50 ms time constant, then snaps to 0
    const auto x = o.render(20);
    EXPECT_EQ(offline::peakAbs(x), 0.0);
    o.osc.release(COscillator::kOutputSine);
}

TEST(Oscillator, ProcessAllocatesNothing)
{
    Osc o(48000.0f, 3000.0f, true, true, true);
    float buffer[kBlock];
    for (int k = 0; k < kBlock; ++k) buffer[k] = std::sin(0.3f * k);
    ModOutput src;
    src.rate = kRatePerSample;
    src.polarity = kPolarityBipolar;
    src.data = buffer;
    o.osc.connect(COscillator::kInputPitch, &src, 1, 0, 0);
    o.osc.setAmount(1, COscillator::kInputPitch, 24.0f);
    o.osc.connect(COscillator::kInputWidth, &src, 2, 0, 0);
    o.osc.setAmount(2, COscillator::kInputWidth, 0.3f);
    for (int kind : {1, 2, 3, 4, 5, 10}) o.osc.getSource(kind);
    o.osc.process();
    AllocationCounter count;
    for (int b = 0; b < 200; ++b) o.osc.process();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace

namespace
{
// Every pitch from 0.1 Hz to 20 kHz (clamped to 16 kHz or half the rate) at each rate, every
// waveform, widths across the range, per-sample pitch and width modulation: the output stays finite
// and bounded. Under the sanitizers every table and ring index is checked as well.
TEST(Oscillator, SweepStaysInsideItsTablesAtEveryRate)
{
    // 22.05 kHz puts the top pitches above half the rate: several breakpoints per sample.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        Osc o(rate, 0.1f, true, true, true);
        o.osc.setInstability(0.5f, 0.5f * 0.0001f);
        float buffer[kBlock];
        ModOutput src;
        src.rate = kRatePerSample;
        src.polarity = kPolarityBipolar;
        src.data = buffer;
        o.osc.connect(COscillator::kInputPitch, &src, 1, 0, 0);
        o.osc.setAmount(1, COscillator::kInputPitch, 0.5f);
        o.osc.connect(COscillator::kInputWidth, &src, 2, 0, 0);
        o.osc.setAmount(2, COscillator::kInputWidth, 0.05f);
        for (int kind : {1, 2, 3, 4, 5}) o.osc.getSource(kind);
        for (int kind : {2, 3, 4}) o.osc.setOutputLevel(1.0f, kind);
        const ModOutput* mix = o.osc.getSource(COscillator::kOutputMix);
        const int blocks = 3000;
        double peak = 0.0;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            const double t = static_cast<double>(b) / blocks;
            o.osc.setFrequencyFactor(static_cast<float>(0.1 * std::pow(2.0e5, t)));
            o.osc.setPulseWidth(static_cast<float>(std::fmod(b * 0.0137, 1.05)), 0, 1);
            for (int k = 0; k < kBlock; ++k) buffer[k] = std::sin(0.05f * (b * kBlock + k));
            o.osc.process();
            for (int k = 0; k < kBlock; ++k)
            {
                finite = finite && std::isfinite(mix->data[k]);
                peak = std::max(peak, static_cast<double>(std::fabs(mix->data[k])));
            }
        }
        EXPECT_TRUE(finite) << rate;
        EXPECT_LT(peak, 4.0) << rate; // three waveforms of 0.5 each, with overshoot
        EXPECT_EQ(o.osc.frequency(), std::min(COscillator::kMaxFrequency, 0.5f * rate)) << rate;
        o.osc.release(COscillator::kOutputMix);
    }
}

// A pitch above half the rate plays exactly as one at half the rate (so it costs no more), and
// stays finite and bounded; at 44.1 kHz and above the ceiling stays 16 kHz.
TEST(Oscillator, PitchAboveHalfTheRatePlaysAtHalfTheRate)
{
    for (float rate : {8000.0f, 22050.0f, 44100.0f})
    {
        const float ceiling = std::min(COscillator::kMaxFrequency, 0.5f * rate);
        std::vector<float> at[2];
        for (int i = 0; i < 2; ++i)
        {
            restartSharedRandomStates();
            Osc o(rate, i == 0 ? ceiling : 1.0e5f, true, true, true);
            at[i] = o.render(200);
            EXPECT_EQ(o.osc.frequencyInUse(), ceiling) << rate;
        }
        EXPECT_EQ(at[0], at[1]) << rate;
        for (float v : at[1]) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 4.0f) << rate;
    }
}

// At 192 kHz a 0.1 Hz period is 3.9e9 table units, beyond 32 bits; the saw must still fall at
// 0.1 cycles per second.
TEST(Oscillator, LowestPitchAtTheHighestRateKeepsItsPeriod)
{
    Osc o(192000.0f, 0.1f);
    const auto x = o.render(4364 * 2); // two seconds
    EXPECT_GT(o.osc.periodUnits(), 2147483647LL);
    const float slope = (x[x.size() - 1] - x[x.size() - 192001]) / 192000.0f;
    EXPECT_NEAR(slope, -0.1f / 192000.0f, 1e-9f);
}

// The triangle stays a triangle of amplitude 0.5 from the very first sample of a note, for every
// random start and across the widths where its peak sits at the 0.2 point, at the pulse edge or
// at the 0.8 point.
TEST(Oscillator, TriangleIsContinuousFromTheNoteStartAtEveryWidth)
{
    for (float width : {0.1f, 0.2f, 0.5f, 0.8f, 0.9f})
    {
        for (int note = 0; note < 8; ++note)
        {
            Osc o(44100.0f, 300.0f, false, false, true);
            o.osc.setPulseWidth(width, 0, 1);
            o.osc.setVoiceActive(0);
            o.osc.setVoiceActive(1);
            const auto x = o.render(60);
            EXPECT_LT(offline::peakAbs(x), 0.56) << width;
            // Slope bounded by the steeper side (0.5 / (0.2 x 147 samples)) plus a margin.
            double jump = 0.0;
            for (size_t i = 1; i < x.size(); ++i)
                jump = std::max(jump, static_cast<double>(std::fabs(x[i] - x[i - 1])));
            EXPECT_LT(jump, 0.04) << width;
        }
    }
}

// A sine output taken while the pitch stands still plays the pitch, not a stale increment.
TEST(Oscillator, SineTakenMidNotePlaysThePitch)
{
    Osc o(44100.0f, 441.0f);
    o.render(20);
    const auto s = o.render(200, COscillator::kOutputSine);
    const size_t n = 4096;
    std::vector<float> tail(s.end() - n, s.end());
    const auto amp = spectrum::amplitude(tail, n);
    EXPECT_NEAR(spectrum::binFrequency(peakBin(amp), n, 44100.0), 441.0, 44100.0 / n);
}

// At the top pitch every slot is rendered again and again; the sine's slots keep only the last
// rendering. A sine taken mid-note reads silence until the first slot rendered with it on comes
// out, and then the tone; taken again after it was let go, it reads the same silence, never what
// its slots held before.
TEST(Oscillator, SineTakenAtTheTopPitchStartsFromSilence)
{
    int firstSilence = -1;
    for (const bool takenBefore : {false, true})
    {
        SCOPED_TRACE(takenBefore ? "taken again" : "taken first");
        Osc o(44100.0f, 16000.0f, true, true);
        o.osc.setInstability(0.01f, 0.0f);
        o.render(10);
        if (takenBefore)
        {
            o.render(10, COscillator::kOutputSine);
            o.render(10); // let go: the sine stops rendering
        }
        const auto s = o.render(100, COscillator::kOutputSine);
        int silence = 0;
        while (s[silence] == 0.0f) ++silence;
        EXPECT_GT(silence, 0);
        EXPECT_LT(silence, 3 * kBlock);
        if (firstSilence < 0) firstSilence = silence;
        EXPECT_EQ(silence, firstSilence);
        const size_t n = 4096;
        EXPECT_EQ(std::count(s.end() - n, s.end(), 0.0f), 0);
        const auto amp = spectrum::amplitude(std::vector<float>(s.end() - n, s.end()), n,
                                             spectrum::Window::BlackmanHarris);
        EXPECT_NEAR(spectrum::binFrequency(peakBin(amp), n, 44100.0), 16000.0, 44100.0 / n);
    }
}

// A sine switched off and on again mid-note plays on at the phase it would have had had it never
// stopped, also where every sample is rendered again (its steps are owed, not lost).
TEST(Oscillator, SineSwitchedOnAgainKeepsThePhaseItWouldHaveHad)
{
    for (const float frequency : {441.0f, 5000.0f, 16000.0f})
    {
        SCOPED_TRACE(frequency);
        std::vector<float> runs[2];
        for (const bool always : {true, false})
        {
            restartSharedRandomStates();
            Osc o(44100.0f, frequency);
            o.osc.setInstability(0.5f, 0.0f);
            o.osc.setWaveforms(0, 0, 0, 0, always, 0);
            o.render(10, COscillator::kOutputSine); // the sine plays, whatever its switch
            o.render(37);
            o.osc.setWaveforms(0, 0, 0, 0, 1, 0);
            runs[always] = o.render(400);
        }
        // Past the switch's fade both play the same sine.
        const size_t from = 300 * kBlock;
        double worst = 0.0;
        for (size_t i = from; i < runs[0].size(); ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(runs[0][i] - runs[1][i])));
        EXPECT_LT(worst, 1e-4);
        EXPECT_GT(*std::max_element(runs[0].begin() + from, runs[0].end()), 0.5f);
    }
}

// A sine that nothing hears has its steps counted instead of stepped; heard again, it plays on at
// the phase it would have had, in the slots still to be read too, as when it is always stepped:
// at a steady pitch, with the pitch's drift, with a pitch that moves once a block and at every
// sample, and where every sample is rendered again. Nothing else it renders changes.
TEST(Oscillator, UnheardSineIsHeardAgainAsIfAlwaysStepped)
{
    struct Case
    {
        float frequency, instability;
        int32_t pitchRate; // 0: no pitch modulation
        double boundDb;
    };
    const Case cases[] = {
        {441.0f, 0.0f, 0, -140.0},
        {441.0f, 1.0f, 0, -120.0},
        {2000.0f, 1.0f, kRatePerBlock, -120.0},
        {300.0f, 1.0f, kRatePerSample, -90.0},
        {16000.0f, 0.5f, 0, -120.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, pitch rate " << c.pitchRate);
        std::vector<Recording> took;
        std::vector<float> heard[2];
        for (const bool skips : {false, true})
        {
            COscillator::setSkipsUnheardSine(skips);
            restartSharedRandomStates();
            Osc o(44100.0f, c.frequency, true, true);
            o.osc.setInstability(c.instability, 0.001f);
            Source mod(0.0f, c.pitchRate, kPolarityBipolar);
            if (c.pitchRate != 0)
            {
                o.osc.connect(COscillator::kInputPitch, &mod.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputPitch, 1.0f);
            }
            Recording& r = took.emplace_back(o.osc);
            for (int b = 0; b < 300; ++b)
            {
                for (int k = 0; k < kBlock; ++k)
                    mod.buffer[k] = static_cast<float>(std::sin(0.002 * (b * kBlock + k)));
                const bool on = !(b >= 40 && b < 90) && b != 150 && !(b >= 200 && b < 203);
                o.osc.setSineHeard(on);
                o.osc.process();
                r.take();
                if (on)
                    heard[skips].insert(heard[skips].end(), r.sine.end() - kBlock, r.sine.end());
            }
            // Unheard, the output holds zeros.
            if (skips)
            {
                EXPECT_EQ(
                    std::count(r.sine.begin() + 40 * kBlock, r.sine.begin() + 90 * kBlock, 0.0f),
                    50 * kBlock);
            }
        }
        COscillator::setSkipsUnheardSine(true);
        ASSERT_GT(offline::peakAbs(heard[0]), 0.5);
        EXPECT_LT(offline::differenceDb(heard[1], heard[0]), c.boundDb);
        EXPECT_EQ(took[1].mix, took[0].mix);
        EXPECT_EQ(took[1].events, took[0].events);
    }
}

// The shortcuts (a wait keeps only the phases it renders ahead; a correction adds the shift of
// the samples it renders again instead of rendering them) sound as the long way at every rate
// class, shape and pitch, the sine and the cycle-start events included, under pitch changes
// once a block and at every sample, a width followed at every sample, a sync source and changes
// of rate. (The rings hold floats, whose sums the two ways round differently: the mix agrees
// within -110 dB, the sine's phases within -140 dB.)
TEST(Oscillator, ShortcutsSoundAsTheLongWay)
{
    enum Mod
    {
        kNone,
        kPitchPerBlock,
        kPitchPerSample,
        kWidthPerSample,
        kSync,
        kRateChange
    };
    struct Case
    {
        float rate, frequency, width;
        bool triangle;
        Mod mod;
    };
    const Case cases[] = {
        {44100.0f, 16000.0f, 0.3f, true, kNone},
        {44100.0f, 4186.0f, 0.9f, true, kNone},
        {48000.0f, 16000.0f, 0.1f, false, kNone},
        {96000.0f, 9000.0f, 0.5f, true, kNone},
        {44100.0f, 440.0f, 0.5f, true, kNone},
        {8000.0f, 3900.0f, 0.3f, true, kNone},
        {44100.0f, 11000.0f, 0.3f, true, kPitchPerBlock},
        {44100.0f, 11000.0f, 0.6f, true, kPitchPerSample},
        {44100.0f, 14000.0f, 0.2f, true, kWidthPerSample},
        {44100.0f, 16000.0f, 0.3f, true, kSync},
        {44100.0f, 12000.0f, 0.3f, true, kRateChange},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz rate, " << c.frequency << " Hz, mod " << c.mod);
        std::vector<Recording> took;
        // The shortcuts serve corrections that wait.
        COscillator::setCorrectsAtOnce(false);
        for (const bool shortcuts : {false, true})
        {
            COscillator::setShortcuts(shortcuts);
            restartSharedRandomStates();
            Osc o(c.rate, c.frequency, true, true, c.triangle);
            // Without instability a change of rate is the only change of period.
            if (c.mod == kRateChange)
                o.osc.setInstability(0.0f, 0.0f);
            else
                o.osc.setInstability(0.5f, 0.5f * 0.0001f);
            o.osc.setPulseWidth(c.width, 0, 1);
            o.osc.setWaveforms(1, 1, 0, c.triangle, 1, 0);
            Source mod(0.0f, c.mod == kPitchPerBlock ? kRatePerBlock : kRatePerSample,
                       kPolarityBipolar);
            int32_t syncEvents[kBlock];
            ModOutput sync;
            sync.valueType = kValueEvents;
            sync.events = syncEvents;
            if (c.mod == kPitchPerBlock || c.mod == kPitchPerSample)
            {
                o.osc.connect(COscillator::kInputPitch, &mod.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputPitch, 3.0f);
            }
            if (c.mod == kWidthPerSample)
            {
                o.osc.connect(COscillator::kInputWidth, &mod.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputWidth, 0.2f);
            }
            if (c.mod == kSync) o.osc.connect(COscillator::kInputSync, &sync, 1, 0, 0);
            Recording& r = took.emplace_back(o.osc);
            for (int b = 0; b < 300; ++b)
            {
                for (int k = 0; k < kBlock; ++k)
                {
                    mod.buffer[k] = static_cast<float>(std::sin(0.01 * (b * kBlock + k)));
                    syncEvents[k] = (b * kBlock + k) % 97 == 0 ? 0 : -1;
                }
                if (c.mod == kRateChange && b % 50 == 25)
                    o.osc.setSampleRate(b % 100 == 25 ? 48000.0f : c.rate);
                o.osc.process();
                r.take();
            }
        }
        COscillator::setShortcuts(true);
        COscillator::setCorrectsAtOnce(true);
        const Recording &longWay = took[0], &shortcut = took[1];
        ASSERT_GT(offline::peakAbs(longWay.mix), 0.0);
        ASSERT_GT(offline::peakAbs(longWay.sine), 0.0);
        EXPECT_LT(offline::differenceDb(shortcut.mix, longWay.mix), -110.0);
        EXPECT_LT(offline::differenceDb(shortcut.sine, longWay.sine), -140.0);
        EXPECT_EQ(shortcut.events, longWay.events);
        EXPECT_GT(std::count_if(longWay.events.begin(), longWay.events.end(),
                                [](int32_t e) { return e >= 0; }),
                  100);
    }
}

// Runs of samples stepped ahead of their writes give the very samples of the sample-by-sample
// loop, whatever the jitter's share of the phase's fall (instability up to 100: steps that rise
// as often as they fall), the pitch's modulation or the rate.
TEST(Oscillator, StepsAheadRenderTheSamplesOfTheLoop)
{
    struct Case
    {
        float rate, frequency, instability;
        bool perSamplePitch;
    };
    const Case cases[] = {
        {44100.0f, 55.0f, 1.0f, false},   {44100.0f, 440.0f, 20.0f, false},
        {44100.0f, 30.0f, 100.0f, false}, {44100.0f, 2000.0f, 5.0f, true},
        {96000.0f, 110.0f, 50.0f, false}, {8000.0f, 700.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz rate, " << c.frequency << " Hz, " << c.instability);
        std::vector<Recording> took;
        for (const bool ahead : {false, true})
        {
            COscillator::setStepsAhead(ahead);
            restartSharedRandomStates();
            Osc o(c.rate, c.frequency, true, true, true);
            o.osc.setInstability(c.instability, 0.001f);
            o.osc.setWaveforms(1, 1, 0, 1, 1, 0);
            Source mod(0.0f, kRatePerSample, kPolarityBipolar);
            if (c.perSamplePitch)
            {
                o.osc.connect(COscillator::kInputPitch, &mod.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputPitch, 2.0f);
            }
            Recording& r = took.emplace_back(o.osc);
            for (int b = 0; b < 200; ++b)
            {
                for (int k = 0; k < kBlock; ++k)
                    mod.buffer[k] = static_cast<float>(std::sin(0.003 * (b * kBlock + k)));
                o.osc.process();
                r.take();
            }
        }
        COscillator::setStepsAhead(true);
        const Recording &loop = took[0], &ahead = took[1];
        ASSERT_GT(offline::peakAbs(loop.mix), 0.1);
        EXPECT_EQ(ahead.mix, loop.mix);
        EXPECT_EQ(ahead.sine, loop.sine);
        EXPECT_EQ(ahead.events, loop.events);
    }
}

// Where the period is short, the breakpoints that add nothing heard (the symmetry point; the
// triangle's 0.2 and 0.8 points while it is off) pass without a correction: without jitter, the
// mix, the sine and the cycle-start events are those of correcting every breakpoint, at widths
// that put the triangle's corner on each of its points, with the triangle on and off; and the
// corrections are fewer (one breakpoint of three or four with the triangle on, two with it off).
// At a longer period every breakpoint is still corrected. Alike whether the corrections wait or
// are made at once. (The mix within -120 dB: the rings' float sums round differently both ways.)
TEST(Oscillator, SilentBreakpointsPassAtOnceAtShortPeriodsAndSoundTheSame)
{
    struct Case
    {
        float rate, frequency, width;
        bool triangle;
        double fewer; // the share of corrections left, at most
    };
    const Case cases[] = {
        {44100.0f, 16000.0f, 0.1f, false, 0.55}, {44100.0f, 16000.0f, 0.1f, true, 0.8},
        {44100.0f, 12000.0f, 0.5f, true, 0.7},   {48000.0f, 16000.0f, 0.9f, false, 0.55},
        {44100.0f, 9000.0f, 0.3f, true, 0.7},    {44100.0f, 3000.0f, 0.3f, false, 1.0},
    };
    for (const bool atOnce : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " Hz rate, " << c.frequency << " Hz, width " << c.width
                         << ", triangle " << c.triangle << ", at once " << atOnce);
            COscillator::setCorrectsAtOnce(atOnce);
            std::vector<Recording> runs;
            int64_t corrections[2] = {};
            for (const bool passes : {false, true})
            {
                COscillator::setPassesSilentBreakpoints(passes);
                restartSharedRandomStates();
                Osc o(c.rate, c.frequency, true, true, c.triangle);
                o.osc.setPulseWidth(c.width, 0, 1);
                o.osc.setWaveforms(1, 1, 0, c.triangle, 1, 0);
                Recording& r = runs.emplace_back(o.osc);
                for (int b = 0; b < 200; ++b)
                {
                    o.osc.process();
                    r.take();
                }
                corrections[passes] = o.osc.corrections();
            }
            COscillator::setPassesSilentBreakpoints(true);
            COscillator::setCorrectsAtOnce(true);
            ASSERT_GT(offline::peakAbs(runs[0].mix), 0.1);
            EXPECT_LT(offline::differenceDb(runs[1].mix, runs[0].mix), -120.0);
            EXPECT_LT(offline::differenceDb(runs[1].sine, runs[0].sine), -140.0);
            EXPECT_EQ(runs[1].events, runs[0].events);
            ASSERT_GT(corrections[0], 1000);
            if (c.fewer < 1.0)
                EXPECT_LT(corrections[1], c.fewer * corrections[0]);
            else
                EXPECT_EQ(corrections[1], corrections[0]);
        }
}

// After a change of rate the held note keeps its pitch.
TEST(Oscillator, RateChangeKeepsThePitch)
{
    Osc o(44100.0f, 1000.0f);
    o.render(50);
    o.osc.setSampleRate(96000.0f);
    EXPECT_EQ(o.osc.rateClass(), 3);
    const auto x = o.render(2000);
    const size_t n = 32768;
    std::vector<float> tail(x.end() - n, x.end());
    const auto amp = spectrum::amplitude(tail, n, spectrum::Window::BlackmanHarris);
    EXPECT_NEAR(spectrum::binFrequency(peakBin(amp), n, 96000.0), 1000.0, 96000.0 / n);
}

// One cycle-start event per cycle, with the sub-sample offset; the output's scale is the period.
TEST(Oscillator, CycleEventsMarkEveryCycleStart)
{
    Osc o(44100.0f, 441.0f);
    const ModOutput* ev = o.osc.getSource(COscillator::kOutputEvents);
    EXPECT_EQ(ev->valueType, kValueEvents);
    int count = 0;
    for (int b = 0; b < 1002; ++b)
    {
        o.osc.process();
        if (b < 2) continue;
        for (int k = 0; k < kBlock; ++k)
        {
            if (ev->events[k] >= 0)
            {
                ++count;
                EXPECT_LE(ev->events[k], 512);
            }
        }
    }
    EXPECT_NEAR(count, 440, 1); // 44000 samples
    EXPECT_FLOAT_EQ(ev->scale, 1.0f / 441.0f);
    o.osc.release(COscillator::kOutputEvents);
    EXPECT_EQ(ev->events[0], kNoEvent);
}

// At the top pitch a cycle spans under three samples: a crossing waits for its correction at
// almost every sample and the last samples are rendered again and again. The sine and the cycle
// events, written once a sample is final, still show one clean tone and one event per cycle.
TEST(Oscillator, SineAndCycleEventsStayCleanWhereEverySampleIsRenderedAgain)
{
    Osc o(44100.0f, 16000.0f, true, true);
    o.osc.setInstability(0.01f, 0.0f); // jitter on, no pitch wander
    const ModOutput* ev = o.osc.getSource(COscillator::kOutputEvents);
    const ModOutput* sine = o.osc.getSource(COscillator::kOutputSine);
    std::vector<float> s;
    int count = 0;
    for (int b = 0; b < 1002; ++b)
    {
        o.osc.process();
        if (b < 2) continue;
        for (int k = 0; k < kBlock; ++k)
        {
            count += ev->events[k] >= 0;
            s.push_back(sine->data[k]);
        }
    }
    // The period is a whole number of 1/512-sample units.
    EXPECT_NEAR(count, 44000.0 * 512.0 / std::round(44100.0 * 512.0 / 16000.0), 1);
    EXPECT_NEAR(offline::peakAbs(s, 0), 1.0, 1e-3);
    const size_t n = 16384;
    const auto amp = spectrum::amplitude(std::vector<float>(s.end() - n, s.end()), n,
                                         spectrum::Window::BlackmanHarris);
    const int peak = peakBin(amp);
    EXPECT_NEAR(spectrum::binFrequency(peak, n, 44100.0), 16000.0, 44100.0 / n);
    double stray = 0.0;
    for (size_t b = 2; b < amp.size(); ++b)
        if (std::abs(static_cast<int>(b) - peak) > 8) stray = std::max(stray, amp[b]);
    EXPECT_LT(spectrum::toDb(stray / amp[peak]), -60.0);
    o.osc.release(COscillator::kOutputEvents);
    o.osc.release(COscillator::kOutputSine);
}

// Where neither the saw, the pulse nor the triangle is rendered, the crossings leave the rings as
// they are, yet everything heard stays as it was: the sine and the cycle events come out sample
// for sample as from an oscillator that renders a saw, with the jitter and its wander on, where
// corrections wait and where they are made at once (at the top pitches).
TEST(Oscillator, SineAndEventsAreTheSameWhateverStepsAreRendered)
{
    for (float frequency : {440.0f, 3000.0f, 12000.0f})
    {
        Osc rendered(44100.0f, frequency, true);
        Osc silent(44100.0f, frequency, false);
        double randomRendered = 0.3, randomSilent = 0.3;
        const ModOutput* outs[2][2];
        for (Osc* o : {&rendered, &silent})
        {
            o->osc.setInstability(0.02f, 0.5f);
            o->osc.setWaveforms(o == &rendered, 0, 0, 0, 0, 0);
            outs[o == &silent][0] = o->osc.getSource(COscillator::kOutputSine);
            outs[o == &silent][1] = o->osc.getSource(COscillator::kOutputEvents);
        }
        int32_t mismatches = 0, events = 0;
        for (int b = 0; b < 300; ++b)
        {
            rendered.osc.process(randomRendered);
            silent.osc.process(randomSilent);
            for (int k = 0; k < kBlock; ++k)
            {
                mismatches += outs[0][0]->data[k] != outs[1][0]->data[k];
                mismatches += outs[0][1]->events[k] != outs[1][1]->events[k];
                events += outs[1][1]->events[k] >= 0;
            }
        }
        EXPECT_EQ(mismatches, 0) << frequency << " Hz";
        EXPECT_EQ(randomRendered, randomSilent) << frequency << " Hz";
        EXPECT_GT(events, 0) << frequency << " Hz";
        for (Osc* o : {&rendered, &silent})
        {
            o->osc.release(COscillator::kOutputSine);
            o->osc.release(COscillator::kOutputEvents);
        }
    }
}

// The sync input holds one event source (the cycle events of another oscillator): a source of
// plain values empties it, and disconnecting clears it.
TEST(Oscillator, SyncTakesOnlyEventSources)
{
    Osc master(44100.0f, 100.0f);
    Osc o(44100.0f, 330.0f);
    const ModOutput* events = master.osc.getSource(COscillator::kOutputEvents);
    ASSERT_EQ(events->valueType, kValueEvents);
    Source floats(1.0f, kRatePerSample, 0);
    EXPECT_EQ(o.osc.syncSource(), nullptr);

    EXPECT_EQ(o.osc.connect(COscillator::kInputSync, &floats.out, 1, 0, 0), 0);
    EXPECT_EQ(o.osc.syncSource(), nullptr);
    EXPECT_EQ(o.osc.connect(COscillator::kInputSync, events, 1, 0, 0), 0);
    EXPECT_EQ(o.osc.syncSource(), events);
    master.osc.process();
    EXPECT_TRUE(offline::allFinite(o.render(20)));
    o.osc.connect(COscillator::kInputSync, &floats.out, 2, 0, 0);
    EXPECT_EQ(o.osc.syncSource(), nullptr) << "a plain-value source leaves the input empty";

    o.osc.connect(COscillator::kInputSync, events, 1, 0, 0);
    o.osc.disconnect(COscillator::kInputSync, 1);
    EXPECT_EQ(o.osc.syncSource(), nullptr);
    int32_t count = -1;
    EXPECT_EQ(o.osc.inputEntries(COscillator::kInputSync, count), nullptr) << "not a list";
    master.osc.release(COscillator::kOutputEvents);
}

TEST(Oscillator, OutOfRangeInputsAreSafe)
{
    Osc o(44100.0f, 440.0f);
    ModOutput floats;
    EXPECT_EQ(o.osc.connect(9, &floats, 1, 0, 0), 0); // no such input
    o.osc.setFrequencyFactor(NAN);
    o.osc.setPulseWidth(NAN, 0, 1);
    o.osc.setPitchOffset(12.0f, -5.0f); // a time of zero or below ends at once
    o.osc.setSampleRate(0.0f);
    const auto x = o.render(100);
    EXPECT_TRUE(offline::allFinite(x));
    EXPECT_DOUBLE_EQ(o.osc.frequency(), 440.0);
}
} // namespace
