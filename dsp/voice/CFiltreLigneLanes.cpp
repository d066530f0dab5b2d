// The line filters of several voices side by side: four filters' blocks run as the lanes of
// vector registers, each lane with the operations of CFiltreLigne::filterLoop. With designs
// fixed for the block, the baseline build (SSE2) gives every lane the scalar loop's result bit
// for bit; designs interpolated within the block enter the coefficient glide as c from +
// (c delta) t rather than c (from + delta t), and on processors with AVX2 and FMA (or AVX-512,
// whose 32 registers hold the loop's state without spilling it) another build of the loop is
// chosen when the library loads, with fused products: both differ from the scalar loop in the
// last bits of the coefficients, far below the 24-bit output.
//
// The designs, the glides that run once a block, the input sum and the denormal guard stay
// the filter's own (beginBlock, designSegments, endBlock); the per-sample loop, with the
// interpolation of the designs between their exact ends, is shared.

#include "dsp/voice/CFiltreLigne.h"

#include <algorithm>
#include <cstring>

#include "dsp/common/DspMath.h"
#include "dsp/common/FastMath.h"

namespace
{
using Double4 = double __attribute__((vector_size(32)));
using Mask4 = int64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Segment = CFiltreLigne::Segment;
using Coefficients = CFiltreLigne::Coefficients;
static_assert(sizeof(Coefficients) == 5 * sizeof(double), "the coefficients are read as an array");

constexpr int32_t kLanes = 4;
// The longest block run side by side (the voices' internal block is 44 samples); a longer one
// runs filter by filter.
constexpr int32_t kLaneBlock = CFiltreLigne::kSideBySideBlock;

// Four filters' state and block, lane by lane.
struct Lanes
{
    // Running and (without per-sample designs) target coefficients: a1, a2, b0, b1, b2.
    Double4 running[5];
    Double4 target[5];
    Double4 x1, x2, y1, y2;
    Double4 c, keep;
    Mask4 saturate; // all bits set in a lane that saturates
    Float4 dc, dcPole, dcPoleComplement;
    Float4 gain, gainTarget, gainCoeff;
    // Per-sample designs: each lane's segments, and the samples' fractions of the way.
    const Segment* segments[kLanes];
    int32_t segmentCount[kLanes];
    Double4 fractions[kLaneBlock];
    // The input, sample by sample, replaced by the output.
    Float4 audio[kLaneBlock];
};

template <bool PerSample>
[[gnu::always_inline]] inline void filterLanes(Lanes& L, int32_t n)
{
    Double4 r[5];
    for (int32_t i = 0; i < 5; ++i) r[i] = L.running[i];
    Double4 x1 = L.x1, x2 = L.x2, y1 = L.y1, y2 = L.y2;
    const Double4 c = L.c, keep = L.keep;
    const Mask4 saturate = L.saturate;
    const bool anySaturate = (saturate[0] | saturate[1] | saturate[2] | saturate[3]) != 0;
    Float4 s = L.dc, gain = L.gain;
    const Float4 dcPole = L.dcPole, dcPoleComplement = L.dcPoleComplement;
    const Float4 gainTarget = L.gainTarget, gainCoeff = L.gainCoeff;
    // Sample k once the coefficients have moved towards its design.
    const auto step = [&](int32_t k)
    {
        Float4 in = L.audio[k];
        s = in * dcPoleComplement + s * dcPole;
        in -= s;
        const Double4 x = __builtin_convertvector(in, Double4);
        const Double4 y = (r[2] * x + r[3] * x1 + r[4] * x2 - r[1] * y2) - r[0] * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        Double4 v = y;
        if (anySaturate)
        {
            const Double4 quarter = y * 0.25;
            Double4 a;
            fastmath::fastAtanLanes<Double4, Mask4>(quarter, a);
            v = saturate ? 4.0 * a : y;
        }
        gain += (gainTarget - gain) * gainCoeff;
        L.audio[k] = __builtin_convertvector(__builtin_convertvector(gain, Double4) * v, Float4);
    };
    if constexpr (PerSample)
    {
        // Runs of samples in which no lane starts a segment: the design of each lane moves on a
        // line, from + delta t, and its share of the glide, c (from + delta t), is taken as
        // c from + (c delta) t (the same sum to the last bits), one product and one sum a
        // coefficient, as with a design read from memory.
        int32_t next[kLanes] = {};
        for (int32_t k = 0; k < n;)
        {
            int32_t end = n;
            alignas(32) double from[5][kLanes], delta[5][kLanes];
            for (int32_t l = 0; l < kLanes; ++l)
            {
                const Segment& g = L.segments[l][next[l]];
                const double* f = &g.from.a1;
                const double* d = &g.delta.a1;
                for (int32_t i = 0; i < 5; ++i)
                {
                    from[i][l] = f[i];
                    delta[i][l] = d[i];
                }
                if (next[l] + 1 < L.segmentCount[l])
                    end = std::min(end, L.segments[l][next[l] + 1].start);
            }
            Double4 fc[5], dc[5];
            for (int32_t i = 0; i < 5; ++i)
            {
                fc[i] = *reinterpret_cast<const Double4*>(from[i]) * c;
                dc[i] = *reinterpret_cast<const Double4*>(delta[i]) * c;
            }
            for (; k < end; ++k)
            {
                const Double4 t = L.fractions[k];
                for (int32_t i = 0; i < 5; ++i) r[i] = r[i] * keep + (fc[i] + dc[i] * t);
                step(k);
            }
            for (int32_t l = 0; l < kLanes; ++l)
                if (next[l] + 1 < L.segmentCount[l] && L.segments[l][next[l] + 1].start == end)
                    ++next[l];
        }
    }
    else
    {
        Double4 tc[5];
        for (int32_t i = 0; i < 5; ++i) tc[i] = L.target[i] * c;
        for (int32_t k = 0; k < n; ++k)
        {
            for (int32_t i = 0; i < 5; ++i) r[i] = r[i] * keep + tc[i];
            step(k);
        }
    }
    for (int32_t i = 0; i < 5; ++i) L.running[i] = r[i];
    L.x1 = x1;
    L.x2 = x2;
    L.y1 = y1;
    L.y2 = y2;
    L.dc = s;
    L.gain = gain;
}

// The loop for the processor the library runs on: the baseline, or AVX2 with FMA.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
runFixed(Lanes& L, int32_t n)
{
    filterLanes<false>(L, n);
}
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
runPerSample(Lanes& L, int32_t n)
{
    filterLanes<true>(L, n);
}

// Four blocks into lane order (block l's sample k to lane l of vector k), four samples at a time,
// and back.
void transpose(const float* const* blocks, Float4* lanes, int32_t n)
{
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        Float4 r[kLanes];
        for (int32_t l = 0; l < kLanes; ++l) std::memcpy(&r[l], blocks[l] + k, sizeof(Float4));
        const Float4 t0 = __builtin_shuffle(r[0], r[1], Int4{0, 4, 1, 5});
        const Float4 t1 = __builtin_shuffle(r[2], r[3], Int4{0, 4, 1, 5});
        const Float4 t2 = __builtin_shuffle(r[0], r[1], Int4{2, 6, 3, 7});
        const Float4 t3 = __builtin_shuffle(r[2], r[3], Int4{2, 6, 3, 7});
        lanes[k] = __builtin_shuffle(t0, t1, Int4{0, 1, 4, 5});
        lanes[k + 1] = __builtin_shuffle(t0, t1, Int4{2, 3, 6, 7});
        lanes[k + 2] = __builtin_shuffle(t2, t3, Int4{0, 1, 4, 5});
        lanes[k + 3] = __builtin_shuffle(t2, t3, Int4{2, 3, 6, 7});
    }
    for (; k < n; ++k)
        for (int32_t l = 0; l < kLanes; ++l) lanes[k][l] = blocks[l][k];
}

