// BuiltInPresets: a preset catalogue of the factory library alone, served from memory.
//
// The plug-in needs a catalogue to start its synth object (the start-up preset) and to follow
// MIDI program changes. This one lists the factory presets in their library order as one group
// and builds each preset's memory from the factory init sound on request; it reads and writes no
// file. The preset manager with the user's folders replaces it where that is available.
#pragma once

#include "synth/SynthPresetManager.h"

class BuiltInPresets : public SynthPresetManager
{
public:
    static SynthPresetManagerFactory factory();

    int32_t buildCatalogue() override;
    void selectPreset(int32_t number) override;
    bool loadPreset(int32_t number, PresetMemory& memory) override;
    const char* selectedPresetName() const override;
    int32_t selectedAt(int32_t) const override { return 0; }
    void setSortColumn(int32_t, int32_t) override {}
    int32_t findTagIndex(int32_t, const char*) const override { return -1; }
    void setCurrentTagFromList(int32_t, int32_t) override {}
    void selectCurrentPreset(const PresetMemory& memory) override;
    int32_t selectedIndexInSubGroup() const override { return selected_; }
    int32_t subGroupPresetCount() const override;
    bool loadPresetAt(int32_t subGroup, int32_t group, int32_t index,
                      PresetMemory& memory) override;

private:
    static int32_t indexOf(int32_t number);
    int32_t selected_ = -1;
};
