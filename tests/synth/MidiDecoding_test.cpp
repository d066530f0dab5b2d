// Tests of MIDI decoding, the sustain pedal's two behaviours, the pseudo-controllers and the
// MIDI-learn table and bindings.
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

struct Rig
{
    RecordingGui gui;
    RecordingController controller;
    std::unique_ptr<TestSynth> synth = std::make_unique<TestSynth>(true);
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);

    // Past the first block, which puts the start-up sound in place (its stored pedal states
    // with it).
    Rig()
    {
        synth->initialize(nullptr, &controller);
        render();
    }
    void midi(int32_t s, int32_t d1, int32_t d2, int32_t delta = 0)
    {
        const uint8_t bytes[3] = {static_cast<uint8_t>(s), static_cast<uint8_t>(d1),
                                  static_cast<uint8_t>(d2)};
        synth->decodeMidi(bytes, delta);
    }
    void render()
    {
        float* out[2] = {left.data(), right.data()};
        synth->processBlock(nullptr, out, 64);
    }
    const MidiQueueEvent& lastQueued() const
    {
        const MidiEventQueue& q = synth->midiEventQueue();
        return q.at(q.count() - 1);
    }
    float slot(int32_t s) { return synth->getCurrentMemory().values[s]; }
};
} // namespace

TEST(MidiDecoding, QueuedMessages)
{
    struct Case
    {
        int32_t s, d1, d2, delta;
        int32_t queued; // 0: nothing queued
        MidiQueueEvent event;
    };
    const Case cases[] = {
        {0x90, 60, 100, 7, 1, {7, 60, 100, 0, -1}},
        {0x93, 60, 0, 9, 1, {9, 60, 0, 3, -1}}, // velocity 0: a note-off
        {0x85, 61, 64, 2, 1, {2, 61, 0, 5, -1}},
        {0xB0, 64, 63, 4, 1, {4, -1, 0, 0, 0}},
        {0xB0, 64, 64, 4, 1, {4, -1, 0, 0, 1}},
        {0xB2, 126, 0, 11, 1, {11, -1, 0, 2, -1}}, // all notes off at its offset
        {0xB0, 124, 0, 0, 1, {0, -1, 0, 0, -1}},
        {0xB0, 127, 0, 0, 1, {0, -1, 0, 0, -1}},
        {0xB0, 123, 0, 0, 0, {}},                       // CC 123 does nothing
        {0x90, 0xBC, 0xFF, -5, 1, {0, 60, 127, 0, -1}}, // data bytes are seven bits
        {0xB0, 0xC0, 0xFF, 0, 1, {0, -1, 0, 0, 1}},     // 0xC0 is CC 64 at 127
        {0xF8, 60, 100, 0, 0, {}},
        {0xF0, 60, 100, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.midi(c.s, c.d1, c.d2, c.delta);
        ASSERT_EQ(rig.synth->midiEventQueue().count(), c.queued) << std::hex << c.s << " " << c.d1;
        if (c.queued == 0) continue;
        const MidiQueueEvent& e = rig.lastQueued();
        EXPECT_EQ(e.delta, c.event.delta);
        EXPECT_EQ(e.key, c.event.key);
        EXPECT_EQ(e.velocity, c.event.velocity);
        EXPECT_EQ(e.channel, c.event.channel);
        EXPECT_EQ(e.pedal, c.event.pedal) << std::hex << c.s << " " << c.d1;
    }
}

TEST(MidiDecoding, ImmediateMessages)
{
    Rig rig;
    struct Bend
    {
        int32_t lsb, msb;
        float value;
    };
    const Bend bends[] = {{0x00, 0x40, 0.5f},
                          {0x7F, 0x7F, 16383.0f / 16384.0f},
                          {0x00, 0x00, 0.0f},
                          {0xFF, 0xFF, 16383.0f / 16384.0f}};
    rig.synth->getCurrentMemory().modified = 0;
    for (const Bend& b : bends)
    {
        rig.midi(0xE0, b.lsb, b.msb);
        EXPECT_FLOAT_EQ(rig.synth->getParameter(123), b.value);
    }
    rig.midi(0xB0, 1, 0xFF);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(124), 1.0f);
    rig.midi(0xB0, 1, 64);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(124), 64.0f / 127.0f);
    // Bend and wheel neither mark the preset modified nor reach the queue.
    EXPECT_EQ(rig.synth->getCurrentMemory().modified, 0);
    EXPECT_EQ(rig.synth->midiEventQueue().count(), 0);

    // A program change with bank select: the idle tick loads it.
    rig.midi(0xB0, 0, 5);
    rig.midi(0xB0, 32, 0x87);
    rig.midi(0xC4, 0xFF, 0);
    EXPECT_EQ(rig.synth->bankSelectMsb(), 5);
    EXPECT_EQ(rig.synth->bankSelectLsb(), 7);
    EXPECT_EQ(rig.synth->midiProgram(), 127);
    EXPECT_EQ(rig.synth->programChangePending(), 1);
    rig.synth->idleProcessor();
    EXPECT_EQ(rig.synth->programChangePending(), 0);
}

