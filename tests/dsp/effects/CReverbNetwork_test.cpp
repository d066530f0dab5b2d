#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/effects/CReverbNetwork.h"

namespace
{
// At 1000 Hz one millisecond is one sample, so delays read directly in samples.
constexpr float kOneSamplePerMs = 1000.0f;

TEST(ReverbTank, AllPassStageIsLossless)
{
    // One stage from 2 to 7 samples with gain 0.5 and a tap at its end: the impulse leaves as the
    // Schroeder all-pass response -g, then (1 - g^2) g^k every 5 samples, whose energy is 1.
    CReverbTank tank;
    ASSERT_EQ(tank.init(kOneSamplePerMs), 0);
    tank.setDisabled(0);
    tank.setCounts(1, 1);
    const double g = 0.5;
    tank.setStage(0, 0, 2.0f, 7.0f, static_cast<float>(g));
    tank.setTap(0, 0, 7.0f, 1.0f);
    tank.setDamping(0.5f, 0.0f); // no feedback
    EXPECT_EQ(tank.stageDelayA(0, 0), 2);
    EXPECT_EQ(tank.stageDelayB(0, 0), 7);

    std::vector<double> y;
    for (int t = 0; t < 400; ++t)
    {
        tank.writeLeft(t == 0 ? 1.0f : 0.0f);
        tank.injectLeft(tank.readFeedbackLeft());
        tank.advanceLeft();
        y.push_back(tank.outputLeft());
    }
    EXPECT_NEAR(y[2], -g, 1e-7);
    EXPECT_NEAR(y[7], 1.0 - g * g, 1e-7);
    EXPECT_NEAR(y[12], (1.0 - g * g) * g, 1e-7);
    EXPECT_NEAR(y[17], (1.0 - g * g) * g * g, 1e-7);
    double energy = 0.0;
    for (double v : y) energy += v * v;
    EXPECT_NEAR(energy, 1.0, 1e-6);
}

TEST(ReverbTank, DampingFilterGainAtZeroHertz)
{
    // The feedback filter has a double pole at a and a 0 Hz gain of b, at most 0.99999.
    for (float b : {0.5f, 0.0f, 2.0f})
    {
        CReverbTank tank;
        tank.init(44100.0f);
        tank.setDisabled(0);
        tank.setDamping(0.8f, b);
        for (int t = 0; t < 44100; ++t)
        {
            tank.injectLeft(1.0);
            tank.advanceLeft();
        }
        EXPECT_NEAR(tank.filterState(0), std::min(b, 0.99999f), 1e-6) << "b " << b;
        EXPECT_EQ(tank.filterState(1), 0.0);
    }
}

TEST(ReverbTank, CountsLimitTapsAndStages)
{
    CReverbTank tank;
    tank.init(kOneSamplePerMs);
    tank.setCounts(2, 1);
    tank.setTap(0, 2, 30.0f, 1.0f); // at the count: ignored
    tank.setStage(0, 1, 3.0f, 9.0f, 0.5f);
    tank.setTap(0, -1, 30.0f, 1.0f);
    EXPECT_EQ(tank.tapDelay(0, 2), 0);
    EXPECT_EQ(tank.stageDelayB(0, 1), 0);
    tank.setCounts(100, 1000);
    EXPECT_EQ(tank.tapCount(), CReverbTank::kMaxTaps);
    EXPECT_EQ(tank.stageCount(), CReverbTank::kMaxStages);
    // Stage delays are limited to the line; tap delays stay inside it as well.
    tank.setStage(0, 0, 1e9f, NAN, 0.5f);
    tank.setTap(0, 0, -5.0f, 1.0f);
    EXPECT_LE(tank.stageDelayA(0, 0), CReverbTank::kMask);
    EXPECT_EQ(tank.stageDelayB(0, 0), 0);
    EXPECT_EQ(tank.tapDelay(0, 0), 0);
    EXPECT_NEAR(tank.longestDelay(), 65536.0f, 1e-3f);
}

// A tank whose lines hold only its longest delay at the rate sounds, bit for bit, like one
// holding all 65536 samples: through rings, a clear, and rate changes down to lower rates (the
// lines shrinking with the samples the delays reach) while its delays move to the new rate.
// (After a change to a higher rate the full lines would replay audio older than any delay read
// at the lower rate; lines sized to the rate hold none, and find silence there.)
TEST(ReverbTank, HoldingItsLongestDelayOnlySoundsLikeTheFullLines)
{
    constexpr float kLongestMs = 305.1f;
    CReverbTank held;
    CReverbTank full;
    ASSERT_EQ(held.init(44100.0f, kLongestMs), 0);
    EXPECT_EQ(held.lineLength(), 32768) << "twice the 16384 that 13456 samples fit";
    EXPECT_EQ(held.memoryBytes(), 2 * 32768 * 8);
    held.setSampleRate(192000.0f);
    EXPECT_EQ(held.lineLength(), 65536) << "305.1 ms at 192 kHz take 58579 samples";
    ASSERT_EQ(full.init(192000.0f), 0);
    EXPECT_EQ(full.lineLength(), 65536);
    for (CReverbTank* t : {&held, &full})
    {
        t->setDisabled(0);
        t->setCounts(3, 6);
        t->setDamping(0.6f, 0.8f);
        const float taps[3] = {36.1f, 137.1f, 192.1f};
        const float stages[6][2] = {{1.0f, 35.1f},  {2.0f, 10.3f},    {11.3f, 33.3f},
                                    {40.0f, 70.1f}, {152.1f, 191.1f}, {153.5f, 304.1f}};
        for (int32_t c = 0; c < 2; ++c)
        {
            for (int32_t i = 0; i < 3; ++i) t->setTap(c, i, taps[i] + c, 0.3f);
            for (int32_t i = 0; i < 6; ++i) t->setStage(c, i, stages[i][0], stages[i][1], 0.5f);
            t->setFeedbackTap(c, kLongestMs - c, 0.0f);
        }
    }
    uint32_t seed = 7;
    int32_t n = 0;
    auto run = [&](int32_t samples, float rate)
    {
        for (int32_t end = n + samples; n < end; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const float x =
                n % 40000 < 9000 ? static_cast<float>(seed >> 8) / 8388608.0f - 1.0f : 0.0f;
            for (CReverbTank* t : {&held, &full})
            {
                t->writeLeft(x);
                t->injectLeft(t->readFeedbackLeft());
                t->advanceLeft();
                t->writeRight(-x);
                t->injectRight(0.5 * t->readFeedbackRight());
                t->advanceRight();
            }
            ASSERT_EQ(held.outputLeft(), full.outputLeft()) << rate << " Hz, sample " << n;
            ASSERT_EQ(held.outputRight(), full.outputRight()) << rate << " Hz, sample " << n;
        }
    };
    run(70000, 192000.0f);
    held.clear();
    full.clear();
    run(20000, 192000.0f);
    for (float rate : {96000.0f, 48000.0f, 44100.0f, 22050.0f})
    {
        held.setSampleRate(rate);
        full.setSampleRate(rate);
        run(50000, rate);
    }
    EXPECT_EQ(held.lineLength(), 16384) << "at 22.05 kHz";
    EXPECT_EQ(full.lineLength(), 65536);
}

TEST(ReverbNetwork, ConfigurationsAndTinyInput)
{
    CReverbNetwork net;
    ASSERT_EQ(net.init(44100.0f), 0);
    EXPECT_EQ(net.type(), 2);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net.tank(t).disabled(), 0);
    EXPECT_EQ(net.tank(2).stageCount(), 8);
    EXPECT_EQ(net.tank(0).tapDelay(1, 1), static_cast<int>(85.1f * 44100.0f / 1000.0f + 0.5f));
    net.setType(3);
    EXPECT_EQ(net.tank(2).disabled(), 1);
    net.setType(7); // unknown: stored, configuration kept
    EXPECT_EQ(net.type(), 7);
    EXPECT_EQ(net.tank(2).disabled(), 1);
    net.setType(1);
    EXPECT_EQ(net.tank(2).disabled(), 0);

