// The editor window's dialogs: panes centred over the window that show a message painted in their
// skin bitmap and carry a few buttons or fields (about, help, naming and renaming bars, the
// confirmations, the relaunch notice, the preset-folder error) and the MIDI assignment panel with
// the parameter menu of MIDI learn. All are built detached; the dispatch opens and closes them.
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/controls/ValidName.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerDialog.h"
#include "gui/editor/EditorNotice.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CViewContainer.h"
#include "params/ParamIds.h"

namespace
{

enum class DialogKind : uint8_t
{
    Kick,
    Text,
    Field,
    SwitchXPos,
};

struct DialogControl
{
    int32_t tag;
    DialogKind kind;
    int32_t skin;
    int32_t x, y;
};

constexpr DialogControl kConfirm[] = {{376, DialogKind::Kick, 3, 273, 191},
                                      {375, DialogKind::Kick, 4, 557, 191}};

// Places the controls in the pane: buttons and switches take the pane's top-left as the offset of
// their mouse area.
template <size_t N>
void placeControls(TavorSorrelEdit& window, CInterfaceComposantGraphique& builder,
                   CViewContainer* pane, const DialogControl (&controls)[N], double scale)
{
    const int32_t dx = static_cast<int32_t>(pane->getViewSize().left);
    const int32_t dy = static_cast<int32_t>(pane->getViewSize().top);
    for (const DialogControl& c : controls)
    {
        const int32_t x = static_cast<int32_t>(c.x * scale);
        const int32_t y = static_cast<int32_t>(c.y * scale);
        const int32_t t = c.tag;
        switch (c.kind)
        {
        case DialogKind::Kick:
            builder.createKick(x, y, 0, t, c.skin, dx, dy, &window, pane);
            break;
        case DialogKind::Text:
            builder.createTextDisplay(x, y, t, c.skin, nullptr, pane);
            break;
        case DialogKind::Field:
            builder.createTextEdit(x, y, t, c.skin, &window, pane);
            break;
        case DialogKind::SwitchXPos:
            builder.createSwitchXPos(x, y, t, c.skin, dx, dy, &window, pane);
            break;
        }
    }
}

} // namespace

CViewContainerDialog* TavorSorrelEdit::makeDialog(int32_t bitmapId, int32_t top)
{
    // Centred over the background image; the top is a pixel count that the GUI size leaves as it
    // is.
    const double backgroundWidth = background_ != nullptr ? background_->getWidth() : width_;
    const int32_t dialogWidth = static_cast<int32_t>(skinBitmap(bitmapId)->getWidth());
    const int32_t left = static_cast<int32_t>(backgroundWidth * 0.5 - dialogWidth / 2);
    return makePane<CViewContainerDialog>(bitmapId, left, top);
}

void TavorSorrelEdit::buildRelaunchNotice()
{
    // The notices lie over the display (over its page tabs too at the larger sizes) and carry no
    // control: they take no press, so the press that closes them reaches the control beneath.
    relaunchNotice_ = makeDialog(8022, 70);
    relaunchNotice_->setMouseEnabled(false);
    relaunchAttached_ = 0;
}

void TavorSorrelEdit::buildFolderError()
{
    folderErrorPane_ = makeDialog(8023, 70);
    folderErrorPane_->setMouseEnabled(false);
    folderErrorAttached_ = 0;
}

bool TavorSorrelEdit::closeRelaunchNotice()
{
    if (!hidePane(relaunchNotice_, relaunchAttached_)) return false;
    redraw();
    return true;
}

bool TavorSorrelEdit::onFrameMouseDown(CFrame*, const CPoint&, const CButtonState&)
{
    closeNotices();
    return false;
}

void TavorSorrelEdit::closeNotices()
{
    closeRelaunchNotice();
    // The preset-folder error is not among them: the folder stays unusable while the window is
    // open, so its notice stays until the window closes (the press still reaches the control
    // beneath it).
    if (frame_ != nullptr && noticeView_ != nullptr && frame_->isChild(noticeView_)) hideNotice();
}

CEditTexte* TavorSorrelEdit::buildNameBar(CViewContainer*& bar, const skin::NameBarPlaces& places)
{
    // The naming and renaming bars are one picture; each has its field and its OK button in its
    // own places (the renaming bar's OK reaches a little above the bar).
    bar = makeDialog(8003, 300);
    const CRect& r = bar->getViewSize();
    CEditTexte* field =
        builder_->createTextEdit(px(places.fieldX), px(places.fieldY), 354, 5, this, bar);
    if (field != nullptr)
    {
        field->setCharacterRule(isNameCharacter);
        field->setMaxLength(static_cast<int32_t>(kMaxNameLength));
    }
    builder_->createKick(px(places.okX), px(places.okY), 0, 376, 4, static_cast<int32_t>(r.left),
                         static_cast<int32_t>(r.top), this, bar);
    return field;
}

