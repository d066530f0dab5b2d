// CClassePresetCallback: what the preset manager has the synth object do with preset data.
//
// The manager keeps the catalogue; writing and reading a preset's data file, making a new
// preset identifier and interpreting the information records are the synth object's, which
// implements this interface and hands itself to the manager.
#pragma once

#include <cstdint>

struct PresetInfo;

// An information file being read, token by token.
class PresetInfoSource
{
public:
    // Reads the next token into `buffer` (`capacity` bytes, always terminated); true when the
    // read reached the end of the file (or a zero byte, which ends it too).
    virtual bool readToken(char* buffer, int32_t capacity) = 0;

protected:
    ~PresetInfoSource() = default;
};

class CClassePresetCallback
{
public:
    // Answers of readPresetInfoEntry.
    enum EntryResult : int32_t
    {
        kEntryEndOfFile = -1,     // the last token read reached the end of the file: stop
        kEntryRead = 0,           // a record, known or not
        kEntryNumberMismatch = 1, // "NUMERO_PRESET" differs from the slot's number
        kEntryStartMarker = 2,
        kEntryEndMarker = 3,
    };
    // Answers of endPresetInfo.
    enum InfoVerdict : int32_t
    {
        kInfoAccepted = 0,
        kInfoRefused = 2,
    };

    virtual ~CClassePresetCallback() = default;

    // Writes the current memory's sound as the data file of a preset; 0 on success.
    virtual int32_t savePresetData(int32_t kind, int32_t number, const char* path) = 0;
    // Reads a preset's data file into the current memory; 0 on success.
    virtual int32_t loadPresetData(int32_t kind, int32_t number, const char* path) = 0;
    virtual int32_t newPresetIdentifier() = 0;
    // Called before the records of an information file are read.
    virtual void beginPresetInfo(PresetInfo* info) = 0;
    // Called after the last record: kInfoAccepted, or kInfoRefused to refuse the file (the slot
    // then counts as damaged and is left out).
    virtual int32_t endPresetInfo(PresetInfo* info) = 0;
    // Reads one record (a key and, for a key it knows, its value) from the file into the
    // record; an EntryResult. The reader is called until it answers kEntryEndOfFile or the file
    // is at its end; the other answers do not stop it.
    virtual int32_t readPresetInfoEntry(PresetInfoSource& file, PresetInfo* info) = 0;
    virtual int32_t writePresetInfoExtra(void* file, PresetInfo* info) = 0;
};
