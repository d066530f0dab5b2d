#include "dsp/effects/CDelay.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/EffectSupport.h"

namespace
{
constexpr float kLineMs = 10000.0f;
// The lines read in stretches of at most a block at settled delays: mirroring a block's worth of
// their newest samples keeps those stretches straight, and a 10 s line holds its samples once
// (3.5 MB at 44.1 kHz, not 7). Gliding times read sample by sample where their stretch wraps.
constexpr int32_t kMirrored = kMaxBlockLength + 4;
constexpr float kMinimumTimeMs = 1.0f;
// Samples of a settled or plainly gliding block that run a step at a time.
constexpr int32_t kStretch = 64;
constexpr float kMaximumFeedback = 0.99f;
constexpr float kSemitonesPerUnit = -24.0f;

void flush(float& value)
{
    if (std::fabs(value) < 1e-37f) value = 0.0f;
}

// The stated limits (feedback at most 0.99, feedback + cross at most 0.99), then a bound that
// keeps |feedback| + |cross| within 0.99 whatever the signs, so that the two lines together can
// never build up.
void limitPair(float& feedback, float& cross)
{
    if (feedback > kMaximumFeedback) feedback = kMaximumFeedback;
    if (feedback + cross > kMaximumFeedback) cross = kMaximumFeedback - feedback;
    if (feedback < -kMaximumFeedback) feedback = -kMaximumFeedback;
    const float room = kMaximumFeedback - std::fabs(feedback);
    cross = std::clamp(cross, -room, room);
}
} // namespace

int32_t CDelay::init(float sampleRate, int32_t blockLength)
{
    free();
    blockLength_ = std::clamp(blockLength, 1, kMaxBlockLength);
    sampleRate_ = effect::clampSampleRate(sampleRate);
    samplesPerMs_ = sampleRate_ / 1000.0f;
    updateCoefficients();

    left_.init(sampleRate_, kLineMs, kMirrored);
    left_.setInterpolation(3);
    left_.allocate();
    right_.init(sampleRate_, kLineMs, kMirrored);
    right_.setInterpolation(3);
    right_.allocate();

    fade_.init();
    dryWet_ = 1.0f;
    wet_ = 1.0f;

    currentTimeLeft_ = currentTimeRight_ = 1000.0f;
    timeLeft_ = timeRight_ = 1000.0f;
    offset_ = 0.0f;

    // Every feedback starts at 1, limited as the setter limits it: a loop gain above 1 before
    // the first setFeedback would let a short time build up a burst.
    feedbackLeft_ = feedbackRight_ = crossLeft_ = crossRight_ = 1.0f;
    limitFeedback();
    currentFeedbackLeft_ = feedbackLeft_;
    currentFeedbackRight_ = feedbackRight_;
    currentCrossLeft_ = crossLeft_;
    currentCrossRight_ = crossRight_;

    modBufferLeft_ = new (std::nothrow) float[blockLength_]();
    modBufferRight_ = new (std::nothrow) float[blockLength_]();
    leftInput_.clear();
    rightInput_.clear();
    heldLeft_ = heldRight_ = 0.0f;
    modulatedLeft_ = modulatedRight_ = false;
    return 0;
}

void CDelay::updateCoefficients()
{
    fade_.setCoefficient(static_cast<float>(effect::onePole(100.0, samplesPerMs_, blockLength_)));
    fastGlide_ = static_cast<float>(effect::onePole(30.0, samplesPerMs_));
    slowGlide_ = static_cast<float>(effect::onePole(100.0, samplesPerMs_));
}

void CDelay::setSampleRate(float sampleRate)
{
    sampleRate_ = effect::clampSampleRate(sampleRate);
    samplesPerMs_ = sampleRate_ / 1000.0f;
    updateCoefficients();
    left_.setSampleRate(sampleRate_);
    right_.setSampleRate(sampleRate_);
}

void CDelay::free()
{
    left_.free();
    right_.free();
    delete[] modBufferLeft_;
    delete[] modBufferRight_;
    modBufferLeft_ = modBufferRight_ = nullptr;
}

