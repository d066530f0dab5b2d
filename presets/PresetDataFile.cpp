// PresetDataFile: record writing, record reading and the version adjustments.
#include "presets/PresetDataFile.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "params/TextWriter.h"
#include "platform/FileSystem.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kVersionKey = "VERSION_PRESET";
constexpr const char* kChordKey = "ARP_CHORD_SEQUENCE";

void appendValueRecord(std::string& out, const char* key, float value)
{
    char record[PresetDataFile::kRecordBytes];
    TextWriter w(record, sizeof record);
    w.character('!').text(key).character('#').scientific(value).text("#\n");
    out.append(record, w.length());
}

void appendChordRecord(std::string& out, const PresetMemory& memory)
{
    char chord[PresetDataFile::kChordTextChars + 1];
    PresetDataFile::fileChordText(memory, chord);
    char record[PresetDataFile::kRecordBytes];
    TextWriter w(record, sizeof record);
    w.character('!').text(kChordKey).character('#');
    w.text(chord[0] != '\0' ? chord : PresetDataFile::kNoChordText).text("#\n");
    out.append(record, w.length());
}

void appendStepRow(std::string& out, const PresetMemory& memory, const char* key, int32_t first)
{
    char record[PresetDataFile::kRecordBytes];
    TextWriter w(record, sizeof record);
    w.character('!').text(key).character('#').integer(ParamTable::kStepRowLength).text("#\n");
    out.append(record, w.length());
    char values[256];
    TextWriter row(values, sizeof values);
    for (int32_t i = 0; i < ParamTable::kStepRowLength; ++i)
        row.scientific(memory.values[first + i]).character('#');
    out.append(values, row.length());
}

bool isStepRowKey(const char* key, int32_t& first)
{
    for (ParamId id = pid::kStepRowExt1; id <= pid::kStepRowMute; ++id)
        if (std::strcmp(key, PresetKeyTable::keyOf(id)) == 0)
        {
            first = ParamTable::descriptor(id).slot;
            return true;
        }
    return false;
}

void setVersionFlags(PresetVersionFlags& flags, const char* text)
{
    const float v = static_cast<float>(platform::parseDouble(text));
    flags = PresetVersionFlags{};
    if (v > 1.0f)
    {
        flags.above[0] = 1;
        const double wide = v;
        flags.above[1] = wide > 1.01 ? 1 : 0;
        flags.above[2] = wide > 1.02 ? 1 : 0;
        flags.above[3] = wide > 1.03 ? 1 : 0;
    }
}
} // namespace

void PresetDataFile::fileChordText(const PresetMemory& memory, char (&out)[kChordTextChars + 1])
{
    // Characters that end or drop out of a token cannot be read back: they are left out.
    size_t length = 0;
    const size_t available = memory.chordTextLength();
    for (size_t i = 0; i < available && length < kChordTextChars; ++i)
    {
        const char c = memory.chordText[i];
        if (c == '#' || c == '!' || c == '\r' || c == '\n') continue;
        out[length++] = c;
    }
    out[length] = '\0';
    // The text "-" alone is the mark of no text: no chord is made of it.
    if (std::strcmp(out, kNoChordText) == 0) out[0] = '\0';
}

std::string PresetDataFile::write(const PresetMemory& memory)
{
    std::string out;
    out.reserve(12 * 1024);
    appendValueRecord(out, kVersionKey, kVersion);
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        char key[PresetKeyTable::kKeyBytes];
        float value = 0.0f;
        switch (PresetKeyTable::presetIdToKey(memory, key, value, id))
        {
        case PresetValueKind::None:
            break;
        case PresetValueKind::Value:
            appendValueRecord(out, key, value);
            break;
        case PresetValueKind::Text:
            appendChordRecord(out, memory);
            break;
        case PresetValueKind::StepRow:
            appendStepRow(out, memory, key, ParamTable::descriptor(id).slot);
            break;
        }
    }
    return out;
}

