#include "dsp/effects/CReverbNetwork.h"
#include "dsp/common/FunctionVersions.h"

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

// The longest delay a tank's layout sets, on either channel: what its lines must hold.
float longestMs(const TankLayout& layout)
{
    float longest = 0.0f;
    for (const TankChannel* c : {&layout.left, &layout.right})
    {
        longest = std::max(longest, c->feedbackMs);
        for (int32_t i = 0; i < layout.taps; ++i) longest = std::max(longest, c->taps[i][0]);
        for (int32_t i = 0; i < layout.stages; ++i)
            longest = std::max({longest, c->stages[i][0], c->stages[i][1]});
    }
    return longest;
}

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
// Samples whose taps are summed at once: the chunk's sums sit in arrays on the stack.
constexpr int32_t kMixChunk = 64;

// The feedback of samples [first, end) of a stretch: each tank's feedback tap through the matrix
// and the tank's damping filter (gain glide included) back into its line. Tank k takes lane k,
// so that the filters, recurrences all, run side by side in one vector; every lane does the
// operations of its tank alone, in the same order as sample by sample, and a tank that does not
// run reads and adds nothing. No feedback read within the stretch touches a position a filter
// adds to.
[[gnu::always_inline]] inline void feedBack(CReverbTank::Run* runs, const int32_t* running,
                                            int32_t n, const double (*matrix)[3], int32_t first,
                                            int32_t end)
{
    using Tanks = double __attribute__((vector_size(32)));
    constexpr int32_t kTanks = CReverbNetwork::kTankCount;
    // column[c]: what tank c's feedback adds to each tank's feed.
    Tanks column[kTanks] = {};
    Tanks gain = {}, s1 = {}, s2 = {}, target = {}, smoothing = {}, pole2 = {}, poleSquared = {};
    const double* feedback[kTanks] = {};
    double* offset[kTanks] = {};
    for (int32_t r = 0; r < n; ++r)
    {
        const CReverbTank::Run& t = runs[r];
        const int32_t k = running[r];
        gain[k] = t.feedbackGain;
        s1[k] = t.s1;
        s2[k] = t.s2;
        target[k] = t.feedbackTarget;
        smoothing[k] = t.smoothing;
        pole2[k] = t.pole2;
        poleSquared[k] = t.poleSquared;
        feedback[k] = t.feedback;
        offset[k] = t.offset;
        if (matrix)
            for (int32_t c = 0; c < kTanks; ++c) column[c][k] = matrix[k][c];
    }
    for (int32_t j = first; j < end; ++j)
    {
        // Each tank's feedback read, rounded to single precision.
        double o[kTanks];
        for (int32_t k = 0; k < kTanks; ++k)
            o[k] = feedback[k] ? static_cast<float>(feedback[k][j]) : 0.0;
        const Tanks feed =
            matrix ? column[0] * o[0] + column[1] * o[1] + column[2] * o[2] : Tanks{};
        gain += (target - gain) * smoothing;
        const Tanks v = pole2 * s1 + gain * feed - poleSquared * s2;
        s2 = s1;
        s1 = v;
        for (int32_t k = 0; k < kTanks; ++k)
            if (offset[k]) offset[k][j] += v[k];
    }
    for (int32_t r = 0; r < n; ++r)
    {
        const int32_t k = running[r];
        runs[r].feedbackGain = gain[k];
        runs[r].s1 = s1[k];
        runs[r].s2 = s2[k];
    }
}

