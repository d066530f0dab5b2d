// Tests of block processing: events at their pieces of the internal block, the event queue's
// overflow, the silence paths, the program-change fades and the transport.
#include "params/ParamIds.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiEventQueue.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Rig
{
    RecordingGui gui;
    RecordingController controller;
    std::unique_ptr<TestSynth> synth;
    std::vector<float> left, right;

    explicit Rig(bool initialise = true) : synth(std::make_unique<TestSynth>(true))
    {
        // The processor side: an engine and no GUI updater.
        if (initialise) synth->initialize(nullptr, &controller);
    }

    void render(int32_t frames, bool stereo = true)
    {
        left.assign(static_cast<size_t>(frames), 1.0f);
        right.assign(static_cast<size_t>(frames), 1.0f);
        float* out[2] = {left.data(), stereo ? right.data() : nullptr};
        synth->processBlock(nullptr, out, frames);
    }

    // Renders until the start-up fade is over.
    void settle()
    {
        for (int32_t i = 0; i < 1000 && synth->fadeActive() != 0; ++i) render(264);
        ASSERT_EQ(synth->fadeActive(), 0);
        // The engine's playable start state, as the parameters of a sound would set it.
        EngineRig::makePlayable(*synth->engine());
    }

    void midi(uint8_t s, uint8_t d1, uint8_t d2, int32_t delta = 0)
    {
        const uint8_t bytes[3] = {s, d1, d2};
        synth->decodeMidi(bytes, delta);
    }

    int32_t firstSound() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f) return static_cast<int32_t>(i);
        return -1;
    }

    int32_t assignedVoices()
    {
        int32_t n = 0;
        for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
            n += synth->engine()->isVoiceAssigned(v);
        return n;
    }
};
} // namespace

TEST(BlockProcessing, EventsPlayBeforeThePieceThatReachesTheirOffset)
{
    struct Case
    {
        int32_t frames;
        std::vector<int32_t> offsets;
        int32_t playedAt;
    };
    // Pieces of 44: 100 frames are 0..43, 44..87 and 88..99; 128 frames 0..43, 44..87, 88..127.
    const Case cases[] = {
        {100, {0}, 0},   {100, {44}, 44},     {100, {50}, 88},  {100, {99}, 88},
        {128, {30}, 44}, {128, {60, 10}, 88}, {128, {127}, 88}, {40, {39}, 0},
    };
    // The first sample that sounds after the events of a block, counted from the block's start.
    auto heardFrom = [](const Case& c)
    {
        Rig rig;
        rig.settle();
        for (size_t k = 0; k < c.offsets.size(); ++k)
            rig.midi(0x90, static_cast<uint8_t>(60 + 7 * k), 100, c.offsets[k]);
        rig.render(c.frames);
        EXPECT_EQ(rig.synth->midiEventQueue().count(), 0);
        std::vector<float> stream = rig.left;
        rig.render(512);
        stream.insert(stream.end(), rig.left.begin(), rig.left.end());
        for (size_t i = 0; i < stream.size(); ++i)
            if (stream[i] != 0.0f) return static_cast<int32_t>(i);
        return -1;
    };
    // The engine's own delay from a note event to its first sample, for an event played at 0.
    const int32_t engineDelay = heardFrom({132, {0}, 0});
    ASSERT_GE(engineDelay, 0);
    for (const Case& c : cases)
        EXPECT_EQ(heardFrom(c), c.playedAt + engineDelay)
            << c.frames << " frames, offset " << c.offsets[0];
}

