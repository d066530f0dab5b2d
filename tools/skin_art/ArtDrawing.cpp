/*
 * Paints the editor's skin bitmaps with cairo: knobs, meters, faders, buttons, keys, dialogs,
 * pages, the lid and the panel background. Most public draw functions work in a box from 0,0 to
 * the width and height they are given. They share a few private helpers for rounded boxes,
 * gradients, raised and recessed areas and lamps, and they take positions and labels from the skin
 * layout tables so the art lines up with the editor's hit areas. prepareContext sets the font
 * options and the round caps and joins that later text and strokes inherit, so it belongs before
 * the draw calls on a context. All text goes through drawText, which shrinks text that is too wide
 * and records heavy shrinks in shrunkTexts.
 */
#include "tools/skin_art/ArtDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/common/DspMath.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/SkinTables.h"

namespace art
{

namespace
{

using dsp::kPi;
// The knob travel: from 135 degrees (lower left) clockwise over 270 degrees.
constexpr double kArcStart = 0.75 * kPi;
// Angles grow clockwise in cairo's y-down space, so the travel ends at 0.75π + 1.5π = 2.25π, the
// lower right, and its middle, 1.5π, points straight up.
constexpr double kArcSpan = 1.5 * kPi;

// Linear blend per channel: t = 0 gives a, t = 1 gives b, and t = 0.5 gives the midpoint. A t
// outside 0..1 extrapolates, with no clamping.
Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is clamped to half the shorter side so the corner arcs never cross. For example,
    // w = 10 and r = 8 gives r = 5, a fully rounded end.
    r = std::min({r, w / 2, h / 2});
    // A new sub-path keeps the first arc from being joined by a line to the current point.
    // addNotch relies on this when it adds several shapes to one path.
    cairo_new_sub_path(cr);
    // The corners run clockwise from the top right. Each cairo_arc adds a line from the previous
    // arc's end, which forms the straight sides.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1)
{
    // The gradient runs along y only, from y0 to y1, so every x on a row gets the same colour.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    // cairo_set_source holds its own reference to the pattern, so dropping ours here leaves the
    // source usable until it is replaced.
    cairo_pattern_destroy(p);
}

// A raised area: a slightly lighter face, a light top edge and a dark bottom edge.
void raised(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face)
{
    // The shadow is drawn first, shifted 1 right and 3 down, so the face covers all of it except a
    // dark rim below and to the right.
    roundedRect(cr, x + 1, y + 3, w - 2, h - 2, r);
    setColour(cr, kEdgeDark, 0.55);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, r);
    // The face moves 6% toward the label colour at the top and 12% toward the dark edge at the
    // bottom.
    verticalGradient(cr, y, y + h, mix(face, kLabel, 0.06), mix(face, kEdgeDark, 0.12));
    cairo_fill_preserve(cr);
    // The 2-unit stroke is centred on the outline, so half of it falls outside the face. The
    // gradient source makes the edge light at the top and dark at the bottom.
    cairo_set_line_width(cr, 2);
    verticalGradient(cr, y, y + h, kEdgeLight, kEdgeDark);
    cairo_stroke(cr);
}

// A recessed field: dark face, a dark top edge and a light bottom edge.
void recessed(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The outline is inset by 1 so that the 2-unit stroke stays inside the x..x+w box.
    roundedRect(cr, x + 1, y + 1, w - 2, h - 2, r);
    setColour(cr, kField);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    // The edge gradient is the reverse of raised(): dark at the top and light at the bottom, so
    // the field reads as sunk.
    verticalGradient(cr, y, y + h, kEdgeDark, kEdgeLight);
    cairo_stroke(cr);
}

void lampAt(cairo_t* cr, double cx, double cy, double r, bool on)
{
    if (on)
    {
        // An on lamp first gets a halo of 2.2 times its radius, fading from 55% opacity to
        // nothing, so the glow spreads past the lamp's body.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r * 2.2);
        cairo_pattern_add_color_stop_rgba(glow, 0, kAccent.r, kAccent.g, kAccent.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, kAccent.r, kAccent.g, kAccent.b, 0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, cx, cy, r * 2.2, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    // An off lamp is the inactive colour pushed 40% toward the dark edge.
    setColour(cr, on ? kAccent : mix(kInactive, kEdgeDark, 0.4));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, kEdgeDark);
    cairo_stroke(cr);
    if (on)
    {
        // A small pale disc offset up and left of centre gives the lit lamp a highlight.
        cairo_arc(cr, cx - r * 0.3, cy - r * 0.3, r * 0.35, 0, 2 * kPi);
        setColour(cr, {1, 0.93, 0.75}, 0.8);
        cairo_fill(cr);
    }
}

// Every separator closes a part, so "a||b" gives {"a", "", "b"}. A trailing separator leaves an
// empty last part: "a|" gives {"a", ""}.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s)
        if (c == sep)
        {
            parts.push_back(cur);
            cur.clear();
        }
        else
            cur += c;
    // The last part is pushed only for non-empty input, so an empty string gives no parts at all
    // rather than one empty part.
    if (!s.empty()) parts.push_back(cur);
    return parts;
}

void sectionBox(cairo_t* cr, const skin::PanelSection& s, Rgb face)
{
    // Each section is a raised box with corner radius 8, an accent tab at its top left and a bold
    // title to the tab's right.
    raised(cr, s.x, s.y, s.width, s.height, 8, face);
    cairo_rectangle(cr, s.x + 10, s.y + 3, 4, 11);
    setColour(cr, kAccent);
    cairo_fill(cr);
    // The title starts 20 in and may use the section's width less 30. A longer title is shrunk by
    // drawText.
    drawText(cr, s.title, s.x + 20, s.y + 14, 14, true, kLabel, -1, s.width - 30);
}

// Bitmap id and size of the control of a layout row (the size of its first frame).
bool controlSize(const skin::PanelControl& c, const SizeLookup& sizes, double& w, double& h)
{
    // The size comes from the lookup keyed by the control's bitmap id, which holds the size of
    // that bitmap's first frame.
    const int32_t id = skin::controlBitmapId(c);
    auto it = sizes.find(id);
    // When the id is missing, the function returns false and leaves w and h as the caller set
    // them. Callers then skip the control's label.
    if (it == sizes.end()) return false;
    w = it->second.width;
    h = it->second.height;
    return true;
}

void controlLabel(cairo_t* cr, const skin::PanelControl& c, double w, double h)
{
    // A null or empty label draws nothing.
    if (c.label == nullptr || c.label[0] == 0) return;
    // The box's anchor, baseline and alignment come from the layout rules, so the printed label
    // matches where the editor expects it.
    const skin::LabelBox b = skin::labelBox(c, w, h, 0);
    // Labels may span lines at '\n'. Each line drops by kLabelLineStep under the previous one and
    // keeps the same anchor and alignment.
    const std::vector<std::string> lines = split(c.label, '\n');
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(cr, lines[i], b.anchorX, b.baseline + double(i) * skin::kLabelLineStep,
                 skin::kLabelSize, true, kLabel, b.align);
}

// The selector column (1 to 11) that shows the voice button of bitmap id, 0 when none does.
int voiceColumn(int id)
{
    // The first control that matches wins. It must be an x-position switch with a tag in 418..450
    // whose switch row uses this bitmap.
    for (const skin::PanelControl& c : skin::mainPanelControls())
        if (c.kind == skin::ControlKind::SwitchXPos && c.tag >= 418 && c.tag <= 450 &&
            skin::switchXPosRows()[size_t(c.skin)].bitmap == id)
            return (c.tag - 418) % 11 + 1;
    return 0;
}

} // namespace

