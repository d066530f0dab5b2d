// BitmapResources: the process-wide registry of PNG images by integer resource id, from which
// bitmaps load. The build registers the skin images linked into the library; tests register images
// of their own. Each decode is counted per id, so callers can see when an image is loaded again.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

// Stores a copy of the PNG bytes under id, replacing any earlier image of that id.
void registerBitmapResource(int32_t id, const uint8_t* png, size_t size);
void unregisterBitmapResource(int32_t id);
bool hasBitmapResource(int32_t id);

// Decodes the image of id into a new image surface that the caller owns; null when the id has no
// image or its bytes are no valid PNG.
cairo_surface_t* decodeBitmapResource(int32_t id);

// How many times the image of id has been decoded since the process started.
int32_t bitmapResourceDecodeCount(int32_t id);
