// The bell grid's report passes: every grid point's worst deviation over the three rates, the
// bells just below a frequency point, and how close each grid point still beyond the target
// could come with its own cell alone (reportBellCeiling): its Q, gain and sinc centre fitted
// (refitBell), and every correction length, window and sinc centre with the cells above it in Q
// and gain switched on as well.
//
// At a grid point the lookup takes the point's own cell, but runs a correction only where every
// cell at the same frequency around the point (one step up in Q, in gain, and in both) holds one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "tools/matched_grids/BetweenCells.h"
#include "tools/matched_grids/Searcher.h"
#include "tools/matched_grids/Simplex.h"
#include "tools/shelf_grid/GridSearch.h"

namespace matchedgrids
{
// The windows the ceiling search tries.
constexpr float kJointFlats[] = {0.0f, 0.4f, 0.8f};

// The grid point's worst deviation over the three rates.
inline double bellPointWorst(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    double e = 0.0;
    for (float r : kRates) e = std::max(e, s.bellError(i, j, k, r));
    return e;
}

// Every grid point's worst deviation over the three rates, from frequency point `from` up (the
// points below it stay 0).
inline std::vector<double> pointWorsts(const BellGridData& grid, int32_t from = 0)
{
    std::vector<double> worst(kBellCells, 0.0);
    gridsearch::parallel<Searcher>(kBellCells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       if (c / (kBellQ * kG) < from) return;
                                       if (!s.synced)
                                       {
                                           s.fixKinds(grid.kind);
                                           s.bell() = grid;
                                           s.synced = true;
                                       }
                                       worst[static_cast<size_t>(c)] = bellPointWorst(
                                           s, c / (kBellQ * kG), (c / kG) % kBellQ, c % kG);
                                   });
    return worst;
}

// A cell's Q, gain and sinc centre fitted again with its correction in place, for the least
// worst deviation over the three rates: the no-correction search chose them for the plain
// section, and the correction searched with them can leave the peak short (the doubled bell,
// two sections of the cell's values, then misses by twice as much). The cell's correction
// length, window and kind stay, so the grid points around it read what they read before.
// With a penalty, the fit minimises the worst deviation plus the penalty of the grid as it
// then stands. Answers what it minimised, the candidate left in `b` and written to the cell.
inline double refitBell(Searcher& s, int32_t i, int32_t j, int32_t k, BellCandidate& b,
                        const std::function<double()>& penalty = nullptr)
{
    const int32_t c = bellCell(i, j, k);
    auto worst = [&](const BellCandidate& cand)
    {
        s.writeBell(c, cand);
        const double e = bellPointWorst(s, i, j, k);
        return penalty ? e + penalty() : e;
    };
    const float q0 = FilterDesignTables::kBellQAxis[j];
    const float g0 = 2.0f * static_cast<float>(k - 15);
    BellCandidate best = b;
    double bestError = worst(b);
    auto candidate = [&](const double* v)
    {
        BellCandidate cand = b;
        cand.q =
            std::min(static_cast<float>(q0 * std::exp2(std::clamp(v[0], -3.0, 3.0))), kBellMaxQ);
        float g = std::clamp(static_cast<float>(v[1]), -kBellMaxGain, kBellMaxGain);
        if (g * g0 <= 0.0f) g = g0 > 0.0f ? 0.01f : -0.01f;
        cand.gain = g;
        if (b.length > 0)
            cand.centre =
                std::round(std::clamp(static_cast<float>(v[2]), 0.45f, 0.7f) * 1e4f) / 1e4f;
        return cand;
    };
    auto score = [&](const double* v)
    {
        const BellCandidate cand = candidate(v);
        const double e = worst(cand);
        if (e < bestError)
        {
            bestError = e;
            best = cand;
        }
        return e;
    };
    const int32_t n = b.length > 0 ? 3 : 2;
    double x[4] = {std::log2((b.q > 0.0f ? b.q : q0) / q0), b.gain != 0.0f ? b.gain : g0, b.centre,
                   0.0};
    simplex(score, x, n, 0.2, 80);
    simplex(score, x, n, 0.04, 60);
    b = best;
    s.writeBell(c, best);
    return bestError;
}

// The cells a correction at (i, j, k) needs switched on: one step up in Q, gain, and both; with
// `ahead`, also the four cells at the next frequency that the points towards it read (their
// lengths enter the interpolated length there).
inline std::vector<int32_t> upperCells(int32_t i, int32_t j, int32_t k, bool ahead)
{
    std::vector<int32_t> u;
    for (int32_t a = i; a <= std::min(i + (ahead ? 1 : 0), kF - 1); ++a)
        for (int32_t b = j; b <= std::min(j + 1, kBellQ - 1); ++b)
            for (int32_t g = k; g <= std::min(k + 1, kG - 1); ++g)
                if (a != i || b != j || g != k) u.push_back(bellCell(a, b, g));
    return u;
}

