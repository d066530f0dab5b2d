// Searches shelf set A (filter types 10 and 11) and the bell grid (types 14 and 19), and
// measures the bell top rows; with --top-rows it only measures the top rows.
//
// Both grids are searched with the real CMatchedFilter, as shelf set B is: a cell's candidate
// values are written into a working grid that the filter's lookup reads, the filter designs its
// types at 44.1 kHz, and their settled responses are compared with the analog prototypes from
// 20 Hz to 20 kHz (the stored axes scale with the rate, so a cell matched at 44.1 kHz serves
// every rate on the same share of its band).
//
// Shelf set A has no correction: each cell stores a corrected frequency, Q and second Q, a
// corrected gain, both or neither, in fixed numbers of cells where they help most (see
// ShelfSetASearch.h).
//
// Shelf set A's cells, searched on their own grid points, can hold values so different that the
// lookup's interpolation between them misses the prototypes far more than either; so the grid then
// passes over its cells again (refineBetweenCells), each choosing among its own, the plain
// section's and its neighbours' values for the points between the grid points it is a corner of,
// without letting any grid point beyond its bound.
//
// The bell grid keeps the stated kinds, counts and ranges of MatchedGridProperties.h; how its
// cells are searched and chosen is in BellStatedSearch.h. Each cell serves the bell at its own Q
// and gain and the doubled bell at four times its Q and twice its gain.
//
// The top rows serve every bell above the grid's last frequency with one shape per gain point
// (the correction alone). They are typed into dsp/voice/FilterDesignTables.cpp as given and are
// no output of this tool: --top-rows reports how far they are from the analog bells, and the
// floor no rows read by gain alone can go below. --top-rows --search also fits rows of its own
// for comparison, each in rounds against its neighbours as they stand, for the least worst
// deviation over every gain that reads it (its own, the gains between it and its neighbours, and
// the doubled bells reading those), the bell's Q axis and the three rates; it reports them and
// their figures and writes nothing.
//
// Usage: matched_grids [--from-stored | --bell] <ShelfSetA.cpp> <BellGrid.cpp>   (report on
//            stdout; --from-stored: both grids as stored, a report only; --bell: shelf set A as
//            stored, the bell grid searched)
//        matched_grids --shelf-set-a <ShelfSetA.cpp>   (shelf set A alone; the bell grid is
//                                                   reported as stored and not written)
//        matched_grids --top-rows [--search]   (the stored top rows' figures; with --search
//                                                also rows fitted for comparison, in about 15
//                                                minutes)
//        matched_grids --shelf-floor   (how close one section can come at set A's worst points)
//        matched_grids --bell-ceiling  (the bell's points beyond the target, and how close their
//                                       cells alone can come)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "tools/matched_grids/BellLastPasses.h"
#include "tools/matched_grids/BellStatedSearch.h"
#include "tools/matched_grids/BetweenCells.h"
#include "tools/matched_grids/MatchedGridProperties.h"
#include "tools/matched_grids/Searcher.h"
#include "tools/matched_grids/ShelfSetASearch.h"
#include "tools/matched_grids/Simplex.h"
#include "tools/shelf_grid/GridSearch.h"

using namespace matchedgrids;

