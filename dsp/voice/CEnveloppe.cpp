#include "dsp/voice/CEnveloppe.h"
#include "dsp/common/FunctionVersions.h"

#include "dsp/common/DspMath.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
// Longest hold, pause or delay in samples: keeps the float-to-int conversion defined whatever a
// modulation sum asks for (about 6.7 hours at 44.1 kHz).
constexpr float kMaxStageSamples = 1.0e9f;

// Element 0 of a source; a non-finite value reads as 0 (it cannot poison the stages for the rest
// of the note).
inline float sourceValue(const ModInputEntry& e)
{
    return finiteFirst(*e.source);
}

// Sum of amount x value over a list (0 for an empty list or a non-finite sum).
inline float weightedSum(const ModInputList16& list)
{
    float s = 0.0f;
    for (const auto& e : list) s += e.amount * sourceValue(e);
    return std::isfinite(s) ? s : 0.0f;
}

// Two doubles in one vector register (SSE2, part of the baseline instruction set).
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// Stores two doubles as floats, each rounded as a scalar conversion rounds it.
inline void storeFloats(float* out, Double2 v)
{
    const Float2 f = __builtin_convertvector(v, Float2);
    std::memcpy(out, &f, sizeof f);
}

template <class T>
inline bool sameBits(T a, T b)
{
    using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

// out[k] = t + d p^(k + 1) for k < m, from the first four powers of p; answers the last value.
// The powers advance four samples at a time, so that no sample waits on the one before it: with
// AVX2 the four go through one register (the same operations, so the same values), otherwise
// through two. (Vectors go in by pointer: both clones take their arguments the same way.)
using Double4 = double __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));

TS_TARGET_CLONES("avx2", "default")
double closedFormRun(float* __restrict out, int32_t m, double t, double d, const double* powers)
{
    const double p1 = powers[0];
    const double p4 = powers[3];
    const Double4 step = Double4{p4, p4, p4, p4};
    Double4 p = Double4{powers[0], powers[1], powers[2], powers[3]};
    Double4 a = t + d * p;
    int32_t k = 0;
    for (; k + 4 <= m; k += 4)
    {
        a = t + d * p;
        const Float4 f = __builtin_convertvector(a, Float4);
        std::memcpy(out + k, &f, sizeof f);
        p *= step;
    }
    double last = a[3];
    double pk = p[0];
    for (; k < m; ++k)
    {
        last = t + d * pk;
        out[k] = static_cast<float>(last);
        pk *= p1;
    }
    return last;
}

// The rest of a one-pole segment's block in closed form: out[k] = t + (from - t) p^(k + 1) for
// k < m, from the first four powers of p in `powers`. Answers whether the run stays where `inRun`
// allows (the values move monotonically, so its first and last values tell), with the last value
// in `last`; when it does not, what was written is to be written again.
template <class InRun>
bool closedFormRest(float* out, int32_t m, double t, double from, const Double2* powers,
                    InRun&& inRun, double& last)
{
    const double d = from - t;
    const double first = t + d * powers[0][0];
    const double p[4] = {powers[0][0], powers[0][1], powers[1][0], powers[1][1]};
    last = closedFormRun(out, m, t, d, p);
    return inRun(first) && inRun(last) && (first > 0.0) == (last > 0.0);
}

// Sum of the values over a list, amounts not read.
inline float plainSum(const ModInputList16& list)
{
    float s = 0.0f;
    for (const auto& e : list) s += sourceValue(e);
    return std::isfinite(s) ? s : 0.0f;
}

