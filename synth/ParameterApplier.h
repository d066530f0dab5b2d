// ParameterApplier: sends the stored values of one parameter family to the engine.
//
// Applying an id reads the values of its whole family from the current memory, converts them to
// physical units with the parameter curves and calls the family's engine setters in a fixed
// order; applying any member re-sends the whole family. The synth object calls it for every
// store and, in ascending id order, for a whole memory after a preset change.
//
// The applier is a template over the engine type so that tests can pass a recording engine with
// the same setter names while the plug-in calls CMoteurSynthese directly: no virtual call and no
// adapter sit between a parameter change and the engine, and the code under test is the code
// that runs. Nothing here allocates or locks; it runs on whichever thread stores a parameter.
#pragma once

#include "params/FormulaCurves.h"
#include "params/ParamCurve.h"
#include "params/ParamId.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "params/TempoRatio.h"

#include <cstdint>

// What an application reads besides the stored values.
struct ApplyInputs
{
    const PresetMemory* memory = nullptr;
    float tempo = 120.0f;
    bool deferredUpdates = true;
    FormulaCurves::RateOptions rateOptions;
    // The line mixer's distances from the point to the three line centres and the distance at
    // which a line's level reaches 0.
    const double* lineDistance = nullptr;
    double referenceDistance = 1.0;
};

// The modulation-matrix choices last sent to the engine, per slot (0..13).
struct ModulationChoices
{
    static constexpr int32_t kSlots = 14;
    int32_t source[kSlots];
    int32_t destination[kSlots];
    // Slots 0..8 choose their source; VELO, AFTER, WHEEL, ARP1 and ARP2 have a fixed one.
    ModulationChoices() { reset(); }
    void reset();
};

class ApplyRules
{
public:
    static constexpr ParamId kHighestId = 410;

    // A stored value used as an index or count: whole, and inside the range of an int; NaN is 0.
    static int32_t wholeIndex(float value);
    // A switch is on from 0.5 up (NaN is off).
    static int32_t on(float value) { return value >= 0.5f ? 1 : 0; }
    static float curve(ParamCurveId id, float x) { return ParamCurve::of(id).map(x); }

    // The sub-oscillator LFO waveform chosen by a value, as the six switches in the LFO's order
    // (sine, triangle, ramp down, ramp up, square, noise).
    static void subOscWaveform(float v, int32_t switches[6]);
    // Resonator filter type of the band rows and of the type row.
    static int32_t resonatorType(float v);
    // Arpeggiator settings.
    static int32_t arpThirds(float v); // 3, 2, 1 for the thirds of 0..1
    static int32_t arpDirection(float up, float down);
    static int32_t arpType(float menuIndex);
    // Play mode and unison voices of the stored menu indices; polyphony 1..16.
    static void playMode(float modeIndex, float unisonIndex, int32_t& mode, int32_t& voices);
    static int32_t polyphony(float index);
    static int32_t stepArpLength(float v);
    static int32_t reverbType(float v);
    // A route value that is not exactly 0..6 is Off.
    static float effectRoute(float v);
    // The level of line n (0..2) from the switches and the mixer distances.
    static float lineLevel(const PresetMemory& m, const ApplyInputs& in, int32_t n);
    // The modulation slot of a source-menu, destination-menu or amount id, or -1.
    static int32_t menuSlot(ParamId id);
    static int32_t amountSlot(ParamId id);
    static ParamId amountIdOfSlot(int32_t slot);
    static ParamId sourceIdOfSlot(int32_t slot); // -1 for the slots with a fixed source
    static ParamId destinationIdOfSlot(int32_t slot);

    // A whole-memory pass: applies every id from 0 to 288 in ascending order and marks each one
    // for the GUI right after it is applied, then marks the line-voice selections 418..450.
    // Families that several ids trigger are sent several times; the last sending carries the
    // whole memory.
    static constexpr ParamId kApplyAllLast = 288;
    static constexpr ParamId kLineVoiceFirst = pid::kLineVoice1;
    static constexpr ParamId kLineVoiceLast = pid::kLineVoiceLast;
    template <class ApplyOne, class Mark>
    static void applyAll(ApplyOne&& applyOne, Mark&& mark)
    {
        for (ParamId id = 0; id <= kApplyAllLast; ++id)
        {
            applyOne(id);
            mark(id);
        }
        for (ParamId id = kLineVoiceFirst; id <= kLineVoiceLast; ++id) mark(id);
    }
};

