// PresetCatalogueTexts: the display texts of the preset browser's fields, answered from the preset
// manager: the selected group's labels (321, 322), the selected preset's name, tags, dates and
// number (336-346) and the current tag strings (347-353). The synth object hands it to the display
// texts of its parameters; like the rest of the catalogue it is read on the user-interface thread.
#pragma once

#include "params/ParamDisplay.h"

class CClassePreset;
class ParamRecord;

class PresetCatalogueTexts : public PresetTextSource
{
public:
    // The manager may be null (a synth object without one): every text is then "-". The modified
    // flag of the record's current memory marks the selected preset's name with "*".
    PresetCatalogueTexts(const CClassePreset* manager, const ParamRecord* record)
        : manager_(manager), record_(record)
    {
    }
    void presetText(ParamId id, char* text, size_t size) const override;

private:
    const CClassePreset* manager_;
    const ParamRecord* record_;
};
