// The equaliser's filter: one stereo band (two filters) per second of audio with its longest
// correction, and the cost of single process calls while a redesign runs through its steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dsp/voice/CMatchedFilter.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

struct Setting
{
    int32_t type;
    float frequency, gain, q;
};

// A high-shelf setting within the equaliser's range whose design uses a correction of the given
// length (the longest the grid holds).
Setting longestCorrection(int32_t* length)
{
    const int32_t nq = FilterDesignTables::kShelfQPoints, ng = FilterDesignTables::kGainPoints;
    int32_t longest = 0;
    for (int32_t c = 0; c < FilterDesignTables::kShelfCells; ++c)
        if (std::abs(c % ng - 15) <= 6) longest = std::max(longest, kShelfSetB.correctionLength[c]);
    for (int32_t c = 0; c < FilterDesignTables::kShelfCells; ++c)
    {
        if (kShelfSetB.correctionLength[c] != longest || std::abs(c % ng - 15) > 6) continue;
        const Setting s{12, FilterDesignTables::kShelfAxis[c / (nq * ng)],
                        2.0f * static_cast<float>(c % ng - 15),
                        FilterDesignTables::kShelfQAxis[(c / ng) % nq]};
        CMatchedFilter m;
        m.init(kRate, kBlock);
        m.setType(s.type);
        m.setTableMatching(1);
        m.setParameters(s.frequency, s.gain, s.q);
        m.designNow();
        if (m.committedCorrectionLength() == longest)
        {
            *length = longest;
            return s;
        }
    }
    *length = 0;
    return Setting{12, 8000.0f, 6.0f, 0.7f};
}

void BM_EqualiserBandStereo(benchmark::State& state)
{
    int32_t length = 0;
    const Setting s = longestCorrection(&length);
    CMatchedFilter channel[2];
    for (CMatchedFilter& m : channel)
    {
        m.init(kRate, kBlock);
        m.setType(s.type);
        m.setMatchedDesign(1);
        m.setTableMatching(1);
        m.setParameters(s.frequency, s.gain, s.q);
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (int n = 0; n < 100; ++n)
        for (CMatchedFilter& m : channel) m.process(left.data(), left.data(), kBlock);
    float phase = 0.0f;
    for (auto _ : state)
    {
        for (int k = 0; k < kBlock; ++k)
        {
            phase = phase > 1.0f ? phase - 2.0f : phase + 0.013f;
            left[k] = phase;
            right[k] = -phase;
        }
        channel[0].process(left.data(), left.data(), kBlock);
        channel[1].process(right.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left[0] + right[0]);
    }
    reportAudio(state, kBlock, kRate);
    state.counters["taps"] = static_cast<double>(channel[0].committedCorrectionLength());
}
BENCHMARK(BM_EqualiserBandStereo);

// Each iteration changes the gain and runs one filter until the redesign has committed and its
// crossfade has ended. Reported: the mean time of a call by the design step it runs (state 0:
// section design and sinc; 2: impulse response and reference; 6: window, taps and commit;
// idle: no step), the heaviest of these, and the single slowest call seen (which includes
// whatever the system did meanwhile).
void BM_EqualiserRedesignCalls(benchmark::State& state)
{
    int32_t length = 0;
    const Setting s = longestCorrection(&length);
    CMatchedFilter m;
    m.init(kRate, kBlock);
    m.setType(s.type);
    m.setTableMatching(1);
    m.setParameters(s.frequency, s.gain, s.q);
    std::vector<float> x(kBlock, 0.25f);
    for (int n = 0; n < 100; ++n) m.process(x.data(), x.data(), kBlock);
    double worst = 0.0, total = 0.0;
    long calls = 0;
    double stepTime[12] = {};
    long stepCalls[12] = {};
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        m.setParameters(s.frequency, flip ? s.gain - 1.0f : s.gain, s.q);
        bool first = true;
        do
        {
            for (int k = 0; k < kBlock; ++k) x[k] = (k % 5) * 0.1f - 0.2f;
            // The first call after a change detects it and runs state 0.
            const int32_t step = first ? 0 : m.designState();
            first = false;
            const auto t0 = std::chrono::steady_clock::now();
            m.process(x.data(), x.data(), kBlock);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst = std::max(worst, us);
            total += us;
            ++calls;
            stepTime[step] += us;
            ++stepCalls[step];
        } while (m.designState() != 11 || m.crossfadeWeight() < 0.99f);
    }
    double heaviest = 0.0;
    for (int step : {0, 2, 4, 6, 11})
    {
        const double mean = stepCalls[step] ? stepTime[step] / stepCalls[step] : 0.0;
        heaviest = std::max(heaviest, mean);
        state.counters["step" + std::to_string(step) + "_us"] = mean;
    }
    state.counters["heaviest_step_us"] = heaviest;
    state.counters["slowest_call_us"] = worst;
    state.counters["mean_call_us"] = calls ? total / static_cast<double>(calls) : 0.0;
    state.counters["calls_per_redesign"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.counters["taps"] = static_cast<double>(length);
}
BENCHMARK(BM_EqualiserRedesignCalls);
} // namespace
