#include "dsp/effects/CReverb.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/effects/EffectSupport.h"

namespace
{

// Early taps: fractions of the pre-delay per channel, and their gains (both channels).
constexpr float kTapsLeft[CReverb::kEarlyTaps] = {0.83f, 0.87f, 0.91f, 0.97f, 0.999f};
constexpr float kTapsRight[CReverb::kEarlyTaps] = {0.81f, 0.85f, 0.94f, 0.96f, 0.999f};
constexpr float kTapGains[CReverb::kEarlyTaps] = {1.0f, 0.3f, 0.1f, 0.05f, 0.01f};

// Per type (1, 2, 3 and any other): damping pole over damping 0..1, feedback over time 0..1.
constexpr float kPoleTables[3][CReverb::kTablePoints] = {
    {0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.8f, 0.85f, 0.9f},
    {0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f},
    {0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.7f, 0.8f, 0.85f, 0.9f},
};
constexpr float kFeedbackTables[3][CReverb::kTablePoints] = {
    {0.0f, 0.01f, 0.05f, 0.07f, 0.1f, 0.15f, 0.17f, 0.2f, 0.25f, 0.3f, 0.4f},
    {0.0f, 0.1f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.6f, 0.7f},
    {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f},
};
// Network low-pass over u = 1 - damping: 5000 .. 15000 Hz.
constexpr float kLowPassTable[CReverb::kTablePoints] = {5000.0f,  6000.0f,  7000.0f,  8000.0f,
                                                        9000.0f,  10000.0f, 11000.0f, 12000.0f,
                                                        13000.0f, 14000.0f, 15000.0f};

constexpr float kSmallFloat = 1e-37f;
constexpr double kInputFlush = 1e-38;
constexpr double kSilence = 1e-20;
constexpr int32_t kSilentBlocksBeforeClear = 11;
constexpr int32_t kSilenceCleared = 12;

bool validRate(float sampleRate)
{
    return sampleRate > 0.0f && std::isfinite(sampleRate);
}

// An 11-point table over 0..1; NaN reads the first point.
float tableAt(const float (&table)[CReverb::kTablePoints], float x)
{
    if (x >= 1.0f) return table[CReverb::kTablePoints - 1];
    if (!(x > 0.0f)) return table[0];
    const float scaled = 10.0f * x;
    const int32_t i = static_cast<int32_t>(scaled);
    const float f = scaled - static_cast<float>(i);
    return table[i] * (1.0f - f) + table[i + 1] * f;
}

int32_t tableRow(int32_t type)
{
    return type == 1 ? 0 : type == 2 ? 1 : 2;
}

// NaN takes `fallback`; otherwise the value limited to lo..hi.
float limit(float value, float lo, float hi, float fallback)
{
    if (value != value) return fallback;
    return std::min(hi, std::max(lo, value));
}
// The settled taps of a channel summed over samples [i, i + n) of their straight stretches, tap
// after tap in the same order as sample by sample. Built for several targets: wider vectors take
// more samples per instruction, and as no product is fused into a sum in this file, every target
// gives the same values.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
void sumTaps(const CDelayLine::QuadraticTap* taps, const double* const* runs, int32_t i, int32_t n,
             double* __restrict sum)
{
    for (int32_t j = 0; j < n; ++j) sum[j] = 0.0;
    for (int32_t k = 0; k < CReverb::kEarlyTaps; ++k)
    {
        const CDelayLine::QuadraticTap t = taps[k];
        const double g = kTapGains[k];
        const double* __restrict x = runs[k] + i;
        for (int32_t j = 0; j < n; ++j)
            sum[j] += g * (t.w1 * x[j - 1] - t.w0 * x[j] - t.w2 * x[j - 2]);
    }
}

// A tap's delay in samples at `fraction` of a pre-delay of p ms, as the line's quadratic reads
// work it out.
[[gnu::always_inline]] inline double tapSamples(float fraction, float p, double samplesPerMs,
                                                double top)
{
    const double d = static_cast<double>(fraction * p) * samplesPerMs;
    const double positive = d > 0.0 ? d : 0.0;
    return positive > top ? top : positive;
}

// The gliding taps of a channel summed over samples [0, n): tap k of sample i reads at
// fractions[k] x p[i] ms from the block's stretch `recent` (see CDelayLine::recentRun) with the
// quadratic read's weights, tap after tap in the same order as sample by sample. Built for
// several targets with the same values in each, as sumTaps.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
void sumGlidingTaps(const float* fractions, const float* p, const double* recent,
                    double samplesPerMs, double top, int32_t n, double* __restrict sum)
{
    for (int32_t j = 0; j < n; ++j) sum[j] = 0.0;
    int32_t whole[CReverb::kEarlyStretch];
    double w0[CReverb::kEarlyStretch];
    double w1[CReverb::kEarlyStretch];
    double w2[CReverb::kEarlyStretch];
    for (int32_t k = 0; k < CReverb::kEarlyTaps; ++k)
    {
        // The delays and weights first, several samples per instruction; then the reads.
        const float fraction = fractions[k];
        for (int32_t j = 0; j < n; ++j)
        {
            const double d = tapSamples(fraction, p[j], samplesPerMs, top);
            whole[j] = static_cast<int32_t>(d);
            CDelayLine::quadraticWeights(d - static_cast<double>(whole[j]), w0[j], w1[j], w2[j]);
        }
        const double g = kTapGains[k];
        for (int32_t j = 0; j < n; ++j)
        {
            const double* x = recent + j - whole[j];
            sum[j] += g * (w1[j] * x[-1] - w0[j] * x[0] - w2[j] * x[-2]);
        }
    }
}
} // namespace

