// ThreadClock: the calling thread's CPU time, for timing audio blocks. On a loaded machine the
// wall clock would count the scheduler's pauses as the block's own time.
#pragma once

#include <ctime>

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
