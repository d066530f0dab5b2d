// FileOpens: the test program's own open(2), which the built plug-ins it loads call too, so that
// a test can see file work where it must not happen and make a disk slow where it must wait.
//
//   filecalls::OpenCounter count;           // opens made by this thread from now on
//   filecalls::slowOpens("/presets/", 1000); // the next open of such a path waits a second
//
// Every other open goes straight to the system's, as before.
#pragma once

#include <cstdint>
#include <string>

namespace filecalls
{
// Counts the files this thread opens inside a scope.
class OpenCounter
{
public:
    OpenCounter();
    int64_t opens() const;

private:
    int64_t start_;
};

// The next open (on any thread) of a path that contains `fragment` waits `milliseconds` first,
// as a slow disk holds up a read; once only.
void slowNextOpen(const std::string& fragment, int32_t milliseconds);
// Whether a slowed open has begun and ended.
bool slowOpenBegun();
bool slowOpenEnded();
} // namespace filecalls
