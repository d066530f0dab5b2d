// The bell grid searched cell by cell and then given its stated counts and ranges
// (MatchedGridProperties.h): which cells hold a correction, a corrected Q, a corrected gain or a
// stored frequency is chosen where each helps most.
//
// A first pass searches every cell on its own grid point with the candidate in all the corners
// the lookup reads there, at 44.1 kHz, against the bell at its Q and gain and the doubled bell at
// four times its Q and twice its gain: the bilinear bell (kind 10) and the parametric bell
// (kind 11) without correction, each at the applied Q and gain, with a fitted Q and with a fitted
// Q and gain; from 3 kHz up also the correction alone (kind 1). The cells whose fitted Q helps
// most keep one (the stated number of them), and the parametric bell where it follows far better
// with it; elsewhere the bilinear bell, which follows at its applied Q over most of the band.
// A second pass searches every cell again with those kinds standing (the lookup's default kind
// sounds where the corners around a point disagree), with and without a correction.
//
// The corrections go to the highest frequencies, where the bilinear designs bend away from the
// analog bell most and a correction's few taps cover the bell's response: whole frequency points
// from the top down, and at the lowest corrected point the cells a correction helps most. Lower
// down a truncated correction of a long response misses the points between grid points by far.
// The lookup runs a correction only where every cell at the same frequency around a point holds
// one, so whole points keep the corrections sounding. The correction alone then goes where it
// brings a cell's point closer without moving any point or cube middle around it further off.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "tools/matched_grids/Searcher.h"
#include "tools/matched_grids/Simplex.h"
#include "tools/shelf_grid/GridSearch.h"

