#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp/effects/CDelayLine.h"
#include "support/AllocationCounter.h"

namespace
{
// A line at 96 kHz (one sample per 1/96 ms) holding a ramp: sample n has value n.
class DelayLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(line.init(96000.0f, 20.0f), 0);
        for (int n = 1; n <= 100; ++n) line.write(n);
    }
    CDelayLine line;
    static float ms(double samples) { return static_cast<float>(samples / 96.0); }
};

TEST_F(DelayLineTest, LengthsAndIndexWrap)
{
    // At 96 kHz the line holds all it plays as: L = 20 x 96 samples, twice over.
    CDelayLine fresh;
    fresh.init(96000.0f, 20.0f);
    EXPECT_EQ(fresh.length(), 1920);
    EXPECT_EQ(fresh.heldLength(), 1920);
    EXPECT_EQ(fresh.bufferSize(), 3840);
    for (int n = 0; n < 1920; ++n) fresh.write(n);
    EXPECT_EQ(fresh.upperIndex(), 1920);
    EXPECT_EQ(fresh.lowerIndex(), 0);
    EXPECT_EQ(fresh.lastWritten(), 3839);
    // At 44.1 kHz it plays as the same L but holds what 20 ms take there (883 samples at the
    // line's 44.100002 samples per ms) and the 5 that a read's clamp and neighbours reach past.
    CDelayLine slower;
    slower.init(44100.0f, 20.0f);
    EXPECT_EQ(slower.length(), 1920);
    EXPECT_EQ(slower.heldLength(), 888);
    EXPECT_EQ(slower.memoryBytes(), 2 * 888 * 8);
    for (int n = 0; n < 888; ++n) slower.write(n);
    EXPECT_EQ(slower.upperIndex(), 888);
    EXPECT_EQ(slower.lastWritten(), 2 * 888 - 1);
}

TEST_F(DelayLineTest, ReadIdentitiesAtZeroDelay)
{
    line.setInterpolation(1);
    EXPECT_EQ(line.read(0.0f), 100.0);
    line.setInterpolation(4);
    EXPECT_DOUBLE_EQ(line.read(0.0f), 99.5) << "mean of the newest two";
    line.setInterpolation(3);
    EXPECT_DOUBLE_EQ(line.read(0.0f), -99.5) << "the default read is inverted";
    line.setInterpolation(5);
    EXPECT_EQ(line.read(0.0f), 100.0);
}

TEST_F(DelayLineTest, FractionalReads)
{
    line.setInterpolation(1);
    EXPECT_NEAR(line.read(ms(10.25)), 89.75, 1e-4);
    // The quadratic B-spline of a ramp lies half a sample behind the delay point.
    line.setInterpolation(4);
    EXPECT_NEAR(line.read(ms(10.0)), 89.5, 1e-4);
    line.setInterpolation(3);
    EXPECT_NEAR(line.read(ms(10.0)), -89.5, 1e-4);
    line.setInterpolation(5);
    EXPECT_EQ(line.read(ms(10.0)), 90.0);
}

TEST_F(DelayLineTest, EveryModeClampsIntoTheBuffer)
{
    // Past the end, NaN and negative delays: each mode reads inside the buffer (sanitizers check
    // the accesses) and linear answers the sample L - 2 back.
    const float delays[] = {20.0f, 25.0f, 1e9f, -3.0f, NAN, INFINITY};
    for (int mode : {1, 2, 3, 4, 5})
    {
        line.setInterpolation(mode);
        for (float d : delays)
            EXPECT_TRUE(std::isfinite(line.read(d))) << "mode " << mode << " delay " << d;
        EXPECT_TRUE(std::isfinite(line.readHeldA(1e9f)));
        EXPECT_TRUE(std::isfinite(line.readHeldB(-1.0f)));
    }
    CDelayLine full;
    full.init(96000.0f, 20.0f);
    for (int n = 1; n <= 5000; ++n) full.write(n);
    full.setInterpolation(1);
    EXPECT_EQ(full.read(25.0f), 5000.0 - (full.length() - 2));
    EXPECT_EQ(full.read(25.0f), full.read(20.0f));
}

TEST_F(DelayLineTest, HeldReadAtZeroDelayRefreshesEveryCall)
{
    EXPECT_DOUBLE_EQ(line.readHeldA(0.0f), -99.5);
    line.write(101);
    EXPECT_DOUBLE_EQ(line.readHeldA(0.0f), -100.5);
    line.write(102);
    EXPECT_DOUBLE_EQ(line.readHeldB(0.0f), -101.5);
}

