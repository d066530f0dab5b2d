// The edit controller's MIDI mapping and learn, its own state, its value texts and its answers
// while no editor is open.
#include "formats/vst3/TavorSorrelController.h"

#include "formats/vst3/HostState.h"
#include "formats/vst3/MarlowIds.h"
#include "params/ParamIds.h"
#include "synth/CTavorSorrel.h"

#include "support/vst3/Vst3TestHost.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>

using namespace vst3test;
using namespace marlow;

namespace
{
struct ControllerFixture : ::testing::Test
{
    void SetUp() override
    {
        controller = owned(new TavorSorrelController());
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        controller->setComponentHandler(&handler);
        handler.restarts.clear(); // the first re-read of the values, tested on its own
    }
    void TearDown() override { controller->terminate(); }

    ParamID assignment(int32 bus, int16 channel, CtrlNumber cc, tresult& result)
    {
        ParamID id = 0;
        result = controller->getMidiControllerAssignment(bus, channel, cc, id);
        return id;
    }

    HostApplication host;
    ComponentHandler handler;
    IPtr<TavorSorrelController> controller;
};
} // namespace

// A host that takes the registered defaults as first values is asked to read the start-up sound,
// again after the processor's state has arrived.
TEST(Controller, HostRereadsTheValuesOnceItHasAHandlerAndAfterTheProcessorState)
{
    HostApplication host;
    ComponentHandler handler;
    IPtr<TavorSorrelController> controller = owned(new TavorSorrelController());
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    controller->setComponentHandler(&handler);
    EXPECT_EQ(handler.restarts, std::vector<int32>{kParamValuesChanged});

    MemoryStream state;
    ASSERT_EQ(controller->getState(&state), kResultOk); // the controller's own state is no sound
    handler.restarts.clear();
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    EXPECT_NE(controller->setComponentState(&state), kResultOk);
    EXPECT_TRUE(handler.restarts.empty()); // a refused state changes nothing
    controller->terminate();
}

TEST_F(ControllerFixture, DefaultControllerMap)
{
    struct Case
    {
        int32 bus;
        int16 channel;
        CtrlNumber cc;
        ParamID id;
        tresult result;
    };
    const Case cases[] = {
        {0, 0, 64, 212, kResultTrue},          {0, 0, 1, 124, kResultTrue},
        {0, 0, 4, 213, kResultTrue},           {0, 0, 11, 213, kResultTrue},
        {0, 0, kAfterTouch, 214, kResultTrue}, {0, 0, kPitchBend, 123, kResultTrue},
        {0, 0, 2, ParamID(-1), kResultFalse},  {0, 1, 64, ParamID(-1), kResultFalse},
        {1, 0, 64, ParamID(-1), kResultFalse}, {0, 0, 130, ParamID(-1), kResultFalse},
        {0, 0, -1, ParamID(-1), kResultFalse},
    };
    for (const Case& c : cases)
    {
        tresult result = kResultOk;
        EXPECT_EQ(assignment(c.bus, c.channel, c.cc, result), c.id) << c.cc;
        EXPECT_EQ(result, c.result) << c.cc;
    }
}

