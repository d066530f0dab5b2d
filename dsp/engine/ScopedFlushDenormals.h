// ScopedFlushDenormals: flush-to-zero and denormals-are-zero for the duration of a render call.
//
// The modules flush their own states below their thresholds; this is the safety net beneath
// them, so that a decaying tail can never make the processor crawl through denormal arithmetic.
// The previous control state is restored when the scope ends, so the host's own settings are
// left as they were.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushBits); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved_); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned kFlushBits = 0x8040; // FTZ (bit 15) and DAZ (bit 6)
    unsigned saved_;
};
#else
class ScopedFlushDenormals
{
};
#endif
