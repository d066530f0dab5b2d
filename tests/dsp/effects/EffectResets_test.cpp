// Every effect module's reset must clear each state a non-finite input can reach: after one
// broken block and a reset, finite input gives finite output again, for good. A reset after
// finite sound leaves nothing of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "dsp/effects/CChorus.h"
#include "dsp/effects/CDelay.h"
#include "dsp/effects/CPhaser.h"
#include "dsp/effects/CResonatorBand.h"
#include "dsp/effects/CReverb.h"
#include "dsp/effects/CRingMod.h"
#include "dsp/voice/CMatchedFilter.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

// One module behind a common face: a stereo block through it, and its reset.
struct Effect
{
    std::string name;
    std::function<void(const float*, const float*, float*, float*)> process;
    std::function<void()> reset;
    std::shared_ptr<void> owner;
};

template <typename T>
std::shared_ptr<T> made()
{
    return std::make_shared<T>();
}

std::vector<Effect> effects()
{
    std::vector<Effect> all;
    {
        auto c = made<CChorus>();
        c->init(kRate, kBlock);
        c->setParameters(3.2f, 1.0f, 12, 0, 1.0f);
        all.push_back({"chorus",
                       [c](const float* l, const float* r, float* ol, float* orr)
                       { c->process(l, r, ol, orr, nullptr, nullptr, kBlock); },
                       [c] { c->reset(); }, c});
    }
    {
        auto d = made<CDelay>();
        d->init(kRate, kBlock);
        d->setTimes(3.0f, 5.0f, 0.0f, 1.0, 1.0, 1.0, 120.0, 0, 0);
        d->setFeedback(0.5f, 0.5f, 0.2f, 0.2f);
        d->setOn(1);
        all.push_back({"delay",
                       [d](const float* l, const float* r, float* ol, float* orr) {
                           d->process(nullptr, nullptr, l, r, ol, orr, nullptr, nullptr, kBlock, 0);
                       },
                       [d] { d->reset(); }, d});
    }
    {
        auto p = made<CPhaser>();
        p->init(kRate, nullptr, kBlock, 0);
        p->setParameters(2000.0f, 0.7f, 0.9f, 0.5f, 0.5f);
        p->setOn(1);
        all.push_back({"phaser",
                       [p](const float* l, const float* r, float* ol, float* orr)
                       { p->process(l, r, ol, orr, kBlock); },
                       [p] { p->reset(); }, p});
    }
    {
        auto v = made<CReverb>();
        v->init(kRate, kBlock);
        v->setType(2.0f);
        v->setParameters(1.0f, 0.5f, 0.25f, 0.75f, 110.0f);
        v->setLevel(1.0f);
        all.push_back({"reverb",
                       [v](const float* l, const float* r, float* ol, float* orr)
                       { v->process(nullptr, 0, l, r, ol, orr, kBlock); },
                       [v] { v->reset(); }, v});
    }
    {
        auto m = made<CRingMod>();
        m->init(kRate, nullptr, kBlock);
        m->setParameters(5.0f, 50.0f, 0.3f, 200.0f, 0.5f);
        all.push_back({"ring modulator",
                       [m](const float* l, const float* r, float* ol, float* orr)
                       { m->process(l, r, ol, orr, kBlock); },
                       [m] { m->reset(); }, m});
    }
    {
        struct Pair
        {
            CResonatorBand left, right;
        };
        auto b = made<Pair>();
        for (CResonatorBand* band : {&b->left, &b->right})
        {
            band->init(kRate, kBlock);
            band->setParameters(21, 800.0f, 4.0f, 5.0f, 15.0f, 1.0f, 0);
        }
        all.push_back({"resonator band",
                       [b](const float* l, const float* r, float* ol, float* orr)
                       {
                           b->left.process(l, ol, kBlock);
                           b->right.process(r, orr, kBlock);
                       },
                       [b]
                       {
                           b->left.reset();
                           b->right.reset();
                       },
                       b});
    }
    {
        struct Pair
        {
            CMatchedFilter left, right;
        };
        auto f = made<Pair>();
        for (CMatchedFilter* m : {&f->left, &f->right})
        {
            m->init(kRate, kBlock);
            m->setType(13);
            m->setMatchedDesign(1);
            m->setTableMatching(1);
            m->setParameters(200.0f, 6.0f, 0.7f);
        }
        all.push_back({"equaliser filter",
                       [f](const float* l, const float* r, float* ol, float* orr)
                       {
                           f->left.process(l, ol, kBlock);
                           f->right.process(r, orr, kBlock);
                       },
                       [f]
                       {
                           f->left.reset();
                           f->right.reset();
                       },
                       f});
    }
    return all;
}

TEST(EffectResets, AResetAfterANonFiniteBlockBringsFiniteSoundBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> signal = fxtest::noise(200 * kBlock, 7);
    for (const float bad : {nan, inf, -inf, 3e38f})
    {
        for (Effect& fx : effects())
        {
            SCOPED_TRACE(fx.name + " after " + std::to_string(bad));
            float left[kBlock];
            float right[kBlock];
            for (int32_t b = 0; b < 40; ++b)
                fx.process(&signal[b * kBlock], &signal[b * kBlock], left, right);
            std::vector<float> broken(kBlock, 0.2f);
            broken[5] = bad;
            broken[30] = -bad;
            fx.process(broken.data(), broken.data(), left, right);
            for (int32_t b = 40; b < 45; ++b)
                fx.process(&signal[b * kBlock], &signal[b * kBlock], left, right);
            fx.reset();
            float peak = 0.0f;
            for (int32_t b = 45; b < 200; ++b)
            {
                fx.process(&signal[b * kBlock], &signal[b * kBlock], left, right);
                for (int32_t i = 0; i < kBlock; ++i)
                {
                    ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                        << "block " << b << " sample " << i;
                    if (b >= 150) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                }
            }
            EXPECT_GT(peak, 1e-3f);
        }
    }
}

// A reset ends the sound before it: silent input after it gives exact silence at once, from every
// module. A filter state kept through the reset (the chorus's tap filters, the phaser's all-pass
// stages and DC blockers, the reverb's input low-pass) would meet that silence as a step and ring
// out of the module: after a preset change, clicks repeated by the reverb's network.
TEST(EffectResets, AResetLeavesNothingOfTheSoundBeforeIt)
{
    const std::vector<float> signal = fxtest::noise(120 * kBlock, 11);
    const std::vector<float> silence(kBlock, 0.0f);
    for (Effect& fx : effects())
    {
        SCOPED_TRACE(fx.name);
        float left[kBlock];
        float right[kBlock];
        // Past the reverb's pre-delay and the delay's times, so that the sound reaches every
        // state.
        float heard = 0.0f;
        for (int32_t b = 0; b < 120; ++b)
        {
            fx.process(&signal[b * kBlock], &signal[b * kBlock], left, right);
            for (int32_t i = 0; i < kBlock; ++i)
                heard = std::max({heard, std::fabs(left[i]), std::fabs(right[i])});
        }
        ASSERT_GT(heard, 1e-3f);
        fx.reset();
        float peak = 0.0f;
        for (int32_t b = 0; b < 200; ++b)
        {
            fx.process(silence.data(), silence.data(), left, right);
            for (int32_t i = 0; i < kBlock; ++i)
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        EXPECT_EQ(peak, 0.0f);
    }
}
} // namespace
