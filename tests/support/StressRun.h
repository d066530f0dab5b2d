// StressRun: what the thread stress tests share. How long they run (the environment variable
// TS_STRESS_SECONDS, else the test's short default, so that a long run needs no rebuild), the
// sixteen parameters one learned controller moves together (their values in a saved memory tell
// which block stored them), and a watchdog that ends the whole program with a report when a watched
// call does not return within a generous bound: a call that hangs can never be joined, so the
// report is the test's verdict
// ("HANG: ..." on the error stream, exit code 3).
#pragma once

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/MidiLearn.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace stress
{
// The run's length in seconds: TS_STRESS_SECONDS when it holds a positive number, else `fallback`.
inline double seconds(double fallback)
{
    const char* text = std::getenv("TS_STRESS_SECONDS");
    if (text == nullptr) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0.0 ? value : fallback;
}

constexpr int32_t kStamped = MidiLearn::kRowEntries;
constexpr std::array<ParamId, kStamped> kStampIds = {83, 84, 85, 86, 87, 88, 89, 90,
                                                     91, 92, 93, 94, 95, 96, 97, 101};
using Stamp = std::array<float, kStamped>;

inline Stamp stampOf(const PresetMemory& memory)
{
    Stamp s{};
    for (int32_t i = 0; i < kStamped; ++i) s[i] = memory.values[ParamTable::slot(kStampIds[i])];
    return s;
}

inline int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Watches up to kLanes threads; each marks the calls it makes. Not a timing check: the bound is
// far beyond any call's length on a loaded machine, and only a call that never returns meets it.
class Watchdog
{
public:
    static constexpr int32_t kLanes = 4;

    explicit Watchdog(std::chrono::seconds bound) : boundNs_(bound.count() * 1000000000LL)
    {
        for (auto& s : since_) s.store(0);
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        stop_.store(true);
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void enter(int32_t lane, const char* what)
    {
        what_[lane].store(what);
        since_[lane].store(nowNs());
    }
    void leave(int32_t lane) { since_[lane].store(0); }

    // A watched call: enter, the call, leave.
    template <typename F>
    auto watch(int32_t lane, const char* what, F&& f)
    {
        struct Leave
        {
            Watchdog& w;
            int32_t lane;
            ~Leave() { w.leave(lane); }
        };
        enter(lane, what);
        Leave leave{*this, lane};
        return f();
    }

private:
    void watch()
    {
        while (!stop_.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int64_t now = nowNs();
            for (int32_t lane = 0; lane < kLanes; ++lane)
            {
                const int64_t since = since_[lane].load();
                if (since == 0 || now - since < boundNs_) continue;
                std::fprintf(stderr, "HANG: %s (thread %d) did not return within %lld s\n",
                             what_[lane].load(), static_cast<int>(lane),
                             static_cast<long long>(boundNs_ / 1000000000LL));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    const int64_t boundNs_;
    std::array<std::atomic<int64_t>, kLanes> since_;
    std::array<std::atomic<const char*>, kLanes> what_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
} // namespace stress
