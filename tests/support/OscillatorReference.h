// OscillatorReference: the oscillator's band-limited rendering computed the long way, for the
// tests that hold the module against it: one phase stepped sample by sample, every breakpoint
// waited for, corrected from the stored step tables into rings of doubles and followed by the
// take-back and rendering again of the samples since, with no shortcut. It renders a note at one
// pitch and width without jitter, from the start phase the module drew, and gives the saw, pulse
// and triangle outputs (2 r - 0.5 of each ring's slot, once no correction can reach it any more).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/voice/OscillatorStepTables.h"

namespace oscillator_reference
{
// One phase falls by increment_ each sample through the breakpoint thresholds; each crossing waits
// eventDelay samples, then adds its step-table rows around it and takes back the slots rendered
// since, which the sample loop then writes again.
class OscillatorNote
{
public:
    // `periodUnits` is the period in table phases the module works the pitch out to; the first
    // cycle runs at the width 0.1 a note starts with and the width is taken at the first cycle
    // start.
    OscillatorNote(int32_t rateClass, int64_t periodUnits, float width, double startPhase,
                   int32_t samples)
        : c_(oscillatorStepClass(rateClass)), width_(width)
    {
        // The margin in front leaves room for past rows and take-backs before the first output
        // slot, and the spare slots at the end give room for rows written beyond the last rendered
        // slot.
        const int32_t size = kMargin + samples + 4 * c_.eventDelay + 256;
        for (auto& r : rings_) r.assign(static_cast<size_t>(size), 0.0);
        writeIndex_ = kMargin;
        periodUnits_ = periodUnits;
        phase_ = startPhase;
        // The first design runs at the start width 0.1 and also picks the starting segment and
        // pulse level from startPhase.
        updateCycle(true);
        while (writeIndex_ < kMargin + samples + 2 * c_.eventDelay + 64) renderSample();
    }

    // Output sample k of a waveform (0 saw, 1 pulse, 2 triangle).
    double output(int32_t wave, int32_t k) const
    {
        return 2.0 * rings_[static_cast<size_t>(wave)][static_cast<size_t>(kMargin + k)] - 0.5;
    }

private:
    struct Line
    {
        double offset = 0.0, slope = 0.0;
        // Lines are in phase, which falls over a cycle from 0.5 to -0.5.
        double at(double p) const { return offset + slope * p; }
    };
    static constexpr int32_t kMargin = 64;
    enum
    {
        kSaw,
        kPulse,
        kTriangle
    };

    // Segments 1 and 3 end at the clamped corners 0.2 and 0.8 and still rise, segment 4 falls,
    // segment 2 takes the side symmetry falls on, and segment 0 rises unless the width is 0.8 or
    // more.
    Line lineOf(int32_t segment) const
    {
        switch (segment)
        {
        case 0:
            return pulseWidth_ < 0.8f ? rising_ : falling_;
        case 1:
        case 3:
            return rising_;
        case 2:
            return symmetryLine_;
        default:
            return falling_;
        }
    }