namespace matchedgrids
{
constexpr int32_t kBellCorrectedCells = kBellCells - kBellLengthsBelowZero - kBellLengthsZero;
constexpr int32_t kStatedLengths[] = {1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36, 40, 44, 50};
constexpr float kStatedCentres[] = {kBellMinCentre, 0.44f, 0.5f, 0.56f, 0.62f, kBellMaxCentre};
constexpr float kStatedFlats[] = {0.0f, 0.4f, kBellMaxFlat};
// A shorter correction or sinc is kept while it stays this close to the best found.
constexpr double kShorterSlackDb = 0.02;
// The lowest frequency point whose cells are searched with a correction.
constexpr int32_t kFirstCorrectedSearch = 9;

inline int32_t bellI(int32_t c)
{
    return c / (kBellQ * kG);
}
inline int32_t bellJ(int32_t c)
{
    return (c / kG) % kBellQ;
}
inline int32_t bellK(int32_t c)
{
    return c % kG;
}

struct BellOptions
{
    // Kinds 10 and 11 without correction: the applied Q and gain, a fitted Q, a fitted Q and gain.
    BellCandidate applied[2], fittedQ[2], fittedQGain[2];
    double appliedError[2] = {0.0, 0.0}, fittedQError[2] = {0.0, 0.0},
           fittedQGainError[2] = {0.0, 0.0};
    // With a correction: kind 1, then kinds 10 and 11 with their fitted Q.
    BellCandidate corrected[3];
    double correctedError[3] = {1e9, 1e9, 1e9};
};

inline double cellError(Searcher& s, int32_t c, const BellCandidate& b)
{
    const int32_t i = bellI(c), j = bellJ(c), k = bellK(c);
    s.writeBellCorners(i, j, k, b);
    return s.bellError(i, j, k);
}

// Kind 10 or 11 without correction: Q (log2 of its ratio to the axis) and then Q and gain fitted.
inline void searchPlain(Searcher& s, int32_t c, int32_t slot, BellOptions& o)
{
    const int32_t kind = slot == 0 ? kBellBilinearKind : kBellParametricKind;
    const float q0 = FilterDesignTables::kBellQAxis[bellJ(c)];
    const float g0 = 2.0f * static_cast<float>(bellK(c) - 15);
    o.applied[slot] = BellCandidate{kind, 0, 0.0f, 0.0f, 0.0f};
    o.appliedError[slot] = cellError(s, c, o.applied[slot]);
    o.fittedQ[slot] = o.fittedQGain[slot] = o.applied[slot];
    o.fittedQError[slot] = o.fittedQGainError[slot] = o.appliedError[slot];
    if (g0 == 0.0f || o.appliedError[slot] < 1e-3) return;
    auto candidate = [&](const double* v, bool withGain)
    {
        BellCandidate b = o.applied[slot];
        b.q = std::min(static_cast<float>(q0 * std::exp2(std::clamp(v[0], -3.0, 3.0))), kBellMaxQ);
        if (withGain)
        {
            float g = std::clamp(static_cast<float>(v[1]), -kBellMaxGain, kBellMaxGain);
            if (g * g0 <= 0.0f) g = g0 > 0.0f ? 0.01f : -0.01f;
            b.gain = g;
        }
        return b;
    };
    auto fit = [&](bool withGain, BellCandidate& best, double& bestError)
    {
        auto score = [&](const double* v)
        {
            const BellCandidate b = candidate(v, withGain);
            const double e = cellError(s, c, b);
            if (e < bestError)
            {
                bestError = e;
                best = b;
            }
            return e;
        };
        double x[2] = {best.q > 0.0f ? std::log2(best.q / q0) : 0.0, g0};
        simplex(score, x, withGain ? 2 : 1, 0.25, withGain ? 70 : 30);
        simplex(score, x, withGain ? 2 : 1, 0.05, withGain ? 40 : 20);
    };
    fit(false, o.fittedQ[slot], o.fittedQError[slot]);
    o.fittedQGain[slot] = o.fittedQ[slot];
    o.fittedQGainError[slot] = o.fittedQError[slot];
    fit(true, o.fittedQGain[slot], o.fittedQGainError[slot]);
}

// The correction for kind 1, 10 or 11 (the bells with their fitted Q): per length the best sinc
// centre with no flat part, then the flat parts with it; the shortest length close to the best,
// then the shortest sinc close to it.
inline void searchCorrected(Searcher& s, int32_t c, int32_t slot, BellOptions& o,
                            bool fittedQ = true)
{
    BellCandidate base = slot == 0 ? BellCandidate{kBellCorrectionOnlyKind, 0, 0.0f, 0.0f, 0.0f}
                         : fittedQ ? o.fittedQ[slot - 1]
                                   : o.applied[slot - 1];
    std::vector<std::pair<double, BellCandidate>> perLength;
    for (int32_t length : kStatedLengths)
    {
        BellCandidate best = base;
        double bestError = 1e9;
        for (float centre : kStatedCentres)
        {
            BellCandidate b = base;
            b.length = length;
            b.centre = centre;
            b.sinc = kBellSincIndex;
            const double e = cellError(s, c, b);
            if (e < bestError)
            {
                bestError = e;
                best = b;
            }
        }
        for (float flat : {kStatedFlats[1], kStatedFlats[2]})
        {
            BellCandidate b = best;
            b.flat = flat;
            const double e = cellError(s, c, b);
            if (e < bestError)
            {
                bestError = e;
                best = b;
            }
        }
        perLength.emplace_back(bestError, best);
    }
    double least = 1e9;
    for (const auto& p : perLength) least = std::min(least, p.first);
    for (const auto& p : perLength)
        if (p.first <= least + kShorterSlackDb)
        {
            o.corrected[slot] = p.second;
            o.correctedError[slot] = p.first;
            break;
        }
    for (int32_t sinc = kBellMinSincIndex; sinc < kBellSincIndex; ++sinc)
    {
        BellCandidate b = o.corrected[slot];
        b.sinc = sinc;
        const double e = cellError(s, c, b);
        if (e <= o.correctedError[slot] + kShorterSlackDb)
        {
            o.corrected[slot] = b;
            o.correctedError[slot] = std::max(o.correctedError[slot], e);
            break;
        }
    }
}

// Picks `count` of the cells for which `want` holds with the largest `benefit` (ties by index).
template <class Want, class Benefit>
std::vector<int32_t> pickCells(int32_t count, Want want, Benefit benefit)
{
    std::vector<int32_t> cells;
    for (int32_t c = 0; c < kBellCells; ++c)
        if (want(c)) cells.push_back(c);
    std::stable_sort(cells.begin(), cells.end(),
                     [&](int32_t a, int32_t b) { return benefit(a) > benefit(b); });
    if (static_cast<int32_t>(cells.size()) > count) cells.resize(static_cast<size_t>(count));
    return cells;
}

// Every cell's options. Without `kinds` each cell holds the kind it is searched with in every
// corner around it (both bells, and the correction alone in slot 0 of the corrections); with
// `kinds` the cells keep those kinds, so that every point is searched with the kind that sounds
// there (the lookup's default where the corners disagree), in slot 0 without correction and slot
// 1 with one (with the fitted Q in the cells `fitQ` marks, else the applied one).
inline std::vector<BellOptions> searchBellOptions(const std::vector<int32_t>* kinds)
{
    std::vector<BellOptions> options(kBellCells);
    gridsearch::parallel<Searcher>(kBellCells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       if (kinds && !s.synced)
                                       {
                                           s.fixKinds(kinds->data());
                                           s.synced = true;
                                       }
                                       BellOptions& o = options[static_cast<size_t>(c)];
                                       searchPlain(s, c, 0, o);
                                       if (!kinds) searchPlain(s, c, 1, o);
                                       if (bellI(c) < kFirstCorrectedSearch) return;
                                       if (!kinds)
                                       {
                                           searchCorrected(s, c, 0, o);
                                           return;
                                       }
                                       searchCorrected(s, c, 1, o, true);
                                       // Slot 2: the same section with the applied Q.
                                       BellOptions applied = o;
                                       searchCorrected(s, c, 1, applied, false);
                                       o.corrected[2] = applied.corrected[1];
                                       o.correctedError[2] = applied.correctedError[1];
                                   });
    return options;
}

