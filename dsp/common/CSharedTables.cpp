#include "dsp/common/CSharedTables.h"

#include "dsp/common/DspMath.h"
#include <cmath>
#include <mutex>
#include <new>

namespace
{

struct Storage
{
    std::mutex lock;
    int32_t uses = 0;
    double* arrays[CSharedTables::kKindCount] = {};
    SharedTable records[CSharedTables::kKindCount];
};

Storage& storage()
{
    static Storage s;
    return s;
}

void freeAll(Storage& s)
{
    for (int32_t k = 0; k < CSharedTables::kKindCount; ++k)
    {
        delete[] s.arrays[k];
        s.arrays[k] = nullptr;
        s.records[k] = SharedTable{};
    }
}

bool buildPeriodic(Storage& s, int32_t kind, int32_t points)
{
    double* a = new (std::nothrow) double[points + 1];
    if (!a) return false;
    for (int32_t i = 0; i < points; ++i)
        a[i] = std::sin(2.0 * dsp::kPi * static_cast<double>(i) / points);
    a[points] = a[0];
    s.arrays[kind] = a;
    SharedTable& r = s.records[kind];
    r = SharedTable{};
    r.pointCount = points;
    r.lastIndex = points - 1;
    r.data = a;
    return true;
}

// A range table of 16385 points over centre +- halfRange.
template <class F>
bool buildRange(Storage& s, int32_t kind, double halfRange, double centre, double below,
                double above, F f)
{
    constexpr int32_t points = 16385;
    double* a = new (std::nothrow) double[points + 1];
    if (!a) return false;
    for (int32_t i = -8192; i <= 8192; ++i)
    {
        const double x = static_cast<double>(i) * halfRange / 8192.0 + centre;
        a[i + 8192] = f(x);
    }
    a[points] = a[points - 1];
    s.arrays[kind] = a;
    SharedTable& r = s.records[kind];
    r.pointCount = points;
    r.lastIndex = points - 1;
    r.data = a;
    r.halfRange = halfRange;
    r.inverseSpan = 1.0 / (2.0 * halfRange);
    r.valueBelow = below;
    r.valueAbove = above;
    r.centre = centre;
    return true;
}

bool buildAll(Storage& s)
{
    auto ratio = [](double x) { return std::pow(kSemitoneBase, x); };
    auto atanf = [](double x) { return std::atan(x); };
    return buildPeriodic(s, CSharedTables::kSine8192, 8192) &&
           buildPeriodic(s, CSharedTables::kSine65536, 65536) &&
           buildRange(s, CSharedTables::kAtanWide, 14.0, 0.0, -1.0, 1.0, atanf) &&
           buildRange(s, CSharedTables::kAtanNarrow, 0.5, 0.2, std::atan(0.2 - 0.5),
                      std::atan(0.2 + 0.5), atanf) &&
           buildRange(s, CSharedTables::kRatio96, 96.0, 0.0, ratio(-96.0), ratio(96.0), ratio) &&
           buildRange(s, CSharedTables::kRatio192, 192.0, 0.0, ratio(-192.0), ratio(192.0),
                      ratio) &&
           buildRange(s, CSharedTables::kRatio8, 8.0, 0.0, ratio(-8.0), ratio(8.0), ratio);
}
} // namespace

bool CSharedTables::acquire()
{
    Storage& s = storage();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.uses <= 0)
    {
        s.uses = 0;
        if (!buildAll(s))
        {
            freeAll(s);
            return false;
        }
    }
    ++s.uses;
    return true;
}

void CSharedTables::release()
{
    Storage& s = storage();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.uses <= 0) return;
    if (--s.uses < 1)
    {
        s.uses = 0;
        freeAll(s);
    }
}

const SharedTable* CSharedTables::get(int32_t kind)
{
    if (kind < 0 || kind >= kKindCount) return nullptr;
    return &storage().records[kind];
}

int32_t CSharedTables::useCount()
{
    Storage& s = storage();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.uses;
}

double semitonesToRatio(double semitones)
{
    // exp of the scaled exponent: the effects call this per sample, and exp costs a fraction of
    // pow for a result within a few units in the last place of it.
    return std::exp(semitones * kLogSemitoneBase);
}
