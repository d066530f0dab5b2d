#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "MixerTestSupport.h"
#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/voice/CMixerVCAMulti.h"
#include "support/AllocationCounter.h"

namespace
{
using namespace mixer_test;

constexpr ConnectionKey kSignalKey = 1;
constexpr ConnectionKey kModKey = 2;

// A line mixer with a constant 1.0 in bank A at full weight, running.
struct LineMixer
{
    CMixerVCADouble mixer;
    TestSource one{1.0f};
    const ModOutput* out = nullptr;

    LineMixer()
    {
        mixer.init(kRate, kBlock);
        mixer.connect(CMixerVCADouble::kSignalsA, one.get(), kSignalKey, kRangeBipolar, 1);
        mixer.setAmount(kSignalKey, CMixerVCADouble::kSignalsA, 1.0f);
    }
    void start() { out = startRunning(mixer); }
    void modulate(int32_t kind, const TestSource& source, float amount, int32_t range,
                  ConnectionKey key = kModKey)
    {
        mixer.connect(kind, source.get(), key, range, 0);
        mixer.setAmount(key, kind, amount);
    }
};

TEST(MixerVCADouble, CoefficientsFollowTheSampleRate)
{
    CMixerVCADouble mixer;
    ASSERT_EQ(mixer.init(44100.0f, 44), 0);
    EXPECT_NEAR(mixer.coefficients().k2, 0.0112738f, 1e-7f);
    EXPECT_NEAR(mixer.coefficients().k10, 0.00226500f, 1e-8f);
    EXPECT_NEAR(mixer.coefficients().kB, 0.0949574f, 1e-7f);

    mixer.setSampleRate(48000.0f);
    EXPECT_NEAR(mixer.coefficients().k2, 1.0 - std::exp(-1.0 / 96.0), 1e-7);
    EXPECT_NEAR(mixer.coefficients().kB, 1.0 - std::exp(-44.0 / 480.0), 1e-7);

    // Rates that are not usable leave the coefficients alone.
    const float kB = mixer.coefficients().kB;
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
    {
        mixer.setSampleRate(bad);
        EXPECT_EQ(mixer.coefficients().kB, kB) << bad;
    }
}

// The factor of one entry under the offset-product rule, read through a bank gain of 1 and a
// bank sum of 1, in both mixers that use the rule.
TEST(MixerOffsetProduct, FactorTable)
{
    struct Case
    {
        float amount;
        int32_t range;
        float value;
        float factor;
    };
    const Case cases[] = {
        {0.0f, kRangeUnipolar, 0.3f, 1.0f},  // amount 0 leaves 1
        {1.0f, kRangeUnipolar, 0.3f, 0.3f},  // amount 1 gives the value
        {-1.0f, kRangeUnipolar, 0.3f, 0.7f}, // amount -1 gives 1 - value
        {1.0f, kRangeBipolar, 0.0f, 0.5f},   // a bipolar source at 0 maps to 0.5
        {1.0f, kRangeBipolar, -1.0f, 0.0f},    {0.5f, kRangeUnipolar, 0.2f, 0.6f}, // 1 - a + a u
        {-0.5f, kRangeBipolar, 0.6f, 0.6f},    // 1 + a u, u = 0.8
        {1.0f, kRangeDepthMapped, 0.0f, 0.5f}, // range flag 2 counts as bipolar
    };
    for (const Case& c : cases)
    {
        TestSource mod(c.value);
        LineMixer line;
        line.modulate(CMixerVCADouble::kBankGainModulationA, mod, c.amount, c.range);
        line.start();
        line.mixer.process();
        EXPECT_FLOAT_EQ(line.out->data[0], c.factor) << "double " << c.amount << " " << c.value;
        EXPECT_TRUE(allEqual(line.out, line.out->data[0]));

        CMixerVCAMulti multi;
        multi.init(kRate, kBlock);
        TestSource one(1.0f);
        multi.connect(CMixerVCAMulti::kSignalsA, one.get(), kSignalKey, 0, 1);
        multi.setAmount(kSignalKey, CMixerVCAMulti::kSignalsA, 1.0f);
        multi.connect(CMixerVCAMulti::kBankGainModulationA, mod.get(), kModKey, c.range, 0);
        multi.setAmount(kModKey, CMixerVCAMulti::kBankGainModulationA, c.amount);
        const ModOutput* out = startRunning(multi);
        multi.process();
        EXPECT_FLOAT_EQ(out->data[kBlock - 1], c.factor) << "multi " << c.amount << " " << c.value;
    }

    // Factors of several entries multiply.
    TestSource half(0.5f);
    LineMixer line;
    line.modulate(CMixerVCADouble::kBankGainModulationA, half, 1.0f, kRangeUnipolar, 10);
    line.modulate(CMixerVCADouble::kBankGainModulationA, half, -1.0f, kRangeUnipolar, 11);
    line.start();
    line.mixer.process();
    EXPECT_FLOAT_EQ(line.out->data[0], 0.25f);
}

// A per-block source that steps from 0 to 1 reaches the bank gain through a 2 ms glide that
// advances sample by sample: M[j] = 1 - (1 - k2)^(j + 1).
TEST(MixerVCADouble, PerBlockModulationGlidesPerSample)
{
    TestSource mod(0.0f, kRatePerBlock);
    LineMixer line;
    line.modulate(CMixerVCADouble::kBankGainModulationA, mod, 1.0f, kRangeUnipolar);
    line.start();
    for (int b = 0; b < 200; ++b) line.mixer.process(); // the state settles at exactly 0
    EXPECT_EQ(line.out->data[kBlock - 1], 0.0f);

    mod.set(1.0f);
    line.mixer.process();
    const double k2 = line.mixer.coefficients().k2;
    EXPECT_FLOAT_EQ(line.out->data[0], static_cast<float>(k2));
    for (int j = 0; j < kBlock; ++j)
        EXPECT_NEAR(line.out->data[j], 1.0 - std::pow(1.0 - k2, j + 1), 1e-6) << j;

    // A per-sample source acts at once.
    TestSource direct(0.0f);
    LineMixer now;
    now.modulate(CMixerVCADouble::kBankGainModulationA, direct, 1.0f, kRangeUnipolar);
    now.start();
    now.mixer.process();
    direct.set(1.0f);
    now.mixer.process();
    EXPECT_TRUE(allEqual(now.out, 1.0f));
}

// A signal weight changed while the mixer runs moves by kB of the remaining distance once per
// block and lands exactly on the amount once it is within 1e-4; after activation it is there at
// once.
TEST(MixerVCADouble, SignalWeightGlidesPerBlockAndLands)
{
    CMixerVCADouble mixer;
    mixer.init(kRate, kBlock);
    TestSource one(1.0f);
    mixer.connect(CMixerVCADouble::kSignalsA, one.get(), kSignalKey, 0, 1);
    const ModOutput* out = startRunning(mixer);
    mixer.setAmount(kSignalKey, CMixerVCADouble::kSignalsA, 1.0f);

    const double kB = mixer.coefficients().kB;
    // The first block whose starting distance (1 - kB)^(k-1) is within 1e-4 snaps.
    const int landing = static_cast<int>(std::ceil(std::log(1e-4) / std::log(1.0 - kB))) + 1;
    EXPECT_EQ(landing, 94);
    for (int k = 1; k <= landing; ++k)
    {
        mixer.process();
        EXPECT_TRUE(allEqual(out, out->data[0])) << "one weight for the whole block";
        if (k < landing)
        {
            EXPECT_NEAR(out->data[0], 1.0 - std::pow(1.0 - kB, k), 1e-5) << k;
            EXPECT_NE(out->data[0], 1.0f) << k;
        }
        else
        {
            EXPECT_EQ(out->data[0], 1.0f);
        }
    }

    mixer.setAmount(kSignalKey, CMixerVCADouble::kSignalsA, 0.25f);
    mixer.setVoiceActive(0);
    mixer.setVoiceActive(1);
    mixer.process();
    EXPECT_TRUE(allEqual(out, 0.25f));
}

// Gains: the latch makes them jump to their targets; while running they step once per block, and a
// gain falling to 0 passes no denormal value on its way.
TEST(MixerVCADouble, GainsSnapAtActivationAndStepPerBlock)
{
    LineMixer line;
    line.mixer.setGain(0.5f, 0);
    line.start();
    line.mixer.process();
    EXPECT_TRUE(allEqual(line.out, 0.5f));

    const float kB = line.mixer.coefficients().kB;
    line.mixer.setGain(0.25f, 0);
    line.mixer.process();
    EXPECT_FLOAT_EQ(line.out->data[0], 0.5f - 0.25f * kB);

    line.mixer.setGain(0.0f, 0);
    int blocks = 0;
    while (line.mixer.bankGain(0) != 0.0f && blocks < 5000)
    {
        line.mixer.process();
        const float g = line.mixer.bankGain(0);
        ASSERT_TRUE(g == 0.0f || g >= 1e-37f) << "denormal gain " << g;
        ++blocks;
    }
    EXPECT_EQ(line.mixer.bankGain(0), 0.0f);
    EXPECT_GT(blocks, 500);
    EXPECT_TRUE(allEqual(line.out, 0.0f));
}

// Gain modes of the plain form: the modulation M (a per-sample product, here M = v) combines with
// bank gain g = 0.8.
TEST(MixerVCADouble, GainModesAndClamp)
{
    struct Case
    {
        int32_t firstMode;
        int32_t secondMode; // -1: no second call
        int32_t offsetForm;
        float value;
        float expected;
    };
    const Case cases[] = {
        {0, -1, 0, 0.5f, 1.3f},                           // g + M
        {0, -1, 0, -1.0f, -0.2f}, {1, -1, 0, 0.5f, 1.2f}, // (M + 1) g
        {1, -1, 0, -1.0f, 0.0f},  {2, -1, 0, 0.5f, 1.0f}, // min(1, max(0, g + M))
        {2, -1, 0, -1.0f, 0.0f},  {2, -1, 0, -0.5f, 0.3f},
        {2, 0, 0, 0.5f, 1.0f},  // mode 0 afterwards keeps the clamp
        {2, 1, 0, 0.5f, 1.2f},  // a non-zero mode takes over from the clamp
        {2, -1, 1, 0.5f, 0.6f}, // offset form: g x (v + 1) / 2
    };
    for (const Case& c : cases)
    {
        TestSource mod(c.value);
        LineMixer line;
        line.mixer.setModulationMode(c.firstMode, c.offsetForm);
        if (c.secondMode >= 0) line.mixer.setModulationMode(c.secondMode, c.offsetForm);
        line.mixer.setGain(0.8f, 0);
        line.modulate(CMixerVCADouble::kBankGainModulationA, mod, 1.0f, kRangeBipolar);
        line.start();
        line.mixer.process();
        EXPECT_NEAR(line.out->data[0], c.expected, 1e-6f)
            << c.firstMode << "," << c.secondMode << " form " << c.offsetForm << " v " << c.value;
    }
}

// A bank whose gain stands at zero with a target of zero, under no modulation or one that
// multiplies the gain, passes nothing of its signal: silences says so then and only then, which
// the output shows by not changing with the signal's value.
TEST(MixerVCADouble, SilencesExactlyTheBanksThatPassNothing)
{
    struct Case
    {
        float gainAtStart; // snapped when the mixer starts
        float gainThen;    // the target set before the block
        int32_t mode;
        int32_t offsetForm;
        bool modulated;
        bool silent;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1, 1, false, true},  {0.0f, 0.0f, 1, 1, true, true},  // g M
        {0.0f, 0.0f, 1, 0, true, true},                                    // (M + 1) g
        {0.0f, 0.0f, 0, 0, false, true},  {0.0f, 0.0f, 0, 0, true, false}, // g + M
        {0.0f, 0.0f, 2, 0, true, false},                                   // clamped g + M
        {0.0f, 0.5f, 1, 1, false, false}, // the target leaves zero: heard in this block
        {0.5f, 0.0f, 1, 1, false, false}, // still gliding down
    };
    for (const Case& c : cases)
    {
        bool answers[2] = {};
        std::vector<float> outputs[2];
        for (int32_t run = 0; run < 2; ++run)
        {
            TestSource signal(run == 0 ? 1.0f : -0.5f), other(0.25f), mod(0.5f);
            LineMixer line;
            line.mixer.connect(CMixerVCADouble::kSignalsB, other.get(), 3, kRangeBipolar, 1);
            line.mixer.setAmount(3, CMixerVCADouble::kSignalsB, 1.0f);
            line.mixer.connect(CMixerVCADouble::kSignalsA, signal.get(), 4, kRangeBipolar, 1);
            line.mixer.setAmount(4, CMixerVCADouble::kSignalsA, 1.0f);
            line.mixer.setModulationMode(c.mode, c.offsetForm);
            line.mixer.setGain(c.gainAtStart, 0);
            if (c.modulated)
                line.modulate(CMixerVCADouble::kBankGainModulationA, mod, 1.0f, kRangeBipolar);
            line.start();
            line.mixer.setGain(c.gainThen, 0);
            answers[run] = line.mixer.silences(0, signal.get());
            EXPECT_FALSE(line.mixer.silences(0, other.get())); // a signal of the other bank
            EXPECT_FALSE(line.mixer.silences(1, signal.get()));
            line.mixer.process();
            outputs[run] = block(line.out);
        }
        const std::string name = std::to_string(c.gainAtStart) + " " + std::to_string(c.gainThen) +
                                 " mode " + std::to_string(c.mode) + " form " +
                                 std::to_string(c.offsetForm) + " mod " +
                                 std::to_string(c.modulated);
        EXPECT_EQ(answers[0], c.silent) << name;
        EXPECT_EQ(answers[1], c.silent) << name;
        EXPECT_EQ(outputs[0] == outputs[1], c.silent) << name;
    }
}

