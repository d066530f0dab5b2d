#include "dsp/voice/CMixerVCAMulti.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <bit>
#include <new>

namespace
{
constexpr int32_t kModulationLists = 4;

// What an absent modulation multiplies by: x * 1 is x exactly.
struct Ones
{
    float values[kMaxBlockLength];
    constexpr Ones() : values()
    {
        for (float& v : values) v = 1.0f;
    }
};
constexpr Ones kOnes;
} // namespace

int32_t CMixerVCAMulti::init(float sampleRate, int32_t blockLength)
{
    const bool ok = shell_.init(sampleRate, blockLength);
    gains_.reset();
    settled_ = Settled{};
    for (int32_t i = 0; i < kBanks; ++i) bank_[i] = Bank{shell_.bankBuffer[i], 0};
    gainMode_ = 0;
    offsetForm_ = 1;
    latch_ = 0;
    return ok ? 0 : 1;
}

void CMixerVCAMulti::setSampleRate(float sampleRate)
{
    shell_.setSampleRate(sampleRate);
}

void CMixerVCAMulti::free()
{
    shell_.free();
    for (auto& b : bank_) b.buffer = nullptr;
}

void CMixerVCAMulti::setGain(float value, int32_t kind)
{
    ++shell_.revision;
    gains_.set(value, kind);
}

void CMixerVCAMulti::setVoiceActive(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    if (now == latch_) return;
    ++shell_.revision;
    if (now)
    {
        for (int32_t i = 0; i < kBanks; ++i) shell_.inputs.lists[kSignalsA + i].snapAmounts();
        gains_.snap();
    }
    else
    {
        shell_.output.clear();
    }
    latch_ = now;
}

void CMixerVCAMulti::clearBuffers()
{
    shell_.clearModulationBuffers();
    for (auto& b : bank_) b.present = 0;
}

template <bool kAdd, class Input>
void CMixerVCAMulti::weightBank(float* out, float g, const ModulationChannel& m, Input in) const
{
    const int32_t n = shell_.blockLength;
    const float* __restrict mv = m.buffer;
    auto put = [out](int32_t j, float x) { out[j] = kAdd ? out[j] + x : x; };
    if (!m.present)
    {
        for (int32_t j = 0; j < n; ++j) put(j, in(j)*g);
    }
    else if (offsetForm_ == 1)
    {
        for (int32_t j = 0; j < n; ++j) put(j, in(j)*g * mv[j]);
    }
    else if (gainMode_ == 0)
    {
        for (int32_t j = 0; j < n; ++j) put(j, in(j) * (g + mv[j]));
    }
    else if (gainMode_ == 1)
    {
        for (int32_t j = 0; j < n; ++j) put(j, in(j) * (mv[j] + 1.0f) * g);
    }
    else
    {
        for (int32_t j = 0; j < n; ++j) put(j, in(j)*std::max(0.0f, mv[j] + 1.0f) * g);
    }
}