void CReverb::setRateFields(float sampleRate)
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    inverseSampleRate_ = 1.0 / static_cast<double>(sampleRate);
    smoothing_ = static_cast<float>(1.0 - std::exp(-1.0 / (samplesPerMs_ * 30.0)));
    preDelayCoefficient_ = static_cast<float>(1.0 - std::exp(-1.0 / (samplesPerMs_ * 100.0)));
    startUpCoefficient_ =
        static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength_) /
                                          (static_cast<double>(samplesPerMs_) * 60.0)));
}

int32_t CReverb::init(float sampleRate, int32_t blockLength)
{
    free();
    blockLength_ = std::clamp(blockLength, 1, kMaxBlockLength);
    setRateFields(validRate(sampleRate) ? effect::clampSampleRate(sampleRate) : 44100.0f);

    levelTarget_ = level_ = 1.0f;
    int32_t failed = preDelayLine_.init(sampleRate_, kMaxPreDelayMs);
    preDelayLine_.setInterpolation(3);
    preDelayLine_.allocate();
    failed |= network_.init(sampleRate_);
    earlyGain_ = 0.05f;
    lateGain_ = 1.0f;
    highPassChanged_ = 1;
    highPassFrequency_ = 80.0f;
    highPassC0_ = highPassC1_ = highPassP2_ = 0.0f;
    lowPassChanged_ = 1;
    lowPassFrequency_ = 18000.0f;
    lowPassG_ = lowPassGQ_ = 0.0f;
    for (int32_t c = 0; c < 2; ++c)
        highPassOut_[c] = highPassIn_[c] = lowPassOut_[c] = lowPassIn_[c] = 0.0;
    preDelay_ = preDelayNow_ = preDelayTarget_ = 50.0f;
    damping_ = time_ = 0.1f;
    poleTarget_ = pole_ = 0.1f;
    feedbackTarget_ = feedback_ = 0.1f;
    // The network starts at type 2; pole and feedback sit at their targets.
    type_ = network_.type();
    changing_ = 0;
    silenceCount_ = 0;
    startUpPhase_ = 3;
    startUpLevel_ = 0.0f;
    networkGain_ = 0.0f;

    const size_t block = static_cast<size_t>(blockLength_);
    storage_ = new (std::nothrow) float[4 * block + 3 * (block + 1)]();
    if (storage_)
    {
        earlyLeft_ = storage_;
        earlyRight_ = earlyLeft_ + block;
        networkInLeft_ = earlyRight_ + block;
        networkInRight_ = networkInLeft_ + block;
        preDelayModulation_ = networkInRight_ + block;
        levelModulation_ = preDelayModulation_ + block + 1;
        inputModulation_ = levelModulation_ + block + 1;
    }
    else
    {
        failed = 1;
    }
    for (ModInputList16& l : lists_) l.clear();
    preDelayPart_ = levelPart_ = inputPart_ = 0.0f;
    preDelayActive_ = levelActive_ = inputActive_ = 0;
    wetOnly_ = 0;
    return failed ? 1 : 0;
}

