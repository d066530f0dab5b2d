// COscillator, its ring-buffer side: applying the corrections a crossing leaves in the look-ahead
// ring, taking rendered samples back when a crossing moves them, and mixing the waveforms of a
// finished block into the outputs. The stepping of the phases is in COscillator.cpp.
#include "dsp/voice/COscillator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/common/FastMath.h"
#include "dsp/voice/OscillatorChecks.h"

namespace
{
// ring[i] += scale * table[i] (+ offset) over n slots; a ring never overlaps a table, and saying
// so lets the loops run in vectors without overlap checks.
void addScaled(float* __restrict ring, const float* __restrict table, double scale, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) ring[i] += scale * table[i];
}

// The saw's and the pulse's steps are halves of the table's entries, exact in floats: they are
// added in floats, with no conversion.
void addScaled(float* __restrict ring, const float* __restrict table, float scale, float offset,
               int32_t n)
{
    for (int32_t i = 0; i < n; ++i) ring[i] += scale * table[i] + offset;
}

// The cycle end's steps: the saw's and the pulse's (plus offset), and the triangle's trough.
void addCycleEnd(float* __restrict saw, float* __restrict pulse, float* __restrict triangle,
                 const float* __restrict step, const float* __restrict soft,
                 const float* __restrict ramp, double trough, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        saw[i] += 0.5f * step[i];
        pulse[i] += 0.5f * soft[i];
        triangle[i] += trough * ramp[i];
    }
}

void addCycleEnd(float* __restrict saw, float* __restrict pulse, const float* __restrict step,
                 const float* __restrict soft, float offset, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        saw[i] += 0.5f * step[i] + offset;
        pulse[i] += 0.5f * soft[i] + offset;
    }
}

// sin(2 pi p x inverseSize) for a phase p in table units, computed rather than read: the table's
// reads, one cache line per sample at most pitches, cost more than a polynomial that runs in
// vectors. The phase is brought into -1/2 .. 1/2 of a cycle (adding and taking away 1.5 x 2^23
// rounds to the nearest integer), folded into -1/4 .. 1/4 (sin(pi t) = sin(pi (1 - t))), all
// exactly in floats (the size is a power of two), where an odd polynomial of degree 9 stays
// within 3.4e-9 of the sine; worked out in floats, within 2.1e-7 (-134 dB), as close as the
// ring's float phase itself.
inline float sineOfPhase(float p, float inverseSize)
{
    constexpr float kRound = 12582912.0f;
    const float cycles = p * inverseSize;
    const float t = 2.0f * (cycles - ((cycles + kRound) - kRound)); // sin(pi t), -1 .. 1
    const float a = std::fabs(t);
    const float x = std::copysign(std::min(a, 1.0f - a), t);
    const float u = x * x;
    return x *
           (3.1415925800447417f +
            u * (-5.167706878927201f +
                 u * (2.550031377291908f + u * (-0.5980451741823831f + u * 0.0772201290594693f))));
}

// Zeroes 4 n floats from p in fours, unrolled at compile time (the compiler merges them into
// the build's widest stores).
using ZeroFour = float __attribute__((vector_size(16), aligned(4)));
template <int32_t n>
[[gnu::always_inline]] inline void zeroFours(float* p)
{
    if constexpr (n > 0)
    {
        *reinterpret_cast<ZeroFour*>(p) = ZeroFour{};
        zeroFours<n - 1>(p + 4);
    }
}
static_assert(COscillator::kBlockLength % 4 == 0);

// 0, 1, 2, ... as doubles: a slot's distance read from here instead of converted keeps the
// take-back's loop free of conversions, which lets it run in pairs without a long tail. A rewind
// runs in pieces of at most kTakeBackRun slots (one piece at the delays of every rate class).
constexpr int32_t kTakeBackRun = 64;
constexpr auto kSlotIndex = []
{
    std::array<double, kTakeBackRun + 1> v{};
    for (int32_t k = 0; k <= kTakeBackRun; ++k) v[k] = k;
    return v;
}();

// The same distances as integers, for the masks of the slots' floats.
constexpr auto kSlotNumber = []
{
    std::array<int32_t, kTakeBackRun + 1> v{};
    for (int32_t k = 0; k <= kTakeBackRun; ++k) v[k] = k;
    return v;
}();

