// Fits the low-pass design grid of the line filter (and of the table-matched low-pass types).
//
// For every cell (F, Q) of the 24 x 15 grid the realised section is the line filter's resonant
// high shelf, designed exactly as the filter designs it; its corner, Q, second Q and stop-band
// level are searched (Nelder-Mead on the dB error against the analog second-order low-pass from
// 20 Hz to 20 kHz at 44.1 kHz). Every cell is fitted with its corner and Q free and with either
// or both left missing (the filter then uses its own cutoff or Q there); the grid keeps a fixed
// number of missing corners and missing Q values, left out where they help least. The rows at
// 1000 Hz and 20000 Hz are fixed in advance; the search fills in their free members.
//
// Usage: lowpass2_grid <output .cpp>   (prints a property report to stdout)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tools/lowpass2_grid/LowPass2Properties.h"

using namespace lowpass2;

namespace
{
struct Cell
{
    float frequency = 0.0f; // 0: missing
    float q = 0.0f;         // 0: missing
    float q2 = 0.3f;
    float gain = -40.0f;
    double rms = 0.0;
    double maxError = 0.0;
    double cost = 0.0;
};

// What a parameter vector means: which members are searched, which are fixed.
struct Model
{
    double cutoff, qAxis;
    bool freeFrequency, freeQ, freeGain;
    float fixedFrequency, fixedQ, fixedGain;
};

constexpr float kStoredCornersFrom = 10000.0f;

Cell decode(const Model& m, const std::vector<double>& p)
{
    Cell c;
    size_t n = 0;
    c.q2 = static_cast<float>(std::clamp(p[n++], (double)kMinQ2, (double)kMaxQ2));
    c.gain = m.freeGain ? static_cast<float>(std::clamp(p[n++], (double)kMinGain, (double)kMaxGain))
                        : m.fixedGain;
    c.frequency = m.freeFrequency
                      ? static_cast<float>(std::clamp(std::exp(p[n++]), 1.0, (double)kMaxFrequency))
                      : m.fixedFrequency;
    c.q =
        m.freeQ ? static_cast<float>(std::clamp(std::exp(p[n++]), 0.01, (double)kMaxQ)) : m.fixedQ;
    return c;
}

CFiltreLigne::Coefficients sectionOf(const Model& m, const Cell& c)
{
    const float f = c.frequency > 0.0f ? c.frequency : static_cast<float>(m.cutoff);
    const float q = c.q > 0.0f ? c.q : static_cast<float>(m.qAxis);
    return CFiltreLigne::designHighShelf(kFitRate, f, q, c.q2, c.gain);
}

const std::vector<double>& freqs()
{
    static const std::vector<double> f = fitFrequencies(120);
    return f;
}

// Weighted squared dB error: the pass band and the first 40 dB of the slope count fully, the
// deep stop band a quarter.
double cost(const Model& m, const Cell& c)
{
    const auto s = sectionOf(m, c);
    double sum = 0.0, worst = 0.0;
    for (double f : freqs())
    {
        const double target = std::max(analogLowPassDb(f, m.cutoff, m.qAxis), -120.0);
        const double e = responseDb(s, f, kFitRate) - target;
        const double w = target > -40.0 ? 1.0 : 0.25;
        sum += w * e * e;
        if (target > -40.0) worst = std::max(worst, std::fabs(e));
    }
    return sum / static_cast<double>(freqs().size()) + 0.05 * worst * worst;
}

std::vector<double> nelderMead(const std::function<double(const std::vector<double>&)>& fn,
                               std::vector<double> start, const std::vector<double>& step,
                               int iterations)
{
    const size_t n = start.size();
    std::vector<std::vector<double>> pts(n + 1, start);
    for (size_t k = 0; k < n; ++k) pts[k + 1][k] += step[k];
    std::vector<double> val(n + 1);
    for (size_t k = 0; k <= n; ++k) val[k] = fn(pts[k]);
    for (int it = 0; it < iterations; ++it)
    {
        std::vector<size_t> order(n + 1);
        for (size_t k = 0; k <= n; ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return val[a] < val[b]; });
        const size_t best = order[0], worst = order[n], second = order[n - 1];
        std::vector<double> centre(n, 0.0);
        for (size_t k = 0; k <= n; ++k)
            if (k != worst)
                for (size_t d = 0; d < n; ++d) centre[d] += pts[k][d] / static_cast<double>(n);
        auto along = [&](double t)
        {
            std::vector<double> x(n);
            for (size_t d = 0; d < n; ++d) x[d] = centre[d] + t * (pts[worst][d] - centre[d]);
            return x;
        };
        const auto xr = along(-1.0);
        const double fr = fn(xr);
        if (fr < val[best])
        {
            const auto xe = along(-2.0);
            const double fe = fn(xe);
            if (fe < fr)
                pts[worst] = xe, val[worst] = fe;
            else
                pts[worst] = xr, val[worst] = fr;
        }
        else if (fr < val[second])
        {
            pts[worst] = xr, val[worst] = fr;
        }
        else
        {
            const auto xc = along(fr < val[worst] ? -0.5 : 0.5);
            const double fc = fn(xc);
            if (fc < std::min(fr, val[worst]))
                pts[worst] = xc, val[worst] = fc;
            else
                for (size_t k = 0; k <= n; ++k)
                    if (k != best)
                    {
                        for (size_t d = 0; d < n; ++d)
                            pts[k][d] = pts[best][d] + 0.5 * (pts[k][d] - pts[best][d]);
                        val[k] = fn(pts[k]);
                    }
        }
    }
    size_t best = 0;
    for (size_t k = 1; k <= n; ++k)
        if (val[k] < val[best]) best = k;
    return pts[best];
}