void CReverb::setSampleRate(float sampleRate)
{
    if (!validRate(sampleRate)) return;
    // Held within the range every effect accepts: far below it the coefficients and the
    // network's states overflow, and nothing would bring the sound back.
    sampleRate = effect::clampSampleRate(sampleRate);
    setRateFields(sampleRate);
    preDelayLine_.setSampleRate(sampleRate);
    network_.setSampleRate(sampleRate);
    // The filters' coefficients depend on the rate as well.
    highPassChanged_ = 1;
    lowPassChanged_ = 1;
}

void CReverb::free()
{
    preDelayLine_.free();
    delete[] storage_;
    storage_ = nullptr;
    earlyLeft_ = earlyRight_ = networkInLeft_ = networkInRight_ = nullptr;
    preDelayModulation_ = levelModulation_ = inputModulation_ = nullptr;
    network_.free();
}

void CReverb::reset()
{
    preDelayLine_.reset();
    if (storage_)
    {
        std::fill(preDelayModulation_, preDelayModulation_ + blockLength_ + 1, 0.0f);
        std::fill(levelModulation_, levelModulation_ + blockLength_ + 1, 0.0f);
    }
    preDelayPart_ = levelPart_ = 0.0f;
    // Both input filters start again: the low-pass's last input and output would otherwise meet
    // the silence after the reset as a step, a click into the emptied network that it repeats
    // at each of its delays.
    for (int32_t c = 0; c < 2; ++c)
        highPassOut_[c] = highPassIn_[c] = lowPassOut_[c] = lowPassIn_[c] = 0.0;
    if (!std::isfinite(level_)) level_ = levelTarget_;
    network_.clear();
}

ModInputList16* CReverb::list(int32_t kind)
{
    return kind >= 0 && kind < 3 ? &lists_[kind] : nullptr;
}

int32_t CReverb::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                         int32_t combineFlag, int32_t rangeFlag)
{
    ModInputList16* l = list(kind);
    return l ? l->connect(source, key, rangeFlag, combineFlag) : 0;
}

void CReverb::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (ModInputList16* l = list(kind)) l->setAmount(key, amount);
}

void CReverb::disconnect(int32_t kind, ConnectionKey key)
{
    if (ModInputList16* l = list(kind)) l->disconnect(key);
}

void CReverb::setParameters(float time, float damping, float earlyGain, float lateGain,
                            float highPassHz)
{
    earlyGain_ = std::isfinite(earlyGain) ? earlyGain : 0.0f;
    lateGain_ = std::isfinite(lateGain) ? lateGain : 0.0f;
    // The first-order high-pass is stable for frequencies in (0, 2 fs / pi); the engine sets
    // 5 or 110 Hz.
    highPassFrequency_ = limit(highPassHz, 1.0f, 0.25f * sampleRate_, 5.0f);
    highPassChanged_ = 1;
    lookupType(damping, time);
}

void CReverb::setLevel(float level)
{
    levelTarget_ = limit(level, 0.0f, 1.0f, 0.0f);
}

void CReverb::setPreDelay(float ms)
{
    preDelayTarget_ = limit(ms, 0.0f, kMaxPreDelayMs, 0.0f);
}

void CReverb::setType(float type)
{
    if (type != type) return;
    type_ = static_cast<int32_t>(std::clamp(type, -1000.0f, 1000.0f));
    network_.setType(type_);
    lookupType(damping_, time_);
}

