// The controller map on the synth object with its engine, driven as the editor and the MIDI input
// drive it: learning on the audio thread and binding at the GUI tick, a bound controller moving
// its parameters without allocating, the MIDI panel's actions, the map in the saved state, and
// its export and import.
#include "params/HostParamMapping.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include "support/AllocationCounter.h"
#include "support/LearnedChangeTable.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr ParamId kCutoff = 7;
constexpr ParamId kOther = 40;
constexpr uint8_t kCc = 20;

struct MapRig
{
    explicit MapRig(bool withGui = true)
    {
        synth = std::make_unique<TestSynth>(true);
        synth->initialize(withGui ? &gui : nullptr, withGui ? nullptr : &controller);
        synth->idleProcessor();
    }
    // An edit of the editor's (its actions run, it shows at once).
    void edit(ParamId id, float value)
    {
        synth->setDeferredUpdates(0);
        synth->setParameter(id, value);
        synth->setDeferredUpdates(1);
    }
    void target(ParamId id) { synth->setMidiLearnTarget(MidiLearn::learnableIndex(id)); }
    void cc(int32_t number, int32_t value)
    {
        const uint8_t bytes[3] = {0xB0, static_cast<uint8_t>(number), static_cast<uint8_t>(value)};
        synth->decodeMidi(bytes, 0);
    }
    int32_t controllerOf(ParamId id) const
    {
        return synth->midiLearn().controllerOf(MidiLearn::learnableIndex(id));
    }
    std::string text(ParamId id)
    {
        char buffer[256] = "?";
        synth->getCurrentValueText(id, buffer, sizeof buffer);
        return buffer;
    }
    float shown(ParamId id) const
    {
        float value = -1.0f;
        for (const auto& [tag, v] : gui.shows)
            if (tag == id) value = v;
        return value;
    }

    RecordingGui gui;
    RecordingController controller;
    std::unique_ptr<TestSynth> synth;
};
} // namespace

TEST(ControllerMap, ALearnedControllerMovesItsParameterFromTheAudioThread)
{
    MapRig rig;
    rig.target(kCutoff);
    rig.edit(pid::kLearnSwitch, 1.0f);
    const float before = rig.synth->getParameter(kCutoff);

    // Heard on the audio thread, bound at the next GUI tick; learning ends there.
    rig.cc(20, 100);
    EXPECT_EQ(rig.controllerOf(kCutoff), -1);
    EXPECT_EQ(rig.synth->getParameter(kCutoff), before);
    rig.gui.clear();
    rig.synth->idleGui();
    EXPECT_EQ(rig.controllerOf(kCutoff), 20);
    EXPECT_EQ(rig.synth->midiLearnArmed(), 0);
    EXPECT_EQ(rig.shown(pid::kLearnSwitch), 0.0f);
    EXPECT_EQ(rig.text(pid::kLearnController), "20");

    // Moved, on the audio thread's road: stored, applied, no allocation; the editor follows.
    for (int32_t value : {0, 127, 33})
    {
        AllocationCounter count;
        rig.cc(20, value);
        EXPECT_EQ(count.allocations(), 0) << value;
        EXPECT_FLOAT_EQ(rig.synth->getParameter(kCutoff),
                        HostParamMapping::fromHost(kCutoff, value / 127.0f))
            << value;
    }
    rig.gui.clear();
    rig.synth->idleGui();
    EXPECT_FLOAT_EQ(rig.shown(kCutoff), rig.synth->getParameter(kCutoff));

    // Any channel; an unbound controller moves nothing.
    const uint8_t onChannel5[3] = {0xB4, 20, 64};
    rig.synth->decodeMidi(onChannel5, 0);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(kCutoff),
                    HostParamMapping::fromHost(kCutoff, 64 / 127.0f));
    rig.cc(21, 0);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(kCutoff),
                    HostParamMapping::fromHost(kCutoff, 64 / 127.0f));
}

