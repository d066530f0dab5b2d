#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MixerTestSupport.h"
#include "dsp/voice/CMixerVCA.h"
#include "support/AllocationCounter.h"

namespace
{
using namespace mixer_test;

constexpr ConnectionKey kSignalKey = 1;

// An amplifier with one signal source (per sample unless said otherwise) at full weight.
struct Amplifier
{
    CMixerVCA vca;
    TestSource signal;
    const ModOutput* out = nullptr;

    explicit Amplifier(float value = 1.0f, int32_t rate = kRatePerSample) : signal(value, rate)
    {
        vca.init(kRate, kBlock);
        vca.connect(CMixerVCA::kSignals, signal.get(), kSignalKey, 0, 1);
        vca.setAmount(kSignalKey, CMixerVCA::kSignals, 1.0f);
    }
    void start() { out = startRunning(vca); }
    void modulate(int32_t kind, const TestSource& source, float amount, int32_t range,
                  int32_t combine, ConnectionKey key)
    {
        vca.connect(kind, source.get(), key, range, combine);
        vca.setAmount(key, kind, amount);
    }
};

// Signed rule, one per-sample entry of amount 0.5 on the bank-gain modulation: adding entries
// add a x (2v - 1) from a unipolar source and a x v from a bipolar one; other entries multiply
// by a x v whatever their range.
TEST(MixerVCA, SignedRuleTerms)
{
    struct Case
    {
        int32_t combine;
        int32_t range;
        float value;
        float expected;
    };
    const Case cases[] = {
        {kCombineAdd, kRangeUnipolar, 0.5f, 0.0f},
        {kCombineAdd, kRangeUnipolar, 1.0f, 0.5f},
        {kCombineAdd, kRangeUnipolar, 0.0f, -0.5f},
        {kCombineAdd, kRangeBipolar, 0.4f, 0.2f},
        {kCombineAdd, kRangeDepthMapped, 0.4f, 0.2f},
        {0, kRangeBipolar, 0.4f, 0.2f},
        {0, kRangeUnipolar, 0.4f, 0.2f},
    };
    for (const Case& c : cases)
    {
        TestSource mod(c.value);
        Amplifier amp;
        amp.modulate(CMixerVCA::kBankGainModulation, mod, 0.5f, c.range, c.combine, 2);
        amp.start();
        amp.vca.process();
        EXPECT_FLOAT_EQ(amp.out->data[0], c.expected)
            << c.combine << " " << c.range << " " << c.value;
    }
}

// Per-block entries: the first adding entry replaces the product before it; per-sample entries
// store, then add or multiply.
TEST(MixerVCA, SignedRuleOrder)
{
    struct Entry
    {
        int32_t combine;
        float value;
        int32_t rate;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        float expected;
    };
    const Case cases[] = {
        {"product then sum", {{0, 0.5f, kRatePerBlock}, {kCombineAdd, 0.3f, kRatePerBlock}}, 0.3f},
        {"sum then product", {{kCombineAdd, 0.3f, kRatePerBlock}, {0, 0.5f, kRatePerBlock}}, 0.15f},
        {"product, sum, sum",
         {{0, 0.5f, kRatePerBlock},
          {kCombineAdd, 0.3f, kRatePerBlock},
          {kCombineAdd, 0.2f, kRatePerBlock}},
         0.5f},
        {"per sample: product then sum",
         {{0, 0.5f, kRatePerSample}, {kCombineAdd, 0.3f, kRatePerSample}},
         0.8f},
        {"per sample and per block",
         {{0, 0.5f, kRatePerSample}, {kCombineAdd, 0.3f, kRatePerBlock}},
         0.15f},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<TestSource>> sources;
        Amplifier amp;
        ConnectionKey key = 10;
        for (const Entry& e : c.entries)
        {
            sources.push_back(std::make_unique<TestSource>(e.value, e.rate));
            amp.modulate(CMixerVCA::kBankGainModulation, *sources.back(), 1.0f, kRangeBipolar,
                         e.combine, key++);
        }
        amp.start(); // the activation snaps the per-block glide to its value
        amp.vca.process();
        EXPECT_TRUE(allEqual(amp.out, amp.out->data[0])) << c.name;
        EXPECT_FLOAT_EQ(amp.out->data[0], c.expected) << c.name;
    }
}

// A per-block step reaches the gain at once after snapGain or an activation; without either it
// glides. A request made while no list has a per-block entry waits for one.
TEST(MixerVCA, SnapGainJumpsToTheNewBlockValue)
{
    TestSource mod(0.0f, kRatePerBlock);
    Amplifier amp;
    amp.modulate(CMixerVCA::kBankGainModulation, mod, 1.0f, kRangeBipolar, 0, 2);
    amp.start();
    for (int b = 0; b < 3; ++b) amp.vca.process();
    ASSERT_TRUE(allEqual(amp.out, 0.0f));

    mod.set(1.0f);
    amp.vca.process();
    EXPECT_FLOAT_EQ(amp.out->data[0], amp.vca.coefficients().k2) << "a step glides";
    mod.set(0.0f);
    for (int b = 0; b < 300; ++b) amp.vca.process();
    mod.set(1.0f);
    amp.vca.snapGain();
    amp.vca.process();
    EXPECT_TRUE(allEqual(amp.out, 1.0f));

    TestSource env(0.5f), lfo(0.0f, kRatePerBlock);
    Amplifier waiting;
    waiting.modulate(CMixerVCA::kOutputModulation, env, 1.0f, kRangeBipolar, 0, 3);
    waiting.start(); // the activation's request waits too
    for (int b = 0; b < 3; ++b) waiting.vca.process();
    EXPECT_TRUE(allEqual(waiting.out, 1.5f)) << "stage gain 1 + 0.5";
    lfo.set(0.25f);
    waiting.modulate(CMixerVCA::kBankGainModulation, lfo, 1.0f, kRangeBipolar, 0, 4);
    waiting.vca.process();
    EXPECT_TRUE(allEqual(waiting.out, 0.25f * 1.5f));
}

// The output level glides per sample with the 10 ms coefficient and lands exactly on its target
// once within 1e-4; a per-block output takes the new level at once.
TEST(MixerVCA, OutputLevelGlide)
{
    Amplifier amp;
    amp.start();
    amp.vca.process();
    amp.vca.setGain(0.5f, CMixerVCA::kGainOutputLevel);
    amp.vca.process();
    const double k10 = amp.vca.coefficients().k10;
    for (int j = 0; j < kBlock; ++j)
        EXPECT_NEAR(amp.out->data[j], 0.5 + 0.5 * std::pow(1.0 - k10, j + 1), 1e-6) << j;

    int blocks = 1;
    while (amp.out->data[kBlock - 1] != 0.5f && blocks < 1000)
    {
        amp.vca.process();
        ++blocks;
    }
    // 0.5 (1 - k10)^n falls within 1e-4 after 3757 samples: the 86th block ends inside, the 87th
    // snaps.
    EXPECT_EQ(blocks, 87);
    EXPECT_EQ(amp.vca.outputLevel(), 0.5f);
    EXPECT_TRUE(allEqual(amp.out, 0.5f));

    Amplifier perBlock(0.8f, kRatePerBlock);
    perBlock.start();
    perBlock.vca.process();
    perBlock.vca.setGain(0.5f, CMixerVCA::kGainOutputLevel);
    perBlock.vca.process();
    EXPECT_EQ(perBlock.out->rate, kRatePerBlock);
    EXPECT_FLOAT_EQ(perBlock.out->data[0], 0.4f);
}

// Per-block signal sources alone give one value per block through every stage; mixed with a
// per-sample source their part glides per sample from where it stood.
TEST(MixerVCA, PerBlockSignals)
{
    Amplifier amp(0.5f, kRatePerBlock);
    TestSource gainMod(0.5f, kRatePerBlock), stageMod(0.25f);
    amp.modulate(CMixerVCA::kBankGainModulation, gainMod, 1.0f, kRangeBipolar, 0, 2);
    amp.modulate(CMixerVCA::kOutputModulation, stageMod, 1.0f, kRangeBipolar, kCombineAdd, 3);
    amp.vca.setGain(0.5f, CMixerVCA::kGainOutputStage);
    amp.start();
    amp.vca.process();
    EXPECT_EQ(amp.out->rate, kRatePerBlock);
    EXPECT_FLOAT_EQ(amp.out->data[0], 0.5f * 0.5f * (0.5f + 0.25f));

    TestSource wave(0.0f);
    amp.vca.connect(CMixerVCA::kSignals, wave.get(), 4, 0, 1);
    amp.vca.setAmount(4, CMixerVCA::kSignals, 1.0f);
    amp.vca.setVoiceActive(0);
    amp.vca.setVoiceActive(1);
    amp.signal.set(1.0f);
    amp.vca.process();
    EXPECT_EQ(amp.out->rate, kRatePerSample);
    const double kB = amp.vca.coefficients().kB;
    for (int j = 0; j < kBlock; ++j)
    {
        const double part = 1.0 - 0.5 * std::pow(1.0 - kB, j + 1); // from 0.5 toward 1
        EXPECT_NEAR(amp.out->data[j], part * 0.5 * 0.75, 1e-6) << j;
    }
}

// While the signal list is empty the output is silent and the gains stand still.
TEST(MixerVCA, EmptySignalListHoldsTheGains)
{
    CMixerVCA vca;
    vca.init(kRate, kBlock);
    const ModOutput* out = startRunning(vca);
    vca.setGain(0.0f, CMixerVCA::kGainBank);
    for (int b = 0; b < 10; ++b) vca.process();
    EXPECT_TRUE(allEqual(out, 0.0f));

    TestSource one(1.0f);
    vca.connect(CMixerVCA::kSignals, one.get(), 1, 0, 1);
    vca.setAmount(1, CMixerVCA::kSignals, 1.0f);
    vca.process();
    const float kB = vca.coefficients().kB;
    // One step of the weight (0 toward 1) and one of the gain (1 toward 0).
    EXPECT_FLOAT_EQ(out->data[0], kB * (1.0f - kB));
}

TEST(MixerVCA, LatchClearsAndProcessDoesNotAllocate)
{
    Amplifier amp;
    TestSource lfo(0.5f, kRatePerBlock), env(0.25f);
    amp.modulate(CMixerVCA::kBankGainModulation, lfo, 1.0f, kRangeBipolar, kCombineAdd, 2);
    amp.modulate(CMixerVCA::kOutputModulation, env, 1.0f, kRangeBipolar, 0, 3);
    amp.vca.setGain(0.5f, CMixerVCA::kGainOutputLevel);
    amp.start();
    {
        AllocationCounter count;
        for (int b = 0; b < 10; ++b) amp.vca.process();
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_FLOAT_EQ(amp.out->data[0], 0.5f * 1.25f * 0.5f);
    amp.vca.setVoiceActive(0);
    EXPECT_TRUE(allEqual(amp.out, 0.0f));
    amp.vca.release();
    amp.vca.process();
    EXPECT_TRUE(allEqual(amp.out, 0.0f));
}
} // namespace
