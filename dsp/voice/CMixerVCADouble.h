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

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCADouble : public MixerModule<5, 3, 2>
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
    ~CMixerVCADouble() { free(); }

    // Answers 0, or 1 when a buffer cannot be allocated (the mixer then stays silent).
    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();

    void setVoiceActive(int32_t on);
    void setEnabled(int32_t on);
    void setGain(float value, int32_t kind);
    // Mode 2 turns the clamped additive bank gain on (gain mode 0); any other mode sets the gain
    // mode and leaves the clamp as it is.
    void setModulationMode(int32_t mode, int32_t offsetForm);

    void process();

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCADouble>::live(); }
    float bankGain(int32_t bank) const
    {
        return bank >= 0 && bank < kBanks ? gains_.bank[bank] : 0.0f;
    }
    float bankGainTarget(int32_t bank) const
    {
        return bank >= 0 && bank < kBanks ? gains_.bankTarget[bank] : 0.0f;
    }
    int32_t gainMode() const { return gainMode_; }
    int32_t clamp() const { return clamp_; }
    // Whether `source` is a signal of `bank` that the next process weighs by nothing: the bank's
    // gain stands at zero with a target of zero, and its modulation (if any) multiplies that
    // gain. Asked before the block's process, between the setters and the mixing.
    bool silences(int32_t bank, const ModOutput* source) const;
    // Whether `source` is a signal of `bank`, whatever its weight.
    bool holds(int32_t bank, const ModOutput* source) const;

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
    // s[j] = in(j) weighted by the bank gain g under the modulation m, for j < count.
    template <class Input>
    void weightBank(float* s, int32_t count, float g, const ModulationChannel& m, Input in) const;
    void applyOutputStage(float* out, int32_t count) const;
    struct Settled;
    // The output of the usual wiring (each bank empty or one per-sample source, no bank-gain
    // modulation) in one pass, output stage included; source[i] is null for an empty bank. With
    // `settle`, the factors it found are kept there for the blocks that follow.
    void mixDirect(float* out, int32_t n, const float* const source[kBanks],
                   const float weight[kBanks], ModulationRule rule, Settled* settle = nullptr);
    void clearBuffers();
    // The block of a settled mixer (see Settled); answers false, having done nothing, when a
    // source no longer sends a sample per sample.
    bool processSettled(float* out, ModulationRule rule);
    // Hands the output modulation's last value, which settled blocks keep in Settled, back to
    // its channel before a block evaluates the list again.
    void restoreStageState();

    // How a settled block forms the output stage: as the full evaluation, not at all (no output
    // modulation), or from the one per-sample entry of its list.
    enum class SettledStage : uint8_t
    {
        Evaluated,
        Absent,
        Linear,
    };

    // The usual wiring after a block in which no gain and no weight moved: every later block
    // steps them to where they are and finds the same sources, so while nothing has changed
    // (the revision stays) a block mixes at once with what this holds. It keeps everything such
    // a block reads beside the flags that admit it, so that a settled block touches little of
    // the mixer: the bank factors with the gains folded in, the output stage's source and
    // straight-line form, and the last value of its modulation, which goes back to the channel
    // when the mixer leaves the settled state.
    struct Settled
    {
        bool valid = false;
        SettledStage stage = SettledStage::Evaluated;
        bool stageStatePending = false;
        uint32_t revision = 0;
        int32_t blockLength = 0;
        const ModOutput* source[kBanks] = {}; // null for an empty bank
        float weight[kBanks] = {};
        // Absent and Linear: the banks' factors as the one-pass mix takes them.
        float factor[kBanks] = {};
        // Linear: the list's source, its straight-line form, the stage's offset and the value
        // the channel's state holds after the last settled block.
        const ModOutput* stageSource = nullptr;
        float lineAlpha = 0.0f;
        float beta = 1.0f;
        float alpha = 0.0f;
        float stageState = 0.0f;
    };

    // What a settled block reads sits together after the shell's use, output and revision.
    Settled settled_;
    int32_t enabled_ = 1;
    int32_t latch_ = 0;
    int32_t gainMode_ = 0;
    int32_t clamp_ = 0;
    int32_t offsetForm_ = 1;
    MixerGains<2> gains_;
    InstanceCount<CMixerVCADouble> count_;
    Bank bank_[kBanks];
};
