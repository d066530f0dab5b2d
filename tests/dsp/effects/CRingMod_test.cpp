#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CRingMod.h"
#include "support/OfflineRender.h"
#include "tests/dsp/effects/EffectTestSupport.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

class RingModTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CSharedTables::acquire());
        ring = make();
    }
    void TearDown() override
    {
        ring.reset();
        CSharedTables::release();
    }
    static std::unique_ptr<CRingMod> make()
    {
        auto r = std::make_unique<CRingMod>();
        r->init(kRate, CSharedTables::get(CSharedTables::kSine8192), kBlock);
        return r;
    }
    // Runs blocks of a constant stereo input in place.
    static fxtest::Stereo run(CRingMod& r, int blocks, float left = 0.0f, float right = 0.0f)
    {
        fxtest::Stereo out(static_cast<std::size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            float l[kBlock];
            float rr[kBlock];
            std::fill(l, l + kBlock, left);
            std::fill(rr, rr + kBlock, right);
            r.process(l, rr, l, rr, kBlock);
            std::copy(l, l + kBlock, out.left.begin() + b * kBlock);
            std::copy(rr, rr + kBlock, out.right.begin() + b * kBlock);
        }
        return out;
    }

    std::unique_ptr<CRingMod> ring;
};

TEST_F(RingModTest, MixSetsDryAndWetGains)
{
    // A constant input (left 0.6, right 0.2): the dry parts differ between the channels, the wet
    // part is the carrier times the mean, 0.4, on both.
    struct Case
    {
        float mix;
        float dryGain;
        float wetGain;
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f}, Case{0.5f, 0.25f, 0.25f}, Case{1.0f, 0.0f, 1.0f}})
    {
        auto r = make();
        r->setParameters(10.0f, 10.0f, 0.0f, 441.0f, c.mix); // a carrier period of 100 samples
        run(*r, 1000, 0.6f, 0.2f);
        EXPECT_NEAR(r->mix(), c.mix, 1e-5f);
        const auto out = run(*r, 100, 0.6f, 0.2f);
        double peak = 0.0;
        int crossings = 0;
        double previous = 0.0;
        for (std::size_t n = 0; n < out.left.size(); ++n)
        {
            ASSERT_NEAR(out.left[n] - out.right[n], c.dryGain * 0.4f, 1e-5f) << n;
            const double carrier =
                c.wetGain > 0.0f ? (out.left[n] - c.dryGain * 0.6) / (c.wetGain * 0.4) : 0.0;
            peak = std::max(peak, std::fabs(carrier));
            if (previous < 0.0 && carrier >= 0.0) ++crossings;
            previous = carrier;
        }
        if (c.mix == 0.0f)
        {
            EXPECT_EQ(out.left.back(), 0.6f);
            EXPECT_EQ(out.right.back(), 0.2f);
        }
        else
        {
            EXPECT_NEAR(peak, 1.0, 2e-3) << c.mix;
            EXPECT_NEAR(crossings, 44, 1) << c.mix; // 4400 samples of a 441 Hz sine
        }
    }
}

TEST_F(RingModTest, DryPartComesFromTheInput)
{
    // Separate output buffers holding old data give the same result as working in place.
    auto other = make();
    for (CRingMod* r : {ring.get(), other.get()})
        r->setParameters(10.0f, 10.0f, 0.3f, 300.0f, 0.5f);
    const auto noise = fxtest::noise(50 * kBlock, 11);
    for (int b = 0; b < 50; ++b)
    {
        float l[kBlock];
        float r[kBlock];
        float outL[kBlock];
        float outR[kBlock];
        std::copy(noise.begin() + b * kBlock, noise.begin() + (b + 1) * kBlock, l);
        for (int i = 0; i < kBlock; ++i) r[i] = -0.5f * l[i];
        std::fill(outL, outL + kBlock, 123.0f);
        std::fill(outR, outR + kBlock, -77.0f);
        other->process(l, r, outL, outR, kBlock);
        ring->process(l, r, l, r, kBlock);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(outL[i], l[i]);
            ASSERT_EQ(outR[i], r[i]);
        }
    }
}

