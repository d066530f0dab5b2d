// PresetInfoRecord: the fields of a preset information record as the information file carries
// them: the start values of a record read from a file, the bounded copy of a text into a field,
// and the reading of one key and its value.
//
// A text that enters a record never passes its field and never holds a character that would end
// or start a record in the file ('#', '!', line ends and other control characters become blanks),
// so a name can never carry a key of its own into the file.
#pragma once

#include "params/CClassePresetCallback.h"
#include "params/PresetMemory.h"

#include <cstddef>
#include <cstdint>

class PresetInfoRecord
{
public:
    // Copies `text` into a field of `fieldSize` bytes (terminator included): cut to fit, record
    // delimiters and control characters replaced by blanks. A null text gives "".
    static void copyText(char* field, size_t fieldSize, const char* text);
    template <size_t N>
    static void copyText(char (&field)[N], const char* text)
    {
        copyText(field, N, text);
    }
    // Bounds and cleans every text of a record in place.
    static void cleanTexts(PresetInfo& record);

    // The values a record has before its information file is read: name "PresetDefault", bank
    // "BankDefault", author "TAVOR-works", the other texts "-Init-", dates "-", mark, factory
    // flag, sample fields and identifier 0, the slot's number. The browser options are kept.
    static void resetForReading(PresetInfo& record, int32_t number);

    // Reads one record of an information file into the record: the key and, when the key
    // carries a value, that value: the seven texts and two dates (bounded), the factory flag and
    // the identifier; the preset number is read and compared with the record's (a record always
    // takes its number from its slot). A marker or an unknown key reads no value: what follows
    // it is read as the next key. Answers a CClassePresetCallback::EntryResult.
    static int32_t readEntry(PresetInfoSource& file, PresetInfo& record);
};
