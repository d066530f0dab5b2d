/*
 * Starts helper programs with posix_spawn from an argument vector and the process environment,
 * with standard input read from /dev/null. findExecutable turns a bare name into an absolute path,
 * and the two starters refuse any argv[0] that is not absolute, so callers resolve names first.
 * runAndCapture collects the child's standard output through a pipe until end of file, then waits
 * for the child. startDetached records each child's pid in a process-wide list, and every later
 * startDetached call polls that list without blocking, so ended children are collected.
 */
#include "platform/ProcessRunner.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace platform
{
namespace
{
std::vector<char*> argumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    // The pointers borrow argv's storage, so argv must outlive the result; the trailing null ends
    // the list as posix_spawn requires.
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Programs started without waiting, reaped once they have ended.
std::vector<pid_t>& detachedChildren()
{
    static std::vector<pid_t> children;
    return children;
}

void reapDetached()
{
    auto& children = detachedChildren();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](pid_t pid)
                                  {
                                      int status = 0;
                                      // A pid is dropped once waitpid has collected it or reports
                                      // an error; 0 means it is still running and it stays.
                                      return waitpid(pid, &status, WNOHANG) != 0;
                                  }),
                   children.end());
}
} // namespace

std::string findExecutable(const std::string& name, const char* searchPath)
{
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = searchPath != nullptr ? searchPath : std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string all(path);
    size_t start = 0;
    // Example: "/bin:/usr/bin" visits "/bin", then "/usr/bin" from start 5, and stops at start 14;
    // a trailing ':' yields one empty entry that is skipped.
    while (start <= all.size())
    {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string folder = all.substr(start, end - start);
        // An empty entry would mean the current folder, which is never searched.
        if (!folder.empty() && folder.front() == '/')
        {
            const std::string candidate = folder + "/" + name;
            struct stat info
            {
            };
            // Both checks are needed: access alone would accept a directory that has its execute
            // bit set.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

ProcessResult runAndCapture(const std::vector<std::string>& argv, size_t maxOutput)
{
    ProcessResult result;
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/') return result;
    int fds[2];
    // With close-on-exec, neither pipe end leaks into the child except the dup2 copy on descriptor
    // 1, which does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> args = argumentVector(argv);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past the limit is still read and thrown away, so the child never blocks on a full
        // pipe. Example: with a limit of 10 and 8 bytes kept, a 4096-byte read appends 2.
        const size_t room = maxOutput - std::min(maxOutput, result.output.size());
        result.output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool startDetached(const std::vector<std::string>& argv)
{
    // Collection happens only here, so a child that ends stays a zombie until the next call.
    reapDetached();
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/') return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args = argumentVector(argv);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    detachedChildren().push_back(pid);
    return true;
}
} // namespace platform
