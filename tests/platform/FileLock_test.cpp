// Tests of the advisory file lock: one holder at a time, whether the other is an object of this
// process or another process; a holder that ends lets go; a wait that runs out answers so.
#include "platform/FileLock.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
