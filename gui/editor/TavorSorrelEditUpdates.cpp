// The window's update operations: what the plug-in side calls to bring the open editor up to date
// (values by tag, routing menus, grid pages and lid, route menu entries, the mixer pad, the step
// displays, the MIDI assignment panel, the preset-folder error, the value pop-up, the line
// shades), and the small questions the idle tick asks. Each does nothing while the window lacks
// what it acts on; none reports an error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerVitre.h"
#include "gui/editor/MenuTables.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "presets/CClassePreset.h"

namespace
{
constexpr int32_t kActiveStepsTag = 490;
// The MIDI panel's parameter menu.
// Route ids in the order of the window's route menus: delay, phaser, reverb, EQ, resonator.
constexpr int32_t kRouteMenuIds[5] = {278, 279, 277, 280, 281};
// The route menu entries that updateRouteMenu enables or disables: "Phaser" to "Resonator".
constexpr float kFirstBlockableEntry = 2.0f;
// The mixer pad numbers its points from this index on.
constexpr int32_t kFirstNumberedPoint = 2;
// The pop-up keeps this far (at scale 1) from the pointer, and this far from the window's top.
constexpr double kPopUpDistance = 15.0;
constexpr double kPopUpTopMargin = 30.0;

// Routing menus: sources and destinations.
constexpr int32_t kFirstSourceMenu = 236;
constexpr int32_t kLastSourceMenu = 244;
constexpr int32_t kFirstDestinationMenu = 245;
constexpr int32_t kLastDestinationMenu = 258;
// Sub-menus by top-level entry, in the order a code is looked up: a code listed in two sub-menus
// is shown in the first of them.
constexpr int32_t kSourceSearchOrder[] = {1, 2, 3};
constexpr int32_t kDestinationSearchOrder[] = {1, 2, 3, 5, 4};

// The first entry whose code is the value, the sub-menus (whose top-level entries are 1, 2, ...
// in their order) searched in the given order of top-level entries; false when none has it.
bool findRoutingEntry(std::span<const menus::RoutingSubMenu> subMenus,
                      std::span<const int32_t> order, float value, int32_t& position,
                      int32_t& entry)
{
    for (const int32_t wanted : order)
    {
        if (wanted < 1 || wanted > static_cast<int32_t>(subMenus.size())) continue;
        const auto& entries = subMenus[static_cast<size_t>(wanted - 1)].entries;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].code < 0 || static_cast<float>(entries[i].code) != value) continue;
            position = wanted;
            entry = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Whether the view and every container above it are visible and the view is in a frame.
bool isShownInFrame(const CView* view)
{
    if (view->getFrame() == nullptr) return false;
    for (const CView* v = view; v != nullptr; v = v->getParentView())
        if (!v->isVisible()) return false;
    return true;
}

} // namespace

// ---- values by tag ----

void TavorSorrelEdit::setParameter(int32_t t, float value)
{
    if (frame_ == nullptr || builder_ == nullptr) return;
    if (t >= kFirstSourceMenu && t <= kLastSourceMenu)
    {
        selectRoutingEntry(t, value, false);
        return;
    }
    if (t >= kFirstDestinationMenu && t <= kLastDestinationMenu)
    {
        selectRoutingEntry(t, value, true);
        return;
    }
    if (t == pid::kLearnMenu)
    {
        showLearnTarget(value);
        return;
    }
    if (t == pid::kLearnBoundList || t == pid::kLearnNotice)
    {
        // The MIDI panel's message line takes its texts from the plug-in side.
        const char* text = effect_ != nullptr ? effect_->getParameterDisplay(t) : nullptr;
        (t == pid::kLearnNotice ? midiNotice_ : midiBoundList_) = text != nullptr ? text : "";
        refreshMidiMessage();
        return;
    }
    if (t == kActiveStepsTag)
    {
        // A plain step count, not a normalized value; one that is no number changes nothing.
        if (!std::isfinite(value)) return;
        const auto n = static_cast<int32_t>(std::clamp(value, 0.0f, 1000.0f));
        for (CDisplayArpExt* display : stepDisplays_)
            if (display != nullptr) display->setActiveSteps(n);
        return;
    }
    builder_->updateValue(t, value);
}

