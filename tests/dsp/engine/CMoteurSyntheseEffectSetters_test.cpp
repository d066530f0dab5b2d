/*
 * Tests the engine's effect setters by calling each one with valid, fractional, out-of-range and
 * non-numeric values and reading back what the engine or the addressed module stored. Each test or
 * case builds a fresh EngineRig or ChainProbe, so no earlier setting carries over. The chain tests
 * then run blocks through the probe, because smoothed values and filter settings only arrive once
 * the modules process. The last test hands a table of named setters to a shared stress helper,
 * which feeds bad values, restores normal settings and checks the sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"
#include "support/SetterStress.h"
#include "tests/dsp/engine/EngineChainProbe.h"

namespace
{
using namespace chainprobe;

// NaN and infinity are fed to setters that must reject or clamp them instead of storing them.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(EffectSetters, RoutesTakeOnlyWholeMenuValues)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const struct
    {
        float value;
        int32_t route;
    } cases[] = {{0.0f, 0},   {1.0f, 1}, {2.0f, 2},  {6.0f, 6}, {2.5f, 0},
                 {5.999f, 0}, {7.0f, 0}, {-1.0f, 0}, {kNan, 0}, {kInf, 0}};
    // Cases run in order on one engine, so {2.5, 0} follows {6, 6}: a value that is not a whole
    // route code must drop the route to 0 rather than keep the previous one.
    for (int32_t effect = kRoutePhaser; effect <= kRouteResonator; ++effect)
        for (const auto& c : cases)
        {
            e.setEffectRoute(effect, c.value);
            EXPECT_EQ(e.routeOf(effect), c.route) << effect << " <- " << c.value;
        }
    // The delay is set to 4 first; codes outside the phaser-to-resonator range must then change no
    // route, so it still reads 4.
    e.setEffectRoute(kRouteDelay, 4.0f);
    for (int32_t notAnEffect : {-1, 0, 1, 7}) e.setEffectRoute(notAnEffect, 3.0f);
    EXPECT_EQ(e.routeOf(kRouteDelay), 4);
}

TEST(EffectSetters, TransposeIsTwelveTimesTheWholeOctaves)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const struct
    {
        float octaves;
        int32_t semitones;
    } cases[] = {{1.0f, 12}, {-2.0f, -24}, {1.7f, 12},  {-1.5f, -12},
                 {0.4f, 0},  {kNan, 0},    {1e9f, 120}, {-kInf, -120}};
    // The cases show truncation toward zero (1.7 gives 12, -1.5 gives -12), NaN giving 0, and a
    // hold at ten octaves (1e9 gives 120, minus infinity gives -120).
    for (const auto& c : cases)
    {
        e.setTranspose(c.octaves);
        EXPECT_EQ(e.transpose(), c.semitones) << c.octaves;
    }
}

TEST(EffectSetters, OutputLevelStaysWithinUnity)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const struct
    {
        float level;
        float target;
    } cases[] = {{0.7f, 0.7f},  {0.0f, 0.0f}, {kNan, 0.0f},
                 {-3.0f, 0.0f}, {5.0f, 1.0f}, {kInf, 1.0f}};
    for (const auto& c : cases)
    {
        // The level is held in [0, 1]: NaN and negatives give 0, while 5 and infinity give 1.
        // EXPECT_EQ is exact, so the stored target must be the held value unchanged.
        e.setOutputLevel(c.level);
        EXPECT_EQ(e.outputGainTarget(), c.target) << c.level;
    }
}

// Each setter's arguments arrive in the right place of its module (argument order, fixed values
// and unit conversions).
TEST(EffectSetters, SettingsReachTheirModules)
{
    ChainProbe p;
    CMoteurSynthese& e = p.e;
    e.setRingModulator(5.0f, 50.0f, 0.5f, 200.0f, 0.3f);
    // The first argument, 5, must read back as a depth of 24 semitones.
    EXPECT_FLOAT_EQ(e.ringModulator().depthSemitones(), 24.0f);

    e.setDelayTimes(250.0f, 375.0f, 2.0, -4.0, 120.0, 0);
    EXPECT_FLOAT_EQ(e.delay().timeLeft(), 250.0f);
    EXPECT_FLOAT_EQ(e.delay().timeRight(), 375.0f);
    // With the last argument 1, the times follow the tempo. At 120 beats per minute a beat is 500
    // ms, so a multiplier of 2.0 gives 1000 ms, and -4.0 divides the beat, giving 500 / 4 = 125
    // ms.
    e.setDelayTimes(250.0f, 375.0f, 2.0, -4.0, 120.0, 1); // one beat is 500 ms
    EXPECT_FLOAT_EQ(e.delay().timeLeft(), 1000.0f);
    EXPECT_FLOAT_EQ(e.delay().timeRight(), 125.0f);
    e.setDelayFeedback(0.3f, 0.6f);
    EXPECT_FLOAT_EQ(e.delay().feedbackLeft(), 0.3f);
    EXPECT_FLOAT_EQ(e.delay().feedbackRight(), 0.6f);
    // setDelayFeedback takes only the two straight amounts; the cross term must stay exactly zero.
    EXPECT_EQ(e.delay().crossLeft(), 0.0f);

    e.setChorus(0.5f, 0.7f, 1);
    EXPECT_FLOAT_EQ(e.chorus().amount(), 0.7f);
    // The second argument becomes the amount, the mode reads back as the fixed value 12, and the
    // last argument switches the chorus on.
    EXPECT_EQ(e.chorus().mode(), 12);
    EXPECT_EQ(e.chorusOn(), 1);

    e.setReverb(0.6f, 0.4f, 0.5f, 110.0f);
    e.setReverbPreDelay(30.0f);
    e.setReverbType(3);
    EXPECT_FLOAT_EQ(e.reverb().highPassFrequency(), 110.0f);
    EXPECT_FLOAT_EQ(e.reverb().preDelayTarget(), 30.0f);
    EXPECT_EQ(e.reverb().type(), 3);
    // The engine sets the reverb to give only its wet signal.
    EXPECT_EQ(e.reverb().wetOnly(), 1);

    e.setPhaser(1, 0.25f, 3000.0f, 0.7f, 0.6f, 2.5f, 0.5f);
    EXPECT_FLOAT_EQ(e.phaser().lfoRate(), 2.5f);
    // The smoothed settings arrive once the modules have run for a while.
    e.setReverbOn(1);
    // The phaser and the reverb go on Main Out and the reverb is on, so both modules run; 2000
    // steps let the smoothed sweep (third phaser argument), dry/wet (second) and reverb level
    // (third) settle.
    p.routes(1, 0, 1, 0, 0);
    p.steps(2000);
    EXPECT_NEAR(e.phaser().sweep(), 3000.0f, 1.0f);
    EXPECT_NEAR(e.phaser().dryWet(), 0.25f, 1e-3f);
    EXPECT_NEAR(e.reverb().level(), 0.5f, 1e-3f);

    // setPhaser's first argument and setReverbOn switch these on; setDelayMix's second argument,
    // setEqOn and setResonatorOn switch on the other three.
    for (int32_t effect : {kRoutePhaser, kRouteReverb}) EXPECT_EQ(e.effectOn(effect), 1);
    e.setDelayMix(0.5f, 1);
    e.setEqOn(1);
    e.setResonatorOn(1);
    for (int32_t effect : {kRouteDelay, kRouteEqualiser, kRouteResonator})
        EXPECT_EQ(e.effectOn(effect), 1);
}

// A band's four filters (left and right, both stages) take the band's settings; the gain in dB
// becomes a linear factor. Values that are not numbers leave the band as it was.
TEST(EffectSetters, ResonatorBandSetsItsFourFilters)
{
    struct Case
    {
        std::string name;
        int32_t band;
        float frequency, emphasis, gainDb;
        bool changes;
        float linearGain;
    };
    // Each linear gain is 10^(dB/20): +6 dB gives 1.99526, -30 dB gives 0.0316228, and the +15 dB
    // hold gives 5.62341. Cases with changes false must leave all twelve filters at their starting
    // values.
    const Case cases[] = {
        {"band 0 at +6 dB", 0, 500.0f, 2.0f, 6.0f, true, 1.99526f},
        {"band 1 at -30 dB", 1, 700.0f, 4.0f, -30.0f, true, 0.0316228f},
        {"band 2 at 0 dB", 2, 5000.0f, 0.4f, 0.0f, true, 1.0f},
        {"a gain far out of range is held at +15 dB", 1, 700.0f, 4.0f, 1e9f, true, 5.62341f},
        {"a gain far below range is held at -30 dB", 0, 700.0f, 4.0f, -1e9f, true, 0.0316228f},
        {"band 3 names nothing", 3, 500.0f, 2.0f, 6.0f, false, 1.0f},
        {"band -1 names nothing", -1, 500.0f, 2.0f, 6.0f, false, 1.0f},
        {"a gain that is not a number", 2, 5000.0f, 0.4f, kNan, false, 1.0f},
        {"a frequency that is not a number", 0, kNan, 2.0f, 6.0f, false, 1.0f},
    };
    // Starting frequencies of the first six filters, one per band.
    const float startFrequency[3] = {100.0f, 1000.0f, 2000.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainProbe p;
        p.routes(0, 0, 0, 0, 1);
        p.e.setResonatorOn(1);
        // Type 24 must read back as kLowPass on the band's filters.
        p.e.setResonatorBand(c.band, 24, 1, c.frequency, c.emphasis, c.gainDb);
        EXPECT_EQ(p.e.resonatorSecondStage(), 1) << "the second stage is set whatever the band";
        p.step(); // the filters take their settings when they run
        for (int32_t f = 0; f < 12; ++f)
        {
            // A filter belongs to band f % 3, so band 1 owns filters 1, 4, 7 and 10.
            const bool ofBand = c.changes && f % 3 == c.band;
            const CResonatorBand& r = p.e.resonatorBand(f);
            if (ofBand)
            {
                EXPECT_NEAR(r.gain(), c.linearGain, c.linearGain * 1e-5) << f;
                EXPECT_FLOAT_EQ(r.frequency(), c.frequency) << f;
                EXPECT_FLOAT_EQ(r.q(), c.emphasis) << f;
                EXPECT_EQ(r.type(), CResonatorBand::kLowPass) << f;
            }
            else
            {
                EXPECT_EQ(r.gain(), 1.0f) << f;
                // Only the first six filters have a known starting frequency; the other six are
                // checked for unit gain alone.
                if (f < 6)
                {
                    EXPECT_EQ(r.frequency(), startFrequency[f % 3]) << f;
                }
            }
        }
    }
}

TEST(EffectSetters, EqualiserBandSettingsReachOnlyThatBandsFilters)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    struct Want
    {
        float frequency, gain, q;
    };
    // Band 0's values are taken before any setter runs, to show later calls on band 1 leave them
    // alone.
    const Want start{e.equaliserFilter(0).requestedFrequency(),
                     e.equaliserFilter(0).requestedGain(), e.equaliserFilter(0).requestedQ()};
    auto expectBand = [&](int band, const Want& w)
    {
        // Band n owns filters 2n and 2n+1, so band 1 checks filters 2 and 3.
        for (int f = 2 * band; f < 2 * band + 2; ++f)
        {
            EXPECT_FLOAT_EQ(e.equaliserFilter(f).requestedFrequency(), w.frequency) << f;
            EXPECT_FLOAT_EQ(e.equaliserFilter(f).requestedGain(), w.gain) << f;
            EXPECT_FLOAT_EQ(e.equaliserFilter(f).requestedQ(), w.q) << f;
        }
    };
    e.setEqBand(1, 3000.0f, 2.0f, 6.0f, 1);
    // setEqBand takes frequency, Q and then gain; Want lists them as frequency, gain and Q.
    expectBand(1, {3000.0f, 6.0f, 2.0f});
    expectBand(0, start);
    EXPECT_EQ(e.equaliserBandOn(1), 1);
    EXPECT_EQ(e.equaliserBandOn(0), 0);

    e.setEqBand(7, 9000.0f, 0.5f, -3.0f, 0); // any band other than 0 is band 1
    expectBand(1, {9000.0f, -3.0f, 0.5f});
    expectBand(0, start);
    EXPECT_EQ(e.equaliserBandOn(1), 0);

    e.setEqBand(0, 100.0f, 0.7f, 12.0f, 1);
    expectBand(0, {100.0f, 12.0f, 0.7f});
    expectBand(1, {9000.0f, -3.0f, 0.5f});
    EXPECT_EQ(e.equaliserBandOn(0), 1);
}

// Off, the chorus is emptied before it takes its new settings, so that switched on again it
// starts without the sound it held. Fed silence, its taps (about 2 and 4 ms back) then read
// nothing; only the ringing of their filters is left.
TEST(EffectSetters, ChorusSwitchedOffIsEmptied)
{
    // held[0] is for a chorus left on, held[1] for one switched off and back on.
    double held[2] = {0.0, 0.0};
    for (int switchedOff : {0, 1})
    {
        EngineRig rig(kRate, false);
        CMoteurSynthese& e = *rig.engine;
        e.setChorus(0.5f, 0.7f, 1);
        Block in(kBlock), l(kBlock), r(kBlock);
        // Twenty blocks of two tones go straight into the chorus's own process call, filling its
        // lines without the engine chain.
        for (int b = 0; b < 20; ++b)
        {
            for (int i = 0; i < kBlock; ++i) in[i] = twoTones(0, b * kBlock + i);
            e.chorus().process(in.data(), in.data(), l.data(), r.data(), nullptr, nullptr, kBlock);
        }
        if (switchedOff) e.setChorus(0.5f, 0.7f, 0);
        EXPECT_EQ(e.chorusOn(), switchedOff ? 0 : 1);
        e.setChorus(0.5f, 0.7f, 1);
        const Block silence(kBlock, 0.0f);
        for (int b = 0; b < 4; ++b)
        {
            e.chorus().process(silence.data(), silence.data(), l.data(), r.data(), nullptr, nullptr,
                               kBlock);
            // Only the third and fourth silent blocks count; each keeps the larger of its
            // left-plus-right peak and the value already held.
            if (b >= 2) held[switchedOff] = std::max(held[switchedOff], peak(l) + peak(r));
        }
    }
    EXPECT_GT(held[0], 0.5) << "left on, the chorus still sounds what it held";
    EXPECT_LT(held[1], 0.1 * held[0]);
}

// Switched off while its echoes sound, the delay fades them out instead of cutting them, and it
// starts again empty.
TEST(EffectSetters, DelaySwitchedOffFadesItsEchoesThenStartsEmpty)
{
    // Two tones for the first 4410 samples, then silence, so only echoes remain.
    ChainProbe p(true, [](int channel, int64_t sample)
                 { return sample < 4410 ? twoTones(channel, sample) : 0.0f; });
    p.routes(0, 1, 0, 0, 0);
    // Short times with 0.8 feedback keep the echoes sounding well after the tone ends.
    p.e.setDelayTimes(60.0f, 90.0f, 1.0, 1.0, 120.0, 0);
    p.e.setDelayFeedback(0.8f, 0.8f);
    p.e.setDelayMix(0.5f, 1);
    const Block echoes = p.record(400); // the fade-in, the tone and 0.3 s of echoes
    // The largest sample-to-sample step in the last 4410 echo samples is the yardstick for a
    // click.
    const double echoStep = largestStep(echoes, echoes.size() - 4410, echoes.size());
    const double echoPeak = peak(Block(echoes.end() - 4410, echoes.end()));
    ASSERT_GT(echoPeak, 0.02);

    p.e.setDelayMix(0.5f, 0);
    // joined starts with the last echo sample, so its first measured step spans the switch.
    Block joined(echoes.end() - 1, echoes.end());
    const Block fading = p.record(400);
    joined.insert(joined.end(), fading.begin(), fading.end());
    EXPECT_LT(largestStep(joined, 1, 4 * kBlock), 1.5 * echoStep) << "no step at the switch";
    EXPECT_GT(peak(Block(fading.begin(), fading.begin() + 4 * kBlock)), 0.3 * echoPeak)
        << "the echoes go on into the fade";
    // The last ten blocks must be exactly silent once the fade ends.
    EXPECT_EQ(peak(Block(fading.end() - 10 * kBlock, fading.end())), 0.0) << "faded out";

    p.e.setDelayMix(0.5f, 1);
    // Switched back on with only silence coming in, any output could only be the old tone left in
    // the lines.
    EXPECT_EQ(peak(p.record(400)), 0.0) << "no echo of the old tone";
}

// Values that are not numbers, or lie far outside their range, never reach the sound: the
// engine plays on, finite and bounded, and plays normally once valid values return (nothing
// broken sticks in a module's state).
TEST(EffectSetters, ValuesThatAreNotNumbersNeverReachTheSound)
{
    // Each lambda passes the same value x to every float argument, while switches and indices stay
    // fixed, so the value reaches a module that is on.
    const std::vector<setterstress::NamedSetter> setters = {
        {"ring modulator", [](CMoteurSynthese& e, float x) { e.setRingModulator(x, x, x, x, x); }},
        {"chorus", [](CMoteurSynthese& e, float x) { e.setChorus(x, x, 1); }},
        {"delay times", [](CMoteurSynthese& e, float x) { e.setDelayTimes(x, x, x, x, x, 1); }},
        {"delay feedback", [](CMoteurSynthese& e, float x) { e.setDelayFeedback(x, x); }},
        {"delay mix", [](CMoteurSynthese& e, float x) { e.setDelayMix(x, 1); }},
        {"phaser", [](CMoteurSynthese& e, float x) { e.setPhaser(1, x, x, x, x, x, x); }},
        {"equaliser band 0", [](CMoteurSynthese& e, float x) { e.setEqBand(0, x, x, x, 1); }},
        {"equaliser band 1", [](CMoteurSynthese& e, float x) { e.setEqBand(1, x, x, x, 1); }},
        {"reverb", [](CMoteurSynthese& e, float x) { e.setReverb(x, x, x, x); }},
        {"reverb pre-delay", [](CMoteurSynthese& e, float x) { e.setReverbPreDelay(x); }},
        {"resonator band",
         [](CMoteurSynthese& e, float x) { e.setResonatorBand(1, 21, 1, x, x, x); }},
        {"output level", [](CMoteurSynthese& e, float x) { e.setOutputLevel(x); }},
        {"velocity pitch", [](CMoteurSynthese& e, float x) { e.setVelocityPitch(x); }},
        {"transpose", [](CMoteurSynthese& e, float x) { e.setTranspose(x); }},
    };
    // Everything goes back on at unit level with no velocity pitch or transpose, so the helper can
    // check that the engine plays normally after the bad values.
    const auto restore = [](EngineRig& rig)
    {
        CMoteurSynthese& e = *rig.engine;
        enableAllEffects(e);
        e.setOutputLevel(1.0f);
        e.setVelocityPitch(0.0f);
        e.setTranspose(0.0f);
    };
    // Far from overflow: the widest hold is the equaliser's +60 dB.
    setterstress::expectBadValuesNeverReachTheSound(setters,
                                                    {.restore = restore, .peakLimit = 1e5});
}
} // namespace