TEST(MidiDecoding, NoteEventsReachTheEngine)
{
    Rig rig;
    CMoteurSynthese& e = *rig.synth->engine();
    rig.midi(0x90, 60, 100);
    rig.render();
    rig.render();
    EXPECT_EQ(e.isKeyHeld(60), 1);
    rig.midi(0x90, 60, 0);
    rig.render();
    rig.render();
    EXPECT_EQ(e.isKeyHeld(60), 0);
    rig.midi(0x90, 61, 100);
    rig.midi(0x90, 62, 100);
    rig.render();
    rig.render();
    rig.midi(0xB0, 126, 0);
    rig.render();
    rig.render();
    EXPECT_EQ(e.isKeyHeld(61) + e.isKeyHeld(62), 0);
}

TEST(MidiDecoding, PedalHoldsOrSustainsWithItsPolarity)
{
    struct Case
    {
        bool sustainOn;
        bool inverted;
        int32_t value;
        float hold; // expected hold slot; -1 when the sustain behaviour leaves it alone
    };
    const Case cases[] = {{false, false, 64, 1.0f},
                          {false, false, 63, 0.0f},
                          {false, true, 64, 0.0f},
                          {false, true, 0, 1.0f},
                          {true, false, 127, -1.0f}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.synth->getCurrentMemory().values[PresetMemory::kSustainOnSlot] =
            c.sustainOn ? 1.0f : 0.0f;
        rig.synth->getCurrentMemory().values[PresetMemory::kHoldPedalSlot] = -1.0f;
        rig.synth->setParameter(306, c.inverted ? 1.0f : 0.0f);
        rig.midi(0xB0, 64, c.value);
        rig.render();
        EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), c.hold)
            << c.sustainOn << c.inverted << " " << c.value;
    }
}

TEST(MidiDecoding, PseudoControllersPlayOnTheAudioThreadsNextBlock)
{
    Rig rig;
    rig.synth->getCurrentMemory().values[PresetMemory::kSustainOnSlot] = 0.0f;
    rig.synth->getCurrentMemory().values[PresetMemory::kHoldPedalSlot] = 0.0f;
    rig.synth->sendPseudoController(212, 1.0f);
    EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), 0.0f);
    rig.render();
    EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), 1.0f);
    rig.synth->sendPseudoController(212, 0.2f);
    rig.synth->sendPseudoController(213, 0.5f);
    rig.synth->sendPseudoController(214, 1.0f);
    rig.synth->sendPseudoController(215, 1.0f);
    rig.render();
    EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), 0.0f);
    EXPECT_EQ(rig.synth->midiEventQueue().count(), 0);
}

