// The VST 2 plug-in object seen from inside: its GUI-side callbacks, the editor functions, the
// host notice and the process-wide registration.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "support/StressRun.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorViews.h"
#include "support/vst2/FakeVst2Host.h"
#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vst2test;

namespace
{
class PluginObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHost();
        plugin = std::make_unique<CTavorSorrelVST2>(hostCallback());
        plugin->dispatcher(vst2::effOpen, 0, 0, nullptr, 0.0f);
        asHostThread.lock();
    }
    TavorSorrelEditVST2& editor() { return *plugin->vst2Editor(); }
    CTavorSorrel& synth() { return *plugin->synth(); }

    std::unique_ptr<CTavorSorrelVST2> plugin;
    // The tests call the synth object and the editor directly, as the host's user-interface
    // thread does inside its calls: the idle worker waits meanwhile. Taken once the plug-in
    // object is made and released before it goes: making and destroying one waits for the
    // worker.
    std::unique_lock<std::recursive_mutex> asHostThread{CTavorSorrelVST2::processLock(),
                                                        std::defer_lock};
};

constexpr ParamId kStepRow2 = 233; // STEP_ARP_EXT2; 231 in the VST 2 numbering
} // namespace

TEST_F(PluginObjectTest, GuiCallbacksAnswerForAMissingEditorAndAClosedWindow)
{
    ASSERT_NE(plugin->vst2Editor(), nullptr);
    EXPECT_EQ(plugin->onMouse(3, 4, 0), 1);
    EXPECT_EQ(plugin->findTagAt(10, 10), -1); // closed window
    EXPECT_EQ(plugin->onWheel(1.0f), 0);

    plugin->setEditor(nullptr);
    EXPECT_EQ(plugin->onMouse(3, 4, 0), -1);
    EXPECT_EQ(plugin->onWheel(1.0f), -1);
    EXPECT_EQ(plugin->findTagAt(10, 10), -1);
    EXPECT_EQ(plugin->getArpStepValues(0), nullptr);
    EXPECT_EQ(plugin->takeRefreshRequest(), 0);
    EXPECT_EQ(plugin->isPresetBrowserOpen(), 0);
    EXPECT_EQ(plugin->isOverlayOpen(), 0);
    plugin->showParameterValue(5, 0.5f);
    plugin->setKeyState(383, 60, 1);
}

TEST_F(PluginObjectTest, StepRowsReachTheSynthObjectAndOtherIdsDoNothing)
{
    float row[16];
    for (int i = 0; i < 16; ++i) row[i] = 0.05f * static_cast<float>(i);
    const PresetMemory before = synth().getCurrentMemory();
    plugin->sendArpStepValues(kStepRow2 + 2, row);
    plugin->sendArpStepValues(kStepRow2, nullptr);
    EXPECT_EQ(std::memcmp(&before, &synth().getCurrentMemory(), sizeof before), 0);

    plugin->sendArpStepValues(kStepRow2, row);
    const PresetMemory& after = synth().getCurrentMemory();
    int changed = 0;
    for (int32_t i = 0; i < PresetMemory::kValueSlots; ++i)
        if (after.values[i] != before.values[i]) ++changed;
    EXPECT_EQ(changed, 15); // the first value was already 0
}

TEST_F(PluginObjectTest, HostDisplayAndVendorNotice)
{
    clearCalls();
    plugin->updateHostDisplay();
    EXPECT_EQ(countCalls(vst2::audioMasterUpdateDisplay), 1);

    struct Row
    {
        vst2::IntPtr hostCanDo;
        bool on;
        int32_t kind;
        std::vector<uint8_t> sent; // empty: nothing sent
    };
    for (const Row& row :
         {Row{1, true, 3, {1, 10}}, Row{1, false, 4, {0, 17}}, Row{1, true, 0, {1, 0}},
          Row{1, true, 5, {}}, Row{1, true, -1, {}}, Row{-1, true, 3, {}}, Row{0, true, 3, {}}})
    {
        clearCalls();
        answers().canDo = row.hostCanDo;
        plugin->sendHostVendorNotification(row.on, row.kind);
        if (row.sent.empty())
        {
            EXPECT_EQ(countCalls(vst2::audioMasterVendorSpecific), 0) << row.kind;
            continue;
        }
        ASSERT_EQ(countCalls(vst2::audioMasterVendorSpecific), 1) << row.kind;
        const HostCall notice = calls().back();
        EXPECT_EQ(notice.index, 0x4B490014);
        EXPECT_EQ(notice.value, 2);
        EXPECT_EQ(notice.data, row.sent);
    }
}

