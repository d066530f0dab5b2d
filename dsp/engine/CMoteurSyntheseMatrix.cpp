// The engine's modulation matrix: each of the 14 slots joins one source to one destination of the
// patch under a key of its own, with the amount scaled by the destination's factor.
#include <cmath>

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// Amounts run -1..1; NaN counts as 0.
float slotAmount(float amount)
{
    return std::isfinite(amount) ? std::fmax(-1.0f, std::fmin(1.0f, amount)) : 0.0f;
}
} // namespace

float CMoteurSynthese::scaleModulationAmount(int32_t destination, float amount)
{
    return ModulationMatrix::scaleAmount(destination, amount);
}

int32_t CMoteurSynthese::isVoiceDestination(int32_t destination)
{
    return ModulationMatrix::isVoiceDestination(destination) ? 1 : 0;
}

void CMoteurSynthese::assignModulation(int32_t slot, int32_t sourceIndex, int32_t destinationIndex,
                                       float amount, int32_t on)
{
    const int32_t key = ModulationMatrix::keyOffset(slot);
    if (key == ModulationMatrix::kNone) return;
    ModulationMatrix::Connection wanted;
    wanted.source = ModulationMatrix::sourceId(sourceIndex);
    wanted.destination = ModulationMatrix::destinationId(destinationIndex);
    wanted.voiceSelector = ModulationMatrix::voiceSelector(wanted.source, wanted.destination);
    wanted.rangeFlag = ModulationMatrix::rangeFlag(wanted.source);
    const bool connect = on != 0 && wanted.source != ModulationMatrix::kNone &&
                         wanted.destination != ModulationMatrix::kNone;

    // The slot holds the connection of its last assignment: whatever indices this call names,
    // switching off (or over to another pair) removes exactly what the slot made.
    if (matrix_.isOn(slot))
    {
        const ModulationMatrix::Connection held = matrix_.connection(slot);
        if (!connect || held.source != wanted.source || held.destination != wanted.destination)
        {
            modifyPatch(0, held.source, held.destination, 0.0f, key, held.voiceSelector,
                        held.rangeFlag, 0);
            matrix_.clearConnection(slot);
        }
    }
    if (!connect) return;
    if (!matrix_.isOn(slot))
    {
        modifyPatch(1, wanted.source, wanted.destination, 0.0f, key, wanted.voiceSelector,
                    wanted.rangeFlag, 0);
        matrix_.setConnection(slot, wanted);
    }

    const float scaled = scaleModulationAmount(wanted.destination, slotAmount(amount));
    if (wanted.voiceSelector == 0)
        setAmount(wanted.destination, wanted.source, key, scaled, 0);
    else
        for (int32_t v = 0; v < kVoices; ++v)
            setAmount(wanted.destination, wanted.source, key, scaled, v);
}

void CMoteurSynthese::setModulationAmount(int32_t slot, int32_t sourceIndex,
                                          int32_t destinationIndex, float amount)
{
    const int32_t key = ModulationMatrix::keyOffset(slot);
    const int32_t source = ModulationMatrix::sourceId(sourceIndex);
    const int32_t destination = ModulationMatrix::destinationId(destinationIndex);
    if (key == ModulationMatrix::kNone || source == ModulationMatrix::kNone ||
        destination == ModulationMatrix::kNone)
        return;
    // No entry but the slot's own carries its key, so a pair the slot does not hold is untouched.
    const float scaled = scaleModulationAmount(destination, slotAmount(amount));
    for (int32_t v = 0; v < kVoices; ++v) setAmount(destination, source, key, scaled, v);
}