// Learning through the host's live MIDI input: the controller heard is bound at the editor's next
// tick, moves to another controller when learned again, and the host's mapping then answers the
// learned parameter itself (the host hands the processor the controller's value as that
// parameter's).
TEST_F(ControllerFixture, LearnMovesABindingAndTellsTheHost)
{
    CTavorSorrel& synth = *controller->synth();
    auto arm = [&synth](ParamId id)
    {
        synth.setMidiLearnTarget(synth.getLearnableIndex(id));
        synth.setDeferredUpdates(0);
        synth.setParameter(pid::kLearnSwitch, 1.0f);
        synth.setDeferredUpdates(1);
    };
    tresult result = kResultFalse;
    // Not armed: nothing is learned.
    EXPECT_EQ(controller->onLiveMIDIControllerInput(0, 0, 20), kResultFalse);

    arm(7);
    ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, 74), kResultOk);
    EXPECT_EQ(assignment(0, 0, 74, result), ParamID(-1)); // bound at the tick, not before
    synth.idleGui();
    EXPECT_EQ(assignment(0, 0, 74, result), ParamID(7));
    EXPECT_EQ(result, kResultTrue);
    EXPECT_EQ(synth.midiLearnArmed(), 0);

    arm(7);
    ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, 20), kResultOk);
    synth.idleGui();
    EXPECT_EQ(assignment(0, 0, 74, result), ParamID(-1));
    EXPECT_EQ(result, kResultFalse);
    EXPECT_EQ(assignment(0, 0, 20, result), ParamID(7));
    ASSERT_EQ(handler.restarts.size(), 2u);
    EXPECT_EQ(handler.restarts.back(), kMidiCCAssignmentChanged);

    // A controller moves one parameter: another one learned onto it replaces the first.
    arm(9);
    ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, 20), kResultOk);
    synth.idleGui();
    EXPECT_EQ(assignment(0, 0, 20, result), ParamID(9));
    EXPECT_EQ(synth.midiLearn().controllerOf(synth.getLearnableIndex(7)), -1);

    // Other buses, channels and numbers out of range are not learned.
    arm(30);
    EXPECT_EQ(controller->onLiveMIDIControllerInput(0, 1, 30), kResultFalse);
    EXPECT_EQ(controller->onLiveMIDIControllerInput(1, 0, 30), kResultFalse);
    EXPECT_EQ(controller->onLiveMIDIControllerInput(0, 0, 130), kResultFalse);
    EXPECT_EQ(controller->onLiveMIDIControllerInput(0, 0, -2), kResultFalse);
    synth.idleGui();
    EXPECT_EQ(synth.midiLearnArmed(), 1);
    EXPECT_EQ(assignment(0, 0, 30, result), ParamID(-1));
}

// Every controller 0..129 can be learned, those with a default too: the learned parameter
// replaces the default, which does not come back when the parameter moves to another controller
// or leaves it, until a project is restored (which starts from the defaults, as a new instance).
// Bank select answers for 0 and 32 while nothing is learned there.
TEST_F(ControllerFixture, LearningOntoADefaultControllerReplacesItsDefault)
{
    CTavorSorrel& synth = *controller->synth();
    struct Case
    {
        CtrlNumber cc;
        ParamID byDefault;
    };
    const Case cases[] = {{1, 124},
                          {4, 213},
                          {11, 213},
                          {64, 212},
                          {kAfterTouch, 214},
                          {kPitchBend, 123},
                          {0, kBankSelectMsbParam},
                          {32, kBankSelectLsbParam}};
    tresult result = kResultFalse;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cc);
        EXPECT_EQ(assignment(0, 0, c.cc, result), c.byDefault);
        synth.setMidiLearnTarget(synth.getLearnableIndex(7));
        synth.setDeferredUpdates(0);
        synth.setParameter(pid::kLearnSwitch, 1.0f);
        synth.setDeferredUpdates(1);
        ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, c.cc), kResultOk);
        synth.idleGui();
        EXPECT_EQ(assignment(0, 0, c.cc, result), ParamID(7));
        EXPECT_EQ(result, kResultTrue);
        // Learned again elsewhere: the controller keeps nothing; bank select comes back, as
        // nothing is learned on its controller.
        ASSERT_TRUE(synth.bindMidiController(7, 20));
        const bool bank = c.cc == 0 || c.cc == 32;
        EXPECT_EQ(assignment(0, 0, c.cc, result), bank ? c.byDefault : ParamID(-1));
        EXPECT_EQ(result, bank ? kResultTrue : kResultFalse);
    }
    // The defaults that were replaced come back with a restored project; its own learned
    // controller stays.
    MemoryStream state;
    ASSERT_TRUE(writeHostState(&state, synth));
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    handler.restarts.clear();
    ASSERT_EQ(controller->setComponentState(&state), kResultOk);
    for (const Case& c : cases) EXPECT_EQ(assignment(0, 0, c.cc, result), c.byDefault) << c.cc;
    EXPECT_EQ(assignment(0, 0, 20, result), ParamID(7));
    EXPECT_EQ(handler.restarts, std::vector<int32>{kParamValuesChanged | kMidiCCAssignmentChanged});
}

