#include "tools/user_manual/ManualReference.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuItem.h"
#include "params/LineRoles.h"
#include "params/ParamTable.h"
#include "support/gui/EditorViews.h"
#include "synth/CTavorSorrel.h"

namespace
{
using Pane = TavorSorrelEdit::Pane;

struct Description
{
    std::string name; // empty: the printed name, else the parameter's long name
    std::string text;
};

struct Descriptions
{
    std::map<int32_t, Description> controls;
    std::map<std::string, std::string> intros; // by panel key
};

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Lines "tags | name | what it does" (tags: "28", "109-117" or "236,240"; name "-" for the
// printed name) and "panel key | introduction"; "#" starts a comment.
bool readDescriptions(const std::string& path, Descriptions& out, std::string& problem)
{
    std::ifstream in(path);
    if (!in)
    {
        problem = "cannot read " + path;
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '|');) fields.push_back(trimmed(f));
        if (fields.size() == 2 && fields[0].rfind("panel ", 0) == 0)
        {
            out.intros[trimmed(fields[0].substr(6))] = fields[1];
            continue;
        }
        if (fields.size() != 3 || fields[2].empty())
        {
            problem = path + ":" + std::to_string(number) + ": not \"tags | name | text\"";
            return false;
        }
        std::istringstream tags(fields[0]);
        for (std::string t; std::getline(tags, t, ',');)
        {
            const size_t dash = t.find('-');
            const int32_t first = std::atoi(t.c_str());
            const int32_t last =
                dash == std::string::npos ? first : std::atoi(t.c_str() + dash + 1);
            for (int32_t tag = first; tag <= last; ++tag)
                out.controls[tag] = {fields[1] == "-" ? "" : fields[1], fields[2]};
        }
    }
    return true;
}

// The names printed on the panels, by tag (a name of two lines joined).
std::map<int32_t, std::string> printedNames()
{
    std::map<int32_t, std::string> names;
    const auto add = [&names](const std::vector<skin::PanelControl>& controls)
    {
        for (const skin::PanelControl& c : controls)
        {
            if (c.label == nullptr || c.label[0] == 0) continue;
            std::string name = c.label;
            std::replace(name.begin(), name.end(), '\n', ' ');
            names.emplace(c.tag, name);
        }
    };
    add(skin::mainPanelControls());
    for (int page = 0; page < 3; ++page) add(skin::pageControls(page));
    add(skin::lidControls());
    for (int32_t id : {8000, 8003, 8004, 8005, 8006, 8009}) add(skin::dialogControls(id));
    return names;
}

// The name printed beside a control: in its panel's layout, else in any, else the parameter's
// long name (a line's control under its own tag, then line 1's).
std::string printedName(const std::vector<skin::PanelControl>* layout, int32_t tag,
                        const std::map<int32_t, std::string>& printed, int32_t key)
{
    if (layout != nullptr)
        for (const skin::PanelControl& c : *layout)
            if (c.tag == tag && c.label != nullptr && c.label[0] != 0)
            {
                std::string name = c.label;
                std::replace(name.begin(), name.end(), '\n', ' ');
                return name;
            }
    for (int32_t t : {tag, key})
        if (auto it = printed.find(t); it != printed.end()) return it->second;
    return ParamTable::name(key);
}

// The tag a description is kept under: a line's control under line 1's.
int32_t describedTag(int32_t tag)
{
    const LinePlace place = LineRoles::placeOf(tag);
    return place.line > 0 ? LineRoles::id(place.role, 0) : tag;
}

// A panel of the reference: what is shown for its pictures, and where its controls lie.
struct PanelSpec
{
    std::string key;
    std::string heading;
    std::vector<Pane> shown; // dialogs attached over the panel
    int32_t grillePage = 0;  // the display page shown (the window's numbering), 0: none
    bool lid = false;        // the line mixer open
    bool browser = false;    // the browser opened
    CRect area;              // frame coordinates: the controls whose centre lies here
    std::vector<CRect> crops;
    // Where the controls are looked for: the pane of a dialog, the browser or the line mixer,
    // which lie over the panel's own; Pane::Count: anywhere in the frame.
    Pane source = Pane::Count;
    // The layout rows whose printed names the panel shows (null: the panel has none).
    const std::vector<skin::PanelControl>* layout = nullptr;
};

