// The oscillator's pitch jitter and its corrections: the wander of the cycle lengths however
// often samples are rendered again, the shared jitter map taken once per voice, and crossings
// corrected at once sounding as waiting for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/common/SharedRandomState.h"
#include "dsp/voice/COscillator.h"
#include "support/FrequencyAnalysis.h"
#include "support/OfflineRender.h"

using namespace oscillator_test;

namespace
{
// The cycle lengths (samples) between the cycle-start events of a stream; an event's value is how
// far (in 1/P sample, P = 512 in the rate class up to 44.1 kHz) the cycle started before its
// sample.
std::vector<double> lengthsOf(const std::vector<int32_t>& events, double phases = 512.0)
{
    std::vector<double> starts, lengths;
    for (size_t k = 0; k < events.size(); ++k)
        if (events[k] >= 0) starts.push_back(static_cast<double>(k) - events[k] / phases);
    for (size_t i = 1; i < starts.size(); ++i) lengths.push_back(starts[i] - starts[i - 1]);
    return lengths;
}

// The cycle lengths of `blocks` blocks, after the first two.
std::vector<double> cycleLengths(Osc& o, int blocks, double phases = 512.0)
{
    const ModOutput* ev = o.osc.getSource(COscillator::kOutputEvents);
    std::vector<int32_t> events;
    for (int b = 0; b < blocks; ++b)
    {
        o.osc.process();
        if (b >= 2) events.insert(events.end(), ev->events, ev->events + kBlock);
    }
    o.osc.release(COscillator::kOutputEvents);
    return lengthsOf(events, phases);
}

// The wander of a cycle's length: its spread, range and the balance of its spectrum (power in
// the lower half over power in the upper half; 1 for a white wander).
struct Wander
{
    double spread = 0.0, range = 0.0, balance = 0.0;
};

Wander wanderOf(const std::vector<double>& t)
{
    Wander w;
    double mean = 0.0;
    for (double x : t) mean += x;
    mean /= static_cast<double>(t.size());
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    w.range = *hi - *lo;
    for (double x : t) w.spread += (x - mean) * (x - mean);
    w.spread = std::sqrt(w.spread / static_cast<double>(t.size()));
    constexpr size_t kSegment = 256;
    double low = 0.0, high = 0.0;
    for (size_t at = 0; at + kSegment <= t.size(); at += kSegment)
    {
        std::vector<double> segment(t.begin() + static_cast<long>(at),
                                    t.begin() + static_cast<long>(at + kSegment));
        for (double& x : segment) x -= mean;
        const auto amp = spectrum::amplitude(segment, kSegment);
        for (size_t b = 1; b < amp.size(); ++b)
            (b < amp.size() / 2 ? low : high) += amp[b] * amp[b];
    }
    w.balance = low / high;
    return w;
}
} // namespace

// The pitch's jitter wanders alike at every pitch, however often a crossing takes samples back
// and renders them again (at the top pitch almost every sample, some 20 times): the cycle
// lengths' spread within 10 % and their range within 30 % of those the shared random map gave
// when it drew every rendered sample, and their spectrum white (the lower half's power over the
// upper half's between 0.75 and 1.35).
TEST(Oscillator, JitterWanderKeepsItsSpreadRangeAndSpectrum)
{
    struct Case
    {
        float frequency, instability;
        double spread, range; // in samples
    };
    const Case cases[] = {
        {441.0f, 1.0f, 0.165, 1.17},
        {441.0f, 20.0f, 3.19, 22.8},
        {16000.0f, 1.0f, 0.00264, 0.0215},
        {16000.0f, 20.0f, 0.0504, 0.391},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, instability " << c.instability);
        Osc o(44100.0f, c.frequency, true, true);
        o.osc.setInstability(c.instability, 0.0f); // the jitter alone, no slow walk
        const Wander w = wanderOf(cycleLengths(o, 3000));
        EXPECT_NEAR(w.spread, c.spread, 0.1 * c.spread);
        EXPECT_NEAR(w.range, c.range, 0.3 * c.range);
        EXPECT_GT(w.balance, 0.75);
        EXPECT_LT(w.balance, 1.35);
    }
}

