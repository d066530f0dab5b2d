// FileDialog: the file chooser the editor runs for preset export and import, and the opener of the
// user manual. Both are interfaces, so that the editor can be tested with fakes; the desktop
// implementations run the chooser that is installed (zenity, else kdialog) and xdg-open, each as
// a separate program started by an argument vector.
//
// The chooser's contract: `path` (a buffer of `capacity` bytes) holds the starting path on entry
// and the chosen path on return; the mode says what is chosen; the filter is a list of
// description and pattern pairs separated by '|' and ended by "||"
// ("Preset Files (*.prt)|*.prt|All Files (*.*)|*.*||"). The answer is 1 when the user chose, 0
// when the dialog was cancelled (the path is then unchanged) and -1 when no chooser is available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
enum FileDialogMode : int32_t
{
    kSaveFile = 0,
    kOpenFile = 1,
    kChooseFolder = 2,
};

class FileDialogProvider
{
public:
    virtual ~FileDialogProvider() = default;
    virtual int32_t run(char* path, size_t capacity, int32_t mode, const char* defaultExtension,
                        const char* filter) = 0;
};

class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    // 1 when the opener started, -1 when there is none or it could not start.
    virtual int32_t open(const char* path) = 0;
};

// The (description, pattern) pairs of a filter text; an empty description or pattern ends it.
std::vector<std::pair<std::string, std::string>> parseFileFilter(const char* filter);

// The desktop's chooser: zenity when installed, else kdialog, looked up in `searchPath` (PATH
// when empty).
class DesktopFileDialog : public FileDialogProvider
{
public:
    explicit DesktopFileDialog(std::string searchPath = {});
    int32_t run(char* path, size_t capacity, int32_t mode, const char* defaultExtension,
                const char* filter) override;
    // The argument vectors of each chooser, for the program found at `program`.
    static std::vector<std::string> zenityArguments(const std::string& program, const char* path,
                                                    int32_t mode, const char* filter);
    static std::vector<std::string> kdialogArguments(const std::string& program, const char* path,
                                                     int32_t mode, const char* filter);

private:
    std::string searchPath_;
};

// xdg-open, looked up in `searchPath` (PATH when empty).
class DesktopDocumentOpener : public DocumentOpener
{
public:
    explicit DesktopDocumentOpener(std::string searchPath = {});
    int32_t open(const char* path) override;

private:
    std::string searchPath_;
};
} // namespace platform
