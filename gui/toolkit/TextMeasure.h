// TextMeasure: the width of a text in a font outside drawing (layout of fields and menus before
// they draw), measured exactly as a drawing context measures it; and texts cut to a room, never
// through a character, ending with an ellipsis where something was cut.
#pragma once

#include <string>
#include <string_view>

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/CDrawContext.h"

// A drawing context on a one-pixel image, for measuring only.
SharedPointer<CDrawContext> makeMeasuringContext();
CCoord measureTextWidth(const CFontDesc* font, std::string_view text);
// The longest start of a UTF-8 text of at most `bytes` bytes that ends between two characters.
std::string_view cutAtCharacter(std::string_view text, size_t bytes);
// The first `characters` characters of a UTF-8 text (the whole text when it has no more).
std::string_view firstCharacters(std::string_view text, size_t characters);
// The text when it fits the width in the context's font; else its longest start that fits with
// "\u2026" after it.
std::string fitWithEllipsis(CDrawContext& context, std::string_view text, CCoord width);
