// BitmapResources: the process-wide registry of PNG images by integer resource id, from which
// bitmaps load. The build registers the skin images linked into the library, where they stay (the
// registry points at them: one mapping of the library's bytes serves every instance); tests
// register images of their own, which the registry copies. Each decode is counted per id, so
// callers can see when an image is loaded again.
//
// An image is one PNG file, or a film strip stored as several files in a row, each a piece of
// equal height (a few frames), so that a bitmap decodes only the pieces it draws. Sizes come from
// the files' headers, without decoding. Ids whose bytes are the same are twins: bitmaps may share
// the decoded pixels of one.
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

// Decodes the image of id into a new image surface that the caller owns (a strip's frames stacked
// downwards); null when the id has no image or its bytes are no valid PNG.
cairo_surface_t* decodeBitmapResource(int32_t id);
// The number of files the image of id is stored as (1 for a plain image; 0 for none), and one
// of them decoded alone (null for one it does not have).
int32_t bitmapResourcePieceCount(int32_t id);
cairo_surface_t* decodeBitmapResourcePiece(int32_t id, int32_t piece);
// Width and height of the whole image (a strip's frames stacked) from the files' headers; false
// when the id has no readable image.
bool bitmapResourceSize(int32_t id, int32_t& width, int32_t& height);
// The smallest id registered with the same bytes as id (id itself when none is smaller).
int32_t bitmapResourceTwin(int32_t id);

// How many times the image of id has been decoded since the process started (a strip's
// piece decoded alone counts as well).
int32_t bitmapResourceDecodeCount(int32_t id);
