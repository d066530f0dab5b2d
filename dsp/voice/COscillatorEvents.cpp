// COscillator, its ring-buffer side: applying the corrections a crossing leaves in the look-ahead
// ring and taking rendered samples back when a crossing moves them. The stepping of the phases is
// in COscillator.cpp, the runs of slots the corrections work on in OscillatorRingRuns.h, and the
// mixing of a finished block into the outputs in COscillatorMix.cpp.
#include "dsp/common/FunctionVersions.h"
#include "dsp/voice/COscillator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/common/FastMath.h"
#include "dsp/voice/OscillatorChecks.h"
#include "dsp/voice/OscillatorRingRuns.h"

__attribute__((always_inline)) inline COscillator::Step COscillator::passBreakpoint(Cursor c) const
{
    const float w = pulseWidthInUse_;
    switch (c.segment)
    {
    case 4: // the cycle end: saw and pulse step up, the triangle's trough
        c.previousSegment = 4;
        c.segment = nextSegment_[4];
        c.pulseValue += 0.5;
        c.phase += 1.0;
        return Step::kCycleEnd;
    case 0: // the pulse edge
        if (w == symmetryInUse_ && c.previousSegment != 2)
        {
            c.previousSegment = c.segment;
            c.segment = nextSegment_[c.segment];
        }
        c.previousSegment = c.segment;
        c.segment = nextSegment_[c.segment];
        c.pulseValue -= 0.5;
        // The triangle peaks here when the width lies inside 0.2 .. 0.8 (at 0.2 the 0.2 point
        // is not a breakpoint of its own, so its peak belongs to the edge too).
        return w >= 0.2f && w < 0.8f ? Step::kEdgeWithPeak : Step::kEdge;
    case 2: // the symmetry point
        passSymmetryPoint(c);
        return Step::kNothing;
    default: // 1 and 3: the 0.2 and 0.8 points, the triangle's peak outside 0.2 .. 0.8
        c.previousSegment = c.segment;
        c.segment = nextSegment_[c.segment];
        return Step::kCorner;
    }
}

__attribute__((always_inline)) inline double COscillator::wanderJitter(int32_t passed) const
{
    // The breakpoints passed since the last correction were not rendered again: this one's
    // samples carry the wander theirs would have added (the same mean square in all).
    static constexpr double kCarry[4] = {1.0, 1.4142135623730951, 1.7320508075688772, 2.0};
    return kCarry[std::min(passed, 3)] * 0.0002 * static_cast<double>(instability_);
}