TEST_F(DelayLineTest, HeldReadRefreshesOncePerStage)
{
    // 10 ms in 512 stages at 96 kHz: a refresh every 1.875 samples.
    for (int n = 0; n < 1500; ++n) line.write(n);
    int refreshes = 0;
    double last = line.readHeldA(10.0f);
    for (int n = 0; n < 960; ++n)
    {
        line.write(2000 + n);
        const double v = line.readHeldA(10.0f);
        if (v != last) ++refreshes;
        last = v;
    }
    EXPECT_NEAR(refreshes, 512, 2);
}

TEST_F(DelayLineTest, ResetClearsAudioAndProcessingAllocatesNothing)
{
    AllocationCounter count;
    for (int n = 0; n < 1000; ++n)
    {
        line.write(n);
        line.read(5.0f);
        line.readHeldA(5.0f);
    }
    line.reset();
    EXPECT_EQ(count.allocations(), 0);
    line.setInterpolation(1);
    EXPECT_EQ(line.read(1.0f), 0.0);
}

// A line holds what its maximum delay takes at its rate, yet reads every delay up to that
// maximum as a line holding more does: in every mode, while it fills and wraps, and after rate
// changes once it has been written through again.
TEST(DelayLineHeld, ReadsUpToItsMaximumLikeALongerLine)
{
    for (int mode = 1; mode <= 5; ++mode)
    {
        CDelayLine line;
        CDelayLine longer;
        ASSERT_EQ(line.init(44100.0f, 20.0f), 0);
        ASSERT_EQ(longer.init(44100.0f, 45.0f), 0);
        ASSERT_LT(line.heldLength(), longer.heldLength());
        line.setInterpolation(mode);
        longer.setInterpolation(mode);
        int n = 0;
        auto compare = [&](int samples, const char* when)
        {
            // The longest delay the line plays: 20 ms, or where L falls short of it (above 96
            // kHz) a sample less than it clamps to.
            const float top =
                std::min(20.0f, static_cast<float>(line.length() - 5) / line.samplesPerMs());
            for (int end = n + samples; n < end; ++n)
            {
                const double x = std::sin(0.013 * n) + 1e-3 * (n % 17);
                line.write(x);
                longer.write(x);
                for (float ms : {0.0f, 0.013f, 0.5f, 7.3f, 0.9995f * top, top})
                    ASSERT_EQ(line.read(ms), longer.read(ms))
                        << when << ", mode " << mode << ", sample " << n << ", " << ms << " ms";
            }
        };
        compare(3 * longer.heldLength(), "at 44.1 kHz");
        for (float rate : {96000.0f, 44100.0f, 192000.0f, 22050.0f})
        {
            line.setSampleRate(rate);
            longer.setSampleRate(rate);
            for (int k = 0; k < longer.heldLength(); ++k, ++n)
            {
                line.write(std::cos(0.007 * n));
                longer.write(std::cos(0.007 * n));
            }
            compare(2 * longer.heldLength(), "after a rate change");
        }
    }
}

// The buffer follows the rate when the rate is set, up to the whole line above 96 kHz, and keeps
// the newest samples it held; what it never held reads as never written.
TEST(DelayLineHeld, FollowsTheRateKeepingTheNewestSamples)
{
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 20.0f), 0);
    line.setInterpolation(5);
    for (int n = 1; n <= 2000; ++n) line.write(n); // wraps the 888 samples held
    const int64_t at44 = line.memoryBytes();
    line.setSampleRate(96000.0f);
    EXPECT_EQ(line.heldLength(), line.length());
    EXPECT_EQ(line.memoryBytes(), 2 * 1920 * 8);
    EXPECT_GT(line.memoryBytes(), 2 * at44);
    // Whole samples back, read halfway to the next (mode 5 takes the whole part).
    auto back = [](int samples) { return static_cast<float>((samples + 0.5) / 96.0); };
    EXPECT_EQ(line.read(back(0)), 2000.0);
    EXPECT_EQ(line.read(back(887)), 2000.0 - 887);
    EXPECT_EQ(line.read(back(888)), 0.0) << "older than what 44.1 kHz held";
    for (int n = 2001; n <= 2100; ++n) line.write(n);
    EXPECT_EQ(line.read(back(100)), 2000.0);
    line.setSampleRate(192000.0f);
    EXPECT_EQ(line.heldLength(), line.length()) << "never more than the line";
    line.setSampleRate(44100.0f);
    EXPECT_EQ(line.memoryBytes(), at44);
    // 20 ms are 882 whole samples at 44.1 kHz: still there after shrinking.
    EXPECT_EQ(line.read(0.0f), 2100.0);
    EXPECT_EQ(line.read(20.0f), 2100.0 - 882);
}

