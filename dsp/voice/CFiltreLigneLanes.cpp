// The line filters of several voices side by side: four or eight filters' blocks run as the
// lanes of vector registers, each lane with the operations of CFiltreLigne::filterLoop. With
// designs fixed for the block, the baseline build (SSE2) gives every lane that does not saturate
// the scalar loop's result bit for bit. Designs interpolated within the block enter the
// coefficient glide as (r keep + c from) + (c delta) t rather than r keep + c (from + delta t);
// on processors with AVX2 and FMA (or AVX-512, whose 32 registers hold the loop's state without
// spilling it) another build of the loop is chosen when the library loads, with fused products:
// both differ from the scalar loop in the last bits of the coefficients, far below the 24-bit
// output. A group whose lanes all saturate within the first range of the atan, with no gain
// glide, takes the saturation in single precision, two samples a vector: a few units in the
// output's last place. Groups of eight run only where one AVX-512 register holds them;
// elsewhere four.
//
// The designs, the glides that run once a block, the input sum and the denormal guard stay
// the filter's own (beginBlock, designSegments, endBlock); the per-sample loop, with the
// interpolation of the designs between their exact ends, is shared.

#include "dsp/common/FunctionVersions.h"
#include "dsp/voice/CFiltreLigne.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "dsp/common/DspMath.h"
#include "dsp/common/FastMath.h"
#include "dsp/common/Transpose4.h"

