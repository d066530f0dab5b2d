// CClassePresetCallback: what the preset manager has the synth object do with preset data.
//
// The manager keeps the catalogue; writing and reading a preset's data file, making a new
// preset identifier and interpreting the information records are the synth object's, which
// implements this interface and hands itself to the manager.
#pragma once

#include <cstdint>

struct PresetInfo;

class CClassePresetCallback
{
public:
    virtual ~CClassePresetCallback() = default;

    // Writes the current memory's sound as the data file of a preset; 0 on success.
    virtual int32_t savePresetData(int32_t kind, int32_t number, const char* path) = 0;
    // Reads a preset's data file into the current memory; 0 on success.
    virtual int32_t loadPresetData(int32_t kind, int32_t number, const char* path) = 0;
    virtual int32_t newPresetIdentifier() = 0;
    virtual void beginPresetInfo(PresetInfo* info) = 0;
    virtual void endPresetInfo(PresetInfo* info) = 0;
    // Interprets one key and value of an information file; non-zero when the key was known.
    virtual int32_t readPresetInfoEntry(PresetInfo* info, const char* key, const char* value) = 0;
    virtual int32_t writePresetInfoExtra(void* file, PresetInfo* info) = 0;
};
