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
//   - stepGain, dsp::flushTinyOrNan: the once-per-block gain step and the denormal flush;
//   - MixerInputs<N>: the N input lists and the connect / setAmount / disconnect dispatch by kind;
//   - MixerUse: use counting of the single output;
//   - MixerGains<B>: the bank, output-stage and output-level gains with their targets;
//   - MixerShell<L, C, B>: rates, coefficients, lists, use counting, the output and the internal
//     buffers, which every class sets up, re-tunes and frees the same way.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "dsp/common/DspMath.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

// A smoothed weight or level no farther than this from its target takes the target.
constexpr float kMixerSnapDistance = 1e-4f;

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
    // Every sample's value is `state`, and the buffer was left unwritten: a list of per-block
    // sources whose glide has settled. A consumer either folds the one value into its gains or
    // calls expand() for the buffer.
    int32_t constant = 0;
    // What the last held evaluation read: the lists' revision, the rule and each entry's block
    // value. While they are the same, the list holds the same value and its glide stays settled.
    static constexpr int32_t kHeldInputs = 4;
    bool heldValid = false;
    ModulationRule heldRule = ModulationRule::Signed;
    uint32_t heldRevision = 0;
    float heldInputs[kHeldInputs] = {};

    void expand(int32_t blockLength)
    {
        if (!constant) return;
        std::fill(buffer, buffer + blockLength, state);
        constant = 0;
    }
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

// Steps a glide s += (target - s) x k sample by sample, handing each value to combine(m[j], s)
// (or storing it when combine is off), until the step no longer changes s: from that sample on s
// stays where it is, so the caller finishes the block with that value in a loop without the
// recurrence. Answers the number of samples done.
template <class Combine>
inline int32_t glideSteps(float& s, float target, float k, int32_t blockLength, float* m,
                          Combine&& combine, bool combineOn)
{
    for (int32_t j = 0; j < blockLength; ++j)
    {
        const float next = s + (target - s) * k;
        if (next == s) return j;
        s = next;
        if (combineOn)
            combine(m[j], s);
        else
            m[j] = s;
    }
    return blockLength;
}

// A list whose every entry reads a per-block source and whose glide has settled on the block's
// value: every sample holds that value (the channel turns constant, its buffer unwritten), found
// with the same operations in the same order as evaluate below. Answers false, having changed
// nothing, for any other list or while the glide still moves.
template <ModulationRule kRule>
inline bool evaluateHeld(const ModInputList16& list, ModulationChannel& ch, float k2,
                         uint32_t revision)
{
    const int32_t count = list.count;
    ch.heldValid = false;
    float q = kRule == ModulationRule::Sum ? 0.0f : 1.0f;
    bool blockAddSeen = false;
    for (const ModInputEntry& e : list)
    {
        if (!isPerBlock(e.source)) return false;
        const bool adds = entryAdds(kRule, e);
        const float c = contribution<kRule>(e.amount, sourceData(e.source)[0], e.rangeFlag, adds);
        if (kRule == ModulationRule::Signed && adds && !blockAddSeen)
            q = c;
        else if (adds)
            q += c;
        else
            q *= c;
        if (adds) blockAddSeen = true;
    }
    const float s = dsp::flushTinyOrNan(ch.state);
    if (s + (q - s) * k2 != s) return false;
    ch.constant = 1;
    ch.state = dsp::flushTinyOrNan(s);
    if (count <= ModulationChannel::kHeldInputs)
    {
        for (int32_t i = 0; i < count; ++i) ch.heldInputs[i] = sourceData(list.slots[i].source)[0];
        ch.heldValid = true;
        ch.heldRule = kRule;
        ch.heldRevision = revision;
    }
    return true;
}