// The cells that keep a corrected Q (the stated number of them, where a fitted Q brings the cell
// closest compared with the bilinear bell at the applied Q), and every cell's kind: the
// parametric bell where it follows far better with its fitted Q (by kParametricMarginDb), else
// the bilinear bell, whose cut is the exact inverse of its boost and which follows the analog bell
// at its applied Q over most of the band. Where the corners around a point disagree the point
// sounds the lookup's default kind, so the parametric bell is kept to where it gains most.
constexpr double kParametricMarginDb = 3.0;
inline void chooseKinds(const std::vector<BellOptions>& first, std::vector<int32_t>& kinds,
                        std::vector<char>& fitQ)
{
    auto at = [&](int32_t c) -> const BellOptions& { return first[static_cast<size_t>(c)]; };
    auto fitted = [&](int32_t c) { return std::min(at(c).fittedQError[0], at(c).fittedQError[1]); };
    kinds.assign(kBellCells, kBellBilinearKind);
    fitQ.assign(kBellCells, 0);
    for (int32_t c : pickCells(
             kBellCells - kBellMissingQ, [&](int32_t c) { return bellK(c) != 15; },
             [&](int32_t c) { return at(c).appliedError[0] - fitted(c); }))
    {
        fitQ[static_cast<size_t>(c)] = 1;
        if (at(c).fittedQError[1] < at(c).fittedQError[0] - kParametricMarginDb)
            kinds[c] = kBellParametricKind;
    }
    std::fprintf(stderr, "bell grid: kind 11 in %d cells\n",
                 static_cast<int32_t>(std::count(kinds.begin(), kinds.end(), kBellParametricKind)));
}