// Takes the naive values back from n slots whose phases fall from `top` by `increment` a slot:
// the saw's, the pulse's and the triangle's on the line offset + slope * phase.
void takeBackNaive(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
                   double offset, double slope, double pulseValue, double top, double increment,
                   int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double p = top - kSlotIndex[k] * increment;
        triangle[k] -= offset + slope * p;
        saw[k] -= 0.25 + 0.5 * p;
        pulse[k] -= pulseValue;
    }
}
// Takes the naive values back from n slots as takeBackNaive does, where the slots' own values
// are not in the rings yet: the values rendered at `phases` on the line oldOffset + oldSlope *
// phase with the pulse at oldPulse go in and the taken-back ones out in one step.
void takeBackDeferred(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
                      double offset, double slope, double pulseValue, double oldOffset,
                      double oldSlope, double oldPulse, const double* __restrict phases, double top,
                      double increment, int32_t n)
{
    const double pulseChange = oldPulse - pulseValue;
    for (int32_t k = 0; k < n; ++k)
    {
        const double p = top - kSlotIndex[k] * increment;
        const double r = phases[k];
        triangle[k] += (oldOffset + oldSlope * r) - (offset + slope * p);
        saw[k] += 0.5 * (r - p);
        pulse[k] += pulseChange;
    }
}

// Adds to n slots what rendering them again at `phases` adds beyond their take-back at phases
// falling from `top` by `increment` a slot: the triangle's slope and the saw's half times the
// shift (the pulse's value is the same both times).
void addShift(float* __restrict triangle, float* __restrict saw, const double* __restrict phases,
              double top, double increment, double slope, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double moved = phases[k] - (top - kSlotIndex[k] * increment);
        triangle[k] += slope * moved;
        saw[k] += 0.5 * moved;
    }
}

// addNaive and then addShift over n slots in one pass, for slots whose naive values a wait left
// out of the rings: rendered at `rendered` on the line oldOffset + oldSlope * phase with the pulse
// at oldPulse. `index` holds the slots' distances from the take-back's top.
void addDeferredAndShift(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
                         const double* __restrict rendered, double oldOffset, double oldSlope,
                         double oldPulse, const double* __restrict phases,
                         const double* __restrict index, double top, double increment, double slope,
                         int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double r = rendered[k];
        const double moved = phases[k] - (top - index[k] * increment);
        triangle[k] = (triangle[k] + (oldOffset + oldSlope * r)) + slope * moved;
        saw[k] = (saw[k] + (0.25 + 0.5 * r)) + 0.5 * moved;
        pulse[k] += oldPulse;
    }
}

// Four slots at a time: doubles for the arithmetic, floats for the rings, and the masks of a
// comparison of each (lanes of all bits set where it holds). The rings and rows are read and
// written through the unaligned forms, which may alias their elements.
using Doubles4 = double __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));
using Mask4 = int64_t __attribute__((vector_size(32)));
using Int4 = int32_t __attribute__((vector_size(16)));
using DoublesAt = double __attribute__((vector_size(32), aligned(8), may_alias));
using FloatsAt = float __attribute__((vector_size(16), aligned(4), may_alias));
using IntsAt = int32_t __attribute__((vector_size(16), aligned(4), may_alias));
inline const IntsAt& intsAt(const int32_t* p)
{
    return *reinterpret_cast<const IntsAt*>(p);
}
inline const DoublesAt& doublesAt(const double* p)
{
    return *reinterpret_cast<const DoublesAt*>(p);
}
inline const FloatsAt& floatsAt(const float* p)
{
    return *reinterpret_cast<const FloatsAt*>(p);
}
inline FloatsAt& floatsAt(float* p)
{
    return *reinterpret_cast<FloatsAt*>(p);
}