    // Input below 1e-15 is written as 0.
    net.setDamping(0.5f, 0.9f);
    for (int n = 0; n < 1000; ++n)
    {
        net.processLeft(9e-16f);
        net.processRight(-9e-16f);
    }
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net.tank(t).peakInLines(), 0.0);
    net.processLeft(2e-15f);
    EXPECT_GT(net.tank(0).peakInLines(), 0.0);
    net.clear();
    for (int t = 0; t < 3; ++t)
    {
        EXPECT_EQ(net.tank(t).peakInLines(), 0.0);
        EXPECT_EQ(net.tank(t).active(), 0);
    }
    // At 44.1 kHz the first tank's longest delay (105.7 ms) fits 8192 samples, the others'
    // (305.1 and 301.5 ms) 16384: the lines hold twice that.
    EXPECT_EQ(net.memoryBytes(), 2 * (16384 + 32768 + 32768) * 8);
}

// Emptying the tanks zeroes only what a read can reach before it is overwritten: afterwards the
// network must sound exactly like a fresh one, also when a higher rate makes its delays longer
// before the stale positions are covered.
TEST(ReverbNetwork, ClearedNetworkSoundsLikeAFreshOne)
{
    for (float laterRate : {44100.0f, 192000.0f})
    {
        CReverbNetwork used;
        CReverbNetwork fresh;
        ASSERT_EQ(used.init(44100.0f), 0);
        ASSERT_EQ(fresh.init(44100.0f), 0);
        // The fresh network runs on silence for as long, so that its feedback gain has glided
        // as far.
        for (int n = 0; n < 70000; ++n)
        {
            used.processLeft(std::sin(0.003f * n));
            used.processRight(std::cos(0.002f * n));
            fresh.processLeft(0.0f);
            fresh.processRight(0.0f);
        }
        used.clear();
        fresh.clear();
        for (int t = 0; t < 3; ++t) EXPECT_EQ(used.tank(t).peakInLines(), 0.0) << "tank " << t;
        used.clear(); // nothing written since: nothing to do
        used.setSampleRate(laterRate);
        fresh.setSampleRate(laterRate);
        for (int n = 0; n < 140000; ++n)
        {
            const float x = n < 20000 ? std::sin(0.005f * n) : 0.0f;
            used.processLeft(x);
            fresh.processLeft(x);
            used.processRight(-x);
            fresh.processRight(-x);
            ASSERT_EQ(used.outputLeft(), fresh.outputLeft()) << laterRate << " sample " << n;
            ASSERT_EQ(used.outputRight(), fresh.outputRight()) << laterRate << " sample " << n;
        }
    }
}
// A block through processBlockLeft/Right gives, bit for bit, what the per-sample calls give:
// over every type, with stretches that wrap around the end of the lines, with block lengths that
// change, and with the damping moving (the feedback gain gliding) between blocks; at a rate
// whose delays allow a whole block as one stretch, and at one where they allow less.
TEST(ReverbNetwork, BlocksMatchSampleBySample)
{
    const int lengths[] = {44, 1, 37, 128, 64};
    for (float rate : {44100.0f, 22050.0f})
        for (int type : {1, 2, 3, 9})
        {
            CReverbNetwork bySample;
            CReverbNetwork byBlock;
            ASSERT_EQ(bySample.init(rate), 0);
            ASSERT_EQ(byBlock.init(rate), 0);
            for (CReverbNetwork* net : {&bySample, &byBlock}) net->setType(type);
            std::vector<float> left(128), right(128), expectLeft(128), expectRight(128);
            int mismatches = 0;
            uint32_t seed = 1;
            int n = 0;
            for (int block = 0; n < 75000; ++block)
            {
                const int count = lengths[block % 5];
                if (block % 300 == 0)
                    for (CReverbNetwork* net : {&bySample, &byBlock})
                        net->setDamping(0.3f + 0.001f * static_cast<float>(block % 400), 0.9f);
                for (int j = 0; j < count; ++j, ++n)
                {
                    seed = seed * 1664525u + 1013904223u;
                    left[j] = n < 60000 ? static_cast<float>(seed >> 8) / 8388608.0f - 1.0f : 0.0f;
                    right[j] = 0.5f * left[j] - 0.25f;
                    bySample.processLeft(left[j]);
                    expectLeft[j] = bySample.outputLeft();
                    bySample.processRight(right[j]);
                    expectRight[j] = bySample.outputRight();
                }
                byBlock.processBlockLeft(left.data(), left.data(), count);
                byBlock.processBlockRight(right.data(), right.data(), count);
                for (int j = 0; j < count; ++j)
                    mismatches += (left[j] != expectLeft[j]) + (right[j] != expectRight[j]);
            }
            EXPECT_EQ(mismatches, 0) << "rate " << rate << " type " << type;
            for (int t = 0; t < 3; ++t)
                EXPECT_EQ(byBlock.tank(t).peakInLines(), bySample.tank(t).peakInLines())
                    << "rate " << rate << " type " << type << " tank " << t;
        }
}
} // namespace
