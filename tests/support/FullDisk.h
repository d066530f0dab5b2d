// FullDisk: while one lives, the process's writes to files fail beyond a few bytes, as on a full
// disk, for every user, the super-user included (a folder's permissions would not stop the
// super-user). The file size limit and the signal it raises come back as they were.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes = 1)
    {
        taken_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old_;
        tiny.rlim_cur = bytes;
        taken_ = taken_ && ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    }
    ~FullDisk() { end(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether writes are limited now.
    bool taken() const { return taken_; }
    // Room again before the end of the scope.
    void end()
    {
        if (ended_) return;
        ended_ = true;
        if (taken_) ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool taken_ = false;
    bool ended_ = false;
};
