// A stand-in for the plug-in side's preset catalogue, for the preset browser: presets with a name,
// a number, a favourite mark and six tag values, filtered by the browser's selection lists the way
// the catalogue filters them. It records every call like RecordingFonctions and keeps a copy of
// the selection lists it was last given, so tests can check what a delete or an export named.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "params/PresetMemory.h"
#include "support/gui/RecordingFonctions.h"

struct FakePreset
{
    std::string name;
    PresetNumber number = 0;
    int32_t mark = 0;
    // Tag values by column code (0 bank, 1 author, 2 project, 4 feeling, 5 style, 6 type).
    std::array<std::string, 7> tags;
};

class FakePresetCatalogue : public RecordingFonctions
{
public:
    // The column codes of the six selection lists, in the order the browser passes them.
    static constexpr std::array<PresetColumn, kPresetSelectionLists> kListCodes{0, 1, 6, 5, 4, 2};

    // n presets "Preset 00".. with numbers 1.. (the first `factory` ones) or 1000 + i; bank
    // "Bank <i % 3>", author "Author <i % 2>", the other tags "Type"/"Feel"/"Style"/"Project" +
    // i%4.
    static std::vector<FakePreset> makePresets(int n, int factory = 0);

    std::vector<FakePreset> presets;
    PresetNumber current = -1;
    // Browser options 11, 12 and 13.
    std::array<int32_t, 3> options{1, 0, 0};
    // What copyPresetToUser answers; 0 means the next free user number (the copy is made).
    PresetNumber copyAnswer = 0;
    // When set, the tag values that getTagAvailability reports as unavailable.
    std::vector<std::string> unavailable;
    // The selection lists of the last filtering call, as flags per list.
    std::vector<std::vector<int32_t>> lastSelections;
    // The selection lists of the last delete.
    std::vector<std::vector<int32_t>> deleteSelections;

    // The distinct values of a column, sorted.
    std::vector<std::string> distinct(PresetColumn code) const;
    // The presets the last filter let through (indexes into presets).
    const std::vector<int32_t>& filtered() const { return filtered_; }
    const FakePreset* byNumber(PresetNumber number) const;

    int32_t getBrowserOption(PresetKind kind, int32_t option) override;
    void toggleBrowserOption(PresetKind kind, int32_t option) override;
    const PresetInfo* getPresetInfo(PresetKind kind, int32_t index) override;
    PresetNumber getPresetNumber(PresetKind kind, int32_t index) override;
    const int32_t* getTagAvailability(PresetKind kind, PresetColumn column,
                                      PresetSelections selections) override;
    void deletePresets(PresetKind kind, int32_t mode, PresetSelections selections, const char* text,
                       PresetNumber number) override;
    int32_t getPresetTag(PresetKind kind, PresetColumn column, PresetNumber number) override;
    int32_t setBrowserFilter(PresetKind kind, PresetSelections selections) override;
    int32_t exportPresets(PresetKind kind, const char* path, const char* fileName,
                          PresetColumn column, PresetSelections selections, const int32_t* marked,
                          int32_t count) override;
    PresetNumber copyPresetToUser(PresetKind kind, PresetNumber number) override;
    int32_t getTagCount(PresetKind kind, PresetColumn column) override;
    void getTagText(PresetKind kind, PresetColumn column, char* text, int32_t index) override;

    // The marked numbers of the last export.
    std::vector<int32_t> lastExportMarks;

private:
    void keepSelections(PresetSelections selections);
    int32_t valueIndex(PresetColumn code, const std::string& value) const;

    std::vector<int32_t> filtered_;
    std::vector<int32_t> availability_;
    PresetInfo info_{};
};
