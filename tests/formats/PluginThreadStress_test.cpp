// The built plug-ins, Quillon.so and Marlow.vst3, loaded as hosts load them and driven from two
// threads at once: the host's audio thread renders blocks with a flood of MIDI notes and learned
// controllers moving sixteen parameters, while another thread restores states, saves them (and,
// for Marlow, hands the processor a preset chosen in the editor) every few milliseconds. A
// watchdog fails the run when a block or a call does not return; every saved state must read back
// valid and hold one block's values. Beside the walk: two host threads saving Quillon at once each
// get a whole copy; a host that asks Quillon for its state, or restores one, from inside a block
// (its answer to the time request) is answered without a hang; Marlow's on-screen keyboard clicked
// on while no block runs leaves no key sounding; and a preset Marlow's editor hands over just
// before the host stops is in the state saved at once. The runs are short in the test suite (on a
// busy machine they go on until their counts are reached); TS_STRESS_SECONDS lengthens them by
// hand, e.g.
//   TS_STRESS_SECONDS=240 ./build/release/tests/ts_unit_tests --gtest_filter='PluginThreads.*'

#include "support/StressRun.h"
#include "support/TempFolder.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "params/ParamTable.h"
#include "presets/FactoryLibrary.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"
#include "synth/StateChunk.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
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
constexpr int32_t kBlock = 128;
constexpr int32_t kStampCc = 20;
constexpr int32_t kMappedCc = 40; // 40..55
enum Lane
{
    kAudioLane,
    kHostLane,
};
using Bytes = std::vector<uint8_t>;

// The values one controller value gives the sixteen parameters, as a synth object stores them
// (a host that maps controllers hands the same value over as a parameter's).
std::vector<Stamp> blockStamps()
{
    TempFolder folder;
    CTavorSorrel probe(false, folder.path() + "/");
    probe.initialize(nullptr, nullptr);
    for (ParamId id : kStampIds) probe.bindMidiController(id, kStampCc);
    std::vector<Stamp> stamps;
    for (int32_t v = 0; v < 128; ++v)
    {
        probe.applyController(kStampCc, v);
        stamps.push_back(stampOf(probe.getCurrentMemory()));
    }
    return stamps;
}

// A state with its controller map replaced by the sixteen stamped parameters: on one controller
// where the plug-in decodes MIDI, one on each where the host maps controllers.
Bytes withStampMap(const Bytes& state, MidiLearn::Kind kind)
{
    MidiLearn map(kind);
    for (int32_t i = 0; i < kStamped; ++i)
        map.bind(kStampIds[i], kind == MidiLearn::Kind::HostMapped ? kMappedCc + i : kStampCc);
    Bytes out(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(StateChunk::kBytes));
    out.resize(StateChunk::kBytes + StateChunk::kMaxLearnBytes);
    out.resize(StateChunk::kBytes +
               StateChunk::writeLearnRecord(map, out.data() + StateChunk::kBytes));
    return out;
}

// What a saved state holds: valid with the whole map, and the current memory's stamp.
struct Saved
{
    bool valid = false;
    Stamp stamp{};
    std::unique_ptr<PresetMemory> current;
};

Saved readSaved(const Bytes& state, MidiLearn::Kind kind)
{
    Saved s;
    MidiLearn map(kind);
    if (state.size() <= StateChunk::kBytes ||
        !StateChunk::isValid(state.data(), StateChunk::kBytes) ||
        !StateChunk::readLearnRecord(state.data() + StateChunk::kBytes,
                                     state.size() - StateChunk::kBytes, map) ||
        map.boundCount() != kStamped)
        return s;
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(state.data(), *a, *b, selector);
    s.current = selector >= 0.5f ? std::move(b) : std::move(a);
    s.stamp = stampOf(*s.current);
    s.valid = true;
    return s;
}

