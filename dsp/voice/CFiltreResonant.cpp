/*
 * Implements a filter slot that only sums its audio sources: process() mixes every audio source,
 * each at an amount that glides toward its target once per block, then runs the sum through a
 * one-pole DC blocker. init() sets the block length before setSampleRate() because the glide
 * coefficient depends on it. getSource() and release() switch the slot on and off.
 * setVoiceActive() snaps the amounts and clears the blocker's state when a voice starts. The four
 * input lists are addressed by kind minus one.
 */
#include "dsp/voice/CFiltreResonant.h"

#include "dsp/common/DspMath.h"
#include <cmath>

int32_t CFiltreResonant::init(float sampleRate, int32_t blockLength, const SharedTable*,
                              const SharedTable*)
{
    blockLength_ = blockLength;
    frequencyFactor_ = 1.0f;
    lineOn_ = 1;
    voiceOn_ = active_ = hasRun_ = 0;
    dcState_ = 0.0f;
    denormalCount_ = 0;
    for (auto& l : lists_) l.clear();
    setSampleRate(sampleRate);
    output_.allocate(blockLength, kValueFloat, kRatePerSample, kPolarityBipolar);
    return 0;
}

void CFiltreResonant::setSampleRate(float sampleRate)
{
    // The negated comparison also rejects NaN, so zero, negative and NaN rates keep the previous
    // values.
    if (!(sampleRate > 0.0f)) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    // Per-block glide factor for a 10 ms time constant: at 44.1 kHz with 44-sample blocks, 1 -
    // exp(-44/441) ≈ 0.095.
    amountSmoothing_ = static_cast<float>(
        1.0 - std::exp(-blockLength_ / (static_cast<double>(samplesPerMs_) * 10.0)));
    // Pole 10^(-32/rate): at 44100 Hz this is about 0.99833. Since -ln(pole)·rate/2π = 32·ln10/2π,
    // the blocker's corner stays near 11.7 Hz at any sample rate.
    dcPole_ = static_cast<float>(std::pow(10.0, -32.0 / sampleRate));
    dcOneMinusPole_ = 1.0f - dcPole_;
}

void CFiltreResonant::free()
{
    output_.free();
}

void CFiltreResonant::snapAllAmounts()
{
    for (auto& l : lists_) l.snapAmounts();
}

void CFiltreResonant::reset()
{
    snapAllAmounts();
    output_.clear();
}

ModInputList16* CFiltreResonant::list(int32_t kind)
{
    // Kinds 1 to 4 map to lists_[0] to lists_[3]; any other kind gives null, which connect,
    // setAmount and disconnect turn into a no-op.
    return kind >= kInputAudio && kind <= kInputModulation3 ? &lists_[kind - 1] : nullptr;
}

int32_t CFiltreResonant::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                                 int32_t rangeFlag, int32_t combineFlag)
{
    ModInputList16* l = list(kind);
    return l ? l->connect(source, key, rangeFlag, combineFlag) : 0;
}

void CFiltreResonant::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (ModInputList16* l = list(kind)) l->setAmount(key, amount);
}

void CFiltreResonant::disconnect(int32_t kind, ConnectionKey key)
{
    if (ModInputList16* l = list(kind)) l->disconnect(key);
}

ModOutput* CFiltreResonant::getSource()
{
    active_ = 1;
    hasRun_ = 1;
    return output_.acquire();
}

void CFiltreResonant::release()
{
    // active_ drops only when the port's release reports true.
    if (output_.release()) active_ = 0;
}

void CFiltreResonant::setVoiceActive(int32_t on)
{
    if (on == voiceOn_) return;
    if (on && !voiceOn_)
    {
        // On a voice start the amounts jump to their targets instead of gliding from stale values,
        // and the blocker restarts from zero.
        snapAllAmounts();
        dcState_ = 0.0f;
    }
    else if (!on)
    {
        output_.clear();
    }
    voiceOn_ = on;
}

void CFiltreResonant::process()
{
    float* out = output_.buffer();
    if (!out) return;
    const int32_t n = output_.blockLength();
    // Nothing renders unless the slot is in use, the voice is on and the line is on. A stopped
    // voice that has rendered is cleared once, and hasRun_ keeps that from repeating.
    if (!(active_ && voiceOn_ && lineOn_))
    {
        if (!voiceOn_ && hasRun_)
        {
            hasRun_ = 0;
            output_.clear();
            dcState_ = 0.0f;
        }
        return;
    }

    ModInputList16& audio = lists_[kInputAudio - 1];
    if (audio.empty())
    {
        output_.clear();
        dcState_ = 0.0f;
        hasRun_ = 1;
        return;
    }

    for (int32_t i = 0; i < n; ++i) out[i] = 0.0f;
    for (ModInputEntry& e : audio)
    {
        // The amount glides by amountSmoothing_ each block; once it is within 1e-4 of the target
        // it snaps, so the glide ends exactly.
        if (std::fabs(e.amount - e.amountInUse) > 1e-4f)
        {
            e.amountInUse += (e.amount - e.amountInUse) * amountSmoothing_;
            e.amountInUse = dsp::flushTiny(e.amountInUse);
        }
        else
        {
            e.amountInUse = e.amount;
        }
        const float a = e.amountInUse;
        for (int32_t i = 0; i < n; ++i) out[i] += a * valueAt(*e.source, i);
    }

    float s = dcState_;
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = out[i];
        // s tracks the DC level as a one-pole low-pass; subtracting it from the input leaves the
        // high-passed signal.
        s = x * dcOneMinusPole_ + s * dcPole_;
        s = dsp::flushTiny(s);
        out[i] = x - s;
    }
    dcState_ = s;

    // When a run of blocks starting with a tiny sample is reported, the whole block and the state
    // are flushed so tiny values do not linger in the feedback.
    if (dsp::tinyBlockRun(denormalCount_, out[0]))
    {
        for (int32_t i = 0; i < n; ++i) out[i] = dsp::flushTiny(out[i]);
        dcState_ = dsp::flushTiny(dcState_);
    }
    hasRun_ = 1;
}
