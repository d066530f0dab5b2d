// The window's idle tick, run by the plug-in binding on every editor timer tick while the window
// is open: it lets the plug-in side run its own idle work, closes an open page or the lid after a
// click on its bare background and opens the closed grille or lid after a click on its picture,
// and shows the value pop-up (the hint) of the control the pointer has rested on for six ticks.
// While a dialog, a page that suspends the hint or the preset browser is open, a reduced tick
// serves the browser's hints, its selection changes and the MIDI panel's menu button instead.
#include <cmath>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/CViewContainerDrag.h"
#include "gui/editor/CViewContainerVitre.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"

namespace
{
// Ticks the pointer rests on a control before its hint shows: it shows on the one after.
constexpr int32_t kHoverTicks = 5;

// The child of a pane under a point given in the pane's parent's coordinates.
CView* childAt(const CViewContainer* pane, const CPoint& where)
{
    const CRect& r = pane->getViewSize();
    return pane->getViewAt(CPoint(where.x - r.left, where.y - r.top));
}
} // namespace

void TavorSorrelEdit::idle()
{
    if (isOpen_ == 0 || frame_ == nullptr) return;
    CPoint pointer;
    frame_->getCurrentMouseLocation(pointer);
    const int32_t nameOn = optionOn(pid::kNamePopUpOption) ? 1 : 0;
    if (functions_ != nullptr) functions_->idleTick();
    if (overlayOpen_ == 0 && browserOpen_ == 0)
        mainTick(pointer, nameOn);
    else
        overlayTick(pointer, nameOn);
    if (menusRebuildPending_ != 0) rebuildPresetMenus();
}

bool TavorSorrelEdit::optionOn(int32_t id) const
{
    // An option switch is on from 0.5, as the synth object reads it.
    return effect_ != nullptr && effect_->getParameter(id) >= 0.5f;
}

void TavorSorrelEdit::mainTick(const CPoint& pointer, int32_t nameOn)
{
    hoverLeft_ = 0;
    hoverTop_ = 0;
    if (editing_ != 0)
    {
        dragHint(nameOn);
        return;
    }
    closePanesOnClick(pointer);
    const int32_t t = hoverTag(pointer);
    if (t < 0)
    {
        hoverTicks_ = 0;
        hideHint();
    }
    else
    {
        if (t != lastHoverTag_)
        {
            hoverTicks_ = 0;
            hideHint();
        }
        ++hoverTicks_;
        if (hoverTicks_ > kHoverTicks && hasHoverPopup(t) && optionOn(pid::kPopUpOption) &&
            optionOn(pid::kPopUpSwitchOption))
            showHint(t, nameOn);
    }
    lastHoverTag_ = t;
}

void TavorSorrelEdit::dragHint(int32_t nameOn)
{
    // While a control is dragged its hint follows its value; hover hints being off does not
    // matter then, only hints being off altogether.
    if (lastHoverTag_ < 0 && effect_ != nullptr)
    {
        const int32_t touched = effect_->getLastTouchedParameter();
        if (hasHoverPopup(touched)) lastHoverTag_ = touched;
    }
    if (popUpShown_ != 0)
    {
        if (lastHoverTag_ < 0)
            hideHint();
        else
            showHint(lastHoverTag_, nameOn);
    }
    else if (hasHoverPopup(lastHoverTag_) && optionOn(pid::kPopUpOption))
    {
        showHint(lastHoverTag_, nameOn);
    }
}

void TavorSorrelEdit::closePanesOnClick(const CPoint& pointer)
{
    CTavorSorrelInterface* effect = effect_;
    if (effect == nullptr) return;
    // A page or the lid closes after a click on its bare background, unless a control changed
    // since (the control dispatch then set the "used" flag) or the pointer is now on a control.
    if (lidAttached_ != 0 && lidPane_ != nullptr)
    {
        const int32_t mark = lidPane_->takeClickAwayMark();
        if (lidControlUsed_ != 0)
            lidControlUsed_ = 0;
        else if (mark == 1 && childAt(lidPane_, pointer) == nullptr)
            effect->setParameter(pid::kOpenTrappe, 0.0f);
    }
    CViewContainerVitre* const pages[3] = {effectsPage_, arpPage_, modulationPage_};
    const int32_t attached[3] = {effectsAttached_, arpAttached_, modulationAttached_};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (attached[i] == 0 || pages[i] == nullptr) continue;
        const int32_t mark = pages[i]->takeClickAwayMark();
        if (gridControlUsed_ != 0)
            gridControlUsed_ = 0;
        else if (mark == 1 && childAt(pages[i], pointer) == nullptr)
            effect->setParameter(pid::kOpenGrille, 0.0f);
    }
    // The closed lid and grille are pictures: any click on them opens them.
    if (closedLidAttached_ != 0 && closedLidPane_ != nullptr &&
        closedLidPane_->takeClickAwayMark() == 1)
        effect->setParameter(pid::kOpenTrappe, 1.0f);
    if (closedGrilleAttached_ != 0 && closedGrillePane_ != nullptr &&
        closedGrillePane_->takeClickAwayMark() == 1)
        effect->setParameter(pid::kOpenGrille, 1.0f);
}

