// FileSystem: POSIX file reads, temporary-file-and-rename writes, folder creation.
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
// write may take fewer bytes than asked, so the loop goes on from where it stopped and retries a
// call cut short by a signal.
bool writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A temporary file beside `path`; answers its descriptor and name, or -1.
int createTemporaryBeside(const std::string& path, std::string& name)
{
    // mkstemp rewrites the six X's in its template in place, so the template needs a writable
    // buffer that ends in a terminator; sizeof suffix counts that terminator. "/a/options.txt"
    // becomes "/a/options.txt.tmp-" followed by six unique characters.
    std::vector<char> pattern(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix); // with the terminator
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) name.assign(pattern.data());
    return fd;
}
} // namespace

bool readFile(const std::string& path, std::string& bytes, size_t limit)
{
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    // The size is checked before anything is read, so a file over the limit is refused without
    // reading it, and reserve sizes the string once for the expected bytes.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= limit;
    if (ok) bytes.reserve(static_cast<size_t>(info.st_size));
    char block[4096];
    while (ok)
    {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            ok = false;
        }
        else if (n == 0)
            break;
        else if (bytes.size() + static_cast<size_t>(n) > limit)
            ok = false; // grown since the size was asked
        else
            bytes.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    // A failure partway leaves no partial bytes behind, which keeps the empty-on-false promise.
    if (!ok) bytes.clear();
    return ok;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool()>& beforeRename)
{
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner only, so the mode is widened first; fsync
    // puts the bytes on the disk before any rename lets the name point at them.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close is written first so that it runs even after an earlier failure, and a failing close
    // also fails the write.
    ok = (::close(fd) == 0) && ok;
    // The hook runs only after the temporary file is complete, flushed and closed; answering false
    // takes the same cleanup path as a failed rename.
    if (ok && beforeRename) ok = beforeRename();
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    // The folder is not flushed: after a crash the name holds the old or the new file, both
    // whole, and flushing the folder would double the cost of every write.
    return true;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool listFiles(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    // An empty folder name lists the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = ::readdir(dir))
    {
        // Some file systems report DT_UNKNOWN, and links report DT_LNK, so those are checked with
        // stat: a link to a regular file is listed, a link to a folder is not.
        if (entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
        else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
        {
            std::string path = folder;
            if (!path.empty() && path.back() != '/') path += '/';
            if (fileExists(path + entry->d_name)) names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    return true;
}

bool renameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool makeDirectories(const std::string& path)
{
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::string trimmed = path.substr(0, end);
    const size_t slash = trimmed.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(trimmed.substr(0, slash)))
        return false;
    // EEXIST is accepted because another process may make the folder in between, and isDirectory
    // then rejects an existing name that is not a folder.
    if (::mkdir(trimmed.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return isDirectory(trimmed);
}

bool canCreateFilesIn(const std::string& folder)
{
    std::string name;
    std::string probe = folder;
    if (probe.empty() || probe.back() != '/') probe += '/';
    probe += ".probe";
    // The unique ".probe.tmp-" name means no existing file in the folder is opened or removed.
    const int fd = createTemporaryBeside(probe, name);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

bool createFileExclusively(const std::string& path)
{
    // O_EXCL makes the open fail when the name exists, so check and creation are one step.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::string makeUniqueFolder(const std::string& parent, const std::string& prefix)
{
    if (parent.empty()) return {};
    std::string pattern = parent + (parent.back() == '/' ? "" : "/") + prefix + "XXXXXX";
    // mkdtemp fills in the X's inside `pattern` itself, so the returned name is the changed
    // string.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern + "/";
}

std::string temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}
} // namespace platform