// A voice runs its oscillators on one take of the process-wide jitter map: they draw the same
// values, in the same order, as oscillators that each take and hand back the map themselves.
TEST(Oscillator, OscillatorsRunOnOneTakeOfTheJitterMapAsEachOnItsOwn)
{
    auto run = [](bool oneTake)
    {
        restartSharedRandomStates();
        Osc a(44100.0f, 110.0f, true, true), b(44100.0f, 441.0f, true, true),
            c(44100.0f, 1500.0f, true, false);
        COscillator* oscs[] = {&a.osc, &b.osc, &c.osc};
        std::vector<const ModOutput*> outs;
        for (COscillator* o : oscs)
        {
            o->setInstability(2.0f, 0.01f);
            outs.push_back(o->getSource(COscillator::kOutputMix));
        }
        std::vector<float> samples;
        for (int block = 0; block < 200; ++block)
        {
            if (oneTake)
            {
                const double taken = COscillator::takeSharedRandom();
                double random = taken;
                for (COscillator* o : oscs) o->process(random);
                COscillator::handBackSharedRandom(taken, random);
            }
            else
            {
                // Each block of a playing oscillator draws from the map and moves it on.
                for (COscillator* o : oscs)
                {
                    const double before = COscillator::takeSharedRandom();
                    o->process();
                    EXPECT_NE(COscillator::takeSharedRandom(), before);
                }
            }
            for (const ModOutput* out : outs)
                samples.insert(samples.end(), out->data, out->data + kBlock);
        }
        samples.push_back(static_cast<float>(COscillator::takeSharedRandom()));
        return samples;
    };
    const std::vector<float> oneTake = run(true);
    const std::vector<float> eachOnItsOwn = run(false);
    ASSERT_EQ(oneTake.size(), eachOnItsOwn.size());
    EXPECT_EQ(std::memcmp(oneTake.data(), eachOnItsOwn.data(), oneTake.size() * sizeof(float)), 0);
}

// A correction made at once moves the phase by one draw for the samples a waiting correction
// would render again: over `count` samples that draw moves it as far as `count` draws of 1 - 2x
// (mean 0, mean square count / 2) and spreads near normally, as such a sum does (about 4.6 % of
// the draws beyond twice the spread, none beyond five times).
TEST(Oscillator, ReplaySwingSpreadsAsTheDrawsItStandsFor)
{
    for (const int32_t count : {1, 12, 64, 100})
    {
        SCOPED_TRACE(count);
        constexpr int kDraws = 200000;
        uint64_t state = 12345;
        double sum = 0.0, square = 0.0, peak = 0.0;
        int wide = 0;
        const double spread = std::sqrt(count / 2.0);
        for (int i = 0; i < kDraws; ++i)
        {
            state = COscillator::stepReplay(state);
            const double moved =
                count * COscillator::replaySwing(state) * COscillator::replayScale(count);
            sum += moved;
            square += moved * moved;
            peak = std::max(peak, std::fabs(moved));
            if (std::fabs(moved) > 2.0 * spread) ++wide;
        }
        EXPECT_NEAR(sum / kDraws, 0.0, 0.01 * spread);
        EXPECT_NEAR(std::sqrt(square / kDraws), spread, 0.01 * spread);
        EXPECT_NEAR(static_cast<double>(wide) / kDraws, 0.0455, 0.004);
        EXPECT_GT(peak, 3.0 * spread);
        EXPECT_LT(peak, 5.0 * spread);
    }
}

