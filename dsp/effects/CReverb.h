// CReverb: the reverb of the effects chain.
//
// The mono sum of the input runs through a modulatable pre-delay (a CDelayLine of up to 700 ms,
// glided over 100 ms). Five early-reflection taps per channel at fixed fractions of the
// pre-delay give the early sound; the same taps, doubled and band-limited by a first-order
// high-pass and low-pass, feed the diffusion network (CReverbNetwork) for the late sound. Three
// types select the network's configuration and matrix and the tables that turn the time and
// damping controls into the network's feedback gain and damping pole, which glide per block.
// The network fades in over about 0.28 s after init, and a network that has stayed silent for 11
// blocks is emptied once.
//
// The engine initialises it at its rate and block length, sets wet-only output, sets the
// parameters between blocks and calls process once per internal block. Three modulation inputs:
// kind 0 adds to the level, kind 1 scales the pre-delay by 1.059463094 ^ (-48 x value), kind 2
// multiplies the input. The output is (early + late) x level, with the level reached at the
// last sample of the block.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/common/ModInputList.h"
#include "dsp/effects/CDelayLine.h"
#include "dsp/effects/CReverbNetwork.h"

class CReverb
{
public:
    enum InputKind : int32_t
    {
        kInputLevel = 0,
        kInputPreDelay = 1,
        kInputGain = 2
    };

    static constexpr float kMaxPreDelayMs = 700.0f;
    static constexpr int32_t kEarlyTaps = 5;
    static constexpr int32_t kTablePoints = 11;
    // Samples of the early sound's stretches that run at once.
    static constexpr int32_t kEarlyStretch = 64;

    CReverb() = default;
    CReverb(const CReverb&) = delete;
    CReverb& operator=(const CReverb&) = delete;
    ~CReverb() { free(); }

    // Answers 0, or 1 when a buffer cannot be allocated (process then writes silence). A rate
    // that is not a positive finite number is taken as 44100 Hz, others are held within the
    // effects' 1 kHz..1 MHz; the block length is kept inside 1..kMaxBlockLength.
    int32_t init(float sampleRate, int32_t blockLength);
    // Every rate-dependent value follows: smoothing coefficients, the pre-delay line, the
    // filters and the network's delays. Rates that are not positive finite numbers are ignored,
    // others held within 1 kHz..1 MHz.
    void setSampleRate(float sampleRate);
    void free();
    // Empties the pre-delay line and the network, clears the modulation sums and both input
    // filters, and restarts a level that is not finite at its target: silent input then gives
    // silence at once. Parameters, their glides and the type stay.
    void reset();

    // Patch inputs (kinds 0..2). The fifth argument is the combine flag, the sixth the range
    // flag; neither is read.
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t combineFlag,
                    int32_t rangeFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // The counted entries of an input, for read-outs (null and 0 for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CReverb*>(this)->list(kind), count);
    }

    // time and damping 0..1, early and late gains, high-pass frequency in Hz.
    void setParameters(float time, float damping, float earlyGain, float lateGain,
                       float highPassHz);
    void setLevel(float level);
    void setPreDelay(float ms);
    void setType(float type);
    void setWetOnly(int32_t flag) { wetOnly_ = flag; }
    void lookupType(float damping, float time);

    // Asks the cache for the stretches of the network's lines that the next block of `count`
    // samples reaches. Called ahead of the effects that render before the reverb, the loads
    // from memory then run while those effects compute.
    void prefetch(int32_t count) const { network_.prefetch(std::min(count, blockLength_)); }

    // One block: modulation may be null (the engine passes null and 0).
    void process(const float* modulation, int32_t unused, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, int32_t count);

    // Read-outs.
    int32_t type() const { return type_; }
    float preDelayTarget() const { return preDelayTarget_; }
    float preDelay() const { return preDelay_; }
    float preDelayNow() const { return preDelayNow_; }
    float level() const { return level_; }
    float lowPassFrequency() const { return lowPassFrequency_; }
    float highPassFrequency() const { return highPassFrequency_; }
    float poleTarget() const { return poleTarget_; }
    float pole() const { return pole_; }
    float feedbackTarget() const { return feedbackTarget_; }
    float feedback() const { return feedback_; }
    int32_t changing() const { return changing_; }
    float networkGain() const { return networkGain_; }
    int32_t startUpPhase() const { return startUpPhase_; }
    int32_t silenceCount() const { return silenceCount_; }
    int32_t wetOnly() const { return wetOnly_; }
    const CReverbNetwork& network() const { return network_; }
    // Memory allocated by init, in bytes.
    int64_t memoryBytes() const;

