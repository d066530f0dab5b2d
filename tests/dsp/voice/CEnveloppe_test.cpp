#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/voice/CEnveloppe.h"
#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"

namespace
{
constexpr int kBlock = 44;

// A source whose whole buffer holds one value.
struct Source
{
    float values[kMaxBlockLength] = {};
    ModOutput out;
    Source() { out.data = values; }
    void set(float v) { std::fill(std::begin(values), std::end(values), v); }
};

// The one-pole coefficient as the envelope forms it: product in float, the rest in double.
float coefficient(float ms, float sampleRate = 44100.0f)
{
    const float product = ms * (sampleRate * 0.001f);
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
}

// An envelope with all four outputs held and trigger, gate and choke sources connected.
struct Rig
{
    CEnveloppe env;
    Source trig, gate, choke;
    const ModOutput* out[4] = {};
    std::vector<float> trace; // output 24, block after block

    explicit Rig(float sampleRate = 44100.0f, bool withTrigger = true)
    {
        EXPECT_EQ(env.init(sampleRate, kBlock), 0);
        for (int k = 0; k < 4; ++k) out[k] = env.getSource(CEnveloppe::kOutValue + k);
        if (withTrigger) env.connectTrigger(CEnveloppe::kInTrigger, &trig.out, 1);
        env.connectTrigger(CEnveloppe::kInGate, &gate.out, 2);
        env.connectTrigger(CEnveloppe::kInChoke, &choke.out, 3);
    }

    int32_t block()
    {
        const int32_t state = env.processBlock();
        trace.insert(trace.end(), out[0]->data, out[0]->data + kBlock);
        return state;
    }
    // A one-block trigger pulse with the gate set to `gateValue` from then on.
    int32_t noteOn(float gateValue = 1.0f)
    {
        trig.set(1.0f);
        gate.set(gateValue);
        const int32_t state = block();
        trig.set(0.0f);
        return state;
    }
    // Runs until the state is `state` (at most `limit` blocks); answers the blocks run.
    int runUntil(int32_t state, int limit = 20000)
    {
        for (int b = 0; b < limit; ++b)
            if (block() == state) return b + 1;
        ADD_FAILURE() << "state " << state << " not reached";
        return limit;
    }
    float last() const { return trace.back(); }
};

std::size_t firstIndexOf(const std::vector<float>& x, float value, std::size_t from = 0)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (x[i] == value) return i;
    return x.size();
}

// ---------------------------------------------------------------------------------------------

struct SegmentCase
{
    float sampleRate, attack, decay, release, initial, peak, sustain;
    std::size_t attackSamples, decaySamples, releaseSamples;
};

// Expected lengths come from the closed form of each segment: the value approaches its target
// (1.4 x peak, 0.8 x sustain, floor - 0.2) by the factor 1 - c(t) per sample and the segment ends
// on the first sample past the end level +- 0.001, with c(t) rounded to float as the envelope
// stores it.
TEST(Envelope, SegmentLengthsFollowTheCurves)
{
    const SegmentCase cases[] = {
        {44100, 10, 100, 100, 0, 1, 0.5f, 552, 7858, 5503},
        {44100, 1, 10, 10, 0, 1, 0, 56, 3047, 1},
        {44100, 0.001f, 0.1f, 10, 0, 1, 1, 1, 1, 788},
        {44100, 50, 1000, 250, 0.25f, 1, 0.8f, 2324, 35488, 14518},
        {44100, 1000, 100, 1000, 0, 0.5f, 0.25f, 55027, 7815, 35543},
        {48000, 10, 100, 100, 0, 1, 0.5f, 601, 8553, 5990},
        {96000, 2, 30, 500, -0.5f, 0.75f, 0.1f, 315, 9973, 66303},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, A " << c.attack << " D " << c.decay
                                        << " R " << c.release);
        Rig rig(c.sampleRate);
        rig.env.setAttack(c.attack);
        rig.env.setDecay(c.decay);
        rig.env.setRelease(c.release);
        rig.env.setInitialLevel(c.initial);
        rig.env.setAttackLevel(c.peak);
        rig.env.setSustainLevel(c.sustain);

        rig.noteOn();
        rig.trace.clear();
        rig.runUntil(CEnveloppe::kSustain);
        const auto& s = rig.trace;
        EXPECT_EQ(s[0], c.initial) << "one sample of delay";
        const std::size_t peakAt = firstIndexOf(s, c.peak);
        EXPECT_EQ(peakAt, c.attackSamples);
        EXPECT_EQ(firstIndexOf(s, c.sustain, peakAt + 1) - peakAt, c.decaySamples);

        rig.block();
        EXPECT_EQ(rig.last(), c.sustain);
        rig.gate.set(0.0f);
        rig.trace.clear();
        rig.runUntil(CEnveloppe::kFinished);
        EXPECT_EQ(firstIndexOf(rig.trace, c.initial) + 1, c.releaseSamples);
    }
}