// The MIDI of one block: twelve note events through the block and the stamp controller.
struct BlockMidi
{
    std::array<uint8_t[3], 13> messages{};
    std::array<int32_t, 13> offsets{};
    void make(std::mt19937& random, int64_t block)
    {
        for (int32_t k = 0; k < 12; ++k)
        {
            const auto key = static_cast<uint8_t>(36 + random() % 60);
            const bool on = random() % 2 != 0;
            messages[k][0] = on ? 0x90 : 0x80;
            messages[k][1] = key;
            messages[k][2] = on ? static_cast<uint8_t>(1 + random() % 126) : 0;
            offsets[k] = static_cast<int32_t>(random() % kBlock);
        }
        messages[12][0] = 0xB0;
        messages[12][1] = kStampCc;
        messages[12][2] = static_cast<uint8_t>(block % 128);
        offsets[12] = 0;
    }
};

// The audio thread of a stress run: blocks carrying random MIDI, each watched, until `stop`;
// `blocks`, when given, counts them.
template <typename Plugin>
std::thread flood(Plugin& plugin, stress::Watchdog& watchdog, std::atomic<bool>& stop,
                  std::atomic<int64_t>* blocks = nullptr)
{
    return std::thread(
        [&plugin, &watchdog, &stop, blocks]
        {
            std::mt19937 random(3);
            BlockMidi midi;
            std::vector<float> left(kBlock), right(kBlock);
            for (int64_t b = 0; !stop.load(); ++b)
            {
                midi.make(random, b);
                watchdog.watch(kAudioLane, "a block",
                               [&] { plugin.block(midi, left.data(), right.data()); });
                if (blocks != nullptr) blocks->store(b + 1);
            }
        });
}

// One built plug-in as the walk drives it.
struct Plugin
{
    explicit Plugin(MidiLearn::Kind k) : kind(k) {}
    virtual ~Plugin() = default;
    const MidiLearn::Kind kind;
    virtual bool ok() const = 0;
    // Audio thread.
    virtual void block(const BlockMidi& midi, float* left, float* right) = 0;
    // Host thread.
    virtual Bytes save() = 0;
    virtual bool restore(const Bytes& state) = 0;
    // A sound chosen in the editor, where the format hands it over; the housekeeping otherwise.
    virtual void handOver(const PresetMemory& memory) = 0;
};

// Quillon's host: a callback that answers from any thread.
VstTimeInfo quillonTime = []
{
    VstTimeInfo t{};
    t.sampleRate = 48000.0;
    t.tempo = 120.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    return t;
}();

vst2::IntPtr quillonHost(vst2::AEffect*, int opcode, int, vst2::IntPtr, void*, float)
{
    if (opcode == vst2::audioMasterVersion) return 2400;
    if (opcode == vst2::audioMasterGetTime) return reinterpret_cast<vst2::IntPtr>(&quillonTime);
    return 0;
}

