#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "support/AllocationCounter.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/FrequencyAnalysis.h"
#include "support/OfflineRender.h"

namespace
{
constexpr float kRate = 44100.0f;

// The entries of a voice destination, as (key, amount) pairs.
std::vector<std::pair<int32_t, float>> entries(CMoteurSynthese& e, int32_t voice, int32_t dest)
{
    int32_t count = 0;
    const ModInputEntry* list = e.voice(voice).inputEntries(dest, count);
    std::vector<std::pair<int32_t, float>> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(list[i].key, list[i].amount);
    return out;
}

bool hasKey(CMoteurSynthese& e, int32_t voice, int32_t dest, int32_t key)
{
    for (const auto& [k, a] : entries(e, voice, dest))
        if (k == key) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and the values after initialisation

TEST(Engine, SilentBeforeInitAndAfterItsBuffersAreFreed)
{
    auto engine = std::make_unique<CMoteurSynthese>();
    std::vector<float> l(100, 1.0f), r(100, 1.0f);
    EXPECT_EQ(engine->process(nullptr, nullptr, l.data(), r.data(), 100, 0, 2), 100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(l[i] + r[i], 0.0f);

    engine->init(kRate);
    engine->pushNoteEvent(60, 1, 0, 100);
    engine->process(nullptr, nullptr, l.data(), r.data(), 44, 0, 2);
    engine->freeBuffers();
    std::fill(l.begin(), l.end(), 1.0f);
    EXPECT_EQ(engine->process(nullptr, nullptr, l.data(), nullptr, 100, 0, 1), 100);
    for (float v : l) ASSERT_EQ(v, 0.0f);
    engine->freeBuffers(); // twice is harmless
}

TEST(Engine, ValuesAfterInit)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    EXPECT_EQ(e.getBlockLength(), 44);
    EXPECT_EQ(e.getTempo(), 120.0);
    EXPECT_EQ(e.routeOf(kRouteReverb), kRouteEqualiser);
    EXPECT_EQ(e.routeOf(kRoutePhaser), kRouteDelay);
    EXPECT_EQ(e.routeOf(kRouteDelay), kRouteMainOut);
    EXPECT_EQ(e.routeOf(kRouteResonator), kRouteMainOut);
    EXPECT_EQ(e.routeOf(kRouteEqualiser), kRoutePhaser);
    for (int v = 0; v < 16; ++v) EXPECT_EQ(e.isVoiceAssigned(v), v < 8 ? 1 : 0) << v;
    EXPECT_EQ(e.polyphony(), 8);
    EXPECT_FLOAT_EQ(e.dcPole(), static_cast<float>(std::pow(10.0, -32.0 / 44100.0)));
    e.setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(e.dcPole(), static_cast<float>(std::pow(10.0, -32.0 / 48000.0)));
}

// ---------------------------------------------------------------------------------------------
// The audio road

// A sine note: its output moves smoothly, so a lost or repeated stretch shows as a jump.
TEST(Engine, AnyFrameCountPerCallGivesContinuousOutput)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 0, 0, 0);
        e.setSineLevel(k, 1.0f);
        e.setLineFilters(k, 2000.0f, 0.707f, 20.0f, 0.707f);
    }
    rig.noteOn(57);
    rig.render(0.2); // past the attack and the first-block transients

    const int32_t pattern[] = {1, 7, 44, 45, 512, 3, 44, 1, 1, 100};
    std::vector<float> out;
    const int32_t before = e.renderedBlocks();
    int64_t asked = 0;
    for (int round = 0; round < 20; ++round)
        for (int32_t chunk : pattern)
        {
            std::vector<float> l(static_cast<size_t>(chunk)), r(static_cast<size_t>(chunk));
            const int32_t got = e.process(nullptr, nullptr, l.data(), r.data(), chunk, 0, 2);
            EXPECT_EQ(got, std::min(chunk, 44));
            out.insert(out.end(), l.begin(), l.begin() + got);
            asked += got;
        }
    // One internal block per 44 frames handed out (the buffer holds less than one block).
    const int32_t rendered = e.renderedBlocks() - before;
    EXPECT_GE(rendered, asked / 44);
    EXPECT_LE(rendered, asked / 44 + 1);

    double peak = 0.0, step = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
        step = std::max(step, std::fabs(static_cast<double>(out[i] - out[i - 1])));
    }
    ASSERT_GT(peak, 0.05);
    // A 220 Hz sine moves at most 2 pi 220 / 44100 of its peak per sample.
    EXPECT_LT(step, peak * 2.0 * 3.14159 * 220.0 / 44100.0 * 1.5);
}