// The output-stage gain and the output level act only while the output modulation has entries.
TEST(MixerVCADouble, OutputStageNeedsOutputModulation)
{
    for (int32_t form : {1, 0})
    {
        TestSource env(0.2f);
        LineMixer line;
        line.mixer.setModulationMode(0, form);
        line.mixer.setGain(0.5f, CMixerVCADouble::kGainOutputStage);
        line.mixer.setGain(0.25f, CMixerVCADouble::kGainOutputLevel);
        line.start();
        line.mixer.process();
        EXPECT_TRUE(allEqual(line.out, 1.0f)) << "no output modulation: gains 6 and 7 unused";

        line.modulate(CMixerVCADouble::kOutputModulation, env, 1.0f, kRangeBipolar);
        line.mixer.process();
        // Offset form: D x u x L with u = (0.2 + 1) / 2; plain form: (D + M) x L.
        const float expected = form == 1 ? 0.5f * 0.6f * 0.25f : (0.5f + 0.2f) * 0.25f;
        EXPECT_FLOAT_EQ(line.out->data[0], expected) << form;
    }
}

TEST(MixerVCADouble, BanksAddAndPerBlockBanksJoinAsOneValue)
{
    CMixerVCADouble mixer;
    mixer.init(kRate, kBlock);
    TestSource a(0.25f), b(0.5f, kRatePerBlock), c(0.125f, kRatePerBlock);
    mixer.connect(CMixerVCADouble::kSignalsA, a.get(), 1, 0, 1);
    mixer.connect(CMixerVCADouble::kSignalsB, b.get(), 2, 0, 1);
    mixer.connect(CMixerVCADouble::kSignalsB, c.get(), 3, 0, 1);
    mixer.setAmount(1, CMixerVCADouble::kSignalsA, 1.0f);
    mixer.setAmount(2, CMixerVCADouble::kSignalsB, 1.0f);
    mixer.setAmount(3, CMixerVCADouble::kSignalsB, 2.0f);
    mixer.setGain(0.5f, 1);
    const ModOutput* out = startRunning(mixer);
    mixer.process();
    EXPECT_EQ(out->rate, kRatePerSample);
    EXPECT_TRUE(allEqual(out, 0.25f + 0.5f * (0.5f + 2.0f * 0.125f)));

    // With per-block sources alone the output is one value per block, through the output stage.
    mixer.disconnect(CMixerVCADouble::kSignalsA, 1);
    TestSource env(0.5f);
    mixer.connect(CMixerVCADouble::kOutputModulation, env.get(), 4, kRangeUnipolar, 0);
    mixer.setAmount(4, CMixerVCADouble::kOutputModulation, 1.0f);
    mixer.process();
    EXPECT_EQ(out->rate, kRatePerBlock);
    EXPECT_FLOAT_EQ(out->data[0], 0.5f * (0.5f + 2.0f * 0.125f) * 0.5f);

    // Empty banks: zeros, and the rate stays as it was.
    mixer.disconnect(CMixerVCADouble::kSignalsB, 2);
    mixer.disconnect(CMixerVCADouble::kSignalsB, 3);
    mixer.process();
    EXPECT_EQ(out->rate, kRatePerBlock);
    EXPECT_TRUE(allEqual(out, 0.0f));
}