void TavorSorrelEdit::showLearnTarget(float id)
{
    if (learnMenu_ == nullptr || effect_ == nullptr) return;
    // The plug-in names the parameter by its id; the menu lists it by its learnable index, in one
    // of its sub-menus, and opens with that entry current. An id that is no learnable parameter
    // changes nothing.
    const int32_t index = std::isfinite(id) && id >= 0.0f && id < 1e6f
                              ? effect_->getLearnableIndex(static_cast<ParamId>(id))
                              : -1;
    const auto subMenus = menus::learnSubMenus();
    for (size_t position = 0; index >= 0 && position < subMenus.size(); ++position)
    {
        const auto& indexes = subMenus[position].learnableIndexes;
        const auto found = std::find(indexes.begin(), indexes.end(), index);
        if (found == indexes.end()) continue;
        learnMenu_->selectSubEntry(pid::kLearnMenu, static_cast<float>(position),
                                   static_cast<float>(found - indexes.begin()));
        return;
    }
}

void TavorSorrelEdit::selectRoutingEntry(int32_t menuTag, float code, bool destination)
{
    if (code == 0.0f)
    {
        builder_->selectSubEntry(menuTag, 0.0f, 0.0f);
        return;
    }
    int32_t position = 0;
    int32_t entry = 0;
    const bool found =
        destination
            ? findRoutingEntry(menus::destinationSubMenus(), kDestinationSearchOrder, code,
                               position, entry)
            : findRoutingEntry(menus::sourceSubMenus(), kSourceSearchOrder, code, position, entry);
    if (found)
        builder_->selectSubEntry(menuTag, static_cast<float>(position), static_cast<float>(entry));
}

void TavorSorrelEdit::setKeyState(int32_t t, int32_t key, int32_t state)
{
    if (builder_ != nullptr) builder_->setKeyState(t, key, state);
}

// ---- hit tests ----

int32_t TavorSorrelEdit::findTagAt(int32_t x, int32_t y)
{
    if (frame_ == nullptr || isOpen_ == 0 || builder_ == nullptr) return -1;
    // The control a press there reaches answers, and no other: controls overlap (a large knob's
    // hit circle reaches over its smaller neighbour), and what the pointer is said to be over
    // must be what a press there moves.
    auto* receiver =
        dynamic_cast<CReceptionMiseAJourComposant*>(frame_->findPressTarget(CPoint(x, y)));
    const int32_t found = receiver != nullptr ? receiver->findTagAt(x, y) : -1;
    return found != -1 && builder_->getReceiverCount(found) > 0 ? found : -1;
}

int32_t TavorSorrelEdit::shownTagAt(CViewContainer* container, int32_t x, int32_t y)
{
    // The builder answers for every control it made, also those of detached panes; only the
    // controls the user can see may answer here. Among several, the smallest tag wins, as in the
    // builder's own walk.
    int32_t best = -1;
    for (int32_t i = 0; i < container->getNbViews(); ++i)
    {
        CView* view = container->getView(i);
        if (!isShownInFrame(view)) continue;
        if (auto* receiver = dynamic_cast<CReceptionMiseAJourComposant*>(view))
        {
            const int32_t found = receiver->findTagAt(x, y);
            if (found != -1 && builder_->getReceiverCount(found) > 0 &&
                (best == -1 || found < best))
                best = found;
        }
        if (view->isContainer())
        {
            const int32_t inner = shownTagAt(static_cast<CViewContainer*>(view), x, y);
            if (inner != -1 && (best == -1 || inner < best)) best = inner;
        }
    }
    return best;
}

int32_t TavorSorrelEdit::getTagOfView(CView* view, int32_t x, int32_t y)
{
    if (frame_ == nullptr || isOpen_ == 0 || view == nullptr || builder_ == nullptr) return -1;
    return builder_->getTagOfView(view, x, y);
}

bool TavorSorrelEdit::hasHoverPopup(int32_t t)
{
    return (t >= 0 && t <= 162) || t == 195 || t == 200 || (t >= 283 && t <= 288) || t == 319 ||
           t == 320;
}

bool TavorSorrelEdit::pointInView(const CPoint& point, int32_t* left, int32_t* top, CView* view)
{
    if (left != nullptr) *left = 0;
    if (top != nullptr) *top = 0;
    if (view == nullptr) return false;
    const CRect& r = view->getViewSize();
    if (!(point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom))
        return false;
    if (left != nullptr) *left = static_cast<int32_t>(std::trunc(r.left));
    if (top != nullptr) *top = static_cast<int32_t>(std::trunc(r.top));
    return true;
}

// ---- flags the plug-in side reads ----

int32_t TavorSorrelEdit::takeRefreshRequest()
{
    const int32_t request = refreshRequest_;
    refreshRequest_ = 0;
    return request;
}