namespace
{
// Mean, mean square, lag-1 correlation and the share beyond 0.9 in magnitude of a stream of
// draws.
struct DrawStatistics
{
    double mean = 0.0, square = 0.0, lag1 = 0.0, outer = 0.0;
};
template <typename Next>
DrawStatistics statisticsOf(int n, Next&& next)
{
    DrawStatistics s;
    double previous = next();
    double product = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double d = next();
        s.mean += d;
        s.square += d * d;
        product += d * previous;
        s.outer += std::fabs(d) > 0.9 ? 1.0 : 0.0;
        previous = d;
    }
    s.mean /= n;
    s.square /= n;
    s.lag1 = (product / n - s.mean * s.mean) / (s.square - s.mean * s.mean);
    s.outer /= n;
    return s;
}
} // namespace

// A sample rendered again draws its jitter apart from the shared map, spread as the map's own
// 1 - 2x: the generator's draws, one after the other, have the map's mean (0), mean square
// (1/2), lag-1 correlation (0) and share beyond 0.9 (29 %), and never leave -1 .. 1.
TEST(Oscillator, WanderDrawsAreSpreadAsTheJitterMapsDraws)
{
    constexpr int kDraws = 400000;
    double x = 0.2;
    const DrawStatistics map = statisticsOf(kDraws,
                                            [&]
                                            {
                                                x = COscillator::stepJitter(x, 4.0);
                                                return 1.0 - 2.0 * x;
                                            });
    uint64_t state = 987654321;
    double peak = 0.0;
    const DrawStatistics wander = statisticsOf(kDraws,
                                               [&]
                                               {
                                                   state = COscillator::stepReplay(state);
                                                   const double d = COscillator::wanderDraw(state);
                                                   peak = std::max(peak, std::fabs(d));
                                                   return d;
                                               });
    EXPECT_NEAR(map.square, 0.5, 0.005);
    EXPECT_NEAR(map.lag1, 0.0, 0.01);
    EXPECT_NEAR(wander.mean, map.mean, 0.005);
    EXPECT_NEAR(wander.square, map.square, 0.005);
    EXPECT_NEAR(wander.lag1, map.lag1, 0.01);
    EXPECT_NEAR(wander.outer, map.outer, 0.005);
    EXPECT_LT(peak, 1.0);
}

