// CFiltreLigne: the high-pass or low-pass filter of one sound line.
//
// One biquad in direct form I (double precision) whose coefficients are designed from a cutoff
// and a resonance that glide once per block (30 ms), drift very slightly (a logistic map), and
// can be modulated through the patch graph: cutoff in semitones (a per-sample source redesigns
// every sample), resonance in units of 40 Q. The designed coefficients glide per sample (0.5 ms).
// The audio input is the sum of the connected sources; a DC blocker precedes the filter.
//
// Modes: 5 is a plain second-order high-pass; 4, the line's low-pass, is a resonant high shelf
// whose corner, Q, second Q and stop-band level come from the stored low-pass design grid, so
// that it follows an analog second-order low-pass; 6 is a band-pass. Modes 4 and 6 end in a soft
// saturation 4 atan(y / 4).
//
// Driven by the voice: init, setParameters / setFrequencyFactor between blocks, process once per
// internal block while isRunning, setVoiceActive / setLineActive on note and switch changes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"
#include "dsp/voice/FilterDesignTables.h"

class CFiltreLigne
{
public:
    enum Mode : int32_t
    {
        kModeLowPass = 4,
        kModeHighPass = 5,
        kModeBandPass = 6
    };
    enum InputKind : int32_t
    {
        kInputAudio = 1,
        kInputCutoff = 2,
        kInputResonance = 3
    };

    // Normalised biquad: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct Coefficients
    {
        double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    };

    // The high-shelf section of the low-pass mode: (A s^2 + (W sqrt(A) / q2) s + W^2) /
    // (s^2 + (W / q1) s + W^2) by the bilinear transform, prewarped at `frequency`. Gain 0 dB
    // passes the signal. The frequency is held below the Nyquist limit (and above 0) and q1 above
    // 0, so the section is stable at every sample rate.
    static Coefficients designHighShelf(float sampleRate, float frequency, float q1, float q2,
                                        float gainDb);
    // The constants a shelf design takes from the sample rate, computed once per rate.
    struct ShelfRate
    {
        float sampleRate = 44100.0f;
        float highest = 0.0f;    // the highest design frequency
        double piOverRate = 0.0; // pi / sampleRate
        double halfPeriod = 0.0; // half the single-precision sample period
    };
    static ShelfRate shelfRate(float sampleRate);
    static Coefficients designHighShelf(const ShelfRate& rate, float frequency, float q1, float q2,
                                        float gainDb);
    // Factor on the Q that rises from 0.8 (below 700 Hz) to 1.0 (11200 Hz and above).
    static float bandFactor(float cutoff);
    // Highest frequency a shelf section is designed at, as a fraction of the sample rate.
    static constexpr float kMaxDesignFraction = 0.48f;

    // Where a per-sample cutoff moves by at most this many semitones over a few samples, always
    // between the two ends and within one low-pass grid cell, the designs of the samples between
    // are interpolated from those of the ends. The spans keep the output within -90 dB (worst
    // sample and RMS) of a filter designed at every sample, up to Q 20 and over sweeps and
    // envelope decays of up to 96 semitones: the coefficients bend most near the Nyquist limit,
    // and a resonance turns their error into a shift of its peak.
    static constexpr float kInterpolationSpan = 0.01f;
    // Where both ends' cutoffs lie below kWideSpanHighest of the sample rate (and below
    // kWideSpanCeiling), away from the Nyquist limit and the 20 kHz limit, the designs bend
    // little enough that a stretch may cover kWideInterpolationSpan semitones within the same
    // bound (in the low-pass, where the grid cell's shelf corners stay below that limit too and
    // do not mix stored and missing entries).
    static constexpr float kWideInterpolationSpan = 0.04f;
    static constexpr float kWideSpanHighest = 0.3f;
    static constexpr float kWideSpanCeiling = 13000.0f;
    // A stretch whose ends lie on both sides of a cutoff limit (or within this many semitones of
    // it, the rounding of the limit's input) bends there: its samples are designed one by one.
    static constexpr float kLimitBand = 0.03f;
    // The cutoff below which a stretch may cover kWideInterpolationSpan, at a sample rate.
    static float wideSpanLimit(float sampleRate)
    {
        return std::min(kWideSpanHighest * sampleRate, kWideSpanCeiling);
    }
    // The most samples from one exact per-sample design to the next.
    static constexpr int32_t kDesignSpan = 48;
    // The coefficients a fraction t of the way from a to b.
    static Coefficients between(const Coefficients& a, const Coefficients& b, double t)
    {
        Coefficients c;
        c.a1 = a.a1 + (b.a1 - a.a1) * t;
        c.a2 = a.a2 + (b.a2 - a.a2) * t;
        c.b0 = a.b0 + (b.b0 - a.b0) * t;
        c.b1 = a.b1 + (b.b1 - a.b1) * t;
        c.b2 = a.b2 + (b.b2 - a.b2) * t;
        return c;
    }

