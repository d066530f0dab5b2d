// InstallDirectory: the folder that holds every file of the instrument (presets, options, start-up
// settings) and the path of the user manual.
//
// The folder is named by the environment variable TAVOR_SORREL_DIR; without it, it is the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share) followed by TAVOR-works/Quillon/. It is
// created on first use. The texts always end with '/', and are ordinary strings of any length.
// A folder that is missing and cannot be created, or in which no file can be created, is
// reported once per process: on the standard error stream and by a flag that the editor can show;
// the instrument goes on with its init sound.
#pragma once

#include <string>

namespace platform
{
struct InstallLocation
{
    bool usable = false;
    std::string directory;  // ends with '/'; empty when no folder could be named at all
    std::string userFolder; // the same folder: options, start-up settings and user presets
    std::string manualPath;
    std::string problem; // what went wrong, for the report; empty when usable
};

class InstallDirectory
{
public:
    static constexpr const char* kVariable = "TAVOR_SORREL_DIR";
    static constexpr const char* kMaker = "TAVOR-works";
    static constexpr const char* kProduct = "Quillon";
    // The system's own texts for an installation it cannot use.
    static constexpr const char* kWrongInstallation =
        "Wrong installation of your TAVOR-works plugIn";

    // Names and prepares the folder from the given variable values (nullptr: not set). Creates
    // the folder when it is missing. Reports nothing.
    static InstallLocation resolve(const char* variable, const char* xdgDataHome, const char* home);

    // resolve() with the process environment; a folder that cannot be used is reported once.
    static InstallLocation locate();

    // The manual path of a directory text that ends with '/'.
    static std::string manualPathOf(const std::string& directory);

    // Whether an unusable installation has been reported in this process (for the editor).
    static bool problemReported();
    // Reports a problem: once per process on stderr, and sets the flag above.
    static void reportProblem(const std::string& detail);
};
} // namespace platform