namespace
{
// The jitter steps of the samples a correction renders again, measured in an oscillator's saw.
// A rendered again sample keeps in its ring slot what its first rendering added, less what the
// take-back subtracted at the phase stepped back without jitter, plus its new rendering: from one
// such slot to the next the saw moves by the first rendering's jitter step plus the new one (less
// the increment). Slots rendered once move by the first jitter step alone. The new steps' mean
// square is so the difference of the two mean squares, and their lag-1 covariance that of the
// rendered again slots (the first steps are independent of them and of each other); both in
// units of the jitter (0.0002 x instability) squared.
struct ReplayedSteps
{
    double square = 0.0, lag1 = 0.0;
};

ReplayedSteps replayedSteps(float rate, float width, bool shortcuts)
{
    constexpr float kFrequency = 200.0f, kInstability = 2.0f;
    constexpr double kJitter = 0.0002 * kInstability;
    COscillator::setShortcuts(shortcuts);
    restartSharedRandomStates();
    Osc o(rate, kFrequency, true, false);
    o.osc.setPulseWidth(width, 0, 1);
    o.osc.setInstability(kInstability, 0.0f); // the jitter alone, no slow walk
    const ModOutput* mix = o.osc.getSource(COscillator::kOutputMix);
    const ModOutput* ev = o.osc.getSource(COscillator::kOutputEvents);
    std::vector<double> saw;
    std::vector<int32_t> events;
    for (int b = 0; b < 20000; ++b)
    {
        o.osc.process();
        if (b < 4) continue;
        saw.insert(saw.end(), mix->data, mix->data + kBlock);
        events.insert(events.end(), ev->events, ev->events + kBlock);
    }
    COscillator::setShortcuts(true);
    const int32_t delay = o.osc.rateClass() == 3 ? 24 : o.osc.rateClass() == 2 ? 12 : 11;
    const double period = rate / kFrequency;
    // Per cycle, from the cycle end's crossing (two slots after its event): the pulse edge's
    // crossing lies the width of a period later, the symmetry point's half a period later. The
    // correction of the edge renders the slots from one before its crossing to D - 1 after it
    // again; the steps taken lie a slot inside that, so that a crossing a slot early or late
    // changes nothing. The slots rendered once are those after the edge's, away from it and from
    // the next breakpoint's (the symmetry point's, or the next cycle end's with the corrections
    // that reach back before it).
    std::vector<double> again, once;
    for (size_t k = 0; k < events.size(); ++k)
    {
        if (events[k] < 0) continue;
        const auto edge = static_cast<size_t>(std::lround(k + 2 + width * period));
        const auto next = static_cast<size_t>(
            std::lround(k + 2 + (width < 0.5f ? 0.5 * period - 6.0 : period - 20.0)));
        if (next + 2 >= saw.size()) break;
        for (size_t s = edge + 1; s + 1 <= edge + delay - 2; ++s)
            again.push_back(saw[s + 1] - saw[s]);
        again.push_back(std::nan("")); // no pair across cycles
        for (size_t s = edge + delay + 4; s + 1 <= next; ++s) once.push_back(saw[s + 1] - saw[s]);
    }
    auto moments = [](const std::vector<double>& v, double& mean, double& square, double& lag1)
    {
        double sum = 0.0, sum2 = 0.0, product = 0.0;
        size_t n = 0, pairs = 0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            if (std::isnan(v[i])) continue;
            sum += v[i];
            sum2 += v[i] * v[i];
            ++n;
            if (i + 1 < v.size() && !std::isnan(v[i + 1]))
            {
                product += v[i] * v[i + 1];
                ++pairs;
            }
        }
        mean = sum / n;
        square = sum2 / n - mean * mean;
        lag1 = product / pairs - mean * mean;
    };
    double againMean, againSquare, againLag, onceMean, onceSquare, onceLag;
    moments(again, againMean, againSquare, againLag);
    moments(once, onceMean, onceSquare, onceLag);
    EXPECT_GT(again.size(), 20000u);
    EXPECT_GT(once.size(), 20000u);
    // The first steps alone: the map's own draws.
    EXPECT_NEAR(onceSquare / (kJitter * kJitter), 0.5, 0.03);
    EXPECT_NEAR(onceLag / onceSquare, 0.0, 0.03);
    ReplayedSteps r;
    r.square = (againSquare - onceSquare) / (kJitter * kJitter);
    r.lag1 = againLag / (againSquare - onceSquare);
    return r;
}
} // namespace

// Each sample a correction renders again takes a jitter step of its own, as the shared map's
// draws step the samples rendered once: measured in the saw of a playing oscillator, the steps of
// the samples rendered again have the map's mean square (1/2 of the jitter squared) and no
// correlation from one sample to the next, in every rate class, rendered again by the shortcut
// and the long way. Where the width equals the symmetry point the edge is found again among the
// samples its point renders again, and its own correction, due before they end, renders them
// again once more: their steps carry two such draws each (a crossing found a sample early or
// late leaves a few with one).
TEST(Oscillator, SamplesRenderedAgainStepTheirJitterAsTheMapDoes)
{
    struct Case
    {
        float rate, width;
        double square; // of the new steps, in the jitter squared
    };
    const Case cases[] = {{44100.0f, 0.3f, 0.5}, {44100.0f, 0.7f, 0.5}, {48000.0f, 0.3f, 0.5},
                          {96000.0f, 0.3f, 0.5}, {96000.0f, 0.7f, 0.5}, {44100.0f, 0.5f, 0.9},
                          {48000.0f, 0.5f, 0.9}, {96000.0f, 0.5f, 0.9}};
    for (const Case& c : cases)
        for (const bool shortcuts : {true, false})
        {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " Hz rate, width " << c.width << ", shortcuts " << shortcuts);
            const ReplayedSteps r = replayedSteps(c.rate, c.width, shortcuts);
            EXPECT_NEAR(r.square, c.square, 0.1);
            EXPECT_NEAR(r.lag1, 0.0, 0.06);
        }
}

