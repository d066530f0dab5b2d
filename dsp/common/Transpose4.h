// Transpose4: a 4 x 4 block of floats or doubles transposed in registers, for the code that keeps
// four filters or four samples side by side in one vector (the line filters' lanes and designs).
// Called inside their sample loops; always inlined, so it takes the vector build of its caller.
#pragma once

#include <cstdint>

namespace dsp
{
using Float4x = float __attribute__((vector_size(16)));

// out[j][i] = in[i][j].
[[gnu::always_inline]] inline void transpose4(const Float4x (&in)[4], Float4x (&out)[4])
{
    using Int4x = int32_t __attribute__((vector_size(16)));
    const Float4x t0 = __builtin_shuffle(in[0], in[1], Int4x{0, 4, 1, 5});
    const Float4x t1 = __builtin_shuffle(in[2], in[3], Int4x{0, 4, 1, 5});
    const Float4x t2 = __builtin_shuffle(in[0], in[1], Int4x{2, 6, 3, 7});
    const Float4x t3 = __builtin_shuffle(in[2], in[3], Int4x{2, 6, 3, 7});
    out[0] = __builtin_shuffle(t0, t1, Int4x{0, 1, 4, 5});
    out[1] = __builtin_shuffle(t0, t1, Int4x{2, 3, 6, 7});
    out[2] = __builtin_shuffle(t2, t3, Int4x{0, 1, 4, 5});
    out[3] = __builtin_shuffle(t2, t3, Int4x{2, 3, 6, 7});
}

using Double4x = double __attribute__((vector_size(32)));

// out[j][i] = in[i][j], for doubles: pairs within each 128-bit half first, then the halves, so
// that every step is a shuffle within or across the halves of two registers.
[[gnu::always_inline]] inline void transpose4(const Double4x (&in)[4], Double4x (&out)[4])
{
    const Double4x t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 2, 6);
    const Double4x t1 = __builtin_shufflevector(in[0], in[1], 1, 5, 3, 7);
    const Double4x t2 = __builtin_shufflevector(in[2], in[3], 0, 4, 2, 6);
    const Double4x t3 = __builtin_shufflevector(in[2], in[3], 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
} // namespace dsp
