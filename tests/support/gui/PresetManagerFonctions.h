// The editor's function interface on a real preset manager, as far as the preset menus and the
// preset file actions need it: group counts, places and names from the manager, export of the
// presets at a place into a folder, import of a preset data file, the deletes (by place, by
// number, of a sub-group of any group), the group rename of the top band's menus and a rescan of
// the folder. Everything else records and answers like RecordingFonctions.
#pragma once

#include <vector>

#include "presets/CClassePreset.h"
#include "support/gui/RecordingFonctions.h"

class PresetManagerFonctions : public RecordingFonctions
{
public:
    explicit PresetManagerFonctions(CClassePreset* manager = nullptr) : manager_(manager) {}
    void setManager(CClassePreset* manager) { manager_ = manager; }

    int32_t getGroupCount(PresetKind, int32_t level, int32_t group) override
    {
        return manager_->getGroupCount(level, group);
    }
    int32_t getSubGroupCount(PresetKind, int32_t level, int32_t group) override
    {
        return manager_->getSubGroupCount(level, group);
    }
    int32_t getPresetCount(PresetKind, int32_t level, int32_t subGroup, int32_t group) override
    {
        return manager_->getGroupPresetCount(level, subGroup, group);
    }
    int32_t getSelectedGroup(PresetKind, int32_t level) override
    {
        return manager_->getSelectedGroup(level);
    }
    PresetColumn getSortColumn(PresetKind, int32_t level) override
    {
        return manager_->getSortColumn(level);
    }
    int32_t getSelectedPresetIndex(PresetKind) override { return manager_->getSelectedIndex(); }
    void getSelectionNames(PresetKind, char* second, char* first, char* name, int32_t subGroup,
                           int32_t group, int32_t index) override
    {
        manager_->getSelectionNames(second, first, name, subGroup, group, index);
    }
    void getGroupNames(PresetKind, char* second, char* first, int32_t subGroup,
                       int32_t group) override
    {
        manager_->getGroupLabels(second, first, subGroup, group);
    }
    void deletePreset(PresetKind kind, int32_t subGroup, int32_t group, int32_t index) override
    {
        RecordingFonctions::deletePreset(kind, subGroup, group, index);
        manager_->deletePreset(subGroup, group, index);
    }
    void deleteGroup(int32_t level, int32_t group) override
    {
        RecordingFonctions::deleteGroup(level, group);
        manager_->deleteGroup(level, group);
    }
    PresetNumber getPresetNumberAt(PresetKind, int32_t subGroup, int32_t group,
                                   int32_t index) override
    {
        return manager_->getPresetNumberAt(subGroup, group, index);
    }
    int32_t getPresetIdentifierAt(PresetKind, int32_t subGroup, int32_t group,
                                  int32_t index) override
    {
        return manager_->getPresetIdentifierAt(subGroup, group, index);
    }
    int32_t deletePresetNumber(PresetKind kind, PresetNumber number, int32_t identifier,
                               const char* name) override
    {
        calls.push_back(formatCall("deletePresetNumber", kind, number, identifier, name));
        return manager_->deleteNumber(number, identifier, name);
    }
    int32_t deleteSubGroupOf(PresetKind kind, int32_t subGroup, int32_t group) override
    {
        calls.push_back(formatCall("deleteSubGroupOf", kind, subGroup, group));
        return manager_->deleteGroup(CClassePreset::kSubGroupLevel, subGroup, group);
    }
    // The catalogue reads the folder again, as the plug-in side's does when it hears of another
    // instance's change.
    void rescanPresets() override
    {
        RecordingFonctions::rescanPresets();
        if (manager_ != nullptr) manager_->rescan();
    }
    // A preset chosen from a menu's sub-menu becomes the selected and current one.
    int32_t loadPreset(int32_t subGroup, int32_t group, int32_t index) override
    {
        RecordingFonctions::loadPreset(subGroup, group, index);
        const PresetNumber number = manager_->getPresetNumberAt(subGroup, group, index);
        manager_->selectByNumber(number);
        return manager_->loadPreset(number);
    }
    void renameGroupTag(int32_t level, const char* text) override
    {
        RecordingFonctions::renameGroupTag(level, text);
        manager_->renameTagInGroups(level, text);
    }
    int32_t exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group, int32_t index,
                              const char* folder) override
    {
        RecordingFonctions::exportPresetFiles(kind, subGroup, group, index, folder);
        std::vector<PresetNumber> numbers;
        const int32_t subGroups = subGroup < 0 ? manager_->getSubGroupCount(8, group) : 1;
        for (int32_t s = 0; s < subGroups; ++s)
        {
            const int32_t place = subGroup < 0 ? s : subGroup;
            const int32_t count = manager_->getGroupPresetCount(7, place, group);
            for (int32_t i = 0; i < count; ++i)
                if (index < 0 || i == index)
                    numbers.push_back(manager_->getPresetNumberAt(place, group, i));
        }
        return manager_->exportPresets(numbers, folder);
    }
    PresetNumber importPresetFile(PresetKind kind, const char* path) override
    {
        RecordingFonctions::importPresetFile(kind, path);
        return manager_->importPreset(path);
    }

private:
    CClassePreset* manager_;
};
