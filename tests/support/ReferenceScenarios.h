// ReferenceScenarios: short, deterministic engine renders that pin down the sound, for the
// reference-render check and the tool that records its fixture (tools/reference_renders).
//
//   for (int32_t s = 0; s < reference::kScenarioCount; ++s)
//   {
//       const reference::Scenario& sc = reference::kScenarios[s];
//       EngineRig::Stereo out = reference::render(sc);   // left and right, sc.frames() each
//   }
//
// Each render first puts the process-wide random states back to their start, so that it does not
// depend on what ran before in the process, then builds its own engine. Every scenario plays saw
// and pulse on the three lines with both line filters in the signal path and the filter
// envelopes moving the cutoffs, in host blocks of 64 frames (so that the engine's own 44-frame
// blocks straddle them).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "dsp/common/SharedRandomState.h"
#include "support/EngineEffects.h"
#include "support/EngineRig.h"

namespace reference
{
// A key pressed or released at a time.
struct NoteEvent
{
    double seconds;
    int32_t key;
    int32_t on;
};

struct Scenario
{
    const char* name;
    float sampleRate;
    double seconds;
    // Settings on top of the common ones (may be null).
    void (*setUp)(CMoteurSynthese& e);
    const NoteEvent* events;
    int32_t eventCount;

