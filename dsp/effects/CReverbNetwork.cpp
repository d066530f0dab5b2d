#include "dsp/effects/CReverbNetwork.h"

#include <algorithm>
#include <cmath>

namespace
{
// One tank of a configuration, per channel: output taps (ms, gain), all-pass stages in order
// (delay A ms, delay B ms, gain) and the feedback read (ms).
struct TankChannel
{
    float taps[3][2];
    float stages[8][3];
    float feedbackMs;
};
struct TankLayout
{
    int32_t taps;
    int32_t stages;
    TankChannel left;
    TankChannel right;
};

constexpr TankLayout kLayouts[CReverbNetwork::kTankCount] = {
    {2,
     6,
     {{{9.1f, 0.7f}, {81.3f, 0.1f}},
      {{0.6f, 8.3f, 0.1f},
       {1.3f, 4.1f, 0.4f},
       {5.1f, 7.3f, 0.3f},
       {16.1f, 71.1f, 0.1f},
       {19.7f, 31.5f, 0.7f},
       {41.8f, 59.5f, 0.5f}},
      101.3f},
     {{{9.3f, 0.7f}, {85.1f, 0.1f}},
      {{0.7f, 8.1f, 0.1f},
       {1.1f, 4.7f, 0.4f},
       {5.5f, 7.1f, 0.3f},
       {17.1f, 71.1f, 0.3f},
       {18.7f, 30.7f, 0.7f},
       {42.3f, 59.9f, 0.5f}},
      105.7f}},
    {3,
     6,
     {{{36.1f, 0.34f}, {137.1f, 0.3f}, {192.1f, 0.28f}},
      {{1.0f, 35.1f, 0.3f},
       {2.0f, 10.3f, 0.7f},
       {11.3f, 33.3f, 0.5f},
       {40.0f, 70.1f, 0.5f},
       {152.1f, 191.1f, 0.3f},
       {153.5f, 162.8f, 0.6f}},
      299.1f},
     {{{37.1f, 0.34f}, {137.9f, 0.3f}, {191.2f, 0.28f}},
      {{1.1f, 34.1f, 0.3f},
       {2.3f, 9.7f, 0.7f},
       {10.5f, 32.7f, 0.5f},
       {40.1f, 89.6f, 0.5f},
       {150.7f, 189.1f, 0.3f},
       {154.1f, 160.9f, 0.6f}},
      305.1f}},
    {3,
     8,
     {{{28.1f, 0.34f}, {163.7f, 0.14f}, {288.9f, 0.14f}},
      {{1.0f, 9.1f, 0.3f},
       {10.1f, 22.3f, 0.3f},
       {45.1f, 132.1f, 0.5f},
       {50.3f, 112.5f, 0.25f},
       {166.9f, 286.1f, 0.5f},
       {170.1f, 246.7f, 0.25f},
       {250.7f, 280.3f, 0.25f},
       {0.7f, 26.5f, 0.1f}},
      287.1f},
     {{{28.1f, 0.34f}, {160.7f, 0.14f}, {295.1f, 0.14f}},
      {{1.0f, 9.1f, 0.3f},
       {10.1f, 22.3f, 0.3f},
       {46.7f, 133.3f, 0.5f},
       {50.1f, 115.1f, 0.25f},
       {167.3f, 285.3f, 0.5f},
       {170.3f, 243.2f, 0.25f},
       {250.7f, 282.5f, 0.25f},
       {0.7f, 26.4f, 0.1f}},
      301.5f}},
};

// Feedback matrices: feed of tank r = sum over c of kMatrix[type - 1][channel][r][c] x o_c.
constexpr double kMatrix[3][2][3][3] = {
    {{{0.2, 0.2, 0.05}, {1.0, 1.0, 0.05}, {0.0, 0.0, 0.0}},
     {{0.2, 0.195, 0.055}, {1.0, 0.95, 0.055}, {0.0, 0.0, 0.0}}},
    {{{0.0205, 0.1, 0.2}, {1.0, 0.1, 0.5}, {0.45, 1.0, 0.5}},
     {{0.0205, 0.11, 0.19}, {1.0, 0.11, 0.49}, {0.45, 1.0, 0.5}}},
    {{{1.0, 0.1, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
     {{1.0, 0.11, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}},
};

constexpr double kInputFlush = 1e-15;

// One nested all-pass stage over `count` consecutive samples whose two ends never meet within
// them: the stage's arithmetic of CReverbTank, free to run several samples per instruction.
[[gnu::always_inline]] inline void allPassRun(double* __restrict a, double* __restrict b, double g,
                                              int32_t count)
{
    for (int32_t j = 0; j < count; ++j)
    {
        const double pa = a[j];
        const double d = b[j] - g * pa;
        a[j] = pa + g * d;
        b[j] = d;
    }
}

// The same where both ends sit at one delay (the b write then wins, as sample by sample).
[[gnu::always_inline]] inline void allPassStretch(double* a, double* b, double g, int32_t count)
{
    if (a != b)
    {
        allPassRun(a, b, g, count);
        return;
    }
    for (int32_t j = 0; j < count; ++j)
    {
        const double d = b[j] - g * a[j];
        a[j] += g * d;
        b[j] = d;
    }
}
// Samples mixed at once: the chunk's feeds and tank outputs sit in arrays on the stack.
constexpr int32_t kMixChunk = 64;

// The damping filters of N running tanks over m samples, each filtering its feed and adding the
// result into its line. The filters are recurrences: the tanks run side by side in one loop so
// that their chains overlap rather than wait on each other.
template <int N>
[[gnu::always_inline]] inline void filterTanks(CReverbTank::Run* runs,
                                               const double (*__restrict feed)[kMixChunk],
                                               int32_t first, int32_t m)
{
    double gain[N], s1[N], s2[N], target[N], smoothing[N], pole2[N], poleSquared[N];
    double* offset[N];
    for (int r = 0; r < N; ++r)
    {
        const CReverbTank::Run& t = runs[r];
        gain[r] = t.feedbackGain;
        s1[r] = t.s1;
        s2[r] = t.s2;
        target[r] = t.feedbackTarget;
        smoothing[r] = t.smoothing;
        pole2[r] = t.pole2;
        poleSquared[r] = t.poleSquared;
        offset[r] = t.offset + first;
    }
    for (int32_t j = 0; j < m; ++j)
        for (int r = 0; r < N; ++r)
        {
            gain[r] += (target[r] - gain[r]) * smoothing[r];
            const double v = pole2[r] * s1[r] + gain[r] * feed[r][j] - poleSquared[r] * s2[r];
            s2[r] = s1[r];
            s1[r] = v;
            offset[r][j] += v;
        }
    for (int r = 0; r < N; ++r)
    {
        runs[r].feedbackGain = gain[r];
        runs[r].s1 = s1[r];
        runs[r].s2 = s2[r];
    }
}

// The mixing of samples [first, end) of a stretch: each tank's feedback tap through the matrix
// and the tank's damping filter back into its line, and the tanks' output taps summed into out.
// Within a stretch no feedback read or output tap touches a position the filter adds to, so the
// work runs in three passes: the feeds, the filters, then the taps; every value comes out of the
// same operations in the same order as sample by sample.
[[gnu::always_inline]] inline void mixChunk(CReverbTank::Run* runs, const int32_t* running,
                                            int32_t n, const double (*matrix)[3], int32_t first,
                                            int32_t end, float* out)
{
    constexpr int32_t kTanks = CReverbNetwork::kTankCount;
    const int32_t m = end - first;
    double feedback[kTanks][kMixChunk];
    for (int32_t k = 0; k < kTanks; ++k)
        for (int32_t j = 0; j < m; ++j) feedback[k][j] = 0.0;
    for (int32_t r = 0; r < n; ++r)
    {
        const double* __restrict f = runs[r].feedback + first;
        double* __restrict o = feedback[running[r]];
        for (int32_t j = 0; j < m; ++j) o[j] = static_cast<float>(f[j]);
    }
    double feed[kTanks][kMixChunk];
    for (int32_t r = 0; r < n; ++r)
    {
        double* __restrict f = feed[r];
        if (matrix)
        {
            const double(&row)[3] = matrix[running[r]];
            for (int32_t j = 0; j < m; ++j)
                f[j] = row[0] * feedback[0][j] + row[1] * feedback[1][j] + row[2] * feedback[2][j];
        }
        else
        {
            for (int32_t j = 0; j < m; ++j) f[j] = 0.0;
        }
    }
    if (n == 3)
        filterTanks<3>(runs, feed, first, m);
    else if (n == 2)
        filterTanks<2>(runs, feed, first, m);
    else if (n == 1)
        filterTanks<1>(runs, feed, first, m);

    float y[kTanks][kMixChunk];
    for (int32_t k = 0; k < kTanks; ++k)
        for (int32_t j = 0; j < m; ++j) y[k][j] = 0.0f;
    for (int32_t r = 0; r < n; ++r)
    {
        const CReverbTank::Run& t = runs[r];
        double sum[kMixChunk];
        for (int32_t j = 0; j < m; ++j) sum[j] = 0.0;
        for (int32_t i = 0; i < t.taps; ++i)
        {
            const double g = t.tapGain[i];
            const double* __restrict x = t.tap[i] + first;
            for (int32_t j = 0; j < m; ++j) sum[j] += g * x[j];
        }
        float* __restrict yr = y[running[r]];
        for (int32_t j = 0; j < m; ++j) yr[j] = static_cast<float>(sum[j]);
    }
    float* __restrict o = out + first;
    for (int32_t j = 0; j < m; ++j)
        o[j] = static_cast<float>(static_cast<double>(y[0][j]) + y[1][j] + y[2][j]);
}

// The samples of a block in stretches short enough that no line position is touched at two
// different delays within one (see CReverbTank::Run::gap): each stretch writes its inputs, runs
// every stage over all of its samples, then mixes and feeds back sample by sample. Every position
// sees the same operations in the same order as sample-by-sample processing. Built for several
// targets: wider vectors take more samples a stage per instruction, and as no product is fused
// into a sum in this file, every target gives the same values.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void
runStretches(CReverbTank::Run* runs, const int32_t* running, int32_t n, const double (*matrix)[3],
             const float* in, float* out, int32_t count)
{
    int32_t stretch = count;
    for (int32_t r = 0; r < n; ++r) stretch = std::min(stretch, runs[r].gap);
    stretch = std::max(stretch, 1);
    for (int32_t first = 0; first < count; first += stretch)
    {
        const int32_t end = std::min(count, first + stretch);
        for (int32_t j = first; j < end; ++j)
        {
            float x = in[j];
            if (std::fabs(x) < kInputFlush) x = 0.0f;
            for (int32_t r = 0; r < n; ++r) runs[r].head[j] = x;
        }
        for (int32_t r = 0; r < n; ++r)
        {
            const CReverbTank::Run& t = runs[r];
            for (int32_t i = 0; i < t.stages; ++i)
                allPassStretch(t.a[i] + first, t.b[i] + first, t.gain[i], end - first);
        }
        for (int32_t j = first; j < end; j += kMixChunk)
            mixChunk(runs, running, n, matrix, j, std::min(end, j + kMixChunk), out);
    }
}
} // namespace

int32_t CReverbNetwork::init(float sampleRate)
{
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 44100.0f;
    sampleRate_ = rate;
    samplesPerMs_ = rate / 1000.0f;
    int32_t failed = 0;
    for (CReverbTank& t : tanks_) failed |= t.init(rate);
    type_ = 2;
    configuration_ = kNone;
    applyConfiguration(kAllTanks);
    return failed;
}

void CReverbNetwork::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f && std::isfinite(sampleRate))) return;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // The tanks convert their stored delays again at the new rate.
    for (CReverbTank& t : tanks_) t.setSampleRate(sampleRate);
}

