// Searches shelf set B, the grid of the equaliser's shelves (filter types 12 and 13).
//
// Every cell (F, Q, G) is searched with the real CMatchedFilter: the cell's candidate values are
// written into a working grid that the filter's lookup reads, the filter designs the high shelf
// of gain G and the low shelf of gain -G at 44.1 kHz, and their settled responses (main section
// plus correction FIR) are compared with the analog prototypes from 20 Hz to 20 kHz. The search
// prefers the shortest correction that keeps both within the tolerance: first no correction
// (the plain prewarped section), then growing lengths with the main section on (kind 6) or off
// (kind 1, the correction alone), over the sinc centre, the window's flat part and the sinc
// length. The 7000 Hz, Q 0.7 column is fixed in length and kind in advance.
//
// The grid keeps fixed counts: the cells where the correction alone gains most over the main
// section take kind 1, up to their number; the cells without correction are brought to their
// number by giving a correction where it helps most or taking one away where that costs least;
// and the cells that store a corrected frequency, Q and gain (a stored frequency does not follow
// the sample rate) are the ones where such a section helps most among the cells only gains
// beyond the equaliser's read. The ends of the stated ranges go to the cells they cost least.
//
// Usage: shelf_grid <output .cpp>   (prints a property report to stdout)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tools/matched_grids/Simplex.h"
#include "tools/shelf_grid/GridSearch.h"
#include "tools/shelf_grid/ShelfProperties.h"

using namespace shelfgrid;

namespace
{
struct Candidate
{
    int32_t length = 0;
    int32_t kind = 6;
    int32_t sincIndex = 0;
    float centre = 0.5f;
    float flat = 0.0f;
};

// One searcher per thread: a filter whose lookup reads a private working grid.
class Searcher
{
public:
    Searcher()
    {
        data_ = std::make_unique<ShelfGridData>();
        neutral(*data_);
        grid_ = DesignGrid{data_->correctionLength,
                           data_->sincCentre,
                           data_->sincIndex,
                           data_->windowFlat,
                           data_->kind,
                           data_->frequency,
                           data_->q,
                           data_->q,
                           data_->gain,
                           nullptr};
        filter_.init(44100.0f, 44);
        filter_.setTableMatching(1);
        filter_.setMatchedDesign(1);
        filter_.lookup().shelfSetBGrid = &grid_;
        freqs_ = checkFrequencies();
    }

    static void neutral(ShelfGridData& d)
    {
        for (int32_t c = 0; c < kCells; ++c)
        {
            d.correctionLength[c] = 0;
            d.sincCentre[c] = 0.5f;
            d.sincIndex[c] = 0;
            d.windowFlat[c] = 0.0f;
            d.kind[c] = 6;
            d.frequency[c] = d.q[c] = d.gain[c] = 0.0f;
        }
    }

    // Worst deviation of the high shelf (+G) and the low shelf (-G) at cell (i, j, k), with the
    // candidate written into every corner the lookup reads.
    double evaluate(int32_t i, int32_t j, int32_t k, const Candidate& c, float rate = 44100.0f)
    {
        for (int32_t a = i; a <= std::min(i + 1, kF - 1); ++a)
            for (int32_t b = j; b <= std::min(j + 1, kQ - 1); ++b)
                for (int32_t g = k; g <= std::min(k + 1, kG - 1); ++g) write(cellIndex(a, b, g), c);
        return deviation(i, j, k, rate);
    }

    // Worst deviation with the candidate written into the cell alone: the lookup on the cell's
    // grid point also reads the cells above it, which hold their finished values. So do the
    // points halfway to the next frequency, Q and gain points; they are held to twice the
    // tolerance (they count half).
    double evaluateInPlace(int32_t i, int32_t j, int32_t k, const Candidate& c)
    {
        write(cellIndex(i, j, k), c);
        return around(i, j, k);
    }

    // The same measure with the grid as it stands.
    double around(int32_t i, int32_t j, int32_t k)
    {
        double worst = deviation(i, j, k, 44100.0f);
        double between = 0.0;
        if (i < kF - 1) between = std::max(between, deviation(i, j, k, 44100.0f, 0.5f, 0.0f, 0.0f));
        if (j < kQ - 1) between = std::max(between, deviation(i, j, k, 44100.0f, 0.0f, 0.5f, 0.0f));
        if (k < kG - 1) between = std::max(between, deviation(i, j, k, 44100.0f, 0.0f, 0.0f, 0.5f));
        return std::max(worst, 0.5 * between);
    }