struct Quillon : Plugin
{
    vst2::AEffect* fx = nullptr;
    explicit Quillon(vst2::HostCallback host = quillonHost) : Plugin(MidiLearn::Kind::DecodedMidi)
    {
        if (vst2test::EntryFunction entry = vst2test::QuillonLibrary::entry()) fx = entry(host);
        if (fx == nullptr) return;
        call(vst2::effOpen);
        call(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        call(vst2::effSetBlockSize, 0, kBlock);
        call(vst2::effMainsChanged, 0, 1);
    }
    ~Quillon() override
    {
        if (fx != nullptr) call(vst2::effClose);
    }
    vst2::IntPtr call(int32_t opcode, int32_t index = 0, vst2::IntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f)
    {
        return fx->dispatcher(fx, opcode, index, value, ptr, opt);
    }
    bool ok() const override { return fx != nullptr; }
    void block(const BlockMidi& midi, float* left, float* right) override
    {
        struct
        {
            int32_t numEvents;
            intptr_t reserved;
            VstMidiEvent* events[13];
        } list{};
        std::array<VstMidiEvent, 13> events{};
        for (size_t k = 0; k < events.size(); ++k)
        {
            events[k].type = VstMidiEvent::kMidiType;
            events[k].byteSize = sizeof(VstMidiEvent);
            events[k].deltaFrames = midi.offsets[k];
            for (int32_t b = 0; b < 3; ++b)
                events[k].midiData[b] = static_cast<char>(midi.messages[k][b]);
            list.events[k] = &events[k];
        }
        list.numEvents = static_cast<int32_t>(events.size());
        call(vst2::effProcessEvents, 0, 0, &list);
        float* outs[2] = {left, right};
        fx->processReplacing(fx, nullptr, outs, kBlock);
    }
    Bytes save() override
    {
        void* data = nullptr;
        const auto size = call(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes != nullptr ? Bytes(bytes, bytes + size) : Bytes();
    }
    bool restore(const Bytes& state) override
    {
        Bytes copy = state;
        return call(vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()), copy.data()) == 1;
    }
    void handOver(const PresetMemory&) override { call(vst2::effEditIdle); }
};

struct Marlow : Plugin
{
    Marlow() : Plugin(MidiLearn::Kind::HostMapped) {}
    vst3test::PluginPair pair{48000.0, kBlock};
    bool ok() const override { return pair.ok(); }
    void block(const BlockMidi& midi, float* left, float* right) override
    {
        vst3test::EventList events;
        vst3test::ParamChanges changes;
        for (size_t k = 0; k < 12; ++k)
        {
            const auto key = static_cast<Steinberg::int16>(midi.messages[k][1]);
            if (midi.messages[k][0] == 0x90)
                events.noteOn(midi.offsets[k], key, midi.messages[k][2] / 127.0f);
            else
                events.noteOff(midi.offsets[k], key);
        }
        // The host maps each learned controller to its parameter.
        // (The value as a controller's 7 bits give it.)
        const float value = static_cast<float>(midi.messages[12][2]) * (1.0f / 127.0f);
        for (ParamId id : kStampIds)
            changes.add(static_cast<Steinberg::Vst::ParamID>(id), 0, value);
        std::vector<float> l(kBlock), r(kBlock);
        vst3test::processStereo(*pair.processor, kBlock, l, r, &events, &changes);
        std::memcpy(left, l.data(), sizeof(float) * kBlock);
        std::memcpy(right, r.data(), sizeof(float) * kBlock);
    }
    Bytes save() override { return pair.state(); }
    bool restore(const Bytes& state) override
    {
        auto stream = Steinberg::owned(new Steinberg::MemoryStream());
        stream->write(const_cast<uint8_t*>(state.data()),
                      static_cast<Steinberg::int32>(state.size()), nullptr);
        stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        return pair.component->setState(stream) == Steinberg::kResultOk;
    }
    void handOver(const PresetMemory& memory) override
    {
        auto message = vst3test::makeMessage("ChunkPreset");
        message->getAttributes()->setBinary("ChunkPreset", &memory, sizeof(PresetMemory));
        pair.processorPoint->notify(message);
    }
};

struct Tally
{
    int64_t blocks = 0, saves = 0, invalid = 0, mixed = 0, restores = 0, refused = 0, handOvers = 0;
};
// What a walk must reach before it ends (more than these), whatever the time it takes.
constexpr int64_t kWalkBlocks = 100, kWalkSaves = 5, kWalkRestores = 5;

// The walk: the audio thread floods, the host thread restores, saves and hands over.
Tally walk(Plugin& plugin, const char* name)
{
    const std::vector<Stamp> blockStampList = blockStamps();
    Tally tally;
    const Bytes mapped = withStampMap(plugin.save(), plugin.kind);
    EXPECT_TRUE(plugin.restore(mapped));
    std::vector<Stamp> accepted = blockStampList;
    std::vector<Bytes> states{plugin.save()};
    const Saved first = readSaved(states[0], plugin.kind);
    EXPECT_TRUE(first.valid) << name;
    if (!first.valid) return tally;
    accepted.push_back(first.stamp);
    // The sound handed over: the first state's, under another name, with a block's stamp.
    auto chosen = std::make_unique<PresetMemory>(*first.current);
    std::snprintf(chosen->presetInfo.name, sizeof chosen->presetInfo.name, "Handed Over");
    for (int32_t i = 0; i < kStamped; ++i)
        chosen->values[ParamTable::slot(kStampIds[i])] = blockStampList[5][i];

    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    stress::Run run(stress::seconds(2.0), {{"blocks", blocks, kWalkBlocks},
                                           {"saves", tally.saves, kWalkSaves},
                                           {"restores", tally.restores, kWalkRestores}});
    std::thread audio = flood(plugin, watchdog, stop, &blocks);
    std::mt19937 random(5);
    for (int64_t n = 0; !run.over(); ++n)
    {
        const int32_t kind = static_cast<int32_t>(n % 4);
        if (kind == 0 || kind == 2)
        {
            const Bytes& state = states[random() % states.size()];
            const bool restored =
                watchdog.watch(kHostLane, "a state restore", [&] { return plugin.restore(state); });
            ++tally.restores;
            if (!restored) ++tally.refused;
        }
        else if (kind == 1)
        {
            const Bytes state =
                watchdog.watch(kHostLane, "a state save", [&] { return plugin.save(); });
            ++tally.saves;
            const Saved saved = readSaved(state, plugin.kind);
            if (!saved.valid)
                ++tally.invalid;
            else if (std::find(accepted.begin(), accepted.end(), saved.stamp) == accepted.end())
                ++tally.mixed;
            else if (states.size() < 32)
                states.push_back(state);
        }
        else
        {
            watchdog.watch(kHostLane, "a hand-over", [&] { plugin.handOver(*chosen); });
            ++tally.handOvers;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 2500));
    }
    stop.store(true);
    audio.join();
    tally.blocks = blocks.load();
    EXPECT_TRUE(run.reachedItsCounts()) << name;
    std::printf("%s stress: %.1f s, %lld blocks, %lld saves (%lld invalid, %lld mixed), %lld "
                "restores (%lld refused), %lld hand-overs, no hang\n",
                name, run.seconds(), static_cast<long long>(tally.blocks),
                static_cast<long long>(tally.saves), static_cast<long long>(tally.invalid),
                static_cast<long long>(tally.mixed), static_cast<long long>(tally.restores),
                static_cast<long long>(tally.refused), static_cast<long long>(tally.handOvers));
    return tally;
}

