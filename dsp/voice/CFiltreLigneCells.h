// CFiltreLigneCells: what the line filter's per-sample designs and its side-by-side sections both
// read of the low-pass design grid: the layout of a grid cell (its four corners' tables in one
// cache line), how a missing entry is marked, and a cell's tables interpolated at a point. Inline
// pieces of CFiltreLigne, shared by its two sources; called inside their sample loops.
#pragma once

#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/CFiltreLigne.h"

// Four floats or four 32-bit integers in one SSE2 register.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// One cache line: a cutoff at the audio rate reads a cell at random for each sample.
struct alignas(64) CFiltreLigne::LowPassCell
{
    // Corner (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1): the four tables (frequency, Q, Q2,
    // gain). An entry is missing where it lies at or below kMissingAtOrBelow.
    Float4 value[4];
};

namespace line_filter
{
// The levels at or below which an entry of the four low-pass tables is missing: no frequency or
// Q is 0 or less, and the gain table marks one by a level no section reaches.
inline const Float4 kMissingAtOrBelow = {0.0f, 0.0f, 0.0f, -400.0f};

// log2(kSemitoneBase): the cutoff's factor for u semitones is 2^(u kLog2SemitoneBase).
inline constexpr double kLog2SemitoneBase = kLogSemitoneBase / 0.69314718055994530942;
} // namespace line_filter

[[gnu::always_inline]] inline CFiltreLigne::Section
CFiltreLigne::cellSection(const LowPassCell& cell, float f, float q, float gainFallback, float ff,
                          float fq, float gf, float gq)
{
    // The four tables interpolated side by side, lane by lane in the same order of operations
    // as one table alone; a corner marked missing takes the design's own value instead.
    const Int4 fallback = (Int4)Float4{f, q, q, gainFallback};
    Float4 v[4];
    for (int32_t c = 0; c < 4; ++c)
        v[c] = (Float4)(cell.value[c] <= line_filter::kMissingAtOrBelow ? fallback
                                                                        : (Int4)cell.value[c]);
    const Float4 r = gq * (gf * v[0] + ff * v[1]) + fq * (gf * v[2] + ff * v[3]);
    return {r[0], r[1], r[2], r[3]};
}
