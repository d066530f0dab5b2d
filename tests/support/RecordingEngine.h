// A stand-in for the engine that records every setter call of the parameter applier as text,
// "name(arg, arg, ...)", with floats written to six significant digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Keeps no state but the list of calls: each setter appends one entry and returns nothing, and
// isVoiceAssigned is the only member that answers a value, without recording anything.
class RecordingEngine
{
public:
    // Entries in the order the calls were made; for example, setPan(2, 0.5f) then setEqOn(1) leave
    // {"setPan(2, 0.5)", "setEqOn(1)"}.
    std::vector<std::string> calls;

    // Each argument is turned to text by the overload matching its exact type, so an int32_t
    // prints as a plain integer and never through the float format.
    static std::string arg(int32_t v) { return std::to_string(v); }
    // A float is widened to double before formatting, so a float and a double of the same value
    // print the same text, e.g. 0.707f gives "0.707".
    static std::string arg(float v) { return arg(static_cast<double>(v)); }
    static std::string arg(double v)
    {
        // "%.6g" keeps six significant digits and switches to exponent form for large or small
        // values: 1500.0f gives "1500", 1e30f gives "1e+30"; 32 bytes hold any such result.
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v);
        return text;
    }
    // Text arguments are wrapped in double quotes, so abc records as "abc" with its quotes.
    static std::string arg(const char* v) { return std::string("\"") + v + "\""; }
    // Reads exactly six entries, so the pointer must reach at least six values; they print
    // comma-joined with no spaces, e.g. "[1,0,0,0,0,0]".
    static std::string arg(const int32_t* v)
    {
        std::string s = "[";
        for (int32_t k = 0; k < 6; ++k) s += (k ? "," : "") + std::to_string(v[k]);
        return s + "]";
    }
    // Only the first and the sixteenth value are shown, joined by "..", so the array must hold at
    // least sixteen floats; e.g. "0.5..1".
    static std::string arg(const float* v) { return arg(v[0]) + ".." + arg(v[15]); }

    template <class... A>
    static std::string call(const char* name, A... a)
    {
        // Builds "name(a, b, ...)": the fold expression below runs left to right, prefixing ", "
        // to every argument after the first; with no arguments the result is "name()".
        std::string s = std::string(name) + "(";
        bool first = true;
        ((s += (first ? "" : ", ") + arg(a), first = false), ...);
        return s + ")";
    }

    template <class... A>
    void rec(const char* name, A... a)
    {
        // The pack is forwarded by value, so each argument keeps the type the setter declared and
        // reaches the matching arg overload.
        calls.push_back(call(name, a...));
    }

    // Voice assignment answers for the play-mode family.
    int32_t isVoiceAssigned(int32_t voice) { return voice < 4 ? 1 : 0; }

    // The double frequency and the float rate and tempo share one six-digit format, so the
    // recorded text does not show which parameter was a double.
    void setLineLfoRate(int32_t k, float rate, double f, float tempo, int32_t s)
    {
        rec("setLineLfoRate", k, rate, f, tempo, s);
    }
    // The switch array is recorded as its first six entries, through the int32_t-pointer overload.
    void setLineLfoWaveform(int32_t k, const int32_t* sw, float sym, float d, float fade, float l)
    {
        rec("setLineLfoWaveform", k, sw, sym, d, fade, l);
    }
    void setPwmAmount(int32_t k, float x) { rec("setPwmAmount", k, x); }
    void setFmAmount(int32_t k, float x) { rec("setFmAmount", k, x); }
    void setPulseWidth(int32_t k, float x) { rec("setPulseWidth", k, x); }
    void setNoiseLevel(int32_t k, float x) { rec("setNoiseLevel", k, x); }
    void setLineFilters(int32_t k, float a, float b, float c, float d)
    {
        rec("setLineFilters", k, a, b, c, d);
    }
    void setEnvelopeAttack(int32_t e, float x) { rec("setEnvelopeAttack", e, x); }
    void setEnvelopeDecay(int32_t e, float x) { rec("setEnvelopeDecay", e, x); }
    void setEnvelopeRelease(int32_t e, float x) { rec("setEnvelopeRelease", e, x); }
    void setEnvelopeSustain(int32_t e, float x) { rec("setEnvelopeSustain", e, x); }
    void setEnvelopeInitialLevel(int32_t e, float x) { rec("setEnvelopeInitialLevel", e, x); }
    void setEnvelopeAttackLevel(int32_t e, float x) { rec("setEnvelopeAttackLevel", e, x); }
    void setFilterLevel(int32_t k, float x) { rec("setFilterLevel", k, x); }
    void setSineLevel(int32_t k, float x) { rec("setSineLevel", k, x); }
    void setVcaLevel(int32_t k, float x) { rec("setVcaLevel", k, x); }
    void setInitialLevel(int32_t k, float x) { rec("setInitialLevel", k, x); }
    void setInitialBrilliance(int32_t k, float x) { rec("setInitialBrilliance", k, x); }
    void setAfterLevel(int32_t k, float x) { rec("setAfterLevel", k, x); }
    void setAfterBrilliance(int32_t k, float x) { rec("setAfterBrilliance", k, x); }
    void setOscFeet(int32_t k, float x) { rec("setOscFeet", k, x); }
    void setDetune(int32_t k, float x) { rec("setDetune", k, x); }
    void setPan(int32_t k, float x) { rec("setPan", k, x); }
    void setOscWaveforms(int32_t k, int32_t a, int32_t b, int32_t c)
    {
        rec("setOscWaveforms", k, a, b, c);
    }
    void setLineFilterSwitch(int32_t k, int32_t w, int32_t o)
    {
        rec("setLineFilterSwitch", k, w, o);
    }
    void setFilterKeyFollow(int32_t k, int32_t o) { rec("setFilterKeyFollow", k, o); }
    void setBrilliance(float x) { rec("setBrilliance", x); }
    void setResonance(float x) { rec("setResonance", x); }
    void setKeyScaling(float a, float b, float c, float d) { rec("setKeyScaling", a, b, c, d); }
    // Same layout as the line LFO waveform, but with no line index in front of the switch array.
    void setSubOscLfoWaveform(const int32_t* sw, float sym, float d, float f, float l)
    {
        rec("setSubOscLfoWaveform", sw, sym, d, f, l);
    }
    void setSubOscLfoRate(float r, double f, float t, int32_t s)
    {
        rec("setSubOscLfoRate", r, f, t, s);
    }
    void setSubOscLfoDepths(float a, float b, float c) { rec("setSubOscLfoDepths", a, b, c); }
    void setVelocityPitch(float x) { rec("setVelocityPitch", x); }
    void setAfterLfo(float a, float b, float c) { rec("setAfterLfo", a, b, c); }
    void setLineLevels(float a, float b, float c) { rec("setLineLevels", a, b, c); }
    void setLinesOn(int32_t a, int32_t b, int32_t c) { rec("setLinesOn", a, b, c); }
    void setRingModulator(float a, float b, float c, float d, float e)
    {
        rec("setRingModulator", a, b, c, d, e);
    }
    void setDrift(float x) { rec("setDrift", x); }
    void setSustain(int32_t a, int32_t b, float t) { rec("setSustain", a, b, t); }
    void setOutputLevel(float x) { rec("setOutputLevel", x); }
    void setTuning(float f, float t) { rec("setTuning", f, t); }
    void setPitchBend(float x, int32_t c) { rec("setPitchBend", x, c); }
    void setPitchBendRange(float x) { rec("setPitchBendRange", x); }
    void setAfterRange(float x) { rec("setAfterRange", x); }
    void setModWheel(float x, int32_t c) { rec("setModWheel", x, c); }
    void setBypass(int32_t x) { rec("setBypass", x); }
    void setEffectsBypass(int32_t x) { rec("setEffectsBypass", x); }
    // Rate, factor and tempo are doubles, swing and gate floats; all print with six significant
    // digits.
    void setArpClock(double r, double f, double t, int32_t s, float sw, float g)
    {
        rec("setArpClock", r, f, t, s, sw, g);
    }
    void setGlide(float t, int32_t p, int32_t g, int32_t l) { rec("setGlide", t, p, g, l); }
    // The two delay times in their float form come first, then the three doubles, then the integer
    // switch, in parameter order.
    void setDelayTimes(float l, float r, double lf, double rf, double t, int32_t s)
    {
        rec("setDelayTimes", l, r, lf, rf, t, s);
    }
    void setDelayFeedback(float l, float r) { rec("setDelayFeedback", l, r); }
    void setDelayMix(float d, int32_t o) { rec("setDelayMix", d, o); }
    void setChorus(float s, float a, int32_t o) { rec("setChorus", s, a, o); }
    void setPhaser(int32_t o, float d, float s, float a, float r, float sp, float ph)
    {
        rec("setPhaser", o, d, s, a, r, sp, ph);
    }
    void setEqBand(int32_t b, float f, float q, float g, int32_t o)
    {
        rec("setEqBand", b, f, q, g, o);
    }
    void setEqOn(int32_t o) { rec("setEqOn", o); }
    void setReverbPreDelay(float x) { rec("setReverbPreDelay", x); }
    void setReverb(float a, float b, float c, float d) { rec("setReverb", a, b, c, d); }
    void setReverbOn(int32_t o) { rec("setReverbOn", o); }
    void setReverbType(int32_t t) { rec("setReverbType", t); }
    void setResonatorBand(int32_t b, int32_t t, int32_t s, float f, float e, float g)
    {
        rec("setResonatorBand", b, t, s, f, e, g);
    }
    void setResonatorOn(int32_t o) { rec("setResonatorOn", o); }
    void setEffectRoute(int32_t e, float r) { rec("setEffectRoute", e, r); }
    void setTranspose(float o) { rec("setTranspose", o); }
    void setArpeggiator(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                        int32_t h)
    {
        rec("setArpeggiator", a, b, c, d, e, f, g, h);
    }
    void setArpRestartLength(int32_t n) { rec("setArpRestartLength", n); }
    // The sequence text is recorded in quotes, so an empty text records as a pair of quotes inside
    // the parentheses.
    void setArpChordSequence(const char* t) { rec("setArpChordSequence", t); }
    // The step values are recorded as first..sixteenth, followed by the count and the last
    // integer, so the steps must span at least sixteen floats.
    void setStepArpData(const float* v, int32_t n, int32_t r) { rec("setStepArpData", v, n, r); }
    void setStepArpLength(int32_t n) { rec("setStepArpLength", n); }
    void setExpressionRouting(int32_t a, int32_t b) { rec("setExpressionRouting", a, b); }
    void setPolyphony(int32_t n) { rec("setPolyphony", n); }
    void setPlayMode(int32_t m, int32_t i, int32_t v) { rec("setPlayMode", m, i, v); }
    void setVoiceActive(int32_t v, int32_t o) { rec("setVoiceActive", v, o); }
    void setMixerTrajectoryType(int32_t t, int32_t r) { rec("setMixerTrajectoryType", t, r); }
    void setMixerRandom(float a, float s) { rec("setMixerRandom", a, s); }
    // A point's path by its first and last values.
    void setMixerPoint(int32_t p, int32_t n, float x, float y, const float* px, const float* py)
    {
        // Both path arrays must hold at least 128 values; the entry lists the point, count, x and
        // y, then px first and last, then py first and last: eight arguments in all.
        rec("setMixerPoint", p, n, x, y, px[0], px[127], py[0], py[127]);
    }
    void assignModulation(int32_t s, int32_t a, int32_t b, float x, int32_t o)
    {
        // Slot, source, destination, amount and switch, in parameter order; the amount prints with
        // six significant digits, e.g. 0.2f gives "0.2".
        rec("assignModulation", s, a, b, x, o);
    }
    void setModulationAmount(int32_t s, int32_t a, int32_t b, float x)
    {
        // Like assignModulation without the trailing switch, so the two calls stay apart in the
        // record by name and by argument count.
        rec("setModulationAmount", s, a, b, x);
    }
    // clang-format on
};
