// Tests of the parameter road: setParameter's steps, the editor actions, the GUI notifications,
// the GUI idle tick (with the real engine for the keyboard and the arpeggiator read-outs) and the
// mouse state.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
class ParameterRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        synth = std::make_unique<TestSynth>(false);
        synth->initialize(&gui, nullptr);
        gui.clear();
    }
    // The GUI idle tick with the editor's attention on this object.
    void tick() { synth->idleGui(); }

    RecordingGui gui;
    std::unique_ptr<TestSynth> synth;
};

void renderOneBlock(CMoteurSynthese& engine)
{
    float left[44];
    float right[44];
    engine.process(nullptr, nullptr, left, right, 44, 0, 2);
}
} // namespace

TEST_F(ParameterRoad, NegativeIdsAndIdsPastTheTable)
{
    const PresetMemory before = synth->getCurrentMemory();
    synth->setParameter(-1, 0.7f);
    synth->setDeferredUpdates(0);
    synth->setParameter(-300, 0.7f);
    EXPECT_EQ(std::memcmp(&before, &synth->getCurrentMemory(), sizeof before), 0);
    EXPECT_EQ(synth->guiPending(), 0);
    EXPECT_TRUE(gui.shows.empty());

    // Without deferred updates an id past the table is shown with its value.
    synth->setParameter(600, 0.7f);
    EXPECT_EQ(gui.shown(600), std::vector<float>{0.7f});
    // With deferred updates it is marked pending but has no dirty flag.
    synth->setDeferredUpdates(1);
    synth->setParameter(600, 0.2f);
    EXPECT_EQ(synth->guiPending(), 1);
    EXPECT_FALSE(synth->isDirty(600));
    // Ids 503..507 have flags; the idle tick shows them with their read value.
    synth->setParameter(505, 0.9f);
    EXPECT_TRUE(synth->isDirty(505));
    gui.clear();
    tick();
    EXPECT_EQ(gui.shown(505), std::vector<float>{0.0f});
    EXPECT_FALSE(synth->isDirty(505));
    EXPECT_EQ(synth->guiPending(), 0);
    EXPECT_EQ(std::memcmp(&before, &synth->getCurrentMemory(), sizeof before), 0);
}

TEST_F(ParameterRoad, DeferredChangesAreShownOnceWithTheLastValue)
{
    synth->setParameter(4, 0.2f);
    synth->setParameter(4, 0.6f);
    EXPECT_TRUE(gui.shows.empty());
    EXPECT_TRUE(synth->isDirty(4));
    tick();
    EXPECT_EQ(gui.shown(4), std::vector<float>{0.6f});
    gui.clear();
    tick();
    EXPECT_TRUE(gui.shown(4).empty());

    // Editor changes are shown at once.
    synth->setDeferredUpdates(0);
    synth->setParameter(4, 0.3f);
    EXPECT_EQ(gui.shown(4), std::vector<float>{0.3f});
    EXPECT_FALSE(synth->isDirty(4));
}

TEST_F(ParameterRoad, TheModifiedFlagAndItsNameTag)
{
    synth->setDeferredUpdates(0);
    // The A/B switch (289) comes last: it turns deferred updates back on.
    for (ParamId exempt : {163, 276, 215, 271, 300, 450, 289})
    {
        synth->setParameter(exempt, synth->getParameter(exempt));
        EXPECT_EQ(synth->isPresetModified(), 0) << exempt;
    }
    EXPECT_TRUE(gui.shown(pid::kPresetNameTag).empty());
    synth->setParameter(289, 0.0f); // back to memory A
    synth->setDeferredUpdates(0);
    synth->setParameter(0, 0.4f);
    EXPECT_EQ(synth->isPresetModified(), 1);
    synth->setParameter(1, 0.4f);
    synth->setParameter(123, 0.9f); // the on-screen bend counts as a change of the sound
    EXPECT_EQ(gui.shown(pid::kPresetNameTag), std::vector<float>{0.4f});
    // Only the current memory is marked.
    EXPECT_EQ(synth->record()->memoryB.modified, 0);
}

