// The editor's layout at every size, from the layout tables the art is printed from: each control's
// printed name stays inside its section, clear of the other names and of the other controls, a
// name printed on a button lies on that button as the window places it, and the dialogs and bars
// leave the controls that opened them in view.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/controls/CDisplayArpExt.h"
#include "gui/editor/PanelLayout.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CViewContainer.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"

namespace
{
using Pane = TavorSorrelEdit::Pane;

struct Box
{
    double left, top, right, bottom;
    bool round = false; // a disc filling the box

    bool overlaps(const Box& o) const
    {
        if (round && o.round)
        {
            const double dx = (left + right - o.left - o.right) / 2;
            const double dy = (top + bottom - o.top - o.bottom) / 2;
            const double reach = (right - left + o.right - o.left) / 2;
            return dx * dx + dy * dy < reach * reach;
        }
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    bool inside(const Box& o) const
    {
        return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
    }
    Box scaled(double s) const { return {left * s, top * s, right * s, bottom * s, round}; }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The first frame's size of every bitmap of the art manifest, and for a knob the box of its ring
// (the strip's corners are see-through).
struct ArtSize
{
    double width, height;
    Box visible;
    std::string title, text; // a dialog's printed title and message
    bool clear = false;      // a see-through bitmap (a pad whose field the art beneath prints)
};

const std::map<int32_t, ArtSize>& bitmapSizes()
{
    static const std::map<int32_t, ArtSize> sizes = []
    {
        std::map<int32_t, ArtSize> out;
        std::ifstream in(std::string(TS_SOURCE_DIR) + "/tools/skin_art/manifest.txt");
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            int32_t id = 0, frames = 0;
            double w = 0, h = 0;
            std::string recipe;
            if (line.empty() || line[0] == '#' || !(fields >> id >> w >> h >> frames >> recipe))
                continue;
            std::map<std::string, double> keys;
            std::map<std::string, std::string> texts;
            for (std::string kv; fields >> kv;)
                if (const size_t eq = kv.find('='); eq != std::string::npos)
                {
                    keys[kv.substr(0, eq)] = std::atof(kv.c_str() + eq + 1);
                    std::string value = kv.substr(eq + 1);
                    std::replace(value.begin(), value.end(), '_', ' ');
                    texts[kv.substr(0, eq)] = value;
                }
            const auto key = [&keys](const char* k, double fallback)
            { return keys.count(k) != 0 ? keys[k] : fallback; };
            Box visible{0, 0, w, h};
            if (recipe == "knob")
            {
                const double cx = key("cx", w / 2), cy = key("cy", h / 2);
                const double r = key("r", std::min(w, h) / 2 - 2);
                visible = {cx - r, cy - r, cx + r, cy + r, true};
            }
            if (recipe == "lamp" && key("round", 0) != 0)
            {
                const double r = std::min(w, h) / 2 - 2;
                visible = {w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, true};
            }
            out[id] = {w, h, visible, texts["title"], texts["text"], key("clear", 0) != 0};
        }
        return out;
    }();
    return sizes;
}

// The width of a text as the art prints it (its widest line): a name, or a dialog's message
// (plain).
double nameWidth(const char* text, double size = skin::kLabelSize, bool bold = true)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    cairo_select_font_face(cr, skin::kLabelFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    double widest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        cairo_text_extents_t e;
        cairo_text_extents(cr, line.c_str(), &e);
        widest = std::max(widest, e.x_advance);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return widest;
}

// The height of the printed names' capitals on the 100% skin.
double capitalHeight()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, skin::kLabelFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, skin::kLabelSize);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "H", &e);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return -e.y_bearing;
}

// What the control shows of itself on the surface.
Box controlBox(const skin::PanelControl& c)
{
    const Box& v = bitmapSizes().at(skin::controlBitmapId(c)).visible;
    return {c.x + v.left, c.y + v.top, c.x + v.right, c.y + v.bottom, v.round};
}

