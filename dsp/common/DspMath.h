// DspMath: the small numeric helpers every sound module uses — pi, the cache line's size, the
// flush of values too small to matter, the finite-or-fallback guard for setter arguments, and the
// one-pole smoothing coefficient in the system's one form.
//
// The flush keeps recursive states (filters, smoothers, envelopes) out of the denormal range,
// where x86 arithmetic slows down by orders of magnitude while a voice decays to silence.
#pragma once

#include <cmath>
#include <cstdint>

namespace dsp
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The cache line the prefetches of blocks and delay lines step by, one fetch a line.
constexpr int kCacheLineBytes = 64;

// Magnitudes below these become 0 (single and double precision states).
constexpr float kFlushFloat = 1e-37f;
constexpr double kFlushDouble = 1e-38;

// Values whose magnitude is below the threshold become 0; NaN passes through unchanged.
inline float flushTiny(float x, float threshold = kFlushFloat)
{
    return std::fabs(x) < threshold ? 0.0f : x;
}

inline double flushTiny(double x, double threshold = kFlushDouble)
{
    return std::fabs(x) < threshold ? 0.0 : x;
}

// The count of the filters' denormal guard: blocks in a row whose first output sample is tiny.
// The first sample is compared signed: 1e-20 or more restarts the count, exactly 0 leaves it, and
// anything else below adds one (a negative sample of any size too). Answers true from the 21st
// such block on (the count then stays at 20), when the block's tiny values are to be cleared.
inline bool tinyBlockRun(int32_t& count, float first)
{
    if (first >= 1e-20f)
        count = 0;
    else if (first != 0.0f)
        ++count;
    if (count <= 20) return false;
    count = 20;
    return true;
}

// As flushTiny, and NaN becomes 0 too: for smoothing states that must recover once a faulty
// source has gone.
inline float flushTinyOrNan(float x, float threshold = kFlushFloat)
{
    return std::fabs(x) >= threshold ? x : 0.0f;
}

// The value when it is finite, else the fallback (a setter's previous value, or 0).
inline float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

inline double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// One-pole coefficient 1 - exp(-samples / (time in ms x samples per ms)), in double precision.
inline double onePole(double timeMs, double samplesPerMs, double samples = 1.0)
{
    return 1.0 - std::exp(-samples / (timeMs * samplesPerMs));
}
} // namespace dsp