namespace
{
// The sinc centres the top rows' search keeps to.
constexpr float kTopMinCentre = 0.3f;
constexpr float kTopMaxCentre = 0.7f;
// Rounds of the top rows' fit (each row against its neighbours as they stand).
constexpr int32_t kTopRounds = 3;

// ---------------------------------------------------------------------------------------------
// Bell top rows

// The rows the lookup reads at gain g (as the lookup does: below the first row the first, above
// the last the last); `b` equals `a` where one row serves alone.
void topRowsRead(float g, int32_t& a, int32_t& b)
{
    const float* axis = FilterDesignTables::kBellTopGainAxis;
    a = kTop - 1;
    float f = 0.0f;
    if (!(g >= axis[kTop - 1]))
    {
        a = kTop - 2;
        while (a > 0 && !(g >= axis[a])) --a;
        f = (axis[a] - g) / (axis[a] - axis[a + 1]);
        if (!(f >= 0.0f)) f = 0.0f;
    }
    b = f > 0.0f ? a + 1 : a;
}

// The gains the report measures above the grid (every gain point of the grid's axis) that read
// row k: the single bell at G, and the doubled bell at 2 G, which reads the rows at G, where
// |G| <= 14 dB. Gains between two rows read both, so that every row is fitted for them too.
struct TopRowGains
{
    std::vector<float> single, doubled;
};
TopRowGains topRowGains(int32_t k)
{
    TopRowGains t;
    for (int32_t p = 0; p < kG; ++p)
    {
        const float g = 2.0f * static_cast<float>(p - 15);
        int32_t a = 0, b = 0;
        topRowsRead(g, a, b);
        if (a != k && b != k) continue;
        t.single.push_back(g);
        if (std::abs(p - 15) <= 7) t.doubled.push_back(g);
    }
    return t;
}

// One row against the others as they stand: above the grid the bell is the correction alone,
// one shape per gain for every frequency and Q, so the row's gain, frequency, Q, sinc centre,
// length and output gain are chosen for the least worst deviation over the gains that read it
// (its own, those between it and its neighbours, and the doubled bells reading them), the bell's
// Q axis, frequencies from the grid's last point to the Nyquist frequency and the three rates.
// The doubled bell squares the correction but takes the output gain once, so the level a row
// lends the doubled bell must come from its correction's own gain, not from the output gain.
// One shape cannot stand for every Q: below 20 kHz the narrowest of these bells leave the band
// almost untouched while the broadest lift all of it.
// Answers the row's worst deviation.
double fitTopRow(Searcher& s, int32_t k)
{
    TopRowsData& t = s.top();
    const TopRowGains gains = topRowGains(k);
    const std::vector<float> qs(FilterDesignTables::kBellQAxis,
                                FilterDesignTables::kBellQAxis + kBellQ);
    auto measure = [&]()
    {
        double lo = 1e9, hi = -1e9;
        for (float r : kRates)
        {
            for (float g : gains.single) s.topDeviation(g, r, qs, lo, hi);
            for (float g : gains.doubled) s.topDeviation(g, r, qs, lo, hi, 19);
        }
        return std::max(hi, -lo);
    };
    // x: gain (dB), log2 of the frequency / 1 kHz, log2 of the Q, sinc centre, output gain (dB).
    auto write = [&](const double* x, int32_t length)
    {
        const float axis = FilterDesignTables::kBellTopGainAxis[k];
        float g = std::clamp(static_cast<float>(x[0]), -kBellMaxGain - 10.0f, kBellMaxGain + 10.0f);
        if (g * axis <= 0.0f) g = axis > 0.0f ? 0.01f : -0.01f;
        t.gain[k] = g;
        t.frequency[k] =
            std::clamp(static_cast<float>(1000.0 * std::exp2(x[1])), 20000.0f, 80000.0f);
        t.q[k] = std::clamp(static_cast<float>(std::exp2(x[2])), 0.05f, 20.0f);
        t.centre[k] =
            std::round(std::clamp(static_cast<float>(x[3]), kTopMinCentre, kTopMaxCentre) *
                       10000.0f) /
            10000.0f;
        t.length[k] = length;
        t.outputGain[k] =
            std::round(static_cast<float>(std::pow(10.0, std::clamp(x[4], -40.0, 40.0) / 20.0)) *
                       10000.0f) /
            10000.0f;
    };
    const double start[5] = {t.gain[k], std::log2(t.frequency[k] / 1000.0), std::log2(t.q[k]),
                             t.centre[k], 20.0 * std::log10(t.outputGain[k])};
    double bestWorst = measure(), bestX[5];
    std::copy(start, start + 5, bestX);
    int32_t bestLength = t.length[k];
    for (int32_t length : {16, 24, 32, 44, 50})
    {
        double x[5];
        std::copy(start, start + 5, x);
        auto worst = [&](const double* v)
        {
            write(v, length);
            return measure();
        };
        double e = simplex(worst, x, 5, 0.5, 100);
        e = simplex(worst, x, 5, 0.1, 80);
        if (e < bestWorst)
        {
            bestWorst = e;
            std::copy(x, x + 5, bestX);
            bestLength = length;
        }
    }
    write(bestX, bestLength);
    return measure();
}

void writeShelfSource(const char* path, const ShelfSetAData& d)
{
    FILE* out = gridsearch::openGenerated(path, "matched_grids");
    std::fprintf(out, "// Shelf set A: 21 frequencies x 6 Q values x 31 gains, cell (i, j, k) at "
                      "i x 186 + j x 31 + k.\n");
    std::fprintf(out, "#include \"dsp/voice/FilterDesignTables.h\"\n\n");
    std::fprintf(out, "const ShelfSetAData kShelfSetA = {\n");
    gridsearch::writeRows(out, "frequency (0: the applied frequency)", d.frequency, kShelfCells,
                          kG);
    gridsearch::writeRows(out, "Q (0: the applied Q)", d.q, kShelfCells, kG);
    gridsearch::writeRows(out, "second Q (0: the applied Q)", d.q2, kShelfCells, kG);
    gridsearch::writeRows(out, "gain (0: the applied gain)", d.gain, kShelfCells, kG);
    std::fprintf(out, "};\n");
    std::fclose(out);
}

void writeBellSource(const char* path, const BellGridData& d)
{
    FILE* out = gridsearch::openGenerated(path, "matched_grids");
    std::fprintf(out, "// Bell grid: 21 frequencies x 12 Q values x 31 gains, cell (i, j, k) at "
                      "i x 372 + j x 31 + k.\n");
    std::fprintf(out, "#include \"dsp/voice/FilterDesignTables.h\"\n\n");
    std::fprintf(out, "const BellGridData kBellGrid = {\n");
    gridsearch::writeRows(out, "correction length", d.correctionLength, kBellCells, kG);
    gridsearch::writeRows(out, "sinc centre", d.sincCentre, kBellCells, kG);
    gridsearch::writeRows(out, "sinc index", d.sincIndex, kBellCells, kG);
    gridsearch::writeRows(out, "window flat fraction", d.windowFlat, kBellCells, kG);
    gridsearch::writeRows(out,
                          "kind (10: bilinear bell, 12: bell with the prototype's Nyquist gain)",
                          d.kind, kBellCells, kG);
    gridsearch::writeRows(out, "frequency (0: the applied frequency)", d.frequency, kBellCells, kG);
    gridsearch::writeRows(out, "Q and second Q (0: the applied Q)", d.q, kBellCells, kG);
    gridsearch::writeRows(out, "gain (0: the applied gain)", d.gain, kBellCells, kG);
    gridsearch::writeRows(out, "output gain", d.outputGain, kBellCells, kG);
    std::fprintf(out, "};\n");
    std::fclose(out);
}

int32_t count(const float* v, int32_t cells, bool (*test)(float))
{
    int32_t n = 0;
    for (int32_t c = 0; c < cells; ++c) n += test(v[c]);
    return n;
}

void range(const char* name, const float* v, int32_t cells)
{
    float lo = v[0], hi = v[0];
    for (int32_t c = 0; c < cells; ++c)
    {
        lo = std::min(lo, v[c]);
        hi = std::max(hi, v[c]);
    }
    std::printf("  %s %g to %g, missing (0) in %d cells\n", name, lo, hi,
                count(v, cells, [](float x) { return x == 0.0f; }));
}
// Between the grid's points in frequency and Q, at gain points and halfway between them
// (44.1 kHz), where the lookup interpolates between cells: the worst and the worst per
// frequency interval; false beyond the bound.
// Bells just below each grid frequency point (44.1 kHz): the lookup there reads the next
// frequency's cells at almost their full weight, but runs a correction only where the cells at
// the lower point hold one, so a cell that relies on its correction can sound without it.
void reportJustBelow(const BellGridData& bell)
{
    std::vector<double> worst(kBellCells, 0.0);
    gridsearch::parallel<Searcher>(kBellCells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       if (!s.synced)
                                       {
                                           s.bell() = bell;
                                           s.synced = true;
                                       }
                                       const int32_t i = c / (kBellQ * kG);
                                       if (i == 0) return;
                                       worst[static_cast<size_t>(c)] =
                                           justBelow(s, i, (c / kG) % kBellQ, c % kG);
                                   });
    int32_t over = 0;
    for (double e : worst) over += e > kBellTargetDb;
    std::printf("  just below the grid's frequency points (44.1 kHz): worst %.3f dB, %d beyond "
                "%.2f dB\n",
                *std::max_element(worst.begin(), worst.end()), over, kBellTargetDb);
}

