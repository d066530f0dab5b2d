// NoteMeasures: what a listener hears of a rendered note, in numbers (test code only).
//
// Levels in dBFS (a full-scale sample reads 0), the onset of a note, how fast it rises (a note
// that jumps to most of its level within half a millisecond clicks) and the mono sum of a stereo
// pair. Peak and RMS over a stretch are offline::peakAbs and offline::rms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace notes
{
double dbfs(double amplitude);

// Index of the first sample whose magnitude exceeds `threshold`, or -1.
int64_t onset(const std::vector<float>& x, double threshold = 1e-4);

// The largest magnitude within `samples` after `from`, as a share of the signal's peak (0 for a
// silent signal). Half a millisecond after a note's onset a soft attack stays well below 0.5;
// a click is there at once.
double riseShare(const std::vector<float>& x, int64_t from, std::size_t samples);

// (left + right) / 2.
std::vector<float> mono(const std::vector<float>& left, const std::vector<float>& right);
} // namespace notes
