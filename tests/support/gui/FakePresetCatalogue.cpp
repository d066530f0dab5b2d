#include "support/gui/FakePresetCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<FakePreset> FakePresetCatalogue::makePresets(int n, int factory)
{
    std::vector<FakePreset> list;
    for (int i = 0; i < n; ++i)
    {
        FakePreset p;
        char name[32];
        std::snprintf(name, sizeof name, "Preset %02d", i);
        p.name = name;
        p.number = i < factory ? i + 1 : 1000 + i;
        p.tags[0] = "Bank " + std::to_string(i % 3);
        p.tags[1] = "Author " + std::to_string(i % 2);
        p.tags[2] = "Project " + std::to_string(i % 4);
        p.tags[4] = "Feel " + std::to_string(i % 4);
        p.tags[5] = "Style " + std::to_string(i % 4);
        p.tags[6] = "Type " + std::to_string(i % 4);
        list.push_back(p);
    }
    return list;
}

std::vector<std::string> FakePresetCatalogue::distinct(PresetColumn code) const
{
    std::vector<std::string> values;
    if (code < 0 || code > 6 || code == 3) return values;
    for (const auto& p : presets)
        if (std::find(values.begin(), values.end(), p.tags[code]) == values.end())
            values.push_back(p.tags[code]);
    std::sort(values.begin(), values.end());
    return values;
}

const FakePreset* FakePresetCatalogue::byNumber(PresetNumber number) const
{
    for (const auto& p : presets)
        if (p.number == number) return &p;
    return nullptr;
}

int32_t FakePresetCatalogue::valueIndex(PresetColumn code, const std::string& value) const
{
    const auto values = distinct(code);
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int32_t>(it - values.begin());
}

void FakePresetCatalogue::keepSelections(PresetSelections selections)
{
    lastSelections.clear();
    for (int i = 0; i < kPresetSelectionLists; ++i)
    {
        const auto size = distinct(kListCodes[i]).size() + 1;
        lastSelections.emplace_back(selections[i], selections[i] + size);
    }
}

int32_t FakePresetCatalogue::getBrowserOption(PresetKind kind, int32_t option)
{
    RecordingFonctions::getBrowserOption(kind, option);
    return option >= 11 && option <= 13 ? options[option - 11] : 0;
}

void FakePresetCatalogue::toggleBrowserOption(PresetKind kind, int32_t option)
{
    RecordingFonctions::toggleBrowserOption(kind, option);
    if (option >= 11 && option <= 13) options[option - 11] ^= 1;
}

const PresetInfo* FakePresetCatalogue::getPresetInfo(PresetKind kind, int32_t index)
{
    RecordingFonctions::getPresetInfo(kind, index);
    if (index < 0 || index >= static_cast<int32_t>(filtered_.size())) return nullptr;
    info_ = PresetInfo{};
    const FakePreset& p = presets[filtered_[index]];
    std::strncpy(info_.name, p.name.c_str(), sizeof info_.name - 1);
    return &info_;
}

PresetNumber FakePresetCatalogue::getPresetNumber(PresetKind kind, int32_t index)
{
    RecordingFonctions::getPresetNumber(kind, index);
    if (index < 0 || index >= static_cast<int32_t>(filtered_.size())) return 0;
    return presets[filtered_[index]].number;
}

const int32_t* FakePresetCatalogue::getTagAvailability(PresetKind kind, PresetColumn column,
                                                       PresetSelections selections)
{
    RecordingFonctions::getTagAvailability(kind, column, selections);
    const auto values = distinct(column);
    availability_.assign(values.size() + 1, 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::find(unavailable.begin(), unavailable.end(), values[i]) != unavailable.end())
            availability_[i] = 0;
    return availability_.data();
}

void FakePresetCatalogue::deletePresets(PresetKind kind, int32_t mode, PresetSelections selections,
                                        const char* text, PresetNumber number)
{
    RecordingFonctions::deletePresets(kind, mode, selections, text, number);
    keepSelections(selections);
    deleteSelections = lastSelections;
}

int32_t FakePresetCatalogue::getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number)
{
    RecordingFonctions::getPresetTag(kind, column, number);
    if (column == 9)
    {
        for (std::size_t i = 0; i < filtered_.size(); ++i)
            if (presets[filtered_[i]].number == current) return static_cast<int32_t>(i);
        return -1;
    }
    const FakePreset* p = byNumber(number < 0 ? current : number);
    if (!p) return -1;
    if (column == 10) return p->mark;
    if (column < 0 || column > 6 || column == 3) return -1;
    return valueIndex(column, p->tags[column]);
}

int32_t FakePresetCatalogue::setBrowserFilter(PresetKind kind, PresetSelections selections)
{
    RecordingFonctions::setBrowserFilter(kind, selections);
    keepSelections(selections);
    filtered_.clear();
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        const FakePreset& p = presets[i];
        if (options[1] && p.mark <= 0) continue;
        bool pass = true;
        for (int l = 0; l < kPresetSelectionLists && pass; ++l)
        {
            const auto& sel = lastSelections[l];
            const int32_t v = valueIndex(kListCodes[l], p.tags[kListCodes[l]]);
            pass = sel[0] || (v >= 0 && sel[v + 1]);
        }
        if (pass) filtered_.push_back(static_cast<int32_t>(i));
    }
    return static_cast<int32_t>(filtered_.size());
}

int32_t FakePresetCatalogue::exportPresets(PresetKind kind, const char* path, const char* fileName,
                                           PresetColumn column, PresetSelections selections,
                                           const int32_t* marked, int32_t count)
{
    const int32_t answered =
        RecordingFonctions::exportPresets(kind, path, fileName, column, selections, marked, count);
    lastExportMarks.assign(marked, marked + count);
    return answered;
}

PresetNumber FakePresetCatalogue::copyPresetToUser(PresetKind kind, PresetNumber number)
{
    RecordingFonctions::copyPresetToUser(kind, number);
    if (copyAnswer != 0) return copyAnswer;
    const FakePreset* source = byNumber(number);
    if (!source) return -1;
    PresetNumber n = 1001;
    while (byNumber(n)) ++n;
    FakePreset copy = *source;
    copy.number = n;
    presets.push_back(copy);
    return n;
}

int32_t FakePresetCatalogue::getTagCount(PresetKind kind, PresetColumn column)
{
    RecordingFonctions::getTagCount(kind, column);
    return static_cast<int32_t>(distinct(column).size());
}

void FakePresetCatalogue::getTagText(PresetKind kind, PresetColumn column, char* text,
                                     int32_t index)
{
    RecordingFonctions::getTagText(kind, column, text, index);
    const auto values = distinct(column);
    if (!text || index < 0 || index >= static_cast<int32_t>(values.size())) return;
    std::strncpy(text, values[index].c_str(), 63);
    text[63] = '\0';
}