TEST(BlockProcessing, AFullQueueDropsNoteOnsAndKeepsEveryRelease)
{
    MidiEventQueue q;
    for (int32_t i = 0; i < MidiEventQueue::kCapacity; ++i)
        ASSERT_TRUE(q.append({i, i % 128, 100, 0, -1}));
    EXPECT_FALSE(q.append({0, 5, 100, 0, -1}));
    // Releases take the places of the latest note-ons, in the order they came.
    for (int32_t k = 0; k < 200; ++k) EXPECT_TRUE(q.append({600, k % 128, 0, 0, -1}));
    EXPECT_TRUE(q.append({700, -1, 0, 0, 1}));
    EXPECT_EQ(q.count(), MidiEventQueue::kCapacity);
    int32_t releases = 0;
    for (int32_t i = 0; i < q.count(); ++i) releases += MidiEventQueue::isNoteOn(q.at(i)) ? 0 : 1;
    EXPECT_EQ(releases, 201);
    EXPECT_EQ(q.at(q.count() - 1).pedal, 1);
    EXPECT_EQ(q.at(q.count() - 2).key, 199 % 128);
    EXPECT_FALSE(q.releaseLost());

    MidiEventQueue full;
    for (int32_t i = 0; i < MidiEventQueue::kCapacity; ++i) full.append({0, 1, 0, 0, -1});
    EXPECT_FALSE(full.append({0, 2, 0, 0, -1}));
    EXPECT_TRUE(full.releaseLost());
    full.clear();
    EXPECT_FALSE(full.releaseLost());
    EXPECT_EQ(full.count(), 0);

    // Through the synth: a flood of note-ons, then their note-offs, leaves no voice held.
    Rig rig;
    rig.settle();
    for (int32_t i = 0; i < 700; ++i) rig.midi(0x90, static_cast<uint8_t>(i % 128), 90, i % 64);
    for (int32_t i = 0; i < 128; ++i) rig.midi(0x80, static_cast<uint8_t>(i), 0, 64);
    rig.render(128);
    for (int32_t i = 0; i < 20; ++i) rig.render(64);
    for (int32_t key = 0; key < 128; ++key) EXPECT_EQ(rig.synth->engine()->isKeyHeld(key), 0);
}

TEST(BlockProcessing, SilencePaths)
{
    {
        // Not initialised: zeros on both outputs, the queue emptied.
        Rig rig(false);
        rig.midi(0x90, 60, 100);
        rig.render(64);
        for (size_t i = 0; i < 64; ++i) EXPECT_EQ(rig.left[i] + rig.right[i], 0.0f);
        EXPECT_EQ(rig.synth->midiEventQueue().count(), 0);
        rig.render(64, false);
        EXPECT_EQ(rig.left[0], 0.0f);
        EXPECT_EQ(rig.right[0], 1.0f);
    }
    {
        // No frames: the queue is only emptied.
        Rig rig;
        rig.settle();
        rig.midi(0x90, 60, 100);
        rig.render(0);
        EXPECT_EQ(rig.synth->midiEventQueue().count(), 0);
        rig.render(64);
        EXPECT_EQ(rig.firstSound(), -1);
    }
    {
        // A mono output: the right one is null and never written; the left one sounds.
        Rig rig;
        rig.settle();
        rig.midi(0x90, 60, 100);
        rig.render(1024, false);
        EXPECT_GE(rig.firstSound(), 0);
        for (float x : rig.right) EXPECT_EQ(x, 1.0f);
        float* nothing[2] = {nullptr, nullptr};
        rig.synth->processBlock(nullptr, nothing, 64);
        rig.synth->processBlock(nullptr, nullptr, 64);
    }
    {
        // During the silent phase of a program change the output is exactly zero.
        Rig rig;
        rig.settle();
        rig.midi(0x90, 60, 100);
        rig.render(512);
        rig.synth->setProgram(4);
        for (int32_t i = 0; i < 2756; ++i) rig.render(1);
        EXPECT_EQ(rig.synth->silentUntilReapplied(), 1);
        EXPECT_EQ(rig.left[0], 0.0f);
    }
}

// A value another thread hands over is stored by the audio thread, at its next block, while blocks
// run; while none runs (a host that flushed with an empty block) it is stored at once.
TEST(BlockProcessing, AHandedOverValueWaitsForTheNextBlockWhileBlocksRun)
{
    Rig rig;
    rig.settle();
    const float before = rig.synth->getParameter(pid::kModWheel);
    rig.synth->handOverParameter(pid::kModWheel, 0.75f);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(pid::kModWheel), before);
    rig.render(64);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(pid::kModWheel), 0.75f);

    rig.render(0);
    rig.synth->handOverParameter(pid::kModWheel, 0.25f);
    EXPECT_FLOAT_EQ(rig.synth->getParameter(pid::kModWheel), 0.25f);
}