    void updateCycle(bool first)
    {
        const int32_t P = c_.phases, L = c_.length, Z = c_.zeroIndex;
        const double units = static_cast<double>(periodUnits_);
        // One sample is P units, so with P 64 and 6400 units the phase falls by 0.01 a sample, a
        // 100-sample period.
        increment_ = P / units;
        if (first)
        {
            previousWidth_ = pulseWidth_;
            previousSymmetry_ = symmetry_;
        }
        const float w = pulseWidth_, y = symmetry_;
        breakpoints_[0] = static_cast<int64_t>(w * units + 0.5);
        breakpoints_[1] = static_cast<int64_t>(0.2 * units + 0.5);
        breakpoints_[2] = static_cast<int64_t>(y * units + 0.5);
        breakpoints_[3] = static_cast<int64_t>(0.8 * units + 0.5);
        // Each row sets next_, the segment after each one, in the order the falling phase meets
        // the breakpoints: width below 0.2, symmetry above width, width below 0.8, or width from
        // 0.8.
        int32_t row;
        if (w < 0.2f)
        {
            row = 0;
            next_[0] = 1, next_[1] = 2, next_[2] = 4, next_[4] = 0;
        }
        else if (y > w)
        {
            row = 1;
            next_[0] = 2, next_[2] = 4, next_[4] = 0;
        }
        else if (w < 0.8f)
        {
            row = 2;
            next_[0] = 4, next_[4] = 2, next_[2] = 0;
        }
        else
        {
            row = 3;
            next_[0] = 4, next_[4] = 2, next_[2] = 3, next_[3] = 0;
        }
        const float pw = previousWidth_, py = previousSymmetry_;
        // When the previous width and symmetry stood in the other order from the one this row
        // assumes, segments 0 and 2 trade places so the current segment and its predecessor fit
        // the new chain.
        const bool swapped = row <= 1 ? pw >= py : row == 2 ? py > pw : py >= pw;
        if (swapped)
        {
            if (segment_ == 0)
            {
                segment_ = 2;
                previousSegment_ = row <= 1 ? 0 : 4;
            }
            else if (segment_ == 2)
            {
                segment_ = 0;
                previousSegment_ = row <= 1 ? 4 : 2;
            }
        }
        previousWidth_ = w;
        previousSymmetry_ = y;
        // Width 0.5 over 6400 units gives breakpoint 3200 and threshold 0.0; threshold 4, -0.5, is
        // the cycle's end, where the phase wraps.
        for (int32_t i = 0; i < 4; ++i) thresholds_[i] = 0.5 - breakpoints_[i] / units;
        thresholds_[4] = -0.5;
        // The triangle rises from 0 at phase 0.5 to 0.5 at phase 0.5 - cl, then falls back to 0 at
        // -0.5, so its corner is the width held within 0.2 to 0.8.
        const double cl = std::clamp(static_cast<double>(w), 0.2, 0.8);
        rising_ = {0.25 / cl, -0.5 / cl};
        falling_ = {0.25 / (1.0 - cl), 0.5 / (1.0 - cl)};
        symmetryLine_ = y > cl ? falling_ : rising_;
        // n is the rising part in units; each scale spreads the triangle's swing of 0.5 over its
        // part, times the table span L - Z, and a corner's ramp row takes their difference.
        const auto n = static_cast<int64_t>(units * cl + 0.5);
        risingScale_ = (L - Z) * 0.5 / static_cast<double>(n);
        fallingScale_ = (Z - L) * 0.5 / static_cast<double>(periodUnits_ - n);
        // The start segment is the first one, in the order the phase meets them, whose threshold
        // the start phase is still above; the pulse is 0.5 before the width's breakpoint and 0
        // after it.
        if (first)
        {
            const double k = phase_;
            if (y > w)
            {
                if (k > thresholds_[0])
                    segment_ = 0, previousSegment_ = 4, pulseValue_ = 0.5;
                else if (k > thresholds_[2])
                    segment_ = 2, previousSegment_ = 0, pulseValue_ = 0.0;
                else
                    segment_ = 4, previousSegment_ = 2, pulseValue_ = 0.0;
            }
            else
            {
                if (k > thresholds_[2])
                    segment_ = 2, previousSegment_ = 4, pulseValue_ = 0.5;
                else if (k > thresholds_[0])
                    segment_ = 0, previousSegment_ = 2, pulseValue_ = 0.5;
                else
                    segment_ = 4, previousSegment_ = 0, pulseValue_ = 0.0;
            }
        }
        // Segment i ends where the phase reaches thresholds_[i].
        nextThreshold_ = thresholds_[segment_];
    }

    // Adds scale x table[t(k)] + offset to a ring over the slots k of the crossing's past
    // (forward = false) or its forward part.
    void addRow(int32_t wave, const float* table, double scale, double offset, int32_t a,
                bool forward)
    {
        const int32_t P = c_.phases, Z = c_.zeroIndex, L = c_.length, D = c_.eventDelay;
        // The crossing sits eventDelay slots behind the write slot; the table index steps by P per
        // slot, so the past part runs back until index 0 and the forward part on until L.
        const int32_t wc = writeIndex_ - D;
        std::vector<double>& ring = rings_[static_cast<size_t>(wave)];
        if (!forward)
            for (int32_t k = D - 1; Z + a + k * P > 0; --k)
                ring[static_cast<size_t>(wc + k)] += scale * table[Z + a + k * P] + offset;
        else
            for (int32_t k = D; Z + a + k * P < L; ++k)
                ring[static_cast<size_t>(wc + k)] += scale * table[Z + a + k * P] + offset;
    }

    void advance()
    {
        previousSegment_ = segment_;
        segment_ = next_[segment_];
    }