// The latch and the line switch silence the output at once; a mixer whose last user has left
// clears its buffers in its next block, so that a new user does not read an old block.
TEST(MixerVCADouble, LatchEnableAndReleaseClearTheOutput)
{
    LineMixer line;
    line.start();
    line.mixer.process();
    ASSERT_TRUE(allEqual(line.out, 1.0f));
    line.mixer.setVoiceActive(0);
    EXPECT_TRUE(allEqual(line.out, 0.0f)) << "zeroed at once";
    line.mixer.process();
    EXPECT_TRUE(allEqual(line.out, 0.0f));

    // Switching the line on latches it too: the mixer runs and its weights and gains jump.
    line.mixer.setGain(0.5f, 0);
    line.mixer.setEnabled(1);
    line.mixer.process();
    EXPECT_TRUE(allEqual(line.out, 0.5f));
    line.mixer.setEnabled(0);
    EXPECT_TRUE(allEqual(line.out, 0.0f));
    line.mixer.setVoiceActive(1);
    line.mixer.process();
    EXPECT_TRUE(allEqual(line.out, 0.0f)) << "a switched-off line stays silent";
    line.mixer.setEnabled(1);
    line.mixer.process();
    EXPECT_TRUE(allEqual(line.out, 0.5f));

    LineMixer held;
    held.start();
    held.mixer.process();
    held.mixer.release();
    EXPECT_EQ(held.mixer.isInUse(), 0);
    EXPECT_TRUE(allEqual(held.out, 1.0f)) << "release leaves the buffer alone";
    held.mixer.process();
    EXPECT_TRUE(allEqual(held.out, 0.0f));
    held.mixer.release();
    EXPECT_EQ(held.mixer.isInUse(), 0) << "a surplus release keeps the count at 0";
    held.mixer.getSource();
    held.mixer.process();
    EXPECT_TRUE(allEqual(held.out, 1.0f));

    // A bank whose last entry goes is zeroed with the output.
    held.mixer.disconnect(CMixerVCADouble::kSignalsA, kSignalKey);
    held.mixer.process();
    EXPECT_TRUE(allEqual(held.out, 0.0f));
}

