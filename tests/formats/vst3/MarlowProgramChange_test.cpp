// Bank select and program change as a host sends them while the editor is closed: without a run
// loop the process's worker thread loads the preset, and the controller (and through it the
// host's parameter view) learns the new sound. Which thread drives the housekeeping.
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/TavorSorrelVST3.h"

#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"

#include "synth/IdleWorker.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vst3test;
using namespace marlow;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int32 kSoundParams = 309;
constexpr int32 kBlock = 480;

ParamValue step(int32 n)
{
    return n / static_cast<double>(kMidiDataSteps);
}

std::string programName(IEditController* controller, ParamValue value)
{
    String128 text{};
    if (controller->getParamStringByValue(kProgramParam, value, text) != kResultOk) return "?";
    std::string out;
    for (int32 i = 0; text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

std::vector<ParamValue> hostValues(IEditController* controller)
{
    std::vector<ParamValue> values;
    for (int32 id = 0; id < kSoundParams; ++id)
        values.push_back(controller->getParamNormalized(static_cast<ParamID>(id)));
    return values;
}

// Sends bank select and program change in one block (program first: the processor still takes
// the bank first), then plays blocks as a host's audio thread in real time would, a block's time
// apart, until the controller hears of the load (or, should it never, a generous limit passes).
// Answers whether the processor's state took the new preset meanwhile. The host pauses first, so
// that the blocks rendered at once before (far ahead of the clock, which has the rendering thread
// load a program change itself) no longer count.
bool changeProgram(PluginPair& pair, ParamValue msb, ParamValue lsb, int32 program)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<uint8_t> before = pair.state();
    const int32 notices = pair.toController.count("PresetChargeProcesseur");
    ParamChanges changes;
    changes.add(kProgramParam, 0, step(program));
    changes.add(kBankSelectMsbParam, 0, msb);
    changes.add(kBankSelectLsbParam, 0, lsb);
    pair.process(kBlock, nullptr, &changes);
    const Clock::time_point sent = Clock::now();
    bool loaded = false;
    while (Clock::now() - sent < std::chrono::seconds(10))
    {
        loaded = loaded || pair.state() != before;
        if (pair.toController.count("PresetChargeProcesseur") > notices) break;
        pair.process(kBlock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The worker may load and post its notice between the two looks above.
    return loaded || pair.state() != before;
}

// The first program of the current bank whose preset is not `name`, with its name (-1 when none).
std::pair<int32, std::string> otherProgram(IEditController* controller, const std::string& name)
{
    for (int32 n = 0; n <= kMidiDataSteps; ++n)
    {
        const std::string other = programName(controller, step(n));
        if (other != "-" && other != name) return {n, other};
    }
    return {-1, ""};
}

// Stands between the relay and the controller and notes the relay's count of load notices at
// the moment each one is handed to the controller.
class DeliveryProbe : public IConnectionPoint
{
public:
    VST3TEST_STACK_OBJECT
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(IMessage* message) override
    {
        const char* id = message != nullptr ? message->getMessageID() : nullptr;
        if (id != nullptr && std::string(id) == kNotice)
        {
            std::lock_guard<std::mutex> lock(mutex_);
            counts_.push_back(relay->count(kNotice));
        }
        return next->notify(message);
    }
    std::vector<int32> countsAtDelivery()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }

    static constexpr const char* kNotice = "PresetChargeProcesseur";
    MessageRelay* relay = nullptr;
    IConnectionPoint* next = nullptr;

private:
    std::mutex mutex_;
    std::vector<int32> counts_;
};
} // namespace

TEST(MarlowProgramChange, LoadsWithoutRunLoopOrEditorAndTheControllerFollows)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    pair.renderPeak(24000, kBlock); // the start-up preset fades in
    IEditController* c = pair.controller;
    const ParamValue msb = c->getParamNormalized(kBankSelectMsbParam);
    const ParamValue lsb = c->getParamNormalized(kBankSelectLsbParam);
    const ParamValue startProgram = c->getParamNormalized(kProgramParam);
    const std::string startName = programName(c, startProgram);
    ASSERT_NE(startName, "-");
    const std::vector<ParamValue> startValues = hostValues(c);

    // Another preset of the same bank.
    const auto [target, targetName] = otherProgram(c, startName);
    ASSERT_GE(target, 0);

    const int32 restarts = pair.handler.restartCount(kParamValuesChanged);
    EXPECT_TRUE(changeProgram(pair, msb, lsb, target)) << "the processor never loaded the preset";
    ASSERT_EQ(pair.toController.count("PresetChargeProcesseur"), 1);
    EXPECT_EQ(programName(c, c->getParamNormalized(kProgramParam)), targetName);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(kProgramParam), step(target));
    EXPECT_GT(pair.handler.restartCount(kParamValuesChanged), restarts);
    EXPECT_NE(hostValues(c), startValues);

    // And back: the start-up preset's name and every value it had.
    changeProgram(pair, msb, lsb, static_cast<int32>(startProgram * kMidiDataSteps + 0.5));
    ASSERT_EQ(pair.toController.count("PresetChargeProcesseur"), 2);
    EXPECT_EQ(programName(c, c->getParamNormalized(kProgramParam)), startName);
    EXPECT_EQ(hostValues(c), startValues);
}

