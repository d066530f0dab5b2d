// The engine driven as a careless host and a broken preset would: random notes and random calls of
// every public setter with extreme values (NaN, infinities, the largest floats, huge and negative
// integers), from a fixed seed. Afterwards every setting is put back to a normal value and all
// notes are released: nothing may have crashed, no voice may keep sounding, and a new note must
// sound again at the level it has on a fresh engine.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"

namespace
{
constexpr float kRate = 44100.0f;

class Garbage
{
public:
    // `nearLargest`: every float is a finite value near the end of the float range (the largest
    // products overflow), every integer an ordinary index, so each call reaches a real line,
    // envelope or slot.
    explicit Garbage(uint32_t seed, bool nearLargest = false)
        : rng_(seed), nearLargest_(nearLargest)
    {
    }

    // Mostly extreme values, sometimes an ordinary one.
    float f()
    {
        if (nearLargest_)
        {
            static const float kLarge[] = {std::nextafter(FLT_MAX, 0.0f), 3e38f, 4.8e36f, 1e37f};
            const float x = kLarge[pick(std::size(kLarge))];
            return coin() ? x : -x;
        }
        static constexpr float kValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(),
                                            FLT_MAX,
                                            -FLT_MAX,
                                            1e30f,
                                            -1e30f,
                                            1e6f,
                                            -1e6f,
                                            FLT_MIN / 4.0f,
                                            0.0f,
                                            -0.0f,
                                            0.5f,
                                            1.0f,
                                            -1.0f,
                                            2.0f};
        if (pick(4) == 0) return uniform(-2.0f, 2.0f);
        return kValues[pick(std::size(kValues))];
    }
    double d() { return static_cast<double>(f()); }
    int32_t i()
    {
        if (nearLargest_) return static_cast<int32_t>(pick(8));
        static constexpr int32_t kValues[] = {
            INT32_MIN, INT32_MIN + 1, -1000000, -129,    -1,       0, 1, 2, 3, 4, 5, 6, 7, 15, 16,
            17,        127,           128,      1000000, INT32_MAX};
        return kValues[pick(std::size(kValues))];
    }
    bool coin() { return pick(2) == 0; }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    float uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }

private:
    std::mt19937 rng_;
    bool nearLargest_;
};

using Setter = std::function<void(CMoteurSynthese&, Garbage&)>;

