// The preset browser panel of the editor window: a pane the user drags by its background, holding
// the browser view of the preset catalogue and, above it, the preset info panel (name field, six
// tag menus, two date texts, the two mode switches and the action buttons). Built once per opening,
// detached; what its controls do is the dispatch's.
#include <iterator>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/controls/ValidName.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerDrag.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"

namespace
{

struct Part
{
    int32_t part, id, frames;
};

constexpr Part kParts[] = {
    {CViewPreset::kPartUpArrow, 8036, 2},          {CViewPreset::kPartDownArrow, 8035, 2},
    {CViewPreset::kPartFactoryMark, 8031, 1},      {CViewPreset::kPartUnused, 8034, 2},
    {CViewPreset::kPartHiddenMark, 8039, 2},       {CViewPreset::kPartFavouriteMark, 8040, 2},
    {CViewPreset::kPartAllPresetsToggle, 8038, 2},
};

struct Button
{
    int32_t tag, skin, x, y;
};

// Buttons A to F: A and C share a place, as do B, D and F. F, the second COPY TO USER skin, keeps
// the sound that plays as a new user preset in save mode, where a factory preset has no SAVE.
constexpr Button kActionButtons[] = {
    {325, 8, 715, 168},  {324, 10, 992, 168}, {325, 16, 715, 168},
    {324, 15, 992, 168}, {324, 14, 872, 172}, {325, 13, 992, 168},
};

struct TagMenu
{
    int32_t tag, x;
};

// Bank, author, type, style, feeling, project.
constexpr TagMenu kTagMenus[6] = {{362, 256},  {363, 537},  {365, 817},
                                  {364, 1097}, {366, 1377}, {367, 1657}};

} // namespace

void TavorSorrelEdit::buildPresetBrowserPanel()
{
    const int32_t x = px(361), y = bandHeight_ + px(18);
    auto* pane = makePane<CViewContainerDrag>(8030, x, y);
    browserPane_ = pane;
    // Dragged, the browser never covers the top band and its preset controls.
    pane->setMinimumTop(bandHeight_);
    const CRect& r = pane->getViewSize();
    const int32_t dx = static_cast<int32_t>(r.left), dy = static_cast<int32_t>(r.top);

    browserView_ = new CViewPreset(this, CRect(0, 0, r.getWidth(), r.getHeight()), this,
                                   pid::kBrowserView, effect_, skinBitmap(8030), 3, scale_);
    pane->addView(browserView_);
    browserView_->setFrameOffset(dx, dy);
    browserView_->setFont(editorFont_);
    for (const Part& p : kParts)
        browserView_->setPartBitmap(p.part, p.frames,
                                    getCachedBitmapFor(downsizeAllowed_, skinBitmapId(p.id),
                                                       inverseScale_, frame_, p.frames));

    builder_->createSwitchXPos(px(49), px(106), 319, 10, dx, dy, this, pane);
    builder_->createSwitchXPos(px(49), px(168), 320, 11, dx, dy, this, pane);
    static_assert(std::size(kActionButtons) == kBrowserButtons);
    for (int i = 0; i < kBrowserButtons; ++i)
    {
        const Button& b = kActionButtons[i];
        browserButtons_[i] =
            builder_->createKick(px(b.x), px(b.y), 0, b.tag, b.skin, dx, dy, this, pane);
        browserButtonShown_[i] = 1;
    }
    builder_->createKick(px(136), px(258), 0, 326, 11, dx, dy, this, pane);
    builder_->createKick(px(1748), px(258), 0, 327, 12, dx, dy, this, pane);
    browserNameField_ = builder_->createTextEdit(px(256), px(182), 361, 1, this, pane);
    if (browserNameField_ != nullptr)
    {
        browserNameField_->setCharacterRule(isNameCharacter);
        browserNameField_->setMaxLength(static_cast<int32_t>(kMaxNameLength));
    }
    for (int i = 0; i < 6; ++i)
        browserTagMenus_[i] = builder_->createMenu(px(kTagMenus[i].x), px(120), kTagMenus[i].tag, 0,
                                                   0, nullptr, this, pane);
    for (size_t i = 0; i < std::size(skin::kPresetDateFields); ++i)
    {
        const skin::DateField& f = skin::kPresetDateFields[i];
        browserDateTexts_[i] =
            builder_->createTextDisplay(px(f.x), px(f.y), f.tag, 1, nullptr, pane);
    }

    browserOpen_ = 0;
    tagMenusFilled_ = 0;
}
