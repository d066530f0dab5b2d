// The audio processor through the module: block sizes and rates, bus arrangements, parameter
// changes, the messages both ways and the audio thread's rule of no allocation.
#include "support/AllocationCounter.h"
#include "support/LearnedChangeTable.h"
#include "support/TempFolder.h"
#include "support/vst3/Vst3TestHost.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "formats/vst3/TavorSorrelVST3.h"
#include "params/HostParamMapping.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/FactoryLibrary.h"
#include "synth/CTavorSorrel.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vst3test;

namespace
{
constexpr ParamID kOutputLevel = 107;

// The value of an id in the processor's sound, read back through its saved state.
double processorValue(PluginPair& pair, ParamID id)
{
    auto stream = owned(new MemoryStream());
    if (pair.component->getState(stream) != kResultOk) return -1.0;
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    if (pair.controller->setComponentState(stream) != kResultOk) return -1.0;
    return pair.controller->getParamNormalized(id);
}

tresult sendToProcessor(PluginPair& pair, const char* id, const std::string& text)
{
    auto m = makeMessage(id);
    setText(m, id, text);
    return pair.processorPoint->notify(m);
}

tresult sendIntToProcessor(PluginPair& pair, const char* id, int64 value)
{
    auto m = makeMessage(id);
    m->getAttributes()->setInt(id, value);
    return pair.processorPoint->notify(m);
}
} // namespace

TEST(MarlowProcessor, PlaysInEveryBlockSizeAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        PluginPair pair(rate, 8192);
        ASSERT_TRUE(pair.ok());
        // The start-up preset fades in first; a note played meanwhile is cut by it.
        pair.renderPeak(static_cast<int32>(rate * 0.3), 4096);
        for (int32 block : {1, 7, 64, 4096, 8192})
        {
            EventList on;
            on.noteOn(0, 64, 0.9f);
            pair.process(block, &on);
            const int32 frames = static_cast<int32>(rate * 0.15);
            const float peak = pair.renderPeak(frames, block);
            EXPECT_TRUE(std::isfinite(peak)) << rate << " " << block;
            EXPECT_GT(peak, 0.02f) << rate << " " << block;
            EventList off;
            off.noteOff(0, 64);
            pair.process(block, &off);
            pair.renderPeak(static_cast<int32>(rate * 0.5), 4096);
        }
    }
}

TEST(MarlowProcessor, BlockProcessingDoesNotAllocate)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    {
        // The counter sees the module's allocations: creating an instance allocates.
        AllocationCounter count;
        IPluginFactory* factory = PluginModule::instance().factory();
        PClassInfo info{};
        factory->getClassInfo(2, &info);
        FUnknown* object = nullptr;
        factory->createInstance(info.cid, FUnknown::iid, reinterpret_cast<void**>(&object));
        ASSERT_NE(object, nullptr);
        object->release();
        factory->release();
        EXPECT_GT(count.allocations(), 0);
    }
    EventList events;
    for (int16 k = 0; k < 16; ++k) events.noteOn(k * 3, static_cast<int16>(40 + k), 0.8f);
    ParamChanges changes;
    changes.add(kOutputLevel, 0, 0.5);
    changes.add(123, 5, 0.7);
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.tempo = 133.0;
    pair.process(64, &events, &changes, &context);
    AllocationCounter count;
    for (int k = 0; k < 50; ++k) pair.process(512, &events, &changes, &context);
    EXPECT_EQ(count.allocations(), 0);
}

