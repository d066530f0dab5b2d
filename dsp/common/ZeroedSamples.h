// ZeroedSamples: an owned array of doubles that reads as zeros until written, for the long delay
// lines of the effects.
//
// The array comes from the system's page allocator (platform/ZeroedPages.h): its pages take
// memory only when they are first written, so a line that is allocated but never runs (an effect
// that is off) holds none, and a line holds only what it has written. Allocation may fail: the
// array is then empty and the owner stays silent.
#pragma once

#include <cstddef>

#include "platform/ZeroedPages.h"

class ZeroedSamples
{
public:
    ZeroedSamples() = default;
    explicit ZeroedSamples(size_t count)
        : data_(static_cast<double*>(platform::allocateZeroedPages(count * sizeof(double)))),
          count_(data_ ? count : 0)
    {
    }
    ZeroedSamples(ZeroedSamples&& other) noexcept : data_(other.data_), count_(other.count_)
    {
        other.data_ = nullptr;
        other.count_ = 0;
    }
    ZeroedSamples& operator=(ZeroedSamples&& other) noexcept
    {
        if (this != &other)
        {
            release();
            data_ = other.data_;
            count_ = other.count_;
            other.data_ = nullptr;
            other.count_ = 0;
        }
        return *this;
    }
    ZeroedSamples(const ZeroedSamples&) = delete;
    ZeroedSamples& operator=(const ZeroedSamples&) = delete;
    ~ZeroedSamples() { release(); }

    double* data() const { return data_; }
    size_t size() const { return count_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void release()
    {
        platform::freeZeroedPages(data_, count_ * sizeof(double));
        data_ = nullptr;
        count_ = 0;
    }

    double* data_ = nullptr;
    size_t count_ = 0;
};
