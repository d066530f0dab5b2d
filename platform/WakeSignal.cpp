#include "platform/WakeSignal.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr int32_t kNothing = 0;
constexpr int32_t kSignalled = 1;
constexpr int32_t kSleeping = 2;

long futex(std::atomic<int32_t>& word, int op, int32_t value, const timespec* timeout)
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
    return syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), op, value, timeout, nullptr, 0);
}
} // namespace

void WakeSignal::signal()
{
    if (word_.exchange(kSignalled) == kSleeping) futex(word_, FUTEX_WAKE_PRIVATE, 1, nullptr);
}

void WakeSignal::wait(int32_t timeoutMs)
{
    // A signal kept from before: used up, no sleep.
    if (word_.exchange(kNothing) == kSignalled) return;
    int32_t expected = kNothing;
    if (!word_.compare_exchange_strong(expected, kSleeping))
    {
        // Signalled between the two looks.
        word_.store(kNothing);
        return;
    }
    const timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    // Returns at once when a signal replaced the sleeping mark before the call.
    futex(word_, FUTEX_WAIT_PRIVATE, kSleeping, &timeout);
    word_.store(kNothing);
}
} // namespace platform