// A pad whose art is clear: what lies beneath it prints its field.
bool seeThrough(const skin::PanelControl& c)
{
    return c.kind == skin::ControlKind::Pad && bitmapSizes().at(skin::controlBitmapId(c)).clear;
}

Box nameBox(const skin::PanelControl& c)
{
    const ArtSize& a = bitmapSizes().at(skin::controlBitmapId(c));
    const skin::LabelBox b = skin::labelBox(c, a.width, a.height, nameWidth(c.label));
    return {b.left, b.top, b.right, b.bottom};
}

// Names closer than this (on the 100% skin) read as one.
constexpr double kNameGap = 6;
// How far in from a section's border its names keep (the border is drawn 2 pixels wide).
constexpr double kEdge = 3;

// One surface the art prints names on: its controls, and its sections (none: the whole surface).
struct Surface
{
    std::string name;
    std::vector<skin::PanelControl> controls;
    std::vector<Box> sections;
};

std::vector<Surface> surfaces()
{
    std::vector<Surface> out;
    const auto sectionsOf = [](const std::vector<skin::PanelSection>& list)
    {
        std::vector<Box> boxes;
        for (const skin::PanelSection& s : list)
            boxes.push_back(
                {double(s.x), double(s.y), double(s.x + s.width), double(s.y + s.height)});
        return boxes;
    };
    out.push_back({"main panel", skin::mainPanelControls(), sectionsOf(skin::mainPanelSections())});
    const char* pages[3] = {"effects page", "modulation page", "arpeggiator page"};
    for (int page = 0; page < 3; ++page)
        out.push_back(
            {pages[page], skin::pageControls(page), sectionsOf(skin::pageSections(page))});
    const ArtSize& lid = bitmapSizes().at(302);
    out.push_back({"open lid", skin::lidControls(), {{4, 4, lid.width - 4, lid.height - 8}}});
    for (int32_t id : {8000, 8003, 8004, 8005, 8006, 8009})
    {
        const ArtSize& a = bitmapSizes().at(id);
        out.push_back({"dialog " + std::to_string(id),
                       skin::dialogControls(id),
                       {{4, 4, a.width - 4, a.height - 8}}});
    }
    return out;
}

// A control's rectangle in frame coordinates: its pane is a child of the frame (or will be).
CRect inFrame(const CView& control, const CViewContainer& pane)
{
    CRect r = control.getViewSize();
    r.offset(pane.getViewSize().left, pane.getViewSize().top);
    return r;
}
} // namespace

TEST(EditorLayout, PrintedNamesStayInTheirSectionsAndClearOfEachOtherAtEverySize)
{
    // Legible at the smallest size: capitals at least 5 pixels tall at 45%.
    EXPECT_GE(capitalHeight() * TavorSorrelEdit::sizeOf(TavorSorrelEdit::kSizeCount - 1).scale,
              5.0);
    for (const Surface& surface : surfaces())
        for (int32_t size = 0; size < TavorSorrelEdit::kSizeCount; ++size)
        {
            const double s = TavorSorrelEdit::sizeOf(size).scale;
            SCOPED_TRACE(surface.name + " at " + TavorSorrelEdit::sizeOf(size).menuText);
            std::vector<std::pair<const skin::PanelControl*, Box>> names;
            for (const skin::PanelControl& c : surface.controls)
                if (c.label != nullptr && c.label[0] != 0)
                    names.push_back({&c, nameBox(c).scaled(s)});
            // Controls lie clear of each other (two knobs may share the corners of their boxes).
            const std::vector<skin::PanelControl>& all = surface.controls;
            for (size_t i = 0; i < all.size(); ++i)
                for (size_t j = i + 1; j < all.size(); ++j)
                {
                    using K = skin::ControlKind;
                    if ((all[i].kind == K::Knob && all[j].kind == K::Knob) ||
                        all[i].kind == K::Keyboard || all[j].kind == K::Keyboard)
                        continue;
                    // A see-through pad shows its point alone: the art beneath prints its field
                    // around the controls that reach over it (TheOpenLidsArtLeavesItsControls...).
                    if (seeThrough(all[i]) || seeThrough(all[j])) continue;
                    EXPECT_FALSE(
                        controlBox(all[i]).scaled(s).overlaps(controlBox(all[j]).scaled(s)))
                        << "the controls of tags " << all[i].tag << " and " << all[j].tag
                        << " lie on each other";
                }
            for (const auto& [c, box] : names)
            {
                const Box control = controlBox(*c).scaled(s);
                const double cx = (control.left + control.right) / 2;
                const double cy = (control.top + control.bottom) / 2;
                const Box* home = nullptr;
                for (const Box& section : surface.sections)
                {
                    const Box scaled = section.scaled(s);
                    if (cx >= scaled.left && cx < scaled.right && cy >= scaled.top &&
                        cy < scaled.bottom)
                        home = &section;
                }
                if (home == nullptr)
                {
                    ADD_FAILURE() << c->label << " lies in no section";
                    continue;
                }
                // Clear of the section's raised edge.
                const Box inner = Box{home->left + kEdge, home->top + kEdge, home->right - kEdge,
                                      home->bottom - kEdge}
                                      .scaled(s);
                EXPECT_TRUE(box.inside(inner))
                    << c->label << " " << box << " crosses its section's border " << inner;
                EXPECT_TRUE(control.inside(home->scaled(s)))
                    << "the control of " << c->label << " " << control
                    << " sticks out of its section " << home->scaled(s);
                for (const auto& [other, otherBox] : names)
                {
                    if (other < c)
                    {
                        const double g = kNameGap * s / 2;
                        const Box wider{box.left - g, box.top - g, box.right + g, box.bottom + g};
                        EXPECT_FALSE(wider.overlaps({otherBox.left - g, otherBox.top - g,
                                                     otherBox.right + g, otherBox.bottom + g}))
                            << c->label << " " << box << " runs into " << other->label << " "
                            << otherBox;
                    }
                }
                for (const skin::PanelControl& other : surface.controls)
                {
                    if (&other != c && other.kind != skin::ControlKind::Keyboard)
                    {
                        EXPECT_FALSE(box.overlaps(controlBox(other).scaled(s)))
                            << c->label << " " << box << " lies under the control of tag "
                            << other.tag;
                    }
                }
                if (c->place == skin::LabelPlace::On)
                {
                    EXPECT_TRUE(box.inside(control)) << c->label << " sits outside its button";
                }
            }
        }
}

