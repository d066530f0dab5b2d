// CPhaser: the stereo phaser of the engine's routed effects chain.
//
// Each channel runs its input, plus a saturated feedback of its own output, through six
// first-order all-pass stages whose break (notch) frequency an effect LFO sweeps around a centre
// frequency; the feedback passes five one-pole low-passes at the same frequency, a soft
// arctangent saturator and a DC blocker. The right channel reads the LFO at a phase offset set by
// the stereo width; a slow random drift detunes both channels by up to 5 %. The wet signal is
// mixed with the dry one and the two channel mixes are cross-blended by the width. Switching on
// or off fades over about a quarter of a second. Inputs: kind 0 LFO rate and kind 1 centre
// frequency (semitones, once per block), kind 2 dry/wet (per sample).
//
// Driven by the engine: init once with the shared 8192-point sine, setParameters and setDryWet
// from its setter, per internal block setOn, isActive and process (also while off: it then
// copies), reset on request, setSampleRate when the host's rate changes.
#pragma once

#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/ModInputList.h"
#include "dsp/effects/CEffectLfo.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/effects/OnOffFade.h"

class CPhaser
{
public:
    CPhaser() = default;
    CPhaser(const CPhaser&) = delete;
    CPhaser& operator=(const CPhaser&) = delete;
    ~CPhaser() { free(); }

    // sine: the shared 8192-point sine (the LFO builds its own when it is null). mixMode 0: the
    // parallel width blend the engine uses; non-zero: only the wet parts are crossed.
    int32_t init(float sampleRate, const SharedTable* sine, int32_t blockLength, int32_t mixMode);
    void setSampleRate(float sampleRate);
    void free();
    // Clears the all-pass stages, the feedback low-passes, the DC blockers and the dry/wet
    // modulation (silent input then gives silence at once), and restarts a smoothed parameter
    // that is not finite at its target; the drift, finite smoothed parameters, LFO phase, lists
    // and fade stay.
    void reset();

    // The fifth argument is stored as the combine flag and the sixth as the range flag (the
    // engine passes the source's range code, then 0).
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t combineFlag,
                    int32_t rangeFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // The counted entries of an input, for read-outs (null and 0 for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        const ModInputList16* l = kind == 0   ? &rateInput_
                                  : kind == 1 ? &sweepInput_
                                  : kind == 2 ? &dryWetInput_
                                              : nullptr;
        return countedEntries(l, count);
    }

    void setParameters(float sweepHz, float amount, float resonance, float speedHz, float width);
    void setDryWet(float dryWet);
    void setOn(int32_t on);
    int32_t isActive(int32_t requested) const { return fade_.isActive(requested); }
    int32_t isRunning(int32_t requested) const { return isActive(requested); }

    // outRight may be null. In place (in == out) is allowed.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int32_t count);

    // Observers.
    bool on() const { return fade_.on(); }
    bool fading() const { return fade_.fading(); }
    float fadeLevel() const { return fade_.level(); }
    float dryWet() const { return dryWet_; }
    float sweep() const { return sweep_; }
    float halfWidth() const { return halfWidth_; }
    float leftNotch() const { return leftNotch_; }
    float rightNotch() const { return rightNotch_; }
    float lfoRate() const { return lfo_.rate(); }
    int32_t lfoOffsetPoints() const { return lfo_.offsetA(); }
    int32_t lfoTableLength() const { return lfo_.getTableLength(); }
    // Bytes allocated by init (the dry/wet modulation buffer; given no shared sine, the LFO
    // reads the process's).
    int64_t memoryBytes() const;

private:
    // The two channels' filter states side by side, left in lane 0 and right in lane 1: both
    // channels run the same operations, so that one vector instruction does the work of two.
    using Pair = double __attribute__((vector_size(16)));
    struct Channels
    {
        Pair allpassIn[6]{};
        Pair allpassOut[6]{};
        Pair lowpassIn[5]{};
        Pair lowpassOut[5]{};
        float dcState[2] = {0.0f, 0.0f};
    };

    void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                int32_t count, bool blend, float fade);
    // Both channels' wet samples for their notches and inputs, each lane exactly as one
    // channel alone would give it.
    void filter(float leftNotch, float rightNotch, double drive, float leftIn, float rightIn,
                float& leftWet, float& rightWet);
    void updateDryWetModulation(int32_t count);
    void updateBlockModulation();
    void updateCoefficients();
    static float foldNotch(float notch);

    float sampleRate_ = 44100.0f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    float samplesPerMs_ = 44.1f;
    int32_t blockLength_ = 0;
    float smoothing_ = 0.0f;
    float dryWetTarget_ = 1.0f;
    float dryWet_ = 1.0f;
    OnOffFade fade_;

    CEffectLfo lfo_;
    effect::SweepRatio leftRatio_;
    effect::SweepRatio rightRatio_;
    float amount_ = 0.5f;
    float amountTarget_ = 0.5f;
    float sweepTarget_ = 500.0f;
    float sweep_ = 500.0f;
    float leftNotch_ = 0.0f;
    float rightNotch_ = 0.0f;
    float resonance_ = 0.5f;
    float resonanceTarget_ = 0.5f;
    int32_t mixMode_ = 0;
    float widthTarget_ = 0.5f;
    float halfWidth_ = 0.5f;
    double drift_ = 0.1;
    double driftFactor_ = 0.9999999;
    float dcCoefficient_ = 0.0f;
    float dcComplement_ = 0.0f;
    double angularStep_ = 0.0;
    double bilinearFactor_ = 0.0;
    Channels channels_;

    ModInputList16 rateInput_;
    ModInputList16 sweepInput_;
    ModInputList16 dryWetInput_;
    bool rateModulated_ = false;
    float rateSum_ = 0.0f;
    float currentRate_ = 1.0f;
    float speed_ = 1.0f;
    float dryWetBlockPart_ = 0.0f;
    bool dryWetModulated_ = false;
    float* dryWetBuffer_ = nullptr;
    bool sweepModulated_ = false;
    float sweepSum_ = 0.0f;
    float centre_ = 500.0f;
};
