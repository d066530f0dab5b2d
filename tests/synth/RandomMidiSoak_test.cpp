// A long render with random MIDI (notes, bend, controllers, pedal, program changes) at random host
// block sizes 1..8192: the output stays finite, the audio path allocates nothing, and after all
// notes off no key is held and the output dies away.
#include "synth/CTavorSorrel.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
#ifdef TS_SANITIZED_BUILD
// The sanitized build plays 10 s (441,000 frames at 44.1 kHz) instead of 600 s (26,460,000
// frames).
constexpr double kSoakSeconds = 10.0;
#else
constexpr double kSoakSeconds = 600.0;
#endif
constexpr int32_t kRate = 44100;
constexpr int32_t kMaxBlock = 8192;
constexpr int32_t kMaxEvents = 24;

// A host event list with room for kMaxEvents events.
struct EventList
{
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    VstMidiEvent* events[kMaxEvents] = {};
};
// The list is handed to processEvents in place of the host's VstEvents, so its event pointers must
// start at the same offset.
static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));
} // namespace

TEST(RandomMidiSoak, StaysFiniteAllocatesNothingAndEndsSilent)
{
    RecordingController controller;
    auto synth = std::make_unique<TestSynth>(true);
    synth->initialize(nullptr, &controller);
    EngineRig::makePlayable(*synth->engine());

    std::vector<float> left(kMaxBlock), right(kMaxBlock);
    float* out[2] = {left.data(), right.data()};
    VstMidiEvent storage[kMaxEvents] = {};
    EventList list;
    // Each pointer is set once to its own storage slot; each block rewrites only the slots'
    // contents.
    for (int32_t i = 0; i < kMaxEvents; ++i) list.events[i] = &storage[i];

    // The fixed seed makes every run play the same sequence.
    std::mt19937 rng(21);
    auto uniform = [&](int32_t lo, int32_t hi)
    { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };

    const int64_t total = static_cast<int64_t>(kSoakSeconds * kRate);
    int64_t rendered = 0;
    int64_t allocations = 0;
    int64_t nonFinite = 0;
    float peak = 0.0f;
    while (rendered < total)
    {
        const int32_t frames = uniform(1, kMaxBlock);
        list.numEvents = uniform(0, kMaxEvents);
        for (int32_t i = 0; i < list.numEvents; ++i)
        {
            VstMidiEvent& e = storage[i];
            // About one event in 21 gets type 2 rather than the MIDI type.
            e.type = uniform(0, 20) == 0 ? 2 : VstMidiEvent::kMidiType;
            // Each event falls inside the block; a 1-frame block always gets offset 0.
            e.deltaFrames = uniform(0, frames - 1);
            const int32_t kind = uniform(0, 9);
            int32_t s = 0x90, d1 = uniform(36, 96), d2 = uniform(0, 127);
            if (kind == 3) s = 0x80;
            if (kind == 4) s = 0xE0, d1 = uniform(0, 255), d2 = uniform(0, 255);
            if (kind == 5) s = 0xB0, d1 = uniform(0, 127);
            if (kind == 6) s = 0xB0, d1 = 64;
            if (kind == 7) s = 0xC0, d1 = uniform(0, 255);
            // This gives status bytes 0xA0 to 0xFF before the random channel is ORed in.
            if (kind == 8) s = 0xA0 + uniform(0, 0x5F);
            e.midiData[0] = static_cast<char>(s | uniform(0, 15));
            e.midiData[1] = static_cast<char>(d1);
            e.midiData[2] = static_cast<char>(d2);
        }
        {
            // The counter covers only the event and render calls, so the idle tick and program
            // changes below are not counted.
            AllocationCounter count;
            synth->processEvents(&list);
            synth->processBlock(nullptr, out, frames);
            allocations += count.allocations();
        }
        for (int32_t i = 0; i < frames; ++i)
        {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) ++nonFinite;
            peak = std::max(peak, std::fabs(left[i]));
        }
        // The user-interface side: the idle tick and now and then a program change.
        synth->idleProcessor();
        if (uniform(0, 200) == 0) synth->setProgram(uniform(0, 127));
        rendered += frames;
    }
    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(allocations, 0);
    // A peak above zero shows the soak produced sound at all.
    EXPECT_GT(peak, 0.0f);

    // Pedal up and all notes off, then five seconds of rendering.
    const uint8_t pedalUp[3] = {0xB0, 64, 0};
    // The controller number is 123 + 4 = 127, sent on channel 0 only, while pedal-up goes to all
    // 16 channels.
    const uint8_t allOff[3] = {0xB0, 123 + 4, 0};
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        const uint8_t up[3] = {static_cast<uint8_t>(pedalUp[0] | channel), 64, 0};
        synth->decodeMidi(up, 0);
    }
    synth->decodeMidi(allOff, 0);
    // 5 × 44100 / 1000 = 220 blocks of 1000 frames, about five seconds.
    for (int32_t i = 0; i < 5 * kRate / 1000; ++i) synth->processBlock(nullptr, out, 1000);
    for (int32_t key = 0; key < 128; ++key) EXPECT_EQ(synth->engine()->isKeyHeld(key), 0) << key;
    float tail = 0.0f;
    // Only the left channel of the last 1000-frame block is checked.
    for (int32_t i = 0; i < 1000; ++i) tail = std::max(tail, std::fabs(left[i]));
    EXPECT_LT(tail, 1.0e-3f);
}