template <class Engine>
class ParameterApplier
{
public:
    // Applies one id. Answers false for an id that no family names (the caller handles those).
    static bool apply(Engine& e, ParamId id, const ApplyInputs& in, ModulationChoices& choices);

private:
    static float v(const ApplyInputs& in, ParamId id)
    {
        return ParamTable::storedValue(*in.memory, id);
    }
    static float o(const ApplyInputs& in, ParamId id) { return ApplyRules::on(v(in, id)); }
    static bool lineFamily(Engine& e, ParamId id, const ApplyInputs& in);
    static bool lineSwitchFamily(Engine& e, ParamId id, const ApplyInputs& in);
    static bool globalFamily(Engine& e, ParamId id, const ApplyInputs& in);
    static bool effectFamily(Engine& e, ParamId id, const ApplyInputs& in);
    static bool keyboardFamily(Engine& e, ParamId id, const ApplyInputs& in);
    static bool modulationFamily(Engine& e, ParamId id, const ApplyInputs& in,
                                 ModulationChoices& choices);
    static void lineLevels(Engine& e, const ApplyInputs& in);
    static void glide(Engine& e, const ApplyInputs& in);
    static void resonatorBand(Engine& e, const ApplyInputs& in, int32_t band, int32_t type);
};

template <class Engine>
bool ParameterApplier<Engine>::apply(Engine& e, ParamId id, const ApplyInputs& in,
                                     ModulationChoices& choices)
{
    if (in.memory == nullptr || static_cast<uint32_t>(id) > ApplyRules::kHighestId) return false;
    return lineFamily(e, id, in) || lineSwitchFamily(e, id, in) || globalFamily(e, id, in) ||
           effectFamily(e, id, in) || keyboardFamily(e, id, in) ||
           modulationFamily(e, id, in, choices);
}

