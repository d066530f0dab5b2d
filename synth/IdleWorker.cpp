#include "synth/IdleWorker.h"

#include "platform/WakeSignal.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct WorkerState
{
    std::mutex mutex;
    std::vector<IdleWorker::Client*> clients;
    std::thread thread;
    // Each thread runs while the generation it was started with is the current one.
    uint64_t generation = 0;
};

// Wakes the thread before its period ends: a nudge, or a detach that stops it. Constant-initialised
// and never destroyed, so that the audio thread's first nudge allocates nothing.
constinit platform::WakeSignal wake;

WorkerState& state()
{
    // Never destroyed: a plug-in's last detach may come from a static destructor of its own.
    static WorkerState* s = new WorkerState;
    return *s;
}

void run(uint64_t generation)
{
    WorkerState& s = state();
    while (true)
    {
        {
            // The lock is held during the ticks, so that detach waits for a running tick.
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.generation != generation) return;
            for (IdleWorker::Client* c : s.clients) c->workerTick();
        }
        wake.wait(IdleWorker::kPeriodMs);
    }
}
} // namespace

void IdleWorker::attach(Client* client)
{
    if (client == nullptr) return;
    WorkerState& s = state();
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (std::find(s.clients.begin(), s.clients.end(), client) != s.clients.end()) return;
        s.clients.push_back(client);
        if (s.clients.size() > 1) return;
        // A thread that the last detach stopped may still be ending; it stops at the new
        // generation whatever happens.
        finished = std::move(s.thread);
        s.thread = std::thread(run, ++s.generation);
    }
    wake.signal();
    if (finished.joinable()) finished.join();
}

void IdleWorker::detach(Client* client)
{
    WorkerState& s = state();
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = std::find(s.clients.begin(), s.clients.end(), client);
        if (it == s.clients.end()) return;
        s.clients.erase(it);
        if (!s.clients.empty()) return;
        ++s.generation;
        finished = std::move(s.thread);
    }
    wake.signal();
    if (finished.joinable()) finished.join();
}

void IdleWorker::nudge()
{
    wake.signal();
}

int32_t IdleWorker::clientCount()
{
    WorkerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int32_t>(s.clients.size());
}

bool IdleWorker::running()
{
    WorkerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.thread.joinable();
}