// plainSum of a list of `count` entries whose one entry (when count is 1) reads `one`.
inline float inputSum(int32_t count, const ModOutput* one, const ModInputList16& list)
{
    if (count <= 0) return 0.0f;
    if (count != 1 || !one) return plainSum(list);
    return 0.0f + finiteFirst(*one);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

int32_t CEnveloppe::init(float sampleRate, int32_t blockLength)
{
    free();

    variant_ = 0;
    timeScale_ = 1.0f;
    triggered_ = 0;
    pauseFlag_ = repeatFlag_ = 0;
    state_ = kIdle;
    gateOpen_ = gated_ = wasRunning_ = 0;
    firstStage_ = outputStage_ = 0.0;
    chokeLatched_ = 0;
    attackCoef_ = decayCoef_ = releaseCoef_ = 1.0f;
    delayCounter_ = pauseCounter_ = holdCounter_ = 0;
    pauseSamples_ = holdSamples_ = delaySamples_ = 0;
    pauseTime_ = 1.0f;
    holdTime_ = 0.0f;
    delayTime_ = 0.0f;
    sustainEffective_ = 1.0f;
    outputLevel_ = outputLevelEffective_ = 1.0f;
    floor_ = 0.0f;
    peak_ = 1.0f;
    attackLevelEffective_ = 1.0f;
    sustainLevel_ = 0.0f;
    initialLevel_ = 0.0f;
    attackLevel_ = 1.0f;
    attackTime_ = decayTime_ = releaseTime_ = 1.0f;
    threshold_ = 0.001f;
    attackOvershoot_ = 1.4f;
    decayFactor_ = 0.8f;
    releaseUndershoot_ = 0.2f;
    attackSmoothing_ = decaySmoothing_ = releaseSmoothing_ = 0;
    sustainMode_ = pedalForcing_ = pedalHold_ = pedalDown_ = 0;
    sustainTime_ = 0.0f;
    twoStageRelease_ = 0;
    secondRateFactor_ = 0.5f;
    active_ = usedSinceReset_ = totalUses_ = 0;
    triggerSum_ = chokeSum_ = gateSum_ = 0.0f;

    const bool validRate = sampleRate > 0.0f && std::isfinite(sampleRate);
    setSampleRate(validRate ? sampleRate : 44100.0f);

    // Until a setter or a rate change recomputes them, the second-rate and release-with-hold
    // coefficients hold these start values.
    decaySecond_ = decaySecondBase_ = 0.1f;
    releaseSecond_ = releaseSecondBase_ = 0.1f;
    releaseHold_ = 1.0f;
    releaseHoldBase_ = 0.1f;
    releaseHoldSecond_ = releaseHoldSecondBase_ = 0.1f;

    for (List* list : {&sustainLevelMod_, &attackTimeMod_, &decayTimeMod_, &releaseTimeMod_,
                       &holdTimeMod_, &pauseTimeMod_, &attackLevelMod_, &outputLevelMod_,
                       &triggerIn_, &chokeIn_, &gateIn_, &unusedIn_})
        list->clear();
    modulationEntries_ = 0;

    blockLength_ = blockLength;
    bool ok = true;
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t polarity = k < 2 ? 1 : kPolarityBipolar;
        ok = outputs_[k].allocate(blockLength, kValueFloat, kRatePerSample, polarity) && ok;
    }
    if (!ok)
    {
        free();
        return 1;
    }
    allocated_ = true;
    syncPorts();
    return 0;
}

void CEnveloppe::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    sampleRate_ = sampleRate;
    resting_ = false; // the sustain's smoother takes a new coefficient
    samplesPerMs_ = sampleRate * 0.001f;
    scaledSamplesPerMs_ = samplesPerMs_ * timeScale_;

    attackBase_ = coefficient(attackTime_);
    decayBase_ = coefficient(decayTime_);
    decaySecondBase_ = coefficient(secondRateFactor_ * decayTime_);
    releaseBase_ = coefficient(releaseTime_);
    releaseSecondBase_ = coefficient(secondRateFactor_ * releaseTime_);
    recomputeHoldCoefficients();
    chokeCoef_ = coefficient(10.0);
    sustainCoef_ = coefficient(2.0);
    pauseBaseSamples_ = pauseSamples_ = samplesFor(pauseTime_);
    holdBaseSamples_ = holdSamples_ = samplesFor(holdTime_);
    delaySamples_ = samplesFor(delayTime_);
}

void CEnveloppe::free()
{
    for (auto& p : outputs_) p.free();
    allocated_ = false;
    syncPorts();
}

void CEnveloppe::syncPorts()
{
    heldMask_ = 0;
    for (int32_t k = 0; k < 4; ++k)
    {
        buffers_[k] = outputs_[k].buffer();
        if (outputs_[k].held()) heldMask_ |= 1 << k;
    }
    triggerCount_ = triggerIn_.count;
    chokeCount_ = chokeIn_.count;
    gateCount_ = gateIn_.count;
    triggerOne_ = triggerIn_.onlySource();
    chokeOne_ = chokeIn_.onlySource();
    gateOne_ = gateIn_.onlySource();
    resting_ = false;
}

void CEnveloppe::reset()
{
    triggerSum_ = chokeSum_ = gateSum_ = 0.0f;
    if (float* b = buffers_[1]) std::fill(b, b + blockLength_, 0.0f);
    resting_ = false;
    state_ = kIdle;
    gated_ = 0;
    chokeLatched_ = 0;
    usedSinceReset_ = 0;
    wasRunning_ = 1;
}

// ---------------------------------------------------------------------------------------------
// Patch

CEnveloppe::List* CEnveloppe::modulationList(int32_t kind)
{
    switch (kind)
    {
    case kInSustainLevel:
        return &sustainLevelMod_;
    case kInAttackTime:
        return &attackTimeMod_;
    case kInDecayTime:
        return &decayTimeMod_;
    case kInReleaseTime:
        return &releaseTimeMod_;
    case kInAttackLevel:
        return &attackLevelMod_;
    case kInHoldTime:
        return &holdTimeMod_;
    case kInPauseTime:
        return &pauseTimeMod_;
    case kInOutputLevel:
        return &outputLevelMod_;
    default:
        return nullptr;
    }
}

CEnveloppe::List* CEnveloppe::triggerList(int32_t kind)
{
    switch (kind)
    {
    case kInTrigger:
        return &triggerIn_;
    case kInGate:
        return &gateIn_;
    case kInUnused:
        return &unusedIn_;
    case kInChoke:
        return &chokeIn_;
    default:
        return nullptr;
    }
}

