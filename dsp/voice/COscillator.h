// COscillator: the sound source of one line of a voice.
//
// One falling phase (+0.5 to -0.5 per cycle) gives a saw, a pulse whose width is a parameter, a
// triangle that peaks at the pulse width, and a sine read from the shared sine table. The naive
// waveforms are rendered two internal blocks ahead of the output into correction rings; when the
// phase crosses a breakpoint of the cycle (cycle end, pulse edge, triangle corners) the crossing's
// sub-sample position is measured and, a fixed number of samples later, a band-limited step (saw,
// pulse) or integrated step (triangle corner) from OscillatorStepTables is added around it, after
// which the last samples are rendered again so that close breakpoints are found in order (where
// only their phase moves, by adding the shift to the rings instead of rendering them one by one).
//
// Pitch: a frequency factor in Hz set by the voice, moved by modulation in semitones, by a
// decaying per-note pitch offset and by an instability made of two logistic-map random
// processes. Outputs: the mix of the switched-on waveforms, each waveform alone (times its level
// and level modulation) and a stream of cycle-start events.
//
// Driven by its voice like every module: init, patch operations and setters between blocks, one
// process per internal block of 44 samples; the outputs run two blocks (88 samples) behind the
// rendering.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/FastMath.h"
#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"
#include "dsp/voice/OscillatorStepTables.h"

class COscillator
{
public:
    // Input kinds.
    static constexpr int32_t kInputSync = 6;
    static constexpr int32_t kInputPitch = 7;
    static constexpr int32_t kInputWidth = 8;
    static constexpr int32_t kInputAudio = 11;
    static constexpr int32_t kInputSineLevel = 12;
    static constexpr int32_t kInputSawLevel = 13;
    static constexpr int32_t kInputPulseLevel = 14;
    static constexpr int32_t kInputTriangleLevel = 15;
    // Output kinds.
    static constexpr int32_t kOutputMix = 0;
    static constexpr int32_t kOutputSine = 1;
    static constexpr int32_t kOutputPulse = 2;
    static constexpr int32_t kOutputSaw = 3;
    static constexpr int32_t kOutputTriangle = 4;
    static constexpr int32_t kOutputEvents = 5;
    static constexpr int32_t kOutputSpare = 10;

    static constexpr int32_t kBlockLength = 44;
    // Samples of modulation history kept before each block: a rewind reaches back at most
    // D + 2 = 26 samples.
    static constexpr int32_t kHistory = 26;
    static constexpr float kMinFrequency = 0.1f;
    // The highest pitch at any rate. Below 32 kHz the ceiling is half the rate instead: a pitch
    // above what the rate can carry plays as one at half the rate (whose band-limited saw and
    // pulse are all but silent), so that it never costs more than a pitch just below.
    static constexpr float kMaxFrequency = 16000.0f;

    COscillator();
    ~COscillator();
    COscillator(const COscillator&) = delete;
    COscillator& operator=(const COscillator&) = delete;

