// FormulaCurves: chorus speed, footage, bend range, tuning and the rate curves.
#include "params/FormulaCurves.h"

#include "params/ParamCurve.h"
#include "params/TextWriter.h"

#include <cmath>

namespace
{
float rateCurve(ParamCurveId id, float* x, bool keepValue,
                const FormulaCurves::RateOptions& options, char* text, size_t size)
{
    const ParamCurve& curve = ParamCurve::of(id);
    float v = curve.map(*x);
    TextWriter out(text, text != nullptr ? size : 0);
    if (!options.freqAsBpm)
    {
        out.fixed(v, v < 10.0f ? 3 : (v < 100.0f ? 1 : 0));
        return v;
    }
    if (options.mouseModifiers == 0 && !keepValue)
    {
        // trunc(v * 60 + 0.5) rounds halves upward for the positive rates; writing x back makes
        // the next read land on the rounded rate.
        v = static_cast<float>(std::trunc(static_cast<double>(v) * 60.0 + 0.5) / 60.0);
        *x = curve.toNormalized(v);
    }
    out.fixed(v * 60.0f, 3);
    return v;
}
} // namespace

float FormulaCurves::clampUnit(float x)
{
    // A negated comparison catches NaN as well as negatives, since any comparison with NaN is
    // false.
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

float FormulaCurves::chorusSpeed(float x)
{
    x = clampUnit(x);
    // The pieces meet at their joints: 0.025 at x = 0.1, 0.1 at 0.2, 1.0 at 0.3, and the last
    // reaches 20 at x = 1.
    if (x < 0.1f) return x * 0.1875f + 0.00625f;
    if (x < 0.2f) return x * 0.75f - 0.05f;
    if (x < 0.3f) return x * 8.999999f - 1.6999998f;
    return x * 27.142859f - 7.1428576f;
}

float FormulaCurves::feet(float x, char* text, size_t size)
{
    x = clampUnit(x);
    TextWriter out(text, text != nullptr ? size : 0);
    struct Mark
    {
        float x;
        float factor;
        const char* text;
    };
    static constexpr Mark kMarks[] = {{0.0f, 4.0f, "+2 oct"},  {0.2f, 3.0f, "+1 oct +5th"},
                                      {0.4f, 2.0f, "+1 oct"},  {0.6f, 1.5f, "+5th"},
                                      {0.8f, 1.0f, "default"}, {1.0f, 0.5f, "-1 oct"}};
    for (const Mark& mark : kMarks)
    {
        // Only exact mark values get a named text; a NaN input, clamped to 0, reads "+2 oct".
        if (x == mark.x)
        {
            out.text(mark.text);
            return mark.factor;
        }
    }
    // Between two marks: b is the weight of the lower mark's factor, c of the upper's.
    float upper;
    float lowFactor, highFactor, lowOctaves, highOctaves;
    if (x < 0.2f)
        upper = 0.2f, lowFactor = 4.0f, highFactor = 3.0f, lowOctaves = 2.0f, highOctaves = 1.5f;
    else if (x < 0.4f)
        upper = 0.4f, lowFactor = 3.0f, highFactor = 2.0f, lowOctaves = 1.5f, highOctaves = 1.0f;
    else if (x < 0.6f)
        upper = 0.6f, lowFactor = 2.0f, highFactor = 1.5f, lowOctaves = 1.0f, highOctaves = 0.5f;
    else if (x < 0.8f)
        upper = 0.8f, lowFactor = 1.5f, highFactor = 1.0f, lowOctaves = 0.5f, highOctaves = 0.0f;
    else
        upper = 1.0f, lowFactor = 1.0f, highFactor = 0.5f, lowOctaves = 0.0f, highOctaves = -1.0f;
    // Example x = 0.5: upper 0.6, b = 0.5, c = 0.5, so the factor is 1.75 and the text "0.750
    // oct".
    const float b = (upper - x) / 0.2f;
    const float c = 1.0f - b;
    out.fixed(highOctaves * c + lowOctaves * b, 3).text(" oct");
    return highFactor * c + lowFactor * b;
}

float FormulaCurves::semitoneRange(float x, char* text, size_t size)
{
    const float v = ParamCurve::of(ParamCurveId::SemitoneRange).map(x);
    // v lies within 0..48: the conversion is always in range.
    const auto d = static_cast<int32_t>(static_cast<double>(v) + 0.5);
    TextWriter out(text, text != nullptr ? size : 0);
    if (d == 12)
        out.text("1 octave");
    else if (d == 24)
        out.text("2 octaves");
    else if (d == 48)
        out.text("4 octaves");
    else
        out.integer(d, 2).text(" semitone");
    return static_cast<float>(d);
}

double FormulaCurves::tuningRatio(float x, char* text, size_t size)
{
    // Example x = 0.75: s = 6, the ratio is 2^(6/12) ≈ 1.4142 and the text "6.000"; the clamp
    // keeps the ratio within 0.5..2.
    const float s = clampUnit(x) * 12.0f * 2.0f - 12.0f;
    TextWriter out(text, text != nullptr ? size : 0);
    out.fixed(s, 3);
    return std::pow(kSemitoneRatio, static_cast<double>(s));
}

float FormulaCurves::lfoRate(float* x, bool keepValue, const RateOptions& options, char* text,
                             size_t size)
{
    return rateCurve(ParamCurveId::LfoRate, x, keepValue, options, text, size);
}

float FormulaCurves::clockRate(float* x, bool keepValue, const RateOptions& options, char* text,
                               size_t size)
{
    return rateCurve(ParamCurveId::ClockRate, x, keepValue, options, text, size);
}
