// Vst2ParamNumbering: the VST 2 build's numbering of the ParamIds, a permutation of 0..502.
//
// The system keeps one id space inside; the VST 2 binding converts at its boundary. The VST 2
// build has the noise switches (ids 217, 218) and everything above them up to 384 two lower
// (215..382) and moves the preset step buttons 215 and 216 to 383 and 384; all other ids are
// equal. Ids outside 0..502 pass unchanged. The VST 2 build also gives the three MIDI controller
// inputs 212..214 no names; its name queries live here so that no caller repeats that rule.
#pragma once

#include "params/ParamId.h"

class Vst2ParamNumbering
{
public:
    static ParamId toVst2(ParamId id);
    static ParamId fromVst2(ParamId vst2Id);

    // The long and short names of a VST 2 parameter index.
    static const char* name(ParamId vst2Id);
    static const char* shortName(ParamId vst2Id);
};
