// Tests of the parameter store and of the values read back: one case table for the stores, then
// the stores with side effects on other parts and the reads that are computed.
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

#include "support/AllocationCounter.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class ParameterStore : public testing::Test
{
protected:
    void SetUp() override
    {
        synth = std::make_unique<TestSynth>(false);
        synth->initialize(&gui, nullptr);
        gui.clear();
    }
    const PresetMemory& current() { return synth->getCurrentMemory(); }

    RecordingGui gui;
    std::unique_ptr<TestSynth> synth;
};

enum class Read
{
    Parameter, // getParameter of the id
    Slot,      // a word of the current memory
    Option,    // the ParamRecord's option field
};

struct StoreCase
{
    const char* name;
    std::vector<std::pair<ParamId, float>> stores;
    Read read;
    int32_t where; // id, slot or option id
    float expected;
    int32_t modifiers = 0; // mouse-state flags held during the stores
};
} // namespace

TEST_F(ParameterStore, StoresEveryKindOfIdWhereItLives)
{
    const float pageSlot = static_cast<float>(ParamTable::slot(271));
    const StoreCase cases[] = {
        {"plain id", {{5, 0.3f}}, Read::Slot, ParamTable::slot(5), 0.3f},
        {"pitch bend", {{123, 0.8f}}, Read::Slot, 303, 0.8f},
        {"effects bypass", {{276, 1.0f}}, Read::Slot, 4585, 1.0f},
        {"general on/off", {{163, 0.0f}}, Read::Slot, 0, 0.0f},
        {"last id", {{502, 0.4f}}, Read::Slot, 297, 0.4f},
        {"tuning snaps up", {{108, 0.54f}}, Read::Parameter, 108, 13.0f / 24.0f},
        {"tuning snaps down", {{108, 0.52f}}, Read::Parameter, 108, 0.5f},
        {"tuning below centre", {{108, 0.46f}}, Read::Parameter, 108, 11.0f / 24.0f},
        {"tuning kept with Shift", {{108, 0.54f}}, Read::Parameter, 108, 0.54f, 0x02 | 0x10},
        {"tuning kept with right button", {{108, 0.54f}}, Read::Parameter, 108, 0.54f, 0x08},
        {"octave transpose raw", {{211, 1.0f}}, Read::Slot, 4583, 1.0f},
        {"octave transpose held in range", {{211, 7.0f}}, Read::Slot, 4583, 2.0f},
        {"octave up stops at 2", {{211, 2.0f}, {328, 1.0f}}, Read::Slot, 4583, 2.0f},
        {"octave down stops at -2", {{211, -2.0f}, {329, 1.0f}}, Read::Slot, 4583, -2.0f},
        {"octave up", {{211, 0.0f}, {328, 1.0f}}, Read::Slot, 4583, 1.0f},
        {"sustain input in the record", {{212, 0.7f}}, Read::Option, 212, 0.7f},
        {"sustain input not read back", {{212, 0.7f}}, Read::Parameter, 212, 0.0f},
        {"preset step button state", {{216, 1.0f}}, Read::Parameter, 216, 1.0f},
        {"trajectory switch stays off", {{261, 1.0f}}, Read::Slot, ParamTable::slot(261), 0.0f},
        {"polyphony held to 16 voices", {{274, 20.0f}}, Read::Parameter, 274, 15.0f},
        {"display page keeps the middle tab", {{271, 0.5f}}, Read::Parameter, 271, 0.5f},
        {"polyphony below 1 voice", {{274, -3.0f}}, Read::Parameter, 274, 0.0f},
        {"route not stored without engine", {{277, 2.0f}}, Read::Parameter, 277, 4.0f},
        {"fine tuning clamped up", {{282, 80.0f}}, Read::Slot, 4584, 50.0f},
        {"fine tuning clamped down", {{282, -80.0f}}, Read::Slot, 4584, -50.0f},
        {"fine tuning", {{282, 12.5f}}, Read::Slot, 4584, 12.5f},
        {"memory B by 289", {{289, 1.0f}}, Read::Parameter, 289, 1.0f},
        {"memory A by 379", {{289, 1.0f}, {379, 1.0f}}, Read::Parameter, 289, 0.0f},
        {"memory B by 380", {{380, 0.7f}}, Read::Parameter, 289, 1.0f},
        {"GUI size held to 5", {{291, 9.0f}}, Read::Option, 291, 5.0f},
        {"option stored unchanged", {{299, 0.0f}}, Read::Parameter, 299, 0.0f},
        {"option 303 has no field", {{303, 1.0f}}, Read::Parameter, 303, 0.0f},
        {"info page 2", {{320, 1.0f}}, Read::Parameter, 320, 1.0f},
        {"info page 1", {{320, 1.0f}, {319, 1.0f}}, Read::Parameter, 319, 1.0f},
        {"learn disarmed below 0.4", {{389, 0.39f}}, Read::Parameter, 389, 0.0f},
        {"learn armed at 0.4", {{389, 0.4f}}, Read::Parameter, 389, 1.0f},
        {"display page from 491", {{491, 0.3f}}, Read::Slot, static_cast<int32_t>(pageSlot), 5.0f},
        {"display page 491 at 1", {{491, 1.0f}}, Read::Slot, static_cast<int32_t>(pageSlot), 0.0f},
        {"display page 491 at 0", {{491, 0.0f}}, Read::Slot, static_cast<int32_t>(pageSlot), 7.0f},
        {"fixed page 493", {{493, 1.0f}}, Read::Slot, static_cast<int32_t>(pageSlot), 7.0f},
        {"fixed page 500", {{500, 1.0f}}, Read::Slot, static_cast<int32_t>(pageSlot), 1.0f},
        {"496 stores nothing",
         {{493, 1.0f}, {496, 1.0f}},
         Read::Slot,
         static_cast<int32_t>(pageSlot),
         7.0f},
        {"mixer point x", {{409, 0.2f}}, Read::Slot, 403, 0.2f},
        {"id past the table", {{5, 0.3f}, {600, 0.9f}}, Read::Slot, ParamTable::slot(5), 0.3f},
        {"negative id", {{5, 0.3f}, {-5, 0.9f}}, Read::Slot, ParamTable::slot(5), 0.3f},
        {"NaN refused", {{5, 0.3f}, {5, std::nanf("")}}, Read::Slot, ParamTable::slot(5), 0.3f},
        {"infinite index held", {{269, INFINITY}}, Read::Parameter, 269, 4.0f},
    };
    for (const StoreCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        synth->setMouseState(c.modifiers, -1);
        for (const auto& [id, value] : c.stores) synth->storeParameter(id, value);
        switch (c.read)
        {
        case Read::Parameter:
            EXPECT_FLOAT_EQ(synth->getParameter(c.where), c.expected);
            break;
        case Read::Slot:
            EXPECT_FLOAT_EQ(current().values[c.where], c.expected);
            break;
        case Read::Option:
            EXPECT_FLOAT_EQ(synth->record()->optionValue(c.where), c.expected);
            break;
        }
    }
}

