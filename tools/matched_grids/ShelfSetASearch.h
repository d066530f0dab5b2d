// The search of shelf set A (filter types 10 and 11): a corrected section or gain per cell, and
// which cells keep them, so that the grid holds its fixed counts, rows and range ends.
//
// Set A has no correction. Every cell is fitted on its own grid point (where the lookup reads that
// cell alone) at 44.1 kHz against the high shelf of its gain and the low shelf of the opposite
// gain, four ways: nothing stored, a gain alone, a frequency, Q and second Q, and all four. The
// frequency, Q and second Q are stored together in a fixed number of cells, chosen among those
// from 7 kHz up where they help most (a stored frequency is in Hz and does not follow the axis to
// other rates, so the cells where the bilinear section misses most near the top of the band take
// it); the gain is then stored in a fixed number of cells where it helps most. Two columns at
// Q 0.7 have fixed gains: at 3 kHz the axis itself (scaled by 29.8 / 30), at 20 kHz the axis
// compressed to +-16.1 dB. As the cells are fitted on their own grid points, they then choose
// again among their own, the plain section's and their neighbours' values for the points between
// the grid points (refineBetweenCells), each keeping what it stores. The ends of the ranges go to
// the cells where they cost least, counting the points between.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/matched_grids/BetweenCells.h"
#include "tools/matched_grids/MatchedGridProperties.h"
#include "tools/matched_grids/Searcher.h"
#include "tools/matched_grids/Simplex.h"
#include "tools/shelf_grid/GridSearch.h"

