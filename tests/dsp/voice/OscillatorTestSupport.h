// The oscillator as the voice drives it, for the oscillator tests: one driven oscillator with
// its outputs rendered block by block, and constant sources to feed its inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/ModOutput.h"
#include "dsp/voice/COscillator.h"
#include "support/OfflineRender.h"

#include <gtest/gtest.h>

namespace oscillator_test
{
constexpr int kBlock = COscillator::kBlockLength;

// A driven oscillator as the voice sets it up: mix and sine levels 1, instability off unless a
// test wants it, the voice latched on.
struct Osc
{
    COscillator osc;
    explicit Osc(float rate, float frequency = 440.0f, bool saw = true, bool pulse = false,
                 bool triangle = false)
    {
        CSharedTables::acquire();
        EXPECT_EQ(osc.init(rate, 1, CSharedTables::get(CSharedTables::kSine8192)), 0);
        osc.setInstability(0.0f, 0.0f);
        osc.setOutputLevel(1.0f, COscillator::kOutputMix);
        osc.setOutputLevel(1.0f, COscillator::kOutputSine);
        osc.setWaveforms(saw, pulse, 0, triangle, 0, 0);
        osc.setPulseWidth(0.5f, 0, 1);
        osc.setFrequencyFactor(frequency);
        osc.getSource(COscillator::kOutputMix);
        osc.setVoiceActive(1);
    }
    ~Osc()
    {
        osc.free();
        CSharedTables::release();
    }
    std::vector<float> render(int blocks, int kind = COscillator::kOutputMix)
    {
        const ModOutput* out = osc.getSource(kind);
        std::vector<float> v = offline::render(blocks, kBlock,
                                               [&](float* dst)
                                               {
                                                   osc.process();
                                                   std::copy_n(out->data, kBlock, dst);
                                               });
        osc.release(kind);
        return v;
    }
};

// A constant source of either rate and polarity.
struct Source
{
    float buffer[kBlock] = {};
    ModOutput out;
    Source(float value, int32_t rate, int32_t polarity)
    {
        std::fill(buffer, buffer + kBlock, value);
        out.rate = rate;
        out.polarity = polarity;
        out.data = buffer;
    }
};
} // namespace oscillator_test
