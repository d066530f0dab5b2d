// CViewPresetCallback: what the preset browser view asks of the editor window: a file path from
// the file dialog, the file-name part of a path, and telling the user what an export wrote and
// that a delete found nothing to delete. The editor window implements it; the browser holds a
// pointer it does not own.
#pragma once

#include <cstdint>

class CViewPresetCallback
{
public:
    // Runs the file dialog (mode 0: a file to write, 1: one to open, 2: a folder) and copies the
    // chosen path into path (512 characters); answers 1 when the user chose.
    virtual int32_t selectFile(char* path, int32_t mode, int32_t ignored, int32_t kind) = 0;
    // name := the part of path after its last backslash (name holds as many characters as path).
    virtual void getFileName(const char* path, char* name) = 0;
    // An export into `folder` is over: `written` presets were written (0: the selection held
    // none; -1: none could be written there).
    virtual void presetsExported(int32_t /*written*/, const char* /*folder*/) {}
    // A delete confirmed in the browser found the preset it named gone, or another preset under
    // its number: nothing was deleted.
    virtual void presetNotDeleted(const char* /*name*/) {}

protected:
    ~CViewPresetCallback() = default;
};