template <class Engine>
bool ParameterApplier<Engine>::lineFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    // Lines 2 and 3 repeat line 1's ids 0..27 with offsets 28 and 55, except that line 2 keeps
    // its footage at 49 and its touch ids one higher, and line 3 its detune at 77 and touch ids
    // from 78.
    int32_t line = -1;
    int32_t r = -1; // the line-1 id of the role
    if (id >= 0 && id <= 27)
    {
        line = 0;
        r = id;
    }
    else if (id >= 28 && id <= 54)
    {
        line = 1;
        r = id == 49 ? 25 : id >= 50 && id <= 53 ? id - 29 : id == 54 ? 27 : id - 28;
    }
    else if (id >= 55 && id <= 82)
    {
        line = 2;
        r = id == 76               ? 25
            : id == 77             ? 26
            : id >= 78 && id <= 81 ? id - 57
            : id == 82             ? 27
                                   : id - 55;
    }
    else if (id == 219)
    {
        line = 1;
        r = 26;
    }
    else if (id == 167 || id == 171 || id == 175)
    {
        line = (id - 167) / 4;
        r = 0;
    }
    if (line < 0) return false;
    const ParamId lfoRate[3] = {0, 28, 55};
    const ParamId lfoSync[3] = {167, 171, 175};
    const ParamId base[3] = {0, 28, 55}; // ids 1..20 of line 1 map to base + offset
    const ParamId touch[3] = {21, 50, 78};
    const ParamId feet[3] = {25, 49, 76};
    const ParamId detune[3] = {26, 219, 77};
    const ParamId pan[3] = {27, 54, 82};
    const ParamId b = base[line];
    using C = ParamCurveId;
    switch (r)
    {
    case 0:
    {
        float x = v(in, lfoRate[line]); // a copy: applying never rewrites a stored value
        const float rate = FormulaCurves::lfoRate(&x, false, in.rateOptions, nullptr, 0);
        e.setLineLfoRate(line, rate, TempoRatio::lfo(v(in, lfoRate[line])), in.tempo,
                         o(in, lfoSync[line]));
        const int32_t triangle[6] = {0, 1, 0, 0, 0, 0};
        e.setLineLfoWaveform(line, triangle, 0.5f, 0.0f, 0.0f, 1.0f);
        break;
    }
    case 1:
        e.setPwmAmount(line, ApplyRules::curve(C::ModAmount, v(in, b + 1)));
        break;
    case 2:
        e.setFmAmount(line, ApplyRules::curve(C::ModAmount, v(in, b + 2)));
        break;
    case 3:
        e.setPulseWidth(line, ApplyRules::curve(C::PulseWidth, v(in, b + 3)));
        break;
    case 4:
        e.setNoiseLevel(line, v(in, b + 4));
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        e.setLineFilters(line, ParamCurve::lineFilterFrequency(v(in, b + 7), 0),
                         ApplyRules::curve(C::LineResonance, v(in, b + 8)),
                         ParamCurve::lineFilterFrequency(v(in, b + 5), 1),
                         ApplyRules::curve(C::LineResonance, v(in, b + 6)));
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    {
        const int32_t env = 3 + line;
        e.setEnvelopeAttack(env, ApplyRules::curve(C::AttackTime, v(in, b + 11)));
        e.setEnvelopeDecay(env, ApplyRules::curve(C::DecayTime, v(in, b + 12)));
        e.setEnvelopeRelease(env, ApplyRules::curve(C::ReleaseTime, v(in, b + 13)));
        e.setEnvelopeInitialLevel(env, -0.5f * ApplyRules::curve(C::Level, v(in, b + 9)));
        e.setEnvelopeAttackLevel(env, ApplyRules::curve(C::Level, v(in, b + 10)));
        break;
    }
    case 14:
        e.setFilterLevel(line, v(in, b + 14));
        break;
    case 15:
        e.setSineLevel(line, v(in, b + 15));
        break;
    case 16:
        e.setEnvelopeAttack(line, ApplyRules::curve(C::AttackTime, v(in, b + 16)));
        break;
    case 17:
        e.setEnvelopeDecay(line, ApplyRules::curve(C::DecayTime, v(in, b + 17)));
        break;
    case 18:
        e.setEnvelopeSustain(line, ApplyRules::curve(C::Level, v(in, b + 18)));
        break;
    case 19:
        e.setEnvelopeRelease(line, ApplyRules::curve(C::ReleaseTime, v(in, b + 19)));
        break;
    case 20:
        e.setVcaLevel(line, v(in, b + 20));
        break;
    case 21:
    case 22:
    case 23:
    case 24:
    {
        const ParamId t = touch[line]; // brilliance, level, after brilliance, after level
        e.setInitialLevel(line, v(in, t + 1));
        e.setInitialBrilliance(line, v(in, t));
        e.setAfterLevel(line, v(in, t + 3));
        e.setAfterBrilliance(line, v(in, t + 2));
        break;
    }
    case 25:
        e.setOscFeet(line, FormulaCurves::feet(v(in, feet[line]), nullptr, 0));
        break;
    case 26:
        e.setDetune(line, 1.0f - 2.0f * v(in, detune[line]));
        break;
    case 27:
        e.setPan(line, 2.0f * v(in, pan[line]) - 1.0f);
        break;
    default:
        return false;
    }
    return true;
}

template <class Engine>
bool ParameterApplier<Engine>::lineSwitchFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    if (id >= 164 && id <= 174 && id != 167 && id != 171)
    {
        const int32_t line = (id - 164) / 4;
        const ParamId p = 164 + 4 * line; // pulse, triangle, saw
        e.setOscWaveforms(line, o(in, p + 2), o(in, p), o(in, p + 1));
        return true;
    }
    if (id >= 220 && id <= 225)
    {
        const int32_t line = (id - 220) / 2;
        const ParamId hp = 220 + 2 * line;
        e.setLineFilterSwitch(line, 0, o(in, hp));
        e.setLineFilterSwitch(line, 1, o(in, hp + 1));
        return true;
    }
    if (id >= 226 && id <= 228)
    {
        e.setFilterKeyFollow(id - 226, o(in, id));
        return true;
    }
    return false;
}

template <class Engine>
void ParameterApplier<Engine>::lineLevels(Engine& e, const ApplyInputs& in)
{
    e.setLineLevels(ApplyRules::lineLevel(*in.memory, in, 0),
                    ApplyRules::lineLevel(*in.memory, in, 1),
                    ApplyRules::lineLevel(*in.memory, in, 2));
}

template <class Engine>
void ParameterApplier<Engine>::glide(Engine& e, const ApplyInputs& in)
{
    e.setGlide(ApplyRules::curve(ParamCurveId::GlideTime, v(in, 126)), o(in, 193), o(in, 194),
               o(in, 190));
}