void transpose(const Float4* lanes, float* const* blocks, int32_t n)
{
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const Float4 t0 = __builtin_shuffle(lanes[k], lanes[k + 1], Int4{0, 4, 1, 5});
        const Float4 t1 = __builtin_shuffle(lanes[k + 2], lanes[k + 3], Int4{0, 4, 1, 5});
        const Float4 t2 = __builtin_shuffle(lanes[k], lanes[k + 1], Int4{2, 6, 3, 7});
        const Float4 t3 = __builtin_shuffle(lanes[k + 2], lanes[k + 3], Int4{2, 6, 3, 7});
        const Float4 r[kLanes] = {__builtin_shuffle(t0, t1, Int4{0, 1, 4, 5}),
                                  __builtin_shuffle(t0, t1, Int4{2, 3, 6, 7}),
                                  __builtin_shuffle(t2, t3, Int4{0, 1, 4, 5}),
                                  __builtin_shuffle(t2, t3, Int4{2, 3, 6, 7})};
        for (int32_t l = 0; l < kLanes; ++l) std::memcpy(blocks[l] + k, &r[l], sizeof(Float4));
    }
    for (; k < n; ++k)
        for (int32_t l = 0; l < kLanes; ++l) blocks[l][k] = lanes[k][l];
}

void setLane(Double4* lanes, int32_t l, const CFiltreLigne::Coefficients& c)
{
    lanes[0][l] = c.a1;
    lanes[1][l] = c.a2;
    lanes[2][l] = c.b0;
    lanes[3][l] = c.b1;
    lanes[4][l] = c.b2;
}