__attribute__((always_inline)) inline int32_t COscillator::addCorrection(int32_t a, bool rewinds)
{
    const int32_t b = eventCount_;
    eventCount_ = 0;
    ++corrections_;
    const int32_t P = phases_, Z = zeroIndex_, L = tableLength_, D = eventDelay_;
    const int32_t wc = writeIndex_ - D; // the crossing's slot
    float* const saw = rings_[kSaw];
    float* const pulse = rings_[kPulse];
    float* const triangle = rings_[kTriangle];
    const int32_t mask = ringMask_;
    OSC_CHECK(a >= -3 * P && a <= 3 * P);
    OSC_CHECK(Z + a + (D - 1) * P < L && Z + a + D * P > 0);
    auto finish = [&]() __attribute__((always_inline))
    {
        nextThreshold_ = thresholds_[segment_];
        // The samples rendered again draw their jitter one by one (see wanderDraw), at the
        // jitter that carries the breakpoints passed since the last correction.
        replayJitter_ = wanderJitter(passed_);
        passed_ = 0;
        if (rewinds) rewind(b + 1);
        return b + 1;
    };
    const Step kind = passBreakpoint();
    // The triangle's corrections are left out while it is not rendered: its ring is not heard.
    const bool triangleHeard = rendering_[kTriangle] != 0;
    // A breakpoint that adds nothing heard (half of them where the triangle is not rendered, all
    // of them where none of the rings is) leaves the rings as they are: no table row is looked
    // up.
    if (kind == Step::kNothing || (kind == Step::kCorner && !triangleHeard)) return finish();
    if (!ringsRendered_) return finish();

    // The correction of the slot k samples after the crossing reads table entry Z + a + kP: entry
    // j0 + k of row p of the tap-major copy. Corrections reach back over the slots already
    // rendered (k < D) while the entry lies above 0, and forward over slots still to come
    // (k >= D) while it lies below L.
    const int32_t origin = Z + a;
    OSC_CHECK(origin > 0);
    // P is a power of two in every class: the row and the entry are a mask and a shift.
    OSC_CHECK((P & (P - 1)) == 0);
    const int32_t shift = std::countr_zero(static_cast<uint32_t>(P));
    const int32_t p = origin & (P - 1);
    const int32_t j0 = origin >> shift;
    const int32_t stride = rows_->stride;
    const float* const step = rows_->step + p * stride;
    const float* const soft = rows_->softStep + p * stride;
    const float* const ramp = rows_->ramp + p * stride;
    const int32_t backFirst = (p > 0 ? 0 : 1) - j0;
    const int32_t backCount = std::max(0, D - backFirst);
    const int32_t forwardCount = std::max(0, ((L - 1 - p) >> shift) - j0 - D + 1);
    OSC_CHECK(j0 + D - 1 < stride && j0 + D + forwardCount <= stride);

    // Runs the body over the slots of k = first .. first + count - 1 in pieces that do not wrap
    // around the ring: body(slot, entry, length).
    auto over = [&](int32_t first, int32_t count, auto&& body) __attribute__((always_inline))
    {
        int32_t slot = (wc + first) & mask;
        int32_t j = j0 + first;
        while (count > 0)
        {
            const int32_t run = std::min(count, mask + 1 - slot);
            body(slot, j, run);
            count -= run;
            j += run;
            slot = 0;
        }
    };
    auto peak = [&](double scale) __attribute__((always_inline))
    {
        if (!triangleHeard) return;
        over(
            backFirst,
            backCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                addScaled(triangle + s, ramp + j, scale, n);
            });
    };
    // The saw's and the pulse's steps (the cycle end's) or the pulse's alone (the edge's). In
    // the rate classes' row length they run over the whole row from entry 0 on (see
    // addStepsRow), the slots from the sample now on (k >= D) taking the step less the height
    // they hold: the same sums in a length fixed at build time.
    auto wholeRow = [&](bool cycleEnd) __attribute__((always_inline))
    {
        const float* const half = kHalfAfterCrossing.data() + kFromCrossing - D - j0;
        OSC_CHECK(kFromCrossing - D - j0 >= 0 && kFromCrossing - D - j0 + 48 <= 2 * kFromCrossing);
        addStepsRow<48>(saw, pulse, (wc - j0) & mask, mask + 1, step, soft, half, cycleEnd);
    };
    auto pulseDown = [&]() __attribute__((always_inline))
    {
        if (stride == 48) return wholeRow(false);
        over(
            backFirst,
            backCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                addScaled(pulse + s, soft + j, -0.5f, 0.0f, n);
            });
        over(
            D, forwardCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                addScaled(pulse + s, soft + j, -0.5f, 0.5f, n);
            });
    };

    switch (kind)
    {
    case Step::kCycleEnd:
    {
        const double trough = risingScale_ - fallingScale_;
        if (stride == 48)
        {
            wholeRow(true);
            peak(trough);
            break;
        }
        if (triangleHeard)
            over(
                backFirst,
                backCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                    addCycleEnd(saw + s, pulse + s, triangle + s, step + j, soft + j, ramp + j,
                                trough, n);
                });
        else
            over(
                backFirst,
                backCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                    addCycleEnd(saw + s, pulse + s, step + j, soft + j, 0.0f, n);
                });
        over(
            D, forwardCount, [&](int32_t s, int32_t j, int32_t n) __attribute__((always_inline)) {
                addCycleEnd(saw + s, pulse + s, step + j, soft + j, -0.5f, n);
            });
        break;
    }
    case Step::kEdgeWithPeak:
        peak(fallingScale_ - risingScale_);
        pulseDown();
        break;
    case Step::kEdge:
        pulseDown();
        break;
    case Step::kCorner:
        peak(fallingScale_ - risingScale_);
        break;
    case Step::kNothing:
        break;
    }
    return finish();
}

// Wider vectors where the processor has them: the corrections and take-backs are runs of
// independent slots.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
int32_t COscillator::applyEvent(int32_t a, bool rewinds)
{
    return addCorrection(a, rewinds);
}

COscillator::CorrectionSetup COscillator::correctionSetup() const
{
    OSC_CHECK((phases_ & (phases_ - 1)) == 0);
    return {rings_[kSaw],
            rings_[kPulse],
            rings_[kTriangle],
            rows_->step,
            rows_->softStep,
            rows_->ramp,
            zeroIndex_,
            std::countr_zero(static_cast<uint32_t>(phases_)),
            rows_->stride,
            eventDelay_,
            tableLength_,
            ringMask_,
            {wanderJitter(0), wanderJitter(1), wanderJitter(2), wanderJitter(3)},
            replayScale(eventDelay_ + 2),
            static_cast<double>(eventDelay_ + 2),
            rendering_[kTriangle] != 0,
            ringsRendered_ != 0};
}

