// The three-band resonator: three bands on two channels, with and without the second stage, on
// settled coefficients and while the coefficients glide.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/effects/CResonatorBand.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

// range(0): 1 = first stage only, 2 = both stages; range(1): 1 = a glide in every block.
void BM_ResonatorThreeBandsStereo(benchmark::State& state)
{
    const int stages = static_cast<int>(state.range(0));
    const bool gliding = state.range(1) != 0;
    // Band b of a channel uses first stage bands[b + 3 * channel] and second stage that index plus
    // 6; j % 3 gives each its code and frequency, so b 0, 1, 2 are low-pass 100 Hz, band-pass 1000
    // Hz and high-pass 2000 Hz on both channels and in both stages.
    CResonatorBand bands[12];
    const int codes[3] = {CResonatorBand::kCodeLowPass, CResonatorBand::kCodeBandPass,
                          CResonatorBand::kCodeHighPass};
    const float frequencies[3] = {100.0f, 1000.0f, 2000.0f};
    for (int j = 0; j < 12; ++j)
    {
        bands[j].init(kRate, kBlock);
        bands[j].setListMode(1);
        bands[j].setParameters(codes[j % 3], frequencies[j % 3], 1.0f, 4.0f, 15, 10, 0);
    }
    std::vector<float> in(kBlock), out(kBlock), sum(kBlock);
    // A fixed ramp of period 7 from -0.3 to 0.3, so every block feeds the same input.
    for (int n = 0; n < kBlock; ++n) in[n] = (n % 7) * 0.1f - 0.3f;
    int blocks = 0;
    for (auto _ : state)
    {
        // When gliding, every band's frequency alternates each block between its base and double
        // (blocks & 1 is 0 or 1), e.g. the band-pass between 1000 and 2000 Hz, so the coefficients
        // never settle.
        if (gliding)
            for (int j = 0; j < 12; ++j)
                bands[j].setParameters(codes[j % 3], frequencies[j % 3] * (1.0f + (blocks & 1)),
                                       1.0f, 4.0f, 15, 10, 0);
        for (int channel = 0; channel < 2; ++channel)
        {
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (int b = 0; b < 3; ++b)
            {
                CResonatorBand& first = bands[b + 3 * channel];
                first.process(in.data(), out.data(), kBlock);
                if (stages == 2) bands[b + 3 * channel + 6].process(out.data(), out.data(), kBlock);
                for (int n = 0; n < kBlock; ++n) sum[n] += out[n];
            }
            benchmark::DoNotOptimize(sum.data());
        }
        ++blocks;
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_ResonatorThreeBandsStereo)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->ArgNames({"stages", "gliding"});
} // namespace