    // Answers 0, or 1 when a buffer cannot be allocated or the sine table is missing (the
    // oscillator then stays uninitialised and silent).
    int32_t init(float sampleRate, int32_t line, const SharedTable* sineTable);
    void setSampleRate(float sampleRate);
    void free();
    int32_t getBlockLength() const { return kBlockLength; }

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // Null (and no use counted) for a kind the oscillator does not have.
    ModOutput* getSource(int32_t kind);
    void release(int32_t kind);
    void setVoiceActive(int32_t on);
    int32_t isInUse() const { return inUse_; }
    void process();
    // process() for a caller that runs several oscillators in turn: it takes the process-wide
    // jitter map's state once (takeSharedRandom), hands it to each oscillator, which steps it for
    // every value it draws, and hands it back once after the last (handBackSharedRandom). On one
    // thread the draws are those of each oscillator taking and handing back the state itself,
    // without an atomic read-modify-write for each.
    void process(double& random);
    static double takeSharedRandom();
    // `taken` is what takeSharedRandom answered, `stepped` the state after the last oscillator.
    static void handBackSharedRandom(double taken, double stepped);
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<COscillator*>(this)->list(kind), count);
    }

    void setFrequencyFactor(float factor);
    void setInstability(float amount, float rate);
    // The flags choose whether the saw and the triangle follow the width; the system passes 0
    // and 1 (saw independent, triangle peaking at the width), the only shapes rendered.
    void setPulseWidth(float width, int32_t sawFollowsWidth, int32_t triangleFollowsWidth);
    void setWaveforms(int32_t saw, int32_t pulse, int32_t spare, int32_t triangle, int32_t sine,
                      int32_t unused);
    void setOutputLevel(float level, int32_t kind);
    void setPitchOffset(float semitones, float timeMs);
    void setLineOn(int32_t) {}
    // Whether anything hears the sine output this block (the default). Its one holder may weigh
    // it by nothing: the block's table lookups are then skipped and the output holds zeros. Its
    // phase is then counted rather than stepped, and caught up with the ring slots still to be
    // read when it is heard again, so that it reads as if it had never stopped.
    void setSineHeard(int32_t heard)
    {
        sineHeard_ = heard != 0 || !skipsUnheardSine_.load(std::memory_order_relaxed) ? 1 : 0;
    }
    // Whether a sine that nothing hears skips its lookups (the default); the check that compares
    // both ways switches it for the whole process.
    static void setSkipsUnheardSine(bool on)
    {
        skipsUnheardSine_.store(on, std::memory_order_relaxed);
    }
    int32_t sineHeard() const { return sineHeard_; }
    const ModOutput* sineOutput() const { return &sineOut_.output(); }
    int32_t sineUses() const { return sineOut_.uses(); }

    static int32_t instances() { return InstanceCount<COscillator>::live(); }
    // Whether the rendering takes its shortcuts (the default): a wait for a correction keeps only
    // the phases of the samples it renders ahead, and a correction whose samples rendered again
    // differ from their first render only by a shift of phase adds the difference instead of
    // rendering them one by one. Both ways give the same sound; the checks that compare them
    // switch it for the whole process.
    static void setShortcuts(bool on) { shortcuts_.store(on, std::memory_order_relaxed); }
    // Whether breakpoints that add nothing heard pass at once where the period is short (the
    // default; see passSilentBreakpoint). The checks that compare both ways switch it for the
    // whole process.
    static void setPassesSilentBreakpoints(bool on)
    {
        passesSilent_.store(on, std::memory_order_relaxed);
    }
    // Whether a run of samples that no breakpoint can reach has its phases stepped first and its
    // values added to the rings afterwards, in vectors (the default). Both ways give the same
    // samples; the check that compares them switches it for the whole process.
    static void setStepsAhead(bool on) { stepsAhead_.store(on, std::memory_order_relaxed); }
    // Whether a crossing is corrected at once where the period is short (the default; see
    // correctAtOnce): its samples are then rendered once, on the segment they belong to, and
    // nothing is taken back. The checks that compare it with waiting for each correction switch
    // it for the whole process.
    static void setCorrectsAtOnce(bool on) { correctsAtOnce_.store(on, std::memory_order_relaxed); }
    // Whether the samples between updates where crossings are corrected at once run in a loop of
    // their own (the default; see renderAtOnce) rather than one by one in the general sample
    // loop. Both ways give the same samples; the check that compares them switches it for the
    // whole process.
    static void setRunsAtOnce(bool on) { runsAtOnce_.store(on, std::memory_order_relaxed); }

    // The bounds that keep the jitter's logistic map inside the open unit interval.
    static constexpr double kSampleClampLow = 1e-16;
    static constexpr double kSampleClampHigh = 0.9999999999999999;
    // One step of the jitter's map, which every oscillator of the process steps in turn, once for
    // each sample it renders for the first time. The clamps almost never act: as rare branches they
    // keep the map's dependency chain to its multiplications.
    static double stepJitter(double x, double scale)
    {
        double next = scale * x * (1.0 - x);
        if (next < kSampleClampLow) [[unlikely]]
            next = kSampleClampLow;
        if (next > kSampleClampHigh) [[unlikely]]
            next = kSampleClampHigh;
        return next;
    }
    // One step of the generator the samples rendered again draw their jitter from: a 64-bit
    // linear congruential step, whose top bits are the draw. Its only chain is one multiply-add,
    // beside the map's three dependent operations and clamps.
    static uint64_t stepReplay(uint64_t s)
    {
        return s * 6364136223846793005ULL + 1442695040888963407ULL;
    }
    // The draw of a generator's state: its top bits pick one of kReplayLevels values of a normal
    // spread at the midpoints of its even quantile steps, scaled to the mean square of the map's
    // 1 - 2x (exactly 1/2, mean 0). A correction made at once moves the phase by such a draw,
    // scaled to the samples it stands for (see correctWith).
    static constexpr int32_t kReplayBits = 12;
    static constexpr int32_t kReplayLevels = 1 << kReplayBits;
    static double replaySwing(uint64_t s) { return replaySwings_[s >> (64 - kReplayBits)]; }
    // The jitter draw of one sample rendered again, from the generator's state stepped once for
    // it: the top bits pick one of kWanderLevels values spread as the map's 1 - 2x is (the map
    // is the square of a sine of an evenly spread angle, so 1 - 2x is the cosine of one), at the
    // midpoints of even steps of the angle: mean 0, mean square exactly 1/2, within -1 .. 1, and
    // no correlation from one sample to the next.
    static constexpr int32_t kWanderBits = 10;
    static constexpr int32_t kWanderLevels = 1 << kWanderBits;
    static double wanderDraw(uint64_t s) { return wanderDraws_[s >> (64 - kWanderBits)]; }
    // The phase step of one sample rendered again: the generator at `state` steps once for it,
    // and its draw at `jitter` adds to the fall of one `increment`.
    static double replayFall(uint64_t& state, double jitter, double increment)
    {
        state = stepReplay(state);
        return wanderDraw(state) * jitter - increment;
    }
    // 1 / sqrt(count): how a draw for `count` samples scales each one's step.
    static double replayScale(int32_t count)
    {
        return count <= kMaxReplayScaled ? replayScales_[count]
                                         : 1.0 / std::sqrt(static_cast<double>(count));
    }

    // Read-outs for the voice's tests and diagnostics.
    bool initialised() const { return initialised_ != 0; }
    int32_t rateClass() const { return steps_ ? steps_->rateClass : 0; }
    double frequency() const { return frequency_; }
    float maxFrequency() const { return maxFrequency_; }
    double frequencyInUse() const { return frequencyInUse_; }
    // The phase the note started at (drawn at its first cycle).
    double startPhase() const { return startPhase_; }
    float pulseWidthInUse() const { return pulseWidthInUse_; }
    float smoothedWidth() const { return smoothedWidth_; }
    float pitchOffset() const { return pitchOffset_; }
    int32_t pitchModPerSample() const { return pitchModPerSample_; }
    float pitchModPeak() const { return pitchModPeak_; }
    float levelFactor(int32_t outputKind) const;
    float switchNow(int32_t outputKind) const;
    int64_t periodUnits() const { return periodUnits_; }
    int32_t voiceActive() const { return voiceActive_; }
    const ModOutput* syncSource() const { return syncSource_; }
    // The corrections added since the oscillator was made.
    int64_t corrections() const { return corrections_; }