// The attack, the decay and the release without smoothing are one-pole approaches (in the attack
// the first smoother jumps to the target at once and the output follows it alone): every sample
// stays within one float step of the value that stepping v += (T - v) c sample by sample in
// double gives, however long the segment, and the segment ends on the same sample.
TEST(Envelope, OnePoleSegmentsMatchStepping)
{
    struct Case
    {
        float sampleRate, attack, decay, sustain, release;
    };
    const Case cases[] = {{44100, 0.001f, 3, 0.5f, 10},
                          {44100, 700, 500, 0.3f, 700},
                          {48000, 300, 4000, 0.05f, 3000},
                          {96000, 5, 20, 1, 50}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, A " << c.attack << " D " << c.decay
                                        << " R " << c.release);
        Rig rig(c.sampleRate);
        rig.env.setAttack(c.attack);
        rig.env.setDecay(c.decay);
        rig.env.setSustainLevel(c.sustain);
        rig.env.setRelease(c.release);
        rig.noteOn();
        rig.runUntil(CEnveloppe::kSustain);
        for (int b = 0; b < 2; ++b) rig.block();
        rig.gate.set(0.0f);
        rig.runUntil(CEnveloppe::kFinished);
        const std::vector<float>& x = rig.trace;

        // Steps from `from` (holding `start`) toward `target` until the value passes `end`;
        // answers where the segment handed over.
        auto step = [&](std::size_t from, double start, double target, float ms, double end)
        {
            const double a = coefficient(ms, c.sampleRate);
            double v = start;
            std::size_t i = from + 1;
            for (;; ++i)
            {
                v += (target - v) * a;
                if (target < end ? v < end + 0.001 : v > end - 0.001) break;
                const float want = static_cast<float>(v);
                if (std::fabs(x[i] - want) > std::fabs(want) * 0x1p-23f)
                {
                    ADD_FAILURE() << "sample " << i << ": " << x[i] << " against " << want;
                    return x.size();
                }
            }
            EXPECT_EQ(x[i], static_cast<float>(end)) << "the segment ends at sample " << i;
            return i;
        };
        // The attack from the last sample at 0 toward 1.4 x the peak, ending at the peak.
        std::size_t attackFrom = 0;
        while (attackFrom + 1 < x.size() && x[attackFrom + 1] == 0.0f) ++attackFrom;
        if (c.attack >= 1.0f)
        {
            EXPECT_EQ(step(attackFrom, 0.0, 1.4f, c.attack, 1.0), firstIndexOf(x, 1.0f));
        }
        const std::size_t peakAt = firstIndexOf(x, 1.0f);
        ASSERT_LT(peakAt, x.size());
        // The targets are formed in float: 0.8 x sustain, floor - 0.2.
        if (c.sustain < 1.0f) step(peakAt, 1.0, 0.8f * c.sustain, c.decay, c.sustain);
        const std::size_t releaseFrom = firstIndexOf(x, c.sustain, peakAt);
        std::size_t lastSustain = releaseFrom;
        while (x[lastSustain + 1] == c.sustain) ++lastSustain;
        step(lastSustain, c.sustain, -0.2f, c.release, 0.0);
    }
}

TEST(Envelope, TriggerFromIdleHoldsTheInitialLevelForABlockAndOneSample)
{
    Rig rig;
    rig.env.setInitialLevel(0.3f);
    rig.env.setAttack(1.0f);
    EXPECT_EQ(rig.env.getState(), CEnveloppe::kIdle);
    EXPECT_EQ(rig.noteOn(), CEnveloppe::kDelay);
    EXPECT_EQ(rig.env.takeTrigger(), 1);
    EXPECT_EQ(rig.env.takeTrigger(), 0);
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(rig.trace[i], 0.3f) << i;

    EXPECT_EQ(rig.block(), CEnveloppe::kAttack);
    EXPECT_EQ(rig.trace[kBlock], 0.3f);
    EXPECT_GT(rig.trace[kBlock + 1], 0.3f);
}

TEST(Envelope, HoldKeepsThePeakForTheModulatedHoldTime)
{
    Rig rig;
    Source one;
    one.set(1.0f);
    rig.env.setAttack(1.0f);
    rig.env.setDecay(10.0f);
    rig.env.setSustainLevel(0.5f);
    rig.env.connect(CEnveloppe::kInHoldTime, &one.out, 9, 0, 1);
    rig.env.setAmount(9, CEnveloppe::kInHoldTime, 0.002f); // 2 ms: 88 samples at 44.1 kHz
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);
    const auto atPeak = std::count(rig.trace.begin(), rig.trace.end(), 1.0f);
    EXPECT_EQ(atPeak, 88 + 1) << "the snap sample and the hold";
}

TEST(Envelope, TriggerIsALevelThatRestartsEveryBlock)
{
    Rig rig;
    rig.env.setInitialLevel(0.1f);
    rig.env.setAttack(10.0f);
    rig.trig.set(1.0f);
    rig.gate.set(1.0f);
    for (int b = 0; b < 3; ++b)
    {
        rig.block();
        EXPECT_EQ(rig.env.takeTrigger(), 1) << b;
    }
    // The third start continues from the value reached: its delay sample repeats the last one.
    EXPECT_EQ(rig.trace[2 * kBlock], rig.trace[2 * kBlock - 1]);
    EXPECT_GT(rig.trace[2 * kBlock], 0.1f);
    EXPECT_GT(rig.trace[3 * kBlock - 1], rig.trace[2 * kBlock]);
    rig.trig.set(0.0f);
    rig.block();
    EXPECT_EQ(rig.env.takeTrigger(), 0);
}