// A function-local static, created on first use. drawText appends to it on each heavy shrink,
// duplicates included, and nothing in this file clears it.
std::vector<std::string>& shrunkTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

void prepareContext(cairo_t* cr)
{
    // Grey antialiasing with hinting and metric hinting off keeps glyph advances unrounded, so
    // measured text widths scale in proportion to the font size.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    // Round caps and joins stay on the context for every later stroke, such as the knob's value
    // arc and pointer ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void setColour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold,
              Rgb colour, int align, double maxWidth)
{
    // Empty text returns before any font or transform state is touched.
    if (text.empty()) return;
    // The save/restore pair confines the font, translation and scale to this call, so callers keep
    // their own transform.
    cairo_save(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The width is the advance, not the ink extent, so alignment follows the pen's travel.
    double width = e.x_advance;
    // A text wider than the room is set smaller, never narrowed.
    double shrink = 1;
    // A maxWidth of 0 or less turns fitting off. For example, width 120 with maxWidth 90 gives
    // shrink 0.75.
    if (maxWidth > 0 && width > maxWidth) shrink = maxWidth / width;
    // Texts shrunk below kSmallestShrink are recorded so they can be checked after rendering. They
    // are still drawn.
    if (shrink < kSmallestShrink) shrunkTexts().push_back(text);
    width *= shrink;
    // An align below 0 puts x at the left edge and 0 centres the text on x. Any positive value
    // puts x at the right edge. Centred at x = 100 with a shrunk width of 90, the text starts at
    // 55.
    double left = align < 0 ? x : (align == 0 ? x - width / 2 : x - width);
    // Translating before scaling shrinks the glyphs about the baseline start, so the baseline
    // stays at y and the left edge stays where it was computed.
    cairo_translate(cr, left, y);
    cairo_scale(cr, shrink, shrink);
    cairo_move_to(cr, 0, 0);
    setColour(cr, colour);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void drawKnob(cairo_t* cr, double w, double h, double cx, double cy, double radius, double value,
              bool bipolar, int ticks)
{
    (void)w;
    (void)h;
    // The track is 11% of the radius but never under 3. For example, radius 40 gives a track of
    // 4.4, an arc radius of 37.8 and a cap of 28.
    const double track = std::max(3.0, radius * 0.11);
    const double arcR = radius - track / 2;
    const double cap = radius * 0.70;

    // Scale ticks for stepped knobs.
    for (int i = 0; i < ticks; ++i)
    {
        // Ticks spread evenly over the 270-degree travel, both ends included. Five ticks sit 67.5
        // degrees apart. Each tick runs from inside the track to just outside the cap.
        const double a = kArcStart + kArcSpan * i / (ticks - 1);
        cairo_move_to(cr, cx + std::cos(a) * (arcR - track), cy + std::sin(a) * (arcR - track));
        cairo_line_to(cr, cx + std::cos(a) * (cap + 2), cy + std::sin(a) * (cap + 2));
    }
    // All tick segments form one path and are stroked once. With no ticks, the empty path is left
    // for the track stroke, which adds nothing to it.
    if (ticks > 0)
    {
        cairo_set_line_width(cr, 2);
        setColour(cr, kSecondary);
        cairo_stroke(cr);
    }

    // Value track and arc.
    cairo_set_line_width(cr, track);
    // The full travel is drawn first in the dark edge colour. The value arc is then drawn over it
    // in the accent.
    cairo_arc(cr, cx, cy, arcR, kArcStart, kArcStart + kArcSpan);
    setColour(cr, kEdgeDark);
    cairo_stroke(cr);
    // The value maps linearly onto the travel: 0 is the start, 1 is the end and 0.5 is straight
    // up.
    const double angle = kArcStart + kArcSpan * value;
    // A bipolar knob fills from the top centre, so a value of 0.25 fills leftward from 1.5π back
    // to 1.125π.
    const double from = bipolar ? kArcStart + kArcSpan / 2 : kArcStart;
    // A value at the fill origin strokes no arc, which avoids a dot from a zero-length arc with
    // round caps.
    if (std::fabs(angle - from) > 1e-6)
    {
        // cairo_arc always sweeps from the lower angle to the higher, so the two ends are ordered
        // before the call.
        if (angle > from)
            cairo_arc(cr, cx, cy, arcR, from, angle);
        else
            cairo_arc(cr, cx, cy, arcR, angle, from);
        setColour(cr, kAccent);
        cairo_stroke(cr);
    }

    // Cap with a soft shadow.
    cairo_pattern_t* shadow =
        cairo_pattern_create_radial(cx, cy + 3, cap * 0.8, cx, cy + 3, cap * 1.25);
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
    cairo_set_source(cr, shadow);
    cairo_arc(cr, cx, cy + 3, cap * 1.25, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(shadow);

    cairo_pattern_t* face =
        cairo_pattern_create_radial(cx - cap * 0.35, cy - cap * 0.45, cap * 0.1, cx, cy, cap);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.40, 0.375, 0.345);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.17, 0.155, 0.14);
    cairo_set_source(cr, face);
    cairo_arc(cr, cx, cy, cap, 0, 2 * kPi);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_line_width(cr, std::max(1.5, cap * 0.06));
    setColour(cr, kEdgeDark);
    cairo_stroke(cr);
    // A faint light ring at 78% of the cap suggests a bevel on its face.
    cairo_arc(cr, cx, cy, cap * 0.78, 0, 2 * kPi);
    cairo_set_line_width(cr, std::max(1.0, cap * 0.04));
    setColour(cr, kEdgeLight, 0.5);
    cairo_stroke(cr);

    // Pointer.
    cairo_set_line_width(cr, std::max(2.5, cap * 0.14));
    // The pointer runs along the value angle from 30% to 92% of the cap radius, so it does not
    // reach the centre.
    cairo_move_to(cr, cx + std::cos(angle) * cap * 0.30, cy + std::sin(angle) * cap * 0.30);
    cairo_line_to(cr, cx + std::cos(angle) * cap * 0.92, cy + std::sin(angle) * cap * 0.92);
    setColour(cr, kLabel);
    cairo_stroke(cr);
}

void drawMeter(cairo_t* cr, double w, double h, double value)
{
    // The meter is a recessed well inset 4 at the sides and 2 at the top and bottom, with 20
    // segments stacked from the bottom up.
    recessed(cr, 4, 2, w - 8, h - 4, 4);
    const double top = 8, bottom = h - 8, height = bottom - top;
    const int segments = 20;
    const double step = height / segments;
    for (int i = 0; i < segments; ++i)
    {
        // Segment i spans one step counted up from the bottom. The 1.5 offset and the height of
        // step - 3 leave a 3-unit gap between segments.
        const double y = bottom - (i + 1) * step + 1.5;
        // A segment lights when its midpoint is at or below the value. A value of 0.5 lights i =
        // 0..9, half the column, and a value of 0 lights none.
        const bool lit = (i + 0.5) / segments <= value;
        cairo_rectangle(cr, 10, y, w - 20, step - 3);
        setColour(cr, lit ? kAccent : mix(kInactive, kEdgeDark, 0.5));
        cairo_fill(cr);
    }
}

void drawFaderSlot(cairo_t* cr, double w, double h)
{
    // The slot's centre is floored to a whole unit so the 10-unit recessed slot sits on the pixel
    // grid.
    const double mid = std::floor(h / 2);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks span from 11 to w - 11 on half-unit positions. For example, w = 122 puts
        // them at 11.5, 21.5 and so on up to 111.5.
        const double x = std::floor(11 + (w - 22) * i / 10) + 0.5;
        // The centre tick is 10 long, the two end ticks are 8 and the others are 5. Each is drawn
        // from both the top edge and the bottom edge.
        const double len = i == 5 ? 10 : (i % 5 == 0 ? 8 : 5);
        cairo_move_to(cr, x, 2);
        cairo_line_to(cr, x, 2 + len);
        cairo_move_to(cr, x, h - 2);
        cairo_line_to(cr, x, h - 2 - len);
    }
    cairo_set_line_width(cr, 2);
    setColour(cr, kSecondary);
    cairo_stroke(cr);
    recessed(cr, 6, mid - 5, w - 12, 10, 5);
}

