// The editor window's menus built from fixed entry lists: the settings menu of the top band with
// its "Display", "Misc" and "GUI size" sub-menus, the routing menus of the modulation matrix and
// the parameter menu of MIDI learn. Sub-menus are controls of their own, registered under their
// own tags, and report their choice for the tag of the menu that owns them (their target tag).
#include <cstdio>

#include "gui/controls/CChoix.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/MenuTables.h"
#include "gui/editor/TavorSorrelEdit.h"

namespace
{

constexpr int32_t kSubMenuSkin = 3;

const char* const kGuiSizes[] = {"100%", "80%", "70%", "60%", "50%", "45%"};

const char* const kDisplayEntries[] = {
    "Display low Frequency as BPM",
    "-",
    "GUI follows preset",
    "-",
    "PopUp On",
    "PopUp Name On",
    "PopUp Over On",
    "-",
};

const char* const kMiscEntries[] = {
    "Init settings from current settings",
    "-",
    "Midi Expression as AfterTouch",
    "-",
    "Disable Downsize At Launch",
    "-",
    "Wheel Incr : 0.01",
    "Wheel Incr : 0.05",
    "Wheel Incr : 0.1",
    "-",
    "Sustain Pedal Closed",
    "Sustain Pedal Opened",
    "-",
    "FX On/Off don't follow Preset",
    "Bender Range don't follow Preset",
};

template <size_t N>
constexpr int32_t countOf(const char* const (&)[N])
{
    return static_cast<int32_t>(N);
}

} // namespace

void TavorSorrelEdit::buildSettingsMenu()
{
    if (settingsMenu_ == nullptr) return;
    CChoix* guiSize = builder_->createMenu(30, 10, 371, kSubMenuSkin, countOf(kGuiSizes), kGuiSizes,
                                           this, nullptr);
    CChoix* display = builder_->createMenu(30, 10, 370, kSubMenuSkin, countOf(kDisplayEntries),
                                           kDisplayEntries, this, nullptr);
    if (display != nullptr && guiSize != nullptr) display->addSubMenu(guiSize, "GUI size");
    if (display != nullptr) settingsMenu_->addSubMenu(display, "Display");
    CChoix* misc = builder_->createMenu(30, 10, 369, kSubMenuSkin, countOf(kMiscEntries),
                                        kMiscEntries, this, nullptr);
    if (misc != nullptr) settingsMenu_->addSubMenu(misc, "Misc");
    // The about entry carries one text in both plug-ins.
    settingsMenu_->addItem("-", 1);
    settingsMenu_->addItem("Open MIDI settings panel", 1);
    settingsMenu_->addItem("-", 1);
    settingsMenu_->addItem("Quillon About", 1);
    refreshSettingsMenu();
}

namespace
{

CChoix* buildRoutingMenu(CInterfaceComposantGraphique& builder, IControlListener* listener,
                         int32_t x, int32_t y, int32_t tag, int32_t skin, CViewContainer* container,
                         std::span<const menus::RoutingSubMenu> subs)
{
    const char* const none[] = {"None"};
    CChoix* top = builder.createMenu(x, y, tag, skin, 1, none, listener, container);
    if (top == nullptr) return nullptr;
    for (const menus::RoutingSubMenu& sub : subs)
    {
        CChoix* menu =
            builder.createMenu(x, y, sub.tag, kSubMenuSkin, 0, nullptr, listener, container);
        if (menu == nullptr) continue;
        for (const menus::RoutingEntry& e : sub.entries) menu->addItem(e.text, 1);
        menu->setTargetTag(tag);
        top->addSubMenu(menu, sub.title);
    }
    top->setDisplayDepth(1);
    return top;
}

} // namespace

CChoix* TavorSorrelEdit::buildDestinationMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                                              CViewContainer* container)
{
    return buildRoutingMenu(*builder_, this, x, y, tag, skin, container,
                            menus::destinationSubMenus());
}

CChoix* TavorSorrelEdit::buildSourceMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                                         CViewContainer* container)
{
    return buildRoutingMenu(*builder_, this, x, y, tag, skin, container, menus::sourceSubMenus());
}

CChoix* TavorSorrelEdit::buildLearnMenu(int32_t x, int32_t y, int32_t tag, int32_t skin,
                                        CViewContainer* container)
{
    CChoix* top = builder_->createMenu(x, y, tag, skin, 0, nullptr, this, container);
    if (top == nullptr) return nullptr;
    for (const menus::LearnSubMenu& sub : menus::learnSubMenus())
    {
        CChoix* menu =
            builder_->createMenu(x, y, sub.tag, kSubMenuSkin, 0, nullptr, this, container);
        if (menu == nullptr) continue;
        for (int32_t index : sub.learnableIndexes)
        {
            // The plug-in's text lives in its one buffer until its next text call: copy it.
            char name[64] = "-";
            const ParamId id = effect_->getLearnableId(index);
            if (id != -1)
                if (const char* text = effect_->getParameterName(id, 0))
                    std::snprintf(name, sizeof(name), "%s", text);
            menu->addItem(name, 1);
        }
        menu->setTargetTag(tag);
        top->addSubMenu(menu, sub.title);
    }
    top->setDisplayDepth(1);
    return top;
}
