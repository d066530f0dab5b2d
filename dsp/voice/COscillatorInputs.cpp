// COscillator, its control side: the modulation inputs read once a block (pitch, width, levels,
// with the history a take-back needs), the pitch and width they give, and the cycle's
// breakpoints and thresholds worked out from them. The sample stepping is in COscillator.cpp,
// the corrections in COscillatorEvents.cpp, the mixing into the outputs in COscillatorMix.cpp.
#include "dsp/voice/COscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/voice/OscillatorChecks.h"

namespace
{
constexpr double kCycleClampLow = 1e-13;
constexpr double kCycleClampHigh = 0.9999999999999;

// The largest magnitude of a block's values and peak, ignoring NaN like std::max. Eight running
// maxima the compiler keeps in vector registers: a maximum does not round, so any order of the
// samples gives the same value.
float blockPeak(const float* __restrict x, float peak)
{
    constexpr int32_t kLanes = 8;
    constexpr int32_t kWhole = COscillator::kBlockLength / kLanes * kLanes;
    float lanes[kLanes];
    for (float& l : lanes) l = peak;
    for (int32_t k = 0; k < kWhole; k += kLanes)
        for (int32_t j = 0; j < kLanes; ++j) lanes[j] = std::max(lanes[j], std::fabs(x[k + j]));
    for (int32_t k = kWhole; k < COscillator::kBlockLength; ++k)
        peak = std::max(peak, std::fabs(x[k]));
    for (float l : lanes) peak = std::max(peak, l);
    return peak;
}
} // namespace

void COscillator::glideModulation(float& value, float sum, float* buffer, int32_t perSample) const
{
    // The per-block sources' sum is followed through a 1 ms glide: sample by sample on top of the
    // per-sample sources already in the buffer, or in one block's step when there are none.
    if (perSample)
    {
        for (int32_t k = 0; k < kBlockLength; ++k)
        {
            value = value - (value - sum) * perSample1ms_;
            buffer[k] += value;
        }
    }
    else
    {
        value = value - (value - sum) * perBlock1ms_;
    }
    if (!std::isfinite(value)) value = 0.0f;
}

// Its helpers inlined: most lists are empty or hold per-block sources, where each call would
// cost more than its work.
[[gnu::flatten]] void COscillator::evaluateInputs()
{
    // Pitch (semitones): keep the last kHistory samples for rewinds. A block that wrote no values
    // leaves the history as the copy after the last one that did made it.
    if (pitchHistoryDue_)
    {
        std::memmove(pitchMod_ - kHistory, pitchMod_ + kBlockLength - kHistory,
                     kHistory * sizeof(float));
        pitchHistoryDue_ = 0;
    }
    pitchModPerSample_ = 0;
    if (!listInUse(kInputPitch))
    {
        pitchModValue_ = 0.0f;
    }
    else
    {
        const float remembered = std::fabs(pitchModPeak_);
        float peak = remembered;
        float sum = 0.0f;
        bool first = true;
        for (const ModInputEntry& e : pitchList_)
        {
            const float* src = e.source->data;
            if (e.source->rate == kRatePerSample)
            {
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    const float v = e.amount * src[k];
                    pitchMod_[k] = first ? v : pitchMod_[k] + v;
                }
                peak = blockPeak(pitchMod_, peak);
                first = false;
                pitchHistoryDue_ = 1;
                // Followed sample by sample only while it reaches 1.5 semitones beyond every
                // excursion seen before; otherwise its first sample joins the block value.
                if (peak - remembered < 1.5f)
                    sum += e.amount * src[0];
                else
                    pitchModPerSample_ = 1;
            }
            else
            {
                sum += e.amount * src[0];
            }
        }
        if (std::isfinite(peak)) pitchModPeak_ = peak;
        glideModulation(pitchModValue_, sum, pitchMod_, pitchModPerSample_);
    }

    // Pulse width: any per-sample source is followed sample by sample.
    if (widthHistoryDue_)
    {
        std::memmove(widthMod_ - kHistory, widthMod_ + kBlockLength - kHistory,
                     kHistory * sizeof(float));
        widthHistoryDue_ = 0;
    }
    widthModPerSample_ = 0;
    if (!listInUse(kInputWidth))
    {
        widthModValue_ = 0.0f;
    }
    else
    {
        float sum = 0.0f;
        bool first = true;
        for (const ModInputEntry& e : widthList_)
        {
            const float* src = e.source->data;
            if (e.source->rate == kRatePerSample)
            {
                widthModPerSample_ = 1;
                widthHistoryDue_ = 1;
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    const float v = e.amount * src[k];
                    widthMod_[k] = first ? v : widthMod_[k] + v;
                }
                first = false;
            }
            else
            {
                sum += e.amount * src[0];
            }
        }
        glideModulation(widthModValue_, sum, widthMod_, widthModPerSample_);
    }

    evaluateLevelList(kInputSineLevel, levelValue_[kSine], levelMod_[kSine]);
    evaluateLevelList(kInputSawLevel, levelValue_[kSaw], levelMod_[kSaw]);
    evaluateLevelList(kInputPulseLevel, levelValue_[kPulse], levelMod_[kPulse]);
    evaluateLevelList(kInputTriangleLevel, levelValue_[kTriangle], levelMod_[kTriangle]);
}

