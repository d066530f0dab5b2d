// OfflineRender: runs a block-processing module for a number of blocks and collects its output.
//
//   auto out = offline::render(blocks, blockLength, [&](float* dst) {
//       osc.process();
//       std::copy_n(osc.output().data, blockLength, dst);
//   });
//
// The callback writes one block into dst; the result is the concatenation of all blocks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace offline
{
template <class Block>
std::vector<float> render(std::size_t blocks, std::size_t blockLength, Block&& block)
{
    std::vector<float> out(blocks * blockLength);
    for (std::size_t b = 0; b < blocks; ++b) block(out.data() + b * blockLength);
    return out;
}

// Renders the number of blocks that covers `seconds` at `sampleRate`.
template <class Block>
std::vector<float> renderSeconds(double seconds, double sampleRate, std::size_t blockLength,
                                 Block&& block)
{
    const auto blocks = static_cast<std::size_t>(
        std::ceil(seconds * sampleRate / static_cast<double>(blockLength)));
    return render(blocks, blockLength, block);
}

template <class T>
bool allFinite(const std::vector<T>& x)
{
    for (const T& v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

// 20 log10(rms(x - reference) / rms(reference)) over the common length; -inf when equal (the
// reference must not be silent).
inline double differenceDb(const std::vector<float>& x, const std::vector<float>& reference)
{
    double diff = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < std::min(x.size(), reference.size()); ++i)
    {
        const double d = static_cast<double>(x[i]) - reference[i];
        diff += d * d;
        energy += static_cast<double>(reference[i]) * reference[i];
    }
    return 10.0 * std::log10(diff / energy);
}

// Peak and RMS of the samples [from, to) (to clipped to the size).
template <class T>
double peakAbs(const std::vector<T>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    double peak = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

template <class T>
double rms(const std::vector<T>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i)
        s += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}
} // namespace offline
