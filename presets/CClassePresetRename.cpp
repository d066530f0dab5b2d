// CClassePreset: renaming and retagging presets and the current tag strings.
//
// The texts of one preset, one tag value across the user presets a browser selection shows, or
// the grouped tag of whole browser groups are rewritten in the information files; data files are
// never touched. Every text is bounded by its field and cleaned as it enters a record. Renames
// skip factory presets (isFactoryPreset: the flag, or a slot below 1000 whose file does not read
// whole); retagging one preset by number does not (its file lives in its own folder), unless its
// file could not be read whole.
#include "presets/CClassePreset.h"

#include "presets/PresetInfoRecord.h"

#include <cstring>

namespace
{
// A caller's text bounded by the 63 characters of a field.
void copyField(char (&field)[64], const char* text)
{
    PresetInfoRecord::copyText(field, text);
}
} // namespace

void CClassePreset::setTagString(PresetColumn column, const char* text)
{
    char* tag = tagStringOf(column);
    if (tag == nullptr || text == nullptr) return;
    std::strncpy(tag, text, kTextChars);
    tag[kTextChars] = '\0';
}

void CClassePreset::setCurrentName(const char* text)
{
    setTagString(kName, text);
}
void CClassePreset::setCurrentBank(const char* text)
{
    setTagString(kBank, text);
}
void CClassePreset::setCurrentAuthor(const char* text)
{
    setTagString(kAuthor, text);
}
void CClassePreset::setCurrentProject(const char* text)
{
    setTagString(kProject, text);
}
void CClassePreset::setCurrentStyle(const char* text)
{
    setTagString(kStyle, text);
}
void CClassePreset::setCurrentType(const char* text)
{
    setTagString(kType, text);
}
void CClassePreset::setCurrentFeeling(const char* text)
{
    setTagString(kFeeling, text);
}

int32_t CClassePreset::setPresetTags(const char* bank, const char* author, const char* type,
                                     const char* style, const char* feeling, const char* project,
                                     const char* name, int32_t mark, PresetNumber number)
{
    const auto entry = catalogue_.find(number);
    if (bank == nullptr)
    {
        if (entry == catalogue_.end()) return 0;
        entry->second.mark = mark;
        // The other instances learn of the mark through the notice and read it at their rescan,
        // so none of them writes its old marks over it.
        if (writeFavorites() == 0) writeInstanceFile();
        return 0;
    }
    int32_t lost = 0;
    bool changed = false;
    // The texts: the file first, and only once it holds them the catalogue and the tag strings,
    // so that what the browser offers is always what the disk holds.
    PresetInfo record{};
    bool readWhole = false;
    const bool read = readPresetInfo(number, &record, folderOf(number), &readWhole) == 0;
    // A factory file that was not read whole (a zero byte cut it short, a record is missing)
    // would lose what was not read to the rewrite; like the scan, the retag leaves it as it is.
    // Below 1000 such a file's flag is unknown: it counts as factory (isFactoryPreset).
    if (!read || (!readWhole && (isFactoryRecord(record) || isFactoryNumber(number))))
    {
        lost |= kTextsNotKept;
    }
    else
    {
        const struct
        {
            PresetColumn column;
            const char* text;
        } texts[] = {{kBank, bank},       {kAuthor, author},   {kType, type}, {kStyle, style},
                     {kFeeling, feeling}, {kProject, project}, {kName, name}};
        for (const auto& t : texts)
        {
            if (t.text == nullptr || t.text[0] == '\0') continue;
            PresetInfoRecord::copyText(fieldOf(record, t.column), sizeof record.name, t.text);
        }
        if (writePresetInfo(&record) != 0)
        {
            lost |= kTextsNotKept;
        }
        else
        {
            for (const auto& t : texts)
                if (t.text != nullptr && t.text[0] != '\0')
                    setTagString(t.column, fieldOf(record, t.column));
            if (entry != catalogue_.end())
            {
                const int32_t kept = entry->second.mark;
                entry->second = record;
                entry->second.mark = kept;
            }
            changed = true;
        }
    }
    // The hidden mark lives in the favourites file, beside the user presets, so it is kept even
    // where the information file cannot be written (a folder that may not be written); a mark
    // the file did not take is taken back.
    if (mark == -2)
    {
        if (entry == catalogue_.end())
        {
            lost |= kHideNotKept;
        }
        else
        {
            const int32_t before = entry->second.mark;
            entry->second.mark = -2;
            if (writeFavorites() == 0)
            {
                writeInstanceFile();
                changed = true;
            }
            else
            {
                entry->second.mark = before;
                lost |= kHideNotKept;
            }
        }
    }
    if (changed) rebuildLists();
    return lost;
}

