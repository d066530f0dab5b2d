// MidiLearnFile: the controller map as a small text file that a user exports and imports.
//
// The first line names the file and its version; then one line per binding: the controller
// number, one space and the parameter's long name ("20 Filter Freq1"), row by row in controller
// order. A name is written without the blanks some long names end in ("General Output Level "),
// which a text editor would drop unseen; reading takes no account of blanks at a line's end.
// Reading is strict: a file whose first line is not ours, or with a line that is not a controller
// 0..129 followed by a name, is refused as a whole with the number of its first bad line. A line
// that names no learnable parameter, or a controller the map cannot take (a reserved one, 128 and
// 129 where MIDI is decoded, one that already moves 16 parameters), is skipped and counted, so a
// map of the other plug-in or of a later version still loads what this one knows; so is a line
// whose parameter a later line of the file moves elsewhere or replaces. Blank lines and carriage
// returns before a line end are allowed.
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
    int32_t skipped = 0; // binding lines not kept (unknown name, controller refused, replaced)
};

// Reads a file's text into `map` (cleared first, its kind kept); when the file is refused, `map`
// is unchanged.
ReadResult read(std::string_view text, MidiLearn& map);

// The learnable parameter with that long name; a name that differs from one only by the blanks
// it ends in finds it too, when no other name does. -1 for none.
ParamId learnableByName(std::string_view name);
} // namespace MidiLearnFile