void TavorSorrelEdit::getChordSequenceText(char* out) const
{
    if (isOpen_ == 0 || out == nullptr) return;
    // At most the 32 characters of a chord sequence and the terminating zero.
    constexpr size_t kMaxChordCharacters = 32;
    const size_t length =
        strnlen(chordText_, std::min(sizeof(chordText_) - 1, kMaxChordCharacters));
    std::memcpy(out, chordText_, length);
    out[length] = '\0';
}

// ---- panes ----

void TavorSorrelEdit::attachView(CView* view)
{
    if (view != nullptr && frame_ != nullptr && view->getParentView() == nullptr)
        frame_->addView(view, isDisplayView(view) ? lowestOpenDialog() : nullptr);
}

void TavorSorrelEdit::detachView(CView* view)
{
    // Removed without being released: the window keeps its reference for the next showing.
    if (view == nullptr) return;
    if (CViewContainer* parent = view->getParentView()) parent->removeView(view, false);
}

void TavorSorrelEdit::showGrillePanel(float page)
{
    if (isOpen_ == 0) return;
    showGrillePage(page);
    redraw();
}

void TavorSorrelEdit::showGrillePage(float page)
{
    if (isOpen_ == 0 || frame_ == nullptr || browserOpen_ != 0) return;
    const auto hideArpPage = [this]
    {
        detachPane(arpPage_, arpAttached_);
        for (CDisplayArpExt* display : stepDisplays_) detachView(display);
    };
    const auto leaveClosedGrille = [this]
    {
        if (closedGrilleAttached_ == 0) return;
        detachPane(closedGrillePane_, closedGrilleAttached_);
        // The selector was parked in the frame, which keeps it, while the grille was closed; it
        // comes back beneath any dialog, panel or notice open over the display.
        if (pageSelector_ != nullptr) frame_->unparkView(pageSelector_, lowestOpenDialog());
    };
    if (page == 0.0f)
    {
        detachPane(effectsPage_, effectsAttached_);
        hideArpPage();
        detachPane(modulationPage_, modulationAttached_);
        if (closedGrilleAttached_ == 0)
        {
            attachPane(closedGrillePane_, closedGrilleAttached_);
            if (pageSelector_ != nullptr) frame_->parkView(pageSelector_);
        }
    }
    else if (page == 1.0f)
    {
        detachPane(effectsPage_, effectsAttached_);
        hideArpPage();
        attachPane(modulationPage_, modulationAttached_);
        leaveClosedGrille();
    }
    else if (page == 2.0f)
    {
        detachPane(effectsPage_, effectsAttached_);
        attachPane(arpPage_, arpAttached_);
        // The step displays lie on the page, as children of the frame drawn over it.
        for (CDisplayArpExt* display : stepDisplays_) attachView(display);
        detachPane(modulationPage_, modulationAttached_);
        leaveClosedGrille();
    }
    else if (page == 3.0f)
    {
        attachPane(effectsPage_, effectsAttached_);
        hideArpPage();
        detachPane(modulationPage_, modulationAttached_);
        leaveClosedGrille();
    }
    else
    {
        return;
    }
    redraw();
}

void TavorSorrelEdit::showTrappePanel(float value)
{
    if (isOpen_ == 0) return;
    if (browserOpen_ == 0)
    {
        if (value == 0.0f)
        {
            detachPane(lidPane_, lidAttached_);
            attachPane(closedLidPane_, closedLidAttached_);
        }
        else
        {
            attachPane(lidPane_, lidAttached_);
            detachPane(closedLidPane_, closedLidAttached_);
        }
    }
    redraw();
}