// One entry per public setter and patch operation of the engine.
std::vector<Setter> everySetter()
{
    static int32_t switches[6];
    static float values[MixerTrajectory::kPathLength]; // a drawn path takes 128 points
    auto fillSwitches = [](Garbage& g)
    {
        for (int32_t& s : switches) s = g.i();
        return switches;
    };
    return {
        [](CMoteurSynthese& e, Garbage& g) { e.setVoiceActive(g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEffectsBypass(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setBypass(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setOutputLevel(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setDrift(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setKeyHold(g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setTransport(g.i(), g.d(), g.d(), g.d(), g.d(), g.d(), g.d(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage&) { e.requestReset(); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSampleRate(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeAttack(g.i() & 7, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeDecay(g.i(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeRelease(g.i() & 7, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeSustain(g.i() & 7, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeInitialLevel(g.i() & 7, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEnvelopeAttackLevel(g.i() & 7, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSustain(g.i(), g.i(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setOscFeet(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setDetune(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPulseWidth(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setOscWaveforms(g.i() & 3, g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setTuning(g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setLineLfoRate(g.i() & 3, g.f(), g.d(), g.f(), g.i()); },
        [=](CMoteurSynthese& e, Garbage& g)
        { e.setLineLfoWaveform(g.i() & 3, fillSwitches(g), g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPwmAmount(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setFmAmount(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPitchBendRange(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setNoiseLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setFilterLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSineLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setVcaLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setInitialLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setAfterLevel(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setInitialBrilliance(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setAfterBrilliance(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPan(g.i() & 3, g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setLinesOn(g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setLineLevels(g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setLineFilters(g.i() & 3, g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setBrilliance(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setResonance(g.f()); },
        [=](CMoteurSynthese& e, Garbage& g)
        { e.setSubOscLfoWaveform(fillSwitches(g), g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSubOscLfoRate(g.f(), g.d(), g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSubOscLfoDepths(g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setAfterLfo(g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setVelocityPitch(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEffectRoute(g.i(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setEffectRoute(2 + static_cast<int32_t>(g.pick(5)), static_cast<float>(g.pick(7))); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setRingModulator(g.f(), g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setChorus(g.f(), g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setDelayTimes(g.f(), g.f(), g.d(), g.d(), g.d(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setDelayFeedback(g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setDelayMix(g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setPhaser(g.i(), g.f(), g.f(), g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEqBand(g.i(), g.f(), g.f(), g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setEqOn(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setReverb(g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setReverbPreDelay(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setReverbType(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setReverbOn(g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setResonatorBand(g.i(), g.i(), g.i(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setResonatorOn(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setTranspose(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPlayMode(g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPolyphony(g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setArpeggiator(g.i(), g.i(), g.i(), g.i(), g.i(), g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.setArpClock(g.d(), g.d(), g.d(), g.i(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        {
            static const char* const kTexts[] = {"", "1 2 3", "0 -5 99999 x", "12,7;-3", nullptr};
            e.setArpChordSequence(kTexts[g.pick(std::size(kTexts))]);
        },
        [](CMoteurSynthese& e, Garbage& g) { e.setArpRestartLength(g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        {
            for (float& v : values) v = g.f();
            const int32_t counts[] = {-5, 0, 3, 16, 64};
            e.setStepArpData(values, counts[g.pick(std::size(counts))], g.i());
        },
        [](CMoteurSynthese& e, Garbage& g) { e.setStepArpLength(g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setGlide(g.f(), g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setSustainPedal(g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPressure(g.f(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setAfterRange(g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setExpression(g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setModWheel(g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setPitchBend(g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setKeyScaling(g.f(), g.f(), g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        { e.assignModulation(g.i(), g.i(), g.i(), g.f(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g)
        {
            // Menu indices that exist, with extreme amounts.
            e.assignModulation(static_cast<int32_t>(g.pick(14)), static_cast<int32_t>(g.pick(40)),
                               static_cast<int32_t>(g.pick(60)), g.f(), 1);
        },
        [](CMoteurSynthese& e, Garbage& g) { e.setModulationAmount(g.i(), g.i(), g.i(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setLineFilterSwitch(g.i(), g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setFilterKeyFollow(g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setExpressionRouting(g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setMixerTrajectoryType(g.i(), g.i()); },
        [](CMoteurSynthese& e, Garbage& g) { e.setMixerRandom(g.f(), g.f()); },
        [](CMoteurSynthese& e, Garbage& g)
        {
            for (float& v : values) v = g.f();
            e.setMixerPoint(g.i(), g.i(), g.f(), g.f(), values, g.coin() ? values : nullptr);
        },
    };
}

// Every setting the calls above can reach, back at the values of a playable patch. Setting the
// sample rate again builds every module anew, which would hide state a setter left behind: it
// is done only when a call may have changed the rate.
void restoreNormalSettings(EngineRig& rig, bool rateChanged = true)
{
    CMoteurSynthese& e = *rig.engine;
    static const int32_t sine[6] = {1, 0, 0, 0, 0, 0};
    static const float zeros[64] = {};
    if (rateChanged) e.setSampleRate(kRate);
    e.setBypass(0);
    e.setEffectsBypass(0);
    e.setOutputLevel(1.0f);
    e.setDrift(0.5f);
    e.setKeyHold(0);
    e.setTransport(0, 120.0, 4.0, 4.0, 0.0, 0.0, 0.0, 44, 0);
    for (int32_t env = 0; env < 6; ++env)
    {
        e.setEnvelopeAttack(env, 1.0f);
        e.setEnvelopeDecay(env, 100.0f);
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
        e.setOscWaveforms(k, 1, 0, 0);
        e.setLineLfoRate(k, 5.0f, 1.0, 120.0f, 0);
        e.setLineLfoWaveform(k, sine, 0.5f, 0.0f, 0.0f, 1.0f);
        e.setFilterLevel(k, 1.0f);
        e.setSineLevel(k, 1.0f);
        e.setVcaLevel(k, 1.0f);
        e.setInitialBrilliance(k, 0.0f);
        e.setAfterBrilliance(k, 0.0f);
        e.setLineFilterSwitch(k, 0, 1);
        e.setLineFilterSwitch(k, 1, 1);
        e.setFilterKeyFollow(k, 0);
    }
    e.setTuning(1.0f, 0.0f);
    e.setPitchBendRange(2.0f);
    e.setBrilliance(0.0f);
    e.setResonance(0.0f);
    e.setSubOscLfoWaveform(sine, 0.5f, 0.0f, 0.0f, 1.0f);
    e.setSubOscLfoRate(3.0f, 1.0, 120.0f, 0);
    e.setSubOscLfoDepths(0.0f, 0.0f, 0.0f);
    e.setAfterLfo(0.0f, 0.0f, 0.0f);
    e.setVelocityPitch(0.0f);
    e.setKeyScaling(0.0f, 0.0f, 0.0f, 0.0f);
    e.setExpressionRouting(0, 0);
    e.setTranspose(0.0f);
    // Keyboard and controllers.
    e.setPlayMode(0, 0, 1);
    e.setPolyphony(8);
    e.setArpeggiator(0, 0, 0, 0, 0, 1, 0, 0);
    e.setArpClock(4.0, 1.0, 120.0, 0, 0.0f, 0.5f);
    e.setArpChordSequence("");
    e.setArpRestartLength(0);
    for (int32_t row = 0; row < 4; ++row) e.setStepArpData(zeros, 16, row);
    e.setStepArpLength(16);
    e.setGlide(0.0f, 0, 0, 0);
    for (int32_t channel = -1; channel < 16; ++channel)
    {
        e.setSustainPedal(0, channel);
        e.setExpression(1.0f, channel);
        e.setModWheel(0.0f, channel);
        e.setPitchBend(0.0f, channel);
    }
    e.setAfterRange(1.0f);
    for (int32_t slot = 0; slot < 14; ++slot) e.assignModulation(slot, 0, 0, 0.0f, 0);
    e.setMixerTrajectoryType(0, 0);
    e.setMixerRandom(0.0f, 0.0f);
    for (int32_t p = 0; p < 16; ++p) e.setMixerPoint(p, 0, 0.5f, 0.5f, nullptr, nullptr);
    // Effects: the musical values of the whole chain, then the default routes.
    enableAllEffects(e);
    routeEveryEffect(e);
    rig.makePlayable();
}

class EngineStress : public ::testing::TestWithParam<uint32_t>
{
};

// The level of a new note on a patch at normal settings, after all notes were released.
double newNoteLevel(EngineRig& rig, bool rateChanged)
{
    CMoteurSynthese& e = *rig.engine;
    restoreNormalSettings(rig, rateChanged);
    e.pushNoteEvent(-1, 0, 0, 0); // all notes off
    rig.render(3.0);
    rig.noteOn(60);
    rig.render(0.1);
    const auto again = rig.render(0.2);
    rig.noteOff(60);
    EXPECT_TRUE(offline::allFinite(again.left) && offline::allFinite(again.right));
    // Both channels: each voice sits at its own place in the stereo field.
    const double left = offline::rms(again.left);
    const double right = offline::rms(again.right);
    return std::sqrt((left * left + right * right) / 2.0);
}

// A chord held over 40 blocks, each block after a call of `setter` (none: the normal level),
// then the level of a new note at normal settings.
double levelAfterChord(const Setter* setter, Garbage& g)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    enableAllEffects(e);
    float left[64];
    float right[64];
    for (int32_t key : {48, 60, 64, 67}) rig.noteOn(key);
    for (int32_t block = 0; block < 40; ++block)
    {
        if (setter != nullptr) (*setter)(e, g);
        const int32_t done = e.process(nullptr, nullptr, left, right, 64, 0, 2);
        for (int32_t i = 0; i < done; ++i)
            if (!std::isfinite(left[i])) ADD_FAILURE() << "block " << block;
    }
    // Values near the largest float are no sample rate the engine takes.
    return newNoteLevel(rig, false);
}

// A level within 24 dB of the same play without the setter calls. The level of one note varies
// by some 6 dB with the shared drift and the voice it takes; state left behind (a NaN glide that
// holds a low-pass at its lowest cutoff) made it 60 dB quieter, while its output stayed finite.
void expectNormalLevel(double level, double reference, const std::string& after)
{
    ASSERT_GT(reference, 0.01);
    EXPECT_NEAR(20.0 * std::log10(std::max(level, 1e-9) / reference), 0.0, 24.0)
        << "a new note after " << after;
}

TEST_P(EngineStress, RandomSettersWithExtremeValuesNeverBreakTheInstrument)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    enableAllEffects(e);
    const std::vector<Setter> setters = everySetter();
    Garbage g(GetParam());
    float left[64];
    float right[64];
    for (int32_t block = 0; block < 1500; ++block)
    {
        // Notes: ordinary and garbage keys, channels and velocities.
        for (size_t n = g.pick(3); n > 0; --n)
        {
            if (g.coin())
                e.pushNoteEvent(36 + static_cast<int32_t>(g.pick(60)),
                                static_cast<int32_t>(g.pick(2)), 0,
                                1 + static_cast<int32_t>(g.pick(127)));
            else
                e.pushNoteEvent(g.i(), g.i(), g.i(), g.i());
        }
        for (size_t n = g.pick(4); n > 0; --n) setters[g.pick(setters.size())](e, g);
        const int32_t frames = 1 + static_cast<int32_t>(g.pick(64));
        const int32_t done = e.process(nullptr, nullptr, left, g.coin() ? right : nullptr, frames,
                                       0, g.coin() ? 2 : 1);
        ASSERT_LE(done, frames);
        for (int32_t i = 0; i < done; ++i) ASSERT_TRUE(std::isfinite(left[i])) << block;
    }

    restoreNormalSettings(rig);
    e.pushNoteEvent(-1, 0, 0, 0); // all notes off
    rig.render(3.0);
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
    {
        EXPECT_EQ(e.voice(v).runningEnvelopes(), 0) << "voice " << v << " still sounds";
        EXPECT_EQ(e.voice(v).isHeld(), 0) << "voice " << v << " still held";
    }

    rig.noteOn(60);
    rig.render(0.1);
    const auto again = rig.render(0.2);
    ASSERT_TRUE(offline::allFinite(again.left) && offline::allFinite(again.right));
    EXPECT_GT(offline::rms(again.left), 0.01) << "no sound from a new note";
    rig.noteOff(60);
}

// Each setter in turn with finite values near the largest float, a chord sounding: whatever a
// setter forms from such a value (a depth times 72, a power of it) must not leave state that
// keeps the instrument quiet once the settings are normal again.
TEST(EngineStressNearLargest, EverySetterRecoversToTheNormalLevel)
{
    const std::vector<Setter> setters = everySetter();
    Garbage unused(1u);
    const double reference = levelAfterChord(nullptr, unused);
    for (size_t which = 0; which < setters.size(); ++which)
    {
        Garbage g(static_cast<uint32_t>(which) + 1u, true);
        expectNormalLevel(levelAfterChord(&setters[which], g), reference,
                          "setter " + std::to_string(which));
    }
}

// A few seeds: 17, 24, 67 and 123 each once ended with a new note's first block overflowing on
// state the stress left in a silent voice, and the reset that followed left the held key mute.
INSTANTIATE_TEST_SUITE_P(Seeds, EngineStress, ::testing::Values(20261212u, 17u, 24u, 67u, 123u));
} // namespace
