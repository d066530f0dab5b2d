// VoiceRig: one voice wired as the engine wires it, with stand-ins for the engine's own sources
// (keyboard outputs, noise, sub-oscillator LFO), for tests and benchmarks of the voice alone.
//
//   VoiceRig rig;            // tables acquired, voice initialised at 44.1 kHz and wired
//   rig.noteOn();
//   rig.block(&samples);     // one internal block as the engine runs it
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/engine/DefaultPatch.h"
#include "dsp/voice/CVoice.h"

class VoiceRig
{
public:
    static constexpr int kBlock = 44;

    struct FakeSource
    {
        explicit FakeSource(int32_t polarity)
        {
            port.allocate(kBlock, kValueFloat, kRatePerBlock, polarity);
        }
        void set(float v) { std::fill(port.buffer(), port.buffer() + kBlock, v); }
        ModOutputPort port;
    };

    explicit VoiceRig(float sampleRate = 44100.0f, bool wire = true) : rate_(sampleRate)
    {
        tables_ = CSharedTables::acquire();
        voice = std::make_unique<CVoice>();
        voice->init(sampleRate, 0.0f, CSharedTables::get(0), CSharedTables::get(1),
                    CSharedTables::get(4), CSharedTables::get(3));
        if (wire) wireLikeTheEngine();
    }
    ~VoiceRig()
    {
        voice->freeBuffers();
        voice.reset();
        if (tables_) CSharedTables::release();
    }
    VoiceRig(const VoiceRig&) = delete;
    VoiceRig& operator=(const VoiceRig&) = delete;

    // The output of a voice source id, or of a stand-in for an engine source id.
    const ModOutput* source(int32_t id)
    {
        const bool engineSource = (id >= 86 && id <= 116) || (id >= 165 && id <= 167) || id == 183;
        if (!engineSource) return voice->getSource(id);
        return &fake(id).port.output();
    }

    FakeSource& fake(int32_t id)
    {
        auto& s = fakes_[id];
        if (!s) s = std::make_unique<FakeSource>(id == 88 || id == 107 || id == 183 ? 2 : 1);
        return *s;
    }

    // The engine's default patch and start values, every line open, no aftertouch on the levels.
    void wireLikeTheEngine()
    {
        for (const DefaultPatchRow& row : kDefaultPatch)
        {
            if (row.destination >= kVoiceDestinationCount)
                continue; // the engine's own destinations
            const ConnectionKey key = row.key >= 0 ? row.key : row.source;
            voice->connect(row.destination, key, source(row.source), row.range, 0);
            if (row.hasAmount)
                voice->setAmount(row.destination, key, 0, row.pitchBend ? 48.0f : row.amount);
        }
        applyDefaultVoiceSettings(*voice);
        // As the engine's initialisation ends: every coefficient recomputed from the times set.
        voice->setSampleRate(rate_);
        for (int32_t d : {109, 116, 111, 118, 113, 120}) voice->setAmount(d, 98, 0, 0.0f);
        for (int32_t k = 0; k < 3; ++k)
        {
            voice->setLineFilter(2 * k, 20.0f, 0.707f, 1.0f, 5);
            voice->setLineFilter(2 * k + 1, 20000.0f, 0.707f, 1.0f, 4);
            voice->setLfoShape(k, 0.5f, 0.0f);
        }
        for (int32_t m = 0; m < 6; ++m)
        {
            voice->setMixerActive(m, 1);
            voice->setLineFilterActive(m, 1);
        }
        fake(105).set(1.0f); // full velocity
        left = voice->getSource(52);
        right = voice->getSource(53);
    }

    // One internal block as the engine runs it; a trigger lasts one block.
    void block(std::vector<float>* out = nullptr)
    {
        voice->beginBlock();
        voice->process();
        if (out) out->insert(out->end(), left->data, left->data + kBlock);
        fake(103).set(0.0f);
    }

    // The keyboard takes the voice and opens its gate.
    void noteOn()
    {
        fake(104).set(1.0f);
        fake(103).set(1.0f);
        voice->enable(1);
    }

    // The gate falls; the envelopes release.
    void noteOff()
    {
        fake(104).set(0.0f);
        voice->noteOff();
    }

    std::unique_ptr<CVoice> voice;
    const ModOutput* left = nullptr;
    const ModOutput* right = nullptr;

private:
    float rate_;
    bool tables_ = false;
    std::map<int32_t, std::unique_ptr<FakeSource>> fakes_;
};
