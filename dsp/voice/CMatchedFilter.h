// CMatchedFilter: a mono multimode filter (high-pass, low-pass, shelves, bells, band-passes)
// whose bilinear sections are corrected towards the analog response.
//
// Two means of correction combine: table matching (the sections are designed from parameters
// read from the stored design grids at the user's frequency, Q and gain) and a short correction
// FIR (at most 50 taps) in parallel with the sections, whose taps are the difference between a
// reference (the same prototype designed at four times the sample rate, band-limited and
// decimated) and the impulse response of the main section. A redesign is spread over several
// process calls; new coefficients glide and new taps crossfade in over 2 ms.
//
// The engine's equaliser runs four instances (low shelf type 13, high shelf type 12). Driven by
// its owner: init, setType / setParameters / setTableMatching between calls, process per block.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/FilterDesignTables.h"

class CMatchedFilter
{
public:
    // H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
    struct Section
    {
        double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    };
    // A running section of the signal path: memory, target and running coefficients (a0 = 1).
    struct Coefficients
    {
        double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    };
    struct RunSection
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        Coefficients target{};
        Coefficients running{};
    };

    static constexpr int32_t kMaxCorrectionLength = 50;
    static constexpr int32_t kMaxReferenceLength = 401;
    static constexpr int32_t kRingMargin = 52;
    // The largest sinc-length index whose length fits the reference buffer (401).
    static constexpr int32_t kMaxSincIndex = 13;

    CMatchedFilter() = default;
    CMatchedFilter(const CMatchedFilter&) = delete;
    CMatchedFilter& operator=(const CMatchedFilter&) = delete;
    ~CMatchedFilter() { free(); }

    // Answers 0, or 1 when an allocation fails.
    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();
    void reset();
    void setActive(int32_t flag) { active_ = flag; }
    void setTableMatching(int32_t on);
    void setMatchedDesign(int32_t on);
    void setParameters(float frequency, float gain, float q);
    void setType(int32_t type);
    // Filters count samples; input and output may be the same buffer.
    void process(const float* input, float* output, int32_t count);
    // One step of the design state machine.
    void design();
    // Every remaining design step at once, without waiting for a running crossfade, and the
    // crossfade completed: for offline use (table generators, measurements).
    void designNow();

    // Lookups into the design grids.
    void lookupHighPass() { lookup_.lookupHighPass(); }
    void lookupLowPass1() { lookup_.lookupLowPass1(); }
    void lookupLowPass2() { lookup_.lookupLowPass2(); }
    void lookupShelf(int32_t type) { lookup_.lookupShelf(type); }
    void lookupBell(int32_t type) { lookup_.lookupBell(type); }
    void lookupRows(int32_t row) { lookup_.lookupRows(row); }

    // Section designs into `target`: at the sample rate (pass-through while the section-enable
    // flag is 0), or at four times the sample rate for references.
    void designSection(float frequency, float q, float q2, float gain, int32_t kind,
                       Section& target);
    void designReferenceSection(float frequency, float q, float q2, float gain, int32_t kind,
                                Section& target);
    void setLevelFlag(int32_t on) { levelFlag_ = on; }

    // Read-outs.
    FilterDesignLookup& lookup() { return lookup_; }
    const FilterDesignLookup& lookup() const { return lookup_; }
    int32_t designState() const { return designState_; }
    int32_t type() const { return type_; }
    // The settings last given to setParameters, as the next design will take them.
    float requestedFrequency() const { return requestedFrequency_; }
    float requestedGain() const { return requestedGain_; }
    float requestedQ() const { return requestedQ_; }
    int32_t activeType() const { return activeType_; }
    int32_t committedSectionEnable() const { return committedSectionEnable_; }
    int32_t committedCorrectionLength() const { return committedLength_; }
    int32_t committedSecondSection() const { return committedSecondSection_; }
    int32_t committedPostInUse() const { return committedPostInUse_; }
    int32_t mainStageRunning() const { return mainStageRunning_; }
    const RunSection& main1() const { return run_[0]; }
    const RunSection& main2() const { return run_[1]; }
    const RunSection& post1() const { return run_[2]; }
    const RunSection& post2() const { return run_[3]; }
    const float* newTaps() const { return newTaps_; }
    float crossfadeWeight() const { return crossfade_; }
    float committedOutputGain() const { return committedOutputGain_; }
    float runningOutputGain() const { return runningOutputGain_; }
    int32_t initialised() const { return initialised_; }

