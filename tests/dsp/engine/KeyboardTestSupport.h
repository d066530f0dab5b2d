// A keyboard pair wired to 16 real voices the way the engine sets it up, with helpers that play
// note events, run blocks in the engine's order and read the pair's outputs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "dsp/common/CSharedTables.h"
#include "dsp/engine/KeyboardPair.h"
#include "dsp/voice/CVoice.h"

namespace kbtest
{
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;

class Rig
{
public:
    explicit Rig(int32_t polyphony = 8)
    {
        ok = CSharedTables::acquire();
        voices = std::make_unique<CVoice[]>(16);
        for (int32_t i = 0; i < 16; ++i)
            voices[i].init(kRate, static_cast<float>(i) * 0.0625f, CSharedTables::get(0),
                           CSharedTables::get(1), CSharedTables::get(4), CSharedTables::get(3));
        pair = std::make_unique<KeyboardPair>();
        ok &= pair->init(kRate, kBlock, voices.get());
        // The engine's keyboard set-up.
        for (int32_t v = 0; v < polyphony; ++v) pair->addVoice(0, v);
        pair->setGlideShape(1);
        pair->setKeyRange(0, 1, 127, -1);
        pair->setPlayMode(0, 0, 1);
        pair->setKeyScalingSelect(1, 0, 0, 0, -1, -1);
    }
    ~Rig()
    {
        pair->freeBuffers();
        pair.reset();
        for (int32_t i = 0; i < 16; ++i) voices[i].freeBuffers();
        voices.reset();
        if (ok) CSharedTables::release();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    CArpeggiateur& keys() { return pair->section(0); }

    void press(int32_t key, int32_t velocity = 100, int32_t channel = 0)
    {
        pair->noteEvent(NoteEvent{key, 1, velocity, channel});
    }
    void release(int32_t key, int32_t velocity = 0, int32_t channel = 0)
    {
        pair->noteEvent(NoteEvent{key, 0, velocity, channel});
    }
    void allNotesOff() { pair->noteEvent(NoteEvent{-1, 0, 0, -1}); }

    // Plays a line of events: "+60" press, "-60" release, "*" all notes off, "h" hold down,
    // "H" hold up.
    void play(const std::string& events)
    {
        std::istringstream in(events);
        std::string t;
        while (in >> t)
        {
            if (t == "*")
                allNotesOff();
            else if (t == "h")
                pair->setKeyHold(1, -1, -1);
            else if (t == "H")
                pair->setKeyHold(0, -1, -1);
            else if (t[0] == '+')
                press(std::stoi(t.substr(1)));
            else if (t[0] == '-')
                release(std::stoi(t.substr(1)));
        }
    }

    // One internal block in the engine's order; returns the voices whose trigger fired in it.
    std::set<int32_t> block()
    {
        pair->setClockRunning(1);
        pair->processBlock();
        std::set<int32_t> fired;
        for (int32_t v = 0; v < 16; ++v)
            if (trigger(v) != 0.0f) fired.insert(v);
        pair->endBlock();
        return fired;
    }
    // Keys of the voices triggered in one block.
    std::multiset<int32_t> blockKeys()
    {
        std::multiset<int32_t> keysPlayed;
        for (int32_t v : block()) keysPlayed.insert(keys().voiceKey(v));
        return keysPlayed;
    }

    float gate(int32_t v) const { return pair->voiceOutputs().gate[v].output().data[0]; }
    float trigger(int32_t v) const { return pair->voiceOutputs().trigger[v].output().data[0]; }
    float keyScaling(int32_t k, int32_t v) const
    {
        return pair->voiceOutputs().keyScaling[k][v].output().data[0];
    }
    float velocity(int32_t v) const { return pair->voiceOutputs().velocity[v].output().data[0]; }
    int32_t held(int32_t v) const { return voices[v].isHeld(); }

    // Voice -> key of every voice whose gate is open.
    std::map<int32_t, int32_t> sounding()
    {
        std::map<int32_t, int32_t> s;
        for (int32_t v = 0; v < 16; ++v)
            if (gate(v) != 0.0f) s[v] = keys().voiceKey(v);
        return s;
    }

    bool ok = false;
    std::unique_ptr<CVoice[]> voices;
    std::unique_ptr<KeyboardPair> pair;
};

// "1:60 2:64" -> {1: 60, 2: 64}
inline std::map<int32_t, int32_t> voiceKeys(const std::string& text)
{
    std::map<int32_t, int32_t> m;
    std::istringstream in(text);
    std::string t;
    while (in >> t)
    {
        const auto colon = t.find(':');
        m[std::stoi(t.substr(0, colon))] = std::stoi(t.substr(colon + 1));
    }
    return m;
}

// "1 2" -> {1, 2}
inline std::set<int32_t> voiceSet(const std::string& text)
{
    std::set<int32_t> s;
    std::istringstream in(text);
    int32_t v = 0;
    while (in >> v) s.insert(v);
    return s;
}
} // namespace kbtest