TS_TARGET_CLONES("arch=x86-64-v3", "default") void COscillator::correctNow(int32_t a)
{
    const CorrectionSetup setup = correctionSetup();
    correctWith<0>(setup, memberCursor(), a, writeIndex_, increment_,
                   aheadSwing(replayState_, setup.wanderScale));
}

template <int32_t W, bool Unheard>
__attribute__((always_inline)) inline void
COscillator::correctWith(const CorrectionSetup& c, Cursor cursor, int32_t a, int32_t writeIndex,
                         double increment, double swing)
{
    ++corrections_;
    const int32_t D = c.delay;
    // The triangle's corrections are left out while it is not rendered: its ring is not heard.
    const bool triangleHeard = !Unheard && c.triangleHeard;
    const Line before = triangleHeard ? triangleLine(cursor.segment) : Line{};
    const double phaseBefore = cursor.phase;
    const Step kind = passBreakpoint(cursor);
    cursor.threshold = thresholds_[cursor.segment];
    // A correction that waits renders its D + 2 samples again, each with a draw of its own: the
    // phase wanders by the sum of those draws on top of the first rendering's, at every
    // breakpoint (with those passed since). Made at once, the correction moves the phase by one
    // draw spread as that sum from the sample now on, so that the pitch wanders alike both ways.
    const double moved =
        c.wanderSpan * takeWander(cursor, swing, c.wanderJitter[std::min(cursor.passed, 3)]);
    cursor.phase += moved;
    if (kind == Step::kNothing || (kind == Step::kCorner && !triangleHeard)) return;
    if (!c.ringsRendered) return;

    // The slot k samples after the crossing (k = 0, the sample now) reads table entry Z + a + kP:
    // entry j0 + k of row p of the tap-major copy.
    const int32_t origin = c.zeroIndex + a;
    OSC_CHECK(origin > 0);
    const int32_t shift = c.shift;
    const int32_t p = origin & ((1 << shift) - 1);
    const int32_t j0 = origin >> shift;
    const int32_t stride = c.stride;
    const int32_t row = p * stride + j0;
    const float* const step = c.step + row;
    const float* const soft = c.soft + row;
    float* const saw = c.saw;
    float* const pulse = c.pulse;
    const int32_t wc = writeIndex;
    const int32_t mask = c.mask;
    // Runs body(slot, k, length) over k = from .. to - 1 in pieces that do not wrap around the
    // ring.
    // (Forced inline, as the bodies below: they then take the caller's target.)
    auto over = [ wc, mask ](int32_t from, int32_t to, auto&& body) __attribute__((always_inline))
    {
        for (int32_t k = from, slot = (wc + from) & mask; k < to; slot = 0)
        {
            const int32_t n = std::min(to - k, mask + 1 - slot);
            body(slot, k, n);
            k += n;
        }
    };
    // Over the slots of a table's entries: from the first above 0 to the last below L, and over D
    // slots at least.
    const int32_t first = (p > 0 ? 0 : 1) - j0;
    OSC_CHECK(j0 <= kFromCrossing && first >= -kFromCrossing);

    // The slots before the crossing were rendered on the segment before it and take the table's
    // values; the sample now and those after it will be rendered on the segment after, which
    // holds the step already: they take the table's values less the step.
    const double* const after = kAfterCrossing.data() + kFromCrossing;
    const float* const halfAfter = kHalfAfterCrossing.data() + kFromCrossing;
    if (kind != Step::kCorner)
    {
        // The whole row, from entry 0 (slot -j0) on, in a length fixed for the class.
        const bool cycleEnd = kind == Step::kCycleEnd;
        const int32_t slot = (wc - j0) & mask;
        const float* const stepRow = c.step + p * stride;
        const float* const softRow = c.soft + p * stride;
        const float* const half = halfAfter - j0; // from the row's entry 0 on
        OSC_CHECK(stride <= kRingTail);
        if constexpr (W != 0)
        {
            OSC_CHECK(stride == W);
            addStepsRow<W>(saw, pulse, slot, mask + 1, stepRow, softRow, half, cycleEnd);
        }
        else if (stride == 48)
            addStepsRow<48>(saw, pulse, slot, mask + 1, stepRow, softRow, half, cycleEnd);
        else
        {
            const int32_t end = std::max(D, ((c.tableLength - 1 - p) >> shift) - j0 + 1);
            OSC_CHECK(j0 + end <= stride && end <= kFromCrossing);
            if (cycleEnd)
                over(
                    first,
                    end, [&](int32_t s, int32_t k, int32_t n) __attribute__((always_inline)) {
                        addCycleEndAtOnce(saw + s, pulse + s, step + k, soft + k, halfAfter + k, n);
                    });
            else
                over(
                    first,
                    end, [&](int32_t s, int32_t k, int32_t n) __attribute__((always_inline)) {
                        addEdgeAtOnce(pulse + s, soft + k, halfAfter + k, n);
                    });
        }
    }
    if (!triangleHeard) return;

    // The triangle's corner: the table's ramp, less over the D slots from the crossing on the
    // difference between the two segments' lines (the one after reached from the phase the cycle
    // end moved on by one); from there on the lines alone.
    OSC_CHECK(j0 + D <= stride);
    const float* const ramp = c.ramp + row;
    float* const triangle = c.triangle;
    const double scale = kind == Step::kCycleEnd ? risingScale_ - fallingScale_
                         : kind == Step::kEdge   ? 0.0
                                                 : fallingScale_ - risingScale_;
    const Line lineAfter = triangleLine(cursor.segment);
    const double wrap = kind == Step::kCycleEnd ? 1.0 : 0.0;
    const double base = before.offset - lineAfter.offset - lineAfter.slope * wrap;
    const double tilt = before.slope - lineAfter.slope;
    if (scale == 0.0 && base == 0.0 && tilt == 0.0) return;
    const double top = phaseBefore + moved;
    const double* const distance = kCrossingDistance.data() + kFromCrossing;
    over(
        first, D, [&](int32_t s, int32_t k, int32_t n) __attribute__((always_inline)) {
            addCornerAtOnce(triangle + s, ramp + k, scale, after + k, distance + k, base, tilt, top,
                            increment, n);
        });
}

