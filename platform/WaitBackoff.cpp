/*
 * Each pause counts one look, stopping at 128: the first 64 return at once, the next 64 yield,
 * later ones sleep.
 */
#include "platform/WaitBackoff.h"

#include <chrono>
#include <thread>

namespace platform
{
void WaitBackoff::pause()
{
    if (looks_ < kSpins + kYields) ++looks_;
    if (looks_ <= kSpins) return;
    if (looks_ <= kSpins + kYields)
    {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(kSleepMicroseconds));
}
} // namespace platform
