#include "dsp/voice/CFiltreLigne.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "dsp/common/DspMath.h"
#include "dsp/common/EightLanes.h"
#include "dsp/common/FastMath.h"
#include "dsp/common/Transpose4.h"
#include "dsp/voice/CFiltreLigneCells.h"
#include "dsp/voice/FilterDesignTables.h"

namespace
{
using line_filter::kLog2SemitoneBase;

float perSampleCoeff(float samplesPerMs, float ms)
{
    return static_cast<float>(dsp::onePole(ms, samplesPerMs));
}

float perBlockCoeff(float samplesPerMs, int32_t blockLength, float ms)
{
    return static_cast<float>(dsp::onePole(ms, samplesPerMs, blockLength));
}

// The body of CFiltreLigne::bandFactor, inlined into the per-sample designs.
[[gnu::always_inline]] inline float bandFactorOf(float f)
{
    if (f < 700.0f) return 0.8f;
    // Products with the reciprocals rather than quotients: the per-sample designs wait on them.
    if (f < 1400.0f) return 0.75f + f * (1.0f / 14000.0f);
    if (f < 2800.0f) return 0.8f + f * (1.0f / 28000.0f);
    if (f < 5600.0f) return 0.85f + f * (1.0f / 56000.0f);
    if (f < 11200.0f) return static_cast<float>(0.9 + f * 8.92857142857143e-06);
    return 1.0f;
}

// ln x for a positive, finite, normal x (as every positive float is as a double), within 2e-5:
// the exponent's bits, and for the mantissa m in [1, 2) the series 2 (s + s^3 / 3 + s^5 / 5 +
// s^7 / 7) in s = (m - 1) / (m + 1) <= 1/3. Cheaper than the library's log where a bound only
// needs to hold to a margin.
inline double roughLog(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int64_t exponent = static_cast<int64_t>(bits >> 52) - 1023;
    bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52);
    double m;
    std::memcpy(&m, &bits, sizeof m);
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    constexpr double kLog2 = 0.69314718055994530942;
    return static_cast<double>(exponent) * kLog2 +
           2.0 * s * (1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0))));
}

} // namespace

CFiltreLigne::CFiltreLigne() = default;

CFiltreLigne::~CFiltreLigne()
{
    free();
}

float CFiltreLigne::bandFactor(float f)
{
    return bandFactorOf(f);
}

CFiltreLigne::ShelfRate CFiltreLigne::shelfRate(float sampleRate)
{
    ShelfRate r;
    r.sampleRate = sampleRate;
    r.highest = kMaxDesignFraction * sampleRate;
    r.piOverRate = dsp::kPi / sampleRate;
    const float samplePeriod = 1.0f / sampleRate;
    r.halfPeriod = 0.5f * samplePeriod;
    return r;
}

CFiltreLigne::Coefficients CFiltreLigne::designHighShelf(float sampleRate, float frequency,
                                                         float q1, float q2, float gainDb)
{
    return designHighShelf(shelfRate(sampleRate), frequency, q1, q2, gainDb);
}

CFiltreLigne::Coefficients CFiltreLigne::designHighShelf(const ShelfRate& rate, float frequency,
                                                         float q1, float q2, float gainDb)
{
    SectionRate r{};
    r.mode = kModeLowPass;
    r.shelf = rate;
    const Section s{frequency, q1, q2, gainDb};
    Coefficients c;
    designSections(r, &s, 1, &c);
    return c;
}

int32_t CFiltreLigne::init(float sampleRate, int32_t blockLength, const SharedTable* /*sine*/,
                           const SharedTable* /*ratio192*/)
{
    free();
    blockLength_ = std::clamp(blockLength, 1, kMaxBlockLength);
    output_.allocate(blockLength_, kValueFloat, kRatePerSample, kPolarityBipolar);
    // One slot before the block holds the inputs of the last design, shifted to the block's
    // cutoff, where the block's designs may start from it.
    float* cutoffs = new (std::nothrow) float[blockLength_ + 2]();
    float* resonances = new (std::nothrow) float[blockLength_ + 2]();
    cutoffBuffer_ = cutoffs ? cutoffs + 1 : nullptr;
    resonanceBuffer_ = resonances ? resonances + 1 : nullptr;
    audio_.clear();
    cutoffMod_.clear();
    resonanceMod_.clear();
    frequencyFactor_ = 1.0f;
    lineOn_ = 1;
    voiceOn_ = 0;
    active_ = 0;
    hasRun_ = 0;
    uses_ = 0;
    q_ = qTarget_ = 0.707f;
    cutoff_ = cutoffTarget_ = 1000.0f;
    gain_ = gainTarget_ = 1.0f;
    dcState_ = 0.0f;
    effectiveQ_ = 0.7f;
    effectiveCutoff_ = 1000.0f;
    shelfGainFallback_ = 0.0f;
    designQ_ = designQ2_ = 0.7f;
    designFrequency_ = 1000.0f;
    designGain_ = 1.0f;
    designType_ = 7;
    denormalCount_ = 0;
    cutoffPresent_ = resonancePresent_ = 0;
    cutoffBlockSum_ = resonanceBlockSum_ = 0.0f;
    perSampleDesign_ = 0;
    mode_ = kModeLowPass;
    driftState_ = 0.1;
    driftMapFactor_ = 1.0;
    driftSmoothing_ = 2e-6f;
    driftDepth_ = 1.0f;
    drift_ = 0.0f;
    modulationTime_ = 0.5f;
    clearMemory();
    setSampleRate(sampleRate);
    design(0);
    running_ = target_;
    return 0;
}

void CFiltreLigne::setSampleRate(float sampleRate)
{
    // A rate that is not a positive number would make every coefficient meaningless: keep the
    // previous one.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    sampleRate_ = sampleRate;
    samplePeriod_ = 1.0f / sampleRate;
    rateRatio_ = sampleRate / 44100.0f;
    samplesPerMs_ = sampleRate * 0.001f;
    halfPeriod_ = 0.5 / sampleRate;
    halfPeriodSquared_ = halfPeriod_ * halfPeriod_;
    shelfRate_ = shelfRate(sampleRate);
    logWideSpanLimit_ = std::log(static_cast<double>(wideSpanLimit(sampleRate)));
    {
        constexpr int32_t nF = FilterDesignTables::kLowPassPoints;
        const float* fa = FilterDesignTables::kLowPassAxis;
        for (int32_t i = 0; i < nF; ++i)
        {
            scaledLowPassAxis_[i] = fa[i] * rateRatio_;
            scaledLowPassInverseSpan_[i] =
                i < nF - 1 ? 1.0f / ((fa[i + 1] - fa[i]) * rateRatio_) : 1.0f;
        }
        for (int32_t i = nF; i < 4 * kAxisQuads; ++i) scaledLowPassAxis_[i] = INFINITY;
    }
    designed_ = false;
    const int32_t n = blockLength_ > 0 ? blockLength_ : 1;
    modulationCoeff_ = perSampleCoeff(samplesPerMs_, modulationTime_);
    gainCoeff_ = perSampleCoeff(samplesPerMs_, 10.0f);
    amountCoeff_ = perBlockCoeff(samplesPerMs_, n, 10.0f);
    parameterCoeff_ = perBlockCoeff(samplesPerMs_, n, 30.0f);
    dcPole_ = static_cast<float>(std::pow(10.0, -32.0 / sampleRate));
    dcPoleComplement_ = 1.0f - dcPole_;
}

