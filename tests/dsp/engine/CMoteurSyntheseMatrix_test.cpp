#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/engine/ModulationMatrix.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"
#include "tests/dsp/engine/PatchReadout.h"

namespace
{
using patchtest::entries;
using patchtest::snapshot;
using patchtest::withKey;

constexpr float kRate = 44100.0f;

int32_t slotKey(int32_t slot)
{
    return 1840 + 184 * slot;
}

int32_t wheelUses(CMoteurSynthese& e)
{
    return e.keyboard().sourceUses(KeyboardKind::kModWheel, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// One slot, one connection: where it lands, under which key, with which amount and range flag.

struct AssignCase
{
    const char* name;
    int32_t slot, sourceIndex, destinationIndex;
    float amount;
    std::vector<int32_t> destinations; // the lists that receive the connection
    int32_t source;                    // SourceId of the connection
    bool engineLevel;                  // one list of an engine module, else one list per voice
    int32_t entriesPerList;            // counted connections with the slot's key in each list
    int32_t sources;                   // distinct source outputs among them
    float scaled;                      // the amount in every entry
    int32_t rangeFlag;                 // -1: not checked (the module stores its flags its own way)
};

void PrintTo(const AssignCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixAssign : public ::testing::TestWithParam<AssignCase>
{
};

TEST_P(MatrixAssign, ConnectsUnderTheSlotKeyAndSwitchingOffLeavesNothing)
{
    const AssignCase& c = GetParam();
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.getSource(86, 0); // one use of the wheel elsewhere, so that a use given back twice shows
    const auto before = snapshot(e);
    const int32_t wheelBefore = wheelUses(e);
    const int32_t key = c.source + slotKey(c.slot);

    e.assignModulation(c.slot, c.sourceIndex, c.destinationIndex, c.amount, 1);
    EXPECT_EQ(e.isModulationSlotOn(c.slot), 1);
    for (int32_t d : c.destinations)
    {
        const int32_t lists = c.engineLevel ? 1 : CMoteurSynthese::kVoices;
        for (int32_t v = 0; v < lists; ++v)
        {
            const auto found = withKey(e, d, v, key);
            ASSERT_EQ(static_cast<int32_t>(found.size()), c.entriesPerList)
                << "destination " << d << " voice " << v;
            std::set<const ModOutput*> sources;
            for (const auto& x : found)
            {
                EXPECT_FLOAT_EQ(x.amount, c.scaled) << d;
                if (c.rangeFlag >= 0)
                {
                    EXPECT_EQ(x.rangeFlag, c.rangeFlag) << d;
                }
                sources.insert(x.source);
            }
            // A per-voice source at an engine input arrives once from each voice.
            EXPECT_EQ(static_cast<int32_t>(sources.size()), c.sources) << d;
        }
    }

    e.assignModulation(c.slot, c.sourceIndex, c.destinationIndex, 0.0f, 0);
    EXPECT_EQ(e.isModulationSlotOn(c.slot), 0);
    EXPECT_TRUE(snapshot(e) == before) << "a connection was left over";
    EXPECT_EQ(wheelUses(e), wheelBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, MatrixAssign,
    ::testing::Values(
        // A shared source at an engine input: one connection, made through voice 0.
        AssignCase{"WheelToDelayLeft", 0, 10, 52, 0.5f, {348}, 86, true, 1, 1, 0.5f, 1},
        // The same source at a voice input: one connection in each voice, pitch factor 48.
        AssignCase{"WheelToOsc1Pitch", 0, 10, 34, 0.25f, {0}, 86, false, 1, 1, 12.0f, 1},
        // A per-voice source at an effect input: one connection from each voice in a list of 16
        // slots, of which 15 count.
        AssignCase{"EnvelopeToDelayRight", 3, 1, 53, 1.0f, {349}, 62, true, 15, 15, 1.0f, 1},
        AssignCase{"VelocityToSubOscRate", 9, 7, 72, 0.5f, {381}, 105, true, 16, 16, 24.0f, 1},
        // The negative amount on a high-pass cutoff: -1 x 96 x 0.33.
        AssignCase{"EnvelopeToHighPass2", 6, 1, 26, -1.0f, {321}, 62, false, 1, 1, -31.68f, 1},
        // Pitch bend is not one of the shared sources: each voice connects the one output.
        AssignCase{"PitchBendToPhaserSpeed", 12, 28, 55, 0.5f, {352}, 88, true, 15, 1, 12.0f, -1},
        AssignCase{"ArpModToSubOscLevel", 13, 17, 73, 0.3f, {382}, 116, true, 1, 1, 0.3f, 1},
        // A fan-out destination reaches every pitch input of the voice.
        AssignCase{"SubOscToGlobalPitch", 7, 15, 57, 0.1f, {0, 8, 16}, 183, false, 1, 1, 4.8f, 0},
        AssignCase{"KeyFollowToFilter2", 5, 9, 61, 0.5f, {321, 324}, 107, false, 1, 1, 48.0f, 2},
        AssignCase{"LfoSineToPulseWidth", 1, 12, 35, 1.0f, {1}, 122, false, 1, 1, 0.5f, 2},
        AssignCase{"NoiseToResonance", 8, 27, 25, 1.0f, {319}, 167, false, 1, 1, 0.1f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Slot state

TEST(Matrix, AssigningTwiceConnectsOnceAndTheSecondAmountWins)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const int32_t key = 86 + slotKey(5);
    e.assignModulation(5, 10, 34, 0.5f, 1);
    e.assignModulation(5, 10, 34, -0.25f, 1);
    const auto found = withKey(e, 0, 11, key);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0].amount, -12.0f);
    EXPECT_EQ(wheelUses(e), 16);
    // The amount alone moves without touching the connection; a pair the slot does not hold is
    // not touched at all.
    e.setModulationAmount(5, 10, 34, 1.0f);
    EXPECT_FLOAT_EQ(withKey(e, 0, 11, key)[0].amount, 48.0f);
    e.setModulationAmount(5, 10, 37, 0.0f);
    EXPECT_FLOAT_EQ(withKey(e, 0, 11, key)[0].amount, 48.0f);
    EXPECT_TRUE(withKey(e, 8, 11, key).empty());
    // NaN and amounts beyond the range are held to -1..1.
    e.setModulationAmount(5, 10, 34, std::nanf(""));
    EXPECT_EQ(withKey(e, 0, 11, key)[0].amount, 0.0f);
    e.assignModulation(5, 10, 34, 7.0f, 1);
    EXPECT_FLOAT_EQ(withKey(e, 0, 11, key)[0].amount, 48.0f);
}

TEST(Matrix, TwoSlotsOnOnePairKeepTheirOwnConnections)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.assignModulation(2, 4, 24, 0.5f, 1);   // Env FLT1 -> FiltLP1 Fr
    e.assignModulation(10, 4, 24, 0.25f, 1); // the same pair in another slot
    EXPECT_EQ(withKey(e, 318, 3, 74 + slotKey(2)).size(), 1u);
    EXPECT_EQ(withKey(e, 318, 3, 74 + slotKey(10)).size(), 1u);
    e.assignModulation(2, 4, 24, 0.0f, 0);
    EXPECT_TRUE(withKey(e, 318, 3, 74 + slotKey(2)).empty());
    const auto other = withKey(e, 318, 3, 74 + slotKey(10));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FLOAT_EQ(other[0].amount, 24.0f);
    EXPECT_EQ(e.isModulationSlotOn(10), 1);
}

TEST(Matrix, ASlotAlwaysRemovesWhatItHolds)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const auto before = snapshot(e);
    // Switched off with other indices than it was switched on with: the slot still removes its
    // own connection and gives back every use of the source.
    e.assignModulation(4, 10, 34, 0.5f, 1);
    e.assignModulation(4, 11, 40, 0.0f, 0);
    EXPECT_EQ(e.isModulationSlotOn(4), 0);
    EXPECT_TRUE(snapshot(e) == before);
    EXPECT_EQ(wheelUses(e), 0);
    // Switched on over another pair while on: it moves there.
    e.assignModulation(4, 10, 34, 0.5f, 1);
    e.assignModulation(4, 10, 52, 0.5f, 1);
    EXPECT_TRUE(withKey(e, 0, 0, 86 + slotKey(4)).empty());
    EXPECT_EQ(withKey(e, 348, 0, 86 + slotKey(4)).size(), 1u);
    EXPECT_EQ(wheelUses(e), 1);
    // Assigned on with no source or no destination: the slot holds nothing.
    for (const auto& [s, d] : {std::pair{0, 34}, {10, 0}, {-1, 34}, {10, 88}, {29, 34}})
    {
        e.assignModulation(4, s, d, 0.5f, 1);
        EXPECT_EQ(e.isModulationSlotOn(4), 0) << s << " " << d;
        EXPECT_TRUE(snapshot(e) == before) << s << " " << d;
    }
    // Slots outside 0..13 have no key and do nothing.
    e.assignModulation(14, 10, 34, 0.5f, 1);
    e.assignModulation(-1, 10, 34, 0.5f, 1);
    EXPECT_TRUE(snapshot(e) == before);
}

// Every source of the menu against every destination: each assignment connects, and switching it
// off leaves the patch exactly as it was.
TEST(Matrix, EveryMenuPairConnectsAndDisconnectsCleanly)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    e.getSource(86, 0);
    const auto before = snapshot(e);
    for (int32_t s = 1; s < ModulationMatrix::kSourceEntries; ++s)
        for (int32_t d = 1; d < ModulationMatrix::kDestinationEntries; ++d)
        {
            const int32_t slot = (s + d) % ModulationMatrix::kSlots;
            e.assignModulation(slot, s, d, 0.5f, 1);
            ASSERT_EQ(e.isModulationSlotOn(slot), 1) << s << " " << d;
            e.assignModulation(slot, s, d, 0.5f, 0);
        }
    EXPECT_TRUE(snapshot(e) == before);
    EXPECT_EQ(wheelUses(e), 1);
}

TEST(Matrix, AmountFactorsAndEngineDestinations)
{
    const std::pair<int32_t, float> factors[] = {
        {0, 48.0f},   {1, 0.5f},    {315, 31.68f}, {316, 0.1f},  {318, 96.0f}, {270, 48.0f},
        {350, 24.0f}, {352, 24.0f}, {353, 12.0f},  {359, 96.0f}, {366, 48.0f}, {367, 48.0f},
        {381, 48.0f}, {386, 48.0f}, {348, 1.0f},   {200, 1.0f},  {999, 1.0f},  {-1, 1.0f}};
    for (const auto& [d, f] : factors)
        EXPECT_FLOAT_EQ(CMoteurSynthese::scaleModulationAmount(d, 1.0f), f) << d;
    EXPECT_EQ(CMoteurSynthese::scaleModulationAmount(321, -1.0f), static_cast<float>(-96.0 * 0.33));

    for (int32_t d = 0; d < 400; ++d)
    {
        const bool engine =
            (d >= 348 && d <= 355) || d == 381 || d == 382 || (d >= 386 && d <= 388);
        EXPECT_EQ(CMoteurSynthese::isVoiceDestination(d), engine ? 0 : 1) << d;
    }
    // The five slots with a fixed source.
    const int32_t fixed[] = {7, 8, 10, 16, 17};
    for (int32_t s = 0; s < 14; ++s)
        EXPECT_EQ(ModulationMatrix::fixedSourceIndex(s), s < 9 ? -1 : fixed[s - 9]) << s;
}

// ---------------------------------------------------------------------------------------------
// Engine inputs: the sub-oscillator LFO holds every voice, an effect counts 15

TEST(Matrix, TheSubOscillatorLfoHoldsAConnectionFromEveryVoice)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    // The default patch gates the sub-oscillator LFO with every voice's gate.
    const auto gates = entries(e, 384);
    ASSERT_EQ(gates.size(), 16u);
    std::set<const ModOutput*> distinct;
    for (const auto& x : gates)
    {
        EXPECT_EQ(x.key, 104);
        distinct.insert(x.source);
    }
    EXPECT_EQ(distinct.size(), 16u);
    // Channel pressure plus two slots of per-voice sources at the LFO's rate: all 33 count.
    e.assignModulation(0, 1, 72, 0.5f, 1);
    e.assignModulation(1, 2, 72, 0.5f, 1);
    EXPECT_EQ(entries(e, 381).size(), 33u);
}

// An effect input holds 16 slots and counts 15 of them. A per-voice source fills it: the 16th
// voice's connection sits uncounted in the last slot, and a second route of a per-voice source to
// the same input only overwrites that slot, so it takes no part while the first stays.
TEST(Matrix, AnEffectInputCountsFifteenConnections)
{
    EngineRig rig(kRate, false);
    CMoteurSynthese& e = *rig.engine;
    const int32_t first = 62 + slotKey(2);
    const int32_t second = 66 + slotKey(3);
    e.assignModulation(2, 1, 53, 0.1f, 1); // Env VCA1 -> DelayR
    int32_t count = 0;
    const ModInputEntry* list = e.inputEntries(349, 0, count);
    ASSERT_EQ(count, 15);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(list[i].key, first) << i;
    e.assignModulation(3, 2, 53, 0.1f, 1); // Env VCA2 -> DelayR
    list = e.inputEntries(349, 0, count);
    ASSERT_EQ(count, 15);
    EXPECT_EQ(withKey(e, 349, 0, first).size(), 15u);
    EXPECT_EQ(list[15].key, second) << "the last connection is stored, uncounted";
    // With the first route off, nothing counted is left: the second route's one stored
    // connection lies beyond the count.
    e.assignModulation(2, 1, 53, 0.1f, 0);
    EXPECT_TRUE(entries(e, 349).empty());
    EXPECT_EQ(e.isModulationSlotOn(3), 1);
}

// Pitch bend reaches an engine input from every voice: 16 connections to the one output, of
// which the effect's list counts 15, so the route moves the phaser's speed by 15 times the
// scaled amount times the bend, in semitones.
TEST(Matrix, PitchBendToAnEffectDrivesItFromEveryVoice)
{
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    const int32_t uses = e.keyboard().sourceUses(KeyboardKind::kPitchBend, 0, 0);
    e.setPhaser(1, 0.5f, 1000.0f, 0.5f, 0.3f, 0.5f, 0.5f);
    e.assignModulation(12, 28, 55, 0.1f, 1); // PitchBend -> Phaser Speed, 2.4 semitones a voice
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kPitchBend, 0, 0), uses + 16);
    e.setPitchBend(0.25f, 0);
    rig.render(1.0);
    const double semitones = 15.0 * static_cast<double>(0.1f * 24.0f) * 0.25;
    EXPECT_NEAR(e.phaser().lfoRate(), 0.5 * std::pow(1.059463094, semitones), 1e-4);
    e.assignModulation(12, 28, 55, 0.1f, 0);
    EXPECT_EQ(e.keyboard().sourceUses(KeyboardKind::kPitchBend, 0, 0), uses);
}

// A gate in voice 15 alone reaches the sub-oscillator LFO: its delayed fade-in starts over.
TEST(Matrix, TheLastVoiceGatesTheSubOscillatorLfo)
{
    EngineRig rig(kRate);
    CMoteurSynthese& e = *rig.engine;
    e.setPolyphony(16);
    for (int32_t v = 0; v < 15; ++v) e.keyboard().removeVoice(0, v); // voice 15 plays alone
    const int32_t triangle[6] = {0, 1, 0, 0, 0, 0};
    e.setSubOscLfoWaveform(triangle, 0.5f, 1000.0f, 100.0f, 1.0f); // 1 s delay, then fade in
    rig.render(0.05);
    EXPECT_EQ(e.subLfo().level(), 1.0f);
    rig.noteOn(60);
    rig.renderFrames(88);
    ASSERT_EQ(e.keyboard().section(0).voiceKey(15), 60);
    EXPECT_EQ(e.subLfo().level(), 0.0f) << "the gate opened: the level starts from 0";
    rig.render(1.5);
    EXPECT_GT(e.subLfo().level(), 0.5f);
}
} // namespace
