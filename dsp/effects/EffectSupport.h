// EffectSupport: small helpers that the engine's effect modules share.
//
// Parameter values arrive from the host, presets and the modulation matrix; these helpers keep
// a value that is NaN, infinite or outside a safe range from ever reaching a module's state, and
// compute the one-pole smoothing coefficients in the system's one form.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/common/ModInputList.h"

namespace effect
{
// Sample rates outside this range (and non-finite ones) are clamped into it: below it the fixed
// filter designs overflow single precision, above it no host runs.
constexpr float kMinimumSampleRate = 1000.0f;
constexpr float kMaximumSampleRate = 1000000.0f;

inline float clampSampleRate(float rate)
{
    if (!(rate >= kMinimumSampleRate)) return rate > 0.0f ? kMinimumSampleRate : 44100.0f;
    return rate > kMaximumSampleRate ? kMaximumSampleRate : rate;
}

using dsp::finiteOr;
using dsp::onePole;

// semitonesToRatio for a sweep that moves little from one sample to the next (the chorus's and
// the phaser's LFOs): the power is taken once at an anchor, and near it the ratio follows as the
// anchor's ratio times e^d, d the step in natural-log units, by its series to d^4. Within a
// hundredth of that unit the series is good to 1e-12 of the power; a step beyond, or a value
// that is not finite, takes the power again and anchors there.
class SweepRatio
{
public:
    double operator()(double semitones)
    {
        const double d = (semitones - anchor_) * kLogSemitoneBase;
        if (!(std::fabs(d) <= kReach))
        {
            anchor_ = semitones;
            ratio_ = semitonesToRatio(semitones);
            return ratio_;
        }
        return ratio_ * (1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0 + d * (1.0 / 24.0)))));
    }

private:
    static constexpr double kReach = 0.01;
    double anchor_ = std::numeric_limits<double>::quiet_NaN();
    double ratio_ = 1.0;
};

// Limits to lo..hi; NaN becomes lo.
inline float clampNan(float value, float lo, float hi)
{
    if (!(value >= lo)) return lo;
    return value > hi ? hi : value;
}

// Sum over the counted entries of (first value of the source's buffer x amount); NaN sums count
// as 0 so that a broken source cannot stick in a module's state.
template <int N>
float sumFirstValues(const ModInputList<N>& list)
{
    float sum = 0.0f;
    for (const ModInputEntry& e : list) sum += e.source->data[0] * e.amount;
    return sum == sum ? sum : 0.0f;
}
} // namespace effect