void CDelay::reset()
{
    left_.reset();
    right_.reset();
    if (modBufferLeft_) std::fill(modBufferLeft_, modBufferLeft_ + blockLength_, 0.0f);
    if (modBufferRight_) std::fill(modBufferRight_, modBufferRight_ + blockLength_, 0.0f);
    heldLeft_ = heldRight_ = 0.0f;
}

int32_t CDelay::connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                        int32_t combineFlag)
{
    if (kind == 0) return leftInput_.connect(source, key, rangeFlag, combineFlag);
    if (kind == 1) return rightInput_.connect(source, key, rangeFlag, combineFlag);
    return 0;
}

void CDelay::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (kind == 0) leftInput_.setAmount(key, amount);
    if (kind == 1) rightInput_.setAmount(key, amount);
}

void CDelay::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == 0) leftInput_.disconnect(key);
    if (kind == 1) rightInput_.disconnect(key);
}

void CDelay::setDryWet(float dryWet)
{
    if (dryWet == dryWet) dryWet_ = std::clamp(dryWet, 0.0f, 1.0f);
}

void CDelay::setFeedback(float feedbackLeft, float feedbackRight, float crossRight, float crossLeft)
{
    feedbackLeft_ = effect::finiteOr(feedbackLeft, feedbackLeft_);
    feedbackRight_ = effect::finiteOr(feedbackRight, feedbackRight_);
    crossRight_ = effect::finiteOr(crossRight, crossRight_);
    crossLeft_ = effect::finiteOr(crossLeft, crossLeft_);
    limitFeedback();
}

void CDelay::limitFeedback()
{
    limitPair(feedbackLeft_, crossLeft_);
    limitPair(feedbackRight_, crossRight_);
}

void CDelay::setTimes(float timeLeftMs, float timeRightMs, float offset, double ratioLeft,
                      double ratioRight, double /*offsetRatio*/, double tempoBpm, int32_t sync,
                      int32_t /*offsetSync*/)
{
    if (timeLeftMs == timeLeftMs) timeLeft_ = timeLeftMs;
    if (timeRightMs == timeRightMs) timeRight_ = timeRightMs;
    offset_ = effect::finiteOr(offset, offset_);

    // A tempo of 0 (or none that makes sense) leaves the millisecond times in force; a ratio of 0
    // multiplies, so nothing here ever divides by 0.
    if (sync != 0 && tempoBpm > 0.0 && std::isfinite(tempoBpm))
    {
        const float beat = static_cast<float>(60000.0 / tempoBpm);
        auto synced = [beat](double ratio, float& time)
        {
            if (!std::isfinite(ratio)) return;
            const double t = ratio >= 0.0 ? beat * ratio : beat / std::fabs(ratio);
            if (t == t) time = t < kLineMs ? static_cast<float>(t) : kLineMs;
        };
        synced(ratioLeft, timeLeft_);
        synced(ratioRight, timeRight_);
    }
    timeLeft_ = std::min(timeLeft_, kLineMs);
    timeRight_ = std::min(timeRight_, kLineMs);
}

void CDelay::setOn(int32_t on)
{
    fade_.request(on);
}

float CDelay::maximumTimeMs() const
{
    // The delay lines hold a fixed number of samples: above 96 kHz that is less than 10 s.
    const int32_t samples = std::min(left_.length(), right_.length()) - 4;
    if (samples <= 0) return kMinimumTimeMs;
    const float capacity = static_cast<float>(samples) / samplesPerMs_;
    return std::clamp(capacity, kMinimumTimeMs, kLineMs);
}

int64_t CDelay::memoryBytes() const
{
    const int64_t buffers =
        (modBufferLeft_ ? blockLength_ : 0) + (modBufferRight_ ? blockLength_ : 0);
    return left_.memoryBytes() + right_.memoryBytes() +
           buffers * static_cast<int64_t>(sizeof(float));
}

