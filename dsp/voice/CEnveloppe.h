// CEnveloppe: the envelope generator of a voice (six per voice: three amplifier envelopes, three
// filter envelopes).
//
// It imitates an analog envelope: every segment is an exponential approach toward a target that
// lies beyond the segment's end level, and a comparator ends the segment when the value crosses
// that level. Each segment runs through two cascaded one-pole smoothers in double precision.
// After the peak there can be a hold, after the release a pause and a repeat.
//
// Driving: the envelope is started and ended by its own trigger and gate inputs (connected with
// connectTrigger; their values are levels, not edges), or ended by the voice's note-off through
// gateOff. Times and levels are modulated once per internal block from element 0 of each source.
// processBlock renders one value per sample into up to four outputs.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

class CEnveloppe
{
public:
    // Input kinds.
    static constexpr int32_t kInSustainLevel = 12;
    static constexpr int32_t kInAttackTime = 13;
    static constexpr int32_t kInDecayTime = 14;
    static constexpr int32_t kInReleaseTime = 15;
    static constexpr int32_t kInAttackLevel = 16;
    static constexpr int32_t kInHoldTime = 17;
    static constexpr int32_t kInPauseTime = 18;
    static constexpr int32_t kInOutputLevel = 19;
    static constexpr int32_t kInTrigger = 20;
    static constexpr int32_t kInGate = 21;
    static constexpr int32_t kInUnused = 22; // accepts connections; nothing reads it
    static constexpr int32_t kInChoke = 23;
    // Output kinds.
    static constexpr int32_t kOutValue = 24;           // e
    static constexpr int32_t kOutLevelled = 25;        // e x output level
    static constexpr int32_t kOutBipolar = 26;         // 2e - 1
    static constexpr int32_t kOutBipolarLevelled = 27; // (2e - 1) x output level
    // State codes (2 is not used).
    static constexpr int32_t kAttack = 0;
    static constexpr int32_t kDecay = 1;
    static constexpr int32_t kSustain = 3;
    static constexpr int32_t kRelease = 4;
    static constexpr int32_t kFinished = 5;
    static constexpr int32_t kIdle = 6;
    static constexpr int32_t kStarted = 7;
    static constexpr int32_t kPause = 8;
    static constexpr int32_t kHold = 9;
    static constexpr int32_t kDelay = 10;
    static constexpr int32_t kChoke = 11;

    CEnveloppe() = default;
    CEnveloppe(const CEnveloppe&) = delete;
    CEnveloppe& operator=(const CEnveloppe&) = delete;

    // Answers 0, or 1 when the buffers cannot be allocated (block length outside
    // 1..kMaxBlockLength or no memory); the envelope then renders nothing.
    int32_t init(float sampleRate, int32_t blockLength);
    // A rate that is not a positive finite number is ignored.
    void setSampleRate(float sampleRate);
    void free();
    void reset();

    // Modulation inputs 12..19; answers 1 when the list was full. Other kinds store nothing.
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // Trigger, gate, choke and the unread input (20..23): no amount, no flags.
    void connectTrigger(int32_t kind, const ModOutput* source, ConnectionKey key);
    // Removes the entries with the key, then ends the gate like a note-off.
    void disconnectTrigger(int32_t kind, ConnectionKey key);

    // Outputs 24..27. Another kind counts nothing and answers the silent output.
    const ModOutput* getSource(int32_t kind);
    void release(int32_t kind);

    void trigger(int32_t offset);
    void gateOff();
    // Renders min(length, block length) samples; answers the state after the block.
    int32_t processBlock(int32_t length = kMaxBlockLength);

    void setAttack(float ms);
    void setDecay(float ms);
    void setRelease(float ms);
    void setSustainMode(int32_t on, int32_t pedalForcing, float sustainTimeMs);
    void setFlags(int32_t attackSmoothing, int32_t decaySmoothing, int32_t releaseSmoothing,
                  int32_t pause, int32_t repeat);
    void setAttackLevel(float level);
    void setInitialLevel(float level);
    void setSustainLevel(float level);
    void setTwoStageRelease(int32_t on) { twoStageRelease_ = on; }
    void setShape(int32_t variant) { variant_ = variant == 0 ? 0 : 1; }
    void setSustainPedal(int32_t down, int32_t forced);

    int32_t getState() const { return state_; }
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        auto* self = const_cast<CEnveloppe*>(this);
        const List* l = self->modulationList(kind);
        return countedEntries(l ? l : self->triggerList(kind), count);
    }
    int32_t takeTrigger();
    void markIdle(int32_t flag)
    {
        if (flag != 0) state_ = kIdle;
    }

    // Read-outs.
    float attackTime() const { return attackTime_; }
    float decayTime() const { return decayTime_; }
    float releaseTime() const { return releaseTime_; }
    float sustainTime() const { return sustainTime_; }
    bool pedalHold() const { return pedalHold_ != 0; }
    bool isActive() const { return active_ != 0; }
    bool allocated() const { return allocated_; }
    static int32_t instances() { return InstanceCount<CEnveloppe>::live(); }