namespace matchedgrids
{
// The bound the choice between cells keeps every grid point within (where it was) at 44.1 kHz.
constexpr double kShelfASearchBoundDb = 6.5;
// The first frequency point whose cells may store a frequency (7000 Hz).
constexpr int32_t kShelfAFirstSectionPoint = 12;

struct ShelfSetAFit
{
    // Worst deviation of the cell's two shelves with nothing stored, the gain alone, the section
    // (frequency, Q, second Q) without and with the gain; 1e9 where the cell may not take it.
    double plain = 1e9, gainOnly = 1e9, sectionNoGain = 1e9, section = 1e9;
    float gain = 0.0f;
    ShelfCandidate noGain, withGain;
};

inline ShelfSetAFit fitShelfSetACell(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    const int32_t c = shelfCell(i, j, k);
    const float f0 = FilterDesignTables::kShelfAxis[i];
    const float q0 = FilterDesignTables::kShelfQAxis[j];
    const float g0 = 2.0f * static_cast<float>(k - 15);
    const float fixed = shelfSetAFixedGain(i, j, k);
    const bool gainFixed = !std::isnan(fixed);
    auto gainOf = [&](double x)
    {
        if (gainFixed) return fixed;
        float g = std::clamp(static_cast<float>(g0 + x), kShelfAMinGain, kShelfAMaxGain);
        if (g * g0 <= 0.0f) g = g0 > 0.0f ? 0.01f : -0.01f;
        return g;
    };
    auto error = [&](const ShelfCandidate& v)
    {
        s.writeShelf(c, v);
        return s.shelfError(i, j, k);
    };
    ShelfSetAFit r;
    if (!gainFixed) r.plain = error(ShelfCandidate{});
    if (k != 15)
    {
        double x[1] = {0.0};
        auto e = [&](const double* v) {
            return error(ShelfCandidate{0.0f, 0.0f, 0.0f, gainOf(v[0])});
        };
        r.gainOnly = gainFixed ? e(x) : simplex(e, x, 1, 0.5, 40);
        r.gain = gainOf(x[0]);
    }
    if (i < kShelfAFirstSectionPoint) return r;
    // x: log2 of the frequency, Q and second-Q ratios to the applied ones, the gain's offset.
    auto section = [&](const double* x, bool withGain)
    {
        return ShelfCandidate{
            std::min(static_cast<float>(f0 * std::exp2(std::clamp(x[0], -4.0, 2.0))),
                     kShelfAMaxFrequency),
            std::min(static_cast<float>(q0 * std::exp2(std::clamp(x[1], -6.0, 6.0))), kShelfAMaxQ),
            std::min(static_cast<float>(q0 * std::exp2(std::clamp(x[2], -6.0, 8.0))), kShelfAMaxQ2),
            withGain && k != 15 ? gainOf(x[3]) : 0.0f};
    };
    for (bool withGain : {false, true})
    {
        if (withGain ? k == 15 : gainFixed) continue;
        const int32_t n = withGain && !gainFixed ? 4 : 3;
        auto e = [&](const double* x) { return error(section(x, withGain)); };
        double best = 1e9, at[4] = {};
        for (const auto& start : {std::array<double, 3>{0.0, 0.0, 0.0},
                                  {-0.5, 0.0, 0.0},
                                  {-1.0, -0.5, 1.0},
                                  {0.0, -1.0, -1.0},
                                  {-0.5, 0.0, 3.0}})
        {
            double x[4] = {start[0], start[1], start[2], 0.0};
            const double v = simplex(e, x, n, 0.3, 80);
            if (v < best)
            {
                best = v;
                std::copy(x, x + 4, at);
            }
        }
        best = simplex(e, at, n, 0.05, 80);
        (withGain ? r.section : r.sectionNoGain) = best;
        (withGain ? r.withGain : r.noGain) = section(at, withGain);
    }
    s.writeShelf(c, ShelfCandidate{});
    return r;
}

// The cells in order of their score (highest first), as many as asked.
inline std::vector<int32_t> highestScores(std::vector<std::pair<double, int32_t>> scored,
                                          int32_t count)
{
    std::sort(scored.begin(), scored.end(), std::greater<>());
    std::vector<int32_t> out;
    for (int32_t n = 0; n < count && n < static_cast<int32_t>(scored.size()); ++n)
        out.push_back(scored[static_cast<size_t>(n)].second);
    return out;
}

inline void searchShelfSetA(ShelfSetAData& grid)
{
    std::vector<ShelfSetAFit> fits(kShelfCells);
    gridsearch::parallel<Searcher>(kShelfCells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       fits[static_cast<size_t>(c)] = fitShelfSetACell(
                                           s, c / (kShelfQ * kG), (c / kG) % kShelfQ, c % kG);
                                   });
    // Cells store a section by whole frequency points and a gain by whole columns of gains (at
    // one frequency and Q), so that the lookup does not interpolate between stored values and
    // the applied ones, which stand for another position, inside them; each a single cell more
    // to reach its count.
    constexpr int32_t kPointCells = kShelfQ * kG;
    constexpr int32_t kColumnGains = kG - 1;
    std::vector<char> hasSection(kShelfCells, 0);
    {
        std::vector<std::pair<double, int32_t>> scored;
        for (int32_t i = kShelfAFirstSectionPoint; i < kF; ++i)
        {
            double sum = 0.0;
            for (int32_t c = i * kPointCells; c < (i + 1) * kPointCells; ++c)
            {
                const ShelfSetAFit& f = fits[static_cast<size_t>(c)];
                if (c % kG != 15)
                    sum += std::min(f.plain, f.gainOnly) - std::min(f.section, f.sectionNoGain);
            }
            scored.push_back({sum, i});
        }
        for (int32_t i :
             highestScores(scored, (kShelfCells - kShelfAMissingSections) / kPointCells))
            for (int32_t c = i * kPointCells; c < (i + 1) * kPointCells; ++c) hasSection[c] = 1;
    }
    std::vector<char> hasGain(kShelfCells, 0);
    {
        auto benefit = [&](int32_t c)
        {
            const ShelfSetAFit& f = fits[static_cast<size_t>(c)];
            return hasSection[c] ? f.sectionNoGain - f.section : f.plain - f.gainOnly;
        };
        std::vector<std::pair<double, int32_t>> scored;
        int32_t fixedColumns = 0;
        for (int32_t col = 0; col < kF * kShelfQ; ++col)
        {
            if (!std::isnan(shelfSetAFixedGain(col / kShelfQ, col % kShelfQ, 0)))
            {
                ++fixedColumns;
                for (int32_t c = col * kG; c < (col + 1) * kG; ++c) hasGain[c] = c % kG != 15;
                continue;
            }
            double sum = 0.0;
            for (int32_t c = col * kG; c < (col + 1) * kG; ++c)
                if (c % kG != 15) sum += benefit(c);
            scored.push_back({sum, col});
        }
        const int32_t gains = kShelfCells - kShelfAZeroGains;
        for (int32_t col : highestScores(scored, gains / kColumnGains - fixedColumns))
            for (int32_t c = col * kG; c < (col + 1) * kG; ++c) hasGain[c] = c % kG != 15;
        // The single cell more: where a gain alone helps most.
        std::vector<std::pair<double, int32_t>> cells;
        for (int32_t c = 0; c < kShelfCells; ++c)
            if (!hasGain[c] && !hasSection[c] && c % kG != 15) cells.push_back({benefit(c), c});
        for (int32_t c : highestScores(cells, gains % kColumnGains)) hasGain[c] = 1;
    }
    for (int32_t c = 0; c < kShelfCells; ++c)
    {
        const ShelfSetAFit& f = fits[static_cast<size_t>(c)];
        ShelfCandidate v;
        if (hasSection[c])
        {
            // At 0 dB the section only serves the gains on either side: it takes the one above's.
            const int32_t from = c % kG == 15 ? c + 1 : c;
            const ShelfSetAFit& u = fits[static_cast<size_t>(from)];
            v = hasGain[from] ? u.withGain : u.noGain;
        }
        v.gain = hasGain[c] ? (hasSection[c] ? f.withGain.gain : f.gain) : 0.0f;
        grid.frequency[c] = v.frequency;
        grid.q[c] = v.q;
        grid.q2[c] = v.q2;
        grid.gain[c] = v.gain;
    }
    // A candidate as cell c stores it: what the cell does not store left missing, what it stores
    // taken from the candidate or, where the candidate leaves it missing, the cell's own axis
    // values (the plain section on the cell's own grid point).
    auto asStored = [&](int32_t c, ShelfCandidate v)
    {
        const int32_t i = c / (kShelfQ * kG), j = (c / kG) % kShelfQ, k = c % kG;
        const float q0 = std::min(FilterDesignTables::kShelfQAxis[j], kShelfAMaxQ);
        if (hasSection[c])
        {
            if (!(v.frequency > 0.0f))
                v.frequency = std::min(FilterDesignTables::kShelfAxis[i], kShelfAMaxFrequency);
            if (!(v.q > 0.0f)) v.q = q0;
            if (!(v.q2 > 0.0f)) v.q2 = q0;
        }
        else
            v.frequency = v.q = v.q2 = 0.0f;
        const float g0 = 2.0f * static_cast<float>(k - 15);
        const float fixed = shelfSetAFixedGain(i, j, k);
        if (!hasGain[c])
            v.gain = 0.0f;
        else if (!std::isnan(fixed))
            v.gain = fixed;
        else if (!(v.gain * g0 > 0.0f))
            v.gain = std::clamp(g0, kShelfAMinGain, kShelfAMaxGain);
        return v;
    };
    auto read = [](const ShelfSetAData& d, int32_t c) {
        return ShelfCandidate{d.frequency[c], d.q[c], d.q2[c], d.gain[c]};
    };
    auto write = [&](ShelfSetAData& d, int32_t c, const ShelfCandidate& v)
    {
        const ShelfCandidate w = asStored(c, v);
        d.frequency[c] = w.frequency;
        d.q[c] = w.q;
        d.q2[c] = w.q2;
        d.gain[c] = w.gain;
    };
    auto error = [](Searcher& s, int32_t a, int32_t b, int32_t g, float ff, float fq, float fg)
    { return s.shelfError(a, b, g, 44100.0f, ff, fq, fg); };
    std::vector<char> all(kShelfCells, 1);
    refineBetweenCells<ShelfSetAData, ShelfCandidate>(
        grid, kShelfQ, all, 8,
        GridBounds{kShelfSetALowBandTop, kShelfSetALowBandBoundDb, kShelfASearchBoundDb}, read,
        write, error,
        [](const ShelfCandidate&) { return std::vector<ShelfCandidate>{ShelfCandidate{}}; },
        // The neighbour's section with the cell's own gain.
        [](const ShelfCandidate& own, const ShelfCandidate& n) {
            return ShelfCandidate{n.frequency, n.q, n.q2, own.gain};
        });