void TavorSorrelEdit::buildNamingBar()
{
    namingField_ = buildNameBar(namingBar_, skin::kNamingBarPlaces);
    namingAttached_ = 0;
    namingTarget_ = -1;
}

void TavorSorrelEdit::buildRenamingBar()
{
    renamingField_ = buildNameBar(renamingBar_, skin::kRenamingBarPlaces);
    renamingAttached_ = 0;
    renamingTarget_ = -1;
}

CEditTexte* TavorSorrelEdit::buildDeletedName(CViewContainer* dialog)
{
    // Between the question and the YES and NO buttons, shown only, never edited.
    CEditTexte* line = builder_->createTextEdit(px(294), px(128), -1, 3, nullptr, dialog);
    if (line != nullptr) line->setMouseEnabled(false);
    return line;
}

void TavorSorrelEdit::buildDeletePresetDialog()
{
    deletePresetDialog_ = makeDialog(8006, 100);
    deletePresetAttached_ = 0;
    pendingDeletePreset_ = 0;
    placeControls(*this, *builder_, deletePresetDialog_, kConfirm, scale_);
    deletePresetName_ = buildDeletedName(deletePresetDialog_);
}

void TavorSorrelEdit::buildBrowseConfirmDialog()
{
    browseConfirmDialog_ = makeDialog(8005, 100);
    browseConfirmAttached_ = 0;
    pendingBrowse_ = 0;
    placeControls(*this, *builder_, browseConfirmDialog_, kConfirm, scale_);
}

void TavorSorrelEdit::buildDeleteTagDialog()
{
    // Built like the other confirmations although no control opens it yet.
    deleteTagDialog_ = makeDialog(8006, 100);
    deleteTagAttached_ = 0;
    constexpr DialogControl controls[] = {{376, DialogKind::Kick, 3, 96, 91},
                                          {375, DialogKind::Kick, 4, 303, 91}};
    placeControls(*this, *builder_, deleteTagDialog_, controls, scale_);
}

void TavorSorrelEdit::buildHelpPanel()
{
    helpPane_ = makeDialog(8009, 100);
    helpAttached_ = 0;
    constexpr DialogControl controls[] = {{pid::kPanelClose, DialogKind::Kick, 2, 30, 10},
                                          {382, DialogKind::Kick, 3, 700, 84}};
    placeControls(*this, *builder_, helpPane_, controls, scale_);
}

void TavorSorrelEdit::buildAboutPanel()
{
    aboutPane_ = makeDialog(8004, 100);
    aboutAttached_ = 0;
    constexpr DialogControl controls[] = {{pid::kPanelClose, DialogKind::Kick, 2, 30, 10},
                                          {378, DialogKind::Text, 3, 559, 147}};
    placeControls(*this, *builder_, aboutPane_, controls, scale_);
}

void TavorSorrelEdit::buildDeleteGroupDialog()
{
    deleteGroupDialog_ = makeDialog(8006, 100);
    deleteGroupAttached_ = 0;
    pendingDeleteGroup_ = 0;
    pendingDeleteSubGroup_ = 0;
    placeControls(*this, *builder_, deleteGroupDialog_, kConfirm, scale_);
    deleteGroupName_ = buildDeletedName(deleteGroupDialog_);
}

void TavorSorrelEdit::buildMidiPanel()
{
    midiPanel_ = makeDialog(8000, 100);
    const CRect& r = midiPanel_->getViewSize();
    midiPanelX_ = static_cast<int32_t>(r.left);
    midiPanelY_ = static_cast<int32_t>(r.top);
    constexpr DialogControl before[] = {
        {390, DialogKind::Text, 5, 324, 137},       {388, DialogKind::Field, 5, 324, 177},
        {389, DialogKind::SwitchXPos, 16, 46, 294}, {484, DialogKind::Kick, 3, 204, 294},
        {485, DialogKind::Kick, 3, 410, 294},       {488, DialogKind::Kick, 3, 609, 294},
        {489, DialogKind::Kick, 3, 766, 294},
    };
    placeControls(*this, *builder_, midiPanel_, before, scale_);
    learnMenu_ = buildLearnMenu(px(140), px(140), 391, 8, midiPanel_);
    constexpr DialogControl after[] = {{pid::kPanelClose, DialogKind::Kick, 12, 687, 74}};
    placeControls(*this, *builder_, midiPanel_, after, scale_);
    // The message line fills the free band between the controller field and the buttons.
    midiMessage_ = new EditorNotice(CRect(px(40), px(222), px(908), px(282)), "", editorFont_);
    midiPanel_->addView(midiMessage_);
    midiNotice_.clear();
    midiBoundList_.clear();
    refreshMidiMessage();
    midiPanelAttached_ = 0;
    midiPanelByDispatch_ = 0;
    builder_->selectLook(391, 0);
    midiButtonHover_ = 0;
}
