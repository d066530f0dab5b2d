// InitSettingsFile: the start-up settings file "InitSettings" of the user folder, which keeps the
// user's own init sound in the preset data format.
//
// Reading first writes the factory sound into the init memory and then the file over it, so a
// missing or partial file leaves factory values; no version adjustment applies to it. One
// parameter's start-up value can be set from the editor, or the whole current sound copied in.
#pragma once

#include "params/ParamId.h"
#include "presets/PresetDataFile.h"

#include <string>

struct PresetMemory;

class InitSettingsFile
{
public:
    static constexpr const char* kFileName = "InitSettings";

    // Writes the init memory; false when the file could not be written (the old one is kept).
    static bool write(const std::string& folder, const PresetMemory& init);
    // Resets the init memory to the factory sound and reads the file over it; true when the file
    // was read.
    static bool read(const std::string& folder, PresetMemory& init, const PresetKeyOptions& options,
                     PresetVersionFlags& flags);

    // Whether the editor may set the start-up value of an id: a one-float key with a slot, apart
    // from the wave switches, the transpose, the line filter switches, the step count and
    // modulation menus, the test values, the mixer point and the voice selections.
    static bool acceptsInitSetting(ParamId id);
    // Stores the value when the id accepts one, then writes the file in every case; answers
    // whether the file was written.
    static bool setInitSetting(const std::string& folder, PresetMemory& init, ParamId id,
                               float value);

    // Copies the current sound into the init memory: every slot the preset reader fills (the
    // global tuning excepted), the step rows, the chord text, the pitch bend and the mixer
    // points. With `write`, the file is written and its result answered; else true.
    static bool copyPresetToInitSettings(const std::string& folder, const PresetMemory& current,
                                         PresetMemory& init, bool write);
};
