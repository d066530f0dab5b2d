#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/AllocationCounter.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"
#include "tests/dsp/engine/EngineChainProbe.h"

namespace
{
using namespace chainprobe;

// ---------------------------------------------------------------------------------------------
// Routes and the output they give

struct RouteCase
{
    std::string name;
    int phaser, delay, reverb, equaliser, resonator;
    std::function<void(CMoteurSynthese&)> switchOn;
    // Checks one channel of the last block.
    std::function<void(const ChainProbe&, int channel)> check;
};

TEST(EffectsChain, RouteTable)
{
    const RouteCase cases[] = {
        {"default routes with every effect off give the voice mix", 3, 1, 5, 2, 1,
         [](CMoteurSynthese&) {},
         [](const ChainProbe& p, int c) { EXPECT_EQ(maxDifference(p.out(c), p.mix(c)), 0.0); }},
        {"delay and resonator on Main Out share the mix by halves and drop the dry signal", 0, 1, 0,
         0, 1,
         [](CMoteurSynthese& e)
         {
             e.setDelayMix(0.0f, 1);
             e.setResonatorOn(1);
         },
         [](const ChainProbe& p, int c)
         {
             EXPECT_LT(maxDifference(p.bus(kRouteDelay, c), scaled(p.mix(c), 0.5f)), 1e-5);
             EXPECT_LT(
                 maxDifference(p.out(c), sum(p.bus(kRouteDelay, c), p.bus(kRouteResonator, c))),
                 1e-6);
             EXPECT_GT(peak(p.bus(kRouteResonator, c)), 1e-3);
         }},
        {"the reverb alone on Main Out is a send: the unscaled mix plus its bus", 0, 0, 1, 0, 0,
         [](CMoteurSynthese& e) { e.setReverbOn(1); },
         [](const ChainProbe& p, int c)
         {
             EXPECT_LT(maxDifference(p.out(c), sum(p.mix(c), p.bus(kRouteReverb, c))), 1e-6);
             EXPECT_GT(peak(p.bus(kRouteReverb, c)), 1e-4);
         }},
        {"delay and reverb on Main Out: one taker, so the delay gets the whole mix", 0, 1, 1, 0, 0,
         [](CMoteurSynthese& e)
         {
             e.setDelayMix(0.0f, 1);
             e.setReverbOn(1);
         },
         [](const ChainProbe& p, int c)
         {
             EXPECT_LT(maxDifference(p.bus(kRouteDelay, c), p.mix(c)), 1e-5);
             EXPECT_LT(maxDifference(p.out(c), sum(p.bus(kRouteDelay, c), p.bus(kRouteReverb, c))),
                       1e-6);
         }},
        {"default routes with only the reverb on: the resonator path carries half the mix dry", 3,
         1, 5, 2, 1, [](CMoteurSynthese& e) { e.setReverbOn(1); },
         [](const ChainProbe& p, int c)
         {
             EXPECT_LT(maxDifference(p.bus(kRouteResonator, c), scaled(p.mix(c), 0.5f)), 1e-7);
             EXPECT_LT(
                 maxDifference(p.out(c), sum(p.bus(kRouteResonator, c), p.bus(kRouteReverb, c))),
                 1e-6);
         }},
        {"a bus that an earlier effect takes arrives one block late", 1, 2, 0, 0, 0,
         [](CMoteurSynthese& e) { e.setDelayMix(0.0f, 1); },
         [](const ChainProbe& p, int c)
         {
             const Block& before = c == 0 ? p.previousMixLeft : p.previousMixRight;
             EXPECT_LT(maxDifference(p.out(c), before), 1e-5);
             EXPECT_LT(maxDifference(p.bus(kRoutePhaser, c), p.mix(c)), 1e-7);
         }},
    };
    for (const RouteCase& rc : cases)
    {
        SCOPED_TRACE(rc.name);
        ChainProbe p;
        p.routes(rc.phaser, rc.delay, rc.reverb, rc.equaliser, rc.resonator);
        rc.switchOn(p.e);
        p.steps(1500); // past the delay's fade-in and its dry/wet glide
        for (int c = 0; c < 2; ++c) rc.check(p, c);
    }
}

TEST(EffectsChain, MonoOutputTakesBothChannelsUntilAnEffectIsActiveThenOnlyTheLeft)
{
    ChainProbe p(false);
    p.step();
    EXPECT_LT(maxDifference(p.out(0), sum(p.mixLeft, p.mixRight)), 1e-7);
    EXPECT_EQ(p.outRight, Block(kBlock, 99.0f)) << "no right output is written";

    p.routes(0, 0, 1, 0, 0);
    p.e.setReverbOn(1);
    p.steps(200);
    EXPECT_LT(maxDifference(p.out(0), sum(p.mixLeft, p.bus(kRouteReverb, 0))), 1e-6);
    EXPECT_EQ(p.outRight, Block(kBlock, 99.0f));
}

TEST(EffectsChain, RoutingAnEffectOffClearsItsBusAndSilencesIt)
{
    ChainProbe p;
    p.routes(0, 1, 1, 0, 1);
    p.e.setReverbOn(1); // keeps the chain running while the delay and the resonator are off
    p.steps(3);
    EXPECT_LT(maxDifference(p.bus(kRouteDelay, 0), scaled(p.mixLeft, 0.5f)), 1e-7);
    EXPECT_LT(maxDifference(p.bus(kRouteResonator, 1), scaled(p.mixRight, 0.5f)), 1e-7);

    p.routes(0, 0, 1, 0, 0);
    p.steps(3);
    EXPECT_EQ(peak(p.bus(kRouteDelay, 0)), 0.0);
    EXPECT_EQ(peak(p.bus(kRouteDelay, 1)), 0.0);
    // An inactive resonator routed Off keeps its last bus but sends nothing.
    EXPECT_LT(maxDifference(p.out(0), sum(p.mixLeft, p.bus(kRouteReverb, 0))), 1e-6);
}

TEST(EffectsChain, EffectsBypassGivesTheVoiceMixOnceTheFadesAreOver)
{
    ChainProbe p;
    p.e.setDelayMix(0.5f, 1);
    p.e.setPhaser(1, 0.5f, 2000.0f, 0.5f, 0.5f, 1.0f, 0.5f);
    p.e.setReverbOn(1);
    p.e.setEqOn(1);
    p.e.setEqBand(0, 300.0f, 0.7f, 6.0f, 1);
    p.e.setResonatorOn(1);
    p.steps(200);
    EXPECT_GT(maxDifference(p.out(0), p.mixLeft), 1e-3);
    p.e.setEffectsBypass(1);
    p.steps(400); // the delay and the phaser fade out over about a quarter of a second
    EXPECT_EQ(maxDifference(p.out(0), p.mixLeft), 0.0);
    EXPECT_EQ(maxDifference(p.out(1), p.mixRight), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Route loops

// An independent statement of a loop: each effect has at most one input link, so a set of links
// holds a loop exactly when some walk of five steps never reaches an end.
int referenceLoop(int phaser, int delay, int equaliser, int reverb, int resonator)
{
    int route[7] = {0, 0, phaser, delay, reverb, equaliser, resonator}; // indexed by code
    for (int start = 2; start <= 6; ++start)
    {
        int at = start;
        int steps = 0;
        while (steps < 5 && route[at] >= 2 && route[at] != at)
        {
            at = route[at];
            ++steps;
        }
        if (steps == 5) return 1;
    }
    return 0;
}

TEST(EffectsChain, RouteLoops)
{
    struct Case
    {
        const char* name;
        int phaser, delay, equaliser, reverb, resonator;
        int loop;
    };
    const Case cases[] = {
        {"phaser on Delay, delay on Phaser", 3, 2, 0, 0, 0, 1},
        {"phaser, delay, reverb and EQ in a ring", 3, 4, 2, 5, 0, 1},
        {"delay, reverb and resonator in a ring", 0, 4, 0, 6, 3, 1},
        {"EQ on itself with the resonator and the reverb on EQ", 0, 0, 5, 5, 5, 0},
        {"every effect on itself", 2, 3, 5, 4, 6, 0},
        {"the default chain", 3, 1, 2, 5, 1, 0},
        {"every effect on Main Out", 1, 1, 1, 1, 1, 0},
        {"a long chain without a ring", 1, 2, 3, 5, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMoteurSynthese::checkEffectRoutes(c.phaser, c.delay, c.equaliser, c.reverb,
                                                     c.resonator),
                  c.loop)
            << c.name;

    // Every one of the 7^5 sets agrees with the reference.
    int loops = 0;
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            for (int c = 0; c < 7; ++c)
                for (int d = 0; d < 7; ++d)
                    for (int f = 0; f < 7; ++f)
                    {
                        const int want = referenceLoop(a, b, c, d, f);
                        loops += want;
                        ASSERT_EQ(CMoteurSynthese::checkEffectRoutes(a, b, c, d, f), want)
                            << a << b << c << d << f;
                    }
    EXPECT_GT(loops, 0);
}

// ---------------------------------------------------------------------------------------------
// Resonator

TEST(EffectsChain, ResonatorFadesInPerBlockAndKeepsItsGainWhileOff)
{
    ChainProbe p;
    p.routes(0, 0, 0, 0, 1);
    p.e.setReverbOn(1); // routed Off, it only keeps the chain running while the resonator is off
    p.e.setResonatorOn(1);
    const double c = 1.0 - std::exp(-kBlock / (0.07 * kRate));
    auto expected = [&](int blocks) { return 0.7943 * (1.0 - std::pow(1.0 - c, blocks)); };
    p.step();
    EXPECT_NEAR(p.e.resonatorGain(), expected(1), 1e-6);
    p.steps(69); // 70 blocks, about 70 ms
    EXPECT_NEAR(p.e.resonatorGain(), expected(70), 1e-5);
    EXPECT_NEAR(p.e.resonatorGain(), 0.7943 * (1.0 - std::exp(-70.0 * kBlock / (0.07 * kRate))),
                1e-4);

    const float kept = p.e.resonatorGain();
    p.e.setResonatorOn(0);
    p.steps(20);
    EXPECT_EQ(p.e.resonatorGain(), kept);
    EXPECT_EQ(p.e.resonatorRunning(), 0);
    // Off but routed: its bus carries the unprocessed input (the whole mix: no other taker).
    EXPECT_LT(maxDifference(p.bus(kRouteResonator, 0), p.mixLeft), 1e-7);
    EXPECT_LT(maxDifference(p.out(1), p.mixRight), 1e-7);

    p.e.setResonatorOn(1);
    p.step();
    EXPECT_NEAR(p.e.resonatorGain(), kept + (0.7943 - kept) * c, 1e-6);
    p.steps(2000);
    EXPECT_NEAR(p.e.resonatorGain(), 0.7943, 1e-4);
}

// Twelve band filters set as the engine sets them at initialisation.
struct TwinResonator
{
    CResonatorBand bands[12];
    TwinResonator()
    {
        const int types[3] = {24, 21, 23};
        const float frequencies[3] = {100.0f, 1000.0f, 2000.0f};
        for (int j = 0; j < 12; ++j)
        {
            bands[j].init(kRate, kBlock);
            if (j < 6)
                bands[j].setParameters(types[j % 3], frequencies[j % 3], 1.0f, 0.707f, 15.0f, 1.0f,
                                       0);
            else
                bands[j].setParameters(0, 0.0f, 1.0f, 0.0f, 15.0f, 1.0f, 0);
        }
    }
    Block run(const Block& in, int channel, float gain)
    {
        Block o(kBlock), a(kBlock), b(kBlock);
        bands[3 * channel].process(in.data(), o.data(), kBlock);
        bands[3 * channel + 1].process(in.data(), a.data(), kBlock);
        bands[3 * channel + 2].process(in.data(), b.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) o[i] = (b[i] + a[i] + o[i]) * gain;
        return o;
    }
};

// Alone, the resonator switched off leaves nothing running and the chain takes its shortcut; with
// a reverb on but routed Off the chain runs on. Either way the bands are reset.
TEST(EffectsChain, SwitchingTheResonatorOffResetsItsBandFilters)
{
    for (bool alone : {true, false})
    {
        SCOPED_TRACE(alone ? "alone" : "with a reverb routed Off");
        ChainProbe p;
        p.routes(0, 0, 0, 0, 1);
        if (!alone) p.e.setReverbOn(1);
        p.e.setResonatorOn(1);
        p.steps(30);
        EXPECT_EQ(p.e.resonatorRunning(), 1);
        p.e.setResonatorOn(0);
        p.step();
        EXPECT_EQ(p.e.resonatorRunning(), 0);

        // Back on, the bands start from rest: they match fresh filters fed the same input.
        p.e.setResonatorOn(1);
        TwinResonator twin;
        for (int b = 0; b < 5; ++b)
        {
            p.step();
            for (int c = 0; c < 2; ++c)
                EXPECT_LT(maxDifference(p.out(c), twin.run(p.mix(c), c, p.e.resonatorGain())), 1e-6)
                    << "block " << b << " channel " << c;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Equaliser

// One band's filter pair set up as the engine sets up its own.
struct TwinBand
{
    CMatchedFilter filters[2];
    TwinBand(int band, float frequency, float q, float gain)
    {
        for (CMatchedFilter& f : filters)
        {
            f.init(kRate, kBlock);
            f.setType(band == 0 ? 13 : 12);
            f.setMatchedDesign(1);
            f.setTableMatching(1);
            f.setSampleRate(kRate);
            f.setParameters(frequency, gain, q);
            f.setTableMatching(1);
        }
    }
    Block run(const Block& in, int channel)
    {
        Block o(kBlock);
        filters[channel].process(in.data(), o.data(), kBlock);
        return o;
    }
};

TEST(EffectsChain, EqualiserBandOneAloneFiltersTheInput)
{
    ChainProbe p;
    p.routes(0, 0, 0, 1, 0);
    p.e.setEqOn(1);
    p.e.setEqBand(1, 5000.0f, 0.7f, 9.0f, 1);
    TwinBand twin(1, 5000.0f, 0.7f, 9.0f);
    double change = 0.0;
    for (int b = 0; b < 40; ++b)
    {
        p.step();
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_LT(maxDifference(p.out(c), twin.run(p.mix(c), c)), 1e-6) << b;
            change = std::max(change, maxDifference(p.out(c), p.mix(c)));
        }
    }
    EXPECT_GT(change, 1e-3) << "the band must change the signal";
    EXPECT_EQ(p.e.equaliserBandRunning(0), 0);
    EXPECT_EQ(p.e.equaliserBandRunning(1), 1);
}

// A band stops either by its own switch (the equaliser stays on and passes its input) or with the
// whole equaliser (then nothing runs and the chain takes its shortcut). Either way it is reset.
TEST(EffectsChain, AnEqualiserBandThatStopsIsResetAndPassesItsInput)
{
    for (bool bandSwitch : {true, false})
    {
        SCOPED_TRACE(bandSwitch ? "band switched off" : "equaliser switched off");
        ChainProbe p;
        p.routes(0, 0, 0, 1, 0);
        p.e.setEqOn(1);
        p.e.setEqBand(0, 200.0f, 1.0f, 12.0f, 1);
        TwinBand twin(0, 200.0f, 1.0f, 12.0f);
        for (int b = 0; b < 30; ++b)
        {
            p.step();
            for (int c = 0; c < 2; ++c) twin.run(p.mix(c), c);
        }
        if (bandSwitch)
            p.e.setEqBand(0, 200.0f, 1.0f, 12.0f, 0);
        else
            p.e.setEqOn(0);
        p.step();
        EXPECT_EQ(p.e.equaliserBandRunning(0), 0);
        EXPECT_LT(maxDifference(p.out(0), p.mixLeft), 1e-7);
        for (CMatchedFilter& f : twin.filters) f.reset();

        p.e.setEqBand(0, 200.0f, 1.0f, 12.0f, 1);
        p.e.setEqOn(1);
        for (int b = 0; b < 10; ++b)
        {
            p.step();
            for (int c = 0; c < 2; ++c)
                EXPECT_LT(maxDifference(p.out(c), twin.run(p.mix(c), c)), 1e-6) << b;
        }
    }
}
// ---------------------------------------------------------------------------------------------
// A delay that takes no input

// A delay routed Off, or onto its own bus, runs on without input: its echoes ring out into its
// bus (here heard through the phaser, which takes that bus) and die away. Fed its own output every
// block instead, it would grow several times louder each second.
TEST(EffectsChain, ADelayWithoutInputRingsOutIntoItsBus)
{
    for (int delayRoute : {kRouteOff, kRouteDelay})
    {
        SCOPED_TRACE(delayRoute == kRouteOff ? "routed Off" : "routed onto itself");
        ChainProbe p(true, [](int channel, int64_t sample)
                     { return sample < 8820 ? twoTones(channel, sample) : 0.0f; });
        p.routes(0, 1, 0, 0, 0);
        p.e.setDelayTimes(100.0f, 150.0f, 1.0, 1.0, 120.0, 0);
        p.e.setDelayFeedback(0.7f, 0.7f);
        p.e.setDelayMix(0.5f, 1);
        p.steps(300);
        p.routes(kRouteDelay, delayRoute, 0, 0, 0);
        std::vector<double> peaks;
        for (int half = 0; half < 6; ++half) peaks.push_back(peak(p.record(500)));
        EXPECT_GT(peaks[0], 1e-3) << "the echoes go on";
        for (size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i], peaks[i - 1]) << i;
        EXPECT_LT(peaks.back(), peaks[0] * 1e-2);
    }
}

// ---------------------------------------------------------------------------------------------
// The whole engine with every effect on

const int kChord[8] = {48, 52, 55, 59, 60, 64, 67, 71};

void holdChord(EngineRig& rig)
{
    for (int k : kChord) rig.noteOn(k, 100);
}

// The peak of the same chord with every effect off: the scale for "bounded".
double dryChordPeak()
{
    EngineRig rig;
    holdChord(rig);
    return offline::peakAbs(rig.render(1.0).left);
}

TEST(EffectsChain, EightVoicesWithEveryEffectOnStayFiniteAndBoundedForTenSeconds)
{
    const double dry = dryChordPeak();
    EngineRig rig;
    enableAllEffects(*rig.engine);
    holdChord(rig);
    double firstRms = 0.0;
    for (int second = 0; second < 10; ++second)
    {
        const auto out = rig.render(1.0);
        ASSERT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right)) << second;
        EXPECT_LT(offline::peakAbs(out.left), 2.0 * dry) << second;
        EXPECT_LT(offline::peakAbs(out.right), 2.0 * dry) << second;
        const double level = offline::rms(out.left);
        if (second == 1) firstRms = level;
        if (second > 1)
        {
            EXPECT_LT(level, 1.5 * firstRms) << "no build-up, second " << second;
        }
    }
    EXPECT_GT(firstRms, 0.05 * dry);
}

// Every 100 ms the five routes jump to another set that checkEffectRoutes allows (self routes
// and Off included). A click is measured as the largest step between neighbouring samples in the
// two internal blocks after a switch; it is louder than the signal when it exceeds the peak of the
// output over the 100 ms before the switch plus the peak over the 100 ms after it, the largest
// step a plain cut from the one signal to the other can make. No 100 ms stretch may exceed four
// times the peak of the same chord played dry.
TEST(EffectsChain, SwitchingLoopFreeRoutesEveryTenthOfASecondNeverClicks)
{
    const double dry = dryChordPeak();
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    enableAllEffects(e);
    holdChord(rig);
    rig.render(0.5);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pick(0, 6);
    auto before = rig.render(0.1);
    int selfOrOff = 0;
    for (int change = 0; change < 100; ++change)
    {
        int r[5]; // phaser, delay, equaliser, reverb, resonator
        do
        {
            for (int& v : r) v = pick(random);
        } while (CMoteurSynthese::checkEffectRoutes(r[0], r[1], r[2], r[3], r[4]) != 0);
        selfOrOff += r[1] == kRouteOff || r[1] == kRouteDelay;
        e.setEffectRoute(kRoutePhaser, static_cast<float>(r[0]));
        e.setEffectRoute(kRouteDelay, static_cast<float>(r[1]));
        e.setEffectRoute(kRouteEqualiser, static_cast<float>(r[2]));
        e.setEffectRoute(kRouteReverb, static_cast<float>(r[3]));
        e.setEffectRoute(kRouteResonator, static_cast<float>(r[4]));
        const auto after = rig.render(0.1);
        for (const auto* channel : {&after.left, &after.right})
        {
            ASSERT_TRUE(offline::allFinite(*channel)) << change;
            const Block& previous = channel == &after.left ? before.left : before.right;
            Block joined(previous.end() - 1, previous.end());
            joined.insert(joined.end(), channel->begin(), channel->end());
            const double click = largestStep(joined, 1, 1 + 2 * kBlock);
            const double around = peak(previous) + offline::peakAbs(*channel, 2 * kBlock);
            EXPECT_LT(click, around) << "change " << change;
            EXPECT_LT(offline::peakAbs(*channel), 4.0 * dry) << "change " << change;
        }
        before = after;
    }
    EXPECT_GT(selfOrOff, 10) << "the sets include delays routed Off or onto themselves";
}

TEST(EffectsChain, ProcessWithEveryEffectOnAllocatesNothing)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    enableAllEffects(e);
    holdChord(rig);
    rig.render(0.05);
    std::vector<float> l(64), r(64);
    AllocationCounter count;
    for (int i = 0; i < 400; ++i)
    {
        if (i == 200) e.setEffectRoute(kRouteReverb, 1.0f);
        e.process(nullptr, nullptr, l.data(), r.data(), 44, 0, 2);
        e.process(nullptr, nullptr, l.data(), nullptr, 44, 0, 1);
    }
    EXPECT_EQ(count.allocations(), 0);
}

} // namespace