namespace
{
// Every output of an oscillator, block after block: the mix, each waveform and the cycle events.
struct EveryOutput
{
    static constexpr int32_t kKinds[] = {COscillator::kOutputMix, COscillator::kOutputSaw,
                                         COscillator::kOutputPulse, COscillator::kOutputTriangle,
                                         COscillator::kOutputSine};
    const ModOutput* out[std::size(kKinds)];
    const ModOutput* eventOut;
    std::vector<float> wave[std::size(kKinds)];
    std::vector<int32_t> events;
    explicit EveryOutput(COscillator& osc) : eventOut(osc.getSource(COscillator::kOutputEvents))
    {
        for (size_t i = 0; i < std::size(kKinds); ++i) out[i] = osc.getSource(kKinds[i]);
    }
    void take()
    {
        for (size_t i = 0; i < std::size(kKinds); ++i)
            wave[i].insert(wave[i].end(), out[i]->data, out[i]->data + kBlock);
        events.insert(events.end(), eventOut->events, eventOut->events + kBlock);
    }
};
} // namespace

// Where the period is short, a crossing is corrected at once and its samples are rendered only
// once. Without jitter that sounds as waiting for each correction and rendering the samples
// again: every waveform within -95 dB, at pitches on both sides of the switch-over (a period of
// half the wait), at widths that put the edge before, on and after the symmetry point and the
// triangle's corners, in every rate class. (The first two samples of a note are left out: there
// the waiting way takes back slots from before the note started. The rings hold floats: the
// waiting way's corrections of the triangle's corners pass through large sums that its take-back
// cancels, whose rounding the float leaves near -100 dB of a top-pitch triangle.) Below the
// switch-over nothing changes at all. The cycle events are those of the waiting way, and one for
// every cycle where that way lost some (a cycle start and an edge close together). A pitch glide
// across the switch-over both ways takes each new period at its update instead of from the
// crossing before (rendered again), so its waveforms drift apart in phase; its cycles keep their
// lengths one by one.
TEST(Oscillator, CorrectionsAtOnceSoundAsWaitingForThem)
{
    enum Kind
    {
        kBelow, // a period above half the wait
        kAbove,
        kGlide
    };
    struct Case
    {
        float rate, frequency, width;
        Kind kind;
    };
    const Case cases[] = {
        {44100.0f, 7900.0f, 0.3f, kBelow},   {96000.0f, 7900.0f, 0.5f, kBelow},
        {44100.0f, 8100.0f, 0.3f, kAbove},   {44100.0f, 12000.0f, 0.1f, kAbove},
        {44100.0f, 16000.0f, 0.5f, kAbove},  {44100.0f, 16000.0f, 0.7f, kAbove},
        {44100.0f, 14000.0f, 0.9f, kAbove},  {48000.0f, 16000.0f, 0.5f, kAbove},
        {48000.0f, 11000.0f, 0.15f, kAbove}, {96000.0f, 9000.0f, 0.3f, kAbove},
        {96000.0f, 16000.0f, 0.85f, kAbove}, {32000.0f, 16000.0f, 0.4f, kAbove},
        {8000.0f, 3900.0f, 0.6f, kAbove},    {44100.0f, 8000.0f, 0.3f, kGlide},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.frequency << " Hz, width "
                                        << c.width << ", kind " << c.kind);
        std::vector<EveryOutput> runs;
        for (const bool atOnce : {false, true})
        {
            COscillator::setCorrectsAtOnce(atOnce);
            restartSharedRandomStates();
            Osc o(c.rate, c.frequency, true, true, true);
            o.osc.setPulseWidth(c.width, 0, 1);
            o.osc.setWaveforms(1, 1, 0, 1, 1, 0);
            for (const int32_t kind :
                 {COscillator::kOutputSaw, COscillator::kOutputPulse, COscillator::kOutputTriangle})
                o.osc.setOutputLevel(1.0f, kind);
            // Seven semitones each way: 5.3 to 12 kHz, a period from 8.3 down to 3.7 samples.
            Source glide(0.0f, kRatePerBlock, kPolarityBipolar);
            if (c.kind == kGlide)
            {
                o.osc.connect(COscillator::kInputPitch, &glide.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputPitch, 7.0f);
            }
            EveryOutput& r = runs.emplace_back(o.osc);
            for (int b = 0; b < 400; ++b)
            {
                glide.buffer[0] = static_cast<float>(std::sin(0.02 * b));
                o.osc.process();
                r.take();
            }
            ASSERT_GT(o.osc.corrections(), 2000);
        }
        COscillator::setCorrectsAtOnce(true);
        if (c.kind != kGlide)
        {
            for (size_t i = 0; i < std::size(EveryOutput::kKinds); ++i)
            {
                SCOPED_TRACE(testing::Message() << "output " << EveryOutput::kKinds[i]);
                const std::vector<float>&waiting = runs[0].wave[i], &atOnce = runs[1].wave[i];
                ASSERT_GT(offline::peakAbs(waiting), 0.05);
                if (c.kind == kBelow)
                    EXPECT_EQ(atOnce, waiting);
                else
                    EXPECT_LT(offline::differenceDb(
                                  std::vector<float>(atOnce.begin() + 2, atOnce.end()),
                                  std::vector<float>(waiting.begin() + 2, waiting.end())),
                              -95.0);
            }
        }
        const std::vector<int32_t>&waiting = runs[0].events, &atOnce = runs[1].events;
        if (c.kind == kGlide)
        {
            const auto a = lengthsOf(atOnce), w = lengthsOf(waiting);
            ASSERT_NEAR(static_cast<double>(a.size()), static_cast<double>(w.size()), 2.0);
            for (size_t i = 0; i < std::min(a.size(), w.size()); ++i)
                ASSERT_NEAR(a[i], w[i], 0.1) << i;
            continue;
        }
        int32_t marked = 0;
        for (size_t k = 0; k < waiting.size(); ++k)
        {
            if (waiting[k] >= 0)
            {
                EXPECT_EQ(atOnce[k], waiting[k]) << k;
            }
            marked += atOnce[k] >= 0;
        }
        EXPECT_NEAR(marked, waiting.size() * c.frequency / c.rate, 2.0);
    }
}