template <typename Correct, typename Pending, typename Offset>
__attribute__((always_inline)) inline int32_t
COscillator::correctCrossed(Cursor c, int32_t writeIndex, bool& shortPeriod, bool passesSilent,
                            Correct&& correct, Pending&& takePending, Offset&& offsetOf,
                            const int32_t& startSegment)
{
    int32_t done = 0;
    // A cycle spans two samples or more, so a sample crosses a few breakpoints at most; the bound
    // only keeps a corrupted state finite.
    for (int32_t guard = 0; guard < 8 && c.threshold >= c.phase; ++guard)
    {
        // (As passSilentBreakpoint, with the period's test kept.)
        if (shortPeriod && passSilentAtShortPeriod(passesSilent, c)) continue;
        const bool cycleStart = c.segment == startSegment;
        const int32_t a = offsetOf(c.threshold, c.phase);
        eventOffset_ = a;
        if (cycleStart) eventRing_[(writeIndex - kEventLead) & ringMask_] = a;
        correct(a);
        if (periodPending_ || shapePending_)
        {
            takePending(cycleStart);
            shortPeriod = correctsAtOnce();
        }
        ++done;
    }
    return done;
}

int32_t COscillator::correctAtOnce()
{
    bool shortPeriod = correctsAtOnce();
    int32_t startSegment = cycleStartSegment();
    const int32_t done = correctCrossed(
        memberCursor(), writeIndex_, shortPeriod, passesSilent_.load(std::memory_order_relaxed),
        [this](int32_t a) { correctNow(a); },
        [this, &startSegment](bool cycleStart)
        {
            takePendingCycle(cycleStart);
            startSegment = cycleStartSegment();
        },
        [this](double threshold, double phase) { return crossingOffset(threshold, phase); },
        startSegment);
    sawValue_ = 0.25 + 0.5 * phase_;
    triangleValue_ = triangleLine().at(phase_);
    return done;
}

namespace
{
// Keeps a product out of a fused multiply-add with the sum it goes into: the sample loop at
// short periods is built for wider targets for its corrections' sake, and its samples stay those
// of the plain build (and of the other sample loops, built without fused products).
struct KeepProduct
{
    __attribute__((always_inline)) double operator()(double v) const
    {
        asm("" : "+x"(v));
        return v;
    }
};
} // namespace

