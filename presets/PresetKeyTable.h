// PresetKeyTable: the relation between a preset key (the upper-case name in the preset data and
// start-up settings files), its ParamId and the PresetMemory slot that holds its value.
//
// The writer side names the key and value of a ParamId; the reader side stores a key's value into
// its slot. The reader also takes the keys of older files that are no longer written, refuses a
// few keys that are still written (the tuning, the performance controllers), and treats the
// transpose, the effect switches, the bend range and the editor's layout keys specially. Files
// are keyed by text, so both plug-in formats read and write the same files.
//
// Values from files are outside input: a value that is not finite is not stored (the slot keeps
// the init value that a load starts from), and a menu index is held within its menu.
#pragma once

#include "params/ParamId.h"

#include <cstdint>
#include <span>

struct PresetMemory;

enum class PresetValueKind : int32_t
{
    None = 0,    // the ParamId has no key
    Value = 1,   // one float
    Text = 2,    // the arpeggiator chord text
    StepRow = 3, // a row of 16 step values
};

// The options that keep current values through a preset read: the effect switches ("FX On/Off
// don't follow Preset", ParamId 297), the bend range ("Bender Range don't follow Preset", 298),
// and the display page, lid and grille unless the editor follows the preset ("GUI follows
// preset", 296, off: 0).
struct PresetKeyOptions
{
    float fxDontFollow = 0.0f;
    float benderRangeDontFollow = 0.0f;
    int32_t guiFollowPreset = 1;
};

class PresetKeyTable
{
public:
    static constexpr int32_t kKeyBytes = 32;
    static constexpr int32_t kWrittenKeyCount = 315;

    // The ParamIds in the order the data file lists them (those without a key included).
    static std::span<const ParamId> writingOrder();

    // The key of an id, or nullptr when it has none (ids outside 0..502 included).
    static const char* keyOf(ParamId id);
    static PresetValueKind kindOf(ParamId id);
    // The ParamId of a written key, or -1 (legacy keys and unknown texts).
    static ParamId idOf(const char* key);

    // Writes the key into `key` ("DEFAULT" when the id has none) and, for a one-float key, its
    // value into `value` (0 for the four keys that are always written as 0). `value` is left
    // untouched for the other kinds.
    static PresetValueKind presetIdToKey(const PresetMemory& memory, char (&key)[kKeyBytes],
                                         float& value, ParamId id);

    // Stores the value of a known key into its slot (with the special cases); answers 1 when the
    // key is known, 0 otherwise. The step rows and the chord text are not handled here.
    static int32_t presetKeyToSlot(PresetMemory& memory, const char* key, float value,
                                   const PresetKeyOptions& options);

    // The keyed parameters of one sound line (0, 1 or 2), in the order of the line keys.
    static std::span<const ParamId> lineParameters(int32_t line);

    // Every slot the reader side can fill, the legacy slots included.
    static std::span<const int32_t> readerSlots();
};