TEST_F(ParameterStore, FieldsOfTheObjectFollowTheirIds)
{
    synth->storeParameter(211, -1.0f);
    EXPECT_EQ(synth->keyboardTranspose(), -12);
    synth->storeParameter(328, 1.0f);
    EXPECT_EQ(synth->keyboardTranspose(), 0);
    synth->storeParameter(292, 0.0f);
    EXPECT_EQ(synth->downsizeAtLaunch(), 1);
    synth->storeParameter(292, 1.0f);
    EXPECT_EQ(synth->downsizeAtLaunch(), 0);
    synth->storeParameter(294, 0.5f);
    EXPECT_EQ(synth->expressionAsAftertouch(), 1);
    synth->storeParameter(294, 0.49f);
    EXPECT_EQ(synth->expressionAsAftertouch(), 0);
}

TEST_F(ParameterStore, PresetStepButtonsRequestOneStepPerPress)
{
    // 215 (PresetUP) asks for the preset before, 216 (PresetDO) for the next one.
    synth->setDeferredUpdates(0);
    synth->storeParameter(215, 1.0f);
    synth->storeParameter(215, 1.0f);
    EXPECT_EQ(synth->previousPresetRequest(), 1);
    EXPECT_EQ(synth->nextPresetRequest(), 0);
    synth->storeParameter(216, 1.0f);
    EXPECT_EQ(synth->nextPresetRequest(), 1);

    // A host change (deferred updates on) moves the latch but requests nothing.
    SetUp();
    synth->storeParameter(216, 1.0f);
    synth->setDeferredUpdates(0);
    synth->storeParameter(216, 1.0f); // still latched
    EXPECT_EQ(synth->nextPresetRequest(), 0);
    synth->storeParameter(216, 0.0f);
    synth->storeParameter(216, 1.0f);
    EXPECT_EQ(synth->nextPresetRequest(), 1);
    EXPECT_EQ(synth->previousPresetRequest(), 0);
}