TEST_F(ParameterRoad, EditorActions)
{
    synth->setDeferredUpdates(0);
    synth->setParameter(269, 1.0f);
    EXPECT_EQ(synth->redrawRequest(), 1);
    tick();
    tick();
    EXPECT_EQ(gui.count("redraw"), 1);

    for (ParamId id : {290, 291, 296, 299, 302, 306}) synth->setParameter(id, 1.0f);
    synth->setParameter(297, 1.0f); // no file option
    EXPECT_EQ(synth->optionsWritten, 6);

    // Copy the current memory over the other one.
    synth->setParameter(5, 0.123f);
    synth->setParameter(315, 0.4f);
    EXPECT_NE(synth->record()->memoryB.values[ParamTable::slot(5)], 0.123f);
    synth->setParameter(315, 1.0f);
    EXPECT_EQ(
        std::memcmp(&synth->record()->memoryA, &synth->record()->memoryB, sizeof(PresetMemory)), 0);

    // The editor's step row goes to the processor side.
    gui.stepValues[0] = 0.75f;
    synth->setParameter(232, 1.0f);
    const FakeCall* sent = gui.last("sendArpStepValues");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->f0, 0.75f);
    gui.hasStepValues = false;
    gui.clear();
    synth->setParameter(232, 1.0f);
    EXPECT_EQ(gui.count("sendArpStepValues"), 1); // the store's row only

    // The A/B switch fades and sends the new memory from the controller's object.
    gui.clear();
    synth->setParameter(289, 1.0f);
    EXPECT_TRUE(synth->record()->memoryBSelected());
    EXPECT_EQ(synth->currentProgram(), 0);
    EXPECT_EQ(synth->deferredUpdates(), 1);
    EXPECT_EQ(synth->silentUntilReapplied(), 1);
    EXPECT_EQ(gui.count("sendPresetChunk"), 1);
}

TEST_F(ParameterRoad, NotificationsOfTheNamedIds)
{
    PresetMemory& m = synth->getCurrentMemory();
    struct OctaveCase
    {
        float transpose;
        float down; // tag 328
        float up;   // tag 329
    };
    for (const OctaveCase& c : {OctaveCase{-2, 0, 1}, OctaveCase{-1, 0, 0.5f}, OctaveCase{0, 0, 0},
                                OctaveCase{1, 0.5f, 0}, OctaveCase{2, 1, 0}})
    {
        gui.clear();
        m.values[4583] = c.transpose;
        synth->notifyParameter(211, 0.0f);
        EXPECT_EQ(gui.shown(328), std::vector<float>{c.down}) << c.transpose;
        EXPECT_EQ(gui.shown(329), std::vector<float>{c.up}) << c.transpose;
    }

    gui.clear();
    m.values[ParamTable::slot(230)] = 0.0f;
    synth->notifyParameter(230, 0.0f);
    ASSERT_NE(gui.last("showLineControls"), nullptr);
    EXPECT_EQ(gui.last("showLineControls")->i0, 1);
    EXPECT_EQ(gui.last("showLineControls")->i1, 1);

    gui.clear();
    synth->notifyParameter(289, 0.0f);
    ASSERT_NE(gui.last("selectLook"), nullptr);
    EXPECT_EQ(gui.last("selectLook")->i0, 315);
    EXPECT_EQ(gui.last("selectLook")->i1, 0);
    EXPECT_EQ(gui.shown(379), std::vector<float>{1.0f});
    EXPECT_EQ(gui.shown(380), std::vector<float>{0.0f});
    // The catalogue follows the memory and the browser is refreshed.
    gui.clear();
    synth->notifyParameter(380, 1.0f);
    EXPECT_EQ(gui.shown(310), std::vector<float>{2.0f}); // the group of preset 485

    gui.clear();
    synth->notifyParameter(320, 1.0f);
    EXPECT_EQ(gui.shown(320), std::vector<float>{1.0f});
    EXPECT_EQ(gui.shown(319), std::vector<float>{0.0f});
    EXPECT_EQ(gui.count("refreshPresetInfoPanel"), 1);

    // Sort columns reach the catalogue for preset kind 1 only (choice 6 groups nothing, choice 1
    // by author).
    CClassePreset& catalogue = *synth->presetManager();
    ASSERT_NE(catalogue.getSortColumn(7), CClassePreset::kAll);
    synth->storeParameter(304, 6.0f);
    synth->notifyParameter(304, 0.0f);
    EXPECT_EQ(catalogue.getSortColumn(7), CClassePreset::kAll);
    synth->storeParameter(307, 1.0f);
    synth->notifyParameter(307, 0.0f);
    EXPECT_EQ(catalogue.getSortColumn(7), CClassePreset::kAll);

    gui.clear();
    synth->notifyParameter(484, 0.2f);
    EXPECT_TRUE(gui.shows.empty());
    synth->notifyParameter(484, 1.0f);
    EXPECT_EQ(gui.shown(391), std::vector<float>{-1.0f});
    EXPECT_EQ(gui.shown(484), std::vector<float>{0.0f});

    // The step count shows on its own tag and on the step display.
    gui.clear();
    synth->storeParameter(235, 12.0f);
    synth->notifyParameter(235, 0.0f);
    EXPECT_EQ(gui.shown(235), std::vector<float>{12.0f});
    EXPECT_EQ(gui.shown(490), std::vector<float>{12.0f});

    // Panels are left alone while an overlay covers them.
    gui.clear();
    gui.overlayOpen = 1;
    synth->notifyParameter(272, 1.0f);
    synth->notifyParameter(273, 1.0f);
    EXPECT_EQ(gui.count("showTrappePanel") + gui.count("showGrillePanel"), 0);
    gui.overlayOpen = 0;
    synth->storeParameter(273, 1.0f);
    synth->storeParameter(271, 0.0f);
    synth->notifyParameter(273, 1.0f);
    ASSERT_NE(gui.last("showGrillePanel"), nullptr);
    EXPECT_EQ(gui.last("showGrillePanel")->f0, 1.0f);
    synth->storeParameter(273, 0.0f);
    synth->notifyParameter(273, 1.0f);
    EXPECT_EQ(gui.last("showGrillePanel")->f0, 0.0f);

    gui.clear();
    synth->notifyAllParameters();
    ASSERT_EQ(gui.shows.size() >= 309u, true);
    EXPECT_EQ(gui.shows.front().first, 0);
    EXPECT_EQ(gui.shows.back(), std::make_pair(347, 0.0f));
}