// What a correction's samples rendered again add to n slots, n fixed at build time: each slot
// before `end` takes the shift from its take-back at `top` - k `increment` to its phase rendered
// again (addShift), and where it was rendered without being written (from `held` on) its values
// too (addDeferredAndShift: its phase at rendered[k], on the line oldOffset + oldSlope * phase
// with the pulse at oldPulse). Due: a correction falls due before the sample now, so that no
// values are deferred (they went in on their own) and the slots from `end` on are only taken back
// (takeBackNaive, at `back` - (k - end) `increment` on the line nowOffset + nowSlope * phase with
// the pulse at nowPulse); else `end` is n. The same operations slot by slot, worked out four slots
// at a time (with the one that applies chosen) and the rest one by one.
template <int32_t n, bool Due>
__attribute__((always_inline)) inline void
addShiftHeld(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
             const double* __restrict rendered, double oldOffset, double oldSlope, double oldPulse,
             const double* __restrict phases, double top, double increment, double slope,
             int32_t held, int32_t end, double back, double nowOffset, double nowSlope,
             double nowPulse)
{
    const double from = held;
    // The pulse's values are sums of halves, exact in floats: added in floats they give the same
    // sums.
    const float pulseStep = static_cast<float>(oldPulse);
    OSC_CHECK(static_cast<double>(pulseStep) == oldPulse);
    OSC_CHECK(!Due || held == n);
    int32_t k = 0;
    // Where a correction falls due, the whole fours run over slots that take the shift alone,
    // and leave the last slot to the single ones: it falls due D samples after the crossing found
    // again, itself at least one sample into the D + 2, so that only that slot may be taken back.
    const int32_t fours = Due ? std::min(end, n - 1) : n;
    for (; k + 4 <= fours; k += 4)
    {
        const Doubles4 index = doublesAt(kSlotIndex.data() + k);
        const Doubles4 moved = doublesAt(phases + k) - (top - index * increment);
        const Doubles4 t = __builtin_convertvector(floatsAt(triangle + k), Doubles4);
        const Doubles4 s = __builtin_convertvector(floatsAt(saw + k), Doubles4);
        const Floats4 u = floatsAt(pulse + k);
        if constexpr (!Due)
        {
            const Doubles4 r = doublesAt(rendered + k);
            const Mask4 before = index < from;
            const Int4 number = intsAt(kSlotNumber.data() + k);
            const Doubles4 tIn = before ? t : t + (oldOffset + oldSlope * r);
            const Doubles4 sIn = before ? s : s + (0.25 + 0.5 * r);
            floatsAt(triangle + k) = __builtin_convertvector(tIn + slope * moved, Floats4);
            floatsAt(saw + k) = __builtin_convertvector(sIn + 0.5 * moved, Floats4);
            floatsAt(pulse + k) = number < held ? u : u + pulseStep;
        }
        else
        {
            floatsAt(triangle + k) = __builtin_convertvector(t + slope * moved, Floats4);
            floatsAt(saw + k) = __builtin_convertvector(s + 0.5 * moved, Floats4);
        }
    }
    for (; k < n; ++k)
    {
        const double moved = phases[k] - (top - kSlotIndex[k] * increment);
        if constexpr (!Due)
        {
            if (k < held)
            {
                triangle[k] += slope * moved;
                saw[k] += 0.5 * moved;
            }
            else
            {
                const double r = rendered[k];
                triangle[k] = (triangle[k] + (oldOffset + oldSlope * r)) + slope * moved;
                saw[k] = (saw[k] + (0.25 + 0.5 * r)) + 0.5 * moved;
                pulse[k] += oldPulse;
            }
        }
        else
        {
            if (k < end)
            {
                triangle[k] += slope * moved;
                saw[k] += 0.5 * moved;
            }
            else
            {
                const double p = back - kSlotIndex[k - end] * increment;
                triangle[k] -= nowOffset + nowSlope * p;
                saw[k] -= 0.25 + 0.5 * p;
                pulse[k] -= nowPulse;
            }
        }
    }
}

// For a correction made at its crossing, indexed by the slot's distance k from the crossing plus
// kFromCrossing: k itself, and 1 from the crossing on (0 before it). A correction reaches 20 slots
// back at most and 45 forward.
constexpr int32_t kFromCrossing = 64;
constexpr auto kCrossingDistance = []
{
    std::array<double, 2 * kFromCrossing> v{};
    for (int32_t k = 0; k < 2 * kFromCrossing; ++k) v[k] = k - kFromCrossing;
    return v;
}();
constexpr auto kAfterCrossing = []
{
    std::array<double, 2 * kFromCrossing> v{};
    for (int32_t k = kFromCrossing; k < 2 * kFromCrossing; ++k) v[k] = 1.0;
    return v;
}();

// 0 before the crossing and 0.5 from it on, indexed as kAfterCrossing: half the step the slots
// after the crossing already hold.
constexpr auto kHalfAfterCrossing = []
{
    std::array<float, 2 * kFromCrossing> v{};
    for (int32_t k = kFromCrossing; k < 2 * kFromCrossing; ++k) v[k] = 0.5f;
    return v;
}();

