/*
 * Tests that applying stored parameters reaches the synth object and its engine.
 * applyAllParameters is checked for the ids it marks dirty, the mixer distances and modulation
 * choices it fills, and the values it hands to the engine; single applies and setParameter are
 * checked through the option mirrors and the chord text. Each test builds a TestSynth on a
 * recording GUI and controller with makeSynth, often copies the init memory in, applies it, then
 * renders audio. Rendered output is judged by the Render helpers: finite samples, and energy above
 * or below a threshold.
 */
#include "params/FormulaCurves.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "support/SynthFakes.h"
#include "synth/CTavorSorrel.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// initialize receives the addresses of both recorders, so each test declares Sides before its
// synth and later reads the calls recorded on them.
struct Sides
{
    RecordingGui gui;
    RecordingController controller;
};

// withEngine decides whether the synth has an engine; the synth is already initialized on the
// given sides when it is returned.
std::unique_ptr<TestSynth> makeSynth(bool withEngine, Sides& sides)
{
    auto synth = std::make_unique<TestSynth>(withEngine);
    synth->initialize(&sides.gui, &sides.controller);
    return synth;
}

// A raw byte copy of the whole PresetMemory. Nothing is applied here, so callers follow it with
// applyAllParameters or setParameter.
void loadInitMemory(CTavorSorrel& synth)
{
    std::memcpy(&synth.getCurrentMemory(), &synth.initMemory(), sizeof(PresetMemory));
}

struct Render
{
    std::vector<float> left, right;
    // Sum of squared samples over both channels; it indexes right with left's size, so both must
    // be the same length, as render makes them.
    double energy() const
    {
        double e = 0.0;
        for (size_t i = 0; i < left.size(); ++i) e += left[i] * left[i] + right[i] * right[i];
        return e;
    }
    bool finite() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
        return true;
    }
};

// Pulls audio in calls of at most 64 frames and advances by what process returns: 100 frames is
// one call of 64, then one of 36. A call returning 0 or less stops the loop, and the frames left
// keep the zeros from resize.
Render render(CMoteurSynthese& engine, int32_t frames)
{
    Render r;
    r.left.resize(static_cast<size_t>(frames));
    r.right.resize(static_cast<size_t>(frames));
    int32_t done = 0;
    while (done < frames)
    {
        const int32_t want = std::min(64, frames - done);
        const int32_t got = engine.process(nullptr, nullptr, r.left.data() + done,
                                           r.right.data() + done, want, 0, 2);
        if (got <= 0) break;
        done += got;
    }
    return r;
}

void playChord(CMoteurSynthese& engine)
{
    // Four note-ons with the same other arguments and no note-off, so the chord stays held for
    // later renders.
    for (int32_t key : {48, 55, 60, 64}) engine.pushNoteEvent(key, 1, 0, 100);
}

TEST(CTavorSorrelApply, ApplyAllMarksEveryAppliedIdAndTheLineVoices)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    loadInitMemory(*synth);
    synth->applyAllParameters();
    // The dirty ids form two runs, 0 to 288 and 418 to 450; ids 289 and 409 stay clean.
    for (ParamId id = 0; id <= 288; ++id) EXPECT_TRUE(synth->isDirty(id)) << id;
    for (ParamId id = 418; id <= 450; ++id) EXPECT_TRUE(synth->isDirty(id)) << id;
    EXPECT_FALSE(synth->isDirty(289));
    EXPECT_FALSE(synth->isDirty(409));
    EXPECT_EQ(synth->applyingAll(), 0);
    EXPECT_EQ(synth->silentUntilReapplied(), 0);
    EXPECT_EQ(synth->guiPending(), 1);
    // The mixer distances come from the stored point.
    const PresetMemory& m = synth->getCurrentMemory();
    // A fresh mixer computes the expected distances from the stored values of ids 409 and 410, so
    // the test ties the synth's three line distances to those two stored values.
    LineMixer2D expected;
    expected.computeLineDistances(ParamTable::storedValue(m, 409), ParamTable::storedValue(m, 410));
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(synth->lineMixer().distance(k), expected.distance(k));
    // The first pass connected the modulation slots with the stored menu choices.
    for (int32_t s = 0; s < 9; ++s)
        EXPECT_EQ(synth->modulationChoices().source[s],
                  static_cast<int32_t>(ParamTable::storedValue(m, 236 + s)));
}

TEST(CTavorSorrelApply, ApplyAllLeavesTheEngineWithTheWholeMemory)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    PresetMemory& m = synth->getCurrentMemory();
    m.values[ParamTable::slot(94)] = 0.25f;  // velocity pitch 0.75
    m.values[ParamTable::slot(195)] = 0.5f;  // bend range
    m.values[ParamTable::slot(211)] = -1.0f; // one octave down
    m.values[ParamTable::slot(236)] = 3.0f;  // MOD1 source and destination
    m.values[ParamTable::slot(245)] = 12.0f;
    synth->applyAllParameters();
    const CMoteurSynthese& e = *synth->engine();
    EXPECT_FLOAT_EQ(e.velocityPitch(), 0.75f);
    // The expectation runs the stored 0.5 through the same curve function, so the check holds
    // whatever number that curve returns.
    EXPECT_FLOAT_EQ(e.pitchBendRange(), FormulaCurves::semitoneRange(0.5f, nullptr, 0));
    // The stored -1.0 becomes a transpose of -12, so each stored unit counts as twelve semitones
    // here.
    EXPECT_EQ(e.transpose(), -12);
    EXPECT_EQ(synth->modulationChoices().source[0], 3);
    EXPECT_EQ(synth->modulationChoices().destination[0], 12);
}

