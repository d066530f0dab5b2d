/*
 * Tests CFiltreResonant block by block, at 44.1 kHz with 44-sample blocks. The fixture initialises
 * one filter and keeps the output pointer from getSource. run() calls process and appends each
 * block, because process rewrites that buffer every time. Each test feeds a ConstantSource port
 * through connect and setAmount, then switches the voice on; the order of those calls against
 * reset and setVoiceActive decides whether the amount glides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/voice/CFiltreResonant.h"
#include "support/AllocationCounter.h"

namespace
{
// Length of every block in samples, shared by the sources, init and run().
constexpr int kBlock = 44;

// A constant per-sample source.
struct ConstantSource
{
    explicit ConstantSource(float v)
    {
        port.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
        // The buffer is filled once; every process call reads the same block.
        for (int i = 0; i < kBlock; ++i) port.buffer()[i] = v;
    }
    ModOutputPort port;
    const ModOutput* out() const { return &port.output(); }
};

class ResonantFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        filter.init(44100.0f, kBlock, nullptr, nullptr);
        // This getSource counts as one use, so the use-count test needs two releases before
        // isRunning drops to 0.
        output = filter.getSource();
    }
    std::vector<float> run(int blocks)
    {
        std::vector<float> y;
        for (int b = 0; b < blocks; ++b)
        {
            filter.process();
            // Copies the block now, since the next process overwrites output->data.
            y.insert(y.end(), output->data, output->data + kBlock);
        }
        return y;
    }
    CFiltreResonant filter;
    const ModOutput* output = nullptr;
};

TEST_F(ResonantFilterTest, ConstantInputDecaysWithTheDcBlockerPole)
{
    ConstantSource one(1.0f);
    filter.connect(CFiltreResonant::kInputAudio, one.out(), 7, 0, 1);
    filter.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
    filter.setVoiceActive(1); // the latch takes the amount at once
    const std::vector<float> y = run(100);
    // Each sample multiplies the state by this pole, so y[n] is pole^(n+1) for a constant input of
    // 1.
    const double pole = std::pow(10.0, -32.0 / 44100.0);
    EXPECT_NEAR(y[0], pole, 1e-6) << "the first sample already passes the blocker once";
    // The pole 10^(-32/fs) gives a time constant of fs / (32 ln 10) samples: about 13.6 ms.
    const double tau = 44100.0 / (32.0 * std::log(10.0));
    // 44100 / (32 × 2.3026) is about 598.5 samples, which rounds to 599; y[599] is pole^600, close
    // to e^-1.
    const int at = static_cast<int>(std::round(tau));
    EXPECT_NEAR(y[at], std::exp(-1.0), 0.01);
    // After 4400 samples the level is about e^-7.4, well below 1e-3.
    EXPECT_NEAR(y.back(), 0.0f, 1e-3f);
}

// The denormal guard compares the first output sample signed: a block that starts on a negative
// sample of any size counts as a tiny one, a block that starts at 1e-20 or more restarts the
// count, and from the 21st in a row the count holds at 20.
TEST_F(ResonantFilterTest, DenormalGuardCountsBlocksThatStartBelowItsThreshold)
{
    struct Case
    {
        float level;
        int32_t after5;
        int32_t after30;
    };
    // A negative level counts 5 after five blocks and holds at 20 after thirty, even at -1e-30; a
    // level of 0.5 keeps the count at 0.
    for (const Case& c : {Case{-0.5f, 5, 20}, Case{-1e-30f, 5, 20}, Case{0.5f, 0, 0}})
    {
        SCOPED_TRACE(c.level);
        CFiltreResonant f;
        f.init(44100.0f, kBlock, nullptr, nullptr);
        const ModOutput* out = f.getSource();
        ConstantSource source(c.level);
        f.connect(CFiltreResonant::kInputAudio, source.out(), 7, 0, 1);
        f.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
        f.setVoiceActive(1);
        for (int b = 0; b < 30; ++b)
        {
            f.process();
            // ASSERT stops this case at the first block whose sign does not match.
            ASSERT_EQ(out->data[0] < 0.0f, c.level < 0.0f) << b; // the blocker keeps the sign
            if (b == 4)
            {
                EXPECT_EQ(f.denormalCount(), c.after5);
            }
        }
        EXPECT_EQ(f.denormalCount(), c.after30);
        // Each case owns its filter, so it frees it before the next case starts.
        f.free();
    }
}

TEST_F(ResonantFilterTest, AmountGlidesExceptAfterSwitchOnOrReset)
{
    ConstantSource one(1.0f);
    filter.connect(CFiltreResonant::kInputAudio, one.out(), 7, 0, 1);
    filter.setVoiceActive(1);
    // The amount is set after switch-on, so it glides instead of latching.
    filter.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
    const std::vector<float> y = run(1);
    // C(10) per block = 1 - exp(-44 / 441): the first block sums about 0.095 of the source
    // (times the blocker's pole on the first sample).
    const double pole = std::pow(10.0, -32.0 / 44100.0);
    // 1 - exp(-44/441) is about 0.0952 of the source, then times the pole.
    EXPECT_NEAR(y[0], (1.0 - std::exp(-44.0 / 441.0)) * pole, 1e-6);

    filter.setAmount(7, CFiltreResonant::kInputAudio, 0.5f);
    // reset followed by switching the voice off and on latches 0.5 at once, with no glide.
    filter.reset();
    filter.setVoiceActive(0);
    filter.setVoiceActive(1);
    const std::vector<float> z = run(1);
    EXPECT_NEAR(z[0], 0.5 * pole, 1e-6);
}

TEST_F(ResonantFilterTest, ModulationInputsLeaveTheOutputAndEmptyInputIsSilent)
{
    ConstantSource one(1.0f), other(0.7f);
    filter.setVoiceActive(1);
    const std::vector<float> silent = run(2);
    // With no audio input connected, every output sample is exactly zero.
    for (float v : silent) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(filter.hasRun(), 1);

    filter.connect(CFiltreResonant::kInputAudio, one.out(), 7, 0, 1);
    filter.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
    filter.reset();
    CFiltreResonant twin;
    twin.init(44100.0f, kBlock, nullptr, nullptr);
    const ModOutput* twinOut = twin.getSource();
    twin.connect(CFiltreResonant::kInputAudio, one.out(), 7, 0, 1);
    twin.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
    twin.setVoiceActive(1);
    for (int kind : {2, 3, 4})
    {
        // Kinds 2 to 4 connect with result 0 but must not change the output; the twin without them
        // is the reference.
        EXPECT_EQ(filter.connect(kind, other.out(), 9, 0, 1), 0);
        filter.setAmount(9, kind, 1.0f);
    }
    EXPECT_EQ(filter.connect(5, other.out(), 9, 0, 1), 0) << "an unknown kind stores nothing";
    // The counter counts allocations from here, so only the process calls are measured.
    AllocationCounter count;
    for (int b = 0; b < 5; ++b)
    {
        filter.process();
        twin.process();
        for (int i = 0; i < kBlock; ++i) ASSERT_EQ(output->data[i], twinOut->data[i]);
    }
    EXPECT_EQ(count.allocations(), 0);
}

TEST_F(ResonantFilterTest, UseCountsDriveTheRunningFlagAndVoiceOffClears)
{
    EXPECT_EQ(filter.isRunning(), 1);
    filter.getSource();
    filter.release();
    EXPECT_EQ(filter.isRunning(), 1);
    filter.release();
    EXPECT_EQ(filter.isRunning(), 0);
    // A third release leaves the use count at 0, not negative.
    filter.release();
    EXPECT_EQ(filter.useCount(), 0);

    ConstantSource one(1.0f);
    filter.getSource();
    filter.connect(CFiltreResonant::kInputAudio, one.out(), 7, 0, 1);
    filter.setAmount(7, CFiltreResonant::kInputAudio, 1.0f);
    filter.setVoiceActive(1);
    run(1);
    filter.setVoiceActive(0);
    EXPECT_EQ(output->data[0], 0.0f) << "switching off clears the output";
    run(1);
    EXPECT_EQ(filter.hasRun(), 0);
}
} // namespace
