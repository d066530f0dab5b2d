// PresetBrowserTexts: the browser field ids and the catalogue query behind each.
#include "synth/PresetBrowserTexts.h"

#include "params/ParamIds.h"
#include "params/ParamRecord.h"
#include "presets/CClassePreset.h"

#include <cstring>

namespace
{
using C = CClassePreset;

// The information panel: the selected preset's tags from id 337 on (342 shows none), its dates
// and its number.
constexpr PresetColumn kNoTag = -1;
constexpr ParamId kFirstSelectedTag = 337;
constexpr ParamId kModificationDate = 344;
constexpr ParamId kCreationDate = 345;
constexpr ParamId kPresetNumber = 346;
constexpr PresetColumn kSelectedTags[] = {C::kBank,    C::kAuthor, C::kStyle,  C::kType,
                                          C::kFeeling, kNoTag,     C::kProject};
// The current tag strings, from id 347 on.
constexpr ParamId kFirstCurrentTag = 347;
constexpr PresetColumn kCurrentTags[] = {C::kName, C::kBank,    C::kAuthor, C::kStyle,
                                         C::kType, C::kFeeling, C::kProject};

void copyOut(char* text, size_t size, const char* source)
{
    const size_t n = source != nullptr ? strnlen(source, size - 1) : 0;
    if (n > 0) std::memcpy(text, source, n);
    text[n] = '\0';
}
} // namespace

void PresetBrowserTexts::presetText(ParamId id, char* text, size_t size) const
{
    if (text == nullptr || size == 0) return;
    text[0] = '\0';
    if (catalogue_ == nullptr)
    {
        copyOut(text, size, "-");
        return;
    }
    char out[C::kTextChars + 2] = {};
    switch (id)
    {
    case pid::kFirstLabelTag:
        catalogue_->getSelectedGroupLabel(out, C::kSubGroupLevel);
        break;
    case pid::kSecondLabelTag:
        catalogue_->getSelectedGroupLabel(out, C::kGroupLevel);
        break;
    case pid::kPresetNameTag:
        catalogue_->getSelectedPresetName(out);
        if (record_ != nullptr && record_->current().modified != 0)
        {
            const size_t n = strnlen(out, C::kTextChars);
            out[n] = '*';
            out[n + 1] = '\0';
        }
        break;
    case kModificationDate:
        catalogue_->getSelectedModificationDate(out);
        break;
    case kCreationDate:
        catalogue_->getSelectedCreationDate(out);
        break;
    case kPresetNumber:
        catalogue_->formatPresetId(out);
        break;
    default:
        if (id >= kFirstSelectedTag && id < kModificationDate &&
            kSelectedTags[id - kFirstSelectedTag] != kNoTag)
            catalogue_->getSelectedPresetTag(out, kSelectedTags[id - kFirstSelectedTag]);
        else if (id >= kFirstCurrentTag && id < kFirstCurrentTag + 7)
            copyOut(out, sizeof out,
                    catalogue_->getCurrentTagText(kCurrentTags[id - kFirstCurrentTag]));
        break;
    }
    copyOut(text, size, out);
}
