#include "dsp/effects/CDelayLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/common/SharedRandomState.h"

namespace
{
// The class-wide seed map shared by every delay line of the process: the map factor is the
// single-precision 0.9999 until the first init and 0.999 from then on.
SharedRandomState<double> gSeedMap(0.2);
std::atomic<float> gMapFactor(0.9999f);

// The lines keep at least this many samples so that every interpolation finds its neighbours.
constexpr int32_t kMinimumLength = 4;

double stepMap(double r, double q)
{
    q = r * q * (1.0 - q);
    if (q == 0.0)
        q = 1e-6;
    else if (q == 1.0)
        q = 0.999999;
    return q;
}
} // namespace

int32_t CDelayLine::init(float sampleRate, float maximumMs, int32_t mirror)
{
    free();
    setSampleRate(sampleRate);
    const double samples = static_cast<double>(maximumMs) * 96.0;
    length_ = samples >= kMinimumLength && samples < 1.0e9 ? static_cast<int32_t>(samples)
                                                           : kMinimumLength;
    maximumMs_ = maximumMs;
    mirrorWanted_ = mirror;
    held_ = heldFor(sampleRate_);
    mirror_ = mirrorFor(held_);
    end_ = mirror_ + held_;
    last_ = upper_ = mirror_;
    lower_ = mirror_ - held_;
    filled_ = 0;
    allpassState_ = 0.0;
    gMapFactor.store(0.999f, std::memory_order_relaxed);
    holdDivisor_ = 512;
    mode_ = 3;
    allocate();
    seed();
    return buffer_ ? 0 : 1;
}

int32_t CDelayLine::heldFor(float sampleRate) const
{
    // A read clamps its delay to H - 4 samples (the quadratic read's neighbours): one sample
    // more than the longest delay keeps every read of at most the maximum where L puts it.
    const float perMs = sampleRate * 0.001f;
    const double reach = std::ceil(static_cast<double>(maximumMs_) * static_cast<double>(perMs));
    if (!(reach >= 0.0) || reach + 5.0 >= static_cast<double>(length_)) return length_;
    return std::max(kMinimumLength, static_cast<int32_t>(reach) + 5);
}

int32_t CDelayLine::mirrorFor(int32_t samples) const
{
    return mirrorWanted_ >= 3 && mirrorWanted_ < samples ? mirrorWanted_ : samples;
}

void CDelayLine::allocate()
{
    if (buffer_ || held_ <= 0) return;
    storage_ = ZeroedSamples(static_cast<size_t>(end_));
    buffer_ = storage_.data();
}

void CDelayLine::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    inverseSampleRate_ = 1.0 / static_cast<double>(sampleRate);
    if (length_ > 0)
    {
        if (buffer_) resize(heldFor(sampleRate));
        seed();
    }
}

void CDelayLine::resize(int32_t samples)
{
    if (samples == held_ || samples <= 0) return;
    const int32_t mirror = mirrorFor(samples);
    ZeroedSamples next(static_cast<size_t>(mirror) + static_cast<size_t>(samples));
    if (!next) return; // the line keeps its buffer; its reads stay clamped inside it
    // The newest samples, oldest first, from ring position 0 (at index M, mirrored from ring
    // position H - M at index 0); the rest reads as never written.
    const int32_t kept = std::min(filled_, samples);
    double* to = next.data();
    for (int32_t k = 0; k < kept; ++k)
    {
        const double x = at(kept - 1 - k);
        to[mirror + k] = x;
        if (k >= samples - mirror) to[k - (samples - mirror)] = x;
    }
    storage_ = std::move(next);
    buffer_ = to;
    held_ = samples;
    mirror_ = mirror;
    end_ = mirror + samples;
    filled_ = kept;
    upper_ = kept < samples ? mirror + kept : mirror;
    lower_ = upper_ - samples;
    last_ = kept > 0 ? mirror + kept - 1 : mirror;
}

void CDelayLine::reset()
{
    // The stale samples stay in memory; at() hides them until new writes have covered them.
    filled_ = 0;
    // The all-pass read keeps its last output across a reset, unless a broken block left it
    // beyond any signal, where it would stay for good.
    if (!std::isfinite(allpassState_)) allpassState_ = 0.0;
    seed();
}

void CDelayLine::free()
{
    storage_ = ZeroedSamples();
    buffer_ = nullptr;
}

void CDelayLine::seed()
{
    // Four steps of the class map; the second value places held read B, the fourth stays.
    const double r = 4.0 * static_cast<double>(gMapFactor.load(std::memory_order_relaxed));
    double second = 0.0;
    gSeedMap.advance(
        [&](double q)
        {
            q = stepMap(r, q);
            q = stepMap(r, q);
            second = q;
            q = stepMap(r, q);
            return stepMap(r, q);
        });
    accumulatorA_ = 0.999 * inverseSampleRate_;
    accumulatorB_ = second * inverseSampleRate_;
    heldA_ = heldB_ = 0.0;
}

double CDelayLine::readOther(float delayMs)
{
    if (!buffer_) return 0.0;
    switch (mode_)
    {
    case 2:
    {
        const double d = delaySamples(delayMs, held_ - 2);
        const int32_t i = static_cast<int32_t>(d);
        const double f = d - i;
        const double y = at(i + 1) + (1.0 - f) * (at(i) - allpassState_);
        allpassState_ = y;
        return y;
    }
    case 3:
        return quadraticInverted(delaySamples(delayMs, held_ - 4));
    case 4:
        return -quadraticInverted(delaySamples(delayMs, held_ - 4));
    case 5:
        return at(static_cast<int32_t>(delaySamples(delayMs, held_ - 1)));
    default:
    {
        const double d = delaySamples(delayMs, held_ - 2);
        const int32_t k = static_cast<int32_t>(d);
        const double f = d - k;
        return (1.0 - f) * at(k) + f * at(k + 1);
    }
    }
}

double CDelayLine::readHeld(float delayMs, double& accumulator, double& held)
{
    if (!buffer_) return 0.0;
    accumulator += inverseSampleRate_;
    const double period =
        std::max(0.0, static_cast<double>(delayMs)) / (static_cast<double>(holdDivisor_) * 1000.0);
    if (accumulator < period) return held;
    accumulator -= period;
    held = quadraticInverted(delaySamples(delayMs, held_ - 4));
    return held;
}