int32_t CEnveloppe::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                            int32_t rangeFlag, int32_t combineFlag)
{
    List* list = modulationList(kind);
    if (!list) return 0;
    const int32_t full = list->connect(source, key, rangeFlag, combineFlag);
    countModulation();
    return full;
}

void CEnveloppe::countModulation()
{
    modulationEntries_ = 0;
    for (const List* l : {&sustainLevelMod_, &attackTimeMod_, &decayTimeMod_, &releaseTimeMod_,
                          &holdTimeMod_, &pauseTimeMod_, &attackLevelMod_, &outputLevelMod_})
        modulationEntries_ += l->count;
}

void CEnveloppe::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (std::isnan(amount)) return;
    if (List* list = modulationList(kind)) list->setAmount(key, amount);
}

void CEnveloppe::disconnect(int32_t kind, ConnectionKey key)
{
    if (List* list = modulationList(kind))
    {
        list->disconnect(key);
        countModulation();
    }
}

void CEnveloppe::connectTrigger(int32_t kind, const ModOutput* source, ConnectionKey key)
{
    if (List* list = triggerList(kind)) list->connect(source, key, 0, 0);
    syncPorts();
}

void CEnveloppe::disconnectTrigger(int32_t kind, ConnectionKey key)
{
    List* list = triggerList(kind);
    if (!list) return;
    list->disconnect(key);
    syncPorts();
    gateOff();
}

ModOutputPort* CEnveloppe::port(int32_t kind)
{
    return kind >= kOutValue && kind <= kOutBipolarLevelled ? &outputs_[kind - kOutValue] : nullptr;
}

const ModOutput* CEnveloppe::getSource(int32_t kind)
{
    ModOutputPort* p = port(kind);
    if (!p) return &silentOutput();
    ++totalUses_;
    active_ = 1;
    usedSinceReset_ = 1;
    const ModOutput* record = p->acquire();
    syncPorts();
    return record;
}

