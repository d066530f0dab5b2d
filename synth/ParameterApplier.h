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
#include "params/LineRoles.h"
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
    // The highest id any family takes.
    static constexpr ParamId kHighestId = pid::kMixerPointY;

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
    // The step count sent for a stored count: its whole part - 1, so 0 switches the sequence off.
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
    // The resonator band (0..2) a band knob belongs to, or -1.
    static int32_t resonatorBandOf(ParamId id);
    // The step row (0..2) of a step row id, or -1.
    static int32_t stepRowOf(ParamId id);
    // The effect of the engine's chain that a route id sends, or -1.
    static int32_t routedEffect(ParamId id);

    // A whole-memory pass: applies every id from 0 to the last sound parameter in ascending order
    // and marks each one for the GUI right after it is applied, then marks the line-voice
    // selections. Families that several ids trigger are sent several times; the last sending
    // carries the whole memory.
    static constexpr ParamId kApplyAllLast = pid::kLastSoundParameter;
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
    // The engine's envelopes 0..2 are the lines' amplifier envelopes, 3..5 their filter ones.
    static constexpr int32_t kFilterEnvelope = 3;
    static bool lineFamily(Engine& e, ParamId id, const ApplyInputs& in);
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
    return lineFamily(e, id, in) || globalFamily(e, id, in) || effectFamily(e, id, in) ||
           keyboardFamily(e, id, in) || modulationFamily(e, id, in, choices);
}