void CReverb::lookupType(float damping, float time)
{
    damping_ = limit(damping, 0.0f, 1.0f, 0.0f);
    time_ = limit(time, 0.0f, 1.0f, 0.0f);
    lowPassFrequency_ = tableAt(kLowPassTable, 1.0f - damping_);
    lowPassChanged_ = 1;
    const int32_t row = tableRow(type_);
    poleTarget_ = tableAt(kPoleTables[row], damping_);
    feedbackTarget_ = tableAt(kFeedbackTables[row], time_);
    changing_ = 1;
}

void CReverb::updateStartUp()
{
    if (startUpPhase_ == 0)
    {
        networkGain_ = 1.0f;
        return;
    }
    networkGain_ = startUpLevel_;
    startUpLevel_ -= (startUpLevel_ - 1.0f) * startUpCoefficient_;
    if (startUpLevel_ > 0.99f)
    {
        startUpLevel_ = 1.0f;
        startUpPhase_ = 0;
    }
}

void CReverb::updatePreDelayModulation(int32_t count)
{
    ModInputList16& l = lists_[kInputPreDelay];
    float* buffer = preDelayModulation_;
    if (l.empty())
    {
        preDelayPart_ = buffer[blockLength_ - 1];
        return;
    }
    preDelayActive_ = 1;
    float blockSum = 0.0f;
    bool anyBlock = false;
    for (const ModInputEntry& e : l)
    {
        const float* data = e.source->data;
        if (e.source->rate == kRatePerBlock)
        {
            blockSum += e.amount * data[0];
            anyBlock = true;
        }
        else
        {
            for (int32_t i = 0; i < count; ++i) buffer[i] += e.amount * data[i];
        }
    }
    if (anyBlock)
    {
        float part = dsp::flushTiny(preDelayPart_);
        for (int32_t i = 0; i < count; ++i)
        {
            part += (blockSum - part) * smoothing_;
            buffer[i] += part;
        }
        preDelayPart_ = part;
    }
    else
    {
        preDelayPart_ = 0.0f;
    }
    preDelayPart_ = dsp::flushTiny(preDelayPart_);
}

void CReverb::updateLevelModulation(int32_t count)
{
    levelActive_ = 0;
    ModInputList16& l = lists_[kInputLevel];
    float* buffer = levelModulation_;
    if (l.empty())
    {
        levelPart_ = buffer[blockLength_ - 1];
        return;
    }
    levelActive_ = 1;
    float blockSum = 0.0f;
    bool anyBlock = false;
    bool anySample = false;
    for (const ModInputEntry& e : l)
    {
        const float* data = e.source->data;
        if (e.source->rate == kRatePerBlock)
        {
            blockSum += e.amount * data[0];
            anyBlock = true;
        }
        else if (!anySample)
        {
            for (int32_t i = 0; i < count; ++i) buffer[i] = e.amount * data[i];
            anySample = true;
        }
        else
        {
            for (int32_t i = 0; i < count; ++i) buffer[i] += e.amount * data[i];
        }
    }
    if (anyBlock)
    {
        float part = dsp::flushTiny(levelPart_);
        for (int32_t i = 0; i < count; ++i)
        {
            part += (blockSum - part) * smoothing_;
            buffer[i] = anySample ? buffer[i] + part : part;
        }
        levelPart_ = part;
    }
    else
    {
        levelPart_ = 0.0f;
    }
    levelPart_ = dsp::flushTiny(levelPart_);
}

void CReverb::updateInputModulation(int32_t count)
{
    inputActive_ = 0;
    ModInputList16& l = lists_[kInputGain];
    float* buffer = inputModulation_;
    if (l.empty())
    {
        inputPart_ = buffer[blockLength_ - 1];
        return;
    }
    inputActive_ = 1;
    float blockProduct = 1.0f;
    bool anyBlock = false;
    bool anySample = false;
    auto factor = [](float amount, float v)
    { return amount > 0.0f ? v * amount + (1.0f - amount) : 1.0f + amount * v; };
    for (const ModInputEntry& e : l)
    {
        const float* data = e.source->data;
        if (e.source->rate == kRatePerBlock)
        {
            blockProduct *= factor(e.amount, data[0]);
            anyBlock = true;
        }
        else if (!anySample)
        {
            for (int32_t i = 0; i < count; ++i) buffer[i] = factor(e.amount, data[i]);
            anySample = true;
        }
        else
        {
            for (int32_t i = 0; i < count; ++i) buffer[i] *= factor(e.amount, data[i]);
        }
    }
    if (anyBlock)
    {
        float part = dsp::flushTiny(inputPart_);
        for (int32_t i = 0; i < count; ++i)
        {
            part += (blockProduct - part) * smoothing_;
            buffer[i] = anySample ? buffer[i] * part : part;
        }
        inputPart_ = part;
    }
    else
    {
        inputPart_ = 1.0f;
    }
    inputPart_ = dsp::flushTiny(inputPart_);
}

