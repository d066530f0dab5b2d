/*
 * Implements the LFO template. Each construction draws a seed from a class-wide logistic map, and
 * init() uses that seed to start the sine, shaped and random generators. Setters only store values
 * and raise changed_. Once per block, prepareBlock() sums the retrigger, gate, depth, rate and
 * symmetry inputs and, when something changed, recomputes the shaped generator's slopes and
 * threshold. renderBlock() then advances a table sine and one falling phase that yields the ramp,
 * square, triangle and random outputs, mostly as one value held across the block, while the mix
 * glides per sample. getSource() and release() count demand per output and switch generators on
 * and off. stepLevel() applies the gate's delayed fade-in after the outputs.
 */
#include "dsp/voice/CLfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "dsp/common/DspMath.h"
#include "dsp/common/SharedRandomState.h"

namespace
{
// Floor of every rate, including a synchronised rate of 0 or below.
constexpr float kMinRate = 1e-5f;
// Ceiling of a modulated rate only; an unmodulated rate is limited by baseRate() alone.
constexpr float kMaxModulatedRate = 50.0f;
// The twelfth root of 2: a rate sum of 12 doubles the rate.
constexpr float kSemitoneRatio = 1.0594631f;
// Ceiling of the random generator's logistic state.
constexpr double kLargestBelowOne = 0.9999999999999999;
// Longest level delay in blocks: keeps the float-to-int conversion defined.
constexpr float kMaxDelayBlocks = 1.0e9f;
// Ceiling of blocksCounted_, so its increment cannot overflow.
constexpr int32_t kMaxDelayBlocksInt = 2000000000;

// The class-wide seed map, stepped by every construction on whatever thread builds the engine.
SharedRandomState<double>& seedMap()
{
    // Starts at 0.2; each construction takes the value that advance() returns after applying
    // stepSeedMap.
    static SharedRandomState<double> map(0.2);
    return map;
}

inline float sourceValue(const ModInputEntry& e)
{
    return finiteFirst(*e.source);
}

inline bool sameBits(float a, float b)
{
    // Compares bit patterns, so -0.0 differs from 0.0; the idle and resting tests need exact
    // identity with +0.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

template <int N>
double CLfoT<N>::stepSeedMap(double q)
{
    // r is 3.996 rounded to float and then widened, so the sequence follows that float value.
    const double r = static_cast<double>(3.996f);
    double next = r * q * (1.0 - q);
    // Results of exactly 0 or 1 are nudged inside, because the map stays at 0 forever from 0 and
    // reaches 0 from 1.
    if (next == 0.0) next = 1e-6;
    if (next == 1.0) next = 0.999999;
    return next;
}

template <int N>
double CLfoT<N>::seedMapState()
{
    return seedMap().load();
}

template <int N>
CLfoT<N>::CLfoT()
{
    // Each construction steps the shared map, so successive LFOs take successive values of the map
    // as their seeds.
    seed_ = seedMap().advance(stepSeedMap);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

template <int N>
int32_t CLfoT<N>::init(float sampleRate, const SharedTable* sine, int32_t blockLength,
                       int32_t flagA, int32_t flagB, int32_t flagC, int32_t flagD)
{
    // Calling free() first lets a repeated init release the previous buffers.
    free();
    setModeFlags(flagA, flagB, flagC, flagD);
    blockLength_ = blockLength;
    const bool validRate = sampleRate > 0.0f && std::isfinite(sampleRate);
    // blockLength_ is set first because setSampleRate derives its coefficients from it; an invalid
    // rate falls back to 44100.
    setSampleRate(validRate ? sampleRate : 44100.0f);

    if (sine && sine->data && sine->pointCount > 0)
    {
        table_ = sine->data;
        pointCount_ = sine->pointCount;
    }
    else
    {
        table_ = nullptr;
        pointCount_ = 0;
    }
    // The seed places the sine within the first quarter of the table: with 1024 points and a seed
    // of 0.5 it starts at point 128. The shaped phase, quarter mark and logistic state start at
    // the seed itself.
    sinePhase_ = static_cast<float>(pointCount_ * seed_ * 0.25);
    phase_ = seed_;
    quarterMark_ = static_cast<float>(seed_);
    logistic_ = seed_;
    triangle_ = 0.0;

    setRate_ = 0.2f;
    freeRate_ = currentRate_ = 0.1f;
    period_ = 10.0f;
    setSymmetry_ = effectiveSymmetry_ = 0.5f;
    fallingSlope_ = risingSlope_ = 0.4;
    // Slopes of 0.4 and bounds of -1 hold until a setter raises changed_ and prepareBlock
    // recomputes the slopes and threshold.
    threshold_ = -1.0;
    wrapBound_ = -1.0;
    tempo_ = 120.0f;
    syncOn_ = 0;
    syncFactor_ = 1.0;
    changed_ = 0;
    segment_ = 0;
    squareState_ = 1.0f;
    rampSign_ = 1.0f;
    targetLevel_ = level_ = 1.0f;
    delayMs_ = 0.0f;
    fadeMs_ = 1.0f;
    fadeCoef_ = 1.0f;
    delayBlocks_ = 0;
    gateOn_ = 0;
    blocksCounted_ = 0;
    snap_ = 0;
    depth_ = depthSum_ = 0.0f;
    mixState_ = 0.0f;
    heldEveryQuarter_ = heldEveryCycle_ = 0.0f;
    sineRaw_ = sineScaled_ = rampRaw_ = rampScaled_ = 0.0f;
    squareRaw_ = squareScaled_ = triangleScaled_ = randomScaledValue_ = 0.0f;
    retriggerSum_ = gateSum_ = 0.0f;
    sineDemand_ = rampDemand_ = triangleDemand_ = randomDemand_ = squareDemand_ = 0;
    mixDemand_ = 0;
    sineOn_ = shapedOn_ = squareOn_ = rampOn_ = triangleOn_ = randomOn_ = 0;
    totalUses_ = active_ = latch_ = 0;

    for (List* l : {&rateIn_, &depthIn_, &symmetryIn_, &retriggerIn_, &gateIn_}) l->clear();
    // Caches each list's count (all zero here) and the gate's single source.
    countInputs();

    bool ok = true;
    // Every output is attempted even after a failure, because ok is on the right. free() then
    // undoes any partial allocation and init returns 1.
    for (auto& out : outputs_)
        ok = out.allocate(blockLength, kValueFloat, kRatePerBlock, kPolarityBipolar) && ok;
    if (ok)
    {
        // The arrays are zeroed, and nothrow gives null on failure, which ok checks.
        randomRaw_.reset(new (std::nothrow) float[blockLength]());
        randomScaled_.reset(new (std::nothrow) float[blockLength]());
        ok = randomRaw_ && randomScaled_;
    }
    if (!ok)
    {
        free();
        return 1;
    }
    allocated_ = true;
    return 0;
}

template <int N>
void CLfoT<N>::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    const double spm = samplesPerMs_;
    // Depth glides once per block and the mix once per sample, both with an 8 ms time constant.
    depthCoef_ = static_cast<float>(1.0 - std::exp(-blockLength_ / (8.0 * spm)));
    mixCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (8.0 * spm)));
    // Recomputes the fade coefficient and the delay in blocks for the new rate from the stored
    // times.
    setDelay(delayMs_, fadeMs_);
}

