// Properties of the low-pass design grid, shared by its generator and the unit test.
//
// Each cell (F, Q) of the grid holds the corrections with which the line filter's resonant high
// shelf follows the analog second-order low-pass W^2 / (s^2 + (W / Q) s + W^2) at 44.1 kHz. Two
// rows are fixed in advance (at 1000 Hz and 20000 Hz); every value stays within fixed ranges,
// which the grid's values reach, and the corrected frequency and Q are missing in a fixed number
// of cells.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/voice/CFiltreLigne.h"
#include "dsp/voice/FilterDesignTables.h"
#include "tools/StatedFigure.h"

namespace lowpass2
{
constexpr int32_t kF = FilterDesignTables::kLowPassPoints;
constexpr int32_t kQ = FilterDesignTables::kLowPass2QPoints;
constexpr float kFitRate = 44100.0f;

// Ranges every stored value keeps.
constexpr float kMaxFrequency = 18500.0f;
constexpr float kMinGain = -102.0f;
constexpr float kMaxGain = 14.0f;
constexpr float kMinQ2 = 0.18f;
constexpr float kMaxQ2 = 0.46f;
constexpr float kMaxQ = 40.0f;
// Cells whose corrected frequency or Q is missing (the filter's own value stands there).
constexpr int32_t kMissingFrequencies = 204;
constexpr int32_t kMissingQ = 68;

// Telling rows. A negative entry is not fixed; 0 means missing (the applied value is used).
constexpr int32_t kRow1k = 4;
constexpr int32_t kRow20k = 23;
constexpr float kRow1kFrequency[kQ] = {80, 400, 800, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr float kRow1kGain[kQ] = {-68, -56, -54, -54, -54, -54, -54, -54,
                                  -54, -54, -54, -54, -54, -54, -54};
constexpr float kRow1kQ[kQ] = {0.16f, 0.12f, 0.12f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr float kRow20kFrequency[kQ] = {2000, 8000, 8000, 13000, 13000, 13000, 15000, 18500,
                                        0,    0,    0,    0,     0,     0,     0};
constexpr float kRow20kGain[kQ] = {-41,   -1000, -1000, -1000, -1000, -1000, -1, -1000,
                                   -1000, -1000, -1000, -1000, -1000, -1000, 14};
constexpr float kNotFixed = -1000.0f;

inline double analogLowPassDb(double f, double cutoff, double q)
{
    const double x = f / cutoff;
    const double re = 1.0 - x * x;
    const double im = x / q;
    return -10.0 * std::log10(re * re + im * im);
}

inline double responseDb(const CFiltreLigne::Coefficients& c, double f, double rate)
{
    const double w = 2.0 * 3.141592653589793 * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    return 20.0 * std::log10(std::abs(h) + 1e-300);
}

// Log-spaced frequencies from 20 Hz to 20 kHz.
inline std::vector<double> fitFrequencies(int32_t count = 120)
{
    std::vector<double> f(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n)
        f[static_cast<size_t>(n)] = 20.0 * std::pow(1000.0, n / static_cast<double>(count - 1));
    return f;
}

// Deviation of a realised section from the analog low-pass (cutoff, q): the largest error in dB
// where the analog curve lies above `floorDb`, and the rms error over the whole band with the
// analog curve floored at -120 dB.
struct Deviation
{
    double maxAboveFloor = 0.0;
    double rms = 0.0;
};

inline Deviation deviation(const CFiltreLigne::Coefficients& c, double rate, double cutoff,
                           double q, double floorDb, const std::vector<double>& freqs)
{
    Deviation d;
    double sum = 0.0;
    for (double f : freqs)
    {
        const double target = std::max(analogLowPassDb(f, cutoff, q), -120.0);
        const double e = responseDb(c, f, rate) - target;
        sum += e * e;
        if (target > floorDb) d.maxAboveFloor = std::max(d.maxAboveFloor, std::fabs(e));
    }
    d.rms = std::sqrt(sum / static_cast<double>(freqs.size()));
    return d;
}

// The realised section of a cell on its grid point (frequency and Q exactly on the axes).
inline CFiltreLigne::Coefficients cellSection(const LowPass2GridData& g, int32_t i, int32_t j,
                                              float rate = kFitRate)
{
    const int32_t c = i * kQ + j;
    const float f = FilterDesignTables::kLowPassAxis[i];
    const float q = FilterDesignTables::kLowPass2QAxis[j];
    const float fd = g.frequency[c] > 0.0f ? g.frequency[c] : f;
    const float qd = g.q[c] > 0.0f ? g.q[c] : q;
    const float q2 = g.q2[c] > 0.0f ? g.q2[c] : q;
    const float gain = g.gain[c] > -400.0f ? g.gain[c] : 0.0f;
    return CFiltreLigne::designHighShelf(rate, fd, qd, q2, gain);
}

// Checks the telling rows and the ranges; answers a list of violations (empty when none).
inline std::vector<std::string> checkGrid(const LowPass2GridData& g)
{
    std::vector<std::string> bad;
    auto fail = [&](const std::string& what, int32_t i, int32_t j)
    { bad.push_back(what + " at cell (" + std::to_string(i) + ", " + std::to_string(j) + ")"); };
    for (int32_t j = 0; j < kQ; ++j)
    {
        const int32_t a = kRow1k * kQ + j;
        if (g.frequency[a] != kRow1kFrequency[j]) fail("1 kHz row frequency", kRow1k, j);
        if (g.gain[a] != kRow1kGain[j]) fail("1 kHz row gain", kRow1k, j);
        if (g.q[a] != kRow1kQ[j]) fail("1 kHz row Q", kRow1k, j);
        const int32_t b = kRow20k * kQ + j;
        if (g.frequency[b] != kRow20kFrequency[j]) fail("20 kHz row frequency", kRow20k, j);
        if (kRow20kGain[j] != kNotFixed && g.gain[b] != kRow20kGain[j])
            fail("20 kHz row gain", kRow20k, j);
        if (j > 0 && g.gain[b] < g.gain[b - 1]) fail("20 kHz row gain falls", kRow20k, j);
    }
    for (int32_t c = 0; c < kF * kQ; ++c)
    {
        const int32_t i = c / kQ, j = c % kQ;
        if (g.frequency[c] < 0.0f || g.frequency[c] > kMaxFrequency) fail("frequency range", i, j);
        if (g.gain[c] < kMinGain || g.gain[c] > kMaxGain) fail("gain range", i, j);
        if (g.q2[c] < kMinQ2 || g.q2[c] > kMaxQ2) fail("Q2 range", i, j);
        if (g.q[c] < 0.0f || g.q[c] > kMaxQ) fail("Q range", i, j);
    }
    // The counts of missing values, and the ends of the ranges reached.
    int32_t missingF = 0, missingQ = 0;
    float topF = 0.0f, lowGain = 0.0f, topGain = kMinGain, lowQ2 = kMaxQ2, topQ2 = 0.0f,
          topQ = 0.0f;
    for (int32_t c = 0; c < kF * kQ; ++c)
    {
        missingF += g.frequency[c] == 0.0f;
        missingQ += g.q[c] == 0.0f;
        topF = std::max(topF, g.frequency[c]);
        lowGain = std::min(lowGain, g.gain[c]);
        topGain = std::max(topGain, g.gain[c]);
        lowQ2 = std::min(lowQ2, g.q2[c]);
        topQ2 = std::max(topQ2, g.q2[c]);
        topQ = std::max(topQ, g.q[c]);
    }
    auto count = [&](const char* what, double got, double want)
    { checkStatedFigure(bad, what, got, want); };
    count("missing frequencies", missingF, kMissingFrequencies);
    count("missing Q", missingQ, kMissingQ);
    count("highest frequency", topF, kMaxFrequency);
    count("lowest gain", lowGain, kMinGain);
    count("highest gain", topGain, kMaxGain);
    count("lowest second Q", lowQ2, kMinQ2);
    count("highest second Q", topQ2, kMaxQ2);
    count("highest Q", topQ, kMaxQ);
    return bad;
}
} // namespace lowpass2
