#include "synth/PresetHandOver.h"

#include <cstring>

PresetHandOver::PresetHandOver() : memories_(std::make_unique<PresetMemory[]>(3))
{
    std::memset(memories_.get(), 0, 3 * sizeof(PresetMemory));
}

PresetMemory& PresetHandOver::writeMemory()
{
    return memories_[writer_];
}

void PresetHandOver::publish()
{
    writer_ = middle_.exchange(writer_ | kFresh, std::memory_order_acq_rel) & kIndex;
}

void PresetHandOver::discard()
{
    middle_.fetch_and(kIndex, std::memory_order_acq_rel);
}

bool PresetHandOver::take(PresetMemory& target)
{
    // The swap happens only while the middle memory is still fresh: a withdrawal between the
    // test and the swap is never taken.
    uint32_t middle = middle_.load(std::memory_order_acquire);
    do
    {
        if ((middle & kFresh) == 0) return false;
    } while (!middle_.compare_exchange_weak(middle, reader_, std::memory_order_acq_rel,
                                            std::memory_order_acquire));
    reader_ = middle & kIndex;
    std::memcpy(&target, &memories_[reader_], sizeof(PresetMemory));
    return true;
}

bool PresetHandOver::pending() const
{
    return (middle_.load(std::memory_order_acquire) & kFresh) != 0;
}
