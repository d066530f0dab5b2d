// PristineChild: runs work in a child process whose plug-in libraries are loaded afresh, and hands
// its plain-data result back through a pipe. A voice's oscillators draw from random states the
// library shares among all its instances (where a note starts in its cycle, the jitter of its
// edges), and a one-voice sound keeps the draws it made when its voice came on: in one process,
// every sound heard after another would depend on what was played before it, and on how many
// blocks the host rendered in between. A child starts from the libraries' pristine state, so two
// children that play the same thing hear the same samples.
#pragma once

#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include <cstdio>
#include <type_traits>

#include <sys/wait.h>
#include <unistd.h>

namespace pristine
{
// Answers whether the child delivered.
template <class Result, class Work>
bool inChild(Result& result, Work work)
{
    static_assert(std::is_trivially_copyable_v<Result>);
    int channel[2];
    if (pipe(channel) != 0) return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0)
    {
        close(channel[0]);
        // Earlier tests of this process may have used the libraries already.
        vst2test::QuillonLibrary::loadPristine();
        vst3test::PluginModule::instance().loadPristine();
        const Result answer = work();
        const auto* bytes = reinterpret_cast<const char*>(&answer);
        for (std::size_t sent = 0; sent < sizeof answer;)
        {
            const ssize_t n = write(channel[1], bytes + sent, sizeof answer - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        std::fflush(stdout);
        _exit(0);
    }
    close(channel[1]);
    auto* bytes = reinterpret_cast<char*>(&result);
    std::size_t got = 0;
    while (got < sizeof result)
    {
        const ssize_t n = read(channel[0], bytes + got, sizeof result - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof result && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace pristine
