// ManualReference: the manual's reference section, generated from the real editor so that it
// cannot drift from the instrument. For each panel (the preset bar, each section of the main
// panel, each section of the display's pages, the line mixer, the dialogs and the browser) it cuts
// a close-up from the editor drawn at 100%, and writes one row per control: the name printed on
// the panel, what the control does (from the control descriptions), and its range and unit (from
// the parameter table's display texts at the ends of its travel, a switch's positions, a menu's
// entries). The controls of a panel are the views the editor builds there; a control without a
// description is refused, so a new control cannot go unexplained.
//
// The section is written as lines of the manual's text source (see ManualTypesetter).
#pragma once

#include <string>
#include <vector>

class CFrame;
class CTavorSorrel;
class TavorSorrelEdit;

struct ReferenceResult
{
    bool ok = false;
    std::string problem;
    std::vector<std::string> lines;
    int controls = 0; // controls described
};

// The window is open at 100% on the frame, with grille and lid closed; the close-ups go into the
// picture folder as reference-*.png.
ReferenceResult writeReference(TavorSorrelEdit& window, CFrame& frame, CTavorSorrel& synth,
                               const std::string& descriptionsPath,
                               const std::string& pictureFolder);
