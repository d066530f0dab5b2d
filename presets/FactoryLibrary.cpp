// FactoryLibrary: building the factory presets' memories and files, and installing them.
#include "presets/FactoryLibrary.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "params/TextWriter.h"
#include "platform/FileSystem.h"
#include "presets/InitMemory.h"
#include "presets/PresetDataFile.h"
#include "presets/PresetKeyTable.h"
#include "presets/RecordReader.h"
#include "presets/UserManual.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace
{
// Ids whose stored value is a plain number (a menu index, a route, a step count), not 0..1.
bool storesPlainNumber(ParamId id)
{
    return (id >= pid::kStepArpLength && id <= pid::kTypeRandomMixer) || id == pid::kArpKeyUpdate ||
           id == pid::kArpSteps || id == pid::kUnisonVoices || id == pid::kPlayMode ||
           id == pid::kPolyphony || (id >= pid::kReverbRoute && id <= pid::kResonatorRoute);
}

bool fail(std::string* problem, const FactoryPreset& preset, const std::string& what)
{
    if (problem != nullptr)
        *problem = "preset " + std::to_string(preset.number) + " (" + preset.name + "): " + what;
    return false;
}

bool applySetting(const FactoryPreset& preset, const FactorySetting& setting, const char* key,
                  PresetMemory& memory, std::string* problem)
{
    const ParamId id = PresetKeyTable::idOf(key);
    if (id < 0 || PresetKeyTable::kindOf(id) != PresetValueKind::Value || ParamTable::slot(id) < 0)
        return fail(problem, preset, std::string("no stored key ") + key);
    if (!std::isfinite(setting.value))
        return fail(problem, preset, std::string("a value that is not finite for ") + key);
    float x = setting.value;
    if (setting.unit == FactoryUnit::Physical)
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        if (d.curve == ParamCurveId::None)
            return fail(problem, preset, std::string("no curve for ") + key);
        x = ParamCurve::of(d.curve).toNormalized(setting.value);
        if (d.curveInput == ParamCurveInput::OneMinusX) x = 1.0f - x;
        const float back = ParamTable::physical(id, x);
        if (std::fabs(back - setting.value) > 0.01f * std::fabs(setting.value) + 1e-4f)
            return fail(problem, preset, std::string("a value outside the curve of ") + key);
    }
    if (x < 0.0f || (x > 1.0f && !storesPlainNumber(id)))
        return fail(problem, preset, std::string("a value out of range for ") + key);
    if (PresetKeyTable::presetKeyToSlot(memory, key, x, {}) != 1 ||
        memory.values[ParamTable::slot(id)] != x)
        return fail(problem, preset, std::string("a value the files do not keep for ") + key);
    return true;
}

// A key ending in '*' sets the parameter on all three lines.
bool applySettingToLines(const FactoryPreset& preset, const FactorySetting& setting,
                         PresetMemory& memory, std::string* problem)
{
    const size_t n = std::strlen(setting.key);
    if (n == 0 || setting.key[n - 1] != '*')
        return applySetting(preset, setting, setting.key, memory, problem);
    for (char line = '1'; line <= '3'; ++line)
    {
        std::string key(setting.key, n - 1);
        key += line;
        if (!applySetting(preset, setting, key.c_str(), memory, problem)) return false;
    }
    return true;
}

bool applyRow(const FactoryPreset& preset, const char* text, int32_t firstSlot, bool mutes,
              PresetMemory& memory, std::string* problem)
{
    if (text == nullptr) return true;
    if (std::strlen(text) != static_cast<size_t>(ParamTable::kStepRowLength))
        return fail(problem, preset, "a step row that is not 16 steps long");
    for (int32_t i = 0; i < ParamTable::kStepRowLength; ++i)
    {
        const char c = text[i];
        float v;
        if (mutes && (c == 'x' || c == '.'))
            v = c == '.' ? 1.0f : 0.0f;
        else if (!mutes && c >= '0' && c <= '9')
            v = static_cast<float>(c - '0') / 9.0f;
        else
            return fail(problem, preset, std::string("a step that reads ") + c);
        memory.values[firstSlot + i] = v;
    }
    return true;
}