TEST(Engine, OutputGainFollowsItsTargetWithASeventyMillisecondConstant)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    e.setOutputLevel(0.0f);
    rig.renderFrames(static_cast<int64_t>(0.07 * kRate));
    EXPECT_NEAR(e.outputGain(), std::exp(-1.0), 0.01);
    e.setOutputLevel(NAN);
    rig.renderFrames(4410);
    EXPECT_TRUE(std::isfinite(e.outputGain()));
}

TEST(Engine, PassThroughCopiesWhatItIsGiven)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    e.setBypass(1);
    std::vector<float> inL(64, 0.25f), inR(64, -0.5f);
    struct Case
    {
        int32_t inputCount;
        bool giveLeft, giveRight;
        float wantLeft, wantRight;
    };
    // Without a right input the right output is silent, never left as the buffer held it.
    const Case cases[] = {
        {2, true, true, 0.25f, -0.5f},
        {1, true, true, 0.25f, 0.0f},
        {0, false, false, 0.0f, 0.0f},
        {2, false, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> l(64, 9.0f), r(64, 9.0f);
        EXPECT_EQ(e.process(c.giveLeft ? inL.data() : nullptr, c.giveRight ? inR.data() : nullptr,
                            l.data(), r.data(), 64, c.inputCount, 2),
                  64);
        EXPECT_EQ(l[63], c.wantLeft) << c.inputCount;
        EXPECT_EQ(r[63], c.wantRight) << c.inputCount;
    }
}

TEST(Engine, MonoWritesOnlyTheLeftOutput)
{
    EngineRig rig;
    rig.noteOn(60);
    std::vector<float> l(44), r(44, 7.0f);
    for (int b = 0; b < 20; ++b)
        rig.engine->process(nullptr, nullptr, l.data(), r.data(), 44, 0, 1);
    for (float v : r) ASSERT_EQ(v, 7.0f);
    EXPECT_GT(offline::peakAbs(l), 0.0);
}

TEST(Engine, TempoIsClampedAndChangesAreFlaggedOnce)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.setTransport(1, 0.0, 4, 4, 0, 0, 0, 0, 0);
    EXPECT_EQ(e.getTempo(), 1.0);
    EXPECT_EQ(e.takeTempoChanged(), 1);
    EXPECT_EQ(e.takeTempoChanged(), 0);
    e.setTransport(1, 500.0, 4, 4, 0, 0, 0, 0, 0);
    EXPECT_EQ(e.getTempo(), 350.0);
    e.setTransport(0, 500.0, 4, 4, 0, 0, 0, 0, 0);
    e.setTransport(0, NAN, 4, 4, 0, 0, 0, 0, 0);
    EXPECT_EQ(e.getTempo(), 350.0);
    EXPECT_EQ(e.takeTempoChanged(), 1);
    EXPECT_EQ(e.takeTempoChanged(), 0);
    EXPECT_EQ(e.takePlaying(), 0);
}

// ---------------------------------------------------------------------------------------------
// The note ring