namespace
{
using Segment = CFiltreLigne::Segment;
using Coefficients = CFiltreLigne::Coefficients;
static_assert(sizeof(Coefficients) == 5 * sizeof(double), "the coefficients are read as an array");

// The vector types of a group of N lanes: four in one AVX2 register, eight in one AVX-512
// register (or split over two, or four, narrower ones where the processor has none).
template <int N>
struct LaneTypes;
template <>
struct LaneTypes<4>
{
    using D = double __attribute__((vector_size(32)));
    using M = int64_t __attribute__((vector_size(32)));
    using F = float __attribute__((vector_size(16)));
    using I = int32_t __attribute__((vector_size(16)));
    using P = float __attribute__((vector_size(32))); // two samples' floats
};
template <>
struct LaneTypes<8>
{
    using D = double __attribute__((vector_size(64)));
    using M = int64_t __attribute__((vector_size(64)));
    using F = float __attribute__((vector_size(32)));
    using I = int32_t __attribute__((vector_size(32)));
    using P = float __attribute__((vector_size(64)));
};
using Float4 = LaneTypes<4>::F;
using Float8 = LaneTypes<4>::P;
using Int4 = int32_t __attribute__((vector_size(16)));

// The longest block run side by side (the voices' internal block is 44 samples); a longer one
// runs filter by filter.
constexpr int32_t kLaneBlock = CFiltreLigne::kSideBySideBlock;
// The widest group: eight filters at once.
constexpr int32_t kMaxLanes = 8;

// N filters' state and block, lane by lane.
template <int N>
struct Lanes
{
    using D = typename LaneTypes<N>::D;
    using M = typename LaneTypes<N>::M;
    using F = typename LaneTypes<N>::F;
    // Running and (without per-sample designs) target coefficients: a1, a2, b0, b1, b2.
    D running[5];
    D target[5];
    D x1, x2, y1, y2;
    D c, keep;
    M saturate; // all bits set in a lane that saturates
    F dc, dcPole, dcPoleComplement;
    F gain, gainTarget, gainCoeff;
    // Per-sample designs: each lane's segments, and the samples' fractions of the way.
    const Segment* segments[N];
    int32_t segmentCount[N];
    // Whether every lane in use designs each sample on its own: a segment a sample, none
    // interpolated (delta 0, fraction 0), in a block of two samples or more.
    bool eachOwn;
    D fractions[kLaneBlock];
    // The input, sample by sample, replaced by the output.
    F audio[kLaneBlock];
    // Each lane's input and output block, and the amount on its input (the lane's input is
    // amount x + 0).
    const float* inputs[N];
    alignas(sizeof(F)) float inputGains[N];
    float* outputs[N];
    // Each lane's filter (a lane left empty holds the first one's) and the lanes in use.
    CFiltreLigne* filters[N];
    int32_t used;
};

// The lines of every lane's segment (from.a1 .. b2, then delta.a1 .. b2: ten doubles each),
// coefficient by coefficient across the lanes: each lane's ten values read as whole rows and
// transposed in registers, rather than built lane by lane from single values.
static_assert(offsetof(Segment, delta) == offsetof(Segment, from) + sizeof(Coefficients),
              "a segment's line is read as ten doubles in a row");
template <class V, int Count>
[[gnu::always_inline]] inline V loadRow(const Segment* g, int32_t first)
{
    static_assert(sizeof(V) == Count * sizeof(double));
    V v;
    std::memcpy(&v, reinterpret_cast<const char*>(&g->from) + first * sizeof(double), sizeof v);
    return v;
}

template <int N, class D>
[[gnu::always_inline]] inline void linesOf(const Segment* const* g, D (&line)[10])
{
    using D2 = double __attribute__((vector_size(16)));
    using D4 = double __attribute__((vector_size(32)));
    // The last two values (delta.b1, delta.b2) of the lanes, in pairs, then split.
    D2 tail[N];
    for (int32_t l = 0; l < N; ++l) tail[l] = loadRow<D2, 2>(g[l], 8);
    if constexpr (N == 4)
    {
        // Two 4 x 4 transposes: values 0 .. 3 and 4 .. 7.
        for (int32_t h = 0; h < 2; ++h)
        {
            D in[4], out[4];
            for (int32_t l = 0; l < 4; ++l) in[l] = loadRow<D, 4>(g[l], 4 * h);
            dsp::transpose4(in, out);
            for (int32_t p = 0; p < 4; ++p) line[4 * h + p] = out[p];
        }
        const D p0 = __builtin_shufflevector(tail[0], tail[1], 0, 1, 2, 3);
        const D p1 = __builtin_shufflevector(tail[2], tail[3], 0, 1, 2, 3);
        line[8] = __builtin_shufflevector(p0, p1, 0, 2, 4, 6);
        line[9] = __builtin_shufflevector(p0, p1, 1, 3, 5, 7);
    }
    else
    {
        static_assert(N == 8);
        // One 8 x 8 transpose: pairs, then quarters, then halves.
        D in[8], t[8], u[8];
        for (int32_t l = 0; l < 8; ++l) in[l] = loadRow<D, 8>(g[l], 0);
        for (int32_t m = 0; m < 8; m += 2)
        {
            t[m] = __builtin_shufflevector(in[m], in[m + 1], 0, 8, 2, 10, 4, 12, 6, 14);
            t[m + 1] = __builtin_shufflevector(in[m], in[m + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        }
        // u[4 h + p]: rows 4 h .. 4 h + 3 of columns p and p + 4 (p = 0, 1, 2, 3).
        for (int32_t h = 0; h < 2; ++h)
            for (int32_t odd = 0; odd < 2; ++odd)
            {
                const D& a = t[4 * h + odd];
                const D& b = t[4 * h + 2 + odd];
                u[4 * h + odd] = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
                u[4 * h + 2 + odd] = __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
            }
        for (int32_t p = 0; p < 4; ++p)
        {
            line[p] = __builtin_shufflevector(u[p], u[4 + p], 0, 1, 2, 3, 8, 9, 10, 11);
            line[p + 4] = __builtin_shufflevector(u[p], u[4 + p], 4, 5, 6, 7, 12, 13, 14, 15);
        }
        D p[2];
        for (int32_t h = 0; h < 2; ++h)
        {
            const D4 low = __builtin_shufflevector(tail[4 * h], tail[4 * h + 1], 0, 1, 2, 3);
            const D4 high = __builtin_shufflevector(tail[4 * h + 2], tail[4 * h + 3], 0, 1, 2, 3);
            p[h] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        line[8] = __builtin_shufflevector(p[0], p[1], 0, 2, 4, 6, 8, 10, 12, 14);
        line[9] = __builtin_shufflevector(p[0], p[1], 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

// The floats of a group in doubles, element by element: the compiler then converts them in
// one instruction (its conversion of the whole vector takes them apart).
template <class D, class F, size_t... L>
[[gnu::always_inline]] inline D widenLanes(const F& v, std::index_sequence<L...>)
{
    return D{static_cast<double>(v[L])...};
}
template <class D, class F>
[[gnu::always_inline]] inline D widen(const F& v)
{
    return widenLanes<D>(v, std::make_index_sequence<sizeof(F) / sizeof(float)>());
}

// Two vectors one after the other in one twice as wide.
template <class P, class F, size_t... L>
[[gnu::always_inline]] inline P concatLanes(const F& a, const F& b, std::index_sequence<L...>)
{
    return __builtin_shufflevector(a, b, L...);
}

// The first range of fastmath::fastAtan: tan(pi/8).
constexpr double kAtanLow = 0.41421356237309503;

template <class D, class M>
[[gnu::always_inline]] inline D absolute(const D& x)
{
    return (D)((M)x & ~(M)(-D{}));
}

// The bitwise or of every lane.
template <class M>
[[gnu::always_inline]] inline int64_t orLanes(const M& m)
{
    constexpr int32_t kCount = sizeof(M) / sizeof(int64_t);
    if constexpr (kCount == 8)
        return orLanes(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                       __builtin_shufflevector(m, m, 4, 5, 6, 7));
    else if constexpr (kCount == 4)
        return orLanes(__builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3));
    else
        return m[0] | m[1];
}

template <int N, bool PerSample>
[[gnu::always_inline]] inline void filterLanes(Lanes<N>& L, int32_t n)
{
    using D = typename Lanes<N>::D;
    using M = typename Lanes<N>::M;
    using F = typename Lanes<N>::F;
    D r[5];
    for (int32_t i = 0; i < 5; ++i) r[i] = L.running[i];
    D x1 = L.x1, x2 = L.x2, y1 = L.y1, y2 = L.y2;
    const D c = L.c, keep = L.keep;
    const M saturate = L.saturate;
    int64_t any = 0;
    for (int32_t l = 0; l < N; ++l) any |= saturate[l];
    const bool anySaturate = any != 0;
    F s = L.dc, gain = L.gain;
    const F dcPole = L.dcPole, dcPoleComplement = L.dcPoleComplement;
    const F gainTarget = L.gainTarget, gainCoeff = L.gainCoeff;
    // Sample k once the coefficients have moved towards its design: the biquad's output waits
    // in `filtered` for the saturation and the gain, which take no part in the recursions. The
    // largest output of the lanes that saturate decides which atan they take.
    D filtered[kLaneBlock];
    D peak = D{};
    // A gain on its target in every lane stays there (each step adds a zero that changes
    // nothing, a negative zero aside): its product needs no glide.
    using I = typename LaneTypes<N>::I;
    const I holds = (gain == gainTarget) & (absolute<F, I>(gainCoeff) <= F{} + FLT_MAX) &
                    ((I)gain != (I)(-F{}));
    bool steady = true;
    for (int32_t l = 0; l < N; ++l) steady = steady && holds[l] != 0;
    // Without saturation and with a steady gain, each output is final as it comes: it goes
    // straight to the block rather than through a second pass.
    const bool direct = !anySaturate && steady;
    // One sample, its state passed in the order x1, x2, y1, y2: the new input and output go
    // where x2 and y2 were, so that two samples in a row swap the roles without moving them.
    const auto step = [&](int32_t k, auto trackPeak, auto final, D& a1, D& a2, D& b1, D& b2)
        __attribute__((always_inline))
    {
        F in = L.audio[k];
        s = in * dcPoleComplement + s * dcPole;
        in -= s;
        const D x = widen<D>(in);
        const D y = (r[2] * x + r[3] * a1 + r[4] * a2 - r[1] * b2) - r[0] * b1;
        a2 = x;
        b2 = y;
        if constexpr (decltype(final)::value)
            L.audio[k] = __builtin_convertvector(widen<D>(gain) * y, F);
        else
            filtered[k] = y;
        if constexpr (decltype(trackPeak)::value)
        {
            const D magnitude = absolute<D, M>(y);
            peak = magnitude > peak ? magnitude : peak;
        }
    };
    // The samples k .. end - 1 with the coefficients moved by `glide` before each.
    const auto runSamples = [&](int32_t k, int32_t end, const auto& glide)
        __attribute__((always_inline))
    {
        const auto samples = [&](auto trackPeak, auto final) __attribute__((always_inline))
        {
            for (; k + 1 < end; k += 2)
            {
                glide(k);
                step(k, trackPeak, final, x1, x2, y1, y2);
                glide(k + 1);
                step(k + 1, trackPeak, final, x2, x1, y2, y1);
            }
            if (k < end)
            {
                glide(k);
                step(k, trackPeak, final, x1, x2, y1, y2);
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
        };
        if (anySaturate)
            samples(std::true_type{}, std::false_type{});
        else if (direct)
            samples(std::false_type{}, std::true_type{});
        else
            samples(std::false_type{}, std::false_type{});
    };
    // A block whose lanes start a segment at most samples (a cutoff modulated at audio rate,
    // whose samples are each designed on their own): each sample takes its lanes' lines
    // straight from their segments, built in registers, rather than in runs.
    int32_t segmentTotal = 0;
    if constexpr (PerSample)
        for (int32_t l = 0; l < N; ++l) segmentTotal += L.segmentCount[l];
    if (PerSample && L.eachOwn && 2 * segmentTotal >= N * n)
    {
        // Every lane in use steps through its segments one a sample (a lane left empty stays on
        // its one segment, whatever it computes). The lines have no slope: c delta t is +0 in
        // every lane in use, and adding +0 is all that remains of that step.
        runSamples(
            0, n, [&](int32_t j) __attribute__((always_inline)) {
                const Segment* at[N];
                for (int32_t l = 0; l < N; ++l) at[l] = L.segments[l] + (l < L.used ? j : 0);
                D line[10];
                linesOf<N>(at, line);
                for (int32_t i = 0; i < 5; ++i)
                {
                    const D fc = line[i] * c;
                    asm("" : : "m"(fc));
                    r[i] = r[i] * keep + fc;
                    r[i] = r[i] + D{};
                }
            });
    }
    else if (PerSample && 2 * segmentTotal >= N * n)
    {
        // Each sample's segment, lane by lane.
        const Segment* at[kLaneBlock][N];
        for (int32_t l = 0; l < N; ++l)
        {
            const Segment* g = L.segments[l];
            const int32_t count = L.segmentCount[l];
            // (a segment a sample, the usual case here, in a pass without tests)
            if (count == n)
                for (int32_t k = 0; k < n; ++k) at[k][l] = g + k;
            else
                for (int32_t i = 0; i < count; ++i)
                {
                    const int32_t end = i + 1 < count ? g[i + 1].start : n;
                    for (int32_t k = g[i].start; k < end; ++k) at[k][l] = g + i;
                }
        }
        runSamples(
            0, n, [&](int32_t j) __attribute__((always_inline)) {
                const D t = L.fractions[j];
                D line[10];
                linesOf<N>(at[j], line);
                for (int32_t i = 0; i < 5; ++i)
                {
                    const D fc = line[i] * c;
                    const D dc = line[5 + i] * c;
                    // The product stays rounded on its own, as in a run (the glide fuses only
                    // r keep with it).
                    asm("" : : "m"(fc));
                    r[i] = r[i] * keep + fc;
                    r[i] = dc * t + r[i];
                }
            });
    }
    else if constexpr (PerSample)
    {
        // Runs of samples in which no lane starts a segment: the design of each lane moves on a
        // line, from + delta t, and its share of the glide, c (from + delta t), is taken as
        // (c from) + (c delta) t, added in two steps. At a segment's start only the lanes that
        // start one take their new line.
        int32_t next[N] = {};
        int32_t nextStart[N];
        // Each lane's line, lane by lane in memory: a lane that starts a segment writes its
        // own ten values (a vector built in registers would have to be blended coefficient by
        // coefficient), and a run reads them as vectors.
        alignas(sizeof(D)) double from[5][N], delta[5][N];
        const auto take = [&](int32_t l, const Segment& g) __attribute__((always_inline))
        {
            const double* f = &g.from.a1;
            const double* d = &g.delta.a1;
            for (int32_t i = 0; i < 5; ++i)
            {
                from[i][l] = f[i];
                delta[i][l] = d[i];
            }
        };
        for (int32_t l = 0; l < N; ++l)
        {
            take(l, L.segments[l][0]);
            nextStart[l] = L.segmentCount[l] > 1 ? L.segments[l][1].start : n;
        }
        for (int32_t k = 0; k < n;)
        {
            int32_t end = n;
            for (int32_t l = 0; l < N; ++l) end = std::min(end, nextStart[l]);
            D fc[5], dc[5];
            for (int32_t i = 0; i < 5; ++i)
            {
                D f, d;
                std::memcpy(&f, from[i], sizeof(D));
                std::memcpy(&d, delta[i], sizeof(D));
                fc[i] = f * c;
                dc[i] = d * c;
            }
            runSamples(
                k, end, [&](int32_t j) __attribute__((always_inline)) {
                    const D t = L.fractions[j];
                    for (int32_t i = 0; i < 5; ++i)
                    {
                        r[i] = r[i] * keep + fc[i];
                        r[i] = dc[i] * t + r[i];
                    }
                });
            k = end;
            for (int32_t l = 0; l < N; ++l)
                if (nextStart[l] == end && end < n)
                {
                    ++next[l];
                    take(l, L.segments[l][next[l]]);
                    nextStart[l] =
                        next[l] + 1 < L.segmentCount[l] ? L.segments[l][next[l] + 1].start : n;
                }
        }
    }
    else
    {
        D tc[5];
        for (int32_t i = 0; i < 5; ++i) tc[i] = L.target[i] * c;
        // The glide towards a fixed target ends on coefficients that one more step leaves as
        // they are, bit for bit (its rounded step is monotonic, so it settles): from there every
        // step of the block gives them again, and the samples need none.
        M moved = M{};
        for (int32_t i = 0; i < 5; ++i)
        {
            const D next = r[i] * keep + tc[i];
            moved |= (M)next ^ (M)r[i];
        }
        if (orLanes(moved) == 0)
            runSamples(0, n, [](int32_t) __attribute__((always_inline)){});
        else
            runSamples(
                0, n, [&](int32_t) __attribute__((always_inline)) {
                    for (int32_t i = 0; i < 5; ++i) r[i] = r[i] * keep + tc[i];
                });
    }
    // The saturation, 4 atan(y / 4) in the lanes that saturate, then the output gain. Where
    // every lane of every sample lies in the polynomial's first range (the usual case), atan
    // is that polynomial alone (fastmath::fastAtanLanes takes the same path for such a vector).
    bool lowRange = anySaturate;
    for (int32_t l = 0; l < N; ++l) lowRange = lowRange && peak[l] * 0.25 <= kAtanLow;
    const auto pass = [&](auto steadyGain, const auto& shape) __attribute__((always_inline))
    {
        const D held = widen<D>(gain);
        for (int32_t k = 0; k < n; ++k)
        {
            const D v = shape(filtered[k]);
            if constexpr (decltype(steadyGain)::value)
                L.audio[k] = __builtin_convertvector(held * v, F);
            else
            {
                gain += (gainTarget - gain) * gainCoeff;
                L.audio[k] = __builtin_convertvector(widen<D>(gain) * v, F);
            }
        }
    };
    const auto shaped = [&](const auto& shape) __attribute__((always_inline))
    {
        steady ? pass(std::true_type{}, shape) : pass(std::false_type{}, shape);
    };
    // 4 (q p(q^2)) for q = y / 4 is y p(q^2) to the bit: the scalings by 4 are exact.
    const auto lowAtan = [](const D& y) __attribute__((always_inline))
    {
        const D q = y * 0.25;
        return y * fastmath::atanOverX(q * q);
    };
    if (!anySaturate)
    {
        if (!direct) shaped([](const D& y) __attribute__((always_inline)) { return y; });
    }
    else if (lowRange && orLanes(~saturate) == 0 && steady)
    {
        // The usual case of a low-pass group: two samples share one vector of floats, the
        // polynomial in single precision within a few units of the output's last place.
        using P = typename LaneTypes<N>::P;
        const auto pair = [](const F& a, const F& b) __attribute__((always_inline))
        {
            return concatLanes<P>(a, b, std::make_index_sequence<2 * N>());
        };
        const P held = pair(gain, gain);
        int32_t k = 0;
        for (; k + 1 < n; k += 2)
        {
            const P y = pair(__builtin_convertvector(filtered[k], F),
                             __builtin_convertvector(filtered[k + 1], F));
            const P q = y * 0.25f;
            const P v = held * (y * fastmath::atanOverX(q * q));
            std::memcpy(&L.audio[k], &v, sizeof(P));
        }
        if (k < n) L.audio[k] = __builtin_convertvector(widen<D>(gain) * lowAtan(filtered[k]), F);
    }
    else if (lowRange && orLanes(~saturate) == 0)
        shaped(lowAtan);
    else if (lowRange)
        shaped([&](const D& y)
                   __attribute__((always_inline)) { return saturate ? lowAtan(y) : y; });
    else
        shaped([&](const D& y) __attribute__((always_inline)) {
            D a;
            fastmath::fastAtanLanes<D, M>(y * 0.25, a);
            return saturate ? 4.0 * a : y;
        });
    for (int32_t i = 0; i < 5; ++i) L.running[i] = r[i];
    L.x1 = x1;
    L.x2 = x2;
    L.y1 = y1;
    L.y2 = y2;
    L.dc = s;
    L.gain = gain;
}

// Four rows of eight floats transposed within their halves: out[j] holds column j of the first
// halves, then column j of the second halves (the same steps as the 4 x 4 transpose, on both
// halves at once). Applied to the rows [sample j | sample j + 4], it gives the four lanes' eight
// samples.
[[gnu::always_inline]] inline void transposeHalves(const Float8 (&in)[4], Float8 (&out)[4])
{
    const Float8 t0 = __builtin_shufflevector(in[0], in[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector(in[2], in[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t2 = __builtin_shufflevector(in[0], in[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t3 = __builtin_shufflevector(in[2], in[3], 2, 10, 3, 11, 6, 14, 7, 15);
    out[0] = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
    out[1] = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
    out[2] = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    out[3] = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

[[gnu::always_inline]] inline Float8 load8(const float* p)
{
    Float8 v;
    std::memcpy(&v, p, sizeof(Float8));
    return v;
}

[[gnu::always_inline]] inline void store8(float* p, const Float8& v)
{
    std::memcpy(p, &v, sizeof(Float8));
}

[[gnu::always_inline]] inline Float4 lowHalf(const Float8& v)
{
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline Float4 highHalf(const Float8& v)
{
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}

// amount x + 0, each product rounded on its own (as the sum into a block gives it, signed zeros
// and flushed products included): the empty statement keeps the compiler from fusing the two.
template <class V>
[[gnu::always_inline]] inline V scaled(V x, const V& amount)
{
    V product = x * amount;
    asm("" : "+x"(product));
    return product + 0.0f;
}

// Four blocks into lane order, block l's sample k times amounts[l] (plus 0) to lane l of sample
// k's vector, eight (then four) samples at a time, and back. A group of eight lanes takes its
// first four blocks and its last four apart: `lanes` points at the group's first lane to fill,
// `stride` floats from one sample's vector to the next.
[[gnu::always_inline]] inline void transpose(const float* const* blocks, const float* amounts,
                                             float* lanes, int32_t stride, int32_t n)
{
    // The pointers in locals: a copy into the lanes may write any memory, so they would be
    // read again at every step.
    const float* const b[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
    Float4 amount;
    std::memcpy(&amount, amounts, sizeof amount);
    int32_t k = 0;
    for (; k + 8 <= n; k += 8)
    {
        const Float8 r[4] = {load8(b[0] + k), load8(b[1] + k), load8(b[2] + k), load8(b[3] + k)};
        Float8 v[4];
        transposeHalves(r, v);
        for (int32_t j = 0; j < 4; ++j)
        {
            const Float4 first = scaled(lowHalf(v[j]), amount),
                         second = scaled(highHalf(v[j]), amount);
            std::memcpy(lanes + (k + j) * stride, &first, sizeof(Float4));
            std::memcpy(lanes + (k + 4 + j) * stride, &second, sizeof(Float4));
        }
    }
    for (; k + 4 <= n; k += 4)
    {
        Float4 r[4], v[4];
        for (int32_t l = 0; l < 4; ++l) std::memcpy(&r[l], b[l] + k, sizeof(Float4));
        dsp::transpose4(r, v);
        for (int32_t j = 0; j < 4; ++j)
        {
            const Float4 row = scaled(v[j], amount);
            std::memcpy(lanes + (k + j) * stride, &row, sizeof(Float4));
        }
    }
    for (; k < n; ++k)
        for (int32_t l = 0; l < 4; ++l) lanes[k * stride + l] = scaled(b[l][k], amounts[l]);
}

[[gnu::always_inline]] inline void transpose(const float* lanes, int32_t stride,
                                             float* const* blocks, int32_t n)
{
    float* const b[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
    int32_t k = 0;
    for (; k + 8 <= n; k += 8)
    {
        Float8 v[4], r[4];
        for (int32_t j = 0; j < 4; ++j)
        {
            Float4 first, second;
            std::memcpy(&first, lanes + (k + j) * stride, sizeof(Float4));
            std::memcpy(&second, lanes + (k + 4 + j) * stride, sizeof(Float4));
            v[j] = __builtin_shufflevector(first, second, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        transposeHalves(v, r);
        store8(b[0] + k, r[0]);
        store8(b[1] + k, r[1]);
        store8(b[2] + k, r[2]);
        store8(b[3] + k, r[3]);
    }
    for (; k + 4 <= n; k += 4)
    {
        Float4 v[4], r[4];
        for (int32_t j = 0; j < 4; ++j)
            std::memcpy(&v[j], lanes + (k + j) * stride, sizeof(Float4));
        dsp::transpose4(v, r);
        for (int32_t l = 0; l < 4; ++l) std::memcpy(b[l] + k, &r[l], sizeof(Float4));
    }
    for (; k < n; ++k)
        for (int32_t l = 0; l < 4; ++l) b[l][k] = lanes[k * stride + l];
}

template <int N>
[[gnu::always_inline]] inline void toLanes(const float* const* blocks, Lanes<N>& L, int32_t n)
{
    float* lanes = reinterpret_cast<float*>(L.audio);
    for (int32_t g = 0; g < N; g += 4) transpose(blocks + g, L.inputGains + g, lanes + g, N, n);
}

template <int N>
[[gnu::always_inline]] inline void fromLanes(const Lanes<N>& L, float* const* blocks, int32_t n)
{
    const float* lanes = reinterpret_cast<const float*>(L.audio);
    for (int32_t g = 0; g < N; g += 4) transpose(lanes + g, N, blocks + g, n);
}

// Eight lanes where the processor holds them in one register (AVX-512); elsewhere the
// wider group would be split over several registers, and spill them, for no gain.
int32_t widestGroup()
{
    static const int32_t widest = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("x86-64-v4") ? 8 : 4;
    }();
    return widest;
}
} // namespace

struct CFiltreLigne::LaneAccess
{
    // Whether a lane's designs are its target throughout the block: one segment, from the
    // block's start, that does not move.
    static bool holdsTarget(const CFiltreLigne& f, const Segment* segments, int32_t count)
    {
        static constexpr Coefficients kFlat{0.0, 0.0, 0.0, 0.0, 0.0};
        return count == 1 && segments[0].start == 0 &&
               std::memcmp(&segments[0].delta, &kFlat, sizeof kFlat) == 0 &&
               std::memcmp(&segments[0].from, &f.target_, sizeof kFlat) == 0;
    }

    // A field of every lane's filter, built in registers.
    template <class V, class Get, size_t... I>
    [[gnu::always_inline]] static V gather(CFiltreLigne* const* f, const Get& get,
                                           std::index_sequence<I...>)
    {
        return V{get(*f[I])...};
    }

    // The filters' state into the lanes; a lane left empty starts from silence.
    template <int N, bool PerSample>
    [[gnu::always_inline]] static void load(Lanes<N>& L)
    {
        using D = typename Lanes<N>::D;
        using M = typename Lanes<N>::M;
        using F = typename Lanes<N>::F;
        using I = typename LaneTypes<N>::I;
        constexpr auto seq = std::make_index_sequence<N>();
        CFiltreLigne* const* f = L.filters;
        const auto d = [&](const auto& get) __attribute__((always_inline))
        {
            return gather<D>(f, get, seq);
        };
        const auto s = [&](const auto& get) __attribute__((always_inline))
        {
            return gather<F>(f, get, seq);
        };
        M laneIndex;
        I laneIndex32;
        for (int32_t l = 0; l < N; ++l)
        {
            laneIndex[l] = l;
            laneIndex32[l] = l;
        }
        const M used = laneIndex < L.used;
        const I used32 = laneIndex32 < L.used;
        const auto live = [&](const D& v) __attribute__((always_inline))
        {
            return (D)((M)v & used);
        };
        L.running[0] = d([](const CFiltreLigne& g) { return g.running_.a1; });
        L.running[1] = d([](const CFiltreLigne& g) { return g.running_.a2; });
        L.running[2] = d([](const CFiltreLigne& g) { return g.running_.b0; });
        L.running[3] = d([](const CFiltreLigne& g) { return g.running_.b1; });
        L.running[4] = d([](const CFiltreLigne& g) { return g.running_.b2; });
        // The targets serve only a block without per-sample designs.
        if constexpr (!PerSample)
        {
            L.target[0] = d([](const CFiltreLigne& g) { return g.target_.a1; });
            L.target[1] = d([](const CFiltreLigne& g) { return g.target_.a2; });
            L.target[2] = d([](const CFiltreLigne& g) { return g.target_.b0; });
            L.target[3] = d([](const CFiltreLigne& g) { return g.target_.b1; });
            L.target[4] = d([](const CFiltreLigne& g) { return g.target_.b2; });
        }
        L.x1 = live(d([](const CFiltreLigne& g) { return g.x1_; }));
        L.x2 = live(d([](const CFiltreLigne& g) { return g.x2_; }));
        L.y1 = live(d([](const CFiltreLigne& g) { return g.y1_; }));
        L.y2 = live(d([](const CFiltreLigne& g) { return g.y2_; }));
        L.c = widen<D>(s([](const CFiltreLigne& g) { return g.modulationCoeff_; }));
        L.keep = 1.0 - L.c;
        L.saturate = gather<M>(
            f, [](const CFiltreLigne& g) { return -static_cast<int64_t>(g.saturate_); }, seq);
        L.dc = (F)((I)s([](const CFiltreLigne& g) { return g.dcState_; }) & used32);
        L.dcPole = s([](const CFiltreLigne& g) { return g.dcPole_; });
        L.dcPoleComplement = s([](const CFiltreLigne& g) { return g.dcPoleComplement_; });
        L.gain = s([](const CFiltreLigne& g) { return g.gain_; });
        L.gainTarget = s([](const CFiltreLigne& g) { return g.gainTarget_; });
        L.gainCoeff = s([](const CFiltreLigne& g) { return g.gainCoeff_; });
    }

    // The lanes in use back to their filters, which end their blocks.
    template <int N>
    [[gnu::always_inline]] static void store(const Lanes<N>& L)
    {
        for (int32_t l = 0; l < L.used; ++l)
        {
            CFiltreLigne& g = *L.filters[l];
            g.running_ = {L.running[0][l], L.running[1][l], L.running[2][l], L.running[3][l],
                          L.running[4][l]};
            g.x1_ = L.x1[l];
            g.x2_ = L.x2[l];
            g.y1_ = L.y1[l];
            g.y2_ = L.y2[l];
            // The blocker's state is flushed once a block, as the filter loop does.
            g.dcState_ = dsp::flushTiny(L.dc[l], 1e-37f);
            g.gain_ = L.gain[l];
            g.endBlock();
        }
    }

    template <int N, bool PerSample>
    [[gnu::always_inline]] static void run(Lanes<N>& L, int32_t n)
    {
        toLanes(L.inputs, L, n);
        load<N, PerSample>(L);
        // The loop reads the lanes from memory: it then keeps its state in registers rather
        // than the gathering's temporaries.
        asm volatile("" : : "r"(&L) : "memory");
        filterLanes<N, PerSample>(L, n);
        fromLanes(L, L.outputs, n);
        store(L);
    }

// The loops for the processor the library runs on: the baseline, AVX2 with FMA, or AVX-512.
#define TS_LANE_LOOP(name, lanes, perSample)                                                       \
    TS_TARGET_CLONES("arch=x86-64-v4", "arch=x86-64-v3", "default")                                \
    static void name(Lanes<lanes>& L, int32_t n)                                                   \
    {                                                                                              \
        run<lanes, perSample>(L, n);                                                               \
    }
    TS_LANE_LOOP(runFixed4, 4, false)
    TS_LANE_LOOP(runPerSample4, 4, true)
    TS_LANE_LOOP(runFixed8, 8, false)
    TS_LANE_LOOP(runPerSample8, 8, true)
#undef TS_LANE_LOOP

    static void run(Lanes<4>& L, int32_t n, bool perSample)
    {
        perSample ? runPerSample4(L, n) : runFixed4(L, n);
    }
    static void run(Lanes<8>& L, int32_t n, bool perSample)
    {
        perSample ? runPerSample8(L, n) : runFixed8(L, n);
    }
};

void CFiltreLigne::designDeferred(CFiltreLigne* const* group, const Section* sections,
                                  const int32_t* lanes, int32_t count, int32_t stride,
                                  double* fractions, Segment (*segments)[kSideBySideBlock],
                                  int32_t* segmentCounts)
{
    // The sections of one mode and rate are designed together, several lanes at a time; each
    // lane's design is the one it would have made alone.
    Coefficients designs[kMaxLanes];
    const CFiltreLigne& lead = *group[lanes[0]];
    bool alike = true;
    for (int32_t i = 1; i < count; ++i)
        alike = alike && group[lanes[i]]->mode_ == lead.mode_ &&
                group[lanes[i]]->sampleRate_ == lead.sampleRate_;
    // The usual group: every lane in one mode, all designed together.
    if (alike) designSections(lead.sectionRate(), sections, count, designs);
    bool done[kMaxLanes] = {};
    for (int32_t i = 0; i < count && !alike; ++i)
    {
        if (done[i]) continue;
        const CFiltreLigne& first = *group[lanes[i]];
        Section batch[kMaxLanes];
        int32_t which[kMaxLanes];
        int32_t m = 0;
        for (int32_t j = i; j < count; ++j)
        {
            const CFiltreLigne& f = *group[lanes[j]];
            if (done[j] || f.mode_ != first.mode_ || f.sampleRate_ != first.sampleRate_) continue;
            batch[m] = sections[j];
            which[m++] = j;
            done[j] = true;
        }
        Coefficients out[kMaxLanes];
        designSections(first.sectionRate(), batch, m, out);
        for (int32_t k = 0; k < m; ++k) designs[which[k]] = out[k];
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t l = lanes[i];
        segmentCounts[l] = group[l]->finishDeferred(segments[l], fractions + l, stride, designs[i]);
    }
}

void CFiltreLigne::processSideBySide(CFiltreLigne* const* filters, int32_t count, int32_t width)
{
    // The filters whose block reaches the filter loop, in groups of eight (of four for a last
    // group that fills no more than four lanes) or of four.
    const int32_t widest = width == 4 || width == 8 ? width : widestGroup();
    CFiltreLigne* group[kMaxLanes];
    // Each filter's input block and the amount on it, as its beginBlock leaves them.
    const float* groupInputs[kMaxLanes];
    float groupGains[kMaxLanes];
    int32_t size = 0;
    // Whether a filter of the group left its cutoff glide to the group.
    bool glides = false;
    Lanes<4> lanes4;
    Lanes<8> lanes8;
    alignas(32) static constexpr float silence[kLaneBlock] = {};
    alignas(32) float scratch[kLaneBlock];
    // Room for the lanes' segments, left uninitialised (a Segment's default values would be
    // written over every time).
    union SegmentStore
    {
        SegmentStore() {}
        Segment lanes[kMaxLanes][kLaneBlock];
    } segmentStore;
    // The samples from which each group's fractions are still unwritten, for groups of four and
    // of eight: a lane whose block holds one design leaves its fractions as they were, which
    // need only be finite (its line has no slope).
    int32_t cleared4 = 0, cleared8 = 0;
    const auto run = [&]<int N>(Lanes<N>& L)
    {
        const int32_t n = group[0]->blockLength_;
        if (glides) finishGlides(group, size);
        glides = false;
        bool perSample = false;
        for (int32_t l = 0; l < size; ++l) perSample = perSample || group[l]->perSampleDesign_;
        int32_t& cleared = N == 4 ? cleared4 : cleared8;
        if (perSample && cleared < n)
        {
            std::fill(L.fractions + cleared, L.fractions + n, typename Lanes<N>::D{});
            cleared = n;
        }
        L.used = size;
        // The lanes whose one design of the block was left here, to be made side by side.
        Section deferred[kMaxLanes];
        int32_t deferredLanes[kMaxLanes];
        int32_t deferredCount = 0;
        // Whether every lane holds one design for the whole block (its target): a cutoff held
        // beyond its limit, or a group without per-sample modulation.
        bool held = true, eachOwn = n > 1;
        for (int32_t l = 0; l < N; ++l)
        {
            // A lane left empty runs the first filter's coefficients on silence.
            CFiltreLigne& f = *group[l < size ? l : 0];
            const bool used = l < size;
            L.filters[l] = &f;
            L.inputs[l] = used ? groupInputs[l] : silence;
            L.inputGains[l] = used ? groupGains[l] : 1.0f;
            // A lane left empty writes its silence to a scratch block.
            L.outputs[l] = used ? f.output_.buffer() : scratch;
            // Without a per-sample modulation in any lane, the designs are the targets; a lane
            // left empty holds the first filter's target.
            if (perSample)
            {
                double* fractions = reinterpret_cast<double*>(&L.fractions[0]) + l;
                Segment* segments = segmentStore.lanes[l];
                if (used)
                {
                    bool sloped;
                    L.segmentCount[l] =
                        f.designSegments(segments, fractions, N, sloped, &deferred[deferredCount]);
                    if (L.segmentCount[l] < 0)
                        deferredLanes[deferredCount++] = l;
                    else
                        held = held && LaneAccess::holdsTarget(f, segments, L.segmentCount[l]);
                    eachOwn = eachOwn && !sloped && L.segmentCount[l] == n;
                }
                else
                {
                    segments[0] = {0, f.target_, {0.0, 0.0, 0.0, 0.0, 0.0}};
                    L.segmentCount[l] = 1;
                }
                L.segments[l] = segments;
            }
        }
        if (deferredCount > 0)
        {
            held = false;
            designDeferred(group, deferred, deferredLanes, deferredCount, N,
                           reinterpret_cast<double*>(&L.fractions[0]), segmentStore.lanes,
                           L.segmentCount);
            // A lane left empty holds the first filter's target, which may have just changed.
            for (int32_t l = size; l < N; ++l) segmentStore.lanes[l][0].from = group[0]->target_;
        }
        L.eachOwn = eachOwn;
        // A group whose lanes all hold their targets runs as without per-sample designs: the
        // same operations, lane by lane, without the lines' slopes.
        LaneAccess::run(L, n, perSample && !held);
        size = 0;
    };
    const auto runGroup = [&]
    {
        if (size > 4)
            run(lanes8);
        else
            run(lanes4);
    };
    // The next filter's state, while this one starts its block: the filters lie far apart (one
    // voice's whole state between two), so each one's first touch would wait on memory. Inlined:
    // in a call of its own the compiler drops the prefetches, whose results nothing reads.
    const auto prefetch = [](const CFiltreLigne& f) __attribute__((always_inline))
    {
        const void* const lines[] = {&f.audio_,
                                     &f.audio_.slots[2],
                                     &f.cutoffMod_,
                                     &f.cutoffMod_.slots[2],
                                     &f.cutoffMod_.slots[4],
                                     &f.resonanceMod_,
                                     &f.modulationCoeff_,
                                     &f.q_,
                                     &f.designType_,
                                     &f.target_,
                                     &f.running_,
                                     &f.x1_,
                                     &f.perSampleDesign_,
                                     &f.driftState_};
        for (const void* p : lines) __builtin_prefetch(p);
    };
    for (int32_t i = 0; i < count; ++i)
    {
        CFiltreLigne& f = *filters[i];
        if (i + 1 < count) prefetch(*filters[i + 1]);
        if (f.blockLength_ > kLaneBlock || (size > 0 && f.blockLength_ != group[0]->blockLength_))
        {
            f.process();
            continue;
        }
        if (!f.beginBlock(&groupInputs[size], &groupGains[size], true)) continue;
        glides = glides || f.glidePending_;
        group[size++] = &f;
        if (size == widest) runGroup();
    }
    if (size > 0) runGroup();
}
