// OptionsFile: the twelve records, their formats and the settings derived on reading.
#include "presets/OptionsFile.h"

#include "params/ParamIds.h"
#include "params/TextWriter.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/NumberText.h"
#include "presets/RecordReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
enum class Format : uint8_t
{
    Integer,    // "%d" of the value truncated toward zero
    Scientific, // "%e"
};

struct OptionRecord
{
    const char* key;
    ParamId id; // -1: written as 0 and never read
    Format format;
    float menuLast; // the highest menu index, or -1 for an on/off option
};

// Written in this order; reading matches keys in whatever order the file has them.
constexpr OptionRecord kRecords[] = {
    {"DISABLE_DOWNSIZEATLAUNCH", pid::kNoDownsizeOption, Format::Integer, -1.0f},
    {"POP_UP_ACTIVE", pid::kPopUpOption, Format::Integer, -1.0f},
    {"POP_UP_SWITCH_ACTIVE", pid::kPopUpSwitchOption, Format::Integer, -1.0f},
    {"NOM_POP_UP_ACTIVE", pid::kNamePopUpOption, Format::Integer, -1.0f},
    {"GUI_FOLLOW_PRESET", pid::kGuiFollowPresetOption, Format::Integer, -1.0f},
    {"FREQ_AS_BPM", pid::kFreqAsBpmOption, Format::Integer, -1.0f},
    {"EXPRESSION_AS_AFTER", pid::kExpressionAsAfterOption, Format::Scientific, -1.0f},
    {"INCR_WHEEL", pid::kWheelStepOption, Format::Scientific, 2.0f},
    {"MULTI_THREAD_ENABLE", pid::kMultiThreadOption, Format::Integer, -1.0f},
    {"CHOIX_TAILLE_GUI_NEW", pid::kGuiSizeOption, Format::Integer, 5.0f},
    {"SUSTAIN_PEDAL", pid::kSustainPedalOption, Format::Scientific, 1.0f},
    {"SAVE_IN_PROJECT", -1, Format::Integer, -1.0f},
};

// 2147483520 is the largest float below 2^31, so the clamped value fits int32_t; read passes only
// finite values here.
int32_t wholeNumber(float v)
{
    return static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
}

// Truncates toward zero, so 4.9 writes 4 and -1.5 writes -1; a value that is not finite writes 0.
long truncated(float v)
{
    if (!std::isfinite(v)) return 0;
    return static_cast<long>(std::clamp(std::trunc(v), -2147483648.0f, 2147483520.0f));
}
} // namespace

PluginOptions::PluginOptions()
{
    // Every option not set below starts at 0.
    std::fill(std::begin(values), std::end(values), 0.0f);
    setValue(pid::kGuiSizeOption, 4.0f);
    setValue(pid::kGuiFollowPresetOption, 1.0f);
    setValue(pid::kPopUpOption, 1.0f);
    setValue(pid::kPopUpSwitchOption, 1.0f);
    setValue(pid::kNamePopUpOption, 1.0f);
}

float PluginOptions::value(ParamId id) const
{
    // Ids outside kFirstId..kLastId read as 0, and setValue ignores them.
    return id >= kFirstId && id <= kLastId ? values[id - kFirstId] : 0.0f;
}

void PluginOptions::setValue(ParamId id, float v)
{
    if (id >= kFirstId && id <= kLastId) values[id - kFirstId] = v;
}

std::string OptionsFile::write(const PluginOptions& options)
{
    std::string out;
    for (const OptionRecord& r : kRecords)
    {
        char record[256];
        TextWriter w(record, sizeof record);
        w.character('!').text(r.key).character('#');
        const float v = options.value(r.id);
        // Example: an on/off option at 0.7 writes 1, the GUI size at 4.9 writes 4, and a
        // scientific option writes its float unchanged; the id -1 record always writes 0.
        if (r.id < 0)
            w.integer(0);
        else if (r.format == Format::Scientific)
            w.scientific(v);
        else if (r.menuLast < 0.0f)
            w.integer(v >= 0.5f ? 1 : 0); // an on/off option: the state it acts with
        else
            w.integer(truncated(v));
        // Each record is "!KEY#value#" on its own line.
        w.text("#\n");
        out.append(record, w.length());
    }
    return out;
}

void OptionsFile::read(std::string_view bytes, PluginOptions& options)
{
    RecordReader reader(bytes);
    RecordReader::Token key;
    RecordReader::Token text;
    while (!reader.atEnd())
    {
        // Every token not taken as a value is tried as a key; a key with no record, and the id -1
        // record, leave their value token to be tried as the next key.
        reader.readToken(key);
        for (const OptionRecord& r : kRecords)
        {
            if (r.id < 0 || std::strcmp(key, r.key) != 0) continue;
            reader.readToken(text);
            float v = r.format == Format::Integer ? static_cast<float>(platform::parseLong(text))
                                                  : static_cast<float>(platform::parseDouble(text));
            // A value that is not finite is dropped after its token was read, so the option and
            // its integer copy stay as they were.
            if (!std::isfinite(v)) break;
            // Example: a GUI size of 7 in the file becomes 5, and one of -2 becomes 0.
            if (r.menuLast >= 0.0f) v = std::clamp(v, 0.0f, r.menuLast);
            options.setValue(r.id, v);
            switch (r.id)
            {
            case pid::kNoDownsizeOption:
                // Inverted: the option disables the downsize, so a value below 0.5 turns it on.
                options.downsizeAtLaunch = v < 0.5f ? 1 : 0;
                break;
            case pid::kGuiFollowPresetOption:
                options.guiFollowPreset = wholeNumber(v);
                break;
            case pid::kFreqAsBpmOption:
                options.freqAsBpm = wholeNumber(v);
                break;
            case pid::kExpressionAsAfterOption:
                options.expressionAsAftertouch = v >= 0.5f ? 1 : 0;
                break;
            case pid::kGuiSizeOption:
                options.guiSizeIndex = wholeNumber(v);
                break;
            default:
                break;
            }
            // A key matches at most one record.
            break;
        }
    }
}

bool OptionsFile::save(const std::string& folder, const PluginOptions& options)
{
    return platform::writeFileAtomically(folder + kFileName, write(options));
}

bool OptionsFile::load(const std::string& folder, PluginOptions& options)
{
    std::string bytes;
    // A missing or unreadable file leaves the options unchanged.
    if (!platform::readFile(folder + kFileName, bytes)) return false;
    read(bytes, options);
    return true;
}

bool OptionsFile::saveChanges(const std::string& folder, const PluginOptions& known,
                              const PluginOptions& mine, std::string* problem)
{
    // Written unlocked, the file could lose another writer's change: without the lock the write
    // is refused, and the caller, which keeps its options, says why and may try again.
    const platform::FileLock lock(folder + kLockFileName);
    if (!lock.held())
    {
        if (problem != nullptr) *problem = lock.problem();
        return false;
    }
    // Starting from known means that a missing file merges as if it still held what this instance
    // last knew.
    PluginOptions merged = known;
    load(folder, merged);
    // Example: known GUI size 4, mine 2 and file 3 write 2; with mine at 4 the file's 3 stays.
    // Only the float values are merged; the integer copies in merged are whatever load derived.
    for (ParamId id = PluginOptions::kFirstId; id <= PluginOptions::kLastId; ++id)
        if (mine.value(id) != known.value(id)) merged.setValue(id, mine.value(id));
    // The lock is still held during the write and is released only when it goes out of scope.
    if (save(folder, merged)) return true;
    if (problem != nullptr) *problem = std::string("the file ") + kFileName + " cannot be written";
    return false;
}