void CReverb::renderLate(int32_t count)
{
    if (highPassChanged_)
    {
        highPassChanged_ = 0;
        const double p = dsp::kPi * highPassFrequency_ * inverseSampleRate_ - 1.0;
        const double p2 = p * p;
        const double c0 = 1.0 / (2.0 - p2);
        highPassC0_ = static_cast<float>(c0);
        highPassC1_ = static_cast<float>(-c0);
        highPassP2_ = static_cast<float>(p2);
    }
    if (lowPassChanged_)
    {
        lowPassChanged_ = 0;
        const double q = 1.0 - sampleRate_ / (dsp::kPi * lowPassFrequency_);
        const double g = 1.0 / (2.0 - q);
        lowPassG_ = static_cast<float>(g);
        lowPassGQ_ = static_cast<float>(g * q);
    }

    // High-pass then low-pass on both network inputs, in place: the left channel in lane 0, the
    // right in lane 1, each lane with the operations of its channel alone.
    using Lanes = CDelayLine::Lanes;
    using Mask = int64_t __attribute__((vector_size(16)));
    const Lanes zero = {};
    const Mask sign = (Mask)(-zero);
    auto flushed = [&](Lanes v) { return (Lanes)((Mask)v & ~sign) < kInputFlush ? zero : v; };
    Lanes hpOut = {highPassOut_[0], highPassOut_[1]}, hpIn = {highPassIn_[0], highPassIn_[1]};
    Lanes lpOut = {lowPassOut_[0], lowPassOut_[1]}, lpIn = {lowPassIn_[0], lowPassIn_[1]};
    const double c0 = highPassC0_, c1 = highPassC1_, p2 = highPassP2_;
    const double lg = lowPassG_, lgq = lowPassGQ_;
    for (int32_t j = 0; j < count; ++j)
    {
        const Lanes in = {networkInLeft_[j], networkInRight_[j]};
        const Lanes h = flushed(c0 * in + c1 * hpIn + p2 * hpOut);
        hpIn = in;
        hpOut = h;
        const Lanes l = flushed(lg * h + lg * lpIn - lgq * lpOut);
        lpIn = h;
        lpOut = l;
        networkInLeft_[j] = static_cast<float>(l[0]);
        networkInRight_[j] = static_cast<float>(l[1]);
    }
    for (int32_t c = 0; c < 2; ++c)
    {
        highPassOut_[c] = hpOut[c];
        highPassIn_[c] = hpIn[c];
        lowPassOut_[c] = lpOut[c];
        lowPassIn_[c] = lpIn[c];
    }

    if (changing_)
    {
        const float s = startUpCoefficient_;
        if (std::fabs(poleTarget_ - pole_) <= 0.01f)
            pole_ = poleTarget_;
        else
            pole_ += (poleTarget_ - pole_) * s;
        if (std::fabs(feedbackTarget_ - feedback_) <= 0.01f)
            feedback_ = feedbackTarget_;
        else
            feedback_ += (feedbackTarget_ - feedback_) * s;
        if (pole_ == poleTarget_ && feedback_ == feedbackTarget_) changing_ = 0;
    }
    network_.setDamping(pole_, feedback_);

    // The network's inputs at the start-up gain; each channel's block then runs through the
    // network in place, its output replacing its input.
    const float g = networkGain_;
    double inputSum = 0.0;
    for (int32_t j = 0; j < count; ++j)
    {
        const float u = g * networkInLeft_[j];
        const float v = g * networkInRight_[j];
        networkInLeft_[j] = u;
        networkInRight_[j] = v;
        inputSum += static_cast<double>(u) + v;
    }
    network_.processBlockLeft(networkInLeft_, networkInLeft_, count);
    network_.processBlockRight(networkInRight_, networkInRight_, count);
    for (int32_t j = 0; j < count; ++j)
    {
        earlyLeft_[j] += lateGain_ * g * networkInLeft_[j];
        earlyRight_[j] += lateGain_ * g * networkInRight_[j];
    }
    const float lastLeft = networkInLeft_[count - 1];
    const float lastRight = networkInRight_[count - 1];

    // A network that has given (near) silence for 11 blocks is emptied, once per silent stretch.
    if (std::fabs(inputSum) >= kSilence) silenceCount_ = 0;
    if (std::fabs(static_cast<double>(g) * lastLeft + static_cast<double>(g) * lastRight) <
        kSilence)
    {
        if (silenceCount_ < kSilenceCleared && ++silenceCount_ == kSilentBlocksBeforeClear)
        {
            network_.clear();
            silenceCount_ = kSilenceCleared;
        }
    }
    else
    {
        silenceCount_ = 0;
    }
}