// The names printed on the dialogs' buttons lie on the buttons as the window places them, and the
// dialogs and bars leave the controls that open them in view: the top band (settings menu, help)
// for the panels, the browser's name field and tag menus for the naming bars.
TEST(EditorLayout, DialogsFitTheirButtonsAndLeaveTheirOpenersInView)
{
    const struct
    {
        Pane pane;
        int32_t bitmap;
    } dialogs[] = {{Pane::MidiPanel, 8000},           {Pane::NamingBar, 8003},
                   {Pane::RenamingBar, 8003},         {Pane::AboutPanel, 8004},
                   {Pane::BrowseConfirmDialog, 8005}, {Pane::DeletePresetDialog, 8006},
                   {Pane::DeleteGroupDialog, 8006},   {Pane::DeleteTagDialog, 8006},
                   {Pane::HelpPanel, 8009},           {Pane::RelaunchNotice, 8022}};
    for (int32_t size = 0; size < TavorSorrelEdit::kSizeCount; ++size)
    {
        EditorRig rig(size);
        TavorSorrelEdit& editor = rig.editor();
        const double s = editor.getScale();
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        CViewContainer* browser = editor.getPane(Pane::PresetBrowser);
        for (const auto& d : dialogs)
        {
            CViewContainer* pane = editor.getPane(d.pane);
            const CRect r = pane->getViewSize();
            SCOPED_TRACE(d.bitmap);
            EXPECT_GE(r.top, editor.getBandHeight()) << "covers the top band";
            EXPECT_LE(r.bottom, editor.getHeight());
            // The delete dialog of a tag has its buttons on the middle band of the picture whose
            // names stand on the buttons of the other two delete dialogs.
            for (const skin::PanelControl& c : skin::dialogControls(d.bitmap))
            {
                if (c.place != skin::LabelPlace::On || d.pane == Pane::DeleteTagDialog) continue;
                const CControl* control = findTaggedControl(*pane, c.tag);
                ASSERT_NE(control, nullptr) << c.label;
                const CRect button = control->getViewSize(); // in the pane, as the name is
                const Box name = nameBox(c).scaled(s);
                EXPECT_TRUE(name.inside({button.left, button.top, button.right, button.bottom}))
                    << c.label << " " << name << " is printed beside its button";
            }
            // The message printed on the panel lies clear of the panel's controls.
            const ArtSize& art = bitmapSizes().at(d.bitmap);
            double baseline = skin::dialogTextBaseline(d.bitmap, !art.title.empty(), art.height);
            std::istringstream lines(art.text);
            for (std::string line; std::getline(lines, line, '|');
                 baseline += skin::kDialogLineStep)
            {
                if (line.empty()) continue;
                const double width =
                    std::min(nameWidth(line.c_str(), skin::kDialogTextSize, false), art.width - 60);
                const Box message =
                    Box{art.width / 2 - width / 2, baseline - 0.75 * skin::kDialogTextSize,
                        art.width / 2 + width / 2, baseline + 0.25 * skin::kDialogTextSize}
                        .scaled(s);
                for (int32_t i = 0; i < pane->getNbViews(); ++i)
                {
                    const CRect c = pane->getView(i)->getViewSize();
                    EXPECT_FALSE(message.overlaps({c.left, c.top, c.right, c.bottom}))
                        << "\"" << line << "\" " << message << " lies under a control";
                }
            }
            if (d.bitmap != 8003) continue;
            // The name field and the tag menus of the browser, above the bars.
            for (int32_t tag = 361; tag <= 367; ++tag)
            {
                const CControl* opener = findTaggedControl(*browser, tag);
                ASSERT_NE(opener, nullptr) << tag;
                EXPECT_FALSE(r.rectOverlap(inFrame(*opener, *browser)))
                    << "the bar covers the browser's control " << tag;
            }
        }
    }
}

// The panes laid over the panel stay where their art belongs at every size: a line's shade ends
// above the divider to the next line, the display's pages and grille lie inside its well, and the
// step rows lie inside the arpeggiator page's STEPS section, clear of its frame.
TEST(EditorLayout, ShadesPagesAndStepRowsStayInsideWhatTheyBelongTo)
{
    for (int32_t size = 0; size < TavorSorrelEdit::kSizeCount; ++size)
    {
        EditorRig rig(size);
        TavorSorrelEdit& editor = rig.editor();
        const double s = editor.getScale();
        const double band = editor.getBandHeight();
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        const Pane shades[2] = {Pane::LineShade1, Pane::LineShade2};
        for (int line = 0; line < 2; ++line)
        {
            const double divider = band + (skin::kLineRows[line + 1] - skin::kLineDividerAbove) * s;
            EXPECT_LE(editor.getPane(shades[line])->getViewSize().bottom, divider)
                << "the shade of line " << line + 1 << " runs into the next line";
        }
        const skin::PanelRect& w = skin::kDisplayWell;
        const double rim = 4 * s; // the well's edge
        const Box well =
            Box{w.x + 4.0, w.y + 4.0, w.x + w.width - 4.0, w.y + w.height - 4.0}.scaled(s);
        for (Pane p :
             {Pane::EffectsPage, Pane::ModulationPage, Pane::ArpeggiatorPage, Pane::ClosedGrille})
        {
            CRect r = editor.getPane(p)->getViewSize();
            r.offset(0, -band);
            EXPECT_TRUE(Box({r.left, r.top, r.right, r.bottom}).inside(well))
                << "pane " << static_cast<int>(p) << " " << Box{r.left, r.top, r.right, r.bottom}
                << " sticks out of the display's well " << well;
        }
        const CRect page = editor.getPane(Pane::ArpeggiatorPage)->getViewSize();
        const skin::PanelSection& steps = skin::pageSections(2).back();
        const Box section = Box{double(steps.x), double(steps.y), double(steps.x + steps.width),
                                double(steps.y + steps.height)}
                                .scaled(s);
        const Box inner{section.left + rim, section.top + rim, section.right - rim,
                        section.bottom - rim};
        for (int32_t row = 0; row < 3; ++row)
        {
            CRect r = editor.getStepDisplay(row)->getViewSize();
            r.offset(-page.left, -page.top);
            EXPECT_TRUE(Box({r.left, r.top, r.right, r.bottom}).inside(inner))
                << "step row " << row << " " << Box{r.left, r.top, r.right, r.bottom}
                << " touches or crosses the frame of the STEPS section " << section;
        }
    }
}