// The cycle end's steps corrected at the crossing over n slots: half the table's values, less
// half the step itself from the crossing on (`half` holds 0.5 there), where the slots hold the
// values after it. Half an entry is exact in floats, and so is its difference with 0.5 wherever
// the step has risen past half its height (all but the slot next to the crossing), so that the
// rings mostly take a correction with one rounding, their own.
__attribute__((always_inline)) inline void
addCycleEndAtOnce(float* __restrict saw, float* __restrict pulse, const float* __restrict step,
                  const float* __restrict soft, const float* __restrict half, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        saw[k] += 0.5f * step[k] - half[k];
        pulse[k] += 0.5f * soft[k] - half[k];
    }
}

// The pulse's edge corrected at the crossing, likewise.
__attribute__((always_inline)) inline void addEdgeAtOnce(float* __restrict pulse,
                                                         const float* __restrict soft,
                                                         const float* __restrict half, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) pulse[k] += half[k] - 0.5f * soft[k];
}

// Adds to the first W slots of a ring what a whole-row correction left in the W slots after its
// end (zeros past what it reached), and clears those.
template <int32_t W>
__attribute__((always_inline)) inline void foldTail(float* __restrict head, float* __restrict tail)
{
    for (int32_t k = 0; k < W; ++k)
    {
        head[k] += tail[k];
        tail[k] = 0.0;
    }
}

// The cycle end's steps (saw and pulse) or the edge's (pulse) over the whole row of W entries
// from ring slot `slot` on, in rings of `size` slots followed by their tails, with `half` holding
// 0.5 from the crossing on. The rows read 0 at a table's start and 1 past its end, where a slot so
// takes exactly nothing; a length known when compiled runs in whole vectors. A tail slot holds 0
// until it takes its one correction, so folded back it adds the same as the correction made in
// place.
template <int32_t W>
__attribute__((always_inline)) inline void
addStepsRow(float* saw, float* pulse, int32_t slot, int32_t size, const float* step,
            const float* soft, const float* half, bool cycleEnd)
{
    if (cycleEnd)
        addCycleEndAtOnce(saw + slot, pulse + slot, step, soft, half, W);
    else
        addEdgeAtOnce(pulse + slot, soft, half, W);
    if (slot + W > size) [[unlikely]]
    {
        foldTail<W>(pulse, pulse + size);
        if (cycleEnd) foldTail<W>(saw, saw + size);
    }
}

// A triangle's corner corrected at the crossing: the ramp's values, and from the crossing on the
// difference between the lines before and after the corner at the phases `top` - distance x
// `increment`.
__attribute__((always_inline)) inline void
addCornerAtOnce(float* __restrict triangle, const float* __restrict ramp, double scale,
                const double* __restrict after, const double* __restrict distance, double base,
                double tilt, double top, double increment, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
        triangle[k] += scale * ramp[k] + after[k] * (base + tilt * (top - distance[k] * increment));
}

// Adds the naive values of n slots rendered at the given phases on the line offset + slope *
// phase (triangle), the saw's line and a constant pulse.
void addNaive(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
              double offset, double slope, double pulseValue, const double* __restrict phases,
              int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double p = phases[k];
        triangle[k] += offset + slope * p;
        saw[k] += 0.25 + 0.5 * p;
        pulse[k] += pulseValue;
    }
}
} // namespace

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

__attribute__((always_inline)) inline double COscillator::nextWander(int32_t count, Cursor c) const
{
    return drawWander(c, wanderJitter(c.passed), replayScale(count));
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
        replayDrift_ = nextWander(b + 1);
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
__attribute__((target_clones("arch=x86-64-v3", "default"))) int32_t
COscillator::applyEvent(int32_t a, bool rewinds)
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

__attribute__((target_clones("arch=x86-64-v3", "default"))) void COscillator::correctNow(int32_t a)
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
    // A correction that waits renders its D + 2 samples again with one draw for all: the phase
    // wanders by that draw on top of the first rendering's, at every breakpoint (with those
    // passed since). Made at once, the correction moves the phase by the same wander from the
    // sample now on, so that the pitch wanders alike both ways.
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
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) int32_t
COscillator::renderAtOnce(int32_t limit, int32_t& budget)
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

