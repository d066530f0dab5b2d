// The line filter's low-pass design grid as cells, and the sections of many samples found side by
// side: for a cutoff at the audio rate, where every sample is designed on its own, the cutoff's
// factor, the limits and the grid cell of eight samples at once (see sectionsOf). Part of
// CFiltreLigne, run from its block processing.
#include "dsp/common/FunctionVersions.h"
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/EightLanes.h"
#include "dsp/common/FastMath.h"
#include "dsp/voice/CFiltreLigne.h"
#include "dsp/voice/CFiltreLigneCells.h"
#include "dsp/voice/FilterDesignTables.h"

using line_filter::kLog2SemitoneBase;

const CFiltreLigne::LowPassCell* CFiltreLigne::lowPassCells()
{
    using T = FilterDesignTables;
    constexpr int32_t nF = T::kLowPassPoints;
    constexpr int32_t nQ = T::kLowPass2QPoints;
    struct Cells
    {
        LowPassCell cell[nF * nQ];
    };
    static const Cells cells = []
    {
        Cells built{};
        const DesignGrid& grid = T::lowPass2();
        const float* tables[4] = {grid.frequency, grid.q, grid.q2, grid.gain};
        for (int32_t i = 0; i < nF; ++i)
            for (int32_t j = 0; j < nQ; ++j)
            {
                LowPassCell& cell = built.cell[i * nQ + j];
                const int32_t i1 = i < nF - 1 ? i + 1 : i;
                const int32_t j1 = j < nQ - 1 ? j + 1 : j;
                const int32_t corners[4] = {i * nQ + j, i1 * nQ + j, i * nQ + j1, i1 * nQ + j1};
                for (int32_t c = 0; c < 4; ++c)
                    for (int32_t t = 0; t < 4; ++t) cell.value[c][t] = tables[t][corners[c]];
            }
        return built;
    }();
    return cells.cell;
}

const float* CFiltreLigne::lowPassCellBends()
{
    constexpr int32_t nCells =
        FilterDesignTables::kLowPassPoints * FilterDesignTables::kLowPass2QPoints;
    struct Bends
    {
        float cell[nCells];
    };
    static const Bends bends = []
    {
        Bends built{};
        const LowPassCell* cells = lowPassCells();
        for (int32_t c = 0; c < nCells; ++c)
        {
            bool mixed = false;
            for (int32_t t = 0; t < 4; ++t)
            {
                int32_t missing = 0;
                for (int32_t corner = 0; corner < 4; ++corner)
                    missing += cells[c].value[corner][t] <= line_filter::kMissingAtOrBelow[t];
                mixed = mixed || (missing > 0 && missing < 4);
            }
            for (int32_t corner = 0; corner < 4; ++corner)
                built.cell[c] = std::max(built.cell[c], cells[c].value[corner][0]);
            if (mixed) built.cell[c] = INFINITY;
        }
        return built;
    }();
    return bends.cell;
}

int32_t CFiltreLigne::lowPassCellType(int32_t cell)
{
    const DesignGrid& grid = FilterDesignTables::lowPass2();
    return grid.kind && grid.kind[cell] != 0 ? grid.kind[cell] : 5;
}

const CFiltreLigne::QAxis& CFiltreLigne::lowPassQAxis()
{
    using T = FilterDesignTables;
    constexpr int32_t nQ = T::kLowPass2QPoints;
    static const QAxis axis = []
    {
        QAxis built{};
        for (int32_t j = 0; j < 4 * kQAxisQuads; ++j)
            built.points[j] = j < nQ ? T::kLowPass2QAxis[j] : INFINITY;
        for (int32_t j = 0; j + 1 < nQ; ++j)
            built.inverseSpans[j] = 1.0f / (T::kLowPass2QAxis[j + 1] - T::kLowPass2QAxis[j]);
        return built;
    }();
    return axis;
}

namespace
{
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));

// table[index] for eight indexes below 8 Vectors (the table holds 8 Vectors floats), picked
// out of whole registers: one permutation of two registers a pair of them.
template <int32_t Vectors>
[[gnu::always_inline]] inline Float8 lookup(const Float8 (&table)[Vectors], const Int8& index)
{
    static_assert(Vectors == 2 || Vectors == 3);
    const Float8 low = __builtin_shuffle(table[0], table[1], index);
    if constexpr (Vectors == 2)
        return low;
    else
        return index >= 16 ? __builtin_shuffle(table[2], index) : low;
}

// The first 8 Vectors floats of p (an array at least that long) as whole registers.
template <int32_t Vectors>
[[gnu::always_inline]] inline void loadTable(Float8 (&table)[Vectors], const float* p)
{
    for (int32_t v = 0; v < Vectors; ++v) std::memcpy(&table[v], p + 8 * v, sizeof(Float8));
}
} // namespace

