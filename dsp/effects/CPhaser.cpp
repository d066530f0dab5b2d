#include "dsp/effects/CPhaser.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <type_traits>

#include "dsp/common/DspMath.h"
#include "dsp/effects/EffectSupport.h"

namespace
{
constexpr float kTiny = 1e-20f;
constexpr double kLargestBelowOne = 0.9999999999999999;

void flush(float& value)
{
    if (std::fabs(value) < kTiny) value = 0.0f;
}

// 0..1; NaN becomes 0.
float clamp01(float value)
{
    return effect::clampNan(value, 0.0f, 1.0f);
}
} // namespace

int32_t CPhaser::init(float sampleRate, const SharedTable* sine, int32_t blockLength,
                      int32_t mixMode)
{
    free();
    blockLength_ = std::clamp(blockLength, 1, kMaxBlockLength);
    sampleRate_ = effect::clampSampleRate(sampleRate);
    updateCoefficients();
    dryWetBuffer_ = new (std::nothrow) float[blockLength_ + 1]();

    dryWetTarget_ = 1.0f;
    dryWet_ = 1.0f;
    fade_.init();
    amount_ = amountTarget_ = 0.5f;
    sweepTarget_ = sweep_ = centre_ = 500.0f;
    leftNotch_ = rightNotch_ = 0.0f;
    resonance_ = resonanceTarget_ = 0.5f;
    mixMode_ = mixMode;
    widthTarget_ = 0.5f;
    halfWidth_ = 0.5f;
    drift_ = 0.1;
    driftFactor_ = 0.9999999;
    channels_ = Channels{};

    rateInput_.clear();
    sweepInput_.clear();
    dryWetInput_.clear();
    rateModulated_ = sweepModulated_ = dryWetModulated_ = false;
    rateSum_ = sweepSum_ = 0.0f;
    dryWetBlockPart_ = 0.0f;
    speed_ = 1.0f;
    currentRate_ = 1.0f;

    const bool shared = sine && sine->data && sine->pointCount > 1;
    lfo_.init(sampleRate_, 1, shared ? sine->data : nullptr, shared ? sine->pointCount : 8192,
              0.1f);
    lfo_.setRate(currentRate_);
    return 0;
}

void CPhaser::updateCoefficients()
{
    inverseSampleRate_ = 1.0f / sampleRate_;
    samplesPerMs_ = sampleRate_ / 1000.0f;
    smoothing_ = static_cast<float>(effect::onePole(30.0, samplesPerMs_));
    fade_.setCoefficient(static_cast<float>(effect::onePole(100.0, samplesPerMs_, blockLength_)));
    angularStep_ = 2.0 * dsp::kPi / sampleRate_;
    bilinearFactor_ = sampleRate_ / dsp::kPi;
    dcCoefficient_ = static_cast<float>(std::pow(10.0, -16.0 / sampleRate_));
    dcComplement_ = 1.0f - dcCoefficient_;
}

void CPhaser::setSampleRate(float sampleRate)
{
    sampleRate_ = effect::clampSampleRate(sampleRate);
    updateCoefficients();
    lfo_.setSampleRate(sampleRate_);
}

void CPhaser::free()
{
    lfo_.free();
    delete[] dryWetBuffer_;
    dryWetBuffer_ = nullptr;
}

void CPhaser::reset()
{
    // Every filter state starts again: an all-pass output or a DC state kept from the sound
    // before the reset would ring out of the silence after it.
    channels_ = Channels{};
    // A smoothed value that a broken modulation made non-finite restarts at its target.
    auto settle = [](float& value, float target)
    {
        if (!std::isfinite(value)) value = target;
    };
    settle(dryWet_, dryWetTarget_);
    settle(resonance_, resonanceTarget_);
    settle(amount_, amountTarget_);
    settle(sweep_, centre_);
    settle(halfWidth_, 0.5f * widthTarget_);
    if (dryWetBuffer_) std::fill(dryWetBuffer_, dryWetBuffer_ + blockLength_ + 1, 0.0f);
    dryWetBlockPart_ = 0.0f;
    angularStep_ = 2.0 * dsp::kPi / sampleRate_;
    bilinearFactor_ = sampleRate_ / dsp::kPi;
}

