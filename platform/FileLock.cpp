// FileLock: flock on a lock file opened by each holder, polled without blocking until the
// timeout.
#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform
{
FileLock::FileLock(const std::string& path, int32_t timeoutMs)
{
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0)
        {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

FileLock::~FileLock()
{
    if (descriptor_ < 0) return;
    if (held_) ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}
} // namespace platform