TEST(MarlowProcessor, BusArrangements)
{
    PluginPair pair(48000.0, 8192, false);
    ASSERT_TRUE(pair.ok());
    auto outputBus = [&]()
    {
        BusInfo info{};
        pair.component->getBusInfo(kAudio, kOutput, 0, info);
        return info;
    };
    struct Case
    {
        const char* what;
        int32 numIns;
        SpeakerArrangement out;
        int32 numOuts;
        tresult result;
        int32 channels;
    };
    const Case cases[] = {
        {"mono", 0, SpeakerArr::kMono, 1, kResultTrue, 1},
        {"stereo", 0, SpeakerArr::kStereo, 1, kResultTrue, 2},
        {"six speakers", 0, SpeakerArr::k51, 1, kResultFalse, 2},
        {"mono, then an input", 1, SpeakerArr::kMono, 1, kResultFalse, 2},
        {"two outputs", 0, SpeakerArr::kStereo, 2, kResultFalse, 2},
    };
    for (const Case& c : cases)
    {
        SpeakerArrangement in = SpeakerArr::kStereo;
        SpeakerArrangement outs[2] = {c.out, c.out};
        EXPECT_EQ(pair.processor->setBusArrangements(&in, c.numIns, outs, c.numOuts), c.result)
            << c.what;
        EXPECT_EQ(outputBus().channelCount, c.channels) << c.what;
    }
    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ(pair.processor->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    BusInfo info = outputBus();
    EXPECT_EQ(std::u16string(info.name), u"Mono Out");
    SpeakerArrangement six = SpeakerArr::k51;
    EXPECT_EQ(pair.processor->setBusArrangements(nullptr, 0, &six, 1), kResultFalse);
    info = outputBus();
    EXPECT_EQ(std::u16string(info.name), u"Stereo Out");
    EXPECT_EQ(pair.component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(pair.component->getBusCount(kEvent, kInput), 1);

    // A mono output renders into its one channel.
    ASSERT_EQ(pair.processor->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    pair.component->setActive(true);
    pair.renderPeak(24000, 4096);
    EventList on;
    on.noteOn(0, 60, 1.0f);
    float* channel = pair.left.data();
    AudioBusBuffers out{};
    out.numChannels = 1;
    out.channelBuffers32 = &channel;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 4096;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputEvents = &on;
    float peak = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_EQ(pair.processor->process(data), kResultOk);
        data.inputEvents = nullptr;
        for (int i = 0; i < 4096; ++i) peak = std::max(peak, std::fabs(pair.left[i]));
    }
    EXPECT_GT(peak, 0.02f);
    pair.component->setActive(false);
}

TEST(MarlowProcessor, OnlyTheLastPointOfAQueueCounts)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    ParamChanges changes;
    changes.add(kOutputLevel, 0, 0.9);
    changes.add(kOutputLevel, 100, 0.6);
    changes.add(kOutputLevel, 300, 0.3);
    changes.add(5000, 0, 0.3);             // no such parameter
    changes.add(kOutputLevel + 1, 0, NAN); // ignored
    pair.process(512, nullptr, &changes);
    EXPECT_NEAR(processorValue(pair, kOutputLevel), 0.3, 1e-6);
}

TEST(MarlowProcessor, IdleMessagesFromTheEditorSwitchTheNoticesOn)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair.toController.count("TextMessage"), 1); // setActive (true)
    pair.toController.messages.clear();

    EXPECT_EQ(sendIntToProcessor(pair, "IdleIntMessage", 2), kResultOk);
    EXPECT_TRUE(pair.toController.messages.empty());

    // The first editor tick: the keyboard is sent even though it did not change.
    EventList on;
    on.noteOn(0, 62, 0.5f);
    pair.process(256, &on);
    EXPECT_EQ(sendIntToProcessor(pair, "IdleIntMessage", 1), kResultOk);
    EXPECT_EQ(sendIntToProcessor(pair, "IdleIntMessage", 0), kResultOk);
    const RecordedMessage* keys = pair.toController.last("GuiClavierChanged");
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->data.size(), 508u);
    int32 flags[127];
    std::memcpy(flags, keys->data.data(), sizeof flags);
    for (int32 k = 0; k < 127; ++k) EXPECT_EQ(flags[k], k == 62 ? 1 : 0) << k;
    EXPECT_EQ(pair.toController.count("StepArpCurrent"), 1);
    EXPECT_EQ(pair.toController.count("GetNbrStepArpActif"), 1);
    const RecordedMessage* mixer = pair.toController.last("MiseAJourMemoModul");
    ASSERT_NE(mixer, nullptr);
    const std::string points = mixer->text();
    EXPECT_EQ(std::count(points.begin(), points.end(), '#'), 32);

    // Later ticks send the keyboard only when it changed.
    pair.toController.messages.clear();
    sendIntToProcessor(pair, "IdleIntMessage", 0);
    EXPECT_EQ(pair.toController.count("GuiClavierChanged"), 0);
    EXPECT_EQ(pair.toController.count("StepArpCurrent"), 1);
}