// A reset empties the line but keeps the all-pass read's last output, which the next reads of
// the emptied line still feed back: at 0 ms, y = 0 + (0 - y_previous).
TEST(DelayLineReset, TheAllPassReadKeepsItsState)
{
    CDelayLine line;
    ASSERT_EQ(line.init(48000.0f, 2.0f), 0);
    line.setInterpolation(2);
    for (int n = 0; n < 200; ++n) line.write(std::sin(0.05 * n) + 0.5);
    const double previous = line.read(0.0f);
    ASSERT_NE(previous, 0.0);
    line.reset();
    EXPECT_EQ(line.read(0.0f), -previous);
    EXPECT_EQ(line.read(0.0f), previous);
}

// A reset line must read exactly like a line that was never written, in every mode and at every
// delay, while new samples cover the old ones: stale samples (here huge and NaN) never leak.
TEST(DelayLineReset, ReadsExactlyLikeAFreshLine)
{
    for (int mode = 1; mode <= 5; ++mode)
    {
        CDelayLine used;
        CDelayLine fresh;
        ASSERT_EQ(used.init(48000.0f, 2.0f), 0);
        ASSERT_EQ(fresh.init(48000.0f, 2.0f), 0);
        used.setInterpolation(mode);
        fresh.setInterpolation(mode);
        for (int n = 0; n < 500; ++n) used.write(n % 3 == 0 ? std::nan("") : 1e30 * n);
        used.read(0.7f); // leaves a non-finite all-pass state in mode 2
        used.reset();
        fresh.reset(); // the same step of the shared seed map as `used`
        for (int n = 0; n < 2 * used.length() + 7; ++n)
        {
            const double x = std::sin(0.01 * n);
            used.write(x);
            fresh.write(x);
            for (float ms : {0.0f, 0.013f, 0.5f, 1.1f, 1.99f, 2.5f})
            {
                const double a = used.read(ms);
                const double b = fresh.read(ms);
                ASSERT_EQ(a, b) << "mode " << mode << " sample " << n << " delay " << ms;
            }
        }
        EXPECT_EQ(used.filled(), used.heldLength());
    }
}
} // namespace

// A tap worked out once reads exactly what the quadratic read gives at the same delay, sample
// after sample while the line fills after a reset and its index wraps: fractional, whole and
// zero delays, one past the end of the line, and delays that are not usable.
TEST(DelayLineTap, ReadsExactlyLikeTheQuadraticRead)
{
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 5.0f), 0);
    line.allocate();
    ASSERT_TRUE(line.quadraticReads());
    const float delays[] = {0.0f, 0.013f, 1.0f, 2.3456f, 4.99f, 50.0f, -1.0f, NAN};
    CDelayLine::QuadraticTap taps[std::size(delays)];
    for (size_t k = 0; k < std::size(delays); ++k) taps[k] = line.quadraticTap(delays[k]);
    for (int32_t n = 0; n < 3 * line.length(); ++n)
    {
        if (n == line.length() / 2) line.reset();
        for (size_t k = 0; k < std::size(delays); ++k)
            ASSERT_EQ(line.readTap(taps[k]), line.read(delays[k]))
                << "delay " << delays[k] << " sample " << n;
        line.write(std::sin(0.1 * n) + 0.001 * n);
    }
    // Any other mode reads through read() alone.
    line.setInterpolation(1);
    EXPECT_FALSE(line.quadraticReads());
}

// Two taps worked out side by side, one per lane, are each exactly the single tap at that
// delay, and read the same: across the usable range, at its ends and beyond, negative and NaN.
TEST(DelayLineTap, PairOfTapsIsTwoSingleTaps)
{
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 5.0f), 0);
    line.allocate();
    for (int32_t n = 0; n < 2 * line.length(); ++n) line.write(std::sin(0.1 * n) + 0.001 * n);
    const float delays[] = {0.0f, 0.013f, 1.0f, 2.3456f, 4.99f, 50.0f, -1.0f, NAN, 3.21f};
    const double* recent = line.recentRun(50.0f, 1);
    ASSERT_NE(recent, nullptr);
    for (size_t k = 0; k + 1 < std::size(delays); ++k)
    {
        const CDelayLine::QuadraticTapPair pair =
            line.quadraticTaps(CDelayLine::MsLanes{delays[k], delays[k + 1]});
        const double* x[2];
        for (int lane = 0; lane < 2; ++lane)
        {
            const CDelayLine::QuadraticTap t = line.quadraticTap(delays[k + lane]);
            EXPECT_EQ(pair.whole[lane], t.whole) << delays[k + lane];
            EXPECT_EQ(pair.w0[lane], t.w0) << delays[k + lane];
            EXPECT_EQ(pair.w1[lane], t.w1) << delays[k + lane];
            EXPECT_EQ(pair.w2[lane], t.w2) << delays[k + lane];
            x[lane] = recent - t.whole;
        }
        const CDelayLine::Lanes read = pair.weigh(x[0], x[1]);
        EXPECT_EQ(read[0], line.read(delays[k])) << delays[k];
        EXPECT_EQ(read[1], line.read(delays[k + 1])) << delays[k + 1];
    }
}