template <int32_t W, bool Unheard>
__attribute__((always_inline)) inline int32_t COscillator::renderAtOnceFor(int32_t limit,
                                                                           int32_t& budget)
{
    // The steps of renderStep's sample loop (drift, advance, step, write) on local copies, for
    // samples that no update, rewind or wait touches.
    const auto [saw, pulse, triangle, sine, events, jitter, randomScale, sineSize, inverseSineSize,
                mask, sineOn] = sampleLoopSetup();
    const CorrectionSetup setup = correctionSetup();
    const KeepProduct keep;
    const bool passesSilent = passesSilent_.load(std::memory_order_relaxed);
    double random = random_, phase = phase_, sinePhase = sinePhase_;
    int64_t sineSteps = sineSteps_;
    double increment = increment_, sineIncrement = sineIncrement_, threshold = nextThreshold_;
    double pulseValue = pulseValue_;
    int32_t segment = segment_, previousSegment = previousSegment_, passed = passed_;
    uint64_t replayState = replayState_;
    const Cursor cursor{segment, previousSegment, passed,    replayState,
                        phase,   threshold,       pulseValue};
    Line line = triangleLine(segment);
    int32_t writeIndex = writeIndex_, modIndex = modIndex_;
    int32_t left = budget;
    // (The caller runs this at short periods only; a correction that changes that leaves.)
    bool shortPeriod = true;

    // (Lambdas are built for the plain target: forced inline, they take this function's.)
    auto lineAt = [keep](const Line& l, double p) __attribute__((always_inline))
    {
        return l.offset + keep(l.slope * p);
    };
    auto sawAt = [keep](double p) __attribute__((always_inline))
    {
        return 0.25 + keep(0.5 * p);
    };
    auto copyCursor = [](Cursor to, Cursor from) __attribute__((always_inline))
    {
        to.segment = from.segment;
        to.previousSegment = from.previousSegment;
        to.passed = from.passed;
        to.replayState = from.replayState;
        to.phase = from.phase;
        to.threshold = from.threshold;
        to.pulseValue = from.pulseValue;
    };
    // What places a crossing and tells the cycle start, held while the period and width hold.
    double periodUnits = static_cast<double>(periodUnits_);
    const double offsetLimit = 3.0 * phases_;
    int32_t startSegment = cycleStartSegment();
    auto offsetOf = [&periodUnits, offsetLimit, keep ](double threshold, double phase)
        __attribute__((always_inline))
    {
        return crossingOffsetIn(periodUnits, offsetLimit, threshold, phase, keep);
    };
    // A cycle's update (rare: a new period or width) runs on the members.
    auto takePending = [&](bool cycleStart) __attribute__((always_inline))
    {
        random_ = random;
        writeIndex_ = writeIndex;
        copyCursor(memberCursor(), cursor);
        takePendingCycle(cycleStart);
        copyCursor(cursor, memberCursor());
        increment = increment_;
        sineIncrement = sineIncrement_;
        periodUnits = static_cast<double>(periodUnits_);
        startSegment = cycleStartSegment();
    };
    // The wander's next draw, read ahead of the crossing that takes it.
    double swing = aheadSwing(replayState, setup.wanderScale);
    auto correct = [&](int32_t a) __attribute__((always_inline))
    {
        correctWith<W, Unheard>(setup, cursor, a, writeIndex, increment, swing);
        swing = aheadSwing(replayState, setup.wanderScale);
    };

    int32_t done = 0;
    while (done < limit)
    {
        random = stepJitter(random, randomScale);
        phase += keep((1.0 - keep(2.0 * random)) * jitter) - increment;
        if (sineOn)
            sinePhase = wrapSinePhase(sinePhase + sineIncrement, sineSize, inverseSineSize, keep);
        else
            ++sineSteps;
        ++done;
        while (threshold >= phase && passSilentAtShortPeriod(passesSilent, cursor))
            line = triangleLine(segment);
        bool leave = false;
        if (threshold >= phase && --left > 0)
        {
            correctCrossed(cursor, writeIndex, shortPeriod, passesSilent, correct, takePending,
                           offsetOf, startSegment);
            line = triangleLine(segment);
            // A period no longer short hands the next samples back to the sample loop.
            leave = !shortPeriod;
        }
        // The naive values at the phase and on the line the sample ends on.
        const int32_t w = writeIndex;
        saw[w] += sawAt(phase);
        pulse[w] += pulseValue;
        triangle[w] += lineAt(line, phase);
        ++modIndex;
        writeIndex = (w + 1) & mask;
        events[w] = -1;
        if (sineOn) sine[writeIndex] = sinePhase;
        if (leave || left <= 0) break;
    }
    budget = left;
    random_ = random;
    copyCursor(memberCursor(), cursor);
    sinePhase_ = sinePhase;
    sineSteps_ = sineSteps;
    sawValue_ = sawAt(phase);
    triangleValue_ = lineAt(line, phase);
    writeIndex_ = writeIndex;
    modIndex_ = modIndex;
    return done;
}