void CMixerVCAMulti::process()
{
    float* out = shell_.output.buffer();
    if (!shell_.ready()) return;
    if (!(shell_.use.inUse && latch_))
    {
        if (shell_.use.clearPending)
        {
            shell_.use.clearPending = 0;
            clearBuffers();
        }
        return;
    }

    if (settled_.valid && settled_.revision == shell_.revision && processSettled(out)) return;
    settled_.valid = false;
    const int32_t n = shell_.blockLength;
    // An empty list's smoothing state rests at 1 under the product rule and at 0 under the
    // offset-product and sum rules.
    ModulationRule rule = ModulationRule::OffsetProduct;
    float emptyState = 0.0f;
    if (offsetForm_ != 1)
    {
        rule = gainMode_ < 2 ? ModulationRule::Product : ModulationRule::Sum;
        emptyState = gainMode_ < 2 ? 1.0f : 0.0f;
    }
    for (int32_t i = 0; i < kBanks; ++i) prefetchSources(shell_.inputs.lists[kSignalsA + i], n);
    for (int32_t i = 0; i < kModulationLists; ++i)
        evaluateModulation(shell_.inputs.lists[i], shell_.mod[i], rule, emptyState, n, shell_.k.k2,
                           shell_.revision);

    // Whether a gain moved in this block's step (bit for bit: a signed zero counts).
    bool moved = false;
    auto step = [&moved, kB = shell_.k.kB](float& gain, float target)
    {
        const float before = gain;
        gain = dsp::flushTinyOrNan(stepGain(gain, target, kB));
        moved = moved || std::bit_cast<uint32_t>(gain) != std::bit_cast<uint32_t>(before);
    };
    for (int32_t i = 0; i < kBanks; ++i) step(gains_.bank[i], gains_.bankTarget[i]);
    step(gains_.stage, gains_.stageTarget);
    step(gains_.level, gains_.levelTarget);

    if (offsetForm_ == 1 && processDirect(out, n, moved)) return;
    for (ModulationChannel& m : shell_.mod) m.expand(n);

    bool any = false;
    for (int32_t i = 0; i < kBanks; ++i)
    {
        Bank& b = bank_[i];
        ModInputList16& signals = shell_.inputs.lists[kSignalsA + i];
        if (signals.empty())
        {
            if (b.present)
            {
                b.present = 0;
                std::fill(b.buffer, b.buffer + n, 0.0f);
            }
            continue;
        }
        b.present = 1;
        // The first bank's weighted sum goes into the output, every later one adds to it.
        const float g = gains_.bank[i];
        const ModulationChannel& m = shell_.mod[i];
        if (singlePerSampleEntry(signals))
        {
            const float w = stepWeight(signals.slots[0], shell_.k.kB);
            const float* v = sourceData(signals.slots[0].source);
            auto in = [w, v](int32_t j) { return w * v[j]; };
            any ? weightBank<true>(out, g, m, in) : weightBank<false>(out, g, m, in);
        }
        else
        {
            // Every entry counts sample by sample; a per-block source holds its one value.
            sumSignalBank(signals, b.buffer, n, shell_.k.kB, true);
            const float* s = b.buffer;
            auto in = [s](int32_t j) { return s[j]; };
            any ? weightBank<true>(out, g, m, in) : weightBank<false>(out, g, m, in);
        }
        any = true;
    }
    if (!any)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }

    if (!shell_.mod[3].present) return;
    const float d = gains_.stage;
    const float l = gains_.level;
    const float* m = shell_.mod[3].buffer;
    if (offsetForm_ == 1)
        for (int32_t j = 0; j < n; ++j) out[j] = out[j] * m[j] * d * l;
    else
        for (int32_t j = 0; j < n; ++j) out[j] = out[j] * (m[j] + d) * l;
}

