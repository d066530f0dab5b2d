// SharedRandomState: a process-wide random state (a logistic map's x, a seed counter) that every
// engine of the process steps in turn.
//
// The sequence of values depends on the order in which instances call it, as an analog
// instrument's would; what matters is that two engines on different host threads never tear the
// state. Each advance is one atomic read-modify-write (a compare-exchange loop), so the audio
// thread never waits on a lock.
//
// Every state links itself into one process-wide list when it is built, so that
// restartSharedRandomStates() can put all of them back to their initial values: reference renders
// and their checks call it before they build an engine, so that what ran before in the process
// does not change what they hear. Nothing on the audio path calls it.
#pragma once

#include <atomic>

class SharedRandomStateLink
{
public:
    SharedRandomStateLink(const SharedRandomStateLink&) = delete;
    SharedRandomStateLink& operator=(const SharedRandomStateLink&) = delete;

    // Puts every state of the process back to its initial value (not thread-safe against
    // engines that step the states meanwhile).
    static void restartAll()
    {
        for (SharedRandomStateLink* s = head().load(std::memory_order_acquire); s; s = s->next_)
            s->restart();
    }

protected:
    SharedRandomStateLink()
    {
        // The states are statics that are never destroyed before the process ends; a
        // compare-exchange push keeps two threads that build their first engine at once apart.
        next_ = head().load(std::memory_order_relaxed);
        while (!head().compare_exchange_weak(next_, this, std::memory_order_release,
                                             std::memory_order_relaxed))
        {
        }
    }
    ~SharedRandomStateLink() = default;
    virtual void restart() = 0;

private:
    static std::atomic<SharedRandomStateLink*>& head()
    {
        static std::atomic<SharedRandomStateLink*> first{nullptr};
        return first;
    }
    SharedRandomStateLink* next_ = nullptr;
};

template <class T>
class SharedRandomState final : private SharedRandomStateLink
{
public:
    explicit SharedRandomState(T initial) : initial_(initial), state_(initial) {}

    // Replaces the state by step(state) atomically and answers the new state.
    template <class Step>
    T advance(Step step)
    {
        T old = state_.load(std::memory_order_relaxed);
        T next = step(old);
        while (!state_.compare_exchange_weak(old, next, std::memory_order_relaxed))
            next = step(old);
        return next;
    }

    T load() const { return state_.load(std::memory_order_relaxed); }
    void store(T value) { state_.store(value, std::memory_order_relaxed); }

private:
    void restart() override { state_.store(initial_, std::memory_order_relaxed); }

    const T initial_;
    std::atomic<T> state_;
};

// Every process-wide random state back to its initial value (for reference renders and tests).
inline void restartSharedRandomStates()
{
    SharedRandomStateLink::restartAll();
}
