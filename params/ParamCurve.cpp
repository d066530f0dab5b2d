// ParamCurve: the breakpoint tables, their interpolation and their inverse.
#include "params/ParamCurve.h"

#include <cmath>

namespace
{
// clang-format off
constexpr float kModAmount[] = {0.0f, 0.08f, 0.36f, 0.5f, 0.82f, 1.0f};
constexpr float kPulseWidth[] = {0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f, 0.1f};
constexpr float kLevel[] = {0.0f, 0.01f, 0.05f, 0.1f, 0.3f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
constexpr float kHighPassFrequency[] = {5.0f, 50.0f, 100.0f, 500.0f, 700.0f, 1000.0f, 3000.0f,
                                        5000.0f, 7000.0f, 10000.0f, 16000.0f};
constexpr float kLowPassFrequency[] = {20.0f, 35.0f, 40.0f, 60.0f, 150.0f, 350.0f, 500.0f,
                                       1200.0f, 2600.0f, 6200.0f, 20000.0f};
constexpr float kLineResonance[] = {0.0f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 4.0f,
                                    6.0f};
constexpr float kAttackTime[] = {0.0f, 1.0f, 3.0f, 5.0f, 10.0f, 50.0f, 100.0f, 300.0f, 700.0f,
                                 1000.0f, 10000.0f};
constexpr float kDecayTime[] = {0.2f, 1.0f, 3.0f, 5.0f, 10.0f, 50.0f, 100.0f, 300.0f, 700.0f,
                                1000.0f, 10000.0f};
constexpr float kReleaseTime[] = {0.2f, 5.0f, 10.0f, 30.0f, 50.0f, 100.0f, 500.0f, 1000.0f,
                                  5000.0f, 10000.0f, 15000.0f};
constexpr float kLfoRate[] = {0.0005f, 0.03f, 0.05f, 0.1f, 0.3f, 0.5f, 1.0f, 3.0f, 5.0f, 10.0f,
                              30.0f, 50.0f, 100.0f};
constexpr float kSubOscDepth[] = {0.0001f, 0.001f, 0.01f, 0.1f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                  0.7f, 1.0f};
constexpr float kRingEnvelopeTime[] = {0.0f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 30.0f, 50.0f, 70.0f,
                                       100.0f, 500.0f};
constexpr float kRingSpeed[] = {0.05f, 0.5f, 1.0f, 5.0f, 10.0f, 50.0f, 100.0f, 150.0f, 200.0f,
                                250.0f, 300.0f};
constexpr float kSustainTime[] = {0.0f, 5.0f, 10.0f, 100.0f, 500.0f, 1000.0f, 1500.0f, 2000.0f,
                                  3000.0f, 5000.0f, 10000.0f};
constexpr float kOutputLevel[] = {0.0f, 0.07f, 0.13f, 0.17f, 0.2f, 0.23f, 0.27f, 0.3f, 0.4f, 0.5f,
                                  0.7f};
constexpr float kClockRate[] = {0.1f, 0.5f, 0.7f, 1.0f, 2.0f, 3.0f, 4.0f, 8.0f, 10.0f, 12.0f,
                                16.0f, 18.0f, 20.0f, 48.0f};
constexpr float kGlideTime[] = {0.0f, 5.0f, 10.0f, 50.0f, 100.0f, 200.0f, 300.0f, 500.0f, 700.0f,
                                1000.0f, 5000.0f};
constexpr float kDelayTime[] = {1.0f, 5.0f, 10.0f, 50.0f, 100.0f, 200.0f, 300.0f, 500.0f, 700.0f,
                                1000.0f, 5000.0f};
constexpr float kPhaserSweep[] = {1000.0f, 1500.0f, 1700.0f, 2000.0f, 2500.0f, 2700.0f, 3000.0f,
                                  4000.0f, 5000.0f, 6000.0f, 8000.0f};
constexpr float kEqFrequency1[] = {30.0f, 100.0f, 200.0f, 300.0f, 500.0f, 700.0f, 1000.0f,
                                   1500.0f, 2000.0f, 2500.0f, 3000.0f};
constexpr float kEqFrequency2[] = {3000.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f,
                                   10000.0f, 12000.0f, 15000.0f, 18000.0f};
constexpr float kEqResonance[] = {0.3f, 0.4f, 0.52f, 0.7f, 1.0f, 1.4f, 2.0f};
constexpr float kEqGain[] = {-12.0f, -6.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 6.0f,
                             12.0f};
constexpr float kPreDelay[] = {1.0f, 3.0f, 5.0f, 7.0f, 10.0f, 20.0f, 30.0f, 50.0f, 100.0f, 500.0f,
                               700.0f};
constexpr float kResonatorFrequency1[] = {50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 100.0f, 150.0f,
                                          200.0f, 250.0f, 300.0f, 350.0f};
constexpr float kResonatorFrequency2[] = {300.0f, 400.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f,
                                          1000.0f, 1300.0f, 1500.0f, 1700.0f};
constexpr float kResonatorFrequency3[] = {1500.0f, 2000.0f, 2500.0f, 3000.0f, 3500.0f, 4000.0f,
                                          4500.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f};
constexpr float kResonatorEmphasis[] = {0.1f, 0.4f, 0.707f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f,
                                        10.0f, 15.0f};
constexpr float kResonatorGain[] = {-30.0f, -25.0f, -20.0f, -15.0f, -10.0f, -5.0f, -3.0f, -1.0f,
                                    0.0f, 1.0f, 5.0f};
constexpr float kSemitoneRange[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f,
                                    10.0f, 11.0f, 12.0f, 24.0f, 48.0f};
constexpr float kFlatZero[] = {0.0f, 0.0f};
// clang-format on

template <int32_t Count>
constexpr ParamCurve curve(const float (&table)[Count])
{
    return ParamCurve(table, Count);
}

// In the order of ParamCurveId.
constexpr ParamCurve kCurves[] = {
    curve(kModAmount),
    curve(kPulseWidth),
    curve(kLevel),
    curve(kHighPassFrequency),
    curve(kLowPassFrequency),
    curve(kLineResonance),
    curve(kAttackTime),
    curve(kDecayTime),
    curve(kReleaseTime),
    curve(kLfoRate),
    curve(kSubOscDepth),
    curve(kRingEnvelopeTime),
    curve(kRingSpeed),
    curve(kSustainTime),
    curve(kOutputLevel),
    curve(kClockRate),
    curve(kGlideTime),
    curve(kDelayTime),
    curve(kPhaserSweep),
    curve(kEqFrequency1),
    curve(kEqFrequency2),
    curve(kEqResonance),
    curve(kEqGain),
    curve(kPreDelay),
    curve(kResonatorFrequency1),
    curve(kResonatorFrequency2),
    curve(kResonatorFrequency3),
    curve(kResonatorEmphasis),
    curve(kResonatorGain),
    curve(kSemitoneRange),
};
static_assert(sizeof(kCurves) / sizeof(kCurves[0]) == ParamCurve::kCurveCount);

constexpr ParamCurve kFlatZeroCurve = curve(kFlatZero);

// Wider than the rounding of the float nearest k / N, times N <= 14 (at most 14 x 2^-25),
// far narrower than any step of a normalized value that a host or the editor sends.
constexpr double kBreakpointTolerance = 1e-6;
} // namespace

const ParamCurve& ParamCurve::of(ParamCurveId id)
{
    const auto index = static_cast<int32_t>(id);
    if (index < 0 || index >= kCurveCount) return kFlatZeroCurve;
    return kCurves[index];
}

float ParamCurve::map(float x) const
{
    // NaN fails the first test and reads as the low end.
    if (!(x > 0.0f)) return breakpoints_[0];
    const int32_t n = count_ - 1;
    if (x >= 1.0f) return breakpoints_[n];
    // x < 1 in single precision keeps x * N below N in double precision: i stays within 0..N-1.
    const double p = static_cast<double>(x) * n;
    const auto i = static_cast<int32_t>(p);
    const double f = p - i;
    // The float nearest k / N lies within a float rounding of the breakpoint: it gives the
    // breakpoint itself, not a neighbour's trace of a few ulps.
    if (f > 1.0 - kBreakpointTolerance) return breakpoints_[i + 1];
    if (f < kBreakpointTolerance) return breakpoints_[i];
    return static_cast<float>(static_cast<double>(breakpoints_[i]) * (1.0 - f) +
                              static_cast<double>(breakpoints_[i + 1]) * f);
}

float ParamCurve::toNormalized(float value) const
{
    return physicalToNormalized(value, breakpoints_, count_);
}

float ParamCurve::physicalToNormalized(float value, const float* t, int32_t count)
{
    if (count < 2 || std::isnan(value)) return 0.0f;
    const int32_t n = count - 1;
    const bool falling = t[0] > t[n];
    // The ends map to the ends of their own side, for rising and falling tables alike.
    if (falling ? value >= t[0] : value <= t[0]) return 0.0f;
    if (falling ? value <= t[n] : value >= t[n]) return 1.0f;
    int32_t i = 1;
    while (i <= n && (falling ? !(t[i] < value) : !(t[i] > value))) ++i;
    if (i > n) return 0.0f; // unreachable: the end test above catches it
    // The segment that begins on a breakpoint gives that breakpoint's place exactly.
    if (value == t[i - 1]) return static_cast<float>(static_cast<double>(i - 1) / n);
    const float a = static_cast<float>(i - 1) * t[i];
    const float b = static_cast<float>(i) * t[i - 1];
    const float d = t[i] - t[i - 1];
    const double r =
        (static_cast<double>(value) + a - b) / (static_cast<double>(d) * static_cast<double>(n));
    return static_cast<float>(r);
}

float ParamCurve::lineFilterFrequency(float x, int32_t highPass)
{
    return of(highPass != 0 ? ParamCurveId::HighPassFrequency : ParamCurveId::LowPassFrequency)
        .map(x);
}

float ParamCurve::eqFrequency(float x, int32_t band)
{
    return of(band != 0 ? ParamCurveId::EqFrequency2 : ParamCurveId::EqFrequency1).map(x);
}

float ParamCurve::resonatorFrequency(int32_t band, float x)
{
    switch (band)
    {
    case 1:
        return of(ParamCurveId::ResonatorFrequency2).map(x);
    case 2:
        return of(ParamCurveId::ResonatorFrequency3).map(x);
    default:
        return of(ParamCurveId::ResonatorFrequency1).map(x);
    }
}

float ParamCurve::resonatorGain(int32_t kind, float x)
{
    const float gain = of(ParamCurveId::ResonatorGain).map(x);
    return kind == kResonatorGainBoostKind ? gain + 10.0f : gain;
}
