// CClassePreset: the order of the flat list, its two-level grouping, the distinct tag lists with
// their availability, and the browser selection with the queries at a place of the grouping.
#include "presets/CClassePreset.h"

#include "presets/PresetInfoRecord.h"

#include <algorithm>
#include <cstring>

namespace
{
// Shown by getGroupLabels in place of a tag when that level's column is kAll, since every preset
// then shares one group or sub-group.
constexpr const char* kAllLabel = "All";
// The text written to outputs when no preset is at the asked place, and put into every text of the
// current record when the flat list is empty.
constexpr const char* kNoText = "-";
// 64 bytes: the size of the browser's output texts, which writeOut never exceeds.
constexpr size_t kOutChars = CClassePreset::kTextChars + 1;

// Byte order as unsigned values up to the terminator.
int compareText(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

// The distinct lists in the order of the list index.
constexpr PresetColumn kListColumns[6] = {CClassePreset::kBank,    CClassePreset::kAuthor,
                                          CClassePreset::kProject, CClassePreset::kFeeling,
                                          CClassePreset::kStyle,   CClassePreset::kType};

// A null output is skipped, so a caller may ask for only some of the labels.
void writeOut(char* out, const char* text)
{
    if (out != nullptr) PresetInfoRecord::copyText(out, kOutChars, text);
}
} // namespace

// Only codes 0, 1, 2, 4, 5, 6 and 9 have a field; kAll, kMark and any other code give null. The
// sort and grouping code tests for kAll before it calls this.
const char* CClassePreset::fieldOf(const PresetInfo& record, PresetColumn column)
{
    switch (column)
    {
    case kBank:
        return record.bank;
    case kAuthor:
        return record.author;
    case kProject:
        return record.project;
    case kFeeling:
        return record.feeling;
    case kStyle:
        return record.style;
    case kType:
        return record.type;
    case kName:
        return record.name;
    default:
        return nullptr;
    }
}

// Shares the const overload's switch. The cast only removes a const that this overload added
// itself.
char* CClassePreset::fieldOf(PresetInfo& record, PresetColumn column)
{
    return const_cast<char*>(fieldOf(static_cast<const PresetInfo&>(record), column));
}

// Linear search in kListColumns. For example, kFeeling (4) gives 3, and kName (9) gives -1 because
// it has no distinct list.
int32_t CClassePreset::listIndexOf(PresetColumn column)
{
    for (int32_t i = 0; i < 6; ++i)
    {
        if (kListColumns[i] == column) return i;
    }
    return -1;
}

// Binary search, so the list must be sorted by compareText, as sortAndGroup leaves it. The answer
// is 1-based so that it matches the selection arrays, where entry 0 means "any". For example, "B"
// in {"A","B","C"} is found at index 1 and answers 2.
int32_t CClassePreset::positionInList(int32_t list, const char* text) const
{
    const auto& values = distinct_[static_cast<size_t>(list)];
    const auto found = std::lower_bound(values.begin(), values.end(), text,
                                        [](const TagText& value, const char* t)
                                        { return compareText(value.data(), t) < 0; });
    if (found == values.end() || compareText(found->data(), text) != 0) return 0;
    return static_cast<int32_t>(found - values.begin()) + 1;
}

bool CClassePreset::passesColumn(const ColumnSelection& selection, int32_t list,
                                 const PresetInfo& record) const
{
    std::span<const int32_t> chosen;
    // List indices run 0..5, so the default case is list 5, the type column.
    switch (kListColumns[list])
    {
    case kBank:
        chosen = selection.bank;
        break;
    case kAuthor:
        chosen = selection.author;
        break;
    case kProject:
        chosen = selection.project;
        break;
    case kFeeling:
        chosen = selection.feeling;
        break;
    case kStyle:
        chosen = selection.style;
        break;
    default:
        chosen = selection.type;
        break;
    }
    // An empty span comes from a null browser array. It fails this test and the one below, so that
    // column lets nothing through.
    if (!chosen.empty() && chosen[0] != 0) return true;
    // A value missing from the list gives position 0. Entry 0 is already known to be zero here, so
    // the record fails.
    const auto position =
        static_cast<size_t>(positionInList(list, fieldOf(record, kListColumns[list])));
    return position < chosen.size() && chosen[position] != 0;
}

// Each span is bounded by the current tag count. The arrays must therefore be read after the sort
// whose distinct lists they were sized for.
ColumnSelection CClassePreset::selectionOf(const int32_t* const* arrays) const
{
    ColumnSelection selection;
    if (arrays == nullptr) return selection;
    // The browser's order: bank, author, type, style, feeling, project.
    const PresetColumn order[6] = {kBank, kAuthor, kType, kStyle, kFeeling, kProject};
    std::span<const int32_t>* targets[6] = {&selection.bank,    &selection.author,
                                            &selection.type,    &selection.style,
                                            &selection.feeling, &selection.project};
    for (size_t i = 0; i < 6; ++i)
    {
        if (arrays[i] == nullptr) continue;
        const auto length = static_cast<size_t>(getTagCount(order[i])) + 1;
        *targets[i] = std::span<const int32_t>(arrays[i], length);
    }
    return selection;
}

// Only the flat, filtered and grouping lists are emptied. The catalogue and the distinct lists
// stay as they are.
void CClassePreset::clearLists()
{
    flatList_.clear();
    filteredList_.clear();
    grouping_.clear();
}

void CClassePreset::sortAndGroup()
{
    // With no presets, the grouping and the selection are set to -1, and the current record is
    // reset to number -1 with "-" in every text. Every field holds more than the two bytes that
    // strcpy copies.
    if (flatList_.empty())
    {
        groupCount_ = -1;
        grouping_.clear();
        selectedSubGroup_ = selectedGroup_ = selectedIndex_ = -1;
        current_->number = -1;
        current_->factory = 0;
        current_->mark = 0;
        char* texts[] = {current_->name,    current_->bank,         current_->author,
                         current_->project, current_->style,        current_->type,
                         current_->feeling, current_->creationDate, current_->modificationDate};
        for (char* text : texts) std::strcpy(text, kNoText);
        for (auto& list : distinct_) list.clear();
        return;
    }
    // The columns are copied so that the comparator captures plain values.
    const PresetColumn first = firstColumn_;
    const PresetColumn second = secondColumn_;
    // One sort on (first-column tag, second-column tag, name); "All" contributes no key. Equal
    // records keep the order of their numbers.
    std::sort(flatList_.begin(), flatList_.end(),
              [first, second](const PresetInfo& a, const PresetInfo& b)
              {
                  if (first != kAll)
                  {
                      const int c = compareText(fieldOf(a, first), fieldOf(b, first));
                      if (c != 0) return c < 0;
                  }
                  if (second != kAll)
                  {
                      const int c = compareText(fieldOf(a, second), fieldOf(b, second));
                      if (c != 0) return c < 0;
                  }
                  const int c = compareText(a.name, b.name);
                  if (c != 0) return c < 0;
                  // The number breaks every tie, so the order is total and std::sort, which is not
                  // stable, still gives the same list every time.
                  return a.number < b.number;
              });
    // buildGroups reads runs of equal keys, so it must come after this sort.
    groupCount_ = buildGroups();

    // The distinct lists are built from the flat list, so they hold only the values of presets the
    // flat list holds.
    for (size_t list = 0; list < 6; ++list)
    {
        auto& values = distinct_[list];
        values.clear();
        // Reserving space for the worst case, where every preset has its own value, keeps
        // push_back from reallocating.
        values.reserve(flatList_.size());
        const PresetColumn column = kListColumns[list];
        for (const PresetInfo& record : flatList_)
        {
            TagText value{};
            // Each value is copied into a fixed 64-byte TagText, so a later change to the record
            // does not alter the list.
            PresetInfoRecord::copyText(value.data(), value.size(), fieldOf(record, column));
            values.push_back(value);
        }
        std::sort(values.begin(), values.end(),
                  [](const TagText& a, const TagText& b)
                  { return compareText(a.data(), b.data()) < 0; });
        // std::unique only merges neighbours, which is why the list is sorted first.
        values.erase(std::unique(values.begin(), values.end(),
                                 [](const TagText& a, const TagText& b)
                                 { return compareText(a.data(), b.data()) == 0; }),
                     values.end());
        // The availability array is sized here to one entry per distinct value and zeroed.
        // getTagAvailability fills it.
        availability_[list].assign(values.size(), 0);
    }
    // Until this point, getTagAvailability answers null.
    sorted_ = true;
}

// One pass over the sorted flat list. A new group starts where the first-column tag changes, and a
// new sub-group where only the second-column tag changes. For example, with banks A, A, B and the
// second column "All", this gives group 0 {count 2, sub-group {0,2}} and group 1 {count 1,
// sub-group {2,1}}.
int32_t CClassePreset::buildGroups()
{
    grouping_.clear();
    if (flatList_.empty()) return -1;
    auto sameKey = [](const PresetInfo& a, const PresetInfo& b, PresetColumn column)
    { return column == kAll || compareText(fieldOf(a, column), fieldOf(b, column)) == 0; };
    const auto count = static_cast<int32_t>(flatList_.size());
    for (int32_t i = 0; i < count; ++i)
    {
        const PresetInfo& entry = flatList_[static_cast<size_t>(i)];
        // The first entry has no predecessor and always opens a group.
        const PresetInfo* previous = i > 0 ? &flatList_[static_cast<size_t>(i - 1)] : nullptr;
        if (previous == nullptr || !sameKey(*previous, entry, firstColumn_))
        {
            grouping_.emplace_back();
            grouping_.back().subGroups.push_back({i, 0});
        }
        else if (!sameKey(*previous, entry, secondColumn_))
        {
            grouping_.back().subGroups.push_back({i, 0});
        }
        ++grouping_.back().subGroups.back().count;
        ++grouping_.back().presetCount;
    }
    // The group count, kept by sortAndGroup as groupCount_; -1 for an empty list.
    return static_cast<int32_t>(grouping_.size());
}

const int32_t* CClassePreset::getTagAvailability(PresetColumn column,
                                                 const ColumnSelection& selection)
{
    const int32_t list = listIndexOf(column);
    if (list < 0 || !sorted_) return nullptr;
    auto& available = availability_[static_cast<size_t>(list)];
    std::fill(available.begin(), available.end(), 0);
    for (const PresetInfo& record : flatList_)
    {
        bool passes = true;
        // The column's own selection is skipped, so its availability shows what the other five
        // columns allow.
        for (int32_t other = 0; other < 6 && passes; ++other)
        {
            if (other != list) passes = passesColumn(selection, other, record);
        }
        if (!passes) continue;
        const int32_t position = positionInList(list, fieldOf(record, column));
        // A value absent from the list (position 0) marks nothing.
        if (position > 0 && static_cast<size_t>(position) <= available.size())
            available[static_cast<size_t>(position - 1)] = 1;
    }
    // A list without values still answers an array (of no entries).
    static const int32_t kNone = 0;
    // The static zero gives a valid, non-null pointer even when the list has no entries.
    return available.empty() ? &kNone : available.data();
}

void CClassePreset::setCurrentTagFromList(PresetColumn column, int32_t index)
{
    const int32_t list = listIndexOf(column);
    if (list < 0) return;
    const auto& values = distinct_[static_cast<size_t>(list)];
    if (index < 0 || static_cast<size_t>(index) >= values.size()) return;
    // tagStringOf answers null only for codes without a current tag string. Every code that passed
    // listIndexOf has one.
    char* tag = tagStringOf(column);
    if (tag != nullptr)
        PresetInfoRecord::copyText(tag, kTextChars + 1, values[static_cast<size_t>(index)].data());
}

bool CClassePreset::sanitizeText(char* text, uint32_t length)
{
    if (text == nullptr) return false;
    bool replaced = false;
    uint32_t i = 0;
    for (; i < length && text[i] != '\0'; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // '&'..')' covers & ' ( ) and '+'..'/' covers + , - . /. Every other byte, including those
        // at 128 and above, becomes a blank.
        const bool keep = c == ' ' || c == '#' || (c >= '&' && c <= ')') ||
                          (c >= '+' && c <= '/') || (c >= '0' && c <= '9') ||
                          (c >= 'A' && c <= 'Z') || c == '[' || c == ']' || c == '_' ||
                          (c >= 'a' && c <= 'z');
        if (!keep)
        {
            text[i] = ' ';
            replaced = true;
        }
    }
    // A replacement answers true at once, without the length test.
    if (replaced) return true;
    // The loop stopped at `length` without finding a terminator, so the byte at `length` is read.
    // The buffer must therefore hold at least length + 1 bytes. For example, with length 63, a
    // 63-character text answers false and a longer one answers true.
    return i == length && text[i] != '\0';
}

// --- Selection -------------------------------------------------------------------------------

bool CClassePreset::placeOf(PresetNumber number, Place& place) const
{
    // groupCount_ is -1 for an empty list and 0 before a grouping exists.
    if (number < 0 || groupCount_ <= 0) return false;
    for (size_t g = 0; g < grouping_.size(); ++g)
    {
        const auto& subGroups = grouping_[g].subGroups;
        for (size_t s = 0; s < subGroups.size(); ++s)
        {
            for (int32_t p = 0; p < subGroups[s].count; ++p)
            {
                const auto index = static_cast<size_t>(subGroups[s].first + p);
                // This stops at a run that would reach past the flat list.
                if (index >= flatList_.size()) break;
                if (flatList_[index].number != number) continue;
                place = {static_cast<int32_t>(s), static_cast<int32_t>(g), p, index};
                return true;
            }
        }
    }
    return false;
}

// The selection starts at the first place, so a number the grouping does not hold leaves the first
// place selected. A negative number gives -1 only when there is no grouping.
void CClassePreset::selectByNumber(PresetNumber number)
{
    selectedSubGroup_ = selectedGroup_ = selectedIndex_ = 0;
    if (number < 0)
    {
        if (groupCount_ < 0) selectedSubGroup_ = selectedGroup_ = selectedIndex_ = -1;
        return;
    }
    Place place;
    if (!placeOf(number, place)) return;
    selectedGroup_ = place.group;
    selectedSubGroup_ = place.subGroup;
    selectedIndex_ = place.index;
    // Only the flag, the number and the sound fields are copied into the current record. Its texts
    // and dates keep their values.
    const PresetInfo& entry = flatList_[place.flatIndex];
    current_->factory = entry.factory;
    current_->number = entry.number;
    current_->pitch = entry.pitch;
    current_->sampleRate = entry.sampleRate;
    current_->sampleTotal = entry.sampleTotal;
    current_->stereo = entry.stereo;
}

void CClassePreset::setSortColumn(int32_t level, int32_t choice)
{
    // A choice is an index into this table, not a column code: 3 is kType (6), and 6 is kAll.
    static constexpr PresetColumn kChoices[7] = {kBank,  kAuthor,  kProject, kType,
                                                 kStyle, kFeeling, kAll};
    if (choice >= 0 && choice < 7)
    {
        // Any level other than 7 sets the first column. A choice outside 0..6 changes nothing but
        // still sorts again.
        if (level == kSubGroupLevel)
            secondColumn_ = kChoices[choice];
        else
            firstColumn_ = kChoices[choice];
    }
    sortAndGroup();
    // Regrouping moves places, so the current preset is looked up again by its number.
    selectByNumber(current_->number);
}

PresetColumn CClassePreset::getSortColumn(int32_t level) const
{
    // Only level 8 answers the first column; any other value answers the second.
    return level == kGroupLevel ? firstColumn_ : secondColumn_;
}

int32_t CClassePreset::getSelectedGroup(int32_t level) const
{
    return level == kGroupLevel ? selectedGroup_ : selectedSubGroup_;
}

const PresetInfo* CClassePreset::entryAt(int32_t subGroup, int32_t group, int32_t position) const
{
    if (subGroup < 0 || group < 0 || position < 0) return nullptr;
    if (static_cast<size_t>(group) >= grouping_.size()) return nullptr;
    const auto& subGroups = grouping_[static_cast<size_t>(group)].subGroups;
    if (static_cast<size_t>(subGroup) >= subGroups.size()) return nullptr;
    const PresetSubGroup& run = subGroups[static_cast<size_t>(subGroup)];
    if (position >= run.count) return nullptr;
    const auto index = static_cast<size_t>(run.first + position);
    return index < flatList_.size() ? &flatList_[index] : nullptr;
}

const PresetInfo* CClassePreset::selectedEntry() const
{
    return entryAt(selectedSubGroup_, selectedGroup_, selectedIndex_);
}

PresetNumber CClassePreset::getPresetNumberAt(int32_t subGroup, int32_t group,
                                              int32_t position) const
{
    // An empty catalogue answers -1, whatever grouping is left over.
    if (presetCount_ == 0) return -1;
    const PresetInfo* entry = entryAt(subGroup, group, position);
    return entry != nullptr ? entry->number : -1;
}

int32_t CClassePreset::getPresetIdentifierAt(int32_t subGroup, int32_t group,
                                             int32_t position) const
{
    if (presetCount_ == 0) return -1;
    const PresetInfo* entry = entryAt(subGroup, group, position);
    return entry != nullptr ? entry->identifier : -1;
}

int32_t CClassePreset::getGroupCount(int32_t level, int32_t group) const
{
    // Level 8 answers the group count; any other level answers the sub-group count of `group`, or
    // of the selected group when it is negative.
    if (flatList_.empty()) return -1;
    if (level == kGroupLevel) return groupCount_;
    if (group < 0) group = selectedGroup_;
    if (group < 0 || static_cast<size_t>(group) >= grouping_.size()) return 0;
    return static_cast<int32_t>(grouping_[static_cast<size_t>(group)].subGroups.size());
}

int32_t CClassePreset::getSubGroupCount(int32_t level, int32_t group) const
{
    if (flatList_.empty()) return -1;
    // Only level 8 answers a count; any other level answers 0.
    if (level != kGroupLevel) return 0;
    if (group < 0 || static_cast<size_t>(group) >= grouping_.size()) return 0;
    return static_cast<int32_t>(grouping_[static_cast<size_t>(group)].subGroups.size());
}

int32_t CClassePreset::getGroupPresetCount(int32_t level, int32_t subGroup, int32_t group) const
{
    if (flatList_.empty()) return -1;
    // With the first column "All", the single group holds the whole flat list.
    if (level == kGroupLevel && firstColumn_ == kAll) return static_cast<int32_t>(flatList_.size());
    if (group < 0 || static_cast<size_t>(group) >= grouping_.size()) return 0;
    const PresetGroup& entry = grouping_[static_cast<size_t>(group)];
    // With the second column "All", each group has one sub-group, so the group's count serves.
    if (level == kGroupLevel || secondColumn_ == kAll) return entry.presetCount;
    if (subGroup < 0 || static_cast<size_t>(subGroup) >= entry.subGroups.size()) return 0;
    return entry.subGroups[static_cast<size_t>(subGroup)].count;
}

int32_t CClassePreset::getSelectedGroupPresetCount() const
{
    return getGroupPresetCount(kSubGroupLevel, selectedSubGroup_, selectedGroup_);
}

void CClassePreset::getGroupLabels(char* secondLabel, char* firstLabel, int32_t subGroup,
                                   int32_t group) const
{
    // Every preset of a sub-group shares both keys, so its first entry gives the labels.
    const PresetInfo* entry = entryAt(subGroup, group, 0);
    if (entry == nullptr)
    {
        writeOut(secondLabel, kNoText);
        writeOut(firstLabel, kNoText);
        return;
    }
    const char* first = firstColumn_ == kAll ? kAllLabel : fieldOf(*entry, firstColumn_);
    const char* second = secondColumn_ == kAll ? kAllLabel : fieldOf(*entry, secondColumn_);
    // A null field leaves that output untouched.
    if (first != nullptr) writeOut(firstLabel, first);
    if (second != nullptr) writeOut(secondLabel, second);
}

void CClassePreset::getSelectionNames(char* secondLabel, char* firstLabel, char* name,
                                      int32_t subGroup, int32_t group, int32_t position) const
{
    // The outputs are emptied first, so each ends as "-", an empty text, or the text found.
    writeOut(secondLabel, "");
    writeOut(firstLabel, "");
    writeOut(name, "");
    const PresetInfo* entry = entryAt(subGroup, group, position);
    if (entry == nullptr)
    {
        writeOut(secondLabel, kNoText);
        writeOut(firstLabel, kNoText);
        writeOut(name, kNoText);
        return;
    }
    // This finds the entry at position 0 of the same sub-group, which entryAt has just shown to
    // exist.
    getGroupLabels(secondLabel, firstLabel, subGroup, group);
    writeOut(name, entry->name);
}

void CClassePreset::getSelectedGroupLabel(char* out, int32_t which) const
{
    char second[kOutChars];
    char first[kOutChars];
    char name[kOutChars];
    getSelectionNames(second, first, name, selectedSubGroup_, selectedGroup_, selectedIndex_);
    // `which` 7 answers the first-column label, as the header says.
    writeOut(out, which == kSubGroupLevel ? first : second);
}

void CClassePreset::getSelectedPresetName(char* out) const
{
    char second[kOutChars];
    char first[kOutChars];
    char name[kOutChars];
    // This answers "-" when the selection is -1 or points past the grouping.
    getSelectionNames(second, first, name, selectedSubGroup_, selectedGroup_, selectedIndex_);
    writeOut(out, name);
}