// The mono input of sample i to the pre-delay line.
double CReverb::preDelayInput(const float* inLeft, const float* inRight, int32_t i) const
{
    double m = (static_cast<double>(inLeft[i]) + inRight[i]) * 0.5;
    if (inputActive_) m *= inputModulation_[i];
    return std::fabs(m) < kInputFlush ? 0.0 : m;
}

// The early sound of a block whose pre-delay has settled and whose taps all reach further back
// than the block: no tap reads what the block writes, so that a stretch's tap sums, its writes
// to the line and its outputs each run over the whole stretch, with the values sample by sample
// gives. The level glides as there.
void CReverb::renderEarlyAhead(const CDelayLine::QuadraticTap (*taps)[kEarlyTaps],
                               const double* const (*runs)[kEarlyTaps], const float* inLeft,
                               const float* inRight, int32_t count)
{
    double early[2][kEarlyStretch];
    double mono[kEarlyStretch];
    for (int32_t first = 0; first < count; first += kEarlyStretch)
    {
        const int32_t n = std::min(kEarlyStretch, count - first);
        for (int32_t c = 0; c < 2; ++c) sumTaps(taps[c], runs[c], first, n, early[c]);
        for (int32_t j = 0; j < n; ++j) mono[j] = preDelayInput(inLeft, inRight, first + j);
        preDelayLine_.writeBlock(mono, n);
        storeEarly(early, first, n);
    }
    for (int32_t i = 0; i < count; ++i) level_ = glidedLevel(level_, i);
    // The settled pre-delay keeps its value at every sample's glide.
    preDelayNow_ = preDelayTarget_;
}

// The early outputs and the network's inputs of samples [first, first + n) from the taps' sums.
void CReverb::storeEarly(const double (*early)[kEarlyStretch], int32_t first, int32_t n)
{
    const double gain = earlyGain_;
    for (int32_t j = 0; j < n; ++j)
    {
        earlyLeft_[first + j] = static_cast<float>(gain * early[0][j]);
        earlyRight_[first + j] = static_cast<float>(gain * early[1][j]);
        networkInLeft_[first + j] = static_cast<float>(2.0 * early[0][j]);
        networkInRight_[first + j] = static_cast<float>(2.0 * early[1][j]);
    }
}

// The level after sample i's glide.
float CReverb::glidedLevel(float level, int32_t i) const
{
    if (levelActive_)
        return level +
               (std::min(1.0f, std::max(0.0f, levelModulation_[i] + levelTarget_)) - level) *
                   smoothing_;
    return level + (levelTarget_ - level) * smoothing_;
}