// The name of the current memory's preset in a saved state ("" for an invalid state).
std::string currentName(const Bytes& state)
{
    if (state.size() < StateChunk::kBytes || !StateChunk::isValid(state.data(), StateChunk::kBytes))
        return {};
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(state.data(), *a, *b, selector);
    return (selector >= 0.5f ? *b : *a).presetInfo.name;
}

void expectSound(const Tally& t)
{
    EXPECT_EQ(t.invalid, 0);
    EXPECT_EQ(t.mixed, 0) << "saved states held the values of two blocks";
    EXPECT_EQ(t.refused, 0);
    EXPECT_GT(t.blocks, kWalkBlocks);
    EXPECT_GT(t.saves, kWalkSaves);
    EXPECT_GT(t.restores, kWalkRestores);
}
} // namespace

TEST(PluginThreads, QuillonRestoresAndSavesStatesDuringANoteFloodWithoutHanging)
{
    Quillon quillon;
    ASSERT_TRUE(quillon.ok());
    expectSound(walk(quillon, "Quillon"));
}

TEST(PluginThreads, MarlowRestoresSavesAndTakesEditorPresetsDuringANoteFloodWithoutHanging)
{
    Marlow marlow;
    ASSERT_TRUE(marlow.ok());
    expectSound(walk(marlow, "Marlow"));
}

