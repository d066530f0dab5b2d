// PerThreadBuffers: finding or making the calling thread's block.
#include "synth/PerThreadBuffers.h"

#include <cstring>

unsigned char* PerThreadBuffers::forThisThread()
{
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    ++uses_;
    Entry* oldest = nullptr;
    for (Entry& e : entries_)
    {
        if (e.thread == me)
        {
            e.lastUse = uses_;
            return e.block.get();
        }
        if (oldest == nullptr || e.lastUse < oldest->lastUse) oldest = &e;
    }
    if (entries_.size() >= kThreads && oldest != nullptr)
    {
        oldest->thread = me;
        oldest->lastUse = uses_;
        return oldest->block.get();
    }
    Entry e;
    e.thread = me;
    e.lastUse = uses_;
    e.block = std::make_unique<unsigned char[]>(bytes_);
    std::memset(e.block.get(), 0, bytes_);
    entries_.push_back(std::move(e));
    return entries_.back().block.get();
}