// The worker thread sends the notice, and the tests above read the controller as soon as the
// relay counts it: the count grows only once the controller has taken the notice.
TEST(MarlowProgramChange, TheNoticeCountsOnceTheControllerHasTakenIt)
{
    DeliveryProbe probe; // outlives the pair, whose worker may send until it is gone
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    probe.relay = &pair.toController;
    probe.next = pair.controllerPoint;
    // Put in place while the processor is disconnected: no worker tick sends meanwhile.
    pair.processorPoint->disconnect(&pair.toController);
    pair.toController.peer = &probe;
    pair.processorPoint->connect(&pair.toController);
    pair.renderPeak(24000, kBlock);
    IEditController* c = pair.controller;
    const auto [target, targetName] =
        otherProgram(c, programName(c, c->getParamNormalized(kProgramParam)));
    ASSERT_GE(target, 0);
    changeProgram(pair, c->getParamNormalized(kBankSelectMsbParam),
                  c->getParamNormalized(kBankSelectLsbParam), target);
    EXPECT_EQ(probe.countsAtDelivery(), std::vector<int32>{0});
    EXPECT_EQ(pair.toController.count(DeliveryProbe::kNotice), 1);
    EXPECT_EQ(programName(c, c->getParamNormalized(kProgramParam)), targetName);
}

TEST(MarlowProgramChange, ANumberWithoutPresetLeavesTheSoundAlone)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    pair.renderPeak(24000, kBlock);
    IEditController* c = pair.controller;
    int32 empty = kMidiDataSteps;
    while (empty > 0 && programName(c, step(empty)) != "-") --empty;
    ASSERT_EQ(programName(c, step(empty)), "-");
    const std::string startName = programName(c, c->getParamNormalized(kProgramParam));
    const std::vector<ParamValue> startValues = hostValues(c);
    changeProgram(pair, c->getParamNormalized(kBankSelectMsbParam),
                  c->getParamNormalized(kBankSelectLsbParam), empty);
    EXPECT_EQ(programName(c, c->getParamNormalized(kProgramParam)), startName);
    EXPECT_EQ(hostValues(c), startValues);
}

