// PresetMemory: bounded reads of the value words and the chord text.
#include "synth/PresetMemory.h"

#include <cstring>

float PresetMemory::value(int32_t slot) const
{
    if (slot < 0 || slot >= kValueSlots) return 0.0f;
    return values[slot];
}

size_t PresetMemory::chordTextLength() const
{
    return strnlen(chordText, kChordTextBytes);
}