// Where the line mixer rests for the lines a sound plays, as the instrument itself places it when
// the line switches are set: one line at its own corner, two at the middle of the arc between
// them, three (or none) at (0.5, 0.5); with the arc positions it writes. A memory built from the
// table otherwise keeps the init point for any switches, a place the mixer never leaves it in: the
// first time a host sends a switch back (as a VST 3 host does after a program change) the point
// would move and the line levels with it.
struct MixerRest
{
    float x, y, mix12, mix23, mix31;
};
constexpr double kLowerCentreY = 0.1339745962155614; // 1 - cos(pi / 6)
constexpr double kArcMiddleY = kLowerCentreY + 0.5;  // the side arcs' middle, sin(pi / 6) up
constexpr double kArcMiddleX = 0.8660254037844386;   // cos(pi / 6)
// By the switches of lines 1, 2 and 3 as the bits 4, 2 and 1.
constexpr MixerRest kMixerRest[8] = {
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f},                              // none
    {0.0f, static_cast<float>(kLowerCentreY), 0.5f, 1.0f, 0.0f}, // 3
    {1.0f, static_cast<float>(kLowerCentreY), 1.0f, 0.0f, 0.5f}, // 2
    {0.5f, 0.0f, 1.0f, 0.5f, 0.0f},                              // 2 and 3
    {0.5f, 1.0f, 0.0f, 0.5f, 1.0f},                              // 1
    {static_cast<float>(1.0 - kArcMiddleX), static_cast<float>(kArcMiddleY), 0.0f, 1.0f, 0.5f},
    {static_cast<float>(kArcMiddleX), static_cast<float>(kArcMiddleY), 0.5f, 0.0f, 1.0f},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, // all three
};

void restLineMixer(PresetMemory& memory)
{
    int32_t lines = 0;
    for (ParamId id : {pid::kLineOn1, pid::kLineOn2, pid::kLineOn3})
        lines = 2 * lines + (memory.values[ParamTable::slot(id)] >= 0.5f ? 1 : 0);
    const MixerRest& rest = kMixerRest[lines];
    memory.values[ParamTable::slot(pid::kMixerPointX)] = rest.x;
    memory.values[ParamTable::slot(pid::kMixerPointY)] = rest.y;
    memory.values[ParamTable::slot(pid::kMixer12)] = rest.mix12;
    memory.values[ParamTable::slot(pid::kMixer23)] = rest.mix23;
    memory.values[ParamTable::slot(pid::kMixer31)] = rest.mix31;
}

// Every text of an information record must read back whole: at most 32 characters, none of
// the characters that end or drop a token.
bool readableText(const char* text)
{
    const size_t n = std::strlen(text);
    return n > 0 && n <= 32 && std::strpbrk(text, "#!\r\n") == nullptr;
}
} // namespace

std::string FactoryLibrary::fileName(int32_t number, const char* extension)
{
    char name[40];
    TextWriter w(name, sizeof name);
    w.text("preset").integer(number, 4).text(extension);
    return name;
}

int32_t FactoryLibrary::identifierOf(const FactoryPreset& preset)
{
    constexpr int32_t kDay = 12, kMonth = 12;
    return ((kMonth * 100 + kDay) * 100 + kDay) * 10000 + preset.number;
}

bool FactoryLibrary::buildMemory(const FactoryPreset& preset, const PresetMemory& init,
                                 PresetMemory& memory, std::string* problem)
{
    std::memcpy(&memory, &init, sizeof memory);
    for (const char* text : {preset.name, preset.bank, preset.type, preset.style, preset.feeling})
        if (text == nullptr || !readableText(text))
            return fail(problem, preset, "a name or tag that does not read back whole");
    for (const FactorySetting& setting : neutralBase())
        if (!applySettingToLines(preset, setting, memory, problem)) return false;
    for (const FactorySetting& setting : preset.settings)
        if (!applySettingToLines(preset, setting, memory, problem)) return false;
    restLineMixer(memory);
    if (preset.chord != nullptr)
    {
        if (!readableText(preset.chord)) return fail(problem, preset, "a chord text too long");
        std::memset(memory.chordText, 0, sizeof memory.chordText);
        std::memcpy(memory.chordText, preset.chord, std::strlen(preset.chord));
    }
    return applyRow(preset, preset.steps, ParamTable::descriptor(pid::kStepRowExt1).slot, false,
                    memory, problem) &&
           applyRow(preset, preset.mutes, ParamTable::descriptor(pid::kStepRowMute).slot, true,
                    memory, problem);
}