TEST(MarlowProcessor, MessagesFromTheController)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    pair.renderPeak(24000, 4096); // the start-up preset fades in
    struct Case
    {
        const char* what;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"three fields", "107#2.500000e-01#0", 0.25},
        {"two fields are ignored", "107#7.500000e-01", 0.25},
        {"a field of 32 characters", "00000000000000000000000000000107#0.5#0", 0.25},
        {"no such id", "600#0.5#0", 0.25},
        {"not a number", "107#nan#0", 0.25},
        {"held to the id's range", "107#3.0#0", 1.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sendToProcessor(pair, "UpdateParameter", c.text), kResultOk) << c.what;
        EXPECT_NEAR(processorValue(pair, kOutputLevel), c.expected, 1e-6) << c.what;
    }

    // A text without its terminating zero is not read.
    auto unterminated = makeMessage("UpdateParameter");
    unterminated->getAttributes()->setBinary("UpdateParameter", "107#0.5#0", 9);
    EXPECT_EQ(pair.processorPoint->notify(unterminated), kResultOk);
    EXPECT_NEAR(processorValue(pair, kOutputLevel), 1.0, 1e-6);

    // An on-screen keyboard note is played and echoed back.
    EXPECT_EQ(sendToProcessor(pair, "TraitEvenement", "60#100#0#-1#0"), kResultOk);
    const RecordedMessage* echo = pair.toController.last("MajClavier");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->text(), "60#1");
    EXPECT_GT(pair.renderPeak(9600, 480), 0.02f);
    pair.toController.messages.clear();
    EXPECT_EQ(sendToProcessor(pair, "TraitEvenement", "200#100#0#-1#0"), kResultOk);
    EXPECT_EQ(pair.toController.count("MajClavier"), 0);
    EXPECT_EQ(sendToProcessor(pair, "TraitEvenement", "62#100#-2#-1#0"), kResultOk);
    EXPECT_EQ(pair.toController.count("MajClavier"), 0);
    // The on-screen keyboard plays on any channel (-1).
    EXPECT_EQ(sendToProcessor(pair, "TraitEvenement", "64#100#-1#-1#2"), kResultOk);
    ASSERT_NE(pair.toController.last("MajClavier"), nullptr);
    EXPECT_EQ(pair.toController.last("MajClavier")->text(), "64#1");

    // Step rows: a count other than 16 or an id outside the three rows changes no row.
    EXPECT_EQ(sendToProcessor(pair, "MiseAjourArpeggiateur", "232#0#"), kResultOk);
    EXPECT_EQ(sendToProcessor(pair, "MiseAjourArpeggiateur", "232#400#0.5#"), kResultOk);
    EXPECT_EQ(sendToProcessor(pair, "MiseAjourArpeggiateur", "5#16#"), kResultOk);
    for (const char* id : {"MiseAJourModul2D_X", "MiseAJourSpace2D_Y", "MiseAJourTrajectoireX",
                           "NoSuchMessage", "MiseAJourArpSequence"})
        EXPECT_EQ(sendToProcessor(pair, id, "x"), kResultOk) << id;
    EXPECT_EQ(pair.processorPoint->notify(nullptr), kInvalidArgument);
}

TEST(MarlowProcessor, PresetChunkHoldsHostChangesUntilItsFadeEnds)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    ParamTable::writeFactoryValues(*memory);
    memory->values[ParamTable::slot(kOutputLevel)] = 0.5f;

    auto wrongSize = makeMessage("ChunkPreset");
    wrongSize->getAttributes()->setBinary("ChunkPreset", memory.get(), sizeof(PresetMemory) - 4);
    EXPECT_EQ(pair.processorPoint->notify(wrongSize), kResultOk);
    ParamChanges first;
    first.add(kOutputLevel, 0, 0.7);
    pair.process(256, nullptr, &first);
    EXPECT_NEAR(processorValue(pair, kOutputLevel), 0.7, 1e-6);

    auto chunk = makeMessage("ChunkPreset");
    chunk->getAttributes()->setBinary("ChunkPreset", memory.get(), sizeof(PresetMemory));
    EXPECT_EQ(pair.processorPoint->notify(chunk), kResultOk);
    ParamChanges during;
    during.add(kOutputLevel, 0, 0.9);
    pair.process(256, nullptr, &during);
    pair.renderPeak(48000, 512);
    EXPECT_NEAR(processorValue(pair, kOutputLevel), 0.5, 1e-6);

    ParamChanges after;
    after.add(kOutputLevel, 0, 0.8);
    pair.process(256, nullptr, &after);
    EXPECT_NEAR(processorValue(pair, kOutputLevel), 0.8, 1e-6);
}