template <class Engine>
bool ParameterApplier<Engine>::lineFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    const LinePlace place = LineRoles::placeOf(id);
    if (place.line < 0) return false;
    const int32_t line = place.line;
    using R = LineRole;
    using C = ParamCurveId;
    // The stored value of a role on this line.
    auto at = [&in, line](LineRole role) { return v(in, LineRoles::id(role, line)); };
    auto onAt = [&in, line](LineRole role) { return o(in, LineRoles::id(role, line)); };
    switch (place.role)
    {
    case R::PwmSpeed:
    case R::PwmSync:
    {
        float x = at(R::PwmSpeed); // a copy: applying never rewrites a stored value
        const float rate = FormulaCurves::lfoRate(&x, false, in.rateOptions, nullptr, 0);
        e.setLineLfoRate(line, rate, TempoRatio::lfo(at(R::PwmSpeed)), in.tempo, onAt(R::PwmSync));
        const int32_t triangle[6] = {0, 1, 0, 0, 0, 0};
        e.setLineLfoWaveform(line, triangle, 0.5f, 0.0f, 0.0f, 1.0f);
        break;
    }
    case R::PwmAmount:
        e.setPwmAmount(line, ApplyRules::curve(C::ModAmount, at(R::PwmAmount)));
        break;
    case R::FmAmount:
        e.setFmAmount(line, ApplyRules::curve(C::ModAmount, at(R::FmAmount)));
        break;
    case R::PulseWidth:
        e.setPulseWidth(line, ApplyRules::curve(C::PulseWidth, at(R::PulseWidth)));
        break;
    case R::NoiseLevel:
        e.setNoiseLevel(line, at(R::NoiseLevel));
        break;
    case R::HighPassFrequency:
    case R::HighPassResonance:
    case R::LowPassFrequency:
    case R::LowPassResonance:
        e.setLineFilters(line, ParamCurve::lineFilterFrequency(at(R::LowPassFrequency), 0),
                         ApplyRules::curve(C::LineResonance, at(R::LowPassResonance)),
                         ParamCurve::lineFilterFrequency(at(R::HighPassFrequency), 1),
                         ApplyRules::curve(C::LineResonance, at(R::HighPassResonance)));
        break;
    case R::FilterInitialLevel:
    case R::FilterAttackLevel:
    case R::FilterAttackTime:
    case R::FilterDecayTime:
    case R::FilterReleaseTime:
    {
        const int32_t env = kFilterEnvelope + line;
        e.setEnvelopeAttack(env, ApplyRules::curve(C::AttackTime, at(R::FilterAttackTime)));
        e.setEnvelopeDecay(env, ApplyRules::curve(C::DecayTime, at(R::FilterDecayTime)));
        e.setEnvelopeRelease(env, ApplyRules::curve(C::ReleaseTime, at(R::FilterReleaseTime)));
        e.setEnvelopeInitialLevel(env,
                                  -0.5f * ApplyRules::curve(C::Level, at(R::FilterInitialLevel)));
        e.setEnvelopeAttackLevel(env, ApplyRules::curve(C::Level, at(R::FilterAttackLevel)));
        break;
    }
    case R::FilterLevel:
        e.setFilterLevel(line, at(R::FilterLevel));
        break;
    case R::SineLevel:
        e.setSineLevel(line, at(R::SineLevel));
        break;
    case R::VcaAttack:
        e.setEnvelopeAttack(line, ApplyRules::curve(C::AttackTime, at(R::VcaAttack)));
        break;
    case R::VcaDecay:
        e.setEnvelopeDecay(line, ApplyRules::curve(C::DecayTime, at(R::VcaDecay)));
        break;
    case R::VcaSustain:
        e.setEnvelopeSustain(line, ApplyRules::curve(C::Level, at(R::VcaSustain)));
        break;
    case R::VcaRelease:
        e.setEnvelopeRelease(line, ApplyRules::curve(C::ReleaseTime, at(R::VcaRelease)));
        break;
    case R::VcaLevel:
        e.setVcaLevel(line, at(R::VcaLevel));
        break;
    case R::InitialBrilliance:
    case R::InitialLevel:
    case R::AfterBrilliance:
    case R::AfterLevel:
        e.setInitialLevel(line, at(R::InitialLevel));
        e.setInitialBrilliance(line, at(R::InitialBrilliance));
        e.setAfterLevel(line, at(R::AfterLevel));
        e.setAfterBrilliance(line, at(R::AfterBrilliance));
        break;
    case R::Feet:
        e.setOscFeet(line, FormulaCurves::feet(at(R::Feet), nullptr, 0));
        break;
    case R::Detune:
        e.setDetune(line, 1.0f - 2.0f * at(R::Detune));
        break;
    case R::Pan:
        e.setPan(line, 2.0f * at(R::Pan) - 1.0f);
        break;
    case R::PulseOn:
    case R::TriangleOn:
    case R::SawOn:
        e.setOscWaveforms(line, onAt(R::SawOn), onAt(R::PulseOn), onAt(R::TriangleOn));
        break;
    case R::HighPassOn:
    case R::LowPassOn:
        e.setLineFilterSwitch(line, 0, onAt(R::HighPassOn));
        e.setLineFilterSwitch(line, 1, onAt(R::LowPassOn));
        break;
    case R::KeyFollow:
        e.setFilterKeyFollow(line, onAt(R::KeyFollow));
        break;
    case R::Test1:
    case R::Test2:
        break; // test values: the engine operation that would take them is empty
    case R::LineOn:
        e.setLinesOn(o(in, LineRoles::id(R::LineOn, 0)), o(in, LineRoles::id(R::LineOn, 1)),
                     o(in, LineRoles::id(R::LineOn, 2)));
        lineLevels(e, in);
        break;
    case R::LineMute:
        lineLevels(e, in);
        break;
    }
    return true;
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
    e.setGlide(ApplyRules::curve(ParamCurveId::GlideTime, v(in, pid::kGlide)),
               o(in, pid::kPortamentoOn), o(in, pid::kGlissandoOn), o(in, pid::kLegatoOn));
}

