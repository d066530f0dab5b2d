// EngineRig: an initialised engine with the settings that make it playable, for tests and
// benchmarks of the engine alone (the synth object applies its parameters on top of the same
// start state).
//
//   EngineRig rig;               // 44.1 kHz, stereo
//   rig.engine->pushNoteEvent(60, 1, 0, 100);
//   auto out = rig.render(0.5);  // left and right of half a second
#pragma once

#include <memory>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"

class EngineRig
{
public:
    explicit EngineRig(float sampleRate = 44100.0f, bool playable = true) : rate(sampleRate)
    {
        engine = std::make_unique<CMoteurSynthese>();
        engine->init(sampleRate);
        if (playable) makePlayable();
    }
    ~EngineRig()
    {
        if (engine) engine->freeBuffers();
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Lines on at full level with open filters, no aftertouch on the levels, no LFO on the
    // pitch, every voice marked active for the noise and the LFO depths.
    void makePlayable() { makePlayable(*engine); }
    static void makePlayable(CMoteurSynthese& e)
    {
        e.setLinesOn(1, 1, 1);
        e.setLineLevels(1.0f, 1.0f, 1.0f);
        for (int32_t k = 0; k < 3; ++k)
        {
            e.setAfterLevel(k, 0.0f);
            e.setInitialLevel(k, 1.0f);
            e.setLineFilters(k, 20000.0f, 0.707f, 20.0f, 0.707f);
            e.setFmAmount(k, 0.0f);
            e.setPwmAmount(k, 0.0f);
            e.setNoiseLevel(k, 0.0f);
            e.setPan(k, 0.0f);
        }
        for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v) e.setVoiceActive(v, 1);
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Renders `frames` frames in calls of `chunk` frames.
    Stereo renderFrames(int64_t frames, int32_t chunk = 44)
    {
        Stereo out;
        out.left.resize(static_cast<size_t>(frames));
        out.right.resize(static_cast<size_t>(frames));
        int64_t done = 0;
        while (done < frames)
        {
            const int32_t want = static_cast<int32_t>(std::min<int64_t>(chunk, frames - done));
            const int32_t got = engine->process(nullptr, nullptr, out.left.data() + done,
                                                out.right.data() + done, want, 0, 2);
            if (got <= 0) break;
            done += got;
        }
        return out;
    }

    Stereo render(double seconds, int32_t chunk = 44)
    {
        return renderFrames(static_cast<int64_t>(seconds * rate), chunk);
    }

    // The velocity amount of every line level of every voice, raw: the patch takes any value, so
    // a huge one overflows the voice sum for the tests of what follows a non-finite block.
    void setLevelAmounts(float amount)
    {
        for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
            for (int32_t destination : {109, 111, 113, 116, 118, 120})
                engine->setAmount(destination, 105, 0, amount, v);
    }

    void noteOn(int32_t key, int32_t velocity = 100) { engine->pushNoteEvent(key, 1, 0, velocity); }
    void noteOff(int32_t key) { engine->pushNoteEvent(key, 0, 0, 0); }

    float rate;
    std::unique_ptr<CMoteurSynthese> engine;
};