void COscillator::evaluateLevelList(int32_t kind, float& value, float* buffer)
{
    if (!listInUse(kind))
    {
        value = 0.0f;
        return;
    }
    const ModInputList16& l = *list(kind);
    // A bipolar source is taken as it is; a 0..1 source is mapped onto -1..1.
    auto mapped = [](const ModOutput* s, float v)
    { return s->polarity == kPolarityBipolar ? v : 2.0f * v - 1.0f; };
    bool perSample = false;
    float n = 1.0f;
    for (const ModInputEntry& e : l)
    {
        const float* src = e.source->data;
        if (e.source->rate == kRatePerSample)
        {
            for (int32_t k = 0; k < kBlockLength; ++k)
            {
                const float v = e.amount * mapped(e.source, src[k]);
                buffer[k] = perSample ? buffer[k] + v : v;
            }
            perSample = true;
        }
        else
        {
            n += e.amount * mapped(e.source, src[0]);
        }
    }
    if (perSample)
    {
        value = dsp::flushTiny(value);
        for (int32_t k = 0; k < kBlockLength; ++k)
        {
            value = value - (value - n) * perSample1ms_;
            buffer[k] += value;
            if (buffer[k] < 0.0f) buffer[k] = 0.0f;
        }
    }
    else
    {
        value = value - (value - n) * perBlock1ms_;
        if (value < 0.0f) value = 0.0f;
        for (int32_t k = 0; k < kBlockLength; ++k) buffer[k] = value;
    }
    value = dsp::flushTiny(dsp::finiteOr(value, 0.0f));
}