template <ModulationRule kRule>
inline void evaluate(const ModInputList16& list, ModulationChannel& ch, int32_t blockLength,
                     float k2, uint32_t revision, int32_t* snapRequest)
{
    // The usual list (a level or pan that holds its value) needs none of the buffer work below.
    if (!(snapRequest && *snapRequest) && evaluateHeld<kRule>(list, ch, k2, revision)) return;
    ch.heldValid = false;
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

    ch.constant = 0;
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
    s = dsp::flushTinyOrNan(s);
    // The glide runs sample by sample only until it stops moving (the usual case: a source that
    // holds its value); from there every sample takes the same value.
    const int32_t moving = glideSteps(
        s, q, k2, blockLength, m,
        [&](float& out, float value) { out = kSumRule ? value + out : value * out; }, sampleSeen);
    if (sampleSeen)
        for (int32_t j = moving; j < blockLength; ++j) m[j] = kSumRule ? s + m[j] : s * m[j];
    else if (moving > 0)
        std::fill(m + moving, m + blockLength, s);
    else
        ch.constant = 1;
    ch.state = dsp::flushTinyOrNan(s);
}
} // namespace mixer_detail

// Evaluates one modulation list into its channel. An empty list clears `present`, sets the state
// to `emptyState` and leaves the buffer as it is. `snapRequest` (may be null): when set, the first
// list with a per-block entry starts its glide at the new block value, and the request is cleared.
namespace mixer_detail
{
inline void evaluateEntries(const ModInputList16& list, ModulationChannel& ch, ModulationRule rule,
                            int32_t blockLength, float k2, uint32_t revision, int32_t* snapRequest)
{
    ch.present = 1;
    switch (rule)
    {
    case ModulationRule::Signed:
        mixer_detail::evaluate<ModulationRule::Signed>(list, ch, blockLength, k2, revision,
                                                       snapRequest);
        break;
    case ModulationRule::Product:
        mixer_detail::evaluate<ModulationRule::Product>(list, ch, blockLength, k2, revision,
                                                        snapRequest);
        break;
    case ModulationRule::OffsetProduct:
        mixer_detail::evaluate<ModulationRule::OffsetProduct>(list, ch, blockLength, k2, revision,
                                                              snapRequest);
        break;
    case ModulationRule::Sum:
        mixer_detail::evaluate<ModulationRule::Sum>(list, ch, blockLength, k2, revision,
                                                    snapRequest);
        break;
    }
}
} // namespace mixer_detail

namespace mixer_detail
{
// Whether the held evaluation that `ch` remembers still holds: the same lists, rule and block
// values give the same value, on which the glide had settled.
// Whether `source` still sends one value a block, and the one held (bit for bit).
inline bool holdsValue(const ModOutput* source, float held)
{
    return isPerBlock(source) &&
           std::bit_cast<uint32_t>(sourceData(source)[0]) == std::bit_cast<uint32_t>(held);
}

inline bool stillHeld(const ModInputList16& list, const ModulationChannel& ch, ModulationRule rule,
                      uint32_t revision)
{
    if (!(ch.heldValid && ch.heldRevision == revision && ch.heldRule == rule)) return false;
    for (int32_t i = 0; i < list.count; ++i)
        if (!holdsValue(list.slots[i].source, ch.heldInputs[i])) return false;
    return true;
}
} // namespace mixer_detail

inline void evaluateModulation(const ModInputList16& list, ModulationChannel& ch,
                               ModulationRule rule, float emptyState, int32_t blockLength, float k2,
                               uint32_t revision, int32_t* snapRequest = nullptr)
{
    // Most lists are empty, and most others hold their value: those cases stay inline at the
    // caller.
    if (list.count <= 0)
    {
        ch.present = 0;
        ch.constant = 0;
        ch.state = emptyState;
        ch.heldValid = false;
        return;
    }
    if (!(snapRequest && *snapRequest) && mixer_detail::stillHeld(list, ch, rule, revision))
    {
        ch.present = 1;
        ch.constant = 1;
        return;
    }
    mixer_detail::evaluateEntries(list, ch, rule, blockLength, k2, revision, snapRequest);
}

