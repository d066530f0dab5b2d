#include "gui/editor/TavorSorrelEdit.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerDrag.h"
#include "gui/editor/CViewContainerVitre.h"
#include "gui/editor/SkinResources.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"

namespace
{

constexpr EditorSize kSizes[TavorSorrelEdit::kSizeCount] = {
    {"100%", 1.0, 1.0, 60},      {"80%", 0.8, 1.25, 48}, {"70%", 0.7, 1.0 / 0.7, 42},
    {"60%", 0.6, 1.0 / 0.6, 36}, {"50%", 0.5, 2.0, 30},  {"45%", 0.45, 1.0 / 0.45, 27},
};

// Editor font sizes in points by size index; outside 0-5 the window is at 100%.
constexpr int32_t kFontPoints[TavorSorrelEdit::kSizeCount] = {20, 17, 15, 12, 10, 7};

constexpr int32_t kBackgroundBitmap = 10000;

// The skin images are linked into the library; they become loadable resources once per process.
void ensureSkinResources()
{
    static const bool registered = []
    {
        registerSkinResources();
        return true;
    }();
    (void)registered;
}

} // namespace

EditorSize TavorSorrelEdit::sizeOf(int32_t sizeIndex)
{
    if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {"100%", 1.0, 1.0, 60};
    return kSizes[sizeIndex];
}

TavorSorrelEdit::TavorSorrelEdit(CFonctionsVST* functions, int32_t sizeIndex, EditorProduct product)
    : functions_(functions), sizeIndex_(sizeIndex), product_(product)
{
    const EditorSize size = sizeOf(sizeIndex);
    scale_ = size.scale;
    inverseScale_ = size.inverseScale;
    bandHeight_ = size.bandHeight;
    ensureSkinResources();
    retainBitmapCache();
    // From the background image as loaded, divided by the inverse scale and truncated: the same
    // size whether or not another editor already holds the image scaled (its rounded height can
    // be a pixel more).
    const CPoint s = getBitmapSize(kBackgroundBitmap, 1.0);
    width_ = static_cast<int32_t>(s.x / inverseScale_);
    height_ = static_cast<int32_t>(s.y / inverseScale_) + bandHeight_;
    vst2Rect_[0] = 0;
    vst2Rect_[1] = 0;
    vst2Rect_[2] = static_cast<int16_t>(height_);
    vst2Rect_[3] = static_cast<int16_t>(width_);
}

TavorSorrelEdit::~TavorSorrelEdit()
{
    close();
    releaseBitmapCache();
}

ScaledBitmap* TavorSorrelEdit::skinBitmap(int32_t id) const
{
    return getCachedBitmapFor(downsizeAllowed_, skinBitmapId(id), inverseScale_, frame_, 1);
}

void TavorSorrelEdit::shapePane(CViewContainer* pane, int32_t bitmapId, int32_t x, int32_t y)
{
    ScaledBitmap* bitmap = skinBitmap(bitmapId);
    const CCoord w = bitmap->getWidth();
    const CCoord h = getRoundedHeight(*bitmap);
    pane->setViewSize(CRect(x, y, x + w, y + h), false);
    pane->setMouseableArea(pane->getViewSize());
    pane->setBackground(bitmap);
}

void TavorSorrelEdit::attachPane(CView* pane, int32_t& attached)
{
    if (pane == nullptr || frame_ == nullptr) return;
    // A page the display shows while a dialog, a panel or the preset-folder error is open goes
    // beneath it: a dialog covered by a page would still take the presses meant for the page.
    // A dialog goes on top, over the folder error too, so that all of it shows where the presses
    // reach it.
    if (pane->getParentView() == nullptr)
        frame_->addView(pane, isDisplayView(pane) ? lowestOpenDialog() : nullptr);
    attached = pane->getParentView() == frame_ ? 1 : 0;
    frame_->setDirty(true);
}

bool TavorSorrelEdit::isDisplayView(const CView* view) const
{
    if (view == nullptr) return false;
    if (view == pageSelector_) return true;
    for (const CDisplayArpExt* display : stepDisplays_)
        if (view == display) return true;
    for (int32_t p = static_cast<int32_t>(Pane::LineShade1);
         p <= static_cast<int32_t>(Pane::ArpeggiatorPage); ++p)
        if (view == getPane(static_cast<Pane>(p))) return true;
    return false;
}

