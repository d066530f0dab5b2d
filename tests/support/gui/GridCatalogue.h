// Test stand-ins for the editor's preset menus and actions: a catalogue of a given number of
// groups, each with the same number of sub-groups of the same number of presets ("G1", "S1 2",
// "P3"), with a selection the test sets; and an open editor window on any recording stand-in.
#pragma once

#include <cstdio>

#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "support/gui/RecordingFonctions.h"

class GridCatalogue : public RecordingFonctions
{
public:
    int32_t groups = 2;
    int32_t subGroups = 3;
    int32_t presets = 4;
    int32_t selectedGroup = 0;
    int32_t selectedSubGroup = 0;
    int32_t selectedPreset = 0;
    int32_t groupColumn = 0;    // bank
    int32_t subGroupColumn = 3; // all presets

    int32_t getGroupCount(PresetKind kind, int32_t level, int32_t group) override
    {
        RecordingFonctions::getGroupCount(kind, level, group);
        return level == 8 ? groups : subGroups;
    }
    int32_t getSubGroupCount(PresetKind kind, int32_t level, int32_t group) override
    {
        RecordingFonctions::getSubGroupCount(kind, level, group);
        return level == 8 ? subGroups : 0;
    }
    int32_t getPresetCount(PresetKind kind, int32_t level, int32_t subGroup, int32_t group) override
    {
        RecordingFonctions::getPresetCount(kind, level, subGroup, group);
        return presets;
    }
    int32_t getSelectedGroup(PresetKind kind, int32_t level) override
    {
        RecordingFonctions::getSelectedGroup(kind, level);
        return level == 8 ? selectedGroup : selectedSubGroup;
    }
    int32_t getSelectedPresetIndex(PresetKind kind) override
    {
        RecordingFonctions::getSelectedPresetIndex(kind);
        return selectedPreset;
    }
    PresetColumn getSortColumn(PresetKind kind, int32_t level) override
    {
        RecordingFonctions::getSortColumn(kind, level);
        return level == 8 ? groupColumn : subGroupColumn;
    }
    void getGroupNames(PresetKind, char* second, char* first, int32_t subGroup,
                       int32_t group) override
    {
        std::snprintf(first, 64, "G%d", group);
        std::snprintf(second, 64, "S%d %d", group, subGroup);
    }
    void getSelectionNames(PresetKind kind, char* second, char* first, char* name, int32_t subGroup,
                           int32_t group, int32_t index) override
    {
        getGroupNames(kind, second, first, subGroup, group);
        std::snprintf(name, 64, "P%d", index);
    }
};

// An editor window opened on an offscreen frame with a recording stand-in of the test's choice.
template <typename Fake>
class OpenEditor
{
public:
    explicit OpenEditor(EditorProduct product = EditorProduct::Marlow)
        : editor(new TavorSorrelEdit(&fake, 0, product)),
          frame(new CFrame(CRect(0, 0, editor->getWidth(), editor->getHeight())))
    {
        editor->open(nullptr, frame);
    }
    ~OpenEditor()
    {
        editor->close();
        frame->forget();
        delete editor;
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    Fake fake;
    TavorSorrelEdit* editor;
    CFrame* frame;
};