TEST(MixerVCADouble, FaultyInputsDoNotStick)
{
    LineMixer line;
    TestSource mod(0.5f, kRatePerBlock);
    line.modulate(CMixerVCADouble::kBankGainModulationA, mod, 1.0f, kRangeUnipolar);
    line.start();
    for (int b = 0; b < 300; ++b) line.mixer.process(); // the 2 ms glide settles
    const float before = line.out->data[kBlock - 1];

    // Gains that are not numbers are refused; unknown kinds store nothing.
    line.mixer.setGain(std::numeric_limits<float>::quiet_NaN(), 0);
    line.mixer.setGain(std::numeric_limits<float>::infinity(), CMixerVCADouble::kGainOutputLevel);
    line.mixer.setGain(0.1f, 5);
    EXPECT_EQ(line.mixer.connect(5, mod.get(), 9, 0, 0), 0);
    EXPECT_EQ(line.mixer.connect(-1, mod.get(), 9, 0, 0), 0);
    line.mixer.setAmount(9, 5, 1.0f);
    line.mixer.disconnect(5, 9);
    line.mixer.process();
    EXPECT_EQ(line.out->data[kBlock - 1], before);

    // A source that delivers a NaN for one block: the glide recovers once it is a number again.
    mod.set(std::numeric_limits<float>::quiet_NaN());
    line.mixer.process();
    mod.set(0.5f);
    line.mixer.process();
    line.mixer.process();
    for (int j = 0; j < kBlock; ++j) EXPECT_TRUE(std::isfinite(line.out->data[j])) << j;

    // A mixer that was never initialised does nothing and hands out silence.
    CMixerVCADouble idle;
    const ModOutput* out = idle.getSource();
    idle.setVoiceActive(1);
    idle.process();
    EXPECT_EQ(out->data[0], 0.0f);
}

