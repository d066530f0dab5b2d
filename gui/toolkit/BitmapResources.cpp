#include "gui/toolkit/BitmapResources.h"

#include <cairo.h>
#include <cstring>
#include <map>
#include <vector>

namespace
{
struct Resource
{
    std::vector<uint8_t> copy; // the bytes, when the registry holds a copy
    const uint8_t* png = nullptr;
    size_t size = 0;
    int32_t decodes = 0;
};

std::map<int32_t, Resource>& registry()
{
    static std::map<int32_t, Resource> resources;
    return resources;
}

struct ReadCursor
{
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->size - cursor->position < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes + cursor->position, length);
    cursor->position += length;
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

void registerBitmapResource(int32_t id, const uint8_t* png, size_t size)
{
    Resource& r = registry()[id];
    r.copy.assign(png, png + size);
    r.png = r.copy.data();
    r.size = r.copy.size();
}

void registerEmbeddedBitmapResource(int32_t id, const uint8_t* png, size_t size)
{
    Resource& r = registry()[id];
    r.copy = {};
    r.png = png;
    r.size = png ? size : 0;
}

void unregisterBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it == registry().end()) return;
    it->second.copy = {};
    it->second.png = nullptr;
    it->second.size = 0;
}

bool hasBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    return it != registry().end() && it->second.size > 0;
}

bool bitmapResourceSize(int32_t id, int32_t& width, int32_t& height)
{
    // The signature, then the first chunk: its length (13), its type "IHDR", and the width and
    // height as big-endian 32-bit numbers.
    static constexpr uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                          0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    auto it = registry().find(id);
    if (it == registry().end() || it->second.size < 24) return false;
    const uint8_t* p = it->second.png;
    if (std::memcmp(p, kHead, sizeof kHead) != 0) return false;
    auto number = [](const uint8_t* q)
    { return (uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3]; };
    const uint32_t w = number(p + 16);
    const uint32_t h = number(p + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

cairo_surface_t* decodeBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it == registry().end() || it->second.size == 0) return nullptr;
    ++it->second.decodes;
    ReadCursor cursor{it->second.png, it->second.size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &cursor);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

int32_t bitmapResourceDecodeCount(int32_t id)
{
    auto it = registry().find(id);
    return it == registry().end() ? 0 : it->second.decodes;
}
