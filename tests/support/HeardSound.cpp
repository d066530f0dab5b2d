#include "support/HeardSound.h"

#include "support/FrequencyAnalysis.h"
#include "support/OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace heard
{
namespace
{
constexpr double kLowestHz = 30.0;
constexpr double kHighestHz = 12000.0;

std::vector<double> windowSpectrum(const std::vector<float>& x, std::size_t from)
{
    std::vector<double> slice(kPitchWindow, 0.0);
    for (std::size_t i = 0; i < kPitchWindow && from + i < x.size(); ++i) slice[i] = x[from + i];
    return spectrum::amplitude(slice, kPitchWindow, spectrum::Window::Hann);
}

// The bin of the largest amplitude in [lo, hi] and its frequency refined on the parabola through
// the log amplitudes of it and its neighbours.
double refinedPeak(const std::vector<double>& amp, std::size_t lo, std::size_t hi,
                   double sampleRate, double& level)
{
    hi = std::min(hi, amp.size() - 2);
    lo = std::max<std::size_t>(lo, 1);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (amp[k] > amp[best]) best = k;
    level = amp[best];
    const double a = std::log(std::max(amp[best - 1], 1e-30));
    const double b = std::log(std::max(amp[best], 1e-30));
    const double c = std::log(std::max(amp[best + 1], 1e-30));
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(best) + std::clamp(offset, -0.5, 0.5)) * sampleRate /
           static_cast<double>(kPitchWindow);
}
} // namespace

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double cents(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return offline::peakAbs(x, from, to);
}

double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return spectrum::toDb(offline::rms(x, from, to));
}

Pitch pitchOf(const std::vector<float>& x, std::size_t from, double f0, double sampleRate)
{
    const std::vector<double> amp = windowSpectrum(x, from);
    const double binHz = sampleRate / static_cast<double>(kPitchWindow);
    const double spacing = f0 / 4.0;
    double total = 0.0;
    double onSeries = 0.0;
    const std::size_t lo = spectrum::frequencyBin(kLowestHz, kPitchWindow, sampleRate);
    const std::size_t hi =
        std::min(amp.size() - 1, spectrum::frequencyBin(kHighestHz, kPitchWindow, sampleRate));
    for (std::size_t k = lo; k <= hi; ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        const double power = amp[k] * amp[k];
        total += power;
        const double harmonic = std::max(1.0, std::round(f / spacing));
        const double tenCents = harmonic * spacing * (std::pow(2.0, 10.0 / 1200.0) - 1.0);
        const double tolerance = std::max(1.5 * binHz, std::min(tenCents, spacing / 8.0));
        if (std::fabs(f - harmonic * spacing) <= tolerance) onSeries += power;
    }
    Pitch p;
    p.harmonicShare = total > 0.0 ? onSeries / total : 0.0;
    double strongest = 0.0;
    p.strongestHz = refinedPeak(amp, lo, hi, sampleRate, strongest);
    p.strongestRatio = p.strongestHz / f0;
    double fundamental = 0.0;
    const std::size_t flo =
        spectrum::frequencyBin(f0 / std::pow(2.0, 1.0 / 12.0), kPitchWindow, sampleRate);
    const std::size_t fhi =
        spectrum::frequencyBin(f0 * std::pow(2.0, 1.0 / 12.0), kPitchWindow, sampleRate);
    p.fundamentalCents = cents(refinedPeak(amp, flo, fhi, sampleRate, fundamental), f0);
    p.fundamentalBelowStrongestDb = spectrum::toDb(strongest) - spectrum::toDb(fundamental);
    return p;
}

bool inTune(const Pitch& p)
{
    return p.harmonicShare >= 0.8 ||
           (std::fabs(p.fundamentalCents) <= 10.0 && p.fundamentalBelowStrongestDb <= 12.0 &&
            p.harmonicShare >= 0.5);
}

double loudnessDb(const std::vector<float>& x, std::size_t from, std::size_t to, double sampleRate)
{
    to = std::min(to, x.size());
    const auto window = static_cast<std::size_t>(0.4 * sampleRate);
    const auto hop = static_cast<std::size_t>(0.05 * sampleRate);
    double loudest = rmsDb(x, from, to);
    for (std::size_t start = from; start + window <= to; start += hop)
        loudest = std::max(loudest, rmsDb(x, start, start + window));
    return loudest;
}

double seriesDb(const std::vector<float>& x, std::size_t from, double f0, double sampleRate)
{
    const std::vector<double> amp = windowSpectrum(x, from);
    const double ratio = std::pow(2.0, 10.0 / 1200.0);
    double power = 0.0;
    for (int k = 1; k <= 8; ++k)
    {
        const double f = k * f0;
        const std::size_t lo = spectrum::frequencyBin(f / ratio, kPitchWindow, sampleRate);
        const std::size_t hi =
            std::min(amp.size() - 1, spectrum::frequencyBin(f * ratio, kPitchWindow, sampleRate));
        double level = 0.0;
        for (std::size_t b = lo; b <= hi; ++b) level = std::max(level, amp[b]);
        power += level * level;
    }
    return 10.0 * std::log10(std::max(power, 1e-30));
}

double upperBandDb(const std::vector<float>& x, std::size_t from, double frequency,
                   double sampleRate)
{
    const std::vector<double> amp = windowSpectrum(x, from);
    const double power =
        spectrum::bandPower(amp, frequency, sampleRate / 2.0, kPitchWindow, sampleRate);
    return 10.0 * std::log10(std::max(power, 1e-30));
}

double bandDb(const std::vector<float>& x, std::size_t from, double low, double high,
              double sampleRate)
{
    const std::vector<double> amp = windowSpectrum(x, from);
    const double power = spectrum::bandPower(amp, low, high, kPitchWindow, sampleRate);
    return 10.0 * std::log10(std::max(power, 1e-30));
}

double semitonesBrighter(const std::vector<double>& a, const std::vector<double>& b, std::size_t n,
                         double sampleRate)
{
    const auto centroid = [&](const std::vector<double>& amp)
    {
        double weighted = 0.0, total = 0.0;
        for (std::size_t k = 1; k < amp.size(); ++k)
        {
            weighted += spectrum::binFrequency(k, n, sampleRate) * amp[k];
            total += amp[k];
        }
        return std::max(total > 0.0 ? weighted / total : 0.0, 1.0);
    };
    return 12.0 * std::log2(centroid(b) / centroid(a));
}

double octaveLevelChangeDb(const std::vector<double>& a, const std::vector<double>& b,
                           std::size_t n, double sampleRate)
{
    constexpr double kLowestBandHz = 88.0;
    constexpr double kCarriesDb = -20.0;
    double whole = 0.0;
    for (std::size_t k = 1; k < a.size(); ++k) whole += a[k] * a[k];
    if (!(whole > 0.0)) return 0.0;
    const auto levelDb = [&](const std::vector<double>& amp, double low)
    {
        const double power = spectrum::bandPower(amp, low, 2.0 * low, n, sampleRate);
        return 10.0 * std::log10(std::max(power, 1e-30) / whole);
    };
    double most = 0.0;
    for (double low = kLowestBandHz; low < sampleRate / 2.0; low *= 2.0)
    {
        const double la = levelDb(a, low), lb = levelDb(b, low);
        if (std::max(la, lb) >= kCarriesDb) most = std::max(most, std::fabs(lb - la));
    }
    return most;
}

double framePitch(const std::vector<float>& x, std::size_t from, std::size_t frame, double near,
                  double sampleRate)
{
    const double period = sampleRate / near;
    const auto lo = static_cast<std::size_t>(period / 1.06);
    const auto hi = static_cast<std::size_t>(period * 1.06) + 1;
    if (lo < 2 || from + frame + hi + 1 > x.size()) return 0.0;
    std::vector<double> r(hi + 2, 0.0);
    for (std::size_t lag = lo - 1; lag <= hi + 1; ++lag)
        for (std::size_t i = 0; i < frame; ++i)
            r[lag] += static_cast<double>(x[from + i]) * x[from + i + lag];
    std::size_t best = lo;
    for (std::size_t lag = lo; lag <= hi; ++lag)
        if (r[lag] > r[best]) best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double bend = a - 2.0 * b + c;
    const double lag = static_cast<double>(best) +
                       (bend < 0.0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0);
    return sampleRate / lag;
}

