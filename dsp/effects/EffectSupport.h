// EffectSupport: small helpers that the engine's effect modules share.
//
// Parameter values arrive from the host, presets and the modulation matrix; these helpers keep
// a value that is NaN, infinite or outside a safe range from ever reaching a module's state, and
// compute the one-pole smoothing coefficients in the system's one form.
#pragma once

#include <cmath>
#include <cstdint>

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
