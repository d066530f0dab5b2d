// TavorSorrelEdit: the file chooser behind the preset export and import actions and the preset
// browser's export. The window keeps the chooser's last path, so each dialog starts where the
// previous one ended; the chooser itself is a provider (the desktop's unless a test gives one).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "platform/FileDialog.h"

std::string TavorSorrelEdit::fileFilter(const char* what, const char* extension) const
{
    // The plug-in's own files, under the plug-in's own name, the same for import and export.
    return std::string(productName()) + " " + what + " (*." + extension + ")|*." + extension +
           "|All Files (*.*)|*.*||";
}

int32_t TavorSorrelEdit::runFileDialog(char* path, int32_t mode, const char* defaultExtension,
                                       const char* /*pattern*/, const char* filter,
                                       const char* installDirectory)
{
    if (path == nullptr) return -1;
    path[kDialogPathBytes - 1] = '\0';
    // A first dialog starts in the install directory.
    if (path[0] == '\0' && installDirectory != nullptr &&
        std::strlen(installDirectory) < kDialogPathBytes)
        std::memcpy(path, installDirectory, std::strlen(installDirectory) + 1);
    static platform::DesktopFileDialog desktop;
    platform::FileDialogProvider* provider = fileDialog_ != nullptr ? fileDialog_ : &desktop;
    const int32_t result = provider->run(path, kDialogPathBytes, mode, defaultExtension, filter);
    if (result < 0)
        showNotice("No file chooser is installed: install zenity or kdialog to choose files.");
    return result;
}

int32_t TavorSorrelEdit::selectFile(char* path, int32_t mode, int32_t /*ignored*/, int32_t kind)
{
    const bool presets = kind == 1;
    const std::string filter =
        presets ? fileFilter("Files", "sorrel") : fileFilter("Line Files", "qvxl");
    const int32_t result = runFileDialog(
        dialogPath_, mode, presets ? "sorrel" : "qvxl", presets ? "*.sorrel" : "*.qvxl",
        filter.c_str(), effect_ != nullptr ? effect_->getInstallDirectory() : nullptr);
    // The caller's buffer holds kDialogPathBytes bytes; a cancelled dialog hands back the last
    // path.
    if (path != nullptr && path != dialogPath_) std::memcpy(path, dialogPath_, kDialogPathBytes);
    return result;
}

void TavorSorrelEdit::presetsExported(int32_t written, const char* folder)
{
    char text[sizeof notice_];
    if (written > 0)
        std::snprintf(text, sizeof text,
                      "%d preset%s exported into %s (as presetNNNN.prt and .inf).", written,
                      written == 1 ? "" : "s", folder != nullptr ? folder : "");
    else if (written == 0)
        std::snprintf(text, sizeof text, "Nothing was exported: the selection holds no preset.");
    else
        std::snprintf(text, sizeof text, "The presets could not be exported into that folder.");
    showNotice(text);
}

void TavorSorrelEdit::getFileName(const char* path, char* name)
{
    // The caller's name buffer holds as many characters as the path.
    if (path == nullptr || name == nullptr) return;
    fileNameOf(path, name, std::strlen(path) + 1);
}

void TavorSorrelEdit::fileNameOf(const char* path, char* name, size_t capacity)
{
    if (name == nullptr || capacity == 0) return;
    name[0] = '\0';
    if (path == nullptr) return;
    const size_t length = std::strlen(path);
    size_t start = 0;
    for (size_t i = length; i > 1; --i)
    {
        if (path[i - 1] == '/' || path[i - 1] == '\\')
        {
            start = i;
            break;
        }
    }
    const size_t n = std::min(length - start, capacity - 1);
    std::memcpy(name, path + start, n);
    name[n] = '\0';
}
