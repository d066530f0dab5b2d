// OscillatorRingRuns: the runs of slots the oscillator's corrections work on in its look-ahead
// rings: a table row added at a scale, the naive values taken back or shifted where a crossing
// moves the samples, and the rows a correction made at its crossing adds at once. Written for
// vectors over fixed or short lengths and inlined into the corrections' loops; included by
// COscillatorEvents.cpp alone (its helpers have internal linkage).
#pragma once

#include <array>
#include <cstdint>

#include "dsp/voice/COscillator.h"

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
} // namespace