Cell fit(const Model& m)
{
    std::vector<double> start{0.3}, step{0.08};
    if (m.freeGain)
    {
        const double g = std::clamp(analogLowPassDb(20000.0, m.cutoff, m.qAxis), (double)kMinGain,
                                    (double)kMaxGain);
        start.push_back(g);
        step.push_back(6.0);
    }
    if (m.freeFrequency)
    {
        start.push_back(std::log(std::min(m.cutoff, (double)kMaxFrequency)));
        step.push_back(0.5);
    }
    if (m.freeQ)
    {
        start.push_back(std::log(std::max(m.qAxis, 0.05)));
        step.push_back(0.5);
    }
    auto fn = [&](const std::vector<double>& p) { return cost(m, decode(m, p)); };
    std::vector<double> best = start;
    double bestCost = fn(best);
    // Restarts from the best point found, with fresh steps.
    for (int round = 0; round < 4; ++round)
    {
        auto p = nelderMead(fn, best, step, 400);
        const double c = fn(p);
        if (c < bestCost)
        {
            bestCost = c;
            best = p;
        }
    }
    Cell cell = decode(m, best);
    const auto d = deviation(sectionOf(m, cell), kFitRate, m.cutoff, m.qAxis, -40.0, freqs());
    cell.rms = d.rms;
    cell.maxError = d.maxAboveFloor;
    cell.cost = bestCost;
    return cell;
}