// The tanks' output taps of samples [first, end) summed into out.
[[gnu::always_inline]] inline void tapChunk(const CReverbTank::Run* runs, const int32_t* running,
                                            int32_t n, int32_t first, int32_t end, float* out)
{
    constexpr int32_t kTanks = CReverbNetwork::kTankCount;
    const int32_t m = end - first;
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

// The samples of a block in stretches short enough that the schedule the runs were filled in
// keeps every position's accesses in their order sample after sample (see CReverbTank::Run):
// each stretch writes its inputs, feeds back before or after running every stage over all of its
// samples, then sums the taps. Built for several targets: wider vectors take more samples a stage
// per instruction, and as no product is fused into a sum in this file, every target gives the
// same values.
TS_TARGET_CLONES("arch=x86-64-v3", "default")
void runStretches(CReverbTank::Run* runs, const int32_t* running, int32_t n,
                  const double (*matrix)[3], bool feedbackFirst, const float* in, float* out,
                  int32_t count)
{
    int32_t stretch = count;
    for (int32_t r = 0; r < n; ++r) stretch = std::min(stretch, runs[r].gap);
    stretch = std::max(stretch, 1);
    for (int32_t first = 0; first < count; first += stretch)
    {
        const int32_t end = std::min(count, first + stretch);
        for (int32_t r = 0; r < n; ++r)
        {
            double* __restrict head = runs[r].head;
            for (int32_t j = first; j < end; ++j)
            {
                const double x = in[j];
                head[j] = std::fabs(x) < kInputFlush ? 0.0 : x;
            }
        }
        if (feedbackFirst) feedBack(runs, running, n, matrix, first, end);
        for (int32_t r = 0; r < n; ++r)
        {
            const CReverbTank::Run& t = runs[r];
            for (int32_t i = 0; i < t.stages; ++i)
                allPassStretch(t.a[i] + first, t.b[i] + first, t.gain[i], end - first);
        }
        if (!feedbackFirst) feedBack(runs, running, n, matrix, first, end);
        for (int32_t j = first; j < end; j += kMixChunk)
            tapChunk(runs, running, n, j, std::min(end, j + kMixChunk), out);
    }
}
} // namespace

int32_t CReverbNetwork::init(float sampleRate)
{
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 44100.0f;
    sampleRate_ = rate;
    samplesPerMs_ = rate / 1000.0f;
    int32_t failed = 0;
    for (int32_t k = 0; k < kTankCount; ++k) failed |= tanks_[k].init(rate, longestMs(kLayouts[k]));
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
    // The tanks' accesses as straight stretches, the block split where one would wrap around
    // the end of its line; a tank that holds more stages than a run takes the per-sample calls.
    CReverbTank::Run runs[kTankCount];
    int32_t running[kTankCount];
    int32_t n = 0;
    for (int32_t k = 0; k < kTankCount; ++k)
        if (!tanks_[k].disabled()) running[n++] = k;
    // The schedule that allows the longest stretches over the running tanks.
    int32_t schedule = 0;
    int32_t longest = 0;
    for (int32_t s = 0; s < CReverbTank::kSchedules; ++s)
    {
        int32_t shortest = CReverbTank::kLineLength;
        for (int32_t r = 0; r < n; ++r)
            shortest = std::min(shortest, tanks_[running[r]].stretch(Channel, s));
        if (shortest > longest)
        {
            longest = shortest;
            schedule = s;
        }
    }
    const bool known = type_ >= 1 && type_ <= 3;
    const double(*matrix)[3] = known ? kMatrix[type_ - 1][Channel] : nullptr;
    for (int32_t done = 0; done < count;)
    {
        int32_t m = count - done;
        for (int32_t r = 0; r < n; ++r) m = tanks_[running[r]].straightSamples(Channel, m);
        bool straight = longest > 0;
        for (int32_t r = 0; r < n && straight; ++r)
            straight = tanks_[running[r]].beginRun(Channel, m, schedule, runs[r]);
        if (!straight)
        {
            for (int32_t j = done; j < count; ++j)
            {
                process<Channel>(in[j]);
                out[j] = Channel == 0 ? outputLeft() : outputRight();
            }
            return;
        }
        runStretches(runs, running, n, matrix, (schedule & CReverbTank::kFeedbackFirst) != 0,
                     in + done, out + done, m);
        for (int32_t r = 0; r < n; ++r) tanks_[running[r]].endRun(Channel, m, runs[r]);
        done += m;
    }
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
