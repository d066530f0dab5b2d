#include "dsp/voice/CMixerVCA9.h"

int32_t CMixerVCA9::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                            int32_t rangeFlag, int32_t combineFlag)
{
    return inputs_.connect(kind, source, key, rangeFlag, combineFlag);
}

void CMixerVCA9::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    inputs_.setAmount(key, kind, amount);
}

void CMixerVCA9::disconnect(int32_t kind, ConnectionKey key)
{
    inputs_.disconnect(kind, key);
}

const ModOutput* CMixerVCA9::getSource()
{
    use_.acquire();
    // Nothing ever computes this output: hand out the silent record rather than one without a
    // buffer behind it.
    return &silentOutput();
}
