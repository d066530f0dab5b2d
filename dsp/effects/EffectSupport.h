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

// atan of two doubles at once, within about one unit of double precision of the exact value:
// the rational form of the classic Cephes atan (the range split at 0.66 and tan(3 pi/8), then
// w + w z P(z) / Q(z), z = w^2), with selects instead of branches between the ranges. Rounded to
// single precision it gives what std::atan gives, but where the exact value lies within a few
// units of double precision of a rounding boundary of single precision (some in a hundred
// million). NaN gives NaN, infinities +-pi/2, and the sign of zero stays.
using DoublePair = double __attribute__((vector_size(16)));
inline DoublePair atanPair(DoublePair x)
{
    using Mask = int64_t __attribute__((vector_size(16)));
    constexpr double kHigh = 2.41421356237309504880; // tan(3 pi/8)
    constexpr double kMiddle = 0.66;
    constexpr double kHalfPi = 1.57079632679489661923;
    constexpr double kQuarterPi = 7.85398163397448309616e-1;
    constexpr double kHalfPiLow = 6.123233995736765886130e-17; // pi/2 - kHalfPi
    const DoublePair zero = {};
    const DoublePair one = zero + 1.0;
    const Mask sign = (Mask)(-zero);
    const DoublePair t = (DoublePair)((Mask)x & ~sign);
    // The rational form of w, z = w^2.
    auto rational = [](DoublePair w)
    {
        const DoublePair z = w * w;
        const DoublePair p = (((-8.750608600031904122785e-1 * z - 1.615753718733365076637e1) * z -
                               7.500855792314704667340e1) *
                                  z -
                              1.228866684490136173410e2) *
                                 z -
                             6.485021904942025371773e1;
        const DoublePair q =
            ((((z + 2.485846490142306297962e1) * z + 1.650270098316988542046e2) * z +
              4.328810604912902668951e2) *
                 z +
             4.853903996359136964868e2) *
                z +
            1.945506571482613964425e2;
        return w * (z * p / q) + w;
    };
    const Mask high = t > kHigh;
    const Mask middle = ~high & (t > kMiddle);
    DoublePair r;
    // Both lanes in the first range (the usual case for a signal): w is t itself and nothing is
    // added, the same values without the division and the additions of 0 (r is not negative).
    if ((high[0] | middle[0] | high[1] | middle[1]) == 0)
    {
        r = rational(t);
    }
    else
    {
        r = rational((high ? -one : middle ? t - 1.0 : t) / (high ? t : middle ? t + 1.0 : one));
        r += high ? zero + kHalfPiLow : middle ? zero + 0.5 * kHalfPiLow : zero;
        r += high ? zero + kHalfPi : middle ? zero + kQuarterPi : zero;
    }
    return (DoublePair)((Mask)r | ((Mask)x & sign));
}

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