// The housekeeping has one driver: a host's run loop when the context offers one, else the
// worker thread, which runs while the processor is initialised, connected or alone.
TEST(MarlowProgramChange, TheWorkerRunsOnlyWithoutARunLoopAndWhileInitialised)
{
    MessageRelay peer;
    const int32 clients = IdleWorker::clientCount();
    {
        HostRunLoop loop;
        auto processor = owned(new TavorSorrelVST3());
        ASSERT_EQ(processor->initialize(static_cast<Steinberg::Linux::IRunLoop*>(&loop)),
                  kResultOk);
        processor->connect(&peer);
        EXPECT_EQ(loop.timerCount(), 1u);
        EXPECT_FALSE(processor->usesIdleWorker());
        EXPECT_EQ(IdleWorker::clientCount(), clients);
        processor->disconnect(&peer);
        processor->terminate();
        EXPECT_EQ(loop.timerCount(), 0u);
    }
    HostApplication host;
    auto processor = owned(new TavorSorrelVST3());
    ASSERT_EQ(processor->initialize(&host), kResultOk);
    EXPECT_TRUE(processor->usesIdleWorker()); // a processor alone takes its program changes
    EXPECT_EQ(IdleWorker::clientCount(), clients + 1);
    processor->connect(&peer);
    EXPECT_TRUE(processor->usesIdleWorker());
    EXPECT_EQ(IdleWorker::clientCount(), clients + 1);
    processor->disconnect(&peer);
    EXPECT_TRUE(processor->usesIdleWorker());
    EXPECT_EQ(IdleWorker::clientCount(), clients + 1);
    processor->connect(&peer);
    processor->terminate(); // lets the worker go as well
    EXPECT_EQ(IdleWorker::clientCount(), clients);
}

namespace
{
// Waits (up to a few seconds, no block rendered) until the controller has heard of `count` loads.
bool noticeArrives(PluginPair& pair, int32 count)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(5))
    {
        if (pair.toController.count("PresetChargeProcesseur") >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The editor's "next preset" button as the processor receives it: pressed, then released.
void stepToNextPreset(PluginPair& pair)
{
    for (const char* text : {"216#1#0", "216#0#0"})
    {
        auto m = makeMessage("UpdateParameter");
        setText(m, "UpdateParameter", text);
        pair.processorPoint->notify(m);
    }
}

void restore(PluginPair& pair, const std::vector<uint8_t>& state)
{
    for (bool processor : {true, false})
    {
        auto stream = owned(new MemoryStream());
        stream->write(const_cast<uint8_t*>(state.data()), static_cast<int32>(state.size()),
                      nullptr);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(processor ? pair.component->setState(stream)
                            : pair.controller->setComponentState(stream),
                  kResultOk);
    }
}
} // namespace

// Reopening a project, walked through Marlow: a program change while the host renders no audio
// (it flushes the change with a block of no samples), a state saved at once, a new instance that
// restores it. The state holds the loaded sound, and the restored instance's preset is the
// loaded one on both halves: the controller names it, and the processor's next-preset step goes
// on from it.
TEST(MarlowProgramChange, AProjectReopensOnItsPresetEvenWhenSavedWithoutAudio)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    pair.renderPeak(24000, kBlock);
    IEditController* c = pair.controller;
    const std::string startName = programName(c, c->getParamNormalized(kProgramParam));
    const auto [target, targetName] = otherProgram(c, startName);
    ASSERT_GE(target, 0);

    ParamChanges changes;
    changes.add(kProgramParam, 0, step(target));
    changes.add(kBankSelectMsbParam, 0, c->getParamNormalized(kBankSelectMsbParam));
    changes.add(kBankSelectLsbParam, 0, c->getParamNormalized(kBankSelectLsbParam));
    pair.process(0, nullptr, &changes);
    ASSERT_TRUE(noticeArrives(pair, 1)) << "the load never reached the controller without audio";
    EXPECT_EQ(programName(c, c->getParamNormalized(kProgramParam)), targetName);
    const std::vector<uint8_t> saved = pair.state();
    ASSERT_FALSE(saved.empty());
    // Audio changes nothing of the state: it held the loaded sound already.
    pair.renderPeak(24000, kBlock);
    EXPECT_EQ(pair.state(), saved);

    // Where the next-preset step leads from the loaded preset.
    stepToNextPreset(pair);
    ASSERT_TRUE(noticeArrives(pair, 2));
    const std::string nextName = programName(c, c->getParamNormalized(kProgramParam));

    PluginPair reopened;
    ASSERT_TRUE(reopened.ok());
    restore(reopened, saved);
    IEditController* r = reopened.controller;
    EXPECT_EQ(programName(r, r->getParamNormalized(kProgramParam)), targetName);
    EXPECT_EQ(reopened.state(), saved);
    stepToNextPreset(reopened);
    ASSERT_TRUE(noticeArrives(reopened, 1));
    EXPECT_EQ(programName(r, r->getParamNormalized(kProgramParam)), nextName);
}
