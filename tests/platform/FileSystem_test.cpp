// Tests of the whole-file writes: complete replacement, failure that keeps the old file (also
// when interrupted just before the rename), and no temporary file left behind.
#include "platform/FileSystem.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
size_t filesIn(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}
} // namespace

TEST(FileSystem, WriteReplacesTheWholeFile)
{
    TempFolder folder;
    const std::string path = folder / "options";
    ASSERT_TRUE(platform::writeFileAtomically(path, "a much longer first content\n"));
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string("x\0y", 3)));
    std::string bytes;
    ASSERT_TRUE(platform::readFile(path, bytes));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    EXPECT_EQ(filesIn(folder.path()), 1u);
    EXPECT_TRUE(platform::fileExists(path));
    EXPECT_FALSE(platform::isDirectory(path));
}

TEST(FileSystem, InterruptedWriteKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "InitSettings";
    ASSERT_TRUE(platform::writeFileAtomically(path, "old"));
    bool reached = false;
    EXPECT_FALSE(platform::writeFileAtomically(path, "new content",
                                               [&]
                                               {
                                                   reached = true;
                                                   return false;
                                               }));
    EXPECT_TRUE(reached);
    std::string bytes;
    ASSERT_TRUE(platform::readFile(path, bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(filesIn(folder.path()), 1u); // the temporary file is gone
}

TEST(FileSystem, UnusableFolders)
{
    TempFolder folder;
    const std::string plain = folder / "plain";
    ASSERT_TRUE(platform::writeFileAtomically(plain, "x"));
    // A path below a regular file can be neither created nor written, whoever runs the test.
    EXPECT_FALSE(platform::writeFileAtomically(plain + "/options", "y"));
    EXPECT_FALSE(platform::makeDirectories(plain + "/sub"));
    EXPECT_FALSE(platform::canCreateFilesIn(plain));
    std::string bytes = "stale";
    EXPECT_FALSE(platform::readFile(folder / "missing", bytes));
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(platform::makeDirectories(folder / "a/b/c/"));
    EXPECT_TRUE(platform::isDirectory(folder / "a/b/c"));
    EXPECT_TRUE(platform::canCreateFilesIn(folder / "a/b/c"));
    EXPECT_EQ(filesIn(folder / "a/b/c"), 0u);
}

TEST(FileSystem, ListsRegularFilesAndRenames)
{
    TempFolder folder;
    ASSERT_TRUE(platform::writeFileAtomically(folder / "a.inf", "a"));
    ASSERT_TRUE(platform::makeDirectories(folder / "sub"));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listFiles(folder.path() + "/", names));
    EXPECT_EQ(names, std::vector<std::string>{"a.inf"});
    EXPECT_TRUE(platform::renameFile(folder / "a.inf", folder / "b.inf"));
    EXPECT_FALSE(platform::renameFile(folder / "a.inf", folder / "c.inf"));
    ASSERT_TRUE(platform::listFiles(folder.path(), names));
    EXPECT_EQ(names, std::vector<std::string>{"b.inf"});
    EXPECT_FALSE(platform::listFiles(folder / "missing", names));
    EXPECT_TRUE(names.empty());
}

TEST(FileSystem, ExclusiveCreationHasOneWinner)
{
    TempFolder folder;
    const std::string name = folder / "preset1001.prt";
    ASSERT_TRUE(platform::writeFileAtomically(folder / "taken", "keep"));
    EXPECT_FALSE(platform::createFileExclusively(folder / "taken"));
    std::string bytes;
    ASSERT_TRUE(platform::readFile(folder / "taken", bytes));
    EXPECT_EQ(bytes, "keep");

    // Threads racing for one name: exactly one creates it.
    std::atomic<int> winners{0};
    std::vector<std::thread> racers;
    for (int k = 0; k < 8; ++k)
        racers.emplace_back([&] { winners += platform::createFileExclusively(name) ? 1 : 0; });
    for (std::thread& t : racers) t.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_TRUE(platform::removeFile(name));
    EXPECT_FALSE(platform::removeFile(name));
    EXPECT_FALSE(platform::createFileExclusively(folder / "missing/sub"));
}

// Reads never wait and never take more than their limit: a FIFO (whose open would wait for a
// writer for ever), a device, a folder and links to them are refused at once, and so is a file
// above the limit, even a sparse one that takes no room on the disk.
TEST(FileSystem, ReadTakesOnlyRegularFilesWithinTheLimit)
{
    TempFolder folder;
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink(folder / "fifo", folder / "link-to-fifo");
    fs::create_symlink("/dev/zero", folder / "link-to-device");
    fs::create_directory(folder / "folder");
    ASSERT_TRUE(platform::writeFileAtomically(folder / "plain", "0123456789"));
    fs::create_symlink(folder / "plain", folder / "link-to-plain");
    ASSERT_TRUE(platform::writeFileAtomically(folder / "sparse", ""));
    fs::resize_file(folder / "sparse", platform::kReadLimitBytes + 1);

    std::string bytes;
    for (const char* name : {"fifo", "link-to-fifo", "link-to-device", "folder", "sparse"})
    {
        bytes = "stale";
        EXPECT_FALSE(platform::readFile(folder / name, bytes)) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
    EXPECT_FALSE(platform::readFile("/dev/zero", bytes));
    ASSERT_TRUE(platform::readFile(folder / "link-to-plain", bytes));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(platform::readFile(folder / "plain", bytes, 10));
    EXPECT_FALSE(platform::readFile(folder / "plain", bytes, 9));
    fs::resize_file(folder / "sparse", platform::kReadLimitBytes);
    ASSERT_TRUE(platform::readFile(folder / "sparse", bytes));
    EXPECT_EQ(bytes.size(), platform::kReadLimitBytes);
}
