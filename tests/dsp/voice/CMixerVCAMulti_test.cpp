#include <gtest/gtest.h>

#include <cmath>

#include "MixerTestSupport.h"
#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/voice/CMixerVCAMulti.h"
#include "support/AllocationCounter.h"

namespace
{
using namespace mixer_test;

// An output mixer with the three lines at 1.0, 2.0 and 4.0 (so each bank is visible in the sum),
// running at full weights.
struct OutputMixer
{
    CMixerVCAMulti mixer;
    TestSource lines[3] = {TestSource(1.0f), TestSource(2.0f), TestSource(4.0f)};
    const ModOutput* out = nullptr;

    explicit OutputMixer(int32_t banks = 3)
    {
        mixer.init(kRate, kBlock);
        for (int32_t i = 0; i < banks; ++i)
        {
            mixer.connect(CMixerVCAMulti::kSignalsA + i, lines[i].get(), 100 + i, 0, 1);
            mixer.setAmount(100 + i, CMixerVCAMulti::kSignalsA + i, 1.0f);
        }
    }
    void start() { out = startRunning(mixer); }
    void modulate(int32_t kind, const TestSource& source, float amount, int32_t range,
                  ConnectionKey key)
    {
        mixer.connect(kind, source.get(), key, range, 0);
        mixer.setAmount(key, kind, amount);
    }
};

// Plain form: gain modes 0 and 1 combine the list as a product, 2 and above as a sum; the bank
// gain is g + M (mode 0), (M + 1) g (mode 1) or max(0, M + 1) g (mode 2 and above). Bank A alone,
// g = 0.8, two per-sample entries of amount 1 with the values given.
TEST(MixerVCAMulti, GainModesPickRuleAndWeighting)
{
    struct Case
    {
        int32_t mode;
        float v1, v2;
        float expected;
    };
    const Case cases[] = {
        {0, 0.5f, 0.5f, 0.8f + 0.25f},  // product 0.25, g + M
        {1, 0.5f, 0.5f, 1.25f * 0.8f},  // product 0.25, (M + 1) g
        {1, -1.0f, 2.0f, -1.0f * 0.8f}, // product -2: (M + 1) g may go negative
        {2, 0.5f, 0.5f, 2.0f * 0.8f},   // sum 1.0, max(0, M + 1) g
        {5, 0.5f, 0.5f, 2.0f * 0.8f},    {5, -1.0f, -0.5f, 0.0f}, // sum -1.5: never below 0
        {5, -0.25f, 0.0f, 0.75f * 0.8f},
    };
    for (const Case& c : cases)
    {
        TestSource m1(c.v1), m2(c.v2);
        OutputMixer om(1);
        om.mixer.setModulationMode(c.mode, 0);
        om.mixer.setGain(0.8f, 0);
        om.modulate(CMixerVCAMulti::kBankGainModulationA, m1, 1.0f, kRangeBipolar, 1);
        om.modulate(CMixerVCAMulti::kBankGainModulationA, m2, 1.0f, kRangeBipolar, 2);
        om.start();
        om.mixer.process();
        EXPECT_NEAR(om.out->data[0], c.expected, 1e-6f) << c.mode << " " << c.v1 << " " << c.v2;
    }
}

// Sum rule entries: a unipolar source at 0.5 adds 0, at 1 the amount, at 0 minus the amount; a
// bipolar one adds amount x value. Gain mode 2, bank gain 1, amount 0.5.
TEST(MixerVCAMulti, SumRuleTerms)
{
    struct Case
    {
        int32_t range;
        float value;
        float term;
    };
    const Case cases[] = {
        {kRangeUnipolar, 0.5f, 0.0f}, {kRangeUnipolar, 1.0f, 0.5f},  {kRangeUnipolar, 0.0f, -0.5f},
        {kRangeBipolar, 0.4f, 0.2f},  {kRangeBipolar, -0.4f, -0.2f},
    };
    for (const Case& c : cases)
    {
        TestSource mod(c.value);
        OutputMixer om(1);
        om.mixer.setModulationMode(2, 0);
        om.modulate(CMixerVCAMulti::kBankGainModulationA, mod, 0.5f, c.range, 1);
        om.start();
        om.mixer.process();
        EXPECT_FLOAT_EQ(om.out->data[0], 1.0f + c.term) << c.range << " " << c.value;
    }

    // A per-block term is added to the per-sample ones as it glides (from 0, where the sum rule
    // leaves an empty list).
    TestSource wave(0.25f), lfo(0.5f, kRatePerBlock);
    OutputMixer om(1);
    om.mixer.setModulationMode(2, 0);
    om.modulate(CMixerVCAMulti::kBankGainModulationA, wave, 1.0f, kRangeBipolar, 1);
    om.modulate(CMixerVCAMulti::kBankGainModulationA, lfo, 1.0f, kRangeBipolar, 2);
    om.start();
    om.mixer.process();
    const double k2 = om.mixer.coefficients().k2;
    for (int j = 0; j < kBlock; ++j)
        EXPECT_NEAR(om.out->data[j], 1.25 + 0.5 * (1.0 - std::pow(1.0 - k2, j + 1)), 1e-6) << j;
}

// An empty list leaves its glide state at 0 in the output mixer's offset form but at 1 in the
// line mixer's: a per-block entry that then appears glides from there.
TEST(MixerVCAMulti, EmptyListRestsAtZeroUnlikeTheLineMixer)
{
    TestSource mod(0.5f, kRatePerBlock);
    OutputMixer om(1);
    om.start();
    om.mixer.process();
    om.modulate(CMixerVCAMulti::kBankGainModulationA, mod, 1.0f, kRangeUnipolar, 1);
    om.mixer.process();
    const float k2 = om.mixer.coefficients().k2;
    EXPECT_FLOAT_EQ(om.out->data[0], 0.5f * k2);

    CMixerVCADouble line;
    line.init(kRate, kBlock);
    TestSource one(1.0f);
    line.connect(CMixerVCADouble::kSignalsA, one.get(), 100, 0, 1);
    line.setAmount(100, CMixerVCADouble::kSignalsA, 1.0f);
    const ModOutput* out = startRunning(line);
    line.process();
    line.connect(CMixerVCADouble::kBankGainModulationA, mod.get(), 1, kRangeUnipolar, 0);
    line.setAmount(1, CMixerVCADouble::kBankGainModulationA, 1.0f);
    line.process();
    EXPECT_FLOAT_EQ(out->data[0], 1.0f + (0.5f - 1.0f) * k2);
}

TEST(MixerVCAMulti, BanksSumUnderLineLevelsAndOutputStage)
{
    OutputMixer om;
    om.mixer.setGain(0.5f, 0);
    om.mixer.setGain(0.25f, 1);
    om.mixer.setGain(0.125f, 2);
    om.mixer.setGain(0.5f, CMixerVCAMulti::kGainOutputStage);
    om.mixer.setGain(0.5f, CMixerVCAMulti::kGainOutputLevel);
    om.start();
    om.mixer.process();
    EXPECT_TRUE(allEqual(om.out, 0.5f + 0.5f + 0.5f)) << "no output modulation: no stage";

    TestSource key(0.6f, kRatePerSample, 0);
    om.modulate(CMixerVCAMulti::kOutputModulation, key, 1.0f, kRangeUnipolar, 7);
    om.mixer.process();
    EXPECT_FLOAT_EQ(om.out->data[0], 1.5f * 0.6f * 0.5f * 0.5f) << "offset form: M x D x L";
    om.mixer.setModulationMode(0, 0);
    om.mixer.process();
    EXPECT_FLOAT_EQ(om.out->data[0], 1.5f * (0.6f + 0.5f) * 0.5f) << "plain form: (M + D) x L";

    // A bank that empties drops out of the sum; with none left the output is silent.
    om.mixer.disconnect(CMixerVCAMulti::kSignalsB, 101);
    om.mixer.process();
    EXPECT_FLOAT_EQ(om.out->data[0], 1.0f * (0.6f + 0.5f) * 0.5f);
    om.mixer.disconnect(CMixerVCAMulti::kSignalsA, 100);
    om.mixer.disconnect(CMixerVCAMulti::kSignalsC, 102);
    om.mixer.process();
    EXPECT_TRUE(allEqual(om.out, 0.0f));
    EXPECT_EQ(om.out->rate, kRatePerSample);
}

// A per-block source in a bank holds its one value over the block; samples past the first of its
// buffer are never read.
TEST(MixerVCAMulti, PerBlockSignalHoldsItsValue)
{
    CMixerVCAMulti mixer;
    mixer.init(kRate, kBlock);
    TestSource level(0.75f, kRatePerBlock), wave(0.25f);
    for (int j = 1; j < kBlock; ++j) level.buffer[j] = 99.0f;
    mixer.connect(CMixerVCAMulti::kSignalsB, level.get(), 1, 0, 1);
    mixer.connect(CMixerVCAMulti::kSignalsB, wave.get(), 2, 0, 1);
    mixer.setAmount(1, CMixerVCAMulti::kSignalsB, 1.0f);
    mixer.setAmount(2, CMixerVCAMulti::kSignalsB, 1.0f);
    const ModOutput* out = startRunning(mixer);
    mixer.process();
    EXPECT_TRUE(allEqual(out, 1.0f));
}

TEST(MixerVCAMulti, LatchAndReleaseClear)
{
    OutputMixer om;
    om.start();
    om.mixer.process();
    ASSERT_TRUE(allEqual(om.out, 7.0f));
    om.mixer.setVoiceActive(0);
    EXPECT_TRUE(allEqual(om.out, 0.0f));

    OutputMixer held;
    held.start();
    held.mixer.process();
    held.mixer.release();
    held.mixer.process();
    EXPECT_TRUE(allEqual(held.out, 0.0f));
    held.mixer.getSource();
    held.mixer.process();
    EXPECT_TRUE(allEqual(held.out, 7.0f));
}

// Three lines of one per-sample source each mix in one pass in the offset form. That pass must
// give what the bank-by-bank path gives: the same mixer with a silent second entry of amount 0 in
// one bank takes that path. With and without the output stage (from a per-sample or a per-block
// source) and bank-gain modulation, while weights and gains glide and the sources move, and after
// the per-block values have held long enough for their glides to settle.
TEST(MixerVCAMulti, OnePassMatchesBankByBank)
{
    struct Case
    {
        bool outputStage;
        bool bankModulation;
        bool perBlockStage;
    };
    for (const Case c :
         {Case{false, false, false}, Case{true, false, false}, Case{true, true, false},
          Case{false, true, false}, Case{true, true, true}, Case{true, false, true}})
    {
        SCOPED_TRACE(testing::Message()
                     << "stage " << c.outputStage << " bank modulation " << c.bankModulation
                     << " per-block stage " << c.perBlockStage);
        TestSource lines[3], level(0.0f, kRatePerBlock), envelope, silent(0.0f);
        TestSource pan(0.6f, kRatePerBlock);
        CMixerVCAMulti onePass, byBank;
        const ModOutput* outs[2] = {};
        CMixerVCAMulti* mixers[2] = {&onePass, &byBank};
        for (int32_t k = 0; k < 2; ++k)
        {
            CMixerVCAMulti& m = *mixers[k];
            m.init(kRate, kBlock);
            for (int32_t i = 0; i < 3; ++i)
            {
                m.connect(CMixerVCAMulti::kSignalsA + i, lines[i].get(), 10 + i, 0, 1);
                m.setAmount(10 + i, CMixerVCAMulti::kSignalsA + i, 0.3f + 0.2f * i);
                m.setGain(0.5f + 0.25f * i, i);
            }
            if (k == 1) m.connect(CMixerVCAMulti::kSignalsC, silent.get(), 20, 0, 1);
            if (c.bankModulation)
            {
                m.connect(CMixerVCAMulti::kBankGainModulationB, level.get(), 21, kRangeBipolar, 0);
                m.setAmount(21, CMixerVCAMulti::kBankGainModulationB, 0.7f);
            }
            if (c.outputStage)
            {
                m.connect(CMixerVCAMulti::kOutputModulation,
                          c.perBlockStage ? pan.get() : envelope.get(), 22, kRangeUnipolar, 0);
                m.setAmount(22, CMixerVCAMulti::kOutputModulation, 0.9f);
                m.setGain(0.8f, CMixerVCAMulti::kGainOutputLevel);
                m.setGain(1.1f, CMixerVCAMulti::kGainOutputStage);
            }
            outs[k] = startRunning(m);
            m.setAmount(11, CMixerVCAMulti::kSignalsB, 1.0f);
            m.setGain(0.2f, 2);
        }
        for (int block = 0; block < 60; ++block)
        {
            for (int32_t j = 0; j < kBlock; ++j)
            {
                const float t = static_cast<float>(block * kBlock + j);
                for (int32_t i = 0; i < 3; ++i)
                    lines[i].buffer[j] = std::sin((0.1f + 0.13f * i) * t);
                envelope.buffer[j] = 0.5f + 0.5f * std::cos(0.03f * t);
            }
            if (block < 8) level.buffer[0] = 0.1f * static_cast<float>(block % 5);
            if (block < 12) pan.buffer[0] = 0.6f - 0.05f * static_cast<float>(block % 3);
            onePass.process();
            byBank.process();
            for (int32_t j = 0; j < kBlock; ++j)
                ASSERT_NEAR(outs[0]->data[j], outs[1]->data[j], kRoundingBound)
                    << "block " << block << " sample " << j;
        }
        EXPECT_NE(outs[0]->data[kBlock - 1], 0.0f);
    }
}

// One block of a mixer and of one that works every list out in every block (an amount set on
// no entry changes nothing but tells it that its lists may have changed): answers the first
// sample where their outputs differ by more than rounding, or -1.
int32_t processBoth(CMixerVCAMulti& held, CMixerVCAMulti& everyBlock, const ModOutput* const* outs)
{
    everyBlock.setAmount(99, CMixerVCAMulti::kOutputModulation, 0.0f);
    held.process();
    everyBlock.process();
    for (int32_t j = 0; j < kBlock; ++j)
        if (!(std::fabs(outs[0]->data[j] - outs[1]->data[j]) <= kRoundingBound)) return j;
    return -1;
}

// A list of per-block sources that has settled is not worked out again while its lists and
// values stay: every change (a value, an amount, the rule, a source's rate, an entry, the rate)
// shows as it does in a mixer that works every list out in every block, however many entries
// the lists hold.
TEST(MixerVCAMulti, HeldListsFollowEveryChange)
{
    using X = CMixerVCAMulti;
    struct Case
    {
        const char* name;
        // Applied at block 30 (phase 0) and block 45 (phase 1).
        void (*change)(X& m, TestSource& level, TestSource& line, int32_t phase);
    };
    const Case cases[] = {
        {"value", [](X&, TestSource& l, TestSource&, int32_t p) { l.set(p == 0 ? 0.3f : 0.6f); }},
        {"amount", [](X& m, TestSource&, TestSource&, int32_t p)
         { m.setAmount(21, X::kBankGainModulationB, p ? 0.7f : 0.2f); }},
        {"rule",
         [](X& m, TestSource&, TestSource&, int32_t p) { m.setModulationMode(p == 0 ? 2 : 0, p); }},
        {"source rate", [](X&, TestSource& l, TestSource&, int32_t p)
         { l.out.rate = p == 0 ? kRatePerSample : kRatePerBlock; }},
        {"entry",
         [](X& m, TestSource&, TestSource&, int32_t p)
         {
             if (p == 0) m.disconnect(X::kOutputModulation, 22);
         }},
        {"line gain",
         [](X& m, TestSource&, TestSource&, int32_t p) { m.setGain(p ? 0.2f : 1.5f, 1); }},
        {"output stage gain", [](X& m, TestSource&, TestSource&, int32_t p)
         { m.setGain(p ? 0.5f : 2.0f, X::kGainOutputStage); }},
        {"line rate", [](X&, TestSource&, TestSource& line, int32_t p)
         { line.out.rate = p == 0 ? kRatePerBlock : kRatePerSample; }},
        {"sample rate", [](X& m, TestSource&, TestSource&, int32_t p)
         { m.setSampleRate(p == 0 ? 96000.0f : kRate); }},
        // More held entries than a settled block keeps beside its flags.
        {"many entries",
         [](X& m, TestSource& l, TestSource&, int32_t p)
         {
             if (p == 0)
                 for (int32_t e = 0; e < 7; ++e)
                 {
                     m.connect(X::kOutputModulation, l.get(), 30 + e, kRangeUnipolar, 0);
                     m.setAmount(30 + e, X::kOutputModulation, 0.1f);
                 }
             else
                 l.set(0.6f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSource lines[3], pan(0.6f, kRatePerBlock);
        TestSource levels[2] = {TestSource(0.4f, kRatePerBlock), TestSource(0.4f, kRatePerBlock)};
        CMixerVCAMulti held, everyBlock;
        const ModOutput* outs[2] = {};
        CMixerVCAMulti* mixers[2] = {&held, &everyBlock};
        for (int32_t k = 0; k < 2; ++k)
        {
            CMixerVCAMulti& m = *mixers[k];
            m.init(kRate, kBlock);
            for (int32_t i = 0; i < 3; ++i)
            {
                m.connect(X::kSignalsA + i, lines[i].get(), 10 + i, 0, 1);
                m.setAmount(10 + i, X::kSignalsA + i, 0.3f + 0.2f * i);
            }
            m.connect(X::kBankGainModulationB, levels[k].get(), 21, kRangeUnipolar, 0);
            m.setAmount(21, X::kBankGainModulationB, 0.7f);
            m.connect(X::kBankGainModulationB, pan.get(), 23, kRangeBipolar, 0);
            m.setAmount(23, X::kBankGainModulationB, 0.5f);
            m.connect(X::kOutputModulation, pan.get(), 22, kRangeUnipolar, 0);
            m.setAmount(22, X::kOutputModulation, 0.9f);
            outs[k] = startRunning(m);
        }
        for (int block = 0; block < 60; ++block)
        {
            for (int32_t j = 0; j < kBlock; ++j)
            {
                const float t = static_cast<float>(block * kBlock + j);
                for (int32_t i = 0; i < 3; ++i)
                    lines[i].buffer[j] = std::sin((0.1f + 0.13f * i) * t);
                for (TestSource& l : levels)
                    if (l.out.rate == kRatePerSample)
                        l.buffer[j] = 0.5f + 0.4f * std::cos(0.03f * t);
            }
            if (block == 30 || block == 45)
                for (int32_t k = 0; k < 2; ++k)
                    c.change(*mixers[k], levels[k], lines[2], block == 45);
            ASSERT_EQ(processBoth(held, everyBlock, outs), -1) << "block " << block;
        }
    }
}

// A held level that jitters from block to block by a step too small to move its glide (a
// slow, shallow tremolo) leaves the mixer settled on the new values; a jump of the level shows at
// once all the same, as in a mixer that works its lists out in every block.
TEST(MixerVCAMulti, JitteringHeldLevelIsFollowedEveryBlock)
{
    TestSource lines[3], level(0.4f, kRatePerBlock);
    CMixerVCAMulti held, everyBlock;
    CMixerVCAMulti* mixers[2] = {&held, &everyBlock};
    const ModOutput* outs[2] = {};
    for (int32_t k = 0; k < 2; ++k)
    {
        CMixerVCAMulti& m = *mixers[k];
        m.init(kRate, kBlock);
        for (int32_t i = 0; i < 3; ++i)
        {
            m.connect(CMixerVCAMulti::kSignalsA + i, lines[i].get(), 10 + i, 0, 1);
            m.setAmount(10 + i, CMixerVCAMulti::kSignalsA + i, 0.5f);
        }
        m.connect(CMixerVCAMulti::kOutputModulation, level.get(), 21, kRangeUnipolar, 0);
        m.setAmount(21, CMixerVCAMulti::kOutputModulation, 0.8f);
        outs[k] = startRunning(m);
    }
    for (int block = 0; block < 256; ++block)
    {
        for (int32_t j = 0; j < kBlock; ++j)
            for (int32_t i = 0; i < 3; ++i)
                lines[i].buffer[j] = std::sin((0.1f + 0.13f * i) * (block * kBlock + j));
        // From block 10 a jitter of one unit in the last place, around a level that jumps
        // every 64 blocks (long enough for its glide to come to rest in between).
        const float base = (block / 64) % 2 == 0 ? 0.4f : 0.7f;
        if (block >= 10) level.set(block % 2 == 0 ? base : std::nextafter(base, 1.0f));
        ASSERT_EQ(processBoth(held, everyBlock, outs), -1) << "block " << block;
    }
}

TEST(MixerVCAMulti, ProcessDoesNotAllocate)
{
    OutputMixer om;
    TestSource lfo(0.3f, kRatePerBlock), key(0.6f);
    om.modulate(CMixerVCAMulti::kBankGainModulationB, lfo, 0.5f, kRangeBipolar, 1);
    om.modulate(CMixerVCAMulti::kOutputModulation, key, 1.0f, kRangeUnipolar, 2);
    om.start();
    AllocationCounter count;
    for (int32_t mode : {0, 1, 2})
    {
        om.mixer.setModulationMode(mode, mode == 0 ? 1 : 0);
        for (int b = 0; b < 5; ++b) om.mixer.process();
    }
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace
