#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <new>

int32_t CMixerVCADouble::init(float sampleRate, int32_t blockLength)
{
    const bool ok = shell_.init(sampleRate, blockLength);
    gains_.reset();
    settled_ = Settled{};
    for (int32_t i = 0; i < kBanks; ++i)
    {
        bank_[i] = Bank{};
        bank_[i].buffer = shell_.bankBuffer[i];
    }
    enabled_ = 1;
    latch_ = 0;
    gainMode_ = 0;
    clamp_ = 0;
    offsetForm_ = 1;
    return ok ? 0 : 1;
}

void CMixerVCADouble::setSampleRate(float sampleRate)
{
    shell_.setSampleRate(sampleRate);
}

void CMixerVCADouble::free()
{
    shell_.free();
    for (auto& b : bank_) b.buffer = nullptr;
}

void CMixerVCADouble::setGain(float value, int32_t kind)
{
    ++shell_.revision;
    gains_.set(value, kind);
}

void CMixerVCADouble::setModulationMode(int32_t mode, int32_t offsetForm)
{
    ++shell_.revision;
    offsetForm_ = offsetForm;
    if (mode == 2)
    {
        clamp_ = 1;
        gainMode_ = 0;
    }
    else
    {
        gainMode_ = mode;
    }
}

bool CMixerVCADouble::silences(int32_t bank, const ModOutput* source) const
{
    if (bank < 0 || bank >= kBanks) return false;
    if (gains_.bank[bank] != 0.0f || gains_.bankTarget[bank] != 0.0f) return false;
    // The clamped and the plain additive forms add the modulation to the gain.
    const bool multiplied = offsetForm_ == 1 || gainMode_ != 0;
    if (!multiplied && !shell_.inputs.lists[kBankGainModulationA + bank].empty()) return false;
    return holds(bank, source);
}

bool CMixerVCADouble::holds(int32_t bank, const ModOutput* source) const
{
    if (bank < 0 || bank >= kBanks) return false;
    for (const ModInputEntry& e : shell_.inputs.lists[kSignalsA + bank])
        if (e.source == source) return true;
    return false;
}

void CMixerVCADouble::latch(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    if (now == latch_) return;
    ++shell_.revision;
    if (now)
    {
        shell_.inputs.lists[kSignalsA].snapAmounts();
        shell_.inputs.lists[kSignalsB].snapAmounts();
        gains_.snap();
    }
    else
    {
        shell_.output.clear();
    }
    latch_ = now;
}

void CMixerVCADouble::setVoiceActive(int32_t on)
{
    latch(on);
}

void CMixerVCADouble::setEnabled(int32_t on)
{
    // Switching the line goes through the same transition as the voice's latch, so a line
    // switched off falls silent at once and one switched on starts at its targets.
    latch(on);
    enabled_ = on != 0 ? 1 : 0;
}

void CMixerVCADouble::clearBuffers()
{
    shell_.clearAllBuffers();
    for (auto& b : bank_) b.present = 0;
}

template <class Input>
void CMixerVCADouble::weightBank(float* s, int32_t count, float g, const ModulationChannel& m,
                                 Input in) const
{
    const float* __restrict mv = m.buffer;
    if (!m.present)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = in(j)*g;
    }
    else if (offsetForm_ == 1)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = in(j)*g * mv[j];
    }
    else if (gainMode_ != 0)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = in(j) * (mv[j] + 1.0f) * g;
    }
    else if (clamp_ == 1)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = in(j)*std::min(1.0f, std::max(0.0f, g + mv[j]));
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) s[j] = in(j) * (g + mv[j]);
    }
}

void CMixerVCADouble::runBank(int32_t bank)
{
    Bank& b = bank_[bank];
    const int32_t n = shell_.blockLength;
    ModInputList16& list = shell_.inputs.lists[kSignalsA + bank];
    if (singlePerSampleEntry(list))
    {
        const float w = stepWeight(list.slots[0], shell_.k.kB);
        const float* v = sourceData(list.slots[0].source);
        b.perSample = true;
        weightBank(b.buffer, n, gains_.bank[bank], shell_.mod[bank],
                   [w, v](int32_t j) { return w * v[j]; });
        return;
    }
    const BankSum sum = sumSignalBank(list, b.buffer, n, shell_.k.kB, false);
    b.perSample = sum.perSample;
    float* s = b.buffer;
    auto stored = [s](int32_t j) { return s[j]; };
    if (sum.perSample)
    {
        if (sum.perBlock)
            addSmoothedBlockPart(b.buffer, n, sum.blockSum, b.blockState, shell_.k.kB);
        weightBank(b.buffer, n, gains_.bank[bank], shell_.mod[bank], stored);
    }
    else
    {
        // Per-block sources only: one bank value, weighted with element 0 of the modulation.
        b.blockState = sum.blockSum;
        b.buffer[0] = sum.blockSum;
        weightBank(b.buffer, 1, gains_.bank[bank], shell_.mod[bank], stored);
    }
}

void CMixerVCADouble::applyOutputStage(float* out, int32_t count) const
{
    if (!shell_.mod[2].present) return;
    const float d = gains_.stage;
    const float l = gains_.level;
    const float* m = shell_.mod[2].buffer;
    if (offsetForm_ == 1)
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * d * m[j] * l;
    else
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * (d + m[j]) * l;
}

namespace
{
// One pass of the usual wiring: o[j] = (A[j] ca + B[j] cb) x (alpha + beta e[j]), each bank and
// the stage factor present by its flag. Every per-block factor (weights, bank gains, the output
// stage's gains) is already folded into ca, cb, alpha and beta.
template <bool kA, bool kB, bool kStage>
__attribute__((always_inline)) inline void
mixPass(float* __restrict o, const float* __restrict va, float ca, const float* __restrict vb,
        float cb, const float* __restrict e, float alpha, float beta, int32_t n)
{
    for (int32_t j = 0; j < n; ++j)
    {
        float x = 0.0f;
        if constexpr (kA) x = va[j] * ca;
        if constexpr (kB) x = kA ? x + vb[j] * cb : vb[j] * cb;
        if constexpr (kStage) x = x * (alpha + beta * e[j]);
        o[j] = x;
    }
}

// With AVX2 eight samples go through one register: the same operations on each sample (no
// fused multiply-adds), so the same values as the baseline build.
template <bool kStage>
TS_TARGET_CLONES("avx2", "default")
void mixBanks(float* o, const float* va, float ca, const float* vb, float cb, const float* e,
              float alpha, float beta, int32_t n)
{
    if (ca != 0.0f && cb != 0.0f)
        mixPass<true, true, kStage>(o, va, ca, vb, cb, e, alpha, beta, n);
    else if (ca != 0.0f)
        mixPass<true, false, kStage>(o, va, ca, vb, cb, e, alpha, beta, n);
    else if (cb != 0.0f)
        mixPass<false, true, kStage>(o, va, ca, vb, cb, e, alpha, beta, n);
    else
        std::fill(o, o + n, 0.0f);
}
} // namespace

void CMixerVCADouble::mixDirect(float* out, int32_t n, const float* const source[kBanks],
                                const float weight[kBanks], ModulationRule rule, Settled* settle)
{
    // A bank whose weight or gain is zero passes nothing and is not read.
    float ca = source[0] ? weight[0] * gains_.bank[0] : 0.0f;
    float cb = source[1] ? weight[1] * gains_.bank[1] : 0.0f;
    ModulationChannel& stage = shell_.mod[2];
    const ModInputList16& stageList = shell_.inputs.lists[kOutputModulation];
    const float d = gains_.stage;
    const float l = gains_.level;
    // The output stage multiplies by d m l (offset form) or (d + m) l (plain form), and applies
    // only while its list has entries.
    LinearModulation lin;
    if (!linearModulation(stageList, stage, rule, n, lin))
    {
        evaluateModulation(stageList, stage, rule, 1.0f, n, shell_.k.k2, shell_.revision);
        if (!stage.present)
        {
            if (settle)
            {
                settle->stage = SettledStage::Absent;
                settle->factor[0] = ca;
                settle->factor[1] = cb;
            }
            mixBanks<false>(out, source[0], ca, source[1], cb, nullptr, 0.0f, 1.0f, n);
            return;
        }
        if (stage.constant)
        {
            const float f = offsetForm_ == 1 ? d * stage.state * l : (d + stage.state) * l;
            mixBanks<false>(out, source[0], ca * f, source[1], cb * f, nullptr, 0.0f, 1.0f, n);
            return;
        }
        lin = LinearModulation{stage.buffer, 0.0f, 1.0f};
    }
    else if (settle)
    {
        settle->stage = SettledStage::Linear;
        settle->stageSource = stageList.slots[0].source;
        settle->lineAlpha = lin.alpha;
        settle->beta = lin.beta;
    }
    float alpha = lin.alpha;
    if (offsetForm_ == 1)
    {
        ca *= d * l;
        cb *= d * l;
    }
    else
    {
        alpha += d;
        ca *= l;
        cb *= l;
    }
    if (settle && settle->stage == SettledStage::Linear)
    {
        settle->factor[0] = ca;
        settle->factor[1] = cb;
        settle->alpha = alpha;
    }
    mixBanks<true>(out, source[0], ca, source[1], cb, lin.v, alpha, lin.beta, n);
}