template <class Engine>
bool ParameterApplier<Engine>::globalFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    using C = ParamCurveId;
    switch (id)
    {
    case pid::kBrilliance:
        e.setBrilliance(1.0f - 2.0f * v(in, pid::kBrilliance));
        return true;
    case pid::kResonance:
        e.setResonance(1.0f - v(in, pid::kResonance));
        return true;
    case pid::kKeyBrillianceLow:
    case pid::kKeyBrillianceHigh:
    case pid::kKeyLevelLow:
    case pid::kKeyLevelHigh:
        e.setKeyScaling(2.0f * v(in, pid::kKeyBrillianceLow) - 1.0f,
                        2.0f * v(in, pid::kKeyBrillianceHigh) - 1.0f,
                        2.0f * v(in, pid::kKeyLevelLow) - 1.0f,
                        2.0f * v(in, pid::kKeyLevelHigh) - 1.0f);
        return true;
    case pid::kSubOscShape:
    {
        int32_t switches[6];
        ApplyRules::subOscWaveform(v(in, pid::kSubOscShape), switches);
        e.setSubOscLfoWaveform(switches, 0.5f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    case pid::kSubOscSpeed:
    case pid::kSubOscSync:
    {
        float x = v(in, pid::kSubOscSpeed);
        const float rate = FormulaCurves::lfoRate(&x, true, in.rateOptions, nullptr, 0);
        e.setSubOscLfoRate(rate, TempoRatio::lfo(v(in, pid::kSubOscSpeed)), in.tempo,
                           o(in, pid::kSubOscSync));
        return true;
    }
    case pid::kSubOscPitch:
    case pid::kSubOscFilter:
    case pid::kSubOscAmp:
        e.setSubOscLfoDepths(ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, pid::kSubOscPitch)),
                             ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, pid::kSubOscFilter)),
                             ApplyRules::curve(C::SubOscDepth, 1.0f - v(in, pid::kSubOscAmp)));
        return true;
    case pid::kVelocityBend:
        e.setVelocityPitch(1.0f - v(in, pid::kVelocityBend));
        return true;
    case pid::kAfterSpeed:
    case pid::kAfterPitch:
    case pid::kAfterFilter:
        e.setAfterLfo(1.0f - v(in, pid::kAfterSpeed), 1.0f - v(in, pid::kAfterPitch),
                      1.0f - v(in, pid::kAfterFilter));
        return true;
    case pid::kMixer12:
    case pid::kMixer23:
    case pid::kMixer31:
    case pid::kMixerPointX:
    case pid::kMixerPointY:
        lineLevels(e, in);
        return true;
    case pid::kRingAttack:
    case pid::kRingDecay:
    case pid::kRingDepth:
    case pid::kRingSpeed:
    case pid::kRingModulation:
        e.setRingModulator(ApplyRules::curve(C::RingEnvelopeTime, 1.0f - v(in, pid::kRingAttack)),
                           ApplyRules::curve(C::RingEnvelopeTime, 1.0f - v(in, pid::kRingDecay)),
                           1.0f - v(in, pid::kRingDepth),
                           ApplyRules::curve(C::RingSpeed, 1.0f - v(in, pid::kRingSpeed)),
                           1.0f - v(in, pid::kRingModulation));
        return true;
    case pid::kDrift:
        e.setDrift(v(in, pid::kDrift));
        return true;
    case pid::kSustainTime:
    case pid::kSustainOn:
    case pid::kSustainMode:
        e.setSustain(o(in, pid::kSustainOn), o(in, pid::kSustainMode),
                     ApplyRules::curve(C::SustainTime, v(in, pid::kSustainTime)));
        return true;
    case pid::kVolume:
        e.setOutputLevel(ApplyRules::curve(C::OutputLevel, v(in, pid::kVolume)));
        return true;
    case pid::kGlobalTune:
    case pid::kFineTuning:
        e.setTuning(
            static_cast<float>(FormulaCurves::tuningRatio(v(in, pid::kGlobalTune), nullptr, 0)),
            v(in, pid::kFineTuning));
        return true;
    case pid::kPitchBend:
        e.setPitchBend(2.0f * v(in, pid::kPitchBend) - 1.0f, -1);
        return true;
    case pid::kBendRange:
        e.setPitchBendRange(FormulaCurves::semitoneRange(v(in, pid::kBendRange), nullptr, 0));
        return true;
    case pid::kAfterRange:
        e.setAfterRange(v(in, pid::kAfterRange));
        return true;
    case pid::kModWheel:
        e.setModWheel(v(in, pid::kModWheel), -1);
        return true;
    case pid::kGeneralOn:
        e.setBypass(v(in, pid::kGeneralOn) < 0.5f ? 1 : 0);
        return true;
    case pid::kEffectsBypass:
        e.setEffectsBypass(o(in, pid::kEffectsBypass));
        return true;
    default:
        return false;
    }
}