// Corrected at once, the pitch's jitter wanders as it does when every correction waits and
// renders its samples again, which adds a wander of its own at each breakpoint: at short periods,
// at several widths and in other rate classes, the cycle lengths' spread stays within 15 % and
// their range within 30 % of the waiting way's, and their spectrum as white as at a normal pitch
// (the lower half's power over the upper half's between 0.75 and 1.35). (Each sample the waiting
// way renders again draws its own jitter, so that its spread and spectrum come within a few per
// cent of the way at once. The triangle's corners lie on breakpoints that are there without it,
// passed at once while it is off, so it changes nothing of the wander.)
TEST(Oscillator, JitterWanderKeepsItsStatisticsWhenCorrectedAtOnce)
{
    struct Case
    {
        float rate, frequency, width, instability;
        bool triangle;
    };
    const Case cases[] = {
        {44100.0f, 16000.0f, 0.5f, 20.0f, false}, {44100.0f, 16000.0f, 0.5f, 1.0f, true},
        {44100.0f, 16000.0f, 0.7f, 5.0f, false},  {44100.0f, 11000.0f, 0.3f, 20.0f, true},
        {48000.0f, 14000.0f, 0.5f, 5.0f, false},  {48000.0f, 14000.0f, 0.9f, 20.0f, false},
        {96000.0f, 12000.0f, 0.5f, 20.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.frequency << " Hz, width "
                                        << c.width << ", instability " << c.instability);
        Wander w[2];
        for (const bool atOnce : {false, true})
        {
            COscillator::setCorrectsAtOnce(atOnce);
            Osc o(c.rate, c.frequency, true, true, c.triangle);
            o.osc.setPulseWidth(c.width, 0, 1);
            o.osc.setInstability(c.instability, 0.0f);
            const auto lengths = cycleLengths(o, 3000,
                                              c.rate > 48000.0f   ? 2048.0
                                              : c.rate > 44100.0f ? 1024.0
                                                                  : 512.0);
            ASSERT_GT(lengths.size(), 5000u);
            w[atOnce] = wanderOf(lengths);
        }
        COscillator::setCorrectsAtOnce(true);
        EXPECT_NEAR(w[1].spread, w[0].spread, 0.15 * w[0].spread);
        EXPECT_NEAR(w[1].range, w[0].range, 0.3 * w[0].range);
        EXPECT_GT(w[1].balance, 0.75);
        EXPECT_LT(w[1].balance, 1.35);
    }
}

