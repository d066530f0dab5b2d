// Tests of the advisory file lock: one holder at a time, whether the other is an object of this
// process or another process; a holder that ends lets go; a wait that runs out answers so; what
// stands under the lock file's name.
#include "platform/FileLock.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

TEST(FileLock, OneHolderAtATimeInThisProcessAndAcrossProcesses)
{
    TempFolder folder;
    const std::string path = folder / "options.lock";
    {
        const platform::FileLock first(path);
        ASSERT_TRUE(first.held());
        // Another holder in this process (another instance) waits, then gives up.
        const platform::FileLock second(path, 20);
        EXPECT_FALSE(second.held());
    }
    // The first let go: the lock is free again.
    EXPECT_TRUE(platform::FileLock(path, 20).held());

    // Another process holds it until it is told to end; meanwhile no one here gets it.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const platform::FileLock held(path);
        const char ready = held.held() ? 'y' : 'n';
        char go = 0;
        if (write(fromChild[1], &ready, 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(2);
        _exit(0); // ends holding the lock: the system lets go of it
    }
    char ready = 0;
    ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    EXPECT_FALSE(platform::FileLock(path, 20).held());
    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(platform::FileLock(path, 20).held());
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);

    // A lock file that cannot be made is no lock.
    EXPECT_FALSE(platform::FileLock(folder / "missing/options.lock", 20).held());
}

// Whatever stands under the lock file's name, either every holder locks the same object (a second
// holder waits) or none does and the problem is said: a folder and a file that cannot be opened
// for writing lock through a read-only descriptor; a symbolic link is never followed (its target
// is neither made nor touched) and its folder is locked instead; a pipe is not opened (opening it
// could wait) and a file no one may read is not locked.
TEST(FileLock, EveryHolderLocksTheSameObjectOrNoneDoesAndSaysWhy)
{
    const bool root = geteuid() == 0;
    struct Case
    {
        const char* what;
        std::function<void(const std::string& lock, const std::string& elsewhere)> plant;
        bool held;
        const char* problem; // part of the problem when not held
    };
    const Case cases[] = {
        {"a folder",
         [](const std::string& lock, const std::string&)
         { ASSERT_EQ(mkdir(lock.c_str(), 0755), 0); },
         true, ""},
        {"a file that cannot be opened for writing",
         [](const std::string& lock, const std::string&)
         {
             std::ofstream(lock) << "";
             ASSERT_EQ(chmod(lock.c_str(), 0444), 0);
         },
         true, ""},
        {"a link to a file elsewhere",
         [](const std::string& lock, const std::string& elsewhere)
         {
             std::ofstream(elsewhere) << "kept";
             ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
         },
         true, ""},
        {"a link to nowhere",
         [](const std::string& lock, const std::string& elsewhere)
         { ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0); },
         true, ""},
        {"a pipe",
         [](const std::string& lock, const std::string&)
         { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); },
         false, "is not a file"},
        // Root may read any file: there the lock is taken like any other.
        {"a file no one may read",
         [](const std::string& lock, const std::string&)
         {
             std::ofstream(lock) << "";
             ASSERT_EQ(chmod(lock.c_str(), 0), 0);
         },
         root, "permission denied"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder folder, other;
        const std::string lock = folder / "options.lock";
        const std::string elsewhere = other / "target";
        c.plant(lock, elsewhere);
        std::string before;
        std::ifstream(elsewhere) >> before;
        {
            const platform::FileLock first(lock, 20);
            EXPECT_EQ(first.held(), c.held);
            if (c.held)
            {
                EXPECT_TRUE(first.problem().empty());
                const platform::FileLock second(lock, 20);
                EXPECT_FALSE(second.held());
                EXPECT_NE(second.problem().find("another instance holds options.lock"),
                          std::string::npos)
                    << second.problem();
            }
            else
            {
                EXPECT_NE(first.problem().find(c.problem), std::string::npos) << first.problem();
                EXPECT_NE(first.problem().find("options.lock"), std::string::npos);
            }
        }
        EXPECT_EQ(platform::FileLock(lock, 20).held(), c.held) << "let go";
        std::string after;
        std::ifstream(elsewhere) >> after;
        EXPECT_EQ(after, before) << "the link's target";
        struct stat st
        {
        };
        EXPECT_EQ(lstat(elsewhere.c_str(), &st) == 0, !before.empty()) << "made through the link";
    }
}