TEST_F(PluginObjectTest, EditorFunctionsSpeakTheInternalIdsWithTheVst2Names)
{
    // The editor's ids are the internal ones; only the names are this build's (the three MIDI
    // controller inputs 212..214 have none).
    plugin->setParameterAutomated(219, 0.25f);
    EXPECT_FLOAT_EQ(editor().getParameter(219), 0.25f);
    EXPECT_STREQ(editor().getParameterName(212, 0), "DEFAULT");
    EXPECT_STREQ(editor().getParameterName(219, 0), "OSC2 Detune");
    EXPECT_EQ(editor().getLearnableIndex(editor().getLearnableId(3)), 3);
    EXPECT_EQ(editor().getLearnableCount(), 166);
}

// The open window speaks the internal ids with the synth object both ways; only what the host
// reads (the tag under a point) is in the VST 2 numbering.
TEST_F(PluginObjectTest, WindowSpeaksTheInternalIdsAndTheHostTheVst2Numbers)
{
    constexpr ParamId kLineSwitch = 220; // 218 in the VST 2 numbering
    TavorSorrelEdit& window = *editor().window();
    auto* frame = new CFrame(CRect(0, 0, window.getWidth(), window.getHeight()));
    ASSERT_TRUE(window.open(nullptr, frame));
    CControl* control = findTaggedControl(window, *frame, kLineSwitch);
    ASSERT_NE(control, nullptr);
    const CPoint at = centreInFrame(*control);
    const auto x = static_cast<int32_t>(at.x);
    EXPECT_EQ(plugin->dispatcher(-13, x, 0, nullptr, static_cast<float>(at.y)), 218);
    EXPECT_EQ(plugin->findTagAt(x, static_cast<int32_t>(at.y)), kLineSwitch);

    report(window, kLineSwitch, 1.0f);
    EXPECT_FLOAT_EQ(synth().getParameter(kLineSwitch), 1.0f);
    // The synth object's display update reaches the same control.
    const float shownOn = control->getValue();
    plugin->showParameterValue(kLineSwitch, 0.0f);
    EXPECT_NE(control->getValue(), shownOn);
    window.close();
    frame->forget();
}

// The preset step buttons and keys of the open window reach the synth object as the same internal
// ids as in Marlow: preset down (216, the Down key) asks for the preset after, preset up (215, the
// Up key) for the one before.
TEST_F(PluginObjectTest, PresetStepButtonsAndKeysAskForThePresetBeforeAndAfter)
{
    TavorSorrelEdit& window = *editor().window();
    auto* frame = new CFrame(CRect(0, 0, window.getWidth(), window.getHeight()));
    ASSERT_TRUE(window.open(nullptr, frame));
    const auto requests = [&]
    { return std::make_pair(synth().previousPresetRequest(), synth().nextPresetRequest()); };

    EXPECT_EQ(requests(), std::make_pair(0, 0));
    report(window, 216, 1.0f);
    report(window, 216, 0.0f);
    EXPECT_EQ(requests(), std::make_pair(0, 1));
    EXPECT_TRUE(window.onKeyDown({0, VKEY_UP, 0}));
    EXPECT_EQ(requests(), std::make_pair(1, 1));

    window.close();
    frame->forget();
}