// Splits a wide area into pieces no wider than width (overlapping a little).
std::vector<CRect> pieces(const CRect& r, double width)
{
    const int n = static_cast<int>(std::ceil(r.getWidth() / width));
    std::vector<CRect> out;
    for (int i = 0; i < n; ++i)
    {
        const double left = r.left + i * r.getWidth() / n;
        out.emplace_back(left, r.top, std::min(r.right, left + r.getWidth() / n), r.bottom);
    }
    return out;
}

CRect offsetRect(CRect r, double dx, double dy)
{
    r.offset(dx, dy);
    return r;
}

std::vector<PanelSpec> panels(TavorSorrelEdit& window)
{
    std::vector<PanelSpec> out;
    const double band = window.getBandHeight();
    const double width = window.getWidth();
    out.push_back({"band",
                   "THE PRESET BAR",
                   {},
                   0,
                   false,
                   false,
                   CRect(0, 0, width, band),
                   {CRect(0, 0, 1020, band), CRect(1020, 0, 2000, band)}});
    // The main panel: a line's sections show line 1 (the lines are alike).
    const double lineBottom = band + skin::kLineRows[1] - skin::kLineDividerAbove;
    int unnamed = 0;
    for (const skin::PanelSection& s : skin::mainPanelSections())
    {
        const CRect r(s.x, band + s.y, s.x + s.width, band + s.y + s.height);
        const bool line = s.y + band < lineBottom && r.bottom > lineBottom;
        const CRect shownArea = line ? CRect(r.left, r.top, r.right, lineBottom) : r;
        std::string title = s.title[0] != 0 ? std::string(s.title) : "PITCH BEND";
        if (s.title[0] == 0) ++unnamed;
        if (line) title += " of line 1; lines 2 and 3 alike";
        std::vector<CRect> crops =
            shownArea.getWidth() > 1300 ? pieces(shownArea, 700) : std::vector<CRect>{shownArea};
        out.push_back({std::string("main-") + std::to_string(out.size()),
                       title,
                       {},
                       0,
                       false,
                       false,
                       shownArea,
                       crops,
                       Pane::Count,
                       &skin::mainPanelControls()});
    }
    (void)unnamed;
    // The keyboard, the display and the line mixer.
    const double keyTop = band + 1205;
    out.push_back({"keyboard",
                   "ON-SCREEN KEYBOARD",
                   {},
                   0,
                   false,
                   false,
                   CRect(700, keyTop, width - 40, window.getHeight()),
                   {CRect(700, keyTop - 10, 1700, window.getHeight() - 50)}});
    const CRect selector(1000, band + 40, 1300, band + 100);
    out.push_back({"display",
                   "THE DISPLAY",
                   {},
                   3,
                   false,
                   false,
                   selector,
                   {CRect(880, band + 40, 1460, band + 230)}});
    // The window's page numbers of the effects, modulation and arpeggiator pages.
    const int32_t pages[3] = {3, 1, 2};
    const double pageX = std::trunc(skin::kPageX * window.getScale());
    const double pageY = band + std::trunc(skin::kPageY * window.getScale());
    for (int p = 0; p < 3; ++p)
        for (const skin::PanelSection& s : skin::pageSections(p))
        {
            const CRect r =
                offsetRect(CRect(s.x, s.y, s.x + s.width, s.y + s.height), pageX, pageY);
            const std::string title =
                s.title[0] != 0 ? std::string(s.title) : std::string("MODULATION MATRIX");
            std::vector<CRect> crops{r};
            // The matrix: its first block of three slots; the others are alike.
            if (s.title[0] == 0) crops = {CRect(r.left, r.top, r.left + 540, r.bottom)};
            out.push_back({"page-" + std::to_string(p) + "-" + std::to_string(out.size()),
                           title,
                           {},
                           pages[p],
                           false,
                           false,
                           r,
                           crops,
                           Pane::Count,
                           &skin::pageControls(p)});
        }
    return out;
}

