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
    // The state after `state`.
    static uint32_t step(uint32_t state) { return state * 214013u + 2531011u; }
    // The number a state answers.
    static int32_t numberOf(uint32_t state)
    {
        return static_cast<int32_t>((state >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

// The process-wide sequence. Any thread may draw from it (hosts make instances on several of
// theirs at once): each draw takes its own step of the one sequence.
int32_t portableRand();
} // namespace platform
