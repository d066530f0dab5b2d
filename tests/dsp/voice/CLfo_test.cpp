#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/CLfo.h"
#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"

namespace
{
constexpr int kBlock = 44;
// At 44 kHz a block lasts exactly one millisecond.
constexpr float kRate = 44000.0f;

struct Source
{
    float values[kMaxBlockLength] = {};
    ModOutput out;
    Source() { out.data = values; }
    void set(float v) { std::fill(std::begin(values), std::end(values), v); }
};

struct Flags
{
    int32_t a = 1, b = 1, c = 0, d = 0;
};

struct Rig
{
    CLfo lfo;
    float sampleRate;

    explicit Rig(float rate = kRate, Flags f = {}) : sampleRate(rate)
    {
        CSharedTables::acquire();
        EXPECT_EQ(lfo.init(rate, CSharedTables::get(CSharedTables::kSine8192), kBlock, f.a, f.b,
                           f.c, f.d),
                  0);
    }
    ~Rig()
    {
        lfo.free();
        CSharedTables::release();
    }
    const ModOutput* take(int32_t kind) { return lfo.getSource(kind); }
    // Runs `blocks` blocks and collects the block value of one output.
    std::vector<float> run(int blocks, const ModOutput* out)
    {
        std::vector<float> v(blocks);
        for (int b = 0; b < blocks; ++b)
        {
            lfo.process();
            v[b] = out->data[0];
        }
        return v;
    }
    double blockSeconds() const { return kBlock / static_cast<double>(sampleRate); }
    float samplesPerMs() const { return sampleRate * 0.001f; }
};

// Mean period, in blocks, between upward zero crossings (interpolated within the block).
double meanCrossingPeriod(const std::vector<float>& x, int* crossings = nullptr)
{
    std::vector<double> at;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            at.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    if (crossings) *crossings = static_cast<int>(at.size());
    if (at.size() < 2) return 0.0;
    return (at.back() - at.front()) / static_cast<double>(at.size() - 1);
}

// ---------------------------------------------------------------------------------------------

// Periods over 10 s, for the sine and for the shaped generator (through its square).
TEST(Lfo, PeriodOverTenSeconds)
{
    struct Case
    {
        const char* name;
        float sampleRate, rate;
        double factor;
        int32_t sync;
        float tempo;
        int32_t flagB;
        double hz; // the shaped generator's rate; the sine runs at twice it when flag B is 0
    };
    const Case cases[] = {
        {"free 2 -> 1 Hz (the free rate is half)", kRate, 2.0f, 1.0, 0, 120, 1, 1.0},
        {"free 0.5 -> 0.25 Hz", kRate, 0.5f, 1.0, 0, 120, 1, 0.25},
        {"free 20 -> 10 Hz", kRate, 20.0f, 1.0, 0, 120, 1, 10.0},
        {"flag B 0 doubles the sine", kRate, 2.0f, 1.0, 0, 120, 0, 1.0},
        {"free at 44.1 kHz", 44100.0f, 6.0f, 1.0, 0, 120, 1, 3.0},
        {"sync 120 BPM x 2 -> 4 Hz", kRate, 2.0f, 2.0, 1, 120, 1, 4.0},
        {"sync 120 BPM / 2 -> 1 Hz", kRate, 2.0f, -2.0, 1, 120, 1, 1.0},
        {"sync 90 BPM x 1/4", kRate, 2.0f, 0.25, 1, 90, 1, 0.375},
        {"sync 150 BPM / 3", 48000.0f, 2.0f, -3.0, 1, 150, 1, 150.0 / 180.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.sampleRate, Flags{1, c.flagB, 0, 0});
        rig.lfo.setWaveforms(1, 0, 0, 0, 1, 0);
        rig.lfo.setTempoSync(c.sync, c.tempo);
        rig.lfo.setRate(c.rate, c.factor);
        const ModOutput* sine = rig.take(CLfo::kOutSineRaw);
        const ModOutput* square = rig.take(CLfo::kOutSquareRaw);
        const int blocks = static_cast<int>(10.0 / rig.blockSeconds());
        std::vector<float> s(blocks), q(blocks);
        for (int b = 0; b < blocks; ++b)
        {
            rig.lfo.process();
            s[b] = sine->data[0];
            q[b] = square->data[0];
        }
        const double sineHz = c.flagB != 0 ? c.hz : 2.0 * c.hz;
        int sineCrossings = 0, squareEdges = 0;
        const double sinePeriod = meanCrossingPeriod(s, &sineCrossings) * rig.blockSeconds();
        const double squarePeriod = meanCrossingPeriod(q, &squareEdges) * rig.blockSeconds();
        EXPECT_NEAR(sineCrossings, 10.0 * sineHz, 1.0);
        EXPECT_NEAR(squareEdges, 10.0 * c.hz, 1.0);
        EXPECT_NEAR(sinePeriod * sineHz, 1.0, 1e-3);
        // Square edges fall on block boundaries: within one block per measured span.
        EXPECT_NEAR(squarePeriod, 1.0 / c.hz, 1.5 * rig.blockSeconds());
        EXPECT_FLOAT_EQ(rig.lfo.currentRate(), static_cast<float>(c.hz));
    }
}

// A synchronised rate of 0 used to give an infinite period and a NaN segment threshold, which
// froze the shaped generator for good. It now runs at the slowest rate and recovers.
TEST(Lfo, SynchronisedRateOfZeroStaysFinite)
{
    struct Case
    {
        double factor;
        float tempo;
    };
    for (const Case c : {Case{0.0, 120.0f}, Case{1.0, 0.0f}, Case{-0.0, 120.0f}, Case{2, -60}})
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " tempo " << c.tempo);
        Rig rig;
        rig.lfo.setWaveforms(1, 1, 1, 0, 1, 1);
        std::vector<const ModOutput*> outs;
        for (int32_t k = CLfo::kOutMix; k <= CLfo::kOutRandomRaw; ++k) outs.push_back(rig.take(k));
        rig.lfo.setTempoSync(1, c.tempo);
        rig.lfo.setRate(2.0f, c.factor);
        for (int b = 0; b < 2000; ++b)
        {
            rig.lfo.process();
            for (const ModOutput* o : outs) ASSERT_TRUE(std::isfinite(o->data[0])) << b;
        }
        EXPECT_TRUE(std::isfinite(rig.lfo.period()));
        EXPECT_GT(rig.lfo.currentRate(), 0.0f);