// A tap's straight stretch for a block reads what readTap reads, sample after sample with a
// write between reads, across the refill after a reset and the wrap of the index; it is given
// for most blocks, and refused where a read would clamp, wrap or reach before the reset.
TEST(DelayLineTap, StretchReadsLikeTheTap)
{
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 50.0f), 0);
    line.allocate();
    const float delays[] = {0.0f, 0.013f, 1.0f, 23.456f, 49.9f};
    const int32_t lengths[] = {44, 7, 1, 128};
    int32_t given = 0, blocks = 0, mismatches = 0;
    int32_t n = 0;
    for (int32_t b = 0; n < 3 * line.length(); ++b)
    {
        if (b == 150) line.reset();
        const int32_t count = lengths[b % 4];
        const double* runs[std::size(delays)];
        CDelayLine::QuadraticTap taps[std::size(delays)];
        for (size_t k = 0; k < std::size(delays); ++k)
        {
            taps[k] = line.quadraticTap(delays[k]);
            runs[k] = line.tapRun(taps[k], count);
            given += runs[k] != nullptr;
            ++blocks;
        }
        for (int32_t i = 0; i < count; ++i, ++n)
        {
            for (size_t k = 0; k < std::size(delays); ++k)
            {
                if (!runs[k]) continue;
                const CDelayLine::QuadraticTap& t = taps[k];
                const double* x = runs[k] + i;
                mismatches += t.w1 * x[-1] - t.w0 * x[0] - t.w2 * x[-2] != line.readTap(t);
            }
            line.write(std::sin(0.1 * n) + 0.001 * n);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(given, blocks * 8 / 10);
    EXPECT_LT(given, blocks);
}

// A stretch written at once leaves the line as the same samples written one by one: the same
// indices and count of written samples, and the same reads, across the wrap of the indices and
// before the line has filled since a reset.
TEST(DelayLineWrite, StretchWritesLikeSampleBySample)
{
    CDelayLine bySample;
    CDelayLine byStretch;
    for (CDelayLine* l : {&bySample, &byStretch}) ASSERT_EQ(l->init(96000.0f, 1.0f), 0);
    ASSERT_EQ(byStretch.length(), 96);
    // Stretches shorter, as long and longer than the line, some ending right at the wrap.
    const int32_t lengths[] = {1, 5, 90, 96, 200, 3, 44, 193, 7};
    double x[200];
    int32_t n = 0;
    int32_t mismatches = 0;
    for (int32_t b = 0; b < 40; ++b)
    {
        if (b == 17)
            for (CDelayLine* l : {&bySample, &byStretch}) l->reset();
        const int32_t count = lengths[b % std::size(lengths)];
        for (int32_t i = 0; i < count; ++i, ++n)
        {
            x[i] = std::sin(0.37 * n) + 0.001 * n;
            bySample.write(x[i]);
        }
        byStretch.writeBlock(x, count);
        ASSERT_EQ(byStretch.upperIndex(), bySample.upperIndex()) << "stretch " << b;
        ASSERT_EQ(byStretch.lowerIndex(), bySample.lowerIndex()) << "stretch " << b;
        ASSERT_EQ(byStretch.lastWritten(), bySample.lastWritten()) << "stretch " << b;
        ASSERT_EQ(byStretch.filled(), bySample.filled()) << "stretch " << b;
        for (float ms : {0.0f, 0.01f, 0.3f, 0.55f, 0.97f})
            mismatches += byStretch.read(ms) != bySample.read(ms);
    }
    EXPECT_EQ(mismatches, 0);
}

// Reads at a delay that glides from sample to sample, taken from the block's straight stretch,
// give what read() gives; the stretch is refused while the longest delay reaches before the
// reset.
TEST(DelayLineTap, GlidingReadsFromTheStretch)
{
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 50.0f), 0);
    line.allocate();
    int32_t given = 0, blocks = 0, mismatches = 0;
    float delay = 45.0f;
    int32_t n = 0;
    for (int32_t b = 0; n < 3 * line.length(); ++b, ++blocks)
    {
        if (b == 150) line.reset();
        const float target = (b / 40) % 2 ? 2.0f : 45.0f;
        const int32_t count = b % 3 ? 44 : 13;
        const double* recent = line.recentRun(std::max(delay, target), count);
        given += recent != nullptr;
        for (int32_t i = 0; i < count; ++i, ++n)
        {
            delay += (target - delay) * 0.01f;
            if (recent)
            {
                const CDelayLine::QuadraticTap t = line.quadraticTap(delay);
                const double* x = recent + i - t.whole;
                mismatches += t.w1 * x[-1] - t.w0 * x[0] - t.w2 * x[-2] != line.read(delay);
            }
            line.write(std::sin(0.1 * n) + 0.001 * n);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(given, blocks * 7 / 10);
    EXPECT_LT(given, blocks);
}

// A line that writes only its newest samples twice (the stereo delay's) reads every delay as one
// that writes them all twice: in every mode, before and after a reset, across wraps of its ring,
// through stretches written at once, and after rate changes. Its tap stretches read what its taps
// read and are given for most blocks, where the stretch lies in the mirror or above it; a
// gliding read's stretch that would reach below the mirror is refused.
TEST(DelayLineMirror, FewMirroredSamplesReadLikeAllMirrored)
{
    constexpr int32_t kMirror = 132;
    CDelayLine all;
    CDelayLine few;
    ASSERT_EQ(all.init(44100.0f, 50.0f), 0);
    ASSERT_EQ(few.init(44100.0f, 50.0f, kMirror), 0);
    EXPECT_EQ(all.mirrored(), all.heldLength());
    EXPECT_EQ(few.mirrored(), kMirror);
    EXPECT_EQ(few.memoryBytes(), (few.heldLength() + kMirror) * 8);
    const float delays[] = {0.0f, 0.013f, 1.0f, 2.9f, 23.456f, 49.9f, 50.0f};
    const int32_t lengths[] = {44, 7, 1, 128, 64};
    int32_t n = 0;
    int32_t tapsGiven = 0, taps = 0, mismatches = 0;
    double block[128];
    for (int32_t b = 0; n < 12 * few.heldLength(); ++b)
    {
        if (b == 150)
            for (CDelayLine* l : {&all, &few}) l->reset();
        if (b == 300 || b == 450 || b == 600)
        {
            const float rate = b == 300 ? 96000.0f : b == 450 ? 22050.0f : 44100.0f;
            for (CDelayLine* l : {&all, &few}) l->setSampleRate(rate);
            ASSERT_EQ(few.mirrored(), std::min(kMirror, few.heldLength()));
        }
        const int32_t count = lengths[b % std::size(lengths)];
        const int32_t mode = 1 + b % 5;
        for (CDelayLine* l : {&all, &few}) l->setInterpolation(mode);
        CDelayLine::QuadraticTap t[std::size(delays)];
        const double* runs[std::size(delays)];
        for (size_t k = 0; k < std::size(delays); ++k)
        {
            t[k] = few.quadraticTap(delays[k]);
            runs[k] = mode == 3 ? few.tapRun(t[k], count) : nullptr;
            tapsGiven += runs[k] != nullptr;
            taps += mode == 3;
        }
        for (int32_t i = 0; i < count; ++i, ++n)
        {
            for (size_t k = 0; k < std::size(delays); ++k)
            {
                const double expected = all.read(delays[k]);
                mismatches += few.read(delays[k]) != expected;
                if (runs[k]) mismatches += t[k].weigh(runs[k] + i) != expected;
            }
            block[i] = std::sin(0.1 * n) + 0.001 * (n % 1000);
            if (b % 2) all.write(block[i]), few.write(block[i]);
        }
        if (b % 2 == 0)
            for (CDelayLine* l : {&all, &few}) l->writeBlock(block, count);
        ASSERT_EQ(mismatches, 0) << "block " << b;
    }
    EXPECT_GT(tapsGiven, taps * 8 / 10);
    // At the far end of the line, right after the ring's index has wrapped, the stretch of a
    // gliding read from 0 to 49.9 ms lies below the mirror and above it at once.
    for (CDelayLine* l : {&all, &few}) l->setInterpolation(3);
    for (int32_t k = few.lastWritten() - few.mirrored(); k < few.heldLength() + 1; ++k)
        for (CDelayLine* l : {&all, &few}) l->write(0.5);
    EXPECT_LT(few.lastWritten(), few.mirrored() + 10);
    EXPECT_EQ(few.recentRun(49.9f, 44), nullptr);
    EXPECT_NE(all.recentRun(49.9f, 44), nullptr);
}
