// ProcessRunner: starts helper programs (the desktop's file chooser, the document opener) by an
// argument vector, never through a shell, so that no text given to them is ever interpreted.
//
// Programs are looked up by name in a search path (the PATH of the process unless one is given)
// and started by their full path; a name that is not found is reported, not guessed at. Used on
// the user-interface thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform
{
// The full path of an executable file `name` in the colon-separated `searchPath` (PATH when
// null); empty when there is none. A name with a '/' is refused.
std::string findExecutable(const std::string& name, const char* searchPath = nullptr);

struct ProcessResult
{
    bool started = false;
    int exitCode = -1;  // -1 when the program did not end normally
    std::string output; // its standard output, at most the limit given
};

// Runs a program (argv[0] a full path) with its standard input closed, waits for its end and
// keeps at most `maxOutput` bytes of its standard output.
ProcessResult runAndCapture(const std::vector<std::string>& argv, size_t maxOutput);

// Starts a program (argv[0] a full path) without waiting for it; true when it started. Ended
// programs started this way are reaped at later calls.
bool startDetached(const std::vector<std::string>& argv);
} // namespace platform
