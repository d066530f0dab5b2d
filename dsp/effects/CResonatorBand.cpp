/*
 * Designs and runs second-order band filters. setParameters only stores raw settings and raises a
 * flag; prepare, called at the start of every block, clamps the settings, redesigns into target_
 * when the flag, a type change or a first run asks for it, and reports whether current_ still has
 * to glide toward target_. design builds an analog prototype in record_ and bilinear turns it into
 * normalized digital coefficients. runFixed and runGliding then filter one buffer, while
 * processPair and processBank put two or twelve bands into vector lanes with the same arithmetic.
 * flushDecay runs after each band's block.
 */
#include "dsp/effects/CResonatorBand.h"

#include "dsp/common/DspMath.h"
#include <cmath>
#include <type_traits>

namespace
{
// A coefficient nearer its target than this counts as arrived, and the band goes back to fixed
// coefficients.
constexpr double kSettled = 1e-5;
// A nonzero first output below this magnitude triggers the flush.
constexpr double kFlushTrigger = 1e-10;
// Outputs and states below this magnitude are set to exactly zero once the flush is triggered.
constexpr double kFlush = 1e-15;

bool validRate(float sampleRate)
{
    return sampleRate > 0.0f && std::isfinite(sampleRate);
}

// NaN takes the lower bound.
float limit(float value, float lo, float hi)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, lands on
    // lo.
    if (!(value >= lo)) return lo;
    return value > hi ? hi : value;
}
} // namespace

void CResonatorBand::setRateFields(float sampleRate)
{
    sampleRate_ = sampleRate;
    samplePeriod_ = 1.0f / sampleRate;
    // One-pole step with a time constant of 100 ms in samples. At 48000 Hz that is 4800 samples,
    // so the step is about 1/4800, or 2.08e-4.
    glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.001 * 100.0)));
}

int32_t CResonatorBand::init(float sampleRate, int32_t blockLength)
{
    blockLength_ = blockLength;
    setRateFields(validRate(sampleRate) ? sampleRate : 44100.0f);
    firstRun_ = 1;
    // type_ holds the engine code 21 rather than a mapped Type, so design matches no case and
    // keeps the unity pass-through set up below until setParameters maps a type.
    type_ = designedType_ = kCodeBandPass;
    q_ = baseQ_ = 0.7f;
    frequency_ = baseFrequency_ = 1000.0f;
    gain_ = baseGain_ = 1.0f;
    changed_ = 0;
    x1_ = x2_ = y1_ = y2_ = 0.0;
    for (int32_t k = 0; k < kCoefficientCount; ++k) target_[k] = current_[k] = 0.0;
    target_[kB0] = current_[kB0] = 1.0;
    record_ = DesignRecord{};
    return 0;
}

void CResonatorBand::setSampleRate(float sampleRate)
{
    if (!validRate(sampleRate)) return;
    setRateFields(sampleRate);
    firstRun_ = 1;
}

void CResonatorBand::reset()
{
    x1_ = x2_ = y1_ = y2_ = 0.0;
    // Snapping current_ to target_ stops the next block from gliding, and firstRun_ also makes
    // prepare redesign and snap again.
    for (int32_t k = 0; k < kCoefficientCount; ++k) current_[k] = target_[k];
    firstRun_ = 1;
}

void CResonatorBand::setParameters(int32_t typeCode, float frequency, float gain, float q,
                                   float /*qLimit*/, float /*qModulationScale*/,
                                   int32_t /*gainTableFlag*/)
{
    baseFrequency_ = frequency;
    baseGain_ = gain;
    baseQ_ = q;
    switch (typeCode)
    {
    case kCodeUnset:
    case kCodeBandPass:
        type_ = kBandPass;
        break;
    case kCodeHighPass:
        type_ = kHighPass;
        break;
    case kCodeLowPass:
        type_ = kLowPass;
        break;
    default:
        break;
    }
    // Raised even when the values are unchanged, so each call costs one redesign in the next
    // prepare.
    changed_ = 1;
}

