// WaitBackoff: how a thread other than a real-time audio thread waits for a moment that another
// thread brings about (a block's end, another holder's copy of the memories).
//
// It looks again at once a few times, then lets other threads run between looks, then sleeps a
// little between them: a wait of microseconds ends at once, and a long one (the thread waited
// for was stopped by a machine whose cores are all busy) never takes that thread's time on the
// cores it shares. One object per wait: pause() between two looks.
#pragma once

#include <cstdint>

namespace platform
{
class WaitBackoff
{
public:
    static constexpr uint32_t kSpins = 64;
    static constexpr uint32_t kYields = 64;
    static constexpr int32_t kSleepMicroseconds = 50;

    void pause();

private:
    uint32_t looks_ = 0;
};
} // namespace platform