int32_t TavorSorrelEdit::hoverTag(const CPoint& pointer)
{
    const auto x = static_cast<int32_t>(std::trunc(pointer.x));
    const auto y = static_cast<int32_t>(std::trunc(pointer.y));
    bool shaded = false;
    CView* const shades[6] = {lineShades_[0], lineShades_[1], lineShades_[2],
                              mixShades_[0],  mixShades_[1],  mixShades_[2]};
    const int32_t shadeAttached[6] = {lineShadeAttached_[0], lineShadeAttached_[1],
                                      lineShadeAttached_[2], mixShadeAttached_[0],
                                      mixShadeAttached_[1],  mixShadeAttached_[2]};
    for (int32_t i = 0; i < 6; ++i)
    {
        int32_t left = 0;
        int32_t top = 0;
        if (shadeAttached[i] == 0 || !pointInView(pointer, &left, &top, shades[i])) continue;
        shaded = true;
        hoverLeft_ = left;
        hoverTop_ = top;
    }
    CViewContainerVitre* const panes[4] = {effectsPage_, lidPane_, modulationPage_, arpPage_};
    const int32_t paneAttached[4] = {effectsAttached_, lidAttached_, modulationAttached_,
                                     arpAttached_};
    for (int32_t i = 0; i < 4; ++i)
    {
        int32_t left = 0;
        int32_t top = 0;
        if (paneAttached[i] == 0 || !pointInView(pointer, &left, &top, panes[i])) continue;
        hoverLeft_ = left;
        hoverTop_ = top;
    }
    // The shades cover the controls of a line that is off: no hint there.
    if (shaded) return -1;
    // Otherwise the control a press at the pointer reaches, on a page as on the main panel:
    // where controls overlap, the hint names the one a press moves.
    return getTagOfView(frame_->findPressTarget(pointer), x, y);
}

void TavorSorrelEdit::overlayTick(const CPoint& pointer, int32_t nameOn)
{
    int32_t t = -1;
    int32_t left = 0;
    int32_t top = 0;
    if (browserOpen_ != 0 && browserPane_ != nullptr &&
        pointInView(pointer, &left, &top, browserPane_))
    {
        hoverLeft_ = left;
        hoverTop_ = top;
        t = getTagOfView(frame_->findPressTarget(pointer), static_cast<int32_t>(pointer.x),
                         static_cast<int32_t>(pointer.y));
    }
    if (t == -1)
    {
        if (lastHoverTag_ != -1) hideHint();
    }
    else
    {
        if (t != lastHoverTag_)
        {
            hoverTicks_ = 0;
            hideHint();
        }
        ++hoverTicks_;
        if (hoverTicks_ > kHoverTicks)
        {
            if (hasHoverPopup(t) && optionOn(pid::kPopUpOption) &&
                optionOn(pid::kPopUpSwitchOption))
                showHint(t, nameOn);
            else
                t = -1;
        }
    }
    lastHoverTag_ = t;

    if (browserView_ != nullptr && browserView_->takeSelectionChanged())
    {
        // Tag edits typed for the old selection do not carry over to the new one.
        for (char* text : pendingTags_) text[0] = '\0';
        tagMenusFilled_ = 0;
        refreshPresetInfoPanel(browserView_->getPresetKind());
    }

    if (midiPanelAttached_ != 0 && midiPanel_ != nullptr)
    {
        hoverLeft_ = midiPanelX_;
        hoverTop_ = midiPanelY_;
        // Only the panel's own controls count: a control of the main panel under the panel
        // cannot be the one pointed at.
        const auto x = static_cast<int32_t>(std::trunc(pointer.x)) - midiPanelX_;
        const auto y = static_cast<int32_t>(std::trunc(pointer.y)) - midiPanelY_;
        if (builder_ != nullptr && shownTagAt(midiPanel_, x, y) == pid::kLearnMenu)
        {
            selectLook(pid::kLearnMenu, 0);
            midiButtonHover_ = 1;
        }
        else if (midiButtonHover_ != 0)
        {
            midiButtonHover_ = 0;
            selectLook(pid::kLearnMenu, 1);
        }
    }
}
