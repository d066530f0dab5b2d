// The musician's "perform" walk through both built plug-ins, Quillon.so and Marlow.vst3, loaded
// as a host loads them: learn a controller for a parameter in the MIDI panel, move it and hear the
// level follow, give one controller three parameters, reopen the project in a new instance and
// move it again, then the panel's refusals, REMOVE, REMOVE ALL, EXPORT and IMPORT, and a project
// saved before the map was kept. The editor functions are the ones the editor window calls; the
// controller reaches each plug-in as its host delivers it: MIDI for Quillon, the host's MIDI
// learn and MIDI mapping for Marlow. A Quillon project reopened with Marlow in its place keeps its
// sound, preset name and map.
#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "support/TempFolder.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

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

namespace
{
// The three lines' VCA levels: one controller moves the instrument's level.
constexpr ParamId kLevels[] = {20, 48, 75};
constexpr int32_t kCc = 20;

// One instance of a built plug-in, as the walk uses it.
struct Instance
{
    virtual ~Instance() = default;
    virtual CTavorSorrelFonctions& editor() = 0;
    // The editor window's idle tick.
    virtual void tick() = 0;
    // A controller moved on the MIDI keyboard, as the host hands it on.
    virtual void move(int32_t cc, int32_t value) = 0;
    // The value that plays (as the plug-in's state holds it), and the one the editor shows.
    float played(ParamId id)
    {
        const std::vector<uint8_t> s = state();
        if (s.size() < StateChunk::kBytes || !StateChunk::isValid(s.data(), StateChunk::kBytes))
            return -1.0f;
        auto a = std::make_unique<PresetMemory>();
        auto b = std::make_unique<PresetMemory>();
        float selector = 0.0f;
        StateChunk::read(s.data(), *a, *b, selector);
        return ParamTable::storedValue(selector < 0.5f ? *a : *b, id);
    }
    float shown(ParamId id)
    {
        tick();
        return editor().getParameter(id);
    }
    // The peak of a held note.
    virtual float notePeak() = 0;
    virtual std::vector<uint8_t> state() = 0;
    virtual bool restore(const std::vector<uint8_t>& state) = 0;
};

// Quillon.so through the VST 2 host; the editor functions are its editor object's.
struct QuillonInstance : Instance
{
    QuillonInstance() { vst2test::resetHost(); }
    CTavorSorrelFonctions& editor() override
    {
        auto* plugin =
            static_cast<CTavorSorrelVST2*>(static_cast<AudioEffect*>(fx.effect()->object));
        return *plugin->vst2Editor();
    }
    // The host's editor idle (which keeps the plug-in's own idle thread quiet), then the tick the
    // open editor window gives the plug-in.
    void tick() override
    {
        fx.call(vst2::effEditIdle);
        editor().idleTick();
    }
    void move(int32_t cc, int32_t value) override
    {
        fx.sendMidi(0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
        fx.render(64);
    }
    float notePeak() override { return fx.notePeak(); }
    std::vector<uint8_t> state() override { return fx.chunk(); }
    bool restore(const std::vector<uint8_t>& s) override
    {
        std::vector<uint8_t> copy = s;
        const bool taken =
            fx.call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()) == 1;
        fx.render(24000); // the restored sound fades in
        return taken;
    }

    vst2test::LoadedEffect fx;
};

// Marlow.vst3: processor and controller connected as a host connects them, with the editor view.
struct MarlowInstance : Instance
{
    MarlowInstance() { view = Steinberg::owned(pair.controller->createView("editor")); }
    CTavorSorrelFonctions& editor() override
    {
        return *static_cast<TavorSorrelEditorView*>(view.get());
    }
    void tick() override { editor().idleTick(); }
    void move(int32_t cc, int32_t value) override
    {
        using namespace Steinberg::Vst;
        // As a host with live MIDI input: its learn call, then its mapping of the controller.
        Steinberg::FUnknownPtr<IMidiLearn> learn(pair.controller);
        Steinberg::FUnknownPtr<IMidiMapping> mapping(pair.controller);
        if (learn) learn->onLiveMIDIControllerInput(0, 0, static_cast<CtrlNumber>(cc));
        ParamID id = 0;
        if (!mapping || mapping->getMidiControllerAssignment(0, 0, static_cast<CtrlNumber>(cc),
                                                             id) != Steinberg::kResultTrue)
            return;
        vst3test::ParamChanges changes;
        changes.add(id, 0, value / 127.0);
        pair.process(64, nullptr, &changes);
    }
    float notePeak() override { return pair.notePeak(); }
    std::vector<uint8_t> state() override { return pair.state(); }
    bool restore(const std::vector<uint8_t>& s) override
    {
        auto stream = Steinberg::owned(new Steinberg::MemoryStream());
        stream->write(const_cast<uint8_t*>(s.data()), static_cast<Steinberg::int32>(s.size()),
                      nullptr);
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool processor = pair.component->setState(stream) == Steinberg::kResultOk;
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const bool controller = pair.controller->setComponentState(stream) == Steinberg::kResultOk;
        pair.renderPeak(24000, 480);
        return processor && controller;
    }

    vst3test::PluginPair pair;
    Steinberg::IPtr<Steinberg::IPlugView> view;
};

struct Plugin
{
    const char* name;
    std::function<std::unique_ptr<Instance>()> open;
};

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
    const Plugin plugins[] = {
        {"Quillon", [] { return std::make_unique<QuillonInstance>(); }},
        {"Marlow", [] { return std::make_unique<MarlowInstance>(); }},
    };
    for (const Plugin& plugin : plugins)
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