    int64_t frames() const { return static_cast<int64_t>(seconds * sampleRate); }
};

constexpr int32_t kHostBlock = 64;

// Saw and pulse, both line filters in, a resonant low-pass whose envelope decays to a sustain,
// all sixteen voices on the keyboard.
inline void commonSetUp(CMoteurSynthese& e)
{
    for (int32_t v = 8; v < CMoteurSynthese::kVoices; ++v) e.keyboard().addVoice(0, v);
    e.setPolyphony(CMoteurSynthese::kVoices);
    for (int32_t k = 0; k < 3; ++k)
    {
        e.setOscWaveforms(k, 1, 1, 0);
        e.setLineFilters(k, 900.0f + 600.0f * static_cast<float>(k), 1.5f, 60.0f, 0.707f);
        e.setEnvelopeAttack(3 + k, 5.0f);
        e.setEnvelopeDecay(3 + k, 400.0f + 150.0f * static_cast<float>(k));
        e.setEnvelopeSustain(3 + k, 0.3f);
        e.setEnvelopeRelease(3 + k, 200.0f);
        e.setLineFilterSwitch(k, 0, 1);
        e.setLineFilterSwitch(k, 1, 1);
    }
}

// Single notes from the bottom of the keyboard to its top.
constexpr NoteEvent kSingleNotes[] = {
    {0.00, 21, 1}, {0.16, 21, 0}, {0.20, 36, 1},  {0.36, 36, 0},  {0.40, 48, 1}, {0.56, 48, 0},
    {0.60, 60, 1}, {0.76, 60, 0}, {0.80, 72, 1},  {0.96, 72, 0},  {1.00, 84, 1}, {1.16, 84, 0},
    {1.20, 96, 1}, {1.36, 96, 0}, {1.40, 108, 1}, {1.56, 108, 0},
};

// Sixteen keys at once, released before the end so that the release shows too.
constexpr NoteEvent kChord[] = {
    {0.0, 36, 1}, {0.0, 39, 1}, {0.0, 42, 1}, {0.0, 45, 1}, {0.0, 48, 1}, {0.0, 51, 1},
    {0.0, 54, 1}, {0.0, 57, 1}, {0.0, 60, 1}, {0.0, 63, 1}, {0.0, 66, 1}, {0.0, 69, 1},
    {0.0, 72, 1}, {0.0, 75, 1}, {0.0, 78, 1}, {0.0, 81, 1}, {1.2, 36, 0}, {1.2, 39, 0},
    {1.2, 42, 0}, {1.2, 45, 0}, {1.2, 48, 0}, {1.2, 51, 0}, {1.2, 54, 0}, {1.2, 57, 0},
    {1.2, 60, 0}, {1.2, 63, 0}, {1.2, 66, 0}, {1.2, 69, 0}, {1.2, 72, 0}, {1.2, 75, 0},
    {1.2, 78, 0}, {1.2, 81, 0},
};

constexpr NoteEvent kTriad[] = {{0.0, 48, 1}, {0.0, 55, 1}, {0.0, 64, 1}, {0.0, 72, 1}};

constexpr NoteEvent kSixKeys[] = {{0.0, 40, 1}, {0.0, 47, 1}, {0.0, 52, 1}, {0.0, 59, 1},
                                  {0.0, 64, 1}, {0.0, 71, 1}, {1.0, 40, 0}, {1.0, 47, 0},
                                  {1.0, 52, 0}, {1.0, 59, 0}, {1.0, 64, 0}, {1.0, 71, 0}};

inline void arpeggiatorSetUp(CMoteurSynthese& e)
{
    e.setArpClock(12.0, 1.0, 120.0, 0, 0.0f, 0.6f);
    e.setArpeggiator(1, 0, 0, 1, 0, 2, 0, 5);
    for (int32_t k = 0; k < 3; ++k) e.setLineFilters(k, 700.0f, 4.0f, 80.0f, 1.0f);
}

inline void effectsSetUp(CMoteurSynthese& e)
{
    enableAllEffects(e);
}

// Modulation slots on the filters: an oscillator (audio rate) and a line LFO on cutoffs, a
// filter envelope on a resonance, the velocity on a high-pass.
inline void modulatedSetUp(CMoteurSynthese& e)
{
    e.assignModulation(0, 18, 24, 0.05f, 1); // Osc 1 -> low-pass 1 cutoff
    e.assignModulation(1, 13, 28, 0.3f, 1);  // LFO PWM2 sine -> low-pass 2 cutoff
    e.assignModulation(2, 4, 25, 0.5f, 1);   // Env FLT1 -> low-pass 1 resonance
    e.assignModulation(3, 7, 30, 0.4f, 1);   // velocity -> high-pass 3 cutoff
    e.setResonance(0.5f);
}

// The same chord at a host rate the grids are scaled for.
inline void highRateSetUp(CMoteurSynthese& e)
{
    for (int32_t k = 0; k < 3; ++k) e.setLineFilters(k, 2500.0f, 3.0f, 40.0f, 0.707f);
}

inline constexpr Scenario kScenarios[] = {
    {"single_notes", 44100.0f, 1.6, nullptr, kSingleNotes, std::size(kSingleNotes)},
    {"chord", 44100.0f, 1.5, nullptr, kChord, std::size(kChord)},
    {"arpeggiator", 44100.0f, 1.5, arpeggiatorSetUp, kTriad, std::size(kTriad)},
    {"all_effects", 44100.0f, 1.5, effectsSetUp, kSixKeys, std::size(kSixKeys)},
    {"filter_modulation", 44100.0f, 1.2, modulatedSetUp, kSixKeys, std::size(kSixKeys)},
    {"chord_96k", 96000.0f, 0.6, highRateSetUp, kSixKeys, std::size(kSixKeys)},
};
inline constexpr int32_t kScenarioCount = static_cast<int32_t>(std::size(kScenarios));

// The fixture file of a scenario: left then right, float32 little-endian, frames() each.
inline std::string fixtureName(const Scenario& s)
{
    return std::string(s.name) + ".f32";
}

inline EngineRig::Stereo render(const Scenario& s)
{
    restartSharedRandomStates();
    EngineRig rig(s.sampleRate);
    CMoteurSynthese& e = *rig.engine;
    commonSetUp(e);
    if (s.setUp) s.setUp(e);
    const int64_t frames = s.frames();
    EngineRig::Stereo out;
    out.left.assign(static_cast<size_t>(frames), 0.0f);
    out.right.assign(static_cast<size_t>(frames), 0.0f);
    int32_t next = 0;
    int64_t done = 0;
    while (done < frames)
    {
        while (next < s.eventCount &&
               static_cast<int64_t>(s.events[next].seconds * s.sampleRate) <= done)
        {
            const NoteEvent& ev = s.events[next++];
            e.pushNoteEvent(ev.key, ev.on, 0, ev.on ? 100 : 0);
        }
        int64_t until = frames;
        if (next < s.eventCount)
            until = std::min<int64_t>(until,
                                      static_cast<int64_t>(s.events[next].seconds * s.sampleRate));
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(kHostBlock, until - done));
        const int32_t chunk = std::max<int32_t>(want, 1);
        int32_t got = 0;
        while (got < chunk)
        {
            const int32_t step = std::min<int32_t>(chunk - got, e.getBlockLength());
            const int32_t n = e.process(nullptr, nullptr, out.left.data() + done + got,
                                        out.right.data() + done + got, step, 0, 2);
            if (n <= 0) return out;
            got += n;
        }
        done += chunk;
    }
    return out;
}
} // namespace reference
