#include "dsp/effects/CRingMod.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp/effects/EffectSupport.h"

namespace
{
constexpr float kDepthSemitones = 48.0f;
constexpr float kTriggerThreshold = 0.4f;
constexpr float kMaximumModulatedFrequency = 6000.0f;
constexpr double kAttackGoal = 1.1;
constexpr double kDecayGoal = -0.1;
constexpr double kAttackEnd = 0.99;
constexpr double kLevelFloor = 0.01;
constexpr float kMixFloor = 1e-7f;
} // namespace

int32_t CRingMod::init(float sampleRate, const SharedTable* sine, int32_t blockLength)
{
    free();
    blockLength_ = std::clamp(blockLength, 1, kMaxBlockLength);
    sampleRate_ = effect::clampSampleRate(sampleRate);
    updateCoefficients();
    // Until setParameters or setSampleRate runs, both envelope coefficients are 1.
    attackMs_ = decayMs_ = 1.0f;
    attackCoefficient_ = decayCoefficient_ = 1.0f;
    phase_ = 0;
    level_ = 0.0;
    depth_ = effectiveDepth_ = 0.0f;
    mixTarget_ = mix_ = 1.0f;
    pitchInput_.clear();
    depthInput_.clear();
    mixInput_.clear();
    pitchModulated_ = false;
    std::fill(std::begin(triggers_), std::end(triggers_), nullptr);
    std::fill(std::begin(spares_), std::end(spares_), nullptr);
    pitchSum_ = 0.0f;
    frequency_ = 1.0f;
    speed_ = 1.0f;

    const bool shared = sine && sine->data && sine->pointCount > 1;
    carrier_.init(sampleRate_, 1, shared ? sine->data : nullptr, shared ? sine->pointCount : 8192,
                  0.1f);
    return 0;
}

void CRingMod::updateCoefficients()
{
    inverseSampleRate_ = 1.0f / sampleRate_;
    samplesPerMs_ = sampleRate_ / 1000.0f;
    mixCoefficient_ = static_cast<float>(effect::onePole(30.0, samplesPerMs_, blockLength_));
}

namespace
{
// A time of 0 or less jumps at once (coefficient 1) instead of running away.
float envelopeCoefficient(float timeMs, float samplesPerMs)
{
    if (!(timeMs > 0.0f)) return 1.0f;
    return static_cast<float>(effect::onePole(timeMs, samplesPerMs));
}
} // namespace

void CRingMod::setSampleRate(float sampleRate)
{
    sampleRate_ = effect::clampSampleRate(sampleRate);
    updateCoefficients();
    attackCoefficient_ = envelopeCoefficient(attackMs_, samplesPerMs_);
    decayCoefficient_ = envelopeCoefficient(decayMs_, samplesPerMs_);
    carrier_.setSampleRate(sampleRate_);
}

void CRingMod::free()
{
    carrier_.free();
}

int32_t CRingMod::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                          int32_t combineFlag, int32_t rangeFlag)
{
    switch (kind)
    {
    case 0:
        return pitchInput_.connect(source, key, rangeFlag, combineFlag);
    case 3:
        return depthInput_.connect(source, key, rangeFlag, combineFlag);
    case 4:
        return mixInput_.connect(source, key, rangeFlag, combineFlag);
    default:
        return 0;
    }
}

void CRingMod::setVoiceSource(int32_t kind, const ModOutput* source, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    if (kind == 1) triggers_[voice] = source;
    if (kind == 2) spares_[voice] = source;
}

const ModOutput* CRingMod::voiceSource(int32_t kind, int32_t voice) const
{
    if (voice < 0 || voice >= kVoices) return nullptr;
    if (kind == 1) return triggers_[voice];
    if (kind == 2) return spares_[voice];
    return nullptr;
}

void CRingMod::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (kind == 0) pitchInput_.setAmount(key, amount);
    if (kind == 3) depthInput_.setAmount(key, amount);
    if (kind == 4) mixInput_.setAmount(key, amount);
}

void CRingMod::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == 0) pitchInput_.disconnect(key);
    if (kind == 3) depthInput_.disconnect(key);
    if (kind == 4) mixInput_.disconnect(key);
}