bool reportBetween(bool bellGrid, const ShelfSetAData& shelf, const BellGridData& bell)
{
    const int32_t qPoints = bellGrid ? kBellQ : kShelfQ;
    const double bound = bellGrid ? kBellBetweenBoundDb : kShelfSetABetweenBoundDb;
    auto error = [&](Searcher& s, int32_t i, int32_t j, int32_t k, float fg)
    {
        if (!s.synced)
        {
            s.shelf() = shelf;
            s.bell() = bell;
            s.synced = true;
        }
        return bellGrid ? s.bellError(i, j, k, 44100.0f, 0.5f, 0.5f, fg)
                        : s.shelfError(i, j, k, 44100.0f, 0.5f, 0.5f, fg);
    };
    const int32_t cells = kF * qPoints * kG;
    std::vector<double> between(static_cast<size_t>(cells), 0.0);
    gridsearch::parallel<Searcher>(cells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       const int32_t i = c / (qPoints * kG), j = (c / kG) % qPoints,
                                                     k = c % kG;
                                       if (i == kF - 1 || j == qPoints - 1) return;
                                       double e = error(s, i, j, k, 0.0f);
                                       if (k < kG - 1) e = std::max(e, error(s, i, j, k, 0.5f));
                                       between[static_cast<size_t>(c)] = e;
                                   });
    double worst = 0.0;
    int32_t over = 0;
    for (double e : between)
    {
        worst = std::max(worst, e);
        over += e > kToleranceDb;
    }
    std::printf("  between frequency and Q points (44.1 kHz): worst %.3f dB (bound %.2f dB), %d "
                "beyond %.2f dB; worst per frequency interval:",
                worst, bound, over, kToleranceDb);
    for (int32_t i = 0; i < kF - 1; ++i)
    {
        double w = 0.0;
        for (int32_t c = i * qPoints * kG; c < (i + 1) * qPoints * kG; ++c)
            w = std::max(w, between[static_cast<size_t>(c)]);
        std::printf(" %g:%.2f", FilterDesignTables::kShelfAxis[i], w);
    }
    std::printf("\n");
    return worst <= bound;
}

