// DirtyFlags: one mark per ParamId for values that the GUI has not been told about yet.
//
// Parameter changes made without an immediate GUI notification mark their id here; the GUI idle
// tick takes the marks and shows the current values. Marks may be set on one thread and taken on
// another, so every entry is an atomic; ids outside the table are never marked.
#pragma once

#include <atomic>
#include <cstdint>

class DirtyFlags
{
public:
    static constexpr int32_t kCount = 508;

    void mark(int32_t id)
    {
        if (id >= 0 && id < kCount) flags_[id].store(1, std::memory_order_release);
    }
    bool isMarked(int32_t id) const
    {
        return id >= 0 && id < kCount && flags_[id].load(std::memory_order_acquire) != 0;
    }
    // Answers whether the id was marked and clears the mark.
    bool take(int32_t id)
    {
        return id >= 0 && id < kCount && flags_[id].exchange(0, std::memory_order_acq_rel) != 0;
    }
    void clear()
    {
        for (auto& f : flags_) f.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> flags_[kCount] = {};
};