// The early sound of a block whose unmodulated pre-delay glides, when no tap of the block reaches
// what the block writes: the glide runs first, then every tap over the block, the line's writes
// and the outputs, with the values sample by sample gives. Answers false, changing nothing,
// when a tap could reach the block's writes or the block is longer than a stretch.
bool CReverb::renderEarlyGliding(const double* recent, const float* inLeft, const float* inRight,
                                 int32_t count)
{
    if (count > kEarlyStretch) return false;
    float p[kEarlyStretch];
    float level = level_;
    float preDelay = preDelay_;
    float least = preDelay;
    for (int32_t i = 0; i < count; ++i)
    {
        level = glidedLevel(level, i);
        preDelay += (preDelayTarget_ - preDelay) * preDelayCoefficient_;
        p[i] = preDelay;
        least = std::min(least, preDelay);
    }
    // The delays grow with the pre-delay: the shortest of the block are at its least value.
    const double perMs = preDelayLine_.samplesPerMs();
    const double top = static_cast<double>(preDelayLine_.heldLength() - 4);
    for (int32_t k = 0; k < kEarlyTaps; ++k)
        for (float fraction : {kTapsLeft[k], kTapsRight[k]})
            if (!(tapSamples(fraction, least, perMs, top) >= count)) return false;
    level_ = level;
    preDelay_ = preDelay;
    preDelayNow_ = preDelayTarget_;
    double early[2][kEarlyStretch];
    sumGlidingTaps(kTapsLeft, p, recent, perMs, top, count, early[0]);
    sumGlidingTaps(kTapsRight, p, recent, perMs, top, count, early[1]);
    double mono[kEarlyStretch];
    for (int32_t j = 0; j < count; ++j) mono[j] = preDelayInput(inLeft, inRight, j);
    preDelayLine_.writeBlock(mono, count);
    storeEarly(early, 0, count);
    return true;
}