CFiltreLigne::Coefficients lane(const Double4* lanes, int32_t l)
{
    return {lanes[0][l], lanes[1][l], lanes[2][l], lanes[3][l], lanes[4][l]};
}
} // namespace

void CFiltreLigne::processSideBySide(CFiltreLigne* const* filters, int32_t count)
{
    // The filters whose block reaches the filter loop, in groups of four.
    CFiltreLigne* group[kLanes];
    int32_t size = 0;
    Lanes L;
    const float* inputs[kLanes];
    float* outputs[kLanes];
    alignas(16) static constexpr float silence[kLaneBlock] = {};
    alignas(16) float scratch[kLaneBlock];
    Segment segmentStore[kLanes][kLaneBlock];
    const auto run = [&]
    {
        const int32_t n = group[0]->blockLength_;
        bool perSample = false;
        for (int32_t l = 0; l < size; ++l) perSample = perSample || group[l]->perSampleDesign_;
        for (int32_t l = 0; l < kLanes; ++l)
        {
            // A lane left empty runs a copy of the first filter's state on silence.
            CFiltreLigne& f = *group[l < size ? l : 0];
            const bool used = l < size;
            setLane(L.running, l, f.running_);
            setLane(L.target, l, f.target_);
            L.x1[l] = used ? f.x1_ : 0.0;
            L.x2[l] = used ? f.x2_ : 0.0;
            L.y1[l] = used ? f.y1_ : 0.0;
            L.y2[l] = used ? f.y2_ : 0.0;
            L.c[l] = f.modulationCoeff_;
            L.keep[l] = 1.0 - static_cast<double>(f.modulationCoeff_);
            L.saturate[l] = f.saturate_ ? -1 : 0;
            L.dc[l] = used ? f.dcState_ : 0.0f;
            L.dcPole[l] = f.dcPole_;
            L.dcPoleComplement[l] = f.dcPoleComplement_;
            L.gain[l] = f.gain_;
            L.gainTarget[l] = f.gainTarget_;
            L.gainCoeff[l] = f.gainCoeff_;
            inputs[l] = used ? f.output_.buffer() : silence;
            // Without a per-sample modulation in any lane, the designs are the targets; a lane
            // left empty holds the first filter's target.
            if (perSample)
            {
                double* fractions = reinterpret_cast<double*>(&L.fractions[0]) + l;
                Segment* segments = segmentStore[l];
                if (used)
                    L.segmentCount[l] = f.designSegments(segments, fractions, kLanes);
                else
                {
                    segments[0] = {0, f.target_, {0.0, 0.0, 0.0, 0.0, 0.0}};
                    L.segmentCount[l] = 1;
                    for (int32_t k = 0; k < n; ++k) fractions[k * kLanes] = 0.0;
                }
                L.segments[l] = segments;
            }
        }
        transpose(inputs, L.audio, n);
        if (perSample)
        {
            runPerSample(L, n);
        }
        else
            runFixed(L, n);
        // A lane left empty writes its silence to a scratch block.
        for (int32_t l = 0; l < kLanes; ++l)
            outputs[l] = l < size ? group[l]->output_.buffer() : scratch;
        transpose(L.audio, outputs, n);
        for (int32_t l = 0; l < size; ++l)
        {
            CFiltreLigne& f = *group[l];
            f.running_ = lane(L.running, l);
            f.x1_ = L.x1[l];
            f.x2_ = L.x2[l];
            f.y1_ = L.y1[l];
            f.y2_ = L.y2[l];
            // The blocker's state is flushed once a block, as the filter loop does.
            f.dcState_ = dsp::flushTiny(L.dc[l], 1e-37f);
            f.gain_ = L.gain[l];
            f.endBlock();
        }
        size = 0;
    };
    for (int32_t i = 0; i < count; ++i)
    {
        CFiltreLigne& f = *filters[i];
        if (f.blockLength_ > kLaneBlock || (size > 0 && f.blockLength_ != group[0]->blockLength_))
        {
            f.process();
            continue;
        }
        if (!f.beginBlock()) continue;
        group[size++] = &f;
        if (size == kLanes) run();
    }
    if (size > 0) run();
}