template <int N>
void CLfoT<N>::free()
{
    for (auto& out : outputs_) out.free();
    randomRaw_.reset();
    randomScaled_.reset();
    allocated_ = false;
    // mixResting_ is cleared so the next mix block rewrites its whole buffer.
    mixResting_ = false;
}

// ---------------------------------------------------------------------------------------------
// Setters

template <int N>
void CLfoT<N>::setModeFlags(int32_t a, int32_t b, int32_t c, int32_t d)
{
    flagA_ = a;
    flagB_ = b;
    flagC_ = c;
    flagD_ = d;
}

template <int N>
void CLfoT<N>::setRate(float rate, double syncFactor)
{
    if (std::isfinite(rate))
    {
        setRate_ = rate;
        // The free rate is half the set value and never below kMinRate: a set rate of 0.2 gives
        // 0.1.
        freeRate_ = std::max(kMinRate, rate * 0.5f);
    }
    if (std::isfinite(syncFactor)) syncFactor_ = syncFactor;
    // changed_ is raised even when both values were rejected.
    changed_ = 1;
}

template <int N>
void CLfoT<N>::setTempoSync(int32_t on, float tempo)
{
    syncOn_ = on;
    if (std::isfinite(tempo)) tempo_ = tempo;
    changed_ = 1;
}