// Bells (types 14 and 19) above the grid's last frequency at every gain point of the grid's
// gain axis, read from the given top rows: the worst deviation per rate; false beyond the bound.
// The least worst deviation any top rows can reach at rate `rate`: above the grid the lookup reads
// the rows by gain alone, so every bell of one gain (every frequency and Q the report measures)
// gets one response, which at each check frequency lies at best halfway between the highest and
// the lowest of their prototypes. The doubled bell of gain 2 G reads the rows at G and squares
// their response, so it doubles the single bell's floor at G.
double topRowsFloor(float rate)
{
    const float top = 20000.0f * rate / 44100.0f;
    const std::vector<double> xs = shelfgrid::checkFrequencies();
    double floor = 0.0;
    for (int32_t k = 0; k < kG; ++k)
    {
        const double g = 2.0 * (k - 15);
        double spread = 0.0;
        for (double x : xs)
        {
            double lo = 1e9, hi = -1e9;
            for (float f : {top * 1.001f, 0.5f * (top + 0.5f * rate), 0.49f * rate})
                for (float q : FilterDesignTables::kBellQAxis)
                {
                    const double p = prototypeDb(14, x, f, q, g);
                    lo = std::min(lo, p);
                    hi = std::max(hi, p);
                }
            spread = std::max(spread, 0.5 * (hi - lo));
        }
        floor = std::max(floor, std::abs(k - 15) <= 7 ? 2.0 * spread : spread);
    }
    return floor;
}

// Bells above the grid's last frequency read from the given rows, single bells (type 14, over
// the grid's Q and gain axes) and doubled bells (type 19, 4 Q and 2 G up to +-28 dB) apart, at
// three frequencies from just above the grid's last point to near the Nyquist frequency: per rate
// the worst deviation from their prototypes, the same for moderate settings (+-12 dB, Q 0.3-2),
// the worst deviation up to 1 kHz and how far the rows move the level there (where the
// prototypes of all but the broadest bells stay near 0 dB). With `perRow`, the worst deviation
// at 44.1 kHz of the gains each row serves. Answers whether every bell stays within the bound.
bool reportTopRows(const BellTopRows& rows, const char* which, bool perRow = false)
{
    constexpr double kBassTop = 1000.0;
    struct Figures
    {
        double worst[3] = {0.0, 0.0, 0.0};
        double moderate[3] = {0.0, 0.0, 0.0};
        double bass[3] = {0.0, 0.0, 0.0};
        double bassLevel[3] = {0.0, 0.0, 0.0};
    };
    Figures figures[2];
    std::vector<double> rowWorst(kTop, 0.0);
    for (int32_t r = 0; r < 3; ++r)
    {
        const float top = 20000.0f * kRates[r] / 44100.0f;
        CMatchedFilter m;
        m.init(kRates[r], 44);
        m.setMatchedDesign(1);
        m.lookup().bellTop = &rows;
        for (float f : {top * 1.001f, 0.5f * (top + 0.5f * kRates[r]), 0.49f * kRates[r]})
            for (int32_t type : {14, 19})
                for (float q : FilterDesignTables::kBellQAxis)
                    for (int32_t k = 0; k < kG; ++k)
                    {
                        if (type == 19 && std::abs(k - 15) > 7) continue;
                        Figures& t = figures[type == 19 ? 1 : 0];
                        const float section = 2.0f * static_cast<float>(k - 15);
                        const float qq = type == 19 ? 4.0f * q : q;
                        const float g = section * (type == 19 ? 2.0f : 1.0f);
                        const double e = deviation(m, type, f, qq, g, &t.bass[r], kBassTop);
                        for (double x : shelfgrid::checkFrequencies())
                            if (x <= kBassTop)
                                t.bassLevel[r] = std::max(
                                    t.bassLevel[r],
                                    std::fabs(20.0 * std::log10(std::abs(shelfgrid::settledResponse(
                                                                    m, x, kRates[r])) +
                                                                1e-300)));
                        t.worst[r] = std::max(t.worst[r], e);
                        if (std::fabs(g) <= 12.0f && q >= 0.3f && q <= 2.0f)
                            t.moderate[r] = std::max(t.moderate[r], e);
                        if (r == 0)
                        {
                            int32_t a = 0, b = 0;
                            topRowsRead(section, a, b);
                            for (int32_t row : {a, b})
                                rowWorst[static_cast<size_t>(row)] =
                                    std::max(rowWorst[static_cast<size_t>(row)], e);
                        }
                    }
    }
    std::printf("bell top rows (%s, above the last frequency point), at 44.1 / 48 / 96 kHz:\n",
                which);
    bool within = true;
    for (int32_t t = 0; t < 2; ++t)
    {
        const Figures& x = figures[t];
        std::printf("  %s: worst %.3f / %.3f / %.3f dB; within +-12 dB and Q 0.3-2 %.3f / %.3f / "
                    "%.3f dB; up to 1 kHz %.3f / %.3f / %.3f dB off, the level there moved by at "
                    "most %.3f / %.3f / %.3f dB\n",
                    t == 0 ? "single bells (type 14)" : "doubled bells (type 19)", x.worst[0],
                    x.worst[1], x.worst[2], x.moderate[0], x.moderate[1], x.moderate[2], x.bass[0],
                    x.bass[1], x.bass[2], x.bassLevel[0], x.bassLevel[1], x.bassLevel[2]);
        const double bound = t == 0 ? kTopRowsSingleBoundDb : kTopRowsDoubledBoundDb;
        for (double w : x.worst) within = within && w <= bound;
    }
    std::printf("  bounds %.2f / %.2f dB (single / doubled); no rows read by gain alone can reach "
                "below %.3f / %.3f / %.3f dB\n",
                kTopRowsSingleBoundDb, kTopRowsDoubledBoundDb, topRowsFloor(kRates[0]),
                topRowsFloor(kRates[1]), topRowsFloor(kRates[2]));
    if (perRow)
    {
        std::printf("  worst per row at 44.1 kHz (the gains that read it):");
        for (int32_t k = 0; k < kTop; ++k)
            std::printf(" %g:%.2f", FilterDesignTables::kBellTopGainAxis[k],
                        rowWorst[static_cast<size_t>(k)]);
        std::printf("\n");
    }
    return within;
}

