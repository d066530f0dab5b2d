// CClassePreset: the folder scan that rebuilds the catalogue, the flat list taken from it, loading
// a preset, and finding the catalogue entry of the current record.
//
// The scan lists each folder once and reads every information file once: a slot counts when its
// information file starts with a valid key other than "removed" and its data file exists.
#include "presets/CClassePreset.h"

#include "params/CClassePresetCallback.h"
#include "platform/FileSystem.h"
#include "presets/PresetInfoRecord.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace
{
// The number of a "presetNNNN<extension>" name that the writer would give it; -1 otherwise.
PresetNumber numberOfName(const std::string& name, std::string_view extension)
{
    constexpr std::string_view kPrefix = "preset";
    if (name.size() <= kPrefix.size() + extension.size()) return -1;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return -1;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size() - extension.size();
    if (first == last || *first < '0' || *first > '9') return -1;
    PresetNumber number = -1;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 0) return -1;
    // Only the spelling that the writer uses: at least four digits, no extra leading zeros.
    if (CClassePreset::slotFileName(number, std::string(extension).c_str()) != name) return -1;
    return number;
}
} // namespace

void CClassePreset::scanFolder(const std::string& folder, bool factoryNumbers,
                               std::vector<PresetNumber>& informationFiles,
                               std::vector<PresetNumber>& installFiles,
                               std::vector<PresetNumber>& dataFiles)
{
    std::vector<std::string> names;
    if (folder.empty() || !platform::listFiles(folder, names)) return;
    for (const std::string& name : names)
    {
        for (auto [extension, list] :
             {std::pair{".inf", &informationFiles}, std::pair{".init", &installFiles},
              std::pair{".prt", &dataFiles}})
        {
            const PresetNumber number = numberOfName(name, extension);
            if (number >= 0 && isFactoryNumber(number) == factoryNumbers) list->push_back(number);
        }
    }
}

void CClassePreset::giveIdentifier(PresetInfo& record)
{
    const int32_t old = record.identifier;
    record.identifier = newIdentifier();
    if (writePresetInfo(&record) != 0)
        unsavedIdentifiers_[record.number] = {old, record.identifier};
}

void CClassePreset::scanPresets()
{
    catalogue_.clear();
    scanned_ = true;
    std::vector<PresetNumber> information;
    std::vector<PresetNumber> install;
    std::vector<PresetNumber> data;
    scanFolder(factoryFolder_, true, information, install, data);
    scanFolder(userFolder_, false, information, install, data);
    std::sort(information.begin(), information.end());
    std::sort(data.begin(), data.end());
    auto hasData = [&data](PresetNumber n)
    { return std::binary_search(data.begin(), data.end(), n); };
    auto hasInformation = [&information](PresetNumber n)
    { return std::binary_search(information.begin(), information.end(), n); };

    // A factory slot delivered with a ".init" information file is installed under ".inf" when
    // it has none yet.
    std::vector<PresetNumber> installed;
    for (const PresetNumber number : install)
    {
        if (hasInformation(number) || !hasData(number)) continue;
        if (slotState(false, number, folderOf(number)) != SlotState::Valid) continue;
        if (platform::renameFile(slotPath(number, ".init"), slotPath(number, ".inf")))
            installed.push_back(number);
    }
    information.insert(information.end(), installed.begin(), installed.end());
    std::sort(information.begin(), information.end());

    // An identifier is repaired in the file only when the file was read whole; otherwise the
    // record gets one for this session and the file stays as it is.
    std::set<PresetNumber> partlyRead;
    auto repairIdentifier = [this, &partlyRead](PresetInfo& record)
    {
        if (partlyRead.count(record.number) == 0)
        {
            giveIdentifier(record);
            return;
        }
        const int32_t old = record.identifier;
        record.identifier = newIdentifier();
        unsavedIdentifiers_[record.number] = {old, record.identifier};
    };
    PresetInfo record{};
    std::string bytes;
    for (const PresetNumber number : information)
    {
        if (!hasData(number)) continue;
        if (!platform::readFile(slotPath(number, ".inf"), bytes)) continue;
        size_t position = 0;
        char first[128];
        readToken(bytes, position, first, sizeof first);
        if (!isValidName(first) || std::strcmp(first, "removed") == 0) continue;
        record.favouritesOnly = record.hideHidden = record.userPresetsOnly = 0;
        if (readPresetInfoText(bytes, number, &record) != 0) continue;
        if (!isReadInFull(bytes)) partlyRead.insert(number);
        const auto kept = unsavedIdentifiers_.find(number);
        if (kept != unsavedIdentifiers_.end() && kept->second.first == record.identifier)
        {
            // A file that could not be rewritten (a folder that may not be written) keeps the
            // identifier it was given first, as long as it still holds what it held then.
            record.identifier = kept->second.second;
        }
        else if (record.identifier < 1)
        {
            repairIdentifier(record);
        }
        catalogue_.emplace(number, record);
    }
    presetCount_ = static_cast<int32_t>(catalogue_.size());
    if (presetCount_ < 1)
    {
        selectedSubGroup_ = selectedGroup_ = selectedIndex_ = -1;
        clearLists();
        groupCount_ = -1;
        return;
    }
    if (identifiersChecked_ == 0)
    {
        identifiersChecked_ = 1;
        std::set<int32_t> seen;
        for (auto& [number, entry] : catalogue_)
        {
            if (number != 0 && seen.count(entry.identifier) != 0) repairIdentifier(entry);
            seen.insert(entry.identifier);
        }
    }
    rebuildLists();
}