std::string FactoryLibrary::dataText(const FactoryPreset& preset)
{
    auto init = std::make_unique<PresetMemory>();
    auto memory = std::make_unique<PresetMemory>();
    std::memset(init.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*init);
    buildMemory(preset, *init, *memory);
    return PresetDataFile::write(*memory);
}

std::string FactoryLibrary::infoText(const FactoryPreset& preset)
{
    std::string out;
    auto record = [&out](const char* key, const std::string& value)
    {
        out += '!';
        out += key;
        out += '#';
        out += value;
        out += "#\n";
    };
    char number[16];
    TextWriter w(number, sizeof number);
    w.integer(preset.number, 4);
    record("NOM_PRESET", preset.name);
    record("NOM_BANQUE", preset.bank);
    record("NOM_AUTEUR", kAuthor);
    record("NOM_PROJET", kProject);
    record("NOM_GENRE", preset.style);
    record("NOM_TYPE", preset.type);
    record("NOM_FEELING", preset.feeling);
    record("DATE_CREATION", kDate);
    record("DATE_MODIFICATION", kDate);
    record("STEREO", "00");
    record("FREQECH", "0");
    record("NBRSAMPLETOTAL", "0");
    record("PITCH", "0.000000e+00");
    record("IDENTIFICATEUR", std::to_string(identifierOf(preset)));
    record("DATE_MODIFICATION", kDate);
    record("USINE", "01");
    record("NUMERO_PRESET", number);
    return out;
}

namespace
{
// The stamp: the set that wrote the files and, per file name, the fingerprint of the file as
// written.
struct Stamp
{
    std::string set; // empty: no stamp (a folder filled before stamps existed)
    std::map<std::string, uint64_t> written;
};

std::string hex(uint64_t print)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(print));
    return text;
}

Stamp readStamp(const std::string& folder)
{
    Stamp stamp;
    std::string bytes;
    if (!platform::readFile(folder + FactoryLibrary::kStampFile, bytes)) return stamp;
    RecordReader reader(bytes);
    RecordReader::Token key, value;
    while (!reader.atEnd())
    {
        reader.readToken(key);
        reader.readToken(value);
        char* end = nullptr;
        if (std::strcmp(key, "FACTORY_SET") == 0)
            stamp.set = value;
        else if (key[0] != '\0')
            stamp.written[key] = std::strtoull(value, &end, 16);
    }
    return stamp;
}

bool writeStamp(const std::string& folder, const Stamp& stamp)
{
    std::string text = "!FACTORY_SET#" + stamp.set + "#\n";
    for (const auto& [name, print] : stamp.written) text += "!" + name + "#" + hex(print) + "#\n";
    return platform::writeFileAtomically(folder + FactoryLibrary::kStampFile, text);
}

// A factory information file from before stamps that nobody has rewritten since: the factory
// flag, the library's identifier and, last, the library's modification date.
bool untouchedUnstamped(const std::string& infoBytes, const FactoryPreset& preset)
{
    std::string factory, identifier, modified;
    RecordReader reader(infoBytes);
    RecordReader::Token key, value;
    while (!reader.atEnd())
    {
        reader.readToken(key);
        reader.readToken(value);
        if (std::strcmp(key, "USINE") == 0) factory = value;
        if (std::strcmp(key, "IDENTIFICATEUR") == 0) identifier = value;
        if (std::strcmp(key, "DATE_MODIFICATION") == 0) modified = value;
    }
    return factory == "01" && modified == FactoryLibrary::kDate &&
           identifier == std::to_string(FactoryLibrary::identifierOf(preset));
}

enum class Install
{
    Missing, // write what is missing, renew the library's own files of another set version
    All,     // write every file
};