bool CMixerVCADouble::processSettled(float* out, ModulationRule rule)
{
    const int32_t n = settled_.blockLength;
    const float* source[kBanks] = {nullptr, nullptr};
    for (int32_t i = 0; i < kBanks; ++i)
    {
        const ModOutput* s = settled_.source[i];
        if (!s) continue;
        if (isPerBlock(s)) return false;
        source[i] = sourceData(s);
        prefetchBlock(source[i], n);
    }
    shell_.output.output().rate = kRatePerSample;
    const float* f = settled_.factor;
    if (settled_.stage == SettledStage::Absent)
    {
        // The empty list leaves its channel as the settling block set it.
        mixBanks<false>(out, source[0], f[0], source[1], f[1], nullptr, 0.0f, 1.0f, n);
        return true;
    }
    if (settled_.stage == SettledStage::Linear && !isPerBlock(settled_.stageSource))
    {
        // The channel's flags stay as the settling block set them; its state, the last sample's
        // value, is kept here until the mixer leaves the settled state.
        const float* v = sourceData(settled_.stageSource);
        prefetchBlock(v, n);
        settled_.stageState = settled_.lineAlpha + settled_.beta * v[n - 1];
        settled_.stageStatePending = true;
        mixBanks<true>(out, source[0], f[0], source[1], f[1], v, settled_.alpha, settled_.beta, n);
        return true;
    }
    restoreStageState();
    prefetchSources(shell_.inputs.lists[kOutputModulation], n);
    mixDirect(out, n, source, settled_.weight, rule);
    return true;
}

void CMixerVCADouble::restoreStageState()
{
    if (!settled_.stageStatePending) return;
    shell_.mod[2].state = settled_.stageState;
    settled_.stageStatePending = false;
}

