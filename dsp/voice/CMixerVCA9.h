// CMixerVCA9: a four-bank member of the mixer-amplifier family that only holds connections.
//
// It numbers its 9 input lists as a four-bank mixer would (bank-gain modulation 0-3, output
// modulation 4, signals 5-8) and counts the users of its one output, but it has no gains
// and is never initialised or processed. The output it hands out reads as silence, so a consumer
// wired to it gets zeros rather than a missing buffer.
#pragma once

#include <cstdint>

#include "dsp/voice/InstanceCount.h"
#include "dsp/voice/MixerCommon.h"

class CMixerVCA9
{
public:
    static constexpr int32_t kLists = 9;

    CMixerVCA9() = default;
    CMixerVCA9(const CMixerVCA9&) = delete;
    CMixerVCA9& operator=(const CMixerVCA9&) = delete;

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);

    const ModOutput* getSource();
    void release() { use_.release(); }
    int32_t isInUse() const { return use_.inUse; }

    // Read-outs.
    static int32_t instances() { return InstanceCount<CMixerVCA9>::live(); }
    const ModInputList16& list(int32_t kind) const
    {
        return inputs_.lists[MixerInputs<kLists>::valid(kind) ? kind : 0];
    }
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CMixerVCA9*>(this)->inputs_.list(kind), count);
    }
    int32_t useCount() const { return use_.useCount; }
    int32_t clearPending() const { return use_.clearPending; }

private:
    InstanceCount<CMixerVCA9> count_;
    MixerInputs<kLists> inputs_;
    MixerUse use_;
};