TEST(MarlowController, AnswersOfItsMessageTable)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    auto notify = [&](const char* id, const std::string& text)
    {
        auto m = makeMessage(id);
        setText(m, id, text);
        return pair.controllerPoint->notify(m);
    };
    struct Case
    {
        const char* id;
        const char* text;
        tresult result;
    };
    const Case cases[] = {
        {"MajRoutage", "1#2#3#4#5#", kResultOk},
        {"MajRoutage", "1#2#3#4#", kResultFalse},
        {"MajRoutage", "1#2#3#4#9#", kResultFalse},
        {"MajMenuRoutage", "0#0#0#0#1#0#0#0#0#1#0#0#0#0#1#0#0#0#0#1#0#0#0#0#1#", kResultOk},
        {"MajMenuRoutage", "0#0#", kResultFalse},
        {"StepArpCurrent", "3", kResultOk},
        {"GetNbrStepArpActif", "16", kResultOk},
        {"MajClavier", "60#1", kResultOk},
        {"MajClavier", "60", kResultFalse},
        {"InvalidClavier", "InvalidClavier", kResultOk},
        {"NoSuchMessage", "1", kResultFalse},
        {"GuiClavierChanged", "too short", kResultFalse},
    };
    for (const Case& c : cases) EXPECT_EQ(notify(c.id, c.text), c.result) << c.id << " " << c.text;

    auto keys = makeMessage("GuiClavierChanged");
    int32 flags[127] = {};
    keys->getAttributes()->setBinary("GuiClavierChanged", flags, sizeof flags);
    EXPECT_EQ(pair.controllerPoint->notify(keys), kResultOk);
    auto text = makeMessage("TextMessage");
    text->getAttributes()->setString("Text", u"TavorSorrelVST3::setActive (true)");
    EXPECT_EQ(pair.controllerPoint->notify(text), kResultFalse);
    auto preset = makeMessage("DemandeChgtPreset");
    preset->getAttributes()->setInt("DemandeChgtPreset", 1);
    EXPECT_EQ(pair.controllerPoint->notify(preset), kResultOk);
    EXPECT_EQ(pair.controllerPoint->notify(nullptr), kInvalidArgument);
}

// An edit carries the editor's mouse modifiers: with the rate shown in beats per minute, a plain
// drag of a line LFO's rate lands on whole beats per minute in the processor as in the editor,
// and a fine (Shift) drag keeps the value between them. The modifiers last for that one change.
TEST(MarlowProcessor, AnEditsMouseFlagsCountForThatChangeOnly)
{
    HostApplication host;
    // The option is kept in the options file: on a library of this test's own, so that the
    // instances of tests running beside it never start with it.
    TempFolder folder;
    ASSERT_GT(FactoryLibrary::installMissing(folder.path() + "/"), 0);
    IPtr<TavorSorrelVST3> processor = owned(new TavorSorrelVST3(folder.path() + "/"));
    ASSERT_EQ(processor->initialize(&host), kResultOk);
    CTavorSorrel& synth = *processor->synth();
    auto update = [&](const std::string& text)
    {
        auto m = makeMessage("UpdateParameter");
        setText(m, "UpdateParameter", text);
        return processor->notify(m);
    };
    constexpr ParamId kFrequencyAsBpm = 302;
    constexpr ParamId kLineLfoRate = 0;
    ASSERT_EQ(update(std::to_string(kFrequencyAsBpm) + "#1.0#0"), kResultOk);
    // The voice's LFO keeps half the rate it is given.
    auto bpm = [&] { return synth.engine()->voice(0).lfo(0).freeRate() * 2.0 * 60.0; };
    auto isWhole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };

    ASSERT_EQ(update(std::to_string(kLineLfoRate) + "#4.337000e-01#0"), kResultOk);
    const double plain = bpm();
    EXPECT_TRUE(isWhole(plain)) << plain;
    ASSERT_EQ(update(std::to_string(kLineLfoRate) + "#4.337000e-01#16"), kResultOk);
    const double fine = bpm();
    EXPECT_FALSE(isWhole(fine)) << fine;
    EXPECT_NEAR(fine, plain, 1.0);
    EXPECT_EQ(synth.mouseModifiers(), 0);
    EXPECT_EQ(synth.deferredUpdates(), 1);
    ASSERT_EQ(update(std::to_string(kLineLfoRate) + "#4.337000e-01#0"), kResultOk);
    EXPECT_DOUBLE_EQ(bpm(), plain);
    processor->terminate();
}

