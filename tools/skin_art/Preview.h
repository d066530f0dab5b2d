// Preview: the whole editor at 100% composed from the drawn bitmaps, with every main-panel
// control, the effects page, the open lid and the keyboard in place, for a person to judge the
// look. Nothing of it is embedded.
#pragma once

#include <cairo.h>

#include <map>
#include <string>

#include "tools/skin_art/ArtDrawing.h"

namespace art
{

void writePreview(const std::string& path, const std::map<int, cairo_surface_t*>& surfaces,
                  const SizeLookup& sizes);

} // namespace art
