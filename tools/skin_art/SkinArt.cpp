// Skin art generator: draws every skin bitmap of the editor with cairo from the manifest (one line
// per bitmap: id, size at 100%, frame count and drawing recipe) and writes them as PNG files, one
// blob of all of them with a generated source that registers each by id, and a contact sheet.
//
// Usage: ts_skin_art <manifest> <output directory>
//
// The output depends only on the manifest, this program and the font files, so the same inputs
// give the same bytes. Control names and section titles on the background come from the panel
// layout and the skin tables that the editor builds its controls from.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui/editor/PanelLayout.h"
#include "gui/editor/SkinTables.h"
#include "gui/toolkit/Toolkit.h"
#include "tools/skin_art/ArtDrawing.h"
#include "tools/skin_art/Preview.h"

namespace
{

struct Item
{
    int id = 0;
    int width = 0;
    int height = 0; // of one frame
    int frames = 1;
    std::string recipe;
    std::map<std::string, std::string> options;

    std::string text(const std::string& key) const
    {
        auto it = options.find(key);
        if (it == options.end()) return {};
        std::string s = it->second;
        std::replace(s.begin(), s.end(), '_', ' ');
        return s;
    }
    double number(const std::string& key, double fallback) const
    {
        auto it = options.find(key);
        return it == options.end() ? fallback : std::atof(it->second.c_str());
    }
};

// Every recipe drawFrame knows; a manifest naming another is refused rather than drawn empty.
const std::set<std::string> kRecipes = {
    "knob",       "meter",   "fader_slot", "fader_handle", "segments",  "stepdial",
    "toggle",     "lamp",    "voice",      "button",       "close",     "field",
    "settings",   "pad",     "point",      "popup",        "keybed",    "key",
    "dialog",     "browser", "glyph",      "page",         "grille",    "lid_open",
    "lid_closed", "shade",   "steps",      "band",         "background"};

bool readManifest(const char* path, std::vector<Item>& items)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Item item;
        std::string first;
        if (!(fields >> first)) continue; // blank line
        fields.clear();
        fields.seekg(0);
        if (!(fields >> item.id >> item.width >> item.height >> item.frames >> item.recipe) ||
            item.width <= 0 || item.height <= 0 || item.frames <= 0 ||
            kRecipes.count(item.recipe) == 0)
        {
            std::fprintf(stderr, "%s:%d: malformed line\n", path, lineNumber);
            return false;
        }
        std::string option;
        while (fields >> option)
        {
            auto eq = option.find('=');
            if (eq == std::string::npos) continue;
            item.options[option.substr(0, eq)] = option.substr(eq + 1);
        }
        items.push_back(item);
    }
    return true;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<unsigned char> encodePng(cairo_surface_t* surface)
{
    std::vector<unsigned char> bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    return bytes;
}

// What the library embeds of a bitmap: one PNG file, or for a film strip of many frames its frames
// in pieces of kFramesPerPiece, one file each in a row, so that the editor decodes only the
// pieces it draws.
constexpr int kFramesPerPiece = 4;

