// One oscillator, one internal block per iteration: cpu% is the cost of one oscillator per second
// of audio (the voice runs 3 per voice, 48 in all).
#include <benchmark/benchmark.h>

#include <cmath>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/COscillator.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = COscillator::kBlockLength;

struct Setup
{
    float rate = 44100.0f;
    float frequency = 110.0f;
    bool saw = true, pulse = false, triangle = false, sine = false;
    bool modulated = false;
};

void runOscillator(benchmark::State& state, const Setup& s)
{
    CSharedTables::acquire();
    {
        COscillator osc;
        osc.init(s.rate, 1, CSharedTables::get(CSharedTables::kSine8192));
        osc.setInstability(0.5f, 0.5f * 0.0001f); // the engine's default
        osc.setOutputLevel(1.0f, COscillator::kOutputMix);
        osc.setOutputLevel(1.0f, COscillator::kOutputSine);
        osc.setWaveforms(s.saw, s.pulse, 0, s.triangle, 0, 0);
        osc.setPulseWidth(0.3f, 0, 1);
        osc.setFrequencyFactor(s.frequency);
        osc.getSource(COscillator::kOutputMix);
        if (s.sine) osc.getSource(COscillator::kOutputSine);

        // A per-sample LFO-like source on pitch and width: the pitch and width update then runs
        // at every sample (the width list follows any per-sample source).
        float lfo[kBlock];
        ModOutput source;
        source.rate = kRatePerSample;
        source.polarity = kPolarityBipolar;
        source.data = lfo;
        if (s.modulated)
        {
            osc.connect(COscillator::kInputPitch, &source, 1, 0, 0);
            osc.setAmount(1, COscillator::kInputPitch, 12.0f);
            osc.connect(COscillator::kInputWidth, &source, 2, 0, 0);
            osc.setAmount(2, COscillator::kInputWidth, 0.2f);
        }
        osc.setVoiceActive(1);
        double phase = 0.0;
        for (auto _ : state)
        {
            if (s.modulated)
            {
                for (int k = 0; k < kBlock; ++k)
                {
                    lfo[k] = static_cast<float>(std::sin(phase));
                    phase += 2.0 * 3.141592653589793 * 5.0 / s.rate;
                }
            }
            osc.process();
            benchmark::DoNotOptimize(osc.getSource(COscillator::kOutputMix)->data[0]);
            osc.release(COscillator::kOutputMix);
        }
        reportAudio(state, kBlock, s.rate);
        osc.free();
    }
    CSharedTables::release();
}

void BM_OscillatorSaw110Hz(benchmark::State& state)
{
    runOscillator(state, Setup{});
}
BENCHMARK(BM_OscillatorSaw110Hz);

void BM_OscillatorAllWaveforms4kHz(benchmark::State& state)
{
    Setup s;
    s.frequency = 4000.0f;
    s.pulse = s.triangle = s.sine = true;
    runOscillator(state, s);
}
BENCHMARK(BM_OscillatorAllWaveforms4kHz);

void BM_OscillatorSawPulse96kHz(benchmark::State& state)
{
    Setup s;
    s.rate = 96000.0f;
    s.frequency = 440.0f;
    s.pulse = true;
    runOscillator(state, s);
}
BENCHMARK(BM_OscillatorSawPulse96kHz);

void BM_OscillatorPerSampleModulation(benchmark::State& state)
{
    Setup s;
    s.frequency = 440.0f;
    s.pulse = true;
    s.modulated = true;
    runOscillator(state, s);
}
BENCHMARK(BM_OscillatorPerSampleModulation);

// The highest pitch the oscillator plays (where a +96 semitone detune or an extreme tuning lands),
// saw and pulse with the sine held as the voice holds it, at 44.1 kHz; and the same pitch at 8 kHz,
// where it lies above what the rate can carry and must cost no more than a pitch just below.
void BM_OscillatorTopPitch(benchmark::State& state)
{
    Setup s;
    s.rate = static_cast<float>(state.range(0));
    s.frequency = static_cast<float>(state.range(1));
    s.pulse = s.sine = true;
    runOscillator(state, s);
}
BENCHMARK(BM_OscillatorTopPitch)
    ->Args({44100, 16000})
    ->Args({8000, 3900})
    ->Args({8000, 16000})
    ->ArgNames({"rate", "hz"});

// The jitter's draws under the top pitch, when all 48 oscillators play at the highest pitch (the
// highest detune). Only the 44 first renders (and the block's own draw) step the process-wide
// map, each waiting for the one before across all oscillators; each of the some 64 corrections a
// block, made at once there, draws once from the oscillator's own generator for the wander of the
// samples it stands for.
// cpu% is what that many draws cost per second of audio.
void BM_OscillatorJitterFloor(benchmark::State& state)
{
    constexpr int kOscillators = 48;
    constexpr int kMapDraws = kBlock + 1;
    constexpr int kOwnDraws = 64;
    double x = 0.2;
    uint64_t replay = 1;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int o = 0; o < kOscillators; ++o)
        {
            for (int i = 0; i < kMapDraws; ++i) x = COscillator::stepJitter(x, 4.0);
            for (int i = 0; i < kOwnDraws; ++i)
            {
                replay = COscillator::stepReplay(replay);
                sum += COscillator::replaySwing(replay) * COscillator::replayScale(12) * 0.0002;
            }
        }
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(sum);
    }
    reportAudio(state, kBlock, 44100.0);
}
BENCHMARK(BM_OscillatorJitterFloor);
} // namespace