namespace
{
// One pass of the usual wiring with held bank-gain modulations: o[j] = sum of v_i[j] c_i over the
// banks in kMask (bit i: bank i), times m[j] when kStage. Every per-block factor is folded into
// the c_i.
template <int kMask, bool kStage>
__attribute__((always_inline)) inline void mixPass(float* __restrict o,
                                                   const float* const __restrict* v, const float* c,
                                                   const float* __restrict m, int32_t n)
{
    const float* __restrict v0 = v[0];
    const float* __restrict v1 = v[1];
    const float* __restrict v2 = v[2];
    const float c0 = c[0], c1 = c[1], c2 = c[2];
    for (int32_t j = 0; j < n; ++j)
    {
        float x = 0.0f;
        if constexpr ((kMask & 1) != 0) x = v0[j] * c0;
        if constexpr ((kMask & 2) != 0) x = (kMask & 1) != 0 ? x + v1[j] * c1 : v1[j] * c1;
        if constexpr ((kMask & 4) != 0) x = (kMask & 3) != 0 ? x + v2[j] * c2 : v2[j] * c2;
        if constexpr (kStage) x *= m[j];
        o[j] = x;
    }
}

// With AVX2 eight samples go through one register: the same operations on each sample (no
// fused multiply-adds), so the same values as the baseline build.
template <bool kStage>
TS_TARGET_CLONES("avx2", "default")
void mixBanks(float* o, const float* const __restrict* v, const float* c, const float* m, int32_t n)
{
    const int32_t banks = (c[0] != 0.0f ? 1 : 0) | (c[1] != 0.0f ? 2 : 0) | (c[2] != 0.0f ? 4 : 0);
    switch (banks)
    {
    case 1:
        return mixPass<1, kStage>(o, v, c, m, n);
    case 2:
        return mixPass<2, kStage>(o, v, c, m, n);
    case 3:
        return mixPass<3, kStage>(o, v, c, m, n);
    case 4:
        return mixPass<4, kStage>(o, v, c, m, n);
    case 5:
        return mixPass<5, kStage>(o, v, c, m, n);
    case 6:
        return mixPass<6, kStage>(o, v, c, m, n);
    case 7:
        return mixPass<7, kStage>(o, v, c, m, n);
    default:
        std::fill(o, o + n, 0.0f);
    }
}
} // namespace

bool CMixerVCAMulti::processSettled(float* out)
{
    // Each held list still holds while every entry reads a per-block source whose value is the
    // one it held (its revision and rule stay those of the settling block while the mixer's
    // revision does), or whose new value leaves the list's glide at rest.
    for (int32_t k = 0; k < settled_.heldCount; ++k)
        if (!mixer_detail::holdsValue(settled_.heldSource[k], settled_.heldValue[k]))
        {
            if (!restsOnNewValues()) return false;
            break;
        }
    const int32_t n = settled_.blockLength;
    const float* __restrict v[kBanks];
    for (int32_t i = 0; i < kBanks; ++i)
    {
        const ModOutput* s = settled_.signal[i];
        if (isPerBlock(s)) return false;
        v[i] = sourceData(s);
        prefetchBlock(v[i], n);
    }
    mixBanks<false>(out, v, settled_.factor, nullptr, n);
    return true;
}

void CMixerVCAMulti::copyHeldValues(const ModulationChannel& ch, int32_t count, int32_t at)
{
    // A loop over the few entries with a fixed bound: one of the list's own length would become
    // a call to copy a few bytes.
    for (int32_t e = 0; e < ModulationChannel::kHeldInputs; ++e)
        if (e < count) settled_.heldValue[at + e] = ch.heldInputs[e];
}

bool CMixerVCAMulti::restsOnNewValues()
{
    // What the block's own evaluation would find, list by list: a list whose values are the held
    // ones holds; one whose new values leave its glide where it rests (a step too small to move
    // it) holds the same value, now on the new values. The gains and weights rest (nothing moved
    // in the settling block), so the block's factors are the settled ones. A list whose glide
    // moves ends it here, the lists before it left as that evaluation would leave them.
    constexpr ModulationRule kRule = ModulationRule::OffsetProduct; // the settled wiring's rule
    int32_t held = 0;
    for (int32_t i = 0; i < kModulationLists; ++i)
    {
        const ModInputList16& list = shell_.inputs.lists[i];
        if (list.count <= 0) continue;
        ModulationChannel& ch = shell_.mod[i];
        if (!mixer_detail::stillHeld(list, ch, kRule, shell_.revision) &&
            !(mixer_detail::evaluateHeld<kRule>(list, ch, shell_.k.k2, shell_.revision) &&
              ch.heldValid))
            return false;
        copyHeldValues(ch, list.count, held);
        held += list.count;
    }
    return true;
}