// The dialogs and the browser, whose areas are their panes'.
std::vector<PanelSpec> dialogPanels(TavorSorrelEdit& window)
{
    struct D
    {
        const char* key;
        const char* heading;
        Pane pane;
        int32_t bitmap; // of its layout rows
    };
    std::vector<PanelSpec> out;
    const CRect lid = window.getPane(Pane::Lid)->getViewSize();
    out.push_back(
        {"lid", "LINE MIXER", {}, 0, true, false, lid, {lid}, Pane::Lid, &skin::lidControls()});
    const D dialogs[] = {
        {"midi", "MIDI CONTROLLERS ASSIGNMENT", Pane::MidiPanel, 8000},
        {"help", "HELP", Pane::HelpPanel, 8009},
        {"about", "ABOUT", Pane::AboutPanel, 8004},
        {"naming", "NAMING BAR", Pane::NamingBar, 8003},
        {"confirm", "CONFIRMATIONS", Pane::BrowseConfirmDialog, 8005},
    };
    for (const D& d : dialogs)
    {
        const CRect r = window.getPane(d.pane)->getViewSize();
        out.push_back({d.key,
                       d.heading,
                       {d.pane},
                       0,
                       false,
                       false,
                       r,
                       {r},
                       d.pane,
                       &skin::dialogControls(d.bitmap)});
    }
    const CRect b = window.getPane(Pane::PresetBrowser)->getViewSize();
    const CRect top(b.left, b.top, b.right, b.top + 230);
    std::vector<CRect> crops{b};
    for (const CRect& piece : pieces(top, 1000)) crops.push_back(piece);
    out.push_back({"browser", "PRESET BROWSER", {}, 0, false, true, b, crops, Pane::PresetBrowser});
    return out;
}

struct Found
{
    CControl* control;
    CRect rect; // frame coordinates
};

// The controls in the container (at dx, dy in the frame) whose centre lies in the area (frame
// coordinates), in reading order: those shown, and with
// `hidden` those their panel hides for now too (a browser's buttons of another mode). Sub-menus,
// which lie under the menus that open them, are left out.
std::vector<Found> controlsIn(CViewContainer& within, double dx, double dy, const CRect& area,
                              bool hidden)
{
    std::vector<Found> found;
    std::set<const CView*> subMenus;
    const auto walk = [&](auto&& self, CViewContainer& container, double dx, double dy) -> void
    {
        const int32_t shown = container.getNbViews();
        const int32_t all = shown + (hidden ? container.getNbParkedViews() : 0);
        for (int32_t i = 0; i < all; ++i)
        {
            CView* v = i < shown ? container.getView(i) : container.getParkedView(i - shown);
            CRect r = v->getViewSize();
            r.offset(dx, dy);
            if (auto* inner = dynamic_cast<CViewContainer*>(v))
            {
                if (i < shown) self(self, *inner, r.left, r.top);
                continue;
            }
            auto* c = dynamic_cast<CControl*>(v);
            // The preset menus' entries start at 508.
            if (c == nullptr || c->getTag() < 0 || c->getTag() >= 508) continue;
            if (auto* menu = dynamic_cast<CChoix*>(c))
                for (int32_t e = 0; e < menu->getNbEntries(); ++e)
                    if (const COptionMenu* sub = menu->getSubMenu(e)) subMenus.insert(sub);
            const CPoint centre = r.getCenter();
            if (centre.x >= area.left && centre.x < area.right && centre.y >= area.top &&
                centre.y < area.bottom)
                found.push_back({c, r});
        }
    };
    walk(walk, within, dx, dy);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const Found& f) { return subMenus.count(f.control) != 0; }),
                found.end());
    // In reading order: rows from the top, each from the left.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b)
                     {
                         const auto rowA = std::lround(a.rect.top / 40);
                         const auto rowB = std::lround(b.rect.top / 40);
                         return rowA != rowB ? rowA < rowB : a.rect.left < b.rect.left;
                     });
    return found;
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const std::string& s : items)
    {
        if (!out.empty()) out.append(separator);
        out.append(s);
    }
    return out;
}