// Built for the wider instruction sets too: the corrections it makes at once run in wider
// vectors there, inline, with their set-up taken once for the run; where there are 32 vector
// registers the loop's state stays in them around the corrections' rows instead of going to the
// stack and back.
TS_TARGET_CLONES("arch=x86-64-v4", "arch=x86-64-v3", "default")
int32_t COscillator::renderAtOnce(int32_t limit, int32_t& budget)
{
    // The rate classes' row strides, each with its loop: a correction's row then runs in a
    // length fixed at build time, with no test of the stride.
    // And the triangle known unheard (the usual case), whose loops leave out its corrections.
    const bool unheard = rendering_[kTriangle] == 0;
    switch (rows_->stride)
    {
    case 48:
        return unheard ? renderAtOnceFor<48, true>(limit, budget)
                       : renderAtOnceFor<48, false>(limit, budget);
    default:
        return renderAtOnceFor<0, false>(limit, budget);
    }
}

TS_TARGET_CLONES("arch=x86-64-v3", "default") void COscillator::rewind(int32_t count)
{
    float* const saw = rings_[kSaw];
    float* const pulse = rings_[kPulse];
    float* const triangle = rings_[kTriangle];
    // Every rewound sample is taken back on the line of the segment now running, at the phase
    // the increment puts it: the k-th sample back lies k increments above the phase now.
    const Line line = triangleLine();
    const double increment = increment_;
    const double pulseValue = pulseValue_;
    const int32_t mask = ringMask_;
    const double phase = phase_;
    const int32_t first = (writeIndex_ - count) & mask;
    // Samples a wait rendered without writing them are the last ones rewound: they are added and
    // taken back in one pass.
    int32_t written = count;
    if (deferredCount_ != 0)
    {
        const int32_t n = deferredCount_;
        if (n <= count && ((deferredFirst_ + n) & mask) == (writeIndex_ & mask))
            written = count - n;
        else
            flushDeferred();
    }
    // Runs body(slot, j, length) over the rewound samples j = from .. to - 1 in pieces that
    // neither wrap around the ring nor outgrow the slot index.
    auto over = [&](int32_t from, int32_t to, auto&& body)
    {
        for (int32_t j = from, slot = (first + from) & mask; j < to;)
        {
            const int32_t run = std::min({to - j, mask + 1 - slot, kTakeBackRun});
            body(slot, j, run);
            j += run;
            slot = (slot + run) & mask;
        }
    };
    if (first + count <= mask + 1 && count <= kTakeBackRun)
    {
        // No wrap around the ring (the common case): one piece each.
        const double top = phase + count * increment;
        takeBackNaive(triangle + first, saw + first, pulse + first, line.offset, line.slope,
                      pulseValue, top, increment, written);
        if (written < count)
        {
            const int32_t s = first + written;
            takeBackDeferred(triangle + s, saw + s, pulse + s, line.offset, line.slope, pulseValue,
                             deferredLine_.offset, deferredLine_.slope, deferredPulse_,
                             deferredPhase_, phase + (count - written) * increment, increment,
                             count - written);
            deferredCount_ = 0;
        }
    }
    else
    {
        // The piece's first slot lies count - j samples back from the phase now.
        over(0, written,
             [&](int32_t slot, int32_t j, int32_t run)
             {
                 takeBackNaive(triangle + slot, saw + slot, pulse + slot, line.offset, line.slope,
                               pulseValue, phase + (count - j) * increment, increment, run);
             });
        if (written < count)
        {
            over(written, count,
                 [&](int32_t slot, int32_t j, int32_t run)
                 {
                     takeBackDeferred(triangle + slot, saw + slot, pulse + slot, line.offset,
                                      line.slope, pulseValue, deferredLine_.offset,
                                      deferredLine_.slope, deferredPulse_,
                                      deferredPhase_ + (j - written),
                                      phase + (count - j) * increment, increment, run);
                 });
            deferredCount_ = 0;
        }
    }
    if (count > 0)
    {
        phase_ = phase + count * increment;
        sawValue_ = 0.25 + 0.5 * phase_;
        triangleValue_ = line.at(phase_);
        if (sineRendering_)
        {
            // The sine phase steps back as many increments.
            sinePhase_ = sinePhaseBack(count);
        }
        else
        {
            sineSteps_ -= count;
        }
        writeIndex_ = first;
    }
    modIndex_ -= count;
    // The samples rendered again draw their jitter apart from the shared map.
    replay_ = std::min(replay_ + count, ringMask_);
    eventState_ = 0;
}

