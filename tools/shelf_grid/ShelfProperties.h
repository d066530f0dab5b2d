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
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/voice/CMatchedFilter.h"
#include "dsp/voice/FilterDesignTables.h"
#include "tools/StatedFigure.h"

namespace shelfgrid
{
constexpr int32_t kF = FilterDesignTables::kShelfPoints;
constexpr int32_t kQ = FilterDesignTables::kShelfQPoints;
constexpr int32_t kG = FilterDesignTables::kGainPoints;
constexpr int32_t kCells = kF * kQ * kG;

// How closely every realised shelf follows its prototype, 20 Hz - 20 kHz (at 44.1 and 48 kHz).
constexpr double kToleranceDb = 0.5;

// Ranges every stored value keeps; the grid's values reach both ends of each.
constexpr int32_t kMaxLength = 40;
constexpr float kMinCentre = 0.168f;
constexpr float kMaxCentre = 0.832f;
constexpr float kMaxFlat = 0.8f;
constexpr int32_t kSincIndices[] = {0, 10, 11, 12};
// The corrected section, where a cell stores one: a cut of the high shelf (the low shelf keeps
// its applied gain), with its frequency and Q.
constexpr float kMaxFrequency = 12000.0f;
constexpr float kMaxQ = 2.0f;
constexpr float kMinGain = -37.75f;

// How many cells hold no correction, how many leave the shape to the correction alone (kind 1),
// and how many store the corrected frequency, Q and gain (the same cells for all three).
constexpr int32_t kCellsWithoutCorrection = 1644;
constexpr int32_t kCellsCorrectionAlone = 1592;
constexpr int32_t kCellsWithSection = 62;
// Gains the equaliser reaches (+-12 dB) read the cells from gain index 9 up: below it a cell's
// corrected section changes only shelves the instrument never plays.
constexpr int32_t kLowestEqualiserGainIndex = 9;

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

// Checks the telling column, the ranges and the counts; answers a list of violations (empty
// when none).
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
    int32_t withoutCorrection = 0, alone = 0, frequencies = 0, qs = 0, gains = 0;
    bool sincUsed[4] = {};
    for (int32_t c = 0; c < kCells; ++c)
    {
        if (g.correctionLength[c] < 0 || g.correctionLength[c] > kMaxLength) fail("length", c);
        const int32_t s = g.sincIndex[c];
        const auto used = std::find(std::begin(kSincIndices), std::end(kSincIndices), s);
        if (used == std::end(kSincIndices))
            fail("sinc index", c);
        else
            sincUsed[used - std::begin(kSincIndices)] = true;
        if (!(g.sincCentre[c] >= kMinCentre && g.sincCentre[c] <= kMaxCentre))
            fail("sinc centre", c);
        if (!(g.windowFlat[c] >= 0.0f && g.windowFlat[c] <= kMaxFlat)) fail("window flat", c);
        if (g.kind[c] != 6 && g.kind[c] != 1) fail("kind", c);
        if (g.kind[c] == 1 && g.correctionLength[c] == 0) fail("kind 1 without correction", c);
        if (!(g.frequency[c] >= 0.0f && g.frequency[c] <= kMaxFrequency)) fail("frequency", c);
        if (!(g.q[c] >= 0.0f && g.q[c] <= kMaxQ)) fail("Q", c);
        if (!(g.gain[c] >= kMinGain && g.gain[c] <= 0.0f)) fail("gain", c);
        const bool section = g.frequency[c] > 0.0f;
        if ((g.q[c] > 0.0f) != section || (g.gain[c] != 0.0f) != section)
            fail("frequency, Q and gain not stored together", c);
        withoutCorrection += g.correctionLength[c] == 0;
        alone += g.kind[c] == 1;
        frequencies += g.frequency[c] > 0.0f;
        qs += g.q[c] > 0.0f;
        gains += g.gain[c] != 0.0f;
    }
    auto count = [&](const char* what, double got, double want)
    { checkStatedFigure(bad, what, got, want); };
    count("cells without correction", withoutCorrection, kCellsWithoutCorrection);
    count("cells with the correction alone", alone, kCellsCorrectionAlone);
    count("cells with a frequency", frequencies, kCellsWithSection);
    count("cells with a Q", qs, kCellsWithSection);
    count("cells with a gain", gains, kCellsWithSection);
    for (int32_t n = 0; n < 4; ++n)
        if (!sincUsed[n]) count("cells with sinc index", 0, kSincIndices[n]);
    // Both ends of every range are reached.
    auto ends = [&](const char* what, auto table, double low, double high)
    {
        double lo = 1e30, hi = -1e30;
        for (int32_t c = 0; c < kCells; ++c)
        {
            lo = std::min(lo, static_cast<double>(table[c]));
            hi = std::max(hi, static_cast<double>(table[c]));
        }
        count((std::string("lowest ") + what).c_str(), lo, low);
        count((std::string("highest ") + what).c_str(), hi, high);
    };
    ends("correction length", g.correctionLength, 0.0, kMaxLength);
    ends("sinc centre", g.sincCentre, kMinCentre, kMaxCentre);
    ends("window flat", g.windowFlat, 0.0, kMaxFlat);
    ends("frequency", g.frequency, 0.0, kMaxFrequency);
    ends("Q", g.q, 0.0, kMaxQ);
    ends("gain", g.gain, kMinGain, 0.0);
    return bad;
}
} // namespace shelfgrid
