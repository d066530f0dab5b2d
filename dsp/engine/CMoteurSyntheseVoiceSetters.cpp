// The engine's setters for the voices: each parameter family turned into calls on the 16 voices,
// into amounts of fixed connections of the patch, or into engine settings.
//
// A value that is not a finite number never goes further than the setter that receives it: the
// amounts of the patch and the engine's own settings keep their last value (a NaN amount would
// stick in the modules' smoothing), and the voice modules ignore such values themselves. The
// levels, which scale the sound directly, are held within -1..1 (they run 0..1): mixer, line,
// velocity and aftertouch levels, envelope levels, pan and the LFO depths. Far outside it a
// single voice peaks in the millions and a chord overflows the voice sum; an envelope that
// starts far below -1 never falls silent after its release. The bend range is held within
// -48..48 semitones, a span no pitch input can follow beyond. The inputs that are scaled into
// amounts (brilliance depths, modulation depths, resonance) are held within -1000..1000, far
// beyond the knobs' span, so that the product stays a number: an infinite depth would turn the
// filters' modulation glide into NaN.
#include <algorithm>
#include <cmath>

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
bool validLine(int32_t k)
{
    return k >= 0 && k < 3;
}
bool validEnvelope(int32_t e)
{
    return e >= 0 && e < CVoice::kEnvelopes;
}

// Fixed patch ids per line.
constexpr int32_t kPitchInput[3] = {0, 8, 16};
constexpr int32_t kWidthInput[3] = {1, 9, 17};
constexpr int32_t kHighPassCutoff[3] = {315, 321, 327};
constexpr int32_t kLowPassCutoff[3] = {318, 324, 330};
constexpr int32_t kLevelInput[2][3] = {{109, 111, 113}, {116, 118, 120}};
constexpr int32_t kPanInput[2][3] = {{110, 112, 114}, {117, 119, 121}};
constexpr int32_t kLineLfo[3] = {122, 127, 132};
constexpr int32_t kLineAmplifier[3] = {47, 49, 51};
constexpr int32_t kVelocity = 105;
constexpr int32_t kAftertouch = 98;
constexpr int32_t kPitchBend = 88;
constexpr int32_t kChannelPressure = 102;
constexpr int32_t kSubLfo = 183;

float toFloat(double x)
{
    return static_cast<float>(x);
}

bool finite(float x)
{
    return std::isfinite(x);
}

float level(float x)
{
    return std::clamp(x, -1.0f, 1.0f);
}

// Detune beyond eight octaves either way only overflows the ratio.
constexpr float kDetuneLimit = 96.0f;
// The bend range runs 0..48 semitones (four octaves).
constexpr float kBendRangeLimit = 48.0f;
// An input that is multiplied into an amount runs -1..1.
constexpr float kScaledInputLimit = 1000.0f;

float scaledInput(float x)
{
    return std::clamp(x, -kScaledInputLimit, kScaledInputLimit);
}
} // namespace

void CMoteurSynthese::forEachVoice(void (CVoice::*setter)(int32_t, float), int32_t index, float x)
{
    for (auto& v : voices_) (v.*setter)(index, x);
}

void CMoteurSynthese::setAmountAllVoices(int32_t destination, int32_t source, float amount)
{
    for (int32_t v = 0; v < kVoices; ++v) setAmount(destination, source, 0, amount, v);
}

void CMoteurSynthese::setEnvelopeAttack(int32_t e, float time)
{
    if (validEnvelope(e)) forEachVoice(&CVoice::setEnvelopeAttack, e, time);
}

void CMoteurSynthese::setEnvelopeDecay(int32_t e, float time)
{
    if (validEnvelope(e)) forEachVoice(&CVoice::setEnvelopeDecay, e, time);
}

void CMoteurSynthese::setEnvelopeRelease(int32_t e, float time)
{
    if (validEnvelope(e)) forEachVoice(&CVoice::setEnvelopeRelease, e, time);
}

void CMoteurSynthese::setEnvelopeSustain(int32_t e, float level)
{
    if (validEnvelope(e) && finite(level))
        forEachVoice(&CVoice::setEnvelopeSustain, e, ::level(level));
}

void CMoteurSynthese::setEnvelopeInitialLevel(int32_t e, float level)
{
    if (validEnvelope(e) && finite(level))
        forEachVoice(&CVoice::setEnvelopeInitialLevel, e, ::level(level));
}

void CMoteurSynthese::setEnvelopeAttackLevel(int32_t e, float level)
{
    if (validEnvelope(e) && finite(level))
        forEachVoice(&CVoice::setEnvelopeAttackLevel, e, ::level(level));
}

