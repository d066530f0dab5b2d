#include "dsp/voice/CMixerVCADouble.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int32_t kInternalBuffers = 5;
}

int32_t CMixerVCADouble::init(float sampleRate, int32_t blockLength)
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
    enabled_ = 1;
    latch_ = 0;
    use_ = MixerUse{};
    gainMode_ = 0;
    clamp_ = 0;
    offsetForm_ = 1;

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

void CMixerVCADouble::setSampleRate(float sampleRate)
{
    if (!isUsableSampleRate(sampleRate)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    k_ = MixerCoefficients::compute(samplesPerMs_, blockLength_ > 0 ? blockLength_ : 44);
}

void CMixerVCADouble::free()
{
    output_.free();
    buffers_.reset();
    for (auto& m : mod_) m.buffer = nullptr;
    for (auto& b : bank_) b.buffer = nullptr;
}

void CMixerVCADouble::setGain(float value, int32_t kind)
{
    if (!std::isfinite(value)) return;
    if (kind >= 0 && kind < kBanks)
        gainTarget_[kind] = value;
    else if (kind == kGainOutputStage)
        stageGainTarget_ = value;
    else if (kind == kGainOutputLevel)
        levelTarget_ = value;
}

void CMixerVCADouble::setModulationMode(int32_t mode, int32_t offsetForm)
{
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

void CMixerVCADouble::latch(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    if (now == latch_) return;
    if (now)
    {
        inputs_.lists[kSignalsA].snapAmounts();
        inputs_.lists[kSignalsB].snapAmounts();
        for (int32_t i = 0; i < kBanks; ++i) gain_[i] = gainTarget_[i];
        stageGain_ = stageGainTarget_;
        level_ = levelTarget_;
    }
    else
    {
        output_.clear();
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
    output_.clear();
    if (buffers_) std::fill(buffers_.get(), buffers_.get() + kInternalBuffers * blockLength_, 0.0f);
    for (auto& b : bank_) b.present = 0;
}

void CMixerVCADouble::weightBank(float* s, int32_t count, float g, const ModulationChannel& m) const
{
    const float* mv = m.buffer;
    if (!m.present)
    {
        for (int32_t j = 0; j < count; ++j) s[j] *= g;
    }
    else if (offsetForm_ == 1)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = s[j] * g * mv[j];
    }
    else if (gainMode_ != 0)
    {
        for (int32_t j = 0; j < count; ++j) s[j] = s[j] * (mv[j] + 1.0f) * g;
    }
    else if (clamp_ == 1)
    {
        for (int32_t j = 0; j < count; ++j) s[j] *= std::min(1.0f, std::max(0.0f, g + mv[j]));
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) s[j] *= g + mv[j];
    }
}

void CMixerVCADouble::runBank(int32_t bank)
{
    Bank& b = bank_[bank];
    const int32_t n = blockLength_;
    const BankSum sum = sumSignalBank(inputs_.lists[kSignalsA + bank], b.buffer, n, k_.kB, false);
    b.perSample = sum.perSample;
    if (sum.perSample)
    {
        if (sum.perBlock) addSmoothedBlockPart(b.buffer, n, sum.blockSum, b.blockState, k_.kB);
        weightBank(b.buffer, n, gain_[bank], mod_[bank]);
    }
    else
    {
        // Per-block sources only: one bank value, weighted with element 0 of the modulation.
        b.blockState = sum.blockSum;
        b.buffer[0] = sum.blockSum;
        weightBank(b.buffer, 1, gain_[bank], mod_[bank]);
    }
}

void CMixerVCADouble::applyOutputStage(float* out, int32_t count) const
{
    if (!mod_[2].present) return;
    const float d = stageGain_;
    const float l = level_;
    const float* m = mod_[2].buffer;
    if (offsetForm_ == 1)
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * d * m[j] * l;
    else
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * (d + m[j]) * l;
}

void CMixerVCADouble::process()
{
    float* out = output_.buffer();
    if (!out || !buffers_) return;
    if (!(use_.inUse && latch_ && enabled_))
    {
        if (use_.clearPending)
        {
            use_.clearPending = 0;
            clearBuffers();
        }
        return;
    }

    const int32_t n = blockLength_;
    const ModulationRule rule =
        offsetForm_ == 1 ? ModulationRule::OffsetProduct : ModulationRule::Product;
    for (int32_t i = 0; i < 3; ++i)
        evaluateModulation(inputs_.lists[i], mod_[i], rule, 1.0f, n, k_.k2);

    for (int32_t i = 0; i < kBanks; ++i)
        gain_[i] = flushTiny(stepGain(gain_[i], gainTarget_[i], k_.kB));
    stageGain_ = flushTiny(stepGain(stageGain_, stageGainTarget_, k_.kB));
    level_ = stepGain(level_, levelTarget_, k_.kB);

    for (int32_t i = 0; i < kBanks; ++i)
    {
        Bank& b = bank_[i];
        if (!inputs_.lists[kSignalsA + i].empty())
        {
            b.present = 1;
            runBank(i);
        }
        else if (b.present)
        {
            b.present = 0;
            std::fill(b.buffer, b.buffer + n, 0.0f);
            Bank& other = bank_[1 - i];
            if (inputs_.lists[kSignalsA + (1 - i)].empty())
            {
                std::fill(other.buffer, other.buffer + n, 0.0f);
                std::fill(out, out + n, 0.0f);
            }
        }
    }

    const bool emptyA = inputs_.lists[kSignalsA].empty();
    const bool emptyB = inputs_.lists[kSignalsB].empty();
    if (emptyA && emptyB)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }

    const bool perSample = (!emptyA && bank_[0].perSample) || (!emptyB && bank_[1].perSample);
    if (perSample)
    {
        // A bank of per-block sources adds its one value to every sample of the other.
        output_.output().rate = kRatePerSample;
        std::fill(out, out + n, 0.0f);
        for (int32_t i = 0; i < kBanks; ++i)
        {
            if (inputs_.lists[kSignalsA + i].empty()) continue;
            const Bank& b = bank_[i];
            if (b.perSample)
                for (int32_t j = 0; j < n; ++j) out[j] += b.buffer[j];
            else
                for (int32_t j = 0; j < n; ++j) out[j] += b.buffer[0];
        }
        applyOutputStage(out, n);
    }
    else
    {
        output_.output().rate = kRatePerBlock;
        out[0] = 0.0f;
        for (int32_t i = 0; i < kBanks; ++i)
            if (!inputs_.lists[kSignalsA + i].empty()) out[0] += bank_[i].buffer[0];
        applyOutputStage(out, 1);
    }
}