// Gate values per block and the state expected after each block. The gate alone drives the
// envelope here (no trigger input): above 0.4 starts, below 0.1 ends, between keeps.
TEST(Envelope, GateHysteresis)
{
    struct Step
    {
        float gate;
        int32_t state;
    };
    const Step steps[] = {
        {0.3f, CEnveloppe::kIdle},     // not high enough to start
        {0.5f, CEnveloppe::kDelay},    // starts (the started block hands over to the delay)
        {0.2f, CEnveloppe::kAttack},   // between the thresholds: keeps the note
        {0.11f, CEnveloppe::kAttack},  //
        {0.05f, CEnveloppe::kRelease}, // ends it
        {0.3f, CEnveloppe::kRelease},  // does not restart
        {0.41f, CEnveloppe::kAttack},  // restarts from the current value
    };
    Rig rig(44100.0f, false);
    rig.env.setAttack(10.0f);
    rig.env.setRelease(100.0f);
    for (const auto& s : steps)
    {
        rig.gate.set(s.gate);
        EXPECT_EQ(rig.block(), s.state) << "gate " << s.gate;
    }
}

TEST(Envelope, TriggerWithoutOpenGateRunsThroughToTheRelease)
{
    struct Case
    {
        float gate;
        int32_t settledState;
    };
    for (const Case c : {Case{0.4f, CEnveloppe::kFinished}, Case{1.0f, CEnveloppe::kSustain}})
    {
        Rig rig;
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setRelease(10.0f);
        rig.env.setSustainLevel(0.5f);
        rig.noteOn(c.gate);
        int32_t state = 0;
        for (int b = 0; b < 200; ++b) state = rig.block();
        EXPECT_EQ(state, c.settledState) << "gate " << c.gate;
        // A gate below 0.1 ends only a note whose gate was opened.
        rig.gate.set(0.0f);
        EXPECT_EQ(rig.block(), c.settledState == CEnveloppe::kSustain ? CEnveloppe::kRelease
                                                                      : CEnveloppe::kFinished);
    }
}

TEST(Envelope, ChokeReleasesOnceInTenMillisecondsAndStaysLatched)
{
    Rig rig;
    rig.env.setAttack(1.0f);
    rig.env.setDecay(1.0f);
    rig.env.setRelease(1000.0f);
    rig.env.setSustainLevel(1.0f);
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);

    rig.choke.set(1.0f);
    rig.trace.clear();
    EXPECT_EQ(rig.block(), CEnveloppe::kChoke);
    rig.runUntil(CEnveloppe::kFinished);
    EXPECT_EQ(firstIndexOf(rig.trace, 0.0f) + 1, 788u) << "c(10 ms) from 1 to the floor";

    // Still high: latched, nothing more happens; a new note with the choke low runs normally.
    EXPECT_EQ(rig.block(), CEnveloppe::kFinished);
    rig.choke.set(0.0f);
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);
    // A choke while idle or finished changes no state, but latches until the next trigger.
    Rig idle;
    idle.choke.set(1.0f);
    EXPECT_EQ(idle.block(), CEnveloppe::kIdle);
    idle.choke.set(0.0f);
    idle.gate.set(1.0f);
    idle.noteOn();
    EXPECT_EQ(idle.block(), CEnveloppe::kAttack);
}

// Per-sample factor of a segment, (e[n+1] - T) / (e[n] - T), T being its target.
double segmentFactor(const std::vector<float>& x, std::size_t n, double target)
{
    return (x[n + 1] - target) / (x[n] - target);
}

double releaseFactor(const std::vector<float>& x, std::size_t n)
{
    return segmentFactor(x, n, -0.2);
}

// With two-stage release on, decay and release run at the coefficient of half their time for
// every block that starts above 0.5 (the block in which the value crosses 0.5 keeps that rate to
// its end); the decay also takes it at once when the attack ends.
TEST(Envelope, TwoStageRatesAboveOneHalf)
{
    Rig rig;
    rig.env.setTwoStageRelease(1);
    rig.env.setAttack(1.0f);
    rig.env.setDecay(100.0f);
    rig.env.setSustainLevel(0.2f);
    rig.env.setRelease(100.0f);
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);
    const std::vector<float> decay = rig.trace;
    rig.env.setSustainLevel(1.0f); // back up through the sustain smoother
    for (int b = 0; b < 100; ++b) rig.block();
    ASSERT_EQ(rig.last(), 1.0f);
    rig.gate.set(0.0f);
    rig.trace.clear();
    rig.runUntil(CEnveloppe::kFinished);
    const std::vector<float> release = rig.trace;

    const double fast = 1.0 - coefficient(50.0f);
    const double slow = 1.0 - coefficient(100.0f);
    struct Segment
    {
        const char* name;
        const std::vector<float>& trace;
        std::size_t start;
        double target;
    };
    const Segment segments[] = {
        {"decay", decay, firstIndexOf(decay, 1.0f), 0.16},
        {"release", release, 0, -0.2},
    };
    for (const auto& s : segments)
    {
        SCOPED_TRACE(s.name);
        const auto& r = s.trace;
        std::size_t crossing = s.start;
        while (r[crossing] > 0.5f) ++crossing;
        const std::size_t blockStart = crossing / kBlock * kBlock;
        ASSERT_GT(blockStart, s.start);
        ASSERT_GT(r[blockStart - 1], 0.5f);
        EXPECT_NEAR(segmentFactor(r, s.start, s.target), fast, 2e-5);
        EXPECT_NEAR(segmentFactor(r, blockStart + kBlock - 2, s.target), fast, 2e-5);
        EXPECT_NEAR(segmentFactor(r, blockStart + kBlock, s.target), slow, 2e-5);
    }
}

