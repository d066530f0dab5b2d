// CRingMod: the ring modulator that the engine applies to the summed voices.
//
// The carrier is a sine (an effect LFO over the shared 8192-point sine) at an audio rate. An
// attack/decay envelope, restarted by per-voice trigger sources, raises the carrier pitch by up
// to the depth (48 semitones at full depth) and lets it fall back. The wet signal is the carrier
// times the mean of the two channels, added to both; the dry and wet gains follow one mix value
// (dry (1 - mix)^2, wet mix^2), so a mix of 0 leaves the input unchanged. Inputs: kind 0 carrier
// pitch (semitones), kind 1 per-voice triggers, kind 2 per-voice slots that are kept only, kind 3
// depth and kind 4 mix scaling.
//
// Driven by the engine: init once with the shared sine, setVoiceSource for the 16 voices'
// triggers, setParameters from its setter, process once per internal block in place on the voice
// mix (never bypassed), setSampleRate when the host's rate changes.
#pragma once

#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/ModInputList.h"
#include "dsp/effects/CEffectLfo.h"

class CRingMod
{
public:
    static constexpr int32_t kVoices = 16;

    CRingMod() = default;
    CRingMod(const CRingMod&) = delete;
    CRingMod& operator=(const CRingMod&) = delete;
    ~CRingMod() { free(); }

    // sine: the shared 8192-point sine (the carrier builds its own when it is null).
    int32_t init(float sampleRate, const SharedTable* sine, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();
    // Has no effect on the sound: envelope, carrier phase, mix and lists go on.
    void reset() {}

    // Kinds 0, 3 and 4. The fifth argument is stored as the combine flag and the sixth as the
    // range flag (the engine passes the source's range code, then 0).
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t combineFlag,
                    int32_t rangeFlag);
    // Kind 1: the trigger source of one voice; kind 2: a per-voice source that is only kept.
    void setVoiceSource(int32_t kind, const ModOutput* source, int32_t voice);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // The counted entries of an input, for read-outs (null and 0 for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        const ModInputList16* l = kind == 0   ? &pitchInput_
                                  : kind == 3 ? &depthInput_
                                  : kind == 4 ? &mixInput_
                                              : nullptr;
        return countedEntries(l, count);
    }

    // Times in ms, depth 0..1 (48 semitones at 1), speed in Hz, mix 0..1.
    void setParameters(float attackMs, float decayMs, float depth, float speedHz, float mix);

    // In place (in == out) is allowed; the dry part is always taken from the input.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int32_t count);

    // Observers.
    double envelopeLevel() const { return level_; }
    int32_t envelopePhase() const { return phase_; }
    float mix() const { return mix_; }
    float depthSemitones() const { return depth_; }
    float effectiveDepth() const { return effectiveDepth_; }
    float carrierFrequency() const { return frequency_; }
    float carrierRate() const { return carrier_.rate(); }
    const ModOutput* voiceSource(int32_t kind, int32_t voice) const;
    // Bytes allocated by init (none: given no shared sine, the carrier reads the process's).
    int64_t memoryBytes() const;

private:
    template <int N>
    static float product(const ModInputList<N>& list);
    void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                int32_t count);
    void updateCoefficients();

    float sampleRate_ = 44100.0f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    float samplesPerMs_ = 44.1f;
    int32_t blockLength_ = 0;
    float mixCoefficient_ = 0.0f;
    int32_t phase_ = 0;
    float attackMs_ = 1.0f;
    float decayMs_ = 1.0f;
    float attackCoefficient_ = 1.0f;
    float decayCoefficient_ = 1.0f;
    double level_ = 0.0;
    float depth_ = 0.0f;
    float effectiveDepth_ = 0.0f;
    float mixTarget_ = 1.0f;
    float mix_ = 1.0f;
    CEffectLfo carrier_;
    ModInputList16 pitchInput_;
    bool pitchModulated_ = false;
    ModInputList16 depthInput_;
    ModInputList16 mixInput_;
    const ModOutput* triggers_[kVoices]{};
    const ModOutput* spares_[kVoices]{};
    float pitchSum_ = 0.0f;
    float frequency_ = 1.0f;
    float speed_ = 1.0f;
};
