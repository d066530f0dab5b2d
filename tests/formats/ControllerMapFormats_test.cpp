// The musician's "perform" walk through both built plug-ins, Quillon.so and Marlow.vst3, loaded
// as a host loads them: learn a controller for a parameter in the MIDI panel, move it and hear the
// level follow, give one controller three parameters, reopen the project in a new instance and
// move it again, then the panel's refusals, REMOVE, REMOVE ALL, EXPORT and IMPORT, and a project
// saved before the map was kept. The editor functions are the ones the editor window calls; the
// controller reaches each plug-in as its host delivers it: MIDI for Quillon, the host's MIDI
// learn and MIDI mapping for Marlow. A Quillon project reopened with Marlow in its place keeps its
// sound, preset name and map.
#include "formats/vst3/MarlowIds.h"

#include "support/BuiltPluginInstances.h"
#include "support/TempFolder.h"

#include "params/HostParamMapping.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include "pluginterfaces/vst/ivstmidilearn.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace builtplugins;

namespace
{
// The three lines' VCA levels: one controller moves the instrument's level.
constexpr ParamId kLevels[] = {20, 48, 75};
constexpr int32_t kCc = 20;

float expected(ParamId id, int32_t value)
{
    return HostParamMapping::fromHost(id, static_cast<float>(value) / 127.0f);
}

std::string text(Instance& in, ParamId id)
{
    const char* t = in.editor().getParameterDisplay(id);
    return t != nullptr ? t : "";
}

void target(Instance& in, ParamId id)
{
    in.editor().setMidiLearnTarget(MidiLearn::learnableIndex(id));
}

// Every level at the controller's value, where it plays and where it is shown.
void expectLevelsFollow(Instance& in, int32_t value, const std::vector<ParamId>& ids,
                        const std::string& where)
{
    in.move(kCc, value);
    for (ParamId id : ids)
    {
        EXPECT_FLOAT_EQ(in.played(id), expected(id, value)) << where << " id " << id;
        EXPECT_FLOAT_EQ(in.shown(id), expected(id, value)) << where << " id " << id;
    }
}
} // namespace

TEST(ControllerMapFormats, PerformWalkThroughBothPlugins)
{
    for (const Plugin& plugin : bothPlugins())
    {
        SCOPED_TRACE(plugin.name);
        TempFolder folder;
        std::unique_ptr<Instance> in = plugin.open();

        // Learn: choose the parameter, arm LEARN, move the controller.
        target(*in, kLevels[0]);
        in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
        in->move(kCc, 100);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnController), "20");
        EXPECT_EQ(in->editor().getParameter(pid::kLearnSwitch), 0.0f); // learning ended
        expectLevelsFollow(*in, 0, {kLevels[0]}, "learned");

        // The CC NUMBER field puts the other two lines' levels on the same controller.
        for (ParamId id : {kLevels[1], kLevels[2]})
        {
            target(*in, id);
            in->editor().setParameterAutomated(pid::kLearnController, static_cast<float>(kCc));
        }
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnBoundList),
                  std::string("CC 20 moves: VCA Level1, VCA Level2, VCA Level3"));
        expectLevelsFollow(*in, 127, {kLevels[0], kLevels[1], kLevels[2]}, "three levels");
        const float loud = in->notePeak();
        expectLevelsFollow(*in, 0, {kLevels[0], kLevels[1], kLevels[2]}, "turned down");
        const float quiet = in->notePeak();
        EXPECT_GT(loud, 0.01f);
        EXPECT_GT(20.0f * std::log10(loud / std::max(quiet, 1e-9f)), 6.0f)
            << "loud " << loud << " quiet " << quiet;

        // Reopened in a new instance from the saved state, the controller still moves them.
        const std::vector<uint8_t> saved = in->state();
        {
            std::unique_ptr<Instance> reopened = plugin.open();
            ASSERT_TRUE(reopened->restore(saved));
            expectLevelsFollow(*reopened, 127, {kLevels[0], kLevels[1], kLevels[2]}, "reopened");
            expectLevelsFollow(*reopened, 40, {kLevels[0], kLevels[1], kLevels[2]}, "reopened");
        }

        // Refused: a controller the instrument plays itself, a number beyond 127.
        target(*in, kLevels[2]);
        in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
        in->move(64, 127);
        in->tick();
        EXPECT_NE(text(*in, pid::kLearnNotice).find("sustain pedal"), std::string::npos)
            << text(*in, pid::kLearnNotice);
        in->editor().setParameterAutomated(pid::kLearnSwitch, 0.0f);
        in->editor().setParameterAutomated(pid::kLearnController, 300.0f);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnController), "20");

        // REMOVE takes the chosen parameter off; the others still follow.
        in->editor().setParameterAutomated(pid::kLearnRemove, 1.0f);
        in->editor().setParameterAutomated(pid::kLearnRemove, 0.0f);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnController), "None");
        expectLevelsFollow(*in, 127, {kLevels[0], kLevels[1]}, "after REMOVE");
        EXPECT_FLOAT_EQ(in->played(kLevels[2]), expected(kLevels[2], 0));

        // EXPORT, REMOVE ALL (nothing moves), IMPORT (all moves again); a damaged file is refused.
        const std::string path = folder.path() + "/map.sorrel";
        EXPECT_EQ(in->editor().exportMidiMap(path.c_str()), 1);
        in->editor().setParameterAutomated(pid::kLearnRemoveAll, 1.0f);
        in->editor().setParameterAutomated(pid::kLearnRemoveAll, 0.0f);
        in->tick();
        in->move(kCc, 0);
        EXPECT_FLOAT_EQ(in->played(kLevels[0]), expected(kLevels[0], 127));
        EXPECT_EQ(in->editor().importMidiMap(path.c_str()), 1);
        in->tick();
        expectLevelsFollow(*in, 5, {kLevels[0], kLevels[1]}, "imported");
        std::string file;
        ASSERT_TRUE(platform::readFile(path, file));
        ASSERT_TRUE(platform::writeFileAtomically(path, file + "twenty VCA Level3\n"));
        EXPECT_EQ(in->editor().importMidiMap(path.c_str()), 0);
        in->tick();
        EXPECT_NE(text(*in, pid::kLearnNotice).find("line 4"), std::string::npos)
            << text(*in, pid::kLearnNotice);
        expectLevelsFollow(*in, 60, {kLevels[0], kLevels[1]}, "after a refused file");

        // A project saved before the map was kept opens with no assignment.
        {
            std::unique_ptr<Instance> old = plugin.open();
            std::vector<uint8_t> oldState = in->state();
            oldState.resize(StateChunk::kBytes);
            ASSERT_TRUE(old->restore(oldState));
            const float level = old->played(kLevels[0]);
            old->move(kCc, 0);
            EXPECT_FLOAT_EQ(old->played(kLevels[0]), level);
            target(*old, kLevels[0]);
            EXPECT_EQ(text(*old, pid::kLearnController), "None");
        }
    }
}