private:
    enum Wave : int32_t
    {
        kPulse = 0,
        kSpare,
        kSaw,
        kTriangle,
        kSine,
        kWaveCount
    };

    struct Line
    {
        double offset = 0.0;
        double slope = 0.0;
        double at(double phase) const { return offset + slope * phase; }
    };

    ModOutputPort* port(int32_t kind);
    static int32_t waveOfOutput(int32_t kind);
    ModInputList16* list(int32_t kind);
    bool listInUse(int32_t kind) const { return (listsInUse_ >> kind) & 1u; }
    // Brings listsInUse_ up to date after a list changed.
    void updateListsInUse();

    void clearState(bool keepVoiceActive);
    double nextRandom(double low, double high);

    void renderStep();
    void evaluateInputs();
    void evaluateLevelList(int32_t kind, float& value, float* buffer);
    void glideModulation(float& value, float sum, float* buffer, int32_t perSample) const;
    // Whether the sine is stepped sample by sample: rendered, and heard (else its steps are
    // counted).
    bool sineStepped() const { return sineRendering_ != 0 && sineHeard_ != 0; }
    // What the sample loops (renderStep, renderAtOnce) read without changing, taken once a run
    // so that each loop keeps it in registers.
    struct SampleLoopSetup
    {
        float* saw;
        float* pulse;
        float* triangle;
        float* sine;
        int32_t* events;
        double jitter;
        double randomScale;
        double sineSize;
        // The size is a power of two, so a product with this equals the quotient exactly.
        double inverseSineSize;
        int32_t mask;
        // A sine that nothing hears has its steps counted instead (see resumeSine).
        bool sineOn;
    };
    SampleLoopSetup sampleLoopSetup() const
    {
        return {rings_[kSaw],
                rings_[kPulse],
                rings_[kTriangle],
                rings_[kSine],
                eventRing_,
                0.0002 * static_cast<double>(instability_),
                4.0 * static_cast<double>(randomFactor_),
                static_cast<double>(sineSize_),
                1.0 / static_cast<double>(sineSize_),
                ringMask_,
                sineStepped()};
    }
    int32_t updatePitchAndWidth();
    void updateCycle();
    // The period in 1/P-sample units (at least one). 64 bits: at high rates a period near the
    // 0.1 Hz floor exceeds 32 bits.
    int64_t periodUnitsOf(double period) const
    {
        const auto units =
            static_cast<int64_t>(static_cast<double>(rateTimesPhases_) * period + 0.5);
        return units < 1 ? 1 : units;
    }
    // Adds a crossing's correction and moves to the next segment; answers the samples to render
    // again, which it takes back when `rewinds`.
    int32_t applyEvent(int32_t offset, bool rewinds);
    // applyEvent's work, inlined into each of its callers.
    int32_t addCorrection(int32_t offset, bool rewinds);
    // What the correction of a breakpoint adds.
    enum class Step : int32_t
    {
        kCycleEnd,     // the saw's and the pulse's steps up, the triangle's trough
        kEdge,         // the pulse's step down
        kEdgeWithPeak, // and the triangle's peak
        kCorner,       // the triangle's peak alone (the 0.2 or 0.8 point)
        kNothing       // the symmetry point
    };
    // What passing breakpoints moves: the members, or the copies a sample loop keeps of them
    // (which it hands back before anything else reads them).
    struct Cursor
    {
        int32_t& segment;
        int32_t& previousSegment;
        int32_t& passed;
        uint64_t& replayState;
        double& phase;
        double& threshold;
        double& pulseValue;
    };
    Cursor memberCursor()
    {
        return {segment_, previousSegment_, passed_,    replayState_,
                phase_,   nextThreshold_,   pulseValue_};
    }
    // Moves past the breakpoint the phase has crossed (the segment, the pulse's value, the phase
    // at the cycle end) and answers what its correction adds.
    Step passBreakpoint() { return passBreakpoint(memberCursor()); }
    Step passBreakpoint(Cursor c) const;
    // The jitter a correction's wander is drawn at after `passed` breakpoints passed since the
    // last correction.
    double wanderJitter(int32_t passed) const;
    // The swing of the draw after the one at `state`, times the scale: what takeWander takes,
    // read as soon as the draw before is taken. A sample loop so loads it well before the
    // crossing that needs it, off the correction's path.
    static double aheadSwing(uint64_t state, double scale)
    {
        return replaySwing(stepReplay(state)) * scale;
    }
    // The wander of a correction made at once, from the swing read ahead (see aheadSwing): the
    // generator steps past the draw, and the breakpoints passed before it are counted in.
    static double takeWander(Cursor c, double swing, double jitter)
    {
        c.passed = 0;
        c.replayState = stepReplay(c.replayState);
        return swing * jitter;
    }
    // Adds the correction of the breakpoint the sample now has crossed, at once, and moves past
    // it (see correctAtOnce).
    void correctNow(int32_t offset);
    // What a correction at once reads without changing: the rate class, the rings, the
    // instability and what is heard hold for a block.
    struct CorrectionSetup
    {
        float* saw;
        float* pulse;
        float* triangle;
        // The tap-major rows.
        const float* step;
        const float* soft;
        const float* ramp;
        int32_t zeroIndex;
        int32_t shift; // P = 1 << shift
        int32_t stride;
        int32_t delay;
        int32_t tableLength;
        int32_t mask;
        // The jitter a correction's wander is drawn at (see wanderJitter), after 0, 1, 2 and 3 or
        // more breakpoints passed since the one before, and the scale of a draw for D + 2 samples.
        double wanderJitter[4];
        double wanderScale;
        double wanderSpan; // D + 2, the samples a waiting correction renders again
        bool triangleHeard;
        bool ringsRendered; // the saw's, the pulse's or the triangle's ring is rendered
    };
    CorrectionSetup correctionSetup() const;
    // correctNow from a setup taken once for a run of corrections, on the cursor's state, with
    // the sample now at `writeIndex` and the phase's increment. A row stride W other than 0 is
    // the setup's own (its rows then run in that fixed length); 0 reads it from the setup.
    // `swing` is the wander's next draw read ahead (see aheadSwing). Unheard: the triangle is
    // known not to be heard (its corrections then are not built at all).
    template <int32_t W, bool Unheard = false>
    void correctWith(const CorrectionSetup& c, Cursor cursor, int32_t offset, int32_t writeIndex,
                     double increment, double swing);
    // Whether crossings are corrected at once: where the period is shorter than half the wait
    // for a correction, several breakpoints would cross while one waits, and each correction
    // would render its samples again.
    bool correctsAtOnce() const
    {
        return 2 * periodUnits_ < static_cast<int64_t>(eventDelay_) * phases_;
    }
    // Corrects the breakpoints the sample now (not yet written) has crossed, at once: each one's
    // step is added around it, over the samples before it as they were rendered on the segment
    // before and over the sample now and those after as they will be on the segment after. The
    // cycle start's event goes where a waiting correction puts it. Answers the corrections.
    int32_t correctAtOnce();
    // correctAtOnce on the cursor's state without the naive values of the sample now, which the
    // sample loop takes from its own copies: `correct(offset)` adds each correction,
    // `takePending(cycleStart)` takes a pending cycle (and `shortPeriod` then follows the
    // period), `offsetOf(threshold, phase)` places a crossing (see crossingOffset) and
    // `startSegment` is the segment a cycle starts at (see cycleStartSegment), both following
    // the pending cycle taken.
    template <typename Correct, typename Pending, typename Offset>
    int32_t correctCrossed(Cursor c, int32_t writeIndex, bool& shortPeriod, bool passesSilent,
                           Correct&& correct, Pending&& takePending, Offset&& offsetOf,
                           const int32_t& startSegment);
    // The segment whose breakpoint starts a cycle: the cycle end, or the pulse edge where the
    // width is 0.
    int32_t cycleStartSegment() const { return pulseWidthInUse_ > 0.0f ? 4 : 0; }
    static constexpr int32_t kEventLead = 2;
    // Renders up to `limit` samples where every crossing is corrected at once (no update within
    // the block, no wait, no samples to render again), from the members' state; answers the
    // samples rendered. Stops early where a correction leaves the period too long for that, or
    // where the block's budget of breakpoints runs out.
    int32_t renderAtOnce(int32_t limit, int32_t& budget);
    // renderAtOnce for rows of stride W (0: any stride), the triangle known Unheard or not.
    template <int32_t W, bool Unheard>
    int32_t renderAtOnceFor(int32_t limit, int32_t& budget);
    // Takes the pending width and period at a cycle start, or the period alone elsewhere, once a
    // correction is done.
    void takePendingCycle(bool cycleStart);
    // Answers the samples to render again, or one of these when the shortcut rendered them.
    static constexpr int32_t kReplayed = -1;      // up to the sample now, which is written
    static constexpr int32_t kCorrectionDue = -2; // up to a sample whose correction falls due
    int32_t crossing(int32_t& event);
    // The shortcut for the `count` samples a correction takes back and the sample now: with the
    // increment unchanged, each is rendered again at the phase the take-back puts it plus the
    // jitter steps since, so only that difference is added to the rings, up to
    // the first crossing found again (its wait is written as any other).
    int32_t replayShifted(int32_t count, int32_t event);
    // replayShifted for a count N fixed at build time (0: any count).
    template <int32_t N>
    int32_t replayShiftedFor(int32_t count, int32_t event);
    // A crossing's correction that takes the shortcut, in one call: applyEvent without the
    // take-back, the pending cycle (takePendingCycle) and replayShifted.
    int32_t correctAndReplay(int32_t offset, int32_t event, bool cycleStart);
    // Passes a product on as it is: the default of the functions below that take a `keep`, which
    // a caller built for several targets may give one that keeps the product out of a fused
    // multiply-add, so that every target gives its callers the same value.
    struct AsComputed
    {
        double operator()(double v) const { return v; }
    };
    // Where a breakpoint lies behind the phase that has just passed it, in table phases.
    template <typename Keep = AsComputed>
    int32_t crossingOffset(double threshold, double phase, Keep keep = {}) const
    {
        return crossingOffsetIn(static_cast<double>(periodUnits_), 3.0 * phases_, threshold, phase,
                                keep);
    }
    // crossingOffset from the period in table phases and the offset's bound (3 P) taken ahead.
    template <typename Keep = AsComputed>
    static int32_t crossingOffsetIn(double periodUnits, double limit, double threshold,
                                    double phase, Keep keep = {})
    {
        const double units = keep(periodUnits * (threshold - phase)) + 0.5;
        // Rounded towards zero by the conversion, after the clamp: the bounds are whole numbers,
        // so that equals clamping the truncated value.
        return static_cast<int32_t>(std::clamp(units, -limit, limit));
    }
    void rewind(int32_t count);
    // Moves past the symmetry point, a breakpoint of the cycle that adds nothing to any waveform
    // (the triangle's line is the same on both sides of it).
    void passSymmetryPoint(Cursor c) const
    {
        const int32_t before = c.previousSegment;
        c.previousSegment = c.segment;
        c.segment = nextSegment_[c.segment];
        if (pulseWidthInUse_ == symmetryInUse_ && before != 4)
        {
            c.previousSegment = c.segment;
            c.segment = nextSegment_[c.segment];
        }
    }
    // Moves past the breakpoint the phase has just crossed, at once, when it adds nothing heard -
    // the symmetry point, and the 0.2 and 0.8 points while the triangle is not rendered - and the
    // period is short: it is then neither waited for nor corrected, and the samples after it are
    // not rendered again. Answers whether it passed.
    bool passSilentBreakpoint()
    {
        // Only where the period is shorter than half the wait: there several breakpoints of a
        // cycle cross while one waits, and the corrections, not the samples, are the cost.
        if (!correctsAtOnce()) return false;
        return passSilentAtShortPeriod(passesSilent_.load(std::memory_order_relaxed),
                                       memberCursor());
    }
    // passSilentBreakpoint where the period is known to be short, with the switch's setting.
    bool passSilentAtShortPeriod(bool passesSilent, Cursor c) const
    {
        if (c.segment == 2)
        {
            if (!passesSilent) return false;
            passSymmetryPoint(c);
        }
        else if ((c.segment == 1 || c.segment == 3) && !rendering_[kTriangle])
        {
            if (!passesSilent) return false;
            c.previousSegment = c.segment;
            c.segment = nextSegment_[c.segment];
        }
        else
        {
            return false;
        }
        c.threshold = thresholds_[c.segment];
        ++c.passed;
        return true;
    }
    // Adds the naive values of the samples a wait rendered without writing them (see renderStep).
    void flushDeferred();
    // The line of the triangle in the segment now running.
    Line triangleLine() const { return triangleLine(segment_); }
    Line triangleLine(int32_t segment) const
    {
        switch (segment)
        {
        case 0:
            return pulseWidthInUse_ < 0.8f ? rising_ : falling_;
        case 1:
        case 3:
            return rising_;
        case 2:
            return symmetryLine_;
        default:
            return falling_;
        }
    }
    // The sine phase brought back below the table size: x - trunc(x / size) x size. Below twice the
    // size (every pitch up to the rate's own Nyquist) that is one select and one exact subtraction,
    // which keeps the conversion off the phase's sample-to-sample dependency chain; a phase beyond
    // takes the full formula.
    template <typename Keep = AsComputed>
    static double wrapSinePhase(double x, double size, double inverseSize, Keep keep = {})
    {
        // The size or 0 by a mask rather than a branch: at high pitches whether a step wraps
        // follows no pattern a branch predictor learns.
        const uint64_t wraps = 0 - static_cast<uint64_t>(x >= size);
        const double once = x - std::bit_cast<double>(std::bit_cast<uint64_t>(size) & wraps);
        return once < size && once > -size ? once : x - keep(std::trunc(x * inverseSize) * size);
    }
    // The sine's phase `steps` increments back, into 0 .. size again. The size is a power of two,
    // so the product with its inverse equals the quotient exactly, without a division's wait.
    double sinePhaseBack(int32_t steps) const
    {
        const double size = sineSize_;
        double sine = sinePhase_ - steps * sineIncrement_;
        if (sine < 0.0) sine -= fastmath::fastFloor(sine * inverseSineSize_) * size;
        if (sine >= size) sine -= size;
        return sine;
    }
    void catchUpSine();
    // A sine that nothing heard has its steps counted; when it is heard again its phase catches
    // up and the ring slots still to be read are given the phases stepping would have left.
    void resumeSine();
    void clearRingBlock(float* ring);
    void mixWaveforms();

    InstanceCount<COscillator> instanceCount_;
    static inline std::atomic<bool> shortcuts_{true};
    static inline std::atomic<bool> passesSilent_{true};
    static inline std::atomic<bool> skipsUnheardSine_{true};
    static inline std::atomic<bool> stepsAhead_{true};
    static inline std::atomic<bool> correctsAtOnce_{true};
    static inline std::atomic<bool> runsAtOnce_{true};
    static constexpr int32_t kMaxReplayScaled = 64;
    // 1 / sqrt(count) for the counts of a correction (0 unused).
    static inline const std::array<double, kMaxReplayScaled + 1> replayScales_ = []
    {
        std::array<double, kMaxReplayScaled + 1> t{};
        for (int32_t i = 1; i <= kMaxReplayScaled; ++i) t[i] = 1.0 / std::sqrt(double(i));
        return t;
    }();
    static inline const std::array<double, kWanderLevels> wanderDraws_ = []
    {
        std::array<double, kWanderLevels> t{};
        for (int32_t i = 0; i < kWanderLevels; ++i)
            t[i] = std::cos(3.141592653589793 * (i + 0.5) / kWanderLevels);
        return t;
    }();
    static inline const std::array<double, kReplayLevels> replaySwings_ = []
    {
        std::array<double, kReplayLevels> t{};
        double square = 0.0;
        for (int32_t i = 0; i < kReplayLevels / 2; ++i)
        {
            // The normal quantile of the upper half's midpoints, by bisection on erfc.
            const double tail = (i + 0.5) / kReplayLevels; // above the value
            double low = 0.0, high = 10.0;
            for (int32_t step = 0; step < 80; ++step)
            {
                const double mid = 0.5 * (low + high);
                (0.5 * std::erfc(mid / 1.4142135623730951) > tail ? low : high) = mid;
            }
            t[kReplayLevels - 1 - i] = low;
            t[i] = -low;
            square += 2.0 * low * low;
        }
        const double scale = std::sqrt(0.5 * kReplayLevels / square);
        for (double& v : t) v *= scale;
        return t;
    }();

    // State.
    int32_t initialised_ = 0;
    int32_t primed_ = 0;
    int32_t startPending_ = 0; // the random start of a note is still to be drawn

    // Rate.
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float rateTimesPhases_ = 44100.0f * 512.0f;
    float inverseRate_ = 1.0f / 44100.0f;
    float maxFrequency_ = kMaxFrequency;
    int32_t line_ = -1;

    // Step tables of the current rate class.
    const OscillatorStepClass* steps_ = nullptr;
    const OscillatorStepRows* rows_ = nullptr; // the same tables, tap-major
    int32_t phases_ = 512;                     // P
    int32_t tableLength_ = 0;                  // L
    int32_t zeroIndex_ = 0;                    // Z
    int32_t eventDelay_ = 11;                  // D

    // Pitch offset.
    float pitchOffset_ = 0.0f;
    float pitchOffsetCoefficient_ = 0.0f;
    float pitchOffsetTime_ = 10.0f;
    int32_t pitchOffsetActive_ = 0;

    // Rings. Each ring is followed by kRingTail slots that hold zeros between corrections: a
    // correction over a whole table row that runs past the ring's end adds its last slots there
    // and folds them back to the ring's start. The rings hold floats (the phases are stepped in
    // doubles): half the memory the mix and the corrections go through, and the float table rows
    // add into them as they are; their sums' rounding keeps every waveform within -105 dB of
    // rings of doubles, the triangle at the top pitch the furthest. The sine's ring holds phases
    // below the table's size, rounded to within 2^-25 of a cycle whatever the size: a sine off by
    // 2e-7 at most (-134 dB).
    static constexpr int32_t kRingTail = 48;
    int32_t ringStride() const { return ringSize_ + kRingTail; }
    float* ringStorage_ = nullptr;
    float* rings_[kWaveCount] = {};
    int32_t* eventRing_ = nullptr;
    int32_t* syncRing_ = nullptr;
    int32_t ringSize_ = 0;
    int32_t ringMask_ = 0;
    int32_t lookahead_ = 0;
    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
    // Samples from writeIndex_ on that a rewind took back, to be rendered again.
    int32_t replay_ = 0;
    // Whether the crossing now handled may take the shortcut, and the samples a shortcut left to
    // render again (both set and read by the block's sample loop).
    bool shortcutOpen_ = false;
    int32_t replayOwed_ = 0;
    // The state the wander of corrections made at once is drawn from (seeded at each note).
    uint64_t replayState_ = 0;
    // The state each sample rendered again draws its jitter from (seeded at each note, stepped
    // once a sample: see wanderDraw), and the jitter those draws are scaled by, set at the last
    // correction.
    uint64_t wanderState_ = 0;
    double replayJitter_ = 0.0;
    int32_t syncWriteIndex_ = 0;
    // The samples a wait for a correction rendered ahead without adding them to the rings: their
    // phases, from slot deferredFirst_ on, and the line and pulse value they were rendered on. The
    // correction's rewind adds them just before it takes them back, in one pass over the slots.
    static constexpr int32_t kMaxDeferred = 32;
    double deferredPhase_[kMaxDeferred] = {};
    int32_t deferredCount_ = 0;
    int32_t deferredFirst_ = 0;
    Line deferredLine_;
    double deferredPulse_ = 0.0;

    // Coefficients.
    float perSample1ms_ = 0.0f;
    float perBlock1ms_ = 0.0f;
    float perBlock1s_ = 0.0f;
    float perBlock5ms_ = 0.0f;
    float perSample50ms_ = 0.0f;

    // Instability.
    float randomFactor_ = 1.0f;
    float slowRandom_ = 0.0f;
    float slowRandomRate_ = 0.01f;
    float instability_ = 0.002f;
    double random_ = 0.2; // the shared logistic map's state while a block is rendered

    // Frequency.
    float frequencyFactor_ = 1.0f;
    float baseFrequency_ = 1.0f;
    double frequency_ = 1.0;
    double frequencyInUse_ = 1.0;
    double periodInUse_ = 1.0;
    int32_t periodPending_ = 1;
    // The pitch modulation's semitones the ratio was last worked out for, and the ratio.
    float ratioSemitones_ = std::numeric_limits<float>::quiet_NaN();
    double pitchRatio_ = 1.0;

    // Shape.
    Line rising_, falling_, symmetryLine_;
    double lineWidth_ = -1.0; // the clamped width rising_ and falling_ were made for
    double risingScale_ = 0.0;
    double fallingScale_ = 0.0;
    float pulseWidthInUse_ = 0.1f;
    float symmetryInUse_ = 0.5f;
    float previousSymmetry_ = 0.5f;
    float pendingSymmetry_ = 0.5f;
    float previousPulseWidth_ = 0.1f;
    float smoothedWidth_ = 0.1f;
    float widthTarget_ = 0.1f;
    float pendingWidth_ = 0.1f;
    int32_t shapePending_ = 1;
    // The tables the cycle's breakpoints were last worked out for.
    int32_t cyclePhases_ = 0;
    int32_t cycleTableLength_ = 0;
    int32_t cycleZeroIndex_ = 0;
    float noteRandom_ = 0.0f;
    double startPhase_ = 0.0;
    int32_t sawFollowsWidth_ = 0;
    int32_t triangleFollowsWidth_ = 1;

    // The sync input's event stream; each block copies its events into syncRing_.
    const ModOutput* syncSource_ = nullptr;

    // Outputs.
    ModOutputPort mixOut_, sineOut_, sawOut_, pulseOut_, spareOut_, triangleOut_, eventOut_,
        silentOut_;

    // Sine.
    int32_t sineSize_ = 8192;
    int32_t sineMask_ = 8191;
    double inverseSineSize_ = 1.0 / 8192; // exact: the size is a power of two
    double sinePhase_ = 0.0;
    const double* sineTable_ = nullptr;
    double sineIncrement_ = 2048.0;
    // While the sine is not rendered, or nothing hears it, its phase is not stepped: the steps it
    // owes are counted (rewinds count back) and taken at once when the sine starts, when the
    // increment changes or when it is heard again (see catchUpSine).
    int64_t sineSteps_ = 0;
    // Whether the last block stepped the sine's phase sample by sample (rendered and heard).
    int32_t sineWasStepped_ = 1;

    // Modulation.
    float* modStorage_ = nullptr;
    float* pitchMod_ = nullptr; // first sample of the block; kHistory samples before it
    float* widthMod_ = nullptr;
    float* levelMod_[kWaveCount] = {}; // sine, saw, pulse, triangle (spare has none)
    int32_t pitchModPerSample_ = 0;
    int32_t widthModPerSample_ = 0;
    float pitchModPeak_ = 0.0f;
    float pitchModValue_ = 0.0f;
    float widthModValue_ = 0.0f;
    float levelValue_[kWaveCount] = {};
    int32_t modIndex_ = 0;
    // Whether the block's pitch or width values changed since they were last copied into the
    // history (the copy is then due at the next block).
    int32_t pitchHistoryDue_ = 0;
    int32_t widthHistoryDue_ = 0;

    // Rendering.
    double phase_ = 0.0;
    double increment_ = 0.0;
    int64_t periodUnits_ = 0;
    double thresholds_[5] = {};
    int64_t breakpoints_[4] = {};
    int32_t nextSegment_[5] = {};
    int32_t segment_ = 0;
    int32_t previousSegment_ = 0;
    double nextThreshold_ = 0.0;
    double sawValue_ = 0.0;
    double pulseValue_ = 0.0;
    double triangleValue_ = 0.0;
    int32_t eventState_ = 0;
    int32_t eventCount_ = 0;
    int64_t corrections_ = 0;
    int32_t passed_ = 0; // breakpoints passed at once since the last correction
    int32_t eventOffset_ = 0;
    int32_t firstBlock_ = 1;

    // Latch and use.
    int32_t voiceActive_ = 0;
    int32_t inUse_ = 0;
    int32_t wasInUse_ = 0;
    int32_t totalUses_ = 0;

    // Mix.
    int32_t mixHoldBlocks_ = 0;
    int32_t mixDirty_ = 0;
    int32_t sineRingDirty_ = 0;
    int32_t eventRingDirty_ = 0;

    // Switches and levels.
    float switchNow_[kWaveCount] = {};
    float switchTarget_[kWaveCount] = {};
    float levelTarget_[kWaveCount] = {};
    float mixLevelTarget_ = 0.0f; // kept, not applied
    float levelNow_[kWaveCount] = {};
    int32_t rendering_[kWaveCount] = {};
    // Whether the saw's, the pulse's or the triangle's ring is rendered: where none is, crossings
    // add no corrections to them.
    int32_t ringsRendered_ = 0;
    int32_t sineRendering_ = 0;
    int32_t sineHeard_ = 1;
    int32_t sineSilent_ = 0; // the sine output holds the zeros of a block that nothing heard
    // The input kinds whose lists hold entries (bit 1 << kind), so that a block reads nothing of
    // an empty list: the lists lie apart, below, each over several cache lines.
    uint32_t listsInUse_ = 0;

    // Inputs: audio-rate, pitch, width, sine, saw, pulse and triangle levels. Placed last: a
    // block reads only the lists in use, and of those only their first entries.
    ModInputList16 audioList_, pitchList_, widthList_, sineLevelList_, sawLevelList_,
        pulseLevelList_, triangleLevelList_;
};
