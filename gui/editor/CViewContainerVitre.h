// CViewContainerVitre: the pane of a display page, of the open lid and of the closed grille and
// lid. It draws like a plain container and remembers whether the last press landed on its bare
// background, clear of every control, so that the editor's idle tick can close (or open) the pane
// after such a click.
//
// The click-away mark: a press on a child clears it; a press with no child under it nor 20 pixels
// to the left, right, above or below sets it; a press in between (near a control) leaves it as it
// was. The press then goes to the children as in any container. The idle tick reads and clears
// the mark; a control change clears it too, so a click that moved a control never closes a pane.
#pragma once

#include <cstdint>

#include "gui/toolkit/CViewContainer.h"

class CViewContainerVitre : public CViewContainer
{
public:
    // How far from a press a control still counts as near.
    static constexpr CCoord kNearDistance = 20;

    using CViewContainer::CViewContainer;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    int32_t getClickAwayMark() const { return clickAwayMark_; }
    // Answers the mark and clears it.
    int32_t takeClickAwayMark();
    void clearClickAwayMark() { clickAwayMark_ = 0; }

private:
    int32_t clickAwayMark_ = 0;
};