void CClassePreset::renameTagByFilter(PresetColumn column, const ColumnSelection& selection,
                                      const char* oldText, const char* newText, PresetNumber number)
{
    if (newText == nullptr) return;
    if (column == kName)
    {
        for (PresetInfo& entry : flatList_)
        {
            if (entry.number != number || isFactoryPreset(entry)) continue;
            const std::string old = oldText != nullptr ? oldText : entry.name;
            if (old != entry.name || old == newText) return;
            PresetInfo record{};
            // The flag the file holds now counts, should it have changed since the scan.
            if (readPresetInfo(number, &record, userFolder_) != 0 || isFactoryPreset(record))
                return;
            copyField(record.name, newText);
            if (writePresetInfo(&record) != 0) return;
            copyField(entry.name, record.name);
            const auto found = catalogue_.find(number);
            if (found != catalogue_.end()) copyField(found->second.name, record.name);
            return;
        }
        return;
    }
    if (oldText == nullptr || listIndexOf(column) < 0 || std::strcmp(oldText, newText) == 0) return;
    std::vector<PresetNumber> chosen;
    for (const PresetInfo& entry : flatList_)
    {
        if (isFactoryPreset(entry)) continue;
        if (std::strcmp(fieldOf(entry, column), oldText) != 0) continue;
        bool passes = true;
        for (int32_t list = 0; list < 6 && passes; ++list)
            passes = passesColumn(selection, list, entry);
        if (passes) chosen.push_back(entry.number);
    }
    if (retag(chosen, column, oldText, newText) == 0) return;
    scanPresets();
    selectByNumber(current_->number);
    // Read anew over the current record itself, as a load reads it: what only the current record
    // holds (the browser's three options, its reserved text) stays, and a read that fails leaves
    // it whole.
    PresetInfo reread = *current_;
    if (current_->number >= 0 &&
        readPresetInfo(current_->number, &reread, folderOf(current_->number)) == 0)
        *current_ = reread;
}

void CClassePreset::renameTagInGroups(int32_t level, const char* newText)
{
    if (newText == nullptr || current_ == nullptr) return;
    const PresetColumn column = level == kGroupLevel ? firstColumn_ : secondColumn_;
    if (column == kAll || listIndexOf(column) < 0) return;
    std::string old = fieldOf(*current_, column);
    if (old == newText) return;
    std::vector<const PresetSubGroup*> runs;
    if (level == kGroupLevel)
    {
        for (const PresetGroup& g : grouping_)
            for (const PresetSubGroup& s : g.subGroups) runs.push_back(&s);
    }
    else if (selectedGroup_ >= 0 && static_cast<size_t>(selectedGroup_) < grouping_.size())
    {
        for (const PresetSubGroup& s : grouping_[static_cast<size_t>(selectedGroup_)].subGroups)
            runs.push_back(&s);
    }
    std::vector<PresetNumber> chosen;
    for (const PresetSubGroup* run : runs)
        for (int32_t k = run->first; k < run->first + run->count; ++k)
        {
            if (k < 0 || static_cast<size_t>(k) >= flatList_.size()) break;
            const PresetInfo& entry = flatList_[static_cast<size_t>(k)];
            if (!isFactoryPreset(entry)) chosen.push_back(entry.number);
        }
    if (retag(chosen, column, old.c_str(), newText) == 0) return;
    scanPresets();
    selectByNumber(current_->number);
}

int32_t CClassePreset::retag(const std::vector<PresetNumber>& numbers, PresetColumn column,
                             const char* oldText, const char* newText)
{
    int32_t written = 0;
    for (PresetNumber n : numbers)
    {
        PresetInfo record{};
        if (readPresetInfo(n, &record, userFolder_) != 0 || isFactoryPreset(record)) continue;
        char* field = fieldOf(record, column);
        if (field == nullptr || std::strcmp(field, oldText) != 0) continue;
        PresetInfoRecord::copyText(field, sizeof record.name, newText);
        if (writePresetInfo(&record) == 0) ++written;
    }
    return written;
}
