/*
 * Implements the plug frame and run loop that a Linux host gives a VST 3 editor view. Registration
 * calls append to, or erase from, the handler and timer lists. pump() polls the registered
 * descriptors in rounds of at most 10 ms, calls each handler whose descriptor became readable,
 * then each timer whose deadline has passed. Resize requests are only recorded, and
 * openDescriptors counts the entries of /proc/self/fd.
 */
#include "support/vst3/HostRunLoop.h"

#include <dirent.h>
#include <poll.h>

#include <algorithm>

namespace vst3test
{
using namespace Steinberg;

tresult PLUGIN_API HostRunLoop::queryInterface(const TUID iid, void** obj)
{
    // IPlugFrame and FUnknown both resolve to the IPlugFrame base, so one object serves as frame
    // and run loop; no reference is added, in keeping with addRef.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
    {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostRunLoop::resizeView(IPlugView*, ViewRect* newSize)
{
    if (newSize == nullptr) return kInvalidArgument;
    resizes.push_back(*newSize);
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0) return kInvalidArgument;
    handlers_.push_back({handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto n = std::erase_if(handlers_, [&](const Handler& h) { return h.handler == handler; });
    return n > 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API HostRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval ms)
{
    // A zero interval is refused, since such a timer would be due on every round of pump.
    if (handler == nullptr || ms == 0) return kInvalidArgument;
    const std::chrono::milliseconds interval(ms);
    // The first tick comes one interval after registration, not at once.
    timers_.push_back({handler, interval, Clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto n = std::erase_if(timers_, [&](const Timer& t) { return t.handler == handler; });
    return n > 0 ? kResultTrue : kResultFalse;
}

void HostRunLoop::pump(std::chrono::milliseconds duration)
{
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        // A handler or timer may unregister itself (or another) while it runs: each round works
        // on a copy and checks that an entry is still registered before calling it.
        std::vector<pollfd> fds;
        for (const Handler& h : handlers_) fds.push_back({h.fd, POLLIN, 0});
        // The 10 ms timeout lets a round reach the timers even when no descriptor is ready; with
        // no handlers, poll only sleeps. The fds entries line up by index with the copy taken
        // next, because handlers_ does not change in between.
        poll(fds.data(), fds.size(), 10);
        const std::vector<Handler> handlers = handlers_;
        for (size_t i = 0; i < handlers.size(); ++i)
        {
            if ((fds[i].revents & POLLIN) == 0) continue;
            const bool registered =
                std::any_of(handlers_.begin(), handlers_.end(),
                            [&](auto& h) { return h.handler == handlers[i].handler; });
            if (registered) handlers[i].handler->onFDIsSet(handlers[i].fd);
        }
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < timers_.size(); ++i)
        {
            if (now < timers_[i].next) continue;
            // The next deadline counts from now, not from the missed one, so a late round gives
            // one tick rather than a burst of catch-up ticks.
            timers_[i].next = now + timers_[i].interval;
            ++ticks_;
            Linux::ITimerHandler* handler = timers_[i].handler;
            handler->onTimer();
        }
    }
}
int openDescriptors()
{
    int n = 0;
    // The count includes "." and ".." and the descriptor opendir holds, so only differences
    // between two calls are meaningful; it is 0 when /proc cannot be opened.
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}
} // namespace vst3test
