// FileLock: flock on a descriptor of the lock file (or of its folder, for a symbolic link) opened
// by each holder, polled without blocking until the timeout. flock, unlike a write lock of fcntl,
// needs no descriptor opened for writing.
#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform
{
namespace
{
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A few words for an open that failed (never the locale's texts).
std::string reasonOf(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
    case ENOTDIR:
        return "its folder is missing";
    case EROFS:
        return "the disk is read-only";
    default:
        return "error " + std::to_string(error);
    }
}

bool lockable(int descriptor)
{
    struct stat st
    {
    };
    return ::fstat(descriptor, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

// A descriptor every holder opens onto the same object, or -1 with the problem said.
int openLockable(const std::string& path, std::string& problem)
{
    const std::string name = baseName(path);
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0)
    {
        if (S_ISLNK(st.st_mode))
        {
            // Never followed: its folder is the lock of every holder instead.
            const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) problem = "the folder of " + name + " cannot be opened";
            return folder;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        {
            // A pipe or a device is not opened at all: opening one may wait or act.
            problem = name + " is not a file";
            return -1;
        }
    }
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    const int writeError = errno;
    if (descriptor < 0 && writeError != ENOENT && writeError != ENOTDIR && writeError != ELOOP)
        descriptor = ::open(path.c_str(), O_RDONLY | flags);
    if (descriptor < 0)
    {
        if (errno == ELOOP)
            problem = name + " changed while it was opened";
        else if (errno == ENOENT && writeError != ENOENT)
            problem = name + " cannot be made: " + reasonOf(writeError);
        else
            problem = name + " cannot be opened: " + reasonOf(errno);
        return -1;
    }
    if (!lockable(descriptor))
    {
        ::close(descriptor);
        problem = name + " is not a file";
        return -1;
    }
    return descriptor;
}
} // namespace

FileLock::FileLock(const std::string& path, int32_t timeoutMs)
{
    descriptor_ = openLockable(path, problem_);
    if (descriptor_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0)
        {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            problem_ = baseName(path) + " cannot be locked: " + reasonOf(errno);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            problem_ = "another instance holds " + baseName(path) + " and does not let go";
            return;
        }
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