// Where crossings are corrected at once, the samples between updates run in a loop of their own,
// built for wider targets too: it renders exactly the samples, cycle events and corrections of the
// general sample loop, with the jitter on, with the triangle and the sine heard or not, across
// width changes and a per-block pitch glide (whose new periods are taken within the loop) and in
// every rate class.
TEST(Oscillator, RunsAtOnceRenderTheSamplesOfTheGeneralLoop)
{
    struct Case
    {
        float rate, frequency, width;
        bool triangle, sine, glide;
    };
    const Case cases[] = {
        {44100.0f, 16000.0f, 0.5f, false, true, false},
        {44100.0f, 16000.0f, 0.1f, true, false, false},
        {44100.0f, 11000.0f, 0.3f, true, true, true},
        {48000.0f, 14000.0f, 0.85f, false, false, true},
        {96000.0f, 16000.0f, 0.7f, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.frequency << " Hz, width "
                                        << c.width << ", triangle " << c.triangle << ", sine "
                                        << c.sine << ", glide " << c.glide);
        std::vector<int32_t> kinds = {COscillator::kOutputMix, COscillator::kOutputSaw,
                                      COscillator::kOutputPulse};
        if (c.triangle) kinds.push_back(COscillator::kOutputTriangle);
        if (c.sine) kinds.push_back(COscillator::kOutputSine);
        std::vector<std::vector<float>> runs[2];
        std::vector<int32_t> events[2];
        int64_t corrections[2] = {};
        for (const bool own : {false, true})
        {
            COscillator::setRunsAtOnce(own);
            restartSharedRandomStates();
            Osc o(c.rate, c.frequency, true, true, c.triangle);
            o.osc.setInstability(5.0f, 0.0f);
            o.osc.setPulseWidth(c.width, 0, 1);
            o.osc.setWaveforms(1, 1, 0, c.triangle, c.sine, 0);
            std::vector<const ModOutput*> outs;
            for (const int32_t kind : kinds)
            {
                o.osc.setOutputLevel(1.0f, kind);
                outs.push_back(o.osc.getSource(kind));
            }
            const ModOutput* eventOut = o.osc.getSource(COscillator::kOutputEvents);
            Source glide(0.0f, kRatePerBlock, kPolarityBipolar);
            if (c.glide)
            {
                o.osc.connect(COscillator::kInputPitch, &glide.out, 1, 0, 0);
                o.osc.setAmount(1, COscillator::kInputPitch, 3.0f);
            }
            runs[own].resize(outs.size());
            for (int b = 0; b < 300; ++b)
            {
                glide.buffer[0] = static_cast<float>(std::sin(0.03 * b));
                if (b % 70 == 35)
                    o.osc.setPulseWidth(std::fmod(c.width + 0.29f * b / 70, 1.0f), 0, 1);
                o.osc.process();
                for (size_t i = 0; i < outs.size(); ++i)
                    runs[own][i].insert(runs[own][i].end(), outs[i]->data, outs[i]->data + kBlock);
                events[own].insert(events[own].end(), eventOut->events, eventOut->events + kBlock);
            }
            corrections[own] = o.osc.corrections();
        }
        COscillator::setRunsAtOnce(true);
        ASSERT_GT(corrections[0], 4000);
        EXPECT_EQ(corrections[1], corrections[0]);
        EXPECT_EQ(events[1], events[0]);
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "output " << kinds[i]);
            ASSERT_GT(offline::peakAbs(runs[0][i]), 0.05);
            EXPECT_EQ(runs[1][i], runs[0][i]);
        }
    }
}