TEST(Engine, NoteRingWithTransposeAndEdgeKeys)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    auto step = [&] { rig.renderFrames(44); };

    e.setTranspose(1.0f); // one octave up
    rig.noteOn(60);
    step();
    EXPECT_EQ(e.isKeyHeld(72), 1);
    EXPECT_EQ(e.isKeyHeld(60), 0);
    EXPECT_EQ(e.takeKeyboardChanged(), 1);
    EXPECT_EQ(e.takeKeyboardChanged(), 0);
    // The note-off releases what its note-on started, even after the transpose changed.
    e.setTranspose(0.0f);
    rig.noteOff(60);
    step();
    EXPECT_EQ(e.isKeyHeld(72), 0);

    // A note-off of key 1 is a note-off, not all notes off (section 0 plays keys 1..127).
    rig.noteOn(1);
    rig.noteOn(5);
    step();
    EXPECT_EQ(e.isKeyHeld(1), 1);
    rig.noteOff(1);
    step();
    EXPECT_EQ(e.isKeyHeld(1), 0);
    EXPECT_EQ(e.isKeyHeld(5), 1);
    e.pushNoteEvent(-1, 0, -1, 0);
    step();
    EXPECT_EQ(e.isKeyHeld(5), 0);

    // Keys are clamped to the keyboard; a transposed key beyond it is dropped.
    e.pushNoteEvent(200, 1, 0, 100);
    e.pushNoteEvent(-5, 1, 0, 100);
    step();
    EXPECT_EQ(e.isKeyHeld(127), 1);
    e.pushNoteEvent(-1, 0, -1, 0);
    e.setTranspose(-1.0f);
    rig.noteOn(11);
    step();
    for (int k = 0; k < 128; ++k) ASSERT_EQ(e.isKeyHeld(k), 0) << k;
}

TEST(Engine, AFullNoteRingDropsNoteOnsButNeverLosesARelease)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    for (int i = 0; i < 1000; ++i) rig.noteOn(40 + i % 40);
    EXPECT_LE(e.pendingNoteEvents(), NoteEventRing::kSize);
    for (int i = 0; i < 1000; ++i) rig.noteOff(40 + i % 40);
    rig.renderFrames(88);
    for (int k = 0; k < 128; ++k) ASSERT_EQ(e.isKeyHeld(k), 0) << "key " << k << " hangs";
}

// ---------------------------------------------------------------------------------------------
// The patch

TEST(Engine, DefaultPatchRows)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const std::vector<std::pair<int32_t, float>> lowPass = {
        {74, 96.0f}, {105, 0.0f}, {98, 0.0f}, {108, 84.0f}, {183, 0.0f}};
    EXPECT_EQ(entries(e, 5, 318), lowPass);
    // The row without amounts: the envelopes' gates hold key 104 at amount 0.
    for (int env = 0; env < 6; ++env)
        EXPECT_EQ(entries(e, 0, 195 + 12 * env),
                  (std::vector<std::pair<int32_t, float>>{{104, 0.0f}}));
    // Pitch bend at its 48-semitone range on every oscillator of every voice.
    for (int d : {0, 8, 16}) EXPECT_TRUE(hasKey(e, 9, d, 88));
    // Gate and trigger reach all six envelopes through their trigger path.
    for (int env = 0; env < 6; ++env)
    {
        EXPECT_TRUE(hasKey(e, 3, 195 + 12 * env, 104));
        EXPECT_TRUE(hasKey(e, 3, 196 + 12 * env, 103));
    }
    // Channel pressure to the sub-oscillator LFO's rate: one connection, from voice 0.
    int32_t count = 0;
    const ModInputEntry* rate = e.subLfo().inputEntries(0, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rate[0].key, 102);
}

