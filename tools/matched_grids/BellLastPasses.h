// The last passes over the bell grid: near the top of the axis the bilinear bell gives way to the
// default kind at large gains (defaultKindNearTheTop), corrected cells take the Q and gain that
// suit them without their correction where that costs their grid point nothing beyond its bound
// (plainBelowCorrectedCells), and grid points still beyond the bound get a correction searched
// together with the cells the lookup reads beside theirs (jointCorrections).
//
// At a grid point the lookup takes the point's own cell, but runs a correction only where every
// cell at the same frequency around the point (one step up in Q, in gain, and in both) holds one.
// A cell whose best correction was dropped because those cells did without therefore stays
// uncorrected however good its own correction is. Here such a point's correction is searched with
// its upper cells switched on as well (they take the candidate's length, window and sinc centre
// and keep their own Q and gain), or also the cells at the next frequency, whose lengths enter the
// points towards it; the best candidates have the cell's Q, gain and sinc centre fitted to their
// correction, and the cell without a correction is a candidate too. Grid points around that the
// candidate moves beyond where they were have their own correction (and then their Q and gain)
// searched again, and a candidate is kept only where no grid point around moves beyond where it
// was or the bound, and no point between grid points further than the slack below.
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
// The corrections the joint search tries (lengths up to the correction buffers).
constexpr int32_t kJointLengths[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 30,
                                     32, 34, 36, 38, 40, 42, 44, 46, 48, 50};
constexpr float kJointCentres[] = {0.45f, 0.5f, 0.53f, 0.56f, 0.59f, 0.62f, 0.65f, 0.68f, 0.7f};
constexpr float kJointFlats[] = {0.0f, 0.4f, 0.8f};
// Points between grid points that miss by up to kJointSlackBelowDb may move up to
// kJointBetweenSlackDb beyond the bound (or where they were) for a grid point brought within it.
constexpr double kJointSlackBelowDb = 3.0;
constexpr double kJointBetweenSlackDb = 1.0;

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

// What a change of the cells around grid point (i, j, k) can move: the grid points one step
// around it at its frequency and the next (at every rate), and the points between grid points in
// every cube that holds one of the cells one step around it (at 44.1 kHz).
struct JointNeighbourhood
{
    std::vector<double> points, between;
    std::vector<int32_t> cells; // the grid point of each entry in `points`
};

inline JointNeighbourhood jointNeighbourhood(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    JointNeighbourhood n;
    for (int32_t a = i; a <= std::min(i + 1, kF - 1); ++a)
        for (int32_t b = std::max(j - 1, 0); b <= std::min(j + 1, kBellQ - 1); ++b)
            for (int32_t g = std::max(k - 1, 0); g <= std::min(k + 1, kG - 1); ++g)
            {
                n.points.push_back(bellPointWorst(s, a, b, g));
                n.cells.push_back(bellCell(a, b, g));
            }
    for (int32_t b = std::max(j - 2, 0); b <= std::min(j + 1, kBellQ - 1); ++b)
        for (int32_t g = std::max(k - 2, 0); g <= std::min(k + 1, kG - 1); ++g)
            for (int32_t a = std::max(i - 1, 0); a <= std::min(i + 1, kF - 1); ++a)
                n.between.push_back(
                    betweenScore(a, b, g, kBellQ,
                                 [&](int32_t x, int32_t y, int32_t z, float ff, float fq, float fg)
                                 { return s.bellError(x, y, z, 44100.0f, ff, fq, fg); }));
    return n;
}

