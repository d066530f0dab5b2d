// CMixerVCA13: a six-bank member of the mixer-amplifier family that only holds connections.
//
// It numbers its 13 input lists as a six-bank mixer would (bank-gain modulation 0-5, output
// modulation 6, signals 7-12) and counts the users of its one output, but it has no gains and is
// never initialised or processed (see MixerBookkeeping).
#pragma once

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCA13 : public MixerBookkeeping<13>
{
public:
    static int32_t instances() { return InstanceCount<CMixerVCA13>::live(); }

private:
    InstanceCount<CMixerVCA13> count_;
};
