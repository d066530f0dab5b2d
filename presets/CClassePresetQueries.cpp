// CClassePreset: the browser's filtered list, tag values and indices, the texts of the selected
// preset and the three browser options of the current record. Indices that callers pass are
// kept inside the current lists, which another instance's changes may have shortened.
#include "presets/CClassePreset.h"

#include "params/TextWriter.h"
#include "presets/PresetInfoRecord.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kOutChars = CClassePreset::kTextChars + 1;

void writeOut(char* out, const char* text)
{
    if (out != nullptr) PresetInfoRecord::copyText(out, kOutChars, text);
}
} // namespace

char* CClassePreset::tagStringOf(PresetColumn column)
{
    return const_cast<char*>(static_cast<const CClassePreset*>(this)->tagStringOf(column));
}

const char* CClassePreset::tagStringOf(PresetColumn column) const
{
    // name, author, bank, type, project, style, feeling
    switch (column)
    {
    case kName:
        return tags_[0].data();
    case kAuthor:
        return tags_[1].data();
    case kBank:
        return tags_[2].data();
    case kType:
        return tags_[3].data();
    case kProject:
        return tags_[4].data();
    case kStyle:
        return tags_[5].data();
    case kFeeling:
        return tags_[6].data();
    default:
        return nullptr;
    }
}

int32_t CClassePreset::buildFilteredList(const ColumnSelection& selection)
{
    filteredList_.clear();
    const bool favouritesOnly = current_->favouritesOnly != 0;
    const bool hideHidden = current_->hideHidden != 0;
    for (const PresetInfo& entry : flatList_)
    {
        bool passes = true;
        for (int32_t list = 0; list < 6 && passes; ++list)
            passes = passesColumn(selection, list, entry);
        if (!passes) continue;
        const auto found = catalogue_.find(entry.number);
        if (found == catalogue_.end()) continue;
        const int32_t mark = found->second.mark;
        if (favouritesOnly && mark <= 0) continue;
        if (hideHidden && mark < 0) continue;
        filteredList_.push_back(found->second);
    }
    return static_cast<int32_t>(filteredList_.size());
}

const PresetInfo* CClassePreset::getFilteredPresetInfo(int32_t index) const
{
    if (filteredList_.empty()) return nullptr;
    const auto last = static_cast<int32_t>(filteredList_.size()) - 1;
    return &filteredList_[static_cast<size_t>(std::clamp(index, 0, last))];
}

PresetNumber CClassePreset::getFilteredPresetNumber(int32_t index) const
{
    const PresetInfo* entry = getFilteredPresetInfo(index);
    return entry != nullptr ? entry->number : -1;
}

int32_t CClassePreset::getTagCount(PresetColumn column) const
{
    const int32_t list = listIndexOf(column);
    return list < 0 ? 0 : static_cast<int32_t>(distinct_[static_cast<size_t>(list)].size());
}

void CClassePreset::getTagText(PresetColumn column, char* out, int32_t index) const
{
    const int32_t list = listIndexOf(column);
    if (list < 0 || index < 0 || index >= getTagCount(column))
    {
        writeOut(out, "");
        return;
    }
    writeOut(out, distinct_[static_cast<size_t>(list)][static_cast<size_t>(index)].data());
}

int32_t CClassePreset::findTagIndex(PresetColumn column, const char* text, int32_t identifier) const
{
    if (column == kName)
    {
        // The position in the list the browser shows (the filtered list), where the browser
        // marks and selects the preset: positions in the whole flat list would name another
        // preset of the filtered list as soon as a filter is on.
        for (size_t i = 0; i < filteredList_.size(); ++i)
        {
            const PresetInfo& entry = filteredList_[i];
            const bool same = identifier >= 0
                                  ? entry.identifier == identifier
                                  : text != nullptr && std::strcmp(entry.name, text) == 0;
            if (same) return static_cast<int32_t>(i);
        }
        return -1;
    }
    const int32_t list = listIndexOf(column);
    if (list < 0) return 0;
    if (text == nullptr) return -1;
    char bounded[kOutChars];
    PresetInfoRecord::copyText(bounded, text);
    if (std::strlen(text) > static_cast<size_t>(kTextChars)) return -1;
    const int32_t position = positionInList(list, bounded);
    return position > 0 && std::strcmp(bounded, text) == 0 ? position - 1 : -1;
}

int32_t CClassePreset::getTagIndex(PresetColumn column, PresetNumber number) const
{
    if (column == kMark)
    {
        if (number < 0) return -1;
        const auto found = catalogue_.find(number);
        return found != catalogue_.end() ? found->second.mark : 0;
    }
    if (number < 0)
    {
        if (column == kName)
        {
            const PresetInfo* selected = selectedEntry();
            return findTagIndex(kName, tagStringOf(kName),
                                selected != nullptr ? selected->identifier : -1);
        }
        if (listIndexOf(column) < 0) return 0;
        return findTagIndex(column, tagStringOf(column), -1);
    }
    const auto found = catalogue_.find(number);
    if (found == catalogue_.end()) return -1;
    if (column == kName) return findTagIndex(kName, found->second.name, found->second.identifier);
    if (listIndexOf(column) < 0) return 0;
    return findTagIndex(column, fieldOf(found->second, column), -1);
}

const char* CClassePreset::getCurrentTagText(PresetColumn column) const
{
    return tagStringOf(column);
}

void CClassePreset::getSelectedPresetTag(char* out, PresetColumn column) const
{
    if (listIndexOf(column) < 0) return;
    const PresetInfo* entry = selectedEntry();
    writeOut(out, entry != nullptr ? fieldOf(*entry, column) : "-");
}

void CClassePreset::getSelectedCreationDate(char* out) const
{
    const PresetInfo* entry = selectedEntry();
    writeOut(out, entry != nullptr ? entry->creationDate : "-");
}

void CClassePreset::getSelectedModificationDate(char* out) const
{
    const PresetInfo* entry = selectedEntry();
    writeOut(out, entry != nullptr ? entry->modificationDate : "-");
}

void CClassePreset::formatPresetId(char* out) const
{
    const PresetInfo* entry = selectedEntry();
    if (entry == nullptr)
    {
        writeOut(out, "-");
        return;
    }
    if (out == nullptr) return;
    TextWriter(out, kOutChars)
        .character('p')
        .integer(entry->number, 4)
        .character(':')
        .integer(entry->identifier);
}

void CClassePreset::toggleOption(int32_t option)
{
    switch (option)
    {
    case kUserOnlyOption:
    {
        current_->userPresetsOnly = showAll_ != 0 ? 1 : 0;
        showAll_ = current_->userPresetsOnly == 0 ? 1 : 0;
        rebuildLists();
        if (showAll_ == 0 && isFactoryRecord(*current_))
        {
            selectedSubGroup_ = selectedGroup_ = selectedIndex_ = 0;
            const PresetNumber first = getPresetNumberAt(0, 0, 0);
            if (first >= 0) loadPreset(first);
        }
        selectByNumber(current_->number);
        break;
    }
    case kFavouritesOnlyOption:
        current_->favouritesOnly = current_->favouritesOnly == 0 ? 1 : 0;
        break;
    case kHideHiddenOption:
        current_->hideHidden = current_->hideHidden == 0 ? 1 : 0;
        break;
    default:
        break;
    }
}

int32_t CClassePreset::getBrowserOption(int32_t option) const
{
    switch (option)
    {
    case kUserOnlyOption:
        return current_->userPresetsOnly == 0 ? 1 : 0;
    case kFavouritesOnlyOption:
        return current_->favouritesOnly;
    case kHideHiddenOption:
        return current_->hideHidden;
    default:
        return 0;
    }
}
