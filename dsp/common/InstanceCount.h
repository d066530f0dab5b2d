// InstanceCount: the class-wide count of live instances that most DSP classes keep.
//
// A module holds one InstanceCount<Module> member: construction adds one, destruction removes one
// (never below zero). The count is atomic because engines of several plug-in instances may be
// built and destroyed on different host threads.
#pragma once

#include <atomic>
#include <cstdint>

template <class Tag>
class InstanceCount
{
public:
    InstanceCount() { counter().fetch_add(1, std::memory_order_relaxed); }
    InstanceCount(const InstanceCount&) : InstanceCount() {}
    InstanceCount& operator=(const InstanceCount&) { return *this; }
    ~InstanceCount()
    {
        int32_t now = counter().load(std::memory_order_relaxed);
        while (now > 0 && !counter().compare_exchange_weak(now, now - 1, std::memory_order_relaxed))
        {
        }
    }

    static int32_t live() { return counter().load(std::memory_order_relaxed); }

private:
    static std::atomic<int32_t>& counter()
    {
        static std::atomic<int32_t> count{0};
        return count;
    }
};
