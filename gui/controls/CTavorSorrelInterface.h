// CTavorSorrelInterface: the effect interface with this product's additions (options file,
// modified flag, install directory, user manual, MIDI-learnable list), forwarded to the extended
// function interface. Learn indexes are checked against the plug-in's learnable count here.
#pragma once

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CTavorSorrelFonctions.h"

class CTavorSorrelInterface : public CInterfaceEffetVst
{
public:
    explicit CTavorSorrelInterface(CTavorSorrelFonctions* functions);

    // -1 disarms; an index beyond the learnable list does nothing.
    void setMidiLearnTarget(int32_t index) override;

    virtual void writeOptions();
    virtual void readOptions();
    virtual int32_t isPresetModified();
    virtual void writeOptionsAlias();
    virtual void readOptionsAlias();
    virtual const char* getInstallDirectory();
    virtual const char* getUserManualPath();
    virtual int32_t getLearnableCount();
    // -1 for an index outside the learnable list.
    virtual ParamId getLearnableId(int32_t index);
    // -1 for an id that is no parameter.
    virtual int32_t getLearnableIndex(ParamId id);
    virtual int32_t spareQueryE();
    virtual int32_t spareQueryF();
    // Preset files; a missing folder or path answers -1 without reaching the plug-in side.
    virtual int32_t exportPresetFiles(PresetKind kind, int32_t subGroup, int32_t group,
                                      int32_t index, const char* folder);
    virtual PresetNumber importPresetFile(PresetKind kind, const char* path);
    virtual int32_t importMidiMap(const char* path);
    virtual int32_t exportMidiMap(const char* path);
    virtual PresetNumber saveCurrentSound(PresetKind kind);
    virtual PresetNumber saveCurrentSoundAsNew(PresetKind kind);
    virtual PresetNumber getPresetNumberAt(PresetKind kind, int32_t subGroup, int32_t group,
                                           int32_t index);
    virtual int32_t getPresetIdentifierAt(PresetKind kind, int32_t subGroup, int32_t group,
                                          int32_t index);
    virtual int32_t deletePresetNumber(PresetKind kind, PresetNumber number, int32_t identifier,
                                       const char* name);
    // By number, name and identifier where the plug-in side offers it; else as the plain
    // interface does.
    int32_t deleteListedPreset(PresetKind kind, PresetSelections selections, PresetNumber number,
                               int32_t identifier, const char* name) override;
    virtual int32_t deleteSubGroupOf(PresetKind kind, int32_t subGroup, int32_t group);

private:
    bool isLearnableIndex(int32_t index);

    CTavorSorrelFonctions* product_;
};