// A bank of one per-sample source is summed and weighted in one pass. It must give what the
// general bank sum gives, within rounding: the same bank with a second, silent entry of amount 0
// added (which adds an exact 0) goes through the general path. Both mixer classes, every weighting
// rule, with and without bank-gain modulation, a weight that glides and sources that move within
// the block.
template <class Mixer>
void expectSingleSourceMatchesGeneralSum(int32_t mode, int32_t offsetForm, bool modulated)
{
    TestSource line, mod, silent(0.0f);
    Mixer single, general;
    const ModOutput* outs[2] = {};
    Mixer* mixers[2] = {&single, &general};
    for (int32_t k = 0; k < 2; ++k)
    {
        Mixer& m = *mixers[k];
        m.init(kRate, kBlock);
        m.setModulationMode(mode, offsetForm);
        m.setGain(0.7f, 0);
        m.connect(Mixer::kSignalsA, line.get(), 1, kRangeBipolar, 1);
        m.setAmount(1, Mixer::kSignalsA, 0.9f);
        if (k == 1) m.connect(Mixer::kSignalsA, silent.get(), 2, kRangeBipolar, 1);
        if (modulated)
        {
            m.connect(Mixer::kBankGainModulationA, mod.get(), 3, kRangeBipolar, 0);
            m.setAmount(3, Mixer::kBankGainModulationA, 0.6f);
        }
        outs[k] = startRunning(m);
        m.setAmount(1, Mixer::kSignalsA, 0.2f); // the weight glides from 0.9 toward 0.2
    }
    for (int b = 0; b < 8; ++b)
    {
        for (int32_t j = 0; j < kBlock; ++j)
        {
            line.buffer[j] = std::sin(0.37f * static_cast<float>(b * kBlock + j));
            mod.buffer[j] = std::cos(0.11f * static_cast<float>(b * kBlock + j));
        }
        single.process();
        general.process();
        for (int32_t j = 0; j < kBlock; ++j)
            ASSERT_NEAR(outs[0]->data[j], outs[1]->data[j], kRoundingBound)
                << "block " << b << " sample " << j;
    }
}

TEST(MixerBanks, SingleSourceMatchesGeneralSum)
{
    struct Case
    {
        int32_t mode, offsetForm;
    };
    const Case cases[] = {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (const Case& c : cases)
        for (bool modulated : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " form " << c.offsetForm
                                            << (modulated ? " modulated" : ""));
            expectSingleSourceMatchesGeneralSum<CMixerVCADouble>(c.mode, c.offsetForm, modulated);
            expectSingleSourceMatchesGeneralSum<CMixerVCAMulti>(c.mode, c.offsetForm, modulated);
        }
}

