// The engine's effect and global setters: the effect routes, the ring modulator, chorus, delay,
// phaser, equaliser, reverb and resonator settings, and the transpose. Most forward physical
// values to their module; the modules keep their own limits, and the few values the engine itself
// turns into numbers or that a module would let overflow (the resonator's gain, the transpose,
// the chorus amount) are checked here.
#include <algorithm>
#include <cmath>

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// The resonator's gain curve runs -30..+15 dB and its emphasis 0.1..15. Both are held there: two
// stages of a band multiply their gains, so a wider bound lets a band boost far beyond any
// setting the instrument offers.
constexpr float kResonatorGainDbMin = -30.0f;
constexpr float kResonatorGainDbMax = 15.0f;
constexpr float kResonatorEmphasisMin = 0.1f;
constexpr float kResonatorEmphasisMax = 15.0f;
// The keyboard spans 128 keys: beyond ten octaves every key falls off it.
constexpr float kTransposeOctaveLimit = 10.0f;
} // namespace

void CMoteurSynthese::setEffectRoute(int32_t effect, float route)
{
    // Only a whole number of the menu selects an input; anything else (NaN included) is "Off".
    int32_t value = kRouteOff;
    for (int32_t r = kRouteOff; r <= kRouteResonator; ++r)
        if (route == static_cast<float>(r)) value = r;
    effects_.setRoute(effect, value);
}

void CMoteurSynthese::setRingModulator(float attackMs, float decayMs, float depth, float speedHz,
                                       float mix)
{
    ringMod_.setParameters(attackMs, decayMs, depth, speedHz, mix);
}

void CMoteurSynthese::setChorus(float speedHz, float amount, int32_t on)
{
    chorusOn_ = on;
    if (on == 0) chorus_.reset();
    // The amount runs 0..1 (a negative one inverts the taps); beyond that the taps' depth would
    // only overflow. A value that is not a number is left to the chorus, which keeps its own.
    if (std::isinf(amount) || std::fabs(amount) > 1.0f) amount = amount < 0.0f ? -1.0f : 1.0f;
    chorus_.setParameters(3.2f, amount, 12, 0, 1.0f);
    if (std::isfinite(speedHz)) chorus_.setSpeed(speedHz);
}

void CMoteurSynthese::setDelayTimes(float leftMs, float rightMs, double leftFactor,
                                    double rightFactor, double tempo, int32_t syncOn)
{
    delay_.setTimes(leftMs, rightMs, 0.0f, leftFactor, rightFactor, 0.0, tempo, syncOn, 0);
}

void CMoteurSynthese::setDelayFeedback(float left, float right)
{
    delay_.setFeedback(left, right, 0.0f, 0.0f);
}

void CMoteurSynthese::setDelayMix(float dryWet, int32_t on)
{
    delay_.setDryWet(dryWet);
    delayOn_ = on;
    if (on != 0) return;
    // A delay switched off is emptied, so that it starts again without old echoes. While it
    // still sounds (on or fading out) the clearing waits for the end of its fade-out: cleared at
    // once, the echoes would stop dead in the middle of the fade, a click as loud as the echoes.
    if (!delay_.on() && !delay_.fading())
        delay_.reset();
    else
        effects_.requestDelayReset();
}

void CMoteurSynthese::setPhaser(int32_t on, float dryWet, float sweepHz, float amount,
                                float resonance, float speedHz, float stereoPhase)
{
    phaserOn_ = on;
    phaser_.setParameters(sweepHz, amount, resonance, speedHz, stereoPhase);
    phaser_.setDryWet(dryWet);
}

void CMoteurSynthese::setEqBand(int32_t band, float frequency, float q, float gainDb, int32_t on)
{
    const int32_t b = band == 0 ? 0 : 1;
    bandOn_[b] = on;
    for (int32_t c = 0; c < 2; ++c) equaliser_[2 * b + c].setParameters(frequency, gainDb, q);
    for (int32_t c = 0; c < 2; ++c) equaliser_[2 * b + c].setTableMatching(1);
}

void CMoteurSynthese::setEqOn(int32_t on)
{
    equaliserOn_ = on;
}

void CMoteurSynthese::setReverb(float time, float damping, float level, float highPassHz)
{
    reverb_.setParameters(time, damping, 0.25f, 0.75f, highPassHz);
    reverb_.setLevel(level);
}

void CMoteurSynthese::setReverbPreDelay(float ms)
{
    reverb_.setPreDelay(ms);
}

void CMoteurSynthese::setReverbType(int32_t type)
{
    reverb_.setType(static_cast<float>(type));
}

void CMoteurSynthese::setReverbOn(int32_t on)
{
    reverbOn_ = on;
}

void CMoteurSynthese::setResonatorBand(int32_t band, int32_t type, int32_t secondStage,
                                       float frequency, float emphasis, float gainDb)
{
    resonatorSecondStage_ = secondStage;
    if (band < 0 || band > 2) return;
    // A setting that is not a number leaves the band as it was.
    if (!std::isfinite(frequency) || !std::isfinite(emphasis) || !std::isfinite(gainDb)) return;
    const float db = std::clamp(gainDb, kResonatorGainDbMin, kResonatorGainDbMax);
    emphasis = std::clamp(emphasis, kResonatorEmphasisMin, kResonatorEmphasisMax);
    const float gain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(db)));
    // Left first stage, left second stage, right first stage, right second stage.
    for (int32_t filter : {band, band + 6, band + 3, band + 9})
        resonatorBands_[filter].setParameters(type, frequency, gain, emphasis, 15.0f, 10.0f, 0);
}

void CMoteurSynthese::setResonatorOn(int32_t on)
{
    resonatorOn_ = on;
}

void CMoteurSynthese::setTranspose(float octaves)
{
    if (octaves != octaves) return;
    const float whole =
        std::trunc(std::clamp(octaves, -kTransposeOctaveLimit, kTransposeOctaveLimit));
    transpose_ = 12 * static_cast<int32_t>(whole);
}

// ---------------------------------------------------------------------------------------------
// Read-outs

int32_t CMoteurSynthese::effectOn(int32_t effect) const
{
    switch (effect)
    {
    case kRoutePhaser:
        return phaserOn_;
    case kRouteDelay:
        return delayOn_;
    case kRouteReverb:
        return reverbOn_;
    case kRouteEqualiser:
        return equaliserOn_;
    case kRouteResonator:
        return resonatorOn_;
    default:
        return 0;
    }
}

int32_t CMoteurSynthese::equaliserBandOn(int32_t band) const
{
    return band == 0 || band == 1 ? bandOn_[band] : 0;
}

int32_t CMoteurSynthese::equaliserBandRunning(int32_t band) const
{
    return effects_.bandRunning(band);
}
