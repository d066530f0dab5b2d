// CSharedTables: function tables computed once per process and lent to every voice and engine.
//
// Seven tables of doubles replace sin, atan and pow in per-sample code: two periodic sines
// (8192 and 65536 points, the first point repeated at the end so that interpolation needs no
// wrap), two arctangent curves and three semitone-ratio curves over +-96, +-192 and +-8
// semitones. The storage is process-wide; a CSharedTables object is an empty handle. The first
// acquire builds the tables, the last release frees them. acquire and release are serialised by a
// lock (they run when engines are built and destroyed, never on the audio thread); between them
// the tables are read lock-free from any thread.
#pragma once

#include <cstdint>

// One table as lent by CSharedTables. Periodic tables have zero range fields.
struct SharedTable
{
    int32_t pointCount = 0;
    int32_t lastIndex = 0;
    const double* data = nullptr;
    double halfRange = 0.0;
    double inverseSpan = 0.0;
    double valueBelow = 0.0;
    double valueAbove = 0.0;
    double centre = 0.0;

    // Periodic lookup: phase in [0, 1), linear interpolation toward the next point.
    double periodic(double phase) const
    {
        const double pos = phase * pointCount;
        const int32_t i = static_cast<int32_t>(pos) & lastIndex;
        const double f = pos - static_cast<int32_t>(pos);
        return data[i] + f * (data[i + 1] - data[i]);
    }

    // Range lookup: the value below or above outside centre +- halfRange, else linear
    // interpolation (the top position uses the last point alone).
    double range(double x) const
    {
        const double u = x - centre;
        if (u < -halfRange) return valueBelow;
        if (u > halfRange) return valueAbove;
        if (!(u == u)) // NaN: no position to read
            return valueBelow;
        const double pos = (u + halfRange) * inverseSpan * lastIndex;
        int32_t i = static_cast<int32_t>(pos);
        if (i >= lastIndex) return data[lastIndex];
        if (i < 0) i = 0;
        const double f = pos - i;
        return data[i] + f * (data[i + 1] - data[i]);
    }
};

class CSharedTables
{
public:
    enum Kind : int32_t
    {
        kSine8192 = 0,
        kAtanWide = 1,   // atan over -14..14, -1 and +1 outside
        kAtanNarrow = 2, // atan over -0.3..0.7
        kRatio96 = 3,    // 1.059463094 ^ x over +-96 semitones
        kRatio192 = 4,   // over +-192 semitones
        kRatio8 = 5,     // over +-8 semitones
        kSine65536 = 6,
        kKindCount = 7
    };

    // Adds a user; the first builds every table. Answers false (and counts nothing) when the
    // tables cannot be allocated.
    static bool acquire();
    // Removes a user; the last frees every table and clears the records, so that a stale reader
    // finds null data instead of freed memory.
    static void release();
    // The record of a kind 0..6; null for any other kind. Counts no use.
    static const SharedTable* get(int32_t kind);
    static int32_t useCount();
};

// 1.059463094 ^ semitones (the twelfth root of 2 cut to ten digits, used exactly).
double semitonesToRatio(double semitones);

constexpr double kSemitoneBase = 1.059463094;
// ln(kSemitoneBase) of the base as the double holds it, to the double nearest the exact value.
constexpr double kLogSemitoneBase = 0.057762264707532585019458;
