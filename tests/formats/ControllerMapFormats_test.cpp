// The musician's "perform" walk through both built plug-ins, Quillon.so and Marlow.vst3, loaded
// as a host loads them: learn a controller for a parameter in the MIDI panel, move it and hear the
// level follow, put the three lines' levels on controllers (one controller for all three in
// Quillon, which decodes MIDI itself; one each in Marlow, whose host maps a controller to one
// parameter), reopen the project in a new instance and move them again, then the panel's refusals
// and REMOVE; in Marlow learning onto the controllers that have a default (modulation wheel,
// sustain pedal, pitch bend), which replaces the default; EXPORT, REMOVE ALL and IMPORT of a map
// that holds every one of these (the output level and the global tuning among them, whose long
// names end in a blank), and a project saved before the map was kept. The editor functions are
// the ones the editor window calls; the controller reaches each plug-in as its host delivers it:
// MIDI for Quillon, the host's MIDI learn and MIDI mapping for Marlow. A controller learned onto a
// mix balance is heard to move the mix. A Quillon project reopened with Marlow in its place keeps
// its sound, preset name and map.
#include "formats/vst3/MarlowIds.h"

#include "support/BuiltPluginInstances.h"
#include "support/LearnedChangeTable.h"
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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace builtplugins;

namespace
{
// The three lines' VCA levels: together they move the instrument's level.
constexpr ParamId kLevels[] = {20, 48, 75};
constexpr int32_t kCc = 20;

// Which controller moves each parameter of the walk.
using Bindings = std::map<ParamId, int32_t>;

float expected(ParamId id, int32_t value)
{
    return learnedtable::editorValue(id, value);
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

// Every parameter at its controller's value, where it plays and where it is shown.
void expectFollow(Instance& in, int32_t value, const Bindings& bound,
                  const std::vector<ParamId>& ids, const std::string& where)
{
    std::set<int32_t> controllers;
    for (ParamId id : ids) controllers.insert(bound.at(id));
    for (int32_t cc : controllers) in.move(cc, value);
    for (ParamId id : ids)
    {
        EXPECT_FLOAT_EQ(in.played(id), expected(id, value)) << where << " id " << id;
        EXPECT_FLOAT_EQ(in.shown(id), expected(id, value)) << where << " id " << id;
    }
}

void expectLevelsFollow(Instance& in, int32_t value, const std::vector<ParamId>& ids,
                        const std::string& where)
{
    expectFollow(in, value, Bindings{{kLevels[0], kCc}}, ids, where);
}
} // namespace

TEST(ControllerMapFormats, PerformWalkThroughBothPlugins)
{
    const std::vector<ParamId> levels(std::begin(kLevels), std::end(kLevels));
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

        // The CC NUMBER field puts the other two lines' levels on controllers: the same one in
        // Quillon, the next ones in Marlow.
        Bindings bound;
        for (size_t k = 0; k < 3; ++k)
        {
            const int32_t cc = plugin.hostMapped ? kCc + static_cast<int32_t>(k) : kCc;
            bound[kLevels[k]] = cc;
            if (k == 0) continue;
            target(*in, kLevels[k]);
            in->editor().setParameterAutomated(pid::kLearnController, static_cast<float>(cc));
        }
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnBoundList),
                  plugin.hostMapped
                      ? std::string("CC 22 moves: VCA Level3")
                      : std::string("CC 20 moves: VCA Level1, VCA Level2, VCA Level3"));
        expectFollow(*in, 127, bound, levels, "three levels");
        const float loud = in->notePeak();
        expectFollow(*in, 0, bound, levels, "turned down");
        const float quiet = in->notePeak();
        EXPECT_GT(loud, 0.01f);
        EXPECT_GT(20.0f * std::log10(loud / std::max(quiet, 1e-9f)), 6.0f)
            << "loud " << loud << " quiet " << quiet;

        // Reopened in a new instance from the saved state, the controllers still move them.
        const std::vector<uint8_t> saved = in->state();
        {
            std::unique_ptr<Instance> reopened = plugin.open();
            ASSERT_TRUE(reopened->restore(saved));
            expectFollow(*reopened, 127, bound, levels, "reopened");
            expectFollow(*reopened, 40, bound, levels, "reopened");
        }

        // Refused: in Quillon a controller the instrument plays itself; a number beyond the
        // plug-in's controllers.
        target(*in, kLevels[2]);
        if (!plugin.hostMapped)
        {
            in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
            in->move(64, 127);
            in->tick();
            EXPECT_NE(text(*in, pid::kLearnNotice).find("sustain pedal"), std::string::npos)
                << text(*in, pid::kLearnNotice);
            in->editor().setParameterAutomated(pid::kLearnSwitch, 0.0f);
        }
        in->editor().setParameterAutomated(pid::kLearnController,
                                           plugin.hostMapped ? 130.0f : 128.0f);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnController), plugin.hostMapped ? "22" : "20");
        EXPECT_NE(text(*in, pid::kLearnNotice).find(plugin.hostMapped ? "0 to 129" : "0 to 127"),
                  std::string::npos)
            << text(*in, pid::kLearnNotice);

        // REMOVE takes the chosen parameter off; the others still follow.
        in->editor().setParameterAutomated(pid::kLearnRemove, 1.0f);
        in->editor().setParameterAutomated(pid::kLearnRemove, 0.0f);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnController), "None");
        expectFollow(*in, 127, bound, {kLevels[0], kLevels[1]}, "after REMOVE");
        EXPECT_FLOAT_EQ(in->played(kLevels[2]), expected(kLevels[2], 0));
        bound.erase(kLevels[2]);

        // The output level and the global tuning, whose long names end in a blank, join the map:
        // in Marlow learned onto the pitch bend and the modulation wheel, and a filter frequency
        // onto the sustain pedal, each replacing the controller's default; in Quillon onto free
        // controllers.
        struct Learned
        {
            ParamId id;
            int32_t cc;
            ParamId byDefault; // what the controller moved before, in Marlow
        };
        const std::vector<Learned> learned =
            plugin.hostMapped
                ? std::vector<Learned>{{pid::kVolume, MidiLearn::kPitchBend, pid::kPitchBend},
                                       {pid::kGlobalTune, 1, pid::kModWheel},
                                       {5, 64, pid::kSustain}}
                : std::vector<Learned>{{pid::kVolume, 30, -1}, {pid::kGlobalTune, 31, -1}};
        for (const Learned& l : learned)
        {
            SCOPED_TRACE(l.cc);
            target(*in, l.id);
            // The host's live input for the controllers it hears, the field for the pitch bend.
            if (l.cc < 128)
            {
                in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
                in->move(l.cc, 64);
            }
            else
            {
                in->editor().setParameterAutomated(pid::kLearnController, static_cast<float>(l.cc));
            }
            in->tick();
            EXPECT_EQ(text(*in, pid::kLearnController), std::to_string(l.cc));
            bound[l.id] = l.cc;
        }
        if (plugin.hostMapped)
        {
            // The defaults are gone: the controllers move what was learned, and the wheel, the
            // bend and the pedal stay where they were.
            const float wheel = in->played(pid::kModWheel);
            const float bend = in->played(pid::kPitchBend);
            Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> mapping(
                static_cast<MarlowInstance&>(*in).pair.controller);
            for (const Learned& l : learned)
            {
                Steinberg::Vst::ParamID id = 0;
                ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, l.cc, id),
                          Steinberg::kResultTrue);
                EXPECT_EQ(id, static_cast<Steinberg::Vst::ParamID>(l.id)) << l.cc;
                EXPECT_NE(id, static_cast<Steinberg::Vst::ParamID>(l.byDefault)) << l.cc;
            }
            expectFollow(*in, 127, bound, {pid::kVolume, pid::kGlobalTune, 5},
                         "learned onto defaults");
            expectFollow(*in, 90, bound, {pid::kVolume, pid::kGlobalTune, 5},
                         "learned onto defaults");
            EXPECT_FLOAT_EQ(in->played(pid::kModWheel), wheel);
            EXPECT_FLOAT_EQ(in->played(pid::kPitchBend), bend);
            // The pedal, held down, holds no key.
            EXPECT_EQ(in->playing([](const PresetMemory& m)
                                  { return m.values[PresetMemory::kHoldPedalSlot]; }),
                      0.0f);
        }
        else
        {
            expectFollow(*in, 90, bound, {pid::kVolume, pid::kGlobalTune}, "volume and tune");
        }

        // EXPORT, REMOVE ALL (nothing moves), IMPORT (all moves again); a damaged file is refused.
        std::vector<ParamId> all;
        for (const auto& [id, cc] : bound) all.push_back(id);
        const std::string path = folder.path() + "/map.sorrel";
        EXPECT_EQ(in->editor().exportMidiMap(path.c_str()), 1);
        in->editor().setParameterAutomated(pid::kLearnRemoveAll, 1.0f);
        in->editor().setParameterAutomated(pid::kLearnRemoveAll, 0.0f);
        in->tick();
        in->move(kCc, 0);
        EXPECT_FLOAT_EQ(in->played(kLevels[0]), expected(kLevels[0], 127));
        EXPECT_EQ(in->editor().importMidiMap(path.c_str()), 1);
        in->tick();
        EXPECT_EQ(text(*in, pid::kLearnNotice),
                  "Imported " + std::to_string(all.size()) + " assignments from map.sorrel.");
        expectFollow(*in, 5, bound, all, "imported");
        expectFollow(*in, 100, bound, all, "imported");
        std::string file;
        ASSERT_TRUE(platform::readFile(path, file));
        ASSERT_TRUE(platform::writeFileAtomically(path, file + "twenty VCA Level3\n"));
        EXPECT_EQ(in->editor().importMidiMap(path.c_str()), 0);
        in->tick();
        const std::string badLine = "line " + std::to_string(all.size() + 2);
        EXPECT_NE(text(*in, pid::kLearnNotice).find(badLine), std::string::npos)
            << text(*in, pid::kLearnNotice);
        expectFollow(*in, 60, bound, all, "after a refused file");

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