        rig.lfo.setTempoSync(1, 120.0f);
        rig.lfo.setRate(2.0f, 4.0); // 8 Hz
        const auto square = rig.run(1000, outs[CLfo::kOutSquareRaw - CLfo::kOutMix]);
        int edges = 0;
        meanCrossingPeriod(square, &edges);
        EXPECT_NEAR(edges, 8, 1);
    }
}

TEST(Lfo, NonFiniteSettersAndSourcesLeaveItRunning)
{
    Rig rig;
    Source bad;
    bad.set(std::nanf(""));
    const float nan = std::nanf("");
    rig.lfo.setWaveforms(1, 1, 1, 0, 1, 1);
    const ModOutput* mix = rig.take(CLfo::kOutMix);
    const ModOutput* square = rig.take(CLfo::kOutSquareRaw);
    rig.lfo.setRate(4.0f, 1.0);
    rig.lfo.setRate(nan, nan);
    rig.lfo.setTempoSync(0, nan);
    rig.lfo.setSymmetry(nan);
    rig.lfo.setLevel(nan);
    rig.lfo.setDelay(nan, nan);
    rig.lfo.setSampleRate(nan);
    for (int32_t kind = CLfo::kInRate; kind <= CLfo::kInSymmetry; ++kind)
    {
        rig.lfo.connect(kind, &bad.out, 1, 0, 1);
        rig.lfo.setAmount(1, kind, 1.0f);
        rig.lfo.setAmount(1, kind, nan);
    }
    rig.lfo.connectTrigger(CLfo::kInGate, &bad.out, 2);
    rig.lfo.connectTrigger(CLfo::kInRetrigger, &bad.out, 3);
    std::vector<float> m(2000), q(2000);
    for (int b = 0; b < 2000; ++b)
    {
        rig.lfo.process();
        m[b] = mix->data[0];
        q[b] = square->data[0];
    }
    EXPECT_TRUE(offline::allFinite(m));
    int edges = 0;
    meanCrossingPeriod(q, &edges);
    EXPECT_NEAR(edges, 4, 1) << "still 2 Hz";
}