// A modulation list of exactly one per-sample entry: its value on sample j is alpha + beta v[j],
// which a mixer forms inside its own output pass instead of storing the list's buffer first.
struct LinearModulation
{
    const float* v = nullptr;
    float alpha = 0.0f;
    float beta = 1.0f;
};

// When `list` is one per-sample entry, fills `lin` with its straight-line form, sets the channel
// as evaluateModulation would (present, state at the last sample's value) without writing its
// buffer, and answers true; otherwise answers false having done nothing. The values differ from
// the buffered evaluation by rounding only.
inline bool linearModulation(const ModInputList16& list, ModulationChannel& ch, ModulationRule rule,
                             int32_t blockLength, LinearModulation& lin)
{
    if (list.count != 1 || isPerBlock(list.slots[0].source)) return false;
    const ModInputEntry& e = list.slots[0];
    const float a = e.amount;
    const bool unipolar = e.rangeFlag == kRangeUnipolar;
    lin.v = sourceData(e.source);
    switch (rule)
    {
    case ModulationRule::Product:
        lin.alpha = 0.0f;
        lin.beta = a;
        break;
    case ModulationRule::OffsetProduct:
        // 1 - a + a u (a > 0) or 1 + a u, with u = v or (v + 1) / 2.
        lin.beta = unipolar ? a : 0.5f * a;
        lin.alpha = (a > 0.0f ? 1.0f - a : 1.0f) + (unipolar ? 0.0f : lin.beta);
        break;
    case ModulationRule::Signed:
    case ModulationRule::Sum:
        // An adding entry of a unipolar source adds a (2v - 1).
        if (mixer_detail::entryAdds(rule, e) && unipolar)
        {
            lin.alpha = -a;
            lin.beta = 2.0f * a;
        }
        else
        {
            lin.alpha = 0.0f;
            lin.beta = a;
        }
        break;
    }
    ch.present = 1;
    ch.constant = 0;
    ch.state = lin.alpha + lin.beta * lin.v[blockLength - 1];
    ch.heldValid = false;
    return true;
}

// Asks for a source's block ahead of its use, one fetch a cache line: a mixer reads buffers that
// other modules wrote long before, so each first touch would otherwise wait on memory in turn.
// Inlined: in a call of its own the compiler drops the prefetches, whose results nothing reads.
[[gnu::always_inline]] inline void prefetchBlock(const float* v, int32_t blockLength)
{
    constexpr int32_t kPerLine = dsp::kCacheLineBytes / static_cast<int32_t>(sizeof(float));
    for (int32_t j = 0; j < blockLength; j += kPerLine) __builtin_prefetch(v + j);
}

// The blocks of all of a list's sources.
[[gnu::always_inline]] inline void prefetchSources(const ModInputList16& list, int32_t blockLength)
{
    for (const ModInputEntry& e : list)
        if (e.source && e.source->data) prefetchBlock(e.source->data, blockLength);
}

// What summing a signal bank found.
struct BankSum
{
    bool perSample = false; // the bank buffer holds a per-sample sum
    bool perBlock = false;  // per-block sources contributed to blockSum
    float blockSum = 0.0f;  // the weighted sum of the per-block sources' values
};

// Moves an entry's weight toward its amount by kB of the distance, landing on the amount once
// within the snap distance; answers the weight.
inline float stepWeight(ModInputEntry& e, float kB)
{
    if (std::fabs(e.amountInUse - e.amount) > kMixerSnapDistance)
        e.amountInUse += (e.amount - e.amountInUse) * kB;
    else
        e.amountInUse = e.amount;
    return e.amountInUse;
}

