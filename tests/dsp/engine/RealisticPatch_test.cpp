// The engine playing the realistic filtered patch, and the same patch at the costliest accepted
// settings, allocates nothing while it plays (keys struck again, envelopes moving the cutoffs,
// every effect on) and stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/common/SharedRandomState.h"
#include "dsp/voice/COscillator.h"
#include "support/AllocationCounter.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"
#include "support/RealisticPatch.h"

namespace
{
TEST(RealisticPatch, PlaysWithoutAllocatingAtEveryCostlySetting)
{
    for (int32_t setting = 0; setting < 2; ++setting)
    {
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        realistic::setUp(e);
        enableAllEffects(e);
        if (setting == 1)
        {
            realistic::highestDetune(e);
            realistic::extremeTuning(e);
            realistic::everySlotOnAFilter(e);
        }
        for (int32_t i = 0; i < realistic::kKeys; ++i) rig.noteOn(realistic::keyOf(i));
        rig.render(0.05);
        double energy = 0.0;
        bool finite = true;
        std::vector<float> l(44), r(44);
        AllocationCounter count;
        for (int32_t b = 0; b < 200; ++b)
        {
            if (b % 16 == 0)
            {
                const int32_t key = realistic::keyOf((b / 16) % realistic::kKeys);
                rig.noteOff(key);
                rig.noteOn(key);
            }
            e.process(nullptr, nullptr, l.data(), r.data(), 44, 0, 2);
            for (int32_t k = 0; k < 44; ++k)
            {
                finite = finite && std::isfinite(l[k]) && std::isfinite(r[k]);
                energy += double(l[k]) * l[k];
            }
        }
        EXPECT_EQ(count.allocations(), 0) << setting;
        EXPECT_TRUE(finite) << setting;
        EXPECT_GT(energy, 0.0) << setting;
    }
}

// At the highest detune every line plays at the top pitch, where the oscillators keep only the
// phases of what a wait renders ahead and add the shift of what a correction renders again: the
// engine sounds as when every sample is written and rendered again one by one (within -125 dB:
// the oscillators' rings hold floats, whose sums the two ways round differently).
TEST(RealisticPatch, TopPitchSoundsAlikeWithOrWithoutShortcuts)
{
    // The shortcuts serve corrections that wait.
    COscillator::setCorrectsAtOnce(false);
    std::vector<float> runs[2];
    for (const bool shortcuts : {false, true})
    {
        COscillator::setShortcuts(shortcuts);
        restartSharedRandomStates();
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        realistic::setUp(e);
        realistic::highestDetune(e);
        for (int32_t i = 0; i < realistic::kKeys; ++i) rig.noteOn(realistic::keyOf(i));
        const EngineRig::Stereo out = rig.render(0.3);
        runs[shortcuts] = out.left;
    }
    COscillator::setShortcuts(true);
    COscillator::setCorrectsAtOnce(true);
    ASSERT_GT(offline::peakAbs(runs[0]), 0.0);
    EXPECT_LT(offline::differenceDb(runs[1], runs[0]), -125.0);
}

// The held keys at the highest detune without drift: 0.3 s of the left channel, and the
// corrections all oscillators added.
std::vector<float> topPitchWithoutDrift(int64_t& corrections)
{
    restartSharedRandomStates();
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    realistic::setUp(e);
    realistic::highestDetune(e);
    e.setDrift(0.0f);
    for (int32_t i = 0; i < realistic::kKeys; ++i) rig.noteOn(realistic::keyOf(i));
    std::vector<float> left = rig.render(0.3).left;
    corrections = 0;
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
        for (int32_t o = 0; o < 3; ++o) corrections += e.voice(v).oscillator(o).corrections();
    return left;
}

// At the highest detune the oscillators correct each crossing at once instead of waiting for it
// and rendering the samples again: without drift the engine sounds the same both ways.
TEST(RealisticPatch, TopPitchCorrectedAtOnceSoundsAsWaiting)
{
    std::vector<float> runs[2];
    int64_t corrections[2] = {};
    for (const bool atOnce : {false, true})
    {
        COscillator::setCorrectsAtOnce(atOnce);
        runs[atOnce] = topPitchWithoutDrift(corrections[atOnce]);
    }
    COscillator::setCorrectsAtOnce(true);
    ASSERT_GT(offline::peakAbs(runs[0]), 0.0);
    EXPECT_LT(offline::differenceDb(runs[1], runs[0]), -120.0);
}

// At the top pitch the breakpoints that add nothing heard pass without a correction: without
// drift the engine sounds as when every breakpoint is corrected, with about half the corrections
// (saw and pulse, the triangle off: two breakpoints of four a cycle).
TEST(RealisticPatch, TopPitchPassesSilentBreakpointsAndSoundsAlike)
{
    std::vector<float> runs[2];
    int64_t corrections[2] = {};
    for (const bool passes : {false, true})
    {
        COscillator::setPassesSilentBreakpoints(passes);
        runs[passes] = topPitchWithoutDrift(corrections[passes]);
    }
    COscillator::setPassesSilentBreakpoints(true);
    ASSERT_GT(offline::peakAbs(runs[0]), 0.0);
    EXPECT_LT(offline::differenceDb(runs[1], runs[0]), -140.0);
    EXPECT_LT(corrections[1], 0.6 * corrections[0]);
    EXPECT_GT(corrections[1], 0.4 * corrections[0]);
}

// At every costly setting at once, drift on, the oscillators at the top pitch run the samples
// between updates in a loop of their own: the engine gives exactly the samples of the general
// sample loop.
TEST(RealisticPatch, TopPitchRunsAtOnceGiveTheSamplesOfTheGeneralLoop)
{
    std::vector<float> runs[2];
    for (const bool own : {false, true})
    {
        COscillator::setRunsAtOnce(own);
        restartSharedRandomStates();
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        realistic::setUp(e);
        enableAllEffects(e);
        realistic::highestDetune(e);
        realistic::extremeTuning(e);
        realistic::everySlotOnAFilter(e);
        for (int32_t i = 0; i < realistic::kKeys; ++i) rig.noteOn(realistic::keyOf(i));
        runs[own] = rig.render(0.3).left;
    }
    COscillator::setRunsAtOnce(true);
    ASSERT_GT(offline::peakAbs(runs[0]), 0.0);
    EXPECT_EQ(runs[1], runs[0]);
}

// The sine goes to each line's mixer, which weighs it by the sine level: once that level has
// glided to zero nothing hears it and the oscillators skip its lookups. Switched in and out
// mid-note, line by line, the engine sounds as when the sine is always looked up.
TEST(RealisticPatch, SineSwitchedInMidNoteSoundsAsWhenAlwaysLookedUp)
{
    std::vector<float> runs[2];
    for (const bool skips : {false, true})
    {
        COscillator::setSkipsUnheardSine(skips);
        restartSharedRandomStates();
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        realistic::setUp(e);
        for (int32_t k = 0; k < 3; ++k) e.setSineLevel(k, 0.0f);
        for (int32_t i = 0; i < 6; ++i) rig.noteOn(realistic::keyOf(2 * i));
        std::vector<float>& out = runs[skips];
        const auto play = [&](double seconds)
        {
            const EngineRig::Stereo part = rig.render(seconds);
            out.insert(out.end(), part.left.begin(), part.left.end());
        };
        play(1.2);           // the mixers' sine gains glide from their start to zero
        int32_t unheard = 0; // the three lines of the six voices that play
        for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
            for (int32_t o = 0; o < 3; ++o) unheard += e.voice(v).oscillator(o).sineHeard() == 0;
        EXPECT_EQ(unheard, skips ? 18 : 0);
        e.setSineLevel(0, 0.8f);
        play(0.1);
        e.setSineLevel(0, 0.0f);
        e.setSineLevel(2, 0.5f);
        play(0.3);
        e.setSineLevel(0, 0.6f);
        play(0.1);
    }
    COscillator::setSkipsUnheardSine(true);
    ASSERT_GT(offline::peakAbs(runs[0]), 0.0);
    EXPECT_LT(offline::differenceDb(runs[1], runs[0]), -120.0);
}
} // namespace