int32_t CPhaser::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                         int32_t combineFlag, int32_t rangeFlag)
{
    switch (kind)
    {
    case 0:
        return rateInput_.connect(source, key, rangeFlag, combineFlag);
    case 1:
        return sweepInput_.connect(source, key, rangeFlag, combineFlag);
    case 2:
        return dryWetInput_.connect(source, key, rangeFlag, combineFlag);
    default:
        return 0;
    }
}

void CPhaser::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (kind == 0) rateInput_.setAmount(key, amount);
    if (kind == 1) sweepInput_.setAmount(key, amount);
    if (kind == 2) dryWetInput_.setAmount(key, amount);
}

void CPhaser::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == 0) rateInput_.disconnect(key);
    if (kind == 1) sweepInput_.disconnect(key);
    if (kind == 2) dryWetInput_.disconnect(key);
}

void CPhaser::setParameters(float sweepHz, float amount, float resonance, float speedHz,
                            float width)
{
    sweepTarget_ = effect::finiteOr(sweepHz, sweepTarget_);
    amountTarget_ = effect::finiteOr(amount, amountTarget_);
    resonanceTarget_ = effect::finiteOr(resonance, resonanceTarget_);
    if (std::isfinite(speedHz))
    {
        speed_ = speedHz;
        lfo_.setRate(speedHz);
    }
    if (width == width)
    {
        width = clamp01(width);
        lfo_.setPhaseOffsetA(width < 0.5f ? 0.75f - 0.5f * width : width);
        widthTarget_ = width;
    }
}

void CPhaser::setDryWet(float dryWet)
{
    if (dryWet == dryWet) dryWetTarget_ = clamp01(dryWet);
}

void CPhaser::setOn(int32_t on)
{
    fade_.request(on);
}

int64_t CPhaser::memoryBytes() const
{
    const int64_t buffer =
        dryWetBuffer_ ? (blockLength_ + 1) * static_cast<int64_t>(sizeof(float)) : 0;
    return buffer + lfo_.memoryBytes();
}

void CPhaser::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !dryWetBuffer_) return;
    // The dry/wet modulation buffer holds one internal block: a longer call runs in chunks.
    for (int32_t done = 0; done < count;)
    {
        const int32_t n = std::min(count - done, blockLength_);
        const float* inL = inLeft + done;
        const float* inR = inRight + done;
        float* outL = outLeft + done;
        float* outR = outRight ? outRight + done : nullptr;
        if (!fade_.fading())
        {
            if (fade_.on())
            {
                render(inL, inR, outL, outR, n, false, 1.0f);
            }
            else
            {
                if (outL != inL) std::copy(inL, inL + n, outL);
                if (outR && outR != inR) std::copy(inR, inR + n, outR);
            }
        }
        else
        {
            render(inL, inR, outL, outR, n, true, fade_.level());
            if (fade_.advance() == OnOffFade::kFadedOut) reset();
        }
        done += n;
    }
}

void CPhaser::updateDryWetModulation(int32_t count)
{
    if (dryWetInput_.empty())
    {
        dryWetBlockPart_ = dryWetBuffer_[blockLength_ - 1];
        dryWetModulated_ = false;
        return;
    }
    dryWetModulated_ = true;
    float blockSum = 0.0f;
    bool perBlock = false;
    bool perSample = false;
    for (const ModInputEntry& e : dryWetInput_)
    {
        // Unipolar sources count as they are; every other source is centred on 0.5.
        const bool unipolar = e.rangeFlag == kRangeUnipolar;
        const float a = e.amount;
        const float* data = e.source->data;
        if (e.source->rate == kRatePerBlock)
        {
            blockSum += unipolar ? data[0] * a : (data[0] - 0.5f) * 2.0f * a;
            perBlock = true;
            continue;
        }
        for (int32_t j = 0; j < count; ++j)
        {
            const float v = unipolar ? data[j] * a : (data[j] - 0.5f) * 2.0f * a;
            dryWetBuffer_[j] = perSample ? dryWetBuffer_[j] + v : v;
        }
        perSample = true;
    }
    if (!perBlock)
    {
        dryWetBlockPart_ = 0.0f;
        return;
    }
    if (!std::isfinite(blockSum)) blockSum = 0.0f;
    float part = dryWetBlockPart_;
    if (!(std::fabs(part) >= kTiny) || !std::isfinite(part)) part = 0.0f;
    for (int32_t j = 0; j < count; ++j)
    {
        part += (blockSum - part) * smoothing_;
        dryWetBuffer_[j] = perSample ? dryWetBuffer_[j] + part : part;
    }
    flush(part);
    dryWetBlockPart_ = part;
}

