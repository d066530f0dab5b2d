// FrequencyAnalysis: magnitude spectra of rendered test signals (test code only).
//
// A radix-2 FFT over a power-of-two length, with an optional Hann window. Magnitudes are scaled
// so that a full-scale sine of amplitude A reads A at its bin (with the window's coherent gain
// removed), which makes levels in dB directly comparable between signals.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace spectrum
{
enum class Window
{
    Rectangular,
    Hann,
    BlackmanHarris // 4-term, about -92 dB side lobes: for alias measurements
};

// In-place complex FFT; size must be a power of two.
void fft(std::vector<std::complex<double>>& data);

// Amplitude spectrum of the first n samples of x (n a power of two): n/2 + 1 bins.
std::vector<double> amplitude(const std::vector<double>& x, std::size_t n,
                              Window window = Window::Hann);
std::vector<double> amplitude(const std::vector<float>& x, std::size_t n,
                              Window window = Window::Hann);

double binFrequency(std::size_t bin, std::size_t n, double sampleRate);
std::size_t frequencyBin(double frequency, std::size_t n, double sampleRate);

double toDb(double amplitude);

// Largest amplitude within +-halfWidth bins around the bin of `frequency`.
double peakNear(const std::vector<double>& amp, double frequency, std::size_t n, double sampleRate,
                std::size_t halfWidth = 3);

// Power summed over the bins between f0 and f1 (inclusive), in amplitude^2 units.
double bandPower(const std::vector<double>& amp, double f0, double f1, std::size_t n,
                 double sampleRate);
} // namespace spectrum
