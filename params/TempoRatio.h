// TempoRatio: the tempo ratios of the synced rates, with their "Tempo" texts.
//
// A synced LFO, arpeggiator clock or delay runs at the host tempo times a ratio chosen by the
// normalized value: r > 0 means tempo times r, r < 0 tempo divided by -r. The clock has the common
// run of 33 ratios, the delay four longer divisions before it (37), the LFOs the delay's 37 and
// "*9" after them (38, in double precision). The index is the product of the value and the last
// index, truncated and held within the table, so that NaN and out-of-range values pick an end.
// Each call writes "Tempo" and the entry's suffix into the caller's buffer (a null buffer skips
// the text); nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

class TempoRatio
{
public:
    static constexpr int32_t kClockEntries = 33;
    static constexpr int32_t kDelayEntries = 37;
    static constexpr int32_t kLfoEntries = 38;

    static float clock(float x, char* text = nullptr, size_t size = 0);
    // Writes "Tempo" alone at x == 1, where the ratio is still the last entry.
    static float delay(float x, char* text = nullptr, size_t size = 0);
    static double lfo(float x, char* text = nullptr, size_t size = 0);

    // The table index of a value for a table of `entries` entries.
    static int32_t index(float x, int32_t entries);
};