CView* TavorSorrelEdit::lowestOpenDialog() const
{
    if (frame_ == nullptr) return nullptr;
    for (int32_t i = 0; i < frame_->getNbViews(); ++i)
    {
        CView* v = frame_->getView(i);
        for (const Pane p : {Pane::RelaunchNotice, Pane::FolderError})
            if (v == getPane(p)) return v;
        for (int32_t p = static_cast<int32_t>(Pane::NamingBar);
             p < static_cast<int32_t>(Pane::Count); ++p)
            if (v == getPane(static_cast<Pane>(p))) return v;
    }
    return nullptr;
}

void TavorSorrelEdit::detachPane(CView* pane, int32_t& attached)
{
    if (pane == nullptr || frame_ == nullptr) return;
    if (pane == midiPanel_ && attached != 0) endLearn();
    if (pane->getParentView() == frame_) frame_->removeView(pane, false);
    attached = 0;
    frame_->setDirty(true);
}

void TavorSorrelEdit::endLearn()
{
    // Learning armed with no panel to show it would keep taking the controllers the musician
    // plays.
    if (effect_ != nullptr && effect_->getParameter(pid::kLearnSwitch) >= 0.4f)
        effect_->setParameterAutomated(pid::kLearnSwitch, 0.0f);
}

const char* TavorSorrelEdit::productName() const
{
    return product_ == EditorProduct::Quillon ? "Quillon" : "Marlow";
}

bool TavorSorrelEdit::open(void* parentWindow, CFrame* frame)
{
    if (isOpen_ != 0) close();
    frame_ = frame;
    parentWindow_ = parentWindow;
    if (frame_ != nullptr) frame_->registerMouseObserver(this);
    frameChildrenBeforeOpen_ = frame_ != nullptr ? frame_->getNbViews() : 0;
    background_ = skinBitmap(kBackgroundBitmap);

    // Every binding gives the window the product's extended function interface.
    if (effect_ == nullptr)
        effect_ = new CTavorSorrelInterface(static_cast<CTavorSorrelFonctions*>(functions_));
    if (builder_ == nullptr) builder_ = new CTavorSorrelInterfaceGUI(frame_);
    effect_->setGraphicInterface(builder_);
    builder_->setEffectInterface(effect_);
    if (frame_ != nullptr) frame_->setTransparency(true);
    builder_->setGuiSize(sizeIndex_, inverseScale_, scale_, frame_,
                         downsizeAllowed_ != 0 ? frame_ : nullptr);

    const int32_t points =
        sizeIndex_ >= 0 && sizeIndex_ < kSizeCount ? kFontPoints[sizeIndex_] : kFontPoints[0];
    editorFont_ = new CFontDesc("Arial", points, kNormalFace);
    // Open from here on: the look and value updates made while building reach their controls.
    isOpen_ = 1;

    buildPanes();

    if (frame_ != nullptr) frame_->setDirty(true);
    groupMenu_ = subGroupMenu_ = presetMenu_ = nullptr;
    buildTopBand();
    buildMainPanel();

    effect_->rescanPresets();
    menusRebuildPending_ = 1;
    if (effect_->isCurrentPresetFactory(1) != 0) selectLook(pid::kFactoryLookTag, 1);

    popUp_ = builder_->createPopUp(403, 14, pid::kHintPopup, 0, frame_);
    if (popUp_ != nullptr)
    {
        popUp_->setFont(editorFont_);
        if (popUp_->getParentView() != nullptr) popUp_->getParentView()->removeView(popUp_, false);
    }
    popUpParent_ = nullptr;
    popUpShown_ = 0;
    lastHoverTag_ = -1;
    popUpHeld_ = 0;

    effect_->setParameter(pid::kOpenTrappe, effect_->getParameter(pid::kOpenTrappe));
    effect_->setParameter(pid::kOpenGrille, effect_->getParameter(pid::kOpenGrille));

    refreshRequest_ = 1;
    return true;
}