// Banks of one per-sample source each, their gains unmodulated, go into the output in one pass,
// with an output modulation of one per-sample entry formed inside it. That pass must give what
// the bank buffers and the modulation buffer give, within rounding: the same mixer with a silent
// second entry of amount 0 in every used bank takes the buffered path. Bank A, bank B or both,
// with and without the output stage (unipolar or bipolar, amounts of both signs), in both forms,
// while weights and gains glide and the sources move.
TEST(MixerVCADouble, DirectBanksMatchTheBufferedPath)
{
    struct Case
    {
        bool bankA, bankB, outputStage;
        int32_t offsetForm;
        int32_t stageRange = kRangeUnipolar;
        float stageAmount = 0.8f;
    };
    const Case cases[] = {{true, true, false, 1},
                          {true, true, true, 1},
                          {true, true, true, 0},
                          {true, false, true, 1},
                          {false, true, true, 1},
                          {false, true, false, 0},
                          {true, true, true, 1, kRangeBipolar, 0.8f},
                          {true, true, true, 1, kRangeBipolar, -0.6f},
                          {true, true, true, 1, kRangeUnipolar, -0.6f},
                          {true, true, true, 0, kRangeBipolar, -0.6f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "A " << c.bankA << " B " << c.bankB << " stage "
                                        << c.outputStage << " form " << c.offsetForm << " range "
                                        << c.stageRange << " amount " << c.stageAmount);
        TestSource a, b, envelope, silent(0.0f);
        CMixerVCADouble direct, buffered;
        const ModOutput* outs[2] = {};
        CMixerVCADouble* mixers[2] = {&direct, &buffered};
        for (int32_t k = 0; k < 2; ++k)
        {
            CMixerVCADouble& m = *mixers[k];
            m.init(kRate, kBlock);
            m.setModulationMode(0, c.offsetForm);
            m.setGain(0.7f, 0);
            m.setGain(1.3f, 1);
            m.setGain(0.8f, CMixerVCADouble::kGainOutputLevel);
            m.setGain(0.9f, CMixerVCADouble::kGainOutputStage);
            if (c.bankA) m.connect(CMixerVCADouble::kSignalsA, a.get(), 1, kRangeBipolar, 1);
            if (c.bankB) m.connect(CMixerVCADouble::kSignalsB, b.get(), 2, kRangeBipolar, 1);
            m.setAmount(1, CMixerVCADouble::kSignalsA, 0.9f);
            m.setAmount(2, CMixerVCADouble::kSignalsB, 0.4f);
            if (k == 1 && c.bankA)
                m.connect(CMixerVCADouble::kSignalsA, silent.get(), 3, kRangeBipolar, 1);
            if (k == 1 && c.bankB)
                m.connect(CMixerVCADouble::kSignalsB, silent.get(), 4, kRangeBipolar, 1);
            if (c.outputStage)
            {
                m.connect(CMixerVCADouble::kOutputModulation, envelope.get(), 5, c.stageRange, 0);
                m.setAmount(5, CMixerVCADouble::kOutputModulation, c.stageAmount);
            }
            outs[k] = startRunning(m);
            m.setAmount(1, CMixerVCADouble::kSignalsA, 0.2f);
            m.setAmount(2, CMixerVCADouble::kSignalsB, 1.0f);
            m.setGain(0.3f, 0);
            m.setGain(0.6f, 1);
        }
        for (int block = 0; block < 12; ++block)
        {
            for (int32_t j = 0; j < kBlock; ++j)
            {
                const float t = static_cast<float>(block * kBlock + j);
                a.buffer[j] = std::sin(0.37f * t);
                b.buffer[j] = std::cos(0.23f * t);
                envelope.buffer[j] = 0.5f + 0.5f * std::sin(0.05f * t);
            }
            direct.process();
            buffered.process();
            ASSERT_EQ(outs[0]->rate, outs[1]->rate);
            for (int32_t j = 0; j < kBlock; ++j)
                ASSERT_NEAR(outs[0]->data[j], outs[1]->data[j], kRoundingBound)
                    << "block " << block << " sample " << j;
        }
        EXPECT_NE(outs[0]->data[kBlock - 1], 0.0f);
    }
}