// How close one section can come at the stored set A's worst grid points, each shelf on its own:
// with the members that serve every rate (Q, second Q and, for the high shelf, the gain; the
// lookup gives the low shelf its applied gain), and with a stored frequency as well (stored in
// Hz, it would not follow the axis to other rates). A broad search from many starts at 44.1 kHz.
void reportShelfFloor()
{
    Searcher s;
    s.shelf() = kShelfSetA;
    struct Point
    {
        double error;
        int32_t i, j, k, type;
    };
    std::vector<Point> points;
    for (int32_t i = 0; i < kF; ++i)
        for (int32_t j = 0; j < kShelfQ; ++j)
            for (int32_t k = 0; k < kG; ++k)
                for (int32_t type : {10, 11})
                    points.push_back({s.shelfError(i, j, k, type), i, j, k, type});
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.error > b.error; });
    for (int32_t type : {10, 11})
    {
        int32_t shown = 0;
        for (const Point& p : points)
        {
            if (p.type != type || shown++ >= 2) continue;
            const int32_t c = shelfCell(p.i, p.j, p.k);
            const float q0 = FilterDesignTables::kShelfQAxis[p.j];
            const float f0 = FilterDesignTables::kShelfAxis[p.i];
            const float g0 = 2.0f * static_cast<float>(p.k - 15);
            double best[2] = {1e9, 1e9};
            for (int32_t withFrequency : {0, 1})
            {
                auto error = [&](const double* v)
                {
                    ShelfCandidate cand;
                    cand.q = static_cast<float>(q0 * std::exp2(std::clamp(v[0], -8.0, 8.0)));
                    cand.q2 = static_cast<float>(q0 * std::exp2(std::clamp(v[1], -8.0, 8.0)));
                    cand.gain = static_cast<float>(std::clamp(v[2], -60.0, 60.0));
                    if (cand.gain * g0 <= 0.0f) cand.gain = g0 > 0.0f ? 0.01f : -0.01f;
                    if (withFrequency)
                        cand.frequency =
                            static_cast<float>(std::clamp(f0 * std::exp2(v[3]), 20.0, 21900.0));
                    s.writeShelf(c, cand);
                    const double e = s.shelfError(p.i, p.j, p.k, type);
                    best[withFrequency] = std::min(best[withFrequency], e);
                    return e;
                };
                for (double a : {-3.0, -1.0, 0.0, 1.0, 3.0})
                    for (double b : {-4.0, -2.0, 0.0, 2.0, 4.0, 6.0})
                        for (double shift : {-1.0, -0.3, 0.0, 0.1})
                        {
                            if (!withFrequency && shift != 0.0) continue;
                            double x[4] = {a, b, 0.6 * g0, shift};
                            simplex(error, x, withFrequency ? 4 : 3, 0.5, 150);
                            simplex(error, x, withFrequency ? 4 : 3, 0.05, 100);
                        }
            }
            s.writeShelf(c, ShelfCandidate{kShelfSetA.frequency[c], kShelfSetA.q[c],
                                           kShelfSetA.q2[c], kShelfSetA.gain[c]});
            std::printf("%s shelf (type %d) at %g Hz, Q %g, %g dB: stored %.2f dB; alone, best "
                        "found %.2f dB with its Qs%s, %.2f dB with a stored frequency too "
                        "(44.1 kHz)\n",
                        type == 10 ? "high" : "low", type, f0, q0, type == 10 ? g0 : -g0, p.error,
                        best[0], type == 10 ? " and gain" : "", best[1]);
        }
    }
}