template <int32_t N>
__attribute__((always_inline)) inline int32_t COscillator::replayShiftedFor(int32_t count,
                                                                            int32_t ev)
{
    static_assert(N >= 0 && N <= kTakeBackRun && N <= kMaxDeferred);
    if constexpr (N != 0) count = N;
    const int32_t mask = ringMask_;
    const int32_t now = writeIndex_;
    const int32_t first = (now - count) & mask;
    // The shortcut runs over the slots without wrapping around the ring (the sine's reach one
    // beyond the sample now); the few corrections that would wrap take the rewind.
    if (count > kTakeBackRun || first + count + 2 > mask + 1) [[unlikely]]
    {
        rewind(count);
        return count;
    }
    // Samples a wait rendered without writing them, when they are the last ones taken back (as
    // they are after a wait), from slot `held` on: their values go in as the shift passes over
    // them.
    int32_t held = count;
    if (deferredCount_ != 0)
    {
        if (deferredCount_ <= count && ((deferredFirst_ + deferredCount_) & mask) == now)
            held = count - deferredCount_;
        else
            flushDeferred();
    }
    float* const saw = rings_[kSaw] + first;
    float* const pulse = rings_[kPulse] + first;
    float* const triangle = rings_[kTriangle] + first;
    const Line line = triangleLine();
    const double increment = increment_;
    double threshold = nextThreshold_;
    const double pulseValue = pulseValue_;
    const int32_t delay = eventDelay_;

    // The phases the samples are rendered again at (the take-back's phase of the first, then one
    // step each with a jitter drawn for it, as renderStep steps it), and the first of them found
    // crossing again. The generator's state after each draw is kept: where a correction falls
    // due, only the samples up to it are rendered now.
    const double top = phase_ + count * increment;
    double again[kTakeBackRun + 1];
    uint64_t drawn[kTakeBackRun + 1];
    again[0] = top;
    int32_t found = count + 1;
    double x = top;
    const double replayJitter = replayJitter_;
    uint64_t state = wanderState_;
    drawn[0] = state;
    double highest = -increment;
    for (int32_t k = 1; k <= count; ++k)
    {
        const double fall = replayFall(state, replayJitter, increment);
        highest = fall > highest ? fall : highest;
        x += fall;
        again[k] = x;
        drawn[k] = state;
    }
    // A phase that falls at every step has crossed nowhere if the last has not; the search runs
    // only where one has (or where the phases might not fall).
    if (!(highest <= 0.0) || threshold >= again[count])
        for (int32_t k = 1; k <= count; ++k)
            if (threshold >= again[k])
            {
                found = k;
                break;
            }
    // A breakpoint found again that adds nothing heard passes there, and the search goes on for
    // the next.
    while (found <= count && passSilentBreakpoint())
    {
        threshold = nextThreshold_;
        int32_t k = found;
        found = count + 1;
        for (; k <= count; ++k)
            if (threshold >= again[k])
            {
                found = k;
                break;
            }
    }
    // Its correction may fall due before the sample now: the samples from there on are only
    // taken back, and rendered again once that correction is done.
    const bool due = found + delay <= count;
    const int32_t end = due ? found + delay : count;
    const int32_t owed = count - end;
    // Where a correction falls due before the sample now, they are added on their own first.
    if constexpr (N != 0)
    {
        // Every slot rendered again or taken back, in one pass of a fixed length: each with the
        // same operations as in the loops below, chosen per slot.
        if (due)
        {
            // The deferred values go in on their own first, as in the loops below.
            if (held < count) flushDeferred();
            addShiftHeld<N, true>(triangle, saw, pulse, nullptr, 0.0, 0.0, 0.0, again, top,
                                  increment, line.slope, count, end, top - end * increment,
                                  line.offset, line.slope, pulseValue);
        }
        else
        {
            // The deferred phases from slot `held` on; the slots before it hold copies of them
            // too, which only the choice reads.
            double rendered[2 * N];
            std::memcpy(rendered, deferredPhase_, sizeof(double) * N);
            std::memcpy(rendered + held, deferredPhase_, sizeof(double) * N);
            addShiftHeld<N, false>(triangle, saw, pulse, rendered, deferredLine_.offset,
                                   deferredLine_.slope, deferredPulse_, again, top, increment,
                                   line.slope, held, count, 0.0, 0.0, 0.0, 0.0);
        }
        deferredCount_ = 0;
    }
    else if (held < count && due)
    {
        // Where a correction falls due before the sample now, they are added on their own first.
        flushDeferred();
        addShift(triangle, saw, again, top, increment, line.slope, end);
    }
    else if (deferredCount_ == 0)
    {
        addShift(triangle, saw, again, top, increment, line.slope, end);
    }
    else
    {
        addShift(triangle, saw, again, top, increment, line.slope, held);
        addDeferredAndShift(triangle + held, saw + held, pulse + held, deferredPhase_,
                            deferredLine_.offset, deferredLine_.slope, deferredPulse_, again + held,
                            kSlotIndex.data() + held, top, increment, line.slope, count - held);
        deferredCount_ = 0;
    }
    if constexpr (N == 0)
        takeBackNaive(triangle + end, saw + end, pulse + end, line.offset, line.slope, pulseValue,
                      top - end * increment, increment, owed);

    // Samples before the crossing found again are finished: their event (the correction's own on
    // the first) and the sine's phase (in the slot after), which the rewind steps back and the
    // samples rendered again forward, leaving it where it is up to rounding unless a correction
    // falls due before the sample now.
    const int32_t finished = std::min(found, due ? end : count + 1);
    int32_t* const events = eventRing_ + first;
    events[0] = ev;
    // With the count fixed, every slot up to the sample now is written in whole vectors, the
    // slots from `finished` on with what they hold.
    if constexpr (N != 0)
#pragma GCC unroll 1
        for (int32_t k = 1; k <= N; ++k) events[k] = k < finished ? -1 : events[k];
    else
        for (int32_t k = 1; k < finished; ++k) events[k] = -1;
    // A sine that nothing hears is not read: its slots still to be read are given their phases
    // when it is heard again (resumeSine), and until then keep what they hold.
    if (sineRendering_ && sineHeard_)
    {
        // Each slot's phase from the first's at once (not stepped from slot to slot), so that
        // the slots run in vectors: the phases are not negative and stay far below 2^31 table
        // lengths, so the whole turns they hold are a truncation.
        const double size = sineSize_;
        const double inverseSize = inverseSineSize_;
        const double step = sineIncrement_;
        float* const sine = rings_[kSine] + first + 1;
        const double base = sinePhaseBack(count);
        auto phaseAt = [&](int32_t k) __attribute__((always_inline))
        {
            const double x = base + kSlotIndex[k] * step;
            return static_cast<float>(
                x - static_cast<double>(static_cast<int32_t>(x * inverseSize)) * size);
        };
        if constexpr (N != 0)
        {
            // Four slots at a time up to the sample now's, the slots from `finished` on keeping
            // what they hold.
            int32_t k = 0;
            for (; k + 4 <= N + 1; k += 4)
            {
                const Doubles4 index = doublesAt(kSlotIndex.data() + k);
                const Doubles4 x = base + index * step;
                const Doubles4 turns = __builtin_convertvector(
                    __builtin_convertvector(x * inverseSize, Int4), Doubles4);
                const Floats4 v = __builtin_convertvector(x - turns * size, Floats4);
                const Floats4 kept = floatsAt(sine + k);
                floatsAt(sine + k) = intsAt(kSlotNumber.data() + k) < finished ? v : kept;
            }
            for (; k < finished; ++k) sine[k] = phaseAt(k);
        }
        else
        {
            for (int32_t k = 0; k < finished; ++k) sine[k] = phaseAt(k);
        }
    }
    if (sineRendering_)
    {
        if (owed > 0) sinePhase_ = sinePhaseBack(owed);
    }
    else
    {
        sineSteps_ -= owed;
    }

    if (found <= count)
    {
        eventOffset_ = crossingOffset(threshold, again[found]);
        eventState_ = 1;
    }
    else
    {
        eventState_ = 0;
    }
    wanderState_ = drawn[end];
    if (due)
    {
        writeIndex_ = (first + end) & mask;
        phase_ = again[end];
        eventCount_ = delay;
        replay_ = std::min(replay_ + owed, ringMask_);
        replayOwed_ += owed;
        modIndex_ -= owed;
    }
    else
    {
        phase_ = again[count];
        triangle[count] += line.at(phase_);
        saw[count] += 0.25 + 0.5 * phase_;
        pulse[count] += pulseValue;
        writeIndex_ = (now + 1) & mask;
        ++modIndex_;
        eventCount_ = found <= count ? 1 + count - found : 0;
    }
    sawValue_ = 0.25 + 0.5 * phase_;
    triangleValue_ = line.at(phase_);
    return due ? kCorrectionDue : kReplayed;
}

__attribute__((always_inline)) inline int32_t COscillator::replayShifted(int32_t count, int32_t ev)
{
    // A correction takes back D + 2 samples but where a rewind wrapped or a budget ran out: that
    // count of each rate class runs in loops of a length fixed at build time.
    switch (count)
    {
    case 13:
        return replayShiftedFor<13>(count, ev);
    case 14:
        return replayShiftedFor<14>(count, ev);
    case 26:
        return replayShiftedFor<26>(count, ev);
    default:
        return replayShiftedFor<0>(count, ev);
    }
}

// Built as applyEvent is, with the correction, the shift and the rendering again in one frame.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
int32_t COscillator::correctAndReplay(int32_t a, int32_t ev, bool cycleStart)
{
    const int32_t count = addCorrection(a, false);
    // (Most crossings have no cycle update pending.)
    if (periodPending_ || (shapePending_ && cycleStart)) takePendingCycle(cycleStart);
    return replayShifted(count, ev);
}