// Effective symmetry, seen as the share of each cycle the square spends low (the rising
// segment).
TEST(Lfo, Symmetry)
{
    struct Case
    {
        const char* name;
        float symmetry;
        int32_t flagD;
        float sum; // symmetry modulation (no entry when 0)
        float expected;
    };
    const Case cases[] = {
        {"plain 0.5", 0.5f, 1, 0, 0.5f},
        {"0.25 + 0.5 (flag D)", 0.25f, 1, 0.5f, 0.75f},
        {"0.25 x 1.5 (flag D clear)", 0.25f, 0, 0.5f, 0.375f},
        {"upper bound after modulation", 0.9f, 1, 0.5f, 0.99f},
        {"lower bound after modulation", 0.5f, 0, -2.0f, 0.01f},
        {"setter lower bound", 0.0f, 1, 0, 0.01f},
        {"setter upper bound", 1.5f, 1, 0, 0.99f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(kRate, Flags{1, 1, 0, c.flagD});
        Source one;
        one.set(1.0f);
        rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
        rig.lfo.setRate(2.0f, 1.0); // 1 Hz
        rig.lfo.setSymmetry(c.symmetry);
        if (c.sum != 0.0f)
        {
            rig.lfo.connect(CLfo::kInSymmetry, &one.out, 9, 0, 1);
            rig.lfo.setAmount(9, CLfo::kInSymmetry, c.sum);
        }
        const auto q = rig.run(10000, rig.take(CLfo::kOutSquareRaw));
        EXPECT_FLOAT_EQ(rig.lfo.effectiveSymmetry(), c.expected);
        const double low = std::count(q.begin(), q.end(), -1.0f) / 10000.0;
        EXPECT_NEAR(low, c.expected, 0.002);
        int edges = 0;
        meanCrossingPeriod(q, &edges);
        EXPECT_NEAR(edges, 10, 1) << "the period does not depend on the symmetry";
    }
}

// The level after a gate opens: zero for the delay (whole blocks), then a one-pole fade-in. The
// level acts from the block after it is computed; it shows as square / raw square.
TEST(Lfo, DelayInBlocksAndFadeIn)
{
    struct Case
    {
        float delayMs, fadeMs;
        int32_t delayBlocks;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},    // fade raised to 0.01 ms: a jump
        {0.99f, 1.0f, 0},   // 43.7 samples: less than a block
        {10.0f, 50.0f, 10}, // 441 samples
        {100.0f, 10.0f, 100}, {1000.0f, 100.0f, 1002},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delayMs << " fade " << c.fadeMs);
        Rig rig(44100.0f);
        Source gate;
        rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
        rig.lfo.setDelay(c.delayMs, c.fadeMs);
        EXPECT_EQ(rig.lfo.delayBlocks(), c.delayBlocks);
        rig.lfo.connectTrigger(CLfo::kInGate, &gate.out, 5);
        const ModOutput* scaled = rig.take(CLfo::kOutSquare);
        const ModOutput* raw = rig.take(CLfo::kOutSquareRaw);
        gate.set(1.0f);
        const double coef = 1.0 - std::exp(-kBlock / (static_cast<double>(rig.samplesPerMs()) *
                                                      std::max(0.01f, c.fadeMs)));
        for (int b = 0; b <= c.delayBlocks + 20; ++b)
        {
            rig.lfo.process();
            const float level = scaled->data[0] * raw->data[0];
            double expected = 1.0; // block 0 still carries the level from before the gate
            if (b >= 1)
                expected = b <= c.delayBlocks ? 0.0 : 1.0 - std::pow(1.0 - coef, b - c.delayBlocks);
            ASSERT_NEAR(level, expected, 2e-6) << "block " << b;
        }
    }
}

// Gate thresholds of the level: above 0.4 opens (restarting the delay), below 0.1 closes, between
// keeps the gate as it is. Delay 2 blocks, fade 1 ms.
TEST(Lfo, GateHysteresisOfTheLevel)
{
    Rig rig;
    Source gate;
    rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
    rig.lfo.setDelay(2.0f, 1.0f);
    rig.lfo.connectTrigger(CLfo::kInGate, &gate.out, 5);
    rig.take(CLfo::kOutSquare);
    const float c = static_cast<float>(1.0 - std::exp(-kBlock / (rig.samplesPerMs() * 1.0)));
    struct Step
    {
        float gate, level;
    };
    const Step steps[] = {
        {1.0f, 0.0f}, {0.2f, 0.0f}, // opens at 0; between keeps counting
        {0.2f, c},                  // past the delay: fading in
        {0.05f, c},   {0.3f, c},    // closes, holds its level; 0.3 does not reopen
        {0.5f, 0.0f}, {0.5f, 0.0f}, // reopens: back to 0 and a new delay
        {0.5f, c},    {0.5f, c + (1 - c) * c},
    };
    for (const auto& s : steps)
    {
        gate.set(s.gate);
        rig.lfo.process();
        EXPECT_NEAR(rig.lfo.level(), s.level, 1e-6) << "gate " << s.gate;
    }
}