// Two host threads save Quillon's state at once beside the note flood and the learned controller:
// each reads the data its call answered (in place, then as a copy) while the other thread's call
// writes its own, and every copy is whole.
TEST(PluginThreads, TwoThreadsSavingQuillonAtOnceEachGetAWholeCopy)
{
    Quillon quillon;
    ASSERT_TRUE(quillon.ok());
    const std::vector<Stamp> stamps = blockStamps();
    ASSERT_TRUE(quillon.restore(withStampMap(quillon.save(), quillon.kind)));
    std::vector<Stamp> accepted = stamps;
    accepted.push_back(readSaved(quillon.save(), quillon.kind).stamp);

    constexpr int64_t kSaves = 20;
    stress::Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> stop{false};
    std::thread audio = flood(quillon, watchdog, stop);
    std::atomic<int64_t> saves{0}, torn{0};
    stress::Run run(stress::seconds(2.0), {{"saves", saves, kSaves}});
    auto saver = [&](int32_t lane)
    {
        while (!stop.load())
        {
            void* data = nullptr;
            const auto size = watchdog.watch(
                lane, "a state save", [&] { return quillon.call(vst2::effGetChunk, 0, 0, &data); });
            const auto* bytes = static_cast<const uint8_t*>(data);
            const bool wholeInPlace =
                size > 0 && bytes != nullptr && StateChunk::isValid(bytes, StateChunk::kBytes);
            const Bytes copy = wholeInPlace ? Bytes(bytes, bytes + size) : Bytes();
            const Saved saved = readSaved(copy, quillon.kind);
            ++saves;
            if (!wholeInPlace || !saved.valid ||
                std::find(accepted.begin(), accepted.end(), saved.stamp) == accepted.end())
                ++torn;
        }
    };
    std::thread first(saver, 1);
    std::thread second(saver, 2);
    run.wait();
    stop.store(true);
    audio.join();
    first.join();
    second.join();
    std::printf("Quillon saved by two threads at once: %.1f s, %lld saves, %lld not whole\n",
                run.seconds(), static_cast<long long>(saves.load()),
                static_cast<long long>(torn.load()));
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_GT(saves.load(), kSaves);
    EXPECT_EQ(torn.load(), 0);
}

namespace
{
// A host that asks for the plug-in's state, and restores one, from its answer to the time request
// (which Quillon makes during every block).
struct ReentrantHost
{
    std::atomic<vst2::AEffect*> fx{nullptr};
    Bytes state;
    int32_t asked = 0, answered = 0, whole = 0, restored = 0;
};
ReentrantHost reentrant;

vst2::IntPtr reentrantHost(vst2::AEffect* effect, int opcode, int index, vst2::IntPtr value,
                           void* ptr, float opt)
{
    vst2::AEffect* fx = reentrant.fx.load();
    if (opcode == vst2::audioMasterGetTime && fx != nullptr)
    {
        void* data = nullptr;
        ++reentrant.asked;
        const auto size = fx->dispatcher(fx, vst2::effGetChunk, 0, 0, &data, 0.0f);
        if (size > 0 && data != nullptr)
        {
            ++reentrant.answered;
            const auto* bytes = static_cast<const uint8_t*>(data);
            if (readSaved(Bytes(bytes, bytes + size), MidiLearn::Kind::DecodedMidi).valid)
                ++reentrant.whole;
        }
        Bytes copy = reentrant.state;
        if (fx->dispatcher(fx, vst2::effSetChunk, 0, static_cast<vst2::IntPtr>(copy.size()),
                           copy.data(), 0.0f) == 1)
            ++reentrant.restored;
    }
    return quillonHost(effect, opcode, index, value, ptr, opt);
}
} // namespace

// A host asks Quillon for its state and restores one from inside a block, on the block's own
// thread: every block returns, the state asked for is answered whole (as the block's owner) while
// the plug-in's lock is free, the restore is taken, and the housekeeping goes on. The lock is the
// idle worker's now and then once the host's idle is a while ago, which a busy machine stretches:
// the blocks go on past the first 200 until more than 100 states were answered.
TEST(PluginThreads, QuillonAnswersAStateAskedOrRestoredFromInsideABlock)
{
    Quillon quillon(reentrantHost);
    ASSERT_TRUE(quillon.ok());
    reentrant.state = withStampMap(quillon.save(), quillon.kind);
    ASSERT_TRUE(quillon.restore(reentrant.state));
    // The host's next call finds the state taken (the housekeeping may have held the lock).
    ASSERT_TRUE(readSaved(quillon.save(), quillon.kind).valid);
    // A bound far beyond any block: only a block that never returns meets it.
    stress::Watchdog watchdog(std::chrono::seconds(20));
    std::mt19937 random(9);
    BlockMidi midi;
    std::vector<float> left(kBlock), right(kBlock);
    constexpr int32_t kBlocks = 200, kAnswered = 100;
    int32_t blocks = 0;
    stress::Run run(
        0.0, {{"blocks", blocks, kBlocks - 1}, {"states answered", reentrant.answered, kAnswered}});
    reentrant.fx.store(quillon.fx);
    for (; !run.over(); ++blocks)
    {
        midi.make(random, blocks);
        watchdog.watch(kAudioLane, "a block asking for the state",
                       [&] { quillon.block(midi, left.data(), right.data()); });
        if (blocks % 20 == 0)
            watchdog.watch(kHostLane, "the housekeeping",
                           [&] { return quillon.call(vst2::effIdle); });
    }
    reentrant.fx.store(nullptr);
    std::printf("Quillon asked for its state inside %d blocks: %d answered, %d whole, %d "
                "restores taken\n",
                reentrant.asked, reentrant.answered, reentrant.whole, reentrant.restored);
    EXPECT_TRUE(run.reachedItsCounts());
    EXPECT_EQ(reentrant.asked, blocks);
    EXPECT_GE(blocks, kBlocks);
    EXPECT_GT(reentrant.answered, kAnswered);
    EXPECT_EQ(reentrant.whole, reentrant.answered);
    EXPECT_EQ(reentrant.restored, reentrant.asked);
    EXPECT_TRUE(readSaved(quillon.save(), quillon.kind).valid);
}

