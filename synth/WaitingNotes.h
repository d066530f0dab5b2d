// WaitingNotes: the keys pressed while a new sound is being taken (a program change that is
// still to be loaded, a preset or state being read, the fade-out of a preset change or of a
// restored state, the silence until every parameter is applied), kept until that sound is in
// place.
//
// Once every parameter of a new sound is applied, the engine resets its voices; a key handed to
// the engine before that reset would stay held at rest, and the note would never be heard. The
// block loop keeps such keys here instead and plays them, in the order they were pressed, in the
// block in which the new sound is in place, so they sound with it. A key released meanwhile is
// still played, and released as long after its start as it was held; so is a key released after
// it was played, the wait added to its release as to its start: the times are the block loop's
// audio clock, in frames.
//
// A release held back so keeps its order with the pedal events that come after it (the sustain
// pedal, or the key hold of a sound without sustain): such a pedal event waits here too, and is
// played once every release that came before it has been played, and a release that comes while
// a pedal event waits is played after it. A key released before the pedal goes down thus ends as
// it would have without the wait, not held by the pedal. Audio thread only; fixed size, so a
// flood of notes never allocates and never overflows.
#pragma once

#include <cstdint>

class WaitingNotes
{
public:
    static constexpr int32_t kKeys = 128;

    static constexpr int32_t kPedals = 32;

    WaitingNotes();
    // A note-on of key 0..127 at frame `at`; pressing a waiting key again moves it to the end of
    // the order with its new velocity and time.
    void press(int32_t key, int32_t velocity, int32_t channel, int64_t at);
    // A note-off at frame `at`: true when the key waits (its release waits with it), false when
    // it does not (the key was pressed before the wait: the caller plays the release).
    bool release(int32_t key, int32_t channel, int64_t at);
    // An event of a key that does not wait, at frame `at`, after its owed release was played.
    // A key played after a wait and still held since is late by that wait: its release is owed
    // as long after the note's start as the key is held (true: the caller plays nothing now).
    // A press, or a key that is not late, answers false (a press ends the key's lateness).
    bool releaseLate(int32_t key, int32_t velocity, int32_t channel, int64_t at);
    // Whether a pedal event that comes now waits: a release that came before it is held back, or
    // an earlier pedal event waits.
    bool pedalWaits() const { return pedalCount_ > 0 || heldReleases_ > 0; }
    // A pedal event (channel, state) that waits behind the releases held back before it (see
    // pedalWaits). Beyond kPedals waiting, the latest takes the place of the last one.
    void holdPedal(int32_t channel, int32_t pedal);
    // The release of a key that does not wait at frame `at`, while a pedal event waits: owed at
    // once, after that pedal event (true: the caller plays nothing now). False while none waits.
    bool holdRelease(int32_t key, int32_t channel, int64_t at);
    // Forgets the waiting keys, the owed releases, the late keys and the waiting pedal events
    // (all notes off; play the pedal events first where their state still counts).
    void clear();
    // No key waits, no release is owed and no pedal event waits.
    bool empty() const { return count_ == 0 && owedCount_ == 0 && pedalCount_ == 0; }
    int32_t count() const { return count_; }
    bool releasesOwed() const { return owedCount_ != 0; }
    bool pedalsWait() const { return pedalCount_ != 0; }
    // When the key that has waited longest was pressed (count() above 0).
    int64_t firstPressedAt() const { return count_ > 0 ? keys_[order_[0]].pressedAt : 0; }

