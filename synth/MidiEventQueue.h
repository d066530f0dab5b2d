// MidiEventQueue: the note and sustain-pedal events of one host block, waiting for their sample
// offsets.
//
// The MIDI decoder appends on the audio thread before the block; block processing plays the
// events in the order they came, each before the first engine block that starts at or after its
// offset, and empties the queue at the end of the block. The queue holds kCapacity events. When it
// is full a note-on is dropped, and a release (note-off, pedal event, all notes off) takes the
// place of the latest queued note-on, so that no note is left hanging; should the queue hold
// nothing but releases, the release is dropped and an all-notes-off is owed instead.
#pragma once

#include <cstdint>

struct MidiQueueEvent
{
    int32_t delta = 0;    // sample offset in the host block
    int32_t key = -1;     // 0..127, or -1 for an event that carries only a pedal or all notes off
    int32_t velocity = 0; // 0 for a note-off
    int32_t channel = 0;
    int32_t pedal = -1; // 0 or 1 for a sustain-pedal event, -1 for none
    int32_t late = 0;   // frames it was held back from the block it came with (holdOver)
};

class MidiEventQueue
{
public:
    static constexpr int32_t kCapacity = 512;

    // Appends an event; answers false when it had to be dropped.
    bool append(const MidiQueueEvent& e);

    int32_t count() const { return count_; }
    const MidiQueueEvent& at(int32_t i) const { return events_[i]; }
    // True when a release was lost to a queue full of releases: the block owes an all-notes-off.
    bool releaseLost() const { return releaseLost_; }
    // Empties the queue and forgets a lost release.
    void clear()
    {
        count_ = 0;
        releaseLost_ = false;
    }
    // Keeps the events for the next block, at its start and in their order, and the all-notes-off
    // that a lost release owes after them; each remembers how late that plays it, after a block
    // of `frames`.
    void holdOver(int32_t frames)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            events_[i].late += frames - events_[i].delta;
            events_[i].delta = 0;
        }
    }

    static bool isNoteOn(const MidiQueueEvent& e) { return e.key >= 0 && e.velocity > 0; }

private:
    MidiQueueEvent events_[kCapacity];
    int32_t count_ = 0;
    bool releaseLost_ = false;
};