TEST(CTavorSorrelApply, TheStoredMixerPointsReachTheEngine)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    PresetMemory& m = synth->getCurrentMemory();
    // Point j gets x = 0.05j and y = 1 - 0.05j; for example, j = 4 gives 0.2 and 0.8.
    for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
    {
        m.values[PresetMemory::kMixerPointXSlot + j] = 0.05f * static_cast<float>(j);
        m.values[PresetMemory::kMixerPointYSlot + j] = 1.0f - 0.05f * static_cast<float>(j);
    }
    // The trajectory id 259 sends the points, 262 restarts every point at its stored start.
    synth->applyAllParameters();
    for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
    {
        EXPECT_FLOAT_EQ(synth->engine()->getMixerPointX(j), 0.05f * static_cast<float>(j)) << j;
        EXPECT_FLOAT_EQ(synth->engine()->getMixerPointY(j), 1.0f - 0.05f * static_cast<float>(j));
    }
}

TEST(CTavorSorrelApply, WithoutEngineOnlyTheChordTextTravels)
{
    Sides sides;
    auto synth = makeSynth(false, sides);
    std::strcpy(synth->getCurrentMemory().chordText, "0c47");
    const size_t before = sides.gui.calls.size();
    // Every id from 0 to 410 except 266 is applied, and the GUI must receive no call at all; only
    // id 266 then sends the chord text.
    for (ParamId id = 0; id <= 410; ++id)
        if (id != 266) synth->applyParameter(id);
    EXPECT_EQ(sides.gui.calls.size(), before);
    synth->applyParameter(266);
    ASSERT_EQ(sides.gui.count("sendArpChordSequence"), 1);
    EXPECT_EQ(sides.gui.sentChordText, "0c47");
}

// Six options are copied into working fields when applied: the GUI size index as a whole number,
// the others as flags that are on from 0.5.
TEST(CTavorSorrelApply, OptionMirrorsFollowTheRecord)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    synth->setParameter(291, 2.0f);
    EXPECT_EQ(synth->guiSizeIndex(), 2);
    EXPECT_EQ(synth->optionMirror(291), 2);
    // Each flag switches on at 0.5: 0.5 gives 1, 0.49 gives 0 and 1.0 gives 1.
    for (const ParamId id : {296, 299, 300, 301, 302})
    {
        synth->setParameter(id, 0.5f);
        EXPECT_EQ(synth->optionMirror(id), 1) << id;
        synth->setParameter(id, 0.49f);
        EXPECT_EQ(synth->optionMirror(id), 0) << id;
        synth->setParameter(id, 1.0f);
        EXPECT_EQ(synth->optionMirror(id), 1) << id;
    }
    // Id 292 is not one of the mirrored options, so optionMirror reports -1 for it.
    EXPECT_EQ(synth->optionMirror(292), -1);
}

TEST(CTavorSorrelApplyEngine, TheInitMemoryPlaysOnEveryLine)
{
    for (int32_t line = 0; line < 3; ++line)
    {
        SCOPED_TRACE(line);
        Sides sides;
        auto synth = makeSynth(true, sides);
        loadInitMemory(*synth);
        PresetMemory& m = synth->getCurrentMemory();
        for (int32_t k = 0; k < 3; ++k)
            m.values[ParamTable::slot(229 + k)] = k == line ? 1.0f : 0.0f;
        synth->applyAllParameters();
        CMoteurSynthese& engine = *synth->engine();
        // These first 256 frames are thrown away; only the 8192 frames after the chord are
        // measured.
        render(engine, 256);
        playChord(engine);
        const Render r = render(engine, 8192);
        EXPECT_TRUE(r.finite());
        EXPECT_GT(r.energy(), 1e-3);
    }
}

