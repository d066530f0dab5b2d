// PortableRandom: the small pseudo-random generator of the preset identifiers and instance numbers.
//
// Numbers run 0..32767 on every system (the C library's rand() does not: its range differs
// between run-time libraries, and the identifier arithmetic relies on this one). The sequence is a
// linear congruential generator that starts from 1 unless seeded, like an unseeded rand().
#pragma once

#include <cstdint>

namespace platform
{
class PortableRandom
{
public:
    static constexpr int32_t kMax = 32767;

    explicit PortableRandom(uint32_t seed = 1) : state_(seed) {}
    // The next number, 0..kMax.
    int32_t next();

private:
    uint32_t state_;
};

// The process-wide sequence (used on the user-interface thread only).
int32_t portableRand();
} // namespace platform
