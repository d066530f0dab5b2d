// ParamId: the one integer id space of every sound parameter, option and editor control.
//
// The same id is the host parameter index, the editor's control tag, the index of the preset key
// and the selector of the engine update. Values travel as normalized floats 0..1. Ids outside
// 0..502 are valid input everywhere and behave like ids without an entry.
#pragma once

#include <cstdint>

using ParamId = int32_t;

constexpr int32_t kParamCount = 503;     // ids 0..502
constexpr int32_t kHostParamCount = 309; // ids 0..308 are registered with a VST 3 host

constexpr bool isParamId(ParamId id)
{
    return id >= 0 && id < kParamCount;
}
