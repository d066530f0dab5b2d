// HostRunLoop: the plug frame and run loop a Linux host gives a VST 3 editor view, for tests and
// the editor check host. It keeps the view's file-descriptor handlers and timers and runs them
// from pump(): a handler when its descriptor is readable, a timer each time its interval passes.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

namespace vst3test
{
class HostRunLoop : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    using Clock = std::chrono::steady_clock;

    // Lives on its owner's stack: no reference counting.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override;
    Steinberg::tresult PLUGIN_API
    unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Runs handlers and timers for the given time.
    void pump(std::chrono::milliseconds duration);
    size_t handlerCount() const { return handlers_.size(); }
    size_t timerCount() const { return timers_.size(); }
    int32_t timerTicks() const { return ticks_; }
    std::vector<Steinberg::ViewRect> resizes;

private:
    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point next;
    };
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    int32_t ticks_ = 0;
};

// The process's open file descriptors, to see that an editor's openings leave none behind.
int openDescriptors();
} // namespace vst3test