TEST(Envelope, SustainFollowsLevelChangesThroughItsSmoother)
{
    Rig rig;
    rig.env.setAttack(1.0f);
    rig.env.setDecay(1.0f);
    rig.env.setSustainLevel(0.0f);
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);
    rig.block();
    EXPECT_EQ(rig.last(), 0.0f);
    rig.env.setSustainLevel(0.6f);
    rig.trace.clear();
    rig.block();
    const double c = coefficient(2.0f);
    EXPECT_NEAR(rig.trace[0], 0.6 * c, 1e-6);
    EXPECT_NEAR(segmentFactor(rig.trace, 20, 0.6), 1.0 - c, 1e-5);
    for (int b = 0; b < 100; ++b) rig.block();
    EXPECT_NEAR(rig.last(), 0.6f, 1e-6);
    EXPECT_EQ(rig.env.getState(), CEnveloppe::kSustain);
}

// A sustain at rest leaves its buffers as the last block wrote them. Whatever happens while it
// rests, each held output must read what the value and the output level make of it.
TEST(Envelope, RestingSustainKeepsEveryHeldOutputCurrent)
{
    enum Step
    {
        LevelMoves,      // the output level's source changes
        TakeDerived,     // the derived outputs are taken while resting
        RetakeAfterMove, // one is given back, the level moves, it is taken again
        SustainMoves,    // the sustain level moves and comes to rest again
    };
    for (const Step step : {LevelMoves, TakeDerived, RetakeAfterMove, SustainMoves})
    {
        SCOPED_TRACE(static_cast<int>(step));
        Rig rig;
        Source levelSource;
        levelSource.set(0.6f);
        rig.env.connect(CEnveloppe::kInOutputLevel, &levelSource.out, 50, kRangeBipolar,
                        kCombineAdd);
        rig.env.setAmount(50, CEnveloppe::kInOutputLevel, 0.5f);
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setSustainLevel(0.5f);
        if (step == TakeDerived)
            for (int k = 1; k < 4; ++k) rig.env.release(CEnveloppe::kOutValue + k);
        rig.noteOn();
        rig.runUntil(CEnveloppe::kSustain);
        for (int b = 0; b < 400; ++b) rig.block();
        switch (step)
        {
        case LevelMoves:
            levelSource.set(-0.2f);
            break;
        case TakeDerived:
            for (int k = 1; k < 4; ++k) rig.env.getSource(CEnveloppe::kOutValue + k);
            break;
        case RetakeAfterMove:
            rig.env.release(CEnveloppe::kOutLevelled);
            levelSource.set(-0.2f);
            rig.block();
            levelSource.set(0.6f);
            rig.block();
            rig.env.getSource(CEnveloppe::kOutLevelled);
            levelSource.set(-0.2f);
            break;
        case SustainMoves:
            rig.env.setSustainLevel(0.25f);
            for (int b = 0; b < 400; ++b) rig.block();
            break;
        }
        rig.block();
        const float level = 1.0f + 0.5f * levelSource.values[0];
        const float v = rig.out[0]->data[0];
        EXPECT_EQ(v, step == SustainMoves ? 0.25f : 0.5f);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(rig.out[0]->data[i], v) << i;
            ASSERT_EQ(rig.out[1]->data[i], v * level) << i;
            ASSERT_EQ(rig.out[2]->data[i], 2.0f * v - 1.0f) << i;
            ASSERT_EQ(rig.out[3]->data[i], (2.0f * v - 1.0f) * level) << i;
        }
    }
}

