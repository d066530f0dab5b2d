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

// The share (0..1) of the power between 20 Hz and fMax that lies near a multiple of `step`: a
// bin counts when it is within toleranceCents of a multiple, or within the window's main lobe
// (3 bins) of it. With step = f0 / 2 a note sounding at its own pitch or an octave down scores
// close to 1; a note out of tune, inharmonic partials or noise score low.
double harmonicShare(const std::vector<double>& amp, double step, std::size_t n, double sampleRate,
                     double toleranceCents = 20.0, double fMax = 12000.0);

// Spectral flatness between f0 and f1: the geometric over the arithmetic mean of the bins'
// power. Near 1 for white noise (about 0.56 under a Hann window's bin correlation), near 0
// for a spectrum of lines.
double flatness(const std::vector<double>& amp, double f0, double f1, std::size_t n,
                double sampleRate);

struct Partial
{
    double frequency; // Hz, refined between bins
    double db;        // amplitude in dB (a full-scale sine reads 0)
};
// The `count` strongest local maxima above fMin, strongest first.
std::vector<Partial> strongestPartials(const std::vector<double>& amp, std::size_t count,
                                       std::size_t n, double sampleRate, double fMin = 20.0);
} // namespace spectrum
