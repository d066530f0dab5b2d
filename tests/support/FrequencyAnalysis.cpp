#include "support/FrequencyAnalysis.h"

#include "dsp/common/DspMath.h"
#include <algorithm>
#include <cmath>

namespace spectrum
{
namespace
{

double windowValue(Window w, std::size_t i, std::size_t n)
{
    const double x = 2.0 * dsp::kPi * static_cast<double>(i) / static_cast<double>(n);
    switch (w)
    {
    case Window::Hann:
        return 0.5 - 0.5 * std::cos(x);
    case Window::BlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
               0.01168 * std::cos(3 * x);
    default:
        return 1.0;
    }
}

template <class T>
std::vector<double> amplitudeOf(const std::vector<T>& x, std::size_t n, Window w)
{
    std::vector<std::complex<double>> data(n);
    double gain = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double wv = windowValue(w, i, n);
        gain += wv;
        data[i] = std::complex<double>(i < x.size() ? static_cast<double>(x[i]) * wv : 0.0, 0.0);
    }
    fft(data);
    std::vector<double> amp(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        amp[k] = std::abs(data[k]) * (k == 0 || k == n / 2 ? 1.0 : 2.0) / gain;
    return amp;
}
} // namespace

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * dsp::kPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t j = 0; j < len / 2; ++j)
            {
                const std::complex<double> u = a[i + j];
                const std::complex<double> v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<double> amplitude(const std::vector<double>& x, std::size_t n, Window w)
{
    return amplitudeOf(x, n, w);
}

std::vector<double> amplitude(const std::vector<float>& x, std::size_t n, Window w)
{
    return amplitudeOf(x, n, w);
}

double binFrequency(std::size_t bin, std::size_t n, double sampleRate)
{
    return static_cast<double>(bin) * sampleRate / static_cast<double>(n);
}

std::size_t frequencyBin(double frequency, std::size_t n, double sampleRate)
{
    return static_cast<std::size_t>(std::lround(frequency * static_cast<double>(n) / sampleRate));
}

double toDb(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-30));
}

double peakNear(const std::vector<double>& amp, double frequency, std::size_t n, double sampleRate,
                std::size_t halfWidth)
{
    const std::size_t c = frequencyBin(frequency, n, sampleRate);
    const std::size_t lo = c > halfWidth ? c - halfWidth : 0;
    const std::size_t hi = std::min(amp.size() - 1, c + halfWidth);
    double peak = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) peak = std::max(peak, amp[k]);
    return peak;
}

double bandPower(const std::vector<double>& amp, double f0, double f1, std::size_t n,
                 double sampleRate)
{
    const std::size_t lo = frequencyBin(f0, n, sampleRate);
    const std::size_t hi = std::min(amp.size() - 1, frequencyBin(f1, n, sampleRate));
    double p = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) p += amp[k] * amp[k];
    return p;
}

double harmonicShare(const std::vector<double>& amp, double step, std::size_t n, double sampleRate,
                     double toleranceCents, double fMax)
{
    const double binHz = sampleRate / static_cast<double>(n);
    const std::size_t lo = frequencyBin(20.0, n, sampleRate);
    const std::size_t hi = std::min(amp.size() - 1, frequencyBin(fMax, n, sampleRate));
    const double ratio = std::pow(2.0, toleranceCents / 1200.0) - 1.0;
    double on = 0.0, all = 0.0;
    for (std::size_t k = lo; k <= hi; ++k)
    {
        const double f = binFrequency(k, n, sampleRate);
        const double p = amp[k] * amp[k];
        all += p;
        const double multiple = std::max(1.0, std::round(f / step));
        const double distance = std::fabs(f - multiple * step);
        if (distance <= std::max(3.0 * binHz, multiple * step * ratio)) on += p;
    }
    return all > 0.0 ? on / all : 0.0;
}

double flatness(const std::vector<double>& amp, double f0, double f1, std::size_t n,
                double sampleRate)
{
    const std::size_t lo = frequencyBin(f0, n, sampleRate);
    const std::size_t hi = std::min(amp.size() - 1, frequencyBin(f1, n, sampleRate));
    double logSum = 0.0, sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = lo; k <= hi; ++k)
    {
        const double p = std::max(amp[k] * amp[k], 1e-30);
        logSum += std::log(p);
        sum += p;
        ++count;
    }
    if (count == 0 || !(sum > 0.0)) return 0.0;
    const double n1 = static_cast<double>(count);
    return std::exp(logSum / n1) / (sum / n1);
}

std::vector<Partial> strongestPartials(const std::vector<double>& amp, std::size_t count,
                                       std::size_t n, double sampleRate, double fMin)
{
    std::vector<Partial> peaks;
    for (std::size_t k = std::max<std::size_t>(1, frequencyBin(fMin, n, sampleRate));
         k + 1 < amp.size(); ++k)
    {
        if (!(amp[k] > amp[k - 1] && amp[k] >= amp[k + 1])) continue;
        // Parabolic interpolation of the log magnitude.
        const double a = std::log(std::max(amp[k - 1], 1e-30));
        const double b = std::log(std::max(amp[k], 1e-30));
        const double c = std::log(std::max(amp[k + 1], 1e-30));
        const double d = a - 2.0 * b + c;
        const double offset = d < 0.0 ? 0.5 * (a - c) / d : 0.0;
        peaks.push_back(
            {binFrequency(k, n, sampleRate) + offset * sampleRate / static_cast<double>(n),
             toDb(amp[k])});
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const Partial& x, const Partial& y) { return x.db > y.db; });
    if (peaks.size() > count) peaks.resize(count);
    return peaks;
}
} // namespace spectrum