void CResonatorBand::design()
{
    const double f = frequency_;
    const double q = q_;
    const double fs = sampleRate_;
    // Prewarped angular frequency 2 fs tan(pi f / fs), rounded to single precision on the way.
    const float angle = static_cast<float>(dsp::kPi * f / fs);
    // Example with f = 1000 and fs = 48000: the angle is 0.06545, its tangent 0.065544, so warped
    // is about 1001.4 Hz and w about 6292.
    const float warped = static_cast<float>(fs * std::tan(static_cast<double>(angle)) / dsp::kPi);
    const double w = 2.0 * dsp::kPi * static_cast<double>(warped);

    DesignRecord& r = record_;
    switch (type_)
    {
    case kBandPass:
        // The num and den indices are powers of s. The band-pass is (w/q)s / (s^2 + (w/q)s + w^2),
        // which gives exactly 1 at s = jw.
        r.den0 = w * w;
        r.den1 = w / q;
        r.den2 = 1.0;
        r.num0 = 0.0;
        r.num1 = w / q;
        r.num2 = 0.0;
        break;
    case kHighPass:
        r.den0 = 1.0;
        r.den1 = 1.0 / (q * w);
        r.den2 = 1.0 / (w * w);
        r.num0 = 0.0;
        r.num1 = 0.0;
        r.num2 = 1.0 / (w * w);
        break;
    case kLowPass:
        r.den0 = 1.0;
        r.den1 = 1.0 / (q * w);
        r.den2 = 1.0 / (w * w);
        r.num0 = 1.0;
        r.num1 = 0.0;
        r.num2 = 0.0;
        break;
    default:
        return; // no shape: the band keeps its coefficients (a pass-through before any setting)
    }
    bilinear();
    target_[kA1] = r.a1;
    target_[kA2] = r.a2;
    target_[kB0] = r.b0;
    target_[kB1] = r.b1;
    target_[kB2] = r.b2;
}

void CResonatorBand::bilinear()
{
    DesignRecord& r = record_;
    // k is T/2. Substituting s = (1 - z^-1) / (k(1 + z^-1)) and multiplying through by k^2(1 +
    // z^-1)^2 gives the sums below.
    const double k = static_cast<double>(samplePeriod_) * 0.5;
    const double c0 = k * k * r.den0;
    const double e0 = k * k * r.num0;
    r.a0 = r.den2 + k * r.den1 + c0;
    r.a1 = 2.0 * (c0 - r.den2);
    r.a2 = r.den2 - k * r.den1 + c0;
    r.b0 = r.num2 + k * r.num1 + e0;
    r.b1 = 2.0 * (e0 - r.num2);
    r.b2 = r.num2 - k * r.num1 + e0;
    const double g = gain_;
    // Dividing by a0 lets the run loops assume a0 = 1. The linear gain scales only the numerator,
    // so the poles do not depend on it.
    r.a1 /= r.a0;
    r.a2 /= r.a0;
    r.b0 = r.b0 / r.a0 * g;
    r.b1 = r.b1 / r.a0 * g;
    r.b2 = r.b2 / r.a0 * g;
    r.a0 = 1.0;
}

void CResonatorBand::runFixed(const float* in, float* out, int32_t count)
{
    // Fixed blocks run only when every coefficient is within kSettled of its target, so this snap
    // ends any leftover glide exactly.
    for (int32_t k = 0; k < kCoefficientCount; ++k) current_[k] = target_[k];
    const double a1 = current_[kA1], a2 = current_[kA2];
    const double b0 = current_[kB0], b1 = current_[kB1], b2 = current_[kB2];
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int32_t n = 0; n < count; ++n)
    {
        const double x = in[n];
        // Direct form I. Changing the evaluation order would change the bits that processPair and
        // processBank reproduce lane by lane.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        out[n] = static_cast<float>(y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
}

