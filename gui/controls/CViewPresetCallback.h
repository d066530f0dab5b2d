// CViewPresetCallback: what the preset browser view asks of the editor window: a file path from
// the file dialog, and the file-name part of a path. The editor window implements it; the browser
// holds a pointer it does not own.
#pragma once

#include <cstdint>

class CViewPresetCallback
{
public:
    // Runs the file dialog (mode 0: a file to write, 1: one to open) and copies the chosen path
    // into path (512 characters); answers 1 when the user chose a file.
    virtual int32_t selectFile(char* path, int32_t mode, int32_t ignored, int32_t kind) = 0;
    // name := the part of path after its last backslash (name holds as many characters as path).
    virtual void getFileName(const char* path, char* name) = 0;

protected:
    ~CViewPresetCallback() = default;
};