void CReverb::processBlock(const float* modulation, const float* inLeft, const float* inRight,
                           float* outLeft, float* outRight, int32_t count)
{
    updateStartUp();

    if (modulation)
    {
        std::copy_n(modulation, count, preDelayModulation_);
        preDelayActive_ = 1;
    }
    else
    {
        std::fill(preDelayModulation_, preDelayModulation_ + blockLength_ + 1, 0.0f);
        preDelayActive_ = 0;
    }
    updatePreDelayModulation(count);
    updateLevelModulation(count);
    updateInputModulation(count);

    // An unmodulated pre-delay that has settled stays where it is for the whole block: the early
    // taps then read at fixed delays, with their weights worked out once.
    const bool settled =
        !preDelayActive_ && preDelayLine_.quadraticReads() &&
        preDelay_ + (preDelayTarget_ - preDelay_) * preDelayCoefficient_ == preDelay_;
    CDelayLine::QuadraticTap taps[2][kEarlyTaps];
    const double* runs[2][kEarlyTaps];
    bool straight = settled;
    // A gliding, unmodulated pre-delay stays between where it is and its target: when no read
    // at the longest delay that allows can clamp, wrap or reach before the reset, the taps read
    // the line directly, their weights worked out sample by sample as read() does.
    const double* recent = nullptr;
    if (!settled && !preDelayActive_)
    {
        const float longest = std::max(preDelay_, preDelayTarget_);
        float longestMs = 0.0f;
        for (int32_t k = 0; k < kEarlyTaps; ++k)
            longestMs = std::max({longestMs, kTapsLeft[k] * longest, kTapsRight[k] * longest});
        recent = preDelayLine_.recentRun(longestMs, count);
    }
    if (settled)
        for (int32_t k = 0; k < kEarlyTaps; ++k)
        {
            taps[0][k] = preDelayLine_.quadraticTap(kTapsLeft[k] * preDelay_);
            taps[1][k] = preDelayLine_.quadraticTap(kTapsRight[k] * preDelay_);
            for (int32_t c = 0; c < 2; ++c)
            {
                runs[c][k] = preDelayLine_.tapRun(taps[c][k], count);
                straight = straight && runs[c][k];
            }
        }

    // Settled taps that all reach further back than the block never read what the block
    // writes: their sums are formed ahead, tap after tap over a stretch of samples, in the same
    // order as sample by sample.
    bool ahead = straight;
    for (int32_t k = 0; k < kEarlyTaps && ahead; ++k)
        ahead = taps[0][k].whole >= count && taps[1][k].whole >= count;
    bool done = ahead;
    if (ahead)
        renderEarlyAhead(taps, runs, inLeft, inRight, count);
    else if (recent)
        done = renderEarlyGliding(recent, inLeft, inRight, count);
    for (int32_t i = 0; i < count && !done; ++i)
    {
        level_ = glidedLevel(level_, i);

        if (preDelayActive_)
        {
            const float scaled = static_cast<float>(
                preDelayTarget_ * semitonesToRatio(-48.0 * preDelayModulation_[i]));
            preDelayNow_ = limit(scaled, 1.0f, kMaxPreDelayMs, 1.0f);
        }
        else
        {
            preDelayNow_ = preDelayTarget_;
        }
        preDelay_ += (preDelayNow_ - preDelay_) * preDelayCoefficient_;

        const float p = preDelay_;
        double early[2] = {0.0, 0.0};
        if (straight)
            for (int32_t k = 0; k < kEarlyTaps; ++k)
                for (int32_t c = 0; c < 2; ++c)
                {
                    const CDelayLine::QuadraticTap& t = taps[c][k];
                    const double* x = runs[c][k] + i;
                    early[c] += kTapGains[k] * t.weigh(x);
                }
        else if (recent)
        {
            // The two channels' taps side by side, each lane as the channel's tap alone.
            CDelayLine::Lanes sum = {early[0], early[1]};
            for (int32_t k = 0; k < kEarlyTaps; ++k)
            {
                const CDelayLine::MsLanes delays = {kTapsLeft[k] * p, kTapsRight[k] * p};
                const CDelayLine::QuadraticTapPair t = preDelayLine_.quadraticTaps(delays);
                const double g = kTapGains[k];
                sum += g * t.weigh(recent + i - t.whole[0], recent + i - t.whole[1]);
            }
            early[0] = sum[0];
            early[1] = sum[1];
        }
        else if (settled)
            for (int32_t k = 0; k < kEarlyTaps; ++k)
            {
                early[0] += kTapGains[k] * preDelayLine_.readTap(taps[0][k]);
                early[1] += kTapGains[k] * preDelayLine_.readTap(taps[1][k]);
            }
        else
            for (int32_t k = 0; k < kEarlyTaps; ++k)
            {
                early[0] += kTapGains[k] * preDelayLine_.read(kTapsLeft[k] * p);
                early[1] += kTapGains[k] * preDelayLine_.read(kTapsRight[k] * p);
            }

        preDelayLine_.write(preDelayInput(inLeft, inRight, i));

        earlyLeft_[i] = static_cast<float>(earlyGain_ * early[0]);
        earlyRight_[i] = static_cast<float>(earlyGain_ * early[1]);
        networkInLeft_[i] = static_cast<float>(2.0 * early[0]);
        networkInRight_[i] = static_cast<float>(2.0 * early[1]);
    }

    renderLate(count);

    const float l = level_;
    if (wetOnly_)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            outLeft[i] = l * earlyLeft_[i];
            outRight[i] = l * earlyRight_[i];
        }
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            outLeft[i] = (1.0f - l) * inLeft[i] + l * earlyLeft_[i];
            outRight[i] = (1.0f - l) * inRight[i] + l * earlyRight_[i];
        }
    }
}

void CReverb::process(const float* modulation, int32_t /*unused*/, const float* inLeft,
                      const float* inRight, float* outLeft, float* outRight, int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !outRight || count <= 0) return;
    if (!storage_)
    {
        std::fill(outLeft, outLeft + count, 0.0f);
        std::fill(outRight, outRight + count, 0.0f);
        return;
    }
    // Longer calls run as several blocks.
    for (int32_t done = 0; done < count;)
    {
        const int32_t n = std::min(blockLength_, count - done);
        processBlock(modulation ? modulation + done : nullptr, inLeft + done, inRight + done,
                     outLeft + done, outRight + done, n);
        done += n;
    }
}

int64_t CReverb::memoryBytes() const
{
    const int64_t buffers =
        storage_ ? (4 * int64_t(blockLength_) + 3 * (int64_t(blockLength_) + 1)) * 4 : 0;
    return preDelayLine_.memoryBytes() + network_.memoryBytes() + buffers;
}