// The unit a value is counted in where the editor shows it without one (the parameter table names
// none, but the display rule's numbers are frequencies or percentages); empty otherwise.
std::string unsaidUnit(CTavorSorrel& synth, int32_t tag)
{
    if (!trimmed(synth.getParameterUnit(tag)).empty()) return {};
    switch (ParamTable::descriptor(tag).text)
    {
    case ParamTextRule::CurveFrequencyA:
    case ParamTextRule::CurveFrequencyB:
    case ParamTextRule::LfoRate:
        return "Hz";
    case ParamTextRule::Percent:
    case ParamTextRule::InvertedPercent:
    case ParamTextRule::BipolarPercent:
    case ParamTextRule::PercentFormat:
        return "%";
    default:
        return {};
    }
}

// A value's text as the editor's value pop-up shows it: the display text, then the parameter's
// unit when it has one.
std::string valueText(CTavorSorrel& synth, int32_t tag, float x)
{
    char text[128] = {};
    synth.getParameterText(tag, x, text, sizeof text);
    std::string t = trimmed(text);
    const std::string unit = trimmed(synth.getParameterUnit(tag));
    if (!t.empty() && !unit.empty()) t += " " + unit;
    return t;
}

// The range of a control: the ends of a knob's or fader's travel, a switch's positions, a menu's
// entries; empty when the parameter table gives it no display text.
std::string rangeOf(CControl* c, CTavorSorrel& synth)
{
    const int32_t tag = c->getTag();
    if (auto* menu = dynamic_cast<CChoix*>(c))
    {
        std::vector<std::string> entries;
        int32_t subMenus = 0;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
        {
            const CMenuItem* item = menu->getEntry(i);
            if (item == nullptr || item->isSeparator()) continue;
            entries.push_back(trimmed(item->getTitle()));
            subMenus += menu->getSubMenu(i) != nullptr ? 1 : 0;
        }
        if (entries.empty()) return {};
        if (entries.size() > 18)
            return std::to_string(entries.size()) + " entries, from " + entries.front() + " to " +
                   entries.back();
        return std::string(subMenus > 0 ? "Groups: " : "Choices: ") + joined(entries, ", ");
    }
    const bool described = ParamTable::descriptor(tag).text != ParamTextRule::None;
    int32_t positions = 0;
    if (auto* x = dynamic_cast<CSwitchXPos*>(c)) positions = x->positions();
    if (dynamic_cast<CSwitch*>(c) != nullptr) positions = 2;
    if (positions >= 2)
    {
        std::vector<std::string> texts;
        for (int32_t k = 0; k < positions && described; ++k)
        {
            const std::string t = valueText(synth, tag, (k + 0.5f) / positions);
            if (!t.empty() && std::find(texts.begin(), texts.end(), t) == texts.end())
                texts.push_back(t);
        }
        if (texts.size() >= 2) return "Positions: " + joined(texts, ", ");
        // The editor's own switches (no parameter of the sound) say nothing more.
        if (ParamTable::descriptor(tag).name == nullptr) return {};
        return positions == 2 ? std::string("Off and on")
                              : std::to_string(positions) + " positions";
    }
    if (!described) return {};
    if (dynamic_cast<CBoutonRotatif*>(c) != nullptr || dynamic_cast<CBoutonLineaire*>(c) != nullptr)
    {
        const std::string low = valueText(synth, tag, 0.0f), high = valueText(synth, tag, 1.0f);
        if (low.empty() || high.empty() || low == high) return {};
        const std::string unit = unsaidUnit(synth, tag);
        return "From " + low + " to " + high + (unit.empty() ? "" : ", in " + unit);
    }
    return {};
}

bool writeCrop(CFrame& frame, const CRect& r, const std::string& path)
{
    const auto w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, frame.getSurface(), -r.left, -r.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
}