template <class Engine>
void ParameterApplier<Engine>::resonatorBand(Engine& e, const ApplyInputs& in, int32_t band,
                                             int32_t type)
{
    const pid::ResonatorBandIds& b = pid::kResonatorBands[band];
    e.setResonatorBand(band, type, o(in, pid::kResonator12dB),
                       ParamCurve::resonatorFrequency(band, v(in, b.frequency)),
                       ApplyRules::curve(ParamCurveId::ResonatorEmphasis, v(in, b.emphasis)),
                       ParamCurve::resonatorGain(type, v(in, b.gain)));
}

template <class Engine>
bool ParameterApplier<Engine>::effectFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    using C = ParamCurveId;
    constexpr auto& eq = pid::kEqBands;
    constexpr auto& reso = pid::kResonatorBands;
    switch (id)
    {
    case pid::kClockRate:
    case pid::kArpSwing:
    case pid::kArpGate:
    case pid::kClockRateSync:
    {
        float x = v(in, pid::kClockRate);
        const float rate =
            FormulaCurves::clockRate(&x, in.deferredUpdates, in.rateOptions, nullptr, 0);
        e.setArpClock(static_cast<double>(rate),
                      static_cast<double>(TempoRatio::clock(v(in, pid::kClockRate))),
                      static_cast<double>(in.tempo), o(in, pid::kClockRateSync),
                      v(in, pid::kArpSwing), v(in, pid::kArpGate));
        return true;
    }
    case pid::kGlide:
    case pid::kPortamentoOn:
    case pid::kGlissandoOn:
        glide(e, in);
        return true;
    case pid::kDelayTimeLeft:
    case pid::kDelayTimeRight:
    case pid::kDelayFeedbackLeft:
    case pid::kDelayFeedbackRight:
    case pid::kDelayDryWet:
    case pid::kDelaySync:
    case pid::kDelayOn:
    {
        const int32_t sync = o(in, pid::kDelaySync);
        const float left = v(in, pid::kDelayTimeLeft);
        const float right = v(in, pid::kDelayTimeRight);
        const double lf = sync ? -TempoRatio::delay(1.0f - left) : TempoRatio::delay(left);
        const double rf = sync ? -TempoRatio::delay(1.0f - right) : TempoRatio::delay(right);
        e.setDelayTimes(ApplyRules::curve(C::DelayTime, left),
                        ApplyRules::curve(C::DelayTime, right), lf, rf,
                        static_cast<double>(in.tempo), sync);
        e.setDelayFeedback(v(in, pid::kDelayFeedbackLeft), v(in, pid::kDelayFeedbackRight));
        e.setDelayMix(v(in, pid::kDelayDryWet), o(in, pid::kDelayOn));
        return true;
    }
    case pid::kChorusSpeed:
    case pid::kChorusAmount:
    case pid::kChorusOn:
    case pid::kChorusType:
    {
        const float s = FormulaCurves::chorusSpeed(v(in, pid::kChorusSpeed));
        const float a = v(in, pid::kChorusAmount);
        if (o(in, pid::kChorusType))
            e.setChorus(s * 0.1111f, a, o(in, pid::kChorusOn));
        else
            e.setChorus(s, a * 0.95f, o(in, pid::kChorusOn));
        return true;
    }
    case pid::kPhaserSpeed:
    case pid::kPhaserAmount:
    case pid::kPhaserDephase:
    case pid::kPhaserResonance:
    case pid::kPhaserSweep:
    case pid::kPhaserDryWet:
    case pid::kPhaserOn:
    {
        float x = v(in, pid::kPhaserSpeed);
        const float speed = FormulaCurves::lfoRate(&x, true, in.rateOptions, nullptr, 0);
        e.setPhaser(o(in, pid::kPhaserOn), v(in, pid::kPhaserDryWet),
                    ApplyRules::curve(C::PhaserSweep, v(in, pid::kPhaserSweep)),
                    v(in, pid::kPhaserAmount), v(in, pid::kPhaserResonance), speed,
                    v(in, pid::kPhaserDephase));
        return true;
    }
    case eq[0].frequency:
    case eq[0].resonance:
    case eq[0].gain:
    case eq[0].on:
    case eq[1].frequency:
    case eq[1].resonance:
    case eq[1].gain:
    case eq[1].on:
        for (int32_t band = 0; band < 2; ++band)
            e.setEqBand(band, ParamCurve::eqFrequency(v(in, eq[band].frequency), band),
                        ApplyRules::curve(C::EqResonance, v(in, eq[band].resonance)),
                        ApplyRules::curve(C::EqGain, v(in, eq[band].gain)), o(in, eq[band].on));
        return true;
    case pid::kEqOn:
        e.setEqOn(o(in, pid::kEqOn));
        return true;
    case pid::kReverbPreDelay:
        e.setReverbPreDelay(ApplyRules::curve(C::PreDelay, v(in, pid::kReverbPreDelay)));
        return true;
    case pid::kReverbTime:
    case pid::kReverbDamping:
    case pid::kReverbLevel:
    case pid::kReverbHighPass:
        e.setReverb(v(in, pid::kReverbTime), 1.0f - v(in, pid::kReverbDamping),
                    v(in, pid::kReverbLevel), o(in, pid::kReverbHighPass) ? 110.0f : 5.0f);
        return true;
    case pid::kReverbOn:
        e.setReverbOn(o(in, pid::kReverbOn));
        return true;
    case pid::kReverbType:
        e.setReverbType(ApplyRules::reverbType(v(in, pid::kReverbType)));
        return true;
    case reso[0].frequency:
    case reso[0].emphasis:
    case reso[0].gain:
    case reso[1].frequency:
    case reso[1].emphasis:
    case reso[1].gain:
    case reso[2].frequency:
    case reso[2].emphasis:
    case reso[2].gain:
    case pid::kResonatorType:
    case pid::kResonator12dB:
    {
        // Every band plays the filter type that the type setting chooses, whichever knob moved.
        const int32_t type = ApplyRules::resonatorType(v(in, pid::kResonatorType));
        const int32_t moved = ApplyRules::resonatorBandOf(id);
        for (int32_t band = 0; band < 3; ++band)
            if (moved < 0 || moved == band) resonatorBand(e, in, band, type);
        return true;
    }
    case pid::kResonatorOn:
        e.setResonatorOn(o(in, pid::kResonatorOn));
        return true;
    case pid::kReverbRoute:
    case pid::kDelayRoute:
    case pid::kPhaserRoute:
    case pid::kEqRoute:
    case pid::kResonatorRoute:
        e.setEffectRoute(ApplyRules::routedEffect(id), ApplyRules::effectRoute(v(in, id)));
        return true;
    default:
        return false;
    }
}