float round4(float v)
{
    return std::round(v * 10000.0f) / 10000.0f;
}
float round2(float v)
{
    return std::round(v * 100.0f) / 100.0f;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    LowPass2GridData grid{};
    std::array<double, kF * kQ> rms{}, worst{};
    // Each cell's fits: [0] corner and Q, [1] Q alone, [2] corner alone, [3] neither (in the
    // 20 kHz row, whose corners are fixed: [0] and [1] with the Q, [2] and [3] without).
    std::vector<std::array<Cell, 4>> fits(kF * kQ);
    for (int32_t i = 0; i < kF; ++i)
    {
        for (int32_t j = 0; j < kQ; ++j)
        {
            const double cutoff = FilterDesignTables::kLowPassAxis[i];
            const double q = FilterDesignTables::kLowPass2QAxis[j];
            auto& f = fits[static_cast<size_t>(i * kQ + j)];
            if (i == kRow1k)
            {
                // Corner, Q and level fixed; the second Q is searched.
                Model m{cutoff,       q, false, false, false, kRow1kFrequency[j], kRow1kQ[j],
                        kRow1kGain[j]};
                f.fill(fit(m));
            }
            else if (i == kRow20k)
            {
                const bool freeGain = kRow20kGain[j] == kNotFixed;
                Model m{cutoff,   q,
                        false,    true,
                        freeGain, kRow20kFrequency[j],
                        0.0f,     freeGain ? 0.0f : kRow20kGain[j]};
                f[0] = f[1] = fit(m);
                m.freeQ = false;
                f[2] = f[3] = fit(m);
            }
            else
            {
                f[0] = fit(Model{cutoff, q, true, true, true, 0, 0, 0});
                f[1] = fit(Model{cutoff, q, false, true, true, 0, 0, 0});
                f[2] = fit(Model{cutoff, q, true, false, true, 0, 0, 0});
                f[3] = fit(Model{cutoff, q, false, false, true, 0, 0, 0});
            }
        }
        std::fprintf(stderr, "%g Hz fitted\n", FilterDesignTables::kLowPassAxis[i]);
    }
    // Which cells leave their Q missing: where a free Q helps least. Then, with that settled,
    // which leave their corner missing. The 1 kHz row is fixed in both, the 20 kHz row in its
    // corners.
    auto leastHelped = [](std::vector<std::pair<double, int32_t>> gains, int32_t count)
    {
        std::sort(gains.begin(), gains.end());
        std::vector<char> chosen(kF * kQ, 0);
        for (int32_t n = 0; n < count && n < static_cast<int32_t>(gains.size()); ++n)
            chosen[static_cast<size_t>(gains[static_cast<size_t>(n)].second)] = 1;
        return chosen;
    };
    // How much a member helps: the fall in cost from the fit without it to the fit with it; a fit
    // whose worst error above the floor grows helps least of all.
    auto helped = [](const Cell& with, const Cell& without)
    {
        const double gain = without.cost - with.cost;
        return with.maxError > without.maxError + 0.02 ? gain - 1e6 : gain;
    };
    int32_t fixedMissingQ = 0, fixedMissingF = 0;
    for (int32_t j = 0; j < kQ; ++j)
    {
        fixedMissingQ += kRow1kQ[j] == 0.0f;
        fixedMissingF += (kRow1kFrequency[j] == 0.0f) + (kRow20kFrequency[j] == 0.0f);
    }
    std::vector<std::pair<double, int32_t>> qGains, fGains;
    for (int32_t c = 0; c < kF * kQ; ++c)
    {
        if (c / kQ == kRow1k) continue;
        const auto& f = fits[static_cast<size_t>(c)];
        qGains.push_back(
            {helped(f[0].cost < f[1].cost ? f[0] : f[1], f[2].cost < f[3].cost ? f[2] : f[3]), c});
    }
    const auto noQ = leastHelped(qGains, kMissingQ - fixedMissingQ);
    for (int32_t c = 0; c < kF * kQ; ++c)
    {
        if (c / kQ == kRow1k || c / kQ == kRow20k) continue;
        const auto& f = fits[static_cast<size_t>(c)];
        // A stored corner is not scaled with the sample rate (the filter scales only the axis):
        // at 96 kHz the cell of a cutoff f lies at f / 2.18 on the axis, and a corner stored
        // there would set the cutoff where it lies at 44.1 kHz. Corners are stored from 10 kHz
        // up, where 96 kHz reaches only cutoffs above 21.8 kHz, and left missing below.
        const bool low = FilterDesignTables::kLowPassAxis[c / kQ] < kStoredCornersFrom;
        const double g = noQ[c] ? helped(f[2], f[3]) : helped(f[0], f[1]);
        fGains.push_back({low ? g - 1e9 : g, c});
    }
    const auto noF = leastHelped(fGains, kMissingFrequencies - fixedMissingF);

    std::vector<Cell> chosen(kF * kQ);
    for (int32_t c = 0; c < kF * kQ; ++c)
    {
        const auto& f = fits[static_cast<size_t>(c)];
        const int32_t q = noQ[c] ? 2 : 0;
        Cell cell = f[(noF[c] ? 1 : 0) + q];
        // A cell that stores its corner where the free corner fits no better stores the cell's
        // own cutoff with the fit without it: on the grid point the same section.
        const float own = FilterDesignTables::kLowPassAxis[c / kQ];
        if (!noF[c] && c / kQ != kRow1k && c / kQ != kRow20k && own <= kMaxFrequency &&
            helped(f[q], f[q + 1]) < 0.0)
        {
            cell = f[q + 1];
            cell.frequency = own;
        }
        chosen[static_cast<size_t>(c)] = cell;
    }
    // The Q range reaches its top: unless a fit got there, the cell of the top Q column that a Q
    // of exactly the top costs least takes it.
    {
        double topQ = 0.0;
        for (const Cell& c : chosen) topQ = std::max(topQ, static_cast<double>(c.q));
        if (topQ < kMaxQ)
        {
            const int32_t j = kQ - 1;
            double least = 1e300;
            int32_t at = -1;
            Cell best;
            for (int32_t i = 0; i < kF; ++i)
            {
                const int32_t c = i * kQ + j;
                if (i == kRow1k || noQ[c]) continue;
                const bool freeF = i != kRow20k && !noF[c];
                const bool freeGain = i != kRow20k || kRow20kGain[j] == kNotFixed;
                const Model m{FilterDesignTables::kLowPassAxis[i],
                              FilterDesignTables::kLowPass2QAxis[j],
                              freeF,
                              false,
                              freeGain,
                              i == kRow20k ? kRow20kFrequency[j] : 0.0f,
                              kMaxQ,
                              i == kRow20k && !freeGain ? kRow20kGain[j] : 0.0f};
                const Cell fitted = fit(m);
                const double extra = fitted.cost - chosen[static_cast<size_t>(c)].cost;
                if (extra < least)
                {
                    least = extra;
                    at = c;
                    best = fitted;
                }
            }
            if (at >= 0) chosen[static_cast<size_t>(at)] = best;
        }
    }

    for (int32_t i = 0; i < kF; ++i)
    {
        for (int32_t j = 0; j < kQ; ++j)
        {
            const int32_t c = i * kQ + j;
            const Cell cell = chosen[static_cast<size_t>(c)];
            grid.frequency[c] = cell.frequency > 0.0f ? std::round(cell.frequency) : 0.0f;
            grid.q[c] = cell.q > 0.0f ? round4(cell.q) : 0.0f;
            grid.q2[c] = round4(cell.q2);
            grid.gain[c] = round2(cell.gain);
            // The fixed rows keep their values exactly.
            if (i == kRow1k)
            {
                grid.frequency[c] = kRow1kFrequency[j];
                grid.q[c] = kRow1kQ[j];
                grid.gain[c] = kRow1kGain[j];
            }
            if (i == kRow20k)
            {
                grid.frequency[c] = kRow20kFrequency[j];
                if (kRow20kGain[j] != kNotFixed) grid.gain[c] = kRow20kGain[j];
            }
        }
        // Between its fixed points the 20 kHz row must rise with Q.
        if (i == kRow20k)
            for (int32_t j = 1; j < kQ; ++j)
            {
                const int32_t c = i * kQ + j;
                if (kRow20kGain[j] == kNotFixed)
                    grid.gain[c] =
                        std::clamp(grid.gain[c], grid.gain[c - 1], j < 6 ? -1.0f : 14.0f);
            }
    }
    // Report on the stored (rounded) grid.
    int32_t missingF = 0, missingQ = 0;
    double worstMax = 0.0, worstRms = 0.0;
    std::printf("cell deviation from the analog low-pass at 44.1 kHz, 20 Hz - 20 kHz\n");
    std::printf("(max |dB| where the analog curve is above -40 dB / rms dB over the band)\n");
    std::printf("%8s", "F \\ Q");
    for (int32_t j = 0; j < kQ; ++j) std::printf(" %11g", FilterDesignTables::kLowPass2QAxis[j]);
    std::printf("\n");
    for (int32_t i = 0; i < kF; ++i)
    {
        std::printf("%8g", FilterDesignTables::kLowPassAxis[i]);
        for (int32_t j = 0; j < kQ; ++j)
        {
            const int32_t c = i * kQ + j;
            const auto d =
                deviation(cellSection(grid, i, j), kFitRate, FilterDesignTables::kLowPassAxis[i],
                          FilterDesignTables::kLowPass2QAxis[j], -40.0, freqs());
            rms[c] = d.rms;
            worst[c] = d.maxAboveFloor;
            worstMax = std::max(worstMax, d.maxAboveFloor);
            worstRms = std::max(worstRms, d.rms);
            std::printf(" %5.2f/%5.2f", d.maxAboveFloor, d.rms);
            missingF += grid.frequency[c] == 0.0f;
            missingQ += grid.q[c] == 0.0f;
        }
        std::printf("\n");
    }
    std::printf("worst max error %.3f dB, worst rms %.3f dB\n", worstMax, worstRms);
    std::printf("missing frequency cells %d, missing Q cells %d\n", missingF, missingQ);
    const auto bad = checkGrid(grid);
    for (const auto& b : bad) std::printf("VIOLATION: %s\n", b.c_str());
    std::printf("%s\n",
                bad.empty() ? "telling rows and ranges: ok" : "telling rows and ranges: FAILED");

    FILE* out = std::fopen(argv[1], "w");
    if (!out)
    {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by tools/lowpass2_grid. Do not edit.\n");
    std::fprintf(
        out, "// Low-pass design grid: 24 frequencies x 15 Q values, cell (i, j) at i x 15 + j.\n");
    std::fprintf(out, "#include \"dsp/voice/FilterDesignTables.h\"\n\n");
    std::fprintf(out, "const LowPass2GridData kLowPass2Grid = {\n");
    auto table = [&](const char* name, const float* v)
    {
        std::fprintf(out, "    // %s\n    {\n", name);
        for (int32_t i = 0; i < kF; ++i)
        {
            std::fprintf(out, "        ");
            for (int32_t j = 0; j < kQ; ++j)
            {
                char text[32];
                std::snprintf(text, sizeof text, "%.9g", v[i * kQ + j]);
                const bool plain = std::strpbrk(text, ".e") == nullptr;
                std::fprintf(out, "%s%sf, ", text, plain ? ".0" : "");
            }
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "    },\n");
    };
    table("frequency (Hz; 0: the filter's cutoff)", grid.frequency);
    table("gain (dB)", grid.gain);
    table("second Q", grid.q2);
    table("Q (0: the filter's Q)", grid.q);
    std::fprintf(out, "};\n");
    std::fclose(out);
    return bad.empty() ? 0 : 1;
}
