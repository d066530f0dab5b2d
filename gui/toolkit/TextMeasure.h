// TextMeasure: the width of a text in a font outside drawing (layout of fields and menus before
// they draw), measured exactly as a drawing context measures it.
#pragma once

#include <string_view>

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/CDrawContext.h"

// A drawing context on a one-pixel image, for measuring only.
SharedPointer<CDrawContext> makeMeasuringContext();
CCoord measureTextWidth(const CFontDesc* font, std::string_view text);