private:
    void setRateFields(float sampleRate);
    void processBlock(const float* modulation, const float* inLeft, const float* inRight,
                      float* outLeft, float* outRight, int32_t count);
    void updateStartUp();
    void updatePreDelayModulation(int32_t count);
    void updateLevelModulation(int32_t count);
    void updateInputModulation(int32_t count);
    void renderLate(int32_t count);
    double preDelayInput(const float* inLeft, const float* inRight, int32_t i) const;
    float glidedLevel(float level, int32_t i) const;
    void storeEarly(const double (*early)[kEarlyStretch], int32_t first, int32_t n);
    bool renderEarlyGliding(const double* recent, const float* inLeft, const float* inRight,
                            int32_t count);
    void renderEarlyAhead(const CDelayLine::QuadraticTap (*taps)[kEarlyTaps],
                          const double* const (*runs)[kEarlyTaps], const float* inLeft,
                          const float* inRight, int32_t count);
    ModInputList16* list(int32_t kind);

    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    int32_t blockLength_ = 44;
    double inverseSampleRate_ = 1.0 / 44100.0;
    float smoothing_ = 0.0f;
    float preDelayCoefficient_ = 0.0f;
    float levelTarget_ = 1.0f;
    float level_ = 1.0f;
    CDelayLine preDelayLine_;
    CReverbNetwork network_;
    float earlyGain_ = 0.05f;
    float lateGain_ = 1.0f;

    int32_t highPassChanged_ = 1;
    float highPassFrequency_ = 80.0f;
    float highPassC0_ = 0.0f;
    float highPassC1_ = 0.0f; // -c0
    float highPassP2_ = 0.0f; // feedback of the last output
    double highPassOut_[2] = {0.0, 0.0};
    double highPassIn_[2] = {0.0, 0.0};
    int32_t lowPassChanged_ = 1;
    float lowPassFrequency_ = 18000.0f;
    float lowPassG_ = 0.0f;
    float lowPassGQ_ = 0.0f;
    double lowPassOut_[2] = {0.0, 0.0};
    double lowPassIn_[2] = {0.0, 0.0};

    float preDelay_ = 50.0f;
    float preDelayNow_ = 50.0f;
    float preDelayTarget_ = 50.0f;

    float damping_ = 0.1f;
    float time_ = 0.1f;
    float poleTarget_ = 0.1f;
    float pole_ = 0.1f;
    float feedbackTarget_ = 0.1f;
    float feedback_ = 0.1f;
    int32_t changing_ = 0;
    int32_t type_ = 2;
    int32_t silenceCount_ = 0;
    int32_t startUpPhase_ = 3;
    float startUpLevel_ = 0.0f;
    float networkGain_ = 0.0f;
    float startUpCoefficient_ = 0.0f;

    // Block buffers, carved from one allocation.
    float* storage_ = nullptr;
    float* earlyLeft_ = nullptr;
    float* earlyRight_ = nullptr;
    float* networkInLeft_ = nullptr;
    float* networkInRight_ = nullptr;

    ModInputList16 lists_[3];
    float* preDelayModulation_ = nullptr; // kind 1, block length + 1
    float preDelayPart_ = 0.0f;
    int32_t preDelayActive_ = 0;
    float* levelModulation_ = nullptr; // kind 0
    float levelPart_ = 0.0f;
    int32_t levelActive_ = 0;
    float* inputModulation_ = nullptr; // kind 2
    float inputPart_ = 0.0f;
    int32_t inputActive_ = 0;

    int32_t wetOnly_ = 0;
};
