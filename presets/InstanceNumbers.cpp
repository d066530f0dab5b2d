// InstanceNumbers: one bit per number, under one lock.
#include "presets/InstanceNumbers.h"

#include <bitset>
#include <mutex>

namespace
{
struct Numbers
{
    std::mutex mutex;
    // One bit per number 0..kLargest; bit 0 is never set, since 0 is out of range.
    std::bitset<InstanceNumbers::kLargest + 1> held;
};

Numbers& numbers()
{
    // Never destroyed: an instance that a static destructor destroys still gives its number back.
    static Numbers* n = new Numbers;
    return *n;
}

bool inRange(int32_t number)
{
    // Valid numbers are 1..kLargest.
    return number > 0 && number <= InstanceNumbers::kLargest;
}
} // namespace

int32_t InstanceNumbers::take(const std::function<int32_t()>& draw)
{
    Numbers& n = numbers();
    for (int32_t attempt = 0; attempt < kDraws; ++attempt)
    {
        // The draw runs outside the lock; an empty function gives 0, which counts as a failed
        // draw, so take then falls back to the scan.
        const int32_t number = draw ? draw() : 0;
        if (!inRange(number)) continue;
        // The lock covers the test and the set together, so two threads cannot both take one
        // number.
        std::lock_guard<std::mutex> lock(n.mutex);
        if (n.held.test(static_cast<size_t>(number))) continue;
        n.held.set(static_cast<size_t>(number));
        return number;
    }
    std::lock_guard<std::mutex> lock(n.mutex);
    // Scans upward under one lock, so the smallest free number is the one taken.
    for (int32_t number = 1; number <= kLargest; ++number)
    {
        if (n.held.test(static_cast<size_t>(number))) continue;
        n.held.set(static_cast<size_t>(number));
        return number;
    }
    return 0;
}

void InstanceNumbers::giveBack(int32_t number)
{
    if (!inRange(number)) return;
    Numbers& n = numbers();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.held.reset(static_cast<size_t>(number));
}

bool InstanceNumbers::held(int32_t number)
{
    if (!inRange(number)) return false;
    Numbers& n = numbers();
    std::lock_guard<std::mutex> lock(n.mutex);
    return n.held.test(static_cast<size_t>(number));
}
