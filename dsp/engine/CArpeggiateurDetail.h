// Shared by the parts of CArpeggiateur (held keys, voices, clock, pattern, glide): the
// constants and small output helpers that more than one part needs. Not for use elsewhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/common/DspMath.h"
#include "dsp/common/ModOutput.h"

namespace arpeggiateur_detail
{
// Below this distance a smoothed controller jumps to its target.
constexpr float kSnap = 0.0001f;
// A step falls due when the elapsed time reaches the step length; the tolerance absorbs the
// rounding of (step - block) + block, so that an idle clock always steps in the next block.
constexpr double kStepTolerance = 1e-9;
// Clock rates are kept inside this range (Hz) so that the period stays finite and positive.
constexpr double kMinClockRate = 0.001;
constexpr double kMaxClockRate = 10000.0;
// A voice key must be positive: its negative marks a released voice.
constexpr int32_t kLowestPlayableKey = 1;
constexpr int32_t kRestPitch = 60;

// NaN and infinities become `fallback`; finite values are clamped to lo..hi.
inline float sanitize(float v, float lo, float hi, float fallback)
{
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

inline float smoothingCoefficient(float samplesPerMs, float ms)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(samplesPerMs) * ms)));
}

inline void fill(ModOutputPort& p, float value)
{
    if (float* b = p.buffer()) std::fill(b, b + p.blockLength(), value);
}

inline void setFirstValue(ModOutputPort& p, float value)
{
    if (float* b = p.buffer()) b[0] = value;
}
} // namespace arpeggiateur_detail
