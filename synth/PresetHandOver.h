// PresetHandOver: hands a whole block (a preset memory, a host's saved state) from the thread
// that makes it to the thread that uses it, without either one waiting.
//
// Three blocks rotate between the two sides. The writer fills the one it owns, then swaps it
// with the middle one and marks the middle one fresh; the reader swaps the one it owns with the
// middle one only when that is fresh, and copies it. Each side touches only the block it owns at
// that moment, so a block is never read while it is being written, and neither side waits,
// locks or allocates. A newer block replaces one that the reader has not taken yet.
//
// One thread at a time writes (writeMemory, publish, discard) and one thread at a time reads
// (take); pending may be asked from either. The block type is copied as bytes.
#pragma once

#include "params/PresetMemory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

template <typename Block>
class BlockHandOver
{
    static_assert(std::is_trivially_copyable_v<Block>);

public:
    BlockHandOver() : blocks_(std::make_unique<Block[]>(3))
    {
        std::memset(static_cast<void*>(blocks_.get()), 0, 3 * sizeof(Block));
    }

    // Writer side: the block to fill before publish. Its content is whatever it last held.
    Block& writeMemory() { return blocks_[writer_]; }
    // Offers the filled block to the reader; it replaces an offer not yet taken.
    void publish()
    {
        writer_ = middle_.exchange(writer_ | kFresh, std::memory_order_acq_rel) & kIndex;
    }
    // Withdraws an offer that the reader has not taken yet.
    void discard() { middle_.fetch_and(kIndex, std::memory_order_acq_rel); }

    // Reader side: copies the newest offer into `target`; false (target untouched) when none is
    // waiting.
    bool take(Block& target)
    {
        // The swap happens only while the middle block is still fresh: a withdrawal between the
        // test and the swap is never taken.
        uint32_t middle = middle_.load(std::memory_order_acquire);
        do
        {
            if ((middle & kFresh) == 0) return false;
        } while (!middle_.compare_exchange_weak(middle, reader_, std::memory_order_acq_rel,
                                                std::memory_order_acquire));
        reader_ = middle & kIndex;
        std::memcpy(static_cast<void*>(&target), &blocks_[reader_], sizeof(Block));
        return true;
    }

    bool pending() const { return (middle_.load(std::memory_order_acquire) & kFresh) != 0; }

private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndex = 3;
    std::unique_ptr<Block[]> blocks_;
    std::atomic<uint32_t> middle_{1};
    uint32_t writer_ = 0;
    uint32_t reader_ = 2;
};

// The preset memory a program change stages for the audio thread.
using PresetHandOver = BlockHandOver<PresetMemory>;