// A bank of exactly one counted entry that reads a per-sample source: its sum is weight x value,
// which a mixer forms in the same pass as the bank's gain instead of storing it first.
inline bool singlePerSampleEntry(const ModInputList16& list)
{
    return list.count == 1 && !isPerBlock(list.slots[0].source);
}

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
        const float w = stepWeight(e, kB);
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
    const int32_t moving = mixer_detail::glideSteps(
        p, blockValue, kB, blockLength, sum, [](float& out, float value) { out += value; }, true);
    for (int32_t j = moving; j < blockLength; ++j) sum[j] += p;
    state = dsp::flushTinyOrNan(p);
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

// The gains a mixer steps once per block: one per bank (gain kinds 0..Banks-1), the output
// stage's (kind 6) and the output level (kind 7), each with the target it moves toward. Values
// that are not finite are ignored; other kinds do nothing.
template <int Banks>
struct MixerGains
{
    static constexpr int32_t kOutputStage = 6;
    static constexpr int32_t kOutputLevel = 7;

    float bank[Banks];
    float bankTarget[Banks];
    float stage = 1.0f;
    float stageTarget = 1.0f;
    float level = 1.0f;
    float levelTarget = 1.0f;

    MixerGains() { reset(); }
    void reset()
    {
        for (int32_t i = 0; i < Banks; ++i) bank[i] = bankTarget[i] = 1.0f;
        stage = stageTarget = 1.0f;
        level = levelTarget = 1.0f;
    }
    void set(float value, int32_t kind)
    {
        if (!std::isfinite(value)) return;
        if (kind >= 0 && kind < Banks)
            bankTarget[kind] = value;
        else if (kind == kOutputStage)
            stageTarget = value;
        else if (kind == kOutputLevel)
            levelTarget = value;
    }
    // Every gain takes its target at once (a note starts without gliding).
    void snap()
    {
        for (int32_t i = 0; i < Banks; ++i) bank[i] = bankTarget[i];
        stage = stageTarget;
        level = levelTarget;
    }
};

// The part of a mixer that every class keeps the same way: its rate and coefficients, its input
// lists, the use counting and record of its single output, and one allocation that holds the
// Channels modulation buffers followed by the Banks bank buffers.
template <int Lists, int Channels, int Banks>
struct MixerShell
{
    float samplesPerMs = 44.1f;
    float sampleRate = 44100.0f;
    int32_t blockLength = 0;
    MixerCoefficients k{};
    MixerInputs<Lists> inputs;
    ModulationChannel mod[Channels];
    float* bankBuffer[Banks > 0 ? Banks : 1] = {};
    MixerUse use;
    ModOutputPort output;
    std::unique_ptr<float[]> buffers;
    // Moves on with every change to the lists, the rates and the buffers, so that a mixer can
    // tell that what it worked out for an earlier block still holds.
    uint32_t revision = 0;

    // Rates, coefficients, empty lists and channels, the output and the buffers. Answers false,
    // with everything freed, when an allocation fails (the mixer then stays silent).
    bool init(float rate, int32_t block)
    {
        free();
        ++revision;
        blockLength = usableBlockLength(block);
        sampleRate = isUsableSampleRate(rate) ? rate : 44100.0f;
        samplesPerMs = sampleRate * 0.001f;
        k = MixerCoefficients::compute(samplesPerMs, blockLength);
        inputs.clear();
        for (auto& m : mod) m = ModulationChannel{};
        use = MixerUse{};
        const bool outputOk =
            output.allocate(blockLength, kValueFloat, kRatePerSample, kPolarityBipolar);
        buffers.reset(new (std::nothrow) float[(Channels + Banks) * blockLength]());
        if (!outputOk || !buffers)
        {
            free();
            return false;
        }
        float* p = buffers.get();
        for (auto& m : mod) m.buffer = p, p += blockLength;
        for (int32_t b = 0; b < Banks; ++b) bankBuffer[b] = p, p += blockLength;
        return true;
    }
    void setSampleRate(float rate)
    {
        if (!isUsableSampleRate(rate)) return;
        ++revision;
        sampleRate = rate;
        samplesPerMs = rate * 0.001f;
        k = MixerCoefficients::compute(samplesPerMs, blockLength > 0 ? blockLength : 44);
    }
    void free()
    {
        ++revision;
        output.free();
        buffers.reset();
        for (auto& m : mod) m.buffer = nullptr;
        for (auto& b : bankBuffer) b = nullptr;
    }
    bool ready() { return output.buffer() && buffers; }
    // Zeros over the output and the modulation buffers, or over every internal buffer.
    void clearModulationBuffers()
    {
        ++revision;
        output.clear();
        if (buffers) std::fill(buffers.get(), buffers.get() + Channels * blockLength, 0.0f);
    }
    void clearAllBuffers()
    {
        ++revision;
        output.clear();
        if (buffers)
            std::fill(buffers.get(), buffers.get() + (Channels + Banks) * blockLength, 0.0f);
    }
};