void CFiltreLigne::free()
{
    output_.free();
    delete[](cutoffBuffer_ ? cutoffBuffer_ - 1 : nullptr);
    delete[](resonanceBuffer_ ? resonanceBuffer_ - 1 : nullptr);
    cutoffBuffer_ = nullptr;
    resonanceBuffer_ = nullptr;
    blockLength_ = 0;
}

int32_t CFiltreLigne::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                              int32_t rangeFlag, int32_t combineFlag)
{
    switch (kind)
    {
    case kInputAudio:
        return audio_.connect(source, key, rangeFlag, combineFlag);
    case kInputCutoff:
        return cutoffMod_.connect(source, key, rangeFlag, combineFlag);
    case kInputResonance:
        return resonanceMod_.connect(source, key, rangeFlag, combineFlag);
    default:
        return 0;
    }
}

void CFiltreLigne::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    // Only the counted entries: the filter never reads an uncounted slot, and a connection
    // that fills one writes every field. The engine sets amounts on every voice every block.
    ModInputList16* list = kind == kInputAudio       ? &audio_
                           : kind == kInputCutoff    ? &cutoffMod_
                           : kind == kInputResonance ? &resonanceMod_
                                                     : nullptr;
    if (!list) return;
    for (ModInputEntry& e : *list)
        if (e.key == key) e.amount = amount;
}

void CFiltreLigne::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == kInputAudio) audio_.disconnect(key);
    if (kind == kInputCutoff) cutoffMod_.disconnect(key);
    if (kind == kInputResonance) resonanceMod_.disconnect(key);
}

ModOutput* CFiltreLigne::getSource()
{
    ++uses_;
    active_ = 1;
    hasRun_ = 1;
    return &output_.output();
}

void CFiltreLigne::release()
{
    if (--uses_ <= 0)
    {
        uses_ = 0;
        active_ = 0;
    }
}

void CFiltreLigne::setParameters(float cutoff, float q, float /*gain*/, int32_t mode)
{
    // Values that are not numbers keep the previous target; unknown modes keep the mode.
    if (std::isfinite(cutoff)) cutoffTarget_ = cutoff;
    if (std::isfinite(q)) qTarget_ = q;
    if (mode >= kModeLowPass && mode <= kModeBandPass) mode_ = mode;
    gainTarget_ = 1.0f;
}

void CFiltreLigne::switchOn()
{
    audio_.snapAmounts();
    q_ = qTarget_;
    cutoff_ = cutoffTarget_;
    gain_ = gainTarget_;
    computeModulation();
    design(0);
    running_ = target_;
    clearMemory();
}

void CFiltreLigne::setVoiceActive(int32_t on)
{
    if (voiceOn_ == 0 && on == 1)
    {
        voiceOn_ = on;
        switchOn();
        return;
    }
    if (voiceOn_ == 1 && on == 0) output_.clear();
    voiceOn_ = on;
}

void CFiltreLigne::setLineActive(int32_t on)
{
    if (lineOn_ == 0 && on == 1)
    {
        lineOn_ = on;
        switchOn();
        return;
    }
    if (lineOn_ == 1 && on == 0) output_.clear();
    lineOn_ = on;
}

void CFiltreLigne::reset()
{
    if (!std::isfinite(cutoffBlockSum_)) cutoffBlockSum_ = 0.0f;
    if (!std::isfinite(resonanceBlockSum_)) resonanceBlockSum_ = 0.0f;
    audio_.snapAmounts();
    design(0);
    running_ = target_;
    clearMemory();
    output_.clear();
    q_ = qTarget_;
    cutoff_ = cutoffTarget_;
    gain_ = gainTarget_;
}

inline float CFiltreLigne::cutoffFactor(float u) const
{
    // kSemitoneBase^u over +-192 semitones, computed rather than read from the shared ratio
    // curve (whose 128 KB fall out of the first-level cache between the voices' designs).
    const double x = std::clamp(static_cast<double>(u), -192.0, 192.0) * kLog2SemitoneBase;
    return static_cast<float>(fastmath::fastExp2(x));
}

inline void CFiltreLigne::design(int32_t i)
{
    designInputs(cutoffBuffer_ ? cutoffBuffer_[i] : 0.0f,
                 resonanceBuffer_ ? resonanceBuffer_[i] : 0.0f);
}

namespace
{
// Whether every sample of a stretch (count cutoff inputs u and resonances from the stretch's
// first sample on) has the resonance r and, Level, a cutoff input within [a, b] (each sample's
// design the same: fraction 0) or, else, a fraction (u - a) / b of the way within [0, 1]; the
// fractions go to t[k stride]. Written so that a value that is not a number fails every test,
// and without an early exit, four samples at a time: a stretch that fails is rare. The fractions
// go straight to where the sink reads them (a stretch that fails leaves them to the designs
// found instead); without Write they are not kept, and a whole block's inputs (the usual case
// there) go eight samples at a time first: one register of AVX2, two of the baseline. A Stride
// other than 0 is the stride, known to the compiler.
template <bool Level, bool Write = true, int32_t Stride = 0>
[[gnu::always_inline]] inline bool stretchHolds(const float* u, const float* resonance,
                                                int32_t count, float r, float a, float b, double* t,
                                                int32_t runtimeStride)
{
    using Float8 = float __attribute__((vector_size(32)));
    using Int8 = int32_t __attribute__((vector_size(32)));
    const int32_t stride = Stride != 0 ? Stride : runtimeStride;
    const auto test = [a, b](const auto& uk, auto& fraction)
    {
        if constexpr (Level)
        {
            fraction = std::remove_reference_t<decltype(fraction)>{};
            return (uk >= a) & (uk <= b);
        }
        else
        {
            fraction = (uk - a) / b;
            return (fraction >= 0.0f) & (fraction <= 1.0f);
        }
    };
    Int8 good8 = Int8{} - 1;
    int32_t k = 0;
    for (; !Write && k + 8 <= count; k += 8)
    {
        Float8 uk, rk, fraction;
        std::memcpy(&uk, u + k, sizeof uk);
        std::memcpy(&rk, resonance + k, sizeof rk);
        good8 &= test(uk, fraction) & (rk == r);
    }
    Int4 good = __builtin_shufflevector(good8, good8, 0, 1, 2, 3) &
                __builtin_shufflevector(good8, good8, 4, 5, 6, 7);
    const auto four = [&](int32_t k) __attribute__((always_inline))
    {
        Float4 uk, rk, fraction;
        std::memcpy(&uk, u + k, sizeof uk);
        std::memcpy(&rk, resonance + k, sizeof rk);
        good &= test(uk, fraction) & (rk == r);
        const Double4 wide = __builtin_convertvector(fraction, Double4);
        if constexpr (Write)
            for (int32_t l = 0; l < 4; ++l) t[(k + l) * stride] = wide[l];
    };
    for (; k + 4 <= count; k += 4) four(k);
    // The last few samples of a longer stretch that keeps its fractions as its last four (those
    // tested twice write the same fractions again).
    if (Write && k < count && count >= 4)
    {
        four(count - 4);
        k = count;
    }
    bool ok = (good[0] & good[1] & good[2] & good[3]) != 0;
    for (; k < count; ++k)
    {
        Float4 fraction;
        const Int4 passes = test(Float4{} + u[k], fraction);
        ok = ok && resonance[k] == r && passes[0] != 0;
        if constexpr (Write) t[k * stride] = fraction[0];
    }
    return ok;
}
} // namespace

// The fractions' conversions and stores take fewer instructions in the wider registers of AVX2.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
bool CFiltreLigne::interpolable(DesignScratch& d, int32_t i, int32_t count) const
{
    const float ua = cutoffBuffer_[i - 1];
    const float ub = cutoffBuffer_[i + count];
    const float r = resonanceBuffer_[i - 1];
    if (!(resonanceBuffer_[i + count] == r)) return false;
    const float span = ub - ua; // within interpolationSpan: the caller has checked the ends
    const float* u = cutoffBuffer_ + i;
    const float* resonance = resonanceBuffer_ + i;
    double* t = d.fractionOut + (i - d.fractionFirst) * d.fractionStride;
    // The lanes run side by side (four or eight) set the stride: their stores then take fixed
    // offsets.
    const auto holds = [&]<int32_t Stride>() __attribute__((always_inline))
    {
        if (span == 0.0f)
            return stretchHolds<true, true, Stride>(u, resonance, count, r, ua, ua, t,
                                                    d.fractionStride);
        return stretchHolds<false, true, Stride>(u, resonance, count, r, ua, span, t,
                                                 d.fractionStride);
    };
    if (d.fractionStride == 8) return holds.template operator()<8>();
    if (d.fractionStride == 4) return holds.template operator()<4>();
    return holds.template operator()<0>();
}

bool CFiltreLigne::heldAtLimit(DesignScratch& d, int32_t i, int32_t count) const
{
    const float ua = cutoffBuffer_[i - 1];
    const float ub = cutoffBuffer_[i + count];
    const float r = resonanceBuffer_[i - 1];
    if (!(resonanceBuffer_[i + count] == r)) return false;
    // At or above the upper limit, or at or below the lower one: both ends' designs are the
    // same.
    const bool above = std::min(ua, ub) >= limitedAbove_;
    if (!above && !(std::max(ua, ub) <= limitedBelow_)) return false;
    return stretchHolds<true>(cutoffBuffer_ + i, resonanceBuffer_ + i, count, r,
                              above ? limitedAbove_ : -INFINITY, above ? INFINITY : limitedBelow_,
                              d.fractionOut + (i - d.fractionFirst) * d.fractionStride,
                              d.fractionStride);
}

void CFiltreLigne::findWindows(DesignScratch& d) const
{
    // An interpolated stretch holds at least three samples, all between its ends (to the rounding
    // of the fractions' test, a few units in the last place of the inputs), so every window of
    // three samples inside it has its ends within the stretch's span of each other. The span
    // taken is the window's own, as for an upper end a margin lower: at least the stretch's.
    // A cutoff moving at the audio rate has no such window, and one that rings between a few
    // values has them only where it turns. Every sample of a stretch has its ends' resonance, so
    // a window whose resonances differ (or are not numbers) lies in none: a resonance moving at
    // the audio rate leaves no window at all. (Without a resonance source the resonances are
    // not compared: extra windows only cost tries, the stretches found stay the same.)
    constexpr float kMargin = 1e-3f;
    const bool resonanceMoves = resonancePresent_ != 0;
    const float* u = cutoffBuffer_;
    const float* r = resonanceBuffer_;
    const float above = limitedAbove_, below = limitedBelow_ + kMargin,
                wide = wideSpanBelow_ + kMargin;
    const int32_t low = d.chunkLow, last = d.chunkHigh - 2; // the windows' first samples
    d.windowsFound = true;
    // A resonance that moves at every sample (an LFO, noise) leaves no window: that is found
    // first, from the resonances alone.
    if (resonanceMoves)
    {
        Int4 same{};
        int32_t j = low;
        for (; j + 3 <= last; j += 4)
        {
            Float4 r0, r1, r2;
            std::memcpy(&r0, r + j, sizeof r0);
            std::memcpy(&r1, r + j + 1, sizeof r1);
            std::memcpy(&r2, r + j + 2, sizeof r2);
            same |= (r0 == r1) & (r1 == r2);
        }
        bool any = (same[0] | same[1] | same[2] | same[3]) != 0;
        for (; j <= last; ++j) any = any || (r[j] == r[j + 1] && r[j + 1] == r[j + 2]);
        if (!any)
        {
            d.windows = 0;
            return;
        }
    }
    uint64_t windows = 0;
    int32_t k = low;
    for (; k + 3 <= last; k += 4)
    {
        Float4 u0, u2;
        std::memcpy(&u0, u + k, sizeof u0);
        std::memcpy(&u2, u + k + 2, sizeof u2);
        const Float4 lower = u0 < u2 ? u0 : u2, higher = u0 < u2 ? u2 : u0;
        const Float4 span = (lower >= above) | (higher <= below)
                                ? Float4{} + INFINITY
                                : (higher < wide ? Float4{} + kWideInterpolationSpan
                                                 : Float4{} + kInterpolationSpan);
        Int4 fits = (higher - lower) <= span + kMargin;
        if (resonanceMoves)
        {
            Float4 r0, r1, r2;
            std::memcpy(&r0, r + k, sizeof r0);
            std::memcpy(&r1, r + k + 1, sizeof r1);
            std::memcpy(&r2, r + k + 2, sizeof r2);
            fits &= (r0 == r1) & (r1 == r2);
        }
        const uint32_t bits = static_cast<uint32_t>(__builtin_ia32_movmskps((Float4)fits));
        windows |= static_cast<uint64_t>(bits) << (k - low);
    }
    for (; k <= last; ++k)
    {
        const float lower = std::min(u[k], u[k + 2]), higher = std::max(u[k], u[k + 2]);
        const float span = lower >= above || higher <= below ? INFINITY
                           : higher < wide                   ? kWideInterpolationSpan
                                                             : kInterpolationSpan;
        if (std::fabs(u[k + 2] - u[k]) <= span + kMargin &&
            (!resonanceMoves || (r[k] == r[k + 1] && r[k + 1] == r[k + 2])))
            windows |= uint64_t{1} << (k - low);
    }
    d.windows = windows;
}

inline bool CFiltreLigne::interpolationPossible(DesignScratch& d, int32_t low, int32_t high) const
{
    // The windows from low to high - 2.
    const int32_t count = high - low - 1;
    if (count <= 0) return false;
    if (!d.windowsFound) findWindows(d);
    const int32_t first = low - d.chunkLow;
    const uint64_t mask = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    return ((d.windows >> first) & mask) != 0;
}

inline void CFiltreLigne::addExact(DesignScratch& d, int32_t base, int32_t k, const Section& s)
{
    d.exactOffsets[d.exactCount] = k - base;
    d.exactSections[d.exactCount++] = s;
}

inline void CFiltreLigne::markExact(DesignScratch& d, int32_t base, int32_t k)
{
    d.marked[d.markedCount++] = d.exactCount;
    d.exactOffsets[d.exactCount++] = k - base;
}

void CFiltreLigne::findMarkedSections(DesignScratch& d, int32_t base)
{
    if (d.markedCount == 0) return;
    // The last sample's section is found last (again, where it has one), so that the read-outs
    // are its own.
    const int32_t last = d.exactCount - 1;
    if (d.marked[d.markedCount - 1] != last) d.marked[d.markedCount++] = last;
    // A sample or two (a cutoff that moves slowly) are found one at a time, more side by side.
    if (d.markedCount > 2)
        sectionsOf(cutoffBuffer_ + base, resonanceBuffer_ + base, d.exactOffsets, d.marked,
                   d.markedCount, d.exactSections);
    else
        for (int32_t m = 0; m < d.markedCount; ++m)
        {
            const int32_t e = d.marked[m], k = base + d.exactOffsets[e];
            d.exactSections[e] = section(cutoffBuffer_[k], resonanceBuffer_[k]);
        }
    d.markedCount = 0;
}

inline bool CFiltreLigne::repeatsLastDesign(const Section& s) const
{
    // Compared bit for bit, as two 64-bit words (a call to memcmp costs more than the test).
    static_assert(sizeof(Section) == 2 * sizeof(uint64_t), "a section is two words");
    uint64_t a[2], b[2];
    std::memcpy(a, &s, sizeof a);
    std::memcpy(b, &designedSection_, sizeof b);
    return designed_ && designedMode_ == mode_ && ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

void CFiltreLigne::designChunk(DesignScratch& d, int32_t base)
{
    // The chunk's last sample is designed last: its inputs are the ones remembered, as after a
    // design of its own.
    if (d.exactCount == 0) return;
    findMarkedSections(d, base);
    const int32_t lastOffset = d.exactOffsets[d.exactCount - 1];
    // A single section equal to the last design's (a cutoff held at one of its limits while the
    // cutoff glides) gives that design again.
    if (d.exactCount == 1 && repeatsLastDesign(d.exactSections[0]))
        d.targets[lastOffset] = target_;
    else
    {
        designSections(sectionRate(), d.exactSections, d.exactCount, d.targets, d.exactOffsets);
        target_ = d.targets[lastOffset];
        designedSection_ = d.exactSections[d.exactCount - 1];
    }
    const int32_t last = base + lastOffset;
    remember(cutoffBuffer_[last], resonanceBuffer_[last]);
    d.exactCount = d.markedCount = 0;
}

void CFiltreLigne::designSpan(DesignScratch& d, int32_t base, int32_t low, int32_t high,
                              int32_t cellI, int32_t cellJ)
{
    // Interpolated from the designs at both ends when the cutoff stays close between them (and
    // both lie in one low-pass grid cell, within the narrow span where that cell bends); else
    // halved. Only the samples designed exactly are found here; their sections and designs follow
    // for the whole chunk at once, high's last, so that the read-outs at the end of the block are
    // its last sample's.
    // The halves are taken in the order of their samples, the right ones waiting on a stack: a
    // loop rather than a call for each, since a cutoff that wanders at the audio rate halves a
    // chunk down to pairs of samples. The cell of a span's first sample (cellI, cellJ at first)
    // is found where a stretch needs it: a cutoff at the audio rate rarely asks.
    const bool cells = mode_ != kModeHighPass && mode_ != kModeBandPass;
    int32_t cellOf = low; // the sample whose cell cellI, cellJ hold
    int32_t waiting[32];  // the right halves' ends (halving 2^31 samples goes 31 deep)
    int32_t depth = 0;
    for (;;)
    {
        const int32_t count = high - low - 1;
        bool done = true;
        if (count <= 0)
            markExact(d, base, high);
        else
        {
            // Ends further apart than the interpolation allows: a cutoff moving at the audio
            // rate fails this at every level, without the call. Once the chunk's windows are
            // known, a span without one holds no stretch: its samples are all designed alone,
            // without trying the span as a stretch.
            bool stretch = false;
            const float distance = std::fabs(cutoffBuffer_[high] - cutoffBuffer_[low]);
            const float span = interpolationSpan(cutoffBuffer_[low], cutoffBuffer_[high]);
            const bool windowless =
                distance <= span && d.windowsFound && !interpolationPossible(d, low, high);
            // Ends held at one of the cutoff's limits (the only case without a bound on their
            // distance) need every sample between held there: their designs are all the same.
            if (!windowless && distance <= span &&
                (span == INFINITY ? heldAtLimit(d, low + 1, count)
                                  : interpolable(d, low + 1, count)))
            {
                // Only the low-pass sections come from the grid's cells.
                if (cells && cellOf != low) gridCell(low, cellI, cellJ);
                cellOf = low;
                const Section s = section(cutoffBuffer_[high], resonanceBuffer_[high]);
                // A wide stretch in a cell that bends is halved to the narrow span.
                const bool bends =
                    cells && distance > kInterpolationSpan &&
                    cellBends_[cellI * FilterDesignTables::kLowPass2QPoints + cellJ] >=
                        wideSpanLimit(sampleRate_);
                if (gridFrequencyIndex_ == cellI && gridQIndex_ == cellJ && !bends)
                {
                    // The filter loop interpolates the samples between as it runs them.
                    addExact(d, base, high, s);
                    d.stretches[d.stretchCount++] = {low, high};
                    stretch = true;
                    cellOf = high;
                }
            }
            if (!stretch && (count == 1 || windowless || !interpolationPossible(d, low, high)))
                // Single samples all (as the halves would find: a cutoff at the audio rate).
                for (int32_t k = low + 1; k <= high; ++k) markExact(d, base, k);
            else if (!stretch)
            {
                waiting[depth++] = high;
                high = low + (high - low) / 2;
                done = false;
            }
        }
        if (done)
        {
            if (depth == 0) return;
            low = high;
            high = waiting[--depth];
        }
    }
}

bool CFiltreLigne::lastDesignInput(float& u) const
{
    // The last design's cutoff input shifted by the glide of the cutoff since (the sections scale
    // the cutoff by kSemitoneBase^input). A glide that moved the cutoff by a percent or more leaves
    // more than an interpolation's span to cover; within it, ln(1 + d) = d (1 - d (1/2 - d / 3))
    // to 3e-9.
    if (!designed_ || designedMode_ != mode_ || designedQ_ != q_) return false;
    const double d = static_cast<double>(designedCutoff_) / cutoff_ - 1.0;
    if (!(std::fabs(d) < 0.01)) return false;
    const double shift = d * (1.0 - d * (0.5 - d * (1.0 / 3.0))) * (1.0 / kLogSemitoneBase);
    u = static_cast<float>(designedCutoffInput_ + shift);
    return true;
}

bool CFiltreLigne::continuesLastDesign()
{
    // The last design's inputs as this block's would give them.
    float u = 0.0f;
    if (!lastDesignInput(u)) return false;
    cutoffBuffer_[-1] = u;
    resonanceBuffer_[-1] = designedResonanceInput_;
    return true;
}

// The scans of the block's inputs take half the instructions in the wider registers of AVX2.
TS_TARGET_CLONES("arch=x86-64-v3", "default") bool CFiltreLigne::heldLikeLastDesign()
{
    // The cutoff is at its limit, 20 kHz, for every input at or above limitedAbove_: the
    // section then depends only on the resonance, the Q and the mode.
    if (!designed_ || designedMode_ != mode_ || designedQ_ != q_ || !(effectiveCutoff_ >= 20000.0f))
        return false;
    const int32_t n = blockLength_;
    const float r = designedResonanceInput_;
    if (!stretchHolds<true, false>(cutoffBuffer_, resonanceBuffer_, n, r, limitedAbove_, INFINITY,
                                   nullptr, 0))
        return false;
    remember(cutoffBuffer_[n - 1], r);
    return true;
}

TS_TARGET_CLONES("arch=x86-64-v3", "default") bool CFiltreLigne::atLastDesign() const
{
    // The block's ends first: a cutoff that moves (an envelope, a sweep) fails there at once.
    float u = 0.0f;
    if (!lastDesignInput(u)) return false;
    const float first = cutoffBuffer_[0], last = cutoffBuffer_[blockLength_ - 1];
    return first == u && last == u &&
           stretchHolds<true, false>(cutoffBuffer_, resonanceBuffer_, blockLength_,
                                     designedResonanceInput_, u, u, nullptr, 0);
}

void CFiltreLigne::updateSpans()
{
    // The cutoff is cutoff_ kSemitoneBase^u (u held within +-192): it passes a frequency F where
    // u = (ln F - ln cutoff_) / ln(kSemitoneBase). Each bound keeps a margin of a hundredth of a
    // semitone for the rounding of the factor and of the logarithm. A cutoff at or below 0
    // (or not a number) takes the narrow span throughout, limited only beyond +192.
    limitedAbove_ = 192.0f;
    limitedBelow_ = -INFINITY;
    wideSpanBelow_ = -INFINITY;
    if (!(cutoff_ > 0.0f) || !std::isfinite(cutoff_)) return;
    constexpr double kInverseLogBase = 1.0 / kLogSemitoneBase;
    constexpr double kLogHighest = 9.9034875525361280; // ln 20000
    constexpr double kLogLowest = 1.6094379124341003;  // ln 5
    constexpr float kMargin = 0.01f;
    const double logCutoff = roughLog(static_cast<double>(cutoff_));
    wideSpanBelow_ =
        static_cast<float>((logWideSpanLimit_ - logCutoff) * kInverseLogBase) - kMargin;
    limitedAbove_ =
        std::min(static_cast<float>((kLogHighest - logCutoff) * kInverseLogBase) + kMargin, 192.0f);
    limitedBelow_ = static_cast<float>((kLogLowest - logCutoff) * kInverseLogBase) - kMargin;
}

void CFiltreLigne::remember(float u, float resonance)
{
    designed_ = true;
    designedCutoffInput_ = u;
    designedResonanceInput_ = resonance;
    designedCutoff_ = cutoff_;
    designedQ_ = q_;
    designedMode_ = mode_;
}

void CFiltreLigne::designInputs(float u, float resonance)
{
    // The same inputs design the same coefficients: keep them (a NaN never compares equal, so it
    // always designs).
    if (designed_ && u == designedCutoffInput_ && resonance == designedResonanceInput_ &&
        cutoff_ == designedCutoff_ && q_ == designedQ_ && mode_ == designedMode_)
        return;
    remember(u, resonance);
    const Section s = section(u, resonance);
    designSections(sectionRate(), &s, 1, &target_);
    designedSection_ = s;
}

[[gnu::always_inline]] inline void CFiltreLigne::limitedInputs(float u, float resonance, float& f,
                                                               float& q) const
{
    // Cutoff: modulation in semitones, then the limits (a value that is not a number takes the
    // lowest cutoff).
    if (u < -192.0f || !(u == u))
        f = 5.0f;
    else
        f = cutoff_ * cutoffFactor(u);
    if (!(f >= 5.0f)) f = 5.0f;
    if (f > 20000.0f) f = 20000.0f;
    q = resonance * 40.0f + q_;
    if (!(q >= 0.5f)) q = 0.5f;
    if (q > 40.0f) q = 40.0f;
    q *= bandFactorOf(f);
}

[[gnu::always_inline]] inline CFiltreLigne::Section CFiltreLigne::section(float u, float resonance)
{
    float f, q;
    limitedInputs(u, resonance, f, q);
    effectiveCutoff_ = f;
    effectiveQ_ = q;

    if (mode_ != kModeHighPass && mode_ != kModeBandPass) return lowPassSection(f, q);
    designQ_ = designQ2_ = q;
    designFrequency_ = f;
    designGain_ = shelfGainFallback_;
    designType_ = mode_ == kModeHighPass ? 3 : 15;
    return {f, q, q, 0.0f};
}

namespace
{
// The points of an axis (rising, padded with +inf to a multiple of four) at or below x, counted
// four at a time: none for a value that is not a number.
[[gnu::always_inline]] inline int32_t pointsAtOrBelow(const float* axis, int32_t quads, float x)
{
    Int4 count{};
    for (int32_t i = 0; i < quads; ++i)
    {
        Float4 a;
        std::memcpy(&a, axis + 4 * i, sizeof a);
        count += a <= x;
    }
    return -(count[0] + count[1] + count[2] + count[3]);
}
} // namespace

[[gnu::always_inline]] inline void CFiltreLigne::cellAt(float f, float q, int32_t& i,
                                                        int32_t& j) const
{
    // The last point at or below f (0 when none is), and the same on the Q axis: the cell given
    // where it still holds (the axes rise, padded with +inf), else counted without a branch,
    // since a cutoff at the audio rate jumps between cells.
    const float* scaled = scaledLowPassAxis_;
    if (!(scaled[i] <= f && f < scaled[i + 1]))
        i = std::max(pointsAtOrBelow(scaled, kAxisQuads, f) - 1, 0);
    if (!(qAxis_.points[j] <= q && q < qAxis_.points[j + 1]))
        j = std::max(pointsAtOrBelow(qAxis_.points, kQAxisQuads, q) - 1, 0);
}

void CFiltreLigne::gridCell(int32_t k, int32_t& i, int32_t& j) const
{
    float f, q;
    limitedInputs(cutoffBuffer_[k], resonanceBuffer_[k], f, q);
    cellAt(f, q, i, j);
}

[[gnu::always_inline]] inline CFiltreLigne::Section CFiltreLigne::lowPassSection(float f, float q)
{
    using T = FilterDesignTables;
    constexpr int32_t nF = T::kLowPassPoints;
    constexpr int32_t nQ = T::kLowPass2QPoints;
    const float* qa = T::kLowPass2QAxis;
    const float* scaled = scaledLowPassAxis_;

    int32_t i = gridFrequencyIndex_, j = gridQIndex_;
    cellAt(f, q, i, j);
    const float ff = i < nF - 1 ? (f - scaled[i]) * scaledLowPassInverseSpan_[i] : 0.0f;
    const float fq = j < nQ - 1 ? (q - qa[j]) * qAxis_.inverseSpans[j] : 0.0f;
    gridFrequencyIndex_ = i;
    gridQIndex_ = j;
    gridFrequencyFraction_ = ff;
    gridQFraction_ = fq;

    const LowPassCell& cell = cells_[i * nQ + j];
    designType_ = lowPassCellType(i * nQ + j);
    const Section s = cellSection(cell, f, q, shelfGainFallback_, ff, fq, 1.0f - ff, 1.0f - fq);
    designFrequency_ = s.frequency;
    designQ_ = s.q1;
    designQ2_ = s.q2;
    designGain_ = s.gain;
    return s;
}

// The per-block set-up, with its per-sample sums, for the processor the library runs on: the
// baseline or AVX2. No product is fused into a sum in this file (-ffp-contract=off), so both
// give the same values, the drift's chaotic map included.
[[gnu::always_inline]] inline bool CFiltreLigne::modulationSum(ModInputList16& list, float* buffer,
                                                               float& blockSum, int32_t& present,
                                                               bool deferGlide)
{
    const int32_t n = blockLength_;
    if (list.empty())
    {
        // Zeros since the list emptied (present 0, as at init, whose buffers start at zero).
        if (present) std::fill(buffer, buffer + n + 1, 0.0f);
        blockSum = 0.0f;
        present = 0;
        return false;
    }
    // The per-block sources' sum first, in the list's order; the last per-sample source is
    // the one whose pass also adds the glide of that sum. An entry of amount 0 adds nothing
    // (the sum, which starts at +0, is never -0), so its source is not read.
    // The per-sample entries are noted on the way, so that their pass reads no other entry.
    float sum = 0.0f;
    const ModInputEntry* perSample[ModInputList16::kSlots];
    int32_t perSampleCount = 0;
    for (const ModInputEntry& e : list)
    {
        if (e.source->rate == kRatePerSample)
            perSample[perSampleCount++] = &e;
        else if (e.amount != 0.0f)
            sum += e.amount * e.source->data[0];
    }
    const ModInputEntry* last = perSampleCount ? perSample[perSampleCount - 1] : nullptr;
    buffer[n] = 0.0f;
    // A sum or glide that left the numbers (amounts beyond the float range) would stick: the
    // glide then starts again from the sum, as after a new connection.
    if (!std::isfinite(sum)) sum = 0.0f;
    float a = std::isfinite(blockSum) ? blockSum : sum;
    const float c = modulationCoeff_;
    // The glide has settled (on the sum, or within a step too small to move it) where every
    // sample would add the same value.
    const bool settled = a + (sum - a) * c == a;
    // The usual list: one per-sample source (an envelope) on a settled glide, in one pass.
    if (perSampleCount == 1 && settled)
    {
        const float* d = last->source->data;
        const float w = last->amount;
        if (a != 0.0f)
            for (int32_t k = 0; k < n; ++k) buffer[k] = w * d[k] + a;
        else
            for (int32_t k = 0; k < n; ++k) buffer[k] = w * d[k];
        blockSum = std::isfinite(a) ? dsp::flushTiny(a, 1e-37f) : sum;
        present = 1;
        return true;
    }
    // The first per-sample source writes the buffer, the others add to it: the same sums as
    // from a buffer of zeros. Where the glide has settled, the last one's pass adds its value
    // (nothing, where it is 0) in the same order of operations as a pass of its own. Sources
    // are taken two to a pass where there are more (each sum rounded as in passes of their own).
    const bool addGlide = settled && a != 0.0f;
    for (int32_t i = 0; i < perSampleCount;)
    {
        const bool first = i == 0;
        const ModInputEntry& e = *perSample[i];
        const float* d = e.source->data;
        const float w = e.amount;
        if (i + 1 < perSampleCount)
        {
            const ModInputEntry& e2 = *perSample[i + 1];
            const float* d2 = e2.source->data;
            const float w2 = e2.amount;
            const bool glide = &e2 == last && addGlide;
            if (first && glide)
                for (int32_t k = 0; k < n; ++k) buffer[k] = (w * d[k] + w2 * d2[k]) + a;
            else if (first)
                for (int32_t k = 0; k < n; ++k) buffer[k] = w * d[k] + w2 * d2[k];
            else if (glide)
                for (int32_t k = 0; k < n; ++k)
                    buffer[k] = ((buffer[k] + w * d[k]) + w2 * d2[k]) + a;
            else
                for (int32_t k = 0; k < n; ++k) buffer[k] = (buffer[k] + w * d[k]) + w2 * d2[k];
            i += 2;
            continue;
        }
        if (&e == last && addGlide)
        {
            if (first)
                for (int32_t k = 0; k < n; ++k) buffer[k] = w * d[k] + a;
            else
                for (int32_t k = 0; k < n; ++k) buffer[k] = (buffer[k] + w * d[k]) + a;
        }
        else if (first)
            for (int32_t k = 0; k < n; ++k) buffer[k] = w * d[k];
        else
            for (int32_t k = 0; k < n; ++k) buffer[k] += w * d[k];
        ++i;
    }
    if (!settled && last && deferGlide)
    {
        glidePending_ = true;
        glideStart_ = a;
        glideSum_ = sum;
        present = 1;
        return true;
    }
    if (!settled)
        for (int32_t k = 0; k < n; ++k)
        {
            a += (sum - a) * c;
            buffer[k] = (last ? buffer[k] : 0.0f) + a;
        }
    else if (!last)
        std::fill(buffer, buffer + n, 0.0f + a);
    blockSum = std::isfinite(a) ? dsp::flushTiny(a, 1e-37f) : sum;
    present = 1;
    return last != nullptr;
}

[[gnu::always_inline]] inline void CFiltreLigne::computeModulation(bool deferGlide)
{
    if (!cutoffBuffer_ || !resonanceBuffer_) return;
    perSampleDesign_ =
        modulationSum(cutoffMod_, cutoffBuffer_, cutoffBlockSum_, cutoffPresent_, deferGlide);
    modulationSum(resonanceMod_, resonanceBuffer_, resonanceBlockSum_, resonancePresent_);
}

template <class Sink>
void CFiltreLigne::designEach(Sink& sink, DesignScratch& d)
{
    const int32_t n = blockLength_;
    if (!perSampleDesign_)
    {
        sink.hold(n, target_);
        return;
    }
    // Exact designs at the block's first and last samples (and at most kDesignSpan apart); the
    // samples between are interpolated where designSpan finds them close. A chunk's exact designs
    // are made together, the first sample's with the first chunk's.
    Coefficients* span = d.targets;
    d.exactCount = d.markedCount = 0;
    updateSpans();
    if (heldLikeLastDesign() || atLastDesign())
    {
        sink.hold(n, target_);
        return;
    }
    // The first chunk starts from the last design (the previous block's last sample) where it
    // holds at this block's cutoff, Q and mode: a cutoff that moves slowly then needs no exact
    // design at the block's first sample.
    int32_t a = 0;
    if (continuesLastDesign())
    {
        a = -1;
        span[0] = target_;
    }
    else
        addExact(d, 0, 0, section(cutoffBuffer_[0], resonanceBuffer_[0]));
    for (;;)
    {
        const int32_t b = std::min(a + kDesignSpan, n - 1);
        d.chunkLow = a;
        d.chunkHigh = b;
        d.windowsFound = false;
        // Ends within a stretch's span are tried as one stretch first, without the windows.
        const float ua = cutoffBuffer_[a], ub = cutoffBuffer_[b];
        const bool stretches =
            std::fabs(ub - ua) <= interpolationSpan(ua, ub) || interpolationPossible(d, a, b);
        d.fractionOut = sink.fractionsFrom(a + 1, d.fractionStride);
        d.fractionFirst = a + 1;
        if (stretches)
        {
            d.stretchCount = 0;
            designSpan(d, a, a, b, gridFrequencyIndex_, gridQIndex_);
        }
        else
        {
            // Every sample has its own design, as designSpan would find.
            for (int32_t k = a + 1; k <= b; ++k) markExact(d, a, k);
        }
        // A block that takes one exact design, at its last sample, and interpolates every
        // sample before it from the last design may leave that design to the sink (where it is
        // not the last design again).
        if (a == -1 && b == n - 1 && stretches && d.stretchCount == 1 && d.exactCount == 1 &&
            d.markedCount == 0 && d.stretches[0].low == a && d.stretches[0].high == b &&
            !repeatsLastDesign(d.exactSections[0]) && sink.defer(d.exactSections[0]))
        {
            designedSection_ = d.exactSections[0];
            remember(cutoffBuffer_[b], resonanceBuffer_[b]);
            return;
        }
        designChunk(d, a);
        if (a == 0) sink.exact(0, span[0]);
        int32_t k = a + 1;
        for (int32_t i = 0; stretches && i < d.stretchCount; ++i)
        {
            const Stretch st = d.stretches[i];
            for (; k <= st.low; ++k) sink.exact(k, span[k - a]);
            sink.between(st.low, st.high, span[st.low - a], span[st.high - a],
                         d.fractionOut + (st.low + 1 - d.fractionFirst) * d.fractionStride);
            k = st.high;
        }
        for (; k <= b; ++k) sink.exact(k, span[k - a]);
        if (b == n - 1) break;
        span[0] = span[b - a];
        a = b;
    }
}

namespace
{
// The difference of two designs, coefficient by coefficient.
CFiltreLigne::Coefficients difference(const CFiltreLigne::Coefficients& to,
                                      const CFiltreLigne::Coefficients& from)
{
    return {to.a1 - from.a1, to.a2 - from.a2, to.b0 - from.b0, to.b1 - from.b1, to.b2 - from.b2};
}

// A sink of CFiltreLigne::designEach that hands every sample's design to put(k, coefficients).
template <class Put>
struct EachSample
{
    const Put& put;
    // The fractions of a chunk's samples (from sample first on), one after another.
    double* chunkFractions;
    double* fractionsFrom(int32_t /*first*/, int32_t& stride) const
    {
        stride = 1;
        return chunkFractions;
    }
    void hold(int32_t n, const CFiltreLigne::Coefficients& c) const
    {
        for (int32_t k = 0; k < n; ++k) put(k, c);
    }
    void exact(int32_t k, const CFiltreLigne::Coefficients& c) const { put(k, c); }
    template <class Section>
    bool defer(const Section& /*s*/) const
    {
        return false;
    }
    void between(int32_t low, int32_t high, const CFiltreLigne::Coefficients& from,
                 const CFiltreLigne::Coefficients& to, const double* fractions) const
    {
        const CFiltreLigne::Coefficients d = difference(to, from);
        for (int32_t k = low + 1; k < high; ++k)
        {
            const double f = fractions[k - low - 1];
            put(k, {from.a1 + d.a1 * f, from.a2 + d.a2 * f, from.b0 + d.b0 * f, from.b1 + d.b1 * f,
                    from.b2 + d.b2 * f});
        }
    }
};

// A sink of CFiltreLigne::designEach that keeps the designs as segments.
struct Segments
{
    CFiltreLigne::Segment* segments;
    double* fractions;
    int32_t stride;
    int32_t count = 0;
    bool sloped = false; // whether any segment is interpolated
    // Where a design left to the caller goes (none: every design is made here).
    void* deferTo = nullptr;
    bool deferred = false;
    static constexpr CFiltreLigne::Coefficients kNone{0.0, 0.0, 0.0, 0.0, 0.0};
    // The fractions are written in place, from sample first on.
    double* fractionsFrom(int32_t first, int32_t& s) const
    {
        s = stride;
        return fractions + first * stride;
    }
    // A block with one design leaves the fractions as they are: its line has no slope.
    void hold(int32_t /*n*/, const CFiltreLigne::Coefficients& c)
    {
        segments[count++] = {0, c, kNone};
    }
    template <class Section>
    bool defer(const Section& s)
    {
        if (!deferTo) return false;
        std::memcpy(deferTo, &s, sizeof s);
        deferred = true;
        return true;
    }
    void exact(int32_t k, const CFiltreLigne::Coefficients& c)
    {
        segments[count++] = {k, c, kNone};
        fractions[k * stride] = 0.0;
    }
    void between(int32_t low, int32_t /*high*/, const CFiltreLigne::Coefficients& from,
                 const CFiltreLigne::Coefficients& to, const double* /*fractions*/)
    {
        segments[count++] = {low + 1, from, difference(to, from)};
        sloped = true;
    }
};
} // namespace

template <bool Saturate, bool Gliding>
void CFiltreLigne::filterLoop(float* out)
{
    const int32_t n = blockLength_;
    const float gc = gainCoeff_;
    // The gain in a local: the output is a float buffer, so the member would be reloaded and
    // stored at every sample.
    float gain = gain_;
    const float gainTarget = gainTarget_;
    const double c = modulationCoeff_;
    Coefficients& r = running_;
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    // The DC blocker runs in the same loop: its recursion and the filter's then overlap.
    float s = dcState_;
    const float dcPole = dcPole_, dcPoleComplement = dcPoleComplement_;
    // Without a gain glide, the saturation waits for the whole block and then takes two samples
    // at a time: only the biquad is a recursion.
    constexpr bool kDeferred = Saturate && !Gliding;
    double filtered[kDeferred ? kMaxBlockLength : 1];
    // Every recursion below is written so that its state passes through one multiply and one
    // add a sample: the loop is bound by those chains, not by its arithmetic.
    const double keep = 1.0 - c;
    const auto filterSample = [&](int32_t k, const Coefficients& t)
    {
        s = out[k] * dcPoleComplement + s * dcPole;
        out[k] -= s;
        r.b0 = r.b0 * keep + t.b0 * c;
        r.b1 = r.b1 * keep + t.b1 * c;
        r.b2 = r.b2 * keep + t.b2 * c;
        r.a1 = r.a1 * keep + t.a1 * c;
        r.a2 = r.a2 * keep + t.a2 * c;
        const double x = out[k];
        const double y = (r.b0 * x + r.b1 * x1 + r.b2 * x2 - r.a2 * y2) - r.a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if constexpr (kDeferred)
        {
            filtered[k] = y;
            return;
        }
        double v = y;
        if constexpr (Saturate) v = 4.0 * fastmath::fastAtan(y * 0.25);
        if constexpr (Gliding) gain += (gainTarget - gain) * gc;
        out[k] = static_cast<float>(gain * v);
    };
    // A chunk's fractions, left uninitialised (each is written before it is read).
    double chunkFractions[kDesignSpan + 1];
    EachSample<decltype(filterSample)> sink{filterSample, chunkFractions};
    DesignScratch scratch;
    designEach(sink, scratch);
    if constexpr (kDeferred)
    {
        const double g = gain;
        int32_t k = 0;
        for (; k + 1 < n; k += 2)
        {
            const fastmath::Double2 y = {filtered[k], filtered[k + 1]};
            const fastmath::Double2 v = g * (4.0 * fastmath::fastAtan(y * 0.25));
            out[k] = static_cast<float>(v[0]);
            out[k + 1] = static_cast<float>(v[1]);
        }
        if (k < n) out[k] = static_cast<float>(g * (4.0 * fastmath::fastAtan(filtered[k] * 0.25)));
    }
    gain_ = gain;
    // The blocker's state is flushed once a block; within it the processor's flush-to-zero
    // keeps tiny values from slowing the loop.
    s = dsp::flushTiny(s, 1e-37f);
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
    dcState_ = s;
}

void CFiltreLigne::process()
{
    if (!beginBlock()) return;
    if (saturate_)
        gliding_ ? filterLoop<true, true>(output_.buffer())
                 : filterLoop<true, false>(output_.buffer());
    else
        gliding_ ? filterLoop<false, true>(output_.buffer())
                 : filterLoop<false, false>(output_.buffer());
    endBlock();
}

TS_TARGET_CLONES("arch=x86-64-v3", "default")
bool CFiltreLigne::beginBlock(const float** input, float* gain, bool deferGlide)
{
    float* out = output_.buffer();
    if (!out || !cutoffBuffer_) return false;
    const int32_t n = blockLength_;
    if (!voiceOn_)
    {
        if (hasRun_)
        {
            hasRun_ = 0;
            output_.clear();
            dcState_ = 0.0f;
            clearMemory();
        }
        return false;
    }
    if (!active_ || !lineOn_) return false;

    // Drift: a logistic map, smoothed to a very slow wander of the cutoff.
    double z = 4.0 * driftMapFactor_ * driftState_ * (1.0 - driftState_);
    driftState_ = std::clamp(z, 1e-16, 0.9999999999999999);
    drift_ = dsp::flushTiny(
        static_cast<float>(drift_ - (drift_ - (1.0 - 2.0 * driftState_)) * driftSmoothing_),
        1e-37f);

    // Parameter glides, once per block.
    q_ = dsp::flushTiny(q_ + (qTarget_ - q_) * parameterCoeff_, 1e-37f);
    cutoff_ = dsp::flushTiny(
        cutoff_ + (cutoffTarget_ * frequencyFactor_ * (drift_ * driftDepth_ + 1.0f) - cutoff_) *
                      parameterCoeff_,
        1e-37f);
    // A target that leaves the numbers (a NaN frequency factor) must not stick in the glide.
    if (!std::isfinite(cutoff_)) cutoff_ = cutoffTarget_;

    computeModulation(deferGlide);

    if (audio_.empty())
    {
        // The glide's end is the next block's start, whether or not this block is filtered.
        CFiltreLigne* const self = this;
        if (glidePending_) glideSideBySide(&self, 1);
        output_.clear();
        dcState_ = 0.0f;
        return false;
    }
    // The sum starts at 0: the first source stores 0 + a d (the same value, signed zeros
    // included, as added to a cleared buffer), the others add. A source that is this filter's
    // own output reads the cleared buffer, as it always has. A single per-sample source is left
    // to a caller that asks: it takes the product and the 0 as it reads the source.
    bool first = true;
    for (const ModInputEntry& e : audio_)
        if (e.source->data == out)
        {
            std::fill(out, out + n, 0.0f);
            first = false;
        }
    const bool single = input && first && audio_.count == 1;
    if (input)
    {
        *input = out;
        *gain = 1.0f;
    }
    for (ModInputEntry& e : audio_)
    {
        if (std::fabs(e.amount - e.amountInUse) > 1e-4f)
            e.amountInUse =
                dsp::flushTiny(e.amountInUse + (e.amount - e.amountInUse) * amountCoeff_, 1e-37f);
        else
            e.amountInUse = e.amount;
        const float a = e.amountInUse;
        const float* d = e.source->data;
        float* o = out;
        const float held = a * d[0];
        const bool perBlock = e.source->rate == kRatePerBlock;
        if (single && !perBlock)
        {
            *input = d;
            *gain = a;
        }
        else if (first && perBlock)
            for (int32_t k = 0; k < n; ++k) o[k] = 0.0f + held;
        else if (first)
            for (int32_t k = 0; k < n; ++k) o[k] = 0.0f + a * d[k];
        else if (perBlock)
            for (int32_t k = 0; k < n; ++k) o[k] += held;
        else
            for (int32_t k = 0; k < n; ++k) o[k] += a * d[k];
        first = false;
    }

    // With a per-sample modulation every sample has its own design; they are designed a chunk
    // at a time ahead of the filter (the first sample's with the first chunk), since none
    // depends on the filter's state.
    if (!perSampleDesign_) design(0);
    gliding_ = std::fabs(gainTarget_ - gain_) > 1e-4f;
    if (!gliding_) gain_ = gainTarget_;
    // The mode and the gain glide are fixed for the block: one loop for each pair, so that the
    // per-sample path carries no test of either.
    saturate_ = mode_ != kModeHighPass;
    return true;
}

void CFiltreLigne::endBlock()
{
    float* out = output_.buffer();
    const int32_t n = blockLength_;
    // Denormal guard: from the 21st block in a row whose first sample is tiny, clean up.
    if (dsp::tinyBlockRun(denormalCount_, out[0]))
    {
        for (int32_t k = 0; k < n; ++k) out[k] = dsp::flushTiny(out[k], 1e-37f);
        y1_ = dsp::flushTiny(y1_, 1e-38);
        y2_ = dsp::flushTiny(y2_, 1e-38);
        dcState_ = dsp::flushTiny(dcState_, 1e-37f);
    }
    hasRun_ = 1;
}

void CFiltreLigne::finishGlides(CFiltreLigne* const* filters, int32_t count)
{
    CFiltreLigne* lanes[4];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        CFiltreLigne* f = filters[i];
        if (!f->glidePending_) continue;
        if (used == 4 || (used > 0 && f->blockLength_ != lanes[0]->blockLength_))
        {
            glideSideBySide(lanes, used);
            used = 0;
        }
        lanes[used++] = f;
    }
    if (used > 0) glideSideBySide(lanes, used);
}

void CFiltreLigne::glideSideBySide(CFiltreLigne* const* filters, int32_t count)
{
    // Up to four filters of one block length, a lane each (a lane left empty glides from 0 to 0
    // and is not stored). The steps are a single-precision product and two sums per lane, never
    // fused (this file is built without contraction), as in modulationSum's own loop.
    using dsp::Float4x;
    const int32_t n = filters[0]->blockLength_;
    Float4x a{}, sum{}, c{};
    float* buffers[4] = {};
    for (int32_t l = 0; l < count; ++l)
    {
        const CFiltreLigne& f = *filters[l];
        buffers[l] = f.cutoffBuffer_;
        a[l] = f.glideStart_;
        sum[l] = f.glideSum_;
        c[l] = f.modulationCoeff_;
    }
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        Float4x step[4], perLane[4];
        for (int32_t j = 0; j < 4; ++j)
        {
            a += (sum - a) * c;
            step[j] = a;
        }
        dsp::transpose4(step, perLane);
        for (int32_t l = 0; l < count; ++l)
        {
            Float4x b;
            std::memcpy(&b, buffers[l] + k, sizeof(b));
            b = b + perLane[l];
            std::memcpy(buffers[l] + k, &b, sizeof(b));
        }
    }
    for (; k < n; ++k)
    {
        a += (sum - a) * c;
        for (int32_t l = 0; l < count; ++l) buffers[l][k] = buffers[l][k] + a[l];
    }
    for (int32_t l = 0; l < count; ++l)
    {
        CFiltreLigne& f = *filters[l];
        f.cutoffBlockSum_ = std::isfinite(a[l]) ? dsp::flushTiny(a[l], 1e-37f) : sum[l];
        f.glidePending_ = false;
    }
}

int32_t CFiltreLigne::designSegments(Segment* segments, double* fractions, int32_t stride,
                                     bool& sloped, Section* deferred)
{
    Segments sink{segments, fractions, stride};
    sink.deferTo = deferred;
    DesignScratch scratch;
    designEach(sink, scratch);
    sloped = sink.sloped || sink.deferred;
    return sink.deferred ? -1 : sink.count;
}

int32_t CFiltreLigne::finishDeferred(Segment* segments, double* fractions, int32_t stride,
                                     const Coefficients& c)
{
    // As the sink takes them: the samples before the last on the line from the last design to
    // c, the last sample on c.
    const int32_t last = blockLength_ - 1;
    segments[0] = {0, target_, difference(c, target_)};
    segments[1] = {last, c, Segments::kNone};
    fractions[last * stride] = 0.0;
    target_ = c;
    return 2;
}
