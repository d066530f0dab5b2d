// Tests of the notes that wait for a new sound: the order they are played in, a key pressed
// again, a key released meanwhile and how long it then sounds, and a full keyboard.
#include "synth/WaitingNotes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Played
{
    int32_t key, on, channel, velocity;
    bool operator==(const Played& o) const
    {
        return key == o.key && on == o.on && channel == o.channel && velocity == o.velocity;
    }
};

// The note-ons, then (once the engine has taken them) the owed releases.
std::vector<Played> playAll(WaitingNotes& w)
{
    std::vector<Played> played;
    const auto record = [&](int32_t key, int32_t on, int32_t channel, int32_t velocity) {
        played.push_back({key, on, channel, velocity});
    };
    w.playPresses(0, record);
    EXPECT_EQ(w.count(), 0);
    w.playOwedReleases(record);
    EXPECT_TRUE(w.empty());
    return played;
}

// No pedal event waits in these cases.
const auto noPedal = [](int32_t, int32_t) { ADD_FAILURE() << "a pedal event was played"; };
} // namespace

TEST(WaitingNotes, PlaysTheKeysInTheOrderPressedThenTheReleases)
{
    WaitingNotes w;
    w.press(64, 90, 0, 0);
    w.press(60, 100, 1, 0);
    w.press(67, 80, 2, 0);
    EXPECT_FALSE(w.release(50, 0, 0)); // pressed before the wait: the caller releases it
    EXPECT_TRUE(w.release(60, 3, 0));
    w.press(64, 70, 4, 0); // again: last in the order, with its new velocity
    w.press(-1, 100, 0, 0);
    w.press(128, 100, 0, 0);
    w.press(72, 0, 0, 0); // a note-on of velocity 0 is no press
    const std::vector<Played> expected = {
        {60, 1, 1, 100}, {67, 1, 2, 80}, {64, 1, 4, 70}, {60, 0, 3, 0}};
    EXPECT_EQ(playAll(w), expected);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(playAll(w).empty());

    // Pressed again after its release: held once more.
    w.press(60, 100, 0, 0);
    EXPECT_TRUE(w.release(60, 0, 0));
    w.press(60, 50, 0, 0);
    const std::vector<Played> again = {{60, 1, 0, 50}};
    EXPECT_EQ(playAll(w), again);

    w.press(61, 100, 0, 0);
    w.clear();
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(w.release(61, 0, 0));

    // An owed release is played before a later event of its key, once.
    std::vector<Played> played;
    const auto record = [&](int32_t key, int32_t on, int32_t channel, int32_t velocity) {
        played.push_back({key, on, channel, velocity});
    };
    w.press(62, 100, 5, 0);
    w.press(63, 100, 5, 0);
    w.release(62, 6, 0);
    w.release(63, 7, 0);
    w.playPresses(0, record);
    EXPECT_TRUE(w.releasesOwed());
    w.playOwedRelease(62, record);
    w.playOwedRelease(62, record);
    w.playOwedReleases(record);
    const std::vector<Played> owed = {
        {62, 1, 5, 100}, {63, 1, 5, 100}, {62, 0, 6, 0}, {63, 0, 7, 0}};
    EXPECT_EQ(played, owed);
    EXPECT_TRUE(w.empty());
    w.press(64, 100, 0, 0);
    w.release(64, 0, 0);
    w.playPresses(0, record);
    w.clear();
    EXPECT_TRUE(w.empty());
}

TEST(WaitingNotes, AWholeKeyboardWaitsAndEveryKeyPlaysOnce)
{
    WaitingNotes w;
    for (int32_t round = 0; round < 3; ++round)
        for (int32_t key = 127; key >= 0; --key) w.press(key, 1 + key % 127, 0, 0);
    for (int32_t key = 0; key < 128; key += 2) EXPECT_TRUE(w.release(key, 0, 0));
    EXPECT_EQ(w.count(), 128);
    const std::vector<Played> played = playAll(w);
    ASSERT_EQ(played.size(), 128u + 64u);
    for (int32_t i = 0; i < 128; ++i) EXPECT_EQ(played[i].key, 127 - i);
    for (size_t i = 128; i < played.size(); ++i) EXPECT_EQ(played[i].on, 0);
}

