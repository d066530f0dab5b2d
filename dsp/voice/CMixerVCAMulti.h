// CMixerVCAMulti: the three-bank output mixer of the mixer-amplifier family.
//
// Banks A, B and C (input kinds 4, 5, 6; the voice's three sound lines) are summed with per-block
// smoothed weights, each weighted by its bank gain (the line level) under its bank-gain
// modulation (kinds 0, 1, 2); their sum passes the output stage (output-stage gain, output
// modulation on kind 3, output level), which applies only while the output modulation has
// entries. In the offset form (the default) the modulation lists follow the offset-product rule
// and multiply their gains; in the plain form gain modes 0 and 1 use products (additive and
// offset-by-one bank gains) and gain modes 2 and above use sums with a bank gain that never goes
// negative. The output is always per sample. The voice's two instances are its output; it
// latches them with setVoiceActive and calls process once per internal block while in use.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/voice/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCAMulti
{
public:
    static constexpr int32_t kBanks = 3;
    // Input kinds.
    static constexpr int32_t kBankGainModulationA = 0;
    static constexpr int32_t kBankGainModulationB = 1;
    static constexpr int32_t kBankGainModulationC = 2;
    static constexpr int32_t kOutputModulation = 3;
    static constexpr int32_t kSignalsA = 4;
    static constexpr int32_t kSignalsB = 5;
    static constexpr int32_t kSignalsC = 6;
    // Gain kinds: 0, 1 and 2 are the bank gains.
    static constexpr int32_t kGainOutputStage = 6;
    static constexpr int32_t kGainOutputLevel = 7;

    CMixerVCAMulti() = default;
    CMixerVCAMulti(const CMixerVCAMulti&) = delete;
    CMixerVCAMulti& operator=(const CMixerVCAMulti&) = delete;
    ~CMixerVCAMulti() { free(); }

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
    void setModulationMode(int32_t mode, int32_t offsetForm)
    {
        gainMode_ = mode;
        offsetForm_ = offsetForm;
    }

    void process();
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CMixerVCAMulti*>(this)->inputs_.list(kind), count);
    }

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCAMulti>::live(); }
    const MixerCoefficients& coefficients() const { return k_; }
    const ModOutput& output() const { return output_.output(); }

private:
    struct Bank
    {
        float* buffer = nullptr;
        int32_t present = 0;
    };

    void weightBank(float* s, float g, const ModulationChannel& m) const;
    void clearBuffers();

    InstanceCount<CMixerVCAMulti> count_;
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    MixerInputs<7> inputs_;
    ModulationChannel mod_[4];
    float gain_[kBanks] = {1.0f, 1.0f, 1.0f};
    float stageGain_ = 1.0f;
    float gainTarget_[kBanks] = {1.0f, 1.0f, 1.0f};
    float stageGainTarget_ = 1.0f;
    float levelTarget_ = 1.0f;
    float level_ = 1.0f;
    MixerCoefficients k_{};
    int32_t gainMode_ = 0;
    int32_t offsetForm_ = 1;
    int32_t latch_ = 0;
    MixerUse use_;
    Bank bank_[kBanks];
    ModOutputPort output_;
    std::unique_ptr<float[]> buffers_; // four modulation buffers, then the three bank buffers
};