void TavorSorrelEdit::buildPanes()
{
    backgroundPane_ = new CViewContainer(CRect(0, 0, 0, 0));
    shapePane(backgroundPane_, kBackgroundBitmap, 0, bandHeight_);
    attachPane(backgroundPane_, backgroundAttached_);

    bandPane_ = new CViewContainer(CRect(0, 0, 0, 0));
    shapePane(bandPane_, 9990, 0, 0);
    const CRect band = bandPane_->getViewSize();
    bandPane_->setViewSize(CRect(0, 0, band.getWidth(), bandHeight_), false);
    bandPane_->setMouseableArea(bandPane_->getViewSize());
    attachPane(bandPane_, bandAttached_);

    buildRelaunchNotice();
    buildFolderError();
    buildShades();
    buildEffectsPage();
    buildLidPanes();
    buildClosedGrille();
    buildModulationPage();
    buildArpeggiatorPage();
    buildNamingBar();
    buildRenamingBar();
    buildDeletePresetDialog();
    buildBrowseConfirmDialog();
    buildDeleteTagDialog();
    buildPresetBrowserPanel();
    buildHelpPanel();
    buildAboutPanel();
    buildDeleteGroupDialog();
    buildMidiPanel();
}

CViewContainer* TavorSorrelEdit::getPane(Pane pane) const
{
    CViewContainer* const panes[] = {
        backgroundPane_,    bandPane_,         relaunchNotice_,     folderErrorPane_,
        lineShades_[0],     lineShades_[1],    lineShades_[2],      mixShades_[0],
        mixShades_[1],      mixShades_[2],     effectsPage_,        lidPane_,
        closedLidPane_,     closedGrillePane_, modulationPage_,     arpPage_,
        namingBar_,         renamingBar_,      deletePresetDialog_, browseConfirmDialog_,
        deleteTagDialog_,   browserPane_,      helpPane_,           aboutPane_,
        deleteGroupDialog_, midiPanel_};
    static_assert(std::size(panes) == static_cast<size_t>(Pane::Count));
    const auto i = static_cast<size_t>(pane);
    return i < std::size(panes) ? panes[i] : nullptr;
}

CDisplayArpExt* TavorSorrelEdit::getStepDisplay(int32_t row) const
{
    return row >= 0 && row < 3 ? stepDisplays_[row] : nullptr;
}

void TavorSorrelEdit::releaseBuiltViews()
{
    if (frame_ != nullptr) frame_->setFocusView(nullptr);
    // While the grille is closed the page selector is parked in the frame, out of drawing; it
    // goes with the other controls the window put there, so a frame that outlives the window
    // keeps nothing that points back into it. One that is in no container carries the window's
    // reference.
    if (pageSelector_ != nullptr)
    {
        if (frame_ != nullptr && frame_->isParked(pageSelector_)) frame_->unparkView(pageSelector_);
        if (pageSelector_->getParentView() == nullptr)
        {
            pageSelector_->forget();
            pageSelector_ = nullptr;
        }
    }
    // Everything the window holds besides the frame's children: the panes, the pop-up and the
    // step displays. Attached ones leave the frame (which releases them); detached ones are
    // released by the window, whose reference they carry.
    std::vector<CView*> held;
    for (int32_t i = 0; i < static_cast<int32_t>(Pane::Count); ++i)
        held.push_back(getPane(static_cast<Pane>(i)));
    held.insert(held.end(), {stepDisplays_[0], stepDisplays_[1], stepDisplays_[2], popUp_});
    for (CView* v : held)
    {
        if (v == nullptr) continue;
        if (CViewContainer* parent = v->getParentView())
            parent->removeView(v, true);
        else
            v->forget();
    }
    // The controls the window put straight into the frame (band, main panel, menus), and any
    // view a control added there (a browser rename field), in reverse order of adding.
    if (frame_ != nullptr)
        while (frame_->getNbViews() > frameChildrenBeforeOpen_)
            frame_->removeView(frame_->getView(frame_->getNbViews() - 1), true);

    backgroundPane_ = bandPane_ = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        lineShades_[i] = mixShades_[i] = nullptr;
        lineShadeAttached_[i] = mixShadeAttached_[i] = 0;
        stepDisplays_[i] = nullptr;
    }
    closedLidPane_ = closedGrillePane_ = lidPane_ = modulationPage_ = effectsPage_ = arpPage_ =
        nullptr;
    browserPane_ = nullptr;
    browserView_ = nullptr;
    aboutPane_ = helpPane_ = namingBar_ = renamingBar_ = deletePresetDialog_ =
        browseConfirmDialog_ = relaunchNotice_ = folderErrorPane_ = deleteGroupDialog_ =
            deleteTagDialog_ = midiPanel_ = nullptr;
    midiMessage_ = nullptr;
    popUp_ = nullptr;
    popUpParent_ = nullptr;
    namingField_ = renamingField_ = deletePresetName_ = deleteGroupName_ = nullptr;
    typedSaveName_.clear();
    typedSaveNameFor_.clear();
    mixerPad_ = nullptr;
    pageSelector_ = nullptr;
    groupMenu_ = subGroupMenu_ = presetMenu_ = settingsMenu_ = nullptr;
    for (CChoix*& m : routeMenus_) m = nullptr;
    learnMenu_ = nullptr;
    browserNameField_ = nullptr;
    for (CChoix*& m : browserTagMenus_) m = nullptr;
    for (CAfficheTexte*& t : browserDateTexts_) t = nullptr;
    for (CControl*& b : browserButtons_) b = nullptr;
    backgroundAttached_ = bandAttached_ = closedLidAttached_ = closedGrilleAttached_ =
        lidAttached_ = modulationAttached_ = effectsAttached_ = arpAttached_ = 0;
    browserOpen_ = aboutAttached_ = helpAttached_ = namingAttached_ = renamingAttached_ =
        deletePresetAttached_ = browseConfirmAttached_ = relaunchAttached_ = folderErrorAttached_ =
            deleteGroupAttached_ = deleteTagAttached_ = midiPanelAttached_ = 0;
    popUpShown_ = 0;
    overlayOpen_ = 0;
}