// Cell (i, j, k)'s correction searched again for its own grid point, its Q and gain kept;
// answers the point's worst deviation.
inline double refitCorrection(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    const int32_t c = bellCell(i, j, k);
    BellCandidate best = cellCandidate(s.bell(), c);
    double bestError = bellPointWorst(s, i, j, k);
    for (int32_t length : kJointLengths)
        for (float flat : kJointFlats)
            for (float centre : kJointCentres)
            {
                BellCandidate b = best;
                b.length = length;
                b.flat = flat;
                b.centre = centre;
                s.writeBell(c, b);
                const double e = bellPointWorst(s, i, j, k);
                if (e < bestError)
                {
                    bestError = e;
                    best = b;
                }
            }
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

// Searches every grid point beyond `bound` (worst first); answers how many changed.
inline int32_t jointCorrections(BellGridData& grid, double bound)
{
    const std::vector<double> worst = pointWorsts(grid);
    std::vector<int32_t> beyond;
    for (int32_t c = 0; c < kBellCells; ++c)
        if (worst[static_cast<size_t>(c)] > bound) beyond.push_back(c);
    std::sort(beyond.begin(), beyond.end(),
              [&](int32_t a, int32_t b)
              { return worst[static_cast<size_t>(a)] > worst[static_cast<size_t>(b)]; });
    std::fprintf(stderr, "bell grid: %zu grid points beyond %.2f dB before the joint search\n",
                 beyond.size(), bound);

    int32_t changed = 0;
    for (int32_t c : beyond)
    {
        const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
        const std::vector<int32_t> upperOnly = upperCells(i, j, k, false);
        const std::vector<int32_t> upperAhead = upperCells(i, j, k, true);
        const BellCandidate own = cellCandidate(grid, c);
        std::vector<BellCandidate> tries;
        std::vector<const std::vector<int32_t>*> upperOf;
        for (int32_t length : kJointLengths)
            for (float flat : kJointFlats)
                for (float centre : kJointCentres)
                    for (bool keepOwn : {true, false})
                        for (const auto* upper : {&upperOnly, &upperAhead})
                        {
                            tries.push_back(BellCandidate{kBellDefaultKind, length, flat,
                                                          keepOwn ? own.q : 0.0f,
                                                          keepOwn ? own.gain : 0.0f, centre});
                            upperOf.push_back(upper);
                        }
        // And the cell without a correction (the cells around it adjust to the gates it closes).
        tries.push_back(BellCandidate{kBellDefaultKind, 0, 0.0f, own.q, own.gain, own.centre});
        tries.push_back(BellCandidate{kBellDefaultKind, 0, 0.0f, 0.0f, 0.0f, 0.5f});
        upperOf.push_back(&upperOnly);
        upperOf.push_back(&upperOnly);
        for (BellCandidate& t : tries) t.kind = grid.kind[c];
        std::vector<double> score(tries.size(), 1e9);
        double before = 0.0;
        JointNeighbourhood around;
        {
            Searcher s;
            s.fixKinds(grid.kind);
            s.bell() = grid;
            before = bellPointWorst(s, i, j, k);
            around = jointNeighbourhood(s, i, j, k);
        }
        if (before <= bound) continue;
        gridsearch::parallel<Searcher>(static_cast<int32_t>(tries.size()),
                                       [&](Searcher& s, int32_t n)
                                       {
                                           if (!s.synced)
                                           {
                                               s.fixKinds(grid.kind);
                                               s.bell() = grid;
                                               s.synced = true;
                                           }
                                           writeJoint(s, c, *upperOf[static_cast<size_t>(n)], grid,
                                                      tries[static_cast<size_t>(n)]);
                                           score[static_cast<size_t>(n)] =
                                               bellPointWorst(s, i, j, k);
                                           s.bell() = grid;
                                       });
        std::vector<size_t> order(tries.size());
        for (size_t n = 0; n < order.size(); ++n) order[n] = n;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return score[a] < score[b]; });
        // The best of them with the cell's Q, gain and sinc centre fitted to their correction.
        constexpr size_t kRefitted = 8;
        const size_t refitted = std::min(order.size(), kRefitted);
        gridsearch::parallel<Searcher>(static_cast<int32_t>(refitted),
                                       [&](Searcher& s, int32_t n)
                                       {
                                           const size_t t = order[static_cast<size_t>(n)];
                                           s.fixKinds(grid.kind);
                                           s.bell() = grid;
                                           writeJoint(s, c, *upperOf[t], grid, tries[t]);
                                           score[t] = refitBell(s, i, j, k, tries[t]);
                                       });
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return score[a] < score[b]; });
        // The best candidates, in order, until one leaves its neighbourhood where it was: a cell
        // around whose grid point now runs a correction it was not searched for (or one whose
        // point the candidate moved beyond the bound) has its correction searched again.
        constexpr size_t kChecked = 12;
        const size_t checked = std::min(order.size(), kChecked);
        std::vector<char> accepted(checked, 0);
        std::vector<BellGridData> results(checked);
        gridsearch::parallel<Searcher>(
            static_cast<int32_t>(checked),
            [&](Searcher& s, int32_t n)
            {
                const size_t t = order[static_cast<size_t>(n)];
                if (score[t] >= before - 0.01) return;
                s.fixKinds(grid.kind);
                s.bell() = grid;
                writeJoint(s, c, *upperOf[t], grid, tries[t]);
                JointNeighbourhood after = jointNeighbourhood(s, i, j, k);
                for (size_t p = 0; p < after.points.size(); ++p)
                {
                    const int32_t n = after.cells[p];
                    const int32_t a = n / (kBellQ * kG), b = (n / kG) % kBellQ, g = n % kG;
                    if (n == c || after.points[p] <= std::max(around.points[p], bound)) continue;
                    refitCorrection(s, a, b, g);
                    BellCandidate nb = cellCandidate(s.bell(), n);
                    if (bellPointWorst(s, a, b, g) > std::max(around.points[p], bound))
                        refitBell(s, a, b, g, nb);
                }
                after = jointNeighbourhood(s, i, j, k);
                bool keeps = true;
                for (size_t p = 0; p < after.points.size(); ++p)
                    keeps = keeps && after.points[p] <= std::max(around.points[p], bound);
                for (size_t p = 0; p < after.between.size(); ++p)
                {
                    const double was = around.between[p];
                    const double slack = was <= kJointSlackBelowDb ? kJointBetweenSlackDb : 0.0;
                    keeps = keeps && after.between[p] <= std::max(was, bound) + slack + 1e-3;
                }
                accepted[static_cast<size_t>(n)] = keeps;
                if (keeps) results[static_cast<size_t>(n)] = s.bell();
            });
        for (size_t n = 0; n < checked; ++n)
        {
            if (!accepted[n]) continue;
            const BellCandidate& b = tries[order[n]];
            grid = results[n];
            ++changed;
            std::fprintf(
                stderr,
                "  point (%d, %d, %d): %.3f -> %.3f dB (length %d, flat %.1f, centre %.2f)\n", i, j,
                k, before, score[order[n]], b.length, b.flat, b.centre);
            break;
        }
    }
    return changed;
}