// Writes the candidate into cell c and switches on the upper cells that hold no correction
// (they take its correction and keep their own Q and gain).
inline void writeJoint(Searcher& s, int32_t c, const std::vector<int32_t>& upper,
                       const BellGridData& base, const BellCandidate& b)
{
    s.writeBell(c, b);
    for (int32_t u : upper)
        if (b.length > 0 && base.correctionLength[u] <= 0)
            s.writeBell(u, BellCandidate{base.kind[u], b.length, b.flat, base.q[u], base.gain[u],
                                         b.centre});
}

// Just below a frequency point, as a fraction of the interval below it.
constexpr float kJustBelow = 0.9995f;

// The bell just below grid point (i, j, k) (i > 0): the lookup reads that point's cell at almost
// its full weight, but runs a correction only where the cells at the point below hold one.
inline double justBelow(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    return s.bellError(i - 1, j, k, 44100.0f, kJustBelow);
}

// Grid points beyond `target` at any rate, each with its single and doubled bell per rate, and
// how close its cell alone could come: every correction length up to the buffers' with each
// window and sinc centre (the cells above switched on with it), the best of them with the
// cell's Q, gain and centre fitted, and nothing around held where it was (a floor for what the
// joint search may keep).
inline void reportBellCeiling(const BellGridData& grid, double target)
{
    const std::vector<double> worst = pointWorsts(grid);
    for (int32_t c = 0; c < kBellCells; ++c)
    {
        if (worst[static_cast<size_t>(c)] <= target) continue;
        const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
        const float f = FilterDesignTables::kShelfAxis[i], q = FilterDesignTables::kBellQAxis[j];
        const float g = 2.0f * static_cast<float>(k - 15);
        double single[3] = {}, doubled[3] = {};
        {
            Searcher s;
            s.fixKinds(grid.kind);
            s.bell() = grid;
            for (int32_t r = 0; r < 3; ++r)
            {
                s.rate(kRates[r]);
                const float fr = f * (kRates[r] / 44100.0f);
                single[r] = deviation(s.filter(), 14, fr, q, g);
                doubled[r] =
                    std::fabs(g) <= 14.0f ? deviation(s.filter(), 19, fr, 4.0f * q, 2.0f * g) : 0.0;
            }
        }
        const std::vector<int32_t> upper = upperCells(i, j, k, true);
        std::vector<BellCandidate> tries;
        const BellCandidate own = cellCandidate(grid, c);
        for (int32_t length = 1; length <= CMatchedFilter::kMaxCorrectionLength; ++length)
            for (float flat : kJointFlats)
                for (float centre : {0.45f, 0.5f, 0.53f, 0.56f, 0.59f, 0.62f, 0.65f, 0.68f, 0.7f})
                {
                    BellCandidate b = own;
                    b.length = length;
                    b.flat = flat;
                    b.centre = centre;
                    tries.push_back(b);
                }
        std::vector<double> score(tries.size());
        gridsearch::parallel<Searcher>(
            static_cast<int32_t>(tries.size()),
            [&](Searcher& s, int32_t n)
            {
                s.fixKinds(grid.kind);
                s.bell() = grid;
                writeJoint(s, c, upper, grid, tries[static_cast<size_t>(n)]);
                score[static_cast<size_t>(n)] = bellPointWorst(s, i, j, k);
            });
        std::vector<size_t> order(tries.size());
        for (size_t n = 0; n < order.size(); ++n) order[n] = n;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return score[a] < score[b]; });
        constexpr size_t kRefitted = 16;
        std::vector<double> fitted(kRefitted, 1e9);
        gridsearch::parallel<Searcher>(static_cast<int32_t>(kRefitted),
                                       [&](Searcher& s, int32_t n)
                                       {
                                           BellCandidate b = tries[order[static_cast<size_t>(n)]];
                                           s.fixKinds(grid.kind);
                                           s.bell() = grid;
                                           writeJoint(s, c, upper, grid, b);
                                           fitted[static_cast<size_t>(n)] =
                                               refitBell(s, i, j, k, b);
                                       });
        std::printf("  point %g Hz, Q %g, %g dB: bell %.2f / %.2f / %.2f, doubled %.2f / %.2f / "
                    "%.2f dB; its cell alone at best %.2f dB\n",
                    f, q, g, single[0], single[1], single[2], doubled[0], doubled[1], doubled[2],
                    std::min(score[order[0]], *std::min_element(fitted.begin(), fitted.end())));
    }
}
} // namespace matchedgrids
