// IdleWorker: one background thread per process that runs the idle housekeeping of the objects
// attached to it, for a plug-in that gets no call on the host's user-interface thread: a VST 2
// plug-in without its editor open, a VST 3 processor whose host offers no run loop.
//
// The housekeeping reads and writes files (preset loads for program changes, the shared instance
// file), which must never happen on the audio thread. The thread calls every attached client's
// workerTick about every kPeriodMs milliseconds, one client after another; what a tick produces
// reaches the audio thread through the clients' own lock-free hand-overs (the staged preset). The
// thread starts with the first attached client and ends with the last detached one, so that
// unloading the plug-in leaves no thread behind. nudge() runs the ticks at once instead of at the
// end of the period: the audio thread calls it when a program change comes, which the
// housekeeping then loads while the keys pressed with it wait.
//
// attach and detach may be called from any thread but never from inside a tick. detach returns
// only when no tick of that client runs and none will run again, so the client may be destroyed
// right after it.
#pragma once

#include <cstdint>

class IdleWorker
{
public:
    static constexpr int32_t kPeriodMs = 50;

    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void workerTick() = 0;
    };

    // Adding a client twice or detaching one that is not attached does nothing.
    static void attach(Client* client);
    static void detach(Client* client);
    // Any thread, the audio thread included: no lock, no allocation (a futex wake at most).
    static void nudge();
    static int32_t clientCount();
    static bool running();
};
