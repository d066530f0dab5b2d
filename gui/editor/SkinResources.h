// SkinResources: the skin bitmaps drawn at build time and linked into the library, as PNG images
// by resource id.
#pragma once

#include <cstdint>
#include <span>

// Registers every skin image with the bitmap resources (replacing images of the same ids).
void registerSkinResources();
// The ids of every skin image, in the order of the art manifest.
std::span<const int32_t> skinResourceIds();
