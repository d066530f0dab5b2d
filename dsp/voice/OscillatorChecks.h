// OscillatorChecks: the oscillator's index checks, shared by its source files. They are on in
// debug builds and under AddressSanitizer and compiled out of release builds, where they would
// cost the per-sample paths.
#pragma once

#include <cstdlib>

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define OSC_CHECK(condition)                                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(condition)) std::abort();                                                            \
    } while (false)
#else
#define OSC_CHECK(condition)                                                                       \
    do                                                                                             \
    {                                                                                              \
    } while (false)
#endif