template <class Engine>
bool ParameterApplier<Engine>::globalFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    using C = ParamCurveId;
    switch (id)
    {
    case 83:
        e.setBrilliance(1.0f - 2.0f * v(in, 83));
        return true;
    case 84:
        e.setResonance(1.0f - v(in, 84));
        return true;
    case 85:
    case 86:
    case 87:
    case 88:
        e.setKeyScaling(2.0f * v(in, 85) - 1.0f, 2.0f * v(in, 86) - 1.0f, 2.0f * v(in, 87) - 1.0f,
                        2.0f * v(in, 88) - 1.0f);
        return true;
    case 89:
    {
        int32_t switches[6];
        ApplyRules::subOscWaveform(v(in, 89), switches);
        e.setSubOscLfoWaveform(switches, 0.5f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    case 90:
    case 179:
    {
        float x = v(in, 90);
        const float rate = FormulaCurves::lfoRate(&x, true, in.rateOptions, nullptr, 0);
        e.setSubOscLfoRate(rate, TempoRatio::lfo(v(in, 90)), in.tempo, o(in, 179));
        return true;
    }
    case 91:
    case 92:
    case 93:
        e.setSubOscLfoDepths(ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, 91)),
                             ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, 92)),
                             ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, 93)));
        return true;
    case 94:
        e.setVelocityPitch(1.0f - v(in, 94));
        return true;
    case 95:
    case 96:
    case 97:
        e.setAfterLfo(1.0f - v(in, 95), 1.0f - v(in, 96), 1.0f - v(in, 97));
        return true;
    case 98:
    case 99:
    case 100:
    case 176:
    case 177:
    case 178:
    case 409:
    case 410:
        lineLevels(e, in);
        return true;
    case 229:
    case 230:
    case 231:
        e.setLinesOn(o(in, 229), o(in, 230), o(in, 231));
        lineLevels(e, in);
        return true;
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
        e.setRingModulator(ApplyRules::curve(C::RingEnvelopeTime, 1.0f - v(in, 101)),
                           ApplyRules::curve(C::RingEnvelopeTime, 1.0f - v(in, 102)),
                           1.0f - v(in, 103), ApplyRules::curve(C::RingSpeed, 1.0f - v(in, 104)),
                           1.0f - v(in, 105));
        return true;
    case 127:
        e.setDrift(v(in, 127));
        return true;
    case 106:
    case 191:
    case 192:
        e.setSustain(o(in, 191), o(in, 192), ApplyRules::curve(C::SustainTime, v(in, 106)));
        return true;
    case 107:
        e.setOutputLevel(ApplyRules::curve(C::OutputLevel, v(in, 107)));
        return true;
    case 108:
    case 282:
        e.setTuning(static_cast<float>(FormulaCurves::tuningRatio(v(in, 108), nullptr, 0)),
                    v(in, 282));
        return true;
    case 123:
        e.setPitchBend(2.0f * v(in, 123) - 1.0f, -1);
        return true;
    case 195:
        e.setPitchBendRange(FormulaCurves::semitoneRange(v(in, 195), nullptr, 0));
        return true;
    case 196:
        e.setAfterRange(v(in, 196));
        return true;
    case 124:
        e.setModWheel(v(in, 124), -1);
        return true;
    case 163:
        e.setBypass(v(in, 163) < 0.5f ? 1 : 0);
        return true;
    case 276:
        e.setEffectsBypass(o(in, 276));
        return true;
    case 283:
    case 284:
    case 285:
    case 286:
    case 287:
    case 288:
        return true; // test values: the engine operation that would take them is empty
    default:
        return false;
    }
}

template <class Engine>
void ParameterApplier<Engine>::resonatorBand(Engine& e, const ApplyInputs& in, int32_t band,
                                             int32_t type)
{
    const ParamId b = 154 + 3 * band;
    e.setResonatorBand(band, type, o(in, 209), ParamCurve::resonatorFrequency(band, v(in, b)),
                       ApplyRules::curve(ParamCurveId::ResonatorEmphasis, v(in, b + 1)),
                       ParamCurve::resonatorGain(type, v(in, b + 2)));
}