// The grid from the options searched with the kinds that sound, with the stated counts.
inline void assignStatedBellGrid(const std::vector<BellOptions>& options,
                                 const std::vector<int32_t>& kinds, const std::vector<char>& fitQ,
                                 BellGridData& grid)
{
    auto at = [&](int32_t c) -> const BellOptions& { return options[static_cast<size_t>(c)]; };
    auto fits = [&](int32_t c) { return fitQ[static_cast<size_t>(c)] != 0; };
    auto plain = [&](int32_t c) { return fits(c) ? at(c).fittedQError[0] : at(c).appliedError[0]; };
    auto withCorrection = [&](int32_t c)
    { return fits(c) ? at(c).correctedError[1] : at(c).correctedError[2]; };
    auto benefit = [&](int32_t c) { return plain(c) - withCorrection(c); };
    // Corrections: whole frequency points from the top (where the bilinear designs bend away
    // from the analog bell and a correction's taps cover the bell's response), and at the next
    // point down the cells a correction helps most.
    std::vector<char> corrected(kBellCells, 0);
    int32_t left = kBellCorrectedCells;
    int32_t row = kF - 1;
    for (; row >= 0 && left >= kBellQ * kG; --row, left -= kBellQ * kG)
        for (int32_t c = row * kBellQ * kG; c < (row + 1) * kBellQ * kG; ++c) corrected[c] = 1;
    for (int32_t c : pickCells(
             left, [&](int32_t c) { return bellI(c) == row; }, benefit))
        corrected[c] = 1;
    // Corrected gains where they help most among the uncorrected cells with a corrected Q.
    std::vector<char> keepGain(kBellCells, 0);
    for (int32_t c : pickCells(
             kBellCells - kBellMissingGains, [&](int32_t c) { return fits(c) && !corrected[c]; },
             [&](int32_t c) { return at(c).fittedQError[0] - at(c).fittedQGainError[0]; }))
        keepGain[c] = 1;
    for (int32_t c = 0; c < kBellCells; ++c)
    {
        BellCandidate b = corrected[c]  ? at(c).corrected[fits(c) ? 1 : 2]
                          : keepGain[c] ? at(c).fittedQGain[0]
                          : fits(c)     ? at(c).fittedQ[0]
                                        : at(c).applied[0];
        b.kind = kinds[c];
        if (!fits(c)) b.q = 0.0f;
        if (!keepGain[c]) b.gain = 0.0f;
        if (!corrected[c]) b.length = 0;
        storeBellCell(grid, c, b);
    }
    // No correction: -1 in the cells whose section alone lies closest to the prototype.
    for (int32_t c : pickCells(
             kBellLengthsBelowZero, [&](int32_t c) { return !corrected[c]; },
             [&](int32_t c) { return -plain(c) - 1e-6 * static_cast<double>(c); }))
        grid.correctionLength[c] = -1;
    int32_t perRow[kF] = {};
    for (int32_t c = 0; c < kBellCells; ++c) perRow[bellI(c)] += corrected[c];
    std::fprintf(stderr, "bell grid: corrected cells per frequency:");
    for (int32_t i = 0; i < kF; ++i) std::fprintf(stderr, " %d", perRow[i]);
    std::fprintf(stderr, "\n");
}

// The deviations around cell c: its grid point at the three rates, and at 44.1 kHz the grid
// points that read it and the middles of the cubes they start.
inline std::vector<double> neighbourhood(Searcher& s, int32_t c)
{
    std::vector<double> e;
    for (float r : kRates) e.push_back(s.bellError(bellI(c), bellJ(c), bellK(c), r));
    const int32_t i0 = bellI(c), j0 = bellJ(c), k0 = bellK(c);
    for (int32_t i = std::max(i0 - 1, 0); i <= i0; ++i)
        for (int32_t j = std::max(j0 - 1, 0); j <= j0; ++j)
            for (int32_t k = std::max(k0 - 1, 0); k <= k0; ++k)
            {
                e.push_back(s.bellError(i, j, k));
                if (i < kF - 1 && j < kBellQ - 1 && k < kG - 1)
                    e.push_back(s.bellError(i, j, k, 44100.0f, 0.5f, 0.5f, 0.5f));
            }
    return e;
}

