/*
 * Runs a desktop file chooser and the desktop's document opener as separate programs. run looks
 * for zenity first and then kdialog in the configured search path, and builds that program's
 * argument vector from the caller's path, mode and filter text, which parseFileFilter splits into
 * pairs. It runs the chooser, keeps at most kLongestAnswer bytes of its output, and copies the
 * first line back into the caller's buffer. The answer is -1 when no chooser can be found or
 * started, and 1 when the path was replaced. It is 0 after a nonzero exit, an empty answer or an
 * answer too long for the buffer. DesktopDocumentOpener starts xdg-open detached, with the path as
 * its only argument.
 */
#include "platform/FileDialog.h"

#include <cstring>

#include "platform/ProcessRunner.h"

namespace platform
{
namespace
{
// A chosen path longer than this is no path a preset file can have.
constexpr size_t kLongestAnswer = 4096;

const char* searchPathOrNull(const std::string& searchPath)
{
    // An empty search path is passed to findExecutable as null, never as an empty list.
    return searchPath.empty() ? nullptr : searchPath.c_str();
}

// The chooser's answer without its line end, or empty.
std::string firstLine(const std::string& output)
{
    const size_t end = output.find('\n');
    // When there is no line end, find gives npos and substr takes the whole output.
    return output.substr(0, end);
}
} // namespace

std::vector<std::pair<std::string, std::string>> parseFileFilter(const char* filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) return pairs;
    const std::string text(filter);
    size_t at = 0;
    while (at < text.size())
    {
        // For "Preset Files (*.prt)|*.prt|All Files (*.*)|*.*||" the loop yields the two pairs,
        // and `at` then lands on the second bar of "||", where the next description is empty.
        const size_t bar = text.find('|', at);
        if (bar == std::string::npos) break;
        const size_t next = text.find('|', bar + 1);
        const std::string description = text.substr(at, bar - at);
        const std::string pattern =
            text.substr(bar + 1, (next == std::string::npos ? text.size() : next) - bar - 1);
        // An empty field ends the list, and that is how the closing "||" stops the parse without
        // being taken as a pair.
        if (description.empty() || pattern.empty()) break;
        pairs.emplace_back(description, pattern);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return pairs;
}

DesktopFileDialog::DesktopFileDialog(std::string searchPath) : searchPath_(std::move(searchPath)) {}

std::vector<std::string> DesktopFileDialog::zenityArguments(const std::string& program,
                                                            const char* path, int32_t mode,
                                                            const char* filter)
{
    std::vector<std::string> args{program, "--file-selection"};
    if (mode == kSaveFile) args.emplace_back("--save");
    if (mode == kChooseFolder) args.emplace_back("--directory");
    if (path != nullptr && path[0] != '\0') args.push_back(std::string("--filename=") + path);
    if (mode != kChooseFolder)
        for (const auto& [description, pattern] : parseFileFilter(filter))
        {
            // zenity separates the patterns of one filter by blanks and knows no "*.*".
            std::string patterns = pattern;
            for (char& c : patterns)
                if (c == ';') c = ' ';
            // erase(1) keeps only the first character, so "*.*" becomes "*".
            if (patterns == "*.*") patterns.erase(1);
            // The first filter above becomes "--file-filter=Preset Files (*.prt) | *.prt".
            args.push_back("--file-filter=" + description + " | " + patterns);
        }
    return args;
}

std::vector<std::string> DesktopFileDialog::kdialogArguments(const std::string& program,
                                                             const char* path, int32_t mode,
                                                             const char* filter)
{
    const char* option = mode == kSaveFile   ? "--getsavefilename"
                         : mode == kOpenFile ? "--getopenfilename"
                                             : "--getexistingdirectory";
    std::vector<std::string> args{program, option};
    // kdialog takes the starting path as a positional argument, so "." (the current folder) is
    // passed when the caller gives none.
    args.emplace_back(path != nullptr && path[0] != '\0' ? path : ".");
    if (mode != kChooseFolder)
    {
        std::string filters;
        for (const auto& [description, pattern] : parseFileFilter(filter))
        {
            if (!filters.empty()) filters += '\n';
            // kdialog wants one "pattern|description" per line, here "*.prt|Preset Files (*.prt)"
            // then "*|All Files (*.*)".
            filters += (pattern == "*.*" ? std::string("*") : pattern) + "|" + description;
        }
        if (!filters.empty()) args.push_back(filters);
    }
    return args;
}

int32_t DesktopFileDialog::run(char* path, size_t capacity, int32_t mode,
                               const char* /*defaultExtension*/, const char* filter)
{
    if (path == nullptr || capacity == 0) return -1;
    // Terminating the last byte bounds the starting path, which the argument builders read as a C
    // string.
    path[capacity - 1] = '\0';
    std::vector<std::string> args;
    const std::string zenity = findExecutable("zenity", searchPathOrNull(searchPath_));
    if (!zenity.empty())
    {
        args = zenityArguments(zenity, path, mode, filter);
    }
    else
    {
        const std::string kdialog = findExecutable("kdialog", searchPathOrNull(searchPath_));
        if (kdialog.empty()) return -1;
        args = kdialogArguments(kdialog, path, mode, filter);
    }
    const ProcessResult result = runAndCapture(args, kLongestAnswer);
    if (!result.started) return -1;
    const std::string chosen = firstLine(result.output);
    // After a cancel, a failure exit or an empty answer, the caller's starting path is left in the
    // buffer untouched.
    if (result.exitCode != 0 || chosen.empty()) return 0;
    // A path that does not fit the caller's buffer is not cut into another path.
    if (chosen.size() >= capacity) return 0;
    // The copy takes the terminator as well; it fits because the check above left size + 1 <=
    // capacity.
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}

DesktopDocumentOpener::DesktopDocumentOpener(std::string searchPath)
    : searchPath_(std::move(searchPath))
{
}

int32_t DesktopDocumentOpener::open(const char* path)
{
    if (path == nullptr || path[0] == '\0') return -1;
    const std::string opener = findExecutable("xdg-open", searchPathOrNull(searchPath_));
    if (opener.empty()) return -1;
    // The opener is not waited for, so only a failure to start it gives -1.
    return startDetached({opener, path}) ? 1 : -1;
}
} // namespace platform