template <int N>
void CLfoT<N>::setWaveforms(int32_t sine, int32_t triangle, int32_t rampFalling, int32_t rampRising,
                            int32_t square, int32_t random)
{
    sineOn_ = sine;
    triangleOn_ = triangle;
    squareOn_ = square;
    randomOn_ = random;
    // Either ramp direction enables the ramp; when both are set, rising wins because its sign is
    // written last.
    rampOn_ = (rampFalling != 0 || rampRising != 0) ? 1 : 0;
    if (rampFalling != 0) rampSign_ = 1.0f;
    if (rampRising != 0) rampSign_ = -1.0f;
    shapedOn_ = (triangle != 0 || rampOn_ != 0 || square != 0 || random != 0) ? 1 : 0;
}

template <int N>
void CLfoT<N>::setSymmetry(float symmetry)
{
    if (std::isnan(symmetry)) return;
    // The clamp to [0.01, 0.99] keeps both slope divisors in prepareBlock away from zero.
    setSymmetry_ = std::min(std::max(symmetry, 0.01f), 0.99f);
    changed_ = 1;
}

template <int N>
void CLfoT<N>::setLevel(float level)
{
    // Only the target is stored; stepLevel moves level_ toward it.
    if (std::isfinite(level)) targetLevel_ = level;
}

template <int N>
void CLfoT<N>::setDelay(float delayMs, float fadeMs)
{
    if (!std::isnan(fadeMs)) fadeMs_ = std::max(0.01f, fadeMs);
    if (!std::isnan(delayMs)) delayMs_ = std::max(0.0f, delayMs);
    // A block length below 1 would divide by zero, so the times are stored but nothing is derived
    // from them.
    if (blockLength_ < 1) return;
    // Fade step per block: a 1 ms fade at 44.1 kHz with 44-sample blocks gives 1 - exp(-0.998) ≈
    // 0.63.
    fadeCoef_ = static_cast<float>(
        1.0 - std::exp(-blockLength_ / (static_cast<double>(samplesPerMs_) * fadeMs_)));
    // The delay in whole blocks, truncated: 100 ms at 44.1 kHz with 44-sample blocks is 4410/44 ≈
    // 100.2, so 100 blocks. The cap keeps the cast defined.
    const float blocks = samplesPerMs_ * delayMs_ / static_cast<float>(blockLength_);
    delayBlocks_ = static_cast<int32_t>(std::min(blocks, kMaxDelayBlocks));
}

// ---------------------------------------------------------------------------------------------
// Patch

template <int N>
typename CLfoT<N>::List* CLfoT<N>::list(int32_t kind)
{
    switch (kind)
    {
    case kInRate:
        return &rateIn_;
    case kInDepth:
        return &depthIn_;
    case kInSymmetry:
        return &symmetryIn_;
    case kInRetrigger:
        return &retriggerIn_;
    case kInGate:
        return &gateIn_;
    default:
        return nullptr;
    }
}

template <int N>
void CLfoT<N>::countInputs()
{
    // entries_ is indexed by input kind, and list() is non-null for every kind from kInRate to
    // kInGate.
    for (int32_t kind = kInRate; kind <= kInGate; ++kind) entries_[kind] = list(kind)->count;
    // When gateOne_ is set, gateInput reads it directly instead of walking the list.
    gateOne_ = gateIn_.onlySource();
}

template <int N>
int32_t CLfoT<N>::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                          int32_t rangeFlag, int32_t combineFlag)
{
    // Only rate, depth and symmetry take modulation here; retrigger and gate go through
    // connectTrigger. A new symmetry source forces the slopes to be recomputed.
    if (kind < kInRate || kind > kInSymmetry) return 0;
    if (kind == kInSymmetry) changed_ = 1;
    const int32_t full = list(kind)->connect(source, key, rangeFlag, combineFlag);
    countInputs();
    return full;
}