private:
    using List = ModInputList16;

    // One segment of the sample loop: target, coefficients of the two smoothers, end level.
    struct Segment
    {
        double target = 0.0;
        float a = 1.0f;
        float b = 1.0f;
        float end = 0.0f;
    };

    float coefficient(double ms) const;
    void recomputeCoefficients();
    void recomputeHoldCoefficients();
    void modulate();
    void countModulation();
    float modulatedLevel(const List& list, float parameter, bool outputLevel) const;
    int32_t samplesFor(double ms) const;
    void settle();
    void syncPorts();
    bool restsOnSustain() const;
    bool stillResting(int32_t n) const;
    void runSamples(int32_t n);
    Segment segmentFor(int32_t state, bool twoStageAbove);
    Segment attackSegment() const;
    Segment decaySegment(float a) const;
    Segment releaseSegment(float a) const;
    ModOutputPort* port(int32_t kind);
    List* modulationList(int32_t kind);
    List* triggerList(int32_t kind);

    InstanceCount<CEnveloppe> instance_;

    // Rate.
    float scaledSamplesPerMs_ = 44.1f;
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    int32_t variant_ = 0;
    float timeScale_ = 1.0f;
    int32_t triggered_ = 0;

    // Entries over the eight modulation lists: with none, a block reads none of the lists.
    int32_t modulationEntries_ = 0;
    // Entries of the trigger, choke and gate lists, and the outputs' buffers and holders: a block
    // reads them here, on the lines of the state, instead of on the lists' and ports' own lines.
    int32_t triggerCount_ = 0;
    int32_t chokeCount_ = 0;
    int32_t gateCount_ = 0;
    // The source of the trigger, choke and gate list when it holds exactly one entry (the usual
    // wiring), else null: a block then reads that source without the list's line.
    const ModOutput* triggerOne_ = nullptr;
    const ModOutput* chokeOne_ = nullptr;
    const ModOutput* gateOne_ = nullptr;
    int32_t heldMask_ = 0; // bit k: output k has a holder
    float* buffers_[4] = {};
    // A resting sustain's block: its value, level, length and the outputs it wrote. While the
    // next block rests on the same value, the buffers already hold it and are not written again.
    bool resting_ = false;
    int32_t restingMask_ = 0;
    int32_t restingLength_ = 0;
    float restingLevel_ = 0.0f;
    double restingValue_ = 0.0;

    // Flow.
    int32_t pauseFlag_ = 0;
    int32_t repeatFlag_ = 0;
    int32_t state_ = kIdle;
    int32_t gateOpen_ = 0;
    int32_t gated_ = 0;
    int32_t wasRunning_ = 0;
    double firstStage_ = 0.0;
    double outputStage_ = 0.0;
    int32_t chokeLatched_ = 0;

    // Effective (modulated) coefficients of this block.
    float attackCoef_ = 1.0f;
    float decayCoef_ = 1.0f;
    float releaseCoef_ = 1.0f;
    float sustainCoef_ = 0.0f;
    int32_t delayCounter_ = 0;
    int32_t pauseCounter_ = 0;
    int32_t holdCounter_ = 0;
    int32_t pauseSamples_ = 0;
    int32_t holdSamples_ = 0;
    int32_t delaySamples_ = 0;
    // The hold and pause in samples as set, which an unmodulated block takes.
    int32_t holdBaseSamples_ = 0;
    int32_t pauseBaseSamples_ = 0;
    float pauseTime_ = 1.0f;
    float holdTime_ = 0.0f;
    float delayTime_ = 0.0f;
    float sustainEffective_ = 1.0f;
    float outputLevel_ = 1.0f;
    float outputLevelEffective_ = 1.0f;
    float floor_ = 0.0f;
    float peak_ = 1.0f;
    float attackLevelEffective_ = 1.0f;

    // Parameters.
    float sustainLevel_ = 0.0f;
    float initialLevel_ = 0.0f;
    float attackLevel_ = 1.0f;
    float attackTime_ = 1.0f;
    float decayTime_ = 1.0f;
    float releaseTime_ = 1.0f;
    float attackBase_ = 1.0f;
    float decayBase_ = 1.0f;
    float releaseBase_ = 1.0f;
    float chokeCoef_ = 0.0f;
    float threshold_ = 0.001f;
    float attackOvershoot_ = 1.4f;
    float decayFactor_ = 0.8f;
    float releaseUndershoot_ = 0.2f;
    int32_t attackSmoothing_ = 0;
    int32_t decaySmoothing_ = 0;
    int32_t releaseSmoothing_ = 0;
    int32_t sustainMode_ = 0;
    int32_t pedalForcing_ = 0;
    int32_t pedalHold_ = 0;
    float sustainTime_ = 0.0f;
    int32_t pedalDown_ = 0;
    int32_t twoStageRelease_ = 0;
    float secondRateFactor_ = 0.5f;
    float decaySecond_ = 0.1f;
    float decaySecondBase_ = 0.1f;
    float releaseSecond_ = 0.1f;
    float releaseSecondBase_ = 0.1f;
    float releaseHold_ = 1.0f;
    float releaseHoldBase_ = 0.1f;
    float releaseHoldSecond_ = 0.1f;
    float releaseHoldSecondBase_ = 0.1f;

    // Use counting.
    int32_t active_ = 0;
    int32_t usedSinceReset_ = 0;
    int32_t totalUses_ = 0;

    bool allocated_ = false;
    // Block values of the trigger, choke and gate inputs.
    float triggerSum_ = 0.0f;
    float chokeSum_ = 0.0f;
    float gateSum_ = 0.0f;

    // Outputs 24..27 (their buffers start unallocated; the records read the silent buffer). A
    // block reads their buffers and holders from the state above.
    ModOutputPort outputs_[4];
    List triggerIn_;
    List chokeIn_;
    List gateIn_;
    List unusedIn_;

    // Modulation inputs, last: most envelopes have none, and the state above stays on few lines.
    List sustainLevelMod_;
    List attackTimeMod_;
    List decayTimeMod_;
    List releaseTimeMod_;
    List holdTimeMod_;
    List pauseTimeMod_;
    List attackLevelMod_;
    List outputLevelMod_;
};
