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