void COscillator::flushDeferred()
{
    const int32_t n = deferredCount_;
    deferredCount_ = 0;
    const int32_t mask = ringMask_;
    for (int32_t j = 0, slot = deferredFirst_ & mask; j < n;)
    {
        const int32_t run = std::min(n - j, mask + 1 - slot);
        addNaive(rings_[kTriangle] + slot, rings_[kSaw] + slot, rings_[kPulse] + slot,
                 deferredLine_.offset, deferredLine_.slope, deferredPulse_, deferredPhase_ + j,
                 run);
        j += run;
        slot = (slot + run) & mask;
    }
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) void COscillator::rewind(int32_t count)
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
    // step each with the correction's jitter step, as renderStep steps it), and the first of them
    // found crossing again.
    const double top = phase_ + count * increment;
    double again[kTakeBackRun + 1];
    again[0] = top;
    int32_t found = count + 1;
    double x = top;
    const double drift = replayDrift_;
    const double fall = drift - increment;
    for (int32_t k = 1; k <= count; ++k)
    {
        x += fall;
        again[k] = x;
    }
    // A phase that falls at every step has crossed nowhere if the last has not; the search runs
    // only where one has (or where the phases might not fall).
    if (!(fall <= 0.0) || threshold >= again[count])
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
__attribute__((target_clones("arch=x86-64-v3", "default"))) int32_t
COscillator::correctAndReplay(int32_t a, int32_t ev, bool cycleStart)
{
    const int32_t count = addCorrection(a, false);
    // (Most crossings have no cycle update pending.)
    if (periodPending_ || (shapePending_ && cycleStart)) takePendingCycle(cycleStart);
    return replayShifted(count, ev);
}

