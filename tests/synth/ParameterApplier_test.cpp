/*
 * Checks that ParameterApplier turns each stored parameter id into the right engine calls, using a
 * RecordingEngine that writes every call it receives as a string. The fixture fills a PresetMemory
 * so one-float ids hold distinct values, and apply() runs the applier for a single id against a
 * fresh recorder and returns what was recorded. Expected strings are built with R::call from the
 * same curves and formulas the applier is meant to use, so the tests check routing, argument order
 * and decisions rather than curve shapes. The one ModulationChoices in each fixture lives across
 * apply() calls, so modulation tests depend on the order in which ids are applied.
 */
#include "params/FormulaCurves.h"
#include "params/ParamCurve.h"
#include "params/ParamTable.h"
#include "params/TempoRatio.h"
#include "support/RecordingEngine.h"
#include "synth/ParameterApplier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;
using R = RecordingEngine;
using C = ParamCurveId;

// Maps a normalized value through the curve registered for the id; expected values go through the
// same mapping, so a curve change alone never breaks these tests.
float curve(C id, float x)
{
    return ParamCurve::of(id).map(x);
}

// A memory in which every one-float id holds its own value, so a wrong key shows.
class ApplierFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Heap-allocated and zeroed as a whole, so slots with no one-float id and the chord text
        // start from zero before the pattern below is written.
        memory = std::make_unique<PresetMemory>();
        std::memset(memory.get(), 0, sizeof(PresetMemory));
        for (ParamId id = 0; id < kParamCount; ++id)
        {
            // A negative slot means the id has no single stored float; such ids are skipped here
            // and must never be passed to set().
            const int32_t s = ParamTable::slot(id);
            // Because 37 and 97 share no factor, ids that differ by less than 97 get different
            // values, e.g. id 1 holds 37/97 and id 3 holds 14/97 (111 mod 97); id 0 holds 0.
            if (s >= 0) memory->values[s] = static_cast<float>((id * 37) % 97) / 97.0f;
        }
        // This text comes back verbatim in the expected setArpChordSequence call for id 266.
        std::strcpy(memory->chordText, "00c7");
        in.memory = memory.get();
        // The tempo reappears as the 133 argument of every tempo-aware call (LFO rates,
        // arpeggiator clock, delay times).
        in.tempo = 133.0f;
        // The array is a fixture member, so the pointer stays valid for the whole test.
        in.lineDistance = distances;
    }
    float v(ParamId id) const { return ParamTable::storedValue(*memory, id); }
    // The threshold is inclusive: a stored 0.5 reads as switched on.
    int32_t on(ParamId id) const { return v(id) >= 0.5f ? 1 : 0; }
    void set(ParamId id, float x) { memory->values[ParamTable::slot(id)] = x; }
    // A fresh recorder per call keeps each result to that id's own calls; the shared choices are
    // not reset.
    Calls apply(ParamId id)
    {
        R engine;
        ParameterApplier<R>::apply(engine, id, in, choices);
        return engine.calls;
    }

    std::unique_ptr<PresetMemory> memory;
    double distances[3] = {0.25, 0.5, 0.75};
    ApplyInputs in;
    ModulationChoices choices;
};

struct FamilyCase
{
    const char* name;
    std::vector<ParamId> ids;
};

