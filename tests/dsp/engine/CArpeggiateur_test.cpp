#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dsp/engine/KeyboardPair.h"
#include "tests/dsp/engine/KeyboardTestSupport.h"

namespace
{
using kbtest::Rig;
using Keys = std::multiset<int32_t>;

constexpr double kBlockMs = kbtest::kBlock * 1000.0 / kbtest::kRate;

struct ArpSettings
{
    int32_t chordMode = 0;
    int32_t playedOrder = 0;
    int32_t breakSetting = 1;
    int32_t direction = CArpeggiateur::kUp;
    int32_t octaves = 1;
    int32_t updateMode = CArpeggiateur::kUpdateFree;
};

// Switches the arpeggiator on for both sections the way the engine does, with a clock of one
// step per `blocksPerStep` blocks and a gate of half a step, and runs the block that starts it.
void startArpeggiator(Rig& rig, const ArpSettings& s, double blocksPerStep = 5.0)
{
    rig.pair->setArpeggiator(-1, 1, s.chordMode, s.playedOrder, s.breakSetting, s.direction,
                             s.octaves, 0, s.updateMode);
    rig.pair->setClock(0, 1000.0 / (blocksPerStep * kBlockMs), 1.0, 120.0, 0, 0.0f, 0.5f);
    rig.block();
}

void pressAll(Rig& rig, const std::string& keys)
{
    std::istringstream in(keys);
    int32_t k = 0;
    while (in >> k) rig.press(k);
}

// Runs blocks until `count` steps have played; a step is a block in which the arpeggiator takes
// a new key, sounding or muted. Returns the keys the voices were triggered with at each step.
std::vector<Keys> steps(Rig& rig, size_t count, int32_t maxBlocks = 2000)
{
    std::vector<Keys> out;
    int32_t previous = rig.keys().currentArpeggiatorKey();
    for (int32_t b = 0; b < maxBlocks && out.size() < count; ++b)
    {
        const Keys fired = rig.blockKeys();
        const int32_t current = rig.keys().currentArpeggiatorKey();
        if (!fired.empty() || (current > 0 && previous <= 0)) out.push_back(fired);
        previous = current;
    }
    return out;
}

std::vector<Keys> singles(std::initializer_list<int32_t> keys)
{
    std::vector<Keys> out;
    for (int32_t k : keys) out.push_back(Keys{k});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Patterns

struct Pattern
{
    const char* name;
    const char* keys; // pressed in this order, in the block before the first step
    ArpSettings settings;
    int32_t restartLength;
    const char* chord;
    std::vector<Keys> expected;
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> table = {
        {"UpOneOctave", "60 64 67", {}, 0, nullptr, singles({60, 64, 67, 60, 64, 67, 60})},
        {"UpTwoOctaves",
         "60 64 67",
         {.octaves = 2},
         0,
         nullptr,
         singles({60, 64, 67, 72, 76, 79, 60, 64})},
        {"DownOneOctave",
         "60 64 67",
         {.direction = CArpeggiateur::kDown},
         0,
         nullptr,
         singles({67, 64, 60, 67, 64, 60})},
        {"UpDownRepeatsNeitherEnd",
         "60 64 67",
         {.direction = CArpeggiateur::kUpDown},
         0,
         nullptr,
         singles({60, 64, 67, 64, 60, 64, 67, 64, 60})},
        {"BreakTwo",
         "60 62 64 65",
         {.breakSetting = 2},
         0,
         nullptr,
         singles({60, 62, 64, 65, 60, 62, 64, 62, 64, 65, 60, 62, 64, 62})},
        {"PlayedOrder", "67 60 64", {.playedOrder = 1}, 0, nullptr, singles({67, 60, 64, 67, 60})},
        {"ChordSequence",
         "60 64",
         {.chordMode = 1},
         0,
         "047",
         {Keys{60, 64}, Keys{64, 68}, Keys{67, 71}, Keys{60, 64}}},
        {"ChordWithEmptyTextDown",
         "60 64",
         {.chordMode = 1, .direction = CArpeggiateur::kDown},
         0,
         "",
         {Keys{60, 64}, Keys{60, 64}, Keys{60, 64}}},
        {"ChordOfLetters",
         "60",
         {.chordMode = 1, .direction = CArpeggiateur::kDown},
         0,
         "0abcx",
         singles({60, 72, 71, 70, 60, 60})},
    };
    return table;
}

void PrintTo(const Pattern& p, std::ostream* os)
{
    *os << p.name;
}

class ArpPattern : public ::testing::TestWithParam<Pattern>
{
};

TEST_P(ArpPattern, PlaysTheExpectedKeys)
{
    const Pattern& p = GetParam();
    Rig rig;
    startArpeggiator(rig, p.settings);
    rig.pair->setRestartLength(0, p.restartLength);
    if (p.chord) rig.pair->setChordSequence(0, p.chord);
    rig.block();
    pressAll(rig, p.keys);
    EXPECT_EQ(steps(rig, p.expected.size()), p.expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, ArpPattern, ::testing::ValuesIn(patterns()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cycle a restart length gives over four held keys, in every direction. Walking up, every
// cycle is the restart length long; walking down, up/down and at random the counter restarts at
// 0, so the first cycle is one step longer and every later one the restart length. At random the
// lowest key plays at each restart and the others in between, from the random state every
// section starts with.
TEST(Arpeggiator, RestartLengthCyclesInEveryDirection)
{
    struct Case
    {
        int32_t direction;
        int32_t restartLength;
        std::vector<int32_t> keys;
    };
    constexpr int32_t kUp = CArpeggiateur::kUp;
    constexpr int32_t kDown = CArpeggiateur::kDown;
    constexpr int32_t kUpDown = CArpeggiateur::kUpDown;
    constexpr int32_t kRandom = CArpeggiateur::kRandom;
    const Case cases[] = {
        {kUp, 0, {60, 62, 64, 65, 60, 62, 64, 65, 60, 62, 64, 65, 60}},
        {kUp, 1, {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
        {kUp, 3, {60, 62, 64, 60, 62, 64, 60, 62, 64, 60, 62, 64, 60}},
        {kUp, 6, {60, 62, 64, 65, 60, 62, 60, 62, 64, 65, 60, 62, 60}},
        {kDown, 0, {65, 64, 62, 60, 65, 64, 62, 60, 65, 64, 62, 60, 65}},
        {kDown, 1, {65, 64, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65}},
        {kDown, 3, {65, 64, 62, 60, 65, 64, 62, 65, 64, 62, 65, 64, 62}},
        {kDown, 6, {65, 64, 62, 60, 65, 64, 62, 65, 64, 62, 60, 65, 64}},
        {kUpDown, 0, {60, 62, 64, 65, 64, 62, 60, 62, 64, 65, 64, 62, 60}},
        {kUpDown, 1, {60, 62, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
        {kUpDown, 3, {60, 62, 64, 65, 60, 62, 64, 60, 62, 64, 60, 62, 64}},
        {kUpDown, 6, {60, 62, 64, 65, 64, 62, 60, 60, 62, 64, 65, 64, 62}},
        {kRandom, 0, {62, 65, 62, 64, 64, 65, 60, 62, 65, 60, 64, 65, 60}},
        {kRandom, 1, {64, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
        {kRandom, 3, {64, 65, 64, 60, 64, 65, 60, 64, 65, 60, 64, 65, 60}},
        {kRandom, 6, {64, 65, 64, 65, 64, 65, 60, 64, 65, 62, 64, 65, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "direction " << c.direction << ", restart length " << c.restartLength);
        Rig rig;
        startArpeggiator(rig, {.direction = c.direction});
        rig.pair->setRestartLength(0, c.restartLength);
        rig.block();
        pressAll(rig, "60 62 64 65");
        std::vector<Keys> expected;
        for (int32_t k : c.keys) expected.push_back(Keys{k});
        EXPECT_EQ(steps(rig, expected.size()), expected);
    }
}

TEST(Arpeggiator, PlayedOrderKeepsEachKeysVelocity)
{
    Rig rig;
    startArpeggiator(rig, {.playedOrder = 1});
    rig.press(67, 30);
    rig.press(60, 90);
    for (const auto& [key, velocity] : {std::pair{67, 30}, std::pair{60, 90}})
    {
        std::set<int32_t> fired;
        for (int32_t b = 0; b < 20 && fired.empty(); ++b) fired = rig.block();
        ASSERT_EQ(fired.size(), 1u);
        const int32_t v = *fired.begin();
        EXPECT_EQ(rig.keys().voiceKey(v), key);
        EXPECT_FLOAT_EQ(rig.velocity(v), velocity / 127.0f);
    }
}

TEST(Arpeggiator, ChordNeverHasMoreNotesThanVoicesAllow)
{
    Rig rig(4);
    rig.pair->setPlayMode(0, 0, 2); // 4 voices, 2 per note: chords of 2 notes
    startArpeggiator(rig, {.chordMode = 1});
    rig.pair->setChordSequence(0, "0");
    pressAll(rig, "60 62 64 65");
    const auto played = steps(rig, 2);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], (Keys{60, 60, 62, 62}));
    EXPECT_EQ(rig.keys().chordNoteCount(), 2);
}

TEST(Arpeggiator, MutedStepAdvancesAndStillShowsItsValues)
{
    Rig rig;
    startArpeggiator(rig, {});
    const ModOutput* ext1 = rig.pair->getSourceById(115, 0);
    const ModOutput* ext2 = rig.pair->getSourceById(116, 0);
    const float row1[3] = {0.1f, 0.2f, 0.3f};
    const float row2[3] = {0.6f, 0.7f, 0.8f};
    const float mute[3] = {0.0f, 1.0f, 0.0f};
    float longer[64];
    std::fill(std::begin(longer), std::end(longer), 0.9f);
    rig.pair->setStepRow(longer, 64, 0, 0); // the row takes its 32 steps only
    rig.pair->setStepRow(row1, 3, 0, 0);
    rig.pair->setStepRow(nullptr, 4, 0, 0); // nothing to take: the row stays
    rig.pair->setStepRow(row2, 3, 1, 0);
    rig.pair->setStepRow(mute, 3, 2, 0);
    rig.pair->setStepRow(mute, 3, 3, 0); // no such row
    rig.pair->setStepCount(3, 0);
    EXPECT_EQ(rig.pair->getStepCount(0), 3);
    pressAll(rig, "60 64 67");

    std::vector<Keys> played;
    std::vector<float> shown1, shown2;
    std::vector<int32_t> stepNumbers;
    int32_t previous = -1;
    for (int32_t b = 0; b < 200 && played.size() < 4; ++b)
    {
        const Keys fired = rig.blockKeys();
        const int32_t current = rig.keys().currentArpeggiatorKey();
        if (current > 0 && previous <= 0)
        {
            played.push_back(fired);
            shown1.push_back(ext1->data[0]);
            shown2.push_back(ext2->data[0]);
            stepNumbers.push_back(rig.pair->getCurrentStep(0));
        }
        previous = current;
    }
    EXPECT_EQ(played, (std::vector<Keys>{Keys{60}, Keys{}, Keys{67}, Keys{60}}));
    EXPECT_EQ(stepNumbers, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(shown1, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f}));
    EXPECT_EQ(shown2, (std::vector<float>{0.6f, 0.7f, 0.8f, 0.6f}));
}

// ---------------------------------------------------------------------------------------------
// Clock

std::vector<int32_t> stepBlocks(Rig& rig, size_t count, int32_t maxBlocks)
{
    std::vector<int32_t> at;
    for (int32_t b = 0; b < maxBlocks && at.size() < count; ++b)
        if (!rig.block().empty()) at.push_back(b);
    return at;
}

TEST(Arpeggiator, StepsFollowTheTempoWithinOneBlock)
{
    // 120 BPM at a ratio of 1: a step every 500 ms, 22050 samples. The first step plays in the
    // block in which the key arrives.
    Rig rig;
    rig.pair->setArpeggiator(-1, 1, 0, 0, 1, 0, 1, 0, 5);
    rig.pair->setClock(0, 3.0, 1.0, 120.0, 1, 0.0f, 0.5f);
    for (int32_t b = 0; b < 37; ++b) rig.block();
    rig.press(60);
    const auto at = stepBlocks(rig, 12, 7000);
    ASSERT_EQ(at.size(), 12u);
    EXPECT_EQ(at[0], 0);
    for (size_t k = 0; k < at.size(); ++k)
        EXPECT_NEAR(at[k] * double(kbtest::kBlock), k * 22050.0, kbtest::kBlock) << k;
}

TEST(Arpeggiator, SwingAlternatesLongAndShortSteps)
{
    Rig rig;
    rig.pair->setArpeggiator(-1, 1, 0, 0, 1, 0, 1, 0, 5);
    rig.pair->setClock(0, 1.0, 1.0, 120.0, 0, 1.0f, 0.3f); // a period of 1000 ms
    rig.block();
    EXPECT_DOUBLE_EQ(rig.keys().shortStepMs(), 500.0);
    EXPECT_DOUBLE_EQ(rig.keys().longStepMs(), 1500.0);
    rig.press(60);
    const auto at = stepBlocks(rig, 7, 7000);
    ASSERT_EQ(at.size(), 7u);
    for (size_t k = 1; k < at.size(); ++k)
    {
        const double ms = (at[k] - at[k - 1]) * kBlockMs;
        EXPECT_NEAR(ms, k % 2 ? 1500.0 : 500.0, kBlockMs) << k;
    }
}

TEST(Arpeggiator, UnusableClockRatesKeepTheLastPeriod)
{
    Rig rig;
    rig.pair->setArpeggiator(-1, 1, 0, 0, 1, 0, 1, 0, 5);
    rig.pair->setClock(0, 4.0, 1.0, 120.0, 0, 0.0f, 0.5f); // 250 ms
    rig.block();
    struct Clock
    {
        double free, ratio, tempo;
        int32_t sync;
    };
    for (const Clock& c :
         {Clock{4.0, 0.0, 120.0, 1}, Clock{0.0, 0.0, 120.0, 1}, Clock{0.0, 1.0, 0.0, 1},
          Clock{-3.0, 1.0, 120.0, 0}, Clock{std::nan(""), 1.0, 120.0, 0}})
    {
        rig.pair->setClock(0, c.free, c.ratio, c.tempo, c.sync, std::nanf(""), std::nanf(""));
        EXPECT_DOUBLE_EQ(rig.keys().shortStepMs() + rig.keys().longStepMs(), 500.0);
    }
    // A negative ratio divides the tempo: 120 BPM / 4 is a step every 2 s.
    rig.pair->setClock(0, 4.0, -4.0, 120.0, 1, 0.0f, 0.5f);
    EXPECT_DOUBLE_EQ(rig.keys().shortStepMs(), 2000.0);
    rig.press(60);
    EXPECT_EQ(stepBlocks(rig, 2, 3000).size(), 2u);
}

TEST(Arpeggiator, ClockChangeEndsTheSoundingNotes)
{
    Rig rig;
    startArpeggiator(rig, {}, 20.0);
    pressAll(rig, "60 64");
    rig.block();
    ASSERT_EQ(rig.sounding().size(), 1u);
    rig.pair->setClock(0, 7.0, 1.0, 120.0, 0, 0.0f, 0.5f);
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_EQ(rig.keys().currentArpeggiatorKey(), -1);
}

// ---------------------------------------------------------------------------------------------
// Held keys changing under the arpeggiator

class ReleaseUnderUpdateMode : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(ReleaseUnderUpdateMode, EndsAndRestarts)
{
    // "Free" and "Changed by Note": releasing every key ends the note at the next block and
    // resets the pattern; pressing again plays the first note in that same block.
    Rig rig;
    startArpeggiator(rig, {.updateMode = GetParam()}, 10.0);
    pressAll(rig, "60 64 67");
    ASSERT_EQ(steps(rig, 2), singles({60, 64}));
    rig.play("-60 -64 -67");
    rig.block();
    EXPECT_TRUE(rig.sounding().empty());
    for (int32_t b = 0; b < 30; ++b) EXPECT_TRUE(rig.block().empty());
    pressAll(rig, "60 64 67");
    EXPECT_EQ(rig.blockKeys(), Keys{60});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReleaseUnderUpdateMode,
                         ::testing::Values(CArpeggiateur::kUpdateFree,
                                           CArpeggiateur::kUpdateByNote));

TEST(Arpeggiator, ChangedByCycleFinishesTheCycleWithReleasedKeys)
{
    Rig rig;
    startArpeggiator(rig, {.updateMode = CArpeggiateur::kUpdateByCycle});
    pressAll(rig, "60 64 67");
    ASSERT_EQ(steps(rig, 2), singles({60, 64}));
    rig.play("-60 -64 -67");
    EXPECT_EQ(steps(rig, 3, 200), singles({67, 60}));
    EXPECT_TRUE(rig.sounding().empty());
}

TEST(Arpeggiator, ShrinkingListKeepsTheGroupInsideIt)
{
    // Groups of two over six keys; after five steps the current group reaches the fifth key.
    // Three keys are released and the list shrinks at once ("Free"): the group must not reach
    // past the keys still held.
    Rig rig;
    startArpeggiator(rig, {.breakSetting = 2});
    pressAll(rig, "60 62 64 65 67 69");
    ASSERT_EQ(steps(rig, 5), singles({60, 62, 64, 65, 64}));
    rig.play("-65 -67 -69");
    const auto played = steps(rig, 20);
    ASSERT_EQ(played.size(), 20u);
    for (size_t i = 0; i < played.size(); ++i)
        for (int32_t k : played[i]) EXPECT_TRUE(k == 60 || k == 62 || k == 64) << i << ": " << k;
}

TEST(Arpeggiator, PlayedOrderSurvivesStampRenumbering)
{
    Rig rig;
    startArpeggiator(rig, {.playedOrder = 1});
    rig.press(70);
    for (int32_t i = 0; i < 130; ++i)
    {
        rig.press(50);
        rig.release(50);
    }
    rig.press(65);
    rig.press(60);
    EXPECT_EQ(steps(rig, 4), singles({70, 65, 60, 70}));
}

// ---------------------------------------------------------------------------------------------
// Switching on and off

// Once the arpeggiator runs it plays the held keys itself. A key that sounded as an ordinary
// note before the switch, or that was pressed after the switch and before the block that starts
// it (as the engine plays a key that waited for the preset that switches it on), leaves no note
// of its own beside the pattern, and its release ends everything. The chord text transposes every
// note, so no arpeggiator note is one of key 60 that would end it by chance.
TEST(Arpeggiator, SwitchingOnLeavesNoOrdinaryNoteOfAHeldKey)
{
    for (const bool heldBefore : {true, false})
    {
        SCOPED_TRACE(heldBefore ? "held before the switch" : "pressed with the switch");
        Rig rig;
        if (heldBefore)
        {
            rig.press(60);
            rig.block();
            ASSERT_EQ(rig.sounding().size(), 1u);
        }
        rig.pair->setChordSequence(0, "5");
        rig.pair->setArpeggiator(-1, 1, 1, 0, 1, CArpeggiateur::kUp, 1, 0,
                                 CArpeggiateur::kUpdateFree);
        rig.pair->setClock(0, 1000.0 / (5.0 * kBlockMs), 1.0, 120.0, 0, 0.0f, 0.5f);
        if (!heldBefore) rig.press(60);
        EXPECT_EQ(steps(rig, 3).size(), 3u);
        EXPECT_EQ(rig.keys().arpeggiatorRunning(), 1);
        for (const auto& [v, k] : rig.sounding()) EXPECT_NE(k, 60) << "voice " << v;
        rig.release(60);
        for (int32_t b = 0; b < 20; ++b) rig.block();
        EXPECT_TRUE(rig.sounding().empty());
        EXPECT_EQ(rig.keys().soundingNotes(), 0);
    }
}

TEST(Arpeggiator, SwitchingOffAfterAllNotesOffLeavesNothingSounding)
{
    // The engine's order: all notes off to both sections, then the switch.
    for (const int32_t mode : {CArpeggiateur::kUpdateFree, CArpeggiateur::kUpdateByCycle})
    {
        SCOPED_TRACE(mode);
        Rig rig;
        startArpeggiator(rig,
                         {.chordMode = mode == CArpeggiateur::kUpdateFree, .updateMode = mode});
        pressAll(rig, "60 64 67");
        steps(rig, 2);
        rig.block();
        rig.allNotesOff();
        rig.pair->setArpeggiator(-1, 0, 0, 0, 1, 0, 1, 0, mode);
        for (int32_t b = 0; b < 100; ++b)
        {
            EXPECT_TRUE(rig.block().empty());
            EXPECT_TRUE(rig.sounding().empty());
        }
        EXPECT_EQ(rig.keys().arpeggiatorRunning(), 0);
        EXPECT_EQ(rig.keys().soundingNotes(), 0);
    }
}

TEST(Arpeggiator, SwitchingOffWhileKeysAreHeldPlaysThemUntilReleased)
{
    Rig rig;
    startArpeggiator(rig, {.updateMode = CArpeggiateur::kUpdateByCycle});
    pressAll(rig, "60 64 67 70");
    steps(rig, 2);
    rig.play("-70"); // released while the arpeggiator runs: must not come back
    rig.pair->setArpeggiator(-1, 0, 0, 0, 1, 0, 1, 0, 6);
    rig.block();
    std::set<int32_t> keysSounding;
    for (const auto& [v, k] : rig.sounding()) keysSounding.insert(k);
    EXPECT_EQ(keysSounding, (std::set<int32_t>{60, 64, 67}));
    rig.play("-60 -64 -67");
    rig.block();
    EXPECT_TRUE(rig.sounding().empty());
}

TEST(Arpeggiator, KeyPressedAgainUnderHoldStaysWithTheArpeggiator)
{
    // The chord text transposes every note, so no arpeggiator note ends a note of key 60.
    Rig rig;
    startArpeggiator(rig, {.chordMode = 1});
    rig.pair->setChordSequence(0, "5");
    rig.play("h +60 -60 +60");
    steps(rig, 3);
    rig.play("H -60");
    rig.block();
    rig.pair->setArpeggiator(-1, 0, 0, 0, 1, 0, 1, 0, 5);
    for (int32_t b = 0; b < 50; ++b) rig.block();
    EXPECT_TRUE(rig.sounding().empty());
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST(Arpeggiator, SettingsAreKeptInRange)
{
    Rig rig;
    CArpeggiateur& s = rig.keys();
    char longText[64];
    std::memset(longText, '5', sizeof longText - 1);
    longText[sizeof longText - 1] = '\0';
    s.setChordSequence(longText);
    EXPECT_EQ(s.chordSequenceLength(), CArpeggiateur::kChordTextLength);
    EXPECT_EQ(std::strlen(s.chordSequence()), 31u);
    s.setChordSequence(nullptr);
    EXPECT_EQ(s.chordSequenceLength(), 0);

    // The arpeggiator switch waits for a play mode; section 1 has one only if the engine set it.
    CArpeggiateur fresh;
    KeyboardVoiceOutputs outputs;
    ASSERT_TRUE(fresh.init(kbtest::kRate, kbtest::kBlock, nullptr, &outputs));
    fresh.setArpeggiator(1, 0, 0, 0, 0, 1, 0, 5);
    fresh.processBlock(0, 1);
    EXPECT_EQ(fresh.arpeggiatorRunning(), 0);
    fresh.setPlayMode(0, 1);
    fresh.setArpeggiator(1, 0, 0, 0, 0, 1, 0, 5);
    fresh.processBlock(0, 1);
    EXPECT_EQ(fresh.arpeggiatorRunning(), 1);

    // Step counts: negative switches the sequence off, above 32 keeps the last count.
    s.setStepCount(8);
    s.setStepCount(40);
    EXPECT_EQ(s.getStepCount(), 8);
    s.setStepCount(-1);
    EXPECT_EQ(s.getStepCount(), 8);
    fresh.freeBuffers();
}
} // namespace
