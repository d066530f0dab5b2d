// KeyboardPair: the engine's two keyboard sections and the eight per-voice keyboard outputs.
//
// Section 0 is the playing keyboard: it owns the voices (its voice list), the arpeggiator and the
// step sequence, and writes the per-voice outputs: poly pressure, trigger, gate, four key-scaling
// outputs and velocity. Section 1 receives the same notes and controllers but owns no voices, so
// its notes sound nowhere; only its controller outputs reach the patch. Every output carries one
// value per block (read from its first sample).
//
// Driven by the engine: init once (allocates every buffer), noteEvent for each drained note
// event, processBlock after the note events and before the voices render, endBlock after the
// voices and effects, the setters between blocks, freeBuffers at the end. An instance argument
// selects section 0 or 1; a negative one selects both, 2 or more none. Everything runs on the
// audio thread and allocates nothing after init, except isKeyHeld, getStepCount and
// getCurrentStep, which other threads may call.
#pragma once

#include <cstdint>

#include "dsp/common/ModOutput.h"
#include "dsp/engine/CArpeggiateur.h"
#include "dsp/engine/NoteEvent.h"

class CVoice;

class KeyboardPair
{
public:
    static constexpr int32_t kVoices = 16;
    static constexpr int32_t kSections = 2;

    KeyboardPair() = default;
    KeyboardPair(const KeyboardPair&) = delete;
    KeyboardPair& operator=(const KeyboardPair&) = delete;

    // voices: the engine's array of 16 voices. Answers false when a buffer could not be allocated
    // or the block length is outside 1..kMaxBlockLength.
    bool init(float sampleRate, int32_t blockLength, CVoice* voices);
    void setSampleRate(float sampleRate);
    void freeBuffers();

    // Outputs by kind (KeyboardKind): a per-voice kind takes the voice (the instance is ignored),
    // a section kind the instance 0 or 1. Counted kinds add one use; anything unknown gives the
    // silent output.
    const ModOutput* getSource(int32_t kind, int32_t instance, int32_t voice);
    void releaseSource(int32_t kind, int32_t instance, int32_t voice);
    int32_t sourceUses(int32_t kind, int32_t instance, int32_t voice) const;
    // The keyboard's SourceIds (86-89, 91-95, 97, 98, 102-105, 107-116): kind and instance
    // (-1 for a per-voice kind). Answers false for every other id.
    static bool sourceKind(int32_t sourceId, int32_t& kind, int32_t& instance);
    // getSource / releaseSource by SourceId; a non-keyboard id gives the silent output.
    const ModOutput* getSourceById(int32_t sourceId, int32_t voice);
    void releaseSourceById(int32_t sourceId, int32_t voice);
    float getVoicePressure(int32_t voice) const;

    // Block.
    void noteEvent(const NoteEvent& e);
    void processBlock();
    void endBlock();
    // Raises the trigger of every voice whose gate is open, so that the envelopes a reset put
    // back to rest start again for the keys still held. Called after a reset, before the block.
    void retriggerOpenGates();
    void setClockRunning(int32_t running);

    // Keys and voices.
    void setPlayMode(int32_t instance, int32_t mode, int32_t voicesPerNote);
    void addVoice(int32_t instance, int32_t voice);
    void removeVoice(int32_t instance, int32_t voice);
    int32_t hasVoice(int32_t instance, int32_t voice) const;
    int32_t isKeyHeld(int32_t key, int32_t instance) const;
    int32_t takeNoteStarted(int32_t instance);
    void setKeyRange(int32_t instance, int32_t lowest, int32_t highest, int32_t channel);
    void setKeyHold(int32_t down, int32_t channel, int32_t instance);

    // Arpeggiator and step sequence.
    void setArpeggiator(int32_t instance, int32_t on, int32_t chordMode, int32_t playedOrder,
                        int32_t breakSetting, int32_t direction, int32_t octaves, int32_t reserved,
                        int32_t updateMode);
    void setChordSequence(int32_t instance, const char* text);
    void setRestartLength(int32_t instance, int32_t length);
    void setClock(int32_t instance, double freeRate, double syncRatio, double tempo, int32_t sync,
                  float swing, float gate);
    void setStepCount(int32_t count, int32_t instance);
    void setStepRow(const float* values, int32_t count, int32_t row, int32_t instance);
    int32_t getStepCount(int32_t instance) const;
    int32_t getCurrentStep(int32_t instance) const;

    // Glide, key scaling and controllers.
    void setGlide(float time, int32_t active, int32_t legato, int32_t glissando, int32_t reserved,
                  int32_t instance, int32_t voice);
    void setGlideShape(int32_t shape);
    void setKeyScalingSelect(int32_t s0, int32_t s1, int32_t s2, int32_t s3, int32_t instance,
                             int32_t voice);
    void setKeyScaling1(int32_t split, float low, float high);
    void setKeyScaling2(int32_t split, float low, float high);
    void setPressure(float value, int32_t key, int32_t channel);
    void setAfterRange(float value);
    void setExpression(float value, int32_t channel);
    void setModWheel(float value, int32_t channel);
    void setPitchBend(float value, int32_t channel);

    CArpeggiateur& section(int32_t i) { return sections_[i == 1 ? 1 : 0]; }
    const CArpeggiateur& section(int32_t i) const { return sections_[i == 1 ? 1 : 0]; }
    const KeyboardVoiceOutputs& voiceOutputs() const { return voiceOutputs_; }

private:
    template <class F>
    void forSections(int32_t instance, F&& f)
    {
        if (instance < 0)
            for (auto& s : sections_) f(s);
        else if (instance < kSections)
            f(sections_[instance]);
    }
    const CArpeggiateur* one(int32_t instance) const
    {
        return (instance >= 0 && instance < kSections) ? &sections_[instance] : nullptr;
    }
    CArpeggiateur* one(int32_t instance)
    {
        return (instance >= 0 && instance < kSections) ? &sections_[instance] : nullptr;
    }

    CArpeggiateur sections_[kSections];
    KeyboardVoiceOutputs voiceOutputs_;
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 44;
};