// What changing cell c as change(candidate, c) costs the points around it (the most any of them
// moves further from its prototype; the other cells as they stand), for each of the cells given.
template <class Change>
std::vector<double> changeCosts(const BellGridData& grid, const std::vector<int32_t>& cells,
                                Change change)
{
    std::vector<double> cost(cells.size(), 0.0);
    gridsearch::parallel<Searcher>(static_cast<int32_t>(cells.size()),
                                   [&](Searcher& s, int32_t n)
                                   {
                                       const int32_t c = cells[static_cast<size_t>(n)];
                                       s.bell() = grid;
                                       const std::vector<double> before = neighbourhood(s, c);
                                       BellCandidate b = cellCandidate(grid, c);
                                       change(b, c);
                                       s.writeBell(c, b);
                                       const std::vector<double> after = neighbourhood(s, c);
                                       double loss = -1e9;
                                       for (size_t m = 0; m < after.size(); ++m)
                                           loss = std::max(loss, after[m] - before[m]);
                                       cost[static_cast<size_t>(n)] = loss;
                                   });
    return cost;
}

// Applies `change` to the `count` cells of `cells` it costs least (ties by the order given).
template <class Change>
void changeCheapest(BellGridData& grid, const std::vector<int32_t>& cells, int32_t count,
                    Change change, const char* what)
{
    if (count <= 0 || cells.empty()) return;
    const std::vector<double> cost = changeCosts(grid, cells, change);
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost[a] < cost[b]; });
    const int32_t n = std::min(count, static_cast<int32_t>(cells.size()));
    double worst = -1e9;
    for (int32_t m = 0; m < n; ++m)
    {
        const size_t o = order[static_cast<size_t>(m)];
        BellCandidate b = cellCandidate(grid, cells[o]);
        change(b, cells[o]);
        storeBellCell(grid, cells[o], b);
        worst = std::max(worst, cost[o]);
    }
    std::fprintf(stderr,
                 "bell grid: %s in %d cells, moving a point around them by %.3f dB at most\n", what,
                 n, worst);
}

template <class Test>
std::vector<int32_t> cellsWhere(Test test)
{
    std::vector<int32_t> cells;
    for (int32_t c = 0; c < kBellCells; ++c)
        if (test(c)) cells.push_back(c);
    return cells;
}

// The grid points whose lookup reads cell c (c is a corner of their cubes).
inline std::vector<int32_t> pointsReading(int32_t c)
{
    std::vector<int32_t> points;
    const int32_t i = bellI(c), j = bellJ(c), k = bellK(c);
    for (int32_t a = std::max(i - 1, 0); a <= i; ++a)
        for (int32_t q = std::max(j - 1, 0); q <= j; ++q)
            for (int32_t g = std::max(k - 1, 0); g <= k; ++g) points.push_back(bellCell(a, q, g));
    return points;
}