// A key released while it waited sounds, once played, for as long as it was held: its release is
// due that many frames after the press is played, one frame at the least, and not before.
TEST(WaitingNotes, AKeyReleasedWhileItWaitedSoundsAsLongAsItWasHeld)
{
    struct Case
    {
        int64_t pressedAt, releasedAt, playedAt, dueAt;
    };
    const Case cases[] = {
        {1000, 3352, 5000, 7352}, // a 49 ms note at 48 kHz
        {1000, 1288, 9000, 9288}, // 6 ms
        {1000, 1000, 2000, 2001}, // pressed and released at once: the next frame
    };
    for (const Case& c : cases)
    {
        WaitingNotes w;
        w.press(60, 100, 0, c.pressedAt);
        w.press(64, 90, 0, c.pressedAt + 10);
        EXPECT_EQ(w.firstPressedAt(), c.pressedAt);
        EXPECT_TRUE(w.release(60, 2, c.releasedAt));
        std::vector<Played> played;
        const auto record = [&](int32_t key, int32_t on, int32_t channel, int32_t velocity) {
            played.push_back({key, on, channel, velocity});
        };
        w.playPresses(c.playedAt, record);
        ASSERT_EQ(played.size(), 2u);
        w.playDue(c.dueAt - 1, record, noPedal);
        EXPECT_EQ(played.size(), 2u) << c.releasedAt - c.pressedAt << " frames held";
        w.playDue(c.dueAt, record, noPedal);
        ASSERT_EQ(played.size(), 3u) << c.releasedAt - c.pressedAt << " frames held";
        EXPECT_EQ(played[2], (Played{60, 0, 2, 0}));
        EXPECT_TRUE(w.empty());
    }
    // Pressed again: the key moves to the end of the order, with its new time.
    WaitingNotes w;
    w.press(60, 100, 0, 10);
    w.press(62, 100, 0, 20);
    w.press(60, 100, 0, 30);
    EXPECT_EQ(w.firstPressedAt(), 20);
}

// A key played after its wait and released only then (at once, or later) sounds as long as it was
// held too: its release is owed the wait's length after it comes. A press of the key ends its
// lateness, and so does all notes off; a key that did not wait is released at once.
TEST(WaitingNotes, AKeyReleasedAfterItWasPlayedSoundsAsLongAsItWasHeld)
{
    struct Case
    {
        int64_t releasedAt, dueAt;
    };
    // Pressed at 1000, played at 3816 (2816 frames late).
    const Case cases[] = {
        {3816, 6632}, // released in the piece in which it is played
        {3860, 6676},
        {6568, 9384}, // 116 ms held
    };
    for (const Case& c : cases)
    {
        WaitingNotes w;
        w.press(60, 100, 0, 1000);
        std::vector<Played> played;
        const auto record = [&](int32_t key, int32_t on, int32_t channel, int32_t velocity) {
            played.push_back({key, on, channel, velocity});
        };
        w.playPresses(3816, record);
        EXPECT_FALSE(w.release(60, 3, c.releasedAt)); // no longer waits
        EXPECT_TRUE(w.releaseLate(60, 0, 3, c.releasedAt));
        EXPECT_FALSE(w.releaseLate(60, 0, 3, c.releasedAt)); // once
        w.playDue(c.dueAt - 1, record, noPedal);
        EXPECT_EQ(played.size(), 1u) << c.releasedAt;
        w.playDue(c.dueAt, record, noPedal);
        ASSERT_EQ(played.size(), 2u) << c.releasedAt;
        EXPECT_EQ(played[1], (Played{60, 0, 3, 0}));
        EXPECT_TRUE(w.empty());
    }
    const auto ignore = [](int32_t, int32_t, int32_t, int32_t) {};
    WaitingNotes w;
    w.press(60, 100, 0, 1000);
    w.press(62, 100, 0, 1000);
    w.playPresses(2000, ignore);
    EXPECT_FALSE(w.releaseLate(60, 90, 0, 2100)); // pressed again: on time from now on
    EXPECT_FALSE(w.releaseLate(60, 0, 0, 2200));
    EXPECT_FALSE(w.releaseLate(61, 0, 0, 2200)); // never waited
    w.clear();
    EXPECT_FALSE(w.releaseLate(62, 0, 0, 2200));
    EXPECT_TRUE(w.empty());
    // Played the moment it was pressed: not late.
    w.press(64, 100, 0, 3000);
    w.playPresses(3000, ignore);
    EXPECT_FALSE(w.releaseLate(64, 0, 0, 3000));
}