void TavorSorrelEdit::showLineControls(int32_t line, int32_t shaded)
{
    if (isOpen_ == 0 || overlayOpen_ != 0 || browserOpen_ != 0) return;
    if (line >= 0 && line < 3)
    {
        // Mix shades 1-2, 2-3, 3-1: the two lines each one depends on.
        static constexpr int32_t kMixLines[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        if (shaded != 0)
            attachPane(lineShades_[line], lineShadeAttached_[line]);
        else
            detachPane(lineShades_[line], lineShadeAttached_[line]);
        for (int32_t mix = 0; mix < 3; ++mix)
        {
            const int32_t* lines = kMixLines[mix];
            if (lines[0] != line && lines[1] != line) continue;
            const int32_t other = lines[0] == line ? lines[1] : lines[0];
            if (shaded != 0)
                attachPane(mixShades_[mix], mixShadeAttached_[mix]);
            else if (lineShadeAttached_[other] == 0)
                detachPane(mixShades_[mix], mixShadeAttached_[mix]);
        }
    }
    if (frame_ != nullptr) frame_->setDirty(true);
}

// ---- route menus and the mixer pad ----

void TavorSorrelEdit::updateRouteMenu(int32_t id, int32_t blocked1, int32_t blocked2,
                                      int32_t blocked3, int32_t blocked4, int32_t blocked5)
{
    if (isOpen_ == 0) return;
    for (int32_t i = 0; i < 5; ++i)
    {
        if (id != kRouteMenuIds[i]) continue;
        CChoix* menu = routeMenus_[i];
        if (menu == nullptr) return;
        const int32_t blocked[5] = {blocked1, blocked2, blocked3, blocked4, blocked5};
        CReceptionMiseAJourComposant* receiver = menu;
        for (int32_t k = 0; k < 5; ++k)
            receiver->enableEntry(kFirstBlockableEntry + static_cast<float>(k),
                                  blocked[k] == 0 ? 1 : 0);
        return;
    }
}

void TavorSorrelEdit::set2DPadMode(int32_t on)
{
    if (isOpen_ != 0 && mixerPad_ != nullptr) mixerPad_->setMotionMode(on);
}

void TavorSorrelEdit::set2DPadFlags(float drawTrajectories, float numbering)
{
    if (isOpen_ == 0 || mixerPad_ == nullptr) return;
    mixerPad_->setPointNumbering(numbering >= 0.5f ? 1 : 0, kFirstNumberedPoint);
    mixerPad_->setTrajectoryShown(drawTrajectories >= 0.5f ? 1 : 0);
}

void TavorSorrelEdit::set2DPadPointState(int32_t index, int32_t state)
{
    if (frame_ == nullptr || isOpen_ == 0 || mixerPad_ == nullptr) return;
    // Only the pad's own points; the index of the numbered look is past them.
    if (index < 0 || index >= mixerPad_->getPointCount()) return;
    mixerPad_->setPointAlternateLook(index + kFirstNumberedPoint, state);
    mixerPad_->setPointAlternateLook(index, state);
}

void TavorSorrelEdit::set2DPadPointValue(int32_t tagX, int32_t tagY, int32_t visible)
{
    if (frame_ != nullptr && isOpen_ != 0 && mixerPad_ != nullptr)
        mixerPad_->setPointVisible(tagX, tagY, visible);
}

void TavorSorrelEdit::set2DPadPoint(int32_t index, float x, float y)
{
    if (isOpen_ != 0 && mixerPad_ != nullptr) mixerPad_->setTrajectoryStart(index, x, y);
}

void TavorSorrelEdit::set2DPadTrajectory(int32_t index, const float* xs, const float* ys,
                                         int32_t count)
{
    // The pad limits the count to its trajectory length and ignores an index past its points.
    if (isOpen_ != 0 && mixerPad_ != nullptr) mixerPad_->setTrajectory(index, xs, ys, count);
}

// ---- step displays ----

CDisplayArpExt* TavorSorrelEdit::stepDisplayOfRow(int32_t row) const
{
    // The displays go with the window's frame; a closed window has none to answer for.
    if (isOpen_ == 0) return nullptr;
    return stepDisplays_[row == 0 ? 0 : row == 1 ? 1 : 2];
}

float* TavorSorrelEdit::getArpStepValues(int32_t row)
{
    CDisplayArpExt* display = stepDisplayOfRow(row);
    return display != nullptr ? const_cast<float*>(display->getValues()) : nullptr;
}

void TavorSorrelEdit::setArpStepValues(const float* values, int32_t count, int32_t row)
{
    // The display takes no more values than it has steps.
    if (CDisplayArpExt* display = stepDisplayOfRow(row)) display->setValues(values, count);
}

void TavorSorrelEdit::setArpCurrentStep(int32_t step)
{
    if (isOpen_ == 0) return;
    for (CDisplayArpExt* display : stepDisplays_)
        if (display != nullptr) display->setCurrentStep(step);
}

// ---- dialog panes ----

void TavorSorrelEdit::showMidiAssignPanel(int32_t on, int32_t)
{
    if (frame_ == nullptr || midiPanel_ == nullptr) return;
    if (on != 0)
    {
        if (midiPanelAttached_ != 0) return;
        // Over the dialog already open, which it leaves waiting.
        overlayOpen_ = 1;
        midiPanelByDispatch_ = 1;
        attachPane(midiPanel_, midiPanelAttached_);
    }
    else if (midiPanelAttached_ != 0)
    {
        midiPanelByDispatch_ = 0;
        overlayOpen_ = 0;
        detachPane(midiPanel_, midiPanelAttached_);
        redraw();
    }
}

void TavorSorrelEdit::showPresetFolderError()
{
    if (isOpen_ == 0 || folderErrorAttached_ != 0 || folderErrorPane_ == nullptr) return;
    // It stays until the window closes and lets every press through to the controls beneath, so
    // it counts as no overlay: the page tabs, the lid and the hover hints beneath it go on working
    // (an overlay would leave a tab lit over a page that no longer follows it).
    attachPane(folderErrorPane_, folderErrorAttached_);
    redraw();
}

void TavorSorrelEdit::showPresetLoadError()
{
    if (isOpen_ != 0) showNotice("That preset could not be read: the sound stays as it was.");
}

void TavorSorrelEdit::showOptionsNotSaved(const char* reason)
{
    if (isOpen_ == 0) return;
    char text[sizeof notice_];
    std::snprintf(text, sizeof text,
                  "The options were not saved (%s). They hold here; the next change of an option "
                  "saves them.",
                  reason != nullptr && reason[0] != 0 ? reason
                                                      : "the options file cannot be written");
    showNotice(text);
}

void TavorSorrelEdit::showPresetTagsNotKept(int32_t lost, int32_t hideAsked)
{
    if (isOpen_ == 0 || lost == 0) return;
    const bool textsLost = (lost & CClassePreset::kTextsNotKept) != 0;
    const bool hideLost = (lost & CClassePreset::kHideNotKept) != 0;
    const char* why = "The tags could not be written";
    char text[sizeof notice_];
    if (!textsLost)
        std::snprintf(text, sizeof text,
                      "The tags were written, but the preset could not be hidden: it stays shown.");
    else if (hideAsked == 0)
        std::snprintf(text, sizeof text, "%s: they stay as they were.", why);
    else if (hideLost)
        std::snprintf(text, sizeof text,
                      "%s, and the preset could not be hidden: it stays as it was.", why);
    else
        std::snprintf(text, sizeof text, "%s: they stay as they were. The preset is hidden.", why);
    showNotice(text);
}

// ---- value pop-up ----

void TavorSorrelEdit::showValuePopup(int32_t t, int32_t withName, int32_t keep)
{
    if (isOpen_ == 0) return;
    if (t < 0)
    {
        hideHint();
        if (keep == 0) popUpHeld_ = 0;
        return;
    }
    showHint(t, withName);
    if (keep == 1) popUpHeld_ = 1;
}

void TavorSorrelEdit::showHint(int32_t t, int32_t withName)
{
    if (isOpen_ == 0 || popUp_ == nullptr || frame_ == nullptr) return;
    popUp_->showParameter(t, withName);
    if (popUpShown_ == 0 && popUpHeld_ == 0)
    {
        CPoint pointer;
        frame_->getCurrentMouseLocation(pointer);
        attachView(popUp_);
        popUpParent_ = frame_;
        const CPoint at = hintPosition(pointer, popUp_->getWidth(),
                                       static_cast<int32_t>(popUp_->getViewSize().getHeight()));
        popUpX_ = static_cast<int32_t>(at.x);
        popUpY_ = static_cast<int32_t>(at.y);
        popUp_->setPosition(popUpX_, popUpY_);
        popUpShown_ = 1;
    }
    popUp_->setDirty(true);
    popUp_->invalid();
}

void TavorSorrelEdit::hideHint()
{
    if (isOpen_ == 0 || popUpShown_ == 0) return;
    if (popUp_ != nullptr)
    {
        CViewContainer* parent = popUp_->getParentView();
        detachView(popUp_);
        if (parent != nullptr) parent->setDirty(true);
    }
    popUpParent_ = nullptr;
    popUpShown_ = 0;
}

CPoint TavorSorrelEdit::hintPosition(const CPoint& pointer, int32_t width, int32_t height) const
{
    const auto x0 = static_cast<int32_t>(std::trunc(pointer.x));
    const auto y0 = static_cast<int32_t>(std::trunc(pointer.y));
    const auto d = static_cast<int32_t>(std::trunc(kPopUpDistance * scale_));
    // Above the pointer, or below it where there is no room above; right of the pointer, or
    // left of it where the window ends.
    int32_t y = y0 - d - height;
    if (y < static_cast<int32_t>(std::trunc(kPopUpTopMargin * scale_))) y = y0 + height + d;
    int32_t x = x0 + d;
    if (x + width > width_) x = x0 - d - width;
    return CPoint(x, y);
}
