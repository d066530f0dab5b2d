#include "support/FileOpens.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace
{
thread_local int64_t threadOpens = 0;

// The slow open asked for: a path fragment, copied where open can read it without allocating.
std::mutex slowLock;
char slowFragment[512] = {};
std::atomic<int32_t> slowMs{0};
std::atomic<bool> slowArmed{false}, slowBegun{false}, slowEnded{false};

using OpenFunction = int (*)(const char*, int, ...);

OpenFunction systemOpen()
{
    static const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    return next;
}

void waitIfSlow(const char* path)
{
    if (!slowArmed.load() || path == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(slowLock);
        if (!slowArmed.load() || std::strstr(path, slowFragment) == nullptr) return;
        slowArmed.store(false);
    }
    slowBegun.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(slowMs.load()));
    slowEnded.store(true);
}
} // namespace

// Exported from the test program (its link options), so that the libraries it loads find it
// first.
extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    ++threadOpens;
    waitIfSlow(path);
    return systemOpen()(path, flags, mode);
}

namespace filecalls
{
OpenCounter::OpenCounter() : start_(threadOpens) {}

int64_t OpenCounter::opens() const
{
    return threadOpens - start_;
}

void slowNextOpen(const std::string& fragment, int32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(slowLock);
    std::strncpy(slowFragment, fragment.c_str(), sizeof slowFragment - 1);
    slowMs.store(milliseconds);
    slowBegun.store(false);
    slowEnded.store(false);
    slowArmed.store(true);
}

bool slowOpenBegun()
{
    return slowBegun.load();
}

bool slowOpenEnded()
{
    return slowEnded.load();
}
} // namespace filecalls
