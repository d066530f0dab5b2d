#include "dsp/effects/CEffectLfo.h"

#include "dsp/common/DspMath.h"
#include <cmath>
#include <new>

namespace
{
constexpr double kLargestBelowOne = 0.9999999999999999;
constexpr int32_t kDefaultPoints = 8192;

// n + 1 points of one sine cycle, the last repeating the first; null when out of memory.
double* makeSine(int32_t n)
{
    double* table = new (std::nothrow) double[n + 1];
    if (!table) return nullptr;
    for (int32_t j = 0; j < n; ++j) table[j] = std::sin(2.0 * dsp::kPi * j / n);
    table[n] = table[0];
    return table;
}

// The default sine, built once for the process on first use and never changed: every LFO
// without a table of its own reads this one. It lives as long as the process.
const double* defaultSine()
{
    static const double* const table = makeSine(kDefaultPoints);
    return table;
}
} // namespace

int32_t CEffectLfo::init(float sampleRate, int32_t stepsPerTick, const double* table,
                         int32_t length, float seed)
{
    free();
    stepsPerTick_ = stepsPerTick > 0 ? stepsPerTick : 1;
    setSampleRate(sampleRate);

    if (table && length > 1)
    {
        table_ = table;
        points_ = length;
        ownsTable_ = false;
    }
    else
    {
        const int32_t n = length > 1 ? length : kDefaultPoints;
        const double* shared = n == kDefaultPoints ? defaultSine() : nullptr;
        double* own = shared ? nullptr : makeSine(n);
        if (!shared && !own)
        {
            table_ = nullptr;
            points_ = 0;
            lastPoint_ = 0;
            ownsTable_ = false;
            return 1;
        }
        table_ = shared ? shared : own;
        points_ = n;
        ownsTable_ = own != nullptr;
    }
    lastPoint_ = points_ - 1;

    phase_ = 0.0f;
    rate_ = 0.1f;
    symmetry_ = 0.5f;
    segment_ = 0;
    offsetA_ = offsetB_ = static_cast<int32_t>(points_ * 0.25f);
    fallingSlope_ = risingSlope_ = 0.4;
    threshold_ = -1.0;
    wrapBound_ = -1.0;
    mapFactor_ = 0.999999999999999;
    triPhase_ = seed;
    logistic_ = seed;
    smoothed_ = seed;
    triValue_ = 0.0;
    lastValue_ = 0.0;
    return 0;
}

void CEffectLfo::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    inverseSampleRate_ = 1.0f / sampleRate;
    tickDuration_ = static_cast<float>(stepsPerTick_) / sampleRate;
    smoothing_ = 1.0 - std::exp(-1.0 / (30.0 * samplesPerMs_));
}

void CEffectLfo::free()
{
    if (ownsTable_) delete[] table_;
    table_ = nullptr;
    ownsTable_ = false;
    points_ = 0;
    lastPoint_ = 0;
}

void CEffectLfo::setRate(float rate)
{
    // The floor also catches NaN.
    rate_ = rate >= 1e-6f ? rate : 1e-6f;
}

int32_t CEffectLfo::offsetPoints(float offset) const
{
    const float points = static_cast<float>(points_) * offset * 0.5f;
    if (!(std::fabs(points) < 1e9f)) return 0;
    return static_cast<int32_t>(points);
}

float CEffectLfo::wrapped(float phase, int32_t points, int32_t lastPoint)
{
    const float n = static_cast<float>(points);
    phase -= n;
    // A rate far above the sample rate could leave the phase beyond one more wrap.
    if (phase > static_cast<float>(lastPoint)) phase = std::fmod(phase, n) - n;
    if (!(phase > -1.0f)) // also NaN
        phase = 0.0f;
    return phase;
}

double CEffectLfo::tickRandomTriangle()
{
    const double t = tickDuration_;
    triPhase_ -= t * fallingSlope_;
    if (segment_ == 1)
    {
        triValue_ += t * risingSlope_;
        if (triPhase_ < threshold_)
        {
            segment_ = 0;
            triPhase_ = 1.0 - threshold_ + triPhase_;
        }
    }
    else
    {
        triValue_ = triPhase_;
        if (triPhase_ < wrapBound_)
        {
            segment_ = 1;
            triPhase_ += 2.0;
        }
    }
    const double answer = triValue_;

    double q = 4.0 * mapFactor_ * logistic_ * (1.0 - logistic_);
    if (q < 1e-16) q = 1e-16;
    if (q > kLargestBelowOne) q = kLargestBelowOne;
    logistic_ = q;
    smoothed_ = static_cast<float>(smoothed_ - (smoothed_ - (1.0 - 2.0 * q)) * smoothing_);

    double r = (smoothed_ * 0.5 + 1.0) * rate_;
    if (!(r >= 1e-6)) r = 1e-6;
    fallingSlope_ = 2.0 * r / (1.0 - symmetry_);
    risingSlope_ = 2.0 * r / symmetry_;
    wrapBound_ = -1.0;
    threshold_ = 1.0 - static_cast<float>((1.0 / r) * fallingSlope_ * symmetry_);
    return answer;
}