void CReverbNetwork::free()
{
    for (CReverbTank& t : tanks_) t.free();
}

void CReverbNetwork::clear()
{
    for (CReverbTank& t : tanks_) t.clear();
}

void CReverbNetwork::setDamping(float a, float b)
{
    for (CReverbTank& t : tanks_) t.setDamping(a, b);
}

void CReverbNetwork::setType(int32_t type)
{
    if (type == type_) return;
    type_ = type;
    if (type == 1 || type == 2)
        applyConfiguration(kAllTanks);
    else if (type == 3)
        applyConfiguration(kTwoTanks);
}

void CReverbNetwork::applyConfiguration(Configuration configuration)
{
    configuration_ = configuration;
    tanks_[0].setDisabled(0);
    tanks_[1].setDisabled(0);
    tanks_[2].setDisabled(configuration == kTwoTanks ? 1 : 0);
    for (int32_t k = 0; k < kTankCount; ++k)
    {
        CReverbTank& tank = tanks_[k];
        const TankLayout& layout = kLayouts[k];
        tank.setCounts(layout.taps, layout.stages);
        for (int32_t i = 0; i < layout.taps; ++i)
            tank.setTap(0, i, layout.left.taps[i][0], layout.left.taps[i][1]);
        for (int32_t i = 0; i < layout.taps; ++i)
            tank.setTap(1, i, layout.right.taps[i][0], layout.right.taps[i][1]);
        const TankChannel* channels[2] = {&layout.left, &layout.right};
        for (int32_t c = 0; c < 2; ++c)
        {
            for (int32_t i = 0; i < layout.stages; ++i)
                tank.setStage(c, i, channels[c]->stages[i][0], channels[c]->stages[i][1],
                              channels[c]->stages[i][2]);
            tank.setFeedbackTap(c, channels[c]->feedbackMs, 0.0f);
        }
    }
}

