// SharedSegments: how many shared-memory segments (System V) the test process has mapped, read from
// /proc/self/maps. cairo's Xlib backend keeps its uploads to an X server in a pool of them, whose
// pages stay resident once touched; a window that sends its own image maps none.
#pragma once

#include <fstream>
#include <string>

inline int sharedSegmentsMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) count += line.find("/SYSV") != std::string::npos ? 1 : 0;
    return count;
}
