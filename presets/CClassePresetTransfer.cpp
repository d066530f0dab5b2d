// CClassePreset: saving the current sound as a user preset, exporting presets into a folder and
// importing a preset data file into a new user slot.
//
// A save writes the data file of the sound and the information file of the current name and tags;
// each file replaces its old version in one step, data first, so a save that fails or is
// interrupted leaves the old preset as it was. Export copies the chosen presets' two files into a
// folder (the presets a browser selection tags, or those named); import checks a data file by
// reading it, then stores its bytes under a new user number with the information file that lies
// beside it when there is one.
#include "presets/CClassePreset.h"

#include "params/CClassePresetCallback.h"
#include "platform/FileSystem.h"
#include "presets/PresetDataFile.h"
#include "presets/PresetInfoRecord.h"
#include "presets/RecordReader.h"

#include <cstring>
#include <memory>

namespace
{
// Preset data files are a few kilobytes; anything far larger is no preset.
constexpr size_t kLargestDataFile = 1 << 20;

// A preset data file starts with its version record.
bool looksLikePresetData(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > kLargestDataFile) return false;
    RecordReader reader(bytes);
    RecordReader::Token first;
    reader.readToken(first);
    return std::strcmp(first, "VERSION_PRESET") == 0;
}

// The number in a name "presetNNNN.prt", or -1.
int32_t numberInName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() < 14 || name.compare(0, 6, "preset") != 0 ||
        name.compare(name.size() - 4, 4, ".prt") != 0)
        return -1;
    int32_t n = 0;
    for (size_t k = 6; k + 4 < name.size(); ++k)
    {
        if (name[k] < '0' || name[k] > '9' || n > 100000) return -1;
        n = n * 10 + (name[k] - '0');
    }
    return n;
}
} // namespace

void CClassePreset::takeCurrentTags(PresetInfo& record) const
{
    const PresetColumn columns[] = {kName, kBank, kAuthor, kProject, kStyle, kType, kFeeling};
    for (PresetColumn c : columns)
    {
        const char* tag = tagStringOf(c);
        if (tag != nullptr && tag[0] != '\0')
            PresetInfoRecord::copyText(fieldOf(record, c), sizeof record.name, tag);
    }
}

PresetNumber CClassePreset::storeUserPreset(PresetInfo& record, const std::string& data,
                                            const std::function<bool()>& beforeRename)
{
    const std::string dataPath = userFolder_ + slotFileName(record.number, ".prt");
    if (!platform::writeFileAtomically(dataPath, data, beforeRename)) return -1;
    if (beforeRename && !beforeRename()) return -1;
    if (writePresetInfo(&record) != 0) return -1;
    catalogue_[record.number] = record;
    rebuildLists();
    return record.number;
}

PresetNumber CClassePreset::saveCurrentSound(const PresetMemory& memory, bool overCurrent,
                                             const std::function<bool()>& beforeRename)
{
    if (!hasFolders() || current_ == nullptr) return -1;
    const std::string data = PresetDataFile::write(memory);
    PresetInfo record = memory.presetInfo;
    record.name[sizeof record.name - 1] = '\0';
    takeCurrentTags(record);
    record.factory = 0;
    const PresetNumber number = current_->number;
    const auto found = catalogue_.find(number);
    // A new name keeps the preset it came from: only the same name saves over it.
    const bool sameName =
        found != catalogue_.end() && std::strcmp(record.name, found->second.name) == 0;
    if (overCurrent && found != catalogue_.end() && !isFactoryPreset(found->second) && sameName)
    {
        record.number = number;
        record.identifier = found->second.identifier;
        record.mark = found->second.mark;
        // The preset keeps the date it was made, as its file holds it (the sound's record may
        // come from elsewhere, a host's project for one).
        PresetInfoRecord::copyText(record.creationDate, found->second.creationDate);
        PresetInfoRecord::copyText(record.modificationDate, found->second.modificationDate);
        const PresetNumber saved = storeUserPreset(record, data, beforeRename);
        if (saved >= 0) becomeCurrent(saved);
        return saved;
    }
    const PresetNumber newNumber = findFreeUserNumber();
    if (newNumber < 0) return -1;
    record.number = newNumber;
    record.mark = 0;
    record.identifier = newIdentifier();
    makeUserCopyTexts(record, sameName);
    dateAsNew(record);
    const PresetNumber saved = storeUserPreset(record, data, beforeRename);
    if (saved < 0)
    {
        platform::removeFile(userFolder_ + slotFileName(newNumber, ".prt"));
        return -1;
    }
    becomeCurrent(saved);
    selectByNumber(saved);
    return saved;
}

void CClassePreset::becomeCurrent(PresetNumber saved)
{
    // The texts the next save takes are those of the preset just saved.
    *current_ = catalogue_[saved];
    copyCurrentInfoToTags();
}

int32_t CClassePreset::exportPresets(const std::vector<PresetNumber>& numbers,
                                     const std::string& folder)
{
    if (folder.empty() || !platform::isDirectory(folder)) return 0;
    const std::string target = folder.back() == '/' ? folder : folder + "/";
    int32_t exported = 0;
    for (PresetNumber n : numbers)
    {
        if (catalogue_.count(n) == 0) continue;
        std::string info, data;
        if (!platform::readFile(slotPath(n, ".inf"), info) ||
            !platform::readFile(slotPath(n, ".prt"), data))
            continue;
        if (platform::writeFileAtomically(target + slotFileName(n, ".prt"), data) &&
            platform::writeFileAtomically(target + slotFileName(n, ".inf"), info))
            ++exported;
    }
    return exported;
}

std::vector<PresetNumber> CClassePreset::presetsSelectedBy(const ColumnSelection& selection) const
{
    std::vector<PresetNumber> numbers;
    for (const PresetInfo& entry : flatList_)
    {
        bool passes = true;
        for (int32_t list = 0; list < 6 && passes; ++list)
            passes = passesColumn(selection, list, entry);
        if (passes) numbers.push_back(entry.number);
    }
    return numbers;
}

PresetNumber CClassePreset::importPreset(const std::string& path)
{
    if (!hasFolders()) return -1;
    std::string data;
    if (!platform::readFile(path, data) || !looksLikePresetData(data)) return -1;
    PresetInfo record{};
    const int32_t exported = numberInName(path);
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (exported < 0 || readPresetInfo(exported, &record, folder) != 0)
    {
        // No information beside it: the file's name is the preset's name.
        PresetInfoRecord::resetForReading(record, 0);
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".prt") == 0)
            name.resize(name.size() - 4);
        PresetInfoRecord::copyText(record.name, name.c_str());
        PresetInfoRecord::copyText(record.bank, "User");
        PresetInfoRecord::copyText(record.project, "Any");
    }
    const PresetNumber newNumber = findFreeUserNumber();
    if (newNumber < 0) return -1;
    record.number = newNumber;
    record.factory = 0;
    record.mark = 0;
    record.identifier = newIdentifier();
    // A preset exported elsewhere keeps the date it was made; one that comes without its
    // information is made now.
    if (record.creationDate[0] == '\0' || std::strcmp(record.creationDate, "-") == 0)
        dateAsNew(record);
    const PresetNumber stored = storeUserPreset(record, data, {});
    if (stored < 0) platform::removeFile(userFolder_ + slotFileName(newNumber, ".prt"));
    return stored;
}
