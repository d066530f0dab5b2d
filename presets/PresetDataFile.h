// PresetDataFile: the preset data file (".prt") and its twin, the start-up settings file.
//
// One PresetMemory is written as text records, the version record first and then one record per
// keyed ParamId of the key table's writing order: plain values as "%e", the chord text as text,
// and each arpeggiator step row as a count of 16 followed by its sixteen values on the same line.
// The reader takes the records in any order and leaves slots without a record as they are (a load
// starts from the init memory); it reports the file's version through four flags, from which the
// loader adjusts files of older versions.
//
// Text is built locale-independently, so the files are the same under any process locale. The
// writer writes only what the reader reads back: the chord text is kept within what one token
// holds (32 characters, shortened where it is longer), characters that would end a record early
// are left out, and an empty chord text is written as "-", the files' mark of a missing text,
// never as an empty value. The reader reads every file the writer ever wrote, the empty chord
// records and the chord texts of up to 41 characters of earlier files included.
#pragma once

#include "presets/PresetKeyTable.h"
#include "presets/RecordReader.h"

#include <cstdint>
#include <string>
#include <string_view>

struct PresetMemory;

// What the last version record read said: above 1.00, above 1.01, above 1.02, above 1.03.
struct PresetVersionFlags
{
    int32_t above[4] = {0, 0, 0, 0};
};

class PresetDataFile
{
public:
    static constexpr float kVersion = 1.04f;
    static constexpr int32_t kRecordBytes = 64; // a value or text record holds 63 characters
    static constexpr int32_t kChordTextChars = RecordReader::kTokenChars; // the longest chord text
    static constexpr const char* kNoChordText = "-"; // the value of an empty chord text

    // The chord text a file keeps of a memory's chord text: what `write` writes and `read` reads
    // back (record marks left out, cut to kChordTextChars).
    static void fileChordText(const PresetMemory& memory, char (&out)[kChordTextChars + 1]);

    // The whole file of one memory.
    static std::string write(const PresetMemory& memory);
    // Reads every record into the memory; updates the flags at each version record. Answers the
    // number of records of known keys it read.
    static int32_t read(std::string_view bytes, PresetMemory& memory,
                        const PresetKeyOptions& options, PresetVersionFlags& flags);

    // Writes a memory to a file (all or nothing); false when it could not be written.
    static bool save(const std::string& path, const PresetMemory& memory);
    // Reads a file over a memory; false when the file cannot be read or holds not one record of
    // a known key (a damaged or foreign file), the memory then unchanged.
    static bool load(const std::string& path, PresetMemory& memory, const PresetKeyOptions& options,
                     PresetVersionFlags& flags);

    // Brings a memory just read from a file of an older version up to the current meaning.
    static void applyVersionAdjustments(PresetMemory& memory, const PresetVersionFlags& flags);
};
