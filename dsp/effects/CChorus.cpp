#include "dsp/effects/CChorus.h"

#include <algorithm>
#include <cmath>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/effects/EffectSupport.h"

namespace
{
constexpr float kLineMs = 1000.0f;
constexpr float kQ = 0.707f;
constexpr float kLowPassHz = 15000.0f;
constexpr float kHighPassHz = 300.0f;
constexpr float kMaximumModulatedRate = 100.0f;
constexpr float kMinimumRate = 1e-6f;
constexpr float kLfoBRatio = 0.11f;
// The tap delay stays within about 1.2 .. 3.6 ms: the taps, at it and twice it, read the block's
// stretch of the line while both lie within this.
constexpr float kStretchMs = 20.0f;
} // namespace

int32_t CChorus::init(float sampleRate, int32_t blockLength)
{
    blockLength_ = blockLength > 0 ? blockLength : 1;
    sampleRate_ = effect::clampSampleRate(sampleRate);
    samplesPerMs_ = sampleRate_ / 1000.0f;
    samplePeriod_ = 1.0f / sampleRate_;
    glide_ = static_cast<float>(effect::onePole(100.0, samplesPerMs_));

    depth_ = 1.0f;
    amount_ = 1.0f;
    tapDelay_ = 5.0f;
    mode_ = 0;

    line_.init(sampleRate_, kLineMs);
    line_.setInterpolation(3);

    lfoA_.init(sampleRate_, 1, nullptr, 8192, 0.2f);
    lfoB_.init(sampleRate_, 1, lfoA_.getTable(), lfoA_.getTableLength(), 0.1f);
    lfoA_.setRate(0.15f);
    lfoB_.setRate(0.15f);
    speed_ = 0.15f;
    appliedRate_ = 0.15f;

    // The sections stay silent until a mode is selected; the engine selects one before the first
    // block.
    for (float& c : lowPass_) c = 0.0f;
    for (float& c : highPass_) c = 0.0f;
    clearFilterStates();

    rateInput_.clear();
    secondInput_.clear();
    speedModulated_ = false;
    ratesPending_ = false;
    return 0;
}

void CChorus::setSampleRate(float sampleRate)
{
    sampleRate_ = effect::clampSampleRate(sampleRate);
    samplesPerMs_ = sampleRate_ / 1000.0f;
    samplePeriod_ = 1.0f / sampleRate_;
    glide_ = static_cast<float>(effect::onePole(100.0, samplesPerMs_));
    line_.setSampleRate(sampleRate_);
    lfoA_.setSampleRate(sampleRate_);
    lfoB_.setSampleRate(sampleRate_);
    designFixedFilters(mode_);
}

void CChorus::free()
{
    line_.free();
    lfoB_.free();
    lfoA_.free();
}

void CChorus::reset()
{
    // The line empties and the tap filters start again: their states, left as they were, would
    // ring out of the emptied line as a last trace of the sound before the reset.
    line_.reset();
    clearFilterStates();
}

int32_t CChorus::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                         int32_t rangeFlag, int32_t combineFlag)
{
    if (kind == 0) return rateInput_.connect(source, key, rangeFlag, combineFlag);
    if (kind == 1) return secondInput_.connect(source, key, rangeFlag, combineFlag);
    return 0;
}

void CChorus::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (kind == 0) rateInput_.setAmount(key, amount);
    if (kind == 1) secondInput_.setAmount(key, amount);
}

void CChorus::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == 0) rateInput_.disconnect(key);
    if (kind == 1) secondInput_.disconnect(key);
}

void CChorus::setParameters(float /*baseDelayMs*/, float amount, int32_t mode, int32_t /*model*/,
                            float /*spread*/)
{
    // No lower bound: a negative amount inverts the taps. NaN keeps the previous amount.
    if (amount == amount) amount_ = amount < 1.0f ? amount : 1.0f;
    if (mode != mode_)
    {
        mode_ = mode;
        designFixedFilters(mode);
    }
    ratesPending_ = true;
}

void CChorus::setSpeed(float speedHz)
{
    if (speedHz == speedHz) speed_ = speedHz;
}

void CChorus::designFixedFilters(int32_t /*mode*/)
{
    // Every mode renders with the two sections of mode 12, the one the system selects. Bilinear
    // transform of the analog prototypes without prewarping, in single precision.
    const float k = samplePeriod_ * 0.5f;
    const float k2 = k * k;
    auto design = [&](float f0, float* c, bool highPass)
    {
        const float w0 = static_cast<float>(dsp::kTwoPi) * f0;
        const float a2Analog = 1.0f / (w0 * w0);
        const float a1Analog = 1.0f / (kQ * w0);
        const float a0 = a2Analog + a1Analog * k + k2;
        c[3] = 2.0f * (k2 - a2Analog) / a0;
        c[4] = (a2Analog - a1Analog * k + k2) / a0;
        const float top = highPass ? a2Analog : k2;
        c[0] = top / a0;
        c[1] = (highPass ? -2.0f : 2.0f) * top / a0;
        c[2] = top / a0;
    };
    design(kLowPassHz, lowPass_, false);
    design(kHighPassHz, highPass_, true);
    clearFilterStates();
}

