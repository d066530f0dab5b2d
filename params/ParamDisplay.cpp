// ParamDisplay: the display rules of the parameter table.
#include "params/ParamDisplay.h"

#include "params/FormulaCurves.h"
#include "params/ParamCurve.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "params/TempoRatio.h"
#include "params/TextWriter.h"

#include <cmath>
#include <cstring>

namespace
{
using T = ParamTextRule;

float stored(const ParamDisplayContext& context, ParamId id)
{
    return context.memory != nullptr ? ParamTable::storedValue(*context.memory, id) : 0.0f;
}

// A switch counts as on at 0.5 or more, as the engine update tests it; no switch (-1) is off.
bool storedSwitchOn(const ParamDisplayContext& context, ParamId id)
{
    return stored(context, id) >= 0.5f;
}

// Time in ms; the text carries its unit.
void timeText(TextWriter& out, float ms)
{
    if (ms < 10.0f)
        out.fixed(ms, 3).text(" ms");
    else if (ms < 1000.0f)
        out.fixed(ms, 2).text(" ms");
    else
        out.fixed(ms / 1000.0f, 3).text(" s");
}

void frequencyTextA(TextWriter& out, float v)
{
    out.fixed(v, v < 10.0f ? 3 : (v < 100.0f ? 2 : 1));
}

void frequencyTextB(TextWriter& out, float v)
{
    out.fixed(v, v < 10.0f ? 2 : (v < 100.0f ? 1 : 0));
}

void chordText(TextWriter& out, const PresetMemory* memory)
{
    if (memory == nullptr) return;
    const size_t length = memory->chordTextLength();
    for (size_t i = 0; i < length; ++i)
    {
        const char c = memory->chordText[i];
        if (c >= 'a' && c <= 'c')
            out.integer(10 + (c - 'a'));
        else
            out.character(c);
        out.character(' ');
    }
}

const char* subOscFunctionText(float x)
{
    const double v = x;
    if (v < 1.0 / 6.0) return "noise";
    if (v < 1.0 / 3.0) return "square";
    if (v < 0.5) return "rampe";
    if (v < 2.0 / 3.0) return "saw";
    if (v < 5.0 / 6.0) return "triangle";
    return "sinus";
}

// The name of a three-way choice: the first below 1/3, the second below 2/3, else the third.
const char* byThirds(float x, const char* first, const char* second, const char* third)
{
    const double v = x;
    return v < 1.0 / 3.0 ? first : (v < 2.0 / 3.0 ? second : third);
}
} // namespace

