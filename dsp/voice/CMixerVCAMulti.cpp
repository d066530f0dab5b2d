#include "dsp/voice/CMixerVCAMulti.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int32_t kModulationLists = 4;
constexpr int32_t kInternalBuffers = kModulationLists + CMixerVCAMulti::kBanks;
} // namespace

int32_t CMixerVCAMulti::init(float sampleRate, int32_t blockLength)
{
    free();
    blockLength_ = usableBlockLength(blockLength);
    sampleRate_ = isUsableSampleRate(sampleRate) ? sampleRate : 44100.0f;
    samplesPerMs_ = sampleRate_ * 0.001f;
    k_ = MixerCoefficients::compute(samplesPerMs_, blockLength_);

    inputs_.clear();
    for (auto& m : mod_) m = ModulationChannel{};
    for (auto& b : bank_) b = Bank{};
    for (int32_t i = 0; i < kBanks; ++i) gain_[i] = gainTarget_[i] = 1.0f;
    stageGain_ = stageGainTarget_ = 1.0f;
    level_ = levelTarget_ = 1.0f;
    gainMode_ = 0;
    offsetForm_ = 1;
    latch_ = 0;
    use_ = MixerUse{};

    const bool outputOk =
        output_.allocate(blockLength_, kValueFloat, kRatePerSample, kPolarityBipolar);
    buffers_.reset(new (std::nothrow) float[kInternalBuffers * blockLength_]());
    if (!outputOk || !buffers_)
    {
        free();
        return 1;
    }
    float* p = buffers_.get();
    for (auto& m : mod_) m.buffer = p, p += blockLength_;
    for (auto& b : bank_) b.buffer = p, p += blockLength_;
    return 0;
}

void CMixerVCAMulti::setSampleRate(float sampleRate)
{
    if (!isUsableSampleRate(sampleRate)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    k_ = MixerCoefficients::compute(samplesPerMs_, blockLength_ > 0 ? blockLength_ : 44);
}

void CMixerVCAMulti::free()
{
    output_.free();
    buffers_.reset();
    for (auto& m : mod_) m.buffer = nullptr;
    for (auto& b : bank_) b.buffer = nullptr;
}

void CMixerVCAMulti::setGain(float value, int32_t kind)
{
    if (!std::isfinite(value)) return;
    if (kind >= 0 && kind < kBanks)
        gainTarget_[kind] = value;
    else if (kind == kGainOutputStage)
        stageGainTarget_ = value;
    else if (kind == kGainOutputLevel)
        levelTarget_ = value;
}

void CMixerVCAMulti::setVoiceActive(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    if (now == latch_) return;
    if (now)
    {
        for (int32_t i = 0; i < kBanks; ++i)
        {
            inputs_.lists[kSignalsA + i].snapAmounts();
            gain_[i] = gainTarget_[i];
        }
        stageGain_ = stageGainTarget_;
        level_ = levelTarget_;
    }
    else
    {
        output_.clear();
    }
    latch_ = now;
}

void CMixerVCAMulti::clearBuffers()
{
    output_.clear();
    if (buffers_) std::fill(buffers_.get(), buffers_.get() + kModulationLists * blockLength_, 0.0f);
    for (auto& b : bank_) b.present = 0;
}

void CMixerVCAMulti::weightBank(float* s, float g, const ModulationChannel& m) const
{
    const int32_t n = blockLength_;
    const float* mv = m.buffer;
    if (!m.present)
    {
        for (int32_t j = 0; j < n; ++j) s[j] *= g;
    }
    else if (offsetForm_ == 1)
    {
        for (int32_t j = 0; j < n; ++j) s[j] = s[j] * g * mv[j];
    }
    else if (gainMode_ == 0)
    {
        for (int32_t j = 0; j < n; ++j) s[j] *= g + mv[j];
    }
    else if (gainMode_ == 1)
    {
        for (int32_t j = 0; j < n; ++j) s[j] = s[j] * (mv[j] + 1.0f) * g;
    }
    else
    {
        for (int32_t j = 0; j < n; ++j) s[j] = s[j] * std::max(0.0f, mv[j] + 1.0f) * g;
    }
}

void CMixerVCAMulti::process()
{
    float* out = output_.buffer();
    if (!out || !buffers_) return;
    if (!(use_.inUse && latch_))
    {
        if (use_.clearPending)
        {
            use_.clearPending = 0;
            clearBuffers();
        }
        return;
    }

    const int32_t n = blockLength_;
    // An empty list's smoothing state rests at 1 under the product rule and at 0 under the
    // offset-product and sum rules.
    ModulationRule rule = ModulationRule::OffsetProduct;
    float emptyState = 0.0f;
    if (offsetForm_ != 1)
    {
        rule = gainMode_ < 2 ? ModulationRule::Product : ModulationRule::Sum;
        emptyState = gainMode_ < 2 ? 1.0f : 0.0f;
    }
    for (int32_t i = 0; i < kModulationLists; ++i)
        evaluateModulation(inputs_.lists[i], mod_[i], rule, emptyState, n, k_.k2);

    for (int32_t i = 0; i < kBanks; ++i)
        gain_[i] = flushTiny(stepGain(gain_[i], gainTarget_[i], k_.kB));
    stageGain_ = flushTiny(stepGain(stageGain_, stageGainTarget_, k_.kB));
    level_ = flushTiny(stepGain(level_, levelTarget_, k_.kB));

    bool any = false;
    for (int32_t i = 0; i < kBanks; ++i)
    {
        Bank& b = bank_[i];
        ModInputList16& signals = inputs_.lists[kSignalsA + i];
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
        // Every entry counts sample by sample; a per-block source holds its one value.
        sumSignalBank(signals, b.buffer, n, k_.kB, true);
        weightBank(b.buffer, gain_[i], mod_[i]);
        if (!any)
            std::copy(b.buffer, b.buffer + n, out);
        else
            for (int32_t j = 0; j < n; ++j) out[j] += b.buffer[j];
        any = true;
    }
    if (!any)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }

    if (!mod_[3].present) return;
    const float d = stageGain_;
    const float l = level_;
    const float* m = mod_[3].buffer;
    if (offsetForm_ == 1)
        for (int32_t j = 0; j < n; ++j) out[j] = out[j] * m[j] * d * l;
    else
        for (int32_t j = 0; j < n; ++j) out[j] = out[j] * (m[j] + d) * l;
}