void drawFaderHandle(cairo_t* cr, double w, double h)
{
    // The handle's face is a fixed warm grey, slightly lighter than the panel. It leaves 4 at the
    // bottom for the raised shadow.
    raised(cr, 1, 1, w - 2, h - 4, 4, {0.36, 0.335, 0.305});
    // The accent grip line sits on the floored centre and stops 9 above the bottom, inside the
    // raised face.
    cairo_move_to(cr, std::floor(w / 2), 6);
    cairo_line_to(cr, std::floor(w / 2), h - 9);
    cairo_set_line_width(cr, 3);
    setColour(cr, kAccent);
    cairo_stroke(cr);
}

void drawSegments(cairo_t* cr, double w, double h, int count, int lit, bool vertical,
                  const std::string& texts)
{
    // The box is split into count equal cells, either stacked top to bottom or side by side,
    // inside a 2-unit border on the long axis and a 3-unit border on the short one.
    recessed(cr, 0, 0, w, h, 4);
    const std::vector<std::string> labels = split(texts, '|');
    for (int i = 0; i < count; ++i)
    {
        double x, y, sw, sh;
        if (vertical)
        {
            sw = w - 6;
            sh = (h - 4) / count;
            x = 3;
            y = 2 + i * sh;
        }
        else
        {
            sw = (w - 4) / count;
            sh = h - 6;
            x = 2 + i * sw;
            y = 3;
        }
        roundedRect(cr, x + 1, y + 1, sw - 2, sh - 2, 3);
        // Only the cell at index lit gets the accent gradient. A lit value outside 0..count-1
        // leaves every cell plain.
        if (i == lit)
            verticalGradient(cr, y, y + sh, mix(kAccent, kLabel, 0.25), kAccent);
        else
            setColour(cr, mix(kPanelRaised, kEdgeDark, 0.2));
        cairo_fill(cr);
        // Cells without a matching '|' part stay blank.
        if (size_t(i) < labels.size())
        {
            // Signs and digits fill their segment, so that a small stepper still reads at 45%.
            const std::string& text = labels[size_t(i)];
            // Texts of up to two characters use 85% of the cell height, capped at 22. Longer ones
            // use 60%, capped at 15.
            const double size =
                text.size() <= 2 ? std::min(22.0, sh * 0.85) : std::min(15.0, sh * 0.6);
            // Adding 0.36 of the font size to the cell's centre puts the baseline so the capitals
            // sit about mid-cell.
            drawText(cr, text, x + sw / 2, y + sh / 2 + 0.36 * size, size, true,
                     i == lit ? kEdgeDark : kSecondary, 0, sw - 4);
        }
    }
}

void drawStepDial(cairo_t* cr, double w, double h, int count, int position)
{
    // The dial keeps 2 clear of the shorter side. Position dots ring it at 86% of its radius, and
    // a plain knob of 72% sits inside.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 2;
    for (int i = 0; i < count; ++i)
    {
        // The dots use the knob's own travel, so dot i lines up with the pointer at position i.
        const double a = kArcStart + kArcSpan * i / (count - 1);
        cairo_arc(cr, cx + std::cos(a) * r * 0.86, cy + std::sin(a) * r * 0.86, 1.6, 0, 2 * kPi);
        setColour(cr, i == position ? kAccent : kSecondary);
        cairo_fill(cr);
    }
    // The position maps to a knob value of position / (count - 1). For example, 5 steps at
    // position 2 give 0.5, pointing straight up.
    drawKnob(cr, w, h, cx, cy, r * 0.72, double(position) / (count - 1), false, 0);
}

void drawToggle(cairo_t* cr, double w, double h, bool on, bool hover, const std::string& text)
{
    // Hovering lightens only the off face, by 12% toward the label colour.
    const Rgb face = hover ? mix(kPanelRaised, kLabel, 0.12) : kPanelRaised;
    // An on toggle is a flat sunken accent face with no raised shadow, so it reads as pushed in.
    if (on)
    {
        roundedRect(cr, 1, 1, w - 2, h - 2, 4);
        verticalGradient(cr, 0, h, mix(kAccent, kEdgeDark, 0.15), kAccent);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColour(cr, kEdgeDark);
        cairo_stroke(cr);
    }
    else
        raised(cr, 1, 1, w - 2, h - 4, 4, face);
    if (!text.empty())
        drawText(cr, text, w / 2, h / 2 + 5.5, std::min(16.0, h * 0.42), true,
                 on ? kEdgeDark : kLabel, 0, w - 10);
    else
    {
        // A small lamp shows the state on buttons without text.
        lampAt(cr, w / 2, h / 2 - (on ? 0 : 1), std::min(w, h) * 0.17, on);
    }
}

