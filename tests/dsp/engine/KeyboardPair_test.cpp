/*
 * Checks how a keyboard pair hands notes to voices and fills its modulation outputs, always
 * through the Rig from KeyboardTestSupport.h, which sets up 16 voices and a section 0 of eight.
 * Most tests feed note events, run one or more blocks with Rig::block and then read gates,
 * triggers, key scaling and the section's own state. The voice-assignment cases come from a table
 * of scenarios, each a list of steps checked after every block. Later tests cover the voice list,
 * source ids and use counts, glide, pitch bend, pressure, key scaling, controller filtering,
 * missing buffers and allocation during blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/engine/KeyboardPair.h"
#include "support/AllocationCounter.h"
#include "tests/dsp/engine/KeyboardTestSupport.h"

namespace
{
using kbtest::Rig;
using kbtest::voiceKeys;
using kbtest::voiceSet;

// ---------------------------------------------------------------------------------------------
// Voice assignment: one block per step; after it, the voices whose gate is open with their keys,
// and the voices whose trigger fired.

struct Step
{
    // Tokens for Rig::play: "+k" press, "-k" release, "*" all notes off, "h"/"H" hold down/up; all
    // of one step's events go in before its single block.
    const char* events;
    // Compared as a voice-to-key map, so the order of the pairs does not matter.
    const char* sounding; // "voice:key ..." of every open gate
    // Compared as a set, so an empty string means no trigger fired in that block.
    const char* fired;    // voices triggered in the block
};

// The mode and unison values are passed to setPlayMode for section 0; the scenario names tie mode
// 0 to poly cir, 2 to poly rst, 4, 5 and 6 to mono low, high and last.
struct Scenario
{
    const char* name;
    int32_t mode;
    int32_t unison;
    // Checked once after the last step against isHeld of all 16 voices; an empty string expects
    // none latched.
    const char* latched; // voices the mono modes latch active
    std::vector<Step> steps;
};

// Built once on first call and returned by reference, so ValuesIn can copy the scenarios out of a
// table that outlives every test.
const std::vector<Scenario>& scenarios()
{
    // Worked case for the steal scenario: mode 0 starts at voice 1, so keys 60..66 take voices
    // 1..7 and 67 wraps to 0; 68 then takes voice 1 from 60, the oldest press.
    static const std::vector<Scenario> table = {
        {"PolyCirContinuesAfterTheLastVoiceUsed",
         0,
         1,
         "",
         {{"+60", "1:60", "1"},
          {"+62", "1:60 2:62", "2"},
          {"+64", "1:60 2:62 3:64", "3"},
          {"-62", "1:60 3:64", ""},
          {"+65", "1:60 3:64 4:65", "4"}}},
        {"PolyRstTakesTheLowestFreeVoice",
         2,
         1,
         "",
         {{"+60", "0:60", "0"},
          {"+62", "0:60 1:62", "1"},
          {"+64", "0:60 1:62 2:64", "2"},
          {"-62", "0:60 2:64", ""},
          {"+65", "0:60 1:65 2:64", "1"}}},
        {"NinthKeyStealsTheOldestAndReleaseHandsItBack",
         0,
         1,
         "",
         {{"+60 +61 +62 +63 +64 +65 +66 +67", "0:67 1:60 2:61 3:62 4:63 5:64 6:65 7:66",
           "0 1 2 3 4 5 6 7"},
          {"+68", "0:67 1:68 2:61 3:62 4:63 5:64 6:65 7:66", "1"},
          // 62's voice goes to 60, the lowest held key without a voice, without a new gate.
          {"-62", "0:67 1:68 2:61 3:60 4:63 5:64 6:65 7:66", ""},
          // Now fewer keys are held than notes sound: the voice is released.
          {"-61", "0:67 1:68 3:60 4:63 5:64 6:65 7:66", ""}}},
        {"MonoLowKeepsTheLowestKey",
         4,
         1,
         "0",
         {{"+60", "0:60", "0"},
          {"+64", "0:60", ""},
          {"-60", "0:64", ""},
          {"+55", "0:55", "0"},
          {"-55 -64", "", ""},
          {"+127", "0:127", "0"}}},
        {"MonoHighKeepsTheHighestKey",
         5,
         1,
         "0",
         {{"+60", "0:60", "0"}, {"+64", "0:64", "0"}, {"+55", "0:64", ""}, {"-64", "0:60", ""}}},
        {"MonoLastReturnsToTheEarliestHeldKey",
         6,
         1,
         "0",
         {{"+60", "0:60", "0"},
          {"+64", "0:64", "0"},
          {"+62", "0:62", "0"},
          {"-62", "0:60", ""},
          {"-60 -64", "", ""}}},
        {"UnisonTwoInPolyUsesTwoFreeVoicesPerKey",
         0,
         2,
         "",
         {{"+60", "1:60 2:60", "1 2"},
          {"+64", "1:60 2:60 3:64 4:64", "3 4"},
          {"-60", "3:64 4:64", ""}}},
        {"UnisonTwoInMonoPlaysTheFirstTwoVoices",
         6,
         2,
         "0 1",
         {{"+60", "0:60 1:60", "0 1"}, {"+64", "0:64 1:64", "0 1"}, {"-64", "0:60 1:60", ""}}},
        {"ChordOfFourInPolySoundsFourVoices",
         2,
         1,
         "",
         {{"+60 +64 +67 +71", "0:60 1:64 2:67 3:71", "0 1 2 3"}}},
        {"ChordOfFourInMonoSoundsOne", 4, 1, "0", {{"+60 +64 +67 +71", "0:60", "0"}}},
        {"KeyHoldKeepsReleasedKeysAndRetriggersThem",
         0,
         1,
         "",
         {{"h +60 +64", "1:60 2:64", "1 2"},
          {"-60 -64", "1:60 2:64", ""},
          {"+60", "1:60 2:64", "1"},
          // 60 is held by the finger again: lifting the hold releases only 64.
          {"H", "1:60", ""},
          {"-60", "", ""}}},
        {"AllNotesOffReleasesEverythingAndForgetsPendingReleases",
         0,
         1,
         "",
         {{"h +60 +64", "1:60 2:64", "1 2"},
          {"-60", "1:60 2:64", ""},
          {"*", "", ""},
          {"+60", "3:60", "3"},
          {"H", "3:60", ""}}},
    };
    return table;
}

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

class VoiceAssignment : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(VoiceAssignment, GatesKeysAndTriggers)
{
    const Scenario& s = GetParam();
    Rig rig;
    ASSERT_TRUE(rig.ok);
    // Applied before any note so the first press already follows the scenario's mode and unison.
    rig.pair->setPlayMode(0, s.mode, s.unison);
    // Id 114 resolves to section 0's keyboard gate, which must read 1 exactly when at least one
    // voice gate is open.
    const ModOutput* keyboardGate = rig.pair->getSourceById(114, 0);
    for (const Step& step : s.steps)
    {
        // Labels every failure inside the step with its event line.
        SCOPED_TRACE(step.events);
        rig.play(step.events);
        // Triggers are collected inside block before endBlock clears them, which is why the loop
        // below then expects 0 on every voice.
        const auto fired = rig.block();
        EXPECT_EQ(rig.sounding(), voiceKeys(step.sounding));
        EXPECT_EQ(fired, voiceSet(step.fired));
        EXPECT_EQ(keyboardGate->data[0], rig.sounding().empty() ? 0.0f : 1.0f);
        // After the end of the block every trigger reads 0 again.
        for (int32_t v = 0; v < 16; ++v) EXPECT_EQ(rig.trigger(v), 0.0f);
    }
    // Latching is read straight from the voices, not from the pair's outputs.
    const auto latched = voiceSet(s.latched);
    for (int32_t v = 0; v < 16; ++v) EXPECT_EQ(rig.held(v), latched.count(v) ? 1 : 0) << v;
}

// The scenario names become the test names, so each must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Scenarios, VoiceAssignment, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each press is released before the next, so the voice choice comes from the rotation alone; with
// eight voices it runs 1..7, wraps to 0 and goes on.
TEST(KeyboardPair, PolyCirWalksEveryVoiceInTurn)
{
    Rig rig;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 10; ++i)
    {
        rig.press(60);
        const auto fired = rig.block();
        ASSERT_EQ(fired.size(), 1u);
        order.push_back(*fired.begin());
        rig.release(60);
        // The release block closes the gate so every press finds all eight voices free.
        rig.block();
    }
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));
}

TEST(KeyboardPair, PressOrderSurvivesStampRenumbering)
{
    // 40 stays held while 130 more presses pass; then eight keys are held and a ninth must steal
    // from 40, the oldest, whatever the stamps were renumbered to.
    Rig rig;
    rig.press(40);
    rig.block();
    // The 130 press/release pairs of 50 take press stamps between 40 and the later keys without
    // leaving 50 held, and they run with no block in between.
    for (int32_t i = 0; i < 130; ++i)
    {
        rig.press(50);
        rig.release(50);
    }
    for (int32_t k = 41; k <= 47; ++k) rig.press(k);
    rig.block();
    // Strictly rising stamps from 40 to 47 show that the press order survived, and the next check
    // bounds the largest stamp by kKeys.
    for (int32_t k = 40; k < 47; ++k)
        EXPECT_LT(rig.keys().pressStamp(k), rig.keys().pressStamp(k + 1)) << k;
    EXPECT_LE(rig.keys().pressStamp(47), CArpeggiateur::kKeys);
    EXPECT_EQ(rig.keys().oldestHeldKey(), 40);

    // The voice of 40 depends on the rotation, so it is looked up in the sounding map instead of
    // assumed.
    int32_t voiceOf40 = -1;
    for (const auto& [v, k] : rig.sounding())
        if (k == 40) voiceOf40 = v;
    ASSERT_GE(voiceOf40, 0);
    // With all eight voices busy, 48 must take exactly the voice of 40 and only that voice fires.
    rig.press(48);
    EXPECT_EQ(rig.block(), std::set<int32_t>{voiceOf40});
    EXPECT_EQ(rig.keys().voiceKey(voiceOf40), 48);
}

// With hold down, a released key keeps sounding and is queued; releasing 64 twice still queues it
// once, so two are pending.
TEST(KeyboardPair, KeyHoldReleasesPendingKeysWhenLifted)
{
    Rig rig;
    rig.play("h +60 +64 +67");
    rig.block();
    rig.play("-64 -60 -64");
    rig.block();
    EXPECT_EQ(rig.keys().pendingReleaseCount(), 2);
    EXPECT_EQ(rig.sounding().size(), 3u);
    // isKeyHeld still answers 1 for a key that only the hold keeps.
    EXPECT_EQ(rig.pair->isKeyHeld(60, 0), 1);
    // Lifting the hold frees 60 and 64, so only 67 on voice 3 remains and the queue is empty.
    rig.play("H");
    rig.block();
    EXPECT_EQ(rig.sounding(), voiceKeys("3:67"));
    EXPECT_EQ(rig.pair->isKeyHeld(60, 0), 0);
    EXPECT_EQ(rig.pair->isKeyHeld(67, 0), 1);
    EXPECT_EQ(rig.keys().pendingReleaseCount(), 0);
}

// Section 0 accepts keys 36..96 on channel 2 here; 30 and 100 fall outside the range and 60
// arrives on channel 5.
TEST(KeyboardPair, EventsOutsideTheKeyRangeOrChannelAreDropped)
{
    Rig rig;
    rig.pair->setKeyRange(0, 36, 96, 2);
    rig.press(30, 100, 2);
    rig.press(100, 100, 2);
    rig.press(60, 100, 5);
    rig.pair->noteEvent(NoteEvent{-1, 1, 100, 2}); // a note-on of key -1 is no note
    // Key 200 is past any key range and -7 is a note-off of no key; neither may leave a held key
    // behind.
    rig.pair->noteEvent(NoteEvent{200, 1, 100, 2});
    rig.pair->noteEvent(NoteEvent{-7, 0, 0, 2});
    rig.block();
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_EQ(rig.keys().heldKeyCount(), 0);
    // 60 is inside the range on channel 2, and 61 on channel -1 passes the channel check.
    rig.press(60, 100, 2);
    rig.press(61, 100, -1); // no channel: accepted
    rig.block();
    EXPECT_EQ(rig.sounding().size(), 2u);
    // Narrowing the range lets keys outside it go.
    rig.pair->setKeyRange(0, 36, 60, 2);
    // The narrowed range takes effect at this block; 60 stays because the upper bound is
    // inclusive, 61 is released.
    rig.block();
    EXPECT_EQ(rig.sounding().size(), 1u);
    EXPECT_EQ(rig.pair->isKeyHeld(61, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Voice list

TEST(KeyboardPair, VoicesLeaveAndJoinTheList)
{
    // Mode 2 puts the six keys on voices 0..5, so removing 7..4 drops two sounding voices, 4 and
    // 5.
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    rig.play("+60 +62 +64 +65 +67 +69");
    rig.block();
    // Polyphony 8 -> 4: voices 7, 6, 5, 4 leave, the sounding ones are released.
    for (int32_t v = 7; v >= 4; --v) rig.pair->removeVoice(0, v);
    EXPECT_EQ(rig.keys().voiceCount(), 4);
    for (int32_t v = 0; v < 16; ++v) EXPECT_EQ(rig.pair->hasVoice(0, v), v < 4 ? 1 : 0) << v;
    rig.block();
    EXPECT_EQ(rig.sounding(), voiceKeys("0:60 1:62 2:64 3:65"));
    // After removal voice 4 reads -60 as its key and a key scaling of 0.
    EXPECT_EQ(rig.keys().voiceKey(4), -60);
    EXPECT_FLOAT_EQ(rig.keyScaling(0, 4), 0.0f);

    // Polyphony 4 -> 10 the way the engine grows it (voices 4..9), with repeats and bad numbers
    // that must leave the list valid.
    for (int32_t v = 4; v < 10; ++v) rig.pair->addVoice(0, v);
    // The repeat of 9, the out-of-range 16 and -1, and removal of a voice never added all leave
    // the ten-voice list unchanged.
    rig.pair->addVoice(0, 9);
    rig.pair->addVoice(0, 16);
    rig.pair->addVoice(0, -1);
    rig.pair->removeVoice(0, 99);
    EXPECT_EQ(rig.keys().voiceCount(), 10);
    // The list keeps voices in the order 0..9 at positions 0..9.
    for (int32_t p = 0; p < 10; ++p) EXPECT_EQ(rig.keys().voiceAt(p), p);
    EXPECT_EQ(rig.pair->hasVoice(1, 0), 0); // section 1 owns no voices

    // In mode 2 the lowest free listed voice is 4, since 0..3 still sound.
    rig.play("+70");
    EXPECT_EQ(rig.block(), std::set<int32_t>{4});
}

TEST(KeyboardPair, MonoLatchFollowsTheVoiceList)
{
    Rig rig;
    // Mode 4 with two voices per note latches the first two listed voices at once, without any
    // note.
    rig.pair->setPlayMode(0, 4, 2);
    EXPECT_EQ(rig.held(0), 1);
    EXPECT_EQ(rig.held(1), 1);
    // With 0 gone the first two are 1 and 2, so the latch moves to voice 2.
    rig.pair->removeVoice(0, 0);
    EXPECT_EQ(rig.held(0), 0);
    EXPECT_EQ(rig.held(1), 1);
    EXPECT_EQ(rig.held(2), 1);
    // Re-adding 0 brings it back among the first two, and voice 2 loses its latch.
    rig.pair->addVoice(0, 0);
    EXPECT_EQ(rig.held(0), 1);
    EXPECT_EQ(rig.held(2), 0);
    // Fewer voices per note in the same mode releases the extra voice and unlatches it.
    rig.play("+60");
    rig.block();
    // Dropping to one voice per note frees voice 1 at the next block while voice 0 keeps 60.
    rig.pair->setPlayMode(0, 4, 1);
    rig.block();
    EXPECT_EQ(rig.sounding(), voiceKeys("0:60"));
    EXPECT_EQ(rig.held(1), 0);
    // A poly mode unlatches every voice.
    rig.pair->setPlayMode(0, 0, 1);
    for (int32_t v = 0; v < 16; ++v) EXPECT_EQ(rig.held(v), 0);
}

// ---------------------------------------------------------------------------------------------
// Section 1 and outputs

TEST(KeyboardPair, SectionWithoutVoicesAnswersNotesWithItsTriggerAndGate)
{
    Rig rig;
    // Section 1 has no voices, but with a key range set it still follows notes on any channel.
    rig.pair->setKeyRange(1, 1, 127, -1);
    const ModOutput* trig = rig.pair->getSource(KeyboardKind::kNoteTrigger, 1, -1);
    const ModOutput* gate = rig.pair->getSource(KeyboardKind::kKeyboardGate, 1, -1);
    // Its trigger and gate are read before any block, so the note event writes them directly.
    rig.press(60);
    EXPECT_EQ(trig->data[0], 1.0f);
    EXPECT_EQ(gate->data[0], 1.0f);
    EXPECT_EQ(rig.pair->isKeyHeld(60, 1), 1);
    rig.release(60);
    rig.block();
    EXPECT_EQ(gate->data[0], 0.0f);
    EXPECT_EQ(rig.pair->isKeyHeld(60, 1), 0);
    // There is no section 2, so any query on it answers 0.
    EXPECT_EQ(rig.pair->isKeyHeld(60, 2), 0);
}

TEST(KeyboardPair, SourceIdsMapToKindsAndSections)
{
    struct Row
    {
        int32_t id, kind, instance;
    };
    // Each id maps to a kind number and an instance; ids 92..97 repeat 86..91 for section 1, and
    // -1 marks outputs not bound to a section.
    const Row rows[] = {{86, 10, 0},  {87, 11, 0},  {88, 12, 0},  {89, 13, 0},  {91, 15, 0},
                        {92, 10, 1},  {93, 11, 1},  {94, 12, 1},  {95, 13, 1},  {97, 15, 1},
                        {98, 0, -1},  {102, 9, 0},  {103, 3, -1}, {104, 4, -1}, {105, 2, -1},
                        {107, 5, -1}, {108, 6, -1}, {109, 7, -1}, {110, 8, -1}, {111, 19, 0},
                        {112, 20, 0}, {113, 21, 0}, {114, 22, 0}, {115, 29, 0}, {116, 30, 0}};
    for (const Row& r : rows)
    {
        // -5 is a value sourceKind never returns here, so an unwritten out-parameter shows up as a
        // failure.
        int32_t kind = -5;
        int32_t instance = -5;
        ASSERT_TRUE(KeyboardPair::sourceKind(r.id, kind, instance)) << r.id;
        EXPECT_EQ(kind, r.kind) << r.id;
        EXPECT_EQ(instance, r.instance) << r.id;
    }
    // These ids sit in gaps of the mapping and must be refused.
    for (int32_t id : {85, 90, 96, 99, 100, 101, 106, 117})
    {
        int32_t kind = 0;
        int32_t instance = 0;
        EXPECT_FALSE(KeyboardPair::sourceKind(id, kind, instance)) << id;
    }
    Rig rig;
    // An unknown id, kind 1, voice 16 and section 2 each resolve to the shared silent output,
    // never to a null pointer.
    EXPECT_EQ(rig.pair->getSourceById(90, 0), &silentOutput());
    EXPECT_EQ(rig.pair->getSource(1, 0, 0), &silentOutput());
    EXPECT_EQ(rig.pair->getSource(KeyboardKind::kGate, 0, 16), &silentOutput());
    EXPECT_EQ(rig.pair->getSource(KeyboardKind::kModWheel, 2, 0), &silentOutput());
    // Every keyboard output carries one value per block.
    for (const Row& r : rows)
    {
        // Every source taken here is released again so the use counts stay balanced for the rig's
        // teardown.
        const ModOutput* o = rig.pair->getSourceById(r.id, 3);
        EXPECT_EQ(o->rate, kRatePerBlock) << r.id;
        EXPECT_EQ(o->valueType, kValueFloat) << r.id;
        rig.pair->releaseSourceById(r.id, 3);
    }
}

TEST(KeyboardPair, UseCountsOfTheControllerOutputs)
{
    Rig rig;
    // The bipolar wheel keeps the wheel's smoothing running though nobody asked for the wheel.
    const ModOutput* bipolar = rig.pair->getSourceById(87, 0);
    const ModOutput* wheel = rig.pair->getSource(KeyboardKind::kModWheel, 0, -1);
    rig.pair->releaseSource(KeyboardKind::kModWheel, 0, -1);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheel, 0, -1), 1);
    rig.pair->setModWheel(1.0f, 0);
    // Forty blocks let the wheel's smoothing reach 1 within 1e-6.
    for (int32_t b = 0; b < 40; ++b) rig.block();
    EXPECT_NEAR(wheel->data[0], 1.0f, 1e-6f);
    EXPECT_NEAR(bipolar->data[0], 1.0f, 1e-6f);
    // Releasing 87 releases both; the next block zeroes the outputs once.
    rig.pair->releaseSourceById(87, 0);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheel, 0, -1), 0);
    // With no users left, one more block writes 0 to both outputs.
    rig.block();
    EXPECT_EQ(wheel->data[0], 0.0f);
    EXPECT_EQ(bipolar->data[0], 0.0f);
    // Releasing more often than taken leaves every count at 0, also the wheel's own users'.
    rig.pair->releaseSourceById(87, 0);
    rig.pair->releaseSourceById(86, 0);
    rig.pair->releaseSource(KeyboardKind::kPolyPressure, -1, 3);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheel, 0, -1), 0);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheelBipolar, 0, -1), 0);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kPolyPressure, -1, 3), 0);
    // A fresh get of 86 gives the wheel one use; releasing 87, already at 0, must not take that
    // use away.
    rig.pair->getSourceById(86, 0);
    rig.pair->releaseSourceById(87, 0);
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheel, 0, -1), 1);
    // Sections count separately.
    EXPECT_EQ(rig.pair->sourceUses(KeyboardKind::kModWheel, 1, -1), 0);
}

TEST(KeyboardPair, GlideTimeListKeepsOneCountedEntry)
{
    Rig rig;
    CArpeggiateur& s = rig.keys();
    ModOutputPort a, b, c;
    // Three connections to destination 358 in slot 2: connect returns 0 for the first and 1 for
    // the next two, and the slot counts one entry.
    EXPECT_EQ(s.connect(358, 1, &a.output(), 2, 0, 1), 0);
    EXPECT_EQ(s.connect(358, 2, &b.output(), 2, 0, 1), 1);
    EXPECT_EQ(s.connect(358, 3, &c.output(), 2, 0, 1), 1);
    EXPECT_EQ(s.glideInputCount(2), 1);
    // Destination 357 and slot 16 are both turned away with 0 and leave slot 3 empty.
    EXPECT_EQ(s.connect(357, 4, &c.output(), 2, 0, 1), 0); // another destination stores nothing
    EXPECT_EQ(s.connect(358, 4, &c.output(), 16, 0, 1), 0);
    EXPECT_EQ(s.glideInputCount(3), 0);
    // After disconnect(1, 2) slot 2 counts no entry.
    s.disconnect(1, 2);
    EXPECT_EQ(s.glideInputCount(2), 0);
}

// ---------------------------------------------------------------------------------------------
// Glide, key scaling and controllers

class GlideAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P(GlideAtRate, TimeOneMovesTwelvePointSevenSemitonesPerBlock)
{
    Rig rig;
    // The rate is set before setGlide, so the glide setting alone sets the rate: 127 / (10 x 1) =
    // 12.7 semitones a block at any sample rate.
    rig.pair->setSampleRate(GetParam());
    rig.pair->setPlayMode(0, 2, 1);
    rig.pair->setGlide(1.0f, 1, 0, 0, 0, -1, -1);
    rig.play("+36");
    rig.block();
    // The voice starts at 60 and moves 12.7 down towards 36, so 47.3; key scaling output 0 is
    // (pitch - 60) / 48.
    EXPECT_NEAR(rig.keys().glidePitch(0), 60.0f - 12.7f, 1e-4f);
    EXPECT_NEAR(rig.keyScaling(0, 0), (47.3f - 60.0f) / 48.0f, 1e-5f);
    rig.block();
    // Only 11.3 semitones remain, less than one block's step, so the pitch lands on 36.
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 36.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, GlideAtRate, ::testing::Values(44100.0f, 96000.0f));

// A sample-rate change recomputes every voice's rate from its time with the voice's time base,
// samples per millisecond over the block length: 127 / (rate / 1000 / 44 x 10 x time) semitones
// a block, until the next glide setting brings back 127 / (10 x time).
TEST(KeyboardPair, GlideAfterASampleRateChangeFollowsTheTimeBase)
{
    // Worked numbers: at 96000 the time base is 96000 / 1000 / 44 = 2.18, so 127 / 21.8 = 5.82; at
    // 44100 it is 12.67 and at 22050 about 25.3.
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    rig.pair->setGlide(1.0f, 1, 0, 0, 0, -1, -1);
    for (const float rate : {96000.0f, 44100.0f, 22050.0f})
    {
        rig.pair->setSampleRate(rate);
        const float expected = 127.0f / (rate / 1000.0f / 44.0f * 10.0f);
        // Voice 15 is outside the eight listed voices, yet its rate is recomputed too.
        for (int32_t v : {0, 15})
        {
            EXPECT_FLOAT_EQ(rig.keys().glideRate(v), expected) << rate << " voice " << v;
        }
    }
    rig.pair->setSampleRate(96000.0f);
    EXPECT_NEAR(rig.keys().glideRate(0), 5.82f, 0.005f);
    rig.play("+36");
    rig.block();
    // One block at 5.82 semitones moves the voice from 60 to about 54.18.
    EXPECT_NEAR(rig.keys().glidePitch(0), 60.0f - 127.0f / (96.0f / 44.0f * 10.0f), 1e-4f);
    rig.pair->setGlide(1.0f, 1, 0, 0, 0, -1, -1);
    // A new glide setting returns to the rate without the time base, 12.7.
    EXPECT_FLOAT_EQ(rig.keys().glideRate(0), 12.7f);
}

TEST(KeyboardPair, GlideTimeInputScalesTheRate)
{
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    rig.pair->setGlide(2.0f, 1, 0, 0, 0, -1, -1);
    ModOutputPort source;
    ASSERT_TRUE(source.allocate(kbtest::kBlock, kValueFloat, kRatePerBlock, 1));
    source.buffer()[0] = 1.0f;
    // A per-block source of 1 drives destination 358; with amount 3 the sum is capped at 1, which
    // doubles the time from 2 to 4.
    rig.keys().connect(358, 500, &source.output(), 0, 1, 1);
    rig.keys().setAmount(500, 3.0f, 0); // the sum is kept at 1 at most
    rig.play("+84");
    rig.block();
    // Rate 127 / (10 x 4) = 3.175, so the voice rises from 60 to 63.175 in one block.
    EXPECT_NEAR(rig.keys().glidePitch(0), 60.0f + 12.7f / (2.0f * 2.0f), 1e-4f);
}

TEST(KeyboardPair, GlideTimeZeroJumps)
{
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    // Time 0 leaves the glide inactive and the voice jumps straight to its key.
    rig.pair->setGlide(0.0f, 1, 0, 0, 0, -1, -1);
    EXPECT_EQ(rig.keys().glideActive(0), 0);
    rig.play("+84");
    rig.block();
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 84.0f);
}

TEST(KeyboardPair, GlissandoPlaysEverySemitoneOnTheWay)
{
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    // 127 / 254 = 0.5 semitone a block, so 60 to 64 takes eight blocks.
    rig.pair->setGlide(25.4f, 1, 0, 1, 0, -1, -1); // half a semitone per block
    rig.play("+64");
    std::vector<float> heard;
    for (int32_t b = 0; b < 10; ++b)
    {
        rig.block();
        const float pitch = 60.0f + rig.keyScaling(0, 0) * 48.0f;
        // Only changes of pitch are kept, so the list holds the distinct steps heard.
        if (heard.empty() || std::fabs(heard.back() - pitch) > 1e-3f) heard.push_back(pitch);
    }
    // Five steps, 60 through 64, show the output moves in whole semitones only.
    ASSERT_EQ(heard.size(), 5u);
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], 60.0f + i, 1e-3f);
}

TEST(KeyboardPair, ReleasedVoiceArrivesAndStops)
{
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    rig.pair->setGlide(12.7f, 1, 0, 0, 0, -1, -1); // one semitone per block
    // After one block the voice is at 61; the release does not stop the glide.
    rig.play("+63");
    rig.block();
    rig.play("-63");
    for (int32_t b = 0; b < 5; ++b) rig.block();
    // Two more blocks reach 63, then the pitch stays there and key scaling keeps 3 / 48.
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 63.0f);
    EXPECT_NEAR(rig.keyScaling(0, 0), 3.0f / 48.0f, 1e-6f);
}

TEST(KeyboardPair, PortamentoFollowsThePedal)
{
    // With the portamento switch on the engine passes the pedal as the glide's active flag.
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    // An inactive glide jumps to 70 at once.
    rig.pair->setGlide(12.7f, 0, 0, 0, 0, -1, -1); // pedal up
    rig.play("+70");
    rig.block();
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 70.0f);
    rig.play("-70");
    rig.block();
    // Active again, the next note glides from 70 one semitone a block, reaching 69 after one
    // block.
    rig.pair->setGlide(12.7f, 1, 0, 0, 0, -1, -1); // pedal down
    rig.play("+60");
    rig.block();
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 69.0f);
}

TEST(KeyboardPair, LegatoGlidesOnlyBetweenOverlappingKeys)
{
    Rig rig;
    // Mode 6 with legato on: only a key pressed while another is held glides.
    rig.pair->setPlayMode(0, 6, 1);
    rig.pair->setGlide(12.7f, 1, 1, 0, 0, -1, -1); // legato, one semitone per block
    rig.play("+70");
    EXPECT_EQ(rig.block(), std::set<int32_t>{0});
    // The first note has nothing held before it, so it starts at 70, not at the voice's earlier
    // 60.
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 70.0f); // a fresh note starts at its pitch
    rig.play("+72");
    // The overlapping 72 retunes the same voice without a trigger and moves one semitone, to 71.
    EXPECT_TRUE(rig.block().empty()); // the gate stays open
    EXPECT_FLOAT_EQ(rig.keys().glidePitch(0), 71.0f);
    EXPECT_EQ(rig.gate(0), 1.0f);
}

TEST(KeyboardPair, PitchBendTimeConstantsAndSnap)
{
    // The bend glides per sample with 10 ms while it is more than 0.5 from its target at the
    // start of a block, then with 50 ms, and jumps once within 0.0001. Consumers read the first
    // sample of each block.
    Rig rig;
    const ModOutput* bend = rig.pair->getSourceById(88, 0);
    rig.pair->setPitchBend(1.0f, 0);
    // Samples per millisecond; c10 and c50 are the one-sample smoothing factors for 10 and 50 ms.
    const double m = kbtest::kRate / 1000.0;
    const double c10 = 1.0 - std::exp(-1.0 / (m * 10.0));
    const double c50 = 1.0 - std::exp(-1.0 / (m * 50.0));
    // state runs the same per-sample filter alongside the pair; first keeps its first sample of
    // each block, the value the output shows.
    double state = 0.0;
    int32_t fastBlocks = 0;
    int32_t blocks = 0;
    for (; blocks < 2000 && bend->data[0] != 1.0f; ++blocks)
    {
        const double d = 1.0 - state;
        double first = 1.0;
        // The snap is checked once at the start of a block, matching the description above.
        if (d < 0.0001)
            state = 1.0;
        else
        {
            const double c = d > 0.5 ? c10 : c50;
            fastBlocks += d > 0.5;
            for (int32_t i = 0; i < kbtest::kBlock; ++i)
            {
                state -= (state - 1.0) * c;
                if (i == 0) first = state;
            }
        }
        rig.block();
        ASSERT_NEAR(bend->data[0], first, 2e-4) << blocks;
    }
    EXPECT_EQ(bend->data[0], 1.0f);
    // 10 ms down to 0.5 (about 7 ms), then 50 ms down to 0.0001 (about 426 ms).
    EXPECT_EQ(fastBlocks, 7);
    // About 6.9 + 50 x ln 5000 = 6.9 + 425.9 = 432.8 ms in all, within 5 ms of the block count.
    const double expectedMs = 10.0 * std::log(2.0) + 50.0 * std::log(0.5 / 0.0001);
    EXPECT_NEAR(blocks * kbtest::kBlock / m, expectedMs, 5.0);
    // Bending back from 1 to -1 starts with the fast constant again.
    rig.pair->setPitchBend(-1.0f, 0);
    rig.block();
    // The distance 2 is above 0.5, so the first sample moves by 2 x c10.
    EXPECT_NEAR(bend->data[0], 1.0 - 2.0 * c10, 1e-5);
}

TEST(KeyboardPair, PolyPressureMovesItsVoicesAndTheChannelPressure)
{
    Rig rig;
    // Mode 2 puts 60 on voice 0 and 64 on voice 1.
    rig.pair->setPlayMode(0, 2, 1);
    const ModOutput* p0 = rig.pair->getSource(KeyboardKind::kPolyPressure, -1, 0);
    const ModOutput* p1 = rig.pair->getSource(KeyboardKind::kPolyPressure, -1, 1);
    const ModOutput* channel = rig.pair->getSourceById(102, 0);
    rig.play("+60 +64");
    rig.pair->setAfterRange(0.5f);
    // Pressure 0.8 on key 60 is scaled by the range 0.5 to 0.4 on voice 0 only, while output 102
    // reads the unscaled 0.8.
    rig.pair->setPressure(0.8f, 60, 0);
    // Two hundred blocks let the smoothed pressure settle within 1e-3.
    for (int32_t b = 0; b < 200; ++b) rig.block();
    EXPECT_NEAR(p0->data[0], 0.4f, 1e-3f);
    EXPECT_NEAR(rig.pair->getVoicePressure(0), 0.4f, 1e-3f);
    EXPECT_EQ(p1->data[0], 0.0f);
    EXPECT_NEAR(channel->data[0], 0.8f, 1e-6f);
    // Channel pressure reaches every listed voice.
    rig.pair->setPressure(0.2f, -1, 0);
    for (int32_t b = 0; b < 200; ++b) rig.block();
    EXPECT_NEAR(p0->data[0], 0.1f, 1e-3f);
    EXPECT_NEAR(p1->data[0], 0.1f, 1e-3f);
    // A released voice's pressure falls to 0 with its gate.
    rig.play("-60");
    rig.block();
    // Within one block of the release, the voice's pressure is 0.
    EXPECT_EQ(rig.pair->getVoicePressure(0), 0.0f);
}

TEST(KeyboardPair, KeyScalingSlopesMeetAtKey60)
{
    Rig rig;
    rig.pair->setPlayMode(0, 2, 1);
    // Outputs 1 and 2 take (key - 60) / 48 times one slope below 60 and another above, so all
    // three outputs are 0 at 60.
    rig.pair->setKeyScaling1(1, 0.5f, -0.25f);
    rig.pair->setKeyScaling2(1, 2.0f * 0.5f, -2.0f * 1.0f);
    struct Row
    {
        int32_t key;
        float out0, out1, out2;
    };
    // Worked row: key 84 gives 24 / 48 = 0.5, so output 1 is 0.5 x -0.25 and output 2 is 0.5 x -2;
    // key 48 gives -0.25 times the lower slopes 0.5 and 1.
    const Row rows[] = {{60, 0.0f, 0.0f, 0.0f},
                        {72, 12.0f / 48.0f, -0.25f * 0.25f, -2.0f * 0.25f},
                        {48, -12.0f / 48.0f, -0.5f * 0.25f, -1.0f * 0.25f},
                        {84, 24.0f / 48.0f, -2.0f * 0.25f * 0.25f, -2.0f * 2.0f * 0.25f}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.key);
        rig.press(r.key);
        rig.block();
        EXPECT_NEAR(rig.keyScaling(0, 0), r.out0, 1e-6f);
        EXPECT_NEAR(rig.keyScaling(1, 0), r.out1, 1e-6f);
        EXPECT_NEAR(rig.keyScaling(2, 0), r.out2, 1e-6f);
        // Rig::press sends velocity 100, read back as 100 / 127.
        EXPECT_NEAR(rig.velocity(0), 100.0f / 127.0f, 1e-6f);
        rig.release(r.key);
        rig.block();
    }
}

TEST(KeyboardPair, ControllersIgnoreOtherChannelsAndBadValues)
{
    Rig rig;
    // Section 0 now listens to channel 3 only.
    rig.pair->setKeyRange(0, 1, 127, 3);
    const ModOutput* wheel = rig.pair->getSourceById(86, 0);
    const ModOutput* expression = rig.pair->getSourceById(89, 0);
    const ModOutput* sustain = rig.pair->getSourceById(91, 0);
    // The wheel comes on channel 4 and the expression as NaN; both are ignored, while the hold on
    // channel 3 sets sustain output 91 to 1.
    rig.pair->setModWheel(0.7f, 4);
    rig.pair->setExpression(std::nanf(""), 3);
    rig.pair->setKeyHold(1, 3, 0);
    for (int32_t b = 0; b < 50; ++b) rig.block();
    EXPECT_EQ(wheel->data[0], 0.0f);
    EXPECT_EQ(expression->data[0], 0.0f);
    EXPECT_EQ(sustain->data[0], 1.0f);
    rig.pair->setModWheel(0.7f, 3);
    // A valid channel passes the wheel; expression 5 is clamped to 1.
    rig.pair->setExpression(5.0f, 3);
    for (int32_t b = 0; b < 50; ++b) rig.block();
    EXPECT_FLOAT_EQ(wheel->data[0], 0.7f);
    EXPECT_FLOAT_EQ(expression->data[0], 1.0f);
}

TEST(KeyboardPair, WithoutBuffersNothingIsWrittenAndNothingBreaks)
{
    // Before init and after freeBuffers every output reads silence and no step writes anywhere.
    for (const bool initialised : {false, true})
    {
        // The first pass never calls init, the second calls it and frees the buffers again.
        auto pair = std::make_unique<KeyboardPair>();
        if (initialised)
        {
            // init takes a null voice array without failing.
            ASSERT_TRUE(pair->init(kbtest::kRate, kbtest::kBlock, nullptr));
            pair->addVoice(0, 0);
            pair->freeBuffers();
        }
        const ModOutput* gate = pair->getSourceById(104, 0);
        const ModOutput* wheel = pair->getSourceById(86, 0);
        // Each call below must do nothing that needs buffers, and the gate (104) and wheel (86)
        // outputs must read 0.
        pair->setPlayMode(0, 4, 1);
        pair->addVoice(0, 1);
        pair->setModWheel(1.0f, 0);
        pair->noteEvent(NoteEvent{60, 1, 100, 0});
        pair->processBlock();
        pair->endBlock();
        EXPECT_EQ(gate->data[0], 0.0f);
        EXPECT_EQ(wheel->data[0], 0.0f);
        pair->freeBuffers();
    }
    // A block length of 0 makes init fail.
    EXPECT_FALSE(KeyboardPair().init(kbtest::kRate, 0, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Real-time safety

TEST(KeyboardPair, BlockEventsAndSettersAllocateNothing)
{
    Rig rig;
    // The outputs are taken before the counter starts, since getting a source may allocate.
    rig.pair->getSourceById(86, 0);
    rig.pair->getSourceById(88, 0);
    rig.pair->getSource(KeyboardKind::kPolyPressure, -1, 1);
    // Only the first two steps are set; the other fourteen are 0.
    const float row[16] = {0.5f, 0.25f};
    // Counts allocations from here to the check at the end.
    AllocationCounter count;
    rig.pair->setArpeggiator(-1, 1, 0, 0, 2, 2, 2, 0, 5);
    rig.pair->setClock(0, 8.0, 1.0, 120.0, 1, 0.3f, 0.5f);
    rig.pair->setChordSequence(0, "047");
    rig.pair->setRestartLength(0, 3);
    rig.pair->setStepCount(8, 0);
    rig.pair->setStepRow(row, 16, 0, 0);
    rig.pair->setGlide(0.5f, 1, 1, 1, 0, -1, -1);
    rig.pair->setKeyScaling1(1, 0.3f, 0.2f);
    rig.pair->setPitchBend(0.5f, 0);
    rig.pair->setModWheel(0.5f, 0);
    rig.pair->setPressure(0.5f, 60, 0);
    rig.pair->setKeyHold(1, -1, -1);
    for (int32_t b = 0; b < 200; ++b)
    {
        // Presses every seventh block and releases every eleventh over keys 40..79, so held keys
        // build up and change.
        if (b % 7 == 0) rig.press(40 + b % 40);
        if (b % 11 == 0) rig.release(40 + (b / 2) % 40);
        rig.pair->setClockRunning(1);
        rig.pair->processBlock();
        rig.pair->endBlock();
    }
    rig.pair->setKeyHold(0, -1, -1);
    // A mode change, unison 2 and all notes off also run inside the counted span.
    rig.pair->setPlayMode(0, 6, 2);
    rig.allNotesOff();
    rig.pair->processBlock();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace
