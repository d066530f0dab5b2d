// MixerCommon: the mechanics that the mixer-amplifier classes share.
//
// Every mixer sums signal banks with per-block smoothed weights, moves its bank gains under
// modulation lists, and steps its gains once per block. What differs between the classes is
// which modulation rule a list follows, the value an empty list leaves in its smoothing state, how
// a bank gain combines with its modulation and what the output stage does; those stay in the
// classes. This header holds only the parts that are the same everywhere:
//   - MixerCoefficients: the 2 ms and 10 ms per-sample and the 10 ms per-block smoothing factors;
//   - evaluateModulation: one modulation list into its per-sample buffer under one of four rules,
//     with the per-block part gliding sample by sample;
//   - sumSignalBank / addSmoothedBlockPart: a signal bank's weighted sum;
//   - stepGain, flushTiny: the once-per-block gain step and the denormal flush;
//   - MixerInputs<N>: the N input lists and the connect / setAmount / disconnect dispatch by kind;
//   - MixerUse: use counting of the single output.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/voice/ModInputList.h"
#include "dsp/voice/ModOutput.h"

// A smoothed weight or level no farther than this from its target takes the target.
constexpr float kMixerSnapDistance = 1e-4f;
// Smoothed values whose magnitude is below this become 0.
constexpr float kMixerFlushThreshold = 1e-37f;

// Values below the flush threshold become 0. Not-a-number does too, so that a faulty source
// cannot leave a smoothing state poisoned after it has recovered.
inline float flushTiny(float x)
{
    return std::fabs(x) >= kMixerFlushThreshold ? x : 0.0f;
}

// A source's buffer; a record without one reads as silence.
inline const float* sourceData(const ModOutput* source)
{
    return source && source->data ? source->data : silentFloatBuffer();
}

inline bool isPerBlock(const ModOutput* source)
{
    return source && source->rate == kRatePerBlock;
}

struct MixerCoefficients
{
    float k2 = 0.0f;  // per sample, 2 ms: the per-block part of a modulation list
    float k10 = 0.0f; // per sample, 10 ms: the single-bank amplifier's output level
    float kB = 0.0f;  // per block, 10 ms: gains and signal weights

    // Computed in double precision from samples per millisecond and stored as floats.
    static MixerCoefficients compute(float samplesPerMs, int32_t blockLength)
    {
        const double r = samplesPerMs;
        MixerCoefficients c;
        c.k2 = static_cast<float>(1.0 - std::exp(-1.0 / (2.0 * r)));
        c.k10 = static_cast<float>(1.0 - std::exp(-1.0 / (10.0 * r)));
        c.kB = static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength) / (10.0 * r)));
        return c;
    }
};

// Host rates and block lengths outside these bounds are replaced by safe ones.
inline bool isUsableSampleRate(float sampleRate)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0f;
}

inline int32_t usableBlockLength(int32_t blockLength)
{
    if (blockLength < 1) return 1;
    return blockLength > kMaxBlockLength ? kMaxBlockLength : blockLength;
}

// How the entries of a modulation list combine.
enum class ModulationRule : int32_t
{
    // Adding entries (combine flag 1) add a x (2v - 1) for a unipolar source, a x v otherwise;
    // other entries multiply by a x v. The first adding per-block entry replaces the block value.
    Signed,
    // Every entry multiplies by a x v.
    Product,
    // Every entry multiplies by 1 - a + a u (a > 0) or 1 + a u (a <= 0), with u the source mapped
    // onto 0..1: amount 0 leaves 1, amount 1 gives u, amount -1 gives 1 - u.
    OffsetProduct,
    // Every entry adds a x (2v - 1) for a unipolar source, a x v otherwise.
    Sum,
};

// One modulation list's evaluated value: the per-sample buffer M, whether the list has counted
// entries, and the smoothing state of its per-block part.
struct ModulationChannel
{
    float* buffer = nullptr;
    int32_t present = 0;
    float state = 0.0f;
};

namespace mixer_detail
{
inline bool entryAdds(ModulationRule rule, const ModInputEntry& e)
{
    return rule == ModulationRule::Sum ||
           (rule == ModulationRule::Signed && e.combineFlag == kCombineAdd);
}

// The term (adding entries) or factor (multiplying entries) of one source value.
template <ModulationRule kRule>
inline float contribution(float a, float v, int32_t rangeFlag, bool adds)
{
    if constexpr (kRule == ModulationRule::Product)
    {
        return a * v;
    }
    else if constexpr (kRule == ModulationRule::OffsetProduct)
    {
        const float u = rangeFlag == kRangeUnipolar ? v : (v + 1.0f) / 2.0f;
        return a > 0.0f ? 1.0f - a + a * u : 1.0f + a * u;
    }
    else
    {
        if (adds && rangeFlag == kRangeUnipolar) return a * (2.0f * v - 1.0f);
        return a * v;
    }
}

template <ModulationRule kRule>
inline void evaluate(const ModInputList16& list, ModulationChannel& ch, int32_t blockLength,
                     float k2, int32_t* snapRequest)
{
    constexpr bool kSumRule = kRule == ModulationRule::Sum;
    float* m = ch.buffer;
    float q = kSumRule ? 0.0f : 1.0f;
    bool blockSeen = false;
    bool sampleSeen = false;
    bool blockAddSeen = false;

    for (const ModInputEntry& e : list)
    {
        const bool adds = entryAdds(kRule, e);
        const float a = e.amount;
        const int32_t range = e.rangeFlag;
        const float* v = sourceData(e.source);
        if (isPerBlock(e.source))
        {
            const float c = contribution<kRule>(a, v[0], range, adds);
            if (kRule == ModulationRule::Signed && adds && !blockAddSeen)
                q = c; // the sum replaces whatever product came before it
            else if (adds)
                q += c;
            else
                q *= c;
            if (adds) blockAddSeen = true;
            blockSeen = true;
        }
        else if (!sampleSeen)
        {
            for (int32_t j = 0; j < blockLength; ++j)
                m[j] = contribution<kRule>(a, v[j], range, adds);
            sampleSeen = true;
        }
        else if (adds)
        {
            for (int32_t j = 0; j < blockLength; ++j)
                m[j] += contribution<kRule>(a, v[j], range, adds);
        }
        else
        {
            for (int32_t j = 0; j < blockLength; ++j)
                m[j] *= contribution<kRule>(a, v[j], range, adds);
        }
    }

    if (!blockSeen)
    {
        // Per-sample sources act at once; the last value is where a later block part starts.
        ch.state = m[blockLength - 1];
        return;
    }

    float s = ch.state;
    if (snapRequest && *snapRequest)
    {
        s = q;
        *snapRequest = 0;
    }
    s = flushTiny(s);
    if (sampleSeen)
    {
        for (int32_t j = 0; j < blockLength; ++j)
        {
            s += (q - s) * k2;
            m[j] = kSumRule ? s + m[j] : s * m[j];
        }
    }
    else
    {
        for (int32_t j = 0; j < blockLength; ++j)
        {
            s += (q - s) * k2;
            m[j] = s;
        }
    }
    ch.state = flushTiny(s);
}
} // namespace mixer_detail

// Evaluates one modulation list into its channel. An empty list clears `present`, sets the state
// to `emptyState` and leaves the buffer as it is. `snapRequest` (may be null): when set, the first
// list with a per-block entry starts its glide at the new block value, and the request is cleared.
inline void evaluateModulation(const ModInputList16& list, ModulationChannel& ch,
                               ModulationRule rule, float emptyState, int32_t blockLength, float k2,
                               int32_t* snapRequest = nullptr)
{
    if (list.count <= 0)
    {
        ch.present = 0;
        ch.state = emptyState;
        return;
    }
    ch.present = 1;
    switch (rule)
    {
    case ModulationRule::Signed:
        mixer_detail::evaluate<ModulationRule::Signed>(list, ch, blockLength, k2, snapRequest);
        break;
    case ModulationRule::Product:
        mixer_detail::evaluate<ModulationRule::Product>(list, ch, blockLength, k2, snapRequest);
        break;
    case ModulationRule::OffsetProduct:
        mixer_detail::evaluate<ModulationRule::OffsetProduct>(list, ch, blockLength, k2,
                                                              snapRequest);
        break;
    case ModulationRule::Sum:
        mixer_detail::evaluate<ModulationRule::Sum>(list, ch, blockLength, k2, snapRequest);
        break;
    }
}

// What summing a signal bank found.
struct BankSum
{
    bool perSample = false; // the bank buffer holds a per-sample sum
    bool perBlock = false;  // per-block sources contributed to blockSum
    float blockSum = 0.0f;  // the weighted sum of the per-block sources' values
};

// Moves every counted entry's weight toward its amount by kB of the distance (landing on the amount
// once within the snap distance), then sums the bank. Per-sample sources go into `sum` sample by
// sample; per-block sources go into blockSum, or, with perBlockAsSamples, into every sample of
// `sum` (their one value held over the block).
inline BankSum sumSignalBank(ModInputList16& list, float* sum, int32_t blockLength, float kB,
                             bool perBlockAsSamples)
{
    BankSum r;
    for (ModInputEntry& e : list)
    {
        if (std::fabs(e.amountInUse - e.amount) > kMixerSnapDistance)
            e.amountInUse += (e.amount - e.amountInUse) * kB;
        else
            e.amountInUse = e.amount;
        const float w = e.amountInUse;
        const float* v = sourceData(e.source);
        if (isPerBlock(e.source))
        {
            if (!perBlockAsSamples)
            {
                r.blockSum += w * v[0];
                r.perBlock = true;
                continue;
            }
            const float x = w * v[0];
            if (!r.perSample)
                for (int32_t j = 0; j < blockLength; ++j) sum[j] = x;
            else
                for (int32_t j = 0; j < blockLength; ++j) sum[j] += x;
        }
        else if (!r.perSample)
        {
            for (int32_t j = 0; j < blockLength; ++j) sum[j] = w * v[j];
        }
        else
        {
            for (int32_t j = 0; j < blockLength; ++j) sum[j] += w * v[j];
        }
        r.perSample = true;
    }
    return r;
}

// Adds the per-block part of a bank to its per-sample sum, gliding the block-sum state toward the
// block's value by kB per sample; the state carries over to the next block.
inline void addSmoothedBlockPart(float* sum, int32_t blockLength, float blockValue, float& state,
                                 float kB)
{
    float p = state;
    for (int32_t j = 0; j < blockLength; ++j)
    {
        p += (blockValue - p) * kB;
        sum[j] += p;
    }
    state = flushTiny(p);
}

// One block's step of a gain toward its target.
inline float stepGain(float current, float target, float kB)
{
    return current + (target - current) * kB;
}

// A mixer's input lists and the dispatch of the patch operations by input kind; a kind outside
// 0..N-1 stores nothing.
template <int N>
struct MixerInputs
{
    ModInputList16 lists[N];

    static bool valid(int32_t kind) { return kind >= 0 && kind < N; }
    ModInputList16* list(int32_t kind) { return valid(kind) ? &lists[kind] : nullptr; }

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        ModInputList16* l = list(kind);
        return l ? l->connect(source, key, rangeFlag, combineFlag) : 0;
    }
    void setAmount(ConnectionKey key, int32_t kind, float amount)
    {
        if (ModInputList16* l = list(kind)) l->setAmount(key, amount);
    }
    void disconnect(int32_t kind, ConnectionKey key)
    {
        if (ModInputList16* l = list(kind)) l->disconnect(key);
    }
    void clear()
    {
        for (auto& l : lists) l.clear();
    }
};

// Use counting of a mixer's single output. A new user also asks for the buffers to be cleared
// by the next block in which the mixer does not run.
struct MixerUse
{
    int32_t inUse = 0;
    int32_t clearPending = 0;
    int32_t useCount = 0;

    void acquire()
    {
        ++useCount;
        inUse = 1;
        clearPending = 1;
    }
    void release()
    {
        if (--useCount <= 0)
        {
            useCount = 0;
            inUse = 0;
        }
    }
};
