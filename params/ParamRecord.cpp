// ParamRecord: the option fields by id.
#include "params/ParamRecord.h"

float* ParamRecord::option(ParamId id)
{
    for (int32_t i = 0; i < kOptionCount; ++i)
        if (kOptionIds[i] == id) return &options[i];
    return nullptr;
}

const float* ParamRecord::option(ParamId id) const
{
    return const_cast<ParamRecord*>(this)->option(id);
}
