// The engine's mixer trajectory: the setters and the block step that tells the trajectory which
// voices are assigned, which were triggered in this block and which still sound.
#include "dsp/engine/CMoteurSynthese.h"

void CMoteurSynthese::updateMixerTrajectory()
{
    if (trajectory_.type() == MixerTrajectory::kStill) return;
    MixerTrajectory::VoiceState voices[MixerTrajectory::kPoints];
    const KeyboardVoiceOutputs& k = keyboard_.voiceOutputs();
    for (int32_t i = 0; i < MixerTrajectory::kPoints; ++i)
    {
        voices[i].assigned = isVoiceAssigned(i) != 0;
        const ModOutput& trigger = k.trigger[i].output();
        voices[i].triggered = trigger.data && trigger.data[0] > 0.5f;
        voices[i].sounding = voices_[i].runningEnvelopes() > 0;
    }
    trajectory_.update(voices);
}

void CMoteurSynthese::setMixerTrajectoryType(int32_t type, int32_t reverse)
{
    // The stored menu value selects the circle (2) or the chaotic bounce (3); every other value
    // runs the random walk.
    const int32_t t = type == MixerTrajectory::kCircle || type == MixerTrajectory::kChaoticBounce
                          ? type
                          : MixerTrajectory::kRandomWalk;
    trajectory_.setType(t, reverse);
}

void CMoteurSynthese::setMixerRandom(float amplitude, float speed)
{
    trajectory_.setRandom(amplitude, speed);
}

void CMoteurSynthese::setMixerPoint(int32_t point, int32_t length, float startX, float startY,
                                    const float* pathX, const float* pathY)
{
    trajectory_.setPoint(point, length, startX, startY, pathX, pathY);
}
