// PortableRandom: x' = 214013 x + 2531011 (mod 2^32), answering bits 16..30.
#include "platform/PortableRandom.h"

#include <atomic>

namespace platform
{
int32_t PortableRandom::next()
{
    state_ = step(state_);
    return numberOf(state_);
}

int32_t portableRand()
{
    // Two threads drawing at once never take the same step (nor lose one).
    static std::atomic<uint32_t> state{1};
    uint32_t was = state.load(std::memory_order_relaxed);
    while (!state.compare_exchange_weak(was, PortableRandom::step(was), std::memory_order_relaxed))
    {
    }
    return PortableRandom::numberOf(PortableRandom::step(was));
}
} // namespace platform
