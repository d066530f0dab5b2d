#include "gui/toolkit/BitmapResources.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "gui/toolkit/PngImages.h"

namespace
{
struct Resource
{
    std::vector<uint8_t> copy;                   // the bytes, when the registry holds a copy
    std::span<const uint8_t> png;                // the bytes: the copy, or the library's own
    std::vector<std::span<const uint8_t>> files; // into png
    int32_t decodes = 0;
};

std::map<int32_t, Resource>& registry()
{
    static std::map<int32_t, Resource> resources;
    return resources;
}

const Resource* find(int32_t id)
{
    auto it = registry().find(id);
    return it == registry().end() || it->second.files.empty() ? nullptr : &it->second;
}
} // namespace

void registerBitmapResource(int32_t id, const uint8_t* png, size_t size)
{
    Resource& r = registry()[id];
    r.copy.assign(png, png + size);
    r.png = r.copy;
    r.files = png::split(r.png);
}

void registerEmbeddedBitmapResource(int32_t id, const uint8_t* png, size_t size)
{
    Resource& r = registry()[id];
    r.copy = {};
    r.png = png != nullptr ? std::span<const uint8_t>(png, size) : std::span<const uint8_t>();
    r.files = png::split(r.png);
}

void unregisterBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it == registry().end()) return;
    it->second.copy = {};
    it->second.png = {};
    it->second.files.clear();
}

bool hasBitmapResource(int32_t id)
{
    return find(id) != nullptr;
}

cairo_surface_t* decodeBitmapResource(int32_t id)
{
    auto it = registry().find(id);
    if (it == registry().end() || it->second.files.empty()) return nullptr;
    ++it->second.decodes;
    return png::decodeStacked(it->second.files);
}

int32_t bitmapResourcePieceCount(int32_t id)
{
    const Resource* r = find(id);
    return r != nullptr ? static_cast<int32_t>(r->files.size()) : 0;
}

cairo_surface_t* decodeBitmapResourcePiece(int32_t id, int32_t frame)
{
    auto it = registry().find(id);
    if (it == registry().end() || frame < 0 ||
        static_cast<size_t>(frame) >= it->second.files.size())
        return nullptr;
    ++it->second.decodes;
    return png::decode(it->second.files[static_cast<size_t>(frame)]);
}

bool bitmapResourceSize(int32_t id, int32_t& width, int32_t& height)
{
    const Resource* r = find(id);
    if (r == nullptr) return false;
    int32_t w = 0, h = 0;
    for (const auto& file : r->files)
    {
        int32_t fw = 0, fh = 0;
        if (!png::headerSize(file, fw, fh)) return false;
        w = std::max(w, fw);
        h += fh;
    }
    width = w;
    height = h;
    return true;
}

int32_t bitmapResourceTwin(int32_t id)
{
    const Resource* r = find(id);
    if (r == nullptr) return id;
    for (const auto& [other, resource] : registry())
    {
        if (other == id) return id;
        if (resource.png.size() == r->png.size() &&
            std::equal(resource.png.begin(), resource.png.end(), r->png.begin()))
            return other;
    }
    return id;
}

int32_t bitmapResourceDecodeCount(int32_t id)
{
    auto it = registry().find(id);
    return it == registry().end() ? 0 : it->second.decodes;
}