// The "perform" walk on the line mixer, through both plug-ins: MIX 1-2 learned onto a controller
// moves the mix as the editor's knob does. Each end puts the mixer's point where the editor's
// change to the same value puts it, and it is heard: with the three lines on and lines 2 and 3
// turned down, the two ends play line 1 more than 6 dB apart (a note's peak varies by under 2 dB
// from one note to the next).
TEST(ControllerMapFormats, PerformWalkALearnedControllerMovesTheMixHeard)
{
    for (const Plugin& plugin : bothPlugins())
    {
        SCOPED_TRACE(plugin.name);
        TempFolder folder;
        std::unique_ptr<Instance> in = plugin.open();
        std::unique_ptr<Instance> byEditor = plugin.open();
        // The three lines on, lines 2 and 3 turned down.
        for (Instance* i : {in.get(), byEditor.get()})
        {
            for (ParamId line : {pid::kLineOn1, pid::kLineOn2, pid::kLineOn3})
                i->editor().setParameterAutomated(line, 1.0f);
            for (ParamId level : {kLevels[1], kLevels[2]})
                i->editor().setParameterAutomated(level, 0.0f);
        }
        const float startX = in->played(pid::kMixerPointX);
        target(*in, pid::kMixer12);
        in->editor().setParameterAutomated(pid::kLearnSwitch, 1.0f);
        in->move(kCc, 64);
        in->tick();
        ASSERT_EQ(text(*in, pid::kLearnController), "20");

        float peaks[2] = {};
        for (const int32_t value : {0, 127})
        {
            SCOPED_TRACE(value);
            in->move(kCc, value);
            byEditor->editor().setParameterAutomated(pid::kMixer12, expected(pid::kMixer12, value));
            EXPECT_FLOAT_EQ(in->played(pid::kMixer12), expected(pid::kMixer12, value));
            for (ParamId point : {pid::kMixerPointX, pid::kMixerPointY})
                EXPECT_FLOAT_EQ(in->played(point), byEditor->played(point)) << point;
            // The point has moved from where it was (with MIX 1-2 at either end).
            EXPECT_NE(in->played(pid::kMixerPointX), startX);
            peaks[value == 0 ? 0 : 1] = in->notePeak();
        }
        const float loud = std::max(peaks[0], peaks[1]);
        const float quiet = std::min(peaks[0], peaks[1]);
        EXPECT_GT(loud, 0.01f);
        EXPECT_GT(20.0f * std::log10(loud / std::max(quiet, 1e-9f)), 6.0f)
            << "MIX 1-2 at 0: " << peaks[0] << ", at 127: " << peaks[1];
    }
}

// A project saved with Quillon and reopened where the host has put Marlow in Quillon's place
// (Marlow names Quillon's id as the plug-in it replaces): the host hands Marlow the VST 2 state in
// the wrapper the VST 3 SDK writes. The same sound, the same preset name, the same controller map.
TEST(ControllerMapFormats, AQuillonProjectReopensInMarlow)
{
    QuillonInstance quillon;
    // Another preset than the start-up one, by bank select and program change.
    const std::string startName = quillon.fx.programName();
    quillon.fx.sendMidi(0xB0, 0, 0);
    quillon.fx.sendMidi(0xB0, 32, 0);
    quillon.fx.sendMidi(0xC0, 1, 0);
    for (int i = 0; i < 150 && quillon.fx.programName() == startName; ++i)
    {
        quillon.fx.render(480);
        quillon.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string presetName = quillon.fx.programName();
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
