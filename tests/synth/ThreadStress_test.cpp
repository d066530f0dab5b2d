// The synth object with its engine driven from three threads at once, as hosts drive it: the audio
// thread renders blocks with a flood of MIDI notes and a learned controller moving sixteen
// parameters; a second thread restores states, loads presets and starts again from the start-up
// preset; a third saves states. (The two host threads take turns, as every binding's lock makes
// them do.) A watchdog fails the run when any call does not return; every saved state must read
// back valid and hold one block's values, and the note ring's indices must never cross. A preset
// handed over while blocks run is taken by the block loop, and keeps the learned controllers'
// latest values, also when it is taken while a preset load reads its files; once blocks stop it
// becomes the sound at the next idle tick. A thread that saves over and over never keeps two
// blocks in a row out of the memories, and the on-screen keyboard's clicks made while no block
// runs all end once blocks run again. The editor's changes beside learned controllers on the same
// mix balances leave the memory, the line mixer and the engine where the last writes put them.
// The runs go on past their time until their counts are reached (longer on a busy machine);
// TS_STRESS_SECONDS lengthens them by hand; the ThreadSanitizer build (preset "tsan") runs the
// same tests.
#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/engine/NoteEventRing.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "presets/CClassePreset.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include "support/FactoryLibraryFolder.h"
#include "support/StressRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using stress::kStamped;
using stress::kStampIds;
using stress::Stamp;
using stress::stampOf;
constexpr int32_t kBlock = 64;
constexpr int32_t kStampCc = 20;
constexpr int32_t kStormCc = 40; // 40..55: one controller for each stamped parameter
enum Lane
{
    kAudioLane,
    kRestoreLane,
    kSaveLane,
};

std::unique_ptr<CTavorSorrel> makeSynth(bool withEngine)
{
    auto synth = std::make_unique<CTavorSorrel>(withEngine, factory_folder::path());
    synth->initialize(nullptr, nullptr);
    for (ParamId id : kStampIds) synth->bindMidiController(id, kStampCc);
    return synth;
}

std::vector<unsigned char> save(CTavorSorrel& synth)
{
    void* data = nullptr;
    const int32_t size = synth.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 && bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                        : std::vector<unsigned char>();
}

// Every stamp a saved state may show: one block's controller value, or a loaded preset's or the
// start-up preset's own values (a state restored here is one saved here).
struct Stamps
{
    std::vector<Stamp> accepted;
    std::vector<int32_t> presetNumbers;

    Stamps()
    {
        auto probe = makeSynth(false);
        accepted.push_back(stampOf(probe->getCurrentMemory()));
        for (int32_t v = 0; v < 128; ++v)
        {
            probe->applyController(kStampCc, v);
            accepted.push_back(stampOf(probe->getCurrentMemory()));
        }
        for (int32_t k = 0; k < 6; ++k)
        {
            const int32_t number = probe->presetManager()->getPresetNumberAt(0, 0, k);
            if (number < 0 || probe->loadPreset(number) != 0) continue;
            presetNumbers.push_back(number);
            accepted.push_back(stampOf(probe->getCurrentMemory()));
        }
    }
    bool holds(const Stamp& s) const
    {
        for (const Stamp& a : accepted)
            if (a == s) return true;
        return false;
    }
};

