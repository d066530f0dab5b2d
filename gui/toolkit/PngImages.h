// PngImages: PNG files held in memory, one alone or several in a row (a film strip stored frame by
// frame, each frame its own file): where each file lies, the size its header gives, and decoding
// one file, or every file of the row stacked downwards into one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace png
{
// The files of a row of bytes, in order; empty when the bytes are not whole PNG files.
std::vector<std::span<const uint8_t>> split(std::span<const uint8_t> bytes);
// Width and height from a file's header; false when it has none.
bool headerSize(std::span<const uint8_t> file, int32_t& width, int32_t& height);
// A new image surface that the caller owns; null when the file does not decode.
cairo_surface_t* decode(std::span<const uint8_t> file);
// The files' images one below the other (the widest sets the width); null when one fails.
cairo_surface_t* decodeStacked(const std::vector<std::span<const uint8_t>>& files);
} // namespace png
