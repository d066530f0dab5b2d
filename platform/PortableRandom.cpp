// PortableRandom: x' = 214013 x + 2531011 (mod 2^32), answering bits 16..30.
#include "platform/PortableRandom.h"

namespace platform
{
int32_t PortableRandom::next()
{
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
}

int32_t portableRand()
{
    static PortableRandom sequence;
    return sequence.next();
}
} // namespace platform