// The gate reads the sum of its entries however they change: compared block by block with a
// gate of one source that carries that sum.
TEST(Lfo, GateFollowsItsEntriesAsTheyChange)
{
    Rig rig, ref;
    Source a, b, sum;
    for (Rig* r : {&rig, &ref})
    {
        r->lfo.setWaveforms(0, 0, 0, 0, 1, 0);
        r->lfo.setDelay(2.0f, 1.0f);
        r->take(CLfo::kOutSquare);
    }
    ref.lfo.connectTrigger(CLfo::kInGate, &sum.out, 9);
    enum Change
    {
        None,
        ConnectA,
        ConnectB,
        DisconnectA,
        DisconnectB
    };
    struct Step
    {
        Change change;
        float a, b;
    };
    // The list never runs empty: a gate without entries leaves the level free.
    const Step steps[] = {
        {ConnectA, 1.0f, 0.0f},     {None, 0.05f, 0.0f},     {ConnectB, 0.05f, 0.5f},
        {DisconnectA, 1.0f, 0.05f}, {None, 1.0f, 0.5f},      {ConnectA, 0.02f, 1.0f},
        {DisconnectB, 0.02f, 1.0f}, {ConnectB, 0.5f, 0.02f},
    };
    bool hasA = false, hasB = false;
    for (const Step& s : steps)
    {
        switch (s.change)
        {
        case ConnectA:
            rig.lfo.connectTrigger(CLfo::kInGate, &a.out, 1);
            hasA = true;
            break;
        case ConnectB:
            rig.lfo.connectTrigger(CLfo::kInGate, &b.out, 2);
            hasB = true;
            break;
        case DisconnectA:
            rig.lfo.disconnectTrigger(CLfo::kInGate, 1);
            hasA = false;
            break;
        case DisconnectB:
            rig.lfo.disconnectTrigger(CLfo::kInGate, 2);
            hasB = false;
            break;
        case None:
            break;
        }
        a.set(s.a);
        b.set(s.b);
        float expected = 0.0f;
        if (hasA) expected += s.a;
        if (hasB) expected += s.b;
        sum.set(expected);
        for (int block = 0; block < 4; ++block)
        {
            rig.lfo.process();
            ref.lfo.process();
            ASSERT_EQ(rig.lfo.level(), ref.lfo.level()) << "step " << (&s - steps);
        }
    }
}

TEST(Lfo, RetriggerAboveFourTenthsHoldsTheShapesAtTheirStart)
{
    for (float sum : {0.4f, 0.41f})
    {
        SCOPED_TRACE(sum);
        Rig rig;
        Source retrigger;
        retrigger.set(sum);
        rig.lfo.setWaveforms(1, 0, 1, 0, 1, 0);
        rig.lfo.setRate(2.0f, 1.0);
        rig.lfo.connectTrigger(CLfo::kInRetrigger, &retrigger.out, 3);
        const ModOutput* sine = rig.take(CLfo::kOutSineRaw);
        const ModOutput* square = rig.take(CLfo::kOutSquareRaw);
        const ModOutput* ramp = rig.take(CLfo::kOutRampRaw);
        std::set<float> sines, squares, ramps;
        for (int b = 0; b < 600; ++b)
        {
            rig.lfo.process();
            sines.insert(sine->data[0]);
            squares.insert(square->data[0]);
            ramps.insert(ramp->data[0]);
        }
        if (sum > 0.4f)
        {
            // Restarted every block: one step past phase 0 (sine) and past 1 (shaped phase).
            ASSERT_EQ(sines.size(), 1u);
            EXPECT_NEAR(*sines.begin(), std::sin(2.0 * M_PI * 0.001), 1e-5);
            EXPECT_EQ(squares, std::set<float>{1.0f});
            ASSERT_EQ(ramps.size(), 1u);
            EXPECT_NEAR(*ramps.begin(), 1.0f - 0.004f, 1e-6);
        }
        else
        {
            EXPECT_GT(sines.size(), 500u);
            EXPECT_EQ(squares.size(), 2u);
        }
    }
}

TEST(Lfo, FiveSlotListsCountFour)
{
    Rig rig;
    Source one;
    one.set(1.0f);
    rig.lfo.setRate(2.0f, 1.0); // 1 Hz
    rig.lfo.setWaveforms(0, 1, 0, 0, 0, 0);
    rig.take(CLfo::kOutTriangle);
    for (int32_t k = 1; k <= 4; ++k)
    {
        EXPECT_EQ(rig.lfo.connect(CLfo::kInRate, &one.out, k, 0, 1), 0) << k;
        rig.lfo.setAmount(k, CLfo::kInRate, 3.0f);
    }
    EXPECT_EQ(rig.lfo.connect(CLfo::kInRate, &one.out, 5, 0, 1), 1);
    EXPECT_EQ(rig.lfo.connect(CLfo::kInRate, &one.out, 6, 0, 1), 1);
    rig.lfo.setAmount(5, CLfo::kInRate, 3.0f);
    rig.lfo.setAmount(6, CLfo::kInRate, 3.0f);
    rig.lfo.process();
    EXPECT_FLOAT_EQ(rig.lfo.currentRate(), std::pow(1.0594631f, 12.0f)) << "four entries: +12";
    EXPECT_EQ(rig.lfo.connect(CLfo::kInRetrigger, &one.out, 7, 0, 1), 0) << "not through connect";

    // Trigger lists: the count stops at four too. Four sources at 0.1 sum to 0.4 (no retrigger);
    // a fifth would pass 0.4 if it were counted.
    Source tenth;
    tenth.set(0.1f);
    for (int32_t k = 0; k < 5; ++k) rig.lfo.connectTrigger(CLfo::kInRetrigger, &tenth.out, 20 + k);
    const ModOutput* square = rig.take(CLfo::kOutSquareRaw);
    const auto q = rig.run(1000, square);
    EXPECT_EQ(std::count(q.begin(), q.end(), -1.0f) > 0, true) << "shapes still run";
}

