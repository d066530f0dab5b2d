// MidiLearnFile: the controller map as a small text file that a user exports and imports.
//
// The first line names the file and its version; then one line per binding: the controller
// number, one space and the parameter's long name ("20 Filter Freq1"), row by row in controller
// order. Reading is strict: a file whose first line is not ours, or with a line that is not a
// controller 0..127 followed by a name, is refused as a whole with the number of its first bad
// line. A line that names no learnable parameter, a reserved controller or a controller that
// already moves 16 parameters is skipped and counted, so a map from a later version still loads
// what this one knows. Blank lines and carriage returns before a line end are allowed.
#pragma once

#include "synth/MidiLearn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace MidiLearnFile
{
inline constexpr const char* kFirstLine = "Quillon MIDI controller map 1";
// Larger files are refused before they are read.
inline constexpr size_t kMaxBytes = 64 * 1024;
inline constexpr size_t kMaxLineBytes = 128;

std::string write(const MidiLearn& map);

struct ReadResult
{
    bool ok = false;
    int32_t badLine = 0; // 1-based; the first bad line when not ok
    int32_t taken = 0;   // bindings read
    int32_t skipped = 0; // lines skipped (unknown name, reserved controller, full row)
};

// Reads a file's text into `map` (cleared first); when the file is refused, `map` is unchanged.
ReadResult read(std::string_view text, MidiLearn& map);

// The learnable parameter with that long name, or -1.
ParamId learnableByName(std::string_view name);
} // namespace MidiLearnFile