void drawLamp(cairo_t* cr, double w, double h, bool on, bool round)
{
    if (round)
    {
        // A small round button: it fits the gaps between the knobs it sits among.
        const double r = std::min(w, h) / 2 - 2;
        cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
        setColour(cr, on ? mix(kPanelRaised, kAccent, 0.15) : kPanelRaised);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColour(cr, kEdgeDark);
        cairo_stroke(cr);
        lampAt(cr, w / 2, h / 2, r * 0.55, on);
        return;
    }
    // The square variant is a raised button tinted 15% toward the accent when on, with its lamp
    // near the middle of the face.
    raised(cr, 1, 1, w - 2, h - 3, 3, on ? mix(kPanelRaised, kAccent, 0.15) : kPanelRaised);
    lampAt(cr, w / 2, (h - 2) / 2, std::min(w, h) * 0.22, on);
}

void drawVoiceButton(cairo_t* cr, double w, double h, bool on, int id)
{
    // An on voice button is a plain accent gradient box shifted 1 down from the off face's top, so
    // it looks pressed.
    if (on)
    {
        roundedRect(cr, 2, 3, w - 4, h - 5, 5);
        verticalGradient(cr, 0, h, mix(kAccent, kLabel, 0.2), kAccent);
        cairo_fill(cr);
    }
    else
        raised(cr, 2, 2, w - 4, h - 6, 5, kPanelRaised);
    // A short bar at the top marks the tab; below it the number of the voice the button picks,
    // its column in the selector rows of the panel layout.
    cairo_rectangle(cr, w / 2 - 8, 8, 16, 3);
    setColour(cr, on ? kEdgeDark : kInactive);
    cairo_fill(cr);
    // The number comes from the panel layout, not from the bitmap. When no selector switch uses
    // this id, only the bar is drawn.
    const int column = voiceColumn(id);
    if (column > 0)
        drawText(cr, std::to_string(column), w / 2, h / 2 + 10, 17, true, on ? kEdgeDark : kLabel,
                 0);
}

void drawButton(cairo_t* cr, double w, double h, bool pressed, bool lit, const std::string& text,
                bool clear, const std::string& arrow)
{
    // A clear button is only a faint wash and an outline, with no text, arrow or shadow, so
    // whatever is printed beneath it shows through.
    if (clear)
    {
        // A face the panel shows through, so that the name printed there reads on the button.
        roundedRect(cr, 2, 2, w - 4, h - 4, 6);
        if (pressed)
            setColour(cr, kAccent, 0.45);
        else
            setColour(cr, kLabel, 0.07);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColour(cr, pressed ? kAccent : kEdgeLight);
        cairo_stroke(cr);
        return;
    }
    if (pressed)
    {
        roundedRect(cr, 1, 2, w - 2, h - 3, 5);
        verticalGradient(cr, 0, h, mix(kAccent, kEdgeDark, 0.25), kAccent);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColour(cr, kEdgeDark);
        cairo_stroke(cr);
    }
    else
    {
        // A lit button's face is tinted 30% toward the accent and gets an accent ring inside its
        // edge. A pressed button ignores lit.
        raised(cr, 1, 1, w - 2, h - 4, 5, lit ? mix(kPanelRaised, kAccent, 0.3) : kPanelRaised);
        if (lit)
        {
            roundedRect(cr, 3, 3, w - 6, h - 8, 4);
            cairo_set_line_width(cr, 2);
            setColour(cr, kAccent);
            cairo_stroke(cr);
        }
    }
    const Rgb ink = pressed ? kEdgeDark : kLabel;
    if (arrow == "up" || arrow == "down")
    {
        // Wide at the base and pointed at the tip, so that the way it points reads at 45% too.
        const double s = arrow == "up" ? -1 : 1;
        // The half-width is 20% of the width, capped at 42% of the height. The depth is 1.1 times
        // that.
        const double half = std::min(w * 0.2, h * 0.42), depth = half * 1.1;
        const double cx = w / 2, cy = (h - 3) / 2 + (pressed ? 1 : 0);
        // The base is drawn at -s·depth/2 and the tip at +s·depth/2, so "up" (s = -1) puts the tip
        // above the centre. Pressing moves the shape 1 down.
        cairo_move_to(cr, cx - half, cy - s * depth / 2);
        cairo_line_to(cr, cx + half, cy - s * depth / 2);
        cairo_line_to(cr, cx, cy + s * depth / 2);
        cairo_close_path(cr);
        setColour(cr, ink);
        cairo_fill(cr);
    }
    else if (!text.empty())
        drawText(cr, text, w / 2, h / 2 + 6 + (pressed ? 1 : -1), std::min(18.0, h * 0.38), true,
                 ink, 0, w - 12);
}

void drawCloseButton(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 2, 0, 2 * kPi);
    setColour(cr, kPanelRaised);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    setColour(cr, kEdgeLight);
    cairo_stroke(cr);
    // The cross's arms reach 18% of the shorter side from the centre in each diagonal direction.
    const double d = std::min(w, h) * 0.18;
    cairo_move_to(cr, w / 2 - d, h / 2 - d);
    cairo_line_to(cr, w / 2 + d, h / 2 + d);
    cairo_move_to(cr, w / 2 + d, h / 2 - d);
    cairo_line_to(cr, w / 2 - d, h / 2 + d);
    cairo_set_line_width(cr, 3);
    setColour(cr, kLabel);
    cairo_stroke(cr);
}

void drawField(cairo_t* cr, double w, double h, bool menu, bool open, const std::string& text)
{
    recessed(cr, 0, 0, w, h, 4);
    // A menu that draws no text of its own names what it does on its face.
    if (!text.empty())
        drawText(cr, text, (w - 16) / 2, h / 2 + 6, 16, true, open ? kLabel : kSecondary, 0,
                 w - 40);
    if (open)
    {
        roundedRect(cr, 1, 1, w - 2, h - 2, 4);
        cairo_set_line_width(cr, 2);
        setColour(cr, kAccent);
        cairo_stroke(cr);
    }
    if (menu || open)
    {
        // The downward arrow is centred 8 + s from the right edge, where s is 20% of the height
        // but at most 7. It shows on menus and on any open field.
        const double s = std::min(7.0, h * 0.2), x = w - 8 - s, y = h / 2;
        cairo_move_to(cr, x - s, y - s / 2);
        cairo_line_to(cr, x + s, y - s / 2);
        cairo_line_to(cr, x, y + s * 0.7);
        cairo_close_path(cr);
        setColour(cr, open ? kAccent : kSecondary);
        cairo_fill(cr);
    }
}