// A project saved with Quillon and reopened where the host has put Marlow in Quillon's place
// (Marlow names Quillon's id as the plug-in it replaces): the host hands Marlow the VST 2 state in
// the wrapper the VST 3 SDK writes. The same sound, the same preset name, the same controller map.
TEST(ControllerMapFormats, AQuillonProjectReopensInMarlow)
{
    QuillonInstance quillon;
    const auto quillonName = [&]
    {
        char name[64] = {};
        quillon.fx.call(vst2::effGetProgramName, 0, 0, name);
        return std::string(name);
    };
    // Another preset than the start-up one, by bank select and program change.
    const std::string startName = quillonName();
    quillon.fx.sendMidi(0xB0, 0, 0);
    quillon.fx.sendMidi(0xB0, 32, 0);
    quillon.fx.sendMidi(0xC0, 1, 0);
    for (int i = 0; i < 150 && quillonName() == startName; ++i)
    {
        quillon.fx.render(480);
        quillon.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string presetName = quillonName();
    ASSERT_NE(presetName, startName) << "the program change was never taken";
    target(quillon, kLevels[0]);
    quillon.editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
    quillon.move(kCc, 100);
    quillon.tick();
    ASSERT_EQ(text(quillon, pid::kLearnController), "20");
    const std::vector<uint8_t> saved = quillon.state();

    // In the wrapper, and as the bare bank some hosts hand over.
    const std::vector<uint8_t> wrapped = vst3test::wrapVst2Chunk(saved, marlow::kVst2UniqueId);
    const std::vector<uint8_t> bare(wrapped.begin() + 16, wrapped.end());
    for (const auto* handed : {&wrapped, &bare})
    {
        SCOPED_TRACE(handed == &wrapped ? "wrapped" : "bare bank");
        MarlowInstance marlow;
        ASSERT_TRUE(marlow.restore(*handed));
        EXPECT_EQ(marlow.state(), saved);
        Steinberg::Vst::String128 shown{};
        ASSERT_EQ(marlow.pair.controller->getParamStringByValue(
                      marlow::kProgramParam,
                      marlow.pair.controller->getParamNormalized(marlow::kProgramParam), shown),
                  Steinberg::kResultOk);
        std::string name;
        for (int i = 0; shown[i] != 0; ++i) name += static_cast<char>(shown[i]);
        EXPECT_EQ(name, presetName);
        expectLevelsFollow(marlow, 40, {kLevels[0]}, "in Marlow");
    }
}