// Every learnable parameter, moved by its controller, ends where the editor's change to the same
// value puts it: the same memory (a mix balance moves the line mixer's point, as the editor's
// does) and the same engine (a held note's next block comes out the same).
TEST(ControllerMap, ALearnedControllerLeavesWhatTheEditorsChangeLeaves)
{
    // Both built from the same random states, so that they play alike.
    restartSharedRandomStates();
    TestSynth editor(true);
    restartSharedRandomStates();
    TestSynth learned(true);
    TestSynth* sides[2] = {&editor, &learned};
    for (TestSynth* s : sides)
    {
        s->initialize(nullptr, nullptr);
        s->setSampleRate(48000.0f);
        s->idleProcessor();
        const uint8_t note[3] = {0x90, 60, 100};
        s->decodeMidi(note, 0);
    }
    ParamId bound = -1;
    auto setUp = [&](ParamId id)
    {
        if (bound >= 0) learned.unbindMidiController(bound);
        ASSERT_TRUE(learned.bindMidiController(id, kCc)) << id;
        bound = id;
    };
    auto step = [&](ParamId id, int32_t data)
    {
        for (TestSynth* s : sides) s->getCurrentMemory().modified = 0;
        // Each side's change draws from the same random states (a drift takes new offsets).
        restartSharedRandomStates();
        editor.setDeferredUpdates(0);
        editor.setParameter(id, learnedtable::editorValue(id, data));
        editor.setDeferredUpdates(1);
        const uint8_t bytes[3] = {0xB0, kCc, static_cast<uint8_t>(data)};
        restartSharedRandomStates();
        learned.decodeMidi(bytes, 0);
    };
    auto memories = [&] {
        return std::pair{&editor.getCurrentMemory(), &learned.getCurrentMemory()};
    };
    auto render = [&](int32_t side, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign(128, 0.0f);
        right.assign(128, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        sides[side]->processBlock(nullptr, outputs, 128);
    };
    const std::vector<std::string> failures = learnedtable::run(setUp, step, memories, render);
    EXPECT_TRUE(failures.empty()) << failures.size() << " steps differ, first: " << failures[0];
}

TEST(ControllerMap, TheDecodersOwnControllersAreRefusedWhileLearnWaits)
{
    MapRig rig;
    rig.target(kCutoff);
    rig.edit(pid::kLearnSwitch, 1.0f);
    for (const auto& [number, meaning] :
         std::vector<std::pair<int32_t, std::string>>{{64, "sustain pedal"},
                                                      {1, "modulation wheel"},
                                                      {0, "bank select"},
                                                      {11, "expression"},
                                                      {123, "channel mode"}})
    {
        rig.cc(number, 100);
        rig.synth->idleGui();
        EXPECT_EQ(rig.controllerOf(kCutoff), -1) << number;
        EXPECT_NE(rig.text(pid::kLearnNotice).find(meaning), std::string::npos)
            << rig.text(pid::kLearnNotice);
        EXPECT_EQ(rig.synth->midiLearnArmed(), 1) << number;
    }
    rig.cc(2, 100); // breath: free for learning
    rig.synth->idleGui();
    EXPECT_EQ(rig.controllerOf(kCutoff), 2);
}

TEST(ControllerMap, PanelActionsChangeTheMapOnlyOnTheEditorsSide)
{
    MapRig rig;
    rig.target(kCutoff);
    struct Step
    {
        const char* what;
        ParamId id;
        float value;
        int32_t cutoffCc, otherCc;
        const char* notice; // part of the notice, or "" for none
    };
    const Step steps[] = {
        {"typed 30", pid::kLearnController, 30.0f, 30, -1, ""},
        {"typed the sustain pedal", pid::kLearnController, 64.0f, 30, -1, "sustain pedal"},
        {"typed beyond 127", pid::kLearnController, 128.0f, 30, -1, "0 to 127"},
        {"typed None", pid::kLearnController, -1.0f, -1, -1, ""},
        {"typed 31", pid::kLearnController, 31.0f, 31, -1, ""},
        {"REMOVE released", pid::kLearnRemove, 0.0f, 31, -1, ""},
        {"REMOVE pressed", pid::kLearnRemove, 1.0f, -1, -1, ""},
        {"typed 31 again", pid::kLearnController, 31.0f, 31, -1, ""},
    };
    for (const Step& s : steps)
    {
        rig.gui.clear();
        rig.edit(s.id, s.value);
        rig.synth->idleGui();
        EXPECT_EQ(rig.controllerOf(kCutoff), s.cutoffCc) << s.what;
        if (s.notice[0] != '\0')
        {
            EXPECT_NE(rig.text(pid::kLearnNotice).find(s.notice), std::string::npos) << s.what;
        }
        // The field always shows the controller the parameter has, a refused number or not.
        if (s.id == pid::kLearnController)
        {
            EXPECT_EQ(rig.shown(pid::kLearnController), 0.0f) << s.what;
        }
    }
    // A controller bound after a refusal ends the refusal: the panel is told to read its notice
    // again, which is empty, so that its line shows what the controller moves.
    rig.edit(pid::kLearnController, 127.0f);
    EXPECT_NE(rig.text(pid::kLearnNotice), "");
    rig.gui.clear();
    rig.edit(pid::kLearnController, 31.0f);
    EXPECT_EQ(rig.text(pid::kLearnNotice), "");
    EXPECT_EQ(rig.shown(pid::kLearnNotice), 1.0f);
    rig.target(kOther);
    rig.edit(pid::kLearnController, 31.0f);
    EXPECT_EQ(rig.text(pid::kLearnBoundList), std::string("CC 31 moves: ") +
                                                  ParamTable::name(kCutoff) + ", " +
                                                  ParamTable::name(kOther));
    rig.edit(pid::kLearnRemoveAll, 1.0f);
    EXPECT_EQ(rig.synth->midiLearn().boundCount(), 0);
    EXPECT_EQ(rig.text(pid::kLearnBoundList), "");

    // The processor half of a VST 3 plug-in (no GUI side) takes the map whole, never from these.
    MapRig processor(false);
    processor.target(kCutoff);
    processor.edit(pid::kLearnController, 30.0f);
    EXPECT_EQ(processor.controllerOf(kCutoff), -1);
}

// Where the host maps controllers (the VST 3 processor's synth object): the host delivers a
// learned controller as its parameter's value, taken on the audio thread's road and kept for the
// other half; a value the parameter holds already (a host sending back what it read) changes
// nothing and marks nothing modified; the global tuning keeps whole semitones; a parameter no
// controller moves is left to the host's ordinary road.
TEST(ControllerMap, AHostMappedControllerArrivesAsItsParametersValue)
{
    TestSynth synth(true);
    synth.setControllerMapKind(MidiLearn::Kind::HostMapped);
    RecordingController controller;
    synth.initialize(nullptr, &controller);
    synth.idleProcessor();
    ASSERT_TRUE(synth.bindMidiController(kCutoff, 1));
    ASSERT_TRUE(synth.bindMidiController(pid::kGlobalTune, MidiLearn::kPitchBend));
    ParamId id = -1;
    float value = -1.0f;
    EXPECT_FALSE(synth.takeMovedParameter(id, value));

    struct Case
    {
        ParamId id;
        float hostValue;
        float stored;
    };
    // Each a change of what the parameter held before.
    const Case cases[] = {{kCutoff, 0.25f, HostParamMapping::fromHost(kCutoff, 0.25f)},
                          {pid::kGlobalTune, 0.54f, 13.0f / 24.0f},
                          {pid::kGlobalTune, 0.52f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hostValue);
        AllocationCounter count;
        EXPECT_TRUE(synth.applyMappedParameter(c.id, c.hostValue));
        EXPECT_EQ(count.allocations(), 0);
        EXPECT_FLOAT_EQ(synth.getParameter(c.id), c.stored);
        EXPECT_EQ(synth.isPresetModified(), 1);
        ASSERT_TRUE(synth.takeMovedParameter(id, value));
        EXPECT_EQ(id, c.id);
        EXPECT_FLOAT_EQ(value, c.hostValue);
        EXPECT_FALSE(synth.takeMovedParameter(id, value));
        // Sent back as the value it holds: nothing changes, nothing is marked.
        synth.getCurrentMemory().modified = 0;
        EXPECT_TRUE(synth.applyMappedParameter(c.id, HostParamMapping::toHost(c.id, c.stored)));
        EXPECT_EQ(synth.isPresetModified(), 0);
        EXPECT_FALSE(synth.takeMovedParameter(id, value));
    }
    EXPECT_FALSE(synth.applyMappedParameter(kOther, 0.5f));
    EXPECT_FALSE(synth.applyMappedParameter(pid::kModWheel, 0.5f));
    EXPECT_FALSE(synth.takeMovedParameter(id, value));
}

TEST(ControllerMap, TheSavedStateKeepsTheMapAndPresetsLeaveIt)
{
    MapRig rig;
    ASSERT_TRUE(rig.synth->bindMidiController(kCutoff, 20));
    ASSERT_TRUE(rig.synth->bindMidiController(kOther, 20));
    rig.synth->setParameter(kOther, 0.7f);
    void* data = nullptr;
    const int32_t size = rig.synth->getChunk(&data, false);
    ASSERT_GT(size, static_cast<int32_t>(StateChunk::kBytes));
    const std::vector<unsigned char> state(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);
    void* programData = nullptr;
    EXPECT_EQ(rig.synth->getChunk(&programData, true), static_cast<int32_t>(StateChunk::kBytes));

    auto restored = [&state](size_t bytes, bool isPreset, const MapRig& into)
    { return into.synth->setChunk(state.data(), static_cast<int32_t>(bytes), isPreset); };
    MapRig other;
    ASSERT_TRUE(other.synth->bindMidiController(kCutoff, 90));
    EXPECT_EQ(restored(state.size(), false, other), 1);
    EXPECT_TRUE(other.synth->midiLearn().sameAs(rig.synth->midiLearn()));

    // A preset, by the manager or as a program chunk, never touches the map.
    ASSERT_EQ(other.synth->loadPreset(TestPresetLibrary::kEntries[0].number), 0);
    EXPECT_EQ(other.controllerOf(kOther), 20);
    MapRig program;
    ASSERT_TRUE(program.synth->bindMidiController(kCutoff, 90));
    EXPECT_EQ(restored(state.size(), true, program), 1);
    EXPECT_EQ(program.controllerOf(kCutoff), 90);

    // A state saved before the map was kept empties it; a damaged record is refused alone.
    MapRig old;
    ASSERT_TRUE(old.synth->bindMidiController(kCutoff, 90));
    EXPECT_EQ(restored(StateChunk::kBytes, false, old), 1);
    EXPECT_EQ(old.synth->midiLearn().boundCount(), 0);
    MapRig damaged;
    ASSERT_TRUE(damaged.synth->bindMidiController(kCutoff, 90));
    damaged.synth->setParameter(kOther, 0.0f);
    EXPECT_EQ(restored(state.size() - 1, false, damaged), 1);
    EXPECT_EQ(damaged.controllerOf(kCutoff), 90);
    EXPECT_EQ(damaged.synth->getParameter(kOther), rig.synth->getParameter(kOther));
}

TEST(ControllerMap, ExportThenImportGivesTheSameMapAndBadFilesChangeNothing)
{
    TempFolder folder;
    const std::string path = folder.path() + "/map.sorrel";
    MapRig rig;
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(rig.synth->bindMidiController(MidiLearn::learnableId(i * 7), 20 + i % 2));
    ASSERT_TRUE(rig.synth->exportMidiMap(path.c_str()));
    EXPECT_NE(rig.text(pid::kLearnNotice).find("Exported 5 assignments to map.sorrel"),
              std::string::npos);

    MapRig other;
    ASSERT_TRUE(other.synth->importMidiMap(path.c_str()));
    EXPECT_TRUE(other.synth->midiLearn().sameAs(rig.synth->midiLearn()));
    EXPECT_NE(other.text(pid::kLearnNotice).find("Imported 5 assignments"), std::string::npos);

    std::string text;
    ASSERT_TRUE(platform::readFile(path, text));
    struct Case
    {
        const char* what;
        std::string content;
        bool taken;
        const char* notice;
    };
    const Case cases[] = {
        {"a damaged third line", text.substr(0, text.find('\n', text.find('\n') + 1) + 1) + "20 \n",
         false, "line 3"},
        {"a preset file", "!NOM_PRESET#Pad#\n", false, "no controller map"},
        {"an unknown name", text + "22 Knob Of Tomorrow\n", true, "Skipped 1 line"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(platform::writeFileAtomically(path, c.content));
        MapRig into;
        ASSERT_TRUE(into.synth->bindMidiController(kCutoff, 90));
        EXPECT_EQ(into.synth->importMidiMap(path.c_str()), c.taken) << c.what;
        EXPECT_NE(into.text(pid::kLearnNotice).find(c.notice), std::string::npos)
            << c.what << ": " << into.text(pid::kLearnNotice);
        EXPECT_EQ(into.synth->midiLearn().sameAs(rig.synth->midiLearn()), c.taken) << c.what;
    }
    MapRig missing;
    EXPECT_FALSE(missing.synth->importMidiMap((folder.path() + "/none.sorrel").c_str()));
    EXPECT_FALSE(missing.synth->exportMidiMap((folder.path() + "/no/such/folder/x").c_str()));
}