// The arpeggiator's settings as a preset stores them (down, one octave, restart length from
// ARP_NBR_STEP 2) reach the engine and play their cycle over four held keys: the first cycle
// one step longer than the restart length of 3, the later ones as long.
TEST(CTavorSorrelApplyEngine, ArpeggiatorSettingsPlayTheirRestartCycle)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    loadInitMemory(*synth);
    synth->applyAllParameters();
    const std::pair<ParamId, float> settings[] = {
        {pid::kArpUp, 0.0f},     {pid::kArpDown, 1.0f},  {pid::kArpOctave, 1.0f},
        {pid::kArpBreak, 1.0f},  {pid::kArpLast, 0.0f},  {pid::kArpPoly, 0.0f},
        {pid::kArpKeyUpdate, 0}, {pid::kArpSteps, 2.0f}, {pid::kClockRateSync, 0.0f},
        {pid::kClockRate, 1.0f}, {pid::kArpOn, 1.0f}};
    // The arpeggiator settings go through setParameter after the full apply, so each one reaches
    // the engine through the single-parameter road.
    for (const auto& [id, value] : settings) synth->setParameter(id, value);
    CMoteurSynthese& engine = *synth->engine();
    render(engine, 256);
    for (int32_t key : {60, 62, 64, 65}) engine.pushNoteEvent(key, 1, 0, 100);
    std::vector<int32_t> played;
    int32_t previous = -1;
    // Each 44-frame block polls section 0's current arpeggiator key. A key is recorded only when
    // it is positive and differs from the previous poll, so a key held over several blocks counts
    // once. The loop ends after 11 keys or 4000 blocks.
    for (int32_t block = 0; block < 4000 && played.size() < 11; ++block)
    {
        render(engine, 44);
        const int32_t key = engine.keyboard().section(0).currentArpeggiatorKey();
        if (key > 0 && key != previous) played.push_back(key);
        previous = key;
    }
    // The first cycle plays four keys, 65, 64, 62, 60; each later cycle plays three, 65, 64, 62,
    // and the last is cut off after 65 once 11 keys are recorded.
    EXPECT_EQ(played, (std::vector<int32_t>{65, 64, 62, 60, 65, 64, 62, 65, 64, 62, 65}));
}

// The init sound stores no step count (0), which switches the step sequence off: mutes drawn on
// every step are not heard and the arpeggio plays plainly. A stored count of 1 plays the rows over
// the held notes, and the same mutes then silence every step.
TEST(CTavorSorrelApplyEngine, TheInitSoundArpeggiatesWithoutTheDrawnSteps)
{
    struct Case
    {
        float storedCount;
        bool heard;
        int32_t stepCount; // what the keyboard reports
    };
    // Stored counts 0 and 1 both report four steps from the keyboard; a stored 3 reports two.
    for (const Case& c : {Case{0.0f, true, 4}, Case{1.0f, false, 4}, Case{3.0f, false, 2}})
    {
        SCOPED_TRACE(c.storedCount);
        Sides sides;
        auto synth = makeSynth(true, sides);
        loadInitMemory(*synth);
        PresetMemory& m = synth->getCurrentMemory();
        const int32_t countSlot = ParamTable::slot(pid::kStepArpLength);
        EXPECT_EQ(m.values[countSlot], 0.0f);
        m.values[countSlot] = c.storedCount;
        // The third step row starts two row lengths past kStepRowSlot, and all kStepRowLength of
        // its values are set to 1.
        float* mutes = &m.values[PresetMemory::kStepRowSlot + 2 * ParamTable::kStepRowLength];
        std::fill(mutes, mutes + ParamTable::kStepRowLength, 1.0f);
        m.values[ParamTable::slot(pid::kArpOn)] = 1.0f;
        synth->applyAllParameters();
        CMoteurSynthese& engine = *synth->engine();
        render(engine, 256);
        playChord(engine);
        const Render r = render(engine, 44100);
        EXPECT_TRUE(r.finite());
        if (c.heard)
        {
            EXPECT_GT(r.energy(), 1e-3);
        }
        else
        {
            // The muted cases must stay below 1e-9 over a full 44100 frames with the chord held.
            EXPECT_LT(r.energy(), 1e-9);
        }
        EXPECT_EQ(engine.getArpStepCount(), c.stepCount);
    }
}

TEST(CTavorSorrelApplyEngine, EveryIdSweptWhileAChordPlaysKeepsTheOutputFinite)
{
    Sides sides;
    auto synth = makeSynth(true, sides);
    loadInitMemory(*synth);
    synth->applyAllParameters();
    CMoteurSynthese& engine = *synth->engine();
    playChord(engine);
    render(engine, 512);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int32_t bad = -1;
    // The outer loop stops after the first id that produced a non-finite block; bad keeps that id.
    for (ParamId id = 0; id <= 410 && bad < 0; ++id)
    {
        if (id == 215 || id == 216 || id == 315) continue; // preset changes and memory copy
        const float before = synth->getParameter(id);
        // Each value, NaN included, is first written into the stored slot and applied, then sent
        // through setParameter, with 32 frames rendered after each step.
        for (float x : {0.0f, 0.37f, 1.0f, nan})
        {
            const int32_t s = ParamTable::slot(id);
            // An id without a stored slot gets a negative slot; only its apply and setParameter
            // run then.
            if (s >= 0) synth->getCurrentMemory().values[s] = x; // what a file or host may hold
            synth->applyParameter(id);
            if (!render(engine, 32).finite()) bad = id;
            // The same value through the whole parameter road.
            synth->setParameter(id, x);
            if (!render(engine, 32).finite()) bad = id;
        }
        // The value read before the sweep is restored and applied again, so each later id is swept
        // over the normal sound.
        synth->setParameter(id, before);
        synth->applyParameter(id);
    }
    EXPECT_EQ(bad, -1);
    // A final 2048-frame render must also stay finite once every id has been swept and restored.
    EXPECT_TRUE(render(engine, 2048).finite());
}
} // namespace
