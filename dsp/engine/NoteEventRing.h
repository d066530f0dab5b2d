// NoteEventRing: the note events waiting for the engine's next internal block.
//
// One producer pushes: the audio thread, between the engine's internal blocks (other threads hand
// their notes and all-notes-off to the synth object, which pushes them at its next block). The
// engine's block loop drains. The indices are atomics with release/acquire ordering, so that a
// drained entry is always the whole entry the producer wrote. When the ring runs full, note-ons
// are dropped first: the last slots are kept for note-offs, and if even those run out a sticky
// all-notes-off is raised instead, so that a flood of events can never leave a note hanging.
// Indices that no longer describe at most kSize pending entries (a second producer that pushed
// from a stale write index) are never walked: the drain forgets them and plays all notes off.
#pragma once

#include <atomic>
#include <cstdint>

struct NoteRingEntry
{
    int32_t key = -1; // -1 with on == 0: all notes off
    int32_t on = 0;   // 1 note-on, 0 note-off
    int32_t velocity = 0;
    int32_t channel = -1;
};

class NoteEventRing
{
public:
    static constexpr int32_t kSize = 256; // a power of two
    static constexpr int32_t kReservedForReleases = 64;

    // Producer side. Answers false when the event was dropped (a note-on into a nearly full
    // ring). A note-off or all-notes-off that finds no room raises the all-notes-off flag.
    bool push(const NoteRingEntry& e)
    {
        const uint32_t w = write_.load(std::memory_order_relaxed);
        const uint32_t r = read_.load(std::memory_order_acquire);
        const uint32_t used = w - r;
        const bool release = e.on == 0;
        const uint32_t limit = release ? kSize : kSize - kReservedForReleases;
        if (used >= limit)
        {
            if (release) overflowAllOff_.store(true, std::memory_order_release);
            return false;
        }
        entries_[w & (kSize - 1)] = e;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: hands every pending entry to f in order, then the overflow all-notes-off.
    template <class F>
    int32_t drain(F&& f)
    {
        uint32_t r = read_.load(std::memory_order_relaxed);
        const uint32_t w = write_.load(std::memory_order_acquire);
        int32_t n = 0;
        if (w - r > static_cast<uint32_t>(kSize))
        {
            // Crossed indices: what lies between them is no event.
            read_.store(w, std::memory_order_release);
            overflowAllOff_.store(true, std::memory_order_release);
            r = w;
        }
        for (; r != w; ++r, ++n)
        {
            f(entries_[r & (kSize - 1)]);
            read_.store(r + 1, std::memory_order_release);
        }
        if (overflowAllOff_.exchange(false, std::memory_order_acq_rel))
        {
            f(NoteRingEntry{-1, 0, 0, -1});
            ++n;
        }
        return n;
    }

    // Forgets every pending event (consumer side, or while nothing pushes).
    void clear()
    {
        read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
        overflowAllOff_.store(false, std::memory_order_release);
    }

    int32_t pending() const
    {
        return static_cast<int32_t>(write_.load(std::memory_order_acquire) -
                                    read_.load(std::memory_order_acquire));
    }

private:
    friend struct NoteEventRingProbe; // tests set the indices a second producer would leave
    NoteRingEntry entries_[kSize];
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<bool> overflowAllOff_{false};
};