// What the audio thread plays: note-ons and note-offs on keys spread over five octaves at offsets
// through the block, now and then the sustain pedal, breath and expression (which the option
// "expression as aftertouch" reads), channel and key pressure (which move the engine from the
// decoder, so only from a scope that owns the memories while another thread may change the
// engine), bank select with a program change of the first bank, and the learned controller with
// the block's stamp value.
void playBlock(CTavorSorrel& synth, std::mt19937& random, int64_t block, float* left, float* right)
{
    const auto value = static_cast<uint8_t>(block % 128);
    const uint8_t breath[3] = {0xB0, 2, value};
    const uint8_t expression[3] = {0xB0, 11, value};
    const uint8_t pressure[3] = {0xD0, value, 0};
    const uint8_t keyPressure[3] = {0xA0, static_cast<uint8_t>(36 + block % 60), value};
    synth.decodeMidi(breath, 0);
    synth.decodeMidi(expression, 0);
    synth.decodeMidi(pressure, 0);
    synth.decodeMidi(keyPressure, 0);
    if (block % 53 == 0)
    {
        // The programs of the first bank are among the accepted stamps.
        const uint8_t msb[3] = {0xB0, 0, 0};
        const uint8_t lsb[3] = {0xB0, 32, 0};
        const uint8_t program[3] = {0xC0, static_cast<uint8_t>((block / 53) % 6), 0};
        synth.decodeMidi(msb, 0);
        synth.decodeMidi(lsb, 0);
        synth.decodeMidi(program, 0);
    }
    for (int32_t k = 0; k < 12; ++k)
    {
        const auto key = static_cast<uint8_t>(36 + random() % 60);
        const uint8_t on[3] = {0x90, key, static_cast<uint8_t>(1 + random() % 126)};
        const uint8_t off[3] = {0x80, key, 0};
        synth.decodeMidi(random() % 2 != 0 ? on : off, static_cast<int32_t>(random() % kBlock));
    }
    if (block % 97 == 0)
    {
        const uint8_t pedal[3] = {0xB0, 64, static_cast<uint8_t>(block % 2 != 0 ? 127 : 0)};
        synth.decodeMidi(pedal, 0);
    }
    const uint8_t stamp[3] = {0xB0, kStampCc, static_cast<uint8_t>(block % 128)};
    synth.decodeMidi(stamp, 0);
    float* outputs[2] = {left, right};
    synth.processBlock(nullptr, outputs, kBlock);
}

bool ringCrossed(CTavorSorrel& synth)
{
    const int32_t pending = synth.engine()->pendingNoteEvents();
    return pending < 0 || pending > NoteEventRing::kSize;
}

void renderBlocks(CTavorSorrel& synth, int32_t count)
{
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    for (int32_t b = 0; b < count; ++b) synth.processBlock(nullptr, outputs, kBlock);
}

// A preset of the library under a name of its own, as the editor side hands it over.
std::unique_ptr<PresetMemory> handedOverPreset(int32_t number, const char* name)
{
    auto probe = makeSynth(false);
    EXPECT_EQ(probe->loadPreset(number), 0);
    auto memory = std::make_unique<PresetMemory>(probe->getCurrentMemory());
    std::snprintf(memory->presetInfo.name, sizeof memory->presetInfo.name, "%s", name);
    return memory;
}
} // namespace

