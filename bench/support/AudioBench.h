// AudioBench: reports a benchmark's cost per second of audio.
//
// Each benchmark iteration renders `samplesPerIteration` samples at `sampleRate`. The counters
// added here turn the measured CPU time into
//   cpu%   percent of one core that one second of audio costs (cpu time / audio time x 100)
//   xRT    real-time factor (audio time / cpu time)
#pragma once

#include <benchmark/benchmark.h>

inline void reportAudio(benchmark::State& state, double samplesPerIteration, double sampleRate)
{
    const double audioSeconds =
        samplesPerIteration / sampleRate * static_cast<double>(state.iterations());
    state.counters["cpu%"] = benchmark::Counter(
        audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["xRT"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