// Inlined into each build of mixWaveforms, so that its stores take that build's widths.
__attribute__((always_inline)) inline void COscillator::clearRingBlock(float* ring)
{
    const int32_t start = (readIndex_ - lookahead_) & ringMask_;
    const int32_t first = std::min(kBlockLength, ringSize_ - start);
    if (first == kBlockLength) [[likely]]
    {
        // Stores written out rather than a call to memset, whose entry costs as much as the
        // stores themselves at this size.
        zeroFours<kBlockLength / 4>(ring + start);
        return;
    }
    std::fill(ring + start, ring + start + first, 0.0f);
    std::fill(ring, ring + (kBlockLength - first), 0.0f);
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) void COscillator::mixWaveforms()
{
    const bool mixHeld = mixOut_.held();
    float* const mix = mixOut_.buffer();
    bool mixWritten = false;
    bool anyRan = false;
    float sample[kBlockLength];
    // A block wraps around the ring at most once: two runs without the index mask.
    const int32_t first = std::min(kBlockLength, ringSize_ - readIndex_);

    static constexpr int32_t kOrder[kWaveCount] = {kTriangle, kPulse, kSpare, kSaw, kSine};
    // One sample's step of an output level's 50 ms glide, landing on the target once near it.
    auto nextLevel = [k = perSample50ms_](float level, float target)
    { return std::fabs(level - target) > 0.01f ? level - (level - target) * k : target; };
    // Unrolled, so that each wave's tests of its kind fold away.
#pragma GCC unroll 5
    for (int32_t w : kOrder)
    {
        float* const ring = rings_[w];
        if (!rendering_[w])
        {
            // Nothing ever writes the spare's ring.
            if (w == kTriangle || w == kPulse || w == kSaw)
            {
                clearRingBlock(ring);
            }
            else if (w == kSine && sineRingDirty_)
            {
                std::fill(ring, ring + ringSize_, 0.0f);
                sineRingDirty_ = 0;
            }
            continue;
        }
        anyRan = true;
        if (w == kSine)
        {
            if (!sineHeard_ && sineOut_.held())
            {
                // Nothing hears this block (the mix takes no sine while the output is held): the
                // lookups are skipped, the level glides on and the output holds zeros.
                float level = levelNow_[kSine];
                const float target = levelTarget_[kSine];
                if (std::fabs(level - target) <= 0.01f)
                    level = target;
                else
                    for (int32_t k = 0; k < kBlockLength; ++k) level = nextLevel(level, target);
                levelNow_[kSine] = level;
                if (!sineSilent_) std::fill_n(sineOut_.buffer(), kBlockLength, 0.0f);
                sineSilent_ = 1;
                continue;
            }
            sineSilent_ = 0;
        }
        const float* const head = ring + readIndex_;
        // The block's samples from the ring; most blocks do not wrap, and run a length known
        // when compiled, in whole vectors.
        auto take = [&](auto&& value)
        {
            if (first == kBlockLength) [[likely]]
            {
                for (int32_t k = 0; k < kBlockLength; ++k) sample[k] = value(head[k]);
                return;
            }
            for (int32_t k = 0; k < first; ++k) sample[k] = value(head[k]);
            for (int32_t k = first; k < kBlockLength; ++k) sample[k] = value(ring[k - first]);
        };
        if (w == kSine)
        {
            // The sine's ring holds phases in table units (0, the cleared slot, gives 0).
            const float inverseSize = 1.0f / static_cast<float>(sineSize_);
            take([inverseSize](float p) { return sineOfPhase(p, inverseSize); });
        }
        else
        {
            // (One rounding in floats, as in doubles: 2 v is exact.)
            take([](float v) { return 2.0f * v - 0.5f; });
        }

        ModOutputPort* own = w == kSine       ? &sineOut_
                             : w == kPulse    ? &pulseOut_
                             : w == kSaw      ? &sawOut_
                             : w == kTriangle ? &triangleOut_
                                              : &spareOut_;
        if (mixHeld && !(w == kSine && own->held()))
        {
            float now = switchNow_[w];
            const float target = switchTarget_[w];
            if (std::fabs(now - target) <= 0.01f)
            {
                // Settled: the switch passes the waveform or nothing for the whole block.
                now = target;
                const float pass = now != 0.0f ? 1.0f : 0.0f;
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    const float v = pass != 0.0f ? sample[k] : 0.0f;
                    mix[k] = mixWritten ? mix[k] + v : v;
                }
                switchNow_[w] = now;
                mixWritten = true;
            }
            else
            {
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    float v = 0.0f;
                    if (std::fabs(now - target) > 0.01f)
                    {
                        now = now - (now - target) * perSample50ms_;
                        v = sample[k] * now;
                    }
                    else
                    {
                        now = target;
                        if (now != 0.0f) v = sample[k];
                    }
                    mix[k] = mixWritten ? mix[k] + v : v;
                }
                switchNow_[w] = now;
                mixWritten = true;
            }
        }

        if (own->held())
        {
            float* const out = own->buffer();
            float level = levelNow_[w];
            const float target = levelTarget_[w];
            const int32_t levels = w == kSine       ? kInputSineLevel
                                   : w == kSaw      ? kInputSawLevel
                                   : w == kPulse    ? kInputPulseLevel
                                   : w == kTriangle ? kInputTriangleLevel
                                                    : -1;
            const float* factor = levels >= 0 && listInUse(levels) ? levelMod_[w] : nullptr;
            if (std::fabs(level - target) <= 0.01f)
            {
                // Settled: one level for the whole block.
                level = target;
                if (factor)
                    for (int32_t k = 0; k < kBlockLength; ++k)
                        out[k] = sample[k] * level * factor[k];
                else
                    for (int32_t k = 0; k < kBlockLength; ++k) out[k] = sample[k] * level;
            }
            else
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    level = nextLevel(level, target);
                    out[k] = sample[k] * level * (factor ? factor[k] : 1.0f);
                }
            levelNow_[w] = level;
        }
        if (w != kSine) clearRingBlock(ring);
    }

    if (anyRan) mixHoldBlocks_ = 3;
    if (mixWritten)
    {
        mixDirty_ = 1;
    }
    else if (mixHoldBlocks_ > 0 || mixDirty_)
    {
        // Nothing wrote the mix this block: it must not keep repeating its last block. Only this
        // oscillator writes it, so a mix cleared before still holds its zeros.
        if (mixDirty_) mixOut_.clear();
        mixDirty_ = 0;
        if (!anyRan && mixHoldBlocks_ > 0) --mixHoldBlocks_;
    }

    if (eventOut_.held())
    {
        eventOut_.output().scale = static_cast<float>(periodInUse_);
        int32_t* const events = eventOut_.eventBuffer();
        std::copy_n(eventRing_ + readIndex_, first, events);
        std::copy_n(eventRing_, kBlockLength - first, events + first);
        eventRingDirty_ = 1;
    }
    else if (eventRingDirty_)
    {
        std::fill(eventRing_, eventRing_ + ringSize_, 0);
        eventRingDirty_ = 0;
    }
}