void CMoteurSynthese::setSustain(int32_t on, int32_t mode, float time)
{
    sustainMode_ = mode;
    for (auto& v : voices_)
        for (int32_t e = 0; e < CVoice::kEnvelopes; ++e)
            v.setEnvelopeSustainMode(e, on, mode, time);
}

void CMoteurSynthese::setOscFeet(int32_t k, float ratio)
{
    if (validLine(k)) forEachVoice(&CVoice::setOscillatorFeet, k, ratio);
}

void CMoteurSynthese::setDetune(int32_t k, float x)
{
    if (!validLine(k) || !finite(x)) return;
    x = std::clamp(x, -kDetuneLimit, kDetuneLimit);
    forEachVoice(&CVoice::setOscillatorDetune, k,
                 toFloat(std::pow(semitoneStep_, static_cast<double>(x))));
}

void CMoteurSynthese::setPulseWidth(int32_t k, float width)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setOscillatorPulseWidth(k, width, 0, 1);
}

void CMoteurSynthese::setOscWaveforms(int32_t k, int32_t saw, int32_t pulse, int32_t triangle)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setOscillatorWaveforms(k, saw, pulse, 0, triangle, 0, 0);
}

void CMoteurSynthese::setTuning(float factor, float tune)
{
    for (auto& v : voices_) v.setTuning(factor, tune);
}

void CMoteurSynthese::setLineLfoRate(int32_t k, float rate, double syncFactor, float tempo,
                                     int32_t syncOn)
{
    if (!validLine(k)) return;
    for (auto& v : voices_)
    {
        v.setLfoTempoSync(k, syncOn, tempo);
        v.setLfoRate(k, rate, syncFactor);
    }
}

void CMoteurSynthese::setLineLfoWaveform(int32_t k, const int32_t switches[6], float symmetry,
                                         float delay, float fade, float level)
{
    if (!validLine(k) || !switches) return;
    for (auto& v : voices_)
    {
        v.setLfoDelay(k, delay, fade);
        v.setLfoShape(k, symmetry, level);
        v.setLfoWaveforms(k, switches[0], switches[1], switches[2], switches[3], switches[4],
                          switches[5]);
        v.setLfoModeFlags(k, 1, 1, 0, 0);
    }
}

void CMoteurSynthese::setPwmAmount(int32_t k, float x)
{
    if (validLine(k) && finite(x))
        setAmountAllVoices(kWidthInput[k], kLineLfo[k], toFloat(0.5 * scaledInput(x)));
}

void CMoteurSynthese::setFmAmount(int32_t k, float x)
{
    if (validLine(k) && finite(x))
        setAmountAllVoices(kPitchInput[k], kLineLfo[k], toFloat(24.0 * scaledInput(x)));
}

void CMoteurSynthese::setPitchBendRange(float range)
{
    if (!finite(range)) return;
    range = std::clamp(range, -kBendRangeLimit, kBendRangeLimit);
    pitchBendAmount_ = range;
    for (int32_t v = 0; v < kVoices; ++v)
        for (int32_t d : kPitchInput) setAmount(d, kPitchBend, 0, range, v);
}

void CMoteurSynthese::setNoiseLevel(int32_t k, float x)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setMixerGain(2 * k, level(x), 1);
}

void CMoteurSynthese::setFilterLevel(int32_t k, float x)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setMixerGain(2 * k + 1, level(x), 1);
}

void CMoteurSynthese::setSineLevel(int32_t k, float x)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setMixerGain(2 * k + 1, level(x), 0);
}

void CMoteurSynthese::setVcaLevel(int32_t k, float x)
{
    if (!validLine(k)) return;
    for (auto& v : voices_) v.setMixerGain(2 * k + 1, level(x), 7);
}

void CMoteurSynthese::setInitialLevel(int32_t k, float x)
{
    if (!validLine(k) || !finite(x)) return;
    x = level(x);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(kLevelInput[0][k], kVelocity, 0, x, v);
        setAmount(kLevelInput[1][k], kVelocity, 0, x, v);
    }
}

void CMoteurSynthese::setAfterLevel(int32_t k, float x)
{
    if (!validLine(k) || !finite(x)) return;
    x = level(x);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(kLevelInput[0][k], kAftertouch, 0, x, v);
        setAmount(kLevelInput[1][k], kAftertouch, 0, x, v);
    }
}

void CMoteurSynthese::setInitialBrilliance(int32_t k, float x)
{
    if (!validLine(k) || !finite(x)) return;
    x = scaledInput(x);
    // 72 x is formed in single precision, then scaled by 0.33 in double.
    const float depth = 72.0f * x;
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(kHighPassCutoff[k], kVelocity, 0, toFloat(depth * 0.33), v);
        setAmount(kLowPassCutoff[k], kVelocity, 0, toFloat(72.0 * x), v);
    }
}