// Where the bilinear bell gives way to the default kind: from this frequency point up to the one
// before the last, at gains this far from 0 dB and more (either way).
constexpr int32_t kDefaultKindFrom = 15;      // 14 kHz
constexpr int32_t kDefaultKindGainSteps = 12; // +-24 dB
// Grid points within this need no refit.
constexpr double kRefitFromDb = 0.3;

// Near the top of the axis, at large gains, the bilinear bell's best Q jumps between neighbouring
// Q points (from one side of its cramped peak to the other), so that no Q interpolated between
// them comes near the prototype (up to 10 dB off between 19 and 20 kHz). There the cells take
// the default kind, whose best Qs follow the axis, and every grid point that reads one of them
// and lands further off than before (and than kRefitFromDb) fits its Q, gain and sinc centre
// again. At the last frequency point the bilinear bell stays: there the default kind cannot
// follow the broadest boosts. Answers how many cells changed kind.
inline int32_t defaultKindNearTheTop(BellGridData& grid)
{
    const std::vector<double> was = pointWorsts(grid, kDefaultKindFrom - 1);
    int32_t switched = 0;
    for (int32_t c = 0; c < kBellCells; ++c)
    {
        const int32_t i = c / (kBellQ * kG), k = c % kG;
        if (i >= kDefaultKindFrom && i < kF - 1 && std::abs(k - 15) >= kDefaultKindGainSteps &&
            grid.kind[c] == kBellBilinearKind)
        {
            grid.kind[c] = kBellDefaultKind;
            ++switched;
        }
    }
    std::vector<BellCandidate> fitted(kBellCells);
    std::vector<char> moved(kBellCells, 0);
    gridsearch::parallel<Searcher>(
        kBellCells,
        [&](Searcher& s, int32_t c)
        {
            const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
            if (i < kDefaultKindFrom - 1) return;
            if (!s.synced)
            {
                s.fixKinds(grid.kind);
                s.bell() = grid;
                s.synced = true;
            }
            if (bellPointWorst(s, i, j, k) <= std::max(was[static_cast<size_t>(c)], kRefitFromDb))
                return;
            BellCandidate b = cellCandidate(grid, c);
            refitBell(s, i, j, k, b);
            s.writeBell(c, cellCandidate(grid, c));
            fitted[static_cast<size_t>(c)] = b;
            moved[static_cast<size_t>(c)] = 1;
        });
    for (int32_t c = 0; c < kBellCells; ++c)
        if (moved[static_cast<size_t>(c)])
        {
            grid.q[c] = fitted[static_cast<size_t>(c)].q;
            grid.gain[c] = fitted[static_cast<size_t>(c)].gain;
            grid.sincCentre[c] = fitted[static_cast<size_t>(c)].centre;
        }
    return switched;
}
} // namespace matchedgrids