template <class Engine>
bool ParameterApplier<Engine>::effectFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    using C = ParamCurveId;
    switch (id)
    {
    case 125:
    case 136:
    case 137:
    case 187:
    {
        float x = v(in, 125);
        const float rate =
            FormulaCurves::clockRate(&x, in.deferredUpdates, in.rateOptions, nullptr, 0);
        e.setArpClock(static_cast<double>(rate), static_cast<double>(TempoRatio::clock(v(in, 125))),
                      static_cast<double>(in.tempo), o(in, 187), v(in, 136), v(in, 137));
        return true;
    }
    case 126:
    case 193:
    case 194:
        glide(e, in);
        return true;
    case 128:
    case 129:
    case 130:
    case 131:
    case 132:
    case 197:
    case 198:
    {
        const int32_t sync = o(in, 197);
        const float left = v(in, 128);
        const float right = v(in, 129);
        const double lf = sync ? -TempoRatio::delay(1.0f - left) : TempoRatio::delay(left);
        const double rf = sync ? -TempoRatio::delay(1.0f - right) : TempoRatio::delay(right);
        e.setDelayTimes(ApplyRules::curve(C::DelayTime, left),
                        ApplyRules::curve(C::DelayTime, right), lf, rf,
                        static_cast<double>(in.tempo), sync);
        e.setDelayFeedback(v(in, 130), v(in, 131));
        e.setDelayMix(v(in, 132), o(in, 198));
        return true;
    }
    case 133:
    case 134:
    case 199:
    case 200:
    {
        const float s = FormulaCurves::chorusSpeed(v(in, 133));
        const float a = v(in, 134);
        if (o(in, 200))
            e.setChorus(s * 0.1111f, a, o(in, 199));
        else
            e.setChorus(s, a * 0.95f, o(in, 199));
        return true;
    }
    case 138:
    case 139:
    case 140:
    case 141:
    case 142:
    case 143:
    case 204:
    {
        float x = v(in, 138);
        const float speed = FormulaCurves::lfoRate(&x, true, in.rateOptions, nullptr, 0);
        e.setPhaser(o(in, 204), v(in, 143), ApplyRules::curve(C::PhaserSweep, v(in, 142)),
                    v(in, 139), v(in, 141), speed, v(in, 140));
        return true;
    }
    case 144:
    case 145:
    case 146:
    case 147:
    case 148:
    case 149:
    case 206:
    case 207:
        for (int32_t band = 0; band < 2; ++band)
        {
            const ParamId b = 144 + 3 * band;
            e.setEqBand(band, ParamCurve::eqFrequency(v(in, b), band),
                        ApplyRules::curve(C::EqResonance, v(in, b + 1)),
                        ApplyRules::curve(C::EqGain, v(in, b + 2)), o(in, 206 + band));
        }
        return true;
    case 205:
        e.setEqOn(o(in, 205));
        return true;
    case 150:
        e.setReverbPreDelay(ApplyRules::curve(C::PreDelay, v(in, 150)));
        return true;
    case 151:
    case 152:
    case 153:
    case 203:
        e.setReverb(v(in, 151), 1.0f - v(in, 152), v(in, 153), o(in, 203) ? 110.0f : 5.0f);
        return true;
    case 201:
        e.setReverbOn(o(in, 201));
        return true;
    case 202:
        e.setReverbType(ApplyRules::reverbType(v(in, 202)));
        return true;
    case 154:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159:
    case 160:
    case 161:
    case 162:
    case 208:
    case 209:
    {
        // Every band plays the filter type that the type setting chooses, whichever knob moved.
        const int32_t type = ApplyRules::resonatorType(v(in, 208));
        if (id >= 208)
            for (int32_t band = 0; band < 3; ++band) resonatorBand(e, in, band, type);
        else
            resonatorBand(e, in, (id - 154) / 3, type);
        return true;
    }
    case 210:
        e.setResonatorOn(o(in, 210));
        return true;
    case 277:
    case 278:
    case 279:
    case 280:
    case 281:
    {
        const int32_t effect[5] = {4, 3, 2, 5, 6}; // reverb, delay, phaser, EQ, resonator
        e.setEffectRoute(effect[id - 277], ApplyRules::effectRoute(v(in, id)));
        return true;
    }
    default:
        return false;
    }
}