template <int Channel>
void CReverbNetwork::process(float x)
{
    if (std::fabs(x) < kInputFlush) x = 0.0f;
    float o[kTankCount];
    for (int32_t k = 0; k < kTankCount; ++k)
    {
        if constexpr (Channel == 0)
            tanks_[k].writeLeft(x);
        else
            tanks_[k].writeRight(x);
    }
    for (int32_t k = 0; k < kTankCount; ++k)
    {
        if constexpr (Channel == 0)
            o[k] = static_cast<float>(tanks_[k].readFeedbackLeft());
        else
            o[k] = static_cast<float>(tanks_[k].readFeedbackRight());
    }
    const bool known = type_ >= 1 && type_ <= 3;
    for (int32_t r = 0; r < kTankCount; ++r)
    {
        double feed = 0.0;
        if (known)
        {
            const double(&row)[3] = kMatrix[type_ - 1][Channel][r];
            feed = row[0] * o[0] + row[1] * o[1] + row[2] * o[2];
        }
        if constexpr (Channel == 0)
            tanks_[r].injectLeft(feed);
        else
            tanks_[r].injectRight(feed);
    }
    for (CReverbTank& t : tanks_)
    {
        if constexpr (Channel == 0)
            t.advanceLeft();
        else
            t.advanceRight();
    }
}