TEST_F(PluginObjectTest, AutomatedSetsRunTheEditorActionsAndRestoreTheDeferredFlag)
{
    const float before = synth().getParameter(5);
    editor().setParameterAutomated(-1, 0.9f);
    EXPECT_EQ(synth().getParameter(5), before);
    EXPECT_EQ(synth().deferredUpdates(), 1);

    editor().setParameterAutomated(5, 0.25f);
    EXPECT_FLOAT_EQ(synth().getParameter(5), 0.25f);
    EXPECT_EQ(synth().deferredUpdates(), 1);
    EXPECT_FALSE(synth().isDirty(5)); // told to the editor at once

    editor().setParameter(5, 0.75f);
    EXPECT_FLOAT_EQ(synth().getParameter(5), 0.75f);
    EXPECT_TRUE(synth().isDirty(5)); // told at the next idle tick
    editor().idleTick();
    EXPECT_FALSE(synth().isDirty(5));

    // The host hears nothing of the editor's changes.
    EXPECT_EQ(countCalls(vst2::audioMasterAutomate), 0);
    EXPECT_EQ(countCalls(vst2::audioMasterBeginEdit), 0);
}

TEST_F(PluginObjectTest, IndicatorKeyboardAndEditorSize)
{
    synth().getCurrentMemory().presetInfo.factory = 1;
    EXPECT_EQ(editor().getIndicatorState(316), 1);
    EXPECT_EQ(editor().getIndicatorState(314), 0);
    synth().getCurrentMemory().presetInfo.factory = 0;
    EXPECT_EQ(editor().getIndicatorState(316), 0);

    EXPECT_EQ(editor().sendKeyboardEvent(60, 100, 0, -1, 0x22), 1);
    EXPECT_EQ(editor().sendKeyboardEvent(128, 100, 0, -1, 0), 0);
    EXPECT_EQ(editor().sendKeyboardEvent(60, 100, 16, -1, 0), 0);
    EXPECT_EQ(editor().sendKeyboardEvent(60, 100, -2, -1, 0), 0);
    // The on-screen keyboard's own channel: any.
    EXPECT_EQ(editor().sendKeyboardEvent(62, 100, -1, -1, 0x02), 1);

    clearCalls();
    answers().sizeWindow = 0;
    EXPECT_FALSE(editor().setEditorSize(800, 600));
    answers().sizeWindow = 1;
    EXPECT_TRUE(editor().setEditorSize(640, 480));
    ASSERT_EQ(countCalls(vst2::audioMasterSizeWindow), 2);
    EXPECT_EQ(calls().back().index, 640);
    EXPECT_EQ(calls().back().value, 480);

    vst2::ERect* rect = nullptr;
    ASSERT_TRUE(editor().getRect(&rect));
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_GT(rect->right, 0);
    EXPECT_GT(rect->bottom, 0);
}

TEST(PluginObjectRegistration, SlotsAreReusedAndTheHousekeepingRunsOncePerInterval)
{
    resetHost();
    auto first = std::make_unique<CTavorSorrelVST2>(hostCallback());
    auto second = std::make_unique<CTavorSorrelVST2>(hostCallback());
    EXPECT_EQ(first->slotNumber(), 1);
    EXPECT_EQ(second->slotNumber(), 2);
    first.reset();
    auto third = std::make_unique<CTavorSorrelVST2>(hostCallback());
    EXPECT_EQ(third->slotNumber(), 1);

    // However many instances and editors are idled, the housekeeping runs once per 50 ms (the
    // idle worker, on the same clock, waits meanwhile).
    std::lock_guard<std::recursive_mutex> asHostThread(CTavorSorrelVST2::processLock());
    const uint32_t t = AEffGUIEditor::getTicks() + 1000;
    EXPECT_TRUE(CTavorSorrelVST2::idleAllInstances(t));
    EXPECT_FALSE(CTavorSorrelVST2::idleAllInstances(t + 10));
    EXPECT_FALSE(CTavorSorrelVST2::idleAllInstances(t + 49));
    EXPECT_TRUE(CTavorSorrelVST2::idleAllInstances(t + 50));
}

namespace
{
// A host that restores a state from its answer to the time request, which the plug-in makes
// during every block (on the block's own thread).
struct InBlockRestore
{
    std::atomic<bool> on{false};
    std::vector<unsigned char> state;
    std::atomic<int32_t> answeredOne{0};
};
InBlockRestore inBlock;

vst2::IntPtr inBlockRestoringHost(vst2::AEffect* effect, int opcode, int index, vst2::IntPtr value,
                                  void* ptr, float opt)
{
    if (opcode == vst2::audioMasterGetTime && inBlock.on.load())
    {
        std::vector<unsigned char> copy = inBlock.state;
        if (effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()),
                               copy.data(), 0.0f) == 1)
            inBlock.answeredOne.fetch_add(1);
    }
    return hostCallback()(effect, opcode, index, value, ptr, opt);
}

