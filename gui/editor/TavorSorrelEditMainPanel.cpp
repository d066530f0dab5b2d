// The editor window's permanent face: the top band with the preset menus and the top-bar buttons,
// and the main panel with the three voice lines, the global sections, the line voice selectors,
// the step displays and the on-screen keyboard. Every control goes straight into the frame.
#include "gui/controls/BitmapCache.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/LineRoles.h"
#include "params/ParamIds.h"

namespace
{

enum class BandKind : uint8_t
{
    Menu,
    Kick,
    Switch,
    SwitchXPos,
};

struct BandControl
{
    int32_t tag;
    BandKind kind;
    int32_t skin;
    int32_t x, y;
};

// In creation order. Tags 215 and 216 are the preset step ids, numbered apart in each build.
constexpr BandControl kBand[] = {
    {310, BandKind::Menu, 2, 228, 18},
    {305, BandKind::Menu, 13, 86, 0},
    {311, BandKind::Menu, 2, 628, 18},
    {304, BandKind::Menu, 13, 486, 0},
    {312, BandKind::Menu, 2, 1028, 18},
    {216, BandKind::Kick, 6, 892, 30},
    {215, BandKind::Kick, 5, 954, 30},
    {316, BandKind::Kick, 1, 1412, 0},
    {318, BandKind::Kick, 7, 1496, 0},
    {461, BandKind::Kick, 9, 1580, 0},
    {329, BandKind::SwitchXPos, 13, 1285, 30},
    {328, BandKind::SwitchXPos, 12, 1347, 30},
    {379, BandKind::Switch, 0, 1664, 0},
    {315, BandKind::Kick, 0, 1748, 0},
    {380, BandKind::Switch, 1, 1832, 0},
    {381, BandKind::Switch, 2, 1916, 0},
    {pid::kSettingsMenu, BandKind::Menu, 4, 0, 0},
};

const char* const kGroupingColumns[] = {"Bank",  "Author",  "Project", "Type",
                                        "Style", "Feeling", "All"};

const char* const kCopyFromLine[3][2] = {{"Copy From Line2", "Copy From Line3"},
                                         {"Copy From Line1", "Copy From Line3"},
                                         {"Copy From Line1", "Copy From Line2"}};

} // namespace

void TavorSorrelEdit::buildTopBand()
{
    for (const BandControl& c : kBand)
    {
        const int32_t t = c.tag;
        const int32_t x = px(c.x), y = px(c.y);
        switch (c.kind)
        {
        case BandKind::Menu:
        {
            const bool grouping =
                c.tag == pid::kSubGroupSortOption || c.tag == pid::kGroupSortOption;
            CChoix* menu =
                builder_->createMenu(x, y, t, c.skin, grouping ? 7 : 0,
                                     grouping ? kGroupingColumns : nullptr, this, nullptr);
            // The group, sub-group and preset menus draw a drop-down arrow at their right end:
            // a long name ends with an ellipsis before it.
            if (menu != nullptr && c.tag != pid::kSettingsMenu) menu->setTextRoomRight(px(26));
            if (c.tag == pid::kGroupTag) groupMenu_ = menu;
            if (c.tag == pid::kSubGroupTag) subGroupMenu_ = menu;
            if (c.tag == pid::kIndexTag) presetMenu_ = menu;
            if (c.tag == pid::kSettingsMenu) settingsMenu_ = menu;
            break;
        }
        case BandKind::Kick:
            builder_->createKick(x, y, 0, t, c.skin, 0, 0, this, nullptr);
            break;
        case BandKind::Switch:
            builder_->createSwitch(x, y, t, c.skin, 0, 0, this, nullptr);
            break;
        case BandKind::SwitchXPos:
            builder_->createSwitchXPos(x, y, t, c.skin, 0, 0, this, nullptr);
            break;
        }
    }
    buildSettingsMenu();
    builder_->selectLook(pid::kMemoryCopy,
                         effect_->getParameter(pid::kMemorySelector) >= 0.5f ? 1 : 0);
}

void TavorSorrelEdit::buildLayoutControl(int32_t layoutTag, int32_t kind, int32_t skinEntry,
                                         int32_t x, int32_t y, CViewContainer* pane)
{
    const int32_t t = layoutTag;
    int32_t cx = px(x), cy = px(y), dx = 0, dy = 0;
    if (pane != nullptr)
    {
        dx = static_cast<int32_t>(pane->getViewSize().left);
        dy = static_cast<int32_t>(pane->getViewSize().top);
    }
    else
    {
        cy += bandHeight_;
    }
    switch (static_cast<skin::ControlKind>(kind))
    {
    case skin::ControlKind::Knob:
        if (CBoutonRotatif* knob = builder_->createKnob(cx, cy, t, skinEntry, dx, dy, this, pane))
            if (LineRoles::placeOf(layoutTag).role == LineRole::Feet) knob->setStepCount(6);
        break;
    case skin::ControlKind::Fader:
        builder_->createFader(cx, cy, t, skinEntry, dx, dy, this, pane);
        break;
    case skin::ControlKind::Switch:
        builder_->createSwitch(cx, cy, t, skinEntry, dx, dy, this, pane);
        break;
    case skin::ControlKind::SwitchXPos:
    {
        CSwitchXPos* s = builder_->createSwitchXPos(cx, cy, t, skinEntry, dx, dy, this, pane);
        if (layoutTag == pid::kSelectAffichage) pageSelector_ = s;
        break;
    }
    case skin::ControlKind::Kick:
        builder_->createKick(cx, cy, 0, t, skinEntry, dx, dy, this, pane);
        break;
    case skin::ControlKind::Keyboard:
        builder_->createKeyboard(cx, cy, t, skinEntry, this, pane);
        break;
    case skin::ControlKind::Menu:
    case skin::ControlKind::Text:
    case skin::ControlKind::Pad:
    case skin::ControlKind::Steps:
        break; // menus, texts, the pad and the step rows have builders of their own
    }
}

void TavorSorrelEdit::buildMainPanel()
{
    for (const skin::PanelControl& c : skin::mainPanelControls())
    {
        if (c.kind == skin::ControlKind::Menu)
        {
            // The copy menus of lines 1 to 3.
            const int32_t line = c.tag - 451;
            if (line < 0 || line > 2) continue;
            builder_->createMenu(px(c.x), bandHeight_ + px(c.y), c.tag, c.skin, 2,
                                 kCopyFromLine[line], this, nullptr);
            continue;
        }
        if (c.kind == skin::ControlKind::Keyboard) buildStepDisplays();
        buildLayoutControl(c.tag, static_cast<int32_t>(c.kind), c.skin, c.x, c.y, nullptr);
    }
}

void TavorSorrelEdit::buildStepDisplays()
{
    const int32_t tags[3] = {232, 233, 234};
    for (int i = 0; i < 3; ++i)
    {
        const int32_t bitmapId = skinBitmapId(i == 2 ? 410 : 409);
        ScaledBitmap* bitmap = getCachedBitmap(bitmapId, inverseScale_, frame_, 1);
        const int32_t x = px(skin::kStepRowX), y = bandHeight_ + px(skin::kStepRowY[i]);
        const CRect rect(x, y, x + bitmap->getWidth(), y + getRoundedHeight(*bitmap));
        auto* display = new CDisplayArpExt(rect, this, tags[i], bitmap, effect_);
        if (i == 2) display->setMode(CDisplayArpExt::kOnOff);
        display->setStepCount(16);
        stepDisplays_[i] = display; // detached; the display-page update attaches it
    }
}
