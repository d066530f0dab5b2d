// ArtDrawing: the drawing recipes of the skin art generator, one per kind of bitmap, on one
// palette: a dark warm panel, light labels and scales, one amber accent for values and active
// states, greys for what is inactive. Every recipe draws one frame into (0, 0, w, h).
#pragma once

#include <cairo.h>

#include "gui/toolkit/SkinPalette.h"

#include <map>
#include <string>
#include <vector>

namespace art
{

// The skin's palette, shared with what the toolkit draws itself.
using palette::kAccent;
using palette::kEdgeDark;
using palette::kEdgeLight;
using palette::kField;
using palette::kInactive;
using palette::kLabel;
using palette::kPanel;
using palette::kPanelRaised;
using palette::kSecondary;
using palette::Rgb;

struct BitmapSize
{
    int width, height, frames;
};
using SizeLookup = std::map<int, BitmapSize>;

void prepareContext(cairo_t* cr);
void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
// Draws text with its baseline at y; align -1 left from x, 0 centred on x, 1 right to x. A text
// wider than maxWidth (when above 0) is set smaller to fit (never narrowed).
void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold,
              Rgb colour, int align, double maxWidth = 0);
// The texts drawText had to set smaller than kSmallestShrink of their size: the generator refuses
// the manifest then (a name that small no longer reads at the editor's smallest size).
inline constexpr double kSmallestShrink = 0.8;
std::vector<std::string>& shrunkTexts();

void drawKnob(cairo_t* cr, double w, double h, double cx, double cy, double radius, double value,
              bool bipolar, int ticks);
void drawMeter(cairo_t* cr, double w, double h, double value);
void drawFaderSlot(cairo_t* cr, double w, double h);
void drawFaderHandle(cairo_t* cr, double w, double h);
void drawSegments(cairo_t* cr, double w, double h, int count, int lit, bool vertical,
                  const std::string& texts);
void drawStepDial(cairo_t* cr, double w, double h, int count, int position);
void drawToggle(cairo_t* cr, double w, double h, bool on, bool hover, const std::string& text);
// A round lamp is a small round button filling the smaller side of the bitmap.
void drawLamp(cairo_t* cr, double w, double h, bool on, bool round = false);
void drawVoiceButton(cairo_t* cr, double w, double h, bool on, int id);
// A clear button has a see-through face: its name is printed on what lies beneath. An arrow
// ("up" or "down") is drawn as a triangle pointing that way, in place of a text.
void drawButton(cairo_t* cr, double w, double h, bool pressed, bool lit, const std::string& text,
                bool clear = false, const std::string& arrow = "");
void drawCloseButton(cairo_t* cr, double w, double h);
void drawField(cairo_t* cr, double w, double h, bool menu, bool open, const std::string& text = "");
void drawSettingsButton(cairo_t* cr, double w, double h, bool open);
// A pad's field: a dark field with a faint grid and the mixing triangle with its corner numbers.
// A clear pad draws nothing (what lies beneath prints its field).
void drawPad(cairo_t* cr, double w, double h, bool clear);
void drawPadField(cairo_t* cr, double w, double h);
void drawPoint(cairo_t* cr, double w, double h, bool ring);
void drawPopUp(cairo_t* cr, double w, double h);
void drawKeyBed(cairo_t* cr, double w, double h);
void drawKey(cairo_t* cr, int id, double w, double h, int frames, int frame);
// A dialog panel; its controls' names come from the dialog layout of bitmap id. Lines of text
// are separated by '|'.
void drawDialog(cairo_t* cr, double w, double h, const std::string& title, const std::string& text,
                int id, const SizeLookup& sizes);
void drawBrowser(cairo_t* cr, double w, double h);
void drawGlyph(cairo_t* cr, double w, double h, const std::string& shape, bool on);
void drawPage(cairo_t* cr, double w, double h, const std::string& page, const SizeLookup& sizes);
void drawGrille(cairo_t* cr, double w, double h);
void drawLid(cairo_t* cr, double w, double h, bool open, const SizeLookup& sizes);
void drawShade(cairo_t* cr, double w, double h);
void drawSteps(cairo_t* cr, double w, double h);
void drawBand(cairo_t* cr, double w, double h);
void drawBackground(cairo_t* cr, double w, double h, const SizeLookup& sizes);

} // namespace art
