// The points between a grid's points, where the lookup interpolates between cells, and the
// pass that lets cells choose again among their own and their neighbours' values for them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/matched_grids/Searcher.h"
#include "tools/shelf_grid/GridSearch.h"

namespace matchedgrids
{
// Grid points may give up accuracy to the points between them, up to their bounds less this
// (the search runs at 44.1 kHz; other rates land a little differently).
constexpr double kBoundMarginDb = 0.05;

// The points between grid point (a, b, g) and the next ones.
template <class Error>
double betweenScore(int32_t a, int32_t b, int32_t g, int32_t qPoints, Error error)
{
    if (a == kF - 1) return 0.0;
    double worst = error(a, b, g, 0.5f, 0.0f, 0.0f);
    if (b == qPoints - 1) return worst;
    worst = std::max(worst, error(a, b, g, 0.5f, 0.5f, 0.0f));
    if (g < kG - 1) worst = std::max(worst, error(a, b, g, 0.5f, 0.5f, 0.5f));
    return worst;
}

// A grid's bounds on its grid points, lower on the frequency axis up to lowBandTop; the
// search keeps kBoundMarginDb below them.
struct GridBounds
{
    float lowBandTop;
    double lowBand, whole;
    double at(int32_t i) const
    {
        return (FilterDesignTables::kShelfAxis[i] <= lowBandTop ? lowBand : whole) - kBoundMarginDb;
    }
};

// The errors on the points whose lookup reads cell (i, j, k): for every grid point whose corner
// cube holds the cell, the point itself (in `grid`), and the worst of the points halfway to the
// next frequency point, to the next frequency and Q points and the cube's centre (`between`).
// Cells searched on their own grid points alone can interpolate far from the prototype between
// them.
struct CubeErrors
{
    double grid[8] = {};
    int32_t frequencyIndex[8] = {};
    int32_t points = 0;
    double between = 0.0;
    double worst() const { return std::max(between, *std::max_element(grid, grid + points)); }
};

template <class Error>
CubeErrors cubeScore(int32_t i, int32_t j, int32_t k, int32_t qPoints, Error error)
{
    CubeErrors e;
    for (int32_t a = std::max(i - 1, 0); a <= i; ++a)
        for (int32_t b = std::max(j - 1, 0); b <= j; ++b)
            for (int32_t g = std::max(k - 1, 0); g <= k; ++g)
            {
                e.frequencyIndex[e.points] = a;
                e.grid[e.points++] = error(a, b, g, 0.0f, 0.0f, 0.0f);
                e.between = std::max(e.between, betweenScore(a, b, g, qPoints, error));
            }
    return e;
}

// Sweeps over the cells flagged in `active`, each taking whichever of its candidates (its own
// values, the plain section's, its neighbours') gives the least worst error with the grid as it
// stands, without moving any grid point it reads beyond its bound or, where it was already
// beyond, its error before. Cells of one colour (the parities of their indices) share no cube, so
// each colour is searched in parallel, every searcher starting from the grid as the previous
// colours left it.
template <class Data, class Candidate, class Read, class Write, class Error, class Plain, class Mix>
void refineBetweenCells(Data& grid, int32_t qPoints, const std::vector<char>& active,
                        int32_t sweeps, GridBounds limit, Read read, Write write, Error error,
                        Plain plain, Mix mix)
{
    const int32_t cells = kF * qPoints * kG;
    for (int32_t sweep = 0; sweep < sweeps; ++sweep)
    {
        int32_t changed = 0;
        for (int32_t colour = 0; colour < 8; ++colour)
        {
            std::vector<int32_t> todo;
            for (int32_t c = 0; c < cells; ++c)
            {
                const int32_t i = c / (qPoints * kG), j = (c / kG) % qPoints, k = c % kG;
                if (active[static_cast<size_t>(c)] &&
                    ((i & 1) | ((j & 1) << 1) | ((k & 1) << 2)) == colour)
                    todo.push_back(c);
            }
            std::vector<Candidate> chosen(todo.size());
            std::vector<char> moved(todo.size(), 0);
            gridsearch::parallel<Searcher>(
                static_cast<int32_t>(todo.size()),
                [&](Searcher& s, int32_t n)
                {
                    if (!s.synced)
                    {
                        std::memcpy(&s.data<Data>(), &grid, sizeof(Data));
                        s.synced = true;
                    }
                    Data& d = s.data<Data>();
                    const int32_t c = todo[static_cast<size_t>(n)];
                    const int32_t i = c / (qPoints * kG), j = (c / kG) % qPoints, k = c % kG;
                    auto score = [&](const Candidate& cand)
                    {
                        write(d, c, cand);
                        return cubeScore(i, j, k, qPoints,
                                         [&](int32_t a, int32_t b, int32_t g, float ff, float fq,
                                             float fg) { return error(s, a, b, g, ff, fq, fg); });
                    };
                    const Candidate own = read(d, c);
                    Candidate best = own;
                    const CubeErrors before = score(own);
                    double bestScore = before.worst();
                    std::vector<Candidate> tries = plain(own);
                    auto neighbour = [&](int32_t n)
                    {
                        tries.push_back(read(d, n));
                        tries.push_back(mix(own, read(d, n)));
                    };
                    if (i > 0) neighbour(c - qPoints * kG);
                    if (i < kF - 1) neighbour(c + qPoints * kG);
                    if (j > 0) neighbour(c - kG);
                    if (j < qPoints - 1) neighbour(c + kG);
                    // A neighbour in gain lends all but its gain, which stands for its own step.
                    for (int32_t dk : {-1, 1})
                        if (k + dk >= 0 && k + dk < kG && k != 15)
                        {
                            Candidate t = read(d, c + dk);
                            t.gain = own.gain;
                            tries.push_back(t);
                            tries.push_back(mix(own, t));
                        }
                    for (const Candidate& t : tries)
                    {
                        const CubeErrors after = score(t);
                        bool keeps = true;
                        for (int32_t p = 0; p < after.points; ++p)
                            keeps = keeps &&
                                    after.grid[p] <=
                                        std::max(before.grid[p], limit.at(after.frequencyIndex[p]));
                        const double e = after.worst();
                        if (keeps && e < bestScore - 1e-3)
                        {
                            bestScore = e;
                            best = t;
                            moved[static_cast<size_t>(n)] = 1;
                        }
                    }
                    write(d, c, best);
                    chosen[static_cast<size_t>(n)] = best;
                });
            for (size_t n = 0; n < todo.size(); ++n)
            {
                write(grid, todo[n], chosen[n]);
                changed += moved[n];
            }
        }
        std::fprintf(stderr, "between cells: sweep %d, %d cells changed\n", sweep, changed);
        if (changed == 0) break;
    }
}
} // namespace matchedgrids
