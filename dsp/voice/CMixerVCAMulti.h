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

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCAMulti : public MixerModule<7, 4, 3>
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
    ~CMixerVCAMulti() { free(); }

    // Answers 0, or 1 when a buffer cannot be allocated (the mixer then stays silent).
    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();

    void setVoiceActive(int32_t on);
    void setGain(float value, int32_t kind);
    void setModulationMode(int32_t mode, int32_t offsetForm)
    {
        ++shell_.revision;
        gainMode_ = mode;
        offsetForm_ = offsetForm;
    }

    void process();

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCAMulti>::live(); }

private:
    struct Bank
    {
        float* buffer = nullptr;
        int32_t present = 0;
    };

    // in(j) weighted by the bank gain g under the modulation m, over the block, stored into out
    // or (kAdd) added to it.
    template <bool kAdd, class Input>
    void weightBank(float* out, float g, const ModulationChannel& m, Input in) const;
    void clearBuffers();
    // The offset form's one-pass mix when every bank is a single per-sample source; answers
    // false, having done nothing, for any other wiring. `moved` tells whether a gain moved in
    // this block's step.
    bool processDirect(float* out, int32_t n, bool moved);
    // The block of a settled mixer (see Settled); answers false, having done nothing, when a
    // held modulation changed or a signal no longer sends a sample per sample.
    bool processSettled(float* out);
    // Whether a settled block whose held values changed still mixes with the settled factors:
    // the changes leave every glide resting. The new values are then held.
    bool restsOnNewValues();
    // Keeps a held list's `count` values at heldValue[at...] (within kSettledHeld).
    void copyHeldValues(const ModulationChannel& ch, int32_t count, int32_t at);
    // Settles the mixer on the bank factors `c` when what a settled block checks fits in
    // Settled; answers whether it did.
    bool settle(const float c[kBanks]);

    // The usual wiring after a block in which no gain, weight or held modulation moved: every
    // later block finds the same per-bank factors while nothing has changed (the revision
    // stays and each modulation list still holds its value), so a block mixes at once with
    // the factors this holds. It keeps everything such a block reads beside the flags that
    // admit it, so that a settled block touches little of the mixer: the banks' sources, and
    // the per-block sources of the held modulation lists, in list order, with the value each
    // held.
    static constexpr int32_t kSettledHeld = 8;
    struct Settled
    {
        bool valid = false;
        uint32_t revision = 0;
        int32_t blockLength = 0;
        int32_t heldCount = 0;
        float factor[kBanks] = {};
        const ModOutput* signal[kBanks] = {};
        const ModOutput* heldSource[kSettledHeld] = {};
        float heldValue[kSettledHeld] = {};
    };

    // What a settled block reads sits together after the shell's use, output and revision.
    Settled settled_;
    int32_t latch_ = 0;
    int32_t gainMode_ = 0;
    int32_t offsetForm_ = 1;
    MixerGains<3> gains_;
    InstanceCount<CMixerVCAMulti> count_;
    Bank bank_[kBanks];
};