    // The ends of the ranges, each to the cell where it costs least on the grid points and
    // between them around it.
    Searcher s;
    s.shelf() = grid;
    auto around = [&](int32_t i, int32_t j, int32_t k)
    {
        return cubeScore(i, j, k, kShelfQ,
                         [&](int32_t a, int32_t b, int32_t g, float ff, float fq, float fg)
                         { return error(s, a, b, g, ff, fq, fg); })
            .worst();
    };
    auto reach = [&](const char* what, auto eligible, auto apply)
    {
        double least = 1e9;
        int32_t at = -1;
        for (int32_t c = 0; c < kShelfCells; ++c)
        {
            if (!eligible(c)) continue;
            const int32_t i = c / (kShelfQ * kG), j = (c / kG) % kShelfQ, k = c % kG;
            const ShelfCandidate keep = read(grid, c);
            const double before = around(i, j, k);
            ShelfCandidate v = keep;
            apply(v, c);
            s.writeShelf(c, v);
            const double cost = around(i, j, k) - before;
            s.writeShelf(c, keep);
            if (cost < least)
            {
                least = cost;
                at = c;
            }
        }
        ShelfCandidate v = read(grid, at);
        apply(v, at);
        s.writeShelf(at, v);
        grid.frequency[at] = v.frequency;
        grid.q[at] = v.q;
        grid.q2[at] = v.q2;
        grid.gain[at] = v.gain;
        std::fprintf(stderr, "shelf set A: %s at cell %d costs %.3f dB\n", what, at, least);
        return at;
    };
    auto section = [&](int32_t c) { return hasSection[c] != 0; };
    auto freeGain = [&](int32_t c, float side)
    {
        return hasGain[c] && grid.gain[c] * side > 0.0f &&
               std::isnan(shelfSetAFixedGain(c / (kShelfQ * kG), (c / kG) % kShelfQ, c % kG));
    };
    reach("highest frequency", section,
          [](ShelfCandidate& v, int32_t) { v.frequency = kShelfAMaxFrequency; });
    reach("highest Q", section, [](ShelfCandidate& v, int32_t) { v.q = kShelfAMaxQ; });
    // The single section more holds the top of the second Q's range, with its cell's own
    // frequency and Q: a numerator this lightly damped notches the response wherever it lands.
    const int32_t extra = reach(
        "highest second Q (the single section more)", [&](int32_t c) { return !hasSection[c]; },
        [](ShelfCandidate& v, int32_t c)
        {
            v.frequency =
                std::min(FilterDesignTables::kShelfAxis[c / (kShelfQ * kG)], kShelfAMaxFrequency);
            v.q = std::min(FilterDesignTables::kShelfQAxis[(c / kG) % kShelfQ], kShelfAMaxQ);
            v.q2 = kShelfAMaxQ2;
        });
    hasSection[extra] = 1;
    reach(
        "lowest gain", [&](int32_t c) { return freeGain(c, -1.0f); },
        [](ShelfCandidate& v, int32_t) { v.gain = kShelfAMinGain; });
    reach(
        "highest gain", [&](int32_t c) { return freeGain(c, 1.0f); },
        [](ShelfCandidate& v, int32_t) { v.gain = kShelfAMaxGain; });
}
} // namespace matchedgrids