TEST_F(ApplierFixture, EveryMemberOfAFamilySendsTheWholeFamilyInOrder)
{
    const int32_t triangle[6] = {0, 1, 0, 0, 0, 0};
    // lfoRate takes its input through a pointer, so the stored value is copied into a local first.
    auto lfoRate = [&](ParamId id)
    {
        float x = v(id);
        return FormulaCurves::lfoRate(&x, true, {}, nullptr, 0);
    };
    // Per line: ids of line n in the order of the line-1 ids 0..27.
    const ParamId lineIds[3][28] = {{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                     14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
                                    {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,  41,
                                     42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 49, 219, 54},
                                    {55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                     69, 70, 71, 72, 73, 74, 75, 78, 79, 80, 81, 76, 77, 82}};
    // Every id in ids must produce exactly these calls; an empty calls list means the id sends
    // nothing.
    struct Expect
    {
        std::vector<ParamId> ids;
        Calls calls;
    };
    std::vector<Expect> table;
    for (int32_t L = 0; L < 3; ++L)
    {
        const ParamId* k = lineIds[L];
        // Each line's sync switch sits at 167, 171 and 175, right after that line's three waveform
        // switches.
        const ParamId sync = 167 + 4 * L;
        table.push_back({{k[0], sync},
                         {R::call("setLineLfoRate", L, lfoRate(k[0]), TempoRatio::lfo(v(k[0])),
                                  133.0f, on(sync)),
                          R::call("setLineLfoWaveform", L, triangle, 0.5f, 0.0f, 0.0f, 1.0f)}});
        table.push_back({{k[1]}, {R::call("setPwmAmount", L, curve(C::ModAmount, v(k[1])))}});
        table.push_back({{k[2]}, {R::call("setFmAmount", L, curve(C::ModAmount, v(k[2])))}});
        table.push_back({{k[3]}, {R::call("setPulseWidth", L, curve(C::PulseWidth, v(k[3])))}});
        table.push_back({{k[4]}, {R::call("setNoiseLevel", L, v(k[4]))}});
        // The filter arguments go out as filter 0 from ids k[7], k[8] and then filter 1 from k[5],
        // k[6], not in id order.
        table.push_back(
            {{k[5], k[6], k[7], k[8]},
             {R::call("setLineFilters", L, ParamCurve::lineFilterFrequency(v(k[7]), 0),
                      curve(C::LineResonance, v(k[8])), ParamCurve::lineFilterFrequency(v(k[5]), 1),
                      curve(C::LineResonance, v(k[6])))}});
        // Each line drives two envelopes: index L (0..2) for k[16..19] and index 3 + L (3..5) for
        // k[9..13], whose initial level is halved and negated.
        const int32_t e = 3 + L;
        table.push_back({{k[9], k[10], k[11], k[12], k[13]},
                         {R::call("setEnvelopeAttack", e, curve(C::AttackTime, v(k[11]))),
                          R::call("setEnvelopeDecay", e, curve(C::DecayTime, v(k[12]))),
                          R::call("setEnvelopeRelease", e, curve(C::ReleaseTime, v(k[13]))),
                          R::call("setEnvelopeInitialLevel", e, -0.5f * curve(C::Level, v(k[9]))),
                          R::call("setEnvelopeAttackLevel", e, curve(C::Level, v(k[10])))}});
        table.push_back({{k[14]}, {R::call("setFilterLevel", L, v(k[14]))}});
        table.push_back({{k[15]}, {R::call("setSineLevel", L, v(k[15]))}});
        table.push_back(
            {{k[16]}, {R::call("setEnvelopeAttack", L, curve(C::AttackTime, v(k[16])))}});
        table.push_back({{k[17]}, {R::call("setEnvelopeDecay", L, curve(C::DecayTime, v(k[17])))}});
        table.push_back({{k[18]}, {R::call("setEnvelopeSustain", L, curve(C::Level, v(k[18])))}});
        table.push_back(
            {{k[19]}, {R::call("setEnvelopeRelease", L, curve(C::ReleaseTime, v(k[19])))}});
        table.push_back({{k[20]}, {R::call("setVcaLevel", L, v(k[20]))}});
        // Within the call, the level always precedes the brilliance, so k[22] comes before k[21]
        // and k[24] before k[23].
        table.push_back(
            {{k[21], k[22], k[23], k[24]},
             {R::call("setInitialLevel", L, v(k[22])), R::call("setInitialBrilliance", L, v(k[21])),
              R::call("setAfterLevel", L, v(k[24])), R::call("setAfterBrilliance", L, v(k[23]))}});
        table.push_back(
            {{k[25]}, {R::call("setOscFeet", L, FormulaCurves::feet(v(k[25]), nullptr, 0))}});
        // Detune maps 0..1 onto 1..-1 while pan maps it onto -1..1.
        table.push_back({{k[26]}, {R::call("setDetune", L, 1.0f - 2.0f * v(k[26]))}});
        table.push_back({{k[27]}, {R::call("setPan", L, 2.0f * v(k[27]) - 1.0f)}});
        const ParamId w = 164 + 4 * L;
        // The switches are passed as w + 2, w, w + 1, so the third stored switch is the first
        // argument.
        table.push_back(
            {{w, w + 1, w + 2}, {R::call("setOscWaveforms", L, on(w + 2), on(w), on(w + 1))}});
        // Line filter switches take ids 220..225 in pairs, and key follow takes 226..228.
        const ParamId f = 220 + 2 * L;
        table.push_back({{f, f + 1},
                         {R::call("setLineFilterSwitch", L, 0, on(f)),
                          R::call("setLineFilterSwitch", L, 1, on(f + 1))}});
        table.push_back({{226 + L}, {R::call("setFilterKeyFollow", L, on(226 + L))}});
    }
    // A line's level is sent only when its switch (229..231) is on and its 176..178 value is at
    // most 0.5; otherwise it is 0. The line-level call goes out for any of the ids 98..100,
    // 176..178, 409 and 410, and after setLinesOn for 229..231.
    const float levels[3] = {on(229) && v(176) <= 0.5f ? 0.75f : 0.0f,
                             on(230) && v(177) <= 0.5f ? 0.5f : 0.0f,
                             on(231) && v(178) <= 0.5f ? 0.25f : 0.0f};
    const std::string lineLevels = R::call("setLineLevels", levels[0], levels[1], levels[2]);
    const float chorusSpeed = FormulaCurves::chorusSpeed(v(133));
    const std::string chorus = on(200)
                                   ? R::call("setChorus", chorusSpeed * 0.1111f, v(134), on(199))
                                   : R::call("setChorus", chorusSpeed, v(134) * 0.95f, on(199));
    // Three bands of id 208 choose the resonator type: below 1/3 gives 24, below 2/3 gives 21,
    // anything else 23; for example 0.5 gives 21.
    const int32_t resoType = v(208) < 1.0f / 3.0f ? 24 : v(208) < 2.0f / 3.0f ? 21 : 23;
    // Band b reads ids 154 + 3b to 156 + 3b: band 0 uses 154..156, band 1 157..159, band 2
    // 160..162.
    auto band = [&](int32_t b)
    {
        return R::call("setResonatorBand", b, resoType, on(209),
                       ParamCurve::resonatorFrequency(b, v(154 + 3 * b)),
                       curve(C::ResonatorEmphasis, v(155 + 3 * b)),
                       ParamCurve::resonatorGain(resoType, v(156 + 3 * b)));
    };
    float clockX = v(125);
    const double clockRate = FormulaCurves::clockRate(&clockX, true, {}, nullptr, 0);
    // With sync on, the tempo factor is negated and read from 1 - v, so a stored 0.2 becomes
    // -delay(0.8).
    const double lf = on(197) ? -TempoRatio::delay(1.0f - v(128)) : TempoRatio::delay(v(128));
    const double rf = on(197) ? -TempoRatio::delay(1.0f - v(129)) : TempoRatio::delay(v(129));
    const std::string glide =
        R::call("setGlide", curve(C::GlideTime, v(126)), on(193), on(194), on(190));
    // With this memory the play-mode family sends 18 calls: polyphony 1, mode 0, then voices 0..3
    // active and 4..15 off.
    Calls playMode = {R::call("setPolyphony", 1), R::call("setPlayMode", 0, -1, 1)};
    for (int32_t i = 0; i < 16; ++i) playMode.push_back(R::call("setVoiceActive", i, i < 4));
    std::vector<Expect> global = {
        {{83}, {R::call("setBrilliance", 1.0f - 2.0f * v(83))}},
        {{84}, {R::call("setResonance", 1.0f - v(84))}},
        {{85, 86, 87, 88},
         {R::call("setKeyScaling", 2 * v(85) - 1, 2 * v(86) - 1, 2 * v(87) - 1, 2 * v(88) - 1)}},
        {{90, 179},
         {R::call("setSubOscLfoRate", lfoRate(90), TempoRatio::lfo(v(90)), 133.0f, on(179))}},
        {{91, 92, 93},
         {R::call("setSubOscLfoDepths", curve(C::SubOscDepth, 1 - v(91)),
                  curve(C::SubOscDepth, 1 - v(92)), curve(C::SubOscDepth, 1 - v(93)))}},
        {{94}, {R::call("setVelocityPitch", 1 - v(94))}},
        {{95, 96, 97}, {R::call("setAfterLfo", 1 - v(95), 1 - v(96), 1 - v(97))}},
        {{98, 99, 100, 176, 177, 178, 409, 410}, {lineLevels}},
        {{229, 230, 231}, {R::call("setLinesOn", on(229), on(230), on(231)), lineLevels}},
        {{101, 102, 103, 104, 105},
         {R::call("setRingModulator", curve(C::RingEnvelopeTime, 1 - v(101)),
                  curve(C::RingEnvelopeTime, 1 - v(102)), 1 - v(103),
                  curve(C::RingSpeed, 1 - v(104)), 1 - v(105))}},
        {{127}, {R::call("setDrift", v(127))}},
        {{106, 191, 192}, {R::call("setSustain", on(191), on(192), curve(C::SustainTime, v(106)))}},
        {{107}, {R::call("setOutputLevel", curve(C::OutputLevel, v(107)))}},
        {{108, 282},
         {R::call("setTuning", static_cast<float>(FormulaCurves::tuningRatio(v(108), nullptr, 0)),
                  v(282))}},
        {{123}, {R::call("setPitchBend", 2 * v(123) - 1, -1)}},
        {{195}, {R::call("setPitchBendRange", FormulaCurves::semitoneRange(v(195), nullptr, 0))}},
        {{196}, {R::call("setAfterRange", v(196))}},
        {{124}, {R::call("setModWheel", v(124), -1)}},
        {{125, 136, 137, 187},
         {R::call("setArpClock", clockRate, static_cast<double>(TempoRatio::clock(v(125))), 133.0,
                  on(187), v(136), v(137))}},
        {{126, 193, 194}, {glide}},
        {{128, 129, 130, 131, 132, 197, 198},
         {R::call("setDelayTimes", curve(C::DelayTime, v(128)), curve(C::DelayTime, v(129)), lf, rf,
                  133.0, on(197)),
          R::call("setDelayFeedback", v(130), v(131)), R::call("setDelayMix", v(132), on(198))}},
        {{133, 134, 199, 200}, {chorus}},
        {{138, 139, 140, 141, 142, 143, 204},
         {R::call("setPhaser", on(204), v(143), curve(C::PhaserSweep, v(142)), v(139), v(141),
                  lfoRate(138), v(140))}},
        {{144, 145, 146, 147, 148, 149, 206, 207},
         {R::call("setEqBand", 0, ParamCurve::eqFrequency(v(144), 0), curve(C::EqResonance, v(145)),
                  curve(C::EqGain, v(146)), on(206)),
          R::call("setEqBand", 1, ParamCurve::eqFrequency(v(147), 1), curve(C::EqResonance, v(148)),
                  curve(C::EqGain, v(149)), on(207))}},
        {{205}, {R::call("setEqOn", on(205))}},
        {{150}, {R::call("setReverbPreDelay", curve(C::PreDelay, v(150)))}},
        {{151, 152, 153, 203},
         {R::call("setReverb", v(151), 1 - v(152), v(153), on(203) ? 110.0f : 5.0f)}},
        {{201}, {R::call("setReverbOn", on(201))}},
        {{154, 155, 156}, {band(0)}},
        {{157, 158, 159}, {band(1)}},
        {{160, 161, 162}, {band(2)}},
        {{208, 209}, {band(0), band(1), band(2)}},
        {{210}, {R::call("setResonatorOn", on(210))}},
        {{188, 189}, {R::call("setExpressionRouting", on(188), on(189))}},
        {{263, 264}, {R::call("setMixerRandom", v(263), v(264))}},
        {{276}, {R::call("setEffectsBypass", on(276))}},
        {{163}, {R::call("setBypass", v(163) < 0.5f ? 1 : 0)}},
        {{266}, {R::call("setArpChordSequence", "00c7")}},
        {{268, 269, 274}, playMode},
        {{283, 284, 285, 286, 287, 288, 135, 212, 215, 216, 217, 218, 260,
          261, 270, 271, 272, 273, 275, 289, 303, 330, 408, 411, 502, -1},
         {}},
    };
    // The global entries join the per-line ones, so one loop checks every listed id, including the
    // trailing ids that must send nothing, -1 among them.
    table.insert(table.end(), global.begin(), global.end());
    for (const Expect& e : table)
        for (ParamId id : e.ids) EXPECT_EQ(apply(id), e.calls) << "id " << id;
}

TEST_F(ApplierFixture, LegatoResendsTheGlideAfterThePlayMode)
{
    // Id 190 sends the 18 play-mode calls and then the glide, 19 in all, with the glide last.
    const Calls calls = apply(190);
    ASSERT_EQ(calls.size(), 19u);
    EXPECT_EQ(calls.back(),
              R::call("setGlide", curve(C::GlideTime, v(126)), on(193), on(194), on(190)));
}

TEST_F(ApplierFixture, DecidedValueRules)
{
    struct Case
    {
        ParamId id;
        float value;
        std::string call; // the first call expected
    };
    const Case cases[] = {
        // Polyphony, mode and unison: indices outside their menus are held.
        {274, -5.0f, R::call("setPolyphony", 1)},
        {274, 40.0f, R::call("setPolyphony", 16)},
        {274, 7.0f, R::call("setPolyphony", 8)},
        // The step count is the whole part - 1: a stored 0 switches the step sequence off, 1
        // plays it over the held notes, and a count past the 32 steps keeps the old one.
        {235, 0.0f, R::call("setStepArpLength", -1)},
        {235, 0.9f, R::call("setStepArpLength", -1)},
        {235, 1.0f, R::call("setStepArpLength", 0)},
        {235, 16.0f, R::call("setStepArpLength", 15)},
        {235, 99.0f, R::call("setStepArpLength", 98)},
        // A route that is not exactly 0..6 is Off; the route goes to the effect's own code.
        {277, 2.5f, R::call("setEffectRoute", 4, 0.0f)},
        {278, 6.0f, R::call("setEffectRoute", 3, 6.0f)},
        {279, 7.0f, R::call("setEffectRoute", 2, 0.0f)},
        {202, 0.2f, R::call("setReverbType", 2)},
        {202, 0.5f, R::call("setReverbType", 1)},
        {202, 0.9f, R::call("setReverbType", 3)},
        {211, -2.0f, R::call("setTranspose", -2.0f)},
        {211, 1.7f, R::call("setTranspose", 1.0f)},
    };
    // The raw value is written into the slot, so values outside 0..1 test clamping and menu
    // bounds.
    for (const Case& c : cases)
    {
        set(c.id, c.value);
        // Only the first call is compared, since several of these ids send further calls after it.
        const Calls calls = apply(c.id);
        ASSERT_FALSE(calls.empty()) << c.id;
        EXPECT_EQ(calls.front(), c.call) << "id " << c.id << " value " << c.value;
    }
}

TEST_F(ApplierFixture, PlayModeMenus)
{
    set(274, 3.0f);
    set(269, 7.0f); // no such mode: mode 0 with one voice whatever the unison holds
    set(268, 4.0f);
    // Element 1 is setPlayMode, the call after setPolyphony.
    EXPECT_EQ(apply(269)[1], R::call("setPlayMode", 0, -1, 1));
    set(269, 3.0f);
    // Mode index 3 goes out as mode 5 with unison 4 as 5; at 655, unison 5 gives 6, one above the
    // stored index.
    EXPECT_EQ(apply(269)[1], R::call("setPlayMode", 5, -1, 5));
    set(268, 5.0f);
    EXPECT_EQ(apply(268)[1], R::call("setPlayMode", 5, -1, 6));
}

TEST_F(ApplierFixture, SubOscillatorShapeThresholds)
{
    struct Case
    {
        float v;
        int32_t chosen; // switch index: sine, triangle, ramp down, ramp up, square, noise
    };
    // Worked thresholds: 0 gives noise, 0.17 square, exactly 1/3 ramp down, 0.5 ramp up, 0.7
    // triangle, and 5/6 or more sine.
    const Case cases[] = {{0.0f, 5}, {0.17f, 4},       {1.0f / 3.0f, 2}, {0.5f, 3},
                          {0.7f, 1}, {5.0f / 6.0f, 0}, {1.0f, 0}};
    for (const Case& c : cases)
    {
        set(89, c.v);
        int32_t sw[6] = {};
        sw[c.chosen] = 1;
        // The switch array is passed as a pointer, so the cast picks the overload of R::call that
        // formats an array.
        EXPECT_EQ(apply(89), Calls{R::call("setSubOscLfoWaveform", static_cast<const int32_t*>(sw),
                                           0.5f, 0.0f, 0.0f, 1.0f)})
            << c.v;
    }
}

TEST_F(ApplierFixture, ResonatorBandsKeepTheTypeOfTheTypeSetting)
{
    for (float type : {0.0f, 0.5f, 0.9f})
    {
        set(208, type);
        const int32_t t = type < 1.0f / 3.0f ? 24 : type < 2.0f / 3.0f ? 21 : 23;
        // Applying the type id sends all three bands in band order.
        const Calls all = apply(208);
        ASSERT_EQ(all.size(), 3u);
        // A single band id sends exactly the middle call that the type id produced, so the bands
        // share one type decision.
        EXPECT_EQ(apply(157), Calls{all[1]});
        // R::call formats as "name(a, b, ...)", so the type shows as the second argument right
        // after the band number 1.
        EXPECT_NE(all[1].find("(1, " + std::to_string(t) + ","), std::string::npos) << all[1];
    }
}

// The delay times themselves do not change with sync; only the two tempo factors change, in sign
// and in the value they are read from.
TEST_F(ApplierFixture, DelaySyncFlipsTheSignOfBothTempoFactors)
{
    set(128, 0.2f);
    set(129, 0.7f);
    set(197, 0.0f);
    const std::string free = apply(197)[0];
    set(197, 1.0f);
    const std::string synced = apply(197)[0];
    // Free: delay(0.2) and delay(0.7). Synced: -delay(0.8) and -delay(0.3), the stored values
    // taken from 1.
    EXPECT_EQ(free, R::call("setDelayTimes", curve(C::DelayTime, 0.2f), curve(C::DelayTime, 0.7f),
                            static_cast<double>(TempoRatio::delay(0.2f)),
                            static_cast<double>(TempoRatio::delay(0.7f)), 133.0, 0));
    EXPECT_EQ(synced, R::call("setDelayTimes", curve(C::DelayTime, 0.2f), curve(C::DelayTime, 0.7f),
                              -static_cast<double>(TempoRatio::delay(0.8f)),
                              -static_cast<double>(TempoRatio::delay(0.3f)), 133.0, 1));
}

// The shared choices start at -1 for source and destination; each application compares the slot
// with them, sends one off call per changed choice, and then the on call.
TEST_F(ApplierFixture, ModulationSlotSwitchesOffThenOn)
{
    set(236, 3.0f);  // MOD1 source
    set(245, 12.0f); // MOD1 destination
    set(109, 0.75f);
    // First application: both choices differ from -1, two off calls with the old choices.
    EXPECT_EQ(apply(236), (Calls{R::call("assignModulation", 0, -1, -1, 0.0f, 0),
                                 R::call("assignModulation", 0, -1, -1, 0.0f, 0),
                                 R::call("assignModulation", 0, 3, 12, 0.5f, 1)}));
    // Nothing changed: only the switching-on call.
    EXPECT_EQ(apply(245), Calls{R::call("assignModulation", 0, 3, 12, 0.5f, 1)});
    set(245, 4.0f);
    // Only the destination changed, so one off call carries the previous choices 3 and 12 before
    // the new on call.
    EXPECT_EQ(apply(245), (Calls{R::call("assignModulation", 0, 3, 12, 0.0f, 0),
                                 R::call("assignModulation", 0, 3, 4, 0.5f, 1)}));
    // The amount id updates the running assignment without switching it off or on; a stored 0.75
    // reaches the engine as 0.5.
    EXPECT_EQ(apply(109), Calls{R::call("setModulationAmount", 0, 3, 4, 0.5f)});
    // A fixed-source slot (WHEEL) never switches off for its source.
    set(256, 2.0f);
    set(120, 1.0f);
    // The wheel slot, 11, keeps source 10 in its off call, and only the destination change
    // produces it.
    EXPECT_EQ(apply(256), (Calls{R::call("assignModulation", 11, 10, -1, 0.0f, 0),
                                 R::call("assignModulation", 11, 10, 2, 1.0f, 1)}));
}

TEST_F(ApplierFixture, MixerTrajectorySendsEveryPointFromItsBlock)
{
    // Every word of the block holds a value of its own, so a point or a path read from the wrong
    // place shows.
    for (int32_t w = PresetMemory::kMixerPointXSlot; w < PresetMemory::kMixerBlockEnd; ++w)
        memory->values[w] = static_cast<float>(w) * 0.001f;
    // The state slots hold j*8 + 0.7, and the expected call carries j*8, so the fractional part
    // must be dropped.
    for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
        memory->values[PresetMemory::kMixerPointStateSlot + j] = static_cast<float>(j * 8) + 0.7f;
    set(259, 2.0f);
    set(262, 1.0f);
    Calls expected = {R::call("setMixerTrajectoryType", 2, 1)};
    for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
    {
        const int32_t px = PresetMemory::mixerPathXSlot(j);
        const int32_t py = PresetMemory::mixerPathYSlot(j);
        const float* w = memory->values;
        // Each point reads the raw slots 403 + j and 419 + j plus its X and Y path words at px, px
        // + 127, py and py + 127.
        expected.push_back(R::call("setMixerPoint", j, j * 8, w[403 + j], w[419 + j], w[px],
                                   w[px + 127], w[py], w[py + 127]));
    }
    EXPECT_EQ(apply(259), expected);
    // Both the trajectory type id and id 262 send the same full list of points.
    EXPECT_EQ(apply(262), expected);
    // Point 0 is the line mixer's own point, ids 409 and 410.
    EXPECT_EQ(ParamTable::slot(409), PresetMemory::kMixerPointXSlot);
    EXPECT_EQ(ParamTable::slot(410), PresetMemory::kMixerPointYSlot);
}

TEST_F(ApplierFixture, ApplyAllRunsEveryIdOnceInOrderAndMarksItAfterItsCalls)
{
    R engine;
    std::vector<ParamId> applied;
    std::vector<ParamId> marked;
    // applyAll is given two callbacks: one that applies an id and one that marks it. The mark
    // callback also writes into the call log so that ordering can be checked.
    ApplyRules::applyAll(
        [&](ParamId id)
        {
            applied.push_back(id);
            ParameterApplier<R>::apply(engine, id, in, choices);
        },
        [&](ParamId id)
        {
            marked.push_back(id);
            engine.calls.push_back("mark " + std::to_string(id));
        });
    std::vector<ParamId> expectedApplied;
    // Ids 0..288 are applied in ascending order; ids 418..450 are then only marked, never applied.
    for (ParamId id = 0; id <= 288; ++id) expectedApplied.push_back(id);
    EXPECT_EQ(applied, expectedApplied);
    std::vector<ParamId> expectedMarked = expectedApplied;
    for (ParamId id = 418; id <= 450; ++id) expectedMarked.push_back(id);
    EXPECT_EQ(marked, expectedMarked);

    // Each id's calls come before its mark and after the previous id's mark.
    const Calls& calls = engine.calls;
    auto markAt = [&](ParamId id)
    { return std::find(calls.begin(), calls.end(), "mark " + std::to_string(id)) - calls.begin(); };
    const auto delayCalls = [&](ptrdiff_t from, ptrdiff_t to)
    {
        return std::count_if(calls.begin() + from, calls.begin() + to,
                             [](const std::string& c) { return c.rfind("setDelayTimes", 0) == 0; });
    };
    // Calls between one id's mark and the next belong to the next id, so id 127 sends no delay
    // call and id 128 sends one.
    EXPECT_EQ(delayCalls(markAt(126), markAt(127)), 0);
    EXPECT_EQ(delayCalls(markAt(127), markAt(128)), 1); // id 128's own sending
    // The delay family goes out once per member id, seven times in all.
    EXPECT_EQ(delayCalls(0, static_cast<ptrdiff_t>(calls.size())), 7);

    // The resonator bands end with the type row's order, sent by 208 and 209 after the bands.
    std::vector<std::string> bands;
    for (const std::string& c : calls)
        if (c.rfind("setResonatorBand", 0) == 0) bands.push_back(c);
    // Each of the nine single band ids sends one band, and 208 and 209 send three each, 15 in all;
    // the last three come from 209.
    ASSERT_EQ(bands.size(), 9u + 6u);
    EXPECT_EQ(Calls(bands.end() - 3, bands.end()), apply(209));

    // A fresh pass switches every user slot off with no choice before switching it on.
    for (int32_t s = 0; s < 14; ++s)
    {
        const std::string off =
            R::call("assignModulation", s, s < 9 ? -1 : choices.source[s], -1, 0.0f, 0);
        const auto firstOff = std::find(calls.begin(), calls.end(), off);
        ASSERT_NE(firstOff, calls.end()) << s;
        const std::string onPrefix = "assignModulation(" + std::to_string(s) + ", ";
        const auto firstOn = std::find_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) {
                                              // An on call is recognised by its slot prefix and
                                              // its final argument 1.
                                              return c.rfind(onPrefix, 0) == 0 && c.size() > 3 &&
                                                     c.compare(c.size() - 3, 3, ", 1)") == 0;
                                          });
        EXPECT_LT(firstOff, firstOn) << s;
    }
}

TEST_F(ApplierFixture, NothingWithoutAMemoryAndNaNStaysOutOfIndices)
{
    // NaN in every stored slot checks that menu and count indices never take a NaN: polyphony
    // falls back to 1 and the step length to -1.
    for (ParamId id = 0; id <= 410; ++id)
    {
        const int32_t s = ParamTable::slot(id);
        if (s >= 0) memory->values[s] = std::nanf("");
    }
    R engine;
    for (ParamId id = 0; id <= 410; ++id) ParameterApplier<R>::apply(engine, id, in, choices);
    for (const std::string& c : engine.calls)
    {
        if (c.rfind("setPolyphony", 0) == 0)
        {
            EXPECT_EQ(c, R::call("setPolyphony", 1));
        }
        if (c.rfind("setStepArpLength", 0) == 0)
        {
            EXPECT_EQ(c, R::call("setStepArpLength", -1)); // NaN reads as 0: off
        }
    }
    // Without a memory, the applier sends nothing at all.
    in.memory = nullptr;
    EXPECT_TRUE(apply(5).empty());
}
} // namespace