void drawSettingsButton(cairo_t* cr, double w, double h, bool open)
{
    // The raised face is tinted toward the accent while open. Three 28-wide bars, 8 apart, are
    // centred on that face.
    raised(cr, 2, 2, w - 4, h - 6, 5, open ? mix(kPanelRaised, kAccent, 0.3) : kPanelRaised);
    const double cx = w / 2, cy = (h - 4) / 2;
    cairo_set_line_width(cr, 3);
    for (int i = -1; i <= 1; ++i)
    {
        cairo_move_to(cr, cx - 14, cy + i * 8);
        cairo_line_to(cr, cx + 14, cy + i * 8);
    }
    setColour(cr, open ? kAccent : kLabel);
    cairo_stroke(cr);
}

void drawPad(cairo_t* cr, double w, double h, bool clear)
{
    // A clear pad lets the art beneath it show: the lid prints the pad's field itself.
    if (clear) return;
    drawPadField(cr, w, h);
}

void drawPadField(cairo_t* cr, double w, double h)
{
    // The grid has nine light lines each way at tenths of the pad. Each is floored and offset by
    // 0.5 and stops 4 short of the edges.
    recessed(cr, 0, 0, w, h, 6);
    cairo_set_line_width(cr, 1);
    for (int i = 1; i < 10; ++i)
    {
        const double x = std::floor(w * i / 10) + 0.5, y = std::floor(h * i / 10) + 0.5;
        cairo_move_to(cr, x, 4);
        cairo_line_to(cr, x, h - 4);
        cairo_move_to(cr, 4, y);
        cairo_line_to(cr, w - 4, y);
    }
    setColour(cr, kEdgeLight, 0.35);
    cairo_stroke(cr);
    // The mixing triangle between the three lines: its corners where the pad puts its point for
    // each line alone, numbered as the line strips are.
    const double half = skin::kMixerPointSize / 2.0;
    double corner[3][2];
    for (int k = 0; k < 3; ++k)
    {
        // The corners are inset by half the point's size so a point centred on a corner stays
        // inside the pad. For example, a width of 400 and a point size of 40 give x = 20 + 360·cx.
        corner[k][0] = half + (w - 2 * half) * skin::kMixerCorners[k][0];
        // The table's y counts upward from the bottom, so it is flipped into cairo's downward y.
        corner[k][1] = half + (h - 2 * half) * (1 - skin::kMixerCorners[k][1]);
    }
    cairo_move_to(cr, corner[0][0], corner[0][1]);
    cairo_line_to(cr, corner[1][0], corner[1][1]);
    cairo_line_to(cr, corner[2][0], corner[2][1]);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 2);
    setColour(cr, kSecondary, 0.6);
    cairo_stroke(cr);
    // Each number beside its corner, outside the triangle and inside the pad, and clear of the
    // point when it sits on the corner: line 1's left of the top corner (its knob lies to the
    // right), the others above theirs, outwards (their knobs lie below).
    const double place[3][2] = {{-22, 8}, {4, -24}, {-4, -24}};
    // The align entries match the offsets. Number 1 is right-aligned to the left of its corner,
    // number 2 extends right and number 3 extends left.
    const int align[3] = {1, -1, 1};
    for (int k = 0; k < 3; ++k)
        drawText(cr, std::to_string(k + 1), corner[k][0] + place[k][0], corner[k][1] + place[k][1],
                 22, true, kAccent, align[k]);
}

void drawPoint(cairo_t* cr, double w, double h, bool ring)
{
    // The point is a disc of 30% of the shorter side. The ring form is just its accent outline,
    // used where only the outline is wanted.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.3;
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    if (ring)
    {
        cairo_set_line_width(cr, 4);
        setColour(cr, kAccent);
        cairo_stroke(cr);
        return;
    }
    // The fill gradient's centre is offset up and left for a lit highlight, fading into the accent
    // at the rim.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.85, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 1, kAccent.r, kAccent.g, kAccent.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 2.5);
    setColour(cr, kLabel);
    cairo_stroke(cr);
}

void drawPopUp(cairo_t* cr, double w, double h)
{
    // The pop-up is a nearly opaque dark box, 94% opacity, with an accent outline.
    roundedRect(cr, 1, 1, w - 2, h - 2, 5);
    setColour(cr, {0.11, 0.10, 0.09}, 0.94);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    setColour(cr, kAccent);
    cairo_stroke(cr);
}

void drawKeyBed(cairo_t* cr, double w, double h)
{
    // The bed is dark over its whole area, with a red felt band 10 high across the top.
    cairo_rectangle(cr, 0, 0, w, h);
    setColour(cr, kEdgeDark);
    cairo_fill(cr);
    // A felt strip along the top where the keys meet the panel.
    cairo_rectangle(cr, 0, 0, w, 10);
    setColour(cr, {0.42, 0.12, 0.10});
    cairo_fill(cr);
}

