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

// Keys whose value the file carries but a record does not take: the sample fields come from the
// synth object.
const char* const kIgnoredValues[] = {"STEREO", "FREQECH", "NBRSAMPLETOTAL", "PITCH"};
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

int32_t PresetInfoRecord::readEntry(PresetInfoSource& file, PresetInfo& record)
{
    using Callback = CClassePresetCallback;
    // A value longer than a text field is cut to it; the rest is read as the next key.
    char key[sizeof record.name];
    char value[sizeof record.name];
    bool end = file.readToken(key, static_cast<int32_t>(sizeof key));
    const auto readValue = [&]
    {
        value[0] = '\0';
        if (!end) end = file.readToken(value, static_cast<int32_t>(sizeof value));
    };
    int32_t result = Callback::kEntryRead;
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
    size_t text = 0;
    while (text < sizeof kTexts / sizeof kTexts[0] && std::strcmp(key, kTexts[text]) != 0) ++text;
    if (text < sizeof kTexts / sizeof kTexts[0])
    {
        readValue();
        copyText(fields[text], sizes[text], value);
    }
    else if (std::strcmp(key, "NUMERO_PRESET") == 0)
    {
        readValue();
        if (record.number != -1 && platform::parseLong(value) != record.number)
            result = Callback::kEntryNumberMismatch;
    }
    else if (std::strcmp(key, "USINE") == 0)
    {
        readValue();
        record.factory = static_cast<int32_t>(platform::parseLong(value));
    }
    else if (std::strcmp(key, "IDENTIFICATEUR") == 0)
    {
        readValue();
        const long id = platform::parseLong(value);
        record.identifier = id > INT32_MAX || id < INT32_MIN ? 0 : static_cast<int32_t>(id);
    }
    else
    {
        for (const char* ignored : kIgnoredValues)
            if (std::strcmp(key, ignored) == 0) readValue();
    }
    if (end) return Callback::kEntryEndOfFile;
    if (std::strcmp(key, "FIN_INFORMATION") == 0 || std::strcmp(key, "FIN_INFORMATION_PRESET") == 0)
        return Callback::kEntryEndMarker;
    if (std::strcmp(key, "DEBUT_INFORMATION") == 0 ||
        std::strcmp(key, "DEBUT_INFORMATION_PRESET") == 0)
        return Callback::kEntryStartMarker;
    return result;
}
