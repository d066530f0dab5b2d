// Clock: the millisecond tick count and the local date, for preset identifiers and file dates.
#pragma once

#include <cstdint>

namespace platform
{
struct LocalDate
{
    int day;   // 1..31
    int month; // 1..12
    int year;  // four digits
};

// Milliseconds of a monotonic clock, wrapping at 2^32 like a 32-bit tick counter.
uint32_t tickCountMs();
// Microseconds of the same monotonic clock, never wrapping; cheap enough for every audio block.
int64_t monotonicMicroseconds();
LocalDate today();
} // namespace platform
