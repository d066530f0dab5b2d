#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"
#include "tests/dsp/engine/PatchReadout.h"

namespace
{
using patchtest::snapshot;
using patchtest::withKey;

constexpr float kRate = 44100.0f;

// Line 1's chain: mixer output M, high-pass in H / out h, low-pass in L / out l, amplifier A.
constexpr int32_t M = 48, H = 320, h = 157, L = 323, l = 158, A = 97;

using Link = std::pair<int32_t, int32_t>; // source -> destination

// The links among the chain's ids that a voice holds, each with its number of connections and
// the amount of the first.
std::map<Link, std::pair<int32_t, float>> chainLinks(CMoteurSynthese& e, int32_t voice)
{
    std::map<Link, std::pair<int32_t, float>> out;
    for (int32_t d : {H, L, A})
        for (int32_t s : {M, h, l})
        {
            const auto found = withKey(e, d, voice, s);
            if (!found.empty())
                out[{s, d}] = {static_cast<int32_t>(found.size()), found.front().amount};
        }
    return out;
}

// M -> [H h] -> [L l] -> A with the filters that are in, each link once at amount 1.
std::map<Link, std::pair<int32_t, float>> expectedChain(bool highPass, bool lowPass)
{
    std::map<Link, std::pair<int32_t, float>> out;
    int32_t from = M;
    if (highPass)
    {
        out[{from, H}] = {1, 1.0f};
        from = h;
    }
    if (lowPass)
    {
        out[{from, L}] = {1, 1.0f};
        from = l;
    }
    out[{from, A}] = {1, 1.0f};
    return out;
}

// A walk through all eight transitions (each filter switched in and out with the other filter
// in and out), with repeated values between them: after every step each voice holds exactly the
// chain of the filters that are in.
TEST(Rewiring, LineFilterSwitchesKeepOneChainThroughAllTransitions)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const auto start = snapshot(e);
    struct Step
    {
        int32_t which, on;
    };
    const Step walk[] = {{0, 1}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, 1},
                         {1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}};
    bool in[2] = {false, false};
    for (const Step& s : walk)
    {
        e.setLineFilterSwitch(1, s.which, s.on);
        in[s.which] = s.on != 0;
        for (int32_t v : {0, 7, 15})
            ASSERT_EQ(chainLinks(e, v), expectedChain(in[0], in[1]))
                << "high-pass " << in[0] << " low-pass " << in[1] << " voice " << v;
    }
    EXPECT_TRUE(snapshot(e) == start) << "the walk ends where it began";

    // Lines and filter selectors outside the ranges change nothing, not even a kept state.
    e.setLineFilterSwitch(3, 0, 1);
    e.setLineFilterSwitch(-1, 1, 1);
    e.setLineFilterSwitch(1, 2, 1);
    EXPECT_TRUE(snapshot(e) == start);
    e.setLineFilterSwitch(1, 0, 1);
    EXPECT_EQ(chainLinks(e, 3), expectedChain(true, false));
}

TEST(Rewiring, FiltersInTheChainShapeTheSound)
{
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 0, 0);
        e.setLineFilters(k, 200.0f, 0.707f, 20.0f, 0.707f); // a low-pass at 200 Hz
    }
    rig.noteOn(69);
    rig.render(0.1);
    const double open = offline::rms(rig.render(0.2).left);
    for (int32_t k = 0; k < 3; ++k) e.setLineFilterSwitch(k, 1, 1);
    rig.render(0.1);
    const double filtered = offline::rms(rig.render(0.2).left);
    EXPECT_LT(filtered, 0.7 * open);
    EXPECT_GT(filtered, 0.0);
}

TEST(Rewiring, KeyFollowReachesBothCutoffsOfItsLine)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const auto start = snapshot(e);
    e.setFilterKeyFollow(1, 1);
    e.setFilterKeyFollow(1, 1);
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
        for (int32_t d : {321, 324})
        {
            const auto found = withKey(e, d, v, 107);
            ASSERT_EQ(found.size(), 1u) << d << " voice " << v;
            EXPECT_EQ(found[0].amount, 48.0f);
        }
    for (int32_t d : {315, 318, 327, 330}) EXPECT_TRUE(withKey(e, d, 2, 107).empty()) << d;
    e.setFilterKeyFollow(1, 0);
    e.setFilterKeyFollow(5, 1);
    EXPECT_TRUE(snapshot(e) == start);
}

TEST(Rewiring, ExpressionRoutingToLevelAndToFilters)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const auto start = snapshot(e);
    const auto filterLinks = [&](int32_t voice)
    {
        std::map<Link, float> out;
        for (int32_t s : {86, 89})
            for (int32_t d : {315, 318, 321, 324, 327, 330, 316, 319, 322, 325, 328, 331})
                for (const auto& x : withKey(e, d, voice, s)) out[{s, d}] += x.amount;
        return out;
    };

    e.setExpressionRouting(0, 1);
    const auto links = filterLinks(9);
    ASSERT_EQ(links.size(), 24u);
    for (const auto& [link, amount] : links)
    {
        const int32_t d = link.second;
        const float want = (d - 315) % 6 == 0   ? static_cast<float>(24.0 * 0.33)
                           : (d - 318) % 6 == 0 ? 24.0f
                                                : 0.1f;
        EXPECT_FLOAT_EQ(amount, want) << link.first << " -> " << d;
    }
    // The level switch goes its own way and leaves the filter links alone.
    e.setExpressionRouting(1, 1);
    for (int32_t s : {86, 89})
        for (int32_t d : {115, 122})
        {
            const auto found = withKey(e, d, 4, s);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].amount, 1.0f);
        }
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0), 16 * (12 + 2));
    e.setExpressionRouting(0, 1);
    EXPECT_TRUE(withKey(e, 115, 4, 86).empty());
    EXPECT_EQ(filterLinks(9), links);
    e.setExpressionRouting(0, 0);
    EXPECT_TRUE(snapshot(e) == start);
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0), 0);
}
} // namespace