// Fits top rows of its own and reports them with their figures, for comparison with the stored
// ones (which are typed in as given and never taken from here).
void searchTopRows()
{
    std::vector<double> rowWorst(kTop, 0.0);
    TopRowsData fitted{};
    {
        Searcher s;
        fitted = s.top();
    }
    std::vector<int32_t> rows;
    for (int32_t k = 0; k < kTop; ++k)
        if (FilterDesignTables::kBellTopGainAxis[k] != 0.0f &&
            FilterDesignTables::kBellTopGainAxis[k] != -0.01f)
            rows.push_back(k);
    // Neighbouring rows share the gains between them: each round fits every other row at once
    // against its neighbours as they stand, then the rows between.
    for (int32_t round = 0; round < kTopRounds; ++round)
        for (int32_t parity : {0, 1})
        {
            const TopRowsData base = fitted;
            std::vector<int32_t> now;
            for (int32_t k : rows)
                if ((k & 1) == parity) now.push_back(k);
            gridsearch::parallel<Searcher>(static_cast<int32_t>(now.size()),
                                           [&](Searcher& s, int32_t n)
                                           {
                                               const int32_t k = now[static_cast<size_t>(n)];
                                               s.top() = base;
                                               rowWorst[static_cast<size_t>(k)] = fitTopRow(s, k);
                                               const TopRowsData& t = s.top();
                                               fitted.gain[k] = t.gain[k];
                                               fitted.frequency[k] = t.frequency[k];
                                               fitted.q[k] = t.q[k];
                                               fitted.centre[k] = t.centre[k];
                                               fitted.outputGain[k] = t.outputGain[k];
                                               fitted.length[k] = t.length[k];
                                           });
            double worst = 0.0;
            for (double w : rowWorst) worst = std::max(worst, w);
            std::fprintf(stderr, "top rows: round %d, %s rows: worst %.3f dB\n", round,
                         parity ? "odd" : "even", worst);
        }
    std::printf("bell top rows fitted for comparison, not stored (axis: gain, frequency, Q, sinc "
                "centre, length, output gain; worst over the gains the row serves):\n");
    for (int32_t k = 0; k < kTop; ++k)
        std::printf("  %g dB: %g, %g, %g, %g, %d, %g; %.3f dB\n",
                    FilterDesignTables::kBellTopGainAxis[k], fitted.gain[k], fitted.frequency[k],
                    fitted.q[k], fitted.centre[k], fitted.length[k], fitted.outputGain[k],
                    rowWorst[static_cast<size_t>(k)]);
    auto list = [](const char* name, const auto* v)
    {
        std::printf("  %s {", name);
        for (int32_t k = 0; k < kTop; ++k)
            std::printf("%s%.9g", k ? ", " : "", static_cast<double>(v[k]));
        std::printf("}\n");
    };
    list("gain", fitted.gain);
    list("frequency", fitted.frequency);
    list("Q", fitted.q);
    list("sinc centre", fitted.centre);
    list("correction length", fitted.length);
    list("output gain", fitted.outputGain);
    reportTopRows(fitted.view(), "fitted for comparison");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--shelf-floor") == 0)
    {
        reportShelfFloor();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--bell-ceiling") == 0)
    {
        std::printf("bell grid points beyond %.2f dB:\n", kBellTargetDb);
        reportBellCeiling(kBellGrid, kBellTargetDb);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--top-rows") == 0)
    {
        // A report only: the stored rows are typed in as given, never taken from the search.
        if (argc >= 3 && std::strcmp(argv[2], "--search") == 0) searchTopRows();
        return reportTopRows(FilterDesignTables::bellTopRows(), "as stored", true) ? 0 : 1;
    }
    // --from-stored: the stored grids stand for the searches (a report on them, written out
    // again as they are).
    const bool fromStored = argc >= 2 && std::strcmp(argv[1], "--from-stored") == 0;
    // --shelf-set-a: shelf set A alone is searched and written; the bell grid stays as stored.
    const bool shelfOnly = argc >= 2 && std::strcmp(argv[1], "--shelf-set-a") == 0;
    // --bell: shelf set A as stored, the bell grid searched (when only the bell changes).
    const bool bellOnly = argc >= 2 && std::strcmp(argv[1], "--bell") == 0;
    if (fromStored || shelfOnly || bellOnly)
    {
        --argc;
        ++argv;
    }
    if (!gridsearch::outputArguments(argc, argv, shelfOnly ? 1 : 2,
                                     "[--from-stored | --bell] <ShelfSetA.cpp> <BellGrid.cpp> | "
                                     "--shelf-set-a <ShelfSetA.cpp> | "
                                     "--shelf-floor | --bell-ceiling | --top-rows [--search]   "
                                     "(the top rows: a report only; the stored rows are typed in "
                                     "as given, never written by this tool)"))
        return 2;
    bool ok = true;

    // Shelf set A: every cell on its own (the lookup at a grid point reads that cell's values).
    auto shelf = std::make_unique<ShelfSetAData>();
    if (fromStored || bellOnly)
        *shelf = kShelfSetA;
    else
    {
        searchShelfSetA(*shelf);
        std::fprintf(stderr, "shelf set A searched\n");
    }

    // The bell grid: every cell searched on its own grid point, then the stated counts.
    auto bell = std::make_unique<BellGridData>();
    Searcher::neutral(*bell);
    if (fromStored || shelfOnly)
        *bell = kBellGrid;
    else
    {
        const std::vector<BellOptions> first = searchBellOptions(nullptr);
        std::fprintf(stderr, "bell grid: cells searched with every kind\n");
        std::vector<int32_t> kinds;
        std::vector<char> fitQ;
        chooseKinds(first, kinds, fitQ);
        const std::vector<BellOptions> options = searchBellOptions(&kinds);
        std::fprintf(stderr, "bell grid: cells searched with the kinds that sound\n");
        assignStatedBellGrid(options, kinds, fitQ, *bell);
        finishStatedBellGrid(*bell, first);
    }

    // Report: every grid point of the finished grids at 44.1, 48 and 96 kHz, and the points
    // halfway to the next frequency at 44.1 kHz.
    // The shelves per type (0: the high shelf, type 10; 1: the low shelf, type 11).
    std::vector<double> shelfAt[2][3], bellAt[3], shelfMid[2], bellMid(kBellCells);
    for (auto& t : shelfAt)
        for (auto& v : t) v.resize(kShelfCells);
    for (auto& v : shelfMid) v.resize(kShelfCells);
    for (auto& v : bellAt) v.resize(kBellCells);
    gridsearch::parallel<Searcher>(
        kShelfCells + kBellCells,
        [&](Searcher& s, int32_t n)
        {
            std::memcpy(&s.shelf(), shelf.get(), sizeof(ShelfSetAData));
            std::memcpy(&s.bell(), bell.get(), sizeof(BellGridData));
            if (n < kShelfCells)
            {
                const int32_t i = n / (kShelfQ * kG), j = (n / kG) % kShelfQ, k = n % kG;
                for (int32_t t = 0; t < 2; ++t)
                {
                    for (int32_t r = 0; r < 3; ++r)
                        shelfAt[t][r][static_cast<size_t>(n)] =
                            s.shelfError(i, j, k, 10 + t, kRates[r]);
                    shelfMid[t][static_cast<size_t>(n)] =
                        i < kF - 1 ? s.shelfError(i, j, k, 10 + t, 44100.0f, 0.5f) : 0.0;
                }
                return;
            }
            const int32_t c = n - kShelfCells;
            const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
            for (int32_t r = 0; r < 3; ++r)
                bellAt[r][static_cast<size_t>(c)] = s.bellError(i, j, k, kRates[r]);
            bellMid[static_cast<size_t>(c)] =
                i < kF - 1 ? s.bellError(i, j, k, 44100.0f, 0.5f) : 0.0;
        });
    // Each table's worst grid point per rate and between frequency points; false when a grid
    // point lies beyond the bound.
    auto reportResponses = [](const std::vector<double>* at, const std::vector<double>& mid,
                              double bound, int32_t maxBeyondTolerance)
    {
        auto worstOf = [](const std::vector<double>& v, double limit, int32_t& over)
        {
            double w = 0.0;
            over = 0;
            for (double x : v)
            {
                w = std::max(w, x);
                over += x > limit;
            }
            return w;
        };
        bool within = true;
        for (int32_t r = 0; r < 3; ++r)
        {
            int32_t over = 0, overBound = 0;
            const double w = worstOf(at[r], kToleranceDb, over);
            worstOf(at[r], bound, overBound);
            std::printf("  grid points at %g Hz: worst %.3f dB, %d beyond %.2f dB, %d beyond the "
                        "bound %.2f dB\n",
                        kRates[r], w, over, kToleranceDb, overBound, bound);
            within = within && overBound == 0 && over <= maxBeyondTolerance;
        }
        int32_t over = 0;
        const double w = worstOf(mid, kToleranceDb, over);
        std::printf("  halfway between frequency points (44.1 kHz): worst %.3f dB, %d beyond "
                    "%.2f dB\n",
                    w, over, kToleranceDb);
        return within;
    };

    std::printf("shelf set A: %d cells, no correction, kind 6, sinc centre 0.5\n", kShelfCells);
    range("frequency", shelf->frequency, kShelfCells);
    range("Q", shelf->q, kShelfCells);
    range("Q2", shelf->q2, kShelfCells);
    range("gain", shelf->gain, kShelfCells);
    {
        auto zero = [](float x) { return x == 0.0f; };
        std::printf("  counts against the stated ones: frequency missing in %d (stated 2417), Q "
                    "and Q2 missing in %d / %d (2417), gain 0 in %d (2465)\n",
                    count(shelf->frequency, kShelfCells, zero), count(shelf->q, kShelfCells, zero),
                    count(shelf->q2, kShelfCells, zero), count(shelf->gain, kShelfCells, zero));
    }
    for (int32_t t = 0; t < 2; ++t)
    {
        std::printf(" %s shelf (type %d):\n", t == 0 ? "high" : "low", 10 + t);
        // Its stored frequencies do not follow the rate: the bound is the largest of the three.
        ok =
            reportResponses(shelfAt[t], shelfMid[t], shelfSetABoundDb(96000.0f), kShelfCells) && ok;
        std::printf("  worst grid point per frequency (44.1 kHz):");
        for (int32_t i = 0; i < kF; ++i)
        {
            double w = 0.0;
            for (int32_t c = i * kShelfQ * kG; c < (i + 1) * kShelfQ * kG; ++c)
                w = std::max(w, shelfAt[t][0][static_cast<size_t>(c)]);
            std::printf(" %g:%.2f", FilterDesignTables::kShelfAxis[i], w);
        }
        std::printf("\n");
    }
    ok = reportBetween(false, *shelf, *bell) && ok;
    std::printf("  gain column at 20000 Hz, Q 0.7:");
    for (int32_t k = 0; k < kG; ++k) std::printf(" %.1f", shelf->gain[shelfCell(20, 2, k)]);
    std::printf("\n  gain column at 3000 Hz, Q 0.7:");
    for (int32_t k = 0; k < kG; ++k) std::printf(" %.1f", shelf->gain[shelfCell(9, 2, k)]);
    std::printf("\n");

    {
        int32_t zeros = 0, longest = 0, overFifty = 0, flats[3] = {0, 0, 0};
        for (int32_t c = 0; c < kBellCells; ++c)
        {
            const int32_t l = bell->correctionLength[c];
            zeros += l <= 0;
            longest = std::max(longest, l);
            overFifty += l > 50;
            if (l > 0)
                ++flats[bell->windowFlat[c] == 0.0f ? 0 : (bell->windowFlat[c] < 0.5f ? 1 : 2)];
        }
        std::printf("bell grid: %d cells, kind 1 / 10 / 11 in %d / %d / %d\n", kBellCells,
                    static_cast<int32_t>(std::count(bell->kind, bell->kind + kBellCells, 1)),
                    static_cast<int32_t>(std::count(bell->kind, bell->kind + kBellCells, 10)),
                    static_cast<int32_t>(std::count(bell->kind, bell->kind + kBellCells, 11)));
        std::printf("  correction length 0 in %d cells, longest %d, %d longer than 50; window "
                    "flat 0 / 0.4 / 0.8 in %d / %d / %d corrected cells\n",
                    zeros, longest, overFifty, flats[0], flats[1], flats[2]);
        std::printf("  corrected cells per frequency:");
        for (int32_t i = 0; i < kF; ++i)
        {
            int32_t n = 0, l = 0;
            for (int32_t c = i * kBellQ * kG; c < (i + 1) * kBellQ * kG; ++c)
            {
                n += bell->correctionLength[c] > 0;
                l = std::max(l, bell->correctionLength[c]);
            }
            std::printf(" %g:%d(L<=%d)", FilterDesignTables::kShelfAxis[i], n, l);
        }
        std::printf("\n");
        range("Q", bell->q, kBellCells);
        range("gain", bell->gain, kBellCells);
        auto zero = [](float x) { return x == 0.0f; };
        std::printf("  counts against the stated ones: length 0 or less in %d (stated 3871: 3435 "
                    "at 0, 436 at -1), longer than 50 in %d (7), frequency missing in %d (7575), "
                    "Q missing in %d (5163), gain 0 in %d (7498)\n",
                    zeros, overFifty, count(bell->frequency, kBellCells, zero),
                    count(bell->q, kBellCells, zero), count(bell->gain, kBellCells, zero));
    }
    ok = reportResponses(bellAt, bellMid, kBellBoundDb, kBellPointsBeyondTolerance) && ok;
    std::printf("  worst grid point per frequency (44.1 kHz):");
    for (int32_t i = 0; i < kF; ++i)
    {
        double w = 0.0;
        for (int32_t c = i * kBellQ * kG; c < (i + 1) * kBellQ * kG; ++c)
            w = std::max(w, bellAt[0][static_cast<size_t>(c)]);
        std::printf(" %g:%.2f", FilterDesignTables::kShelfAxis[i], w);
    }
    std::printf("\n");
    {
        int32_t beyond[3] = {0, 0, 0};
        for (int32_t r = 0; r < 3; ++r)
            for (double e : bellAt[r]) beyond[r] += e > kBellTargetDb;
        std::printf("  grid points beyond the target %.2f dB: %d / %d / %d at 44.1 / 48 / 96 kHz "
                    "(at most %d)\n",
                    kBellTargetDb, beyond[0], beyond[1], beyond[2], kBellPointsBeyondTarget);
        for (int32_t b : beyond) ok = ok && b <= kBellPointsBeyondTarget;
    }
    ok = reportBetween(true, *shelf, *bell) && ok;
    reportJustBelow(*bell);

    ok = reportTopRows(FilterDesignTables::bellTopRows(), "as stored") && ok;

    std::vector<std::string> bad = checkShelfSetA(*shelf);
    for (const auto& b : checkBellGrid(*bell)) bad.push_back(b);
    for (const auto& b : checkTopRows()) bad.push_back(b);
    for (const auto& b : bad) std::printf("VIOLATION: %s\n", b.c_str());
    std::printf("ranges: %s; response bounds: %s\n", bad.empty() ? "ok" : "FAILED",
                ok ? "ok" : "FAILED");
    writeShelfSource(argv[1], *shelf);
    if (!shelfOnly) writeBellSource(argv[2], *bell);
    return bad.empty() && ok ? 0 : 1;
}