std::vector<unsigned char> embeddedBytes(const Item& item, cairo_surface_t* surface)
{
    if (item.frames % kFramesPerPiece != 0 || item.frames == kFramesPerPiece)
        return encodePng(surface);
    std::vector<unsigned char> bytes;
    const int piece = item.height * kFramesPerPiece;
    for (int f = 0; f < item.frames / kFramesPerPiece; ++f)
    {
        cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item.width, piece);
        cairo_t* cr = cairo_create(frame);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface, 0, -double(f) * piece);
        cairo_paint(cr);
        cairo_destroy(cr);
        const std::vector<unsigned char> png = encodePng(frame);
        cairo_surface_destroy(frame);
        if (png.empty()) return {};
        bytes.insert(bytes.end(), png.begin(), png.end());
    }
    return bytes;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool writeText(const std::string& path, const std::string& text)
{
    return writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// One frame of an item, drawn into the rectangle (0, 0, width, height) of the context.
void drawFrame(cairo_t* cr, const Item& item, int frame, const art::SizeLookup& sizes)
{
    using namespace art;
    const double w = item.width, h = item.height;
    const int n = item.frames;
    const std::string& r = item.recipe;
    if (r == "knob")
        drawKnob(cr, w, h, item.number("cx", w / 2), item.number("cy", h / 2),
                 item.number("r", std::min(w, h) / 2 - 2), n > 1 ? double(frame) / (n - 1) : 0.0,
                 item.number("bipolar", 0) != 0, int(item.number("ticks", 0)));
    else if (r == "meter")
        drawMeter(cr, w, h, n > 1 ? double(frame) / (n - 1) : 0.0);
    else if (r == "fader_slot")
        drawFaderSlot(cr, w, h);
    else if (r == "fader_handle")
        drawFaderHandle(cr, w, h);
    else if (r == "segments")
        drawSegments(cr, w, h, n, frame, item.number("vertical", 0) != 0, item.text("text"));
    else if (r == "stepdial")
        drawStepDial(cr, w, h, n, frame);
    else if (r == "toggle")
        drawToggle(cr, w, h, frame != 0, item.number("hover", 0) != 0, item.text("text"));
    else if (r == "lamp")
        drawLamp(cr, w, h, frame != 0, item.number("round", 0) != 0);
    else if (r == "voice")
        drawVoiceButton(cr, w, h, frame != 0, item.id);
    else if (r == "button")
        drawButton(cr, w, h, frame != 0, item.number("lit", 0) != 0, item.text("text"),
                   item.number("clear", 0) != 0, item.text("arrow"));
    else if (r == "close")
        drawCloseButton(cr, w, h);
    else if (r == "field")
        drawField(cr, w, h, item.number("menu", 0) != 0, item.number("open", 0) != 0,
                  item.text("text"));
    else if (r == "settings")
        drawSettingsButton(cr, w, h, item.number("open", 0) != 0);
    else if (r == "pad")
        drawPad(cr, w, h, item.number("clear", 0) != 0);
    else if (r == "point")
        drawPoint(cr, w, h, item.number("ring", 0) != 0);
    else if (r == "popup")
        drawPopUp(cr, w, h);
    else if (r == "keybed")
        drawKeyBed(cr, w, h);
    else if (r == "key")
        drawKey(cr, item.id, w, h, n, frame);
    else if (r == "dialog")
        drawDialog(cr, w, h, item.text("title"), item.text("text"), item.id, sizes);
    else if (r == "browser")
        drawBrowser(cr, w, h);
    else if (r == "glyph")
        drawGlyph(cr, w, h, item.text("shape"), frame == int(item.number("lit", 1)));
    else if (r == "page")
        drawPage(cr, w, h, item.text("page"), sizes);
    else if (r == "grille")
        drawGrille(cr, w, h);
    else if (r == "lid_open")
        drawLid(cr, w, h, true, sizes);
    else if (r == "lid_closed")
        drawLid(cr, w, h, false, sizes);
    else if (r == "shade")
        drawShade(cr, w, h);
    else if (r == "steps")
        drawSteps(cr, w, h);
    else if (r == "band")
        drawBand(cr, w, h);
    else if (r == "background")
        drawBackground(cr, w, h, sizes);
    else
        std::fprintf(stderr, "bitmap %d: unknown recipe %s\n", item.id, r.c_str());
}

cairo_surface_t* render(const Item& item, const art::SizeLookup& sizes)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item.width, item.height * item.frames);
    cairo_t* cr = cairo_create(surface);
    art::prepareContext(cr);
    for (int f = 0; f < item.frames; ++f)
    {
        cairo_save(cr);
        cairo_rectangle(cr, 0, double(f) * item.height, item.width, item.height);
        cairo_clip(cr);
        cairo_translate(cr, 0, double(f) * item.height);
        drawFrame(cr, item, f, sizes);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// First, middle and last frame of every bitmap side by side, scaled to fit a cell.
void writeContactSheet(const std::string& path, const std::vector<Item>& items,
                       const std::vector<cairo_surface_t*>& surfaces)
{
    const int cell = 150, columns = 12;
    const int rows = int((items.size() + columns - 1) / columns);
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * cell * 3 / 2, rows * cell);
    cairo_t* cr = cairo_create(sheet);
    art::prepareContext(cr);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
    cairo_paint(cr);
    for (size_t i = 0; i < items.size(); ++i)
    {
        const Item& item = items[i];
        const double x0 = double(i % columns) * cell * 1.5, y0 = double(i / columns) * cell;
        const int shown[3] = {0, item.frames / 2, item.frames - 1};
        const int count = item.frames == 1 ? 1 : (item.frames == 2 ? 2 : 3);
        const double slot = cell * 1.5 / count - 4;
        const double fit = std::min({1.0, slot / item.width, (cell - 22.0) / item.height});
        for (int k = 0; k < count; ++k)
        {
            const int frame = count == 2 ? k : shown[k];
            cairo_save(cr);
            cairo_translate(cr, x0 + 2 + k * (slot + 4), y0 + 2);
            cairo_scale(cr, fit, fit);
            cairo_rectangle(cr, 0, 0, item.width, item.height);
            cairo_clip(cr);
            cairo_set_source_surface(cr, surfaces[i], 0, -double(frame) * item.height);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        char caption[64];
        std::snprintf(caption, sizeof caption, "%d  %dx%d x%d", item.id, item.width, item.height,
                      item.frames);
        art::drawText(cr, caption, x0 + 4, y0 + cell - 6, 12, false, art::kLabel, -1);
    }
    cairo_destroy(cr);
    writeFile(path, encodePng(sheet));
    cairo_surface_destroy(sheet);
}

std::string generatedSource(const std::vector<Item>& items,
                            const std::vector<std::pair<size_t, size_t>>& spans)
{
    std::ostringstream s;
    s << "// Generated by the skin art generator from its manifest. Do not edit.\n"
         "#include \"gui/editor/SkinResources.h\"\n\n"
         "#include \"gui/toolkit/BitmapResources.h\"\n\n"
         "__asm__(\".section .rodata\\n\"\n"
         "        \".balign 16\\n\"\n"
         "        \".global ts_skin_blob\\n\"\n"
         "        \".hidden ts_skin_blob\\n\"\n"
         "        \"ts_skin_blob:\\n\"\n"
         "        \".incbin \\\"\" TS_SKIN_BLOB_PATH \"\\\"\\n\"\n"
         "        \".previous\\n\");\n\n"
         "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char "
         "ts_skin_blob[];\n\n"
         "namespace {\n\nstruct SkinImage\n{\n    int32_t id;\n    uint32_t offset;\n"
         "    uint32_t size;\n};\n\nconstexpr SkinImage kImages[] = {\n";
    for (size_t i = 0; i < items.size(); ++i)
        s << "    {" << items[i].id << ", " << spans[i].first << ", " << spans[i].second << "},\n";
    s << "};\n\n"
         "constexpr int32_t kIds[] = {\n";
    for (const Item& item : items) s << "    " << item.id << ",\n";
    s << "};\n\n} // namespace\n\n"
         "void registerSkinResources()\n{\n"
         "    for (const SkinImage& image : kImages)\n"
         "        registerEmbeddedBitmapResource(image.id, ts_skin_blob + image.offset, "
         "image.size);\n"
         "}\n\n"
         "std::span<const int32_t> skinResourceIds() { return kIds; }\n";
    return s.str();
}

} // namespace