// A pedal event keeps its order with the releases held back before it: it waits until they are
// played, and a release that comes while it waits follows it. One that comes with no release held
// back does not wait.
TEST(WaitingNotes, APedalEventWaitsBehindTheReleasesHeldBackBeforeIt)
{
    // Each entry: a key's release (key, 0) or a pedal event (-1, state), in the order played.
    struct Event
    {
        int32_t key, value;
        bool operator==(const Event& o) const { return key == o.key && value == o.value; }
    };
    std::vector<Event> played;
    const auto note = [&](int32_t key, int32_t on, int32_t, int32_t)
    {
        if (on == 0) played.push_back({key, 0});
    };
    const auto pedal = [&](int32_t, int32_t state) { played.push_back({-1, state}); };

    // A key played 3000 frames late and released at 20000: its release is owed at 23000. The
    // pedal goes down at 21000, a second key is released at 22000 and the pedal goes up at
    // 30000: the first release, then the pedal, then the second release, then the pedal's lift.
    WaitingNotes w;
    EXPECT_FALSE(w.pedalWaits());
    w.press(60, 100, 0, 1000);
    w.playPresses(4000, note);
    ASSERT_TRUE(w.releaseLate(60, 0, 0, 20000));
    EXPECT_TRUE(w.pedalWaits());
    w.holdPedal(0, 1);
    EXPECT_TRUE(w.holdRelease(64, 0, 22000));
    w.playDue(22999, note, pedal);
    EXPECT_TRUE(played.empty());
    // The pedal follows with the piece after the release's, and the second release with it.
    w.playDue(23000, note, pedal);
    EXPECT_EQ(played, (std::vector<Event>{{60, 0}}));
    w.playDue(23044, note, pedal);
    EXPECT_EQ(played, (std::vector<Event>{{60, 0}, {-1, 1}, {64, 0}}));
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(w.pedalWaits()); // the lift comes with nothing held back
    EXPECT_FALSE(w.holdRelease(65, 0, 30000));

    // A key pressed and released while it waits, then the pedal down, still waiting: once played,
    // the key sounds as long as it was held and is released before the pedal goes down.
    played.clear();
    w.press(62, 100, 0, 1000);
    EXPECT_FALSE(w.pedalWaits()); // a held key holds back no release
    ASSERT_TRUE(w.release(62, 0, 3400));
    w.holdPedal(0, 1);
    w.holdPedal(0, 0);
    w.playPresses(9000, note);
    w.playDue(9000, note, pedal);
    EXPECT_TRUE(played.empty());
    w.playDue(11400, note, pedal);
    w.playDue(11444, note, pedal);
    EXPECT_EQ(played, (std::vector<Event>{{62, 0}, {-1, 1}, {-1, 0}}));
    EXPECT_TRUE(w.empty());

    // All notes off: the pedal events that waited are played first, then everything is forgotten.
    played.clear();
    w.press(63, 100, 0, 0);
    ASSERT_TRUE(w.release(63, 0, 100));
    w.holdPedal(2, 1);
    w.playHeldPedals(pedal);
    w.clear();
    EXPECT_EQ(played, (std::vector<Event>{{-1, 1}}));
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(w.pedalWaits());
}
