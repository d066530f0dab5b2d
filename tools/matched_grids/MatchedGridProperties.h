// Properties of shelf set A (types 10 and 11) and of the bell grid and its top rows (types 14
// and 19), shared by their generator and the unit test.
//
// Every grid point stands for filters whose realised response (main sections, correction FIR,
// output gain) follows an analog prototype from 20 Hz to 20 kHz: a shelf cell (F, Q, G) the
// high shelf of gain G and the low shelf of gain -G, a bell cell (F, Q, G) the bell of F, Q, G
// and the doubled bell of F, 4 Q, 2 G (two equal sections of Q / 4 and G / 2).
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
#include "tools/shelf_grid/ShelfProperties.h"

namespace matchedgrids
{
constexpr int32_t kF = FilterDesignTables::kShelfPoints;
constexpr int32_t kShelfQ = FilterDesignTables::kShelfQPoints;
constexpr int32_t kBellQ = FilterDesignTables::kBellQPoints;
constexpr int32_t kG = FilterDesignTables::kGainPoints;
constexpr int32_t kShelfCells = FilterDesignTables::kShelfCells;
constexpr int32_t kBellCells = FilterDesignTables::kBellCells;

// The bound the search aims at: the same as for the equaliser's shelves.
constexpr double kToleranceDb = shelfgrid::kToleranceDb;

// What each table's worst grid point reaches at 44.1, 48 and 96 kHz (the generator's report
// measures them): the search aims at the tolerance, but shelf set A has no correction and one
// section cannot follow the prototypes everywhere. A cell serves the high shelf at its gain and
// the low shelf at the opposite gain, and the lookup gives the low shelf its applied gain: a
// bilinear low shelf is at 0 dB at the Nyquist frequency, while a shelf whose midpoint lies near
// 20 kHz is still halfway at 20 kHz (at 44.1 kHz set A's worst but one grid point, 5.95 dB, is
// at 20 kHz). Its stored frequencies (from 10 kHz up) are in Hz and do not follow the axis to
// other rates: at 96 kHz a cell read at 21.8 kHz and above sets its shelf below 14.4 kHz. And
// the top of its second Q's range, 89, notches the response of the one cell that holds it
// (7 kHz, Q 2, -24 dB, the cell where it costs least), set A's worst grid point at 44.1 kHz.
// The bell cannot everywhere either: with the stated counts only a third
// of its cells keep a corrected Q and a twenty-fifth a corrected gain, so most cells make the
// bilinear bell at the applied values, which near the Nyquist frequency bends away from the
// broad analog bells (up to 5.8 dB at deep cuts and boosts of Q 0.05 to 0.3); the corrections
// fill the top half of the axis, where a correction's few taps cover the bell's response; a
// correction runs only where the cells above in Q and gain hold one too; and the doubled bell
// (two sections of the cell's values, and a correction made for one of them) doubles the miss.
// The top rows stand for every bell above the grid with one shape per gain, whatever its
// frequency and Q: below 20 kHz the narrowest of those bells leave the band almost untouched
// and the broadest lift all of it, and no rows can come closer than halfway between them. The
// stored rows are the typed-in ones, each a bell placed above the band whose correction leaves
// the bass alone; the broadest bells, which reach down into the bass, and the doubled bells,
// whose two references square a row's shape, are the furthest off.
inline double shelfSetABoundDb(float rate)
{
    return rate < 46000.0f ? 17.92 : (rate < 60000.0f ? 15.93 : 37.06);
}
constexpr double kBellBoundDb = 5.85;
// The bound the bell's grid points are searched for, and the most of them (at any of the three
// rates) still beyond it.
constexpr double kBellTargetDb = 1.5;
constexpr int32_t kBellPointsBeyondTarget = 829;
// The most bell grid points (of 7,812, at any of the three rates) beyond the tolerance.
constexpr int32_t kBellPointsBeyondTolerance = 3642;
// Lower on the frequency axis (up to these axis points) shelf set A's one section follows more
// closely; the bell's worst grid points lie there (broad bells without a corrected Q).
constexpr float kShelfSetALowBandTop = 1000.0f;
constexpr double kShelfSetALowBandBoundDb = 0.55;
constexpr float kBellLowBandTop = 7000.0f;
constexpr double kBellLowBandBoundDb = 5.85;
// The worst deviation of the bells above the grid at 44.1, 48 and 96 kHz (matched_grids
// --top-rows), single and doubled.
constexpr double kTopRowsSingleBoundDb = 28.17;
constexpr double kTopRowsDoubledBoundDb = 51.91;
// Halfway between the grid's frequency and Q points (at gain points and halfway between them,
// 44.1 kHz), where the lookup interpolates between cells. Shelf set A: near the top of the
// axis one section cannot follow everywhere. The bell: where neighbouring cells hold other
// kinds (the lookup's default kind sounds with Qs fitted for the cells' own), a corrected Q
// beside a missing one, or corrections of other lengths and windows, the interpolated bell and
// its truncated correction miss by far more than either cell's grid point.
constexpr double kShelfSetABetweenBoundDb = 17.46;
constexpr double kBellBetweenBoundDb = 38.6;

// Ranges the stored values keep.
// Shelf set A: a cell stores a corrected frequency, Q and second Q (together), a corrected gain,
// both or neither; each range's ends are reached, and so are the counts of cells without them.
constexpr float kShelfAMaxFrequency = 14357.0f;
constexpr float kShelfAMaxQ = 1.3f;
constexpr float kShelfAMaxQ2 = 89.0f;
constexpr float kShelfAMinGain = -31.1f;
constexpr float kShelfAMaxGain = 31.3f;
constexpr int32_t kShelfAMissingSections = 2417;
constexpr int32_t kShelfAZeroGains = 2465;
// The bell grid's stated counts and ranges. A correction length of 0 or less means no
// correction; -1 marks the cells furthest from needing one (their section alone lies closest to
// the prototype). A few cells near 10 to 16 kHz ask for more taps than the correction buffers
// hold; the filter cuts them to its buffers.
constexpr int32_t kBellMinLength = -1;
constexpr int32_t kBellMaxLength = 59;
constexpr int32_t kBellLengthsBelowZero = 436;
constexpr int32_t kBellLengthsZero = 3435;
constexpr int32_t kBellLengthsOverBuffers = 7;
constexpr int32_t kBellLongFirstFrequency = 13, kBellLongLastFrequency = 16;
constexpr int32_t kBellLongQ[2] = {1, 3};
constexpr int32_t kBellLongFirstGain = 6, kBellLongLastGain = 8;
// Corrected cells use a sinc of 51 to 201 points (indices 5 to 11); the others index 0.
constexpr int32_t kBellMinSincIndex = 5;
constexpr int32_t kBellSincIndex = 11;
constexpr float kBellMinCentre = 0.375f;
constexpr float kBellMaxCentre = 0.702f;
constexpr float kBellMaxFlat = 0.8f;
// The main sections of the bell cells: none (the correction alone), the bilinear bell, or the
// bell with the prototype's Nyquist-frequency gain and its band edge at half the peak in dB.
// Where the corners around a point disagree, the lookup takes its default kind.
constexpr int32_t kBellCorrectionOnlyKind = 1;
constexpr int32_t kBellBilinearKind = 10;
constexpr int32_t kBellParametricKind = 11;
constexpr int32_t kBellDefaultKind = 12;
constexpr float kBellMaxFrequency = 20000.0f;
constexpr float kBellMaxQ = 13.98f;
constexpr float kBellMaxGain = 29.82f;
constexpr float kBellMinOutputGain = 0.99f;
// Cells whose frequency, Q or gain is missing (the applied value stands there).
constexpr int32_t kBellMissingFrequencies = 7575;
constexpr int32_t kBellMissingQ = 5163;
constexpr int32_t kBellMissingGains = 7498;

inline bool bellLongCell(int32_t c)
{
    const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
    return i >= kBellLongFirstFrequency && i <= kBellLongLastFrequency &&
           (j == kBellLongQ[0] || j == kBellLongQ[1]) && k >= kBellLongFirstGain &&
           k <= kBellLongLastGain;
}

// Bell top rows of the given columns, every sample-rate copy the same, on the stored gain axis.
inline BellTopRows topRowsOneCopy(const float* gain, const float* frequency, const float* q,
                                  const float* centre, const int32_t* length,
                                  const float* outputGain)
{
    BellTopRows rows = FilterDesignTables::bellTopRows();
    rows.gain = gain;
    rows.frequency = frequency;
    rows.q = q;
    for (int32_t copy = 0; copy < 4; ++copy)
    {
        rows.sincCentre[copy] = centre;
        rows.correctionLength[copy] = length;
        rows.outputGain[copy] = outputGain;
    }
    return rows;
}

inline int32_t shelfCell(int32_t i, int32_t j, int32_t k)
{
    return (i * kShelfQ + j) * kG + k;
}
inline int32_t bellCell(int32_t i, int32_t j, int32_t k)
{
    return (i * kBellQ + j) * kG + k;
}

// The analog bell a kind-10 section stands for; a cut is the exact inverse of the boost.
inline double analogBellDb(double f, double centre, double q, double gainDb)
{
    if (gainDb == 0.0) return 0.0;
    const double a = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double w = 2.0 * 3.141592653589793 * centre;
    const std::complex<double> s(0.0, 2.0 * 3.141592653589793 * f);
    const std::complex<double> den = s * s + (w / q) * s + w * w;
    const std::complex<double> num = s * s + (a * w / q) * s + w * w;
    const double db = 20.0 * std::log10(std::abs(num / den));
    return gainDb < 0.0 ? -db : db;
}

// The prototype of filter type 10, 11, 14 or 19 at (F, Q, G).
inline double prototypeDb(int32_t type, double f, double centre, double q, double gainDb)
{
    switch (type)
    {
    case 10:
        return shelfgrid::analogShelfDb(f, centre, q, gainDb, true);
    case 11:
        return shelfgrid::analogShelfDb(f, centre, q, gainDb, false);
    case 19:
        return 2.0 * analogBellDb(f, centre, static_cast<double>(static_cast<float>(q) * 0.25f),
                                  static_cast<double>(static_cast<float>(gainDb) * 0.5f));
    default:
        return analogBellDb(f, centre, q, gainDb);
    }
}

// The check frequencies for a filter at `centre`: the shelves' set plus the bell's peak and
// its edges, up to 20 kHz.
inline std::vector<double> checkFrequencies(double centre, double q)
{
    std::vector<double> f = shelfgrid::checkFrequencies();
    const double half = std::pow(2.0, 0.5 / std::max(q, 0.05));
    for (double x :
         {centre, centre * half, centre / half, centre * std::sqrt(half), centre / std::sqrt(half)})
        if (x >= 20.0 && x <= 20000.0) f.push_back(x);
    return f;
}

// Designs type t at (F, Q, G) with table matching at once and answers the worst deviation of
// its settled response from the prototype; with `lowWorst`, also raises it to the worst deviation
// at check frequencies up to `lowTop`.
inline double deviation(CMatchedFilter& m, int32_t type, float f, float q, float gainDb,
                        double* lowWorst = nullptr, double lowTop = 0.0)
{
    m.setType(type);
    m.setParameters(f, gainDb, q);
    m.setTableMatching(1);
    m.designNow();
    const double rate = m.lookup().sampleRate;
    double worst = 0.0;
    for (double x : checkFrequencies(f, q))
    {
        const double got =
            20.0 * std::log10(std::abs(shelfgrid::settledResponse(m, x, rate)) + 1e-300);
        const double d = std::fabs(got - prototypeDb(type, x, f, q, gainDb));
        worst = std::max(worst, d);
        if (lowWorst != nullptr && x <= lowTop) *lowWorst = std::max(*lowWorst, d);
    }
    return worst;
}

// Shelf set A's fixed gains at Q 0.7: at 3000 Hz the axis itself, at 20000 Hz the axis
// compressed to +-16.1 dB (to 0.1 dB); not a number elsewhere and at 0 dB, whose gain is missing.
inline float shelfSetAFixedGain(int32_t i, int32_t j, int32_t k)
{
    if (j != 2 || k == 15 || (i != 9 && i != kF - 1)) return std::nanf("");
    const float top = i == 9 ? 29.8f : 16.1f;
    return std::round(static_cast<float>(k - 15) * 2.0f * top / 30.0f * 10.0f) / 10.0f;
}

// Ranges, counts and fixed gains of shelf set A; answers a list of violations (empty when none).
inline std::vector<std::string> checkShelfSetA(const ShelfSetAData& g)
{
    std::vector<std::string> bad;
    auto fail = [&](const std::string& what, int32_t c)
    { bad.push_back(what + " at cell " + std::to_string(c)); };
    int32_t missing[3] = {0, 0, 0}, zeroGains = 0;
    for (int32_t c = 0; c < kShelfCells; ++c)
    {
        if (!(g.frequency[c] >= 0.0f && g.frequency[c] <= kShelfAMaxFrequency))
            fail("frequency", c);
        if (!(g.q[c] >= 0.0f && g.q[c] <= kShelfAMaxQ)) fail("Q", c);
        if (!(g.q2[c] >= 0.0f && g.q2[c] <= kShelfAMaxQ2)) fail("Q2", c);
        if (!(g.gain[c] >= kShelfAMinGain && g.gain[c] <= kShelfAMaxGain)) fail("gain", c);
        // A corrected gain keeps the side of 0 dB its cell stands for.
        if (g.gain[c] * static_cast<float>(c % kG - 15) < 0.0f) fail("gain side", c);
        if (c % kG == 15 && g.gain[c] != 0.0f) fail("gain at 0 dB", c);
        const int32_t i = c / (kShelfQ * kG), j = (c / kG) % kShelfQ, k = c % kG;
        const float fixed = shelfSetAFixedGain(i, j, k);
        if (!std::isnan(fixed) && g.gain[c] != fixed) fail("fixed gain", c);
        missing[0] += g.frequency[c] == 0.0f;
        missing[1] += g.q[c] == 0.0f;
        missing[2] += g.q2[c] == 0.0f;
        zeroGains += g.gain[c] == 0.0f;
    }
    auto count = [&](const char* what, double got, double want)
    { checkStatedFigure(bad, what, got, want); };
    count("missing frequencies", missing[0], kShelfAMissingSections);
    count("missing Q", missing[1], kShelfAMissingSections);
    count("missing second Q", missing[2], kShelfAMissingSections);
    count("cells with gain 0", zeroGains, kShelfAZeroGains);
    auto ends = [&](const char* what, const float* v, float low, float high)
    {
        count((std::string("lowest ") + what).c_str(), *std::min_element(v, v + kShelfCells), low);
        count((std::string("highest ") + what).c_str(), *std::max_element(v, v + kShelfCells),
              high);
    };
    ends("frequency", g.frequency, 0.0f, kShelfAMaxFrequency);
    ends("Q", g.q, 0.0f, kShelfAMaxQ);
    ends("second Q", g.q2, 0.0f, kShelfAMaxQ2);
    ends("gain", g.gain, kShelfAMinGain, kShelfAMaxGain);
    return bad;
}

// The bell grid's kinds, counts and ranges (every range's ends reached); answers a list of
// violations (empty when none).
inline std::vector<std::string> checkBellGrid(const BellGridData& g)
{
    std::vector<std::string> bad;
    auto fail = [&](const std::string& what, int32_t c)
    { bad.push_back(what + " at cell " + std::to_string(c)); };
    int32_t belowZero = 0, zero = 0, overBuffers = 0, missingF = 0, missingQ = 0, zeroGain = 0;
    int32_t kinds[3] = {0, 0, 0};
    int32_t lowLength = kBellMaxLength, topLength = kBellMinLength;
    int32_t lowSinc = kBellSincIndex, topSinc = 0, uncorrectedSinc = 0;
    float lowCentre = 1.0f, topCentre = 0.0f, lowFlat = 1.0f, topFlat = 0.0f, topF = 0.0f,
          topQ = 0.0f, lowGain = 0.0f, topGain = 0.0f, lowOut = 2.0f, topOut = 0.0f;
    for (int32_t c = 0; c < kBellCells; ++c)
    {
        const int32_t l = g.correctionLength[c];
        if (l < kBellMinLength || l > kBellMaxLength) fail("length", c);
        belowZero += l < 0;
        zero += l == 0;
        if (l > CMatchedFilter::kMaxCorrectionLength)
        {
            ++overBuffers;
            if (!bellLongCell(c)) fail("length beyond the buffers", c);
        }
        lowLength = std::min(lowLength, l);
        topLength = std::max(topLength, l);
        const int32_t s = g.sincIndex[c];
        if (l > 0)
        {
            if (s < kBellMinSincIndex || s > kBellSincIndex) fail("sinc index", c);
            lowSinc = std::min(lowSinc, s);
            topSinc = std::max(topSinc, s);
        }
        else if (s != 0)
            fail("sinc index of an uncorrected cell", c);
        else
            ++uncorrectedSinc;
        if (!(g.sincCentre[c] >= kBellMinCentre && g.sincCentre[c] <= kBellMaxCentre))
            fail("sinc centre", c);
        lowCentre = std::min(lowCentre, g.sincCentre[c]);
        topCentre = std::max(topCentre, g.sincCentre[c]);
        if (!(g.windowFlat[c] >= 0.0f && g.windowFlat[c] <= kBellMaxFlat)) fail("window flat", c);
        lowFlat = std::min(lowFlat, g.windowFlat[c]);
        topFlat = std::max(topFlat, g.windowFlat[c]);
        if (g.kind[c] == kBellCorrectionOnlyKind)
            ++kinds[0];
        else if (g.kind[c] == kBellBilinearKind)
            ++kinds[1];
        else if (g.kind[c] == kBellParametricKind)
            ++kinds[2];
        else
            fail("kind " + std::to_string(g.kind[c]), c);
        if (!(g.frequency[c] >= 0.0f && g.frequency[c] <= kBellMaxFrequency)) fail("frequency", c);
        missingF += g.frequency[c] == 0.0f;
        topF = std::max(topF, g.frequency[c]);
        if (!(g.q[c] >= 0.0f && g.q[c] <= kBellMaxQ)) fail("Q", c);
        missingQ += g.q[c] == 0.0f;
        topQ = std::max(topQ, g.q[c]);
        if (!(std::fabs(g.gain[c]) <= kBellMaxGain)) fail("gain", c);
        // A corrected gain keeps the side of 0 dB its cell stands for.
        if (g.gain[c] * static_cast<float>(c % kG - 15) < 0.0f) fail("gain side", c);
        zeroGain += g.gain[c] == 0.0f;
        lowGain = std::min(lowGain, g.gain[c]);
        topGain = std::max(topGain, g.gain[c]);
        if (!(g.outputGain[c] >= kBellMinOutputGain && g.outputGain[c] <= 1.0f))
            fail("output gain", c);
        lowOut = std::min(lowOut, g.outputGain[c]);
        topOut = std::max(topOut, g.outputGain[c]);
    }
    auto expect = [&](const char* what, double got, double want)
    { checkStatedFigure(bad, what, got, want); };
    expect("lengths below 0", belowZero, kBellLengthsBelowZero);
    expect("lengths 0", zero, kBellLengthsZero);
    expect("lengths beyond the buffers", overBuffers, kBellLengthsOverBuffers);
    expect("lowest length", lowLength, kBellMinLength);
    expect("longest length", topLength, kBellMaxLength);
    expect("lowest sinc index of a corrected cell", lowSinc, kBellMinSincIndex);
    expect("highest sinc index", topSinc, kBellSincIndex);
    expect("cells with sinc index 0 present", uncorrectedSinc > 0, 1);
    expect("lowest sinc centre", lowCentre, kBellMinCentre);
    expect("highest sinc centre", topCentre, kBellMaxCentre);
    expect("lowest window flat", lowFlat, 0.0f);
    expect("highest window flat", topFlat, kBellMaxFlat);
    expect("cells of kind 1 present", kinds[0] > 0, 1);
    expect("cells of kind 10 present", kinds[1] > 0, 1);
    expect("cells of kind 11 present", kinds[2] > 0, 1);
    expect("missing frequencies", missingF, kBellMissingFrequencies);
    expect("highest frequency", topF, kBellMaxFrequency);
    expect("missing Q", missingQ, kBellMissingQ);
    expect("highest Q", topQ, kBellMaxQ);
    expect("gains of 0", zeroGain, kBellMissingGains);
    expect("lowest gain", lowGain, -kBellMaxGain);
    expect("highest gain", topGain, kBellMaxGain);
    expect("lowest output gain", lowOut, kBellMinOutputGain);
    expect("highest output gain", topOut, 1.0f);
    return bad;
}

// The top rows: four equal copies, lengths within the correction buffers.
inline std::vector<std::string> checkTopRows()
{
    using T = FilterDesignTables;
    std::vector<std::string> bad;
    for (int32_t copy = 1; copy < 4; ++copy)
        for (int32_t k = 0; k < T::kBellTopPoints; ++k)
            if (T::kBellTopSincCentre[copy][k] != T::kBellTopSincCentre[0][k] ||
                T::kBellTopCorrectionLength[copy][k] != T::kBellTopCorrectionLength[0][k] ||
                T::kBellTopOutputGain[copy][k] != T::kBellTopOutputGain[0][k])
                bad.push_back("top rows copy " + std::to_string(copy) + " row " +
                              std::to_string(k));
    for (int32_t k = 0; k < T::kBellTopPoints; ++k)
        if (T::kBellTopCorrectionLength[0][k] > CMatchedFilter::kMaxCorrectionLength)
            bad.push_back("top row length " + std::to_string(k));
    return bad;
}
} // namespace matchedgrids