// Once its glides have stopped, a mixer of the usual wiring mixes without stepping them again:
// every change after that (to its gains, weights, lists, mode, switch or a source's rate) shows
// in the output as it does in a mixer that takes the long way, with and without an output
// modulation.
TEST(MixerVCADouble, SettledMixerFollowsEveryChange)
{
    using D = CMixerVCADouble;
    struct Case
    {
        const char* name;
        void (*change)(D& m, TestSource& b, TestSource& gainMod, TestSource& envelope);
    };
    const Case cases[] = {
        {"bank gain", [](D& m, TestSource&, TestSource&, TestSource&) { m.setGain(0.5f, 0); }},
        {"stage gain",
         [](D& m, TestSource&, TestSource&, TestSource&) { m.setGain(0.5f, D::kGainOutputStage); }},
        {"level",
         [](D& m, TestSource&, TestSource&, TestSource&) { m.setGain(2.0f, D::kGainOutputLevel); }},
        {"weight",
         [](D& m, TestSource&, TestSource&, TestSource&) { m.setAmount(2, D::kSignalsB, 0.3f); }},
        {"bank removed",
         [](D& m, TestSource&, TestSource&, TestSource&) { m.disconnect(D::kSignalsA, 1); }},
        {"gain modulated",
         [](D& m, TestSource&, TestSource& g, TestSource&)
         {
             m.connect(D::kBankGainModulationA, g.get(), 6, kRangeUnipolar, 0);
             m.setAmount(6, D::kBankGainModulationA, 0.7f);
         }},
        {"mode", [](D& m, TestSource&, TestSource&, TestSource&) { m.setModulationMode(1, 0); }},
        {"switched",
         [](D& m, TestSource&, TestSource&, TestSource&) { m.setEnabled(0), m.setEnabled(1); }},
        {"source per block",
         [](D&, TestSource& b, TestSource&, TestSource&) { b.out.rate = kRatePerBlock; }},
        {"modulation per block",
         [](D&, TestSource&, TestSource&, TestSource& e) { e.out.rate = kRatePerBlock; }},
        {"modulation amount", [](D& m, TestSource&, TestSource&, TestSource&)
         { m.setAmount(5, D::kOutputModulation, 0.3f); }},
        {"modulation removed", [](D& m, TestSource&, TestSource&, TestSource&)
         { m.disconnect(D::kOutputModulation, 5); }},
    };
    // Every case with the output modulation, then every case without it.
    constexpr int32_t kCases = static_cast<int32_t>(std::size(cases));
    for (int32_t run = 0; run < 2 * kCases; ++run)
    {
        const Case& c = cases[run % kCases];
        const bool staged = run < kCases;
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(staged ? "output modulation" : "no output modulation");
        TestSource a, b, envelope, gainMod(0.25f), silent(0.0f), bLong, envelopeLong;
        CMixerVCADouble settled, longWay;
        const ModOutput* outs[2] = {};
        CMixerVCADouble* mixers[2] = {&settled, &longWay};
        for (int32_t k = 0; k < 2; ++k)
        {
            CMixerVCADouble& m = *mixers[k];
            m.init(kRate, kBlock);
            m.connect(D::kSignalsA, a.get(), 1, kRangeBipolar, 1);
            m.connect(D::kSignalsB, (k == 0 ? b : bLong).get(), 2, kRangeBipolar, 1);
            if (staged)
            {
                m.connect(D::kOutputModulation, (k == 0 ? envelope : envelopeLong).get(), 5,
                          kRangeUnipolar, 0);
                m.setAmount(5, D::kOutputModulation, 0.8f);
            }
            m.setAmount(1, D::kSignalsA, 0.9f);
            m.setAmount(2, D::kSignalsB, 0.4f);
            // A silent second entry keeps this one off the usual wiring's path.
            if (k == 1) m.connect(D::kSignalsA, silent.get(), 3, kRangeBipolar, 1);
            outs[k] = startRunning(m);
            m.setGain(0.3f, 0);
            m.setAmount(2, D::kSignalsB, 1.0f);
        }
        for (int block = 0; block < 400; ++block)
        {
            if (block == 300)
            {
                c.change(settled, b, gainMod, envelope);
                c.change(longWay, bLong, gainMod, envelopeLong);
            }
            for (int32_t j = 0; j < kBlock; ++j)
            {
                const float t = static_cast<float>(block * kBlock + j);
                a.buffer[j] = std::sin(0.37f * t);
                b.buffer[j] = bLong.buffer[j] = std::cos(0.23f * t);
                envelope.buffer[j] = envelopeLong.buffer[j] = 0.5f + 0.5f * std::sin(0.05f * t);
            }
            settled.process();
            longWay.process();
            ASSERT_EQ(outs[0]->rate, outs[1]->rate) << "block " << block;
            for (int32_t j = 0; j < kBlock; ++j)
                ASSERT_NEAR(outs[0]->data[j], outs[1]->data[j], kRoundingBound)
                    << "block " << block << " sample " << j;
        }
    }
}