// The correction alone (kind 1) where it brings the cell's point closer than its bell does and
// no point that reads the cell (their sections go off with it) moves further from its prototype
// than the worst of them was; at least one cell holds it (the one that costs least).
inline void placeCorrectionAlone(BellGridData& grid, const std::vector<BellOptions>& first)
{
    Searcher s;
    s.bell() = grid;
    // The points themselves, and the middles of the cubes they start (where a cube has one).
    auto around = [&](const std::vector<int32_t>& points)
    {
        std::vector<double> e;
        for (int32_t p : points)
        {
            const int32_t i = bellI(p), j = bellJ(p), k = bellK(p);
            e.push_back(s.bellError(i, j, k));
            if (i < kF - 1 && j < kBellQ - 1 && k < kG - 1)
                e.push_back(s.bellError(i, j, k, 44100.0f, 0.5f, 0.5f, 0.5f));
        }
        return e;
    };
    std::vector<int32_t> cells;
    for (int32_t c = 0; c < kBellCells; ++c)
        if (grid.correctionLength[c] > 0 && first[static_cast<size_t>(c)].correctedError[0] < 1e8)
            cells.push_back(c);
    std::stable_sort(cells.begin(), cells.end(),
                     [&](int32_t a, int32_t b)
                     {
                         return first[static_cast<size_t>(a)].correctedError[0] <
                                first[static_cast<size_t>(b)].correctedError[0];
                     });
    int32_t placed = 0, cheapest = -1;
    double cheapestCost = 1e9;
    for (int32_t c : cells)
    {
        const std::vector<int32_t> points = pointsReading(c);
        const double own = s.bellError(bellI(c), bellJ(c), bellK(c));
        const std::vector<double> before = around(points);
        const BellCandidate was = cellCandidate(grid, c);
        BellCandidate b = first[static_cast<size_t>(c)].corrected[0];
        b.frequency = was.frequency;
        b.outputGain = was.outputGain;
        s.writeBell(c, b);
        const std::vector<double> after = around(points);
        const double ownAfter = s.bellError(bellI(c), bellJ(c), bellK(c));
        double loss = 0.0;
        for (size_t n = 0; n < after.size(); ++n) loss = std::max(loss, after[n] - before[n]);
        if (loss <= 0.01 && ownAfter < own - 0.01)
        {
            storeBellCell(grid, c, b);
            ++placed;
            continue;
        }
        if (loss < cheapestCost)
        {
            cheapestCost = loss;
            cheapest = c;
        }
        s.writeBell(c, was);
    }
    if (placed == 0 && cheapest >= 0)
    {
        BellCandidate b = first[static_cast<size_t>(cheapest)].corrected[0];
        b.frequency = grid.frequency[cheapest];
        b.outputGain = grid.outputGain[cheapest];
        storeBellCell(grid, cheapest, b);
        placed = 1;
        std::fprintf(stderr, "bell grid: the correction alone in 1 cell, costing %.3f dB\n",
                     cheapestCost);
    }
    std::fprintf(stderr, "bell grid: the correction alone in %d cells\n", placed);
}