int32_t COscillator::updatePitchAndWidth()
{
    int32_t gliding = 0;
    if (firstBlock_)
    {
        smoothedWidth_ = widthTarget_;
    }
    else
    {
        smoothedWidth_ =
            dsp::flushTiny(smoothedWidth_ - (smoothedWidth_ - widthTarget_) * perBlock1s_);
        if (std::fabs(smoothedWidth_ - widthTarget_) <= 0.0001f)
            smoothedWidth_ = widthTarget_;
        else
            gliding = 1;
    }
    const int32_t at = std::max(modIndex_, -kHistory);

    float width = smoothedWidth_ + (widthModPerSample_ ? widthMod_[at] : widthModValue_);
    if (!(width > 0.0f)) width = 0.0f; // also NaN
    if (width > 1.0f) width = 1.0f;
    const float symmetry = 0.5f + instability_ * 0.01f * noteRandom_;
    if (width != pendingWidth_ || symmetry != pendingSymmetry_)
    {
        pendingWidth_ = width;
        pendingSymmetry_ = symmetry;
        shapePending_ = 1;
    }

    if (pitchOffsetActive_)
    {
        pitchOffset_ = pitchOffset_ - pitchOffset_ * pitchOffsetCoefficient_;
        if (pitchOffset_ < 1e-7f)
        {
            pitchOffset_ = 0.0f;
            pitchOffsetActive_ = 0;
        }
    }
    const float semitones = (pitchModPerSample_ ? pitchMod_[at] : pitchModValue_) -
                            (pitchOffsetActive_ ? pitchOffset_ : 0.0f);
    // The ratio is worked out again only when the semitones move (most blocks of a held note
    // move only the base frequency's drift).
    if (semitones != ratioSemitones_)
    {
        ratioSemitones_ = semitones;
        pitchRatio_ = semitonesToRatio(semitones);
    }
    double f = baseFrequency_ * pitchRatio_;
    if (!(f > kMinFrequency)) f = kMinFrequency; // also NaN
    if (f > maxFrequency_) f = maxFrequency_;
    if (f != frequency_)
    {
        frequency_ = f;
        periodPending_ = 1;
    }

    // A change takes effect at once unless a crossing is waiting for its correction; the period
    // then follows right after the correction, the shape at the next cycle start.
    if (eventState_ == 0 && (periodPending_ || shapePending_))
    {
        periodPending_ = 0;
        shapePending_ = 1;
        frequencyInUse_ = frequency_;
        periodInUse_ = 1.0 / frequency_;
        updateCycle();
    }
    return pitchModPerSample_ + widthModPerSample_ + gliding;
}