TEST(MidiDecoding, EventListsAreCheckedBeforeUse)
{
    Rig rig;
    EXPECT_EQ(rig.synth->processEvents(nullptr), 1);
    VstMidiEvent on{};
    on.type = VstMidiEvent::kMidiType;
    on.deltaFrames = 3;
    on.midiData[0] = static_cast<char>(0x90);
    on.midiData[1] = 64;
    on.midiData[2] = 90;
    VstMidiEvent other = on;
    other.type = 6;
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = &on;
    list.events[1] = &other;
    EXPECT_EQ(rig.synth->processEvents(&list), 1);
    EXPECT_EQ(rig.synth->midiEventQueue().count(), 1);
    list.events[1] = nullptr;
    rig.synth->processEvents(&list);
    list.numEvents = -4;
    rig.synth->processEvents(&list);
    rig.synth->processMidiEvent(nullptr);
    rig.synth->decodeMidi(nullptr, 0);
    EXPECT_EQ(rig.synth->midiEventQueue().count(), 2);
}

TEST(MidiLearn, TheLearnableTable)
{
    std::set<ParamId> ids;
    for (int32_t i = 0; i < MidiLearn::kLearnableCount; ++i)
    {
        const ParamId id = MidiLearn::learnableId(i);
        ids.insert(id);
        EXPECT_EQ(MidiLearn::learnableIndex(id), i);
    }
    EXPECT_EQ(ids.size(), 166u);
    EXPECT_EQ(MidiLearn::learnableIndex(27), 163);
    EXPECT_EQ(MidiLearn::learnableIndex(163), -1);
    EXPECT_EQ(MidiLearn::learnableId(165), 82);
    EXPECT_EQ(MidiLearn::learnableId(166), -1);
    EXPECT_EQ(MidiLearn::learnableId(-1), -1);
    EXPECT_EQ(MidiLearn::learnableIndex(-1), -1);
    EXPECT_EQ(MidiLearn::learnableIndex(502), -1);
}

// A controller moves up to 16 parameters in the order they were bound; a parameter has one
// controller; nothing else is bound.
TEST(MidiLearn, BindingsAndTheirGuards)
{
    using R = MidiLearn::BindResult;
    MidiLearn learn;
    auto row = [&learn](int32_t cc)
    {
        int32_t indices[MidiLearn::kRowEntries];
        return std::vector<int32_t>(indices, indices + learn.row(cc, indices));
    };
    EXPECT_EQ(learn.bind(27, 10), R::Bound);
    EXPECT_EQ(row(10), std::vector<int32_t>{163});
    EXPECT_EQ(learn.controllerOf(163), 10);
    // Rebinding the parameter moves it off its old controller.
    EXPECT_EQ(learn.bind(27, 12), R::Bound);
    EXPECT_TRUE(row(10).empty());
    // Further parameters join the controller's row behind the first.
    EXPECT_EQ(learn.bind(0, 12), R::Bound);
    EXPECT_EQ(learn.bind(0, 12), R::Bound); // already there: no second entry
    EXPECT_EQ(row(12), (std::vector<int32_t>{163, 0}));
    EXPECT_EQ(learn.controllerOf(163), 12);
    // Refused, and nothing changes: ids that cannot be learned, controllers outside 0..127, the
    // controllers the decoder uses itself.
    const std::vector<std::tuple<ParamId, int32_t, R>> refused = {
        {-1, 5, R::NotLearnable},     {163, 5, R::NotLearnable}, {502, 5, R::NotLearnable},
        {503, 5, R::NotLearnable},    {0, 128, R::NoController}, {0, -1, R::NoController},
        {0, 100000, R::NoController}, {0, 0, R::Reserved},       {0, 1, R::Reserved},
        {0, 11, R::Reserved},         {0, 32, R::Reserved},      {0, 64, R::Reserved},
        {0, 123, R::Reserved},        {0, 127, R::Reserved},
    };
    for (const auto& [id, cc, result] : refused)
        EXPECT_EQ(learn.bind(id, cc), result) << id << " " << cc;
    EXPECT_EQ(learn.controllerOf(0), 12);
    EXPECT_EQ(learn.boundCount(), 2);
    EXPECT_TRUE(row(128).empty());
    EXPECT_EQ(learn.controllerOf(166), -1);
    for (int32_t cc : {2, 4, 122}) EXPECT_FALSE(learn.isReserved(cc)) << cc;

    TestSynth synth(false);
    synth.initialize(nullptr, nullptr);
    synth.setMidiLearnTarget(0);
    EXPECT_EQ(synth.midiLearnTarget(), 0);
    synth.setMidiLearnTarget(163);
    EXPECT_EQ(synth.midiLearnTarget(), 27);
    synth.setMidiLearnTarget(166);
    EXPECT_EQ(synth.midiLearnTarget(), -1);
    synth.setMidiLearnTarget(5);
    synth.setMidiLearnTarget(-7);
    EXPECT_EQ(synth.midiLearnTarget(), -1);
    EXPECT_EQ(synth.selectMidiLearnParameter(82), 165);
    EXPECT_EQ(synth.midiLearnTarget(), 82);
    EXPECT_EQ(synth.selectMidiLearnParameter(400), -1);
    EXPECT_EQ(synth.midiLearnTarget(), -1);
    EXPECT_TRUE(synth.bindMidiController(82, 7));
    EXPECT_FALSE(synth.bindMidiController(400, 7));
    EXPECT_EQ(synth.midiLearn().controllerOf(165), 7);

    // The assignment panel's texts follow the parameter being assigned: its controller number
    // (388) and its name (390); without a target, or a target without a controller, "None".
    const auto text = [&synth](ParamId id)
    {
        char buffer[64] = "?";
        synth.getCurrentValueText(id, buffer, sizeof buffer);
        return std::string(buffer);
    };
    EXPECT_EQ(text(388), "None");
    EXPECT_EQ(text(390), "");
    synth.selectMidiLearnParameter(82);
    EXPECT_EQ(text(388), "7");
    EXPECT_EQ(text(390), ParamTable::name(82));
    synth.selectMidiLearnParameter(0);
    EXPECT_EQ(text(388), "None");
}

