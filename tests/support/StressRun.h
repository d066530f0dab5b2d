// StressRun: what the thread stress tests share. How long they run: their time (the environment
// variable TS_STRESS_SECONDS, else the test's short default, so that a long run needs no rebuild),
// and past it until the counts they judge are reached, so that a busy machine makes a run longer,
// never failed (a Run, below). The sixteen parameters one learned controller moves together (their
// values in a saved memory tell which block stored them), and a watchdog that ends the whole
// program with a report when a watched call does not return within a generous bound: a call that
// hangs can never be joined, so the report is the test's verdict
// ("HANG: ..." on the error stream, exit code 3).
#pragma once

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/MidiLearn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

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

// A count a run must take past a mark before it ends: what it counts (the report names it) and
// how the thread that drives the run reads it: an atomic of another thread, a plain count of its
// own, or a function (a sum of counts).
struct Goal
{
    template <typename Counter>
    Goal(const char* name, const Counter& counter, int64_t above) : what(name), moreThan(above)
    {
        if constexpr (std::is_invocable_v<const Counter&>)
            read = counter;
        else if constexpr (requires { counter.load(); })
            read = [&counter] { return static_cast<int64_t>(counter.load()); };
        else
            read = [&counter] { return static_cast<int64_t>(counter); };
    }
    const char* what;
    int64_t moreThan;
    std::function<int64_t()> read;
};

// A stress run's length: its time, then on until every goal is reached. A slow or busy machine
// only makes it longer; it gives up when a count short of its goal has not moved for kStalled (a
// thread that hangs outside the watchdog's calls, or never gets a core), or at the ceiling, far
// beyond its time. Driven from one thread: a loop's condition (over()) or wait().
class Run
{
public:
    static constexpr std::chrono::seconds kStalled{60};
    static constexpr std::chrono::seconds kCeiling{600};

    Run(double seconds, std::vector<Goal> goals)
        : goals_(std::move(goals)), start_(Clock::now()),
          end_(start_ +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))),
          last_(goals_.size(), -1), moved_(goals_.size(), start_)
    {
    }

    // True once the time has passed with every goal reached, or once the run gave up (which it
    // says on the error stream at once: a thread that hangs may never be joined).
    bool over()
    {
        if (over_) return true;
        const Clock::time_point now = Clock::now();
        bool all = true, stalled = false;
        for (size_t i = 0; i < goals_.size(); ++i)
        {
            const int64_t count = goals_[i].read();
            if (count > goals_[i].moreThan) continue;
            all = false;
            if (count != last_[i])
            {
                last_[i] = count;
                moved_[i] = now;
            }
            else if (now - moved_[i] >= kStalled)
                stalled = true;
        }
        if (!(all && now >= end_) && !stalled && now < end_ + kCeiling) return false;
        over_ = true;
        reached_ = all;
        stopped_ = now;
        if (!reached_) std::fprintf(stderr, "%s\n", report().c_str());
        return true;
    }

    // Waits on this thread, in short steps, until over().
    void wait()
    {
        while (!over()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The run's length in seconds (until now while it goes on).
    double seconds() const
    {
        return std::chrono::duration<double>((over_ ? stopped_ : Clock::now()) - start_).count();
    }

    // The verdict on the counts: every goal reached, or which counts stopped where.
    ::testing::AssertionResult reachedItsCounts() const
    {
        if (over_ && reached_) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << report();
    }

private:
    using Clock = std::chrono::steady_clock;

    std::string report() const
    {
        const Clock::time_point at = over_ ? stopped_ : Clock::now();
        char line[160];
        std::snprintf(line, sizeof line, "stress run gave up after %.1f s:", seconds());
        std::string text = line;
        const char* separator = " ";
        for (size_t i = 0; i < goals_.size(); ++i)
        {
            const int64_t count = goals_[i].read();
            if (count > goals_[i].moreThan) continue;
            std::snprintf(line, sizeof line,
                          "%s%s stopped at %lld (more than %lld wanted), "
                          "unchanged for %.0f s",
                          separator, goals_[i].what, static_cast<long long>(count),
                          static_cast<long long>(goals_[i].moreThan),
                          std::chrono::duration<double>(at - moved_[i]).count());
            text += line;
            separator = "; ";
        }
        return text;
    }

    const std::vector<Goal> goals_;
    const Clock::time_point start_, end_;
    std::vector<int64_t> last_;
    std::vector<Clock::time_point> moved_;
    bool over_ = false, reached_ = false;
    Clock::time_point stopped_{};
};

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