double framePitchWithin(const std::vector<float>& x, std::size_t from, std::size_t frame,
                        double low, double high, double sampleRate)
{
    const auto lo = static_cast<std::size_t>(sampleRate / high);
    const auto hi = static_cast<std::size_t>(sampleRate / low) + 1;
    if (lo < 2 || from + frame + hi + 1 > x.size()) return 0.0;
    std::vector<double> r(hi + 2, 0.0);
    for (std::size_t lag = lo - 1; lag <= hi + 1; ++lag)
        for (std::size_t i = 0; i < frame; ++i)
            r[lag] += static_cast<double>(x[from + i]) * x[from + i + lag];
    double best = 0.0;
    for (std::size_t lag = lo; lag <= hi; ++lag) best = std::max(best, r[lag]);
    if (!(best > 0.0)) return 0.0;
    for (std::size_t lag = lo; lag <= hi; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
            return framePitch(x, from, frame, sampleRate / static_cast<double>(lag), sampleRate);
    return 0.0;
}

double pitchSwingCents(const std::vector<float>& x, std::size_t from, std::size_t to, double f0,
                       double sampleRate)
{
    const auto frame = static_cast<std::size_t>(0.04 * sampleRate);
    const auto hop = static_cast<std::size_t>(0.01 * sampleRate);
    const auto reach = static_cast<std::size_t>(1.06 * sampleRate / f0) + 2;
    double low = 1e9, high = -1e9;
    for (std::size_t at = from; at + frame + reach <= std::min(to, x.size()); at += hop)
    {
        const double f = framePitch(x, at, frame, f0, sampleRate);
        if (!(f > 0.0)) continue;
        low = std::min(low, cents(f, f0));
        high = std::max(high, cents(f, f0));
    }
    return high > low ? 0.5 * (high - low) : 0.0;
}

double soundingPitchSwingCents(const std::vector<float>& x, std::size_t from, std::size_t to,
                               double f0, double sampleRate)
{
    to = std::min(to, x.size());
    const double below = f0 / 2.0;
    const auto frame = static_cast<std::size_t>(0.04 * sampleRate);
    const auto hop = static_cast<std::size_t>(0.01 * sampleRate);
    const auto reach = static_cast<std::size_t>(1.06 * sampleRate / below) + 2;
    std::vector<std::pair<double, std::size_t>> frames; // RMS and start of each frame
    double loudest = 0.0;
    for (std::size_t at = from; at + frame + reach <= to; at += hop)
    {
        frames.emplace_back(offline::rms(x, at, at + frame), at);
        loudest = std::max(loudest, frames.back().first);
    }
    double low = 1e9, high = -1e9;
    for (const auto& [rms, at] : frames)
    {
        if (rms < 0.1 * loudest) continue;
        const double f = framePitch(x, at, frame, below, sampleRate);
        if (!(f > 0.0)) continue;
        low = std::min(low, cents(f, below));
        high = std::max(high, cents(f, below));
    }
    return high > low ? 0.5 * (high - low) : 0.0;
}

double onsetStep(const std::vector<float>& x, std::size_t from, std::size_t to, double sampleRate)
{
    to = std::min(to, x.size());
    const double notePeak = peak(x, from, to);
    if (notePeak <= 0.0) return 0.0;
    // Above what a decayed tail before the note may still hold.
    const double threshold = std::max(0.002, 0.02 * notePeak);
    std::size_t onset = from;
    while (onset < to && std::fabs(x[onset]) <= threshold) ++onset;
    const std::size_t end = std::min(to, onset + static_cast<std::size_t>(0.0005 * sampleRate));
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(onset, 1); i < end; ++i)
        step = std::max(step, static_cast<double>(std::fabs(x[i] - x[i - 1])));
    return step / notePeak;
}
} // namespace heard