TEST_F(RingModTest, CarrierLimitOnlyWithPitchModulation)
{
    struct Case
    {
        bool connected;
        float speed;
        float semitones;
        float frequency;
    };
    const Case cases[] = {
        {false, 8000.0f, 0.0f, 8000.0f}, // without kind 0: unlimited
        {true, 8000.0f, 0.0f, 6000.0f},  {true, 2000.0f, 12.0f, 4000.0f},
        {true, 2000.0f, 24.0f, 6000.0f}, {true, 2000.0f, NAN, 2000.0f}, // a broken source is 0
    };
    fxtest::Source pitch(kRatePerBlock);
    for (const Case& c : cases)
    {
        auto r = make();
        r->setParameters(10.0f, 10.0f, 0.0f, c.speed, 1.0f);
        if (c.connected)
        {
            pitch.set(c.semitones);
            EXPECT_EQ(r->connect(0, pitch.output(), 2, 1, 0), 0);
            r->setAmount(2, 0, 1.0f);
        }
        run(*r, 1);
        EXPECT_NEAR(r->carrierFrequency(), c.frequency, 1e-3f * c.frequency) << c.semitones;
        EXPECT_EQ(r->carrierRate(), r->carrierFrequency());
    }
    // Removing the pitch input brings the carrier back to the speed, not the last modulated rate.
    ring->setParameters(10.0f, 10.0f, 0.0f, 2000.0f, 1.0f);
    pitch.set(24.0f);
    ring->connect(0, pitch.output(), 2, 1, 0);
    ring->setAmount(2, 0, 1.0f);
    run(*ring, 1);
    EXPECT_EQ(ring->carrierRate(), 6000.0f);
    ring->disconnect(0, 2);
    run(*ring, 1);
    EXPECT_EQ(ring->carrierFrequency(), 2000.0f);
    EXPECT_EQ(ring->carrierRate(), 2000.0f);
}

TEST_F(RingModTest, EnvelopeTriggersAndFloor)
{
    // Before any setter both coefficients are 1: the first block jumps to 1 and takes one full
    // decay step (to -0.1); the next block stops at the floor.
    run(*ring, 1);
    EXPECT_NEAR(ring->envelopeLevel(), -0.1, 1e-12);
    run(*ring, 1);
    EXPECT_DOUBLE_EQ(ring->envelopeLevel(), 0.01);

    ring->setParameters(10.0f, 5.0f, 0.5f, 100.0f, 1.0f); // 24 semitones at full level
    fxtest::Source trigger(kRatePerSample, 1.0f);
    ring->setVoiceSource(1, trigger.output(), 15);
    ring->setVoiceSource(1, trigger.output(), 16); // no such voice
    EXPECT_EQ(ring->voiceSource(1, 15), trigger.output());
    EXPECT_EQ(ring->voiceSource(1, 16), nullptr);
    // Held high, the trigger restarts the attack in every block (which then ends above 0.99):
    // the level settles near 1.1.
    run(*ring, 5000);
    EXPECT_NEAR(ring->envelopeLevel(), 1.1, 1e-3);
    // Released, it decays toward -0.1 and stops at 0.01: the carrier keeps 0.24 semitones.
    trigger.set(0.0f);
    run(*ring, 2000);
    EXPECT_DOUBLE_EQ(ring->envelopeLevel(), 0.01);
    EXPECT_NEAR(ring->carrierFrequency(), 100.0 * std::pow(1.059463094, 0.24), 1e-3);

    struct Case
    {
        float value;
        bool restarts;
    };
    for (const Case& c : {Case{0.4f, false}, Case{0.3999f, false}, Case{0.4001f, true}})
    {
        trigger.set(c.value);
        run(*ring, 1);
        EXPECT_EQ(ring->envelopePhase() == 0, c.restarts) << c.value;
        EXPECT_EQ(ring->envelopeLevel() > 0.01, c.restarts) << c.value;
        trigger.set(0.0f);
        run(*ring, 3000);
    }
}

