#include "gui/toolkit/BitmapResources.h"

#include <cairo.h>
#include <cstring>
#include <map>
#include <vector>

namespace
{
struct Resource
{
    std::vector<uint8_t> png;
    int32_t decodes = 0;
};

std::map<int32_t, Resource>& registry()
{
    static std::map<int32_t, Resource> resources;
    return resources;
}

struct ReadCursor
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->bytes->size() - cursor->position < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes->data() + cursor->position, length);
    cursor->position += length;
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

void registerBitmapResource(int32_t id, const uint8_t* png, size_t size)
{
    Resource& r = registry()[id];
    r.png.assign(png, png + size);
}

void unregisterBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it != registry().end()) it->second.png.clear();
}

bool hasBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    return it != registry().end() && !it->second.png.empty();
}

cairo_surface_t* decodeBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it == registry().end() || it->second.png.empty()) return nullptr;
    ++it->second.decodes;
    ReadCursor cursor{&it->second.png, 0};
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