TEST(Lfo, RateModulationInSemitones)
{
    struct Case
    {
        const char* name;
        float amount;
        float rate; // expected, with a base of 1 Hz
    };
    const Case cases[] = {
        {"+12 doubles", 12.0f, std::pow(1.0594631f, 12.0f)},
        {"-24 quarters", -24.0f, std::pow(1.0594631f, -24.0f)},
        {"clamped at 50 Hz", 120.0f, 50.0f},
        {"clamped at 1e-5 Hz", -300.0f, 1e-5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        Source one;
        one.set(1.0f);
        rig.lfo.setRate(2.0f, 1.0);
        rig.take(CLfo::kOutTriangle);
        rig.lfo.connect(CLfo::kInRate, &one.out, 1, 0, 1);
        rig.lfo.setAmount(1, CLfo::kInRate, c.amount);
        rig.lfo.process();
        EXPECT_FLOAT_EQ(rig.lfo.currentRate(), c.rate);
        // Back to a sum of exactly 0 without a setter: the modulated rate stays.
        one.set(0.0f);
        rig.lfo.process();
        rig.lfo.process();
        EXPECT_FLOAT_EQ(rig.lfo.currentRate(), c.rate);
        rig.lfo.setRate(2.0f, 1.0);
        rig.lfo.process();
        EXPECT_FLOAT_EQ(rig.lfo.currentRate(), 1.0f);
    }
}

// Depth: a one-pole of 8 ms per block toward the sum; range flag 2 maps a bipolar source onto
// 0..|amount| (inverted for a negative amount).
TEST(Lfo, DepthRules)
{
    struct Entry
    {
        int32_t range;
        float amount, value;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        float depth;
    };
    const Case cases[] = {
        {"empty list", {}, 1.0f},
        {"range 2, amount -1, source -1", {{2, -1.0f, -1.0f}}, 1.0f},
        {"range 2, amount 1, source -1", {{2, 1.0f, -1.0f}}, 0.0f},
        {"range 2, amount 0.5, source 0", {{2, 0.5f, 0.0f}}, 0.25f},
        {"range 0, plain product", {{0, 0.5f, 0.6f}}, 0.3f},
        {"range 1, plain product", {{1, 2.0f, 0.25f}}, 0.5f},
        {"two entries add", {{0, 0.5f, 1.0f}, {2, -1.0f, 0.0f}}, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
        const ModOutput* scaled = rig.take(CLfo::kOutSquare);
        const ModOutput* raw = rig.take(CLfo::kOutSquareRaw);
        std::vector<Source> sources(c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i)
        {
            sources[i].set(c.entries[i].value);
            rig.lfo.connect(CLfo::kInDepth, &sources[i].out, static_cast<int32_t>(i),
                            c.entries[i].range, 1);
            rig.lfo.setAmount(static_cast<int32_t>(i), CLfo::kInDepth, c.entries[i].amount);
        }
        const double coef = 1.0 - std::exp(-kBlock / (8.0 * rig.samplesPerMs()));
        rig.lfo.process();
        if (c.entries.empty())
            EXPECT_EQ(rig.lfo.depth(), 1.0f);
        else
            EXPECT_NEAR(rig.lfo.depth(), coef * c.depth, 1e-6) << "one step from 0";
        for (int b = 0; b < 2000; ++b) rig.lfo.process();
        EXPECT_NEAR(rig.lfo.depth(), c.depth, 1e-6);
        EXPECT_NEAR(scaled->data[0] * raw->data[0], c.depth, 1e-6);
    }
}

// Waveform scaling and directions over one 1 Hz cycle.
TEST(Lfo, WaveformShapes)
{
    struct Case
    {
        const char* name;
        int32_t flagA, falling, rising;
        float triangleLow, triangleHigh;
        int rampDirection;
    };
    const Case cases[] = {
        {"flag A set, falling ramp", 1, 1, 0, -1.0f, 1.0f, -1},
        {"flag A clear: (t + 0.5) x 0.8", 0, 1, 0, -0.4f, 1.2f, -1},
        {"rising ramp", 1, 0, 1, -1.0f, 1.0f, +1},
        {"both ramps: rising wins", 1, 1, 1, -1.0f, 1.0f, +1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(kRate, Flags{c.flagA, 1, 0, 0});
        rig.lfo.setWaveforms(0, 1, c.falling, c.rising, 0, 0);
        rig.lfo.setRate(2.0f, 1.0);
        const ModOutput* tri = rig.take(CLfo::kOutTriangle);
        const ModOutput* ramp = rig.take(CLfo::kOutRampRaw);
        std::vector<float> t(2000), r(2000);
        for (int b = 0; b < 2000; ++b)
        {
            rig.lfo.process();
            t[b] = tri->data[0];
            r[b] = ramp->data[0];
        }
        EXPECT_NEAR(*std::min_element(t.begin(), t.end()), c.triangleLow, 0.01f);
        EXPECT_NEAR(*std::max_element(t.begin(), t.end()), c.triangleHigh, 0.01f);
        int up = 0, down = 0;
        for (std::size_t i = 1; i < r.size(); ++i) (r[i] > r[i - 1] ? up : down)++;
        EXPECT_GT(c.rampDirection > 0 ? up : down, 1990);
        // Every element of a block carries the block value.
        for (int i = 0; i < kBlock; ++i) EXPECT_EQ(tri->data[i], tri->data[0]);
    }
}

// Without a gate the mix glides toward the block's waveform sum sample by sample (8 ms one-pole,
// in float) and, once there, holds it: every sample equals the stepped recurrence.
TEST(Lfo, MixGlidesSampleBySampleAndRests)
{
    Rig rig;
    rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
    rig.lfo.setRate(1.0f, 1.0);
    const ModOutput* mix = rig.take(CLfo::kOutMix);
    const ModOutput* square = rig.take(CLfo::kOutSquare);
    const float c = static_cast<float>(1.0 - std::exp(-1.0 / (8.0 * rig.samplesPerMs())));
    float state = 0.0f;
    int moving = 0, resting = 0;
    for (int b = 0; b < 1500; ++b)
    {
        rig.lfo.process();
        const float sum = square->data[0];
        for (int i = 0; i < kBlock; ++i)
        {
            state += (sum - state) * c;
            ASSERT_EQ(mix->data[i], state) << "block " << b << " sample " << i;
        }
        (mix->data[0] == mix->data[kBlock - 1] ? resting : moving)++;
    }
    EXPECT_GT(moving, 20);
    EXPECT_GT(resting, 1000);
}

// A mix resting from the start of its block leaves its buffer as the last block wrote it. The
// buffer zeroed while no one held the LFO must still be written again once it is taken back.
TEST(Lfo, MixRestingWhenReleasedIsWrittenAgainWhenTakenBack)
{
    Rig rig;
    rig.lfo.setWaveforms(0, 0, 0, 0, 1, 0);
    rig.lfo.setRate(0.1f, 1.0);
    const ModOutput* mix = rig.take(CLfo::kOutMix);
    rig.take(CLfo::kOutSquare);
    for (int b = 0; b < 200; ++b) rig.lfo.process();
    const float rest = mix->data[0];
    ASSERT_NE(rest, 0.0f);
    rig.lfo.process();
    ASSERT_EQ(mix->data[0], rest);
    rig.lfo.release(CLfo::kOutMix);
    rig.lfo.release(CLfo::kOutSquare);
    rig.lfo.process();
    ASSERT_EQ(mix->data[0], 0.0f);
    rig.take(CLfo::kOutMix);
    rig.take(CLfo::kOutSquare);
    rig.lfo.process();
    for (int i = 0; i < kBlock; ++i) EXPECT_EQ(mix->data[i], rest) << i;
}

// An LFO with no waveform on passes its blocks doing next to nothing; switching waveforms on later
// must sound exactly as if every block had run in full. The second LFO never rests: a rate
// modulation of amount 0 changes nothing audible but keeps the whole block running.
TEST(Lfo, RestingWithoutWaveformsMatchesRunningInFull)
{
    Rig resting, running;
    Source gate, rateSource, retrigger;
    rateSource.set(1.0f);
    retrigger.set(1.0f);
    const ModOutput* mix[2];
    Rig* rigs[2] = {&resting, &running};
    for (int r = 0; r < 2; ++r)
    {
        CLfo& lfo = rigs[r]->lfo;
        lfo.setRate(3.0f, 1.0);
        lfo.setDelay(3.0f, 2.0f);
        lfo.connectTrigger(CLfo::kInGate, &gate.out, 5);
        // Each instance starts from its own phases: one retrigger aligns them.
        lfo.connectTrigger(CLfo::kInRetrigger, &retrigger.out, 6);
        mix[r] = rigs[r]->take(CLfo::kOutMix);
    }
    running.lfo.connect(CLfo::kInRate, &rateSource.out, 7, kRangeBipolar, 0);
    // Gate held, released, between the thresholds, held again; setters while resting.
    const float gates[] = {1.0f, 1.0f, 1.0f, 0.05f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int b = 0; b < 120; ++b)
    {
        gate.set(gates[b % 10]);
        for (Rig* rig : rigs)
        {
            if (b == 1) rig->lfo.disconnectTrigger(CLfo::kInRetrigger, 6);
            if (b == 12) rig->lfo.setSymmetry(0.3f);
            if (b == 25) rig->lfo.setRate(5.0f, 1.0);
            if (b == 40) rig->lfo.setWaveforms(1, 1, 0, 0, 1, 0);
            rig->lfo.process();
        }
        ASSERT_EQ(resting.lfo.level(), running.lfo.level()) << "block " << b;
        ASSERT_EQ(resting.lfo.currentRate(), running.lfo.currentRate()) << "block " << b;
        ASSERT_EQ(resting.lfo.effectiveSymmetry(), running.lfo.effectiveSymmetry()) << b;
        for (int i = 0; i < kBlock; ++i)
            ASSERT_EQ(mix[0]->data[i], mix[1]->data[i]) << "block " << b << " sample " << i;
    }
    EXPECT_NE(mix[0]->data[0], 0.0f);
}

// The random value: renewed once per cycle into the mix only (flag C clear), or at every quarter
// step of the shaped phase into the random outputs too (flag C set). A held gate snaps the mix so
// that it shows the block values unsmoothed.
TEST(Lfo, RandomRenewal)
{
    for (int32_t flagC : {0, 1})
    {
        SCOPED_TRACE(flagC);
        Rig rig(kRate, Flags{1, 1, flagC, 0});
        Source gate;
        gate.set(1.0f);
        rig.lfo.connectTrigger(CLfo::kInGate, &gate.out, 1);
        rig.lfo.setWaveforms(0, 0, 0, 0, 0, 1);
        rig.lfo.setRate(2.0f, 1.0);
        const ModOutput* mix = rig.take(CLfo::kOutMix);
        const ModOutput* raw = rig.take(CLfo::kOutRandomRaw);
        int changes = 0;
        float previous = 0.0f, rawPeak = 0.0f;
        for (int b = 0; b < 10000; ++b)
        {
            rig.lfo.process();
            if (b > 1 && mix->data[0] != previous) ++changes;
            previous = mix->data[0];
            rawPeak = std::max(rawPeak, std::fabs(raw->data[0]));
            ASSERT_LE(std::fabs(mix->data[0]), 1.0f);
        }
        if (flagC == 0)
        {
            EXPECT_NEAR(changes, 10, 1);
            EXPECT_EQ(rawPeak, 0.0f) << "the random outputs are not written";
        }
        else
        {
            EXPECT_GT(changes, 120);
            EXPECT_GT(rawPeak, 0.0f);
        }
    }
}

// Asking for an output switches its generator on; setWaveforms overrides the switches.
TEST(Lfo, GetSourceSwitchesItsGeneratorOn)
{
    Rig rig;
    Source gate;
    gate.set(1.0f);
    rig.lfo.connectTrigger(CLfo::kInGate, &gate.out, 1);
    rig.lfo.setWaveforms(0, 1, 0, 0, 0, 0);
    rig.lfo.setRate(6.0f, 1.0);
    const ModOutput* mix = rig.take(CLfo::kOutMix);
    const ModOutput* tri = rig.take(CLfo::kOutTriangle);
    for (int b = 0; b < 5; ++b) rig.lfo.process();
    EXPECT_EQ(mix->data[0], tri->data[0]);

    const ModOutput* square = rig.take(CLfo::kOutSquare);
    for (int b = 0; b < 5; ++b) rig.lfo.process();
    EXPECT_FLOAT_EQ(mix->data[0], tri->data[0] + square->data[0]);
    EXPECT_NE(square->data[0], 0.0f);

    rig.lfo.setWaveforms(0, 1, 0, 0, 0, 0);
    const float stale = square->data[0];
    for (int b = 0; b < 400; ++b)
    {
        rig.lfo.process();
        ASSERT_EQ(mix->data[0], tri->data[0]);
        ASSERT_EQ(square->data[0], stale) << "held but switched off: keeps its last value";
    }
}

TEST(Lfo, LastReleaseZeroesTheOutputsOnceAndStops)
{
    Rig rig;
    rig.lfo.setWaveforms(1, 1, 0, 0, 0, 0);
    rig.lfo.setRate(2.0f, 1.0);
    const ModOutput* tri = rig.take(CLfo::kOutTriangle);
    const ModOutput* sine = rig.take(CLfo::kOutSine);
    EXPECT_EQ(rig.take(CLfo::kOutSpare)->data[0], 0.0f);
    EXPECT_EQ(rig.take(99), &silentOutput());
    for (int b = 0; b < 100; ++b) rig.lfo.process();
    const float before = tri->data[0];
    EXPECT_NE(before, 0.0f);
    EXPECT_NE(sine->data[0], 0.0f);

    rig.lfo.release(CLfo::kOutTriangle);
    rig.lfo.release(CLfo::kOutSpare);
    EXPECT_TRUE(rig.lfo.isActive());
    rig.lfo.release(CLfo::kOutSine);
    rig.lfo.release(99);
    EXPECT_FALSE(rig.lfo.isActive());
    rig.lfo.process();
    for (int i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(tri->data[i], 0.0f);
        EXPECT_EQ(sine->data[i], 0.0f);
    }
    for (int b = 0; b < 100; ++b) rig.lfo.process();
    // Taken again, it continues from where it stopped: about one step (4 x 1 Hz x 1 ms) away.
    rig.take(CLfo::kOutTriangle);
    rig.lfo.process();
    EXPECT_LT(std::fabs(tri->data[0] - before), 0.01f);
}

// Every construction steps one process-wide logistic map; the new state is the instance's seed,
// and the starting phases follow from it.
TEST(Lfo, SeedsComeFromTheClassWideMap)
{
    CLfo a;
    CLfo b;
    EXPECT_EQ(b.seed(), CLfo::stepSeedMap(a.seed()));
    EXPECT_EQ(CLfo::stepSeedMap(0.5), static_cast<double>(3.996f) * 0.25);
    EXPECT_EQ(CLfo::stepSeedMap(0.0), 1e-6);

    Rig rig;
    rig.lfo.setWaveforms(1, 1, 0, 0, 0, 0);
    rig.lfo.setRate(2.0f, 1.0);
    const ModOutput* sine = rig.take(CLfo::kOutSineRaw);
    rig.lfo.process();
    const double start = rig.lfo.seed() * 0.25 + 0.001; // in cycles, after one 1 ms step
    EXPECT_NEAR(sine->data[0], std::sin(2.0 * M_PI * start), 1e-4);
}

TEST(Lfo, SeedMapIsSafeAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    const int32_t instancesBefore = CLfo::instances();
    const double start = CLfo::seedMapState();
    std::vector<std::vector<double>> seeds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&seeds, t]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    CLfo lfo;
                    seeds[t].push_back(lfo.seed());
                }
            });
    for (auto& th : threads) th.join();

    // Every instance took its own step of one chain: together they are the chain from `start`.
    std::multiset<double> taken;
    for (const auto& s : seeds) taken.insert(s.begin(), s.end());
    std::multiset<double> chain;
    double q = start;
    for (int i = 0; i < kThreads * kEach; ++i) chain.insert(q = CLfo::stepSeedMap(q));
    EXPECT_EQ(taken, chain);
    EXPECT_EQ(CLfo::instances(), instancesBefore);
}