    // With eventDelay 4 the event is applied on the fifth sample counted from the crossing, and
    // six slots are taken back.
    int32_t applyEvent(int32_t a)
    {
        const int32_t b = eventCount_;
        eventCount_ = 0;
        const float w = pulseWidth_;
        switch (segment_)
        {
        // The cycle's end: saw and pulse step up by half through past and forward rows, the
        // triangle's bottom corner gets its ramp row, and the phase wraps up by 1.0.
        case 4:
            addRow(kSaw, c_.step, 0.5, 0.0, a, false);
            addRow(kSaw, c_.step, 0.5, -0.5, a, true);
            addRow(kPulse, c_.softStep, 0.5, 0.0, a, false);
            addRow(kPulse, c_.softStep, 0.5, -0.5, a, true);
            addRow(kTriangle, c_.ramp, risingScale_ - fallingScale_, 0.0, a, false);
            previousSegment_ = 4;
            segment_ = next_[4];
            pulseValue_ += 0.5;
            phase_ += 1.0;
            break;
        case 0:
            // With width equal to symmetry both breakpoints fall on one phase, and one event can
            // move past two segments.
            if (w == symmetry_ && previousSegment_ != 2) advance();
            advance();
            // Outside 0.2 to 0.8 the width is no triangle corner; segments 1 and 3 carry the
            // corners there.
            if (w >= 0.2f && w < 0.8f)
                addRow(kTriangle, c_.ramp, fallingScale_ - risingScale_, 0.0, a, false);
            addRow(kPulse, c_.softStep, -0.5, 0.0, a, false);
            addRow(kPulse, c_.softStep, -0.5, 0.5, a, true);
            pulseValue_ -= 0.5;
            break;
        case 2:
        {
            const int32_t before = previousSegment_;
            advance();
            if (w == symmetry_ && before != 4) advance();
            break;
        }
        // Only segments 1 and 3 reach here, at the clamped corners.
        default:
            advance();
            addRow(kTriangle, c_.ramp, fallingScale_ - risingScale_, 0.0, a, false);
            break;
        }
        nextThreshold_ = thresholds_[segment_];
        // rewind walks the phase back over those slots, subtracting what the new state gives
        // there, and the loop then renders them again.
        rewind(b + 1);
        return b + 1;
    }

    void rewind(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            phase_ += increment_;
            saw_ = 0.25 + 0.5 * phase_;
            triangle_ = lineOf(segment_).at(phase_);
            --writeIndex_;
            const auto w = static_cast<size_t>(writeIndex_);
            rings_[kTriangle][w] -= triangle_;
            rings_[kSaw][w] -= saw_;
            rings_[kPulse][w] -= pulseValue_;
        }
        // A zero state lets the next crossing take its offset afresh.
        eventState_ = 0;
    }

    // One pass of the sample loop: a sample stepped, its breakpoint handled, its slot written.
    void renderSample()
    {
        const int32_t P = c_.phases, D = c_.eventDelay;
        phase_ -= increment_;
        saw_ = 0.25 + 0.5 * phase_;
        triangle_ = lineOf(segment_).at(phase_);
        if (nextThreshold_ >= phase_)
        {
            // The offset is taken on the first sample past the threshold: threshold 0.0 reached at
            // phase -0.005 over 6400 units gives 32 units, half a sample at P 64.
            if (eventState_ == 0)
                eventOffset_ = static_cast<int32_t>(std::clamp(
                    std::trunc(periodUnits_ * (nextThreshold_ - phase_) + 0.5), -3.0 * P, 3.0 * P));
            ++eventCount_;
            eventState_ = 1;
            if (eventCount_ > D)
            {
                // Read before the event: a new width takes effect only at a cycle start, the end
                // of segment 4, or of segment 0 when the width is 0.
                const bool cycleStart = pulseWidth_ > 0.0f ? segment_ == 4 : segment_ == 0;
                applyEvent(eventOffset_);
                if (cycleStart && pulseWidth_ != width_)
                {
                    pulseWidth_ = width_;
                    updateCycle(false);
                }
            }
        }
        const auto w = static_cast<size_t>(writeIndex_);
        rings_[kSaw][w] += saw_;
        rings_[kPulse][w] += pulseValue_;
        rings_[kTriangle][w] += triangle_;
        ++writeIndex_;
    }

    const OscillatorStepClass& c_;
    float width_;
    // Saw, pulse and triangle, each indexed by slot.
    std::vector<double> rings_[3];
    int32_t writeIndex_ = 0;
    int64_t periodUnits_ = 0;
    double phase_ = 0.0, increment_ = 0.0;
    // Symmetry stays at 0.5 throughout; only the width changes, once, at a cycle start.
    float pulseWidth_ = 0.1f, symmetry_ = 0.5f, previousWidth_ = 0.1f, previousSymmetry_ = 0.5f;
    int64_t breakpoints_[4] = {};
    double thresholds_[5] = {};
    int32_t next_[5] = {};
    // segment_ indexes thresholds_ and next_; segments 1 and 3 are only reached through the chains
    // of rows 0 and 3.
    int32_t segment_ = 0, previousSegment_ = 0;
    double nextThreshold_ = 0.0;
    Line rising_, falling_, symmetryLine_;
    double risingScale_ = 0.0, fallingScale_ = 0.0;
    double saw_ = 0.0, pulseValue_ = 0.0, triangle_ = 0.0;
    // A crossing in progress, the samples counted since it and its offset in table phases.
    int32_t eventState_ = 0, eventCount_ = 0, eventOffset_ = 0;
};
} // namespace oscillator_reference