// The editor's change while blocks run: the memory holds it at once (the editor shows it), and the
// engine, which only the block loop changes then, takes it with the next block, as it takes the
// same change while no block runs (applied at once).
TEST(BlockProcessing, AnEditorChangeWhileBlocksRunReachesTheEngineWithTheNextBlock)
{
    struct Case
    {
        ParamId id;
        float value;
        float (*engineValue)(CMoteurSynthese&);
    };
    const Case cases[] = {
        {pid::kVolume, 0.2f, [](CMoteurSynthese& e) { return e.outputGainTarget(); }},
        {pid::kBendRange, 0.9f, [](CMoteurSynthese& e) { return e.pitchBendRange(); }},
        {pid::kPolyphony, 1.0f,
         [](CMoteurSynthese& e) { return static_cast<float>(e.polyphony()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const auto editorChange = [&](CTavorSorrel& synth)
        {
            synth.setDeferredUpdates(0);
            synth.setParameter(c.id, c.value);
            synth.setDeferredUpdates(1);
        };
        Rig stopped;
        editorChange(*stopped.synth);
        const float expected = c.engineValue(*stopped.synth->engine());

        Rig rig;
        rig.settle();
        const float before = c.engineValue(*rig.synth->engine());
        ASSERT_NE(before, expected);
        editorChange(*rig.synth);
        EXPECT_FLOAT_EQ(rig.synth->getParameter(c.id), stopped.synth->getParameter(c.id));
        EXPECT_EQ(c.engineValue(*rig.synth->engine()), before)
            << "another thread changed the engine while blocks run";
        rig.render(64);
        EXPECT_EQ(c.engineValue(*rig.synth->engine()), expected);
    }
}

TEST(BlockProcessing, FadeLengthsFollowTheSampleRate)
{
    struct Case
    {
        float rate;
        bool reprogram;
        int32_t length;
    };
    const Case cases[] = {{44100.0f, false, 2756}, {44100.0f, true, 5512}, {48000.0f, false, 3000},
                          {48000.0f, true, 6000},  {10.0f, false, 1},      {10.0f, true, 1}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.synth->setSampleRate(c.rate);
        rig.settle();
        if (c.reprogram)
            rig.synth->beginReprogram();
        else
            rig.synth->setProgram(7);
        EXPECT_FLOAT_EQ(rig.synth->fadeStep(), 1.0f / static_cast<float>(c.length));
        // One frame a block: the fade-out ends with the silent phase, the fade-in as long again.
        int32_t out = 0;
        while (rig.synth->silentUntilReapplied() == 0 && out < 10 * c.length + 10)
        {
            rig.render(1);
            ++out;
        }
        int32_t in = 0;
        rig.render(1); // the silent block re-applies everything and starts the fade-in
        ++in;
        while (rig.synth->fadeActive() != 0 && in < 10 * c.length + 10)
        {
            rig.render(1);
            ++in;
        }
        EXPECT_NEAR(out, c.length, 1) << c.rate << (c.reprogram ? " reprogram" : " program");
        EXPECT_NEAR(in, c.length + 1, 1) << c.rate << (c.reprogram ? " reprogram" : " program");
    }
    // The current program changes nothing; a new one during the fade-in fades out from full.
    Rig rig;
    rig.settle();
    rig.synth->setProgram(rig.synth->currentProgram());
    EXPECT_EQ(rig.synth->fadeActive(), 0);
    rig.synth->setProgram(3);
    while (rig.synth->silentUntilReapplied() == 0) rig.render(1);
    rig.render(100);
    EXPECT_EQ(rig.synth->silentUntilReapplied(), 0);
    EXPECT_EQ(rig.synth->fadeActive(), 1);
    rig.synth->setProgram(4);
    int32_t out = 0;
    while (rig.synth->silentUntilReapplied() == 0 && out < 10000)
    {
        rig.render(1);
        ++out;
    }
    EXPECT_NEAR(out, 2756, 1);
}

// The host sets a new rate while another thread renders: the engine moves its delay lines into
// buffers sized for the rate, and no block may read the old ones meanwhile (the sanitizer build
// sees any read of a freed line). Blocks keep coming and stay finite throughout.
TEST(BlockProcessing, RateChangesWhileBlocksRunMoveTheLinesSafely)
{
    Rig rig;
    rig.settle();
    // No notes: the blocks are the effects alone, reading their lines most of the time.
    enableAllEffects(*rig.synth->engine());
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            std::vector<float> left(256), right(256);
            float* out[2] = {left.data(), right.data()};
            while (!done.load())
            {
                rig.synth->processBlock(nullptr, out, 256);
                for (size_t i = 0; i < left.size(); ++i)
                    if (!std::isfinite(left[i]) || !std::isfinite(right[i])) finite.store(false);
                blocks.fetch_add(1);
            }
        });
    constexpr int32_t kChanges = 90;
    for (int32_t change = 0; change < kChanges; ++change)
    {
        rig.synth->setSampleRate(change % 3 == 0   ? 192000.0f
                                 : change % 3 == 1 ? 44100.0f
                                                   : 96000.0f);
        // A block at each rate, so that the lines are written between the moves.
        const int32_t until = blocks.load() + 1;
        for (int32_t wait = 0; wait < 2000 && blocks.load() < until; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), kChanges);
}

// A new instance's blocks write into memory nobody wrote before: the effects' delay lines (of
// megabytes), the voices' buffers. Every page of it is backed when the instance is set up, not by
// a page fault in the block that first writes there (hundreds in the first second, up to a
// hundred in one block, each a trip into the system). Counted on the rendering thread around the
// blocks only: the start-up fade, a chord, then every effect switched on while it plays.
TEST(BlockProcessing, ANewInstanceTakesNoPageFaultsInItsBlocks)
{
#ifdef TS_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory takes faults of its own";
#endif
    const auto faultsNow = []
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    // The process-wide tables an instance shares are made once, by the first one, which also plays
    // what the counted one plays: the code and the constant tables it runs through are then read
    // in already, and what is counted is the instance's own memory.
    const auto pressChordWithEveryEffect = [](Rig& r)
    {
        EngineRig::makePlayable(*r.synth->engine());
        enableAllEffects(*r.synth->engine());
        routeEveryEffect(*r.synth->engine());
        for (uint8_t key : {48, 55, 60, 64}) r.midi(0x90, key, 100);
    };
    {
        Rig warm;
        warm.settle();
        pressChordWithEveryEffect(warm);
        for (int32_t b = 0; b < 344; ++b) warm.render(256);
    }
    Rig rig;
    rig.synth->setSampleRate(44100.0f);
    rig.synth->setBlockSize(256);
    long faults = 0;
    int32_t faultingBlocks = 0;
    const auto play = [&](int32_t blocks)
    {
        std::vector<float> left(256), right(256);
        float* out[2] = {left.data(), right.data()};
        for (int32_t b = 0; b < blocks; ++b)
        {
            const long before = faultsNow();
            rig.synth->processBlock(nullptr, out, 256);
            const long taken = faultsNow() - before;
            faults += taken;
            faultingBlocks += taken > 0 ? 1 : 0;
        }
    };
    play(20);
    for (int32_t i = 0; i < 20 && rig.synth->fadeActive() != 0; ++i)
    {
        rig.synth->idleProcessor();
        play(9);
    }
    ASSERT_EQ(rig.synth->fadeActive(), 0);
    pressChordWithEveryEffect(rig);
    play(344); // two seconds
    std::printf("a new instance's blocks took %ld page faults, in %d blocks\n", faults,
                faultingBlocks);
    EXPECT_LE(faults, 4) << "in " << faultingBlocks << " blocks";
}

TEST(BlockProcessing, TransportTempoIsClampedAndAStopActsOnce)
{
    Rig rig;
    rig.settle();
    CMoteurSynthese& e = *rig.synth->engine();
    const double tempos[][2] = {{0.0, 1.0}, {1000.0, 350.0}, {-5.0, 1.0}, {97.0, 97.0}};
    for (const auto& t : tempos)
    {
        rig.synth->setTransport(2, t[0], 4, 4, 0, 0, 0, 64, 0);
        EXPECT_EQ(e.getTempo(), t[1]);
        rig.render(64);
        EXPECT_EQ(rig.synth->hostTempo(), t[1]);
    }
    rig.synth->setTransport(2, std::nan(""), 4, 4, 0, 0, 0, 64, 0);
    EXPECT_EQ(e.getTempo(), 97.0);

    // A held note is released when the transport stops, and only then.
    rig.synth->setTransport(2, 120.0, 4, 4, 0, 0, 0, 64, 0);
    rig.midi(0x90, 64, 100);
    rig.render(64);
    rig.synth->setTransport(2, 120.0, 4, 4, 0, 0, 0, 64, 0);
    rig.render(64);
    EXPECT_EQ(e.isKeyHeld(64), 1);
    rig.render(64);
    rig.render(64);
    EXPECT_EQ(e.isKeyHeld(64), 0);
    rig.midi(0x90, 65, 100);
    rig.render(64);
    rig.render(64);
    EXPECT_EQ(e.isKeyHeld(65), 1);
}

namespace
{
// A library grouped by bank, then by type: bank "Steps" holds 12 presets of one type, named so
// that preset k sorts at index k; bank "Zeta" holds a type "A" of one preset and a type "B" of
// three. Id 0 tells every preset apart.
float stepValue(int32_t index)
{
    return 0.5f + static_cast<float>(index) / 1000.0f;
}

void writeSteppingLibrary(const std::string& folder)
{
    char names[16][16];
    for (int32_t k = 0; k < 12; ++k)
    {
        std::snprintf(names[k], sizeof names[k], "Step %.2d", k);
        TestPresetLibrary::writePreset(folder, {1 + k, names[k], "Steps", "Pad", stepValue(k)});
    }
    TestPresetLibrary::writePreset(folder, {50, "Z A", "Zeta", "A", 0.75f});
    for (int32_t k = 0; k < 3; ++k)
    {
        std::snprintf(names[12 + k], sizeof names[12 + k], "Z B%d", k);
        TestPresetLibrary::writePreset(folder,
                                       {51 + k, names[12 + k], "Zeta", "B", 0.8f + k / 1000.0f});
    }
}
} // namespace

TEST(IdleProcessor, PresetStepsAndProgramChangesLoadThroughTheFade)
{
    TempFolder folder;
    writeSteppingLibrary(folder.path() + "/");
    RecordingController controller;
    TestSynth synth(true, folder.path());
    synth.initialize(nullptr, &controller);
    ASSERT_TRUE(synth.isInitialised()); // without preset 485 it starts from the init sound
    synth.setPresetSortColumn(1, 8, 0); // bank
    synth.setPresetSortColumn(1, 7, 3); // type
    std::vector<float> left(64), right(64);
    float* out[2] = {left.data(), right.data()};
    auto settle = [&]
    {
        for (int32_t i = 0; i < 400 && synth.fadeActive() != 0; ++i)
            synth.processBlock(nullptr, out, 64);
    };
    settle();

    struct Case
    {
        int32_t selected;
        ParamId step; // 215 up the list (the preset before), 216 down (the one after)
        int32_t loaded;
    };
    const Case cases[] = {{0, 215, 11}, {5, 215, 4}, {11, 216, 0}, {3, 216, 4}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(synth.loadPresetAt(0, 0, c.selected), 0);
        settle();
        synth.setDeferredUpdates(0);
        synth.setParameter(c.step, 1.0f);
        synth.setParameter(c.step, 0.0f);
        EXPECT_TRUE(synth.idleProcessor()); // the tick tells the load it made
        // The preset is the current memory at once; the fade applies it while silent.
        EXPECT_EQ(synth.fadeActive(), 1);
        EXPECT_FLOAT_EQ(synth.getParameter(0), stepValue(c.loaded));
        settle();
        EXPECT_FLOAT_EQ(synth.getParameter(0), stepValue(c.loaded)) << c.selected << " " << c.step;
        EXPECT_EQ(synth.presetManager()->getSelectedIndex(), c.loaded);
    }

    // A sound handed over as a memory (as a VST 3 editor's choice reaches the processor) leaves
    // the catalogue's selection behind: the step starts from the preset that plays.
    ASSERT_EQ(synth.loadPresetAt(0, 0, 7), 0);
    settle();
    const PresetMemory seventh = synth.getCurrentMemory();
    ASSERT_EQ(synth.loadPresetAt(0, 0, 2), 0);
    settle();
    synth.setPendingPreset(seventh);
    synth.beginReprogram();
    settle();
    ASSERT_FLOAT_EQ(synth.getParameter(0), stepValue(7));
    ASSERT_EQ(synth.presetManager()->getSelectedIndex(), 2);
    synth.setDeferredUpdates(0);
    synth.setParameter(216, 1.0f);
    synth.setParameter(216, 0.0f);
    EXPECT_TRUE(synth.idleProcessor());
    settle();
    EXPECT_FLOAT_EQ(synth.getParameter(0), stepValue(8));

    // A MIDI program change loads from the sub-group and group of the bank select. (The blocks
    // above ran far faster than the clock, which leaves program changes to the rendering thread;
    // the host stopped rendering since.)
    synth.blocksStopped();
    const uint8_t msb[3] = {0xB0, 0, 1}, lsb[3] = {0xB0, 32, 1}, program[3] = {0xC0, 2, 0};
    synth.decodeMidi(msb, 0);
    synth.decodeMidi(lsb, 0);
    synth.decodeMidi(program, 0);
    EXPECT_TRUE(synth.idleProcessor());
    EXPECT_FALSE(synth.idleProcessor()); // a request is taken once
    settle();
    EXPECT_FLOAT_EQ(synth.getParameter(0), 0.802f);
    EXPECT_STREQ(synth.getCurrentMemory().presetInfo.name, "Z B2");
    EXPECT_EQ(synth.bankSelectMsb(), 1);
    EXPECT_EQ(synth.bankSelectLsb(), 1);

    // A program beyond the sub-group leaves the sound as it is and starts no fade.
    synth.blocksStopped();
    const uint8_t far[3] = {0xC0, 17, 0};
    synth.decodeMidi(far, 0);
    EXPECT_TRUE(synth.idleProcessor()); // taken all the same: its bank select is the new one
    EXPECT_EQ(synth.fadeActive(), 0);
    EXPECT_FLOAT_EQ(synth.getParameter(0), 0.802f);
    EXPECT_STREQ(synth.getCurrentMemory().presetInfo.name, "Z B2");
}

// A new sound is put in place by a reset of the voices once every parameter is applied. The keys
// pressed while it is being taken (the old sound fading out, or silent before the apply) wait for
// it and sound with it, a key released meanwhile too; the keys held before the change stay at
// rest, and an all-notes-off or a transport stop meanwhile leaves nothing to play.
TEST(BlockProcessing, NotesPressedWhileANewSoundIsTakenSoundWithIt)
{
    enum class When
    {
        HeldBefore,
        FadingOut,
        Silent,
        PressedAndReleased,
        ThenAllNotesOff,
        ThenTransportStops,
    };
    struct Case
    {
        const char* name;
        When when;
        bool heard;
    };
    const Case cases[] = {
        {"held before the change", When::HeldBefore, false},
        {"pressed as the old sound fades out", When::FadingOut, true},
        {"pressed while silent, before the apply", When::Silent, true},
        {"pressed and released during the fade", When::PressedAndReleased, true},
        {"followed by an all-notes-off", When::ThenAllNotesOff, false},
        {"followed by a transport stop", When::ThenTransportStops, false},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.settle();
        auto transport = [&](int32_t playing)
        { rig.synth->setTransport(playing, 120.0, 4, 4, 0, 0, 0, 64, 0); };
        transport(1);
        rig.render(64);
        if (c.when == When::HeldBefore) rig.midi(0x90, 60, 100);
        rig.render(64);
        rig.synth->setProgram(7);
        EXPECT_TRUE(rig.synth->newSoundAwaited()) << c.name;
        rig.render(512);
        if (c.when == When::Silent)
            while (rig.synth->silentUntilReapplied() == 0) rig.render(64);
        if (c.when != When::HeldBefore) rig.midi(0x90, 60, 100);
        transport(1);
        rig.render(64);
        if (c.when == When::PressedAndReleased) rig.midi(0x80, 60, 0);
        if (c.when == When::ThenAllNotesOff) rig.midi(0xB0, 124, 0);
        transport(c.when == When::ThenTransportStops ? 0 : 1);
        rig.render(64);
        // The old sound fades out; the block after the silence applies the new one.
        while (rig.synth->newSoundAwaited())
        {
            transport(c.when == When::ThenTransportStops ? 0 : 1);
            rig.render(64);
        }
        EngineRig::makePlayable(*rig.synth->engine());
        float peak = 0.0f;
        for (int32_t b = 0; b < 64; ++b)
        {
            rig.render(64);
            for (float s : rig.left) peak = std::max(peak, std::fabs(s));
        }
        // Kept at rest, only what the effects keep through a reset is left.
        if (c.heard)
            EXPECT_GT(peak, 0.05f) << c.name;
        else
            EXPECT_LT(peak, 1e-3f) << c.name;
    }
}

// A key waits for a program change until it is loaded, however long the housekeeping takes; only
// housekeeping that never comes is bounded: once the key has waited the bound on the wall clock,
// it plays with the sound in place, and that change holds no later key. A new change waits again.
TEST(BlockProcessing, AProgramChangeThatNothingLoadsHoldsAKeyForTheBoundAtMost)
{
    Rig rig;
    rig.settle();
    int64_t rendered = 0;
    // Renders blocks of 64 frames, about one a millisecond, until the engine sounds; answers the
    // frames from `from` to the sound (-1 when it stays silent over `seconds` of the clock).
    auto framesToSound = [&](int64_t from, double seconds)
    {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::duration<double>(seconds));
        while (std::chrono::steady_clock::now() < until)
        {
            rig.render(64);
            for (int32_t i = 0; i < 64; ++i)
                if (std::fabs(rig.left[static_cast<size_t>(i)]) > 1e-3f)
                {
                    rendered += 64;
                    return rendered - 64 + i - from;
                }
            rendered += 64;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return int64_t{-1};
    };
    auto release = [&](uint8_t key)
    {
        rig.midi(0x80, key, 0);
        for (int32_t b = 0; b < 1500; ++b) rig.render(64); // the release dies away
        rendered += 1500 * 64;
    };

    // A key with no change: the engine's latency and the attack to the level looked for.
    rig.midi(0x90, 58, 100);
    const int64_t atOnce = framesToSound(rendered, 1.0);
    ASSERT_GE(atOnce, 0);
    release(58);

    rig.midi(0xC0, 3, 0);
    EXPECT_TRUE(rig.synth->newSoundAwaited());
    rig.midi(0x90, 60, 100);
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(framesToSound(rendered, 1.0), -1) << "the key waits for the change";
    EXPECT_GE(framesToSound(rendered, CTavorSorrel::kLongestWaitSeconds + 1.0), 0);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_GE(waited, CTavorSorrel::kLongestWaitSeconds);
    EXPECT_EQ(rig.synth->programChangePending(), 1); // still not loaded
    EXPECT_FALSE(rig.synth->newSoundAwaited());
    release(60);

    rig.midi(0x90, 62, 100);
    EXPECT_LE(framesToSound(rendered, 1.0), atOnce + 64) << "a later key is held";
    release(62);

    rig.midi(0xC0, 4, 0);
    rig.midi(0x90, 64, 100);
    EXPECT_EQ(framesToSound(rendered, 0.5), -1) << "a new change waits again";
}

// A release lost to a queue full of releases ends the keys that wait for a new sound with the
// all-notes-off it owes: none of them plays once the sound is in place.
TEST(BlockProcessing, AWaitingKeyWhoseReleaseIsLostNeverPlays)
{
    Rig rig;
    rig.settle();
    rig.synth->setProgram(7);
    rig.render(64);
    rig.midi(0x90, 60, 100);
    rig.render(64);
    ASSERT_TRUE(rig.synth->newSoundAwaited());
    // The block's queue full of releases, then the on-screen keyboard's release of the key.
    for (int32_t i = 0; i < MidiEventQueue::kCapacity; ++i)
        rig.midi(0x80, static_cast<uint8_t>(i % 128 == 60 ? 61 : i % 128), 0);
    rig.synth->handleNoteEvent(60, 0, 0, -1);
    rig.render(64);
    while (rig.synth->newSoundAwaited()) rig.render(64);
    EngineRig::makePlayable(*rig.synth->engine());
    float peak = 0.0f;
    for (int32_t b = 0; b < 64; ++b)
    {
        rig.render(64);
        for (float s : rig.left) peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LT(peak, 1e-3f);
}

// While the host renders offline no deadline waits for a block: a block that finds the memories
// held by another thread (the housekeeping saving the state for its notice) waits for the hold
// instead of leaving its notes to the next block, so an export plays every note at the same
// sample however the saves fall. In real time such a block renders on and its notes wait.
TEST(BlockProcessing, AnOfflineBlockWaitsForAHoldRatherThanLeaveItsNotes)
{
    Rig rig;
    rig.settle();
    rig.synth->setOfflineRendering(true);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> saves{0};
    std::thread saver(
        [&]
        {
            while (!stop.load())
            {
                void* data = nullptr;
                if (rig.synth->getChunk(&data, false) > 0) saves.fetch_add(1);
            }
        });
    int64_t keptOver = 0, blocks = 0;
    // Until the saver has saved often beside the blocks, however busy the machine.
    for (; blocks < 20000 && (saves.load() < 2000 || blocks < 2000); ++blocks)
    {
        rig.midi(blocks % 2 == 0 ? 0x90 : 0x80, 60, 100);
        rig.render(64);
        if (rig.synth->midiEventQueue().count() != 0) ++keptOver;
    }
    stop.store(true);
    saver.join();
    std::printf("offline: %lld blocks beside %lld saves, %lld left their notes to the next block\n",
                static_cast<long long>(blocks), static_cast<long long>(saves.load()),
                static_cast<long long>(keptOver));
    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(keptOver, 0);
}

namespace
{
// A synth object whose preset reads can be held up where the files are read (the preset data's
// callback), with the memories let go: as a slow disk holds up a load or a restore.
class SlowReadSynth : public TestSynth
{
public:
    SlowReadSynth() : TestSynth(true) {}
    int32_t loadPresetData(int32_t kind, int32_t number, const char* path) override
    {
        if (holdReads.load())
        {
            reading.store(true);
            while (holdReads.load()) std::this_thread::yield();
        }
        return TestSynth::loadPresetData(kind, number, path);
    }
    std::atomic<bool> holdReads{false};
    std::atomic<bool> reading{false};
};
} // namespace

// From the moment a load or a restore begins (before the memories are let go and the files are
// read), the keys pressed wait for its sound: pressed while its files are read, they are heard
// with it, not handed to the engine and then held at rest by the new sound's reset.
TEST(BlockProcessing, KeysPressedWhileALoadReadsItsFilesSoundWithTheNewSound)
{
    struct Case
    {
        const char* name;
        std::function<void(CTavorSorrel&)> load;
    };
    const Case cases[] = {
        {"a state of no byte restored", [](CTavorSorrel& s) { s.loadStartupState(); }},
        {"a preset loaded", [](CTavorSorrel& s) { EXPECT_EQ(s.loadPreset(12), 0); }},
    };
    for (const Case& c : cases)
    {
        SlowReadSynth synth;
        RecordingController controller;
        synth.initialize(nullptr, &controller);
        std::vector<float> left(64), right(64);
        float* out[2] = {left.data(), right.data()};
        auto render = [&] { synth.processBlock(nullptr, out, 64); };
        for (int32_t i = 0; i < 1000 && synth.fadeActive() != 0; ++i) render();
        EngineRig::makePlayable(*synth.engine());

        synth.holdReads.store(true);
        std::thread host([&] { c.load(synth); });
        while (!synth.reading.load()) std::this_thread::yield();
        // Blocks go on while the files are read; a key is pressed with one of them.
        render();
        const uint8_t on[3] = {0x90, 60, 100};
        synth.decodeMidi(on, 0);
        for (int32_t b = 0; b < 4; ++b) render();
        synth.holdReads.store(false);
        host.join();
        while (synth.newSoundAwaited()) render();
        EngineRig::makePlayable(*synth.engine());
        float peak = 0.0f;
        for (int32_t b = 0; b < 64; ++b)
        {
            render();
            for (float s : left) peak = std::max(peak, std::fabs(s));
        }
        EXPECT_GT(peak, 0.05f) << c.name;
    }
}