TEST_F(RingModTest, DepthAndMixFactors)
{
    struct Case
    {
        int32_t fifth; // stored as the combine flag
        int32_t sixth; // stored as the range flag
        float value;
        float amount;
        float factor;
    };
    const Case cases[] = {
        {1, 0, 0.0f, 1.0f, 0.5f}, // as the engine connects: mapped to (v + 1) / 2
        {0, 1, 0.0f, 1.0f, 0.0f}, // unipolar: taken as it is
        {1, 0, -1.0f, 0.5f, 0.5f}, {1, 0, 1.0f, 0.5f, 1.0f},
        {1, 0, 0.0f, -1.0f, 0.5f}, // negative amounts: 1 + a v
        {1, 0, 1.0f, -0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        auto r = make();
        r->setParameters(10.0f, 10.0f, 1.0f, 100.0f, 1.0f);
        fxtest::Source source(kRatePerBlock, c.value);
        EXPECT_EQ(r->connect(3, source.output(), 5, c.fifth, c.sixth), 0);
        EXPECT_EQ(r->connect(4, source.output(), 5, c.fifth, c.sixth), 0);
        r->setAmount(5, 3, c.amount);
        r->setAmount(5, 4, c.amount);
        run(*r, 2000);
        EXPECT_FLOAT_EQ(r->effectiveDepth(), 48.0f * c.factor) << c.value << " " << c.amount;
        EXPECT_NEAR(r->mix(), c.factor, 1e-5f) << c.value << " " << c.amount;
    }
    // Entries multiply.
    fxtest::Source zero(kRatePerBlock, 0.0f);
    ring->setParameters(10.0f, 10.0f, 1.0f, 100.0f, 1.0f);
    ring->connect(3, zero.output(), 1, 1, 0);
    ring->connect(3, zero.output(), 2, 1, 0);
    ring->setAmount(1, 3, 1.0f);
    ring->setAmount(2, 3, 1.0f);
    run(*ring, 1);
    EXPECT_FLOAT_EQ(ring->effectiveDepth(), 12.0f);
    // Kind 1 (the voice triggers) is not a list: a connection there lands in no input and moves
    // nothing, whatever the source says.
    fxtest::Source one(kRatePerBlock, 1.0f);
    EXPECT_EQ(ring->connect(1, one.output(), 3, 1, 0), 0);
    ring->setAmount(3, 1, 1.0f);
    run(*ring, 1);
    EXPECT_FLOAT_EQ(ring->effectiveDepth(), 12.0f);
    for (int32_t kind : {0, 3, 4})
    {
        int32_t count = -1;
        ring->inputEntries(kind, count);
        EXPECT_EQ(count, kind == 3 ? 2 : 0) << "kind " << kind;
    }
    for (int32_t v = 0; v < CRingMod::kVoices; ++v) EXPECT_EQ(ring->voiceSource(1, v), nullptr);
}

TEST_F(RingModTest, ResetChangesNothing)
{
    auto other = make();
    fxtest::Source trigger(kRatePerBlock, 1.0f);
    for (CRingMod* r : {ring.get(), other.get()})
    {
        r->setParameters(5.0f, 20.0f, 0.5f, 200.0f, 0.7f);
        r->setVoiceSource(1, trigger.output(), 0);
    }
    run(*ring, 50, 0.3f, -0.1f);
    run(*other, 50, 0.3f, -0.1f);
    trigger.set(0.0f);
    run(*ring, 10, 0.3f, -0.1f);
    run(*other, 10, 0.3f, -0.1f);
    ring->reset();
    const auto a = run(*ring, 20, 0.3f, -0.1f);
    const auto b = run(*other, 20, 0.3f, -0.1f);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST_F(RingModTest, HostileInputStaysFinite)
{
    fxtest::Source broken(kRatePerSample, NAN);
    for (int kind : {0, 3, 4})
    {
        ring->connect(kind, broken.output(), 1, 1, 0);
        ring->setAmount(1, kind, 1.0f);
    }
    ring->setVoiceSource(1, broken.output(), 0);
    ring->setParameters(NAN, NAN, NAN, NAN, NAN);
    // A negative time jumps instead of running the envelope away.
    ring->setParameters(-5.0f, -5.0f, 3.0f, 1e9f, -2.0f);
    EXPECT_EQ(ring->depthSemitones(), 48.0f);
    ring->setSampleRate(192000.0f);
    auto out = run(*ring, 500, 0.5f, 0.5f);
    EXPECT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
    EXPECT_TRUE(std::isfinite(ring->envelopeLevel()));
    ring->setSampleRate(0.0f);
    out = run(*ring, 10, 0.5f, 0.5f);
    EXPECT_TRUE(offline::allFinite(out.left));
}
} // namespace