    // Hands every waiting key's note-on to play(key, on, channel, velocity) in the order pressed,
    // at frame `at`. The release of a key released meanwhile is owed from then on for as long
    // as the key was held, one frame at the least: the engine takes the note-on first
    // (playDue).
    template <class Play>
    void playPresses(int64_t at, Play&& play)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            const int32_t key = order_[i];
            Key& k = keys_[key];
            play(key, 1, k.channel, k.velocity);
            if (k.releaseChannel != kHeld)
            {
                const int64_t held = k.releasedAt - k.pressedAt;
                owe(key, k.releaseChannel, at + (held > 0 ? held : 1), k.releaseSerial);
                --heldReleases_; // counted again as owed
                lateBy_[key] = 0;
            }
            else
            {
                lateBy_[key] = at - k.pressedAt;
            }
            k = Key{};
        }
        count_ = 0;
    }

    // One piece's turn: hands every pedal event whose releases have all been played (in an
    // earlier piece) to pedal(channel, state), then every owed release whose time has come by
    // frame `now` and that no waiting pedal event comes before to play(key, 0, channel, 0). A
    // pedal acts on the engine at once while a release reaches it with its next internal block:
    // a pedal event freed by a release is played with the next piece, after the engine took it.
    template <class Play, class Pedal>
    void playDue(int64_t now, Play&& play, Pedal&& pedal)
    {
        playFreedPedals(pedal);
        const uint64_t firstPedal = pedalCount_ > 0 ? pedals_[0].serial : kNoSerial;
        for (int32_t key = 0; owedCount_ > 0 && key < kKeys; ++key)
            if (owedChannel_[key] != kHeld && owedAt_[key] <= now && owedSerial_[key] < firstPedal)
                playOwedRelease(key, play);
    }

    // Hands every pedal event that no held-back release comes before to pedal(channel, state), in
    // order.
    template <class Pedal>
    void playFreedPedals(Pedal&& pedal)
    {
        int32_t freed = 0;
        const uint64_t firstRelease = firstHeldRelease();
        while (freed < pedalCount_ && pedals_[freed].serial < firstRelease)
        {
            pedal(pedals_[freed].channel, pedals_[freed].state);
            ++freed;
        }
        dropPedals(freed);
    }

    // Hands every waiting pedal event to pedal(channel, state), in order, whatever it waits for.
    template <class Pedal>
    void playHeldPedals(Pedal&& pedal)
    {
        for (int32_t i = 0; i < pedalCount_; ++i) pedal(pedals_[i].channel, pedals_[i].state);
        dropPedals(pedalCount_);
    }

    // Hands every owed release to play(key, 0, channel, 0), due or not.
    template <class Play>
    void playOwedReleases(Play&& play)
    {
        for (int32_t key = 0; owedCount_ > 0 && key < kKeys; ++key) playOwedRelease(key, play);
    }

    // A key's owed release, played before any later event of that key.
    template <class Play>
    void playOwedRelease(int32_t key, Play&& play)
    {
        if (key < 0 || key >= kKeys || owedChannel_[key] == kHeld) return;
        play(key, 0, owedChannel_[key], 0);
        owedChannel_[key] = kHeld;
        --owedCount_;
        --heldReleases_;
    }

private:
    static constexpr int32_t kHeld = -2; // no release (a release's channel is -1..15)
    static constexpr uint64_t kNoSerial = ~uint64_t{0};
    struct Key
    {
        int32_t velocity = 0; // 0: the key does not wait
        int32_t channel = 0;
        int32_t releaseChannel = kHeld;
        int64_t pressedAt = 0;
        int64_t releasedAt = 0;
        uint64_t releaseSerial = 0;
    };
    struct Pedal
    {
        int32_t channel = 0;
        int32_t state = 0;
        uint64_t serial = 0;
    };
    void owe(int32_t key, int32_t channel, int64_t at, uint64_t serial);
    // The order of the first release held back (waiting or owed), kNoSerial for none.
    uint64_t firstHeldRelease() const;
    void dropPedals(int32_t count);
    Key keys_[kKeys];
    int32_t order_[kKeys] = {};
    int32_t count_ = 0;
    int32_t owedChannel_[kKeys];
    int64_t owedAt_[kKeys] = {};
    uint64_t owedSerial_[kKeys] = {};
    int32_t owedCount_ = 0;
    int64_t lateBy_[kKeys] = {}; // frames a held key's note began after its press
    // Releases held back (waiting keys released, and owed releases), and pedal events waiting.
    int32_t heldReleases_ = 0;
    Pedal pedals_[kPedals];
    int32_t pedalCount_ = 0;
    // The order of every release held back and every pedal event held, as they came.
    uint64_t serial_ = 0;
};