// Release rates with the pedal: two-stage release sets the pedal hold at every trigger; the hold
// stretches the release by the sustain time until the pedal goes up.
TEST(Envelope, PedalHoldStretchesTheRelease)
{
    struct Case
    {
        const char* name;
        int32_t sustainMode, forcing;
        int32_t pedalAtNoteOff; // pedal down at the note-off
        bool forcedUp;          // sustain mode off: a forced pedal-up call during the release
        bool heldAtStart;       // release runs with the hold
    };
    const Case cases[] = {
        {"sustain mode, pedal up", 1, 0, 0, false, false},
        {"sustain mode, pedal down", 1, 0, 1, false, true},
        {"no sustain mode", 0, 0, 0, false, true},
        {"forcing, forced up", 0, 1, 0, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.env.setTwoStageRelease(1);
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setSustainLevel(0.4f); // below 0.5: only the full rates matter
        rig.env.setRelease(100.0f);
        rig.env.setSustainMode(c.sustainMode, c.forcing, 400.0f);
        rig.noteOn();
        EXPECT_TRUE(rig.env.pedalHold());
        rig.runUntil(CEnveloppe::kSustain);
        rig.env.setSustainPedal(c.pedalAtNoteOff, 0);
        rig.gate.set(0.0f);
        rig.trace.clear();
        rig.block();
        const double held = 1.0 - coefficient(500.0f);
        const double plain = 1.0 - coefficient(100.0f);
        EXPECT_NEAR(releaseFactor(rig.trace, 0), c.heldAtStart ? held : plain, 1e-5);

        // Pedal up (forced where sustain mode is off and forcing on): the hold ends.
        if (c.sustainMode != 0)
            rig.env.setSustainPedal(0, 0);
        else if (c.forcedUp)
            rig.env.setSustainPedal(0, 1);
        rig.block();
        const bool stillHeld = c.sustainMode == 0 && !c.forcedUp;
        EXPECT_NEAR(releaseFactor(rig.trace, kBlock + 1), stillHeld ? held : plain, 1e-5);
    }
}

TEST(Envelope, FinishedOutputsRestAtFixedValuesWhateverTheFloor)
{
    Rig rig;
    rig.env.setInitialLevel(0.25f);
    rig.env.setAttack(1.0f);
    rig.env.setDecay(1.0f);
    rig.env.setRelease(10.0f);
    rig.env.setSustainLevel(0.6f);
    rig.noteOn();
    rig.runUntil(CEnveloppe::kSustain);
    rig.block();
    EXPECT_FLOAT_EQ(rig.out[1]->data[0], 0.6f);
    EXPECT_FLOAT_EQ(rig.out[2]->data[0], 0.2f);
    EXPECT_FLOAT_EQ(rig.out[3]->data[0], 0.2f);
    rig.gate.set(0.0f);
    rig.runUntil(CEnveloppe::kFinished);
    rig.block();
    for (int i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(rig.out[0]->data[i], 0.25f);
        EXPECT_EQ(rig.out[1]->data[i], 0.0f);
        EXPECT_EQ(rig.out[2]->data[i], -1.0f);
        EXPECT_EQ(rig.out[3]->data[i], -1.0f);
    }
    // Polarity: the value outputs are unipolar, the 2e - 1 outputs bipolar.
    EXPECT_NE(rig.out[0]->polarity, kPolarityBipolar);
    EXPECT_NE(rig.out[1]->polarity, kPolarityBipolar);
    EXPECT_EQ(rig.out[2]->polarity, kPolarityBipolar);
    EXPECT_EQ(rig.out[3]->polarity, kPolarityBipolar);
}

// Level modulation by variant. Entries: range flag, combine flag, amount, source value. The
// effective level shows as the sustain value, the peak, or output 25 / output 24.
TEST(Envelope, LevelModulationVariants)
{
    struct Entry
    {
        int32_t range, combine;
        float amount, value;
    };
    struct Case
    {
        const char* name;
        int32_t variant, kind;
        std::vector<Entry> entries;
        float factor; // effective level / parameter
    };
    const Case cases[] = {
        {"v1 sustain, bipolar entry", 1, CEnveloppe::kInSustainLevel, {{0, 0, 1, 0.5f}}, 1.5f},
        {"v1 sustain, unipolar entry", 1, CEnveloppe::kInSustainLevel, {{1, 0, 1, 0.5f}}, 1.0f},
        {"v1 sustain, unipolar entry of amount 0",
         1,
         CEnveloppe::kInSustainLevel,
         {{1, 0, 0, 0.9f}},
         0.0f},
        {"v1 sustain, floor at 0", 1, CEnveloppe::kInSustainLevel, {{0, 0, -3, 0.5f}}, 0.0f},
        {"v0 sustain, product",
         0,
         CEnveloppe::kInSustainLevel,
         {{0, 0, 0.5f, 0.8f}, {1, 1, 2, 0.5f}},
         0.4f},
        {"v1 attack level, two entries",
         1,
         CEnveloppe::kInAttackLevel,
         {{0, 0, 0.5f, -0.5f}, {1, 0, 0.5f, 1}},
         0.75f},
        {"v0 attack level, product", 0, CEnveloppe::kInAttackLevel, {{0, 0, 0.5f, 1}}, 0.5f},
        {"v0 output, add unipolar and multiply",
         0,
         CEnveloppe::kInOutputLevel,
         {{1, 1, 0.5f, 0.25f}, {0, 0, 2, 0.5f}},
         0.75f},
        {"v0 output, add bipolar", 0, CEnveloppe::kInOutputLevel, {{0, 1, 0.5f, 0.6f}}, 1.3f},
        {"v0 output, floor at 0", 0, CEnveloppe::kInOutputLevel, {{0, 1, -2, 1}}, 0.0f},
        {"v1 output, last amount scales the sum",
         1,
         CEnveloppe::kInOutputLevel,
         {{1, 1, 0.9f, 0.25f}, {0, 1, 0.5f, -0.5f}},
         0.625f},
        {"v1 output, limited to 1", 1, CEnveloppe::kInOutputLevel, {{0, 1, 1, 0.5f}}, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.env.setShape(c.variant);
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setAttackLevel(0.8f);
        rig.env.setSustainLevel(0.4f);
        std::vector<Source> sources(c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i)
        {
            const Entry& e = c.entries[i];
            sources[i].set(e.value);
            rig.env.connect(c.kind, &sources[i].out, 50 + static_cast<int32_t>(i), e.range,
                            e.combine);
            rig.env.setAmount(50 + static_cast<int32_t>(i), c.kind, e.amount);
        }
        rig.noteOn();
        rig.runUntil(CEnveloppe::kSustain);
        rig.block();
        const float e = rig.out[0]->data[kBlock - 1];
        if (c.kind == CEnveloppe::kInSustainLevel)
            EXPECT_FLOAT_EQ(e, c.factor * 0.4f);
        else if (c.kind == CEnveloppe::kInAttackLevel)
            EXPECT_FLOAT_EQ(*std::max_element(rig.trace.begin(), rig.trace.end()), c.factor * 0.8f);
        else
            EXPECT_FLOAT_EQ(rig.out[1]->data[kBlock - 1], c.factor * e);
    }
}

TEST(Envelope, SetterBounds)
{
    struct Case
    {
        const char* name;
        void (CEnveloppe::*set)(float);
        float (CEnveloppe::*get)() const;
        float given, stored;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"attack 0", &CEnveloppe::setAttack, &CEnveloppe::attackTime, 0.0f, 0.001f},
        {"attack negative", &CEnveloppe::setAttack, &CEnveloppe::attackTime, -4.0f, 0.001f},
        {"attack 2", &CEnveloppe::setAttack, &CEnveloppe::attackTime, 2.0f, 2.0f},
        {"attack NaN", &CEnveloppe::setAttack, &CEnveloppe::attackTime, nan, 1.0f},
        {"decay 0.05", &CEnveloppe::setDecay, &CEnveloppe::decayTime, 0.05f, 0.1f},
        {"decay 0.1", &CEnveloppe::setDecay, &CEnveloppe::decayTime, 0.1f, 0.1f},
        {"decay infinite", &CEnveloppe::setDecay, &CEnveloppe::decayTime, INFINITY, 1.0f},
        {"release 5", &CEnveloppe::setRelease, &CEnveloppe::releaseTime, 5.0f, 10.0f},
        {"release 12", &CEnveloppe::setRelease, &CEnveloppe::releaseTime, 12.0f, 12.0f},
        {"release NaN", &CEnveloppe::setRelease, &CEnveloppe::releaseTime, nan, 1.0f},
    };
    for (const auto& c : cases)
    {
        CEnveloppe env;
        env.init(44100.0f, kBlock);
        (env.*c.set)(c.given);
        EXPECT_EQ((env.*c.get)(), c.stored) << c.name;
    }
    CEnveloppe env;
    env.init(44100.0f, kBlock);
    env.setSustainMode(1, 0, -50.0f);
    EXPECT_EQ(env.sustainTime(), 0.0f) << "a negative sustain time would diverge";
    env.setSustainMode(1, 0, nan);
    EXPECT_EQ(env.sustainTime(), 0.0f);
}

// Time modulation: 2^(8 s) x time, with the bounds of each stage.
TEST(Envelope, TimeModulation)
{
    struct Case
    {
        const char* name;
        float attack, sum;
        std::size_t attackSamples;
    };
    // 0.01 ms raised to 0.1 ms by a tiny sum (6 samples, as a 0.1 ms attack); unmodulated it is
    // one sample; a sum of 1/8 doubles a 1 ms attack (56 -> 111 samples).
    const Case cases[] = {
        {"tiny sum raises to 0.1 ms", 0.01f, 0.0001f, 6},
        {"no sum", 0.01f, 0.0f, 1},
        {"one octave slower", 1.0f, 0.125f, 111},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        Source one;
        one.set(1.0f);
        rig.env.setAttack(c.attack);
        rig.env.connect(CEnveloppe::kInAttackTime, &one.out, 7, 0, 1);
        rig.env.setAmount(7, CEnveloppe::kInAttackTime, c.sum);
        rig.noteOn();
        rig.trace.clear();
        rig.runUntil(CEnveloppe::kSustain);
        EXPECT_EQ(firstIndexOf(rig.trace, 1.0f), c.attackSamples);
    }

    // The release is capped at 20 s in variant 1 only: 10 s x 2^8 would be 2560 s.
    for (int32_t variant : {0, 1})
    {
        Rig rig;
        Source one;
        one.set(1.0f);
        rig.env.setShape(variant);
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setSustainLevel(1.0f);
        rig.env.setRelease(10000.0f);
        rig.env.connect(CEnveloppe::kInReleaseTime, &one.out, 7, 0, 1);
        rig.env.setAmount(7, CEnveloppe::kInReleaseTime, 1.0f);
        rig.noteOn();
        rig.runUntil(CEnveloppe::kSustain);
        rig.gate.set(0.0f);
        rig.trace.clear();
        for (int b = 0; b < 100; ++b) rig.block();
        const double k = 1.0 - coefficient(variant == 0 ? 2560000.0f : 20000.0f);
        const double expected = -0.2 + 1.2 * std::pow(k, 4400.0);
        EXPECT_NEAR(rig.last(), expected, 2e-6) << "variant " << variant;
    }
}

// A repeating envelope loops while its note is held, and a note-off leaves it gated: it releases
// and then loops on, whichever way the note ends (the gate input below 0.1, with or without a
// trigger input, or the voice's note-off); only the voice's end stops it.
TEST(Envelope, RepeatLoopsOnAfterTheNoteOff)
{
    enum class Ending
    {
        GateWithTrigger,
        GateOnly,
        VoiceNoteOff
    };
    for (Ending ending : {Ending::GateWithTrigger, Ending::GateOnly, Ending::VoiceNoteOff})
    {
        SCOPED_TRACE(static_cast<int>(ending));
        Rig rig(44100.0f, ending != Ending::GateOnly);
        rig.env.setFlags(0, 0, 0, 0, 1);
        rig.env.setAttack(1.0f);
        rig.env.setDecay(1.0f);
        rig.env.setRelease(10.0f);
        rig.env.setSustainLevel(0.5f);
        if (ending == Ending::GateOnly)
        {
            rig.gate.set(1.0f);
            rig.block();
        }
        else
        {
            rig.noteOn();
        }
        for (int b = 0; b < 100; ++b) rig.block();
        const auto peaks = std::count(rig.trace.begin(), rig.trace.end(), 1.0f);
        EXPECT_GE(peaks, 4) << "loops while the note is held";

        if (ending == Ending::VoiceNoteOff)
            rig.env.gateOff();
        else
            rig.gate.set(0.0f);
        rig.trace.clear();
        bool released = false;
        for (int b = 0; b < 200; ++b)
        {
            const int32_t state = rig.block();
            released = released || state == CEnveloppe::kRelease;
            ASSERT_NE(state, CEnveloppe::kFinished) << b;
        }
        EXPECT_TRUE(released);
        EXPECT_GE(std::count(rig.trace.begin(), rig.trace.end(), 1.0f), 8) << "loops on";
        rig.env.markIdle(1);
        EXPECT_EQ(rig.env.getState(), CEnveloppe::kIdle);
    }
}

TEST(Envelope, PauseWithRepeatLoopsUntilTheNoteOff)
{
    Rig rig;
    Source one;
    one.set(1.0f);
    rig.env.setFlags(0, 0, 0, 1, 1);
    rig.env.setAttack(1.0f);
    rig.env.setDecay(1.0f);
    rig.env.setRelease(10.0f);
    rig.env.setSustainLevel(0.5f);
    rig.env.connect(CEnveloppe::kInPauseTime, &one.out, 4, 0, 1);
    rig.env.setAmount(4, CEnveloppe::kInPauseTime, 0.01f); // 11 ms of pause
    rig.noteOn(0.0f);                                      // a trigger alone: not gated
    bool paused = false;
    for (int b = 0; b < 200; ++b) paused = rig.block() == CEnveloppe::kPause || paused;
    EXPECT_TRUE(paused);
    EXPECT_GE(std::count(rig.trace.begin(), rig.trace.end(), 1.0f), 4);
    rig.env.gateOff();
    EXPECT_LT(rig.runUntil(CEnveloppe::kFinished, 200), 200);
}

TEST(Envelope, TriggerAndGateConnectOnlyThroughConnectTrigger)
{
    CEnveloppe env;
    env.init(44100.0f, kBlock);
    env.getSource(CEnveloppe::kOutValue);
    Source high;
    high.set(1.0f);
    EXPECT_EQ(env.connect(CEnveloppe::kInTrigger, &high.out, 1, 0, 0), 0);
    EXPECT_EQ(env.connect(CEnveloppe::kInGate, &high.out, 2, 0, 0), 0);
    EXPECT_EQ(env.processBlock(), CEnveloppe::kIdle) << "nothing stored by connect";

    env.connectTrigger(CEnveloppe::kInGate, &high.out, 2);
    EXPECT_EQ(env.processBlock(), CEnveloppe::kDelay);
    env.processBlock();
    // Removing any trigger-side entry (even of the unread kind 22) ends the note.
    env.disconnectTrigger(CEnveloppe::kInUnused, 99);
    EXPECT_EQ(env.getState(), CEnveloppe::kRelease);

    // A full 16-slot list counts 15 and answers 1.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(env.connect(CEnveloppe::kInSustainLevel, &high.out, 100 + k, 0, 0), 0);
    EXPECT_EQ(env.connect(CEnveloppe::kInSustainLevel, &high.out, 200, 0, 0), 1);
    EXPECT_EQ(env.getSource(3), &silentOutput());
}

// A trigger-side input reads its entries as they stand after every change: one entry, two, one
// again after the other is removed, and a new one in place of the last.
TEST(Envelope, TriggerInputFollowsItsEntries)
{
    CEnveloppe env;
    env.init(44100.0f, kBlock);
    env.getSource(CEnveloppe::kOutValue);
    Source low, high;
    high.set(1.0f);
    env.connectTrigger(CEnveloppe::kInGate, &high.out, 9);
    struct Step
    {
        int32_t connect;    // key connected (0: none); key 1 reads low, any other high
        int32_t disconnect; // key removed first (0: none)
        int32_t triggered;
    };
    for (const Step s : {Step{1, 0, 0}, Step{2, 0, 1}, Step{0, 2, 0}, Step{3, 1, 1}})
    {
        SCOPED_TRACE(testing::Message() << "connect " << s.connect << " remove " << s.disconnect);
        if (s.disconnect != 0) env.disconnectTrigger(CEnveloppe::kInTrigger, s.disconnect);
        if (s.connect != 0)
            env.connectTrigger(CEnveloppe::kInTrigger, s.connect == 1 ? &low.out : &high.out,
                               s.connect);
        env.processBlock();
        EXPECT_EQ(env.takeTrigger(), s.triggered);
    }
}

TEST(Envelope, UseCountingAndIdleSettling)
{
    Rig rig;
    rig.noteOn();
    rig.block();
    EXPECT_TRUE(rig.env.isActive());
    for (int k = 0; k < 4; ++k) rig.env.release(CEnveloppe::kOutValue + k);
    EXPECT_FALSE(rig.env.isActive());
    rig.env.release(CEnveloppe::kOutValue);
    // The first block without users settles at the floor and goes idle; later blocks do nothing.
    EXPECT_EQ(rig.env.processBlock(), CEnveloppe::kIdle);
    EXPECT_EQ(rig.out[0]->data[0], 0.0f);
    EXPECT_EQ(rig.env.processBlock(), CEnveloppe::kIdle);

    // reset: idle, and the next block settles the outputs.
    rig.env.getSource(CEnveloppe::kOutValue);
    rig.noteOn();
    rig.block();
    rig.env.reset();
    EXPECT_EQ(rig.env.getState(), CEnveloppe::kIdle);
    EXPECT_EQ(rig.block(), CEnveloppe::kIdle);
    EXPECT_EQ(rig.out[0]->data[0], 0.0f);
    EXPECT_EQ(rig.out[2]->data[0], -1.0f);
    rig.env.markIdle(0);
    EXPECT_EQ(rig.env.getState(), CEnveloppe::kIdle);
}

TEST(Envelope, FreeIsSafeWithoutInitAndTwice)
{
    const int32_t before = CEnveloppe::instances();
    {
        CEnveloppe never;
        EXPECT_EQ(CEnveloppe::instances(), before + 1);
        never.free();
        never.free();
        EXPECT_NE(never.getSource(CEnveloppe::kOutValue)->data, nullptr);
        EXPECT_EQ(never.processBlock(), CEnveloppe::kIdle);

        CEnveloppe used;
        used.init(44100.0f, kBlock);
        used.getSource(CEnveloppe::kOutValue);
        used.free();
        used.trigger(0);
        EXPECT_EQ(used.processBlock(), CEnveloppe::kStarted) << "renders nothing once freed";
        EXPECT_EQ(used.getSource(CEnveloppe::kOutValue)->data[0], 0.0f);

        CEnveloppe tooLong;
        EXPECT_EQ(tooLong.init(44100.0f, kMaxBlockLength + 1), 1);
        EXPECT_EQ(tooLong.init(44100.0f, 0), 1);
    }
    EXPECT_EQ(CEnveloppe::instances(), before);
}

TEST(Envelope, NonFiniteInputsDoNotPoisonTheOutput)
{
    Rig rig;
    Source bad;
    bad.set(std::nanf(""));
    const float nan = std::nanf("");
    rig.env.setSampleRate(nan);
    rig.env.setSampleRate(0.0f);
    rig.env.setAttack(nan);
    rig.env.setAttackLevel(nan);
    rig.env.setSustainLevel(INFINITY);
    rig.env.setInitialLevel(nan);
    rig.env.setSustainMode(1, 0, nan);
    for (int32_t kind = CEnveloppe::kInSustainLevel; kind <= CEnveloppe::kInOutputLevel; ++kind)
    {
        rig.env.connect(kind, &bad.out, 5, kind % 2, kind % 3 == 0 ? 1 : 0);
        rig.env.setAmount(5, kind, 1.0f);
        rig.env.setAmount(5, kind, nan);
    }
    rig.noteOn();
    for (int b = 0; b < 50; ++b) rig.block();
    rig.gate.set(0.0f);
    for (int b = 0; b < 50; ++b) rig.block();
    EXPECT_TRUE(offline::allFinite(rig.trace));
    for (int k = 1; k < 4; ++k)
        for (int i = 0; i < kBlock; ++i) EXPECT_TRUE(std::isfinite(rig.out[k]->data[i]));
}

TEST(Envelope, ProcessAllocatesNothing)
{
    Rig rig;
    Source mod;
    mod.set(0.3f);
    rig.env.setShape(1);
    rig.env.setTwoStageRelease(1);
    rig.env.setFlags(1, 1, 1, 0, 0);
    rig.env.setAttack(2.0f);
    rig.env.setDecay(5.0f);
    rig.env.setRelease(20.0f);
    rig.env.setSustainLevel(0.5f);
    for (int32_t kind = CEnveloppe::kInSustainLevel; kind <= CEnveloppe::kInOutputLevel; ++kind)
    {
        rig.env.connect(kind, &mod.out, 5, 1, 1);
        rig.env.setAmount(5, kind, 0.1f);
    }
    rig.trace.reserve(400 * kBlock);
    AllocationCounter count;
    for (int note = 0; note < 3; ++note)
    {
        rig.noteOn();
        for (int b = 0; b < 60; ++b) rig.block();
        rig.gate.set(0.0f);
        for (int b = 0; b < 60; ++b) rig.block();
    }
    rig.choke.set(1.0f);
    rig.noteOn();
    rig.block();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace
