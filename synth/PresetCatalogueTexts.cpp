#include "synth/PresetCatalogueTexts.h"

#include "params/ParamRecord.h"
#include "presets/CClassePreset.h"

#include <cstdio>

void PresetCatalogueTexts::presetText(ParamId id, char* text, size_t size) const
{
    if (text == nullptr || size == 0) return;
    char out[CClassePreset::kTextChars + 2] = "-";
    // Columns: 0 bank, 1 author, 2 project, 4 feeling, 5 style, 6 type, 9 name.
    constexpr PresetColumn kSelectedTags[7] = {0, 1, 5, 6, 4, -1, 2}; // ids 337 to 343
    constexpr PresetColumn kCurrentTags[7] = {9, 0, 1, 5, 6, 4, 2};   // ids 347 to 353
    if (manager_ != nullptr)
    {
        if (id == 321 || id == 322)
            manager_->getSelectedGroupLabel(out, id == 321 ? 7 : 8);
        else if (id == 336)
            manager_->getSelectedPresetName(out);
        else if (id >= 337 && id <= 343 && kSelectedTags[id - 337] >= 0)
            manager_->getSelectedPresetTag(out, kSelectedTags[id - 337]);
        else if (id == 344)
            manager_->getSelectedModificationDate(out);
        else if (id == 345)
            manager_->getSelectedCreationDate(out);
        else if (id == 346)
            manager_->formatPresetId(out);
        else if (id >= 347 && id <= 353)
        {
            const char* current = manager_->getCurrentTagText(kCurrentTags[id - 347]);
            std::snprintf(out, sizeof out, "%s", current != nullptr ? current : "-");
        }
        else
            out[0] = '\0';
    }
    out[sizeof out - 2] = '\0';
    const bool modified = id == 336 && record_ != nullptr && record_->current().modified != 0;
    std::snprintf(text, size, "%s%s", out, modified ? "*" : "");
}
