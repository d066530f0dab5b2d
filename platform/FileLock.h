// FileLock: an advisory lock on a file, held for one read-merge-write of a file that several
// plug-in instances share (the options file).
//
// The lock lives on a small lock file of its own beside the shared file, never on the shared file
// itself: that file is replaced whole by a rename at each write, so a lock on it would be on a
// file that no longer has the name. The lock excludes every other holder of the same lock file,
// another instance of this process (each holder opens the file anew) or another process alike,
// and the system drops it when its holder ends, so a crashed instance never keeps it. Taking it
// waits, so it is for the user-interface side only, never for the audio thread; it gives up after
// `timeoutMs` and answers that it is not held, so a stuck holder delays a write but never blocks
// the editor for good.
//
// Whatever stands under the lock file's name, every holder ends on the same object, or none does:
// a file that cannot be opened for writing (another user's, a read-only one) or a folder is
// locked through a descriptor opened for reading, which locks as well; a symbolic link is never
// followed (it could lead anywhere), and every holder then locks the folder that holds it
// instead. Anything else (a pipe, a device, a file no one may read) is not opened and not
// locked, and `problem` says why, so that the caller can refuse its write and say so.
#pragma once

#include <cstdint>
#include <string>

namespace platform
{
class FileLock
{
public:
    static constexpr int32_t kDefaultTimeoutMs = 2000;

    // Takes the lock on `path` (created when missing), waiting up to `timeoutMs`.
    explicit FileLock(const std::string& path, int32_t timeoutMs = kDefaultTimeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True while this object holds the lock.
    bool held() const { return held_; }
    // Why the lock is not held, in words for a message naming the lock file; empty while held.
    const std::string& problem() const { return problem_; }

private:
    int descriptor_ = -1;
    bool held_ = false;
    std::string problem_;
};
} // namespace platform
