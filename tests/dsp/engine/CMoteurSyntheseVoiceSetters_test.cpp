/*
 * Tests that the engine's voice-level setters write the expected amounts into fixed modulation
 * connections of all 16 voices, and that values out of range or not numbers are held or ignored.
 * amountOf reads a voice's input list directly, so most checks see the stored amount rather than
 * the sound, while the render tests go through EngineRig's noteOn and render. Sub-oscillator LFO
 * depths reach the voices only in the next rendered block, so tests that check them render a few
 * frames first. Several tests reuse one rig across cases, so each case leaves the engine at values
 * the next can start from.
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

namespace
{
constexpr float kRate = 44100.0f;
// Used both as a bad input and as amountOf's marker for a missing connection.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The amount of the connection with the given key at a voice destination (NaN when absent).
float amountOf(CMoteurSynthese& e, int32_t voice, int32_t destination, int32_t key)
{
    // Filled by inputEntries with the number of counted entries; only those are searched below.
    int32_t count = 0;
    const ModInputEntry* list = e.voice(voice).inputEntries(destination, count);
    // The first entry with the key wins, so two connections from one source would not be summed
    // here.
    for (int32_t i = 0; i < count; ++i)
        if (list[i].key == key) return list[i].amount;
    // NaN is never equal or near anything, so a missing connection fails EXPECT_EQ and EXPECT_NEAR
    // instead of reading as 0.
    return kNan;
}

// One expected connection: the destination input, the source id (used as the entry key by
// amountOf) and the amount after the engine's scaling.
struct Connection
{
    int32_t destination, source;
    float amount;
};

// The amount setters: each lands on its fixed connections, on all 16 voices.
TEST(VoiceSetters, AmountSettersReachTheirFixedConnectionsOnEveryVoice)
{
    struct Case
    {
        std::string name;
        std::function<void(CMoteurSynthese&)> set;
        std::vector<Connection> want;
    };
    // Expected amounts are the setter value times a factor per destination. For example, FM 0.5
    // gives 12 at destination 16, a factor of 24. Brilliance 0.5 gives 36 on the low-pass and 36 x
    // 0.33 = 11.88 on the high-pass. Pan p gives 1 - p and 1 + p: -1 gives 2 and 0, and 0.25 gives
    // 0.75 and 1.25.
    const Case cases[] = {
        {"pulse-width modulation of line 1",
         [](CMoteurSynthese& e) { e.setPwmAmount(1, 0.4f); },
         {{9, 127, 0.2f}}},
        {"frequency modulation of line 2",
         [](CMoteurSynthese& e) { e.setFmAmount(2, 0.5f); },
         {{16, 132, 12.0f}}},
        {"bend range on all three oscillators",
         [](CMoteurSynthese& e) { e.setPitchBendRange(12.0f); },
         {{0, 88, 12.0f}, {8, 88, 12.0f}, {16, 88, 12.0f}}},
        {"initial level of line 0",
         [](CMoteurSynthese& e) { e.setInitialLevel(0, 0.7f); },
         {{109, 105, 0.7f}, {116, 105, 0.7f}}},
        {"after level of line 1",
         [](CMoteurSynthese& e) { e.setAfterLevel(1, 0.3f); },
         {{111, 98, 0.3f}, {118, 98, 0.3f}}},
        {"initial brilliance of line 2: 72 x, a third of it on the high-pass",
         [](CMoteurSynthese& e) { e.setInitialBrilliance(2, 0.5f); },
         {{327, 105, 11.88f}, {330, 105, 36.0f}}},
        {"after brilliance of line 0",
         [](CMoteurSynthese& e) { e.setAfterBrilliance(0, -0.25f); },
         {{315, 98, -5.94f}, {318, 98, -18.0f}}},
        {"pan of line 1 fully left",
         [](CMoteurSynthese& e) { e.setPan(1, -1.0f); },
         {{112, 49, 2.0f}, {119, 49, 0.0f}}},
        {"pan of line 2 a quarter right",
         [](CMoteurSynthese& e) { e.setPan(2, 0.25f); },
         {{114, 51, 0.75f}, {121, 51, 1.25f}}},
        {"sub-oscillator LFO on the output level",
         [](CMoteurSynthese& e) { e.setSubOscLfoDepths(0.1f, 0.2f, 0.6f); },
         {{115, 183, 0.6f}, {122, 183, 0.6f}}},
    };
    // One rig for all cases: the settings pile up, but each case checks connections that no
    // earlier case writes to.
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(e);
        // Checking every voice shows that the setter reaches all 16 voices and not only the first.
        for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
            for (const Connection& w : c.want)
                EXPECT_NEAR(amountOf(e, v, w.destination, w.source), w.amount, 1e-5)
                    << "voice " << v << ", " << w.source << " -> " << w.destination;
    }
}

TEST(VoiceSetters, DetuneIsARatioOfSemitones)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const struct
    {
        int32_t line;
        float semitones;
        double ratio;
    } cases[] = {{0, 1.0f, 1.0594631},
                 {1, -1.0f, 1.0 / 1.0594631},
                 {2, 12.0f, 2.0},
                 {1, 0.5f, std::sqrt(1.0594631)}};
    for (const auto& c : cases)
    {
        e.setDetune(c.line, 0.0f);
        const float base[3] = {e.voice(11).oscillatorFrequency(0),
                               e.voice(11).oscillatorFrequency(1),
                               e.voice(11).oscillatorFrequency(2)};
        e.setDetune(c.line, c.semitones);
        // Only the detuned line may move; the other two must keep a ratio of 1.
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(e.voice(11).oscillatorFrequency(k) / base[k], k == c.line ? c.ratio : 1.0,
                        1e-6)
                << "line " << k << " after detuning line " << c.line;
    }
}

// The engine's depths of the sub-oscillator LFO reach each active voice at the next block;
// the aftertouch speed sets the LFO's rate input once.
TEST(VoiceSetters, SubOscillatorDepthsReachActiveVoicesAtTheNextBlock)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    // Voice 5 is made inactive, so it must not receive the depths at the next block.
    e.setVoiceActive(5, 0);
    // Pitch depth 0.5 becomes 24 on each pitch input (x 48), and low-pass depth 0.25 becomes 12.
    // The high-pass gets 12 x 0.33 = 3.96, and the level depth is 0.
    e.setSubOscLfoDepths(0.5f, 0.25f, 0.0f);
    e.setAfterLfo(0.5f, 0.0f, 0.0f);
    int32_t count = 0;
    // The aftertouch speed 0.5 lands at once as 24 on the LFO's rate input, and it is the only
    // connection there.
    const ModInputEntry* rate = e.subLfo().inputEntries(0, count);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(rate[0].amount, 24.0f);
    EXPECT_EQ(amountOf(e, 3, 0, 183), 0.0f) << "not before the next block";
    // A render of 44 frames lets the next block apply the depths.
    rig.renderFrames(44);
    for (int32_t v : {0, 3, 15})
    {
        for (int32_t d : {0, 8, 16}) EXPECT_FLOAT_EQ(amountOf(e, v, d, 183), 24.0f) << v;
        EXPECT_FLOAT_EQ(amountOf(e, v, 318, 183), 12.0f) << v;
        EXPECT_NEAR(amountOf(e, v, 315, 183), 3.96f, 1e-5) << v;
    }
    EXPECT_EQ(amountOf(e, 5, 0, 183), 0.0f) << "an inactive voice keeps its depths";

    // Depths are applied again only when they change, so every other way a row can change must
    // still end in the depth: a patch edit that re-weights it, a row made anew, a new depth, and
    // a voice that becomes active.
    e.setAmount(318, 183, 0, 7.0f, 3);
    e.setAmount(8, 183, 0, -1.0f, 0);
    e.setVoiceActive(5, 1);
    // After one more block, each of these rows must be back at the depth the engine holds.
    rig.renderFrames(44);
    EXPECT_FLOAT_EQ(amountOf(e, 3, 318, 183), 12.0f) << "re-weighted row";
    EXPECT_FLOAT_EQ(amountOf(e, 0, 8, 183), 24.0f) << "re-weighted row";
    EXPECT_FLOAT_EQ(amountOf(e, 5, 0, 183), 24.0f) << "voice made active";
    e.disconnect(16, 183, 7);
    // The row is rebuilt with a fresh connection, so the depth must be written into it again at
    // the next block.
    e.connectSource(16, 183, 0, 7, 7, 0, 0);
    rig.renderFrames(44);
    EXPECT_FLOAT_EQ(amountOf(e, 7, 16, 183), 24.0f) << "row made anew";
    // New depths swap the values: pitch 0.25 gives 12 and low-pass 0.5 gives 24.
    e.setSubOscLfoDepths(0.25f, 0.5f, 0.0f);
    rig.renderFrames(44);
    EXPECT_FLOAT_EQ(amountOf(e, 9, 0, 183), 12.0f) << "new depth";
    EXPECT_FLOAT_EQ(amountOf(e, 9, 318, 183), 24.0f) << "new depth";
}

// No level, depth, bend or gain beyond its range can push the instrument into overflow: a chord
// at such a value stays within the levels the range itself gives (at 1e6 it used to peak in the
// millions, at FLT_MAX to overflow), and the amounts land at the range's end.
TEST(VoiceSetters, ValuesBeyondTheirRangeAreHeldAtItsEnd)
{
    struct Case
    {
        std::string name;
        std::function<void(CMoteurSynthese&, float)> set;
        // The ends of the setting's range, where a value beyond it must be held.
        float low, high;
    };
    const Case cases[] = {
        {"velocity and aftertouch levels",
         [](CMoteurSynthese& e, float x)
         {
             for (int32_t k = 0; k < 3; ++k)
             {
                 e.setInitialLevel(k, x);
                 e.setAfterLevel(k, x);
             }
         },
         -1.0f, 1.0f},
        {"pan", [](CMoteurSynthese& e, float x) { e.setPan(1, x); }, -1.0f, 1.0f},
        {"envelope levels",
         [](CMoteurSynthese& e, float x)
         {
             for (int32_t env = 0; env < 6; ++env)
             {
                 e.setEnvelopeInitialLevel(env, x);
                 e.setEnvelopeAttackLevel(env, x);
                 e.setEnvelopeSustain(env, x);
             }
         },
         -1.0f, 1.0f},
        {"sub-oscillator LFO depths",
         [](CMoteurSynthese& e, float x) { e.setSubOscLfoDepths(x, x, x); }, -1.0f, 1.0f},
        {"aftertouch LFO", [](CMoteurSynthese& e, float x) { e.setAfterLfo(x, x, x); }, -1.0f,
         1.0f},
        {"key scaling", [](CMoteurSynthese& e, float x) { e.setKeyScaling(x, x, x, x); }, -1.0f,
         1.0f},
        {"bend range",
         [](CMoteurSynthese& e, float x)
         {
             e.setPitchBendRange(x);
             e.setPitchBend(0.5f, 0);
         },
         -48.0f, 48.0f},
        {"resonator gain",
         [](CMoteurSynthese& e, float x)
         {
             e.setResonatorOn(1);
             for (int32_t b = 0; b < 3; ++b) e.setResonatorBand(b, 21, 1, 500.0f * (b + 1), x, x);
         },
         -30.0f, 15.0f},
    };
    // One engine for every case (an engine takes long to build): each chord is released and the
    // engine reset before the next.
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    const int32_t chord[] = {36, 60, 67, 72, 79, 84};
    for (const Case& c : cases)
    {
        // Each setting gets a large positive value, the largest float and a large negative value;
        // FLT_MAX also checks that the scaling does not overflow.
        for (const float beyond : {1e6f, std::numeric_limits<float>::max(), -1e6f})
        {
            SCOPED_TRACE(c.name + " at " + std::to_string(beyond));
            c.set(e, beyond);
            for (int32_t key : chord) rig.noteOn(key);
            const auto out = rig.render(0.1);
            // Any inf or NaN in the output means a held value still overflowed somewhere.
            ASSERT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
            float peak = 0.0f;
            for (const auto* channel : {&out.left, &out.right})
                for (float x : *channel) peak = std::max(peak, std::fabs(x));
            // A peak under 50 shows the value was held at the range's end before it reached the
            // sound.
            EXPECT_LT(peak, 50.0f);
            // Release, reset and a short render, so the next value starts from silence.
            for (int32_t key : chord) rig.noteOff(key);
            e.resetAll();
            rig.render(0.01);
        }
        // The setting is left at its high end, so later cases run from a legal value and not from
        // the last beyond-range one.
        c.set(e, c.high);
    }
    // The stored amounts show where each value was held: levels at ±1, pan at 1 (mixer amounts 0
    // and 2), the level depth at -1 and the bend range at 48.
    e.setInitialLevel(0, 1e6f);
    e.setAfterLevel(1, -1e6f);
    e.setPan(2, 1e6f);
    e.setSubOscLfoDepths(1e6f, 1e6f, -1e6f);
    e.setPitchBendRange(1e6f);
    for (int32_t v : {0, 15})
    {
        EXPECT_EQ(amountOf(e, v, 109, 105), 1.0f);
        EXPECT_EQ(amountOf(e, v, 118, 98), -1.0f);
        EXPECT_EQ(amountOf(e, v, 114, 51), 0.0f) << "pan 1 in output mixer 0";
        EXPECT_EQ(amountOf(e, v, 121, 51), 2.0f) << "pan 1 in output mixer 1";
        EXPECT_EQ(amountOf(e, v, 115, 183), -1.0f);
        EXPECT_EQ(amountOf(e, v, 16, 88), 48.0f);
    }
}

// A second init restores the default patch whole, the bend rows' range included.
TEST(VoiceSetters, InitAgainRestoresTheBendRange)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.setPitchBendRange(2.0f);
    ASSERT_EQ(amountOf(e, 3, 8, 88), 2.0f);
    // A second init must rewrite the bend rows as well as the stored range, back to the default
    // 48.
    e.init(kRate);
    EXPECT_EQ(e.pitchBendRange(), 48.0f);
    for (int32_t v : {0, 15})
        for (int32_t pitch : {0, 8, 16}) EXPECT_EQ(amountOf(e, v, pitch, 88), 48.0f) << v;
}

// The engine's own settings keep their last value when given something that is not a number.
TEST(VoiceSetters, EngineSettingsKeepTheirLastValueForValuesThatAreNotNumbers)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.setPitchBendRange(12.0f);
    e.setVelocityPitch(0.3f);
    e.setLineFilters(0, 3000.0f, 1.0f, 100.0f, 1.0f);
    e.setBrilliance(0.5f);
    e.setResonance(0.25f);
    // Targets read after valid settings, to compare against once bad values have been sent.
    const float lowPass = e.voice(2).lineFilter(1).cutoffTarget();
    const float q = e.voice(2).lineFilter(1).qTarget();
    // NaN and both infinities are each sent to every setter; every setting and row must keep its
    // last valid value.
    for (float bad : {kNan, kInf, -kInf})
    {
        e.setPitchBendRange(bad);
        e.setVelocityPitch(bad);
        e.setBrilliance(bad);
        e.setResonance(bad);
        e.setLineFilters(0, bad, bad, bad, bad);
        EXPECT_EQ(e.pitchBendRange(), 12.0f);
        EXPECT_EQ(amountOf(e, 7, 8, 88), 12.0f);
        EXPECT_EQ(e.velocityPitch(), 0.3f);
        EXPECT_EQ(e.voice(2).lineFilter(1).cutoffTarget(), lowPass);
        EXPECT_EQ(e.voice(2).lineFilter(1).qTarget(), q);
    }
    // The low-pass target is the set 3000 Hz raised by 2^1.5 (about 8485 Hz), with brilliance 0.5
    // and resonance 0.25 in effect; q comes to 2.5 from the set 1.0.
    EXPECT_NEAR(lowPass, 3000.0f * std::pow(2.0f, 1.5f), 0.1f);
    EXPECT_NEAR(q, 2.5f, 1e-5f);
    // The velocity pitch runs 0..1.
    e.setVelocityPitch(4.0f);
    EXPECT_EQ(e.velocityPitch(), 1.0f);
    e.setVelocityPitch(-1.0f);
    EXPECT_EQ(e.velocityPitch(), 0.0f);
}

// Values that are not numbers, or lie far outside their range, never reach the sound: the
// engine plays on, finite, and plays normally once valid values return.
TEST(VoiceSetters, ValuesThatAreNotNumbersNeverReachTheSound)
{
    const int32_t sine[6] = {1, 0, 0, 0, 0, 0};
    // Each named setter is called with bad values by the stress helper, which checks that the
    // output stays finite.
    const std::vector<setterstress::NamedSetter> setters = {
        {"envelope times",
         [](CMoteurSynthese& e, float x)
         {
             for (int32_t env = 0; env < 6; ++env)
             {
                 e.setEnvelopeAttack(env, x);
                 e.setEnvelopeDecay(env, x);
                 e.setEnvelopeRelease(env, x);
             }
         }},
        {"envelope levels",
         [](CMoteurSynthese& e, float x)
         {
             for (int32_t env = 0; env < 6; ++env)
             {
                 e.setEnvelopeSustain(env, x);
                 e.setEnvelopeInitialLevel(env, x);
                 e.setEnvelopeAttackLevel(env, x);
             }
         }},
        {"sustain", [](CMoteurSynthese& e, float x) { e.setSustain(1, 1, x); }},
        {"feet", [](CMoteurSynthese& e, float x) { e.setOscFeet(1, x); }},
        {"detune", [](CMoteurSynthese& e, float x) { e.setDetune(0, x); }},
        {"pulse width", [](CMoteurSynthese& e, float x) { e.setPulseWidth(2, x); }},
        {"tuning", [](CMoteurSynthese& e, float x) { e.setTuning(x, x); }},
        {"drift", [](CMoteurSynthese& e, float x) { e.setDrift(x); }},
        {"line LFO rate", [](CMoteurSynthese& e, float x) { e.setLineLfoRate(0, x, x, x, 1); }},
        {"line LFO shape",
         [&](CMoteurSynthese& e, float x) { e.setLineLfoWaveform(1, sine, x, x, x, x); }},
        {"PWM and FM amounts",
         [](CMoteurSynthese& e, float x)
         {
             e.setPwmAmount(0, x);
             e.setFmAmount(0, x);
         }},
        {"bend range", [](CMoteurSynthese& e, float x) { e.setPitchBendRange(x); }},
        {"mixer levels",
         [](CMoteurSynthese& e, float x)
         {
             e.setNoiseLevel(0, x);
             e.setFilterLevel(1, x);
             e.setSineLevel(2, x);
             e.setVcaLevel(0, x);
         }},
        {"velocity and aftertouch levels",
         [](CMoteurSynthese& e, float x)
         {
             e.setInitialLevel(0, x);
             e.setAfterLevel(1, x);
         }},
        {"velocity and aftertouch brilliance",
         [](CMoteurSynthese& e, float x)
         {
             e.setInitialBrilliance(0, x);
             e.setAfterBrilliance(1, x);
         }},
        {"pan", [](CMoteurSynthese& e, float x) { e.setPan(2, x); }},
        {"line levels", [](CMoteurSynthese& e, float x) { e.setLineLevels(x, x, x); }},
        {"line filters", [](CMoteurSynthese& e, float x) { e.setLineFilters(1, x, x, x, x); }},
        {"brilliance", [](CMoteurSynthese& e, float x) { e.setBrilliance(x); }},
        {"resonance", [](CMoteurSynthese& e, float x) { e.setResonance(x); }},
        {"sub-oscillator LFO shape",
         [&](CMoteurSynthese& e, float x) { e.setSubOscLfoWaveform(sine, x, x, x, x); }},
        {"sub-oscillator LFO rate",
         [](CMoteurSynthese& e, float x) { e.setSubOscLfoRate(x, x, x, 1); }},
        {"sub-oscillator LFO depths",
         [](CMoteurSynthese& e, float x) { e.setSubOscLfoDepths(x, x, x); }},
        {"aftertouch LFO", [](CMoteurSynthese& e, float x) { e.setAfterLfo(x, x, x); }},
    };
    // The settings every setter above changes, back at playable values.
    auto restore = [&](EngineRig& rig)
    {
        // Called by the helper to bring back a playable state, so valid values can be shown to
        // play normally again.
        CMoteurSynthese& e = *rig.engine;
        for (int32_t env = 0; env < 6; ++env)
        {
            e.setEnvelopeAttack(env, 1.0f);
            e.setEnvelopeDecay(env, 0.0f);
            e.setEnvelopeRelease(env, 10.0f);
            e.setEnvelopeSustain(env, env < 3 ? 1.0f : 0.0f);
            e.setEnvelopeInitialLevel(env, 0.0f);
            e.setEnvelopeAttackLevel(env, 1.0f);
        }
        e.setSustain(0, 0, 0.0f);
        for (int32_t k = 0; k < 3; ++k)
        {
            e.setOscFeet(k, 1.0f);
            e.setDetune(k, 0.0f);
            e.setPulseWidth(k, 0.5f);
            e.setLineLfoRate(k, 5.0f, 1.0, 120.0f, 0);
            e.setLineLfoWaveform(k, sine, 0.5f, 0.0f, 0.0f, 1.0f);
            e.setNoiseLevel(k, 0.0f);
            e.setFilterLevel(k, 1.0f);
            e.setSineLevel(k, 1.0f);
            e.setVcaLevel(k, 1.0f);
            e.setAfterBrilliance(k, 0.0f);
            e.setInitialBrilliance(k, 0.0f);
        }
        e.setTuning(1.0f, 0.0f);
        e.setDrift(0.5f);
        e.setPitchBendRange(2.0f);
        e.setBrilliance(0.0f);
        e.setResonance(0.0f);
        e.setSubOscLfoWaveform(sine, 0.5f, 0.0f, 0.0f, 1.0f);
        e.setSubOscLfoRate(3.0f, 1.0, 120.0f, 0);
        e.setSubOscLfoDepths(0.0f, 0.0f, 0.0f);
        e.setAfterLfo(0.0f, 0.0f, 0.0f);
        // After the settings, the rig's own step makes the engine playable.
        rig.makePlayable();
    };
    // Each setter is rendered for 0.05 s of settling before the sound is judged.
    setterstress::expectBadValuesNeverReachTheSound(setters,
                                                    {.restore = restore, .settleSeconds = 0.05});
}
} // namespace