    CFiltreLigne();
    CFiltreLigne(const CFiltreLigne&) = delete;
    CFiltreLigne& operator=(const CFiltreLigne&) = delete;
    ~CFiltreLigne();

    // Neither table is used (the cutoff's semitone ratio is computed). Answers 0.
    int32_t init(float sampleRate, int32_t blockLength, const SharedTable* sine,
                 const SharedTable* ratio192);
    void setSampleRate(float sampleRate);
    void free();
    void reset();

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    ModOutput* getSource();
    void release();
    int32_t isRunning() const { return lineOn_ ? active_ : 0; }
    void setVoiceActive(int32_t on);
    void setLineActive(int32_t on);

    void setParameters(float cutoff, float q, float gain, int32_t mode);
    void setFrequencyFactor(float factor) { frequencyFactor_ = factor; }
    // The design for a cutoff modulation (semitones) and a resonance modulation at the present
    // cutoff, Q and mode; it becomes the filter's target, as a design inside process would.
    const Coefficients& designFor(float cutoffSemitones, float resonance)
    {
        designInputs(cutoffSemitones, resonance);
        return target_;
    }
    void process();
    // Runs the blocks of count filters (each as process() would) side by side, four or eight
    // at a time in vector registers: the same results, lane by lane, for a fraction of the
    // time. Groups of `width` (4 or 8) filters at most; any other width takes the widest the
    // processor holds in one register.
    static void processSideBySide(CFiltreLigne* const* filters, int32_t count, int32_t width = 0);
    static constexpr int32_t kSideBySideBlock = 64; // the longest block run side by side
    // A stretch of a block's samples whose designs lie on one line: from + delta t, each
    // sample with its own fraction t of the way.
    struct Segment
    {
        int32_t start;
        Coefficients from, delta;
    };
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        const ModInputList16* l = kind == kInputAudio       ? &audio_
                                  : kind == kInputCutoff    ? &cutoffMod_
                                  : kind == kInputResonance ? &resonanceMod_
                                                            : nullptr;
        return countedEntries(l, count);
    }

    // Read-outs.
    const ModOutput& output() const { return output_.output(); }
    const float* outputBuffer() const { return output_.output().data; }
    int32_t mode() const { return mode_; }
    float smoothedCutoff() const { return cutoff_; }
    float smoothedQ() const { return q_; }
    float effectiveCutoff() const { return effectiveCutoff_; }
    float effectiveQ() const { return effectiveQ_; }
    float designFrequency() const { return designFrequency_; }
    float designQ() const { return designQ_; }
    float designQ2() const { return designQ2_; }
    float designGain() const { return designGain_; }
    int32_t designType() const { return designType_; }
    int32_t gridFrequencyIndex() const { return gridFrequencyIndex_; }
    int32_t gridQIndex() const { return gridQIndex_; }
    float gridFrequencyFraction() const { return gridFrequencyFraction_; }
    float gridQFraction() const { return gridQFraction_; }
    const Coefficients& targetCoefficients() const { return target_; }
    float cutoffTarget() const { return cutoffTarget_; }
    float qTarget() const { return qTarget_; }
    float dcState() const { return dcState_; }
    float drift() const { return drift_; }
    int32_t hasRun() const { return hasRun_; }
    // Blocks in a row whose first output sample was tiny (the denormal guard's count, at most 20).
    int32_t denormalCount() const { return denormalCount_; }