// The processor's road for a host's change: every learnable parameter, moved by the host as the
// parameter its learned controller maps to, and then as a plain host change, ends where the
// editor's change to the same value (an UpdateParameter message) puts it: the same memory and the
// same engine. Plain host changes do not mark the preset modified; the rest must be the same.
TEST(MarlowProcessor, AHostsChangeLeavesWhatTheEditorsChangeLeaves)
{
    HostApplication host;
    // Both read their options from a library of this test's own: a test running beside it that
    // changes an option in a shared library (the rate shown in beats per minute) between the two
    // starts would have them play differently.
    TempFolder folder;
    ASSERT_GT(FactoryLibrary::installMissing(folder.path() + "/"), 0);
    // Both built from the same random states, so that they play alike.
    IPtr<TavorSorrelVST3> sides[2];
    for (auto& p : sides)
    {
        restartSharedRandomStates();
        p = owned(new TavorSorrelVST3(folder.path() + "/"));
    }
    TavorSorrelVST3& editor = *sides[0];
    TavorSorrelVST3& hosted = *sides[1];
    for (auto& p : sides)
    {
        ASSERT_EQ(p->initialize(&host), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 8192, 48000.0};
        ASSERT_EQ(p->setupProcessing(setup), kResultOk);
        EventList on;
        on.noteOn(0, 60, 0.8f);
        std::vector<float> left, right;
        restartSharedRandomStates();
        processStereo(*p, 64, left, right, &on);
    }
    // An editor's change, as the controller sends it, with all the value's digits: the
    // controller's rounding is not compared.
    const auto edit = [](TavorSorrelVST3& side, ParamId id, float value)
    {
        // Each side's change draws from the same random states (a drift takes new offsets).
        restartSharedRandomStates();
        char text[64];
        std::snprintf(text, sizeof text, "%d#%.9e#0", static_cast<int>(id),
                      static_cast<double>(value));
        auto m = makeMessage("UpdateParameter");
        setText(m, "UpdateParameter", text);
        return side.notify(m);
    };
    for (const bool learned : {true, false})
    {
        SCOPED_TRACE(learned ? "learned controller" : "plain host change");
        ParamId bound = -1;
        ParamId moved = -1;
        float startValue = 0.0f;
        auto setUp = [&](ParamId id)
        {
            // The parameter moved before goes back where it was on both sides, so that the sound
            // stays near the start-up sound: one with every parameter at an end does not play
            // alike twice even from the editor's road alone.
            if (moved >= 0)
                for (auto& p : sides) edit(*p, moved, startValue);
            moved = id;
            startValue = ParamTable::storedValue(hosted.synth()->getCurrentMemory(), id);
            if (!learned) return;
            CTavorSorrel& synth = *hosted.synth();
            if (bound >= 0) synth.unbindMidiController(bound);
            ASSERT_TRUE(synth.bindMidiController(id, 20)) << id;
            bound = id;
        };
        auto step = [&](ParamId id, int32_t data)
        {
            for (auto& p : sides) p->synth()->getCurrentMemory().modified = 0;
            // A plain host change is kept as the host sends it: the global tuning too, which
            // only a controller and the editor move in whole semitones.
            const float value =
                learned ? learnedtable::editorValue(id, data)
                        : HostParamMapping::fromHost(id, static_cast<float>(data) / 127.0f);
            // A learned value the parameter holds already changes nothing and marks nothing (a
            // host sends back what it read).
            const bool held =
                ParamTable::storedValue(hosted.synth()->getCurrentMemory(), id) == value;
            ASSERT_EQ(edit(editor, id, value), kResultOk);
            ParamChanges changes;
            changes.add(static_cast<ParamID>(id), 0, data / 127.0);
            std::vector<float> left, right;
            // Both take a block without frames: the host's change comes with it.
            processStereo(editor, 0, left, right);
            restartSharedRandomStates();
            processStereo(hosted, 0, left, right, nullptr, &changes);
            if (!learned || held)
                for (auto& p : sides) p->synth()->getCurrentMemory().modified = 0;
        };
        auto memories = [&] {
            return std::pair{&editor.synth()->getCurrentMemory(),
                             &hosted.synth()->getCurrentMemory()};
        };
        auto render = [&](int32_t side, std::vector<float>& left, std::vector<float>& right)
        { processStereo(*sides[side], 128, left, right); };
        const std::vector<std::string> failures = learnedtable::run(setUp, step, memories, render);
        EXPECT_TRUE(failures.empty()) << failures.size() << " steps differ, first: " << failures[0];
        if (bound >= 0) hosted.synth()->unbindMidiController(bound);
        for (auto& p : sides) edit(*p, moved, startValue);
    }
    for (auto& p : sides) p->terminate();
}
