// CTavorSorrelFonctions: the editor function interface with this product's additions: the options
// and start-up settings files, the preset's modified flag, the text check for names, editor
// resizing, the install directory, the user manual and the list of MIDI-learnable parameters.
// Each plug-in binding implements it on its editor object.
#pragma once

#include "gui/controls/CFonctionsVST.h"

class CTavorSorrelFonctions : public CFonctionsVST
{
public:
    virtual void writeOptions() = 0;
    virtual void readOptions() = 0;
    // Resets the init memory and reads the start-up settings file into it; 1 when read.
    virtual int32_t readInitSettings() = 0;
    virtual void writeInitSettings() = 0;
    virtual int32_t isPresetModified() = 0;
    // Replaces every character but letters, digits, space and # & ' ( ) + , - . / [ ] _ among
    // the first length characters by a space; 1 when it replaced one or the text is longer.
    virtual int32_t sanitizeText(char* text, int32_t length) = 0;
    virtual bool setEditorSize(int32_t width, int32_t height) = 0;
    // With a trailing path separator; valid for the synth object's life.
    virtual const char* getInstallDirectory() = 0;
    virtual const char* getUserManualPath() = 0;
    // Number of MIDI-learnable parameters (166).
    virtual int32_t getLearnableCount() = 0;
    virtual ParamId getLearnableId(int32_t index) = 0;
    // -1 when the parameter is not learnable.
    virtual int32_t getLearnableIndex(ParamId id) = 0;
    virtual int32_t spareQueryE() = 0;
    virtual int32_t spareQueryF() = 0;

    // Preset files through the preset manager. A plug-in side that offers none keeps these
    // answers, which the editor reports to the user.
    // Writes the data and information files of presets into a folder: the preset at `index` of
    // the sub-group, or with a negative index every preset of the sub-group, or with a negative
    // sub-group every preset of the group. Answers how many were written; -1 when not offered.
    virtual int32_t exportPresetFiles(PresetKind, int32_t /*subGroup*/, int32_t /*group*/,
                                      int32_t /*index*/, const char* /*folder*/)
    {
        return -1;
    }
    // Stores a preset data file under a new user number; the number, or -1.
    virtual PresetNumber importPresetFile(PresetKind, const char* /*path*/) { return -1; }
    // Saves the current sound with the current name and tags (over the current user preset or
    // into a new user slot); the number, or -1.
    virtual PresetNumber saveCurrentSound(PresetKind) { return -1; }

    // The controller map from and into a text file: 1 done, 0 refused (the plug-in side shows
    // why in the MIDI panel's notice), -1 when not offered.
    virtual int32_t importMidiMap(const char* /*path*/) { return -1; }
    virtual int32_t exportMidiMap(const char* /*path*/) { return -1; }
    // Saves the current sound with the current name and tags into a new user slot, whatever the
    // current preset is; the number, or -1.
    virtual PresetNumber saveCurrentSoundAsNew(PresetKind) { return -1; }

    // A confirmed delete reaches what its dialog named, wherever the selection went meanwhile,
    // and only that: a number freed and taken again meanwhile names another preset.
    // The number and the identifier of the preset at a place of the grouping; -1 when none is
    // there or not offered.
    virtual PresetNumber getPresetNumberAt(PresetKind, int32_t /*subGroup*/, int32_t /*group*/,
                                           int32_t /*index*/)
    {
        return -1;
    }
    virtual int32_t getPresetIdentifierAt(PresetKind, int32_t /*subGroup*/, int32_t /*group*/,
                                          int32_t /*index*/)
    {
        return -1;
    }
    // Deletes the user preset of that number while its files still hold the preset of that name
    // and identifier (one of 0 or less is not compared); another current preset stays current.
    // 0 deleted, 1 no longer there as named (nothing deleted), 2 kept (a factory preset, or its
    // files could not be changed), -1 when not offered.
    virtual int32_t deletePresetNumber(PresetKind, PresetNumber, int32_t /*identifier*/,
                                       const char* /*name*/)
    {
        return -1;
    }
    // Deletes the user presets of a sub-group of any group, selected or not; -1 when not offered.
    virtual int32_t deleteSubGroupOf(PresetKind, int32_t /*subGroup*/, int32_t /*group*/)
    {
        return -1;
    }
};
