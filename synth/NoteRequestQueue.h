// NoteRequestQueue: the note and pedal events that threads other than the audio thread play (the
// on-screen keyboard), waiting for the synth object's next block.
//
// Any number of threads push; the audio thread alone takes, at the start of a block, and plays
// the events as the block's first. Each cell carries a sequence number (a bounded queue after
// D. Vyukov): a pusher claims a place by one compare-and-swap on the push index and marks the cell
// written when it is; the taker reads cells only while they are marked written, so it never waits
// for a pusher and never reads half an event. A full queue refuses the event; its pusher then asks
// for all notes off instead, so that no note is left hanging.
#pragma once

#include "synth/MidiEventQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class NoteRequestQueue
{
public:
    static constexpr uint32_t kCapacity = 128; // a power of two

    NoteRequestQueue()
    {
        for (uint32_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i);
    }

    // Any thread. False when the queue is full.
    bool push(const MidiQueueEvent& e)
    {
        uint32_t at = pushIndex_.load(std::memory_order_relaxed);
        while (true)
        {
            Cell& cell = cells_[at & (kCapacity - 1)];
            const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<int32_t>(sequence - at);
            if (lead == 0)
            {
                if (pushIndex_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed))
                {
                    cell.event = e;
                    cell.sequence.store(at + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lead < 0)
            {
                return false;
            }
            else
            {
                at = pushIndex_.load(std::memory_order_relaxed);
            }
        }
    }

    // The audio thread: the oldest written event; false when none is (yet) written.
    bool take(MidiQueueEvent& e)
    {
        Cell& cell = cells_[takeIndex_ & (kCapacity - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != takeIndex_ + 1) return false;
        e = cell.event;
        cell.sequence.store(takeIndex_ + kCapacity, std::memory_order_release);
        ++takeIndex_;
        return true;
    }

private:
    struct Cell
    {
        std::atomic<uint32_t> sequence{0};
        MidiQueueEvent event;
    };
    Cell cells_[kCapacity];
    std::atomic<uint32_t> pushIndex_{0};
    uint32_t takeIndex_ = 0; // the audio thread's own
};