TEST(MixerVCADouble, ProcessDoesNotAllocate)
{
    TestSource env(0.5f), lfo(0.25f, kRatePerBlock), noise(0.1f);
    LineMixer line;
    line.modulate(CMixerVCADouble::kBankGainModulationA, lfo, 0.5f, kRangeBipolar, 5);
    line.modulate(CMixerVCADouble::kOutputModulation, env, 1.0f, kRangeUnipolar, 6);
    line.mixer.connect(CMixerVCADouble::kSignalsB, noise.get(), 7, 0, 1);
    line.mixer.connect(CMixerVCADouble::kSignalsB, lfo.get(), 8, 0, 1);
    line.start();
    AllocationCounter count;
    for (int b = 0; b < 10; ++b) line.mixer.process();
    line.mixer.setVoiceActive(0);
    line.mixer.process();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace

namespace
{
// A bank whose gain stands at zero passes nothing, so the one-pass mixes do not read it: a fault
// in its source (NaN) stays out of the output, which carries the other banks alone.
TEST(MixerBanks, BankAtZeroGainIsNotRead)
{
    TestSource line(0.5f), faulty(std::numeric_limits<float>::quiet_NaN());

    CMixerVCADouble two;
    two.init(kRate, kBlock);
    two.connect(CMixerVCADouble::kSignalsA, line.get(), 1, kRangeBipolar, 1);
    two.connect(CMixerVCADouble::kSignalsB, faulty.get(), 2, kRangeBipolar, 1);
    two.setAmount(1, CMixerVCADouble::kSignalsA, 1.0f);
    two.setAmount(2, CMixerVCADouble::kSignalsB, 1.0f);
    two.setGain(0.0f, 1);
    const ModOutput* twoOut = startRunning(two);
    two.process();
    EXPECT_TRUE(allEqual(twoOut, 0.5f)) << twoOut->data[0];

    CMixerVCAMulti three;
    three.init(kRate, kBlock);
    for (int32_t i = 0; i < 3; ++i)
    {
        three.connect(CMixerVCAMulti::kSignalsA + i, i == 1 ? line.get() : faulty.get(), 1 + i,
                      kRangeBipolar, 1);
        three.setAmount(1 + i, CMixerVCAMulti::kSignalsA + i, 1.0f);
        if (i != 1) three.setGain(0.0f, i);
    }
    const ModOutput* threeOut = startRunning(three);
    three.process();
    EXPECT_TRUE(allEqual(threeOut, 0.5f)) << threeOut->data[0];
}

// The one-pass mixes run eight samples at a time where the machine allows, then four, then one:
// every sample of every block length comes out, the last ones included. Powers of two keep each
// product exact, so the output equals the formula to the bit. Both mixers, with and without a
// per-sample output stage.
TEST(MixerBanks, OnePassWritesEverySampleOfAnyBlockLength)
{
    for (const int32_t length : {1, 3, 4, 7, 8, 12, 13, 44, 45, kMaxBlockLength})
        for (const bool stage : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "length " << length << " stage " << stage);
            TestSource lines[3], envelope;
            for (int32_t j = 0; j < kMaxBlockLength; ++j)
            {
                for (int32_t i = 0; i < 3; ++i)
                    lines[i].buffer[j] = static_cast<float>((j + 1) * (i + 1)) * (i == 1 ? -1 : 1);
                envelope.buffer[j] = j % 2 == 0 ? 0.5f : 0.25f;
            }
            auto expected = [&](int32_t banks, int32_t j)
            {
                float x = 0.0f;
                for (int32_t i = 0; i < banks; ++i) x += lines[i].buffer[j] * 0.5f * 0.25f;
                return stage ? x * envelope.buffer[j] : x;
            };

            CMixerVCADouble two;
            CMixerVCAMulti three;
            ASSERT_EQ(two.init(kRate, length), 0);
            ASSERT_EQ(three.init(kRate, length), 0);
            for (int32_t i = 0; i < 3; ++i)
            {
                three.connect(CMixerVCAMulti::kSignalsA + i, lines[i].get(), 1 + i, kRangeBipolar,
                              1);
                three.setAmount(1 + i, CMixerVCAMulti::kSignalsA + i, 0.5f);
                three.setGain(0.25f, i);
                if (i == 2) continue;
                two.connect(CMixerVCADouble::kSignalsA + i, lines[i].get(), 1 + i, kRangeBipolar,
                            1);
                two.setAmount(1 + i, CMixerVCADouble::kSignalsA + i, 0.5f);
                two.setGain(0.25f, i);
            }
            if (stage)
            {
                two.connect(CMixerVCADouble::kOutputModulation, envelope.get(), 9, kRangeUnipolar,
                            0);
                two.setAmount(9, CMixerVCADouble::kOutputModulation, 1.0f);
                three.connect(CMixerVCAMulti::kOutputModulation, envelope.get(), 9, kRangeUnipolar,
                              0);
                three.setAmount(9, CMixerVCAMulti::kOutputModulation, 1.0f);
            }
            const ModOutput* twoOut = startRunning(two);
            const ModOutput* threeOut = startRunning(three);
            // The second and third blocks take the settled line mixer's shortcut.
            for (int32_t b = 0; b < 3; ++b)
            {
                two.process();
                three.process();
                for (int32_t j = 0; j < length; ++j)
                {
                    ASSERT_EQ(twoOut->data[j], expected(2, j)) << "block " << b << " sample " << j;
                    ASSERT_EQ(threeOut->data[j], expected(3, j))
                        << "block " << b << " sample " << j;
                }
            }
        }
}
} // namespace