template <int Channel>
void CReverbNetwork::processBlock(const float* in, float* out, int32_t count)
{
    // The tanks' accesses as straight stretches for the whole block, when none wraps; otherwise
    // the block runs sample by sample.
    CReverbTank::Run runs[kTankCount];
    int32_t running[kTankCount];
    int32_t n = 0;
    bool straight = true;
    for (int32_t k = 0; k < kTankCount; ++k)
    {
        if (tanks_[k].disabled()) continue;
        straight = straight && tanks_[k].beginRun(Channel, count, runs[n]);
        running[n++] = k;
    }
    if (!straight)
    {
        for (int32_t j = 0; j < count; ++j)
        {
            process<Channel>(in[j]);
            out[j] = Channel == 0 ? outputLeft() : outputRight();
        }
        return;
    }

    const bool known = type_ >= 1 && type_ <= 3;
    const double(*matrix)[3] = known ? kMatrix[type_ - 1][Channel] : nullptr;
    runStretches(runs, running, n, matrix, in, out, count);
    for (int32_t r = 0; r < n; ++r) tanks_[running[r]].endRun(Channel, count, runs[r]);
}

void CReverbNetwork::processBlockLeft(const float* in, float* out, int32_t count)
{
    processBlock<0>(in, out, count);
}

void CReverbNetwork::processBlockRight(const float* in, float* out, int32_t count)
{
    processBlock<1>(in, out, count);
}

void CReverbNetwork::processLeft(float x)
{
    process<0>(x);
}

void CReverbNetwork::processRight(float x)
{
    process<1>(x);
}

int64_t CReverbNetwork::memoryBytes() const
{
    int64_t bytes = 0;
    for (const CReverbTank& t : tanks_) bytes += t.memoryBytes();
    return bytes;
}