// The open lid's controls sit at their places (inside the lid, on the 100% skin, scaled as the
// window scales them), and the lid's art leaves each of them its room: drawn without them (the
// see-through pad keeps its point), the lid shows its plain face under every knob's disc and
// every menu, so that nothing of the pad's field, its triangle or a name shows around them.
TEST(EditorLayout, TheOpenLidsArtLeavesItsControlsTheirRoom)
{
    const struct
    {
        int32_t tag;
        int32_t x, y;
    } places[] = {{408, 133, 185}, {415, 285, 146}, {416, 481, 423}, {417, 92, 423},
                  {264, 139, 60},  {263, 229, 60},  {259, 319, 66}};
    ASSERT_EQ(skin::lidControls().size(), std::size(places));
    for (const auto& p : places)
    {
        const auto c = std::find_if(skin::lidControls().begin(), skin::lidControls().end(),
                                    [&](const skin::PanelControl& c) { return c.tag == p.tag; });
        ASSERT_NE(c, skin::lidControls().end()) << p.tag;
        EXPECT_EQ(c->x, p.x) << p.tag;
        EXPECT_EQ(c->y, p.y) << p.tag;
    }
    for (int32_t size : {0, 4}) // 100% and 50%
    {
        EditorRig rig(size);
        const double s = rig.editor().getScale();
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        CViewContainer* lid = rig.editor().getPane(Pane::Lid);
        rig.frame().addView(lid);
        const CPoint origin = lid->getViewSize().getTopLeft();
        std::vector<std::pair<int32_t, CRect>> rooms;
        for (const auto& p : places)
        {
            CControl* control = findTaggedControl(*lid, p.tag);
            ASSERT_NE(control, nullptr) << p.tag;
            CRect r = control->getViewSize();
            EXPECT_EQ(r.getTopLeft(), CPoint(std::trunc(p.x * s), std::trunc(p.y * s))) << p.tag;
            if (p.tag == 408) continue;
            control->setVisible(false);
            r.offset(origin.x, origin.y);
            rooms.emplace_back(p.tag, r);
        }
        rig.frame().render();
        rig.writePng("lid-without-controls-" + std::to_string(size));
        for (const auto& [tag, r] : rooms)
        {
            // A knob shows a disc filling the smaller side of its box, a menu its whole box.
            const bool knob = tag != 259;
            const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            const double radius = std::min(r.getWidth(), r.getHeight()) / 2;
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (auto y = static_cast<int32_t>(r.top); y < static_cast<int32_t>(r.bottom); ++y)
                for (auto x = static_cast<int32_t>(r.left); x < static_cast<int32_t>(r.right); ++x)
                {
                    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                    if (knob && dx * dx + dy * dy > radius * radius) continue;
                    const CColor c = rig.frame().getPixel(x, y);
                    const int channels[3] = {c.red, c.green, c.blue};
                    for (int k = 0; k < 3; ++k)
                    {
                        low[k] = std::min(low[k], channels[k]);
                        high[k] = std::max(high[k], channels[k]);
                    }
                }
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(high[k] - low[k], 8)
                    << "the art under the control of tag " << tag << " is not the lid's plain face";
        }
    }
}