private:
    enum RunIndex
    {
        kMain1 = 0,
        kMain2 = 1,
        kPost1 = 2,
        kPost2 = 3
    };
    enum Designed
    {
        kDesignMain1 = 0,
        kDesignMain2,
        kDesignPost1,
        kDesignPost2,
        kDesignReference1,
        kDesignReference2,
        kDesignCopy1,
        kDesignCopy2,
        kDesignedCount
    };

    void sectionDesignStep();
    void commit();
    void matchedMain(int32_t lookupKind, int32_t lookupArg);
    void designTypeRow(int32_t type);
    void buildSinc();
    void impulseAndReference();
    void windowAndTaps();
    void dispatch(Section& target);
    double prewarp(float frequency) const;
    void bilinear(double n2, double n1, double n0, double d2, double d1, double d0,
                  Section& target) const;
    void designOrfanidis(Section& target, bool inverse);
    void filterBlock(const float* x, float* out, int32_t n);
    void runStage(RunSection& s, const float* in, float* out, int32_t n, bool glide);
    void applyCorrection(const float* x, float* out, int32_t n);
    void denormalGuard(int32_t& counter, float* out, int32_t n, RunSection* a, RunSection* b);

    InstanceCount<CMatchedFilter> instances_;

    float glide_ = 0.0f;
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    int32_t blockLength_ = 0;
    int32_t active_ = 0;
    int32_t initialised_ = 0;
    float levelGain1_ = 1.0f;
    float levelGain2_ = 1.0f;
    int32_t committedSectionEnable_ = 1;
    int32_t mainStageRunning_ = 0;
    int32_t type_ = 7;
    int32_t activeType_ = 7;
    int32_t typeChanged_ = 0;
    float requestedQ_ = 0.7f;
    float requestedFrequency_ = 1000.0f;
    float requestedGain_ = 1.0f;
    int32_t matchedDesign_ = 1;
    FilterParameterSet working_{};
    int32_t levelFlag_ = 0;
    float designRate_ = 44100.0f;
    float designPeriod_ = 1.0f / 44100.0f;
    int32_t denormalMain_ = 0;
    int32_t denormalCorrection_ = 0;
    int32_t denormalPost_ = 0;

    FilterDesignLookup lookup_{};

    RunSection run_[4]{};
    Section designed_[kDesignedCount]{};
    int32_t postInUse_ = 0;
    int32_t secondSection_ = 0;
    int32_t secondReference_ = 0;
    int32_t committedPostInUse_ = 0;
    int32_t committedSecondSection_ = 0;
    float designedOutputGain_ = 1.0f;
    float committedOutputGain_ = 1.0f;
    float runningOutputGain_ = 1.0f;

    int32_t designedLength_ = 0;
    int32_t committedLength_ = 0;
    int32_t sincLength_ = 5;
    float* impulse_ = nullptr;
    float* reference_ = nullptr;
    float* sinc_ = nullptr;
    float* taps_[2] = {nullptr, nullptr};
    float* window_ = nullptr;
    int32_t selector_ = 0;
    float* newTaps_ = nullptr;
    float* oldTaps_ = nullptr;
    float crossfade_ = 1.0f;
    float crossfadeComplement_ = 0.0f;
    int32_t designState_ = 0;

    float* ring_ = nullptr;
    int32_t lower_ = 0;
    int32_t upper_ = 0;
    int32_t ringLength_ = 0;
};