void CChorus::clearFilterStates()
{
    for (SectionState& s : states_) s = SectionState{};
}

// Inline in the sample loop: two sections run per sample, each for both taps.
[[gnu::always_inline]] inline CChorus::Pair CChorus::runSection(const float* c, SectionState& s,
                                                                Pair x)
{
    using Mask = int32_t __attribute__((vector_size(8)));
    Pair y = c[0] * x + c[1] * s.x1 + c[2] * s.x2 - c[3] * s.y1 - c[4] * s.y2;
    const Pair magnitude = (Pair)((Mask)y & 0x7fffffff);
    y = magnitude < 1e-37f ? Pair{} : y;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void CChorus::updateRates()
{
    const float sum = effect::sumFirstValues(rateInput_);
    if (!rateInput_.empty()) speedModulated_ = true;
    if (speedModulated_)
    {
        const float rate = effect::clampNan(static_cast<float>(speed_ * semitonesToRatio(sum)),
                                            kMinimumRate, kMaximumModulatedRate);
        appliedRate_ = rate;
        lfoA_.setRate(rate);
        lfoB_.setRate(kLfoBRatio * rate);
    }
    else if (speed_ != appliedRate_ || ratesPending_)
    {
        appliedRate_ = speed_;
        ratesPending_ = false;
        lfoA_.setRate(speed_);
        lfoB_.setRate(kLfoBRatio * speed_);
    }
}

void CChorus::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      float* /*aux1*/, float* /*aux2*/, int32_t count)
{
    if (!inLeft || !inRight || !outLeft || !outRight || count <= 0) return;
    updateRates();

    const float glide = glide_;
    const double* recent = line_.recentRun(kStretchMs, count);
    // The block's state in locals, where the stores to the outputs cannot reach it: it stays in
    // registers instead of going back to memory at every sample.
    float depth = depth_;
    const float amount = amount_;
    float tapDelay = tapDelay_;
    effect::SweepRatio tapRatio = tapRatio_;
    SectionState low = states_[0];
    SectionState high = states_[1];
    float lowPass[5];
    float highPass[5];
    std::copy(lowPass_, lowPass_ + 5, lowPass);
    std::copy(highPass_, highPass_ + 5, highPass);
    CEffectLfo::Run lfoA(lfoA_);
    CEffectLfo::Run lfoB(lfoB_);
    for (int32_t i = 0; i < count; ++i)
    {
        depth -= (depth - amount) * glide;
        const float a = static_cast<float>(lfoA.tick());
        const float b = static_cast<float>(lfoB.tick());

        const float target = static_cast<float>(2.1 * tapRatio(4.5f * (a - b)));
        tapDelay -= (tapDelay - target) * glide;

        // Both taps side by side, each lane the line's read at its delay.
        const float second = 2.0f * tapDelay;
        float r1;
        float r2;
        if (recent && tapDelay <= kStretchMs && second <= kStretchMs)
        {
            const CDelayLine::QuadraticTapPair t =
                line_.quadraticTaps(CDelayLine::MsLanes{tapDelay, second});
            const CDelayLine::Lanes r = t.weigh(recent + i - t.whole[0], recent + i - t.whole[1]);
            r1 = static_cast<float>(r[0]);
            r2 = static_cast<float>(r[1]);
        }
        else
        {
            r1 = static_cast<float>(line_.read(tapDelay));
            r2 = static_cast<float>(line_.read(second));
        }
        const Pair t = runSection(highPass, high, runSection(lowPass, low, Pair{r1, r2}));
        const float t1 = t[0];
        const float t2 = t[1];

        const float left = inLeft[i];
        const float right = inRight[i];
        line_.write((left + right) * 0.5f);

        const float d = depth;
        const float w = static_cast<float>(1.17 * static_cast<double>(d));
        outLeft[i] = left - ((d * a + w) * t1 + (d * b + w) * t2);
        outRight[i] = right - ((w - d * b) * t1 + (w - d * a) * t2);
    }
    lfoA.finish();
    lfoB.finish();
    states_[0] = low;
    states_[1] = high;
    tapRatio_ = tapRatio;
    tapDelay_ = tapDelay;
    depth_ = std::fabs(depth) < 1e-37f ? 0.0f : depth;
}

int64_t CChorus::memoryBytes() const
{
    return line_.memoryBytes() + lfoA_.memoryBytes();
}