TEST_F(ParameterStore, EditingALineDeselectsItsBuiltInVoice)
{
    PresetMemory& m = synth->getCurrentMemory();
    for (int32_t s : {49, 59, 129, 209}) m.values[s] = 1.0f;
    synth->storeParameter(25, 0.5f); // FEET1 is no part of the line's sound range
    EXPECT_EQ(m.values[49], 1.0f);
    EXPECT_FALSE(synth->isDirty(418));
    synth->storeParameter(5, 0.5f);
    for (int32_t s = 49; s <= 59; ++s) EXPECT_EQ(m.values[s], 0.0f) << s;
    for (ParamId id = 418; id <= 428; ++id) EXPECT_TRUE(synth->isDirty(id)) << id;
    EXPECT_FALSE(synth->isDirty(429));
    EXPECT_EQ(m.values[129], 1.0f);
    synth->storeParameter(172, 1.0f); // line 3 waveform switch
    EXPECT_EQ(m.values[209], 0.0f);
    EXPECT_EQ(m.values[129], 1.0f);
    EXPECT_EQ(synth->guiPending(), 1);
}

TEST_F(ParameterStore, StoresThatTalkToTheEditorOrTheCatalogue)
{
    // Step rows go to the processor side; nothing is stored.
    PresetMemory& m = synth->getCurrentMemory();
    m.values[338] = 0.625f;
    synth->storeParameter(233, 1.0f);
    ASSERT_NE(gui.last("sendArpStepValues"), nullptr);
    EXPECT_EQ(gui.last("sendArpStepValues")->i0, 233);
    EXPECT_EQ(gui.last("sendArpStepValues")->f0, 0.625f);

    // The chord text comes from the editor for editor changes only, bounded by the field.
    gui.chordText = std::string(300, 'c');
    synth->storeParameter(266, 1.0f);
    EXPECT_STREQ(m.chordText, ParamTable::kFactoryChordText);
    synth->setDeferredUpdates(0);
    synth->storeParameter(266, 1.0f);
    EXPECT_EQ(std::strlen(m.chordText), 159u);

    // A tag chosen from a column's list becomes the current tag string; an index beyond the
    // list changes nothing. The library's distinct banks: "Bank A", "Bank B", "Factory", "User".
    CClassePreset& catalogue = *synth->presetManager();
    synth->storeParameter(355, 1.0f);
    EXPECT_STREQ(catalogue.getCurrentTagText(CClassePreset::kBank), "Bank B");
    synth->storeParameter(355, 1.0e30f);
    EXPECT_STREQ(catalogue.getCurrentTagText(CClassePreset::kBank), "Bank B");
    EXPECT_EQ(synth->getParameter(355), 2.0f); // the current preset's bank, "Factory"

    // Learn arming reaches the controller side's binding only with a target.
    synth->storeParameter(389, 1.0f);
    EXPECT_EQ(gui.count("armMidiLearn"), 0);
    synth->setMouseState(0x20 | 0x40 | 0x02, 130);
    synth->storeParameter(389, 1.0f);
    ASSERT_NE(gui.last("armMidiLearn"), nullptr);
    EXPECT_EQ(gui.last("armMidiLearn")->i0, 1);
    EXPECT_EQ(gui.last("armMidiLearn")->i1, 130);
}

TEST(ParameterStoreRoutes, ALoopIsRefusedAndTheOtherSideHearsFromTheIdleHandler)
{
    RecordingController controller;
    TestSynth synth(true);
    synth.initialize(nullptr, &controller);   // the processor's object
    ASSERT_EQ(synth.getParameter(279), 3.0f); // the phaser is fed by the delay
    synth.storeParameter(278, 2.0f);          // delay fed by the phaser: a loop
    EXPECT_EQ(synth.getParameter(278), 1.0f);
    synth.storeParameter(279, 1.0f); // phaser from the main output
    synth.storeParameter(278, 2.0f);
    EXPECT_EQ(synth.getParameter(278), 2.0f);
    synth.storeParameter(279, 3.0f); // phaser fed by the delay: a loop
    EXPECT_EQ(synth.getParameter(279), 1.0f);
    // Nothing is sent from the store (the audio thread may run it).
    EXPECT_TRUE(controller.calls.empty());
    synth.sendPendingNotices();
    ASSERT_EQ(controller.calls.size(), 2u);
    EXPECT_EQ(controller.calls[0].op, "sendEffectRoutes");
    EXPECT_EQ(controller.routes[2], 2); // delay
    EXPECT_EQ(controller.routes[1], 1); // phaser
    EXPECT_EQ(controller.routes[0], 4); // reverb
    synth.sendPendingNotices();
    EXPECT_EQ(controller.calls.size(), 2u);

    // The processor receives tuning values already snapped.
    synth.storeParameter(108, 0.54f);
    EXPECT_EQ(synth.getParameter(108), 0.54f);
}

