// CClassePreset: the favourites file, which keeps the favourite and hidden marks of the presets
// by number and identifier, so that a reused slot does not inherit the mark of a deleted preset.
#include "presets/CClassePreset.h"

#include "params/TextWriter.h"
#include "platform/FileSystem.h"
#include "platform/NumberText.h"

#include <cstring>

namespace
{
constexpr int32_t kKeyCapacity = 64;
constexpr int32_t kNumberCapacity = 100;

int32_t toInt32(long value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace

const char* CClassePreset::kindName(PresetKind kind)
{
    switch (kind)
    {
    case 2:
        return "KIT";
    case 3:
        return "WAVE";
    case 13:
        return "SONG";
    case 14:
        return "DRUMS";
    case 24:
        return "PATTERN";
    case 36:
        return "FM";
    default:
        return "GLOBAL";
    }
}

int32_t CClassePreset::writeFavorites()
{
    if (userFolder_.empty()) return 1;
    std::string text = "!TYPE_PRESET#";
    text += kindName(kind_);
    text += "#\n!TYPE_FAVORI#Quillon#\n!VERSION#1.02#\n";
    for (const auto& [number, record] : catalogue_)
    {
        if (record.mark == 0) continue;
        char line[96];
        TextWriter(line, sizeof line)
            .text("!NUM#")
            .integer(number)
            .character('#')
            .integer(record.identifier)
            .character('#')
            .integer(record.mark)
            .text("#\n");
        text += line;
    }
    return platform::writeFileAtomically(userFile(kFavoritesFile), text) ? 0 : 1;
}

void CClassePreset::readFavorites()
{
    if (userFolder_.empty()) return;
    std::string bytes;
    if (!platform::readFile(userFile(kFavoritesFile), bytes)) return;
    size_t position = 0;
    char key[kKeyCapacity];
    char value[kNumberCapacity];
    for (;;)
    {
        if (readToken(bytes, position, key, kKeyCapacity) != 0) break;
        if (std::strcmp(key, "TYPE_PRESET") == 0 || std::strcmp(key, "TYPE_FAVORI") == 0 ||
            std::strcmp(key, "VERSION") == 0)
        {
            if (readToken(bytes, position, value, kKeyCapacity) != 0) break;
        }
        else if (std::strcmp(key, "NUM") == 0)
        {
            int32_t numbers[3];
            bool end = false;
            for (int32_t& n : numbers)
            {
                value[0] = '\0';
                if (!end) end = readToken(bytes, position, value, kNumberCapacity) != 0;
                n = toInt32(platform::parseLong(value));
            }
            const auto found = catalogue_.find(numbers[0]);
            if (found != catalogue_.end() && found->second.identifier == numbers[1])
                found->second.mark = numbers[2];
            if (end) break;
        }
    }
}