void drawKey(cairo_t* cr, int id, double w, double h, int frames, int frame)
{
    // Key kind and its cuts from the keyboard table, so the art matches the hit areas.
    const skin::KeyRow* key = nullptr;
    // The key is found by id in the first keyboard's key rows. The loop does not break, so a
    // repeated id resolves to its last row, and an unknown id draws nothing.
    for (const skin::KeyRow& k : skin::keyboardRows()[0].keys)
        if (k.id == id) key = &k;
    if (key == nullptr) return;
    // A bitmap with two frames is taken as a black key, where frame 1 is pressed. Any other frame
    // count is drawn as a white key.
    const bool black = frames == 2;
    if (black)
    {
        const bool down = frame == 1;
        // The body starts at -6 so its top corners fall outside the bitmap, which leaves the key
        // looking as if it runs under the panel.
        roundedRect(cr, 1, -6, w - 2, h + 4, 4);
        verticalGradient(cr, 0, h, {0.16, 0.15, 0.14}, {0.05, 0.045, 0.04});
        cairo_fill(cr);
        // The key's top face: shorter when pressed, lit at the front edge.
        const double front = down ? h - 10 : h - 20;
        roundedRect(cr, 5, 0, w - 10, front, 3);
        verticalGradient(cr, 0, front, {0.10, 0.095, 0.09}, {0.24, 0.225, 0.21});
        cairo_fill(cr);
        if (down)
        {
            cairo_rectangle(cr, 5, front - 4, w - 10, 3);
            setColour(cr, kAccent, 0.9);
            cairo_fill(cr);
        }
        return;
    }
    // With three frames, frame 0 is up, 1 sets self and 2 sets both self and previous. Otherwise
    // the frame is a bit mask, so frame 5 sets self and previous.
    bool self = false, previous = false, twoBefore = false;
    if (frames == 3)
    {
        self = frame >= 1;
        previous = frame == 2;
    }
    else
    {
        self = (frame & 4) != 0;
        twoBefore = (frame & 2) != 0;
        previous = (frame & 1) != 0;
    }
    const double lcw = key->leftCutWidth, lch = key->leftCutHeight;
    const double rcw = key->rightCutWidth, rch = key->rightCutHeight;
    // The outline of the key: notched where the black keys sit.
    cairo_move_to(cr, lcw + 1, 0);
    cairo_line_to(cr, w - rcw - 1, 0);
    cairo_line_to(cr, w - rcw - 1, rch);
    cairo_line_to(cr, w - 1, rch);
    cairo_line_to(cr, w - 1, h - 4);
    cairo_arc(cr, w - 5, h - 4, 4, 0, kPi / 2);
    cairo_line_to(cr, 5, h);
    cairo_arc(cr, 5, h - 4, 4, kPi / 2, kPi);
    cairo_line_to(cr, 1, lch);
    cairo_line_to(cr, lcw + 1, lch);
    cairo_close_path(cr);
    // A pressed key gets a darker, warmer gradient than a resting one.
    if (self)
        verticalGradient(cr, 0, h, {0.74, 0.72, 0.68}, {0.86, 0.80, 0.70});
    else
        verticalGradient(cr, 0, h, {0.86, 0.85, 0.82}, {0.95, 0.94, 0.91});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, {0.35, 0.33, 0.31});
    cairo_stroke(cr);

    // Shadow at the top, where the key goes under the panel's edge.
    cairo_rectangle(cr, lcw + 1, 0, w - lcw - rcw - 2, 14);
    cairo_pattern_t* top = cairo_pattern_create_linear(0, 0, 0, 14);
    cairo_pattern_add_color_stop_rgba(top, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(top, 1, 0, 0, 0, 0);
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);

    // Front lip: the pressed key shows a thinner lip and an accent line.
    const double lip = self ? 6 : 14;
    cairo_rectangle(cr, 3, h - lip, w - 6, lip - 2);
    // The lip is semi-transparent accent when pressed and opaque light grey otherwise.
    setColour(cr, self ? mix(kAccent, kLabel, 0.3) : Rgb{0.78, 0.77, 0.74}, self ? 0.8 : 1);
    cairo_fill(cr);

    // The edges at the cuts: a pressed neighbour uncovers this key's side.
    if (lch > 0)
    {
        cairo_rectangle(cr, lcw + 1, 0, 3, lch);
        setColour(cr, previous ? Rgb{1, 1, 1} : Rgb{0.45, 0.43, 0.40}, previous ? 0.9 : 0.6);
        cairo_fill(cr);
    }
    // Along the left side below the cut: a darker gap when the neighbour below is up and this
    // key is down, a light one when both are level.
    const bool levelLeft = frames == 3 ? (previous == self) : (twoBefore == self);
    cairo_rectangle(cr, 1, lch, 3, h - lch - 4);
    setColour(cr, levelLeft ? Rgb{0.80, 0.79, 0.76} : Rgb{0.30, 0.28, 0.26}, 0.9);
    cairo_fill(cr);
}

void drawDialog(cairo_t* cr, double w, double h, const std::string& title, const std::string& text,
                int id, const SizeLookup& sizes)
{
    // The dark rounded box under the raised face leaves a dark border. An accent outline is then
    // drawn over the face's own edge.
    roundedRect(cr, 0, 0, w, h, 10);
    setColour(cr, kEdgeDark);
    cairo_fill(cr);
    raised(cr, 3, 3, w - 6, h - 8, 9, kPanelRaised);
    roundedRect(cr, 3, 3, w - 6, h - 8, 9);
    cairo_set_line_width(cr, 2);
    setColour(cr, kAccent, 0.7);
    cairo_stroke(cr);
    if (!title.empty())
    {
        // The title is centred at y = 44 and may use the width less 200. A short accent bar
        // underlines it.
        drawText(cr, title, w / 2, 44, 24, true, kLabel, 0, w - 200);
        cairo_rectangle(cr, w / 2 - 30, 54, 60, 3);
        setColour(cr, kAccent);
        cairo_fill(cr);
    }
    const std::vector<std::string> lines = split(text, '|');
    // The first baseline depends on the dialog id, whether a title exists and the height. Each '|'
    // part then takes one line step.
    double y = skin::dialogTextBaseline(id, !title.empty(), h);
    for (const std::string& line : lines)
    {
        drawText(cr, line, w / 2, y, skin::kDialogTextSize, false, kLabel, 0, w - 60);
        y += skin::kDialogLineStep;
    }
    // Only the dialog's control labels are printed here. Controls whose bitmap size is unknown get
    // no label.
    for (const skin::PanelControl& c : skin::dialogControls(id))
    {
        double cw = 0, ch = 0;
        if (controlSize(c, sizes, cw, ch)) controlLabel(cr, c, cw, ch);
    }
}

void drawBrowser(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    setColour(cr, kPanel);
    cairo_fill(cr);
    // The preset info panel.
    raised(cr, 10, 10, w - 20, 322, 10, kPanelRaised);
    drawText(cr, "PRESET BROWSER", 40, 60, 26, true, kLabel, -1);
    cairo_rectangle(cr, 40, 70, 40, 3);
    setColour(cr, kAccent);
    cairo_fill(cr);
    const char* columns[] = {"BANK", "AUTHOR", "TYPE", "STYLE", "FEELING", "PROJECT"};
    const double x[] = {256, 537, 817, 1097, 1377, 1657};
    for (int i = 0; i < 6; ++i) drawText(cr, columns[i], x[i] + 4, 113, 14, true, kLabel, -1);
    drawText(cr, "NAME", 260, 176, 14, true, kLabel, -1);
    for (const skin::DateField& f : skin::kPresetDateFields)
        drawText(cr, f.label, f.x + 4, f.y - 6, 14, true, kLabel, -1);

    // The browser's seven lists: six tag columns and the wide preset list, 16 rows each. The
    // view prints the column names above them and the entries in the rows.
    // The frame holds the column names, the rows, the scroll bar, the marks right of it and the
    // scroll arrows below the rows.
    // The lists sit on a raised panel as wide as the info panel above them, in a frame as wide.
    const double top = 380, row = 34, rows = 16;
    raised(cr, 10, top - 44, w - 20, h - (top - 44) - 2, 10, kPanelRaised);
    recessed(cr, 22, top - 36, w - 44, h - (top - 36) - 4, 8);
    for (int c = 0; c < 7; ++c)
    {
        // The lists sit 206 apart from x = 100. Six are 200 wide, and the last, at c = 6, starts
        // at 1336 and is 400 wide.
        const double left = 100 + c * 206, width = c == 6 ? 400 : 200;
        for (int r = 0; r < rows; ++r)
        {
            cairo_rectangle(cr, left, top + r * row, width, row);
            // Odd rows are slightly lighter than even rows, which gives striped rows.
            setColour(cr, r % 2 ? Rgb{0.105, 0.098, 0.088} : Rgb{0.085, 0.079, 0.071});
            cairo_fill(cr);
        }
    }
}

