#include "synth/IdleWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct WorkerState
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<IdleWorker::Client*> clients;
    std::thread thread;
    // Each thread runs while the generation it was started with is the current one.
    uint64_t generation = 0;
};

WorkerState& state()
{
    // Never destroyed: a plug-in's last detach may come from a static destructor of its own.
    static WorkerState* s = new WorkerState;
    return *s;
}

void run(uint64_t generation)
{
    WorkerState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (s.generation == generation)
    {
        // The lock is held during the ticks, so that detach waits for a running tick.
        for (IdleWorker::Client* c : s.clients) c->workerTick();
        s.wake.wait_for(lock, std::chrono::milliseconds(IdleWorker::kPeriodMs),
                        [&s, generation] { return s.generation != generation; });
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
    s.wake.notify_all();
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
    s.wake.notify_all();
    if (finished.joinable()) finished.join();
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