void CPhaser::updateBlockModulation()
{
    rateModulated_ = !rateInput_.empty();
    rateSum_ = effect::sumFirstValues(rateInput_);
    sweepModulated_ = !sweepInput_.empty();
    sweepSum_ = effect::sumFirstValues(sweepInput_);
}

float CPhaser::foldNotch(float notch)
{
    if (notch < 1000.0f) notch = 2000.0f - notch;
    if (notch > 15000.0f) notch = 30000.0f - notch;
    return notch;
}

// Inline in the sample loop.
[[gnu::always_inline]] inline void CPhaser::filter(float leftNotch, float rightNotch, double drive,
                                                   float leftIn, float rightIn, float& leftWet,
                                                   float& rightWet)
{
    using Mask = int64_t __attribute__((vector_size(16)));
    Channels& ch = channels_;
    const Pair zero = {0.0, 0.0};
    const Pair tiny = zero + 1e-20;
    const Pair sign = -zero; // -0.0 in both lanes
    auto magnitude = [&](Pair x) { return (Pair)((Mask)x & ~(Mask)sign); };
    Pair q = {leftIn, rightIn};
    q = magnitude(q) < tiny ? zero : q;
    const Pair notch = {leftNotch, rightNotch};
    const Pair d = (1.0 + 0.05 * drift_) * notch;

    // Feedback: five bilinear one-pole low-passes at d over the previous channel output.
    const Pair k = bilinearFactor_ / d;
    const Pair pole = 1.0 - k;
    const Pair norm = 1.0 / (1.0 + k);
    // The sample runs through the stages one after another: each stage's part that does not
    // depend on its input is formed first, so that only one multiply and one add wait on it.
    Pair u = ch.allpassOut[5];
    for (int s = 0; s < 5; ++s)
    {
        const Pair held = (ch.lowpassIn[s] - pole * ch.lowpassOut[s]) * norm;
        const Pair y = u * norm + held;
        ch.lowpassIn[s] = u;
        ch.lowpassOut[s] = y;
        u = y;
    }
    const Pair saturated = 10.0 * effect::atanPair(0.1 * drive * u);
    Pair e;
    for (int lane = 0; lane < 2; ++lane)
    {
        const float s = static_cast<float>(saturated[lane]);
        float& dc = ch.dcState[lane];
        dc = dcComplement_ * s + dcCoefficient_ * dc;
        e[lane] = s - dc;
    }
    ch.lowpassOut[4] = e;

    // Six first-order all-passes with their break at d.
    const Pair c = angularStep_ * d;
    const Pair b = (2.0 - c) / (2.0 + c);
    Pair v = e + q;
    for (int s6 = 0; s6 < 6; ++s6)
    {
        const Pair held = b * ch.allpassOut[s6] - ch.allpassIn[s6];
        const Pair a = b * v + held;
        ch.allpassIn[s6] = v;
        ch.allpassOut[s6] = a;
        v = a;
    }
    const Mask silent = magnitude(v) < tiny;
    ch.allpassOut[5] = silent ? zero : ch.allpassOut[5];
    v = silent ? zero : v;
    leftWet = static_cast<float>(v[0]);
    rightWet = static_cast<float>(v[1]);
}