void drawGlyph(cairo_t* cr, double w, double h, const std::string& shape, bool on)
{
    // The glyph uses a radius of half the shorter side less 2. Each shape branch sets its own
    // source and paint.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 2;
    // Marks: lit in the accent, and quieter when off so that the marked rows stand out, yet
    // still plain to see (and to click) at the smallest editor size.
    const Rgb ink = on ? kAccent : kSecondary;
    const double inkAlpha = on ? 1.0 : 0.7;
    cairo_set_line_width(cr, 2);
    // The arrows are small raised buttons. They are lit by an accent tint and an accent arrow, not
    // by the ink colour.
    if (shape == "up" || shape == "down")
    {
        raised(cr, 1, 1, w - 2, h - 3, 5, on ? mix(kPanelRaised, kAccent, 0.3) : kPanelRaised);
        const double s = shape == "up" ? -1 : 1;
        cairo_move_to(cr, cx - r * 0.5, cy - s * r * 0.25);
        cairo_line_to(cr, cx + r * 0.5, cy - s * r * 0.25);
        cairo_line_to(cr, cx, cy + s * r * 0.35);
        cairo_close_path(cr);
        setColour(cr, on ? kAccent : kLabel);
        cairo_fill(cr);
    }
    else if (shape == "star")
    {
        // Ten vertices alternate between the full radius and 45% of it, starting at the top, which
        // gives a five-pointed star. It is filled when on and outlined when off.
        for (int i = 0; i < 10; ++i)
        {
            const double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.45 : r;
            if (i == 0)
                cairo_move_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
            else
                cairo_line_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
        }
        cairo_close_path(cr);
        setColour(cr, ink, inkAlpha);
        if (on)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
    }
    else if (shape == "hidden")
    {
        // The path is built under a vertical scale of 0.6 to make an ellipse.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, 1, 0.6);
        cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
        // cairo keeps the path in device space, so restoring before the stroke keeps the line
        // width from being squashed by the scale.
        cairo_restore(cr);
        setColour(cr, ink, inkAlpha);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, r * 0.38, 0, 2 * kPi);
        cairo_fill(cr);
        // When on, a diagonal slash is stroked across the eye.
        if (on)
        {
            cairo_move_to(cr, cx - r, cy + r * 0.8);
            cairo_line_to(cr, cx + r, cy - r * 0.8);
            cairo_stroke(cr);
        }
    }
    else if (shape == "factory")
    {
        roundedRect(cr, 2, 2, w - 4, h - 4, 3);
        setColour(cr, kSecondary);
        cairo_fill(cr);
        drawText(cr, "F", cx, cy + 6, 16, true, kEdgeDark, 0);
    }
    else
    {
        cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * kPi);
        setColour(cr, ink, inkAlpha);
        if (on)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
    }
}

void drawPage(cairo_t* cr, double w, double h, const std::string& page, const SizeLookup& sizes)
{
    roundedRect(cr, 0, 0, w, h, 8);
    verticalGradient(cr, 0, h, {0.085, 0.08, 0.072}, {0.11, 0.10, 0.09});
    cairo_fill(cr);
    // "effects" maps to 0 and "modulation" maps to 1. Every other name maps to 2.
    int index = page == "effects" ? 0 : (page == "modulation" ? 1 : 2);
    for (const skin::PanelSection& s : skin::pageSections(index))
    {
        roundedRect(cr, s.x, s.y, s.width, s.height, 6);
        cairo_set_line_width(cr, 2);
        setColour(cr, kEdgeLight, 0.8);
        cairo_stroke(cr);
        // Section titles are centred 18 below the section's top in the accent colour and may use
        // the section's width less 20.
        drawText(cr, s.title, s.x + s.width / 2, s.y + 18, 15, true, kAccent, 0, s.width - 20);
    }
    for (const skin::PanelControl& c : skin::pageControls(index))
    {
        double cw = 0, ch = 0;
        if (controlSize(c, sizes, cw, ch)) controlLabel(cr, c, cw, ch);
    }
}

void drawGrille(cairo_t* cr, double w, double h)
{
    raised(cr, 0, 0, w, h, 10, {0.19, 0.175, 0.16});
    cairo_set_line_width(cr, 4);
    // Slats are 4 thick on a 12-unit pitch from y = 22, stopping 18 above the bottom.
    for (double y = 22; y < h - 18; y += 12)
    {
        cairo_move_to(cr, 24, y);
        cairo_line_to(cr, w - 24, y);
    }
    setColour(cr, kEdgeDark, 0.9);
    cairo_stroke(cr);
    const double bw = 360, bh = 70;
    // A 360 by 70 raised badge sits in the centre, with a smaller hint line under it.
    raised(cr, w / 2 - bw / 2, h / 2 - bh / 2, bw, bh, 8, kPanelRaised);
    drawText(cr, "TAVOR SORREL", w / 2, h / 2 + 11, 32, true, kLabel, 0);
    drawText(cr, "click to open the display", w / 2, h / 2 + bh / 2 + 26, 15, false, kSecondary, 0);
}

