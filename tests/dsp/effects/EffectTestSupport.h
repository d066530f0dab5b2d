// Helpers shared by the effect module tests: the engine's block shape, reproducible noise and a
// modulation source whose buffer the test sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/common/ModOutput.h"

namespace fxtest
{
constexpr int32_t kBlock = 44;
constexpr float kRate = 44100.0f;

// Uniform noise in -amplitude..amplitude from a fixed seed.
inline std::vector<float> noise(std::size_t n, uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> x(n);
    uint32_t s = seed * 2654435761u + 12345u;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// A modulation source: one value per sample (or per block) that the test sets.
class Source
{
public:
    explicit Source(int32_t rate = kRatePerSample, float value = 0.0f)
    {
        port_.allocate(kBlock, kValueFloat, rate, kPolarityBipolar);
        set(value);
    }
    void set(float value) { std::fill(port_.buffer(), port_.buffer() + kBlock, value); }
    float* data() { return port_.buffer(); }
    const ModOutput* output() const { return &port_.output(); }

private:
    ModOutputPort port_;
};

// A stereo signal rendered block by block.
struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
    explicit Stereo(std::size_t n = 0) : left(n), right(n) {}
};
} // namespace fxtest
