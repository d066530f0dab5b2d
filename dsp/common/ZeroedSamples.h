// ZeroedSamples: an owned array of doubles that reads as zeros until written, for the long delay
// lines of the effects.
//
// The array comes from the system's page allocator (platform/ZeroedPages.h) with every page
// taken at once: a line is made when its effect is set up or the sample rate changes, never in a
// block, and the block that first writes into a page must not wait for the system to back it
// (a new instance's first second would take hundreds of such faults, up to a hundred in one block,
// and an effect switched on while playing the same). A line thus holds its whole length from the
// start, whether or not its effect runs. Allocation may fail: the array is then empty and the
// owner stays silent.
#pragma once

#include <cstddef>

#include "platform/ZeroedPages.h"

class ZeroedSamples
{
public:
    ZeroedSamples() = default;
    explicit ZeroedSamples(size_t count)
        : data_(static_cast<double*>(
              platform::allocateZeroedPages(count * sizeof(double), platform::Pages::Taken))),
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
