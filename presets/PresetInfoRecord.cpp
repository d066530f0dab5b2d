// PresetInfoRecord: bounded, cleaned text copies and the information keys.
#include "presets/PresetInfoRecord.h"

#include "platform/NumberText.h"

#include <cstdint>
#include <cstring>

namespace
{
bool breaksRecord(unsigned char c)
{
    return c < 32 || c == '#' || c == '!' || c == 127;
}

// Keys whose value the file carries but a record does not take: the number comes from the slot,
// the sample fields from the synth object.
const char* const kIgnoredValues[] = {"NUMERO_PRESET", "STEREO", "FREQECH", "NBRSAMPLETOTAL",
                                      "PITCH"};
} // namespace

void PresetInfoRecord::copyText(char* field, size_t fieldSize, const char* text)
{
    if (field == nullptr || fieldSize == 0) return;
    size_t n = 0;
    if (text != nullptr)
    {
        for (; n + 1 < fieldSize && text[n] != '\0'; ++n)
        {
            const auto c = static_cast<unsigned char>(text[n]);
            field[n] = breaksRecord(c) ? ' ' : static_cast<char>(c);
        }
    }
    field[n] = '\0';
}

void PresetInfoRecord::cleanTexts(PresetInfo& record)
{
    char* fields[] = {record.name,  record.bank, record.author, record.project,
                      record.style, record.type, record.feeling};
    for (char* field : fields)
    {
        field[sizeof record.name - 1] = '\0';
        copyText(field, sizeof record.name, field);
    }
    record.creationDate[sizeof record.creationDate - 1] = '\0';
    copyText(record.creationDate, record.creationDate);
    record.modificationDate[sizeof record.modificationDate - 1] = '\0';
    copyText(record.modificationDate, record.modificationDate);
}

void PresetInfoRecord::resetForReading(PresetInfo& record, int32_t number)
{
    copyText(record.name, "PresetDefault");
    copyText(record.bank, "BankDefault");
    copyText(record.author, "TAVOR-works");
    copyText(record.project, "-Init-");
    copyText(record.style, "-Init-");
    copyText(record.type, "-Init-");
    copyText(record.feeling, "-Init-");
    copyText(record.creationDate, "-");
    copyText(record.modificationDate, "-");
    record.mark = 0;
    record.factory = 0;
    record.number = number;
    record.sampleTotal = 0;
    record.stereo = 0;
    record.sampleRate = 0;
    record.pitch = 0.0f;
    record.identifier = 0;
}

int32_t PresetInfoRecord::readEntry(PresetInfo& record, const char* key, const char* value)
{
    if (key == nullptr) return 0;
    if (value == nullptr) value = "";
    static const char* const kTexts[] = {"NOM_PRESET",  "NOM_BANQUE",    "NOM_AUTEUR",
                                         "NOM_PROJET",  "NOM_GENRE",     "NOM_TYPE",
                                         "NOM_FEELING", "DATE_CREATION", "DATE_MODIFICATION"};
    char* const fields[] = {record.name,    record.bank,         record.author,
                            record.project, record.style,        record.type,
                            record.feeling, record.creationDate, record.modificationDate};
    const size_t sizes[] = {
        sizeof record.name,    sizeof record.bank,         sizeof record.author,
        sizeof record.project, sizeof record.style,        sizeof record.type,
        sizeof record.feeling, sizeof record.creationDate, sizeof record.modificationDate};
    for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i)
    {
        if (std::strcmp(key, kTexts[i]) == 0)
        {
            copyText(fields[i], sizes[i], value);
            return 1;
        }
    }
    if (std::strcmp(key, "USINE") == 0)
    {
        record.factory = static_cast<int32_t>(platform::parseLong(value));
        return 1;
    }
    if (std::strcmp(key, "IDENTIFICATEUR") == 0)
    {
        const long id = platform::parseLong(value);
        record.identifier = id > INT32_MAX || id < INT32_MIN ? 0 : static_cast<int32_t>(id);
        return 1;
    }
    for (const char* ignored : kIgnoredValues)
    {
        if (std::strcmp(key, ignored) == 0) return 1;
    }
    return 0;
}
