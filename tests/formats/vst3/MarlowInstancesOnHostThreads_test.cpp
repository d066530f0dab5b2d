// Marlow's instances made and destroyed on several host threads at once, as hosts that scan and
// load plug-ins in parallel make them: every thread that asks for the module's factory at the same
// moment gets the same one, the processors and controllers made side by side draw distinct instance
// numbers (which tell them apart in the shared instance file), and pairs made, played and
// destroyed on four threads at once all work. The ThreadSanitizer run builds this file into the
// plug-in stress program (tests/CMakeLists.txt), where the module's factory, the process-wide
// instance table and the number draws must race with nothing.
#include "support/TempFolder.h"
#include "support/vst3/Vst3TestHost.h"

#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelVST3.h"
#include "presets/FactoryLibrary.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vst3test;

namespace
{
constexpr int32_t kThreads = 4;

// Lets a number of threads go at the same moment: each waits at the line, spinning, until all
// have come. Spinning (with a yield, for a machine with fewer cores than threads) lets them go far
// closer together than a sleep and a wake-up would.
class StartLine
{
public:
    explicit StartLine(int32_t threads) : threads_(threads) {}
    void arriveAndWait()
    {
        arrived_.fetch_add(1);
        while (arrived_.load() < threads_) std::this_thread::yield();
    }

private:
    const int32_t threads_;
    std::atomic<int32_t> arrived_{0};
};

// Runs `work`(thread index) on kThreads threads that start it at the same moment.
void onHostThreads(const std::function<void(int32_t)>& work)
{
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                start.arriveAndWait();
                work(t);
            });
    for (std::thread& thread : threads) thread.join();
}
} // namespace

// Each round the threads hold their factories until all have one; the factory goes with its last
// reference at the round's end, so the next round's first request makes it again.
TEST(MarlowInstances, HostThreadsAskingAtOnceGetOneFactory)
{
    ASSERT_TRUE(PluginModule::instance().loaded()) << PluginModule::instance().error();
    constexpr int32_t kRounds = 100;
    int32_t split = 0;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        std::array<IPluginFactory*, kThreads> got{};
        onHostThreads([&](int32_t t)
                      { got[static_cast<size_t>(t)] = PluginModule::instance().factory(); });
        ASSERT_EQ(std::count(got.begin(), got.end(), nullptr), 0);
        if (std::set<IPluginFactory*>(got.begin(), got.end()).size() > 1) ++split;
        for (IPluginFactory* factory : got) factory->release();
    }
    EXPECT_EQ(split, 0) << "rounds of " << kRounds
                        << " in which the threads got more than one factory";
}

// A processor draws its number as it is made, a controller as it is initialised: four processors
// made at the same moment, then four controllers initialised at the same moment, all held
// together, carry eight different numbers; and every processor has an entry of the table.
TEST(MarlowInstances, ProcessorsAndControllersMadeAtOnceDrawDistinctNumbers)
{
    TempFolder folder;
    ASSERT_GT(FactoryLibrary::installMissing(folder.path() + "/"), 0);
    const std::string library = folder.path() + "/";
    HostApplication host;
    constexpr int32_t kRounds = 20;
    int32_t repeated = 0;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        std::array<IPtr<TavorSorrelVST3>, kThreads> processors;
        std::array<IPtr<TavorSorrelController>, kThreads> controllers;
        onHostThreads(
            [&](int32_t t)
            {
                const auto i = static_cast<size_t>(t);
                processors[i] = owned(new TavorSorrelVST3(library));
                controllers[i] = owned(new TavorSorrelController(library));
            });
        onHostThreads([&](int32_t t) { controllers[static_cast<size_t>(t)]->initialize(&host); });
        std::set<int32_t> numbers;
        for (size_t i = 0; i < kThreads; ++i)
        {
            ASSERT_NE(controllers[i]->synth(), nullptr);
            for (CTavorSorrel* synth : {processors[i]->synth(), controllers[i]->synth()})
            {
                EXPECT_GT(synth->instanceNumber(), 0);
                numbers.insert(synth->instanceNumber());
            }
            EXPECT_TRUE(processors[i]->hasInstanceSlot());
        }
        if (numbers.size() < 2 * kThreads) ++repeated;
        // Destroyed at once too.
        onHostThreads(
            [&](int32_t t)
            {
                const auto i = static_cast<size_t>(t);
                controllers[i]->terminate();
                controllers[i] = nullptr;
                processors[i] = nullptr;
            });
    }
    EXPECT_EQ(repeated, 0) << "rounds of " << kRounds << " in which two instances drew one number";
}

// Through the module as a host loads it: four threads each make ten processor and controller
// pairs at once (initialised, connected, set up, active), play a few blocks with a note in each,
// and destroy them at once.
TEST(MarlowInstances, FourHostThreadsMakePlayAndDestroyPairsAtOnce)
{
    ASSERT_TRUE(PluginModule::instance().loaded()) << PluginModule::instance().error();
    constexpr int32_t kPairsPerThread = 10;
    std::array<std::vector<std::unique_ptr<PluginPair>>, kThreads> pairs;
    std::atomic<int32_t> working{0}, played{0};
    onHostThreads(
        [&](int32_t t)
        {
            for (int32_t n = 0; n < kPairsPerThread; ++n)
            {
                pairs[static_cast<size_t>(t)].push_back(std::make_unique<PluginPair>());
                if (pairs[static_cast<size_t>(t)].back()->ok()) ++working;
            }
        });
    ASSERT_EQ(working.load(), kThreads * kPairsPerThread);
    onHostThreads(
        [&](int32_t t)
        {
            for (auto& pair : pairs[static_cast<size_t>(t)])
            {
                EventList on;
                on.noteOn(0, 60, 0.8f);
                bool ok = pair->process(256, &on) == kResultOk;
                for (int32_t b = 0; b < 3; ++b) ok = ok && pair->process(256) == kResultOk;
                if (ok) ++played;
            }
        });
    EXPECT_EQ(played.load(), kThreads * kPairsPerThread);
    onHostThreads([&](int32_t t) { pairs[static_cast<size_t>(t)].clear(); });
}
