// The musician's changes through both built plug-ins, Quillon.so and Marlow.vst3, loaded as a host
// loads them: a knob turned in the editor, another preset chosen in the browser, a controller
// learned and moved each tell the host that its project changed (Quillon: audioMasterUpdateDisplay
// from its housekeeping; Marlow: IComponentHandler2::setDirty), idling alone tells nothing; then
// the "reopen a project" walk: the project saved and reopened in a new instance brings back the
// same state (sound, preset name, controller map) and a like sound, the controller still moves it,
// and the reopened project is not taken for a changed one.
#include "support/BuiltPluginInstances.h"

#include "params/ParamIds.h"
#include "synth/MidiLearn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace builtplugins;

namespace
{
constexpr ParamId kLevel = 20; // line 1's VCA level
constexpr int32_t kCc = 21;

// How often the host was told of a change, once the idle turns that carry the notices passed.
int32_t toldAfter(Instance& in, const std::function<void()>& change)
{
    const int32_t before = in.told();
    change();
    for (int i = 0; i < 4; ++i)
    {
        in.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(in.housekeepingIntervalMs()));
    }
    return in.told() - before;
}

// A held note's peak, the loudest of three takes: a take's peak varies by a few dB, up to 6
// (chorus, free-running voices, and where the random states the library shares stand after what
// this process played before), its loudest take far less.
float loudestNotePeak(Instance& in)
{
    return std::max({in.notePeak(), in.notePeak(), in.notePeak()});
}

// Loads the first preset of the browser's list that is not the selected one.
bool loadAnotherPreset(CTavorSorrelFonctions& editor)
{
    const int32_t selected = editor.getSelectedPresetIndex(1);
    for (int32_t index = 0; index < 8; ++index)
        if (index != selected && editor.loadPresetAtIndex(index) == 0) return true;
    return false;
}
} // namespace

TEST(HostToldOfChanges, EachChangeOfTheMusiciansAndAReopenedProjectThroughBothPlugins)
{
    for (const Plugin& plugin : bothPlugins())
    {
        SCOPED_TRACE(plugin.name);
        auto in = plugin.open();
        in->tick();
        struct Change
        {
            const char* what;
            std::function<void()> make;
            bool told;
        };
        const Change changes[] = {
            {"the editor idling", [] {}, false},
            {"a knob turned in the editor", [&] { in->editor().setParameterAutomated(7, 0.3f); },
             true},
            {"another preset chosen in the browser's list",
             [&] { EXPECT_TRUE(loadAnotherPreset(in->editor())); }, true},
            {"a controller learned in the MIDI panel",
             [&]
             {
                 in->editor().setMidiLearnTarget(MidiLearn::learnableIndex(kLevel));
                 in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
                 in->move(kCc, 100);
             },
             true},
            {"the learned controller moved", [&] { in->move(kCc, 20); }, true},
        };
        for (const Change& c : changes)
        {
            SCOPED_TRACE(c.what);
            const int32_t told = toldAfter(*in, c.make);
            if (c.told)
                EXPECT_GE(told, 1);
            else
                EXPECT_EQ(told, 0);
        }

        // Reopen the project: the same state in a new instance, not a changed project there.
        const std::vector<uint8_t> saved = in->state();
        const float peak = loudestNotePeak(*in);
        in.reset();
        auto reopened = plugin.open();
        EXPECT_EQ(toldAfter(*reopened, [&] { ASSERT_TRUE(reopened->restore(saved)); }), 0)
            << "the restore told the host of a change";
        EXPECT_EQ(reopened->state(), saved);
        const float apartDb = 20.0f * std::log10(loudestNotePeak(*reopened) / peak);
        std::printf("%s: the reopened project's note peak %+.2f dB from the saved one's\n",
                    plugin.name, apartDb);
        EXPECT_NEAR(apartDb, 0.0f, 6.0f);
        EXPECT_GE(toldAfter(*reopened, [&] { reopened->move(kCc, 90); }), 1)
            << "the kept controller map moves the sound";
        EXPECT_FLOAT_EQ(reopened->played(kLevel), reopened->shown(kLevel));
    }
}

// Quillon: the host starting and stopping processing switches the instrument on and off (General
// On/Off). The host knows what it did, so that tells nothing, however often; what changed
// meanwhile (a learned controller moved, the switch moved in the editor) still does.
TEST(HostToldOfChanges, QuillonStartedAndStoppedTellsOnlyWhatChangedMeanwhile)
{
    QuillonInstance in;
    in.tick();
    auto host = [&](int32_t opcode)
    {
        in.fx.call(opcode);
        in.tick();
    };
    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool told;
    };
    const Change changes[] = {
        {"a controller learned in the MIDI panel",
         [&]
         {
             in.editor().setMidiLearnTarget(MidiLearn::learnableIndex(kLevel));
             in.editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
             in.move(kCc, 100);
         },
         true},
        {"processing stopped and started again, ten times",
         [&]
         {
             for (int i = 0; i < 10; ++i)
             {
                 host(vst2::effStopProcess);
                 host(vst2::effStartProcess);
             }
         },
         false},
        {"processing stopped", [&] { host(vst2::effStopProcess); }, false},
        {"processing started", [&] { host(vst2::effStartProcess); }, false},
        {"the learned controller moved as processing started and stopped",
         [&]
         {
             host(vst2::effStopProcess);
             host(vst2::effStartProcess);
             in.move(kCc, 30);
             host(vst2::effStopProcess);
             host(vst2::effStartProcess);
         },
         true},
        {"the instrument switched off in the editor",
         [&] { in.editor().setParameterAutomated(pid::kGeneralOn, 0.0f); }, true},
        {"and on again", [&] { in.editor().setParameterAutomated(pid::kGeneralOn, 1.0f); }, true},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        const int32_t told = toldAfter(in, c.make);
        if (c.told)
            EXPECT_GE(told, 1);
        else
            EXPECT_EQ(told, 0);
    }
}