void CMixerVCADouble::process()
{
    float* out = shell_.output.buffer();
    if (!shell_.ready()) return;
    if (!(shell_.use.inUse && latch_ && enabled_))
    {
        if (shell_.use.clearPending)
        {
            shell_.use.clearPending = 0;
            clearBuffers();
        }
        return;
    }

    const ModulationRule rule =
        offsetForm_ == 1 ? ModulationRule::OffsetProduct : ModulationRule::Product;
    if (settled_.valid)
    {
        if (settled_.revision == shell_.revision && processSettled(out, rule)) return;
        restoreStageState();
        settled_.valid = false;
    }
    const int32_t n = shell_.blockLength;
    for (int32_t i : {kSignalsA, kSignalsB, kOutputModulation})
        prefetchSources(shell_.inputs.lists[i], n);
    for (int32_t i = 0; i < kBanks; ++i)
    {
        evaluateModulation(shell_.inputs.lists[i], shell_.mod[i], rule, 1.0f, n, shell_.k.k2,
                           shell_.revision);
        shell_.mod[i].expand(n);
    }

    // Whether a gain or a weight moved in this block's step.
    bool moved = false;
    for (int32_t i = 0; i < kBanks; ++i)
    {
        // A glide whose step no longer moves it (the step rounds away, or flushes to zero in the
        // audio thread's mode) lands on its target instead of stopping just short of it.
        const float before = gains_.bank[i];
        const float g = stepGain(before, gains_.bankTarget[i], shell_.k.kB);
        gains_.bank[i] = dsp::flushTinyOrNan(g == before ? gains_.bankTarget[i] : g);
        moved = moved || !(gains_.bank[i] == before);
    }
    const float stageBefore = gains_.stage;
    const float levelBefore = gains_.level;
    gains_.stage = dsp::flushTinyOrNan(stepGain(gains_.stage, gains_.stageTarget, shell_.k.kB));
    gains_.level = stepGain(gains_.level, gains_.levelTarget, shell_.k.kB);
    moved = moved || !(gains_.stage == stageBefore) || !(gains_.level == levelBefore);

    // The usual wiring: each bank one per-sample source, its gain unmodulated. Its weighted
    // samples then go straight into the output's one pass instead of through the bank buffer.
    bool direct = true;
    for (int32_t i = 0; i < kBanks; ++i)
    {
        const ModInputList16& list = shell_.inputs.lists[kSignalsA + i];
        direct = direct && (list.empty() || (singlePerSampleEntry(list) && !shell_.mod[i].present));
    }
    float directWeight[kBanks] = {0.0f, 0.0f};
    const float* directSource[kBanks] = {nullptr, nullptr};

    for (int32_t i = 0; i < kBanks; ++i)
    {
        Bank& b = bank_[i];
        if (!shell_.inputs.lists[kSignalsA + i].empty())
        {
            b.present = 1;
            if (direct)
            {
                ModInputEntry& e = shell_.inputs.lists[kSignalsA + i].slots[0];
                const float before = e.amountInUse;
                directWeight[i] = stepWeight(e, shell_.k.kB);
                moved = moved || !(directWeight[i] == before);
                directSource[i] = sourceData(e.source);
                b.perSample = true;
            }
            else
            {
                runBank(i);
            }
        }
        else if (b.present)
        {
            b.present = 0;
            std::fill(b.buffer, b.buffer + n, 0.0f);
            Bank& other = bank_[1 - i];
            if (shell_.inputs.lists[kSignalsA + (1 - i)].empty())
            {
                std::fill(other.buffer, other.buffer + n, 0.0f);
                std::fill(out, out + n, 0.0f);
            }
        }
    }

    const bool emptyA = shell_.inputs.lists[kSignalsA].empty();
    const bool emptyB = shell_.inputs.lists[kSignalsB].empty();
    if (emptyA && emptyB)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }
    if (direct)
    {
        if (!moved)
        {
            settled_.valid = true;
            settled_.revision = shell_.revision;
            settled_.blockLength = n;
            settled_.stage = SettledStage::Evaluated;
            for (int32_t i = 0; i < kBanks; ++i)
            {
                const ModInputList16& list = shell_.inputs.lists[kSignalsA + i];
                settled_.source[i] = list.empty() ? nullptr : list.slots[0].source;
                settled_.weight[i] = directWeight[i];
            }
        }
        shell_.output.output().rate = kRatePerSample;
        mixDirect(out, n, directSource, directWeight, rule, moved ? nullptr : &settled_);
        return;
    }

    evaluateModulation(shell_.inputs.lists[kOutputModulation], shell_.mod[2], rule, 1.0f, n,
                       shell_.k.k2, shell_.revision);
    shell_.mod[2].expand(n);
    const bool perSample = (!emptyA && bank_[0].perSample) || (!emptyB && bank_[1].perSample);
    if (perSample)
    {
        // A bank of per-block sources adds its one value to every sample of the other.
        shell_.output.output().rate = kRatePerSample;
        // The sum starts at 0 and adds bank A, then bank B; a bank of per-block sources adds its
        // one value, an empty bank adds 0 (which leaves 0 + x as it is). Local pointers let the
        // loops run vectorised.
        float* __restrict o = out;
        const float* __restrict a = bank_[0].buffer;
        const float* __restrict b = bank_[1].buffer;
        const bool samplesA = !emptyA && bank_[0].perSample;
        const bool samplesB = !emptyB && bank_[1].perSample;
        const float heldA = emptyA ? 0.0f : a[0];
        const float heldB = emptyB ? 0.0f : b[0];
        // The output stage applies in the same pass.
        auto sumBanks = [&](auto stage)
        {
            if (samplesA && samplesB)
                for (int32_t j = 0; j < n; ++j) o[j] = stage(j, (0.0f + a[j]) + b[j]);
            else if (samplesA)
                for (int32_t j = 0; j < n; ++j) o[j] = stage(j, (0.0f + a[j]) + heldB);
            else
                for (int32_t j = 0; j < n; ++j) o[j] = stage(j, (0.0f + heldA) + b[j]);
        };
        const float d = gains_.stage;
        const float l = gains_.level;
        const float* __restrict m = shell_.mod[2].buffer;
        if (!shell_.mod[2].present)
            sumBanks([](int32_t, float x) { return x; });
        else if (offsetForm_ == 1)
            sumBanks([=](int32_t j, float x) { return x * d * m[j] * l; });
        else
            sumBanks([=](int32_t j, float x) { return x * (d + m[j]) * l; });
    }
    else
    {
        shell_.output.output().rate = kRatePerBlock;
        out[0] = 0.0f;
        for (int32_t i = 0; i < kBanks; ++i)
            if (!shell_.inputs.lists[kSignalsA + i].empty()) out[0] += bank_[i].buffer[0];
        applyOutputStage(out, 1);
    }
}