    // Worst deviation with the grid as it stands, at a position inside the cell (fractions of
    // the way to the next frequency, Q and gain points).
    double deviation(int32_t i, int32_t j, int32_t k, float rate, float ff = 0.0f, float fq = 0.0f,
                     float fg = 0.0f)
    {
        if (filter_.lookup().sampleRate != rate) filter_.setSampleRate(rate);
        const float r = rate / 44100.0f;
        const float* fa = FilterDesignTables::kShelfAxis;
        const float* qa = FilterDesignTables::kShelfQAxis;
        const float f = (ff > 0.0f ? fa[i] + ff * (fa[i + 1] - fa[i]) : fa[i]) * r;
        const float q = fq > 0.0f ? qa[j] + fq * (qa[j + 1] - qa[j]) : qa[j];
        const float gain = 2.0f * (static_cast<float>(k - 15) + fg);
        double worst = 0.0;
        for (int32_t type : {12, 13})
        {
            const float g = type == 12 ? gain : -gain;
            filter_.setType(type);
            filter_.setParameters(f, g, q);
            filter_.setTableMatching(1);
            filter_.designNow();
            worst = std::max(worst, shelfDeviation(filter_, rate, f, q, g, type == 12, freqs_));
        }
        return worst;
    }

    void load(const ShelfGridData& d) { std::memcpy(data_.get(), &d, sizeof d); }

    void write(int32_t cell, const Candidate& c)
    {
        data_->correctionLength[cell] = c.length;
        data_->kind[cell] = c.kind;
        data_->sincIndex[cell] = c.sincIndex;
        data_->sincCentre[cell] = c.centre;
        data_->windowFlat[cell] = c.flat;
    }
    ShelfGridData& data() { return *data_; }

private:
    std::unique_ptr<ShelfGridData> data_;
    DesignGrid grid_{};
    CMatchedFilter filter_;
    std::vector<double> freqs_;
};

struct Result
{
    Candidate best;
    double error = 1e9;
};

// Best centre, flat part and sinc length for one length and kind.
Result searchShape(Searcher& s, int32_t i, int32_t j, int32_t k, int32_t length, int32_t kind,
                   bool inPlace)
{
    auto eval = [&](const Candidate& c)
    { return inPlace ? s.evaluateInPlace(i, j, k, c) : s.evaluate(i, j, k, c); };
    Result r;
    if (length == 0)
    {
        r.best = Candidate{0, kind, 0, 0.5f, 0.0f};
        r.error = eval(r.best);
        return r;
    }
    auto tryOne = [&](Candidate c)
    {
        const double e = eval(c);
        if (e < r.error)
        {
            r.error = e;
            r.best = c;
        }
    };
    // Beside a main section the reference stays aligned with it (centre 0.5), which keeps the
    // correction sound between cells. The correction alone may be delayed, which keeps more of
    // the reference's main lobe in its taps.
    const float lowest = kind == 1 ? kMinCentre : 0.5f;
    const float highest = kind == 1 ? kMaxCentre : 0.5f;
    for (int32_t n = 0; n <= 12; ++n)
    {
        const float centre = lowest + (highest - lowest) * static_cast<float>(n) / 12.0f;
        for (float flat : {0.0f, 0.4f, 0.8f}) tryOne(Candidate{length, kind, 12, centre, flat});
        if (lowest == highest) break;
    }
    // Refine the centre, then the flat part and the sinc length around the best.
    for (float step : {0.02f, 0.007f, 0.0025f})
    {
        if (lowest == highest) break;
        const Candidate base = r.best;
        for (float d : {-2.0f * step, -step, step, 2.0f * step})
        {
            Candidate c = base;
            c.centre = std::clamp(base.centre + d, lowest, highest);
            tryOne(c);
        }
    }
    {
        const Candidate base = r.best;
        for (float flat : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f})
        {
            Candidate c = base;
            c.flat = flat;
            tryOne(c);
        }
        for (int32_t sinc : {10, 11})
        {
            Candidate c = r.best;
            c.sincIndex = sinc;
            tryOne(c);
        }
    }
    return r;
}

constexpr int32_t kLengths[] = {2,  3,  4,  5,  6,  7,  8,  10, 12, 14,
                                16, 18, 20, 22, 24, 28, 32, 36, 40};