// The state with the volume of both memories set to a mark.
std::vector<unsigned char> markedState(CTavorSorrel& synth, float mark)
{
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    void* data = nullptr;
    const int32_t size = synth.getChunk(&data, true);
    EXPECT_GE(size, static_cast<int32_t>(StateChunk::kBytes));
    StateChunk::read(data, *a, *b, selector);
    a->values[ParamTable::slot(pid::kVolume)] = mark;
    b->values[ParamTable::slot(pid::kVolume)] = mark;
    std::vector<unsigned char> out(StateChunk::kBytes);
    StateChunk::write(*a, *b, selector, out.data());
    return out;
}
} // namespace

// States restored from inside a block while another host thread restores them too and the
// plug-in's lock is taken (both are handed over to the next call that holds the lock), taken again
// and again meanwhile: every restore the plug-in said it took is taken whole, so each take leaves
// one of the two states, never the one before.
TEST(PluginObjectHandOver, StatesRestoredInsideABlockAndBesideItAreTakenWhole)
{
    resetHost();
    auto plugin = std::make_unique<CTavorSorrelVST2>(inBlockRestoringHost);
    plugin->dispatcher(vst2::effOpen, 0, 0, nullptr, 0.0f);
    plugin->dispatcher(vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    // Held as the plug-in's own calls hold it: the calls under it leave what waits to the next.
    std::optional<CTavorSorrelVST2::LockHold> asHostThread(std::in_place);
    CTavorSorrel& synth = *plugin->synth();
    constexpr float kStart = 0.125f, kBeside = 0.5f, kInBlock = 0.875f;
    std::vector<unsigned char> start = markedState(synth, kStart);
    const std::vector<unsigned char> beside = markedState(synth, kBeside);
    inBlock.state = markedState(synth, kInBlock);
    auto mark = [&] { return synth.getParameter(pid::kVolume); };

    std::atomic<bool> stop{false};
    inBlock.answeredOne.store(0);
    inBlock.on.store(true);
    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            float* outputs[2] = {left.data(), right.data()};
            while (!stop.load()) plugin->processReplacing(nullptr, outputs, 64);
        });
    // The lock is this thread's: the other host thread's restores are handed over too.
    std::atomic<int32_t> besideTaken{0};
    std::thread host(
        [&]
        {
            while (!stop.load())
            {
                std::vector<unsigned char> copy = beside;
                if (plugin->dispatcher(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()),
                                       copy.data(), 0.0f) == 1)
                    besideTaken.fetch_add(1);
            }
        });
    int32_t takes = 0, lost = 0;
    // A second and a half, and on until both kinds of restore were taken (a busy machine).
    stress::Run run(1.5, {{"restores taken inside a block", inBlock.answeredOne, 0},
                          {"restores taken beside the block", besideTaken, 0}});
    while (!run.over())
    {
        // Under the lock: the restore of this thread replaces whatever waits.
        ASSERT_EQ(plugin->dispatcher(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(start.size()),
                                     start.data(), 0.0f),
                  1);
        ASSERT_EQ(mark(), kStart);
        while (!plugin->hasHandedOverRequest()) std::this_thread::yield();
        // The next call under the lock takes what was handed over.
        plugin->dispatcher(vst2::effGetProgram, 0, 0, nullptr, 0.0f);
        ++takes;
        if (mark() != kBeside && mark() != kInBlock) ++lost;
    }
    stop.store(true);
    audio.join();
    host.join();
    inBlock.on.store(false);
    std::printf("states restored inside a block (%d) and beside it (%d): %d taken, %d not whole\n",
                inBlock.answeredOne.load(), besideTaken.load(), takes, lost);
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_GT(inBlock.answeredOne.load(), 0);
    EXPECT_GT(besideTaken.load(), 0);
    EXPECT_EQ(lost, 0);
    asHostThread.reset();
    plugin.reset();
}