TEST_F(ParameterRoad, TheReleasedBendSpringsBackToTheCentre)
{
    gui.loopBack = synth.get();
    synth->setDeferredUpdates(0);
    synth->setMouseState(CTavorSorrel::kMouseLeft, 123);
    synth->setParameter(123, 1.0f);
    synth->setDeferredUpdates(1);
    tick(); // the button is still held: nothing moves
    EXPECT_EQ(gui.count("setParameter"), 0);
    synth->setMouseState(0, -1);
    std::vector<float> sent;
    for (int i = 0; i < 40 && synth->bendSpringBack() != 0; ++i)
    {
        tick();
        if (const FakeCall* c = gui.last("setParameter");
            c != nullptr && gui.count("setParameter") > static_cast<int32_t>(sent.size()))
            sent.push_back(c->f0);
    }
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], 0.75f);
    EXPECT_EQ(sent[1], 0.625f);
    EXPECT_EQ(sent[2], 0.5625f);
    EXPECT_EQ(sent.back(), 0.5f);
    // 13 halvings down to 1/2^13, then 1/2^14 is below 0.0001 and snaps to the centre.
    EXPECT_EQ(sent.size(), 14u);
    EXPECT_EQ(synth->bendSpringBack(), 0);
    EXPECT_EQ(synth->getParameter(123), 0.5f);
}