TEST(Engine, FanOutAndSwappedIds)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    ModOutput source;
    struct FanCase
    {
        int32_t id;
        std::vector<int32_t> destinations;
    };
    const FanCase fans[] = {
        {359, {315, 318}},
        {361, {321, 324}},
        {363, {327, 330}},
        {365, {0, 8, 16}},
        {366, {0, 8}},
        {367, {0, 8, 16}},
        {368, {109, 116}},
        {378, {109, 116}},
        {369, {111, 118}},
        {379, {111, 118}},
        {370, {113, 120}},
        {380, {113, 120}},
        {372, {67}},
        {373, {241, 253, 265}},
        {374, {200, 212, 224}},
        {375, {201, 213, 225}},
        {376, {199, 211, 223}},
        {377, {202, 214, 226}},
    };
    int32_t key = 5000;
    for (const FanCase& f : fans)
    {
        ++key;
        e.connect(f.id, key, &source, 3, 0, 1);
        for (int32_t d : f.destinations) EXPECT_TRUE(hasKey(e, 3, d, key)) << f.id << " -> " << d;
        EXPECT_FALSE(hasKey(e, 2, f.destinations[0], key)) << "only the given voice";
        e.disconnect(f.id, key, 3);
        for (int32_t d : f.destinations) EXPECT_FALSE(hasKey(e, 3, d, key)) << f.id << " -> " << d;
    }

    // Engine sources: the noise outputs run backwards, 183 is the sub-oscillator LFO.
    EXPECT_EQ(e.getSource(165, 4), e.noiseBank().getSource(CNoiseBank::kPink, 4));
    EXPECT_EQ(e.getSource(167, 4), e.noiseBank().getSource(CNoiseBank::kWhite, 4));
    EXPECT_EQ(e.getSource(183, 0), e.subLfo().getSource(5));
    // The sub-oscillator LFO's trigger inputs: 385 is input 3 (384, input 4, holds the voices'
    // gates); neither takes an amount.
    e.connect(385, 778, &source, 0, 0, 0);
    int32_t count = 0;
    const ModInputEntry* retrigger = e.subLfo().inputEntries(3, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(retrigger[0].key, 778);
    e.setAmount(385, 778, 0, 0.5f, 0);
    EXPECT_EQ(retrigger[0].amount, 0.0f);
    e.subLfo().inputEntries(4, count);
    EXPECT_GE(count, 1);
    EXPECT_EQ(e.subLfo().inputEntries(4, count)[0].key, 104);
    e.disconnect(385, 778, 0);
    e.subLfo().inputEntries(3, count);
    EXPECT_EQ(count, 0);

    // Ids that name nothing, a null source and a source id that names nothing.
    for (int32_t id : {341, 357, 371, 391, -2}) EXPECT_EQ(e.connect(id, 1, &source, 0, 0, 0), 0);
    e.connectSource(0, 45, 0, 0, 0, 0, 0);
    EXPECT_FALSE(hasKey(e, 0, 0, 45));
    EXPECT_EQ(e.connect(0, 9, nullptr, 0, 0, 0), 0);
    EXPECT_FALSE(hasKey(e, 0, 0, 9));
    // Voices out of range: nothing is connected or changed anywhere.
    e.connect(0, 9, &source, 16, 0, 0);
    e.connect(0, 9, &source, -1, 0, 0);
    e.setAmount(0, 9, 0, 1.0f, -3);
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v) EXPECT_FALSE(hasKey(e, v, 0, 9)) << v;
}