// Where the host maps controllers to parameters: every controller 0..129 is learned (channel
// aftertouch and pitch bend too), none is reserved, and a controller moves one parameter, the
// last one bound to it.
TEST(MidiLearn, AHostMappedMapTakesEveryControllerForOneParameter)
{
    using R = MidiLearn::BindResult;
    MidiLearn learn(MidiLearn::Kind::HostMapped);
    EXPECT_EQ(learn.controllerCount(), 130);
    for (int32_t cc = 0; cc < 130; ++cc)
    {
        EXPECT_FALSE(learn.isReserved(cc)) << cc;
        ASSERT_EQ(learn.bind(MidiLearn::learnableId(cc), cc), R::Bound) << cc;
    }
    EXPECT_EQ(learn.boundCount(), 130);
    for (int32_t cc : {130, -1, 100000}) EXPECT_EQ(learn.bind(0, cc), R::NoController) << cc;
    // Another parameter onto controller 1 replaces the one it moved.
    EXPECT_EQ(learn.bind(MidiLearn::learnableId(150), 1), R::Bound);
    int32_t indices[MidiLearn::kRowEntries];
    ASSERT_EQ(learn.row(1, indices), 1);
    EXPECT_EQ(indices[0], 150);
    EXPECT_EQ(learn.controllerOf(1), -1);
    EXPECT_EQ(learn.boundCount(), 130);
    // A map of the other kind is no copy of this one.
    MidiLearn decoded;
    EXPECT_FALSE(decoded.copyFrom(learn));
    EXPECT_EQ(decoded.boundCount(), 0);
    learn.setKind(MidiLearn::Kind::DecodedMidi);
    EXPECT_EQ(learn.boundCount(), 0);
    EXPECT_EQ(learn.bind(0, 128), R::NoController);
}

// The pedal ids reach the engine as MIDI when they are applied like any other parameter.
TEST(MidiDecoding, AppliedPedalIdsPlayAsPseudoControllers)
{
    Rig rig;
    rig.synth->getCurrentMemory().values[PresetMemory::kSustainOnSlot] = 0.0f;
    rig.synth->getCurrentMemory().values[PresetMemory::kHoldPedalSlot] = 0.0f;
    rig.synth->setParameter(212, 1.0f);
    rig.render();
    EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), 1.0f);
    rig.synth->setParameter(212, 0.0f);
    rig.render();
    EXPECT_EQ(rig.slot(PresetMemory::kHoldPedalSlot), 0.0f);
}
