// Test sources and helpers for the mixer-amplifier tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/common/ModOutput.h"

namespace mixer_test
{
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;

// A producer's output under the test's control: one value on every sample, per sample or per
// block, bipolar by default.
struct TestSource
{
    explicit TestSource(float value = 0.0f, int32_t rate = kRatePerSample,
                        int32_t polarity = kPolarityBipolar)
    {
        out.rate = rate;
        out.polarity = polarity;
        out.data = buffer;
        set(value);
    }
    TestSource(const TestSource&) = delete;
    TestSource& operator=(const TestSource&) = delete;

    void set(float value) { std::fill(buffer, buffer + kMaxBlockLength, value); }
    const ModOutput* get() const { return &out; }

    float buffer[kMaxBlockLength];
    ModOutput out;
};

// Holds the mixer's output and latches it on, as the voice does when a note starts.
template <class Mixer>
const ModOutput* startRunning(Mixer& mixer)
{
    const ModOutput* out = mixer.getSource();
    mixer.setVoiceActive(1);
    return out;
}

inline std::vector<float> block(const ModOutput* out, int32_t length = kBlock)
{
    return std::vector<float>(out->data, out->data + length);
}

// The one-pass mixes fold a block's weights and gains into one factor per bank, so they differ
// from the products formed step by step by rounding only: a few units in the last place of the
// terms, which the tests' signals keep near 1.
constexpr float kRoundingBound = 1e-6f;

inline bool allEqual(const ModOutput* out, float value, int32_t length = kBlock)
{
    for (int32_t j = 0; j < length; ++j)
        if (out->data[j] != value) return false;
    return true;
}
} // namespace mixer_test
