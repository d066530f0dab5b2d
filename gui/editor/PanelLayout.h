// PanelLayout: where the permanent controls of the main panel sit on the 100% skin, with the
// short name printed beside each, and the titled sections that group them.
//
// Positions are those of the control's top-left corner in the background image (below the top
// band). The editor places the controls from these rows and the art generator prints each name
// and section title on the background from the same rows, so a label cannot drift from its
// control.
#pragma once

#include <cstdint>
#include <vector>

namespace skin
{

enum class ControlKind : uint8_t
{
    Knob,
    Fader,
    Switch,
    SwitchXPos,
    Kick,
    Menu,
    Text,
    Keyboard,
    Pad,
    Steps, // a step row of the arpeggiator page: skin 0 a row of values, 1 a row of on/off steps
};

// Where a control's name is printed, relative to the control.
enum class LabelPlace : uint8_t
{
    Below,
    // Below, one line lower: for every other name of a row of controls closer than their names.
    BelowSecondRow,
    Above,
    Left,
    Right,
    // On the control itself: for the dialogs' plain push buttons, whose face lets the
    // background show through.
    On,
};

struct PanelControl
{
    int32_t tag;
    ControlKind kind;
    int32_t skin; // entry of the kind's skin family
    int32_t x, y;
    const char* label; // empty: no printed name
    LabelPlace place = LabelPlace::Below;
};

struct PanelSection
{
    const char* title;
    int32_t x, y, width, height;
};

// The names are printed in this font and size on the 100% skin, at their natural width (never
// narrowed): at the smallest size, 45%, their capitals stand at least 5 pixels tall. A name may
// take two lines, written with a '\n' between them, kLabelLineStep apart.
inline constexpr const char* kLabelFont = "Liberation Sans";
inline constexpr double kLabelSize = 16.5;
inline constexpr double kLabelLineStep = 17.5;

// Where a control's name is printed: the point its first line is drawn from (the baseline), how
// the lines are aligned there (-1 left from it, 0 centred on it, 1 right to it), and the box a
// name whose widest line has the given natural width fills (from the capitals' top of the first
// line to a little below the last line's baseline).
struct LabelBox
{
    double anchorX, baseline;
    int align;
    int lines;
    double left, top, right, bottom;
};
LabelBox labelBox(const PanelControl& c, double width, double height, double textWidth);
// The lines of a name (one or two).
int labelLineCount(const char* label);

// The main panel's controls, in creation order (lines 1 to 3, then the global controls).
const std::vector<PanelControl>& mainPanelControls();
// The sections printed on the background, each a raised area with its title at the top-left.
const std::vector<PanelSection>& mainPanelSections();

// The display pages (0 effects, 1 modulation, 2 arpeggiator): their knobs and switches with
// positions inside the page, and their sections. Other indexes give empty lists.
const std::vector<PanelControl>& pageControls(int page);
const std::vector<PanelSection>& pageSections(int page);

// The open lid of the line mixer: the 2D pad and the controls around it, with positions inside
// the lid. The pad's point is kMixerPointSize wide on the 100% skin, and the corners of the mixing
// triangle, one per line, are pad values (x, and y upwards); the pad's art prints the triangle
// through the places the point takes at those values.
const std::vector<PanelControl>& lidControls();
inline constexpr int32_t kMixerPointSize = 60;
inline constexpr double kMixerCornerLow = 0.1339745962155614; // 1 - cos 30 degrees
inline constexpr double kMixerCorners[3][2] = {
    {0.5, 1.0}, {1.0, kMixerCornerLow}, {0.0, kMixerCornerLow}};

// The naming and renaming bars share one picture; each places its name field and its OK button
// (positions inside the bar, the renaming bar's OK reaching above its top edge).
struct NameBarPlaces
{
    int32_t fieldX, fieldY, okX, okY;
};
inline constexpr NameBarPlaces kNamingBarPlaces{16, 26, 466, 18};
inline constexpr NameBarPlaces kRenamingBarPlaces{15, 10, 459, -5};

// The controls of the dialog panel drawn on skin bitmap id, with positions inside the panel. Panels
// shared by several dialogs list the controls of the first of them; the name bars' picture prints
// OK where the two bars' OK buttons overlap.
const std::vector<PanelControl>& dialogControls(int32_t bitmapId);

// A dialog's message: its lines in this size and spacing, the first line's baseline on the panel
// drawn on skin bitmap id (below the title, or in the middle of a panel without one).
inline constexpr double kDialogTextSize = 19;
inline constexpr double kDialogLineStep = 28;
double dialogTextBaseline(int32_t bitmapId, bool titled, double height);

// The preset info panel's two date texts on the preset browser panel (positions inside the panel),
// with the name printed above each: the plug-in shows the modification date under tag 344 and
// the creation date under tag 345.
struct DateField
{
    int32_t tag;
    int32_t x, y;
    const char* label;
};
inline constexpr DateField kPresetDateFields[2] = {{344, 1377, 182, "MODIFIED"},
                                                   {345, 1657, 182, "CREATED"}};

// The bitmap that gives a layout control its size: the first frame's strip of its skin row.
int32_t controlBitmapId(const PanelControl& c);

// The display on the 100% background: the recessed well its pages and grille lie in, and where the
// pages lie (each page is kPageWidth x kPageHeight).
struct PanelRect
{
    int32_t x, y, width, height;
};
inline constexpr PanelRect kDisplayWell = {66, 34, 2662, 312};
inline constexpr int32_t kPageX = 77, kPageY = 88;
// The step rows of the arpeggiator page on the background (their x, and the y of each row); the
// page's layout lists them at the same places inside the page.
inline constexpr int32_t kStepRowX = 1890;
inline constexpr int32_t kStepRowY[3] = {129, 209, 288};

// Rows of the three voice lines on the 100% background, and how far above its row the divider
// between a line and the one above it lies.
inline constexpr int32_t kLineRows[3] = {362, 547, 732};
inline constexpr int32_t kLineDividerAbove = 14;

} // namespace skin