void CClassePreset::rebuildLists()
{
    readFavorites();
    showAll_ = current_->userPresetsOnly == 0 ? 1 : 0;
    flatList_.clear();
    filteredList_.clear();
    if (presetCount_ <= 0)
    {
        // No grouping may outlive the list it points into.
        grouping_.clear();
        groupCount_ = -1;
        return;
    }
    flatList_.reserve(catalogue_.size());
    for (const auto& [number, entry] : catalogue_)
    {
        if (showAll_ == 1 || !isFactoryRecord(entry)) flatList_.push_back(entry);
    }
    sortAndGroup();
}

void CClassePreset::rescan()
{
    scanPresets();
    resolveCurrent();
    selectByNumber(current_->number);
}

int32_t CClassePreset::loadPreset(PresetNumber number)
{
    const std::string& folder = folderOf(number);
    if (number < 0 || readPresetInfo(number, current_, folder) != 0) return 1;
    copyCurrentInfoToTags();
    const std::string path = folder + slotFileName(number, ".prt");
    if (!platform::fileExists(path)) return 1;
    if (callback_ != nullptr) callback_->loadPresetData(kind_, number, path.c_str());
    return 0;
}

int32_t CClassePreset::resolveCurrent()
{
    // Texts of the current record may come from outside (a host's saved state) unterminated.
    if (std::memchr(current_->name, 0, sizeof current_->name) == nullptr ||
        std::memchr(current_->bank, 0, sizeof current_->bank) == nullptr)
        return 0;
    if (!isValidName(current_->name) || !isValidName(current_->bank, true)) return 0;
    if (std::strcmp(current_->name, "NaP") == 0) return 0;
    if (current_->identifier > 0)
    {
        const PresetNumber found = findByIdentifier(current_->identifier, true);
        if (found >= 0)
        {
            current_->number = found;
            copyCurrentInfoToTags();
            return 1;
        }
    }
    bool matched = false;
    if (presetCount_ >= 1)
    {
        for (const auto& [number, entry] : catalogue_)
        {
            if (std::strcmp(entry.name, current_->name) != 0) continue;
            current_->number = number;
            current_->identifier = entry.identifier;
            matched = true;
        }
    }
    if (matched) return 1;
    if (std::strcmp(current_->name, "default") == 0)
    {
        current_->number = 0;
        current_->identifier = kDefaultIdentifier;
        return 1;
    }
    return 0;
}

int32_t CClassePreset::resolveAndSelectCurrent()
{
    const int32_t found = resolveCurrent();
    selectByNumber(current_->number);
    return found;
}

void CClassePreset::reselectCurrent()
{
    selectByNumber(current_->number);
}

PresetNumber CClassePreset::findByIdentifier(int32_t identifier, bool copyTexts)
{
    if (presetCount_ <= 0) return -1;
    for (const auto& [number, entry] : catalogue_)
    {
        if (entry.identifier != identifier) continue;
        if (copyTexts)
        {
            std::memcpy(current_->name, entry.name, sizeof entry.name);
            std::memcpy(current_->bank, entry.bank, sizeof entry.bank);
            std::memcpy(current_->author, entry.author, sizeof entry.author);
            std::memcpy(current_->project, entry.project, sizeof entry.project);
            std::memcpy(current_->style, entry.style, sizeof entry.style);
            std::memcpy(current_->type, entry.type, sizeof entry.type);
            std::memcpy(current_->feeling, entry.feeling, sizeof entry.feeling);
        }
        return number;
    }
    return -1;
}

void CClassePreset::copyCurrentInfoToTags()
{
    const PresetColumn columns[] = {kName, kBank, kAuthor, kType, kStyle, kProject, kFeeling};
    for (const PresetColumn column : columns)
    {
        PresetInfoRecord::copyText(tagStringOf(column), kTextChars + 1, fieldOf(*current_, column));
    }
}
