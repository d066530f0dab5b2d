// The audio thread's block right after each kind of thing a musician does while playing: the synth
// object with its engine and the factory library, four notes held, host blocks of 256 frames at
// 44.1 kHz (5.8 ms). The action runs where the plug-ins run it (the editor's and the housekeeping's
// calls on their thread, MIDI on the audio thread); the block after it, and every block until a
// fade it started has ended, is timed on the thread's CPU clock.
//
// The machine's own interruptions (another process, the hypervisor: a virtual machine's thread
// clock counts time its processor was taken away) land on blocks at random, so each benchmark runs
// its whole set of actions three times and counts, for each action, its least cost of the three:
// an action's cost is the same each time, an interruption is not. `worst_ms` is the costliest
// action's block so counted, and the label names it; `worst_raw_ms` is the longest single block
// measured, interruptions included; `mean_ms` the mean of all timed blocks. The budget is a
// quarter of the block, 1.45 ms.
//
//   BM_BlockAfterEditorChange      every sound parameter (0..308) set from the editor to 0, 1/4,
//                                  1/2, 3/4 and 1, then back
//   BM_BlockAfterLearnedController every learnable parameter moved by its learned controller over
//                                  the same values (the controller's MIDI decoded in the block)
//   BM_BlockAfterPresetTake        each factory preset handed to the processor as a whole and
//                                  taken by the block loop after its fade-out (Marlow's editor)
//   BM_BlockAfterProgramChange     each program of the first bank chosen by MIDI program change
//                                  and loaded by the housekeeping
//   BM_BlockAfterMemorySwitch      the A/B switch, both ways
//   BM_BlockAfterScreenNote        notes of the on-screen keyboard, pressed and let go
//   BM_BlockAfterLearn             learn armed on each learnable parameter and a controller moved
//                                  (heard on the audio thread, bound on the editor's tick)
//   BM_BlockAfterPageOpened        each page of the display opened, by its button and by the knob
#include <benchmark/benchmark.h>

#include "params/ParamIds.h"
#include "presets/FactoryLibrary.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/ThreadClock.h"
#include "synth/MidiLearn.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
constexpr int32_t kFrames = 256;
constexpr double kRate = 44100.0;
constexpr float kSweep[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr int32_t kSoundParams = 309;
// Blocks between housekeeping ticks: 50 ms.
constexpr int32_t kBlocksPerTick = 9;
constexpr int32_t kMostBlocks = 400; // 2.3 s: a fade out and in, with room

const std::string& libraryFolder()
{
    static TempFolder folder;
    static const bool installed = FactoryLibrary::installMissing(folder.path() + "/") >= 0;
    (void)installed;
    return folder.path();
}

constexpr int kRounds = 3;

// The synth object as the processor holds it, playing a chord, and the block times of its actions.
struct Player
{
    RecordingController controller;
    std::unique_ptr<TestSynth> synth = std::make_unique<TestSynth>(true, libraryFolder());
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    double worstRawMs = 0.0, totalMs = 0.0;
    long blocks = 0;
    // Per action of a round, in order: its name and its longest block in each round.
    std::vector<std::string> actions;
    std::vector<std::vector<double>> actionMs;
    size_t current = 0;
    int round = 0;

    Player()
    {
        synth->initialize(nullptr, &controller);
        synth->setSampleRate(static_cast<float>(kRate));
        synth->setBlockSize(kFrames);
        untimed(kMostBlocks);
        for (uint8_t key : {48, 55, 60, 64}) midi(0x90, key, 100);
        untimed(40);
    }
    // The next action of the round; its blocks are timed until the next one begins.
    void begin(const std::string& name)
    {
        if (round == 0)
        {
            actions.push_back(name);
            actionMs.emplace_back(kRounds, 0.0);
        }
        current = next_++;
    }
    void endRound()
    {
        ++round;
        next_ = 0;
    }
    void midi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t bytes[3] = {status, data1, data2};
        synth->decodeMidi(bytes, 0);
    }
    void render()
    {
        float* out[2] = {left.data(), right.data()};
        synth->processBlock(nullptr, out, kFrames);
        benchmark::DoNotOptimize(left.data());
    }
    void untimed(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            render();
            if (i % kBlocksPerTick == 0) synth->idleProcessor();
        }
    }
    // One audio-thread block, with what it decodes first.
    template <class BeforeBlock>
    void timed(BeforeBlock beforeBlock)
    {
        const double start = threadCpuMs();
        beforeBlock();
        render();
        const double ms = threadCpuMs() - start;
        totalMs += ms;
        ++blocks;
        worstRawMs = std::max(worstRawMs, ms);
        if (current < actionMs.size() && round < kRounds)
        {
            double& kept = actionMs[current][static_cast<size_t>(round)];
            kept = std::max(kept, ms);
        }
    }
    void timed()
    {
        timed([] {});
    }
    // The blocks after an action: at least two, and on until a fade has ended, with the
    // housekeeping's ticks between them.
    void settle()
    {
        for (int32_t i = 0; i < kMostBlocks; ++i)
        {
            timed();
            if (i % kBlocksPerTick == kBlocksPerTick - 1) synth->idleProcessor();
            if (i >= 1 && synth->fadeActive() == 0) break;
        }
    }
    // An editor change: the editor's modifiers off, the GUI told at once.
    void edit(ParamId id, float value)
    {
        synth->setDeferredUpdates(0);
        synth->setParameter(id, value);
        synth->setDeferredUpdates(1);
    }
    void report(benchmark::State& state)
    {
        double worst = 0.0;
        std::string worstAction;
        for (size_t i = 0; i < actions.size(); ++i)
        {
            const double least = *std::min_element(actionMs[i].begin(), actionMs[i].end());
            if (least > worst)
            {
                worst = least;
                worstAction = actions[i];
            }
        }
        state.counters["worst_ms"] = worst;
        state.counters["worst_raw_ms"] = worstRawMs;
        state.counters["mean_ms"] = blocks > 0 ? totalMs / static_cast<double>(blocks) : 0.0;
        state.counters["actions"] = static_cast<double>(actions.size());
        state.SetLabel(worstAction);
    }

