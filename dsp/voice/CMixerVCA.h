// CMixerVCA: the single-bank amplifier of the mixer-amplifier family.
//
// One signal bank (input kind 2) is summed with per-block smoothed weights, multiplied by its
// bank gain and the bank-gain modulation (kind 0), then by the output-stage gain plus the output
// modulation (kind 1), then by an output level that glides per sample over 10 ms. Both
// modulation lists follow the signed rule: adding entries add a term, the others multiply. When
// every signal source delivers one value per block, the output does too (rate 2). The voice
// latches it with setVoiceActive and calls process once per internal block while it is in use.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCA : public MixerModule<3, 2, 0>
{
public:
    // Input kinds.
    static constexpr int32_t kBankGainModulation = 0;
    static constexpr int32_t kOutputModulation = 1;
    static constexpr int32_t kSignals = 2;
    // Gain kinds.
    static constexpr int32_t kGainBank = 0;
    static constexpr int32_t kGainOutputStage = 6;
    static constexpr int32_t kGainOutputLevel = 7;

    CMixerVCA() = default;
    ~CMixerVCA() { free(); }

    // Answers 0, or 1 when a buffer cannot be allocated (the mixer then stays silent).
    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();

    void setVoiceActive(int32_t on);
    void setGain(float value, int32_t kind);
    // The first modulation list that next sees a per-block entry starts at its new value.
    void snapGain() { snapRequest_ = 1; }

    void process();

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCA>::live(); }
    float outputLevel() const { return gains_.level; }

private:
    void clearBuffers();

    MixerGains<1> gains_;
    InstanceCount<CMixerVCA> count_;
    float blockSum_ = 0.0f; // the smoothed per-block part of the bank
    int32_t latch_ = 0;
    int32_t snapRequest_ = 0;
};
