// The second stage of the line filters' designs: the corner's tangent, the gain's factor, the
// square root and the normalisation, for one section or for four side by side as the lanes of
// vector registers. The designs are latency bound (one chain of polynomials and divisions each);
// side by side they share it. The math is written once for both (double or Double4), and each
// lane does what a design alone does, operation for operation: the same coefficients, bit for
// bit, in every build (this file fuses no product into a sum). On processors with AVX2 (or
// AVX-512) a build of the side-by-side designs for them is chosen when the library loads.
//
// The first stage (the inputs' limits, the grid cell and its tables) stays with the filter,
// which hands the sections here, one at a time or a chunk of a block's samples at once.

#include "dsp/common/FunctionVersions.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/common/EightLanes.h"
#include "dsp/common/FastMath.h"
#include "dsp/common/Transpose4.h"
#include "dsp/voice/CFiltreLigne.h"

namespace
{
using Double4 = double __attribute__((vector_size(32)));
using Double2 = double __attribute__((vector_size(16)));
using Mask4 = int64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Double8 = double __attribute__((vector_size(64)));
using Mask8 = int64_t __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Coefficients = CFiltreLigne::Coefficients;

// The constants of one call, from the filter's mode and rate.
struct Rates
{
    int32_t mode;
    float highest, shelfRate, sampleRate, samplePeriod;
    double piOverRate, shelfHalfPeriod, halfPeriod, halfPeriodSquared;
    bool eightLanes; // groups of eight where one register holds them
};

// The conversions and selects the designs take, for one design (double, float, bool) or for
// four side by side (Double4, Float4, and their lane masks).
[[gnu::always_inline]] inline double wide(float x)
{
    return x;
}
[[gnu::always_inline]] inline float narrow(double x)
{
    return static_cast<float>(x);
}
[[gnu::always_inline]] inline bool wideMask(bool m)
{
    return m;
}
[[gnu::always_inline]] inline Double4 wide(const Float4& x)
{
    return __builtin_convertvector(x, Double4);
}
[[gnu::always_inline]] inline Float4 narrow(const Double4& x)
{
    return __builtin_convertvector(x, Float4);
}
[[gnu::always_inline]] inline Mask4 wideMask(const Int4& m)
{
    return __builtin_convertvector(m, Mask4);
}
[[gnu::always_inline]] inline Double8 wide(const Float8& x)
{
    return __builtin_convertvector(x, Double8);
}
[[gnu::always_inline]] inline Float8 narrow(const Double8& x)
{
    return __builtin_convertvector(x, Float8);
}
[[gnu::always_inline]] inline Mask8 wideMask(const Int8& m)
{
    return __builtin_convertvector(m, Mask8);
}
// Whether any lane of a mask is set (one instruction for the sign bits of four lanes).
[[gnu::always_inline]] inline bool anyLane(const Int4& m)
{
    return __builtin_ia32_movmskps((Float4)m) != 0;
}
[[gnu::always_inline]] inline bool anyLane(const Int8& m)
{
    return anyLane(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                   __builtin_shufflevector(m, m, 4, 5, 6, 7));
}

// The vector types of four or eight designs side by side (eight: two AVX2 registers, or one
// AVX-512 register).
template <class F>
struct LanesOf;
template <>
struct LanesOf<Float4>
{
    using I = Int4;
    using D = Double4;
    using M = Mask4;
    static constexpr int32_t kCount = 4;
};
template <>
struct LanesOf<Float8>
{
    using I = Int8;
    using D = Double8;
    using M = Mask8;
    static constexpr int32_t kCount = 8;
};

// tan of a single-precision argument, rounded to single precision as the library's tanf would:
// the polynomial inside +-pi/2, the library outside (corners past the Nyquist limit at low host
// rates, where the high-pass design keeps its old behaviour).
[[gnu::always_inline]] inline float tanOfFloat(float x)
{
    if (std::fabs(x) < 1.5707963f) return static_cast<float>(fastmath::fastTan(x));
    return std::tan(x);
}
template <class F, class I = typename LanesOf<F>::I, class D = typename LanesOf<F>::D,
          class M = typename LanesOf<F>::M>
[[gnu::always_inline]] inline F tanOfFloat(const F& x)
{
    const I inside = (F)((I)x & 0x7fffffff) < 1.5707963f;
    const D xd = wide(inside ? x : F{});
    // fastmath::fastTan lane by lane: above pi/4, tan(x) = 1 / tan(pi/2 - x).
    constexpr double kHalfPiLow = 6.123233995736766e-17;
    const D a = (D)((M)xd & INT64_MAX);
    const M small = a <= fastmath::kQuarterPi;
    const D d = (fastmath::kHalfPi - a) + kHalfPiLow;
    const D y = small ? xd : d;
    const D p = y * fastmath::tanOverX(y * y);
    const D t = 1.0 / p;
    F out = narrow(small ? p : (xd < 0.0 ? -t : t));
    if (anyLane(~inside))
        for (int32_t l = 0; l < LanesOf<F>::kCount; ++l)
            if (!inside[l]) out[l] = std::tan(x[l]);
    return out;
}

// 10^(x / 20), as fastmath::fastDbToFactor: lane by lane, the whole part of the power of two
// into the exponent bits, the fraction through the polynomial, the library outside its range.
[[gnu::always_inline]] inline double dbToFactor(float db)
{
    return fastmath::fastDbToFactor(db);
}
template <class F, class I = typename LanesOf<F>::I, class D = typename LanesOf<F>::D,
          class M = typename LanesOf<F>::M>
[[gnu::always_inline]] inline D dbToFactor(const F& dbFloat)
{
    // Within +-6000 dB the power of two lies well inside the polynomial's range; beyond (or for
    // a value that is not a number) the lane takes the function for one value.
    const I outside = ~((F)((I)dbFloat & 0x7fffffff) <= 6000.0f);
    const D db = wide(outside ? F{} : dbFloat);
    const D x = db * (3.3219280948873623 / 20.0); // log2(10) / 20
    // The whole part, truncated (the range fits 32 bits) and one lower for a negative fraction.
    const I truncated = __builtin_convertvector(x, I);
    const D t = __builtin_convertvector(truncated, D);
    const M above = t > x;
    const D p = fastmath::exp2Unit(x - (above ? t - 1.0 : t));
    const M whole = __builtin_convertvector(truncated, M) + above;
    D out = p * (D)((whole + 1023) << 52);
    if (anyLane(outside))
        for (int32_t l = 0; l < LanesOf<F>::kCount; ++l)
            if (outside[l]) out[l] = fastmath::fastDbToFactor(dbFloat[l]);
    return out;
}

[[gnu::always_inline]] inline double squareRoot(double a)
{
    return std::sqrt(a);
}
[[gnu::always_inline]] inline Double4 squareRoot(const Double4& a)
{
    // Two halves through the baseline's square root (one instruction each in every build).
    const Double2 low = __builtin_ia32_sqrtpd(__builtin_shufflevector(a, a, 0, 1));
    const Double2 high = __builtin_ia32_sqrtpd(__builtin_shufflevector(a, a, 2, 3));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline Double8 squareRoot(const Double8& a)
{
    const Double4 low = squareRoot(Double4{a[0], a[1], a[2], a[3]});
    const Double4 high = squareRoot(Double4{a[4], a[5], a[6], a[7]});
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// One division and five products: the products differ from five divisions by at most one unit
// in the last place of a double.
template <class D>
[[gnu::always_inline]] inline void normalise(D (&c)[5], const D& a0, const D& a1, const D& a2,
                                             const D& b0, const D& b1, const D& b2)
{
    const D r = 1.0 / a0;
    c[0] = a1 * r;
    c[1] = a2 * r;
    c[2] = b0 * r;
    c[3] = b1 * r;
    c[4] = b2 * r;
}

// A design in two halves, so that several groups' first halves (the polynomials of the corner's
// tangent and of the gain's factor, each a long chain) may run before their second halves and
// overlap: the first half limits the section's parameters in place and leaves the tangent and
// the gain's factor.
template <class D, class F>
[[gnu::always_inline]] inline void designFirst(const Rates& rate, F (&v)[4], F& tangent, D& a)
{
    if (rate.mode == CFiltreLigne::kModeHighPass || rate.mode == CFiltreLigne::kModeBandPass)
    {
        tangent = tanOfFloat(v[0] * rate.samplePeriod);
        return;
    }
    // Above the Nyquist limit the prewarped corner would turn negative and the section unstable
    // (host rates below 44.1 kHz ask for such corners); at or below 0 it would not be a corner.
    F& frequency = v[0];
    F& q1 = v[1];
    F& q2 = v[2];
    frequency = frequency <= rate.highest ? frequency : rate.highest;
    frequency = frequency >= 1.0f ? frequency : 1.0f;
    q1 = q1 > 0.01f ? q1 : 0.01f;
    q2 = q2 == 0.0f ? q1 : q2;
    a = dbToFactor(v[3]);
    tangent = tanOfFloat(narrow(wide(frequency) * rate.piOverRate));
}

// The shelf (CFiltreLigne::designHighShelf): (A s^2 + (W sqrt(A) / q2) s + W^2) / (s^2 + (W / q1)
// s + W^2) by the bilinear transform, prewarped at the frequency; gain 0 dB passes the signal.
template <class D, class F>
[[gnu::always_inline]] inline void shelf(const Rates& rate, const F& q1, const F& q2,
                                         const F& gainDb, const F& tangent, const D& a, D (&c)[5])
{
    constexpr double kInversePi = 1.0 / dsp::kPi;
    const D bracket = wide(narrow(wide(rate.shelfRate * tangent) * kInversePi));
    const D w = 2.0 * dsp::kPi * bracket;
    const D v = wide(narrow(squareRoot(a)));
    const D q1d = wide(q1), q2d = wide(q2);
    const D wk = w * rate.shelfHalfPeriod;
    const D wk2 = wk * wk;
    // The reciprocal of the Q product is ready long before the corner (which waits on the tan).
    const D wkOverQs = wk * (1.0 / (q1d * q2d));
    const D n1 = wkOverQs * v * q1d;
    const D d1 = wkOverQs * q2d;
    normalise<D>(c, 1.0 + d1 + wk2, 2.0 * (wk2 - 1.0), 1.0 - d1 + wk2, a + n1 + wk2,
                 2.0 * (wk2 - a), a - n1 + wk2);
    const auto pass = wideMask(gainDb == 0.0f);
    const D zero{}, one = zero + 1.0;
    c[0] = pass ? zero : c[0];
    c[1] = pass ? zero : c[1];
    c[2] = pass ? one : c[2];
    c[3] = pass ? zero : c[3];
    c[4] = pass ? zero : c[4];
}

// The high-pass s^2 / (s^2 + (w / q) s + w^2) and the band-pass (w / q) s / (s^2 + (w / q) s +
// w^2) by the bilinear transform with s = (1 - z^-1) / k, every term scaled by (w k)^2 before
// the normalisation.
template <class D, class F>
[[gnu::always_inline]] inline void highOrBandPass(const Rates& rate, const F& q, const F& tangent,
                                                  D (&c)[5])
{
    const D w = 2.0 * dsp::kPi * rate.sampleRate * wide(tangent);
    const D qd = wide(q);
    if (rate.mode == CFiltreLigne::kModeHighPass)
    {
        const D wk = w * rate.halfPeriod;
        const D wk2 = wk * wk;
        const D e = wk * (1.0 / qd);
        const D one = D{} + 1.0;
        normalise<D>(c, 1.0 + e + wk2, 2.0 * (wk2 - 1.0), 1.0 - e + wk2, one, -2.0 * one, one);
    }
    else
    {
        const D e = w * rate.halfPeriod * (1.0 / qd);
        const D k = w * w * rate.halfPeriodSquared;
        normalise<D>(c, 1.0 + e + k, 2.0 * (k - 1.0), 1.0 - e + k, e, D{}, -e);
    }
}

// The second half: the coefficients from the limited parameters, the tangent and the gain's
// factor.
template <class D, class F>
[[gnu::always_inline]] inline void designSecond(const Rates& rate, const F (&v)[4],
                                                const F& tangent, const D& a, D (&c)[5])
{
    if (rate.mode != CFiltreLigne::kModeHighPass && rate.mode != CFiltreLigne::kModeBandPass)
        shelf(rate, v[1], v[2], v[3], tangent, a, c);
    else
        highOrBandPass(rate, v[1], tangent, c);
}

template <class D, class F>
[[gnu::always_inline]] inline void design(const Rates& rate, const F& frequency, const F& q1,
                                          const F& q2, const F& gain, D (&c)[5])
{
    F v[4] = {frequency, q1, q2, gain};
    F tangent{};
    D a{};
    designFirst(rate, v, tangent, a);
    designSecond(rate, v, tangent, a, c);
}

// One section (four floats: frequency, q1, q2, gain) into its design.
void designOne(const Rates& rate, const float* section, Coefficients& out)
{
    double c[5];
    design(rate, section[0], section[1], section[2], section[3], c);
    out = {c[0], c[1], c[2], c[3], c[4]};
}

// Sections first .. first + 3 (the last section repeated past count - 1) as four vectors:
// frequencies, first Qs, second Qs and gains.
[[gnu::always_inline]] inline void fourSections(const float* sections, int32_t first, int32_t count,
                                                Float4 (&v)[4])
{
    Float4 s[4];
    for (int32_t l = 0; l < 4; ++l)
        std::memcpy(&s[l], sections + 4 * std::min(first + l, count - 1), sizeof(Float4));
    dsp::transpose4(s, v);
}

// Four lanes of the designs (the lanes from Low on): the first four coefficients of each lane
// as one vector (a 4 x 4 transpose in registers), to out[i] or out[offsets[i]] from first on.
template <int32_t Low, class D>
[[gnu::always_inline]] inline void storeFour(const D (&c)[5], int32_t first, Coefficients* out,
                                             const int32_t* offsets)
{
    static_assert(offsetof(Coefficients, b1) == 3 * sizeof(double), "a1, a2, b0, b1 in a row");
    Double4 q[4];
    for (int32_t t = 0; t < 4; ++t)
        q[t] = __builtin_shufflevector(c[t], c[t], Low, Low + 1, Low + 2, Low + 3);
    Double4 rows[4];
    dsp::transpose4(q, rows);
    for (int32_t l = 0; l < 4; ++l)
    {
        Coefficients& o = out[offsets ? offsets[first + Low + l] : first + Low + l];
        std::memcpy(&o.a1, &rows[l], sizeof rows[l]);
        o.b2 = c[4][Low + l];
    }
}

// The designs of a group of lanes (sections first on) to out[i], or to out[offsets[i]] given
// offsets.
template <class D>
[[gnu::always_inline]] inline void store(const D (&c)[5], int32_t first, int32_t lanes,
                                         Coefficients* out, const int32_t* offsets)
{
    constexpr int32_t kLanes = sizeof(D) / sizeof(double);
    if (lanes == kLanes)
    {
        storeFour<0>(c, first, out, offsets);
        if constexpr (kLanes == 8) storeFour<4>(c, first, out, offsets);
        return;
    }
    for (int32_t l = 0; l < lanes; ++l)
        out[offsets ? offsets[first + l] : first + l] = {c[0][l], c[1][l], c[2][l], c[3][l],
                                                         c[4][l]};
}

// Sections first .. first + 7 (the last section repeated past count - 1) as eight-lane vectors.
[[gnu::always_inline]] inline void loadGroup(const float* sections, int32_t first, int32_t count,
                                             Float4 (&v)[4])
{
    fourSections(sections, first, count, v);
}
[[gnu::always_inline]] inline void loadGroup(const float* sections, int32_t first, int32_t count,
                                             Float8 (&v)[4])
{
    Float4 low[4], high[4];
    fourSections(sections, first, count, low);
    fourSections(sections, first + 4, count, high);
    for (int32_t t = 0; t < 4; ++t)
        v[t] = __builtin_shufflevector(low[t], high[t], 0, 1, 2, 3, 4, 5, 6, 7);
}

// The designs of `groups` groups of lanes from section first on, a batch at a time: the first
// halves of a batch's groups, then their second halves.
template <class F>
[[gnu::always_inline]] inline void designGroupsOf(const Rates& rate, const float* sections,
                                                  int32_t first, int32_t groups, int32_t count,
                                                  Coefficients* out, const int32_t* offsets)
{
    using D = typename LanesOf<F>::D;
    constexpr int32_t kLanes = LanesOf<F>::kCount;
    constexpr int32_t kBatch = 8;
    for (int32_t batch = 0; batch < groups; batch += kBatch)
    {
        const int32_t n = std::min(groups - batch, kBatch);
        F v[kBatch][4], tangent[kBatch];
        D a[kBatch];
        for (int32_t g = 0; g < n; ++g)
        {
            loadGroup(sections, first + (batch + g) * kLanes, count, v[g]);
            designFirst(rate, v[g], tangent[g], a[g]);
        }
        for (int32_t g = 0; g < n; ++g)
        {
            D c[5];
            designSecond(rate, v[g], tangent[g], a[g], c);
            const int32_t at = first + (batch + g) * kLanes;
            store(c, at, std::min(kLanes, count - at), out, offsets);
        }
    }
}

// The sections into count designs, four at a time or, given eight lanes and more than four
// sections, eight at a time (a short group repeats its last section): design i to out[i], or to
// out[offsets[i]] given offsets. A short group of eight costs what a group of four does, and
// overlaps with the others rather than waiting on them at the end.
TS_TARGET_CLONES("arch=x86-64-v4", "arch=x86-64-v3", "default")
void designGroups(const Rates& rate, const float* sections, int32_t count, Coefficients* out,
                  const int32_t* offsets)
{
    const int32_t eights = rate.eightLanes && count > 4 ? (count + 7) / 8 : 0;
    designGroupsOf<Float8>(rate, sections, 0, eights, count, out, offsets);
    const int32_t first = 8 * eights;
    const int32_t fours = count > first ? (count - first + 3) / 4 : 0;
    designGroupsOf<Float4>(rate, sections, first, fours, count, out, offsets);
}
} // namespace

void CFiltreLigne::designSections(const SectionRate& rate, const Section* sections, int32_t count,
                                  Coefficients* out, const int32_t* offsets)
{
    static_assert(sizeof(Section) == 4 * sizeof(float), "a section is read as four floats");
    const Rates r{rate.mode,
                  rate.shelf.highest,
                  rate.shelf.sampleRate,
                  rate.sampleRate,
                  rate.samplePeriod,
                  rate.shelf.piOverRate,
                  rate.shelf.halfPeriod,
                  rate.halfPeriod,
                  rate.halfPeriodSquared,
                  count > 4 && dsp::eightLanesInOneRegister()};
    // A design alone is cheaper in scalar registers than in a group of four.
    if (count == 1)
        designOne(r, &sections[0].frequency, out[offsets ? offsets[0] : 0]);
    else
        designGroups(r, &sections[0].frequency, count, out, offsets);
}