private:
    // The side-by-side loops' access to the filters' state: they gather it into vector
    // registers and hand it back after the block.
    struct LaneAccess;
    // Designs the target coefficients from the modulation buffers at sample position i.
    void design(int32_t i);
    void designInputs(float u, float resonance);
    // A design in two stages: the section's parameters from the inputs (cheap, and what the
    // read-outs show), then the coefficients from them (tan, 10^(x/20), a square root and the
    // normalisation), several sections at a time. For the low-pass the parameters are the
    // shelf's corner, Q, second Q and gain (dB); for the other modes the cutoff and the Q.
    struct Section
    {
        float frequency, q1, q2, gain;
    };
    // The constants the second stage takes from the mode and the sample rate.
    struct SectionRate
    {
        int32_t mode;
        ShelfRate shelf;
        float sampleRate, samplePeriod;
        double halfPeriod, halfPeriodSquared;
    };
    struct Stretch
    {
        int32_t low, high;
    };
    // The working memory of one block's per-sample designs, on the stack of designEach's caller:
    // every filter's designs then use the same few kilobytes, which stay in the first level
    // cache, rather than each filter carrying its own. Left uninitialised (every entry is
    // written before it is read within the block).
    struct DesignScratch
    {
        DesignScratch() {}
        // The designs of one chunk.
        union
        {
            Coefficients targets[kDesignSpan + 1];
        };
        // The chunk's interpolated stretches (the samples strictly between low and high, in
        // order).
        Stretch stretches[kDesignSpan];
        int32_t stretchCount;
        // Where the chunk's fractions go: sample k's at fractionOut[(k - fractionFirst) stride].
        double* fractionOut;
        int32_t fractionFirst;
        int32_t fractionStride;
        // The chunk's samples designed exactly (offsets from the chunk's start) and their
        // sections.
        int32_t exactOffsets[kDesignSpan + 1];
        Section exactSections[kDesignSpan + 1];
        int32_t exactCount;
        // The exact designs whose sections are still to be found (in the order of their samples).
        int32_t marked[kDesignSpan + 2];
        int32_t markedCount;
        // The chunk's samples low .. high, and for each sample k from low to high - 2 whether
        // the three samples k .. k + 2 could lie in one interpolated stretch (bit k - low; found
        // when first asked, while windowsFound is false).
        int32_t chunkLow, chunkHigh;
        bool windowsFound;
        uint64_t windows;
    };
    Section section(float u, float resonance);
    // The coefficients of count sections, four at a time in vector registers (each lane with
    // the operations of one design alone), to out[i] or, given offsets, to out[offsets[i]].
    static void designSections(const SectionRate& rate, const Section* sections, int32_t count,
                               Coefficients* out, const int32_t* offsets = nullptr);
    SectionRate sectionRate() const
    {
        return {mode_, shelfRate_, sampleRate_, samplePeriod_, halfPeriod_, halfPeriodSquared_};
    }
    // Whether the block's designs may start from the last design (in target_): then its inputs,
    // as this block's cutoff would give them, go to the slots before the block's inputs.
    bool continuesLastDesign();
    // The last design's cutoff input as this block's cutoff would give it (false when the
    // cutoff, Q or mode has moved too far since, or nothing was designed).
    bool lastDesignInput(float& u) const;
    // Whether the block's designs are all the last design, made at the upper limit of the
    // cutoff: every cutoff input lies beyond it, with the last design's resonance, Q and mode.
    // Then the last sample's inputs are remembered, as after a design of its own.
    bool heldLikeLastDesign();
    // Whether every cutoff input of the block is the last design's (as this block's cutoff gives
    // it), with its resonance, Q and mode: then the block plays that design.
    bool atLastDesign() const;
    // Remembers the inputs of the design now in target_.
    void remember(float u, float resonance);
    // Adds sample k's design to the chunk's exact designs (slot k - base), in the order of the
    // samples; designChunk then designs them all.
    void addExact(DesignScratch& d, int32_t base, int32_t k, const Section& s);
    // Marks sample k to be designed exactly (slot k - base) without its section yet, in the
    // order of the samples; findMarkedSections then finds the sections of all those marked.
    void markExact(DesignScratch& d, int32_t base, int32_t k);
    void findMarkedSections(DesignScratch& d, int32_t base);
    // The sections of count exact designs (entries, rising) from the inputs at their offsets
    // (from u and resonance) to out[entry]: each as section() gives it, with the read-outs it
    // leaves after the last.
    void sectionsOf(const float* u, const float* resonance, const int32_t* offsets,
                    const int32_t* entries, int32_t count, Section* out);
    void designChunk(DesignScratch& d, int32_t base);
    // Whether a section is the last design's, bit for bit, in the same mode: its design is
    // target_ again.
    bool repeatsLastDesign(const Section& s) const;
    // Whether the designs of the count samples from i on may be interpolated from those of
    // samples i - 1 and i + count, whose cutoffs lie within kInterpolationSpan of each other (the
    // fractions of the way go to the sink's fractions).
    bool interpolable(DesignScratch& d, int32_t i, int32_t count) const;
    // Whether the cutoffs of samples i - 1 .. i + count all lie at or beyond the same limit of the
    // cutoff, with one resonance: then their designs are all the same (the fractions go to the
    // sink as 0).
    bool heldAtLimit(DesignScratch& d, int32_t i, int32_t count) const;
    // Whether designSpan could interpolate any stretch of the samples low .. high of the chunk
    // (false where it certainly designs every one).
    bool interpolationPossible(DesignScratch& d, int32_t low, int32_t high) const;
    // The chunk's windows of three samples that an interpolated stretch could hold.
    void findWindows(DesignScratch& d) const;
    // Finds the designs of the samples low + 1 .. high, from the design of low (in the low-pass
    // grid cell cellI, cellJ): a stretch it interpolates needs only its ends' exact designs, and
    // goes to the stretch list with its fractions; every other sample goes to the exact designs.
    void designSpan(DesignScratch& d, int32_t base, int32_t low, int32_t high, int32_t cellI,
                    int32_t cellJ);
    Section lowPassSection(float f, float q);
    // The cutoff and the Q (band factor included) a section takes from its inputs.
    void limitedInputs(float u, float resonance, float& f, float& q) const;
    // The low-pass grid cell (i, j) of a cutoff f and a Q q; i and j are where it looks first.
    void cellAt(float f, float q, int32_t& i, int32_t& j) const;
    // The low-pass grid cell of sample k's section (i and j, where it looks first).
    void gridCell(int32_t k, int32_t& i, int32_t& j) const;
    // The corners of a low-pass grid cell in the four tables (frequency, Q, Q2, gain) side by
    // side.
    struct LowPassCell;
    // A low-pass section from the cell's corners, ff and fq of the way across it, gf and gq
    // being 1 - ff and 1 - fq (a missing corner takes f, q, q and gainFallback).
    static Section cellSection(const LowPassCell& cell, float f, float q, float gainFallback,
                               float ff, float fq, float gf, float gq);
    // With deferGlide, a glide that has not settled under per-sample sources is left to
    // finishGlides (the buffer then lacks the glide's values, and blockSum waits for its end).
    bool modulationSum(ModInputList16& list, float* buffer, float& blockSum, int32_t& present,
                       bool deferGlide = false);
    void computeModulation(bool deferGlide = false);
    // The cutoff glides that beginBlock left to its caller, run for four filters at a time (each
    // glide is a chain of dependent steps, one a sample; side by side they overlap). The values
    // are those of a glide run on its own.
    static void finishGlides(CFiltreLigne* const* filters, int32_t count);
    static void glideSideBySide(CFiltreLigne* const* filters, int32_t count);
    // The designs the lanes lanes[0 .. count) of a group run side by side left to it (their
    // sections), made together where their mode and rate agree, and those lanes' segments
    // finished with them (segment counts to segmentCounts[lane]; lane l's fractions from
    // fractions + l, stride apart).
    static void designDeferred(CFiltreLigne* const* group, const Section* sections,
                               const int32_t* lanes, int32_t count, int32_t stride,
                               double* fractions, Segment (*segments)[kSideBySideBlock],
                               int32_t* segmentCounts);
    float cutoffFactor(float semitones) const;
    // The biquad, the DC blocker and the output gain over the block, from the designs.
    template <bool Saturate, bool Gliding>
    void filterLoop(float* out);
    void switchOn();
    // process() up to the filter loop (false where the block ends before it), and after it.
    // Given input and gain, a block whose audio is one per-sample source (not the filter's own
    // output) leaves its sum to the caller: that source's block and its amount, whose product
    // plus 0 is the sum; else the output block, which holds the sum, and 1.
    // With deferGlide, the cutoff's glide may be left to finishGlides, which must run before the
    // block's designs.
    bool beginBlock(const float** input = nullptr, float* gain = nullptr, bool deferGlide = false);
    void endBlock();
    // Hands the block's designs to a sink, in the order of the samples: sink.hold(n, c) for a
    // block with one design, else sink.exact(k, c) for a sample designed on its own and
    // sink.between(low, high, from, to, fractions) for the samples strictly between low and high,
    // interpolated from the designs of both ends (fractions[j stride] for sample low + 1 + j).
    // The fractions are written where sink.fractionsFrom(first, stride) says: sample k's (k at
    // or after first) at that pointer plus (k - first) stride. The caller holds the scratch, so
    // that this is inlined into it (a large frame of its own would keep it apart).
    template <class Sink>
    void designEach(Sink& sink, DesignScratch& d);
    // The block's designs as segments, for the filters run side by side: from segment s's start
    // to the next one's, sample k's design is from + delta fractions[k stride] (delta 0 and
    // fraction 0 for a sample designed on its own). Answers the segment count, at most the
    // block length; sloped tells whether any segment is interpolated (delta other than 0).
    // Given deferred, a block whose only exact design is its last sample's, every sample before
    // it interpolated from the last design, leaves that design to the caller (to be made with
    // those of the other filters run side by side): its section goes to *deferred and the answer
    // is -1, until finishDeferred hands back its coefficients.
    int32_t designSegments(Segment* segments, double* fractions, int32_t stride, bool& sloped,
                           Section* deferred = nullptr);
    // The segments of a block whose design was deferred, given its coefficients c (designed from
    // the section designSegments left): answers their count, every segment interpolated but the
    // last sample's.
    int32_t finishDeferred(Segment* segments, double* fractions, int32_t stride,
                           const Coefficients& c);
    void clearMemory() { x1_ = x2_ = y1_ = y2_ = 0.0; }

    InstanceCount<CFiltreLigne> instances_;

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    double halfPeriod_ = 0.5 / 44100.0;
    double halfPeriodSquared_ = halfPeriod_ * halfPeriod_;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    float rateRatio_ = 1.0f;
    float frequencyFactor_ = 1.0f;

    ModInputList16 audio_;
    ModInputList16 cutoffMod_;
    ModInputList16 resonanceMod_;

    float modulationTime_ = 0.5f;
    float modulationCoeff_ = 0.0f; // c(0.5), per sample
    float gainCoeff_ = 0.0f;       // c(10), per sample
    float amountCoeff_ = 0.0f;     // C(10), per block
    float parameterCoeff_ = 0.0f;  // C(30), per block

    int32_t lineOn_ = 1;
    int32_t voiceOn_ = 0;
    int32_t active_ = 0;
    int32_t hasRun_ = 0;
    int32_t uses_ = 0;
    ModOutputPort output_;

    float q_ = 0.707f;
    float qTarget_ = 0.707f;
    float cutoffTarget_ = 1000.0f;
    float cutoff_ = 1000.0f;
    float gainTarget_ = 1.0f;
    float gain_ = 1.0f;

    float dcState_ = 0.0f;
    float dcPole_ = 0.0f;
    float dcPoleComplement_ = 1.0f;

    int32_t gridFrequencyIndex_ = 0;
    int32_t gridQIndex_ = 0;
    float gridFrequencyFraction_ = 0.0f;
    float gridQFraction_ = 0.0f;
    float effectiveQ_ = 0.7f;
    float effectiveCutoff_ = 1000.0f;
    float shelfGainFallback_ = 0.0f;
    float designQ_ = 0.7f;
    float designQ2_ = 0.7f;
    float designFrequency_ = 1000.0f;
    float designGain_ = 1.0f;
    int32_t designType_ = 7;

    // The rate's shelf constants and the low-pass frequency axis scaled to the rate.
    ShelfRate shelfRate_{};
    // (padded with +inf, at least one, to whole vectors)
    static constexpr int32_t kAxisQuads = (FilterDesignTables::kLowPassPoints + 4) / 4;
    float scaledLowPassAxis_[4 * kAxisQuads] = {};
    float scaledLowPassInverseSpan_[FilterDesignTables::kLowPassPoints] =
        {}; // 1 / the cell's width

    // Every low-pass grid cell, built once for all filters.
    static const LowPassCell* lowPassCells();
    // The section type of a low-pass grid cell (i nQ + j).
    static int32_t lowPassCellType(int32_t cell);
    // For each low-pass grid cell (i nQ + j), the highest shelf corner frequency it stores, or
    // +inf where its corners mix stored and missing entries of a table. A stretch in a cell
    // whose value reaches wideSpanLimit covers kInterpolationSpan at most: its designs bend as
    // a cutoff's there, since its shelf lies near the Nyquist limit or (mixing) takes the cutoff
    // times a corner's weight.
    static const float* lowPassCellBends();
    // The low-pass Q axis padded with +inf (at least one) to whole vectors, and 1 / the width of
    // each cell.
    static constexpr int32_t kQAxisQuads = (FilterDesignTables::kLowPass2QPoints + 4) / 4;
    struct QAxis
    {
        float points[4 * kQAxisQuads];
        float inverseSpans[4 * kQAxisQuads]; // (0 past the last cell)
    };
    static const QAxis& lowPassQAxis();
    const QAxis& qAxis_ = lowPassQAxis();
    const LowPassCell* cells_ = lowPassCells();
    const float* cellBends_ = lowPassCellBends();
    // For the block's cutoff (set with the block's designs): the cutoff input below which a
    // stretch may cover kWideInterpolationSpan, and the inputs at or beyond which the cutoff
    // stays at one of its limits (20 kHz above, 5 Hz below), where every design of a stretch
    // between two such inputs is the same whatever their distance.
    float wideSpanBelow_ = -INFINITY;
    float limitedAbove_ = 192.0f;
    float limitedBelow_ = -INFINITY;
    double logWideSpanLimit_ = 0.0; // ln wideSpanLimit(sampleRate_)
    void updateSpans();
    // The span a stretch between cutoff inputs ua and ub may cover in this block.
    float interpolationSpan(float ua, float ub) const
    {
        const float lower = std::min(ua, ub), higher = std::max(ua, ub);
        if (lower >= limitedAbove_ || higher <= limitedBelow_) return INFINITY;
        if (higher > limitedAbove_ - kLimitBand || lower < limitedBelow_ + kLimitBand) return 0.0f;
        return higher < wideSpanBelow_ ? kWideInterpolationSpan : kInterpolationSpan;
    }
    // The inputs of the last design: equal inputs skip the next one.
    bool designed_ = false;
    float designedCutoffInput_ = 0.0f;
    float designedResonanceInput_ = 0.0f;
    float designedCutoff_ = 0.0f;
    float designedQ_ = 0.0f;
    int32_t designedMode_ = 0;
    Section designedSection_{}; // the section of the design in target_

    Coefficients target_{};
    Coefficients running_{};
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
    int32_t denormalCount_ = 0;

    float* cutoffBuffer_ = nullptr;
    float* resonanceBuffer_ = nullptr;
    int32_t cutoffPresent_ = 0;
    int32_t resonancePresent_ = 0;
    float cutoffBlockSum_ = 0.0f;
    // A cutoff glide left to finishGlides: where it starts and the sum it approaches.
    bool glidePending_ = false;
    float glideStart_ = 0.0f;
    float glideSum_ = 0.0f;
    float resonanceBlockSum_ = 0.0f;
    int32_t perSampleDesign_ = 0;
    bool gliding_ = false;
    bool saturate_ = true;
    int32_t mode_ = kModeLowPass;

    double driftState_ = 0.1;
    double driftMapFactor_ = 1.0;
    float driftSmoothing_ = 2e-6f;
    float driftDepth_ = 1.0f;
    float drift_ = 0.0f;
};
