// The desktop file chooser and document opener: the installed program is found in the search
// path and started with an argument vector; its answer becomes the chosen path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/ProcessRunner.h"
#include "support/TempFolder.h"

namespace
{
// A stand-in for a chooser: writes its arguments, one a line, beside itself, prints `answer`
// and ends with `exitCode`.
void writeChooser(const TempFolder& folder, const std::string& name, const std::string& answer,
                  int exitCode)
{
    const std::string path = folder / name;
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder.path()
           << "/arguments'\n"
           << "printf '%s\\n' '" << answer << "'\n"
           << "exit " << exitCode << "\n";
    script.close();
    // The script overwrites the arguments file on every run, so argumentsSeen shows only the
    // latest call; mode 0755 makes it executable, which findExecutable requires.
    chmod(path.c_str(), 0755);
}

std::vector<std::string> argumentsSeen(const TempFolder& folder)
{
    std::ifstream in(folder / "arguments");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Description and pattern separated by '|', the list ended by an empty pair.
constexpr const char* kFilter = "Preset Files (*.prt)|*.prt|All Files (*.*)|*.*||";

TEST(FileFilter, SplitsIntoDescriptionAndPatternPairs)
{
    const auto pairs = platform::parseFileFilter(kFilter);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, "Preset Files (*.prt)");
    EXPECT_EQ(pairs[0].second, "*.prt");
    EXPECT_EQ(pairs[1].second, "*.*");
    // Empty text, a null pointer and text with no '|' all give no pairs.
    EXPECT_TRUE(platform::parseFileFilter("").empty());
    EXPECT_TRUE(platform::parseFileFilter(nullptr).empty());
    EXPECT_EQ(platform::parseFileFilter("only text").size(), 0u);
}

TEST(DesktopFileDialog, RunsZenityWithTheTextAsPlainArguments)
{
    TempFolder folder;
    writeChooser(folder, "zenity", "/home/u/chosen file.prt", 0);
    platform::DesktopFileDialog dialog(folder.path());
    // A path with shell characters stays one argument, never interpreted.
    char path[512] = "/tmp/$(touch x); a`b`";
    // Return 1 means a path was chosen; the answer's trailing newline is dropped before it
    // replaces the buffer.
    EXPECT_EQ(dialog.run(path, sizeof(path), platform::kOpenFile, "prt", kFilter), 1);
    EXPECT_STREQ(path, "/home/u/chosen file.prt");
    // Each filter becomes "description | pattern", with *.* written as *.
    EXPECT_EQ(argumentsSeen(folder),
              (std::vector<std::string>{"--file-selection", "--filename=/tmp/$(touch x); a`b`",
                                        "--file-filter=Preset Files (*.prt) | *.prt",
                                        "--file-filter=All Files (*.*) | *"}));
    char folderPath[512] = "";
    dialog.run(folderPath, sizeof(folderPath), platform::kChooseFolder, "", "");
    // An empty start path and empty filter add neither --filename nor --file-filter.
    EXPECT_EQ(argumentsSeen(folder), (std::vector<std::string>{"--file-selection", "--directory"}));
}

TEST(DesktopFileDialog, ACancelOrAnAnswerTooLongLeavesThePath)
{
    TempFolder folder;
    writeChooser(folder, "zenity", "/ignored", 1);
    platform::DesktopFileDialog dialog(folder.path());
    char path[64] = "/start";
    // Exit status 1 is a cancel: 0 is returned and the buffer keeps its text.
    EXPECT_EQ(dialog.run(path, sizeof(path), platform::kSaveFile, "prt", kFilter), 0);
    EXPECT_STREQ(path, "/start");
    writeChooser(folder, "zenity", "/" + std::string(100, 'x'), 0);
    // A 101-character answer does not fit the 64-byte buffer, so it is refused the same way.
    EXPECT_EQ(dialog.run(path, sizeof(path), platform::kSaveFile, "prt", kFilter), 0);
    EXPECT_STREQ(path, "/start");
}

TEST(DesktopFileDialog, FallsBackToKdialogAndSaysWhenNeitherIsThere)
{
    TempFolder folder;
    platform::DesktopFileDialog dialog(folder.path());
    char path[512] = "/start";
    // With no chooser in the folder the answer is -1 and the path is left.
    EXPECT_EQ(dialog.run(path, sizeof(path), platform::kSaveFile, "prt", kFilter), -1);
    EXPECT_STREQ(path, "/start");
    writeChooser(folder, "kdialog", "/out/bank.prt", 0);
    EXPECT_EQ(dialog.run(path, sizeof(path), platform::kSaveFile, "prt", kFilter), 1);
    EXPECT_STREQ(path, "/out/bank.prt");
    // kdialog takes its filters as one argument, a line each.
    EXPECT_EQ(
        platform::DesktopFileDialog::kdialogArguments("/k", "/start", platform::kSaveFile, kFilter),
        (std::vector<std::string>{"/k", "--getsavefilename", "/start",
                                  "*.prt|Preset Files (*.prt)\n*|All Files (*.*)"}));
}

TEST(FindExecutable, SearchesOnlyAbsoluteFoldersForAPlainName)
{
    TempFolder folder;
    writeChooser(folder, "tool", "", 0);
    EXPECT_EQ(platform::findExecutable("tool", folder.path().c_str()), folder / "tool");
    const std::string withEmpty = ":relative:" + folder.path();
    // The empty entry and "relative" are skipped; only the absolute folder is searched.
    EXPECT_EQ(platform::findExecutable("tool", withEmpty.c_str()), folder / "tool");
    // A name with a path part, such as ../tool, gives an empty answer.
    EXPECT_EQ(platform::findExecutable("../tool", folder.path().c_str()), "");
    EXPECT_EQ(platform::findExecutable("missing", folder.path().c_str()), "");
    // A name that is not executable is not taken.
    std::ofstream(folder / "plain") << "x";
    EXPECT_EQ(platform::findExecutable("plain", folder.path().c_str()), "");
}

TEST(DesktopDocumentOpener, StartsXdgOpenWithThePath)
{
    TempFolder folder;
    writeChooser(folder, "xdg-open", "", 0);
    platform::DesktopDocumentOpener opener(folder.path());
    EXPECT_EQ(opener.open("/docs/manual; rm.pdf"), 1);
    // The opener is not waited for; give it a moment to write what it saw.
    for (int i = 0; i < 200 && argumentsSeen(folder).empty(); ++i) usleep(10000);
    EXPECT_EQ(argumentsSeen(folder), std::vector<std::string>{"/docs/manual; rm.pdf"});
    // A search folder that does not exist finds no opener, and an empty path is refused; both give
    // -1.
    platform::DesktopDocumentOpener none((folder / "nowhere"));
    EXPECT_EQ(none.open("/docs/manual.pdf"), -1);
    EXPECT_EQ(opener.open(""), -1);
}
} // namespace
