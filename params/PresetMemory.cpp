// PresetMemory: bounded reads of the value words and the chord text.
#include "params/PresetMemory.h"

#include <cstring>

float PresetMemory::value(int32_t slot) const
{
    // A slot outside 0..4617 gives 0 rather than reading past values into presetInfo.
    if (slot < 0 || slot >= kValueSlots) return 0.0f;
    return values[slot];
}

size_t PresetMemory::chordTextLength() const
{
    // An unterminated chord text measures 160, not a scan past the memory's last field.
    return strnlen(chordText, kChordTextBytes);
}

namespace
{
template <size_t N>
void terminate(char (&text)[N])
{
    // Overwrites the last byte unconditionally, so a text filling its field loses its last
    // character.
    text[N - 1] = '\0';
}

void terminateInfo(PresetInfo& info)
{
    terminate(info.name);
    terminate(info.bank);
    terminate(info.author);
    terminate(info.project);
    terminate(info.style);
    terminate(info.type);
    terminate(info.feeling);
    terminate(info.creationDate);
    terminate(info.modificationDate);
    terminate(info.reservedText);
}
} // namespace

void PresetMemory::terminateTexts()
{
    terminate(chordText);
    terminateInfo(presetInfo);
    terminateInfo(sequenceInfo);
}