template <int N>
void CLfoT<N>::connectTrigger(int32_t kind, const ModOutput* source, ConnectionKey key)
{
    // Trigger inputs carry no range or combine flag; the counts are refreshed even when the kind
    // is rejected.
    if (kind == kInRetrigger || kind == kInGate) list(kind)->connect(source, key, 0, 0);
    countInputs();
}

template <int N>
void CLfoT<N>::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (kind < kInRate || kind > kInSymmetry || std::isnan(amount)) return;
    list(kind)->setAmount(key, amount);
}

template <int N>
void CLfoT<N>::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind < kInRate || kind > kInSymmetry) return;
    list(kind)->disconnect(key);
    countInputs();
    // Raising changed_ recomputes the rate and slopes without the removed source.
    changed_ = 1;
}

template <int N>
void CLfoT<N>::disconnectTrigger(int32_t kind, ConnectionKey key)
{
    if (kind == kInRetrigger || kind == kInGate) list(kind)->disconnect(key);
    countInputs();
}

// Use counting: each output kind steps its demand and the switches of the generator behind it.
template <int N>
const ModOutput* CLfoT<N>::getSource(int32_t kind)
{
    // The scaled and raw kinds of a waveform share one demand and one switch. Unknown kinds get
    // the shared silent output and touch no count.
    switch (kind)
    {
    case kOutMix:
        ++mixDemand_;
        break;
    case kOutSine:
    case kOutSineRaw:
        ++sineDemand_;
        ++sineOn_;
        break;
    case kOutRamp:
    case kOutRampRaw:
        ++rampDemand_;
        ++rampOn_;
        ++shapedOn_;
        break;
    case kOutSquare:
    case kOutSquareRaw:
        ++squareDemand_;
        ++squareOn_;
        ++shapedOn_;
        break;
    case kOutTriangle:
        ++triangleDemand_;
        ++triangleOn_;
        ++shapedOn_;
        break;
    case kOutRandom:
    case kOutRandomRaw:
        ++randomDemand_;
        ++randomOn_;
        ++shapedOn_;
        break;
    case kOutSpare:
        break;
    default:
        return &silentOutput();
    }
    ++totalUses_;
    active_ = 1;
    latch_ = 1;
    // outputs_ is indexed from kOutMix, so the mix is outputs_[0].
    return &outputs_[kind - kOutMix].output();
}

