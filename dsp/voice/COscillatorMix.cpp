// COscillator, its output side: mixing the waveforms a finished block leaves in the look-ahead
// rings into the mix and the separate outputs, with their level glides, and clearing the rings'
// slots behind it. Called once a block, after COscillator.cpp has stepped the phases and
// COscillatorEvents.cpp has made the block's corrections.
#include "dsp/common/FunctionVersions.h"
#include "dsp/voice/COscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/common/FastMath.h"
#include "dsp/voice/OscillatorChecks.h"

namespace
{
// sin(2 pi p x inverseSize) for a phase p in table units, computed rather than read: the table's
// reads, one cache line per sample at most pitches, cost more than a polynomial that runs in
// vectors. The phase is brought into -1/2 .. 1/2 of a cycle (adding and taking away 1.5 x 2^23
// rounds to the nearest integer), folded into -1/4 .. 1/4 (sin(pi t) = sin(pi (1 - t))), all
// exactly in floats (the size is a power of two), where an odd polynomial of degree 9 stays
// within 3.4e-9 of the sine; worked out in floats, within 2.1e-7 (-134 dB), as close as the
// ring's float phase itself.
inline float sineOfPhase(float p, float inverseSize)
{
    constexpr float kRound = 12582912.0f;
    const float cycles = p * inverseSize;
    const float t = 2.0f * (cycles - ((cycles + kRound) - kRound)); // sin(pi t), -1 .. 1
    const float a = std::fabs(t);
    const float x = std::copysign(std::min(a, 1.0f - a), t);
    const float u = x * x;
    return x *
           (3.1415925800447417f +
            u * (-5.167706878927201f +
                 u * (2.550031377291908f + u * (-0.5980451741823831f + u * 0.0772201290594693f))));
}

// Zeroes 4 n floats from p in fours, unrolled at compile time (the compiler merges them into
// the build's widest stores).
using ZeroFour = float __attribute__((vector_size(16), aligned(4)));
template <int32_t n>
[[gnu::always_inline]] inline void zeroFours(float* p)
{
    if constexpr (n > 0)
    {
        *reinterpret_cast<ZeroFour*>(p) = ZeroFour{};
        zeroFours<n - 1>(p + 4);
    }
}
static_assert(COscillator::kBlockLength % 4 == 0);
} // namespace

// Inlined into each build of mixWaveforms, so that its stores take that build's widths.
__attribute__((always_inline)) inline void COscillator::clearRingBlock(float* ring)
{
    const int32_t start = (readIndex_ - lookahead_) & ringMask_;
    const int32_t first = std::min(kBlockLength, ringSize_ - start);
    if (first == kBlockLength) [[likely]]
    {
        // Stores written out rather than a call to memset, whose entry costs as much as the
        // stores themselves at this size.
        zeroFours<kBlockLength / 4>(ring + start);
        return;
    }
    std::fill(ring + start, ring + start + first, 0.0f);
    std::fill(ring, ring + (kBlockLength - first), 0.0f);
}

