// SynthPresetManager: the part of the preset manager that the synth object drives.
//
// The synth object owns one preset manager, built with the synth object as its
// CClassePresetCallback, and reaches it only through these operations: build the catalogue, select
// and load a preset into a memory, answer the selected preset's name and browser position, and
// the browser's tag columns and sort columns. A factory given to the synth object's constructor
// builds it; without one the catalogue is empty and the object stays not initialised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CClassePresetCallback;
struct PresetMemory;

class SynthPresetManager
{
public:
    static constexpr int32_t kStartupPreset = 485;
    // Sort-column levels: the sub-group (bank select LSB) and the group (bank select MSB).
    static constexpr int32_t kSubGroupLevel = 7;
    static constexpr int32_t kGroupLevel = 8;

    virtual ~SynthPresetManager() = default;

    // Scans the preset folders; answers the number of presets found.
    virtual int32_t buildCatalogue() = 0;
    virtual void selectPreset(int32_t number) = 0;
    // Loads a preset's sound into the memory; true on success. A missing preset changes nothing.
    virtual bool loadPreset(int32_t number, PresetMemory& memory) = 0;
    // The selected preset's name, or null when none is selected.
    virtual const char* selectedPresetName() const = 0;
    // The selected position at a level (kSubGroupLevel or kGroupLevel).
    virtual int32_t selectedAt(int32_t level) const = 0;
    virtual void setSortColumn(int32_t level, int32_t column) = 0;
    // The index of a text in a browser column's sorted list, or -1.
    virtual int32_t findTagIndex(int32_t column, const char* text) const = 0;
    virtual void setCurrentTagFromList(int32_t column, int32_t index) = 0;
    // Selects the catalogue entry that the memory's preset record names.
    virtual void selectCurrentPreset(const PresetMemory& memory) = 0;

    // Browser steps and MIDI program changes. The selected preset's index in its sub-group (-1
    // for none) and the number of presets of that sub-group.
    virtual int32_t selectedIndexInSubGroup() const { return -1; }
    virtual int32_t subGroupPresetCount() const { return 0; }
    // Reads the preset at an index of a sub-group and group into the memory and selects it;
    // false when there is none (the memory is then unchanged).
    virtual bool loadPresetAt(int32_t, int32_t, int32_t, PresetMemory&) { return false; }
    // True when another instance changed the preset folders since the last poll.
    virtual bool pollInstanceFile() { return false; }
    virtual void rescanPresets() {}
};

using SynthPresetManagerFactory =
    std::function<std::unique_ptr<SynthPresetManager>(CClassePresetCallback& callback)>;