namespace
{
// The room a control of the lid keeps clear around itself on the pad's field: a knob's disc, or
// the box of any other control, a little wider.
void addNotch(cairo_t* cr, const skin::PanelControl& c, double cw, double ch)
{
    constexpr double kMargin = 5;
    // A knob is cleared by a circle 5 wider than its disc, because its bitmap's corners lie off
    // the knob.
    if (c.kind == skin::ControlKind::Knob)
    {
        cairo_new_sub_path(cr);
        cairo_arc(cr, c.x + cw / 2, c.y + ch / 2, std::min(cw, ch) / 2 + kMargin, 0, 2 * kPi);
        cairo_close_path(cr);
    }
    else
    {
        // Any other control is cleared by its box grown by 5 on every side, with the corners
        // rounded by 6.
        roundedRect(cr, c.x - kMargin, c.y - kMargin, cw + 2 * kMargin, ch + 2 * kMargin, 6);
    }
}

bool overlaps(double ax, double ay, double aw, double ah, double bx, double by, double bw,
              double bh)
{
    // The edges are tested with strict inequalities, so boxes that only touch do not count. A box
    // at x 0..10 and one starting at x = 10 do not overlap.
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// The line mixer's pad is see-through: its field, grid, triangle and corner numbers are printed on
// the lid, cut around the controls that the layout puts beside the triangle's corners, so that
// each of them sits on the lid's face and nothing of the field shows around it.
void drawLidPadField(cairo_t* cr, double w, double h, const SizeLookup& sizes)
{
    const skin::PanelControl* pad = nullptr;
    double pw = 0, ph = 0;
    // The pad is the last Pad-kind lid control with a known size. Without one, nothing is drawn.
    for (const skin::PanelControl& c : skin::lidControls())
        if (c.kind == skin::ControlKind::Pad && controlSize(c, sizes, pw, ph)) pad = &c;
    if (pad == nullptr) return;
    std::vector<std::pair<const skin::PanelControl*, std::pair<double, double>>> cut;
    for (const skin::PanelControl& c : skin::lidControls())
    {
        double cw = 0, ch = 0;
        // Only controls whose boxes overlap the pad's box get a notch. The pad itself is excluded
        // by address.
        if (&c != pad && controlSize(c, sizes, cw, ch) &&
            overlaps(c.x, c.y, cw, ch, pad->x, pad->y, pw, ph))
            cut.push_back({&c, {cw, ch}});
    }
    cairo_save(cr);
    // The lid rectangle plus the notches, filled even-odd, clips away the inside of each notch.
    // The field then stops short of the controls.
    cairo_rectangle(cr, 0, 0, w, h);
    for (const auto& [c, size] : cut) addNotch(cr, *c, size.first, size.second);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    // The field is drawn in the pad's own coordinates, so the same drawPadField serves both the
    // pad bitmap and the lid.
    cairo_translate(cr, pad->x, pad->y);
    drawPadField(cr, pw, ph);
    cairo_restore(cr);
    // The cut's edge, lit as the field's lower edge is.
    cairo_save(cr);
    // The second pass strokes the notch outlines clipped to the pad's box, so only the parts of
    // the edges over the field show.
    cairo_rectangle(cr, pad->x, pad->y, pw, ph);
    cairo_clip(cr);
    for (const auto& [c, size] : cut) addNotch(cr, *c, size.first, size.second);
    cairo_set_line_width(cr, 2);
    setColour(cr, kEdgeLight, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}
} // namespace

void drawLid(cairo_t* cr, double w, double h, bool open, const SizeLookup& sizes)
{
    // The closed lid shows vertical slats in its lower part and a centred caption. Nothing from
    // the layout is drawn on it.
    if (!open)
    {
        raised(cr, 0, 0, w, h, 10, {0.23, 0.21, 0.19});
        cairo_set_line_width(cr, 3);
        for (double x = 30; x < w - 20; x += 18)
        {
            cairo_move_to(cr, x, h - 90);
            cairo_line_to(cr, x, h - 30);
        }
        setColour(cr, kEdgeDark, 0.8);
        cairo_stroke(cr);
        drawText(cr, "LINE MIXER", w / 2, h / 2 - 10, 30, true, kLabel, 0);
        drawText(cr, "click to open", w / 2, h / 2 + 22, 15, false, kSecondary, 0);
        return;
    }
    raised(cr, 0, 0, w, h, 10, {0.14, 0.13, 0.118});
    drawText(cr, "LINE MIXER", 20, 36, 20, true, kLabel, -1);
    cairo_rectangle(cr, 20, 44, 28, 3);
    setColour(cr, kAccent);
    cairo_fill(cr);
    // The cut pad field is drawn before the labels, so labels that overlap it stay on top.
    drawLidPadField(cr, w, h, sizes);
    for (const skin::PanelControl& c : skin::lidControls())
    {
        double cw = 0, ch = 0;
        if (controlSize(c, sizes, cw, ch)) controlLabel(cr, c, cw, ch);
    }
}

void drawShade(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    // The shade is a 62% dark veil over its whole box.
    setColour(cr, {0.03, 0.03, 0.03}, 0.62);
    cairo_fill(cr);
}

void drawSteps(cairo_t* cr, double w, double h)
{
    // The steps bitmap is only a recessed well. Whatever marks it carries are drawn elsewhere.
    recessed(cr, 0, 0, w, h, 4);
}

void drawBand(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    verticalGradient(cr, 0, h, {0.13, 0.12, 0.108}, {0.09, 0.083, 0.075});
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 2, w, 2);
    setColour(cr, kEdgeDark);
    cairo_fill(cr);
    // The menus' captions fill the room above the menus, so that they still read at 45%.
    drawText(cr, "GROUP", 232, 16, 17, true, kSecondary, -1);
    drawText(cr, "SUB-GROUP", 632, 16, 17, true, kSecondary, -1);
    drawText(cr, "PRESET", 1032, 16, 17, true, kSecondary, -1);
    drawText(cr, "OCTAVE", 1344, 24, 17, true, kSecondary, 0);
    // The memory switches are narrower than their spacing: their letters sit beside them.
    drawText(cr, "A", 1734, 38, 22, true, kLabel, 0);
    drawText(cr, "B", 1902, 38, 22, true, kLabel, 0);
    drawText(cr, "TAVOR", 2180, 42, 34, true, kLabel, -1);
    drawText(cr, "SORREL", 2310, 42, 34, false, kAccent, -1);
    drawText(cr, "polyphonic analog synthesizer", 2780, 42, 15, false, kSecondary, 1);
}

void drawBackground(cairo_t* cr, double w, double h, const SizeLookup& sizes)
{
    cairo_rectangle(cr, 0, 0, w, h);
    // The panel gets a darkening vertical gradient, then the display well, the section boxes, the
    // line dividers and numbers, and finally the control labels, each painted over the last.
    verticalGradient(cr, 0, h, {0.18, 0.163, 0.146}, {0.135, 0.122, 0.11});
    cairo_fill(cr);
    // Display well behind the pages and the grille.
    const skin::PanelRect& well = skin::kDisplayWell;
    recessed(cr, well.x, well.y, well.width, well.height, 12);

    for (const skin::PanelSection& s : skin::mainPanelSections()) sectionBox(cr, s, kPanelRaised);

    // The three voice lines: separators and line numbers.
    for (int line = 0; line < 3; ++line)
    {
        const double y = skin::kLineRows[line];
        // The first line has no divider. Each later line gets a 2-unit dark rule with a 1-unit
        // light rule beneath it, set kLineDividerAbove above its row.
        if (line > 0)
        {
            const double divider = y - skin::kLineDividerAbove;
            cairo_rectangle(cr, 730, divider, 2020, 2);
            setColour(cr, kEdgeDark);
            cairo_fill(cr);
            cairo_rectangle(cr, 730, divider + 2, 2020, 1);
            setColour(cr, kEdgeLight, 0.6);
            cairo_fill(cr);
        }
        char number[8];
        std::snprintf(number, sizeof number, "%d", line + 1);
        // The line number is centred at x = 752, 34 below the row's top, in the accent colour.
        drawText(cr, number, 752, y + 34, 30, true, kAccent, 0);
    }

    // Labels are printed only for controls whose bitmap size is known, since the label box is
    // placed from that size.
    for (const skin::PanelControl& c : skin::mainPanelControls())
    {
        double cw = 0, ch = 0;
        if (controlSize(c, sizes, cw, ch)) controlLabel(cr, c, cw, ch);
    }
}

} // namespace art
