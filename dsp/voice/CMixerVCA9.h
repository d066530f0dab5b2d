// CMixerVCA9: a four-bank member of the mixer-amplifier family that only holds connections.
//
// It numbers its 9 input lists as a four-bank mixer would (bank-gain modulation 0-3, output
// modulation 4, signals 5-8) and counts the users of its one output, but it has no gains and is
// never initialised or processed (see MixerBookkeeping).
#pragma once

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCA9 : public MixerBookkeeping<9>
{
public:
    static int32_t instances() { return InstanceCount<CMixerVCA9>::live(); }

private:
    InstanceCount<CMixerVCA9> count_;
};
