// ParamCurve: the fixed breakpoint curves between a normalized value 0..1 and a physical value.
//
// A curve is a constant table of N + 1 single-precision breakpoints placed at 0, 1/N .. 1, read by
// linear interpolation in double precision and rounded to single precision, so that a value on a
// breakpoint gives that breakpoint. The engine update and the display texts call the same curves,
// so what the user reads is what the engine receives; `toNormalized` inverts a curve for the
// built-in voices, which keep physical settings.
//
// Any float is valid input: values outside 0..1 give the end breakpoints and NaN reads as 0 (the
// low end), so no input ever indexes outside a table. Nothing here allocates; the audio thread
// calls the curves whenever a parameter is applied.
#pragma once

#include <cstdint>

enum class ParamCurveId : int8_t
{
    None = -1,
    ModAmount,
    PulseWidth,
    Level,
    HighPassFrequency,
    LowPassFrequency,
    LineResonance,
    AttackTime,
    DecayTime,
    ReleaseTime,
    LfoRate,
    SubOscDepth,
    RingEnvelopeTime,
    RingSpeed,
    SustainTime,
    OutputLevel,
    ClockRate,
    GlideTime,
    DelayTime,
    PhaserSweep,
    EqFrequency1,
    EqFrequency2,
    EqResonance,
    EqGain,
    PreDelay,
    ResonatorFrequency1,
    ResonatorFrequency2,
    ResonatorFrequency3,
    ResonatorEmphasis,
    ResonatorGain,
    SemitoneRange,
    Count
};

class ParamCurve
{
public:
    static constexpr int32_t kCurveCount = static_cast<int32_t>(ParamCurveId::Count);
    // The resonator kind code for which the gain curve adds 10 dB.
    static constexpr int32_t kResonatorGainBoostKind = 21;

    constexpr ParamCurve(const float* breakpoints, int32_t count)
        : breakpoints_(breakpoints), count_(count)
    {
    }

    // The curve of an id; None or an id outside the enumeration answers a flat curve at 0.
    static const ParamCurve& of(ParamCurveId id);

    // Normalized to physical.
    float map(float x) const;
    // Physical to normalized. Inner breakpoint k gives exactly k / N; a value at or beyond the
    // t[0] end gives 0 and one at or beyond the t[N] end gives 1, for rising and falling curves
    // alike; NaN gives 0.
    float toNormalized(float value) const;

    const float* breakpoints() const { return breakpoints_; }
    int32_t count() const { return count_; } // N + 1
    float first() const { return breakpoints_[0]; }
    float last() const { return breakpoints_[count_ - 1]; }

    // The inverse over any table of `count` breakpoints (count >= 2).
    static float physicalToNormalized(float value, const float* table, int32_t count);

    // The curves that choose their table by a selector.
    // Non-zero highPass selects the high-pass table, else the low-pass one.
    static float lineFilterFrequency(float x, int32_t highPass);
    // band 0: first band, non-zero: second band.
    static float eqFrequency(float x, int32_t band);
    // band 0, 1 or 2; another band reads band 0.
    static float resonatorFrequency(int32_t band, float x);
    // Adds 10 dB when kind is kResonatorGainBoostKind.
    static float resonatorGain(int32_t kind, float x);

private:
    const float* breakpoints_;
    int32_t count_;
};
