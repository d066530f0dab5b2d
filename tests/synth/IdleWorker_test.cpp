#include "synth/IdleWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
struct CountingClient : IdleWorker::Client
{
    void workerTick() override
    {
        inTick.store(true);
        thread.store(std::this_thread::get_id());
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ticks.fetch_add(1);
        inTick.store(false);
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> inTick{false};
    std::atomic<std::thread::id> thread{};
    bool slow = false;
};

template <typename Condition>
bool waitFor(Condition condition)
{
    for (int i = 0; i < 400; ++i)
    {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}
} // namespace

TEST(IdleWorker, TicksEveryClientOnOneThreadUntilTheLastLeaves)
{
    CountingClient a, b;
    IdleWorker::attach(&a);
    IdleWorker::attach(&b);
    IdleWorker::attach(&a); // once only
    EXPECT_EQ(IdleWorker::clientCount(), 2);
    ASSERT_TRUE(waitFor([&] { return a.ticks.load() >= 2 && b.ticks.load() >= 2; }));
    EXPECT_EQ(a.thread.load(), b.thread.load());
    EXPECT_NE(a.thread.load(), std::this_thread::get_id());

    IdleWorker::detach(&a);
    const int ticksOfA = a.ticks.load();
    ASSERT_TRUE(waitFor([&] { return b.ticks.load() >= 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * IdleWorker::kPeriodMs));
    EXPECT_EQ(a.ticks.load(), ticksOfA);
    EXPECT_TRUE(IdleWorker::running());

    IdleWorker::detach(&b);
    IdleWorker::detach(&b);
    EXPECT_FALSE(IdleWorker::running());
    EXPECT_EQ(IdleWorker::clientCount(), 0);

    // A new client starts the thread again.
    CountingClient c;
    IdleWorker::attach(&c);
    EXPECT_TRUE(waitFor([&] { return c.ticks.load() >= 1; }));
    IdleWorker::detach(&c);
}

TEST(IdleWorker, DetachWaitsForARunningTick)
{
    for (int round = 0; round < 5; ++round)
    {
        auto client = std::make_unique<CountingClient>();
        client->slow = true;
        IdleWorker::attach(client.get());
        ASSERT_TRUE(waitFor([&] { return client->inTick.load(); }));
        IdleWorker::detach(client.get());
        // No tick runs now or later: the client may go.
        EXPECT_FALSE(client->inTick.load());
        client.reset(); // a later tick would touch freed memory
    }
    EXPECT_FALSE(IdleWorker::running());
}

// A nudge runs the ticks at once rather than at the end of the period, every time, and allocates
// nothing (the audio thread nudges).
TEST(IdleWorker, ANudgeRunsTheTicksAtOnce)
{
    CountingClient a;
    IdleWorker::attach(&a);
    ASSERT_TRUE(waitFor([&] { return a.ticks.load() >= 1; }));
    int answered = 0;
    for (int round = 0; round < 20; ++round)
    {
        // Just after a tick: the next one is a period away unless the nudge brings it.
        const int before = a.ticks.load();
        while (a.ticks.load() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const int ticked = a.ticks.load();
        const auto nudged = std::chrono::steady_clock::now();
        IdleWorker::nudge();
        while (a.ticks.load() == ticked) std::this_thread::yield();
        const auto took = std::chrono::steady_clock::now() - nudged;
        answered += took < std::chrono::milliseconds(IdleWorker::kPeriodMs / 2) ? 1 : 0;
    }
    IdleWorker::detach(&a);
    // A machine may stop the worker for a while now and then; most nudges are answered at once.
    EXPECT_GE(answered, 10);
}