template <class Engine>
bool ParameterApplier<Engine>::keyboardFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    switch (id)
    {
    case 211:
    case 328:
    case 329:
        e.setTranspose(static_cast<float>(ApplyRules::wholeIndex(v(in, 211))));
        return true;
    case 180:
    case 181:
    case 182:
    case 183:
    case 184:
    case 185:
    case 186:
    case 265:
    case 267:
    {
        e.setArpeggiator(o(in, 180), o(in, 181), o(in, 185), ApplyRules::arpThirds(v(in, 186)),
                         ApplyRules::arpDirection(v(in, 182), v(in, 183)),
                         ApplyRules::arpThirds(v(in, 184)), 0, ApplyRules::arpType(v(in, 265)));
        const float steps = v(in, 267);
        e.setArpRestartLength(steps == 0.0f ? 0 : ApplyRules::wholeIndex(steps) + 1);
        return true;
    }
    case 266:
    {
        // The chord text is bounded by its field, whatever a received memory holds.
        char text[PresetMemory::kChordTextBytes];
        const size_t n = in.memory->chordTextLength();
        for (size_t k = 0; k < n; ++k) text[k] = in.memory->chordText[k];
        text[n < sizeof text ? n : sizeof text - 1] = '\0';
        e.setArpChordSequence(text);
        return true;
    }
    case 232:
    case 233:
    case 234:
    {
        const int32_t s = ParamTable::descriptor(id).slot;
        if (s < 0 || s + ParamTable::kStepRowLength > PresetMemory::kValueSlots) return true;
        e.setStepArpData(&in.memory->values[s], ParamTable::kStepRowLength, id - 232);
        return true;
    }
    case 235:
        e.setStepArpLength(ApplyRules::stepArpLength(v(in, 235)));
        return true;
    case 188:
    case 189:
        e.setExpressionRouting(o(in, 188), o(in, 189));
        return true;
    case 190:
    case 268:
    case 269:
    case 274:
    {
        e.setPolyphony(ApplyRules::polyphony(v(in, 274)));
        int32_t mode = 0;
        int32_t voices = 1;
        ApplyRules::playMode(v(in, 269), v(in, 268), mode, voices);
        e.setPlayMode(mode, -1, voices);
        for (int32_t i = 0; i < 16; ++i) e.setVoiceActive(i, e.isVoiceAssigned(i));
        // The legato flag travels with the glide setter.
        if (id == 190) glide(e, in);
        return true;
    }
    case 259:
    case 262:
    {
        e.setMixerTrajectoryType(ApplyRules::wholeIndex(v(in, 259)), o(in, 262));
        const float* w = in.memory->values;
        for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
            e.setMixerPoint(
                j, ApplyRules::wholeIndex(w[PresetMemory::kMixerPointStateSlot + j]),
                w[PresetMemory::kMixerPointXSlot + j], w[PresetMemory::kMixerPointYSlot + j],
                &w[PresetMemory::mixerPathXSlot(j)], &w[PresetMemory::mixerPathYSlot(j)]);
        return true;
    }
    case 263:
    case 264:
        e.setMixerRandom(v(in, 263), v(in, 264));
        return true;
    default:
        return false;
    }
}

template <class Engine>
bool ParameterApplier<Engine>::modulationFamily(Engine& e, ParamId id, const ApplyInputs& in,
                                                ModulationChoices& choices)
{
    const int32_t amountSlot = ApplyRules::amountSlot(id);
    if (amountSlot >= 0)
    {
        e.setModulationAmount(amountSlot, choices.source[amountSlot],
                              choices.destination[amountSlot], 2.0f * v(in, id) - 1.0f);
        return true;
    }
    const int32_t s = ApplyRules::menuSlot(id);
    if (s < 0) return false;
    const ParamId sourceId = ApplyRules::sourceIdOfSlot(s);
    const float destination = v(in, ApplyRules::destinationIdOfSlot(s));
    const float source = sourceId >= 0 ? v(in, sourceId) : 0.0f;
    if (sourceId >= 0 && source != static_cast<float>(choices.source[s]))
        e.assignModulation(s, choices.source[s], choices.destination[s], 0.0f, 0);
    if (destination != static_cast<float>(choices.destination[s]))
        e.assignModulation(s, choices.source[s], choices.destination[s], 0.0f, 0);
    if (sourceId >= 0) choices.source[s] = ApplyRules::wholeIndex(source);
    choices.destination[s] = ApplyRules::wholeIndex(destination);
    e.assignModulation(s, choices.source[s], choices.destination[s],
                       2.0f * v(in, ApplyRules::amountIdOfSlot(s)) - 1.0f, 1);
    return true;
}
