// Shelf set B of the design tables (the equaliser's shelves): 21 frequencies x 6 Q values x
// 31 gains, cell (i, j, k) at i x 186 + j x 31 + k.
//
// Neutral cells: no correction, kind 6, every corrected parameter missing, so the shelves are
// plain prewarped designs at the applied values.
#include <array>
#include <cstddef>

#include "dsp/voice/FilterDesignTables.h"

namespace
{
constexpr ShelfGridData neutralShelves()
{
    ShelfGridData d{};
    for (std::size_t c = 0; c < 3906; ++c)
    {
        d.sincCentre[c] = 0.5f;
        d.kind[c] = 6;
    }
    return d;
}
} // namespace

const ShelfGridData kShelfSetB = neutralShelves();
