// Properties of shelf set B (the equaliser's shelves), shared by its generator and the unit test.
//
// Each cell (F, Q, G) serves two shelves: the high shelf of gain G and the low shelf of gain -G
// (a low shelf reads the grid on the other side of 0 dB). Both, realised by the table-matched
// filter (main section plus correction FIR), follow their analog prototypes from 20 Hz to 20 kHz.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/voice/CMatchedFilter.h"
#include "dsp/voice/FilterDesignTables.h"

namespace shelfgrid
{
constexpr int32_t kF = FilterDesignTables::kShelfPoints;
constexpr int32_t kQ = FilterDesignTables::kShelfQPoints;
constexpr int32_t kG = FilterDesignTables::kGainPoints;
constexpr int32_t kCells = kF * kQ * kG;

// How closely every realised shelf follows its prototype, 20 Hz - 20 kHz (at 44.1 and 48 kHz).
constexpr double kToleranceDb = 0.5;

// Ranges every stored value keeps.
constexpr int32_t kMaxLength = 40;
constexpr float kMinCentre = 0.168f;
constexpr float kMaxCentre = 0.832f;
constexpr float kMaxFlat = 0.8f;

// The telling column: 7000 Hz, Q 0.7 (frequency index 12, Q index 2).
constexpr int32_t kColumnF = 12;
constexpr int32_t kColumnQ = 2;
constexpr int32_t kColumnLength[kG] = {20, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16,
                                       15, 15, 14, 14, 14, 14, 15, 15, 16, 16, 16,
                                       17, 17, 17, 18, 18, 19, 19, 19, 20};

inline int32_t cellIndex(int32_t i, int32_t j, int32_t k)
{
    return (i * kQ + j) * kG + k;
}

// The analog shelf a type-12 (high, kind 6) or type-13 (low, kind 8) filter stands for.
inline double analogShelfDb(double f, double corner, double q, double gainDb, bool high)
{
    const double a = std::pow(10.0, gainDb / 20.0);
    const double v = std::sqrt(a);
    const double w =
        2.0 * 3.141592653589793 * corner * (high ? std::pow(a, 0.25) : std::pow(a, -0.25));
    const std::complex<double> s(0.0, 2.0 * 3.141592653589793 * f);
    const std::complex<double> den = s * s + (w / q) * s + w * w;
    const std::complex<double> num =
        high ? a * s * s + (v * w / q) * s + w * w : s * s + (v * w / q) * s + a * w * w;
    return 20.0 * std::log10(std::abs(num / den));
}

// The settled response of a designed filter: main stage (or its pass-through), correction FIR
// and output gain, at frequency f.
inline std::complex<double> settledResponse(const CMatchedFilter& m, double f, double rate)
{
    const double w = 2.0 * 3.141592653589793 * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    auto section = [&](const CMatchedFilter::Coefficients& c)
    { return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1); };
    std::complex<double> h = 1.0;
    if (m.committedSectionEnable())
    {
        h = section(m.main1().target);
        if (m.committedSecondSection()) h *= section(m.main2().target);
    }
    if (m.lookup().tableMatching)
    {
        std::complex<double> zk = 1.0;
        for (int32_t k = 0; k < m.committedCorrectionLength(); ++k)
        {
            h += static_cast<double>(m.newTaps()[k]) * zk;
            zk *= z1;
        }
    }
    if (m.committedPostInUse())
    {
        h *= section(m.post1().target);
        if (m.committedSecondSection()) h *= section(m.post2().target);
    }
    return h * static_cast<double>(m.committedOutputGain());
}

inline std::vector<double> checkFrequencies()
{
    std::vector<double> f;
    for (int n = 0; n < 60; ++n) f.push_back(20.0 * std::pow(10.0, 3.0 * n / 60.0));
    for (double x = 15000.0; x <= 20000.0; x += 250.0) f.push_back(x);
    return f;
}

// Largest dB deviation of a designed shelf from its prototype over the check frequencies.
inline double shelfDeviation(const CMatchedFilter& m, double rate, double corner, double q,
                             double gainDb, bool high, const std::vector<double>& freqs)
{
    double worst = 0.0;
    for (double f : freqs)
    {
        const double got = 20.0 * std::log10(std::abs(settledResponse(m, f, rate)) + 1e-300);
        worst = std::max(worst, std::fabs(got - analogShelfDb(f, corner, q, gainDb, high)));
    }
    return worst;
}

// Checks the telling column and the ranges; answers a list of violations (empty when none).
inline std::vector<std::string> checkGrid(const ShelfGridData& g)
{
    std::vector<std::string> bad;
    auto fail = [&](const std::string& what, int32_t c)
    { bad.push_back(what + " at cell " + std::to_string(c)); };
    for (int32_t k = 0; k < kG; ++k)
    {
        const int32_t c = cellIndex(kColumnF, kColumnQ, k);
        if (g.correctionLength[c] != kColumnLength[k]) fail("7 kHz column length", c);
        if (g.kind[c] != (k < 15 ? 6 : 1)) fail("7 kHz column kind", c);
    }
    for (int32_t c = 0; c < kCells; ++c)
    {
        if (g.correctionLength[c] < 0 || g.correctionLength[c] > kMaxLength) fail("length", c);
        const int32_t s = g.sincIndex[c];
        if (!(s == 0 || (s >= 10 && s <= 12))) fail("sinc index", c);
        if (g.sincCentre[c] < kMinCentre || g.sincCentre[c] > kMaxCentre) fail("sinc centre", c);
        if (g.windowFlat[c] < 0.0f || g.windowFlat[c] > kMaxFlat) fail("window flat", c);
        if (g.kind[c] != 6 && g.kind[c] != 1) fail("kind", c);
        if (g.kind[c] == 1 && g.correctionLength[c] == 0) fail("kind 1 without correction", c);
        if (g.frequency[c] < 0.0f || g.frequency[c] > 12000.0f) fail("frequency", c);
        if (g.q[c] < 0.0f || g.q[c] > 2.0f) fail("Q", c);
        if (g.gain[c] < -37.75f || g.gain[c] > 0.0f) fail("gain", c);
    }
    return bad;
}
} // namespace shelfgrid
