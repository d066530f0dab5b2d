// MidiEventQueue: appending with note-ons dropped first when full.
#include "synth/MidiEventQueue.h"

bool MidiEventQueue::append(const MidiQueueEvent& e)
{
    if (count_ < kCapacity)
    {
        events_[count_++] = e;
        return true;
    }
    if (isNoteOn(e)) return false;
    // A release makes room by dropping the latest note-on; the later events move up one place so
    // that the order of the block is kept.
    for (int32_t i = count_ - 1; i >= 0; --i)
    {
        if (!isNoteOn(events_[i])) continue;
        for (int32_t j = i; j + 1 < count_; ++j) events_[j] = events_[j + 1];
        events_[count_ - 1] = e;
        return true;
    }
    releaseLost_ = true;
    return false;
}