void CMoteurSynthese::setAfterBrilliance(int32_t k, float x)
{
    if (!validLine(k) || !finite(x)) return;
    x = scaledInput(x);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(kHighPassCutoff[k], kAftertouch, 0, toFloat(72.0 * x * 0.33), v);
        setAmount(kLowPassCutoff[k], kAftertouch, 0, toFloat(72.0 * x), v);
    }
}

void CMoteurSynthese::setPan(int32_t k, float p)
{
    if (!validLine(k) || !finite(p)) return;
    p = level(p);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(kPanInput[0][k], kLineAmplifier[k], 0, toFloat(1.0 - p), v);
        setAmount(kPanInput[1][k], kLineAmplifier[k], 0, toFloat(1.0 + p), v);
    }
}

void CMoteurSynthese::setLinesOn(int32_t on0, int32_t on1, int32_t on2)
{
    const int32_t on[3] = {on0, on1, on2};
    for (auto& v : voices_)
        for (int32_t k = 0; k < 3; ++k)
        {
            v.setOscillatorActive(k, on[k]);
            v.setLineFilterActive(2 * k, on[k]);
            v.setLineFilterActive(2 * k + 1, on[k]);
            v.setMixerActive(2 * k, on[k]);
            v.setMixerActive(2 * k + 1, on[k]);
        }
}

void CMoteurSynthese::setLineLevels(float l0, float l1, float l2)
{
    const float levels[3] = {level(l0), level(l1), level(l2)};
    for (auto& v : voices_)
        for (int32_t m = 0; m < 2; ++m)
            for (int32_t k = 0; k < 3; ++k) v.setOutputMixerGain(m, levels[k], k);
}

void CMoteurSynthese::setLineFilters(int32_t k, float lowPassCutoff, float lowPassResonance,
                                     float highPassCutoff, float highPassResonance)
{
    if (!validLine(k)) return;
    auto keep = [](float& setting, float x)
    {
        if (finite(x)) setting = x;
    };
    keep(lineCutoff_[k][0], lowPassCutoff);
    keep(lineResonance_[k][0], lowPassResonance);
    keep(lineCutoff_[k][1], highPassCutoff);
    keep(lineResonance_[k][1], highPassResonance);
    updateLineFilters(k);
}

void CMoteurSynthese::setBrilliance(float x)
{
    if (!finite(x)) return;
    // Three octaves per unit; 32 units (96 octaves) already reach a factor near 1e29.
    x = std::clamp(x, -32.0f, 32.0f);
    cutoffFactor_ = toFloat(std::pow(semitoneStep_, 36.0 * x));
    for (int32_t k = 0; k < 3; ++k) updateLineFilters(k);
}

void CMoteurSynthese::setResonance(float x)
{
    if (!finite(x)) return;
    resonanceOffset_ = toFloat(6.0 * scaledInput(x));
    for (int32_t k = 0; k < 3; ++k) updateLineFilters(k);
}

void CMoteurSynthese::setSubOscLfoWaveform(const int32_t switches[6], float symmetry, float delay,
                                           float fade, float level)
{
    if (!switches) return;
    subLfo_.setDelay(delay, fade);
    subLfo_.setSymmetry(symmetry);
    subLfo_.setLevel(level);
    subLfo_.setWaveforms(switches[0], switches[1], switches[2], switches[3], switches[4],
                         switches[5]);
    subLfo_.setModeFlags(1, 1, 1, 1);
}

void CMoteurSynthese::setSubOscLfoRate(float rate, double syncFactor, float tempo, int32_t syncOn)
{
    subLfo_.setTempoSync(syncOn, tempo);
    subLfo_.setRate(rate, syncFactor);
}

void CMoteurSynthese::setSubOscLfoDepths(float vco, float vcf, float vca)
{
    if (!finite(vco) || !finite(vcf) || !finite(vca)) return;
    vco = level(vco);
    vcf = level(vcf);
    vca = level(vca);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        setAmount(115, kSubLfo, 0, vca, v);
        setAmount(122, kSubLfo, 0, vca, v);
    }
    lfoMonoVco_ = vco;
    lfoMonoVcf_ = vcf;
}

void CMoteurSynthese::setAfterLfo(float speed, float vco, float vcf)
{
    if (!finite(speed) || !finite(vco) || !finite(vcf)) return;
    speed = level(speed);
    afterVco_ = level(vco);
    afterVcf_ = level(vcf);
    setAmount(381, kChannelPressure, 0, toFloat(48.0 * speed), 0);
}

void CMoteurSynthese::setVelocityPitch(float x)
{
    // The amount runs 0..1; nothing below 0 moves the pitch.
    if (finite(x)) velocityPitch_ = std::clamp(x, 0.0f, 1.0f);
}