bool ParamDisplay::text(ParamId id, float x, const ParamDisplayContext& context, char* text,
                        size_t size)
{
    TextWriter out(text, size);
    const ParamDescriptor& d = ParamTable::descriptor(id);
    x = FormulaCurves::clampUnit(x);
    const FormulaCurves::RateOptions rateOptions{context.freqAsBpm, context.mouseModifiers};
    switch (d.text)
    {
    case T::None:
        return false;
    case T::Plain3:
        out.fixed(x, 3);
        return false;
    case T::Curve3:
        out.fixed(ParamTable::physical(id, x), 3);
        return false;
    case T::CurveFrequencyA:
        frequencyTextA(out, ParamTable::physical(id, x));
        return false;
    case T::CurveFrequencyB:
        frequencyTextB(out, ParamTable::physical(id, x));
        return false;
    case T::CurveTime:
        timeText(out, ParamTable::physical(id, x));
        return true;
    case T::OneMinusTwoX:
        out.fixed(1.0f - 2.0f * x, 3);
        return false;
    case T::OneMinusX:
        out.fixed(1.0f - x, 3);
        return false;
    case T::TwoXMinusOne:
        out.fixed(2.0f * x - 1.0f, 3);
        return false;
    case T::Percent:
        out.fixed(x * 100.0f, 3);
        return false;
    case T::InvertedPercent:
        out.fixed((1.0f - x) * 100.0f, 3);
        return false;
    case T::BipolarPercent:
        out.fixed((2.0f * x - 1.0f) * 100.0f, 3);
        return false;
    case T::PercentFormat:
        if (x < 0.99f)
            out.fixed(x * 100.0f, 3);
        else
            out.text("100");
        return false;
    case T::Mix:
        if (x == 0.5f)
            out.text("50%-50%");
        else
            out.fixed((1.0f - x) * 100.0f, 1).character('-').fixed(x * 100.0f, 1);
        return false;
    case T::LfoRate:
    {
        if (storedSwitchOn(context, d.linkedId))
        {
            TempoRatio::lfo(x, text, size);
            return false;
        }
        float copy = x;
        FormulaCurves::lfoRate(&copy, false, rateOptions, text, size);
        return false;
    }
    case T::ClockRate:
    {
        if (storedSwitchOn(context, d.linkedId))
        {
            TempoRatio::clock(x, text, size);
            return false;
        }
        float copy = x;
        FormulaCurves::clockRate(&copy, false, rateOptions, text, size);
        return false;
    }
    case T::DelayTime:
        if (storedSwitchOn(context, d.linkedId))
        {
            const float r = TempoRatio::delay(1.0f - x);
            if (r < 0.0f)
                out.text("Tempo/").fixed(-r, 1);
            else
                out.text("Tempo*").fixed(r, 1);
        }
        else
        {
            out.fixed(ParamTable::physical(id, x), 3);
        }
        return false;
    case T::ChorusSpeed:
    {
        float v = FormulaCurves::chorusSpeed(x);
        if (storedSwitchOn(context, d.linkedId)) v *= 0.1111f;
        frequencyTextA(out, v);
        return false;
    }
    case T::RingSpeed:
    {
        const float v = ParamTable::physical(id, x);
        if (v < 10.0f)
            out.fixed(v, 3).text(" Hz");
        else if (v < 100.0f)
            out.fixed(v, 2).text(" Hz");
        else if (v < 1000.0f)
            out.fixed(v, 1).text(" Hz");
        else
            out.fixed(v / 1000.0f, 3).text(" Khz");
        return true;
    }
    case T::Feet:
        FormulaCurves::feet(x, text, size);
        return false;
    case T::Tuning:
        FormulaCurves::tuningRatio(x, text, size);
        return false;
    case T::SemitoneRange:
        FormulaCurves::semitoneRange(x, text, size);
        return false;
    case T::SubOscFunction:
        out.text(subOscFunctionText(x));
        return false;
    case T::OnOff:
        out.text(x < 0.5f ? "Off" : "On");
        return false;
    case T::OnOffInverted:
        out.text(x < 0.5f ? "On" : "Off");
        return false;
    case T::NoiseColour:
        out.text(x < 0.5f ? "White" : "Pink");
        return false;
    case T::ChorusType:
        // Three names over the thirds, while the engine switches its two types at 0.5.
        out.text(byThirds(x, "Chorus 1", "Chorus 2", "Chorus 3"));
        return false;
    case T::ReverbType:
        out.text(byThirds(x, "Large", "Med.", "Small"));
        return false;
    case T::ChordText:
        chordText(out, context.memory);
        return false;
    case T::FineTuning:
    {
        // The store holds the fine tuning within -50..50; a memory from outside may not.
        float detune = stored(context, id);
        if (!(detune >= -50.0f)) detune = std::isnan(detune) ? 0.0f : -50.0f;
        if (detune > 50.0f) detune = 50.0f;
        out.fixed(440.0f - detune, 1);
        return false;
    }
    case T::PresetBrowser:
        if (context.presetTexts != nullptr) context.presetTexts->presetText(id, text, size);
        return false;
    case T::Version:
        if (context.versionWithFormatName) out.text("VST3 ");
        out.text(kVersion);
        return false;
    case T::Balance:
        if (x == 0.5f)
            out.text(" C ");
        else if (x == 0.0f)
            out.text("L ");
        else if (x == 1.0f)
            out.text("R ");
        else if (x < 0.5f)
            out.text("L:").fixed((0.5f - x) * 200.0f, 2).character('%');
        else
            out.text("R:").fixed((x - 0.5f) * 200.0f, 2).character('%');
        return false;
    }
    return false;
}

const char* ParamDisplay::unit(ParamId id, const ParamDisplayContext& context)
{
    const ParamDescriptor& d = ParamTable::descriptor(id);
    switch (d.unit)
    {
    case ParamUnitRule::None:
        return "";
    case ParamUnitRule::Percent:
        return "%";
    case ParamUnitRule::Semitone:
        return "semitone";
    case ParamUnitRule::Hertz:
        return "Hz";
    case ParamUnitRule::Decibel:
        return "dB";
    case ParamUnitRule::ClockRate:
        if (storedSwitchOn(context, d.linkedId)) return "";
        return context.freqAsBpm ? "Bpm" : "Hz";
    case ParamUnitRule::DelayTime:
        return storedSwitchOn(context, d.linkedId) ? "" : "ms";
    case ParamUnitRule::ChorusSpeed:
        return context.freqAsBpm ? "Bpm" : "Hz";
    }
    return "";
}

void ParamDisplay::hostText(ParamId id, float x, const ParamDisplayContext& context, char* text)
{
    char full[1024];
    const bool unitInText = ParamDisplay::text(id, x, context, full, sizeof full);
    const size_t length = std::strlen(full);
    TextWriter tail(full + length, sizeof full - length);
    tail.character(' ');
    if (!unitInText) tail.text(unit(id, context));
    TextWriter host(text, kHostTextLength + 1);
    host.text(full);
}