private:
    size_t next_ = 0;
};

// Runs a round of actions kRounds times, as a benchmark's one iteration.
template <class Round>
void rounds(benchmark::State& state, Player& p, Round round)
{
    for (auto _ : state)
    {
        for (int r = 0; r < kRounds; ++r)
        {
            round();
            p.endRound();
        }
    }
    p.report(state);
}

std::string named(const char* what, long a, double b = -1.0)
{
    char text[96];
    if (b >= 0.0)
        std::snprintf(text, sizeof text, "%s %ld at %.2f", what, a, b);
    else
        std::snprintf(text, sizeof text, "%s %ld", what, a);
    return text;
}

// The ids the editor changes that are other kinds of action (benchmarked on their own) or that
// step through the presets.
bool isOtherAction(ParamId id)
{
    return id == pid::kMemorySelector || id == 215 || id == 216;
}

void BM_BlockAfterEditorChange(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (ParamId id = 0; id < kSoundParams; ++id)
               {
                   if (isOtherAction(id)) continue;
                   const float before = p.synth->getParameter(id);
                   for (float v : kSweep)
                   {
                       p.begin(named("editor: id", id, v));
                       p.edit(id, v);
                       p.settle();
                   }
                   p.begin(named("editor: id", id, before));
                   p.edit(id, before);
                   p.settle();
               }
           });
}
BENCHMARK(BM_BlockAfterEditorChange)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterLearnedController(benchmark::State& state)
{
    Player p;
    constexpr uint8_t kCc = 20;
    rounds(state, p,
           [&]
           {
               for (int32_t index = 0; index < MidiLearn::kLearnableCount; ++index)
               {
                   const ParamId id = MidiLearn::learnableId(index);
                   const float before = p.synth->getParameter(id);
                   p.synth->bindMidiController(id, kCc);
                   for (float v : kSweep)
                   {
                       p.begin(named("learned controller: id", id, v));
                       const auto value = static_cast<uint8_t>(v * 127.0f + 0.5f);
                       p.timed([&] { p.midi(0xB0, kCc, value); });
                       p.settle();
                   }
                   p.synth->unbindMidiController(id);
                   p.edit(id, before);
                   p.untimed(2);
               }
           });
}
BENCHMARK(BM_BlockAfterLearnedController)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterPresetTake(benchmark::State& state)
{
    Player p;
    // The editor's object (no engine) reads each preset as Marlow's controller does.
    TestSynth editorSide(false, libraryFolder());
    editorSide.initialize(nullptr, nullptr);
    std::vector<PresetMemory> memories;
    std::vector<std::string> names;
    for (const auto& preset : FactoryLibrary::presets())
    {
        if (editorSide.loadPreset(preset.number) != 0) continue;
        memories.push_back(editorSide.getCurrentMemory());
        names.emplace_back(preset.name);
    }
    rounds(state, p,
           [&]
           {
               for (size_t i = 0; i < memories.size(); ++i)
               {
                   p.begin("preset take: " + names[i]);
                   p.synth->setPendingPreset(memories[i]);
                   p.synth->beginReprogram();
                   p.settle();
               }
           });
}
BENCHMARK(BM_BlockAfterPresetTake)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterProgramChange(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (uint8_t program = 0; program < 16; ++program)
               {
                   p.begin(named("program change", program));
                   p.timed([&] { p.midi(0xC0, program, 0); });
                   p.synth->idleProcessor();
                   p.settle();
               }
           });
}
BENCHMARK(BM_BlockAfterProgramChange)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterMemorySwitch(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (int32_t i = 0; i < 8; ++i)
               {
                   const float v = (i & 1) == 0 ? 1.0f : 0.0f;
                   p.begin(named("A/B switch to", v > 0.5f ? 1 : 0));
                   p.edit(pid::kMemorySelector, v);
                   p.settle();
               }
           });
}
BENCHMARK(BM_BlockAfterMemorySwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterScreenNote(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (int32_t key = 36; key < 96; key += 5)
               {
                   p.begin(named("on-screen note", key));
                   p.synth->handleNoteEvent(key, 100, -1, -1);
                   p.timed();
                   p.untimed(8);
                   p.synth->handleNoteEvent(key, 0, -1, -1);
                   p.timed();
                   p.untimed(2);
               }
           });
}
BENCHMARK(BM_BlockAfterScreenNote)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterLearn(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (int32_t index = 0; index < MidiLearn::kLearnableCount; ++index)
               {
                   const auto cc = static_cast<uint8_t>(20 + index % 60);
                   const ParamId id = MidiLearn::learnableId(index);
                   const float before = p.synth->getParameter(id);
                   p.begin(named("learn: id", id));
                   p.synth->setMidiLearnTarget(index);
                   p.edit(pid::kLearnSwitch, 1.0f);
                   p.timed([&] { p.midi(0xB0, cc, 64); });
                   p.synth->idleGui();
                   p.timed([&] { p.midi(0xB0, cc, 100); });
                   p.settle();
                   p.synth->unbindMidiController(id);
                   p.edit(id, before);
                   p.untimed(2);
               }
           });
}
BENCHMARK(BM_BlockAfterLearn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlockAfterPageOpened(benchmark::State& state)
{
    Player p;
    rounds(state, p,
           [&]
           {
               for (ParamId id = pid::kFirstPageButton; id <= pid::kLastPageButton; ++id)
               {
                   if (id == 496) continue;
                   p.begin(named("page button", id));
                   p.edit(id, 1.0f);
                   p.settle();
               }
               for (int32_t step = 0; step < 8; ++step)
               {
                   p.begin(named("page knob", step));
                   p.edit(pid::kPageKnob, static_cast<float>(step) / 8.0f);
                   p.settle();
               }
           });
}
BENCHMARK(BM_BlockAfterPageOpened)->Iterations(1)->Unit(benchmark::kMillisecond);

// Not a musician's action, but the blocks a musician hears first: a new instance's first second,
// the start-up preset fading in with four notes held, the memory its engine first touches (page
// faults, `faults`) included.
void BM_FirstSecondOfAnInstance(benchmark::State& state)
{
    double worst = 0.0;
    long faults = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        RecordingController controller;
        auto synth = std::make_unique<TestSynth>(true, libraryFolder());
        synth->initialize(nullptr, &controller);
        synth->setSampleRate(static_cast<float>(kRate));
        synth->setBlockSize(kFrames);
        std::vector<float> left(kFrames), right(kFrames);
        float* out[2] = {left.data(), right.data()};
        for (uint8_t key : {48, 55, 60, 64})
        {
            const uint8_t bytes[3] = {0x90, key, 100};
            synth->decodeMidi(bytes, 0);
        }
        state.ResumeTiming();
        for (int32_t b = 0; b < static_cast<int32_t>(kRate / kFrames); ++b)
        {
            rusage before{};
            getrusage(RUSAGE_THREAD, &before);
            const double start = threadCpuMs();
            synth->processBlock(nullptr, out, kFrames);
            worst = std::max(worst, threadCpuMs() - start);
            rusage after{};
            getrusage(RUSAGE_THREAD, &after);
            faults += after.ru_minflt - before.ru_minflt;
            if (b % kBlocksPerTick == 0) synth->idleProcessor();
        }
        state.PauseTiming();
        synth.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["faults"] =
        static_cast<double>(faults) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_FirstSecondOfAnInstance)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
