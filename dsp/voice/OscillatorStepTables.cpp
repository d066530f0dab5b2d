#include "dsp/voice/OscillatorStepTables.h"

namespace
{
const OscillatorStepClass kClasses[3] = {
    {1, 512, kOscStepLength1, 8192, 11, kOscStep1, kOscSoftStep1, kOscRamp1},
    {2, 1024, kOscStepLength2, 16384, 12, kOscStep2, kOscSoftStep2, kOscRamp2},
    {3, 2048, kOscStepLength3, 16384, 24, kOscStep3, kOscSoftStep3, kOscRamp3},
};
} // namespace

int32_t oscillatorRateClass(double sampleRate)
{
    if (sampleRate <= 44100.0) return 1;
    if (sampleRate <= 48000.0) return 2;
    return 3;
}

const OscillatorStepClass& oscillatorStepClass(int32_t rateClass)
{
    if (rateClass == 2) return kClasses[1];
    if (rateClass == 3) return kClasses[2];
    return kClasses[0];
}
