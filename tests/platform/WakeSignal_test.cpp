#include "platform/WakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
double secondsOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}
} // namespace

// A signal kept from before the wait ends it at once and is used up; without one the wait lasts
// its timeout; a signal given while the sleeper sleeps wakes it, however often.
TEST(WakeSignal, WakesTheSleeperOnceForEachSignalOrAfterItsTimeout)
{
    platform::WakeSignal wake;
    wake.signal();
    auto start = std::chrono::steady_clock::now();
    wake.wait(2000);
    EXPECT_LT(secondsOf(std::chrono::steady_clock::now() - start), 1.0) << "a kept signal";
    start = std::chrono::steady_clock::now();
    wake.wait(100);
    EXPECT_GE(secondsOf(std::chrono::steady_clock::now() - start), 0.09) << "used up by the wait";

    std::atomic<int> woken{0};
    std::atomic<bool> stop{false};
    std::thread sleeper(
        [&]
        {
            while (!stop.load())
            {
                wake.wait(5000);
                woken.fetch_add(1);
            }
        });
    for (int i = 1; i <= 50; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int before = woken.load();
        wake.signal();
        // Each signal ends a wait: the sleeper never sleeps through one for its 5 s.
        const auto given = std::chrono::steady_clock::now();
        while (woken.load() == before &&
               std::chrono::steady_clock::now() - given < std::chrono::seconds(4))
            std::this_thread::yield();
        ASSERT_GT(woken.load(), before) << "signal " << i;
    }
    stop.store(true);
    wake.signal();
    sleeper.join();
}
