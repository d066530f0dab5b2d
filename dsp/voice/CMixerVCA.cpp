#include "dsp/voice/CMixerVCA.h"

#include <algorithm>
#include <new>

int32_t CMixerVCA::init(float sampleRate, int32_t blockLength)
{
    free();
    blockLength_ = usableBlockLength(blockLength);
    sampleRate_ = isUsableSampleRate(sampleRate) ? sampleRate : 44100.0f;
    samplesPerMs_ = sampleRate_ * 0.001f;
    k_ = MixerCoefficients::compute(samplesPerMs_, blockLength_);

    inputs_.clear();
    for (auto& m : mod_) m = ModulationChannel{};
    bankGain_ = bankGainTarget_ = 1.0f;
    stageGain_ = stageGainTarget_ = 1.0f;
    level_ = levelTarget_ = 1.0f;
    blockSum_ = 0.0f;
    latch_ = 0;
    use_ = MixerUse{};
    snapRequest_ = 0;

    const bool outputOk =
        output_.allocate(blockLength_, kValueFloat, kRatePerSample, kPolarityBipolar);
    modBuffers_.reset(new (std::nothrow) float[2 * blockLength_]());
    if (!outputOk || !modBuffers_)
    {
        free();
        return 1;
    }
    for (int32_t i = 0; i < 2; ++i) mod_[i].buffer = modBuffers_.get() + i * blockLength_;
    return 0;
}

void CMixerVCA::setSampleRate(float sampleRate)
{
    if (!isUsableSampleRate(sampleRate)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    k_ = MixerCoefficients::compute(samplesPerMs_, blockLength_ > 0 ? blockLength_ : 44);
}

void CMixerVCA::free()
{
    output_.free();
    modBuffers_.reset();
    for (auto& m : mod_) m.buffer = nullptr;
}

void CMixerVCA::setGain(float value, int32_t kind)
{
    if (!std::isfinite(value)) return;
    switch (kind)
    {
    case kGainBank:
        bankGainTarget_ = value;
        break;
    case kGainOutputStage:
        stageGainTarget_ = value;
        break;
    case kGainOutputLevel:
        levelTarget_ = value;
        break;
    default:
        break;
    }
}

void CMixerVCA::setVoiceActive(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    if (now == latch_) return;
    if (now)
    {
        inputs_.lists[kSignals].snapAmounts();
        bankGain_ = bankGainTarget_;
        stageGain_ = stageGainTarget_;
        level_ = levelTarget_;
        snapRequest_ = 1;
    }
    else
    {
        output_.clear();
    }
    latch_ = now;
}

void CMixerVCA::clearBuffers()
{
    output_.clear();
    if (modBuffers_) std::fill(modBuffers_.get(), modBuffers_.get() + 2 * blockLength_, 0.0f);
}

void CMixerVCA::process()
{
    float* out = output_.buffer();
    if (!out || !modBuffers_) return;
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
    evaluateModulation(inputs_.lists[kBankGainModulation], mod_[0], ModulationRule::Signed, 1.0f, n,
                       k_.k2, &snapRequest_);
    evaluateModulation(inputs_.lists[kOutputModulation], mod_[1], ModulationRule::Signed, 1.0f, n,
                       k_.k2, &snapRequest_);

    ModInputList16& signals = inputs_.lists[kSignals];
    if (signals.empty())
    {
        std::fill(out, out + n, 0.0f);
        return;
    }

    // The bank goes straight into the output buffer. With per-block sources only, the output is
    // one value per block and the stages below treat element 0 alone.
    const BankSum bank = sumSignalBank(signals, out, n, k_.kB, false);
    int32_t count = n;
    if (bank.perSample)
    {
        output_.output().rate = kRatePerSample;
        if (bank.perBlock) addSmoothedBlockPart(out, n, bank.blockSum, blockSum_, k_.kB);
    }
    else
    {
        output_.output().rate = kRatePerBlock;
        out[0] = bank.blockSum;
        blockSum_ = bank.blockSum;
        count = 1;
    }

    bankGain_ = flushTiny(stepGain(bankGain_, bankGainTarget_, k_.kB));
    const float g = bankGain_;
    if (mod_[0].present)
    {
        const float* m = mod_[0].buffer;
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * g * m[j];
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) out[j] *= g;
    }

    stageGain_ = flushTiny(stepGain(stageGain_, stageGainTarget_, k_.kB));
    const float d = stageGain_;
    if (mod_[1].present)
    {
        const float* m = mod_[1].buffer;
        for (int32_t j = 0; j < count; ++j) out[j] *= d + m[j];
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) out[j] *= d;
    }

    const float t = levelTarget_;
    if (std::fabs(t - level_) > kMixerSnapDistance)
    {
        if (count == n)
        {
            float l = level_;
            for (int32_t j = 0; j < n; ++j)
            {
                l += (t - l) * k_.k10;
                out[j] *= l;
            }
            level_ = l;
        }
        else
        {
            level_ = t;
            out[0] *= t;
        }
    }
    else
    {
        level_ = t;
        if (t != 1.0f)
            for (int32_t j = 0; j < count; ++j) out[j] *= t;
    }
}
