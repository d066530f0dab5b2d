// PerThreadBuffers: a block of bytes of its own for each thread that asks, so that what one
// thread was handed stays whole while another thread asks for its own, until the same thread asks
// again (a host that saves an instance's state from two threads at once copies each answer while
// the other call writes).
//
// A thread's block is made at its first call; up to kThreads threads keep theirs. Beyond that the
// block that has waited longest since its thread last asked is handed on. Never for the audio
// thread: the first call of a thread allocates, and the calls take turns under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PerThreadBuffers
{
public:
    static constexpr size_t kThreads = 16;

    explicit PerThreadBuffers(size_t bytes) : bytes_(bytes) {}

    // The calling thread's block (bytes() long).
    unsigned char* forThisThread();
    size_t bytes() const { return bytes_; }

private:
    struct Entry
    {
        std::thread::id thread;
        uint64_t lastUse = 0;
        std::unique_ptr<unsigned char[]> block;
    };
    const size_t bytes_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t uses_ = 0;
};