void CDelay::process(const float* modLeft, const float* modRight, const float* inLeft,
                     const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                     float* wetRight, int32_t count, int32_t /*scaled*/)
{
    if (!inLeft || !inRight || !outLeft || !modBufferLeft_ || !modBufferRight_) return;
    // The modulation buffers hold one internal block: a longer call runs in chunks.
    for (int32_t done = 0; done < count;)
    {
        const int32_t n = std::min(count - done, blockLength_);
        const float* inL = inLeft + done;
        const float* inR = inRight + done;
        float* outL = outLeft + done;
        float* outR = outRight ? outRight + done : nullptr;
        float* wetL = wetLeft ? wetLeft + done : nullptr;
        float* wetR = wetRight ? wetRight + done : nullptr;

        if (modLeft)
            std::copy(modLeft + done, modLeft + done + n, modBufferLeft_);
        else
            std::fill(modBufferLeft_, modBufferLeft_ + n, 0.0f);
        if (modRight)
            std::copy(modRight + done, modRight + done + n, modBufferRight_);
        else
            std::fill(modBufferRight_, modBufferRight_ + n, 0.0f);

        externalLeft_ = modLeft != nullptr;
        externalRight_ = modRight != nullptr;

        if (!fade_.fading())
        {
            if (fade_.on())
            {
                render(inL, inR, outL, outR, wetL, wetR, n, false, 1.0f);
            }
            else
            {
                if (outL != inL) std::copy(inL, inL + n, outL);
                if (outR && outR != inR) std::copy(inR, inR + n, outR);
                if (wetL) std::fill(wetL, wetL + n, 0.0f);
                if (wetR) std::fill(wetR, wetR + n, 0.0f);
            }
        }
        else
        {
            render(inL, inR, outL, outR, wetL, wetR, n, true, fade_.level());
            if (fade_.advance() == OnOffFade::kFadedOut)
            {
                left_.reset();
                right_.reset();
            }
        }
        done += n;
    }
}

void CDelay::sumInputs(const ModInputList16& list, bool external, float* buffer, float& held,
                       bool& flag, int32_t count)
{
    float blockSum = 0.0f;
    bool perBlock = false;
    for (const ModInputEntry& e : list)
    {
        const float* data = e.source->data;
        if (e.source->rate == kRatePerBlock)
        {
            blockSum += e.amount * data[0];
            perBlock = true;
        }
        else
        {
            for (int32_t j = 0; j < count; ++j) buffer[j] += e.amount * data[j];
        }
    }
    if (perBlock)
    {
        if (!std::isfinite(blockSum)) blockSum = 0.0f;
        float h = held;
        for (int32_t j = 0; j < count; ++j)
        {
            h += (blockSum - h) * fastGlide_;
            buffer[j] += h;
        }
        flush(h);
        held = h;
    }
    if (list.empty()) held = buffer[count - 1];
    // A broken source must not stick in the carried value.
    if (!std::isfinite(held)) held = 0.0f;
    // An optional modulation input given to process counts like a connected entry.
    flag = external || !list.empty();
}