int32_t writeFiles(const std::string& folder, Install mode)
{
    Stamp stamp = readStamp(folder);
    const std::string set = FactoryLibrary::setStamp();
    const bool renew = stamp.set != set;
    bool stampChanged = renew;
    // A file that cannot be written (a folder or a foreign entry holds its name) is that file's
    // problem only: the others are still written.
    int32_t written = 0;
    bool failed = false;
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        const std::string infoName = FactoryLibrary::fileName(preset.number, ".inf");
        const std::string dataName = FactoryLibrary::fileName(preset.number, ".prt");
        std::string infoBytes;
        const bool infoRead = platform::readFile(folder + infoName, infoBytes);
        const bool unstampedOwn =
            stamp.set.empty() && infoRead && untouchedUnstamped(infoBytes, preset);
        for (const auto& [name, text] : {std::pair{dataName, FactoryLibrary::dataText(preset)},
                                         std::pair{infoName, FactoryLibrary::infoText(preset)}})
        {
            // A file that exists but cannot be read whole is never written over.
            std::string bytes;
            bool write = mode == Install::All || !platform::fileExists(folder + name);
            if (!write && renew && platform::readFile(folder + name, bytes))
            {
                const auto it = stamp.written.find(name);
                write = it != stamp.written.end() ? it->second == FactoryLibrary::fingerprint(bytes)
                                                  : unstampedOwn;
                write = write && bytes != text;
            }
            if (write)
            {
                if (!platform::writeFileAtomically(folder + name, text))
                {
                    failed = true;
                    continue;
                }
                ++written;
            }
            // The fingerprint of what the library wrote; a file the user changed keeps the
            // record of the library's text, so it never reads as the library's again.
            if (write || stamp.written.find(name) == stamp.written.end() ||
                (renew && bytes == text))
            {
                stamp.written[name] = FactoryLibrary::fingerprint(text);
                stampChanged = true;
            }
        }
    }
    stamp.set = set;
    if (stampChanged && !writeStamp(folder, stamp)) return -1;
    return failed ? -1 : written;
}
} // namespace

std::string FactoryLibrary::setStamp()
{
    std::string all;
    for (const FactoryPreset& preset : presets())
        all += fileName(preset.number, ".prt") + dataText(preset) + infoText(preset);
    return hex(fingerprint(all));
}

uint64_t FactoryLibrary::fingerprint(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

int32_t FactoryLibrary::installMissing(const std::string& folder)
{
    return writeFiles(folder, Install::Missing);
}

int32_t FactoryLibrary::writeAll(const std::string& folder)
{
    return writeFiles(folder, Install::All);
}

platform::InstallLocation FactoryLibrary::prepareInstallDirectory()
{
    return prepareInstallDirectory(platform::InstallDirectory::locate());
}

platform::InstallLocation
FactoryLibrary::prepareInstallDirectory(platform::InstallLocation location)
{
    // The folder was found writable: a factory file that could not be written (a stray folder
    // under its name) only leaves that preset missing, and the user's presets stay in use.
    if (location.usable) installMissing(location.directory);
    // The manual beside the folder; a manual that cannot be written takes nothing else away.
    if (location.usable)
        UserManual::install(location.manualPath);
    else
        platform::InstallDirectory::reportProblem(location.problem);
    return location;
}

namespace
{
// The temporary folder once one was chosen (it lives until the end of the process).
std::atomic<const std::string*> gFallbackFolder{nullptr};

// A folder of this process holding the factory library, removed at the end of the process.
class TemporaryLibrary
{
public:
    explicit TemporaryLibrary(const std::string& parent)
    {
        folder_ = platform::makeUniqueFolder(parent, "tavor_presets_");
        if (!folder_.empty() && FactoryLibrary::installMissing(folder_) < 0) clear();
    }
    ~TemporaryLibrary() { clear(); }
    TemporaryLibrary(const TemporaryLibrary&) = delete;
    TemporaryLibrary& operator=(const TemporaryLibrary&) = delete;
    const std::string& folder() const { return folder_; }

private:
    void clear()
    {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    std::string folder_;
};
} // namespace

std::string FactoryLibrary::choosePresetFolder(const platform::InstallLocation& location,
                                               const std::string& temporaryParent)
{
    if (location.usable && !location.directory.empty()) return location.directory;
    static TemporaryLibrary fallback(temporaryParent);
    gFallbackFolder.store(&fallback.folder());
    return fallback.folder();
}

bool FactoryLibrary::isTemporaryFolder(const std::string& folder)
{
    const std::string* fallback = gFallbackFolder.load();
    return fallback != nullptr && !fallback->empty() && folder == *fallback;
}

const std::string& FactoryLibrary::presetFolder()
{
    static const std::string folder =
        choosePresetFolder(prepareInstallDirectory(), platform::temporaryFolder());
    return folder;
}
