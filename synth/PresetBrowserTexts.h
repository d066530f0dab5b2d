// PresetBrowserTexts: the texts of the preset browser's read-only fields (the two column labels,
// the selected preset's name, tags, dates and number, the current tag strings) as the parameter
// display asks for them by id.
//
// It answers from the preset catalogue that the synth object owns: the selected preset's fields
// for the information panel, the current tag strings for the tagging fields, and the preset name
// with a "*" while the current memory is modified. Ids that carry no browser text answer "".
#pragma once

#include "params/ParamDisplay.h"

class CClassePreset;
struct ParamRecord;

class PresetBrowserTexts : public PresetTextSource
{
public:
    // Without catalogue (null) every text is "-"; the record gives the current memory.
    PresetBrowserTexts(const CClassePreset* catalogue, const ParamRecord* record)
        : catalogue_(catalogue), record_(record)
    {
    }
    void presetText(ParamId id, char* text, size_t size) const override;

private:
    const CClassePreset* catalogue_ = nullptr;
    const ParamRecord* record_ = nullptr;
};