// One controller per parameter: a parameter that a controller moves by default (the wheel, the
// pitch bend), learned onto another controller, leaves its default controller, which does not
// take it back when the learned one is removed.
TEST_F(ControllerFixture, ADefaultsParameterLearnedElsewhereLeavesItsDefaultController)
{
    CTavorSorrel& synth = *controller->synth();
    tresult result = kResultFalse;
    const struct
    {
        CtrlNumber byDefault;
        ParamId id;
        CtrlNumber learned;
    } cases[] = {{1, 124, 20}, {kPitchBend, 123, 21}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(assignment(0, 0, c.byDefault, result), ParamID(c.id));
        synth.setMidiLearnTarget(synth.getLearnableIndex(c.id));
        synth.setDeferredUpdates(0);
        synth.setParameter(pid::kLearnSwitch, 1.0f);
        synth.setDeferredUpdates(1);
        ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, c.learned), kResultOk);
        synth.idleGui();
        EXPECT_EQ(assignment(0, 0, c.learned, result), ParamID(c.id));
        EXPECT_EQ(assignment(0, 0, c.byDefault, result), ParamID(-1));
        EXPECT_EQ(result, kResultFalse);
        ASSERT_TRUE(synth.unbindMidiController(c.id));
        EXPECT_EQ(assignment(0, 0, c.byDefault, result), ParamID(-1));
    }
}

// An assignment goes into the synth object's map as a learned one; taking one off a controller
// with a default leaves that controller as it is.
TEST_F(ControllerFixture, AssignmentKeepsTheDefaultControllers)
{
    controller->setMidiCcAssignment(64, -1);
    EXPECT_EQ(controller->midiCcEntry(64), 212);
    EXPECT_TRUE(handler.restarts.empty());
    controller->setMidiCcAssignment(2, 5);
    EXPECT_EQ(controller->midiCcEntry(2), 5);
    controller->setMidiCcAssignment(2, -1);
    EXPECT_EQ(controller->midiCcEntry(2), -1);
    controller->setMidiCcAssignment(64, 7);
    EXPECT_EQ(controller->midiCcEntry(64), 7);
    controller->setMidiCcAssignment(64, -1);
    EXPECT_EQ(controller->midiCcEntry(64), 7);
    // Numbers outside the map and parameters that cannot be learned change nothing (and never
    // write outside the map).
    controller->setMidiCcAssignment(-1, 7);
    controller->setMidiCcAssignment(130, 7);
    controller->setMidiCcAssignment(3, 212);
    EXPECT_EQ(controller->midiCcEntry(3), -1);
    EXPECT_EQ(handler.restarts, std::vector<int32>(3, kMidiCCAssignmentChanged));
}

TEST_F(ControllerFixture, AnswersAsWithNoEditorOpen)
{
    EXPECT_EQ(controller->findTagAt(10, 10), -1);
    EXPECT_EQ(controller->getArpStepValues(0), nullptr);
    EXPECT_EQ(controller->takeRefreshRequest(), 0);
    EXPECT_EQ(controller->isPresetBrowserOpen(), 0);
    EXPECT_EQ(controller->isOverlayOpen(), 0);
    // A view made but not shown by the host changes none of these answers.
    IPtr<IPlugView> view = owned(controller->createView("editor"));
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(controller->findTagAt(10, 10), -1);
    EXPECT_EQ(controller->view(), nullptr);
    EXPECT_EQ(controller->createView("editorX"), nullptr);
}

TEST_F(ControllerFixture, OwnStateKeepsItsTextInEitherByteOrder)
{
    auto stream = owned(new MemoryStream());
    ASSERT_EQ(controller->getState(stream), kResultOk);
    EXPECT_EQ(stream->getSize(), 257);

    // A state written on a big-endian machine: order byte 1, every unit swapped.
    auto swapped = owned(new MemoryStream());
    const char order = 1;
    swapped->write(const_cast<char*>(&order), 1, nullptr);
    unsigned char units[256] = {};
    units[0] = 0x00; // 'A' as big-endian UTF-16
    units[1] = 0x41;
    swapped->write(units, 256, nullptr);
    swapped->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(controller->setState(swapped), kResultOk);

    auto out = owned(new MemoryStream());
    ASSERT_EQ(controller->getState(out), kResultOk);
    ASSERT_EQ(out->getSize(), 257);
    EXPECT_EQ(out->getData()[0], 0);
    EXPECT_EQ(static_cast<unsigned char>(out->getData()[1]), 0x41);
    EXPECT_EQ(out->getData()[2], 0);

    auto shortState = owned(new MemoryStream());
    shortState->write(const_cast<char*>(&order), 1, nullptr);
    shortState->seek(0, IBStream::kIBSeekSet, nullptr);
    EXPECT_NE(controller->setState(shortState), kResultOk);
}

