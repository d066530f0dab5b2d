#include "gui/toolkit/CFontDesc.h"

namespace
{
// Each holds its first reference for the whole process, so no user can release it to zero.
CFontDesc& standardFont(CCoord size)
{
    static CFontDesc* const fonts[] = {new CFontDesc("Arial", 12), new CFontDesc("Arial", 18),
                                       new CFontDesc("Arial", 14), new CFontDesc("Arial", 9),
                                       new CFontDesc("Arial", 10)};
    for (CFontDesc* f : fonts)
        if (f->getSize() == size) return *f;
    return *fonts[0];
}
} // namespace

const CFontRef kNormalFont = &standardFont(12);
const CFontRef kNormalFontVeryBig = &standardFont(18);
const CFontRef kNormalFontBig = &standardFont(14);
const CFontRef kNormalFontVerySmall = &standardFont(9);
const CFontRef kNormalFontSmaller = &standardFont(10);
