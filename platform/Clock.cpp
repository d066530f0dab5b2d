// Clock: CLOCK_MONOTONIC and localtime_r.
#include "platform/Clock.h"

#include <ctime>

namespace platform
{
uint32_t tickCountMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Cutting the 64-bit count to 32 bits is what makes it wrap, about every 49.7 days of uptime.
    return static_cast<uint32_t>(ms);
}

int64_t monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_nsec) / 1000;
}

LocalDate today()
{
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_mon counts months from 0 and tm_year counts years from 1900, which is why 1 and 1900 are
    // added.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}
} // namespace platform