TEST(SynthThreads, RestoresLoadsAndSavesBesideANoteFloodNeverHangAndSaveOneBlockEach)
{
    const Stamps stamps;
    ASSERT_GE(stamps.presetNumbers.size(), 3u);
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    ASSERT_EQ(synth->midiLearn().boundCount(), kStamped);

    constexpr int64_t kBlocks = 100, kSaves = 10, kRestoresAndLoads = 10;
    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0}, crossings{0};
    std::mutex hostLock; // the binding's lock: one host call at a time beside the audio thread
    std::vector<std::vector<unsigned char>> savedStates;
    // Read by the run on this thread while the host threads count them.
    std::atomic<int64_t> saves{0}, restores{0}, loads{0};
    int64_t invalid = 0, torn = 0;
    stress::Run run(stress::seconds(3.0),
                    {{"blocks", blocks, kBlocks},
                     {"saves", saves, kSaves},
                     {"restores and loads", [&] { return restores.load() + loads.load(); },
                      kRestoresAndLoads}});

    std::thread audio(
        [&]
        {
            std::mt19937 random(7);
            std::vector<float> left(kBlock), right(kBlock);
            for (int64_t block = 0; !stop.load(); ++block)
            {
                watchdog.watch(kAudioLane, "a block",
                               [&]
                               { playBlock(*synth, random, block, left.data(), right.data()); });
                if (ringCrossed(*synth)) ++crossings;
                blocks.store(block + 1);
            }
        });
    std::thread restorer(
        [&]
        {
            std::mt19937 random(11);
            for (int64_t n = 0; !stop.load(); ++n)
            {
                {
                    std::lock_guard<std::mutex> lock(hostLock);
                    const int32_t kind = static_cast<int32_t>(n % 5);
                    if (kind <= 1 && !savedStates.empty())
                    {
                        const auto& state = savedStates[random() % savedStates.size()];
                        watchdog.watch(kRestoreLane, "a state restore",
                                       [&] {
                                           return synth->setChunk(
                                               state.data(), static_cast<int32_t>(state.size()),
                                               false);
                                       });
                        ++restores;
                    }
                    else if (kind <= 3)
                    {
                        const int32_t number =
                            stamps.presetNumbers[random() % stamps.presetNumbers.size()];
                        watchdog.watch(kRestoreLane, "a preset load",
                                       [&] { return synth->loadPreset(number); });
                        ++loads;
                    }
                    else
                    {
                        watchdog.watch(kRestoreLane, "a start-up state",
                                       [&] { synth->loadStartupState(); });
                        watchdog.watch(kRestoreLane, "the housekeeping",
                                       [&] { return synth->idleProcessor(); });
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 2500));
            }
        });
    std::thread saver(
        [&]
        {
            for (int64_t n = 0; !stop.load(); ++n)
            {
                std::vector<unsigned char> state;
                {
                    std::lock_guard<std::mutex> lock(hostLock);
                    state = watchdog.watch(kSaveLane, "a state save", [&] { return save(*synth); });
                    ++saves;
                }
                auto a = std::make_unique<PresetMemory>();
                auto b = std::make_unique<PresetMemory>();
                MidiLearn map;
                const bool valid =
                    state.size() > StateChunk::kBytes &&
                    StateChunk::isValid(state.data(), StateChunk::kBytes) &&
                    StateChunk::readLearnRecord(state.data() + StateChunk::kBytes,
                                                state.size() - StateChunk::kBytes, map) &&
                    map.boundCount() == kStamped;
                if (!valid)
                {
                    ++invalid;
                    continue;
                }
                float selector = 0.0f;
                StateChunk::read(state.data(), *a, *b, selector);
                if (!stamps.holds(stampOf(selector >= 0.5f ? *b : *a)))
                {
                    ++torn;
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(hostLock);
                    if (savedStates.size() < 64)
                        savedStates.push_back(state);
                    else if (n % 4 == 0)
                        savedStates[static_cast<size_t>(n) % 64] = state;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });

    run.wait();
    stop.store(true);
    audio.join();
    restorer.join();
    saver.join();

    std::printf("synth stress: %.1f s, %lld blocks, %lld saves (%lld invalid, %lld mixed), "
                "%lld restores, %lld loads, %lld ring crossings, no hang\n",
                run.seconds(), static_cast<long long>(blocks.load()),
                static_cast<long long>(saves.load()), static_cast<long long>(invalid),
                static_cast<long long>(torn), static_cast<long long>(restores.load()),
                static_cast<long long>(loads.load()), static_cast<long long>(crossings.load()));
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_EQ(crossings.load(), 0);
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(torn, 0) << "saved states held the values of two blocks";
    EXPECT_GT(blocks.load(), kBlocks);
    EXPECT_GT(saves.load(), kSaves);
    EXPECT_GT(restores.load() + loads.load(), kRestoresAndLoads);
}

// A preset handed over as a whole while blocks run (the VST 3 editor's choice reaching the
// processor) during a storm of learned controllers: until the fade-out ends the state still holds
// the sound that plays, then the block loop takes the received memory whole, and every controller
// keeps the last value it sent after the hand-over, even though it sent it before the take.
TEST(SynthThreads, APresetHandedOverDuringAControllerStormKeepsEveryLearnedValue)
{
    const Stamps stamps;
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    // Each of the sixteen parameters on a controller of its own.
    for (int32_t i = 0; i < kStamped; ++i)
        ASSERT_TRUE(synth->bindMidiController(kStampIds[i], kStormCc + i));
    auto probe = makeSynth(false);
    ASSERT_EQ(probe->loadPreset(stamps.presetNumbers[1]), 0);
    const auto copy = std::make_unique<PresetMemory>(probe->getCurrentMemory());
    const PresetMemory& received = *copy;
    const std::string playing = synth->getCurrentMemory().presetInfo.name;
    ASSERT_STRNE(received.presetInfo.name, playing.c_str());

    std::atomic<bool> handedOver{false};
    std::atomic<bool> taken{false};
    std::atomic<int64_t> blocksRun{0};
    std::array<int32_t, kStamped> lastSent{};
    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::thread audio(
        [&]
        {
            std::vector<float> left(kBlock), right(kBlock);
            float* outputs[2] = {left.data(), right.data()};
            int64_t blocksAfter = -1;
            // Paced as a host's audio thread is, a block every 64 frames at 44.1 kHz: the
            // reprogram fade-out then lasts 125 ms, so the save made right after the hand-over
            // falls inside it however the machine shares its cores (unpaced, the whole fade-out
            // could pass before the saving thread ran again).
            const auto period = std::chrono::microseconds(kBlock * 1000000 / 44100);
            auto next = std::chrono::steady_clock::now();
            for (int64_t block = 0; block < 200000; ++block)
            {
                if (handedOver.load() && blocksAfter < 0) blocksAfter = 0;
                // The storm goes on a little after the hand-over, then the controllers rest
                // while the fade-out still runs.
                if (blocksAfter < 8)
                {
                    for (int32_t i = 0; i < kStamped; ++i)
                    {
                        lastSent[i] = static_cast<int32_t>((block * 7 + i * 13) % 128);
                        const uint8_t cc[3] = {0xB0, static_cast<uint8_t>(kStormCc + i),
                                               static_cast<uint8_t>(lastSent[i])};
                        synth->decodeMidi(cc, 0);
                    }
                }
                watchdog.watch(kAudioLane, "a block",
                               [&] { synth->processBlock(nullptr, outputs, kBlock); });
                blocksRun.fetch_add(1);
                if (blocksAfter >= 0 && ++blocksAfter > 8 && synth->fadeActive() == 0) break;
                next += period;
                std::this_thread::sleep_until(next);
            }
            taken.store(true);
        });
    // Blocks run before the hand-over (however slowly a busy machine starts the audio thread), and
    // the start-up sound has faded in: a start-up fade-out that ended between the hand-over and
    // the fade it starts would take the preset at once.
    while (blocksRun.load() < 16 || synth->fadeActive() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    synth->setPendingPreset(received);
    synth->beginReprogram();
    const std::vector<unsigned char> during = save(*synth);
    handedOver.store(true);
    audio.join();
    ASSERT_TRUE(taken.load());

    ASSERT_EQ(during.size() > StateChunk::kBytes, true);
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(during.data(), *a, *b, selector);
    EXPECT_STREQ((selector >= 0.5f ? *b : *a).presetInfo.name, playing.c_str())
        << "the received preset replaced the sound before its fade-out ended";

    const PresetMemory& now = synth->getCurrentMemory();
    EXPECT_STREQ(now.presetInfo.name, received.presetInfo.name);
    EXPECT_EQ(std::memcmp(&now.presetInfo, &received.presetInfo, sizeof(PresetInfo)), 0);
    EXPECT_STREQ(now.chordText, received.chordText);
    for (int32_t i = 0; i < kStamped; ++i)
    {
        probe->applyController(kStampCc, lastSent[i]);
        EXPECT_EQ(now.values[ParamTable::slot(kStampIds[i])],
                  probe->getCurrentMemory().values[ParamTable::slot(kStampIds[i])])
            << "controller " << kStormCc + i << " lost its value";
    }
    std::vector<int32_t> stampedSlots;
    for (ParamId id : kStampIds) stampedSlots.push_back(ParamTable::slot(id));
    int32_t differing = 0;
    for (int32_t s = 0; s < PresetMemory::kValueSlots; ++s)
    {
        if (std::find(stampedSlots.begin(), stampedSlots.end(), s) != stampedSlots.end()) continue;
        if (s == PresetMemory::kHoldPedalSlot) continue;
        if (std::memcmp(&now.values[s], &received.values[s], sizeof(float)) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0) << "the taken memory was torn";
}

// The controller map's record written while another thread keeps rebinding parameters (a map
// restored or learned on another thread than the one that saves): every record reads back, none
// names a parameter twice.
TEST(SynthThreads, AMapRecordWrittenDuringRebindsNamesEveryParameterOnce)
{
    constexpr int32_t kControllers[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    MidiLearn map;
    for (int32_t i = 0; i < 40; ++i) map.bind(MidiLearn::learnableId(i), kControllers[i % 10]);
    std::atomic<bool> stop{false};
    std::thread rebinder(
        [&]
        {
            // A whole map rebound at once (a restored or imported map), again and again.
            for (uint32_t n = 0; !stop.load(); ++n)
            {
                map.bind(MidiLearn::learnableId(static_cast<int32_t>(n % 40)),
                         kControllers[(n * 7 + n / 40) % 10]);
                if (n % 40 == 39) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    std::vector<unsigned char> record(StateChunk::kMaxLearnBytes);
    int32_t refused = 0;
    int32_t written = 0;
    stress::Run run(stress::seconds(3.0) / 3.0, {{"records written", written, 200}});
    for (; !run.over(); ++written)
    {
        const size_t size = StateChunk::writeLearnRecord(map, record.data());
        MidiLearn read;
        if (!StateChunk::readLearnRecord(record.data(), size, read) || read.boundCount() != 40)
            ++refused;
    }
    stop.store(true);
    rebinder.join();
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_EQ(refused, 0) << "of " << written << " records";
}

// The on-screen keyboard clicked on while no block runs (a host that stopped processing, a musician
// playing a run faster than blocks come): each key pressed before the last one is let go, more
// events than the request queue holds. Once blocks run again every key has ended: a release that
// found no room is played after the notes queued before it, never before its note.
TEST(SynthThreads, KeyClicksMadeWhileNoBlockRunsAllEndOnceBlocksRunAgain)
{
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    renderBlocks(*synth, 200); // the start-up preset fades in
    for (int32_t clicks : {60, 64, 65, 70, 200})
    {
        SCOPED_TRACE(clicks);
        auto keyOf = [](int32_t i) { return 36 + (i * 7) % 60; };
        for (int32_t i = 0; i < clicks; ++i)
        {
            synth->handleNoteEvent(keyOf(i), 100, 0, -1);
            if (i > 0) synth->handleNoteEvent(keyOf(i - 1), 0, 0, -1);
        }
        synth->handleNoteEvent(keyOf(clicks - 1), 0, 0, -1);
        renderBlocks(*synth, 4);
        int32_t sounding = 0;
        for (int32_t key = 0; key < 128; ++key) sounding += synth->isKeyHeld(key) != 0 ? 1 : 0;
        std::printf("%d clicks while no block ran: %d keys still held\n", clicks, sounding);
        EXPECT_EQ(sounding, 0);
        renderBlocks(*synth, 100);
    }
}

// A thread that saves the state back to back beside blocks paced as a host renders them (128
// frames every 2.667 ms): a block may find the memories held, but the saver waits for the next
// block between two of its holds, so no two blocks in a row are kept out by its saves and no
// learned controller, host value or note waits longer than one block. (A saver that the system
// stops in the middle of its short hold keeps the blocks of that moment out: that is one hold,
// counted apart.) What is judged is what each block sees; a busy machine only makes the run
// longer until enough blocks and saves have met.
TEST(SynthThreads, ASaverLoopingBesidePacedBlocksNeverKeepsTwoBlocksInARowOut)
{
    constexpr int32_t kHostBlock = 128;
    constexpr int64_t kBlocks = 100, kSaves = 10;
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    synth->setSampleRate(48000.0f);
    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> saveCall{0}, blocks{0};
    int64_t keptOut = 0, twiceByTwoHolds = 0, twiceByOneHold = 0;
    stress::Run run(stress::seconds(2.0),
                    {{"blocks", blocks, kBlocks}, {"saves", saveCall, kSaves}});
    std::thread audio(
        [&]
        {
            std::vector<float> left(kHostBlock), right(kHostBlock);
            float* outputs[2] = {left.data(), right.data()};
            const auto period = std::chrono::microseconds(2667);
            auto next = std::chrono::steady_clock::now();
            int64_t lastHolder = 0; // the save that kept the previous block out, 0 none
            auto lastBegun = std::chrono::steady_clock::now();
            for (int64_t block = 0; !stop.load(); blocks.store(++block))
            {
                int64_t holder = 0;
                // A machine so busy that it held this thread back for most of the half second
                // after which blocks count as stopped: the holder may have taken the blocks for
                // stopped, and the mark of the one kept out is no longer waited for.
                const auto begun = std::chrono::steady_clock::now();
                if (begun - lastBegun > std::chrono::milliseconds(400)) lastHolder = 0;
                lastBegun = begun;
                watchdog.watch(kAudioLane, "a block",
                               [&]
                               {
                                   // As a VST 3 processor's call: one scope for the whole block.
                                   const CTavorSorrel::AudioScope scope(*synth);
                                   if (!scope.ownsMemory()) holder = saveCall.load();
                                   const uint8_t stamp[3] = {0xB0, kStampCc,
                                                             static_cast<uint8_t>(block % 128)};
                                   synth->decodeMidi(stamp, 0);
                                   synth->processBlock(nullptr, outputs, kHostBlock);
                               });
                if (holder != 0)
                {
                    ++keptOut;
                    if (lastHolder != 0)
                        ++(lastHolder == holder ? twiceByOneHold : twiceByTwoHolds);
                }
                lastHolder = holder;
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    std::thread saver(
        [&]
        {
            for (int64_t n = 1; !stop.load(); ++n)
            {
                saveCall.store(n);
                watchdog.watch(kSaveLane, "a state save", [&] { return save(*synth); });
            }
        });
    run.wait();
    stop.store(true);
    audio.join();
    saver.join();
    const int64_t saves = saveCall.load(), blocksRun = blocks.load();
    std::printf(
        "paced blocks beside a looping saver: %.1f s, %lld blocks, %lld kept out (%.1f %%), "
        "%lld times two in a row by two saves, %lld by one save stopped in its hold; "
        "%lld saves\n",
        run.seconds(), static_cast<long long>(blocksRun), static_cast<long long>(keptOut),
        blocksRun > 0 ? 100.0 * static_cast<double>(keptOut) / static_cast<double>(blocksRun) : 0.0,
        static_cast<long long>(twiceByTwoHolds), static_cast<long long>(twiceByOneHold),
        static_cast<long long>(saves));
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_GT(blocksRun, kBlocks);
    EXPECT_GT(saves, kSaves);
    EXPECT_EQ(twiceByTwoHolds, 0) << "the saver kept two blocks in a row out";
}

// A preset the editor side hands over, taken by the block loop while a preset load on the host's
// thread reads its files (the load points the preset manager at its scratch memory meanwhile):
// every load ends with its own preset whole, and no thread but the loading one touches the
// manager (the ThreadSanitizer build reports any other).
TEST(SynthThreads, AStagedPresetTakenWhileALoadReadsLeavesTheLoadWhole)
{
    const Stamps stamps;
    ASSERT_GE(stamps.presetNumbers.size(), 3u);
    std::vector<std::string> names;
    {
        auto probe = makeSynth(false);
        for (int32_t number : stamps.presetNumbers)
        {
            EXPECT_EQ(probe->loadPreset(number), 0);
            names.push_back(probe->getCurrentMemory().presetInfo.name);
        }
    }
    const auto received = handedOverPreset(stamps.presetNumbers[0], "Handed Over");
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    // Short fades: the fade-out of a hand-over ends while the load that follows it reads.
    synth->setSampleRate(2000.0f);

    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            std::vector<float> left(kBlock), right(kBlock);
            float* outputs[2] = {left.data(), right.data()};
            while (!stop.load())
                watchdog.watch(kAudioLane, "a block",
                               [&] { synth->processBlock(nullptr, outputs, kBlock); });
        });
    int32_t loads = 0, wrong = 0;
    stress::Run run(stress::seconds(3.0) / 2.0, {{"preset loads", loads, 20}});
    for (size_t n = 0; !run.over(); ++n)
    {
        // As the processor's message handler and its idle step take turns on one thread.
        synth->setPendingPreset(*received);
        synth->beginReprogram();
        const size_t k = n % stamps.presetNumbers.size();
        watchdog.watch(kRestoreLane, "a preset load",
                       [&] { return synth->loadPreset(stamps.presetNumbers[k]); });
        ++loads;
        const PresetInfo& info = synth->getCurrentMemory().presetInfo;
        if (info.number != stamps.presetNumbers[k] || names[k] != info.name) ++wrong;
    }
    stop.store(true);
    audio.join();
    std::printf("hand-overs beside preset loads: %d loads, %d not whole\n", loads, wrong);
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_EQ(wrong, 0);
}

// A preset handed over while blocks ran, just before they stopped: the idle tick makes it the
// current memory once no block comes, without a save asking for it.
TEST(SynthThreads, AHandOverMadeAsBlocksStopBecomesTheSoundAtTheNextIdleTick)
{
    const Stamps stamps;
    const auto received = handedOverPreset(stamps.presetNumbers[1], "Handed Over");
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    renderBlocks(*synth, 50);
    synth->setPendingPreset(*received);
    synth->beginReprogram();
    renderBlocks(*synth, 1);
    EXPECT_STRNE(synth->getCurrentMemory().presetInfo.name, "Handed Over");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    synth->idleProcessor();
    EXPECT_STREQ(synth->getCurrentMemory().presetInfo.name, "Handed Over");
    EXPECT_FALSE(synth->stagedPresetPending());
}

// Bank select and a program change that arrive just before the host restores a state of another
// bank: the program is looked for in the bank selected when it came, not in the restored
// preset's, which the restore selects in the browser.
TEST(SynthThreads, AProgramChangeLooksInTheBankSelectedWhenItCameWhateverARestoreSelects)
{
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    CClassePreset& manager = *synth->presetManager();
    const int32_t wanted = manager.getPresetNumberAt(0, 0, 2);
    ASSERT_GE(wanted, 0);
    int32_t other = -1;
    for (int32_t group = 1; group < 32 && other < 0; ++group)
        other = manager.getPresetNumberAt(0, group, 0);
    ASSERT_GE(other, 0) << "no preset outside the first bank";
    ASSERT_EQ(synth->loadPreset(other), 0);
    renderBlocks(*synth, 10);
    const std::vector<unsigned char> state = save(*synth);
    ASSERT_FALSE(state.empty());

    const uint8_t messages[3][3] = {{0xB0, 0, 0}, {0xB0, 32, 0}, {0xC0, 2, 0}};
    for (const auto& m : messages) synth->decodeMidi(m, 0);
    ASSERT_EQ(synth->setChunk(state.data(), static_cast<int32_t>(state.size()), false), 1);
    synth->idleProcessor();
    EXPECT_EQ(synth->getCurrentMemory().presetInfo.number, wanted);
    EXPECT_EQ(synth->bankSelectMsb(), 0);
    EXPECT_EQ(synth->bankSelectLsb(), 0);
}

// The editor's road on the host's user-interface thread (MIX 1-2, 2-3 and 3-1, the mixer point
// and the volume, each with the editor's reactions) while blocks run on the audio thread with
// learned controllers on the same three balances and on the sixteen stamped parameters. When the
// controllers rest, the editor sets the mixer point and the volume once more while blocks run:
// the memory, the line mixer and the engine then hold exactly what those last writes give on an
// object that nothing else touches, and the stamped parameters the last controller value. (The
// ThreadSanitizer build reports any second writer of the memories, the line mixer or the engine.)
TEST(SynthThreads, EditorChangesBesideLearnedControllersLeaveWhatTheLastWritesSay)
{
    constexpr ParamId kBalances[] = {pid::kMixer12, pid::kMixer23, pid::kMixer31};
    constexpr int32_t kBalanceCc = 60; // 60..62
    constexpr float kLastBalance = 0.3f, kLastVolume = 0.42f;
    auto synth = makeSynth(true);
    ASSERT_TRUE(synth->isInitialised());
    for (int32_t k = 0; k < 3; ++k)
        ASSERT_TRUE(synth->bindMidiController(kBalances[k], kBalanceCc + k));
    const auto editorChange = [](CTavorSorrel& s, ParamId id, float value)
    {
        s.setDeferredUpdates(0);
        s.setParameter(id, value);
        s.setDeferredUpdates(1);
    };

    std::atomic<bool> storm{true};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocksRun{0};
    int32_t lastStamp = 0;
    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::thread audio(
        [&]
        {
            std::mt19937 random(7);
            std::vector<float> left(kBlock), right(kBlock);
            float* outputs[2] = {left.data(), right.data()};
            for (int64_t block = 0; !stop.load(); ++block)
            {
                if (storm.load())
                {
                    for (int32_t k = 0; k < 3; ++k)
                    {
                        const uint8_t cc[3] = {0xB0, static_cast<uint8_t>(kBalanceCc + k),
                                               static_cast<uint8_t>(random() % 128)};
                        synth->decodeMidi(cc, 0);
                    }
                    lastStamp = static_cast<int32_t>(block % 128);
                    const uint8_t stamp[3] = {0xB0, kStampCc, static_cast<uint8_t>(lastStamp)};
                    synth->decodeMidi(stamp, 0);
                }
                watchdog.watch(kAudioLane, "a block",
                               [&] { synth->processBlock(nullptr, outputs, kBlock); });
                blocksRun.fetch_add(1);
                if (block % 16 == 0) std::this_thread::yield();
            }
        });
    const auto waitBlocks = [&](int64_t count)
    {
        const int64_t until = blocksRun.load() + count;
        while (blocksRun.load() < until) std::this_thread::yield();
    };
    waitBlocks(16);
    std::mt19937 random(11);
    constexpr ParamId kEdited[] = {pid::kMixer12,     pid::kMixer23,     pid::kMixer31,
                                   pid::kMixerPointX, pid::kMixerPointY, pid::kVolume};
    int64_t changes = 0;
    stress::Run run(stress::seconds(1.5), {{"editor changes", changes, 2000}});
    for (; !run.over(); ++changes)
    {
        const ParamId id = kEdited[random() % std::size(kEdited)];
        const float value = static_cast<float>(random() % 1001) / 1000.0f;
        watchdog.watch(kRestoreLane, "an editor change", [&] { editorChange(*synth, id, value); });
    }
    waitBlocks(2); // the controllers' values come after the editor's
    storm.store(false);
    waitBlocks(4);
    // The last writes: the three lines switched off and on again (which puts the line mixer where
    // the switches alone say, whatever it was), a balance and the volume.
    const auto lastWrites = [&](CTavorSorrel& s)
    {
        const float on[3] = {s.getParameter(pid::kLineOn1), s.getParameter(pid::kLineOn2),
                             s.getParameter(pid::kLineOn3)};
        for (int32_t line = 0; line < 3; ++line) editorChange(s, pid::kLineOn1 + line, 0.0f);
        for (int32_t line = 0; line < 3; ++line) editorChange(s, pid::kLineOn1 + line, on[line]);
        editorChange(s, pid::kMixer12, kLastBalance);
        editorChange(s, pid::kVolume, kLastVolume);
    };
    lastWrites(*synth);
    waitBlocks(4);
    stop.store(true);
    audio.join();
    std::printf("editor changes beside learned controllers: %lld changes, %lld blocks\n",
                static_cast<long long>(changes), static_cast<long long>(blocksRun.load()));
    EXPECT_TRUE(run.reachedItsCounts());

    // The same last writes on an object that nothing else touches (no block runs: applied at
    // once), the controllers' last values first.
    auto reference = makeSynth(true);
    reference->applyController(kStampCc, lastStamp);
    lastWrites(*reference);
    const PresetMemory& got = synth->getCurrentMemory();
    const PresetMemory& want = reference->getCurrentMemory();
    for (ParamId id :
         {pid::kMixer12, pid::kMixer23, pid::kMixer31, pid::kMixerPointX, pid::kMixerPointY,
          pid::kLineAmount1, pid::kLineAmount2, pid::kLineAmount3, pid::kVolume})
        EXPECT_FLOAT_EQ(synth->getParameter(id), reference->getParameter(id)) << "id " << id;
    EXPECT_EQ(stampOf(got), stampOf(want)) << "a learned controller's last value was lost";
    for (int32_t line = 0; line < 3; ++line)
        EXPECT_DOUBLE_EQ(synth->lineMixer().distance(line), reference->lineMixer().distance(line))
            << "line " << line;
    EXPECT_FLOAT_EQ(synth->engine()->outputGainTarget(), reference->engine()->outputGainTarget());
}