namespace
{
// What a settled block's samples share: the smoothed feedback, cross-feed and wet gains and the
// switching fade.
struct StretchMix
{
    double feedbackLeft;
    double feedbackRight;
    double crossLeft;
    double crossRight;
    float wet;
    bool blend;
    float fade;
};

// The shared values from the delay's smoothed ones.
StretchMix mixOf(float feedbackLeft, float feedbackRight, float crossLeft, float crossRight,
                 float wet, bool blend, float fade)
{
    return {feedbackLeft, feedbackRight, crossLeft, crossRight, wet, blend, fade};
}

// Samples [first, first + n) from the lines' reads l and r (indexed from 0): their feedback into
// the lines, then their outputs, each step over the whole stretch at once, with the values the
// sample-by-sample loop gives.
void mixStretch(const StretchMix& m, CDelayLine& leftLine, CDelayLine& rightLine, const double* l,
                const double* r, const float* inLeft, const float* inRight, float* outLeft,
                float* outRight, float* wetLeft, float* wetRight, int32_t first, int32_t n)
{
    double feedLeft[kStretch];
    double feedRight[kStretch];
    float wetPartLeft[kStretch];
    float wetPartRight[kStretch];
    const double wetWide = m.wet;
    const float* x = inLeft + first;
    const float* y = inRight + first;
    for (int32_t j = 0; j < n; ++j)
    {
        double fl = x[j] + m.feedbackLeft * l[j];
        double fr = y[j] + m.feedbackRight * r[j];
        fl = std::fabs(fl) < 1e-38 ? 0.0 : fl;
        fr = std::fabs(fr) < 1e-38 ? 0.0 : fr;
        feedLeft[j] = fl + m.crossLeft * r[j];
        feedRight[j] = fr + m.crossRight * l[j];
        wetPartLeft[j] = static_cast<float>(wetWide * l[j]);
        wetPartRight[j] = static_cast<float>(wetWide * r[j]);
    }
    leftLine.writeBlock(feedLeft, n);
    rightLine.writeBlock(feedRight, n);
    // Each sample's inputs are read before its outputs are stored: they may share buffers.
    auto mixed = [&](float in, float wetPart)
    {
        const float o = (1.0f - m.wet) * in + wetPart;
        return m.blend ? (1.0f - m.fade) * in + m.fade * o : o;
    };
    float* oL = outLeft + first;
    if (outRight)
    {
        float* oR = outRight + first;
        for (int32_t j = 0; j < n; ++j)
        {
            const float a = mixed(x[j], wetPartLeft[j]);
            const float b = mixed(y[j], wetPartRight[j]);
            oL[j] = a;
            oR[j] = b;
        }
    }
    else
    {
        for (int32_t j = 0; j < n; ++j) oL[j] = mixed(x[j], wetPartLeft[j]);
    }
    if (wetLeft) std::copy(wetPartLeft, wetPartLeft + n, wetLeft + first);
    if (wetRight) std::copy(wetPartRight, wetPartRight + n, wetRight + first);
}
} // namespace

// Both lines read at settled delays that reach further back than the block, with nothing
// gliding: no read sees what the block writes, so that a stretch's reads are formed ahead, then
// its writes and outputs.
void CDelay::renderAhead(const CDelayLine::QuadraticTap& tapLeft, const double* runLeft,
                         const CDelayLine::QuadraticTap& tapRight, const double* runRight,
                         const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         float* wetLeft, float* wetRight, int32_t count, bool blend, float fade)
{
    double l[kStretch];
    double r[kStretch];
    const StretchMix m = mixOf(currentFeedbackLeft_, currentFeedbackRight_, currentCrossLeft_,
                               currentCrossRight_, wet_, blend, fade);
    for (int32_t first = 0; first < count; first += kStretch)
    {
        const int32_t n = std::min(kStretch, count - first);
        for (int32_t j = 0; j < n; ++j)
        {
            l[j] = tapLeft.weigh(runLeft + first + j);
            r[j] = tapRight.weigh(runRight + first + j);
        }
        mixStretch(m, left_, right_, l, r, inLeft, inRight, outLeft, outRight, wetLeft, wetRight,
                   first, n);
    }
}

