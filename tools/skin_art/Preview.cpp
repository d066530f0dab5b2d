#include "tools/skin_art/Preview.h"

#include <vector>

#include "gui/editor/PanelLayout.h"
#include "gui/editor/SkinTables.h"

namespace art
{

namespace
{

constexpr int kBand = 60;

struct Canvas
{
    cairo_t* cr;
    const std::map<int, cairo_surface_t*>& surfaces;
    const SizeLookup& sizes;

    void put(int id, double x, double y, int frame = 0)
    {
        auto s = surfaces.find(id);
        auto z = sizes.find(id);
        if (s == surfaces.end() || z == sizes.end()) return;
        const double h = z->second.height;
        frame = frame < 0 ? 0 : (frame >= z->second.frames ? z->second.frames - 1 : frame);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, z->second.width, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s->second, x, y - frame * h);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    int frames(int id) const
    {
        auto z = sizes.find(id);
        return z == sizes.end() ? 1 : z->second.frames;
    }
};

void putControl(Canvas& c, const skin::PanelControl& p, double ox, double oy, int seed)
{
    const double x = ox + p.x, y = oy + p.y;
    switch (p.kind)
    {
    case skin::ControlKind::Knob:
    {
        const int id = skin::knobRows()[size_t(p.skin)].id;
        const int n = c.frames(id);
        c.put(id, x, y, (seed * 37 + 20) % n);
        break;
    }
    case skin::ControlKind::Fader:
    {
        const skin::FaderRow& f = skin::faderRows()[size_t(p.skin)];
        c.put(f.background, x, y);
        const auto bg = c.sizes.at(f.background);
        const auto handle = c.sizes.at(f.handle);
        c.put(f.handle, x + bg.width / 2 - handle.width / 2, y);
        break;
    }
    case skin::ControlKind::SwitchXPos:
    {
        const int id = skin::switchXPosRows()[size_t(p.skin)].bitmap;
        c.put(id, x, y, seed % c.frames(id));
        break;
    }
    case skin::ControlKind::Switch:
        c.put(skin::switchRows()[size_t(p.skin)].look0, x, y, seed % 2);
        break;
    case skin::ControlKind::Kick:
        c.put(skin::kickRows()[size_t(p.skin)].look0, x, y);
        break;
    case skin::ControlKind::Menu:
    {
        const int id = skin::menuRows()[size_t(p.skin)].background;
        if (id != 0) c.put(id, x, y);
        break;
    }
    case skin::ControlKind::Text:
        c.put(skin::textRows()[size_t(p.skin)].id, x, y);
        break;
    case skin::ControlKind::Steps:
        c.put(409 + p.skin, x, y);
        break;
    case skin::ControlKind::Pad:
    {
        c.put(skin::padRows()[size_t(p.skin)].id, x, y);
        const double half = skin::kMixerPointSize / 2.0;
        c.put(102, x + c.sizes.at(150).width / 2 - half, y + c.sizes.at(150).height / 2 - half);
        break;
    }
    case skin::ControlKind::Keyboard:
    {
        const skin::KeyboardRow& k = skin::keyboardRows()[size_t(p.skin)];
        c.put(k.background, x, y);
        const int keys = (k.highOctave - k.lowOctave) * 12 - k.firstKey + k.lastKey + 1;
        std::vector<double> left(static_cast<size_t>(keys));
        std::vector<int> kind(static_cast<size_t>(keys));
        std::vector<int> down(static_cast<size_t>(keys));
        double pos = k.xOrigin;
        for (int i = 0; i < keys; ++i)
        {
            kind[size_t(i)] = (i == keys - 1 && i % 12 == 0) ? 12 : i % 12;
            left[size_t(i)] = pos - k.keys[kind[size_t(i)]].leftCutWidth;
            pos += k.keys[kind[size_t(i)]].advance;
            const int held[] = {12, 16, 19, 24, 25, 30, 31, 32, 42};
            for (int h : held) down[size_t(i)] |= h == i;
        }
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < keys; ++i)
            {
                const skin::KeyRow& key = k.keys[kind[size_t(i)]];
                const bool black = key.frames == 2;
                if (black != (pass == 0)) continue;
                const int s = down[size_t(i)], s1 = i > 0 ? down[size_t(i - 1)] : 0,
                          s2 = i > 1 ? down[size_t(i - 2)] : 0;
                int frame = s;
                if (key.frames == 3) frame = s ? (s1 ? 2 : 1) : 0;
                if (key.frames == 8) frame = 4 * s + 2 * s2 + s1;
                c.put(key.id, x + left[size_t(i)], y + k.yOrigin, frame);
            }
        break;
    }
    }
}

} // namespace

void writePreview(const std::string& path, const std::map<int, cairo_surface_t*>& surfaces,
                  const SizeLookup& sizes)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2800, 1624 + kBand);
    cairo_t* cr = cairo_create(image);
    Canvas c{cr, surfaces, sizes};
    c.put(9990, 0, 0);
    c.put(10000, 0, kBand);

    // Top band controls.
    c.put(9012, 0, 0);
    c.put(9015, 86, 0);
    c.put(9005, 228, 18);
    c.put(9015, 486, 0);
    c.put(9005, 628, 18);
    c.put(9005, 1028, 18);
    c.put(9017, 892, 30);
    c.put(9016, 954, 30, 1);
    c.put(9010, 1412, 0);
    c.put(9014, 1496, 0);
    c.put(9021, 1580, 0, 1);
    c.put(9023, 1285, 30, 1);
    c.put(9022, 1347, 30, 2);
    c.put(9006, 1664, 0, 1);
    c.put(9008, 1748, 0);
    c.put(9007, 1832, 0);
    c.put(9001, 1916, 0);

    // Effects page and the open lid with its pad.
    const double pageX = 77, pageY = kBand + 88;
    c.put(307, pageX, pageY);
    int seed = 0;
    for (const skin::PanelControl& p : skin::pageControls(0))
        putControl(c, p, pageX, pageY, ++seed);
    for (int i = 0; i < 5; ++i)
        c.put(203,
              pageX + (i == 0   ? 74
                       : i == 1 ? 556
                       : i == 2 ? 1047
                       : i == 3 ? 1499
                                : 2074),
              pageY + 59);
    const double lidX = 112, lidY = kBand + 384;
    c.put(302, lidX, lidY);
    for (const skin::PanelControl& p : skin::lidControls()) putControl(c, p, lidX, lidY, ++seed);

    for (const skin::PanelControl& p : skin::mainPanelControls())
        putControl(c, p, 0, kBand, ++seed);
    // Line 3 switched off.
    c.put(309, 770, kBand + 732);
    cairo_destroy(cr);
    cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
}

} // namespace art