// The jitter map's clamps act in the runs of samples stepped ahead and in the waits for a
// correction as they do sample by sample. Each block starts the map a few steps before a state
// whose next step is 1 (so that the upper clamp acts; without it the map would fall to 0 and stay
// there), at every draw of the block's start in turn: the runs stepped ahead render the very
// samples of the loop, the waits' phases give the crossings of the loop, and each block hands back
// the same state.
TEST(Oscillator, JitterMapClampsActInRunsAndWaitsAsSampleBySample)
{
    // States up to 15 steps before 0.5, worked out backwards in long double; each step forward
    // multiplies a rounding by up to 4, so only those that still land close enough to 0.5 for a
    // step of exactly 1 are kept.
    std::vector<double> starts;
    long double y = 0.5L;
    for (int d = 0; d < 16; ++d)
    {
        double x = static_cast<double>(y);
        const double start = x;
        for (int k = 0; k < d; ++k) x = COscillator::stepJitter(x, 4.0);
        if (4.0 * x * (1.0 - x) == 1.0) starts.push_back(start);
        y = (1.0L - std::sqrt(1.0L - y)) / 2.0L;
    }
    ASSERT_GE(starts.size(), 8u);
    struct Take
    {
        std::vector<float> mix;
        std::vector<int32_t> events;
        std::vector<double> states;
    };
    auto run = [&](float frequency, bool stepsAhead, bool shortcuts)
    {
        COscillator::setStepsAhead(stepsAhead);
        COscillator::setShortcuts(shortcuts);
        restartSharedRandomStates();
        Osc o(44100.0f, frequency, true, true, true);
        o.osc.setInstability(2.0f, 0.01f);
        const ModOutput* mix = o.osc.getSource(COscillator::kOutputMix);
        const ModOutput* ev = o.osc.getSource(COscillator::kOutputEvents);
        Take t;
        for (int b = 0; b < 240; ++b)
        {
            double random = starts[static_cast<size_t>(b) % starts.size()];
            o.osc.process(random);
            t.mix.insert(t.mix.end(), mix->data, mix->data + kBlock);
            t.events.insert(t.events.end(), ev->events, ev->events + kBlock);
            t.states.push_back(random);
        }
        COscillator::setStepsAhead(true);
        COscillator::setShortcuts(true);
        return t;
    };
    for (const float frequency : {110.0f, 329.0f, 1500.0f})
    {
        SCOPED_TRACE(frequency);
        const Take fast = run(frequency, true, true);
        const Take noRuns = run(frequency, false, true);
        const Take noWaits = run(frequency, true, false);
        ASSERT_GT(offline::peakAbs(fast.mix), 0.1);
        EXPECT_EQ(fast.mix, noRuns.mix);
        EXPECT_EQ(fast.events, noRuns.events);
        EXPECT_EQ(fast.states, noRuns.states);
        EXPECT_LT(offline::differenceDb(fast.mix, noWaits.mix), -110.0);
        EXPECT_EQ(fast.events, noWaits.events);
        EXPECT_EQ(fast.states, noWaits.states);
    }
}
