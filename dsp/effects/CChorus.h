// CChorus: the engine's stereo chorus.
//
// The dry input passes at unit gain; the mono sum feeds one short delay line read by two taps (at
// d and 2d ms). Two sine LFOs move d between about 1.25 and 3.53 ms and cross-weight the taps
// between the channels, which widens the image. Each tap goes through a fixed 15 kHz low-pass and
// a 300 Hz high-pass. The delay line's reads come back with inverted sign, so the taps are
// subtracted to be added. Input kind 0 modulates the LFO speed in semitones.
//
// Driven by the engine: init once, setParameters then setSpeed from the chorus setter (with reset
// first when the chorus is switched off), process once per internal block in place on the voice
// mix while the chorus is on, setSampleRate when the host's rate changes, free at the end.
#pragma once

#include <cstdint>

#include "dsp/common/ModInputList.h"
#include "dsp/effects/CDelayLine.h"
#include "dsp/effects/CEffectLfo.h"
#include "dsp/effects/EffectSupport.h"

class CChorus
{
public:
    CChorus() = default;
    CChorus(const CChorus&) = delete;
    CChorus& operator=(const CChorus&) = delete;
    ~CChorus() = default;

    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();
    // Empties the delay line and clears the tap filters' states: silent input then gives
    // silence at once. Depth, tap delay, LFO phases and the input lists go on.
    void reset();

    // Input kind 0: speed modulation in semitones; kind 1 accepts connections and is not read.
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // The counted entries of an input, for read-outs (null and 0 for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(kind == 0 ? &rateInput_ : kind == 1 ? &secondInput_ : nullptr, count);
    }

    // The system always selects mode 12 with model 0, where only the amount and the mode act.
    void setParameters(float baseDelayMs, float amount, int32_t mode, int32_t model, float spread);
    void setSpeed(float speedHz);
    void designFixedFilters(int32_t mode);

    // aux1 and aux2 are not used by mode 12. In place (in == out) is allowed.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 float* aux1, float* aux2, int32_t count);

    float depth() const { return depth_; }
    float amount() const { return amount_; }
    float tapDelay() const { return tapDelay_; }
    int32_t mode() const { return mode_; }
    float lfoRateA() const { return lfoA_.rate(); }
    float lfoRateB() const { return lfoB_.rate(); }
    // Second-order sections as b0, b1, b2, a1, a2.
    const float* lowPassSection() const { return lowPass_; }
    const float* highPassSection() const { return highPass_; }
    // Bytes the delay line holds at the current rate (the LFOs read the process's sine).
    int64_t memoryBytes() const;

private:
    // The two taps' states side by side, tap 1 in lane 0 and tap 2 in lane 1: both taps run the
    // same sections, so one vector instruction does the work of two.
    using Pair = float __attribute__((vector_size(8)));
    struct SectionState
    {
        Pair y1{}, y2{}, x1{}, x2{};
    };
    static Pair runSection(const float* c, SectionState& s, Pair x);
    void clearFilterStates();
    void updateRates();

    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    float glide_ = 0.0f;

    CDelayLine line_;
    effect::SweepRatio tapRatio_;
    CEffectLfo lfoA_;
    CEffectLfo lfoB_;

    float depth_ = 1.0f;
    float amount_ = 1.0f;
    float tapDelay_ = 5.0f;
    float speed_ = 0.15f;
    int32_t mode_ = 0;

    // The low-pass and the high-pass of both taps.
    SectionState states_[2]{};
    float lowPass_[5]{};
    float highPass_[5]{};

    ModInputList16 rateInput_;
    ModInputList16 secondInput_;

    bool speedModulated_ = false;
    float appliedRate_ = 0.15f;
    bool ratesPending_ = false;
};
