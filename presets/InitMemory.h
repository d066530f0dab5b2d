// InitMemory: the factory sound that every reset memory and every preset load starts from, the
// copy of the init memory into a preset memory, and the reset of a memory's information records.
//
// The factory values come from the parameter table; a user's start-up settings file is read over
// them (InitSettingsFile). A copy into a preset memory leaves the global tuning, the fine tuning
// and the effects bypass alone, and keeps the effect switches, the bend range and the editor's
// panel choices where the options say they do not follow presets.
#pragma once

#include <cstdint>

struct PresetMemory;

// The options that a copy of the init memory obeys: ParamId 297 ("FX On/Off don't follow
// Preset"), ParamId 298 ("Bender Range don't follow Preset") and GUI_FOLLOW_PRESET.
struct InitCopyOptions
{
    float fxDontFollow = 0.0f;
    float benderRangeDontFollow = 0.0f;
    int32_t guiFollowPreset = 1;
};

class InitMemory
{
public:
    static constexpr float kDefaultSamplePitch = 261.62f;
    static constexpr int32_t kNameBytes = 32;

    // Writes the factory values of one line's parameters (line 0, 1 or 2).
    static void resetLine(PresetMemory& init, int32_t line);
    // Writes the factory sound: every parameter, the step rows, the mixer points and the chord.
    // The information records, the name and the status words keep their content.
    static void reset(PresetMemory& init);

    // Copies the init memory into a preset memory and names it after the product, the instance
    // number and the memory's letter ('A' or 'B'). The information records are not touched.
    static void copyToCurrent(const PresetMemory& init, PresetMemory& target, char letter,
                              int32_t instanceNumber, const InitCopyOptions& options);

    // Resets both information records of a memory: the preset's to "default", the sequence
    // record to the fixed "- Init -" record.
    static void resetPresetInfo(PresetMemory& memory, float samplePitch = kDefaultSamplePitch);

    // The memory part of a full reset: the init memory's bypass cleared and its factory sound
    // written, both records of A and B reset, the init memory copied into B and then A. With
    // `centreTuning` the global tuning is centred and the fine tuning cleared in A and B.
    static void resetMemories(PresetMemory& a, PresetMemory& b, PresetMemory& init,
                              bool centreTuning, int32_t instanceNumber,
                              const InitCopyOptions& options);

    // Copies the chord text with its terminator (a text that fills the whole field loses its
    // last character to the terminator).
    static void copyChordText(const PresetMemory& from, PresetMemory& to);

    // The memory's name text ("Quillon000017B"), kept in the memory's name words.
    static const char* nameOf(const PresetMemory& memory);
};