TEST(Lfo, FreeAndInitFailures)
{
    CLfo never;
    never.free();
    never.process();
    EXPECT_NE(never.getSource(CLfo::kOutMix)->data, nullptr);

    CLfo tooLong;
    EXPECT_EQ(tooLong.init(kRate, nullptr, kMaxBlockLength + 1, 1, 1, 0, 0), 1);
    tooLong.process();

    // No sine table: the sine reads 0, the rest runs.
    CLfo noTable;
    ASSERT_EQ(noTable.init(kRate, nullptr, kBlock, 1, 1, 0, 0), 0);
    noTable.setWaveforms(1, 1, 0, 0, 0, 0);
    const ModOutput* sine = noTable.getSource(CLfo::kOutSine);
    const ModOutput* tri = noTable.getSource(CLfo::kOutTriangle);
    for (int b = 0; b < 10; ++b) noTable.process();
    EXPECT_EQ(sine->data[0], 0.0f);
    EXPECT_NE(tri->data[0], 0.0f);
    noTable.free();
    noTable.free();
}

TEST(Lfo, ProcessAllocatesNothing)
{
    Rig rig(kRate, Flags{0, 0, 1, 1});
    Source mod, gate, retrigger;
    mod.set(0.3f);
    rig.lfo.setWaveforms(1, 1, 1, 0, 1, 1);
    rig.lfo.setDelay(5.0f, 20.0f);
    for (int32_t kind = CLfo::kInRate; kind <= CLfo::kInSymmetry; ++kind)
    {
        rig.lfo.connect(kind, &mod.out, 1, 2, 1);
        rig.lfo.setAmount(1, kind, 0.5f);
    }
    rig.lfo.connectTrigger(CLfo::kInGate, &gate.out, 2);
    rig.lfo.connectTrigger(CLfo::kInRetrigger, &retrigger.out, 3);
    for (int32_t k = CLfo::kOutMix; k <= CLfo::kOutRandomRaw; ++k) rig.take(k);
    AllocationCounter count;
    for (int b = 0; b < 3000; ++b)
    {
        gate.set(b % 700 < 400 ? 1.0f : 0.0f);
        retrigger.set(b % 500 == 0 ? 1.0f : 0.0f);
        mod.set(static_cast<float>(b % 100) * 0.01f);
        rig.lfo.process();
    }
    for (int32_t k = CLfo::kOutMix; k <= CLfo::kOutRandomRaw; ++k) rig.lfo.release(k);
    rig.lfo.process();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace
