// InstallDirectory: environment lookup, folder creation and the one-time report.
#include "platform/InstallDirectory.h"

#include "platform/FileSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform
{
namespace
{
// One flag for the whole process, so the problem is printed once however many instances locate the
// folder.
std::atomic<bool> gProblemReported{false};

bool isSet(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

std::string withSlash(std::string text)
{
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}
} // namespace

std::string InstallDirectory::manualPathOf(const std::string& directory)
{
    // The manual is looked for one folder above the data folder, under Documentation/<kProduct>/.
    return directory + "../Documentation/" + kProduct + "/" + kProduct + "_user_manual.pdf";
}

InstallLocation InstallDirectory::resolve(const char* variable, const char* xdgDataHome,
                                          const char* home)
{
    InstallLocation location;
    // The first set value wins: kVariable is used as given, XDG_DATA_HOME gains kMaker/kProduct/,
    // and HOME gains .local/share/kMaker/kProduct/; with only HOME "/home/u" the result is
    // "/home/u/.local/share/<kMaker>/<kProduct>/", and each form ends with '/'.
    if (isSet(variable))
        location.directory = withSlash(variable);
    else if (isSet(xdgDataHome))
        location.directory = withSlash(xdgDataHome) + kMaker + "/" + kProduct + "/";
    else if (isSet(home))
        location.directory = withSlash(home) + ".local/share/" + kMaker + "/" + kProduct + "/";

    if (location.directory.empty())
    {
        location.problem = std::string("no folder is named: set ") + kVariable + " or HOME";
        return location;
    }
    location.userFolder = location.directory;
    location.manualPath = manualPathOf(location.directory);
    // The folder is created first and then tested by making a file in it; usable is true only when
    // both steps pass.
    if (!makeDirectories(location.directory))
        location.problem = "the folder " + location.directory + " cannot be created";
    else if (!canCreateFilesIn(location.directory))
        location.problem = "no file can be created in " + location.directory;
    location.usable = location.problem.empty();
    return location;
}

InstallLocation InstallDirectory::locate()
{
    InstallLocation location =
        resolve(std::getenv(kVariable), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // Only a failed location is reported, and only on stderr.
    if (!location.usable) reportProblem(location.problem);
    return location;
}

bool InstallDirectory::problemReported()
{
    return gProblemReported.load();
}

void InstallDirectory::reportProblem(const std::string& detail)
{
    // exchange answers the earlier value, so only the first caller on any thread prints.
    if (gProblemReported.exchange(true)) return;
    std::fprintf(stderr, "%s: %s\n", kWrongInstallation, detail.c_str());
}
} // namespace platform
