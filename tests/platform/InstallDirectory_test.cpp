// Tests of the install directory: which folder each environment names, its creation, the manual
// path, and the folders that cannot be used.
#include "platform/InstallDirectory.h"

#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using platform::InstallDirectory;

// The three arguments of resolve are the explicit variable, the XDG data folder and the home
// folder, and this test shows the order in which they are used.
TEST(InstallDirectory, FolderNamedByTheEnvironment)
{
    TempFolder folder;
    struct Case
    {
        std::string variable, xdg, home;
        std::string expected;
    };
    // When the variable is set it wins even with XDG present, and a trailing slash is neither
    // doubled nor required. Without it, the XDG folder gets the vendor and program subfolders
    // appended. Without both, the home folder gets ".local/share" and those subfolders appended.
    const Case cases[] = {
        {folder / "mine", folder / "xdg", folder / "home", folder / "mine/"},
        {folder / "slash/", "", folder / "home", folder / "slash/"},
        {"", folder / "xdg", folder / "home", folder / "xdg/TAVOR-works/Quillon/"},
        {"", "", folder / "home", folder / "home/.local/share/TAVOR-works/Quillon/"},
    };
    for (const Case& c : cases)
    {
        // Empty strings are passed as null, so resolve sees the variable or the XDG folder as
        // unset.
        const auto location =
            InstallDirectory::resolve(c.variable.empty() ? nullptr : c.variable.c_str(),
                                      c.xdg.empty() ? nullptr : c.xdg.c_str(), c.home.c_str());
        EXPECT_TRUE(location.usable) << location.problem;
        EXPECT_EQ(location.directory, c.expected);
        EXPECT_EQ(location.userFolder, c.expected);
        // The manual is reached by a relative path, one folder above the resolved directory.
        EXPECT_EQ(location.manualPath,
                  c.expected + "../Documentation/Quillon/Quillon_user_manual.pdf");
        EXPECT_TRUE(platform::isDirectory(c.expected)); // created on first use
    }
}

TEST(InstallDirectory, UnusableFolders)
{
    TempFolder folder;
    ASSERT_TRUE(platform::writeFileAtomically(folder / "file", "x"));
    // A folder below a regular file can never be created, whatever the permissions.
    const std::string below = folder / "file/Quillon";
    const auto blocked = InstallDirectory::resolve(below.c_str(), nullptr, nullptr);
    EXPECT_FALSE(blocked.usable);
    // The problem text names the folder that failed.
    EXPECT_NE(blocked.problem.find(below), std::string::npos);

    // With no source at all, no folder is chosen and the directory stays empty.
    const auto nothing = InstallDirectory::resolve(nullptr, nullptr, nullptr);
    EXPECT_FALSE(nothing.usable);
    EXPECT_TRUE(nothing.directory.empty());
    EXPECT_FALSE(nothing.problem.empty());
}

TEST(InstallDirectory, ProblemIsReportedOnce)
{
    testing::internal::CaptureStderr();
    InstallDirectory::reportProblem("first");
    InstallDirectory::reportProblem("second");
    const std::string text = testing::internal::GetCapturedStderr();
    // The reported flag is shared by the whole process, so it is true here even if an earlier test
    // made the only report.
    EXPECT_TRUE(InstallDirectory::problemReported());
    // Another test may have reported already; never more than one line, and never the second.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.find("second"), std::string::npos);
    if (!text.empty())
    {
        EXPECT_EQ(text, std::string(InstallDirectory::kWrongInstallation) + ": first\n");
    }
}
