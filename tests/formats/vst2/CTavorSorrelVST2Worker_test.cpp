// The VST 2 plug-in's housekeeping in a host that never idles it: the process's idle worker takes
// the program changes, and instances come and go while it ticks.
#include "formats/vst2/CTavorSorrelVST2.h"

#include "support/vst2/FakeVst2Host.h"
#include "synth/IdleWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace vst2test;

TEST(PluginIdleWorker, AProgramChangeIsTakenWithoutAnyHostIdle)
{
    resetHost();
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.render(4800);
    const std::vector<uint8_t> before = fx.chunk();
    const auto start = std::chrono::steady_clock::now();
    // The first preset of the first bank's first type: another sound than the start-up preset.
    fx.sendMidi(0xB0, 0, 0);
    fx.sendMidi(0xB0, 32, 0);
    fx.sendMidi(0xC0, 0, 0);
    // Only audio and state calls, as a headless host makes them.
    bool changed = false;
    while (!changed && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fx.render(960);
        changed = fx.chunk() != before;
    }
    ASSERT_TRUE(changed);
    // A few worker periods (and a host idle shortly before, which the worker waits out).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(PluginIdleWorker, InstancesComeAndGoWhileTheWorkerTicks)
{
    resetHost();
    const int32_t clientsBefore = IdleWorker::clientCount();
    {
        LoadedEffect keeper; // the library's worker runs throughout
        ASSERT_NE(keeper.effect(), nullptr);
        for (int32_t round = 0; round < 12; ++round)
        {
            LoadedEffect fx;
            ASSERT_NE(fx.effect(), nullptr);
            fx.sendMidi(0xC0, static_cast<uint8_t>(round % 4), 0);
            keeper.sendMidi(0xC0, static_cast<uint8_t>((round + 1) % 4), 0);
            fx.render(480);
            std::this_thread::sleep_for(std::chrono::milliseconds(7 * round));
        }
    }
    {
        // Objects of the binding itself: each is a worker client for its life only.
        auto first = std::make_unique<CTavorSorrelVST2>(hostCallback());
        auto second = std::make_unique<CTavorSorrelVST2>(hostCallback());
        EXPECT_EQ(IdleWorker::clientCount(), clientsBefore + 2);
        EXPECT_TRUE(IdleWorker::running());
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        second.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(IdleWorker::clientCount(), clientsBefore);
}
