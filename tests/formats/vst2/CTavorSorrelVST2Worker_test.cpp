// The VST 2 plug-in's housekeeping in a host that never idles it: the process's idle worker takes
// the program changes, and instances come and go while it ticks.
#include "formats/vst2/CTavorSorrelVST2.h"

#include "support/vst2/FakeVst2Host.h"
#include "synth/CTavorSorrel.h"
#include "synth/IdleWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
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

// Some hosts restore a state or change the program from their audio thread while the worker holds
// the process lock for its file work: the call must not wait for it. The state is checked at once
// (the host learns whether it was taken) and applied as soon as the lock is free.
TEST(PluginIdleWorker, ProgramAndStateCallsNeverWaitForTheWorkersLock)
{
    resetHost();
    auto plugin = std::make_unique<CTavorSorrelVST2>(hostCallback());
    plugin->dispatcher(vst2::effOpen, 0, 0, nullptr, 0.0f);
    CTavorSorrel& synth = *plugin->synth();
    auto asHost = [](auto&& what)
    {
        std::lock_guard<std::recursive_mutex> lock(CTavorSorrelVST2::processLock());
        what();
    };
    // Runs `calls` while another thread (the worker's part) holds the lock, as a bare lock or as
    // the plug-in's own calls hold it; false when a call waited for it (the holder gives up after
    // a long while).
    enum class Holder
    {
        Bare,
        PluginHold,
    };
    auto whileTheWorkerHoldsTheLock = [](auto&& calls, Holder holder = Holder::Bare)
    {
        std::promise<void> locked, release;
        std::atomic<bool> heldThroughout{true};
        std::thread worker(
            [&]
            {
                std::unique_lock<std::recursive_mutex> bare;
                std::optional<CTavorSorrelVST2::LockHold> hold;
                if (holder == Holder::Bare)
                    bare = std::unique_lock<std::recursive_mutex>(CTavorSorrelVST2::processLock());
                else
                    hold.emplace();
                locked.set_value();
                if (release.get_future().wait_for(std::chrono::seconds(60)) !=
                    std::future_status::ready)
                    heldThroughout = false;
            });
        locked.get_future().wait();
        calls();
        release.set_value();
        worker.join();
        return heldThroughout.load();
    };
    void* data = nullptr;

    // A program change.
    asHost([&] { synth.setProgram(5); }); // another program than the plug-in's only one
    int32_t programWhileHeld = -1;
    bool waiting = false;
    ASSERT_TRUE(whileTheWorkerHoldsTheLock(
        [&]
        {
            plugin->dispatcher(vst2::effSetProgram, 0, 0, nullptr, 0.0f);
            waiting = plugin->hasHandedOverRequest();
            programWhileHeld = synth.currentProgram();
        }))
        << "effSetProgram waited for the worker's lock";
    EXPECT_TRUE(waiting);
    EXPECT_EQ(programWhileHeld, 5);
    plugin->dispatcher(vst2::effGetProgram, 0, 0, nullptr, 0.0f); // the next locked call
    EXPECT_FALSE(plugin->hasHandedOverRequest());
    asHost([&] { EXPECT_EQ(synth.currentProgram(), 0); });

    // A restored state; a damaged one is refused at once and never applied.
    constexpr ParamId kOutputLevel = 107;
    std::vector<uint8_t> saved;
    asHost(
        [&]
        {
            plugin->setParameterAutomated(kOutputLevel, 0.3125f);
            ASSERT_TRUE(synth.bindMidiController(kOutputLevel, 20));
            const auto size = plugin->dispatcher(vst2::effGetChunk, 0, 0, &data, 0.0f);
            ASSERT_GT(size, 0);
            saved.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            plugin->setParameterAutomated(kOutputLevel, 0.75f);
            ASSERT_TRUE(synth.bindMidiController(kOutputLevel, 21));
        });
    std::vector<uint8_t> damaged = saved;
    damaged[damaged.size() / 2] ^= 0x5A;
    vst2::IntPtr answers[2] = {-1, -1};
    float levelWhileHeld = -1.0f;
    ASSERT_TRUE(whileTheWorkerHoldsTheLock(
        [&]
        {
            answers[0] =
                plugin->dispatcher(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(damaged.size()),
                                   damaged.data(), 0.0f);
            waiting = plugin->hasHandedOverRequest();
            answers[1] = plugin->dispatcher(
                vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(saved.size()), saved.data(), 0.0f);
            levelWhileHeld = synth.getParameter(kOutputLevel);
        }))
        << "effSetChunk waited for the worker's lock";
    EXPECT_EQ(answers[0], 0);
    EXPECT_FALSE(waiting);
    EXPECT_EQ(answers[1], 1);
    EXPECT_FLOAT_EQ(levelWhileHeld, 0.75f);
    // The host's idle holds the lock next: it applies the state, and the host, which restored
    // it, is not told of a change.
    const int32_t updatesBefore = countCalls(vst2::audioMasterUpdateDisplay);
    plugin->dispatcher(vst2::effIdle, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(plugin->hasHandedOverRequest());
    EXPECT_EQ(countCalls(vst2::audioMasterUpdateDisplay), updatesBefore);
    asHost(
        [&]
        {
            EXPECT_FLOAT_EQ(synth.getParameter(kOutputLevel), 0.3125f);
            // The controller map came with the state handed over.
            EXPECT_EQ(synth.midiLearn().controllerOf(synth.getLearnableIndex(kOutputLevel)), 20);
        });

    // Held by the plug-in's own housekeeping, the lock takes a state handed over meanwhile as it
    // is let go: no call of the host's after it is needed, no block plays the old sound for long.
    asHost(
        [&]
        {
            plugin->setParameterAutomated(kOutputLevel, 0.75f);
            ASSERT_TRUE(synth.bindMidiController(kOutputLevel, 21));
        });
    ASSERT_TRUE(whileTheWorkerHoldsTheLock(
        [&]
        {
            answers[0] = plugin->dispatcher(
                vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(saved.size()), saved.data(), 0.0f);
            waiting = plugin->hasHandedOverRequest();
        },
        Holder::PluginHold))
        << "effSetChunk waited for the worker's lock";
    EXPECT_EQ(answers[0], 1);
    EXPECT_TRUE(waiting);
    EXPECT_FALSE(plugin->hasHandedOverRequest());
    EXPECT_FLOAT_EQ(synth.getParameter(kOutputLevel), 0.3125f);
    EXPECT_EQ(synth.midiLearn().controllerOf(synth.getLearnableIndex(kOutputLevel)), 20);

    plugin->dispatcher(vst2::effClose, 0, 0, nullptr, 0.0f);
    static_cast<void>(plugin.release()); // effClose deleted it
}