TEST_F(ParameterStore, ComputedReads)
{
    PresetMemory& m = synth->getCurrentMemory();
    auto setStored = [&](ParamId id, float v) { m.values[ParamTable::slot(id)] = v; };
    // The mix of lines 1 and 2 follows the line switches; line 2 off wins.
    struct MixCase
    {
        float line1;
        float line2;
        float expected;
    };
    setStored(98, 0.3f);
    for (const MixCase& c :
         {MixCase{1, 1, 0.3f}, MixCase{0, 1, 1.0f}, MixCase{1, 0, 0.0f}, MixCase{0, 0, 0.0f}})
    {
        setStored(229, c.line1);
        setStored(230, c.line2);
        EXPECT_EQ(synth->getParameter(98), c.expected) << c.line1 << " " << c.line2;
    }
    setStored(229, 1.0f);
    setStored(230, 1.0f);
    setStored(231, 0.0f);
    EXPECT_EQ(synth->getParameter(99), 0.0f);  // line 3 off
    EXPECT_EQ(synth->getParameter(100), 1.0f); // line 3 off, line 1 on

    synth->storeParameter(308, 1.0f);
    EXPECT_EQ(synth->getParameter(308), 6.0f);
    synth->setMouseState(0x20 | 0x40, 40);
    EXPECT_EQ(synth->midiLearnTarget(), 40);
    EXPECT_EQ(synth->getParameter(388), 0.0f);
    setStored(163, 0.25f);
    EXPECT_EQ(synth->getParameter(163), m.values[0]);
    EXPECT_EQ(synth->getParameter(415), 1.0f);
    EXPECT_EQ(synth->getParameter(355), 2.0f); // the bank of preset 485, "Factory"
    EXPECT_EQ(synth->getParameter(356), 0.0f); // the one author of the library
    EXPECT_EQ(synth->getParameter(232), 0.0f);
    EXPECT_EQ(synth->getParameter(266), 0.0f);
    EXPECT_EQ(synth->getParameter(-1), 0.0f);
    EXPECT_EQ(synth->getParameter(503), 0.0f);

    // While the random mixer runs and the point is not dragged, 409 reads the trajectory.
    // The mixer keeps a stored point inside the region its line switches allow.
    const float* storedX = &synth->getCurrentMemory().values[ParamTable::slot(409)];
    synth->storeParameter(409, 0.7f);
    EXPECT_EQ(synth->getParameter(409), *storedX);
    setStored(259, 1.0f);
    EXPECT_EQ(synth->getParameter(409), 0.5f); // the trajectory's point 0 starts in the middle
    synth->setMouseState(0x02, 409);
    synth->storeParameter(409, 0.6f);
    EXPECT_EQ(synth->getParameter(409), *storedX);
}

TEST_F(ParameterStore, TheABReadOutsAgreeWithTheCurrentMemory)
{
    // A selector of exactly 0.5 can only arrive in a saved state; memory B is current then.
    PresetMemory a = synth->record()->memoryA;
    PresetMemory b = synth->record()->memoryB;
    b.values[ParamTable::slot(5)] = 0.875f;
    std::vector<unsigned char> block(StateChunk::kBytes);
    StateChunk::write(a, b, 0.5f, block.data());
    ASSERT_EQ(synth->setChunk(block.data(), static_cast<int32_t>(block.size()), false), 1);
    EXPECT_EQ(synth->getParameter(5), 0.875f);
    EXPECT_EQ(synth->getParameter(379), 0.0f);
    EXPECT_EQ(synth->getParameter(380), 1.0f);
    synth->storeParameter(379, 1.0f);
    EXPECT_EQ(synth->getParameter(379), 1.0f);
    EXPECT_EQ(synth->getParameter(380), 0.0f);
    EXPECT_EQ(synth->getParameter(5), a.values[ParamTable::slot(5)]);
}

TEST(ParameterStoreAudioThread, HostChangesAllocateNothingAndCallNoOtherSide)
{
    // The processor's object stores and applies host changes on the audio thread.
    RecordingController controller;
    TestSynth synth(true);
    synth.initialize(nullptr, &controller);
    synth.setDeferredUpdates(0);
    AllocationCounter count;
    for (ParamId id = -2; id < 600; ++id)
    {
        synth.storeParameter(id, 0.75f);
        synth.applyParameter(id);
    }
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_TRUE(controller.calls.empty());
}
