#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int64_t tAllocations = 0;
thread_local bool tCounting = false;

void* allocate(std::size_t size)
{
    if (tCounting) ++tAllocations;
    if (size == 0) size = 1;
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateNoThrow(std::size_t size) noexcept
{
    if (tCounting) ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (tCounting) ++tAllocations;
    std::size_t a = static_cast<std::size_t>(align);
    std::size_t rounded = (size + a - 1) / a * a;
    void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded);
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

AllocationCounter::AllocationCounter() : start_(tAllocations), outer_(!tCounting)
{
    tCounting = true;
}

AllocationCounter::~AllocationCounter()
{
    if (outer_) tCounting = false;
}

int64_t AllocationCounter::allocations() const
{
    return tAllocations - start_;
}

void AllocationCounter::reset()
{
    start_ = tAllocations;
}

// Replacements of the global allocation functions for the whole test program.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