// The counts the assignment leaves short and the ends of the stated ranges, each where it costs
// the grid points least. In a cell holding the correction alone the frequency, Q and gain are
// never read (every point around it has its sections off), so such cells record the bell they
// stand for at no cost.
inline void finishStatedBellGrid(BellGridData& grid, const std::vector<BellOptions>& first)
{
    placeCorrectionAlone(grid, first);
    auto count = [&](auto test) { return static_cast<int32_t>(cellsWhere(test).size()); };
    auto axisQ = [](int32_t c) { return FilterDesignTables::kBellQAxis[bellJ(c)]; };
    auto axisG = [](int32_t c) { return 2.0f * static_cast<float>(bellK(c) - 15); };
    auto corrected = [&](int32_t c) { return grid.correctionLength[c] > 0; };

    // Stored frequencies: the cell's own axis frequency, in corrected cells (whose correction
    // makes up for a section that does not follow the axis to other rates), one of them at the
    // last frequency point.
    changeCheapest(
        grid, cellsWhere([&](int32_t c) { return corrected(c) && bellI(c) == kF - 1; }), 1,
        [](BellCandidate& b, int32_t) { b.frequency = kBellMaxFrequency; },
        "the highest frequency");
    changeCheapest(
        grid, cellsWhere([&](int32_t c) { return corrected(c) && grid.frequency[c] == 0.0f; }),
        kBellCells - kBellMissingFrequencies -
            count([&](int32_t c) { return grid.frequency[c] > 0.0f; }),
        [](BellCandidate& b, int32_t c) { b.frequency = FilterDesignTables::kShelfAxis[bellI(c)]; },
        "stored frequencies");
    // Qs and gains short of their counts: the axis values.
    changeCheapest(
        grid, cellsWhere([&](int32_t c) { return grid.q[c] == 0.0f; }),
        kBellCells - kBellMissingQ - count([&](int32_t c) { return grid.q[c] > 0.0f; }),
        [&](BellCandidate& b, int32_t c) { b.q = axisQ(c); }, "axis Qs stored");
    changeCheapest(
        grid, cellsWhere([&](int32_t c) { return grid.gain[c] == 0.0f && bellK(c) != 15; }),
        kBellCells - kBellMissingGains - count([&](int32_t c) { return grid.gain[c] != 0.0f; }),
        [&](BellCandidate& b, int32_t c)
        {
            b.gain = axisG(c);
            if (b.q == 0.0f) b.q = axisQ(c);
        },
        "axis gains stored");
    // The ends of the Q and gain ranges.
    if (count([&](int32_t c) { return grid.q[c] == kBellMaxQ; }) == 0)
        changeCheapest(
            grid, cellsWhere([&](int32_t c) { return grid.q[c] > 0.0f && bellJ(c) == kBellQ - 1; }),
            1, [](BellCandidate& b, int32_t) { b.q = kBellMaxQ; }, "the highest Q");
    for (float end : {kBellMaxGain, -kBellMaxGain})
        if (count([&](int32_t c) { return grid.gain[c] == end; }) == 0)
            changeCheapest(
                grid,
                cellsWhere(
                    [&](int32_t c)
                    { return grid.gain[c] * end > 0.0f && bellK(c) == (end > 0.0f ? kG - 1 : 0); }),
                1, [&](BellCandidate& b, int32_t) { b.gain = end; },
                end > 0.0f ? "the highest gain" : "the lowest gain");
    // Lengths beyond the correction buffers: the longest corrections where the stated cells lie
    // (the filter cuts them to its buffers; between them and shorter neighbours the lookup's
    // interpolated length then reaches further).
    {
        std::vector<int32_t> cells =
            cellsWhere([&](int32_t c) { return corrected(c) && bellLongCell(c); });
        std::stable_sort(cells.begin(), cells.end(),
                         [&](int32_t a, int32_t b)
                         { return grid.correctionLength[a] > grid.correctionLength[b]; });
        cells.resize(std::min(cells.size(), static_cast<size_t>(kBellLengthsOverBuffers)));
        changeCheapest(
            grid, cells, kBellLengthsOverBuffers,
            [](BellCandidate& b, int32_t) { b.length = kBellMaxLength; },
            "lengths beyond the buffers");
    }
    // The shortest sinc and the ends of the sinc centres, where missing.
    if (count([&](int32_t c) { return corrected(c) && grid.sincIndex[c] == kBellMinSincIndex; }) ==
        0)
        changeCheapest(
            grid, cellsWhere(corrected), 1,
            [](BellCandidate& b, int32_t) { b.sinc = kBellMinSincIndex; }, "the shortest sinc");
    for (float end : {kBellMinCentre, kBellMaxCentre})
        if (count([&](int32_t c) { return grid.sincCentre[c] == end; }) == 0)
            changeCheapest(
                grid, cellsWhere(corrected), 1, [&](BellCandidate& b, int32_t) { b.centre = end; },
                "a sinc centre at an end");
    if (count([&](int32_t c) { return corrected(c) && grid.windowFlat[c] == kBellMaxFlat; }) == 0)
        changeCheapest(
            grid, cellsWhere(corrected), 1,
            [](BellCandidate& b, int32_t) { b.flat = kBellMaxFlat; }, "the longest flat window");
    // Output gains: the lowest where it brings a grid point closer, else where it costs least.
    {
        const std::vector<int32_t> all = cellsWhere([&](int32_t c) { return bellK(c) != 15; });
        auto lower = [](BellCandidate& b, int32_t) { b.outputGain = kBellMinOutputGain; };
        const std::vector<double> cost = changeCosts(grid, all, lower);
        int32_t helped = 0;
        for (size_t n = 0; n < all.size(); ++n)
            if (cost[n] < -0.005)
            {
                grid.outputGain[all[n]] = kBellMinOutputGain;
                ++helped;
            }
        std::fprintf(stderr, "bell grid: the lowest output gain in %d cells\n", helped);
        if (helped == 0) changeCheapest(grid, all, 1, lower, "the lowest output gain");
    }
    std::fprintf(stderr, "bell grid: kind 1 in %d cells\n",
                 count([&](int32_t c) { return grid.kind[c] == kBellCorrectionOnlyKind; }));
}
} // namespace matchedgrids