int32_t PresetDataFile::read(std::string_view bytes, PresetMemory& memory,
                             const PresetKeyOptions& options, PresetVersionFlags& flags)
{
    int32_t known = 0;
    RecordReader reader(bytes);
    RecordReader::Token key;
    RecordReader::Token value;
    while (!reader.atEnd())
    {
        reader.readToken(key);
        int32_t rowFirst = 0;
        if (std::strcmp(key, kVersionKey) == 0)
        {
            ++known;
            reader.readToken(value);
            setVersionFlags(flags, value);
        }
        else if (std::strcmp(key, kChordKey) == 0)
        {
            ++known;
            reader.readToken(value);
            const bool none = std::strcmp(value, kNoChordText) == 0;
            std::memcpy(memory.chordText, none ? "" : value, none ? 1 : std::strlen(value) + 1);
        }
        else if (isStepRowKey(key, rowFirst))
        {
            ++known;
            reader.readToken(value);
            const long count = platform::parseLong(value);
            const int32_t n =
                static_cast<int32_t>(std::clamp<long>(count, 0, ParamTable::kStepRowLength));
            for (int32_t i = 0; i < n; ++i)
            {
                reader.readToken(value);
                const float v = static_cast<float>(platform::parseDouble(value));
                if (std::isfinite(v)) memory.values[rowFirst + i] = v;
            }
        }
        else
        {
            // A key cut off by the end of the file stores nothing.
            if (reader.readToken(value) == 1 && value[0] == '\0') break;
            const float v = static_cast<float>(platform::parseDouble(value));
            known += PresetKeyTable::presetKeyToSlot(memory, key, v, options);
        }
    }
    return known;
}

bool PresetDataFile::save(const std::string& path, const PresetMemory& memory)
{
    return platform::writeFileAtomically(path, write(memory));
}

bool PresetDataFile::load(const std::string& path, PresetMemory& memory,
                          const PresetKeyOptions& options, PresetVersionFlags& flags)
{
    std::string bytes;
    return platform::readFile(path, bytes) && read(bytes, memory, options, flags) > 0;
}

void PresetDataFile::applyVersionAdjustments(PresetMemory& m, const PresetVersionFlags& flags)
{
    float* v = m.values;
    constexpr int32_t kVcaLevel[3] = {36, 116, 196};
    constexpr int32_t kNoiseLevel[3] = {18, 98, 178};
    constexpr int32_t kGlide = 302;
    constexpr int32_t kLfoVco = 255, kLfoVcf = 256, kAfterVco = 260, kAfterVcf = 261;

    if (flags.above[0] == 0)
    {
        for (int32_t s : kVcaLevel) v[s] = static_cast<float>(static_cast<double>(v[s]) * 0.5);
        if (v[kGlide] == 0.5f) v[kGlide] = 0.0f;
    }
    if (flags.above[1] == 0 && v[PresetMemory::kPortamentoOnSlot] < 0.5f) v[kGlide] = 0.0f;
    if (flags.above[2] == 0)
    {
        const int32_t pairs[2][2] = {{kLfoVco, kAfterVco}, {kLfoVcf, kAfterVcf}};
        for (const auto& pair : pairs)
        {
            float& lfo = v[pair[0]];
            float& after = v[pair[1]];
            if (after < 1.0f)
            {
                if (lfo == 1.0f)
                    after = 1.0f;
                else
                {
                    after = static_cast<float>(1.0 - (1.0 - static_cast<double>(lfo)) * 0.25);
                    lfo = 1.0f;
                }
            }
        }
    }
    if (flags.above[3] == 0)
    {
        if (v[kAfterVcf] < 1.0f)
            v[kAfterVcf] =
                static_cast<float>(1.0 - (1.0 - static_cast<double>(v[kAfterVcf])) * 0.25);
        for (int32_t s : kNoiseLevel)
            if (v[s] > 0.0f) v[s] = static_cast<float>(static_cast<double>(v[s]) * 0.25);
    }
}
