// BitmapResources: the process-wide registry of PNG images by integer resource id, from which
// bitmaps load. The build registers the skin images linked into the library, where they stay (the
// registry points at them: one mapping of the library's bytes serves every instance); tests
// register images of their own, which the registry copies. Each decode is counted per id, so
// callers can see when an image is loaded again.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

// Stores a copy of the PNG bytes under id, replacing any earlier image of that id.
void registerBitmapResource(int32_t id, const uint8_t* png, size_t size);
// Registers PNG bytes that stay in place for the life of the process (linked into the library)
// without copying them, replacing any earlier image of that id.
void registerEmbeddedBitmapResource(int32_t id, const uint8_t* png, size_t size);
void unregisterBitmapResource(int32_t id);
bool hasBitmapResource(int32_t id);

// The width and height in pixels that the image of id states in its header, without decoding it
// (a large image decodes into megabytes); false, leaving both alone, when the id has no image or
// its bytes start with no PNG header.
bool bitmapResourceSize(int32_t id, int32_t& width, int32_t& height);

// Decodes the image of id into a new image surface that the caller owns; null when the id has no
// image or its bytes are no valid PNG.
cairo_surface_t* decodeBitmapResource(int32_t id);

// How many times the image of id has been decoded since the process started.
int32_t bitmapResourceDecodeCount(int32_t id);