// The shortest correction with the main section on (kind 6) or off (kind 1) that meets the
// tolerance, or the best one found.
Result shortest(Searcher& s, int32_t i, int32_t j, int32_t k, int32_t kind, bool allowZero,
                bool inPlace)
{
    Result best;
    if (allowZero && kind == 6)
    {
        best = searchShape(s, i, j, k, 0, 6, inPlace);
        if (best.error <= kToleranceDb) return best;
    }
    for (int32_t length : kLengths)
    {
        // Very short corrections alone do not survive interpolation between cells.
        if (kind == 1 && length < 8) continue;
        const Result r = searchShape(s, i, j, k, length, kind, inPlace);
        if (r.error < best.error) best = r;
        if (r.error <= kToleranceDb) return r;
    }
    return best;
}

struct Isolated
{
    Result on, off;
};

int32_t i0(int32_t c)
{
    return c / (kQ * kG);
}
int32_t j0(int32_t c)
{
    return (c / kG) % kQ;
}

// Cells taken in order of `score` (highest first), as many as asked.
std::vector<int32_t> best(std::vector<std::pair<double, int32_t>> scored, int32_t count)
{
    std::sort(scored.begin(), scored.end(), std::greater<>());
    std::vector<int32_t> cells;
    for (int32_t n = 0; n < count && n < static_cast<int32_t>(scored.size()); ++n)
        cells.push_back(scored[static_cast<size_t>(n)].second);
    return cells;
}

// Brings the cells without correction to their stated number: a correction where it brings the
// cell's points closest, or none where that costs least (cells others rely on keep theirs).
void statedZeros(ShelfGridData& grid, const std::vector<int32_t>& kind,
                 const std::vector<char>& mustKeep, const std::function<bool(int32_t)>& isColumn)
{
    int32_t zeros = 0;
    for (int32_t c = 0; c < kCells; ++c) zeros += grid.correctionLength[c] == 0;
    const bool add = zeros > kCellsWithoutCorrection;
    std::vector<int32_t> cells;
    for (int32_t c = 0; c < kCells; ++c)
        if (kind[c] == 6 && !isColumn(c) &&
            (add ? grid.correctionLength[c] == 0 : grid.correctionLength[c] > 0 && !mustKeep[c]))
            cells.push_back(c);
    std::vector<std::pair<double, int32_t>> scored(cells.size());
    std::vector<Candidate> found(cells.size());
    gridsearch::parallel<Searcher>(static_cast<int32_t>(cells.size()),
                                   [&](Searcher& s, int32_t n)
                                   {
                                       const int32_t c = cells[static_cast<size_t>(n)];
                                       const int32_t i = i0(c), j = j0(c), k = c % kG;
                                       s.load(grid);
                                       const double now = s.around(i, j, k);
                                       Result r;
                                       if (add)
                                           r = shortest(s, i, j, k, 6, false, true);
                                       else
                                       {
                                           r.best = Candidate{0, 6, 0, 0.5f, 0.0f};
                                           r.error = s.evaluateInPlace(i, j, k, r.best);
                                       }
                                       found[static_cast<size_t>(n)] = r.best;
                                       // Adding: the gain; taking away: the least cost first.
                                       scored[static_cast<size_t>(n)] = {now - r.error, n};
                                   });
    for (int32_t n : best(scored, std::abs(zeros - kCellsWithoutCorrection)))
    {
        const int32_t c = cells[static_cast<size_t>(n)];
        Candidate b = found[static_cast<size_t>(n)];
        b.kind = 6;
        grid.correctionLength[c] = b.length;
        grid.sincIndex[c] = b.length > 0 ? b.sincIndex : 0;
        grid.sincCentre[c] = std::round(b.centre * 10000.0f) / 10000.0f;
        grid.windowFlat[c] = b.flat;
    }
    std::fprintf(stderr, "cells without correction: %d, %s %d\n", zeros,
                 add ? "corrections given to" : "corrections taken from",
                 std::abs(zeros - kCellsWithoutCorrection));
}