static int run(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <manifest> <output directory>\n", argv[0]);
        return 2;
    }
    std::vector<Item> items;
    if (!readManifest(argv[1], items) || items.empty())
    {
        std::fprintf(stderr, "cannot read the manifest %s\n", argv[1]);
        return 1;
    }
    art::SizeLookup sizes;
    for (const Item& item : items)
    {
        if (sizes.count(item.id))
        {
            std::fprintf(stderr, "bitmap %d is listed twice\n", item.id);
            return 1;
        }
        sizes[item.id] = {item.width, item.height, item.frames};
    }

    const std::string out = argv[2];
    std::vector<cairo_surface_t*> surfaces;
    std::vector<unsigned char> blob;
    std::vector<std::pair<size_t, size_t>> spans;
    for (const Item& item : items)
    {
        cairo_surface_t* surface = render(item, sizes);
        std::vector<unsigned char> png = encodePng(surface);
        if (png.empty())
        {
            std::fprintf(stderr, "bitmap %d: PNG encoding failed\n", item.id);
            return 1;
        }
        if (!writeFile(out + "/png/" + std::to_string(item.id) + ".png", png))
        {
            std::fprintf(stderr, "cannot write into %s/png\n", out.c_str());
            return 1;
        }
        const std::vector<unsigned char> embedded = embeddedBytes(item, surface);
        if (embedded.empty())
        {
            std::fprintf(stderr, "bitmap %d: PNG encoding failed\n", item.id);
            return 1;
        }
        while (blob.size() % 16 != 0) blob.push_back(0);
        spans.emplace_back(blob.size(), embedded.size());
        blob.insert(blob.end(), embedded.begin(), embedded.end());
        surfaces.push_back(surface);
    }
    if (!art::shrunkTexts().empty())
    {
        for (const std::string& t : art::shrunkTexts())
            std::fprintf(stderr, "the text \"%s\" does not fit its place\n", t.c_str());
        return 1;
    }
    writeContactSheet(out + "/contact-sheet.png", items, surfaces);
    std::map<int, cairo_surface_t*> byId;
    for (size_t i = 0; i < items.size(); ++i) byId[items[i].id] = surfaces[i];
    art::writePreview(out + "/preview.png", byId, sizes);
    for (cairo_surface_t* s : surfaces) cairo_surface_destroy(s);

    if (!writeFile(out + "/skin.bin", blob) ||
        !writeText(out + "/SkinResources.cpp", generatedSource(items, spans)))
    {
        std::fprintf(stderr, "cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    const int status = run(argc, argv);
    // Let cairo and fontconfig free their caches, so that leak checkers see only our own.
    exitToolkit();
    return status;
}
