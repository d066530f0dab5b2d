#include "gui/toolkit/PngImages.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace png
{
namespace
{
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The length of the PNG file at the start of bytes (signature to the end of IEND), 0 when none.
size_t fileLength(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return 0;
    size_t at = 8;
    while (bytes.size() - at >= 12)
    {
        const uint32_t length = bigEndian(bytes.data() + at);
        if (length > bytes.size() - at - 12) return 0;
        const bool end = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) return at;
    }
    return 0;
}

struct Reader
{
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes.size() - r->position < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->position, length);
    r->position += length;
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

std::vector<std::span<const uint8_t>> split(std::span<const uint8_t> bytes)
{
    std::vector<std::span<const uint8_t>> files;
    while (!bytes.empty())
    {
        const size_t length = fileLength(bytes);
        if (length == 0) return {};
        files.push_back(bytes.first(length));
        bytes = bytes.subspan(length);
    }
    return files;
}

bool headerSize(std::span<const uint8_t> file, int32_t& width, int32_t& height)
{
    // Signature, then the IHDR chunk: length, type, width, height.
    if (file.size() < 24 || std::memcmp(file.data(), kSignature, 8) != 0 ||
        std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = bigEndian(file.data() + 16), h = bigEndian(file.data() + 20);
    if (w == 0 || h == 0 || w > 32767 || h > 1000000) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

cairo_surface_t* decode(std::span<const uint8_t> file)
{
    Reader reader{file};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

cairo_surface_t* decodeStacked(const std::vector<std::span<const uint8_t>>& files)
{
    if (files.size() == 1) return decode(files[0]);
    int32_t width = 0, height = 0;
    for (const auto& f : files)
    {
        int32_t w = 0, h = 0;
        if (!headerSize(f, w, h)) return nullptr;
        width = std::max(width, w);
        height += h;
    }
    if (files.empty() || height > 1000000) return nullptr;
    cairo_surface_t* stacked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(stacked);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    double top = 0;
    bool ok = cairo_surface_status(stacked) == CAIRO_STATUS_SUCCESS;
    for (size_t i = 0; ok && i < files.size(); ++i)
    {
        cairo_surface_t* frame = decode(files[i]);
        if (frame == nullptr)
        {
            ok = false;
            break;
        }
        cairo_set_source_surface(cr, frame, 0, top);
        cairo_rectangle(cr, 0, top, cairo_image_surface_get_width(frame),
                        cairo_image_surface_get_height(frame));
        cairo_fill(cr);
        top += cairo_image_surface_get_height(frame);
        cairo_surface_destroy(frame);
    }
    cairo_destroy(cr);
    if (!ok)
    {
        cairo_surface_destroy(stacked);
        return nullptr;
    }
    cairo_surface_flush(stacked);
    return stacked;
}
} // namespace png