// A corrected frequency, Q and cut for the high shelf in the cells where such a section helps
// most; only cells below the equaliser's gains, whose corners all keep the main section, are
// candidates, so the equaliser keeps its shelves at every rate. The ends of the stated ranges
// then go to the chosen cells where they cost least.
void correctedSections(ShelfGridData& grid, const std::vector<char>& mainOff,
                       const std::function<bool(int32_t)>& isColumn)
{
    struct Section
    {
        float frequency, q, gain;
    };
    auto store = [](ShelfGridData& d, int32_t c, const Section& v)
    {
        d.frequency[c] = v.frequency;
        d.q[c] = v.q;
        d.gain[c] = v.gain;
    };
    std::vector<int32_t> cells;
    for (int32_t c = 0; c < kCells; ++c)
        if (c % kG < kLowestEqualiserGainIndex && !mainOff[c] && !isColumn(c)) cells.push_back(c);
    std::vector<std::pair<double, int32_t>> scored(cells.size());
    std::vector<Section> found(cells.size());
    gridsearch::parallel<Searcher>(
        static_cast<int32_t>(cells.size()),
        [&](Searcher& s, int32_t n)
        {
            const int32_t c = cells[static_cast<size_t>(n)];
            const int32_t i = i0(c), j = j0(c), k = c % kG;
            s.load(grid);
            const double now = s.around(i, j, k);
            const float f0 = FilterDesignTables::kShelfAxis[i];
            const float q0 = FilterDesignTables::kShelfQAxis[j];
            const float g0 = 2.0f * static_cast<float>(k - 15);
            auto section = [&](const double* x)
            {
                return Section{
                    std::min(static_cast<float>(f0 * std::exp2(std::clamp(x[0], -4.0, 4.0))),
                             kMaxFrequency),
                    std::min(static_cast<float>(q0 * std::exp2(std::clamp(x[1], -4.0, 4.0))),
                             kMaxQ),
                    std::clamp(static_cast<float>(g0 + x[2]), kMinGain, -0.01f)};
            };
            auto error = [&](const double* x)
            {
                store(s.data(), c, section(x));
                return s.around(i, j, k);
            };
            double x[3] = {0.0, 0.0, 0.0};
            matchedgrids::simplex(error, x, 3, 0.3, 60);
            const double e = matchedgrids::simplex(error, x, 3, 0.05, 40);
            found[static_cast<size_t>(n)] = section(x);
            scored[static_cast<size_t>(n)] = {now - e, n};
        });
    std::vector<int32_t> chosen;
    for (int32_t n : best(scored, kCellsWithSection))
    {
        chosen.push_back(cells[static_cast<size_t>(n)]);
        store(grid, chosen.back(), found[static_cast<size_t>(n)]);
    }
    Searcher s;
    s.load(grid);
    auto reach = [&](const char* what, auto apply)
    {
        double least = 1e9;
        int32_t at = -1;
        for (int32_t c : chosen)
        {
            const int32_t i = i0(c), j = j0(c), k = c % kG;
            const Section keep{grid.frequency[c], grid.q[c], grid.gain[c]};
            const double before = s.around(i, j, k);
            Section v = keep;
            apply(v);
            store(s.data(), c, v);
            const double cost = s.around(i, j, k) - before;
            store(s.data(), c, keep);
            if (cost < least)
            {
                least = cost;
                at = c;
            }
        }
        Section v{grid.frequency[at], grid.q[at], grid.gain[at]};
        apply(v);
        store(grid, at, v);
        store(s.data(), at, v);
        std::fprintf(stderr, "%s at cell %d costs %.3f dB\n", what, at, least);
    };
    reach("highest frequency", [](Section& v) { v.frequency = kMaxFrequency; });
    reach("highest Q", [](Section& v) { v.q = kMaxQ; });
    reach("lowest gain", [](Section& v) { v.gain = kMinGain; });
}

// The sinc centre's ends, where no cell reached them, go to the corrections alone (whose centre
// the search moves) where they cost least.
void reachCentreEnds(ShelfGridData& grid)
{
    Searcher s;
    s.load(grid);
    for (float end : {kMinCentre, kMaxCentre})
    {
        bool reached = false;
        for (int32_t c = 0; c < kCells; ++c) reached = reached || grid.sincCentre[c] == end;
        if (reached) continue;
        double least = 1e9;
        int32_t at = -1;
        for (int32_t c = 0; c < kCells; ++c)
        {
            if (grid.kind[c] != 1 || grid.correctionLength[c] == 0) continue;
            const int32_t i = i0(c), j = j0(c), k = c % kG;
            const double before = s.around(i, j, k);
            s.data().sincCentre[c] = end;
            const double cost = s.around(i, j, k) - before;
            s.data().sincCentre[c] = grid.sincCentre[c];
            if (cost < least)
            {
                least = cost;
                at = c;
            }
        }
        grid.sincCentre[at] = end;
        s.data().sincCentre[at] = end;
        std::fprintf(stderr, "sinc centre %g at cell %d costs %.3f dB\n", end, at, least);
    }
}

