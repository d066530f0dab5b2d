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
#include <memory>

#include "dsp/voice/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCA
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
    CMixerVCA(const CMixerVCA&) = delete;
    CMixerVCA& operator=(const CMixerVCA&) = delete;
    ~CMixerVCA() { free(); }

    // Answers 0, or 1 when a buffer cannot be allocated (the mixer then stays silent).
    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        return inputs_.connect(kind, source, key, rangeFlag, combineFlag);
    }
    void setAmount(ConnectionKey key, int32_t kind, float amount)
    {
        inputs_.setAmount(key, kind, amount);
    }
    void disconnect(int32_t kind, ConnectionKey key) { inputs_.disconnect(kind, key); }

    const ModOutput* getSource()
    {
        use_.acquire();
        return &output_.output();
    }
    void release() { use_.release(); }
    int32_t isInUse() const { return use_.inUse; }

    void setVoiceActive(int32_t on);
    void setGain(float value, int32_t kind);
    // The first modulation list that next sees a per-block entry starts at its new value.
    void snapGain() { snapRequest_ = 1; }

    void process();
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CMixerVCA*>(this)->inputs_.list(kind), count);
    }

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCA>::live(); }
    const MixerCoefficients& coefficients() const { return k_; }
    const ModOutput& output() const { return output_.output(); }
    float outputLevel() const { return level_; }

private:
    void clearBuffers();

    InstanceCount<CMixerVCA> count_;
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    MixerInputs<3> inputs_;
    ModulationChannel mod_[2];
    float bankGain_ = 1.0f;
    float bankGainTarget_ = 1.0f;
    float stageGain_ = 1.0f;
    float stageGainTarget_ = 1.0f;
    float blockSum_ = 0.0f; // the smoothed per-block part of the bank
    float levelTarget_ = 1.0f;
    float level_ = 1.0f;
    MixerCoefficients k_{};
    int32_t latch_ = 0;
    MixerUse use_;
    int32_t snapRequest_ = 0;
    ModOutputPort output_;
    std::unique_ptr<float[]> modBuffers_;
};
