#include "gui/editor/EditorTags.h"

#include "synth/Vst2ParamNumbering.h"

int32_t editorTag(int32_t vst3Tag, TagNumbering numbering)
{
    return numbering == TagNumbering::Vst2 ? Vst2ParamNumbering::toVst2(vst3Tag) : vst3Tag;
}