void CPhaser::render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     int32_t count, bool blend, float fade)
{
    updateDryWetModulation(count);
    updateBlockModulation();

    if (rateModulated_)
    {
        currentRate_ = static_cast<float>(speed_ * semitonesToRatio(rateSum_));
        lfo_.setRate(currentRate_);
    }
    else if (speed_ != currentRate_)
    {
        currentRate_ = speed_;
        lfo_.setRate(speed_);
    }
    centre_ = sweepModulated_
                  ? effect::clampNan(static_cast<float>(sweepTarget_ * semitonesToRatio(sweepSum_)),
                                     300.0f, 8000.0f)
                  : sweepTarget_;
    flush(channels_.dcState[0]);
    flush(channels_.dcState[1]);

    const float sm = smoothing_;
    // Smoothed values that a step leaves where they are stay for the whole block.
    auto settled = [sm](float value, float target)
    { return value + (target - value) * sm == value; };
    const bool steady = settled(resonance_, resonanceTarget_) && settled(amount_, amountTarget_) &&
                        settled(sweep_, centre_) && settled(halfWidth_, 0.5f * widthTarget_) &&
                        (dryWetModulated_ || settled(dryWet_, dryWetTarget_));
    // The smoothed values live in locals over the block, where no store to the output can reach
    // them.
    float dryWet = dryWet_;
    float resonance = resonance_;
    float amount = amount_;
    float sweep = sweep_;
    float halfWidth = halfWidth_;
    auto samples = [&](auto steadyTag)
    {
        constexpr bool Steady = decltype(steadyTag)::value;
        for (int32_t i = 0; i < count; ++i)
        {
            double drift = 4.0 * driftFactor_ * drift_ * (1.0 - drift_);
            drift_ = std::clamp(drift, 1e-16, kLargestBelowOne);

            float g;
            if (dryWetModulated_)
                g = clamp01(dryWetBuffer_[i] + dryWetTarget_);
            else if constexpr (Steady)
                g = dryWet;
            else
                g = dryWet + (dryWetTarget_ - dryWet) * sm;
            dryWet = g;
            const float wetGain = 0.75f * g;
            const float dryGain = 1.0f - 0.75f * g;

            if constexpr (!Steady)
            {
                resonance += (resonanceTarget_ - resonance) * sm;
                amount += (amountTarget_ - amount) * sm;
                sweep += (centre_ - sweep) * sm;
                halfWidth += (0.5f * widthTarget_ - halfWidth) * sm;
            }

            const double leftValue = lfo_.tick();
            const double rightValue = lfo_.readAtOffsetA();
            const double depth = static_cast<double>(amount) * 24.0;
            float leftNotch = static_cast<float>(sweep * leftRatio_(leftValue * depth));
            float rightNotch = static_cast<float>(sweep * rightRatio_(rightValue * depth));
            leftNotch_ = effect::clampNan(foldNotch(leftNotch), 20.0f, 22000.0f);
            rightNotch_ = effect::clampNan(foldNotch(rightNotch), 20.0f, 22000.0f);

            const float x = inLeft[i];
            const float y = inRight[i];
            float leftWet;
            float rightWet;
            filter(leftNotch_, rightNotch_, resonance, x, y, leftWet, rightWet);

            const float h = halfWidth;
            float outL;
            float outR;
            if (mixMode_ == 0)
            {
                const float mixL = dryGain * x + wetGain * leftWet;
                const float mixR = dryGain * y + wetGain * rightWet;
                outL = (0.5f - h) * mixL + (0.5f + h) * mixR;
                outR = (0.5f - h) * mixR + (0.5f + h) * mixL;
            }
            else
            {
                outL =
                    (0.5f + h) * wetGain * leftWet + dryGain * x + (0.5f - h) * wetGain * rightWet;
                outR =
                    (0.5f + h) * wetGain * rightWet + dryGain * y + (0.5f - h) * wetGain * leftWet;
            }
            if (blend)
            {
                outL = (1.0f - fade) * x + fade * outL;
                outR = (1.0f - fade) * y + fade * outR;
            }
            outLeft[i] = outL;
            if (outRight) outRight[i] = outR;
        }
    };
    if (steady)
        samples(std::true_type{});
    else
        samples(std::false_type{});
    dryWet_ = dryWet;
    resonance_ = resonance;
    amount_ = amount;
    sweep_ = sweep;
    halfWidth_ = halfWidth;
    flush(dryWet_);
    flush(resonance_);
    flush(amount_);
    flush(halfWidth_);
    flush(channels_.dcState[0]);
    flush(channels_.dcState[1]);
}