constexpr int32_t kBrowseButton = 461;

// Shows what a panel's pictures show, as the editor shows it, or closes it again.
void show(TavorSorrelEdit& window, CFrame& frame, const PanelSpec& p, bool on)
{
    if (p.browser)
    {
        // As a click on BROWSE opens it.
        if (on)
            if (CControl* browse = findTaggedControl(frame, kBrowseButton))
            {
                for (float v : {1.0f, 0.0f})
                {
                    browse->setValue(v);
                    window.valueChanged(browse);
                }
                for (int i = 0; i < 4; ++i) window.idle();
            }
        if (!on) window.closePresetBrowser();
    }
    if (p.grillePage != 0) window.showGrillePage(on ? static_cast<float>(p.grillePage) : 0.0f);
    if (p.lid) window.showTrappePanel(on ? 1.0f : 0.0f);
    for (Pane pane : p.shown)
    {
        CViewContainer* v = window.getPane(pane);
        if (on && v->getParentView() == nullptr) frame.addView(v);
        if (!on && v->getParentView() == &frame) frame.removeView(v, false);
    }
}
} // namespace

ReferenceResult writeReference(TavorSorrelEdit& window, CFrame& frame, CTavorSorrel& synth,
                               const std::string& descriptionsPath,
                               const std::string& pictureFolder)
{
    ReferenceResult result;
    Descriptions descriptions;
    if (!readDescriptions(descriptionsPath, descriptions, result.problem)) return result;
    const std::map<int32_t, std::string> printed = printedNames();

    std::vector<PanelSpec> all = panels(window);
    for (PanelSpec& d : dialogPanels(window)) all.push_back(d);
    std::set<int32_t> undescribed;
    std::vector<std::string>& lines = result.lines;
    lines.push_back("# Reference: every control");
    if (auto it = descriptions.intros.find("reference"); it != descriptions.intros.end())
        lines.push_back(it->second);
    int picture = 0;
    for (const PanelSpec& p : all)
    {
        show(window, frame, p, true);
        frame.render();
        lines.push_back("");
        lines.push_back("## " + p.heading);
        if (auto it = descriptions.intros.find(p.key); it != descriptions.intros.end())
        {
            lines.push_back(it->second);
            lines.push_back("");
        }
        for (const CRect& crop : p.crops)
        {
            const std::string name = "reference-" + std::to_string(++picture);
            if (!writeCrop(frame, crop, pictureFolder + "/" + name + ".png"))
            {
                result.problem = "cannot write the picture " + name;
                return result;
            }
            lines.push_back("[picture " + name + "]");
        }
        // One row per control; controls of the same name, use and range share one row.
        std::vector<std::string> rows;
        std::set<int32_t> listed;
        CViewContainer& within = p.source == Pane::Count ? static_cast<CViewContainer&>(frame)
                                                         : *window.getPane(p.source);
        const CRect origin = p.source == Pane::Count ? CRect() : within.getViewSize();
        for (const Found& f : controlsIn(within, origin.left, origin.top, p.area, p.browser))
        {
            const int32_t tag = f.control->getTag();
            if (!listed.insert(tag).second) continue;
            const int32_t key = describedTag(tag);
            auto d = descriptions.controls.find(key);
            if (d == descriptions.controls.end())
            {
                undescribed.insert(key);
                continue;
            }
            std::string name = d->second.name;
            if (name.empty()) name = printedName(p.layout, tag, printed, key);
            std::string text = d->second.text;
            const std::string range = rangeOf(f.control, synth);
            if (!range.empty()) text += " " + range + ".";
            const std::string row = "= " + name + " :: " + text;
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
            ++result.controls;
        }
        for (const std::string& r : rows) lines.push_back(r);
        show(window, frame, p, false);
    }
    if (!undescribed.empty())
    {
        std::string list;
        for (int32_t t : undescribed) list.append(" ").append(std::to_string(t));
        result.problem = "controls without a description in " + descriptionsPath + ":" + list;
        return result;
    }
    result.ok = true;
    return result;
}
