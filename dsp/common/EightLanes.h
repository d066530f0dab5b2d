// EightLanes: whether the processor holds eight doubles in one vector register (AVX-512), for the
// code that runs eight designs or samples side by side. Elsewhere eight lanes would be split over
// several registers, and spill them, for more instructions than two groups of four. Asked once
// per block, outside the sample loops; the answer is found once, when first asked.
#pragma once

namespace dsp
{
inline bool eightLanesInOneRegister()
{
    static const bool eight = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("x86-64-v4");
    }();
    return eight;
}
} // namespace dsp