namespace matchedgrids
{
// Just below a frequency point, as a fraction of the interval below it.
constexpr float kJustBelow = 0.9995f;

// The bell just below grid point (i, j, k) (i > 0): the lookup reads that point's cell at almost
// its full weight, but runs a correction only where the cells at the point below hold one.
inline double justBelow(Searcher& s, int32_t i, int32_t j, int32_t k)
{
    return s.bellError(i - 1, j, k, 44100.0f, kJustBelow);
}

// Corrected cells whose Q and gain were fitted with their correction in place sound without it
// just below their frequency point, where the cells below hold none. Such a cell takes the Q and
// gain that suit it without a correction where its own grid point (whose correction is designed
// from the section it then has) stays within where it was, the tolerance or (beyond it) the
// target, and no point between grid points around moves beyond where it was or the bound.
// Answers how many cells changed.
inline int32_t plainBelowCorrectedCells(BellGridData& grid, double target, double bound)
{
    std::vector<BellCandidate> chosen(kBellCells);
    std::vector<char> moved(kBellCells, 0);
    // Cells of one colour share no cube, so each colour runs in parallel on the grid as the
    // previous ones left it.
    for (int32_t colour = 0; colour < 8; ++colour)
    {
        gridsearch::parallel<Searcher>(
            kBellCells,
            [&](Searcher& s, int32_t c)
            {
                const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
                if (((i & 1) | ((j & 1) << 1) | ((k & 1) << 2)) != colour) return;
                if (i == 0 || grid.correctionLength[c] <= 0) return;
                if (!s.synced)
                {
                    s.fixKinds(grid.kind);
                    s.bell() = grid;
                    s.synced = true;
                }
                const double below = justBelow(s, i, j, k);
                if (below <= target) return;
                const BellCandidate own = cellCandidate(grid, c);
                const double point = bellPointWorst(s, i, j, k);
                auto cube = [&]()
                {
                    return cubeScore(
                               i, j, k, kBellQ,
                               [&](int32_t a, int32_t b, int32_t g, float ff, float fq, float fg)
                               { return s.bellError(a, b, g, 44100.0f, ff, fq, fg); })
                        .between;
                };
                const double betweenBefore = cube();
                // The Q and gain that suit the cell without its correction.
                BellCandidate plain = own;
                plain.length = 0;
                refitBell(s, i, j, k, plain);
                BellCandidate b = own;
                b.q = plain.q;
                b.gain = plain.gain;
                s.writeBell(c, b);
                const double after = bellPointWorst(s, i, j, k);
                if (justBelow(s, i, j, k) < below - 0.1 &&
                    (after <= point || after <= (point <= kToleranceDb ? kToleranceDb : target)) &&
                    cube() <= std::max(betweenBefore, bound) + 1e-3)
                {
                    chosen[static_cast<size_t>(c)] = b;
                    moved[static_cast<size_t>(c)] = 1;
                }
                else
                    s.writeBell(c, own);
            });
        for (int32_t c = 0; c < kBellCells; ++c)
            if (moved[static_cast<size_t>(c)])
            {
                grid.q[c] = chosen[static_cast<size_t>(c)].q;
                grid.gain[c] = chosen[static_cast<size_t>(c)].gain;
            }
    }
    return static_cast<int32_t>(std::count(moved.begin(), moved.end(), 1));
}
} // namespace matchedgrids

namespace matchedgrids
{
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
        for (int32_t length = 1; length <= kBellMaxLength; ++length)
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