TS_TARGET_CLONES("arch=x86-64-v3", "default") void COscillator::mixWaveforms()
{
    const bool mixHeld = mixOut_.held();
    float* const mix = mixOut_.buffer();
    bool mixWritten = false;
    bool anyRan = false;
    float sample[kBlockLength];
    // A block wraps around the ring at most once: two runs without the index mask.
    const int32_t first = std::min(kBlockLength, ringSize_ - readIndex_);

    static constexpr int32_t kOrder[kWaveCount] = {kTriangle, kPulse, kSpare, kSaw, kSine};
    // One sample's step of an output level's 50 ms glide, landing on the target once near it.
    auto nextLevel = [k = perSample50ms_](float level, float target)
    { return std::fabs(level - target) > 0.01f ? level - (level - target) * k : target; };
    // Unrolled, so that each wave's tests of its kind fold away.
#pragma GCC unroll 5
    for (int32_t w : kOrder)
    {
        float* const ring = rings_[w];
        if (!rendering_[w])
        {
            // Nothing ever writes the spare's ring.
            if (w == kTriangle || w == kPulse || w == kSaw)
            {
                clearRingBlock(ring);
            }
            else if (w == kSine && sineRingDirty_)
            {
                std::fill(ring, ring + ringSize_, 0.0f);
                sineRingDirty_ = 0;
            }
            continue;
        }
        anyRan = true;
        if (w == kSine)
        {
            if (!sineHeard_ && sineOut_.held())
            {
                // Nothing hears this block (the mix takes no sine while the output is held): the
                // lookups are skipped, the level glides on and the output holds zeros.
                float level = levelNow_[kSine];
                const float target = levelTarget_[kSine];
                if (std::fabs(level - target) <= 0.01f)
                    level = target;
                else
                    for (int32_t k = 0; k < kBlockLength; ++k) level = nextLevel(level, target);
                levelNow_[kSine] = level;
                if (!sineSilent_) std::fill_n(sineOut_.buffer(), kBlockLength, 0.0f);
                sineSilent_ = 1;
                continue;
            }
            sineSilent_ = 0;
        }
        const float* const head = ring + readIndex_;
        // The block's samples from the ring; most blocks do not wrap, and run a length known
        // when compiled, in whole vectors.
        auto take = [&](auto&& value)
        {
            if (first == kBlockLength) [[likely]]
            {
                for (int32_t k = 0; k < kBlockLength; ++k) sample[k] = value(head[k]);
                return;
            }
            for (int32_t k = 0; k < first; ++k) sample[k] = value(head[k]);
            for (int32_t k = first; k < kBlockLength; ++k) sample[k] = value(ring[k - first]);
        };
        if (w == kSine)
        {
            // The sine's ring holds phases in table units (0, the cleared slot, gives 0).
            const float inverseSize = 1.0f / static_cast<float>(sineSize_);
            take([inverseSize](float p) { return sineOfPhase(p, inverseSize); });
        }
        else
        {
            // (One rounding in floats, as in doubles: 2 v is exact.)
            take([](float v) { return 2.0f * v - 0.5f; });
        }

        ModOutputPort* own = w == kSine       ? &sineOut_
                             : w == kPulse    ? &pulseOut_
                             : w == kSaw      ? &sawOut_
                             : w == kTriangle ? &triangleOut_
                                              : &spareOut_;
        if (mixHeld && !(w == kSine && own->held()))
        {
            float now = switchNow_[w];
            const float target = switchTarget_[w];
            if (std::fabs(now - target) <= 0.01f)
            {
                // Settled: the switch passes the waveform or nothing for the whole block.
                now = target;
                const float pass = now != 0.0f ? 1.0f : 0.0f;
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    const float v = pass != 0.0f ? sample[k] : 0.0f;
                    mix[k] = mixWritten ? mix[k] + v : v;
                }
                switchNow_[w] = now;
                mixWritten = true;
            }
            else
            {
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    float v = 0.0f;
                    if (std::fabs(now - target) > 0.01f)
                    {
                        now = now - (now - target) * perSample50ms_;
                        v = sample[k] * now;
                    }
                    else
                    {
                        now = target;
                        if (now != 0.0f) v = sample[k];
                    }
                    mix[k] = mixWritten ? mix[k] + v : v;
                }
                switchNow_[w] = now;
                mixWritten = true;
            }
        }

        if (own->held())
        {
            float* const out = own->buffer();
            float level = levelNow_[w];
            const float target = levelTarget_[w];
            const int32_t levels = w == kSine       ? kInputSineLevel
                                   : w == kSaw      ? kInputSawLevel
                                   : w == kPulse    ? kInputPulseLevel
                                   : w == kTriangle ? kInputTriangleLevel
                                                    : -1;
            const float* factor = levels >= 0 && listInUse(levels) ? levelMod_[w] : nullptr;
            if (std::fabs(level - target) <= 0.01f)
            {
                // Settled: one level for the whole block.
                level = target;
                if (factor)
                    for (int32_t k = 0; k < kBlockLength; ++k)
                        out[k] = sample[k] * level * factor[k];
                else
                    for (int32_t k = 0; k < kBlockLength; ++k) out[k] = sample[k] * level;
            }
            else
                for (int32_t k = 0; k < kBlockLength; ++k)
                {
                    level = nextLevel(level, target);
                    out[k] = sample[k] * level * (factor ? factor[k] : 1.0f);
                }
            levelNow_[w] = level;
        }
        if (w != kSine) clearRingBlock(ring);
    }

    if (anyRan) mixHoldBlocks_ = 3;
    if (mixWritten)
    {
        mixDirty_ = 1;
    }
    else if (mixHoldBlocks_ > 0 || mixDirty_)
    {
        // Nothing wrote the mix this block: it must not keep repeating its last block. Only this
        // oscillator writes it, so a mix cleared before still holds its zeros.
        if (mixDirty_) mixOut_.clear();
        mixDirty_ = 0;
        if (!anyRan && mixHoldBlocks_ > 0) --mixHoldBlocks_;
    }

    if (eventOut_.held())
    {
        eventOut_.output().scale = static_cast<float>(periodInUse_);
        int32_t* const events = eventOut_.eventBuffer();
        std::copy_n(eventRing_ + readIndex_, first, events);
        std::copy_n(eventRing_, kBlockLength - first, events + first);
        eventRingDirty_ = 1;
    }
    else if (eventRingDirty_)
    {
        std::fill(eventRing_, eventRing_ + ringSize_, 0);
        eventRingDirty_ = 0;
    }
}
