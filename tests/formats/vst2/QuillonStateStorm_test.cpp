// A state storm through the built Quillon.so: the audio thread renders blocks with a learned
// controller moving a level and stops and starts processing between them (General On/Off), one
// host thread saves and restores states, another idles, so that the housekeeping looks for
// changes to tell the host of (as the plug-in also does after each restore) while blocks store. A
// watchdog fails the run on a call that does not return; every state saved must read back whole
// with its controller map, every restore is taken, and the controller's moves are told to the host.
// The ThreadSanitizer run builds this test with the plug-in (tests/CMakeLists.txt), where the
// plug-in's looks at its state must race with none of the blocks' stores.
#include "support/StressRun.h"
#include "support/vst2/FakeVst2Host.h"

#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace vst2test;

namespace
{
constexpr ParamId kLevel = 20; // line 1's VCA level
constexpr int32_t kCc = 21;
constexpr int32_t kBlock = 256;
enum Lane
{
    kAudioLane,
    kStateLane,
    kIdleLane,
};
using Bytes = std::vector<uint8_t>;

// Whole, with the controller map that binds the level.
bool whole(const Bytes& state)
{
    if (state.size() <= StateChunk::kBytes ||
        !StateChunk::isValid(state.data(), StateChunk::kBytes))
        return false;
    MidiLearn map(MidiLearn::Kind::DecodedMidi);
    return StateChunk::readLearnRecord(state.data() + StateChunk::kBytes,
                                       state.size() - StateChunk::kBytes, map) &&
           map.boundCount() == 1;
}

bool restore(LoadedEffect& fx, Bytes state)
{
    return fx.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(state.size()), state.data()) ==
           1;
}
} // namespace

TEST(QuillonStateStorm, SavesRestoresStartsAndStopsBesideALearnedController)
{
    resetHost();
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.call(vst2::effStartProcess);
    // The level learned onto the controller, as a reopened project brings it.
    MidiLearn map(MidiLearn::Kind::DecodedMidi);
    map.bind(kLevel, kCc);
    Bytes learned = fx.chunk();
    ASSERT_GT(learned.size(), StateChunk::kBytes);
    learned.resize(StateChunk::kBytes + StateChunk::kMaxLearnBytes);
    learned.resize(StateChunk::kBytes +
                   StateChunk::writeLearnRecord(map, learned.data() + StateChunk::kBytes));
    ASSERT_TRUE(restore(fx, learned));
    std::vector<Bytes> states{fx.chunk()};
    ASSERT_TRUE(whole(states[0]));
    const int32_t toldBefore = countCalls(vst2::audioMasterUpdateDisplay);

    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0}, switches{0}, idles{0};
    int64_t saves = 0, restores = 0, broken = 0, refused = 0;
    stress::Run run(stress::seconds(2.0), {{"blocks", blocks, 200},
                                           {"saves", saves, 20},
                                           {"restores", restores, 20},
                                           {"stops and starts", switches, 40},
                                           {"idles", idles, 20}});
    // The audio thread stops and starts processing between its blocks now and then, as hosts do
    // on it; the host's idle runs the housekeeping on a thread of its own.
    std::thread audio(
        [&]
        {
            for (int64_t b = 0; !stop.load(); ++b)
            {
                watchdog.watch(kAudioLane, "a block",
                               [&]
                               {
                                   fx.sendMidi(0xB0, kCc, static_cast<uint8_t>(b % 128));
                                   fx.render(kBlock);
                               });
                blocks.store(b + 1);
                if (b % 4 != 3) continue;
                watchdog.watch(kAudioLane, "a stop", [&] { fx.call(vst2::effStopProcess); });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                watchdog.watch(kAudioLane, "a start", [&] { fx.call(vst2::effStartProcess); });
                ++switches;
            }
        });
    std::thread idle(
        [&]
        {
            while (!stop.load())
            {
                watchdog.watch(kIdleLane, "the host's idle", [&] { fx.call(vst2::effIdle); });
                ++idles;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    std::mt19937 random(7);
    for (int64_t n = 0; !run.over(); ++n)
    {
        if (n % 2 == 0)
        {
            const Bytes state =
                watchdog.watch(kStateLane, "a state save", [&] { return fx.chunk(); });
            ++saves;
            if (!whole(state))
                ++broken;
            else if (states.size() < 16)
                states.push_back(state);
        }
        else
        {
            const Bytes& state = states[random() % states.size()];
            if (!watchdog.watch(kStateLane, "a state restore", [&] { return restore(fx, state); }))
                ++refused;
            ++restores;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 1500));
    }
    stop.store(true);
    audio.join();
    idle.join();
    const int32_t told = countCalls(vst2::audioMasterUpdateDisplay) - toldBefore;
    std::printf("Quillon state storm: %.1f s, %lld blocks, %lld saves (%lld not whole), %lld "
                "restores (%lld refused), %lld stops and starts, host told of %d changes\n",
                run.seconds(), static_cast<long long>(blocks.load()), static_cast<long long>(saves),
                static_cast<long long>(broken), static_cast<long long>(restores),
                static_cast<long long>(refused), static_cast<long long>(switches.load()), told);
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_GT(told, 0) << "the controller's moves";
}
