// EditorTags: the numbering of editor control tags in each plug-in build. Tags are ParamIds or
// editor action tags; the VST 2 build numbers them as it numbers its parameters, so the layout
// tables, written in the VST 3 numbering, are converted once where controls are made.
#pragma once

#include <cstdint>

enum class TagNumbering : uint8_t
{
    Vst3,
    Vst2,
};

// The tag of a control in the build's numbering, from its VST 3 tag. Tags outside the parameter
// range (menu entries, action tags from 503 up, -1) are the same in both builds.
int32_t editorTag(int32_t vst3Tag, TagNumbering numbering);