void CResonatorBand::runGliding(const float* in, float* out, int32_t count)
{
    const double glide = glide_;
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int32_t n = 0; n < count; ++n)
    {
        for (int32_t k = 0; k < kCoefficientCount; ++k)
            current_[k] -= (current_[k] - target_[k]) * glide;
        const double x = in[n];
        const double y = current_[kB0] * x + current_[kB1] * x1 + current_[kB2] * x2 -
                         current_[kA1] * y1 - current_[kA2] * y2;
        out[n] = static_cast<float>(y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
}

bool CResonatorBand::prepare()
{
    // The settings as the design uses them: inside the range where the bilinear transform of
    // the prototype has its poles strictly inside the unit circle.
    frequency_ = limit(baseFrequency_, kMinimumFrequency, kMaximumFrequencyRatio * sampleRate_);
    q_ = limit(baseQ_, kMinimumQ, kMaximumQ);
    // A gain that is not finite gives a silent band instead of NaN output.
    gain_ = std::isfinite(baseGain_) ? baseGain_ : 0.0f;
    bool redesign = false;
    if (changed_)
    {
        changed_ = 0;
        redesign = true;
    }
    if (type_ != designedType_)
    {
        designedType_ = type_;
        redesign = true;
    }
    // A second prepare in the same block finds the flags cleared and does not redesign, which the
    // fallback from processBank relies on.
    if (firstRun_ || redesign) design();

    bool gliding = false;
    if (firstRun_)
    {
        for (int32_t k = 0; k < kCoefficientCount; ++k) current_[k] = target_[k];
        firstRun_ = 0;
    }
    else
    {
        for (int32_t k = 0; k < kCoefficientCount; ++k)
            if (std::fabs(current_[k] - target_[k]) > kSettled) gliding = true;
    }
    return gliding;
}

void CResonatorBand::process(const float* in, float* out, int32_t count)
{
    // With invalid arguments nothing is written, and state and pending designs stay untouched.
    if (!in || !out || count <= 0) return;
    if (prepare())
        runGliding(in, out, count);
    else
        runFixed(in, out, count);
    // Runs after either path, so a band ends in zeros whether it glided or not.
    flushDecay(out, count);
}

void CResonatorBand::processPair(CResonatorBand& left, CResonatorBand& right, const float* inLeft,
                                 const float* inRight, float* outLeft, float* outRight,
                                 int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !outRight || count <= 0) return;
    // Both bands are prepared before the choice, so each takes its pending design even when only
    // one of them glides.
    const bool glidingLeft = left.prepare();
    const bool glidingRight = right.prepare();
    if (glidingLeft || glidingRight)
    {
        for (CResonatorBand* band : {&left, &right})
        {
            const bool l = band == &left;
            if (l ? glidingLeft : glidingRight)
                band->runGliding(l ? inLeft : inRight, l ? outLeft : outRight, count);
            else
                band->runFixed(l ? inLeft : inRight, l ? outLeft : outRight, count);
        }
    }
    else
    {
        // Both bands on fixed coefficients: the left in lane 0, the right in lane 1, each lane
        // with the operations runFixed does.
        using Pair = double __attribute__((vector_size(16)));
        // The same snap runFixed does, followed by the same expression per lane.
        for (CResonatorBand* band : {&left, &right})
            for (int32_t k = 0; k < kCoefficientCount; ++k) band->current_[k] = band->target_[k];
        auto both = [&](int32_t k) { return Pair{left.current_[k], right.current_[k]}; };
        const Pair a1 = both(kA1), a2 = both(kA2);
        const Pair b0 = both(kB0), b1 = both(kB1), b2 = both(kB2);
        Pair x1 = {left.x1_, right.x1_}, x2 = {left.x2_, right.x2_};
        Pair y1 = {left.y1_, right.y1_}, y2 = {left.y2_, right.y2_};
        for (int32_t n = 0; n < count; ++n)
        {
            const Pair x = {inLeft[n], inRight[n]};
            const Pair y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            outLeft[n] = static_cast<float>(y[0]);
            outRight[n] = static_cast<float>(y[1]);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        left.x1_ = x1[0], left.x2_ = x2[0], left.y1_ = y1[0], left.y2_ = y2[0];
        right.x1_ = x1[1], right.x2_ = x2[1], right.y1_ = y1[1], right.y2_ = y2[1];
    }
    left.flushDecay(outLeft, count);
    right.flushDecay(outRight, count);
}

bool CResonatorBand::processBank(CResonatorBand* bands, bool second, const float* inLeft,
                                 const float* inRight, float* outLeft, float* outRight, float gain,
                                 int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !outRight || count <= 0) return false;
    if (outLeft == inLeft || outLeft == inRight || outRight == inLeft || outRight == inRight ||
        outLeft == outRight)
        return false;
    constexpr int32_t kBands = 3;
    const int32_t stages = second ? 2 : 1;
    // Only the bands used by the pass are prepared: 6, or 12 with second stages. An early return
    // leaves later bands for processPair to prepare.
    for (int32_t i = 0; i < 2 * kBands * stages; ++i)
        if (bands[i].prepare()) return false;

    // Stage s of band b: the left channel in lane 0, the right in lane 1, on the fixed
    // coefficients.
    using Pair = double __attribute__((vector_size(16)));
    struct Lanes
    {
        Pair a1, a2, b0, b1, b2, x1, x2, y1, y2;
        Pair run(Pair x)
        {
            const Pair y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    // The lanes are copies: states go back to the bands only after a full run, so every return
    // false leaves the filter states as they were.
    Lanes lanes[2][kBands];
    for (int32_t s = 0; s < stages; ++s)
        for (int32_t b = 0; b < kBands; ++b)
        {
            const CResonatorBand& l = bands[b + 6 * s];
            const CResonatorBand& r = bands[b + 3 + 6 * s];
            auto both = [&](int32_t k) { return Pair{l.target_[k], r.target_[k]}; };
            lanes[s][b] = {both(kA1),          both(kA2),          both(kB0),
                           both(kB1),          both(kB2),          Pair{l.x1_, r.x1_},
                           Pair{l.x2_, r.x2_}, Pair{l.y1_, r.y1_}, Pair{l.y2_, r.y2_}};
        }
    // A band whose block would start inside the decay flush's range takes the band-by-band
    // path, which flushes it: its first output decides, so it is worked out ahead on a copy.
    auto flushes = [](Pair y)
    {
        for (int32_t c = 0; c < 2; ++c)
        {
            // Rounded to float because flushDecay tests the stored float out[0]. The test mirrors
            // its trigger.
            const double first = static_cast<float>(y[c]);
            if (first != 0.0 && std::fabs(first) < kFlushTrigger) return true;
        }
        return false;
    };
    // Each lane rounded to single precision, as the band-by-band path stores it.
    using Floats = float __attribute__((vector_size(8)));
    auto rounded = [](Pair y)
    { return __builtin_convertvector(__builtin_convertvector(y, Floats), Pair); };
    {
        const Pair x = {inLeft[0], inRight[0]};
        for (int32_t b = 0; b < kBands; ++b)
        {
            // Copied so that the trial sample does not advance the lanes used below.
            Lanes first = lanes[0][b];
            Pair y = first.run(x);
            if (flushes(y)) return false;
            if (second)
            {
                Lanes next = lanes[1][b];
                // The second stage's first input is the first stage's rounded output, as the stage
                // buffers hold it band by band.
                if (flushes(next.run(rounded(y)))) return false;
            }
        }
    }

    // prepare reported no glide for any band, so this is runFixed's snap for all of them.
    for (int32_t i = 0; i < 2 * kBands * stages; ++i)
    {
        CResonatorBand& band = bands[i];
        for (int32_t k = 0; k < kCoefficientCount; ++k) band.current_[k] = band.target_[k];
    }
    // Taking true_type or false_type settles the second-stage branch at compile time, with no test
    // per sample.
    auto bank = [&](auto secondStage)
    {
        for (int32_t n = 0; n < count; ++n)
        {
            const Pair x = {inLeft[n], inRight[n]};
            Pair y[kBands];
            for (int32_t b = 0; b < kBands; ++b)
            {
                y[b] = rounded(lanes[0][b].run(x));
                if constexpr (decltype(secondStage)::value) y[b] = rounded(lanes[1][b].run(y[b]));
            }
            // Float additions in this grouping: float addition is not associative, so reordering
            // changes the low bits against the band-by-band path.
            const float left = static_cast<float>(y[2][0]) + static_cast<float>(y[1][0]);
            const float right = static_cast<float>(y[2][1]) + static_cast<float>(y[1][1]);
            outLeft[n] = (left + static_cast<float>(y[0][0])) * gain;
            outRight[n] = (right + static_cast<float>(y[0][1])) * gain;
        }
    };
    if (second)
        bank(std::true_type{});
    else
        bank(std::false_type{});
    for (int32_t s = 0; s < stages; ++s)
        for (int32_t b = 0; b < kBands; ++b)
        {
            CResonatorBand& l = bands[b + 6 * s];
            CResonatorBand& r = bands[b + 3 + 6 * s];
            const Lanes& t = lanes[s][b];
            l.x1_ = t.x1[0], l.x2_ = t.x2[0], l.y1_ = t.y1[0], l.y2_ = t.y2[0];
            r.x1_ = t.x1[1], r.x2_ = t.x2[1], r.y1_ = t.y1[1], r.y2_ = t.y2[1];
        }
    return true;
}

// A decaying band ends in exact zeros instead of running on in denormals.
void CResonatorBand::flushDecay(float* out, int32_t count)
{
    const double first = out[0];
    // Only the block's first sample decides. An exactly zero first output never triggers, and a
    // block starting at 3e-11 zeroes every sample and state below 1e-15.
    if (first != 0.0 && std::fabs(first) < kFlushTrigger)
    {
        for (int32_t n = 0; n < count; ++n)
            if (std::fabs(out[n]) < kFlush) out[n] = 0.0f;
        double* states[] = {&x1_, &x2_, &y1_, &y2_};
        for (double* s : states)
            if (std::fabs(*s) < kFlush) *s = 0.0;
    }
}