bool CMixerVCAMulti::settle(const float c[kBanks])
{
    int32_t held = 0;
    for (int32_t i = 0; i < kModulationLists; ++i)
    {
        const ModInputList16& list = shell_.inputs.lists[i];
        if (list.count <= 0) continue;
        if (!shell_.mod[i].heldValid || held + list.count > kSettledHeld) return false;
        for (int32_t e = 0; e < list.count; ++e)
            settled_.heldSource[held + e] = list.slots[e].source;
        copyHeldValues(shell_.mod[i], list.count, held);
        held += list.count;
    }
    settled_.heldCount = held;
    for (int32_t i = 0; i < kBanks; ++i)
        settled_.signal[i] = shell_.inputs.lists[kSignalsA + i].slots[0].source;
    std::copy(c, c + kBanks, settled_.factor);
    settled_.blockLength = shell_.blockLength;
    settled_.revision = shell_.revision;
    settled_.valid = true;
    return true;
}

bool CMixerVCAMulti::processDirect(float* out, int32_t n, bool moved)
{
    for (int32_t i = 0; i < kBanks; ++i)
        if (!singlePerSampleEntry(shell_.inputs.lists[kSignalsA + i])) return false;
    // The usual wiring: each of the three lines one per-sample source. Every sample's weighted
    // bank sum and output stage then form in one pass.
    float w[kBanks], g[kBanks];
    const float* __restrict v[kBanks];
    const float* __restrict mv[kBanks];
    // A bank-gain modulation that holds one value over the block (per-block sources whose glide
    // has settled: the usual pan and level) multiplies as that value without a buffer; `varying`
    // marks the banks that read theirs.
    float held[kBanks];
    int32_t varying = 0;
    for (int32_t i = 0; i < kBanks; ++i)
    {
        ModInputEntry& e = shell_.inputs.lists[kSignalsA + i].slots[0];
        const ModulationChannel& c = shell_.mod[i];
        bank_[i].present = 1;
        const float before = e.amountInUse;
        w[i] = stepWeight(e, shell_.k.kB);
        moved = moved || std::bit_cast<uint32_t>(w[i]) != std::bit_cast<uint32_t>(before);
        v[i] = sourceData(e.source);
        g[i] = gains_.bank[i];
        held[i] = !c.present ? 1.0f : c.state;
        mv[i] = c.present && !c.constant ? c.buffer : kOnes.values;
        if (c.present && !c.constant) varying |= 1 << i;
    }
    ModulationChannel& stage = shell_.mod[3];
    const float d = gains_.stage;
    const float l = gains_.level;
    float* __restrict o = out;
    if (varying == 0)
    {
        // A bank weighted by nothing is not read.
        float c[kBanks];
        for (int32_t i = 0; i < kBanks; ++i) c[i] = w[i] * g[i] * held[i];
        if (stage.present && !stage.constant)
        {
            for (float& ci : c) ci *= d * l;
            mixBanks<true>(o, v, c, stage.buffer, n);
            return true;
        }
        if (stage.present)
        {
            const float f = stage.state * d * l;
            for (float& ci : c) ci *= f;
        }
        mixBanks<false>(o, v, c, nullptr, n);
        // Held modulations that the next block can confirm without evaluating them again.
        if (!moved) settle(c);
        return true;
    }
    auto sum = [&](int32_t j)
    {
        float x = w[0] * v[0][j] * g[0] * mv[0][j];
        x = x + w[1] * v[1][j] * g[1] * mv[1][j];
        return x + w[2] * v[2][j] * g[2] * mv[2][j];
    };
    // Held values go through their buffers here: this wiring is rare.
    for (int32_t i = 0; i < kBanks; ++i)
        if (shell_.mod[i].constant)
        {
            shell_.mod[i].expand(n);
            mv[i] = shell_.mod[i].buffer;
        }
    stage.expand(n);
    if (!stage.present)
    {
        for (int32_t j = 0; j < n; ++j) o[j] = sum(j);
        return true;
    }
    const float* __restrict m = stage.buffer;
    for (int32_t j = 0; j < n; ++j) o[j] = sum(j) * m[j] * d * l;
    return true;
}