void writeSource(const char* path, const ShelfGridData& d)
{
    FILE* out = gridsearch::openGenerated(path, "shelf_grid");
    std::fprintf(out, "// Shelf set B: 21 frequencies x 6 Q values x 31 gains, cell (i, j, k) at "
                      "i x 186 + j x 31 + k.\n");
    std::fprintf(out, "#include \"dsp/voice/FilterDesignTables.h\"\n\n");
    std::fprintf(out, "const ShelfGridData kShelfSetB = {\n");
    gridsearch::writeRows(out, "correction length", d.correctionLength, kCells, kG);
    gridsearch::writeRows(out, "sinc centre", d.sincCentre, kCells, kG);
    gridsearch::writeRows(out, "sinc index", d.sincIndex, kCells, kG);
    gridsearch::writeRows(out, "window flat fraction", d.windowFlat, kCells, kG);
    gridsearch::writeRows(out, "kind (6: high shelf section, 1: correction alone)", d.kind, kCells,
                          kG);
    gridsearch::writeRows(out, "frequency (0: the applied frequency)", d.frequency, kCells, kG);
    gridsearch::writeRows(out, "Q and second Q (0: the applied Q)", d.q, kCells, kG);
    gridsearch::writeRows(out, "gain (0: the applied gain)", d.gain, kCells, kG);
    std::fprintf(out, "};\n");
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (!gridsearch::outputArguments(argc, argv, 1, "<ShelfSetB.cpp>")) return 2;
    auto grid = std::make_unique<ShelfGridData>();
    Searcher::neutral(*grid);

    // 1. Each cell alone (its values in every corner the lookup reads): the shortest correction
    //    with the main section on, and with the correction alone.
    std::vector<Isolated> alone(kCells);
    gridsearch::parallel<Searcher>(kCells,
                                   [&](Searcher& s, int32_t c)
                                   {
                                       const int32_t i = c / (kQ * kG), j = (c / kG) % kQ,
                                                     k = c % kG;
                                       Isolated& r = alone[static_cast<size_t>(c)];
                                       r.on = shortest(s, i, j, k, 6, true, false);
                                       if (r.on.error > kToleranceDb || r.on.best.length > 0)
                                           r.off = shortest(s, i, j, k, 1, false, false);
                                   });

    // 2. Kinds: the correction alone where the main section cannot meet the tolerance (it also
    //    turns the main section off around it), and in the 7 kHz, Q 0.7 column from 0 dB up.
    // The correction alone takes the cells where it gains most over the main section, up to
    // their stated number (the column's cells from 0 dB up among them).
    std::vector<int32_t> kind(kCells, 6);
    std::vector<std::pair<double, int32_t>> gains;
    int32_t alone1 = 0;
    for (int32_t c = 0; c < kCells; ++c)
    {
        const int32_t i = c / (kQ * kG), j = (c / kG) % kQ, k = c % kG;
        const Isolated& r = alone[static_cast<size_t>(c)];
        if (i == kColumnF && j == kColumnQ)
        {
            kind[c] = k < 15 ? 6 : 1;
            alone1 += kind[c] == 1;
        }
        else if (r.off.error < 1e8)
            gains.push_back({r.on.error - r.off.error, c});
    }
    std::sort(gains.begin(), gains.end(), std::greater<>());
    for (const auto& [gain, c] : gains)
        if (alone1 < kCellsCorrectionAlone)
        {
            kind[c] = 1;
            ++alone1;
        }
    // A kind-1 cell turns the main section off wherever it is a corner: on its own point and on
    // the points below it in frequency, Q and gain. Those cells need a correction too, and a
    // correction only runs where the cells above at the same frequency also hold one.
    auto corners = [&](int32_t c, auto visit)
    {
        const int32_t i = c / (kQ * kG), j = (c / kG) % kQ, k = c % kG;
        for (int32_t a = i; a <= std::min(i + 1, kF - 1); ++a)
            for (int32_t b = j; b <= std::min(j + 1, kQ - 1); ++b)
                for (int32_t g = k; g <= std::min(k + 1, kG - 1); ++g)
                    visit(a == i, cellIndex(a, b, g));
    };
    std::vector<char> mainOff(kCells, 0), needsCorrection(kCells, 0);
    for (int32_t c = 0; c < kCells; ++c)
    {
        corners(c,
                [&](bool, int32_t n)
                {
                    if (kind[n] == 1) mainOff[c] = 1;
                });
        const Isolated& r = alone[static_cast<size_t>(c)];
        needsCorrection[c] =
            mainOff[c] || r.on.best.length > 0 || (i0(c) == kColumnF && j0(c) == kColumnQ);
    }
    std::vector<char> mustKeep(kCells, 0);
    for (int32_t c = 0; c < kCells; ++c)
        if (needsCorrection[c])
            corners(c,
                    [&](bool sameFrequency, int32_t n)
                    {
                        if (sameFrequency) mustKeep[n] = 1;
                    });

    // 3. From the top corner down, each cell searched on its own grid point with the cells above
    //    it final: the result is what the filter realises there.
    {
        Searcher s;
        std::memcpy(&s.data(), grid.get(), sizeof(ShelfGridData));
        for (int32_t c = kCells - 1; c >= 0; --c)
        {
            const int32_t i = c / (kQ * kG), j = (c / kG) % kQ, k = c % kG;
            Result r;
            if (i == kColumnF && j == kColumnQ)
                r = searchShape(s, i, j, k, kColumnLength[k], kind[c], true);
            else
                r = shortest(s, i, j, k, mainOff[c] ? 1 : 6, !mustKeep[c] && !mainOff[c], true);
            r.best.kind = kind[c];
            s.write(c, r.best);
            if (c % 186 == 0)
                std::fprintf(stderr, "%g Hz done\n", FilterDesignTables::kShelfAxis[i]);
        }
        std::memcpy(grid.get(), &s.data(), sizeof(ShelfGridData));
    }
    for (int32_t c = 0; c < kCells; ++c)
    {
        if (grid->correctionLength[c] == 0) grid->sincIndex[c] = 0;
        grid->sincCentre[c] = std::round(grid->sincCentre[c] * 10000.0f) / 10000.0f;
    }
    auto isColumn = [](int32_t c) { return i0(c) == kColumnF && j0(c) == kColumnQ; };
    statedZeros(*grid, kind, mustKeep, isColumn);
    correctedSections(*grid, mainOff, isColumn);
    reachCentreEnds(*grid);

    // Report on the finished grid, on every grid point at 44.1 and 48 kHz.
    std::vector<double> at44(kCells), at48(kCells), mid(kCells);
    gridsearch::parallel<Searcher>(
        kCells,
        [&](Searcher& s, int32_t c)
        {
            std::memcpy(&s.data(), grid.get(), sizeof(ShelfGridData));
            const int32_t i = c / (kQ * kG), j = (c / kG) % kQ, k = c % kG;
            at44[static_cast<size_t>(c)] = s.deviation(i, j, k, 44100.0f);
            at48[static_cast<size_t>(c)] = i < kF - 1 ? s.deviation(i, j, k, 48000.0f) : 0.0;
            // Between frequency points, within the equaliser's range of +-12 dB.
            mid[static_cast<size_t>(c)] =
                i < kF - 1 && std::abs(k - 15) <= 6 ? s.deviation(i, j, k, 44100.0f, 0.5f) : 0.0;
        });
    {
        double worstMid = 0.0;
        int32_t overMid = 0;
        for (double v : mid)
        {
            worstMid = std::max(worstMid, v);
            overMid += v > kToleranceDb;
        }
        for (int32_t c = 0; c < kCells; ++c)
            if (mid[static_cast<size_t>(c)] > kToleranceDb)
                std::fprintf(
                    stderr, "mid: %g Hz Q %g %+d dB: %.3f dB (L %d/%d kind %d/%d)\n",
                    FilterDesignTables::kShelfAxis[i0(c)], FilterDesignTables::kShelfQAxis[j0(c)],
                    2 * (c % kG - 15), mid[static_cast<size_t>(c)], grid->correctionLength[c],
                    grid->correctionLength[c + kQ * kG], grid->kind[c], grid->kind[c + kQ * kG]);
        std::printf("between frequency points (gains -12..+12 dB, 44.1 kHz): worst %.3f dB, "
                    "%d of %d points beyond the tolerance\n",
                    worstMid, overMid, (kF - 1) * kQ * 13);
    }
    int32_t zeros = 0, kindOne = 0, over44 = 0, over48 = 0, maxLength = 0;
    double worst44 = 0.0, worst48 = 0.0;
    for (int32_t c = 0; c < kCells; ++c)
    {
        zeros += grid->correctionLength[c] == 0;
        kindOne += grid->kind[c] == 1;
        maxLength = std::max(maxLength, grid->correctionLength[c]);
        worst44 = std::max(worst44, at44[static_cast<size_t>(c)]);
        worst48 = std::max(worst48, at48[static_cast<size_t>(c)]);
        over44 += at44[static_cast<size_t>(c)] > kToleranceDb;
        over48 += at48[static_cast<size_t>(c)] > kToleranceDb;
    }
    std::printf("shelf set B: %d cells, tolerance %.2f dB (20 Hz - 20 kHz)\n", kCells,
                kToleranceDb);
    std::printf("correction length 0 in %d cells, longest %d; kind 1 in %d cells\n", zeros,
                maxLength, kindOne);
    std::printf("worst deviation on the grid points: %.3f dB at 44.1 kHz, %.3f dB at 48 kHz\n",
                worst44, worst48);
    std::printf("cells beyond the tolerance: %d at 44.1 kHz, %d at 48 kHz\n", over44, over48);
    {
        double w44 = 0.0, w48 = 0.0;
        int32_t o44 = 0, o48 = 0, cells = 0;
        for (int32_t c = 0; c < kCells; ++c)
        {
            if (std::abs(c % kG - 15) > 6) continue;
            ++cells;
            w44 = std::max(w44, at44[static_cast<size_t>(c)]);
            w48 = std::max(w48, at48[static_cast<size_t>(c)]);
            o44 += at44[static_cast<size_t>(c)] > kToleranceDb;
            o48 += at48[static_cast<size_t>(c)] > kToleranceDb;
        }
        std::printf("within the equaliser's -12..+12 dB (%d cells): worst %.3f / %.3f dB, %d / %d "
                    "cells beyond the tolerance (44.1 / 48 kHz)\n",
                    cells, w44, w48, o44, o48);
    }
    std::printf("worst deviation per frequency (44.1 kHz / 48 kHz) and longest correction:\n");
    for (int32_t i = 0; i < kF; ++i)
    {
        double w44 = 0.0, w48 = 0.0;
        int32_t l = 0;
        for (int32_t c = i * kQ * kG; c < (i + 1) * kQ * kG; ++c)
        {
            w44 = std::max(w44, at44[static_cast<size_t>(c)]);
            w48 = std::max(w48, at48[static_cast<size_t>(c)]);
            l = std::max(l, grid->correctionLength[c]);
        }
        std::printf("  %6g Hz: %.3f / %.3f dB, L <= %d\n", FilterDesignTables::kShelfAxis[i], w44,
                    w48, l);
    }
    for (int32_t c = 0; c < kCells; ++c)
        if (at44[static_cast<size_t>(c)] > kToleranceDb)
            std::fprintf(stderr, "over: %g Hz Q %g %+d dB: %.3f dB (L %d kind %d)\n",
                         FilterDesignTables::kShelfAxis[i0(c)],
                         FilterDesignTables::kShelfQAxis[j0(c)], 2 * (c % kG - 15),
                         at44[static_cast<size_t>(c)], grid->correctionLength[c], grid->kind[c]);
    std::printf("7000 Hz, Q 0.7 column (length, kind):");
    for (int32_t k = 0; k < kG; ++k)
        std::printf(" %d/%d", grid->correctionLength[cellIndex(kColumnF, kColumnQ, k)],
                    grid->kind[cellIndex(kColumnF, kColumnQ, k)]);
    std::printf("\n");
    const auto bad = checkGrid(*grid);
    for (const auto& b : bad) std::printf("VIOLATION: %s\n", b.c_str());
    std::printf("%s\n", bad.empty() ? "telling column and ranges: ok"
                                    : "telling column and ranges: FAILED");
    writeSource(argv[1], *grid);
    return bad.empty() ? 0 : 1;
}