TEST_F(ParameterRoad, MouseStates)
{
    // A Control+Alt click makes the control the learn target and opens the assign panel.
    synth->setMouseState(
        CTavorSorrel::kMouseLeft | CTavorSorrel::kMouseControl | CTavorSorrel::kMouseAlt, 130);
    EXPECT_EQ(synth->midiLearnTarget(), 130);
    EXPECT_EQ(gui.shown(389), std::vector<float>{1.0f});
    EXPECT_EQ(gui.shown(391), std::vector<float>{130.0f});
    ASSERT_NE(gui.last("showMidiAssignPanel"), nullptr);
    EXPECT_EQ(gui.last("showMidiAssignPanel")->i1, 130);
    EXPECT_EQ(synth->mouseModifiers(), 0);

    gui.clear();
    synth->setMouseState(CTavorSorrel::kMouseControl | CTavorSorrel::kMouseAlt, -1);
    EXPECT_EQ(synth->midiLearnTarget(), -1);
    EXPECT_EQ(gui.count("showMidiAssignPanel"), 0);
    synth->setMouseState(CTavorSorrel::kMouseControl | CTavorSorrel::kMouseAlt, 9999);
    EXPECT_EQ(synth->midiLearnTarget(), -1);

    struct TouchCase
    {
        ParamId id;
        int32_t lastTouched;
    };
    for (const TouchCase& c :
         {TouchCase{130, 130}, TouchCase{250, -1}, TouchCase{195, 195}, TouchCase{200, 200},
          TouchCase{163, -1}, TouchCase{-7, -1}, TouchCase{0, 0}})
    {
        synth->setMouseState(CTavorSorrel::kMouseLeft, c.id);
        EXPECT_EQ(synth->getLastTouchedParameter(), c.lastTouched) << c.id;
    }

    // Shift and the right button are latched from the press until every button is released.
    synth->setMouseState(0, -1);
    synth->setMouseState(
        CTavorSorrel::kMouseLeft | CTavorSorrel::kMouseShift | CTavorSorrel::kMouseControl, 5);
    EXPECT_EQ(synth->mouseModifiers(), CTavorSorrel::kMouseShift);
    synth->setMouseState(CTavorSorrel::kMouseLeft | CTavorSorrel::kMouseRight, 5);
    EXPECT_EQ(synth->mouseModifiers(), CTavorSorrel::kMouseShift);
    synth->setMouseState(0, 5);
    EXPECT_EQ(synth->mouseModifiers(), 0);
    synth->setMouseState(CTavorSorrel::kMouseRight, 5);
    EXPECT_EQ(synth->mouseModifiers(), CTavorSorrel::kMouseRight);

    // Dragging the mixer point holds the trajectory read-out until the button is released.
    synth->getCurrentMemory().values[ParamTable::slot(259)] = 1.0f;
    synth->storeParameter(409, 0.3f);
    EXPECT_EQ(synth->getParameter(409), 0.3f);
    synth->setMouseState(0, -1);
    tick();
    EXPECT_EQ(synth->getParameter(409), 0.5f); // the trajectory's point 0, still at its start
}

TEST(ParameterRoadEngine, TheIdleTickShowsKeysAndArpeggiatorSteps)
{
    RecordingGui gui;
    TestSynth synth(true);
    synth.initialize(&gui, nullptr); // the VST 2 object: engine and GUI
    CMoteurSynthese& engine = *synth.engine();
    synth.storeParameter(211, 1.0f); // the display is one octave up
    gui.clear();
    engine.pushNoteEvent(60, 1, 0, 100);
    renderOneBlock(engine);
    synth.idleGui();
    // The first tick shows the arpeggiator's step and step count.
    EXPECT_EQ(gui.count("setArpCurrentStep"), 1);
    EXPECT_EQ(gui.shown(490).size(), 1u);
    const FakeCall* key = nullptr;
    int32_t ons = 0;
    for (const FakeCall& c : gui.calls)
    {
        if (c.op != "setKeyState") continue;
        EXPECT_EQ(c.f0, 383.0f);
        EXPECT_GE(c.i0, 0);
        EXPECT_LE(c.i0, 127);
        if (c.i1 == 1)
        {
            ++ons;
            key = &c;
        }
    }
    ASSERT_EQ(ons, 1);
    EXPECT_EQ(key->i0, 48); // key 60 shown one octave lower on the shifted display
    EXPECT_EQ(gui.count("setKeyState"), 116); // keys 12..127 fit the shifted display

    // With the hold pedal down, released keys keep their shown state.
    gui.clear();
    synth.getCurrentMemory().values[4552] = 1.0f;
    engine.pushNoteEvent(60, 0, 0, 0);
    renderOneBlock(engine);
    synth.idleGui();
    EXPECT_EQ(gui.count("setKeyState"), 0);

    // Unchanged steps are not sent again.
    gui.clear();
    synth.idleGui();
    EXPECT_EQ(gui.count("setArpCurrentStep"), 0);
    EXPECT_TRUE(gui.shown(490).empty());
}