TEST_F(ControllerFixture, ValueTextsAndTextsToValues)
{
    String128 text{};
    ASSERT_EQ(controller->getParamStringByValue(107, 0.5, text), kResultOk);
    EXPECT_NE(text[0], 0);
    EXPECT_NE(controller->getParamStringByValue(309, 0.5, text), kResultOk);

    ParamValue value = -1.0;
    TChar noNumber[] = u"abc";
    EXPECT_EQ(controller->getParamValueByString(107, noNumber, value), kResultFalse);
    // A normalized id has no conversion from its shown text: refused, not answered with 0.
    TChar number[] = u"0.7";
    EXPECT_EQ(controller->getParamValueByString(107, number, value), kResultFalse);
    // The octave transpose keeps its shown value: 1 of -2..2 is 0.75.
    TChar octave[] = u"1";
    ASSERT_EQ(controller->getParamValueByString(211, octave, value), kResultOk);
    EXPECT_NEAR(value, 0.75, 1e-6);
}

TEST_F(ControllerFixture, AnEditTravelsToTheProcessorAndIsNotAutomation)
{
    // Without a peer nothing is sent, and nothing changes, so the halves never disagree.
    const double before = controller->getParamNormalized(107);
    EXPECT_EQ(controller->performEdit(107, 0.25), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(107), before);

    MessageRelay relay;
    ASSERT_EQ(controller->connect(&relay), kResultOk);
    EXPECT_EQ(controller->performEdit(107, 0.25), kResultFalse);
    ASSERT_EQ(relay.count("UpdateParameter"), 1);
    EXPECT_EQ(relay.last("UpdateParameter")->text(), "107#2.500000e-01#0");
    EXPECT_NEAR(controller->getParamNormalized(107), 0.25, 1e-6);
    EXPECT_EQ(handler.edits, 0);

    // The synth object's own changes take the same road.
    controller->setParameter(107, 0.5f);
    EXPECT_EQ(relay.count("UpdateParameter"), 2);
    // The on-screen keyboard's note (any channel) with the mouse flags passed through.
    EXPECT_EQ(controller->sendKeyboardEvent(60, 100, -1, -1, 34), 1);
    EXPECT_EQ(relay.last("TraitEvenement")->text(), "60#100#-1#-1#34");
    // A mixer trajectory: the x values, then the y values, each after its count and index.
    const float xs[2] = {0.25f, 0.5f};
    const float ys[2] = {0.75f, 1.0f};
    relay.messages.clear();
    EXPECT_EQ(controller->sendTrajectory(3, xs, ys, 2), 1);
    ASSERT_EQ(relay.messages.size(), 2u);
    EXPECT_EQ(relay.messages[0].id, "MiseAJourTrajectoireX");
    EXPECT_EQ(relay.messages[0].text(), "2#3#2.500000e-01#5.000000e-01#");
    EXPECT_EQ(relay.messages[1].id, "MiseAJourTrajectoireY");
    EXPECT_EQ(relay.messages[1].text(), "2#3#7.500000e-01#1.000000e+00#");
    EXPECT_EQ(controller->sendTrajectory(3, xs, nullptr, 2), 0);
    EXPECT_EQ(controller->sendTrajectory(3, xs, ys, -1), 0);
    std::vector<float> tooLong(1000, 0.5f);
    EXPECT_EQ(controller->sendTrajectory(0, tooLong.data(), tooLong.data(), 1000), 0);
    EXPECT_EQ(relay.messages.size(), 2u);
    controller->sendReprogram(7);
    ASSERT_NE(relay.last("Reprogrammation"), nullptr);
    EXPECT_EQ(relay.last("Reprogrammation")->intValue, 3);
    controller->sendPresetChunk(1);
    ASSERT_NE(relay.last("ChunkPreset"), nullptr);
    EXPECT_EQ(relay.last("ChunkPreset")->data.size(), 20128u);
    controller->sendArpStepValues(231, nullptr);
    EXPECT_EQ(relay.count("MiseAjourArpeggiateur"), 0);
    controller->disconnect(&relay);
    // With nobody to take them, nothing counts as sent.
    EXPECT_EQ(controller->sendKeyboardEvent(60, 100, -1, -1, 0), 0);
    EXPECT_EQ(controller->sendTrajectory(3, xs, ys, 2), 0);
}
