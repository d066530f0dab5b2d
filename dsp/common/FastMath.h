// FastMath: polynomial replacements for tan, atan and exp2 on the per-sample paths of the line
// filters, where the library calls cost more than the whole biquad.
//
// Each is evaluated in double precision and is far more accurate than the single-precision
// values the filters take from it (a float carries a relative error up to 6e-8):
//   fastTan(x),  |x| <= pi/2:  relative error below 1e-11
//   fastAtan(x), any x:         relative error below 1e-12
//   fastExp2(x), any x:         relative error below 1e-13 (within 2^-1022 .. 2^1023; outside,
//                               the library exp2)
// The polynomials are Chebyshev interpolants (in x^2 for the odd functions) on the reduced
// ranges below, evaluated in Estrin's scheme (short dependency chains: the designs are latency
// bound); the bounds above are checked by the unit tests over dense grids.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace fastmath
{
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.78539816339744831;

// tan(x) / x as a polynomial in s = x^2, |x| <= pi/4 (for a double, or for several at once).
template <typename T>
inline T tanOverX(T s)
{
    const T s2 = s * s;
    const T s4 = s2 * s2;
    const T s8 = s4 * s4;
    return 0.99999999999409972 + s * ((((0.33333333524396191 + 0.13333323176573747 * s) +
                                        (0.053970336459038412 + 0.021847954733219873 * s) * s2) +
                                       ((0.0089899443235393704 + 0.0031444794447917828 * s) +
                                        (0.0024122745899321139 - 0.00059028409647604574 * s) * s2) *
                                           s4) +
                                      0.00095693255334906402 * s8);
}

// tan(x) for |x| <= pi/2 (beyond, the result is meaningless: callers check the range). Above
// pi/4 it takes tan(x) = 1 / tan(pi/2 - x).
inline double fastTan(double x)
{
    const double a = std::fabs(x);
    if (a <= kQuarterPi) return x * tanOverX(x * x);
    // pi/2 in two parts, so that the distance to pi/2 keeps its precision right up to it.
    constexpr double kHalfPiLow = 6.123233995736766e-17;
    const double d = (kHalfPi - a) + kHalfPiLow;
    const double t = 1.0 / (d * tanOverX(d * d));
    return x < 0.0 ? -t : t;
}

// The element type of a vector (of the vector extension), or the type itself.
template <typename T>
auto elementOf()
{
    if constexpr (requires(T v) { v[0]; })
        return static_cast<std::remove_cvref_t<decltype(std::declval<T&>()[0])>>(0);
    else
        return T{};
}
template <typename T>
using Element = decltype(elementOf<T>());

// atan(w) / w as a polynomial in s = w^2, |w| <= tan(pi/8) (for a double, or for several at
// once; a vector of floats evaluates it in single precision).
template <typename T>
[[gnu::always_inline]] inline T atanOverX(T s)
{
    const auto c = [](double v) { return static_cast<Element<T>>(v); };
    const T s2 = s * s;
    const T s4 = s2 * s2;
    return c(0.99999999999924472) +
           s * (((c(-0.33333333276922533) + c(0.19999993053558462) * s) +
                 (c(-0.14285386553818666) + c(0.11103456909750192) * s) * s2) +
                ((c(-0.089925529110701008) + c(0.069741977010761014) * s) -
                 c(0.037655106169750013) * s2) *
                    s4);
}

// atan(x): |x| up to tan(pi/8) directly, up to tan(3 pi/8) as pi/4 + atan((|x|-1)/(|x|+1)),
// beyond as pi/2 - atan(1/|x|); one division, selects instead of branches. NaN gives NaN.
inline double fastAtan(double x)
{
    constexpr double kLow = 0.41421356237309503; // tan(pi/8)
    constexpr double kHigh = 2.4142135623730949; // tan(3 pi/8)
    const double t = std::fabs(x);
    const bool low = t <= kLow;
    const bool middle = !low && t <= kHigh;
    const double num = low ? t : (middle ? t - 1.0 : -1.0);
    const double den = low ? 1.0 : (middle ? t + 1.0 : t);
    const double offset = low ? 0.0 : (middle ? kQuarterPi : kHalfPi);
    const double w = num / den;
    const double r = offset + w * atanOverX(w * w);
    return std::copysign(r, x);
}

// Two doubles in one SSE2 register, and the matching lane masks.
using Double2 = double __attribute__((vector_size(16)));
using Mask2 = int64_t __attribute__((vector_size(16)));

// fastAtan of a vector of doubles (V, with its lane mask type M) into out: lane by lane the
// same operations in the same order, so each lane's result equals fastAtan of it bit for bit.
// (References: a 32-byte vector passed by value would take an ABI that depends on the target.)
template <class V, class M>
[[gnu::always_inline]] inline void fastAtanLanes(const V& x, V& out)
{
    constexpr double kLow = 0.41421356237309503;
    constexpr double kHigh = 2.4142135623730949;
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(V) / sizeof(double));
    const M signBit = (M)(-V{}); // -0.0 in every lane
    const V t = (V)((M)x & ~signBit);
    const M low = t <= kLow;
    // Every lane in the first range (the usual case for a signal): the quotient is t / 1 and
    // the offset 0, so x times the polynomial is the same result without them.
    M all = low;
    for (int32_t i = 1; i < kCount; ++i) all[0] &= low[i];
    if (all[0] != 0)
    {
        out = x * atanOverX(x * x);
        return;
    }
    const M middle = ~low & (t <= kHigh);
    const V one = V{} + 1.0;
    const V num = low ? t : (middle ? t - one : -one);
    const V den = low ? one : (middle ? t + one : t);
    const V offset = low ? V{} : (middle ? V{} + kQuarterPi : V{} + kHalfPi);
    const V w = num / den;
    const V r = offset + w * atanOverX(w * w);
    out = (V)(((M)r & ~signBit) | ((M)x & signBit));
}

// fastAtan of two values at once.
inline Double2 fastAtan(Double2 x)
{
    Double2 r;
    fastAtanLanes<Double2, Mask2>(x, r);
    return r;
}

// floor(x) without the library call: truncation, one lower for a negative fraction. A value
// beyond what 64-bit truncation holds (or NaN) takes the library's floor.
inline double fastFloor(double x)
{
    if (!(x > -9.2e18 && x < 9.2e18)) return std::floor(x);
    const double t = static_cast<double>(static_cast<int64_t>(x));
    return t > x ? t - 1.0 : t;
}

// 2^f for 0 <= f <= 1 (for a double, or for several at once).
template <typename T>
inline T exp2Unit(T f)
{
    const T f2 = f * f;
    const T f4 = f2 * f2;
    const T f8 = f4 * f4;
    return 0.99999999999998146 +
           f * ((((0.69314718056364188 + 0.24022650683730054 * f) +
                  (0.055504110219301302 + 0.0096181190503053758 * f) * f2) +
                 ((0.0013333931007173476 + 0.00015395145006769084 * f) +
                  (1.5368747963107055e-05 + 1.2256974656565945e-06 * f) * f2) *
                     f4) +
                1.4433323585194558e-07 * f8);
}

// 2^x: the whole part goes into the exponent bits, the fraction through the polynomial.
inline double fastExp2(double x)
{
    if (!(x >= -1022.0 && x < 1023.0)) return std::exp2(x);
    const double n = fastFloor(x);
    const double p = exp2Unit(x - n);
    const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// 10^(x / 20): a level in decibels as a factor.
inline double fastDbToFactor(double db)
{
    return fastExp2(db * (3.3219280948873623 / 20.0)); // log2(10) / 20
}
} // namespace fastmath
