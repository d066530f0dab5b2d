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
// audio clock, in frames. Audio thread only; fixed size, so a flood of notes never
// allocates and never overflows.
#pragma once

#include <cstdint>

class WaitingNotes
{
public:
    static constexpr int32_t kKeys = 128;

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
    // Forgets the waiting keys, the owed releases and the late keys (all notes off).
    void clear();
    // No key waits and no release is owed.
    bool empty() const { return count_ == 0 && owedCount_ == 0; }
    int32_t count() const { return count_; }
    bool releasesOwed() const { return owedCount_ != 0; }
    // When the key that has waited longest was pressed (count() above 0).
    int64_t firstPressedAt() const { return count_ > 0 ? keys_[order_[0]].pressedAt : 0; }

    // Hands every waiting key's note-on to play(key, on, channel, velocity) in the order pressed,
    // at frame `at`. The release of a key released meanwhile is owed from then on for as long
    // as the key was held, one frame at the least: the engine takes the note-on first
    // (playDueReleases).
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
                owedChannel_[key] = k.releaseChannel;
                owedAt_[key] = at + (held > 0 ? held : 1);
                ++owedCount_;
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

    // Hands every owed release whose time has come by frame `now` to play(key, 0, channel, 0).
    template <class Play>
    void playDueReleases(int64_t now, Play&& play)
    {
        for (int32_t key = 0; owedCount_ > 0 && key < kKeys; ++key)
            if (owedChannel_[key] != kHeld && owedAt_[key] <= now) playOwedRelease(key, play);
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
    }

private:
    static constexpr int32_t kHeld = -2; // no release (a release's channel is -1..15)
    struct Key
    {
        int32_t velocity = 0; // 0: the key does not wait
        int32_t channel = 0;
        int32_t releaseChannel = kHeld;
        int64_t pressedAt = 0;
        int64_t releasedAt = 0;
    };
    Key keys_[kKeys];
    int32_t order_[kKeys] = {};
    int32_t count_ = 0;
    int32_t owedChannel_[kKeys];
    int64_t owedAt_[kKeys] = {};
    int32_t owedCount_ = 0;
    int64_t lateBy_[kKeys] = {}; // frames a held key's note began after its press
};
