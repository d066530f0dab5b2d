// CMixerVCADouble: the two-bank line mixer of the mixer-amplifier family.
//
// Banks A and B (input kinds 3 and 4) are summed with per-block smoothed weights, each weighted by
// its bank gain under its bank-gain modulation (kinds 0 and 1); their sum passes the output stage
// (output-stage gain, output modulation on kind 2, output level), which applies only while the
// output modulation has entries. In the offset form (the default) every modulation list follows
// the offset-product rule and multiplies its gain; in the plain form the lists are products and
// a bank gain combines with its modulation by the gain mode (additive, offset by one, or additive
// clamped to 0..1). The voice wires two per sound line: the first mixes oscillator and noise,
// the second the oscillator's sine and the filtered line under the amplifier envelope.
// setEnabled switches the line on and off; the voice latches it with setVoiceActive and calls
// process once per internal block while it is in use.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/voice/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCADouble
{
public:
    static constexpr int32_t kBanks = 2;
    // Input kinds.
    static constexpr int32_t kBankGainModulationA = 0;
    static constexpr int32_t kBankGainModulationB = 1;
    static constexpr int32_t kOutputModulation = 2;
    static constexpr int32_t kSignalsA = 3;
    static constexpr int32_t kSignalsB = 4;
    // Gain kinds: 0 and 1 are the bank gains.
    static constexpr int32_t kGainOutputStage = 6;
    static constexpr int32_t kGainOutputLevel = 7;

    CMixerVCADouble() = default;
    CMixerVCADouble(const CMixerVCADouble&) = delete;
    CMixerVCADouble& operator=(const CMixerVCADouble&) = delete;
    ~CMixerVCADouble() { free(); }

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
    void setEnabled(int32_t on);
    void setGain(float value, int32_t kind);
    // Mode 2 turns the clamped additive bank gain on (gain mode 0); any other mode sets the gain
    // mode and leaves the clamp as it is.
    void setModulationMode(int32_t mode, int32_t offsetForm);

    void process();
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CMixerVCADouble*>(this)->inputs_.list(kind), count);
    }

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCADouble>::live(); }
    const MixerCoefficients& coefficients() const { return k_; }
    const ModOutput& output() const { return output_.output(); }
    float bankGain(int32_t bank) const { return bank >= 0 && bank < kBanks ? gain_[bank] : 0.0f; }
    int32_t gainMode() const { return gainMode_; }
    int32_t clamp() const { return clamp_; }

private:
    struct Bank
    {
        float* buffer = nullptr;
        int32_t present = 0;
        float blockState = 0.0f; // the smoothed per-block part
        bool perSample = false;  // this block's bank buffer holds a per-sample sum
    };

    void latch(int32_t on);
    void runBank(int32_t bank);
    void weightBank(float* s, int32_t count, float g, const ModulationChannel& m) const;
    void applyOutputStage(float* out, int32_t count) const;
    void clearBuffers();

    InstanceCount<CMixerVCADouble> count_;
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    MixerInputs<5> inputs_;
    ModulationChannel mod_[3];
    float gain_[kBanks] = {1.0f, 1.0f};
    float stageGain_ = 1.0f;
    float gainTarget_[kBanks] = {1.0f, 1.0f};
    float stageGainTarget_ = 1.0f;
    float levelTarget_ = 1.0f;
    float level_ = 1.0f;
    MixerCoefficients k_{};
    Bank bank_[kBanks];
    int32_t enabled_ = 1;
    int32_t latch_ = 0;
    MixerUse use_;
    int32_t gainMode_ = 0;
    int32_t clamp_ = 0;
    int32_t offsetForm_ = 1;
    ModOutputPort output_;
    std::unique_ptr<float[]> buffers_; // three modulation buffers, then the two bank buffers
};
