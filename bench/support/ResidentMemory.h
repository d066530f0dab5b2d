// ResidentMemory: the process's resident memory, and measurements run in a child process of
// their own, for the memory benchmarks.
//
// residentKb / peakResidentKb read VmRSS / VmHWM from /proc/self/status: the pages the process
// holds now, and the most it held. measureInChild forks: the child returns its free heap to the
// system (so that memory which earlier benchmarks freed is not handed out again unseen), runs
// the measurement, sends its figures to the parent and exits at once; the parent process is left
// as it was.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace memorybench
{
inline double statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr);
    return -1.0;
}
inline double residentKb()
{
    return statusKb("VmRSS");
}
inline double peakResidentKb()
{
    return statusKb("VmHWM");
}

// Runs measure() in a forked child and answers the figures it gave (empty when the child failed).
inline std::vector<double> measureInChild(const std::function<std::vector<double>()>& measure)
{
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child < 0)
    {
        close(ends[0]);
        close(ends[1]);
        return {};
    }
    if (child == 0)
    {
        close(ends[0]);
        malloc_trim(0);
        const std::vector<double> figures = measure();
        const ssize_t bytes = static_cast<ssize_t>(figures.size() * sizeof(double));
        const bool sent = write(ends[1], figures.data(), figures.size() * sizeof(double)) == bytes;
        close(ends[1]);
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    std::vector<double> figures;
    double value = 0.0;
    while (read(ends[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        figures.push_back(value);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return figures;
}
} // namespace memorybench