// Each engine destination with a list behind it reaches its module's input kind, with the flags
// in the order that module takes them (the phaser, reverb and ring modulator get the engine's
// range flag first and 0 after it); the amount follows, except on the trigger inputs;
// disconnect removes the key.
TEST(Engine, EngineDestinationsReachTheirModuleInputs)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    ModOutput source;
    using Read = const ModInputEntry* (*)(CMoteurSynthese&, int32_t, int32_t&);
    const Read delay = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.delay().inputEntries(k, n); };
    const Read chorus = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.chorus().inputEntries(k, n); };
    const Read phaser = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.phaser().inputEntries(k, n); };
    const Read reverb = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.reverb().inputEntries(k, n); };
    const Read lfo = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.subLfo().inputEntries(k, n); };
    const Read ring = [](CMoteurSynthese& m, int32_t k, int32_t& n)
    { return m.ringModulator().inputEntries(k, n); };
    struct Row
    {
        int32_t id;
        Read read;
        int32_t kind;
        bool rangeFirst; // stored as (range, 0) instead of (range, combine)
        bool amount;
    };
    const Row rows[] = {
        {348, delay, 0, false, true},  {349, delay, 1, false, true}, {350, chorus, 0, false, true},
        {351, chorus, 1, false, true}, {352, phaser, 0, true, true}, {353, phaser, 1, true, true},
        {354, phaser, 2, true, true},  {355, reverb, 1, true, true}, {356, reverb, 0, true, true},
        {381, lfo, 0, false, true},    {382, lfo, 1, false, true},   {383, lfo, 2, false, true},
        {384, lfo, 4, false, false},   {385, lfo, 3, false, false},  {386, ring, 0, true, true},
        {387, ring, 4, true, true},    {388, ring, 3, true, true},
    };
    const ConnectionKey key = 7001;
    for (const Row& r : rows)
    {
        e.connect(r.id, key, &source, 0, 2, 1);
        e.setAmount(r.id, key, 0, 0.25f, 0);
        int32_t count = 0;
        const ModInputEntry* list = r.read(e, r.kind, count);
        const ModInputEntry* found = nullptr;
        for (int32_t i = 0; i < count; ++i)
            if (list[i].key == key) found = &list[i];
        ASSERT_NE(found, nullptr) << r.id;
        EXPECT_EQ(found->source, &source) << r.id;
        if (r.amount)
        {
            EXPECT_EQ(found->amount, 0.25f) << r.id;
            // Those modules store their fifth argument as the combine flag.
            EXPECT_EQ(found->rangeFlag, r.rangeFirst ? 0 : 2) << r.id;
            EXPECT_EQ(found->combineFlag, r.rangeFirst ? 2 : 1) << r.id;
        }
        else
        {
            EXPECT_EQ(found->amount, 0.0f) << r.id;
        }
        e.disconnect(r.id, key, 0);
        list = r.read(e, r.kind, count);
        for (int32_t i = 0; i < count; ++i) EXPECT_NE(list[i].key, key) << r.id;
    }

    // The glide-time input of a voice and the per-voice ring-modulator sources.
    e.connect(358, key, &source, 6, 0, 0);
    EXPECT_EQ(e.keyboard().section(0).glideInputCount(6), 1);
    e.disconnect(358, key, 6);
    EXPECT_EQ(e.keyboard().section(0).glideInputCount(6), 0);
    e.connect(389, key, &source, 6, 0, 0);
    EXPECT_EQ(e.ringModulator().voiceSource(2, 6), &source);
    e.connect(390, key, &source, 7, 0, 0);
    EXPECT_EQ(e.ringModulator().voiceSource(1, 7), &source);
    e.disconnect(390, key, 7);
    EXPECT_EQ(e.ringModulator().voiceSource(1, 7), &source) << "disconnect leaves the source";
}

TEST(Engine, ModifyPatchCountsOneUsePerVoice)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const int32_t wheelBefore = e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0);
    e.modifyPatch(1, 86, 270, 0.0f, 1840, -1, 0, 1);
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0), wheelBefore + 16);
    for (int v = 0; v < 16; ++v) EXPECT_TRUE(hasKey(e, v, 270, 86 + 1840));
    e.modifyPatch(2, 86, 270, 0.75f, 1840, -4, 0, 1);
    EXPECT_EQ(entries(e, 3, 270).back().second, 0.75f);
    EXPECT_EQ(entries(e, 4, 270).back().second, 0.0f) << "-4 selects voices 0..3";
    e.modifyPatch(0, 86, 270, 0.0f, 1840, -1, 0, 1);
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0), wheelBefore);
    EXPECT_FALSE(hasKey(e, 7, 270, 86 + 1840));
    e.modifyPatch(1, -1, 270, 0.0f, 0, -1, 0, 1);
    e.modifyPatch(1, 86, -1, 0.0f, 0, -1, 0, 1);
    e.modifyPatch(1, 86, 270, 0.0f, 0, 99, 0, 1);
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0), wheelBefore);
}