void CDelay::render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                    float* wetLeft, float* wetRight, int32_t count, bool blend, float fade)
{
    sumInputs(leftInput_, externalLeft_, modBufferLeft_, heldLeft_, modulatedLeft_, count);
    sumInputs(rightInput_, externalRight_, modBufferRight_, heldRight_, modulatedRight_, count);

    const float fast = fastGlide_;
    const float slow = slowGlide_;
    const float maxMs = maximumTimeMs();
    // A line whose time is not modulated and has settled reads at the same delay for the whole
    // block: its weights are worked out once and the reads walk the line directly, giving what
    // read() gives sample after sample.
    auto settledRun = [&](bool modulated, float time, float current, const CDelayLine& line,
                          CDelayLine::QuadraticTap& tap) -> const double*
    {
        if (modulated || !line.quadraticReads()) return nullptr;
        if (current + (effect::clampNan(time, kMinimumTimeMs, maxMs) - current) * slow != current)
            return nullptr;
        tap = line.quadraticTap(current);
        return line.tapRun(tap, count);
    };
    CDelayLine::QuadraticTap tapLeft;
    CDelayLine::QuadraticTap tapRight;
    const double* runLeft = settledRun(modulatedLeft_, timeLeft_, currentTimeLeft_, left_, tapLeft);
    const double* runRight =
        settledRun(modulatedRight_, timeRight_, currentTimeRight_, right_, tapRight);
    // The lines' reads l and r of sample i, their feedback into the lines and the outputs.
    auto finish = [&](int32_t i, double l, double r)
    {
        const float x = inLeft[i];
        const float y = inRight[i];

        double feedLeft = x + currentFeedbackLeft_ * l;
        double feedRight = y + currentFeedbackRight_ * r;
        if (std::fabs(feedLeft) < 1e-38) feedLeft = 0.0;
        if (std::fabs(feedRight) < 1e-38) feedRight = 0.0;
        left_.write(feedLeft + currentCrossLeft_ * r);
        right_.write(feedRight + currentCrossRight_ * l);

        const float wetPartLeft = static_cast<float>(wet_ * l);
        const float wetPartRight = static_cast<float>(wet_ * r);
        float outL = (1.0f - wet_) * x + wetPartLeft;
        float outR = (1.0f - wet_) * y + wetPartRight;
        if (blend)
        {
            outL = (1.0f - fade) * x + fade * outL;
            outR = (1.0f - fade) * y + fade * outR;
        }
        outLeft[i] = outL;
        if (outRight) outRight[i] = outR;
        if (wetLeft) wetLeft[i] = wetPartLeft;
        if (wetRight) wetRight[i] = wetPartRight;
    };
    // Smoothed values that a step leaves where they are (flushed as each sample flushes them)
    // stay for the whole block; with both lines read at settled delays too, nothing glides.
    auto settled = [fast](float value, float target)
    {
        float next = value + (target - value) * fast;
        flush(next);
        return next == value;
    };
    const bool steady = settled(wet_, dryWet_) && settled(currentFeedbackLeft_, feedbackLeft_) &&
                        settled(currentFeedbackRight_, feedbackRight_) &&
                        settled(currentCrossLeft_, crossLeft_) &&
                        settled(currentCrossRight_, crossRight_);
    if (steady && runLeft && runRight)
    {
        if (tapLeft.whole >= count && tapRight.whole >= count)
            renderAhead(tapLeft, runLeft, tapRight, runRight, inLeft, inRight, outLeft, outRight,
                        wetLeft, wetRight, count, blend, fade);
        else
            for (int32_t i = 0; i < count; ++i)
                finish(i, tapLeft.weigh(runLeft + i), tapRight.weigh(runRight + i));
        return;
    }
    // A gliding, unmodulated time stays between where it is and its target: when no read up to
    // the longer of the two can clamp, wrap or reach before a reset, both lines are read from
    // their straight stretches, the two taps side by side (the lines share rate and length).
    auto glidingRun = [&](bool modulated, float time, float current, const CDelayLine& line)
    {
        const float target = effect::clampNan(time, kMinimumTimeMs, maxMs);
        return modulated ? nullptr : line.recentRun(std::max(current, target), count);
    };
    const double* recentLeft = glidingRun(modulatedLeft_, timeLeft_, currentTimeLeft_, left_);
    const double* recentRight = glidingRun(modulatedRight_, timeRight_, currentTimeRight_, right_);
    const bool pairReads = !runLeft && !runRight && recentLeft && recentRight &&
                           left_.heldLength() == right_.heldLength();
    // Gliding times with nothing else gliding, when no read of the block reaches what the block
    // writes: the times glide first, then the reads of the whole block, then its writes and
    // outputs, with the values the sample-by-sample loop gives.
    if (steady && pairReads && count <= kStretch)
    {
        const float targetLeft = effect::clampNan(timeLeft_, kMinimumTimeMs, maxMs);
        const float targetRight = effect::clampNan(timeRight_, kMinimumTimeMs, maxMs);
        float times[2][kStretch];
        float tl = currentTimeLeft_;
        float tr = currentTimeRight_;
        float leastLeft = tl;
        float leastRight = tr;
        for (int32_t i = 0; i < count; ++i)
        {
            tl += (targetLeft - tl) * slow;
            tr += (targetRight - tr) * slow;
            times[0][i] = tl;
            times[1][i] = tr;
            leastLeft = std::min(leastLeft, tl);
            leastRight = std::min(leastRight, tr);
        }
        // The reads reach back the least where the times are shortest.
        if (left_.quadraticTap(leastLeft).whole >= count &&
            right_.quadraticTap(leastRight).whole >= count)
        {
            currentTimeLeft_ = tl;
            currentTimeRight_ = tr;
            double l[kStretch];
            double r[kStretch];
            for (int32_t i = 0; i < count; ++i)
            {
                const CDelayLine::QuadraticTap a = left_.quadraticTap(times[0][i]);
                const CDelayLine::QuadraticTap b = right_.quadraticTap(times[1][i]);
                l[i] = a.weigh(recentLeft + i - a.whole);
                r[i] = b.weigh(recentRight + i - b.whole);
            }
            const StretchMix m = mixOf(currentFeedbackLeft_, currentFeedbackRight_,
                                       currentCrossLeft_, currentCrossRight_, wet_, blend, fade);
            mixStretch(m, left_, right_, l, r, inLeft, inRight, outLeft, outRight, wetLeft,
                       wetRight, 0, count);
            return;
        }
    }
    auto loop = [&](auto steadyTag)
    {
        constexpr bool kSteady = decltype(steadyTag)::value;
        for (int32_t i = 0; i < count; ++i)
        {
            if constexpr (!kSteady)
            {
                wet_ += (dryWet_ - wet_) * fast;
                currentFeedbackLeft_ += (feedbackLeft_ - currentFeedbackLeft_) * fast;
                currentFeedbackRight_ += (feedbackRight_ - currentFeedbackRight_) * fast;
                currentCrossLeft_ += (crossLeft_ - currentCrossLeft_) * fast;
                currentCrossRight_ += (crossRight_ - currentCrossRight_) * fast;
            }

            float tL = timeLeft_;
            float tR = timeRight_;
            if (modulatedLeft_)
            {
                const float m = modBufferLeft_[i];
                if (m == m) tL = static_cast<float>(tL * semitonesToRatio(kSemitonesPerUnit * m));
            }
            if (modulatedRight_)
            {
                const float m = modBufferRight_[i];
                if (m == m) tR = static_cast<float>(tR * semitonesToRatio(kSemitonesPerUnit * m));
            }
            currentTimeLeft_ +=
                (effect::clampNan(tL, kMinimumTimeMs, maxMs) - currentTimeLeft_) * slow;
            currentTimeRight_ +=
                (effect::clampNan(tR, kMinimumTimeMs, maxMs) - currentTimeRight_) * slow;

            if constexpr (!kSteady)
            {
                flush(wet_);
                flush(currentFeedbackLeft_);
                flush(currentFeedbackRight_);
                flush(currentCrossLeft_);
                flush(currentCrossRight_);
            }

            double l;
            double r;
            if (pairReads)
            {
                const CDelayLine::QuadraticTapPair t =
                    left_.quadraticTaps(CDelayLine::MsLanes{currentTimeLeft_, currentTimeRight_});
                const CDelayLine::Lanes lr =
                    t.weigh(recentLeft + i - t.whole[0], recentRight + i - t.whole[1]);
                l = lr[0];
                r = lr[1];
            }
            else
            {
                l = runLeft ? tapLeft.weigh(runLeft + i) : left_.read(currentTimeLeft_);
                r = runRight ? tapRight.weigh(runRight + i) : right_.read(currentTimeRight_);
            }
            finish(i, l, r);
        }
    };
    if (steady)
        loop(std::true_type{});
    else
        loop(std::false_type{});
}