void CRingMod::setParameters(float attackMs, float decayMs, float depth, float speedHz, float mix)
{
    attackMs_ = effect::finiteOr(attackMs, attackMs_);
    decayMs_ = effect::finiteOr(decayMs, decayMs_);
    attackCoefficient_ = envelopeCoefficient(attackMs_, samplesPerMs_);
    decayCoefficient_ = envelopeCoefficient(decayMs_, samplesPerMs_);
    if (depth == depth) depth_ = std::clamp(depth, 0.0f, 1.0f) * kDepthSemitones;
    if (mix == mix) mixTarget_ = std::clamp(mix, 0.0f, 1.0f);
    if (std::isfinite(speedHz))
    {
        speed_ = speedHz;
        carrier_.setRate(speedHz);
    }
}

int64_t CRingMod::memoryBytes() const
{
    return carrier_.memoryBytes();
}

template <int N>
float CRingMod::product(const ModInputList<N>& list)
{
    // Each entry scales by a factor between 1 - |a| and 1; bipolar sources are first mapped
    // onto 0..1.
    float p = 1.0f;
    for (const ModInputEntry& e : list)
    {
        float v = e.source->data[0];
        if (e.rangeFlag != kRangeUnipolar) v = (v + 1.0f) * 0.5f;
        const float a = e.amount;
        p *= a > 0.0f ? 1.0f - a + a * v : 1.0f + a * v;
    }
    return std::isfinite(p) ? p : 1.0f;
}

void CRingMod::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !outRight || count <= 0) return;
    render(inLeft, inRight, outLeft, outRight, count);
}

void CRingMod::render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int32_t count)
{
    // Mix, smoothed once per block.
    const float mixGoal = mixInput_.empty() ? mixTarget_ : mixTarget_ * product(mixInput_);
    mix_ += (mixGoal - mix_) * mixCoefficient_;
    if (mix_ < kMixFloor) mix_ = 0.0f;

    // Triggers restart the attack.
    for (const ModOutput* trigger : triggers_)
        if (trigger && trigger->data[0] > kTriggerThreshold) phase_ = 0;

    // Envelope, one step per block.
    if (phase_ == 0)
    {
        if (attackCoefficient_ == 1.0f)
        {
            level_ = 1.0;
            phase_ = 1;
            level_ -= (level_ - kDecayGoal) * decayCoefficient_;
        }
        else
        {
            level_ -= (level_ - kAttackGoal) * attackCoefficient_;
        }
        if (level_ > kAttackEnd) phase_ = 1;
    }
    else
    {
        level_ -= (level_ - kDecayGoal) * decayCoefficient_;
        if (level_ < kLevelFloor) level_ = kLevelFloor;
    }

    // Depth, carrier modulation and carrier frequency.
    effectiveDepth_ = depthInput_.empty() ? depth_ : depth_ * product(depthInput_);
    pitchModulated_ = !pitchInput_.empty();
    pitchSum_ = effect::sumFirstValues(pitchInput_);
    const double sweep = static_cast<double>(effectiveDepth_) * level_;
    if (pitchModulated_)
    {
        float f = static_cast<float>(speed_ * semitonesToRatio(pitchSum_ + sweep));
        if (!(f <= kMaximumModulatedFrequency)) f = kMaximumModulatedFrequency;
        frequency_ = f;
        carrier_.setRate(f);
    }
    else
    {
        frequency_ = static_cast<float>(speed_ * semitonesToRatio(sweep));
        // Compared with the rate the carrier runs at, so that a rate left by a removed kind-0
        // connection does not stay in force.
        if (frequency_ != carrier_.rate()) carrier_.setRate(frequency_);
    }

    // Carrier times the mono input, added to the dry signal taken from the input.
    const float w = mix_;
    const float dry = (1.0f - w) * (1.0f - w);
    const float wetGain = w * w * 0.5f;
    // The carrier's ticks with its state in registers, then the mix of a stretch at once (from
    // copies of the inputs: the engine runs it in place).
    constexpr int32_t kStretch = 64;
    float carrier[kStretch];
    float x[kStretch];
    float y[kStretch];
    CEffectLfo::Run run(carrier_);
    for (int32_t first = 0; first < count; first += kStretch)
    {
        const int32_t n = std::min(kStretch, count - first);
        for (int32_t j = 0; j < n; ++j) carrier[j] = static_cast<float>(run.tick());
        std::copy(inLeft + first, inLeft + first + n, x);
        std::copy(inRight + first, inRight + first + n, y);
        float* l = outLeft + first;
        float* r = outRight + first;
        for (int32_t j = 0; j < n; ++j)
        {
            const float wet = wetGain * carrier[j] * (x[j] + y[j]);
            l[j] = dry * x[j] + wet;
            r[j] = dry * y[j] + wet;
        }
    }
    run.finish();
}