TEST(Engine, LineFilterPushClampsCutoffAndResonance)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    struct Case
    {
        float brilliance;
        float lowPass, highPass, resonance;
        float wantLow, wantHigh, wantQ;
    };
    const Case cases[] = {
        {1.0f, 3000.0f, 30.0f, 0.707f, 20000.0f, 240.0f, 6.0f}, // x8, resonance + 6 kept at 6
        {-1.0f, 3000.0f, 30.0f, 0.0f, 375.0f, 5.0f, 0.0f},      // /8, 3.75 Hz kept at 5
        {0.0f, 10.0f, 20000.0f, -3.0f, 20.0f, 16000.0f, 0.0f},  // the ranges themselves
    };
    for (const Case& c : cases)
    {
        e.setResonance(c.brilliance > 0 ? 1.0f : 0.0f);
        e.setBrilliance(c.brilliance);
        e.setLineFilters(1, c.lowPass, c.resonance, c.highPass, c.resonance);
        CFiltreLigne& low = e.voice(6).lineFilter(3);
        CFiltreLigne& high = e.voice(6).lineFilter(2);
        EXPECT_NEAR(low.cutoffTarget(), c.wantLow, c.wantLow * 1e-5) << c.brilliance;
        EXPECT_NEAR(high.cutoffTarget(), c.wantHigh, c.wantHigh * 1e-5) << c.brilliance;
        EXPECT_FLOAT_EQ(low.qTarget(), c.wantQ) << c.brilliance;
    }
}

// ---------------------------------------------------------------------------------------------
// Playing

TEST(Engine, EightVoicesPlayTenSecondsWithBendAndLfoFiniteAndNotSilent)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    const int32_t triangle[6] = {0, 1, 0, 0, 0, 0};
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, k == 1, k == 2);
        e.setLineLfoRate(k, 5.0f + k, 1.0, 120.0f, 0);
        e.setLineLfoWaveform(k, triangle, 0.5f, 0.0f, 10.0f, 1.0f);
        e.setFmAmount(k, 0.05f);
        e.setNoiseLevel(k, 0.1f);
    }
    e.setSubOscLfoRate(3.0f, 1.0, 120.0f, 0);
    e.setSubOscLfoWaveform(triangle, 0.5f, 0.0f, 10.0f, 1.0f);
    e.setSubOscLfoDepths(0.1f, 0.2f, 0.0f);
    const int keys[8] = {48, 52, 55, 59, 60, 64, 67, 71};
    double energy = 0.0;
    for (int second = 0; second < 10; ++second)
    {
        for (int i = 0; i < 8; ++i) rig.noteOn(keys[(i + second) % 8], 40 + 10 * i);
        for (int piece = 0; piece < 10; ++piece)
        {
            e.keyboard().setPitchBend(std::sin(0.6 * (second * 10 + piece)), -1);
            auto out = rig.render(0.1, 64);
            ASSERT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
            ASSERT_LT(offline::peakAbs(out.left), 64.0);
            energy += offline::rms(out.left) + offline::rms(out.right);
            if (piece == 7)
                for (int i = 0; i < 8; ++i) rig.noteOff(keys[(i + second) % 8]);
        }
    }
    EXPECT_GT(energy, 1.0);
}

TEST(Engine, ProcessAllocatesNothingAfterInit)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    rig.render(0.05);
    std::vector<float> l(128), r(128);
    auto run = [&](int frames, int chunk)
    {
        for (int done = 0; done < frames;)
            done += e.process(nullptr, nullptr, l.data(), r.data(), chunk, 0, 2);
    };
    AllocationCounter count;
    for (int i = 0; i < 8; ++i) rig.noteOn(50 + i);
    run(22050, 13);
    for (int i = 0; i < 8; ++i) rig.noteOff(50 + i);
    e.setTransport(1, 90.0, 4, 4, 0, 0, 0, 0, 0);
    e.requestReset();
    run(22050, 128);
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace

namespace
{
float peakOf(const EngineRig::Stereo& s)
{
    float peak = 0.0f;
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch) peak = std::isfinite(x) ? std::max(peak, std::fabs(x)) : INFINITY;
    return peak;
}

} // namespace

// One overflow anywhere is replaced by silence and every module is reset: once its cause is gone
// the engine must sound again, through every effect, without a resetAll from outside.
TEST(Engine, SoundReturnsAfterAnOverflowHasGone)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    enableAllEffects(e);
    for (int32_t k = 60; k < 68; ++k) rig.noteOn(k);
    ASSERT_GT(peakOf(rig.render(0.3)), 0.01f);

    // Eight voices at this level overflow the voice sum.
    rig.setLevelAmounts(3e38f);
    const float during = peakOf(rig.render(0.1));
    EXPECT_TRUE(std::isfinite(during)) << "a non-finite block never reaches the host";
    rig.setLevelAmounts(1.0f);
    for (int32_t k = 60; k < 68; ++k) rig.noteOff(k);
    rig.render(0.5);
    rig.noteOn(64);
    rig.render(0.2);
    const auto after = rig.render(0.3);
    EXPECT_TRUE(std::isfinite(peakOf(after)));
    EXPECT_GT(peakOf(after), 0.01f) << "silent for good after one overflow";
}

// The reset that follows a non-finite block puts every envelope back to rest while the keys are
// still down: the voices of the held keys must start again, not wait for the key to be played anew.
TEST(Engine, HeldKeysSoundAgainAfterANonFiniteBlock)
{
    EngineRig rig;
    enableAllEffects(*rig.engine);
    for (int32_t k = 60; k < 68; ++k) rig.noteOn(k);
    ASSERT_GT(peakOf(rig.render(0.3)), 0.01f);
    rig.setLevelAmounts(3e38f);
    rig.render(0.05);
    rig.setLevelAmounts(1.0f);
    rig.render(0.2);
    const auto after = rig.render(0.2);
    EXPECT_TRUE(std::isfinite(peakOf(after)));
    EXPECT_GT(peakOf(after), 0.01f) << "held keys silent after a reset";
    for (int32_t k = 60; k < 68; ++k) rig.noteOff(k);
}

// The reset a preset change asks for resets the modules and no more: the envelopes of the held
// keys rest until the keys are played again, where a reset after a non-finite block starts them.
// Nothing of the sound before it comes out after it, from the first call after the request: not
// a block of it from a voice that the mono modes keep on, not the effects' filter states, not the
// output's DC blocker.
TEST(Engine, APresetChangeResetLeavesHeldKeysAtRest)
{
    for (const int32_t mode : {0, 6})
    {
        SCOPED_TRACE(mode);
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        enableAllEffects(e);
        e.setPlayMode(mode, -1, 1);
        const int32_t keys = mode == 0 ? 4 : 1;
        for (int32_t k = 60; k < 60 + keys; ++k) rig.noteOn(k);
        ASSERT_GT(peakOf(rig.render(0.3)), 0.01f);
        e.requestReset();
        EXPECT_EQ(peakOf(rig.render(0.5)), 0.0f) << "the sound before the reset sounds after it";
        for (int32_t v = 0; v < keys; ++v)
            EXPECT_EQ(e.voice(v).getEnvelopeState(0), CEnveloppe::kIdle) << v;
        rig.noteOn(67);
        EXPECT_GT(peakOf(rig.render(0.2)), 0.01f);
    }
}

