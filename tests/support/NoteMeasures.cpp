/*
 * Measures rendered notes: a level in dBFS, the first sample louder than a threshold, the early
 * peak as a share of the whole peak through offline::peakAbs, and the averaged mono pair.
 */
#include "support/NoteMeasures.h"

#include "support/OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace notes
{
double dbfs(double amplitude)
{
    // The 1e-12 floor keeps silence finite: an amplitude of 0 reads -240 dBFS.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

int64_t onset(const std::vector<float>& x, double threshold)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(static_cast<double>(x[i])) > threshold) return static_cast<int64_t>(i);
    return -1;
}

double riseShare(const std::vector<float>& x, int64_t from, std::size_t samples)
{
    const double whole = offline::peakAbs(x);
    if (from < 0 || !(whole > 0.0)) return 0.0;
    const auto start = static_cast<std::size_t>(from);
    return offline::peakAbs(x, start, start + samples) / whole;
}

std::vector<float> mono(const std::vector<float>& left, const std::vector<float>& right)
{
    // Sides of unequal length are cut to the shorter one.
    std::vector<float> m(std::min(left.size(), right.size()));
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (left[i] + right[i]);
    return m;
}
} // namespace notes
