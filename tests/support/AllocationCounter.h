// AllocationCounter: counts heap allocations made on this thread inside a scope.
//
//   AllocationCounter count;
//   module.process();
//   EXPECT_EQ(count.allocations(), 0);
//
// The test program replaces the global operator new; the counter only sees allocations of the
// thread that created it, so gtest's own bookkeeping on other threads does not disturb it.
#pragma once

#include <cstdint>

class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since construction (or the last reset).
    int64_t allocations() const;
    void reset();

private:
    int64_t start_;
    bool outer_;
};