template <class Engine>
bool ParameterApplier<Engine>::keyboardFamily(Engine& e, ParamId id, const ApplyInputs& in)
{
    switch (id)
    {
    case pid::kOctave:
    case pid::kOctaveUp:
    case pid::kOctaveDown:
        e.setTranspose(static_cast<float>(ApplyRules::wholeIndex(v(in, pid::kOctave))));
        return true;
    case pid::kArpOn:
    case pid::kArpPoly:
    case pid::kArpUp:
    case pid::kArpDown:
    case pid::kArpOctave:
    case pid::kArpLast:
    case pid::kArpBreak:
    case pid::kArpKeyUpdate:
    case pid::kArpSteps:
    {
        e.setArpeggiator(o(in, pid::kArpOn), o(in, pid::kArpPoly), o(in, pid::kArpLast),
                         ApplyRules::arpThirds(v(in, pid::kArpBreak)),
                         ApplyRules::arpDirection(v(in, pid::kArpUp), v(in, pid::kArpDown)),
                         ApplyRules::arpThirds(v(in, pid::kArpOctave)), 0,
                         ApplyRules::arpType(v(in, pid::kArpKeyUpdate)));
        const float steps = v(in, pid::kArpSteps);
        e.setArpRestartLength(steps == 0.0f ? 0 : ApplyRules::wholeIndex(steps) + 1);
        return true;
    }
    case pid::kArpChordSequence:
    {
        // The chord text is bounded by its field, whatever a received memory holds.
        char text[PresetMemory::kChordTextBytes];
        const size_t n = in.memory->chordTextLength();
        for (size_t k = 0; k < n; ++k) text[k] = in.memory->chordText[k];
        text[n < sizeof text ? n : sizeof text - 1] = '\0';
        e.setArpChordSequence(text);
        return true;
    }
    case pid::kStepRowExt1:
    case pid::kStepRowExt2:
    case pid::kStepRowMute:
    {
        const int32_t s = ParamTable::descriptor(id).slot;
        if (s < 0 || s + ParamTable::kStepRowLength > PresetMemory::kValueSlots) return true;
        e.setStepArpData(&in.memory->values[s], ParamTable::kStepRowLength,
                         ApplyRules::stepRowOf(id));
        return true;
    }
    case pid::kStepArpLength:
        e.setStepArpLength(ApplyRules::stepArpLength(v(in, pid::kStepArpLength)));
        return true;
    case pid::kExpressionOn:
    case pid::kExpressionWahOn:
        e.setExpressionRouting(o(in, pid::kExpressionOn), o(in, pid::kExpressionWahOn));
        return true;
    case pid::kLegatoOn:
    case pid::kUnisonVoices:
    case pid::kPlayMode:
    case pid::kPolyphony:
    {
        e.setPolyphony(ApplyRules::polyphony(v(in, pid::kPolyphony)));
        int32_t mode = 0;
        int32_t voices = 1;
        ApplyRules::playMode(v(in, pid::kPlayMode), v(in, pid::kUnisonVoices), mode, voices);
        e.setPlayMode(mode, -1, voices);
        for (int32_t i = 0; i < 16; ++i) e.setVoiceActive(i, e.isVoiceAssigned(i));
        // The legato flag travels with the glide setter.
        if (id == pid::kLegatoOn) glide(e, in);
        return true;
    }
    case pid::kTypeRandomMixer:
    case pid::kReverseTrajectory:
    {
        e.setMixerTrajectoryType(ApplyRules::wholeIndex(v(in, pid::kTypeRandomMixer)),
                                 o(in, pid::kReverseTrajectory));
        const float* w = in.memory->values;
        for (int32_t j = 0; j < PresetMemory::kMixerPoints; ++j)
            e.setMixerPoint(
                j, ApplyRules::wholeIndex(w[PresetMemory::kMixerPointStateSlot + j]),
                w[PresetMemory::kMixerPointXSlot + j], w[PresetMemory::kMixerPointYSlot + j],
                &w[PresetMemory::mixerPathXSlot(j)], &w[PresetMemory::mixerPathYSlot(j)]);
        return true;
    }
    case pid::kRandomMixerAmplitude:
    case pid::kRandomMixerSpeed:
        e.setMixerRandom(v(in, pid::kRandomMixerAmplitude), v(in, pid::kRandomMixerSpeed));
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