// Eight samples' sections side by side: the cutoff's factor, the limits and the band factor in
// vector registers (each lane with the operations of section() for its sample alone), then the
// low-pass grid cell and its tables lane by lane. A cutoff at the audio rate designs every sample
// on its own, and this is most of their cost; eight samples at once give the processor two
// independent chains of the cutoff's factor to overlap.
TS_TARGET_CLONES("arch=x86-64-v4", "arch=x86-64-v3", "default")
void CFiltreLigne::sectionsOf(const float* u, const float* resonance, const int32_t* offsets,
                              const int32_t* entries, int32_t count, Section* out)
{
    using T = FilterDesignTables;
    constexpr int32_t kLanes = 8;
    constexpr int32_t nF = T::kLowPassPoints;
    constexpr int32_t nQ = T::kLowPass2QPoints;
    const float* qa = T::kLowPass2QAxis;
    const float* scaled = scaledLowPassAxis_;
    const bool lowPass = mode_ != kModeHighPass && mode_ != kModeBandPass;
    const float cutoff = cutoff_, q0 = q_, gainFallback = shelfGainFallback_;
    // kSemitoneBase^u over +-192 semitones (fastmath::fastExp2 lane by lane: the argument lies
    // well inside its range), for inputs already held within their range: eight lanes in one
    // register where the processor holds them (AVX-512), else two groups of four.
    using Double8 = double __attribute__((vector_size(64)));
    const auto factorOf =
        []<class F, class I, class D>(const F& held) __attribute__((always_inline))
    {
        using M = decltype(D{} > D{});
        const D x0 = __builtin_convertvector(held, D);
        const D x = (x0 > 192.0 ? D{} + 192.0 : x0) * kLog2SemitoneBase;
        const I truncated = __builtin_convertvector(x, I);
        const D t = __builtin_convertvector(truncated, D);
        const M above = t > x;
        const D p = fastmath::exp2Unit(x - (above ? t - 1.0 : t));
        const M whole = __builtin_convertvector(truncated, M) + above;
        return __builtin_convertvector(p * (D)((whole + 1023) << 52), F);
    };
    // 0.9 + f 8.92857142857143e-06 in double precision, rounded to single.
    const auto highestBandOf = []<class F, class D>(const F& f) __attribute__((always_inline))
    {
        return __builtin_convertvector(0.9 + __builtin_convertvector(f, D) * 8.92857142857143e-06,
                                       F);
    };
    const bool eight = dsp::eightLanesInOneRegister();
    const auto factors = [&](const Float8& held) __attribute__((always_inline))
    {
        if (eight) return factorOf.template operator()<Float8, Int8, Double8>(held);
        const auto half = [&](const Float4& h) __attribute__((always_inline))
        {
            return factorOf.template operator()<Float4, Int4, Double4>(h);
        };
        return __builtin_shufflevector(half(__builtin_shufflevector(held, held, 0, 1, 2, 3)),
                                       half(__builtin_shufflevector(held, held, 4, 5, 6, 7)), 0, 1,
                                       2, 3, 4, 5, 6, 7);
    };
    const auto highestBand = [&](const Float8& f) __attribute__((always_inline))
    {
        if (eight) return highestBandOf.template operator()<Float8, Double8>(f);
        const auto half = [&](const Float4& h) __attribute__((always_inline))
        {
            return highestBandOf.template operator()<Float4, Double4>(h);
        };
        return __builtin_shufflevector(half(__builtin_shufflevector(f, f, 0, 1, 2, 3)),
                                       half(__builtin_shufflevector(f, f, 4, 5, 6, 7)), 0, 1, 2, 3,
                                       4, 5, 6, 7);
    };
    Float8 f{}, q{};
    Int8 i{}, j{};
    Float8 ff{}, fq{};
    // The axes' points and the inverse widths of their cells, looked up lane by lane in registers.
    Float8 axisF[3], spanF[3], axisQ[2], spanQ[2];
    if (lowPass)
    {
        // (every array holds whole registers; the entries past the axis are never picked)
        static_assert(sizeof scaledLowPassAxis_ >= sizeof axisF &&
                      sizeof scaledLowPassInverseSpan_ >= sizeof spanF &&
                      sizeof qAxis_.points >= sizeof axisQ &&
                      sizeof qAxis_.inverseSpans >= sizeof spanQ);
        loadTable(axisF, scaled);
        loadTable(spanF, scaledLowPassInverseSpan_);
        loadTable(axisQ, qAxis_.points);
        loadTable(spanQ, qAxis_.inverseSpans);
    }
    // The last group overlaps the one before where count is not a multiple of eight (its
    // samples' sections come out the same again), and repeats the last sample where fewer than
    // eight are asked for: its last lane is always the last sample's.
    // Entries and offsets both rise: where the first and last are count - 1 apart in both, the
    // entries are one run of consecutive samples (a cutoff at the audio rate), read as vectors.
    const int32_t firstEntry = entries[0], firstAt = offsets[firstEntry];
    const bool run = count >= kLanes && entries[count - 1] - firstEntry == count - 1 &&
                     offsets[entries[count - 1]] - firstAt == count - 1;
    const auto groupStart = [count](int32_t g)
    { return std::max(std::min(g * kLanes, count - kLanes), 0); };
    const auto entryOf = [&](int32_t k, int32_t l)
    { return run ? firstEntry + k + l : entries[std::min(k + l, count - 1)]; };
    // In two passes over a batch of groups, so that the processor overlaps the groups' long
    // chains (the cutoff's factor, the limits, the band factor) rather than waiting on each in
    // turn: the cutoffs and Qs first, then the cells and the sections.
    constexpr int32_t kBatch = (kDesignSpan + 2 + kLanes - 1) / kLanes;
    const int32_t groups = (count + kLanes - 1) / kLanes;
    for (int32_t batch = 0; batch < groups; batch += kBatch)
    {
        const int32_t batchEnd = std::min(batch + kBatch, groups);
        Float8 fs[kBatch], qs[kBatch];
        for (int32_t g = batch; g < batchEnd; ++g)
        {
            const int32_t k = groupStart(g);
            Float8 uk, rk;
            if (run)
            {
                std::memcpy(&uk, u + firstAt + k, sizeof uk);
                std::memcpy(&rk, resonance + firstAt + k, sizeof rk);
            }
            else
                for (int32_t l = 0; l < kLanes; ++l)
                {
                    const int32_t at = offsets[entryOf(k, l)];
                    uk[l] = u[at];
                    rk[l] = resonance[at];
                }
            // The cutoff, the lowest below -192 or for a value that is not a number.
            const Int8 lowest = (uk < -192.0f) | (uk != uk);
            const Float8 held = lowest ? Float8{} : uk;
            const Float8 factor = factors(held);
            f = lowest ? Float8{} + 5.0f : cutoff * factor;
            f = f >= 5.0f ? f : Float8{} + 5.0f;
            f = f > 20000.0f ? Float8{} + 20000.0f : f;
            // The resonance, its limits and the band factor.
            q = rk * 40.0f + q0;
            q = q >= 0.5f ? q : Float8{} + 0.5f;
            q = q > 40.0f ? Float8{} + 40.0f : q;
            const Float8 highest = highestBand(f);
            Float8 band = f < 11200.0f ? highest : Float8{} + 1.0f;
            band = f < 5600.0f ? 0.85f + f * (1.0f / 56000.0f) : band;
            band = f < 2800.0f ? 0.8f + f * (1.0f / 28000.0f) : band;
            band = f < 1400.0f ? 0.75f + f * (1.0f / 14000.0f) : band;
            band = f < 700.0f ? Float8{} + 0.8f : band;
            q *= band;
            fs[g - batch] = f;
            qs[g - batch] = q;
        }
        for (int32_t g = batch; g < batchEnd; ++g)
        {
            const int32_t k = groupStart(g);
            const int32_t lanes = std::min(count - k, kLanes);
            f = fs[g - batch];
            q = qs[g - batch];
            if (!lowPass)
            {
                for (int32_t l = 0; l < lanes; ++l) out[entryOf(k, l)] = {f[l], q[l], q[l], 0.0f};
                continue;
            }
            // The cells: the last axis points at or below f and q (the axes rise), counted
            // against each point in turn.
            Int8 below{}, belowQ{};
#pragma GCC unroll 24
            for (int32_t a = 0; a < nF; ++a) below += scaled[a] <= f;
#pragma GCC unroll 16
            for (int32_t a = 0; a < nQ; ++a) belowQ += qa[a] <= q;
            i = -below - 1;
            i = i > 0 ? i : Int8{};
            j = -belowQ - 1;
            j = j > 0 ? j : Int8{};
            ff = i < nF - 1 ? (f - lookup(axisF, i)) * lookup(spanF, i) : Float8{};
            fq = j < nQ - 1 ? (q - lookup(axisQ, j)) * lookup(spanQ, j) : Float8{};
            const Float8 gf = 1.0f - ff, gq = 1.0f - fq;
            const Int8 cell = i * nQ + j;
            for (int32_t l = 0; l < lanes; ++l)
                out[entryOf(k, l)] = cellSection(cells_[cell[l]], f[l], q[l], gainFallback, ff[l],
                                                 fq[l], gf[l], gq[l]);
        }
    }
    // The read-outs: the last sample's, as after section() for it.
    const Section& last = out[entries[count - 1]];
    effectiveCutoff_ = f[kLanes - 1];
    effectiveQ_ = q[kLanes - 1];
    designFrequency_ = last.frequency;
    designQ_ = last.q1;
    designQ2_ = last.q2;
    if (!lowPass)
    {
        designGain_ = gainFallback;
        designType_ = mode_ == kModeHighPass ? 3 : 15;
        return;
    }
    designGain_ = last.gain;
    gridFrequencyIndex_ = i[kLanes - 1];
    gridQIndex_ = j[kLanes - 1];
    gridFrequencyFraction_ = ff[kLanes - 1];
    gridQFraction_ = fq[kLanes - 1];
    designType_ = lowPassCellType(i[kLanes - 1] * nQ + j[kLanes - 1]);
}