void CEnveloppe::release(int32_t kind)
{
    ModOutputPort* p = port(kind);
    if (!p) return;
    p->release();
    syncPorts();
    if (--totalUses_ <= 0)
    {
        totalUses_ = 0;
        active_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Setters

float CEnveloppe::coefficient(double ms) const
{
    // The product is formed in single precision, the rest in double; stored as float.
    const float product = static_cast<float>(ms) * scaledSamplesPerMs_;
    if (!(product > 0.0f)) return 1.0f; // a zero or negative time is immediate, never unstable
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
}

int32_t CEnveloppe::samplesFor(double ms) const
{
    const float samples = static_cast<float>(ms) * scaledSamplesPerMs_;
    if (!(samples > 0.0f)) return 0;
    return static_cast<int32_t>(std::min(samples, kMaxStageSamples));
}

void CEnveloppe::recomputeHoldCoefficients()
{
    const float withHold = releaseTime_ + sustainTime_;
    releaseHoldBase_ = coefficient(withHold);
    releaseHoldSecondBase_ = coefficient(secondRateFactor_ * withHold);
}

void CEnveloppe::setAttack(float ms)
{
    if (!std::isfinite(ms)) return;
    attackTime_ = std::max(ms, 0.001f);
    attackBase_ = coefficient(attackTime_);
}

void CEnveloppe::setDecay(float ms)
{
    if (!std::isfinite(ms)) return;
    decayTime_ = std::max(ms, 0.1f);
    decayBase_ = coefficient(decayTime_);
    decaySecondBase_ = coefficient(secondRateFactor_ * decayTime_);
}

void CEnveloppe::setRelease(float ms)
{
    if (!std::isfinite(ms)) return;
    releaseTime_ = std::max(ms, 10.0f);
    releaseBase_ = coefficient(releaseTime_);
    if (twoStageRelease_ != 0)
    {
        releaseSecondBase_ = coefficient(secondRateFactor_ * releaseTime_);
        recomputeHoldCoefficients();
    }
}

void CEnveloppe::setSustainMode(int32_t on, int32_t pedalForcing, float sustainTimeMs)
{
    sustainMode_ = on;
    pedalForcing_ = pedalForcing;
    // A negative time would make the release-with-hold coefficient diverge.
    if (std::isfinite(sustainTimeMs)) sustainTime_ = std::max(sustainTimeMs, 0.0f);
    if (on == 0) pedalHold_ = 0;
    const float withHold = sustainTime_ + releaseTime_;
    releaseHoldBase_ = coefficient(withHold);
    if (twoStageRelease_ != 0) releaseHoldSecondBase_ = coefficient(secondRateFactor_ * withHold);
}

void CEnveloppe::setFlags(int32_t attackSmoothing, int32_t decaySmoothing, int32_t releaseSmoothing,
                          int32_t pause, int32_t repeat)
{
    attackSmoothing_ = attackSmoothing;
    decaySmoothing_ = decaySmoothing;
    releaseSmoothing_ = releaseSmoothing;
    pauseFlag_ = pause;
    repeatFlag_ = repeat;
}

void CEnveloppe::setAttackLevel(float level)
{
    if (std::isfinite(level)) attackLevel_ = level;
}

void CEnveloppe::setInitialLevel(float level)
{
    if (std::isfinite(level)) initialLevel_ = level;
}

void CEnveloppe::setSustainLevel(float level)
{
    if (std::isfinite(level)) sustainLevel_ = level;
}

void CEnveloppe::setSustainPedal(int32_t down, int32_t forced)
{
    if (forced == 0) pedalDown_ = down;
    if (sustainMode_ != 0)
    {
        if (down == 0) pedalHold_ = 0;
    }
    else if (pedalForcing_ != 0 && forced != 0)
    {
        pedalHold_ = down;
    }
}

int32_t CEnveloppe::takeTrigger()
{
    const int32_t t = triggered_;
    triggered_ = 0;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Modulation step

float CEnveloppe::modulatedLevel(const List& list, float parameter, bool outputLevel) const
{
    if (list.empty()) return parameter;
    float v = 1.0f;
    if (variant_ == 0)
    {
        if (outputLevel)
        {
            for (const auto& e : list)
            {
                const float x = sourceValue(e);
                if (e.combineFlag == kCombineAdd)
                    v +=
                        e.rangeFlag == kRangeUnipolar ? (2.0f * x - 1.0f) * e.amount : e.amount * x;
                else
                    v *= e.amount * x;
            }
        }
        else
        {
            for (const auto& e : list) v *= e.amount * sourceValue(e);
        }
        if (!std::isfinite(v)) v = 1.0f;
        v = std::max(0.0f, v);
    }
    else if (outputLevel)
    {
        // Only the last entry's amount scales the sum.
        float sum = 0.0f;
        for (const auto& e : list)
        {
            const float x = sourceValue(e);
            sum += e.rangeFlag == kRangeUnipolar ? 2.0f * x - 1.0f : e.amount * x;
        }
        v = 1.0f + list.slots[list.count - 1].amount * sum;
        if (!std::isfinite(v)) v = 1.0f;
        v = std::clamp(v, 0.0f, 1.0f);
    }
    else
    {
        float sum = 0.0f;
        for (const auto& e : list)
        {
            const float x = sourceValue(e);
            sum += e.rangeFlag == kRangeUnipolar ? 2.0f * e.amount * x - 1.0f : e.amount * x;
        }
        v = 1.0f + sum;
        if (!std::isfinite(v)) v = 1.0f;
        v = std::max(0.0f, v);
    }
    return v * parameter;
}

void CEnveloppe::modulate()
{
    if (modulationEntries_ == 0)
    {
        // What the lists' empty sums leave: the times and levels as set.
        attackCoef_ = attackBase_;
        decayCoef_ = decayBase_;
        decaySecond_ = decaySecondBase_;
        holdSamples_ = holdBaseSamples_;
        pauseSamples_ = pauseBaseSamples_;
        releaseCoef_ = releaseBase_;
        if (twoStageRelease_ != 0)
        {
            releaseSecond_ = releaseSecondBase_;
            releaseHold_ = releaseHoldBase_;
            releaseHoldSecond_ = releaseHoldSecondBase_;
        }
        outputLevelEffective_ = outputLevel_;
        attackLevelEffective_ = attackLevel_;
        sustainEffective_ = sustainLevel_;
        return;
    }
    // Times: 2^(8 s) in double; an empty list or a sum of exactly 0 leaves the time as set.
    const float attackSum = weightedSum(attackTimeMod_);
    if (attackSum != 0.0f)
    {
        double t = std::pow(2.0, 8.0 * static_cast<double>(attackSum)) * attackTime_;
        if (t < 0.1) t = 0.1;
        attackCoef_ = coefficient(t);
    }
    else
    {
        attackCoef_ = attackBase_;
    }

    const float decaySum = weightedSum(decayTimeMod_);
    if (decaySum != 0.0f)
    {
        double t = std::pow(2.0, 8.0 * static_cast<double>(decaySum)) * decayTime_;
        if (t < 0.3) t = 0.3;
        decayCoef_ = coefficient(t);
        decaySecond_ = coefficient(0.5 * t);
    }
    else
    {
        decayCoef_ = decayBase_;
        decaySecond_ = decaySecondBase_;
    }

    const float holdSum = weightedSum(holdTimeMod_);
    holdSamples_ = samplesFor(holdSum != 0.0f
                                  ? std::max(0.0, holdTime_ + 1000.0 * static_cast<double>(holdSum))
                                  : holdTime_);
    const float pauseSum = weightedSum(pauseTimeMod_);
    pauseSamples_ = samplesFor(
        pauseSum != 0.0f ? std::max(0.0, pauseTime_ + 1000.0 * static_cast<double>(pauseSum))
                         : pauseTime_);

    const float releaseSum = weightedSum(releaseTimeMod_);
    if (releaseSum != 0.0f)
    {
        double t = std::pow(2.0, 8.0 * static_cast<double>(releaseSum)) * releaseTime_;
        if (t < 0.3) t = 0.3;
        if (variant_ != 0 && t > 20000.0) t = 20000.0;
        releaseCoef_ = coefficient(t);
        if (twoStageRelease_ != 0)
        {
            releaseSecond_ = coefficient(0.5 * t);
            releaseHold_ = coefficient(t + sustainTime_);
            releaseHoldSecond_ = coefficient(0.5 * (t + sustainTime_));
        }
    }
    else
    {
        releaseCoef_ = releaseBase_;
        if (twoStageRelease_ != 0)
        {
            releaseSecond_ = releaseSecondBase_;
            releaseHold_ = releaseHoldBase_;
            releaseHoldSecond_ = releaseHoldSecondBase_;
        }
    }

    outputLevelEffective_ = modulatedLevel(outputLevelMod_, outputLevel_, true);
    attackLevelEffective_ = modulatedLevel(attackLevelMod_, attackLevel_, false);
    sustainEffective_ = modulatedLevel(sustainLevelMod_, sustainLevel_, false);
}

// ---------------------------------------------------------------------------------------------
// Trigger, gate-off, settle

void CEnveloppe::trigger(int32_t offset)
{
    if (twoStageRelease_ != 0) pedalHold_ = 1;
    triggered_ = 1;
    if (state_ == kIdle)
    {
        firstStage_ = outputStage_ = initialLevel_;
        state_ = kStarted;
    }
    else
    {
        delayCounter_ = delaySamples_ + std::max(offset, 0);
        state_ = kDelay;
    }
    modulate();
    peak_ = attackLevelEffective_;
    floor_ = initialLevel_;
    if (float* out = buffers_[0]) std::fill(out, out + blockLength_, floor_);
    resting_ = false;
    chokeLatched_ = 0;
    gateOpen_ = 1;
}

void CEnveloppe::gateOff()
{
    if (state_ == kFinished || state_ == kIdle)
    {
        settle();
    }
    else
    {
        state_ = kRelease;
        if (twoStageRelease_ != 0 && sustainMode_ != 0 && pedalDown_ == 0) pedalHold_ = 0;
    }
    gateOpen_ = 0;
    // A repeating envelope stays gated: after this release it starts again, and loops on until
    // its voice ends.
    gated_ = repeatFlag_ != 0 ? 1 : 0;
}

void CEnveloppe::settle()
{
    const float value = dsp::flushTiny(floor_, 1e-38f);
    if (float* out = buffers_[0]) std::fill(out, out + blockLength_, value);
    resting_ = false;
    gateOpen_ = 0;
    pauseCounter_ = 0;
    chokeLatched_ = 0;
    firstStage_ = outputStage_ = floor_;
    if (state_ != kIdle) state_ = kFinished;
}

// ---------------------------------------------------------------------------------------------
// Block processing

int32_t CEnveloppe::processBlock(int32_t length)
{
    if (!allocated_) return state_;
    if (active_ == 0)
    {
        if (usedSinceReset_ != 0)
        {
            usedSinceReset_ = 0;
            settle();
            state_ = kIdle;
            wasRunning_ = 0;
            return kIdle;
        }
        return state_;
    }

    const int32_t n = std::clamp(length, 0, blockLength_);

    // Input values (element 0 of every source; 0 for an empty list).
    triggerSum_ = inputSum(triggerCount_, triggerOne_, triggerIn_);
    chokeSum_ = inputSum(chokeCount_, chokeOne_, chokeIn_);
    gateSum_ = inputSum(gateCount_, gateOne_, gateIn_);

    // Trigger, gate and choke, by level with hysteresis (above 0.4 starts, below 0.1 ends).
    if (pauseFlag_ == 0)
    {
        pauseCounter_ = 0;
        if (triggerCount_ > 0)
        {
            if (triggerSum_ > 0.4f)
            {
                trigger(0);
                gated_ = 1;
                if (gateSum_ > 0.4f)
                {
                    gateOpen_ = 1;
                }
                else
                {
                    gateOpen_ = 0;
                    gated_ = 0;
                }
            }
            if (gated_ == 1 && gateOpen_ == 1 && gateSum_ < 0.1f) gateOff();
        }
        else if (gateCount_ > 0)
        {
            gated_ = 1;
            if (gateOpen_ == 0 && gateSum_ > 0.4f) trigger(0);
            if (gateOpen_ == 1 && gateSum_ < 0.1f) gateOff();
        }
        if (chokeCount_ > 0 && chokeSum_ > 0.4f && chokeLatched_ == 0)
        {
            chokeLatched_ = 1;
            if (state_ != kFinished && state_ != kIdle) state_ = kChoke;
        }
    }
    else
    {
        if (triggerCount_ > 0 && triggerSum_ > 0.4f)
        {
            trigger(0);
            gated_ = 1;
            if (gateSum_ > 0.4f)
            {
                gateOpen_ = 1;
            }
            else
            {
                gateOpen_ = 0;
                gated_ = 0;
            }
        }
        if (gated_ == 1 && gateSum_ < 0.1f) gateOpen_ = 0;
    }

    // Finished or idle: settle the outputs once.
    if (state_ == kFinished || state_ == kIdle)
    {
        if (wasRunning_ == 1)
        {
            settle();
            const int32_t len = blockLength_;
            std::fill(buffers_[1], buffers_[1] + len, 0.0f);
            std::fill(buffers_[2], buffers_[2] + len, -1.0f);
            std::fill(buffers_[3], buffers_[3] + len, -outputLevel_);
            wasRunning_ = 0;
        }
        return state_;
    }

    if (stillResting(n))
    {
        wasRunning_ = 1;
        return state_;
    }

    // Modulation of the levels and rates.
    modulate();

    const float level = outputLevelEffective_;
    float* e = buffers_[0];
    const bool rests = restsOnSustain();
    if (rests)
    {
        // A sustain at rest: every sample of the block holds its value. A buffer written with the
        // same value, length (and level) by the last block holds it still and is not written.
        const float value = static_cast<float>(outputStage_);
        const bool same = resting_ && restingLength_ == n && sameBits(restingValue_, outputStage_);
        const int32_t kept = same ? (sameBits(restingLevel_, level) ? restingMask_ : 1) : 0;
        if ((kept & 1) == 0) std::fill(e, e + n, value);
        const int32_t held = heldMask_ | 1;
        if ((held & ~kept & 2) != 0) std::fill(buffers_[1], buffers_[1] + n, value * level);
        if ((held & ~kept & 4) != 0) std::fill(buffers_[2], buffers_[2] + n, 2.0f * value - 1.0f);
        if ((held & ~kept & 8) != 0)
            std::fill(buffers_[3], buffers_[3] + n, (2.0f * value - 1.0f) * level);
        firstStage_ = outputStage_;
        resting_ = true;
        restingMask_ = kept | held;
        restingLength_ = n;
        restingLevel_ = level;
        restingValue_ = outputStage_;
        wasRunning_ = 1;
        return state_;
    }
    resting_ = false;

    // The started block holds the initial level; otherwise the sample loop.
    if (state_ == kStarted)
    {
        std::fill(e, e + n, static_cast<float>(firstStage_));
        delayCounter_ = delaySamples_;
        state_ = kDelay;
    }
    else
    {
        runSamples(n);
    }

    // Derived outputs (levelled, bipolar), only while held.
    if ((heldMask_ & 2) != 0)
    {
        float* out = buffers_[1];
        for (int32_t i = 0; i < n; ++i) out[i] = e[i] * level;
    }
    if ((heldMask_ & 4) != 0)
    {
        float* out = buffers_[2];
        for (int32_t i = 0; i < n; ++i) out[i] = 2.0f * e[i] - 1.0f;
    }
    if ((heldMask_ & 8) != 0)
    {
        float* out = buffers_[3];
        for (int32_t i = 0; i < n; ++i) out[i] = (2.0f * e[i] - 1.0f) * level;
    }

    wasRunning_ = 1;
    return state_;
}

CEnveloppe::Segment CEnveloppe::attackSegment() const
{
    Segment s;
    s.end = peak_;
    s.target = attackOvershoot_ * peak_;
    s.a = attackSmoothing_ != 0 ? attackCoef_ : 1.0f;
    s.b = attackSmoothing_ != 0 ? 0.75f * s.a : attackCoef_;
    return s;
}

CEnveloppe::Segment CEnveloppe::decaySegment(float a) const
{
    Segment s;
    s.end = sustainEffective_;
    s.target = decayFactor_ * sustainEffective_;
    s.a = a;
    s.b = decaySmoothing_ != 0 ? 0.75f * a : 1.0f;
    return s;
}

CEnveloppe::Segment CEnveloppe::releaseSegment(float a) const
{
    Segment s;
    s.end = floor_;
    s.target = floor_ - releaseUndershoot_;
    s.a = a;
    s.b = releaseSmoothing_ != 0 ? 0.75f * a : 1.0f;
    return s;
}

CEnveloppe::Segment CEnveloppe::segmentFor(int32_t state, bool twoStageAbove)
{
    Segment s;
    switch (state)
    {
    case kAttack:
        return attackSegment();
    case kDecay:
        return decaySegment(twoStageAbove ? decaySecond_ : decayCoef_);
    case kSustain:
        s.target = sustainEffective_;
        s.a = sustainCoef_;
        s.b = 1.0f;
        return s;
    case kRelease:
        if (pedalHold_ != 0)
            return releaseSegment(twoStageAbove ? releaseHoldSecond_ : releaseHold_);
        return releaseSegment(twoStageAbove ? releaseSecond_ : releaseCoef_);
    case kHold:
        s.target = peak_;
        return s;
    case kDelay:
        s.target = outputStage_;
        return s;
    case kChoke:
        return releaseSegment(chokeCoef_);
    default: // finished, idle, pause (and the unused codes): rest at the floor
        s.target = floor_;
        firstStage_ = outputStage_ = floor_;
        return s;
    }
}

bool CEnveloppe::stillResting(int32_t n) const
{
    // The last block rested on its sustain with nothing modulated; when the level it rests on,
    // the output level and the held outputs are as they were, this block would compute the same
    // values and find the buffers holding them. The times that a later segment takes are
    // modulated again by the block that starts it.
    return resting_ && state_ == kSustain && gated_ != 0 && pauseFlag_ == 0 && repeatFlag_ == 0 &&
           modulationEntries_ == 0 && restingLength_ == n &&
           sameBits(sustainEffective_, sustainLevel_) &&
           sameBits(outputLevelEffective_, outputLevel_) && sameBits(restingLevel_, outputLevel_) &&
           restingMask_ == (heldMask_ | 1);
}

bool CEnveloppe::restsOnSustain() const
{
    if (state_ != kSustain || pauseFlag_ != 0 || repeatFlag_ != 0 || gated_ == 0) return false;
    // The sample loop's first step toward the sustain level (the segment's second smoother passes
    // the first one through): when it moves neither smoother, every later step repeats it and
    // the block holds the value throughout.
    const double o = outputStage_;
    const double f =
        dsp::flushTiny(o + (static_cast<double>(sustainEffective_) - o) * sustainCoef_);
    return !std::isnan(o) && sameBits(f, o) && sameBits(dsp::flushTiny(o + (f - o)), o);
}

void CEnveloppe::runSamples(int32_t n)
{
    float* out = buffers_[0];
    const bool twoStageAbove = twoStageRelease_ != 0 && outputStage_ > 0.5;
    Segment seg = segmentFor(state_, twoStageAbove);
    double f = seg.b == 1.0f ? outputStage_ : firstStage_;
    double o = outputStage_;
    const double F = floor_;

    // Most samples end no segment: the output stays inside [low, high] and nothing but the two
    // smoothers runs. Only a sample outside (or a state with counters or assignments) goes
    // through the state switch, after which the bounds are taken again.
    double low = 0.0, high = 0.0;
    bool restingSustain = false;
    // A moving segment whose second smoother passes the first one through (b = 1) has the output
    // follow the first smoother, a one-pole approach: four samples at a time then come from the
    // distance to the target times the first four powers of (1 - a), independently of each
    // other, instead of four dependent steps. The values differ from stepping by rounding only.
    // Likewise when the first smoother jumps to the target (a = 1, the attack without smoothing):
    // once it stands there, the output alone approaches it, by the powers of (1 - b).
    enum ClosedForm
    {
        kStepped,
        kFirstSmoother, // b = 1: the output is the first smoother
        kOutputAlone,   // a = 1: the first smoother stands on the target
    };
    ClosedForm closedForm = kStepped;
    // The first eight powers in pairs, for runs of eight (or four) while a segment is far from
    // its end: two samples to a vector register.
    Double2 powers[4] = {};
    auto takeBounds = [&]()
    {
        constexpr double kNone = std::numeric_limits<double>::infinity();
        restingSustain = false;
        closedForm = kStepped;
        switch (state_)
        {
        case kAttack:
            low = -kNone;
            high = static_cast<double>(peak_ - threshold_);
            closedForm = seg.b == 1.0f ? kFirstSmoother : seg.a == 1.0f ? kOutputAlone : kStepped;
            break;
        case kDecay:
        case kRelease:
        case kChoke:
            low = static_cast<double>(seg.end + threshold_);
            high = kNone;
            closedForm = seg.b == 1.0f ? kFirstSmoother : seg.a == 1.0f ? kOutputAlone : kStepped;
            break;
        case kSustain:
            restingSustain = pauseFlag_ == 0 && repeatFlag_ == 0 && gated_ != 0;
            low = restingSustain ? -kNone : kNone;
            high = kNone;
            break;
        default:
            low = kNone; // every sample through the switch
            high = -kNone;
            break;
        }
        if (closedForm != kStepped)
        {
            const float moving = closedForm == kFirstSmoother ? seg.a : seg.b;
            const double p1 = 1.0 - static_cast<double>(moving);
            const double p2 = p1 * p1;
            const double p3 = p2 * p1;
            const double p4 = p2 * p2;
            powers[0] = Double2{p1, p2};
            powers[1] = Double2{p3, p4};
            powers[2] = powers[0] * p4;
            powers[3] = powers[1] * p4;
        }
    };
    takeBounds();
    // A value the run may take: inside the bounds and not small enough to be flushed.
    auto inRun = [&](double v)
    { return v >= low && v <= high && std::fabs(v) >= dsp::kFlushDouble; };

    for (int32_t i = 0; i < n; ++i)
    {
        if ((closedForm == kFirstSmoother && f == o) ||
            (closedForm == kOutputAlone && f == seg.target))
        {
            // The smoother that moves (the output follows it, or is it); the other one stays on
            // the output or the target. The usual block: the rest of it ends no segment, and
            // comes in one pass.
            double& x = closedForm == kFirstSmoother ? f : o;
            auto moved = [&](double v)
            {
                x = v;
                if (closedForm == kFirstSmoother) o = v;
            };
            double last = 0.0;
            if (n - i >= 8 && closedFormRest(out + i, n - i, seg.target, x, powers, inRun, last))
            {
                moved(last);
                break;
            }
            // Runs of eight, then of four, while no sample of the run ends the segment; the
            // sample that does (and any rest of the block shorter than a run) goes through the
            // steps below.
            const double t = seg.target;
            while (i + 8 <= n)
            {
                const double d = x - t;
                const Double2 v01 = t + d * powers[0];
                const Double2 v67 = t + d * powers[3];
                if (!(inRun(v01[0]) && inRun(v67[1]) && (v01[0] > 0.0) == (v67[1] > 0.0))) break;
                storeFloats(out + i, v01);
                storeFloats(out + i + 2, t + d * powers[1]);
                storeFloats(out + i + 4, t + d * powers[2]);
                storeFloats(out + i + 6, v67);
                moved(v67[1]);
                i += 8;
            }
            while (i + 4 <= n)
            {
                const double d = x - t;
                const Double2 v01 = t + d * powers[0];
                const Double2 v23 = t + d * powers[1];
                // The run moves monotonically from its first value to its last: when both are
                // inside the bounds on the same side of 0, so is every value between them.
                if (!(inRun(v01[0]) && inRun(v23[1]) && (v01[0] > 0.0) == (v23[1] > 0.0))) break;
                storeFloats(out + i, v01);
                storeFloats(out + i + 2, v23);
                moved(v23[1]);
                i += 4;
            }
            if (i >= n) break;
        }
        const double fBefore = f;
        const double oBefore = o;
        f = dsp::flushTiny(f + (seg.target - f) * seg.a);
        o = dsp::flushTiny(o + (f - o) * seg.b);
        if (o >= low && o <= high)
        {
            out[i] = static_cast<float>(o);
            // A sustain that no longer moves stays where it is for the rest of the block.
            if (restingSustain && f == fBefore && o == oBefore)
            {
                std::fill(out + i + 1, out + n, static_cast<float>(o));
                break;
            }
            continue;
        }

        switch (state_)
        {
        case kAttack:
            if (o > static_cast<double>(peak_ - threshold_))
            {
                f = o = peak_;
                if (holdSamples_ >= 1)
                {
                    holdCounter_ = holdSamples_;
                    state_ = kHold;
                    seg.a = seg.b = 0.0f;
                }
                else
                {
                    state_ = kDecay;
                    seg = decaySegment(twoStageRelease_ != 0 ? decaySecond_ : decayCoef_);
                }
            }
            break;
        case kDecay:
            if (o < static_cast<double>(seg.end + threshold_))
            {
                f = o = seg.end;
                state_ = kSustain;
                seg = segmentFor(kSustain, false);
            }
            break;
        case kSustain:
            if (pauseFlag_ != 0 || repeatFlag_ != 0 || gated_ == 0)
            {
                state_ = kRelease;
                seg = releaseSegment(releaseCoef_);
            }
            break;
        case kRelease:
            if (o < static_cast<double>(seg.end + threshold_))
            {
                f = o = seg.end;
                seg.a = seg.b = 0.0f;
                if (pauseFlag_ != 0)
                {
                    pauseCounter_ = pauseSamples_;
                    state_ = kPause;
                }
                else if (repeatFlag_ != 0 && gated_ == 1)
                {
                    delayCounter_ = delaySamples_;
                    state_ = kDelay;
                }
                else
                {
                    pauseCounter_ = 0;
                    state_ = kFinished;
                }
            }
            break;
        case kFinished:
        case kIdle:
            f = o = F;
            seg.a = seg.b = 0.0f;
            gateOpen_ = 0;
            gated_ = 0;
            if (state_ != kIdle) state_ = kFinished;
            break;
        case kPause:
            f = o = F;
            if (repeatFlag_ != 0)
            {
                if (--pauseCounter_ < 0)
                {
                    pauseCounter_ = 0;
                    if (gated_ == 0 || gateOpen_ == 1)
                    {
                        delayCounter_ = delaySamples_;
                        state_ = kDelay;
                    }
                    else
                    {
                        state_ = kFinished;
                    }
                }
            }
            else
            {
                pauseCounter_ = 0;
                state_ = kFinished;
            }
            break;
        case kHold:
            if (--holdCounter_ <= 0)
            {
                state_ = kDecay;
                seg = decaySegment(decayCoef_);
                f = o = peak_;
            }
            break;
        case kDelay:
            if (--delayCounter_ < 0)
            {
                delayCounter_ = 0;
                state_ = kAttack;
                seg = attackSegment();
            }
            break;
        case kChoke:
            if (o < static_cast<double>(seg.end + threshold_))
            {
                f = o = seg.end;
                seg.a = seg.b = 0.0f;
                pauseCounter_ = 0;
                state_ = kFinished;
            }
            break;
        default:
            break;
        }
        out[i] = static_cast<float>(o);
        takeBounds();
    }
    firstStage_ = dsp::flushTiny(f);
    outputStage_ = dsp::flushTiny(o);
}