void TavorSorrelEdit::close()
{
    if (effect_ == nullptr && builder_ == nullptr && frame_ == nullptr) return;
    if (midiPanelAttached_ != 0) endLearn();
    isOpen_ = 0;
    if (frame_ != nullptr) frame_->unregisterMouseObserver(this);
    releaseBuiltViews();
    delete builder_;
    builder_ = nullptr;
    delete effect_;
    effect_ = nullptr;
    if (editorFont_ != nullptr) editorFont_->forget();
    editorFont_ = nullptr;
    background_ = nullptr;
    frame_ = nullptr;
}

CRect* TavorSorrelEdit::getRect(CRect* rect) const
{
    *rect = CRect(0, 0, width_, height_);
    return rect;
}

void TavorSorrelEdit::redraw()
{
    if (frame_ != nullptr) frame_->setDirty(true);
}

bool TavorSorrelEdit::onKeyDown(VstKeyCode key)
{
    if (frame_ == nullptr) return false;
    // Escape closes the relaunch notice first: it lies over everything else.
    if (key.virt == VKEY_ESCAPE && closeRelaunchNotice()) return true;
    if (browserOpen_ != 0)
    {
        if (key.virt == VKEY_ESCAPE)
        {
            browserOpen_ = 0;
            if (browserPane_ != nullptr && browserPane_->getParentView() == frame_)
                frame_->removeView(browserPane_, false);
            frame_->setDirty(true);
            refreshRequest_ = 1;
            return true;
        }
        if (key.virt == VKEY_RETURN || key.virt == VKEY_UP || key.virt == VKEY_DOWN)
        {
            if (browserView_ != nullptr) browserView_->onKeyDown(key);
            return true;
        }
        return false;
    }
    const bool up = key.virt == VKEY_UP;
    if (!up && key.virt != VKEY_DOWN) return false;
    if (effect_ == nullptr) return true;
    // The keys press the band's buttons of the same name: Up the preset before in the list, Down
    // the one after.
    const int32_t id = up ? pid::kPresetUp : pid::kPresetDown;
    effect_->setParameterAutomated(id, 1.0f);
    effect_->setParameterAutomated(id, 0.0f);
    return true;
}

void TavorSorrelEdit::selectLook(int32_t tag, int32_t look)
{
    if (isOpen_ == 0 || builder_ == nullptr) return;
    builder_->selectLook(tag, look);
    if (frame_ != nullptr) frame_->setDirty(true);
}

void TavorSorrelEdit::setShown(int32_t tag, int32_t shown)
{
    if (frame_ == nullptr || isOpen_ == 0 || builder_ == nullptr) return;
    builder_->setShown(tag, shown);
}
