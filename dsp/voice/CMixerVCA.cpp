/*
 * Runs one voice's single-bank amplifier. init prepares the shell and resets the gains and latch
 * state, and setVoiceActive latches the voice, snapping amounts and gains when it switches on.
 * process evaluates both modulation lists and sums the signal bank into the output buffer. It then
 * scales the sum by the stepped bank gain, the stepped output-stage gain and the output level.
 * When only per-block sources feed the bank, just element 0 is written and the output is marked
 * per-block.
 */
#include "dsp/voice/CMixerVCA.h"

#include <algorithm>
#include <new>

int32_t CMixerVCA::init(float sampleRate, int32_t blockLength)
{
    const bool ok = shell_.init(sampleRate, blockLength);
    gains_.reset();
    blockSum_ = 0.0f;
    latch_ = 0;
    snapRequest_ = 0;
    // Gains and latch state are reset even when the shell fails.
    return ok ? 0 : 1;
}

void CMixerVCA::setSampleRate(float sampleRate)
{
    shell_.setSampleRate(sampleRate);
}

void CMixerVCA::free()
{
    shell_.free();
}

void CMixerVCA::setGain(float value, int32_t kind)
{
    gains_.set(value, kind);
}

void CMixerVCA::setVoiceActive(int32_t on)
{
    const int32_t now = on != 0 ? 1 : 0;
    // Only a change of state acts; repeating the same value keeps the current gains and output.
    if (now == latch_) return;
    if (now)
    {
        shell_.inputs.lists[kSignals].snapAmounts();
        gains_.snap();
        snapRequest_ = 1;
    }
    else
    {
        // Clearing on switch-off means a latched-off voice leaves no stale block behind.
        shell_.output.clear();
    }
    latch_ = now;
}

void CMixerVCA::clearBuffers()
{
    shell_.clearModulationBuffers();
}

void CMixerVCA::process()
{
    float* out = shell_.output.buffer();
    if (!shell_.ready()) return;
    // An unused or unlatched mixer only carries out a pending clear, once, and leaves the output
    // untouched.
    if (!(shell_.use.inUse && latch_))
    {
        if (shell_.use.clearPending)
        {
            shell_.use.clearPending = 0;
            clearBuffers();
        }
        return;
    }

    const int32_t n = shell_.blockLength;
    evaluateModulation(shell_.inputs.lists[kBankGainModulation], shell_.mod[0],
                       ModulationRule::Signed, 1.0f, n, shell_.k.k2, shell_.revision,
                       &snapRequest_);
    evaluateModulation(shell_.inputs.lists[kOutputModulation], shell_.mod[1],
                       ModulationRule::Signed, 1.0f, n, shell_.k.k2, shell_.revision,
                       &snapRequest_);
    for (ModulationChannel& m : shell_.mod) m.expand(n);

    ModInputList16& signals = shell_.inputs.lists[kSignals];
    if (signals.empty())
    {
        std::fill(out, out + n, 0.0f);
        return;
    }

    // The bank goes straight into the output buffer. With per-block sources only, the output is
    // one value per block and the stages below treat element 0 alone.
    const BankSum bank = sumSignalBank(signals, out, n, shell_.k.kB, false);
    int32_t count = n;
    if (bank.perSample)
    {
        shell_.output.output().rate = kRatePerSample;
        // A mixed bank smooths its per-block part through blockSum_ and adds it to every sample.
        if (bank.perBlock) addSmoothedBlockPart(out, n, bank.blockSum, blockSum_, shell_.k.kB);
    }
    else
    {
        shell_.output.output().rate = kRatePerBlock;
        out[0] = bank.blockSum;
        // The state jumps to this block's sum, so a later mixed block smooths from it.
        blockSum_ = bank.blockSum;
        count = 1;
    }

    gains_.bank[0] =
        dsp::flushTinyOrNan(stepGain(gains_.bank[0], gains_.bankTarget[0], shell_.k.kB));
    const float g = gains_.bank[0];
    if (shell_.mod[0].present)
    {
        const float* m = shell_.mod[0].buffer;
        for (int32_t j = 0; j < count; ++j) out[j] = out[j] * g * m[j];
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) out[j] *= g;
    }

    gains_.stage = dsp::flushTinyOrNan(stepGain(gains_.stage, gains_.stageTarget, shell_.k.kB));
    const float d = gains_.stage;
    if (shell_.mod[1].present)
    {
        const float* m = shell_.mod[1].buffer;
        // The output modulation adds to the stage gain: d = 0.5 and m = 0.25 give a factor of
        // 0.75.
        for (int32_t j = 0; j < count; ++j) out[j] *= d + m[j];
    }
    else
    {
        for (int32_t j = 0; j < count; ++j) out[j] *= d;
    }

    const float t = gains_.levelTarget;
    if (std::fabs(t - gains_.level) > kMixerSnapDistance)
    {
        if (count == n)
        {
            float l = gains_.level;
            for (int32_t j = 0; j < n; ++j)
            {
                // Far from the target, the level glides per sample. From 0 toward 1 with k10 =
                // 0.1, the first two samples get 0.1 and 0.19.
                l += (t - l) * shell_.k.k10;
                out[j] *= l;
            }
            gains_.level = l;
        }
        else
        {
            // A per-block output has one value, so the level lands on its target at once.
            gains_.level = t;
            out[0] *= t;
        }
    }
    else
    {
        gains_.level = t;
        // Within the snap distance the level sits on its target, and a target of 1 skips the
        // multiply.
        if (t != 1.0f)
            for (int32_t j = 0; j < count; ++j) out[j] *= t;
    }
}