void COscillator::updateCycle()
{
    const int64_t periodUnits = periodUnitsOf(periodInUse_);
    if (sineRendering_)
    {
        // Steps counted while nothing heard the sine are taken at the increment they ran at.
        catchUpSine();
        sineIncrement_ = sineSize_ * static_cast<double>(inverseRate_) * frequencyInUse_;
    }
    // A drift too small to move the period by one unit, at the same shape and tables, leaves
    // the cycle as it is (nothing below would change, the edge and the symmetry point included).
    if (!startPending_ && periodUnits == periodUnits_ && pulseWidthInUse_ == previousPulseWidth_ &&
        symmetryInUse_ == previousSymmetry_ && phases_ == cyclePhases_ &&
        tableLength_ == cycleTableLength_ && zeroIndex_ == cycleZeroIndex_)
    {
        nextThreshold_ = thresholds_[segment_];
        return;
    }
    cyclePhases_ = phases_;
    cycleTableLength_ = tableLength_;
    cycleZeroIndex_ = zeroIndex_;
    periodUnits_ = periodUnits;
    const double units = static_cast<double>(periodUnits_);
    increment_ = phases_ / units;

    double x = 0.0;
    if (startPending_)
    {
        // A note starts at a random point of its cycle (drawn once per note).
        x = nextRandom(kCycleClampLow, kCycleClampHigh);
        phase_ = 0.3 - 0.6 * x;
        startPhase_ = phase_;
        previousPulseWidth_ = pulseWidthInUse_;
        previousSymmetry_ = symmetryInUse_;
        noteRandom_ = static_cast<float>(x);
        replayState_ = static_cast<uint64_t>(x * 0x1p53);
        // The samples rendered again draw from a sequence of their own, apart from this one.
        wanderState_ = stepReplay(replayState_ ^ 0x9e3779b97f4a7c15ULL);
    }

    const float w = pulseWidthInUse_;
    const float y = symmetryInUse_;
    breakpoints_[0] = static_cast<int64_t>(w * units + 0.5);
    breakpoints_[1] = static_cast<int64_t>(0.2 * units + 0.5);
    breakpoints_[2] = static_cast<int64_t>(y * units + 0.5);
    breakpoints_[3] = static_cast<int64_t>(0.8 * units + 0.5);

    // Order of the breakpoints within the cycle, from the cycle end.
    int32_t row;
    if (w < 0.2f)
    {
        row = 1;
        nextSegment_[0] = 1;
        nextSegment_[1] = 2;
        nextSegment_[2] = 4;
        nextSegment_[4] = 0;
    }
    else if (y > w)
    {
        row = 2;
        nextSegment_[0] = 2;
        nextSegment_[2] = 4;
        nextSegment_[4] = 0;
    }
    else if (w < 0.8f)
    {
        row = 3;
        nextSegment_[0] = 4;
        nextSegment_[4] = 2;
        nextSegment_[2] = 0;
    }
    else
    {
        row = 4;
        nextSegment_[0] = 4;
        nextSegment_[4] = 2;
        nextSegment_[2] = 3;
        nextSegment_[3] = 0;
    }
    // The edge and the symmetry point changed places since the last call: the segment heading
    // for one now heads for the other.
    const float pw = previousPulseWidth_;
    const float py = previousSymmetry_;
    const bool swapped = row <= 2 ? pw >= py : row == 3 ? py > pw : py >= pw;
    if (swapped)
    {
        if (segment_ == 0)
        {
            segment_ = 2;
            previousSegment_ = row <= 2 ? 0 : 4;
        }
        else if (segment_ == 2)
        {
            segment_ = 0;
            previousSegment_ = row <= 2 ? 4 : 2;
        }
    }
    previousPulseWidth_ = w;
    previousSymmetry_ = y;

    for (int32_t i = 0; i < 4; ++i) thresholds_[i] = 0.5 - breakpoints_[i] / units;
    thresholds_[4] = -0.5;

    // Triangle: rises from 0 at the cycle start to 0.5 at the fraction c, falls back to 0.
    const double c = std::clamp(static_cast<double>(w), 0.2, 0.8);
    // The lines depend on the width alone, which mostly stands still while the period drifts.
    if (c != lineWidth_)
    {
        lineWidth_ = c;
        rising_ = {0.25 / c, -0.5 / c};
        falling_ = {0.25 / (1.0 - c), 0.5 / (1.0 - c)};
    }
    symmetryLine_ = y > c ? falling_ : rising_;
    int64_t n = static_cast<int64_t>(units * c + 0.5);
    n = std::clamp<int64_t>(n, 1, periodUnits_ > 1 ? periodUnits_ - 1 : 1);
    risingScale_ = (tableLength_ - zeroIndex_) * 0.5 / static_cast<double>(n);
    fallingScale_ =
        (zeroIndex_ - tableLength_) * 0.5 / std::max(1.0, units - static_cast<double>(n));

    if (startPending_)
    {
        startPending_ = 0;
        sinePhase_ = sineMask_ * x;
        sineSteps_ = 0;
        const double k = phase_;
        if (y > w)
        {
            if (k > thresholds_[0])
            {
                segment_ = 0;
                previousSegment_ = 4;
                pulseValue_ = 0.5;
            }
            else if (k > thresholds_[2])
            {
                segment_ = 2;
                previousSegment_ = 0;
                pulseValue_ = 0.0;
            }
            else
            {
                segment_ = 4;
                previousSegment_ = 2;
                pulseValue_ = 0.0;
            }
        }
        else
        {
            if (k > thresholds_[2])
            {
                segment_ = 2;
                previousSegment_ = 4;
                pulseValue_ = 0.5;
            }
            else if (k > thresholds_[0])
            {
                segment_ = 0;
                previousSegment_ = 2;
                pulseValue_ = 0.5;
                // With the peak at the 0.8 point, a start before it heads for the peak first.
                if (row == 4 && k > thresholds_[3]) segment_ = 3;
            }
            else
            {
                segment_ = 4;
                previousSegment_ = 0;
                pulseValue_ = 0.0;
            }
        }
    }
    nextThreshold_ = thresholds_[segment_];
}