// Marlow's on-screen keyboard played as a run (each key let go as the next is pressed) while no
// block runs, more clicks than the request queue holds: once blocks run again, every key ends.
TEST(PluginThreads, MarlowKeyClicksMadeWhileNoBlockRunsAllEnd)
{
    vst3test::PluginPair pair(48000.0, kBlock);
    ASSERT_TRUE(pair.ok());
    pair.renderPeak(24000, kBlock); // the start-up preset fades in
    auto click = [&](int32_t key, int32_t velocity)
    {
        auto message = vst3test::makeMessage("TraitEvenement");
        vst3test::setText(message, "TraitEvenement",
                          std::to_string(key) + "#" + std::to_string(velocity) + "#-1#-1#0");
        pair.processorPoint->notify(message);
    };
    constexpr int32_t kClicks = 70;
    auto keyOf = [](int32_t i) { return 36 + (i * 7) % 60; };
    for (int32_t i = 0; i < kClicks; ++i)
    {
        click(keyOf(i), 100);
        if (i > 0) click(keyOf(i - 1), 0);
    }
    click(keyOf(kClicks - 1), 0);
    // Six seconds for the release tails, then the last half second must be silent.
    pair.renderPeak(6 * 48000, kBlock);
    const float peak = pair.renderPeak(24000, kBlock);
    std::printf("Marlow: %d clicks while no block ran, peak %.5f six seconds after the last\n",
                kClicks, static_cast<double>(peak));
    EXPECT_LT(peak, 1e-3f) << "keys still sound";
}

// A preset chosen in Marlow's editor just before the host stops (setProcessing, then setActive
// off) is in the state the host saves at once, every time.
TEST(PluginThreads, MarlowKeepsAHandOverMadeJustBeforeTheHostStops)
{
    vst3test::PluginPair pair(48000.0, kBlock);
    ASSERT_TRUE(pair.ok());
    const Bytes first = pair.state();
    ASSERT_FALSE(currentName(first).empty());
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(first.data(), *a, *b, selector);
    PresetMemory& chosen = selector >= 0.5f ? *b : *a;
    int32_t missing = 0;
    constexpr int32_t kRounds = 20;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        if (round > 0)
        {
            pair.component->setActive(true);
            pair.processor->setProcessing(true);
        }
        pair.renderPeak(kBlock * 8, kBlock);
        std::snprintf(chosen.presetInfo.name, sizeof chosen.presetInfo.name, "Chosen %d", round);
        auto message = vst3test::makeMessage("ChunkPreset");
        message->getAttributes()->setBinary("ChunkPreset", &chosen, sizeof(PresetMemory));
        pair.processorPoint->notify(message);
        pair.renderPeak(kBlock, kBlock);
        pair.processor->setProcessing(false);
        pair.component->setActive(false);
        if (currentName(pair.state()) != chosen.presetInfo.name) ++missing;
    }
    pair.component->setActive(true);
    pair.processor->setProcessing(true);
    std::printf("Marlow: a hand-over just before the host stopped missing from %d of %d states\n",
                missing, kRounds);
    EXPECT_EQ(missing, 0);
}