// The patch interface every mixer class offers the same way, over its shell: the input lists by
// kind, the use counting of its single output, and the read-outs. A mixer class derives from it
// and adds its own rules, gains and processing.
template <int Lists, int Channels, int Banks>
class MixerModule
{
public:
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        ++shell_.revision;
        return shell_.inputs.connect(kind, source, key, rangeFlag, combineFlag);
    }
    void setAmount(ConnectionKey key, int32_t kind, float amount)
    {
        ++shell_.revision;
        shell_.inputs.setAmount(key, kind, amount);
    }
    void disconnect(int32_t kind, ConnectionKey key)
    {
        ++shell_.revision;
        shell_.inputs.disconnect(kind, key);
    }

    const ModOutput* getSource()
    {
        shell_.use.acquire();
        return &shell_.output.output();
    }
    void release() { shell_.use.release(); }
    int32_t isInUse() const { return shell_.use.inUse; }

    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<MixerModule*>(this)->shell_.inputs.list(kind), count);
    }
    const MixerCoefficients& coefficients() const { return shell_.k; }
    const ModOutput& output() const { return shell_.output.output(); }

protected:
    MixerModule() = default;
    MixerModule(const MixerModule&) = delete;
    MixerModule& operator=(const MixerModule&) = delete;
    ~MixerModule() = default;

    MixerShell<Lists, Channels, Banks> shell_;
};

// The body of the mixers that only hold connections (the nine-list and thirteen-list mixers):
// Lists input lists numbered as a mixer of that many banks would number them, and use counting
// of one output that nothing ever computes. Its record is the silent output, so a consumer wired
// to it reads zeros rather than a missing buffer.
template <int Lists>
class MixerBookkeeping
{
public:
    static constexpr int32_t kLists = Lists;

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        return inputs_.connect(kind, source, key, rangeFlag, combineFlag);
    }
    void setAmount(ConnectionKey key, int32_t kind, float amount)
    {
        inputs_.setAmount(key, kind, amount);
    }
    void disconnect(int32_t kind, ConnectionKey key) { inputs_.disconnect(kind, key); }

    const ModOutput* getSource()
    {
        use_.acquire();
        return &silentOutput();
    }
    void release() { use_.release(); }
    int32_t isInUse() const { return use_.inUse; }

    // Read-outs.
    const ModInputList16& list(int32_t kind) const
    {
        return inputs_.lists[MixerInputs<Lists>::valid(kind) ? kind : 0];
    }
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<MixerBookkeeping*>(this)->inputs_.list(kind), count);
    }
    int32_t useCount() const { return use_.useCount; }
    int32_t clearPending() const { return use_.clearPending; }

protected:
    MixerBookkeeping() = default;
    MixerBookkeeping(const MixerBookkeeping&) = delete;
    MixerBookkeeping& operator=(const MixerBookkeeping&) = delete;
    ~MixerBookkeeping() = default;

private:
    MixerInputs<Lists> inputs_;
    MixerUse use_;
};
