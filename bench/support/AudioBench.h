// AudioBench: reports a benchmark's cost per second of audio, and the cost of single blocks.
//
// Each benchmark iteration renders `samplesPerIteration` samples at `sampleRate`. The counters
// added here turn the measured CPU time into
//   cpu%   percent of one core that one second of audio costs (cpu time / audio time x 100)
//   xRT    real-time factor (audio time / cpu time)
// BlockTimer times each block on its own for the benchmarks whose worst block matters more than
// their mean. It reads the thread's CPU clock: on a loaded machine the wall clock would report
// the scheduler's pauses as the slowest block. reportBlocks adds
//   worstUs / meanUs       the slowest and the mean block, in microseconds
//   worst% / mean%         the same as percent of the block's real-time budget (frames / rate)
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "support/ThreadClock.h"

inline void reportAudio(benchmark::State& state, double samplesPerIteration, double sampleRate)
{
    const double audioSeconds =
        samplesPerIteration / sampleRate * static_cast<double>(state.iterations());
    state.counters["cpu%"] = benchmark::Counter(
        audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["xRT"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

class BlockTimer
{
public:
    // Times one call of f as one block.
    template <typename F>
    void time(F&& f)
    {
        const double start = threadCpuMs();
        f();
        const double us = (threadCpuMs() - start) * 1e3;
        worst_ = std::max(worst_, us);
        total_ += us;
        ++blocks_;
    }
    double worstUs() const { return worst_; }
    double meanUs() const { return blocks_ ? total_ / static_cast<double>(blocks_) : 0.0; }

private:
    double worst_ = 0.0;
    double total_ = 0.0;
    int64_t blocks_ = 0;
};

inline void reportBlocks(benchmark::State& state, const BlockTimer& timer, double framesPerBlock,
                         double sampleRate)
{
    const double budgetUs = framesPerBlock / sampleRate * 1e6;
    state.counters["worstUs"] = timer.worstUs();
    state.counters["meanUs"] = timer.meanUs();
    state.counters["worst%"] = 100.0 * timer.worstUs() / budgetUs;
    state.counters["mean%"] = 100.0 * timer.meanUs() / budgetUs;
}