// A rate no host runs (positive but far below 1 Hz, or absurdly high) must not leave any module
// broken once a usable rate is back.
TEST(Engine, SoundReturnsAfterAnUnusableSampleRate)
{
    for (float unusable : {1e-6f, 1e-30f, 0.5f, 3e38f, FLT_MIN / 4.0f})
    {
        for (bool playing : {false, true})
        {
            SCOPED_TRACE(std::to_string(unusable) + (playing ? " while playing" : ""));
            EngineRig rig;
            CMoteurSynthese& e = *rig.engine;
            enableAllEffects(e);
            if (playing)
            {
                rig.noteOn(60);
                rig.render(0.05);
            }
            e.setSampleRate(unusable);
            EXPECT_TRUE(std::isfinite(peakOf(rig.render(0.001))));
            e.setSampleRate(kRate);
            if (playing) rig.noteOff(60);
            rig.render(0.2);
            rig.noteOn(64);
            rig.render(0.1);
            const auto after = rig.render(0.2);
            EXPECT_TRUE(std::isfinite(peakOf(after)));
            EXPECT_GT(peakOf(after), 0.01f) << "silent for good after an unusable rate";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Noise

TEST(Engine, ANoteOfNoiseIsNoiseInEveryPlayMode)
{
    // Poly cycle, poly reset and the three mono modes. A voice that replays one block of noise
    // sounds a tone at multiples of the rate over the block length: a spectrum of lines, whose
    // flatness is near 0; white noise keeps it near 0.56 under the Hann window.
    for (int32_t mode : {0, 2, 4, 5, 6})
    {
        SCOPED_TRACE(mode);
        EngineRig rig(kRate);
        CMoteurSynthese& e = *rig.engine;
        e.setPlayMode(mode, -1, 1);
        e.setPolyphony(16);
        for (int32_t k = 0; k < 3; ++k)
        {
            e.setOscWaveforms(k, 0, 0, 0);
            e.setSineLevel(k, 0.0f);
            e.setNoiseLevel(k, k == 0 ? 1.0f : 0.0f);
        }
        rig.noteOn(60);
        rig.render(0.1);
        const auto out = rig.render(0.8);
        const auto amp = spectrum::amplitude(out.left, 32768);
        EXPECT_GT(offline::rms(out.left), 1e-3);
        EXPECT_GT(spectrum::flatness(amp, 200.0, 15000.0, 32768, kRate), 0.3);
    }
}

// While every line mixes the noise at level zero and nothing else holds it, the noise bank's
// stream waits (its map state stays); a route that takes the noise, or a line that sounds it,
// starts it again, and a level faded back to zero stops it once the fade is done.
TEST(Engine, NoiseNobodyHearsWaitsUntilSomeoneListens)
{
    EngineRig rig(kRate); // every line's noise level at zero, gliding there from the start's
    CMoteurSynthese& e = *rig.engine;
    const CNoiseBank& bank = e.noiseBank();
    rig.noteOn(60);
    rig.render(0.05);
    const double start = bank.mapState();
    rig.render(0.02);
    EXPECT_NE(bank.mapState(), start) << "heard while the levels glide to zero";
    rig.render(1.0);
    const auto streams = [&]
    {
        const double before = bank.mapState();
        rig.render(0.02);
        return bank.mapState() != before;
    };
    EXPECT_FALSE(streams()) << "every line at noise level zero";

    e.getSource(167, 5); // a route of the matrix holding voice 5's white noise
    EXPECT_TRUE(streams()) << "held by a route";
    e.releaseSource(167, 5);
    EXPECT_FALSE(streams()) << "the route released";

    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 0, 0, 0);
        e.setSineLevel(k, 0.0f);
    }
    e.setNoiseLevel(1, 1.0f);
    EXPECT_TRUE(streams()) << "line 2 sounds the noise";
    const auto out = rig.render(0.3);
    EXPECT_GT(offline::rms(out.left), 1e-3);
    const auto amp = spectrum::amplitude(out.left, 8192);
    EXPECT_GT(spectrum::flatness(amp, 200.0, 15000.0, 8192, kRate), 0.3);

    e.setNoiseLevel(1, 0.0f);
    EXPECT_TRUE(streams()) << "still heard while its level fades";
    rig.render(1.0);
    EXPECT_FALSE(streams()) << "the fade done";
}