template <int N>
void CLfoT<N>::release(int32_t kind)
{
    // Counts stop at zero, so an extra release cannot drive them negative.
    auto drop = [](int32_t& count) { count = count > 0 ? count - 1 : 0; };
    switch (kind)
    {
    case kOutMix:
        drop(mixDemand_);
        break;
    case kOutSine:
    case kOutSineRaw:
        drop(sineDemand_);
        drop(sineOn_);
        break;
    case kOutRamp:
    case kOutRampRaw:
        drop(rampDemand_);
        drop(rampOn_);
        drop(shapedOn_);
        break;
    case kOutSquare:
    case kOutSquareRaw:
        drop(squareDemand_);
        drop(squareOn_);
        drop(shapedOn_);
        break;
    case kOutTriangle:
        drop(triangleDemand_);
        drop(triangleOn_);
        drop(shapedOn_);
        break;
    case kOutRandom:
    case kOutRandomRaw:
        drop(randomDemand_);
        drop(randomOn_);
        drop(shapedOn_);
        break;
    case kOutSpare:
        break;
    default:
        return;
    }
    // active_ falls with the last use, while latch_ stays set so that process clears the outputs
    // once.
    if (--totalUses_ <= 0)
    {
        totalUses_ = 0;
        active_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Processing

template <int N>
void CLfoT<N>::process()
{
    if (!allocated_) return;
    if (active_ == 0)
    {
        // On the first block after the last release the outputs are zeroed once, and the mix must
        // rewrite its buffer when next used.
        if (latch_ != 0)
        {
            latch_ = 0;
            for (auto& out : outputs_) out.clear();
            mixResting_ = false;
        }
        return;
    }
    if (idle())
    {
        idleBlock();
        return;
    }
    prepareBlock();
    renderBlock();
}

template <int N>
float CLfoT<N>::gateInput() const
{
    float sum = 0.0f;
    if (entries_[kInGate] <= 0) return sum;
    if (gateOne_) return sum + finiteFirst(*gateOne_);
    for (const auto& e : gateIn_) sum += sourceValue(e);
    return sum;
}

template <int N>
bool CLfoT<N>::idle() const
{
    // No waveform runs, so no phase moves and the mix sums to 0; nothing modulates the rate,
    // symmetry or depth and no setter waits to be applied, so the rate and slopes stay; the mix
    // (if anyone reads it) already rests at 0. A block then changes only the gate's level.
    const bool waveforms =
        (sineOn_ | shapedOn_ | rampOn_ | squareOn_ | triangleOn_ | randomOn_) != 0;
    const bool modulated = (entries_[kInRate] | entries_[kInSymmetry] | entries_[kInDepth] |
                            entries_[kInRetrigger]) != 0;
    // The mix rests when nobody reads it, or when both its state and the value its buffer holds
    // are exactly +0.
    const bool mixRests = mixDemand_ == 0 || (mixResting_ && sameBits(mixState_, 0.0f) &&
                                              sameBits(mixRestingValue_, 0.0f));
    return !waveforms && !modulated && changed_ == 0 && mixRests;
}

template <int N>
void CLfoT<N>::idleBlock()
{
    // What prepareBlock and renderBlock would leave, without their work.
    retriggerSum_ = 0.0f;
    // The gate is still read so that the level and the snap keep following it.
    gateSum_ = gateInput();
    depthSum_ = 0.0f;
    // A depth of 1 matches what prepareBlock sets when there is no depth source.
    depth_ = 1.0f;
    effectiveSymmetry_ = setSymmetry_;
    stepLevel();
}

template <int N>
double CLfoT<N>::baseRate() const
{
    double rate = freeRate_;
    if (syncOn_ != 0)
        rate = syncFactor_ >= 0.0 ? tempo_ * syncFactor_ / 60.0 : tempo_ / (-syncFactor_ * 60.0);
    // A synchronised rate of 0 (factor 0, tempo 0) or below would make the period infinite and
    // the segment threshold NaN: the slowest rate stands in for it. Above a quarter of the block
    // rate the shaped generator could no longer wrap once per segment and would drift away.
    const double fastest = sampleRate_ / (4.0 * blockLength_);
    // The negated test also replaces NaN with the slowest rate.
    if (!(rate >= kMinRate)) rate = kMinRate;
    return std::min(rate, fastest);
}

template <int N>
void CLfoT<N>::prepareBlock()
{
    // Retrigger: held at the start of every block in which the sum exceeds 0.4.
    retriggerSum_ = 0.0f;
    if (entries_[kInRetrigger] > 0)
        for (const auto& e : retriggerIn_) retriggerSum_ += sourceValue(e);
    // A retrigger restarts the sine at 0 and the shaped phase at its top of 1 in the falling
    // segment, sets the square high and snaps the mix.
    if (retriggerSum_ > 0.4f)
    {
        sinePhase_ = 0.0f;
        phase_ = 1.0;
        segment_ = 0;
        squareState_ = 1.0f;
        snap_ = 1;
    }

    // Gate, used by the level step after the outputs.
    gateSum_ = gateInput();

    // Depth, rate and symmetry sums.
    float depthSum = 0.0f;
    if (entries_[kInDepth] > 0)
        for (const auto& e : depthIn_)
        {
            const float v = sourceValue(e);
            const float a = e.amount;
            // Depth-mapped sources are moved from [-1, 1] onto a half range first: with v = 0.5,
            // an amount of 1 adds 0.75 and an amount of -1 adds 0.25.
            if (e.rangeFlag == kRangeDepthMapped)
                depthSum += a < 0.0f ? (v - 1.0f) * 0.5f * a : (v + 1.0f) * 0.5f * a;
            else
                depthSum += v * a;
        }
    // A non-finite sum counts as 0, here and for the rate and symmetry sums.
    depthSum_ = dsp::finiteOr(depthSum, 0.0f);
    float rateSum = 0.0f;
    if (entries_[kInRate] > 0)
        for (const auto& e : rateIn_) rateSum += sourceValue(e) * e.amount;
    rateSum = dsp::finiteOr(rateSum, 0.0f);
    float symmetrySum = 0.0f;
    if (entries_[kInSymmetry] > 0)
        for (const auto& e : symmetryIn_) symmetrySum += sourceValue(e) * e.amount;
    symmetrySum = dsp::finiteOr(symmetrySum, 0.0f);

    // Depth, smoothed once per block.
    if (entries_[kInDepth] > 0)
    {
        // One-pole step per block toward the sum, flushed to 0 below 1e-10.
        depth_ = depth_ - (depth_ - depthSum_) * depthCoef_;
        if (std::fabs(depth_) < 1e-10f) depth_ = 0.0f;
    }
    else
    {
        depth_ = 1.0f;
    }

    // Rate. An unmodulated rate follows the setters only; a modulated one keeps its last
    // value once the sum returns to exactly 0.
    const double base = baseRate();
    // An exact 0 is taken to mean no modulation, so the rate changes only when a setter has raised
    // changed_.
    if (rateSum == 0.0f)
    {
        if (changed_ != 0)
        {
            currentRate_ = static_cast<float>(base);
            period_ = 1.0f / currentRate_;
        }
    }
    else
    {
        // The sum is in semitones: a base of 1 with a sum of 12 gives 2. The result is then
        // limited to [kMinRate, 50] and to the block-rate limit. changed_ keeps the slopes
        // following it every block.
        float rate = static_cast<float>(base) * std::pow(kSemitoneRatio, rateSum);
        rate = std::min(std::max(rate, kMinRate), kMaxModulatedRate);
        currentRate_ = std::min(rate, static_cast<float>(sampleRate_ / (4.0 * blockLength_)));
        period_ = 1.0f / currentRate_;
        changed_ = 1;
    }

    // Symmetry.
    if (symmetrySum == 0.0f)
    {
        effectiveSymmetry_ = setSymmetry_;
    }
    else
    {
        // flagD_ chooses additive symmetry (0.5 plus 0.2 gives 0.7) or proportional symmetry (0.5
        // times 1.2 gives 0.6), clamped like the setter.
        float s = flagD_ != 0 ? setSymmetry_ + symmetrySum : setSymmetry_ * (1.0f + symmetrySum);
        s = std::min(s, 0.99f);
        s = std::max(s, 0.01f);
        effectiveSymmetry_ = s;
        changed_ = 1;
    }

    // Slopes and threshold of the shaped generator.
    if (changed_ != 0)
    {
        changed_ = 0;
        wrapBound_ = -1.0;
        const double rate = currentRate_;
        const double s = effectiveSymmetry_;
        // Each slope covers 2 units, the rise in s of a period and the fall in 1 - s: rate 1 with
        // s 0.5 gives 4 and 4. The threshold is then 1 - 4·1·0.5 = -1.
        risingSlope_ = 2.0 * rate / s;
        fallingSlope_ = 2.0 * rate / (1.0 - s);
        threshold_ = 1.0 - fallingSlope_ * static_cast<double>(period_) * s;
    }
}

template <int N>
void CLfoT<N>::fill(int32_t kind, float value)
{
    ModOutputPort& out = outputs_[kind - kOutMix];
    std::fill(out.buffer(), out.buffer() + blockLength_, value);
}

template <int N>
void CLfoT<N>::renderBlock()
{
    // The block's length in seconds of the sample rate: 44/44100 ≈ 0.001.
    const float d = static_cast<float>(blockLength_) * inverseSampleRate_;
    // Every scaled output is its raw value times the gate level and the depth.
    const float L = level_ * depth_;

    // Sine from the shared table.
    if (sineOn_ != 0)
    {
        if (pointCount_ > 0)
        {
            const float count = static_cast<float>(pointCount_);
            float step = d * count * currentRate_;
            // The step is doubled when flagB_ is 0.
            if (flagB_ == 0) step *= 2.0f;
            float p = sinePhase_ + step;
            p = p - std::trunc(p / count) * count;
            // Anything outside [0, count) after wrapping, such as NaN, restarts at 0.
            if (!(p >= 0.0f && p < count)) p = 0.0f;
            sinePhase_ = p;
            const int32_t i = std::min(static_cast<int32_t>(p), pointCount_ - 1);
            const double f = p - static_cast<float>(i);
            sineRaw_ = static_cast<float>((1.0 - f) * table_[i] + f * table_[i + 1]);
        }
        else
        {
            sineRaw_ = 0.0f;
        }
        sineScaled_ = L * sineRaw_;
        if (sineDemand_ != 0)
        {
            fill(kOutSine, sineScaled_);
            fill(kOutSineRaw, sineRaw_);
        }
    }

    // The shaped generator: triangle, square, ramp and random from one falling phase.
    if (shapedOn_ != 0)
    {
        // The phase falls in both segments; segment 1 only adds a rising triangle on top of it.
        phase_ -= static_cast<double>(d) * fallingSlope_;
        bool renewal = false;
        // With flagC_, the random value renews each time the phase passes the quarter mark, which
        // then steps 0.25 lower, at most once per block.
        if (flagC_ != 0 && static_cast<double>(quarterMark_) > phase_)
        {
            quarterMark_ -= 0.25f;
            renewal = true;
        }
        if (segment_ == 1)
        {
            triangle_ += static_cast<double>(d) * risingSlope_;
            if (threshold_ > phase_)
            {
                squareState_ = 1.0f;
                segment_ = 0;
                // The overshoot carries into the new start: with threshold -1 and phase -1.02, the
                // phase restarts at 0.98 and the square goes high.
                phase_ = 1.0 - threshold_ + phase_;
                quarterMark_ = static_cast<float>(phase_);
            }
        }
        else
        {
            triangle_ = phase_;
            // Falling below wrapBound_ starts the rising segment: the phase jumps up by 2 and the
            // square goes low. Without flagC_, this is the one renewal of the random value per
            // cycle.
            if (phase_ < wrapBound_)
            {
                phase_ += 2.0;
                segment_ = 1;
                squareState_ = 0.0f;
                quarterMark_ = static_cast<float>(phase_);
                if (flagC_ == 0) renewal = true;
            }
        }

        if (rampOn_ != 0)
        {
            const float phase = static_cast<float>(phase_);
            rampRaw_ = phase * rampSign_;
            rampScaled_ = (L * phase) * rampSign_;
            if (rampDemand_ != 0)
            {
                fill(kOutRamp, rampScaled_);
                fill(kOutRampRaw, rampRaw_);
            }
        }
        if (squareOn_ != 0)
        {
            // A square state of 1 or 0 gives +1 or -1.
            squareRaw_ = 2.0f * (squareState_ - 0.5f);
            squareScaled_ = squareRaw_ * L;
            if (squareDemand_ != 0)
            {
                fill(kOutSquare, squareScaled_);
                fill(kOutSquareRaw, squareRaw_);
            }
        }
        if (randomOn_ != 0)
        {
            // The logistic map with r just below 4 is kept in [1e-16, kLargestBelowOne] so it
            // never sticks at 0. It steps every block, but its value is taken only on a renewal.
            double q = 4.0 * 0.999999999999999 * logistic_ * (1.0 - logistic_);
            q = std::min(std::max(q, 1e-16), kLargestBelowOne);
            logistic_ = q;
            if (flagC_ != 0)
            {
                if (renewal)
                {
                    heldEveryQuarter_ = static_cast<float>(2.0 * q - 1.0);
                    randomScaledValue_ = heldEveryQuarter_ * L;
                }
                const float raw = heldEveryQuarter_;
                const float scaled = heldEveryQuarter_ * L;
                for (int32_t i = 0; i < blockLength_; ++i)
                {
                    randomRaw_[i] = raw;
                    randomScaled_[i] = scaled;
                }
            }
            else if (renewal)
            {
                heldEveryCycle_ = static_cast<float>(2.0 * q - 1.0);
                randomScaledValue_ = heldEveryCycle_ * L;
            }
            if (randomDemand_ != 0)
            {
                std::copy_n(randomScaled_.get(), blockLength_, outputs_[kOutRandom - 5].buffer());
                std::copy_n(randomRaw_.get(), blockLength_, outputs_[kOutRandomRaw - 5].buffer());
            }
        }
        if (triangleOn_ != 0)
        {
            float t = L * static_cast<float>(triangle_);
            // With flagA_ at 0 the triangle is offset and scaled: t of 1 gives 1.2 and t of -1
            // gives -0.4.
            if (flagA_ == 0) t = (t + 0.5f) * 0.8f;
            triangleScaled_ = t;
            if (triangleDemand_ != 0) fill(kOutTriangle, t);
        }
    }

    // Mix of the enabled waveforms, smoothed per sample (snapped after a retrigger or while
    // the gate is held).
    if (mixDemand_ != 0)
    {
        // The mix is the sum of the scaled values of the enabled generators, held for the block.
        float sum = 0.0f;
        if (sineOn_ != 0) sum += sineScaled_;
        if (rampOn_ != 0) sum += rampScaled_;
        if (squareOn_ != 0) sum += squareScaled_;
        if (triangleOn_ != 0) sum += triangleScaled_;
        if (randomOn_ != 0) sum += randomScaledValue_;
        float state = dsp::flushTiny(mixState_);
        // A snap, after a retrigger or while the gate is open, starts the glide at the sum so the
        // mix jumps there.
        if (snap_ != 0) state = sum;
        float* out = outputs_[0].buffer();
        const float c = mixCoef_;
        const int32_t n = blockLength_;
        // Once a step leaves the state where it is (it has reached the sum, the usual case
        // after a snap), every later step of the block would too.
        int32_t i = 0;
        for (; i < n; ++i)
        {
            const float next = state + (sum - state) * c;
            // Exact equality: once the state is within rounding of the sum, the float step no
            // longer changes it.
            const bool resting = next == state;
            state = next;
            if (resting) break;
            out[i] = state;
        }
        // A block resting from its first sample on the value the last one rested on finds the
        // buffer holding it already.
        const bool kept = i == 0 && mixResting_ && sameBits(mixRestingValue_, state);
        if (!kept) std::fill(out + i, out + n, state);
        // Records whether this block rested from its first sample, so the next such block can skip
        // the fill.
        mixResting_ = i == 0;
        mixRestingValue_ = state;
        mixState_ = dsp::flushTiny(state);
    }

    stepLevel();
}

template <int N>
void CLfoT<N>::stepLevel()
{
    // Level: the gate's delayed fade-in, acting from the next block on.
    auto count = [this]
    {
        if (blocksCounted_ < kMaxDelayBlocksInt) ++blocksCounted_;
        // The fade starts once more than delayBlocks_ blocks have been counted since the gate
        // opened: with 100, the 101st block is the first to move.
        if (blocksCounted_ > delayBlocks_)
            level_ = dsp::flushTiny(level_ + (targetLevel_ - level_) * fadeCoef_);
    };
    if (entries_[kInGate] == 0)
    {
        // With no gate source the level jumps to its target and the count resets.
        level_ = targetLevel_;
        blocksCounted_ = 0;
    }
    else if (gateSum_ > 0.4f)
    {
        snap_ = 1;
        // A gate opening restarts the level from 0 and snaps the mix while it stays open.
        if (gateOn_ == 0) level_ = 0.0f;
        gateOn_ = 1;
        count();
    }
    else if (gateSum_ < 0.1f)
    {
        // Below 0.1 the gate closes; the level holds where it is and the count resets.
        snap_ = 0;
        gateOn_ = 0;
        blocksCounted_ = 0;
    }
    else
    {
        // Between 0.1 and 0.4 the gate keeps its state: an open gate keeps snapping and counting,
        // and a closed one stays closed.
        snap_ = gateOn_;
        if (gateOn_ == 0)
            blocksCounted_ = 0;
        else
            count();
    }
}

// The line LFOs and the engine's sub-oscillator LFO.
template class CLfoT<kLfoInputSlots>;
template class CLfoT<kEngineInputSlots>;
