// TavorSorrelEdit: the control dispatch. Every control reports to the window; the control's tag
// decides what the change becomes: a parameter edit sent through the effect interface, an option
// or editor action, a panel opened or closed, or a preset action (TavorSorrelEditPresetActions).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/ValidName.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/EditorNotice.h"
#include "gui/editor/MenuTables.h"
#include "gui/editor/PresetMenuTags.h"
#include "gui/editor/TavorSorrelEdit.h"

#include "gui/editor/CViewContainerVitre.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CTextEdit.h"
#include "params/ParamIds.h"
#include "platform/FileDialog.h"
#include "platform/FileSystem.h"

namespace
{
using namespace presetmenu;
// Tags of the editor's actions.
using pid::kBrowserView;
using pid::kCopyLine1;
using pid::kCopyLine3;
using pid::kDisplayMenu;
using pid::kGuiSizeMenu;
using pid::kManualButton;
using pid::kMidiExport;
using pid::kMidiImport;
using pid::kMiscMenu;
using pid::kPanelClose;
using pid::kSettingsMenu;
constexpr int32_t kChordField = pid::kArpChordSequence;
// Control and Alt held: the press that arms MIDI learn.
constexpr int32_t kLearnPress = 0x60;

constexpr size_t kManualPathBytes = 256;

// Menus of the modulation matrix: top-level source and destination menus, their sub-menus, and
// the learn sub-menus of the MIDI panel.
constexpr int32_t kFirstRoutingMenu = 236;
constexpr int32_t kLastRoutingMenu = 258;
constexpr int32_t kFirstRoutingSubMenu = 464;
constexpr int32_t kLastRoutingSubMenu = 471;
constexpr int32_t kFirstLearnSubMenu = 476;
constexpr int32_t kLastLearnSubMenu = 481;

// Copy-line menus: the copy id of each entry, by line.
constexpr int32_t kCopyIds[3][2] = {{456, 458}, {454, 459}, {455, 457}};

// The settings actions that toggle one option.
struct ToggleEntry
{
    int32_t menu;
    int32_t entry;
    int32_t id;
};
constexpr ToggleEntry kToggles[] = {
    {kMiscMenu, 2, pid::kExpressionAsAfterOption}, {kMiscMenu, 4, pid::kNoDownsizeOption},
    {kMiscMenu, 13, pid::kFxDontFollowOption},     {kMiscMenu, 14, pid::kBenderDontFollowOption},
    {kDisplayMenu, 0, pid::kFreqAsBpmOption},      {kDisplayMenu, 2, pid::kGuiFollowPresetOption},
    {kDisplayMenu, 4, pid::kPopUpOption},          {kDisplayMenu, 5, pid::kNamePopUpOption},
    {kDisplayMenu, 6, pid::kPopUpSwitchOption},
};

bool isKnownAction(int32_t t)
{
    switch (t)
    {
    case kChordField:
    case pid::kFineTuning:
    case pid::kFactoryLookTag:
    case kSettingsMenu:
    case kMiscMenu:
    case kDisplayMenu:
    case kGuiSizeMenu:
    case kPanelClose:
    case pid::kHelpSwitch:
    case kManualButton:
    case pid::kLearnController:
    case pid::kLearnMenu:
    case kMidiImport:
    case kMidiExport:
        return true;
    default:
        return (t >= kCopyLine1 && t <= kCopyLine3) ||
               (t >= kFirstRoutingMenu && t <= kLastRoutingMenu) ||
               (t >= kFirstRoutingSubMenu && t <= kLastRoutingSubMenu) ||
               (t >= kFirstLearnSubMenu && t <= kLastLearnSubMenu);
    }
}

// A menu's value as the entry it names; -1 for anything that is no entry.
int32_t entryOf(float value)
{
    if (!(value >= 0.0f && value < 1e6f)) return -1;
    return static_cast<int32_t>(value);
}

// The routing code of an entry of a routing sub-menu; -1 for a separator or no entry.
int32_t routingCode(int32_t subMenuTag, int32_t entry)
{
    const menus::RoutingSubMenu* menu = menus::routingSubMenu(subMenuTag);
    if (menu == nullptr || entry < 0 || entry >= static_cast<int32_t>(menu->entries.size()))
        return -1;
    return menu->entries[static_cast<size_t>(entry)].code;
}

// The learnable index of an entry of a learn sub-menu; -1 for no entry.
int32_t learnIndex(int32_t subMenuTag, int32_t entry)
{
    const menus::LearnSubMenu* menu = menus::learnSubMenu(subMenuTag);
    if (menu == nullptr || entry < 0 ||
        entry >= static_cast<int32_t>(menu->learnableIndexes.size()))
        return -1;
    return menu->learnableIndexes[static_cast<size_t>(entry)];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

void TavorSorrelEdit::sendAutomated(int32_t id, float value)
{
    if (effect_ != nullptr) effect_->setParameterAutomated(id, value);
}

void TavorSorrelEdit::sendEditorAction(int32_t id, float value)
{
    if (effect_ == nullptr) return;
    effect_->setDeferredUpdates(0);
    effect_->setParameter(id, value);
    effect_->setDeferredUpdates(1);
}

void TavorSorrelEdit::toggleOption(int32_t id)
{
    if (effect_ == nullptr) return;
    effect_->setDeferredUpdates(0);
    const float was = effect_->getParameter(id);
    effect_->setParameter(id, was < 0.5f ? 1.0f : 0.0f);
    effect_->setDeferredUpdates(1);
}

bool TavorSorrelEdit::copyControlText(CControl* control)
{
    auto* field = dynamic_cast<CTextEdit*>(control);
    if (field == nullptr) return false;
    const std::string& text = field->getText();
    // A text that does not fit the scratch buffer is refused, never cut into another text.
    if (text.size() >= sizeof(textScratch_)) return false;
    std::memcpy(textScratch_, text.c_str(), text.size() + 1);
    return true;
}

bool TavorSorrelEdit::showPane(CViewContainer* pane, int32_t& attached)
{
    if (attached != 0) return false;
    attachPane(pane, attached);
    // Without its pane (a window that is not open) the request is still remembered.
    attached = 1;
    return true;
}

bool TavorSorrelEdit::hidePane(CViewContainer* pane, int32_t& attached)
{
    if (attached == 0) return false;
    detachPane(pane, attached);
    attached = 0;
    return true;
}

void TavorSorrelEdit::showNotice(const char* text)
{
    std::snprintf(notice_, sizeof(notice_), "%s", text != nullptr ? text : "");
    if (midiPanelAttached_ != 0 && midiMessage_ != nullptr)
    {
        // Over the open MIDI panel's message line, where it hides none of its controls.
        midiNotice_ = notice_;
        refreshMidiMessage();
        return;
    }
    if (frame_ == nullptr) return;
    if (noticeView_ != nullptr && frame_->isChild(noticeView_))
    {
        noticeView_->setText(notice_);
    }
    else
    {
        // Across the top band, in the editor's font. It takes no press: the press that closes it
        // reaches the band's control beneath.
        const CRect band(0, 0, width_ > 0 ? width_ : 800, bandHeight_ > 0 ? bandHeight_ : 30);
        noticeView_ = new EditorNotice(band, notice_, editorFont_);
        noticeView_->setMouseEnabled(false);
        frame_->addView(noticeView_);
    }
    redraw();
}

void TavorSorrelEdit::refreshMidiMessage()
{
    if (midiMessage_ == nullptr) return;
    const bool notice = !midiNotice_.empty();
    midiMessage_->setNotice(notice);
    midiMessage_->setText(notice ? midiNotice_ : midiBoundList_);
}

void TavorSorrelEdit::transferMidiMap(bool import)
{
    const std::string filter = fileFilter("Files", "sorrel");
    const int32_t chosen =
        runFileDialog(dialogPath_, import ? platform::kOpenFile : platform::kSaveFile, "sorrel",
                      "*.sorrel", filter.c_str(), effect_->getInstallDirectory());
    if (chosen != 1) return;
    // The plug-in side says in the MIDI panel what it read or wrote; the panel closed for the
    // file dialog, so a file that was not read or written is told across the window as well.
    const int32_t done =
        import ? effect_->importMidiMap(dialogPath_) : effect_->exportMidiMap(dialogPath_);
    if (done < 0) showNotice("This plug-in cannot read or write controller maps.");
    if (done == 0)
        showNotice(import ? "The controller map could not be read from that file."
                          : "The controller map could not be written to that file.");
}

void TavorSorrelEdit::hideNotice()
{
    if (!midiNotice_.empty())
    {
        midiNotice_.clear();
        refreshMidiMessage();
    }
    notice_[0] = '\0';
    if (frame_ != nullptr && noticeView_ != nullptr && frame_->isChild(noticeView_))
        frame_->removeView(noticeView_);
    noticeView_ = nullptr;
}

void TavorSorrelEdit::valueChanged(CControl* control)
{
    if (control == nullptr) return;
    // A click that reached a control never counts as a click beside a pane.
    gridControlUsed_ = 1;
    lidControlUsed_ = 1;
    for (CViewContainerVitre* pane : {lidPane_, effectsPage_, arpPage_, modulationPage_})
        if (pane != nullptr) pane->clearClickAwayMark();
    hideNotice();
    // Nothing can be sent once the effect interface is gone (a control reporting during close).
    if (effect_ == nullptr) return;

    const int32_t raw = control->getTag();
    const float value = control->getValue();
    if (raw >= kFirstPresetEntry)
    {
        presetEntry(raw, value);
        return;
    }
    const int32_t t = raw;
    if (t == kBrowserView)
    {
        if (browserView_ != nullptr) browserView_->commitRename();
        effect_->setParameterAutomated(raw, value);
        return;
    }
    if (presetAction(control, t, value)) return;
    if (!isKnownAction(t))
    {
        effect_->setParameterAutomated(raw, value);
        return;
    }

    if (t >= kFirstRoutingMenu && t <= kLastRoutingMenu)
    {
        effect_->setParameterAutomated(raw, value);
        return;
    }
    if (t >= kFirstRoutingSubMenu && t <= kLastRoutingSubMenu)
    {
        // A sub-menu entry sets its routing code on the menu that owns the sub-menu.
        const int32_t code = routingCode(t, entryOf(value));
        auto* menu = dynamic_cast<CChoix*>(control);
        if (code >= 0 && menu != nullptr)
            effect_->setParameterAutomated(menu->getTargetTag(), static_cast<float>(code));
        return;
    }
    if (t >= kFirstLearnSubMenu && t <= kLastLearnSubMenu)
    {
        const int32_t index = learnIndex(t, entryOf(value));
        if (index < 0) return;
        effect_->setMidiLearnTarget(index);
        showLearnTarget(static_cast<float>(effect_->getLearnableId(index)));
        setParameter(pid::kLearnController, effect_->getParameter(pid::kLearnController));
        setParameter(pid::kLearnParameterName, 0.0f);
        setParameter(pid::kLearnBoundList, 0.0f);
        return;
    }
    if (t >= kCopyLine1 && t <= kCopyLine3)
    {
        const int32_t entry = entryOf(value);
        if (entry == 0 || entry == 1) sendEditorAction(kCopyIds[t - kCopyLine1][entry], 0.0f);
        return;
    }

    switch (t)
    {
    case kSettingsMenu:
    case kMiscMenu:
    case kDisplayMenu:
    case kGuiSizeMenu:
        settingsAction(t, entryOf(value));
        return;
    case kChordField:
        if (!copyControlText(control)) return;
        if (parseChordSequence(textScratch_, chordText_, 32)) sendAutomated(kChordField, 0.0f);
        return;
    case pid::kFineTuning:
    {
        float offset = 0.0f;
        if (copyControlText(control) && parseTuningText(textScratch_, &offset))
            sendAutomated(pid::kFineTuning, offset);
        return;
    }
    case pid::kLearnController:
    {
        int32_t number = 0;
        if (copyControlText(control) && parseControllerText(textScratch_, &number))
            sendAutomated(pid::kLearnController, static_cast<float>(number));
        // The field shows the controller the parameter has now: a refused text does not stay.
        setParameter(pid::kLearnController, effect_->getParameter(pid::kLearnController));
        return;
    }
    case pid::kLearnMenu:
    {
        // The top level's entries are the titles of the learn sub-menus, not parameters: learn is
        // armed only for an entry that names a learnable parameter.
        const int32_t id = entryOf(value);
        auto* menu = dynamic_cast<CChoix*>(control);
        if (menu != nullptr && menu->getSubMenu(id) != nullptr) return;
        if (id < 0 || effect_->getLearnableIndex(id) < 0) return;
        effect_->setMouseState(kLearnPress, id);
        setParameter(pid::kLearnParameterName, 0.0f);
        return;
    }
    case kMidiImport:
    case kMidiExport:
        if (value >= 0.5f) return;
        closeDialogs();
        transferMidiMap(t == kMidiImport);
        return;
    case pid::kHelpSwitch:
        if (value > 0.5f)
        {
            closeDialogs();
            if (showPane(helpPane_, helpAttached_)) overlayOpen_ = 1;
        }
        else if (hidePane(helpPane_, helpAttached_))
        {
            overlayOpen_ = 0;
        }
        return;
    case kManualButton:
        if (value > 0.5f) openManual();
        return;
    case kPanelClose:
        if (value >= 0.5f) return;
        if (hidePane(namingBar_, namingAttached_))
        {
            namingTarget_ = -1;
            overlayOpen_ = 0;
        }
        if (hidePane(midiPanel_, midiPanelAttached_)) overlayOpen_ = 0;
        hidePane(aboutPane_, aboutAttached_);
        closeHelpPanel();
        return;
    default:
        // The factory-preset indicator: nothing beyond the common steps.
        return;
    }
}

void TavorSorrelEdit::settingsAction(int32_t menuTag, int32_t entry)
{
    if (menuTag == kSettingsMenu)
    {
        if (entry == 3) openMidiPanel();
        // The about panel opens over whatever dialog is open: a confirmation that waits or a
        // name half typed is still there once it is closed.
        if (entry == 5 && showPane(aboutPane_, aboutAttached_)) redraw();
    }
    else if (menuTag == kGuiSizeMenu && entry >= 0 && entry < kSizeCount)
    {
        const float current = effect_->getParameter(pid::kGuiSizeOption);
        if (static_cast<int32_t>(current) != entry) showPane(relaunchNotice_, relaunchAttached_);
        effect_->setDeferredUpdates(0);
        effect_->setParameterAutomated(pid::kGuiSizeOption, static_cast<float>(entry));
        effect_->setDeferredUpdates(1);
    }
    else if (menuTag == kMiscMenu && entry == 0)
    {
        effect_->copyPresetToInitSettings(1);
    }
    else if (menuTag == kMiscMenu && entry >= 6 && entry <= 8)
    {
        sendEditorAction(pid::kWheelStepOption, static_cast<float>(entry - 6));
    }
    else if (menuTag == kMiscMenu && (entry == 10 || entry == 11))
    {
        sendEditorAction(pid::kSustainPedalOption, static_cast<float>(entry - 10));
    }
    else
    {
        for (const ToggleEntry& toggle : kToggles)
        {
            if (toggle.menu != menuTag || toggle.entry != entry) continue;
            toggleOption(toggle.id);
            if (toggle.id == pid::kNoDownsizeOption) showPane(relaunchNotice_, relaunchAttached_);
        }
    }
    refreshSettingsMenu();
}

void TavorSorrelEdit::openMidiPanel()
{
    // Over the dialog already open, which it leaves waiting.
    if (showPane(midiPanel_, midiPanelAttached_))
    {
        midiPanelByDispatch_ = 1;
        overlayOpen_ = 1;
    }
    effect_->setMidiLearnTarget(-1);
    setParameter(pid::kLearnController, effect_->getParameter(pid::kLearnController));
    setParameter(pid::kLearnBoundList, 0.0f);
}

void TavorSorrelEdit::closeHelpPanel()
{
    if (!hidePane(helpPane_, helpAttached_)) return;
    if (builder_ != nullptr) builder_->updateValue(pid::kHelpSwitch, 0.0f);
}

void TavorSorrelEdit::openManual()
{
    const char* path = effect_->getUserManualPath();
    char manual[kManualPathBytes];
    if (path == nullptr || path[0] == '\0')
    {
        // The plug-in names no manual while its presets play from a temporary folder.
        showNotice("No user manual: the install directory cannot be used, so the presets play "
                   "from a temporary folder, and the manual is installed only beside the install "
                   "directory.");
        return;
    }
    if (std::strlen(path) >= sizeof(manual))
    {
        showNotice("The user manual's path is too long to open.");
        return;
    }
    std::memcpy(manual, path, std::strlen(path) + 1);
    // The plug-in writes a missing manual again before it names it: one still missing could not
    // be written (a full disk, a folder without write permission).
    if (!platform::fileExists(manual))
    {
        char text[sizeof notice_];
        std::snprintf(text, sizeof text, "The user manual could not be written to %s.", manual);
        showNotice(text);
        return;
    }
    static platform::DesktopDocumentOpener desktop;
    platform::DocumentOpener* opener = documentOpener_ != nullptr ? documentOpener_ : &desktop;
    if (opener->open(manual) < 0)
        showNotice("The user manual cannot be opened: xdg-open is not installed.");
}

void TavorSorrelEdit::controlBeginEdit(CControl*)
{
    editing_ = 1;
}

void TavorSorrelEdit::controlEndEdit(CControl*)
{
    editing_ = 0;
}

void TavorSorrelEdit::setFileDialogProvider(platform::FileDialogProvider* provider)
{
    fileDialog_ = provider;
}

void TavorSorrelEdit::setDocumentOpener(platform::DocumentOpener* opener)
{
    documentOpener_ = opener;
}

bool TavorSorrelEdit::isValidName(const char* text, int32_t capacity)
{
    if (text == nullptr || capacity <= 1) return false;
    const size_t length = strnlen(text, static_cast<size_t>(capacity));
    if (length >= static_cast<size_t>(capacity)) return false;
    return ::isValidName(std::string_view(text, length));
}

bool TavorSorrelEdit::parseChordSequence(const char* text, char* out, int32_t maxNumbers)
{
    if (out == nullptr) return false;
    out[0] = '\0';
    if (text == nullptr || text[0] == '\0') return false;
    int32_t written = 0;
    int32_t digits = 0;
    int32_t number = 0;
    const auto endNumber = [&]() -> bool
    {
        if (digits == 0) return true;
        if (number > 12 || written >= maxNumbers) return false;
        out[written++] =
            number < 10 ? static_cast<char>('0' + number) : static_cast<char>('a' + number - 10);
        out[written] = '\0';
        digits = 0;
        number = 0;
        return true;
    };
    for (const char* p = text; *p != '\0'; ++p)
    {
        const char c = *p;
        if (isDigit(c))
        {
            if (++digits > 2) return false;
            number = number * 10 + (c - '0');
        }
        else if (c == ',' || c == '-' || c == ' ')
        {
            if (!endNumber()) return false;
        }
        else
        {
            return false;
        }
    }
    return endNumber();
}

bool TavorSorrelEdit::parseTuningText(const char* text, float* offset)
{
    if (text == nullptr || offset == nullptr) return false;
    const size_t length = strnlen(text, 33);
    if (length == 0 || length > 32) return false;
    // "None" asks for no offset at all.
    if (std::strcmp(text, "None") == 0)
    {
        *offset = 0.0f;
        return true;
    }
    if (length > 31) return false;
    int32_t points = 0;
    int32_t digits = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '.')
            ++points;
        else if (isDigit(text[i]))
            ++digits;
        else
            return false;
    }
    if (points > 1 || digits == 0) return false;
    double x = 0.0;
    double scale = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '.')
        {
            scale = 0.1;
            continue;
        }
        const int d = text[i] - '0';
        if (scale == 0.0)
        {
            x = x * 10.0 + d;
        }
        else
        {
            x += d * scale;
            scale /= 10.0;
        }
    }
    *offset = static_cast<float>(440.0 - x);
    return true;
}

bool TavorSorrelEdit::parseControllerText(const char* text, int32_t* number)
{
    if (text == nullptr || number == nullptr) return false;
    const size_t length = strnlen(text, 65);
    if (length == 0 || length > 63) return false;
    if (std::strcmp(text, "None") == 0)
    {
        *number = -1;
        return true;
    }
    // An optional minus, then digits only: "-", "1-2" and "--1" are no numbers.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == length) return false;
    int32_t n = 0;
    for (; i < length; ++i)
    {
        if (!isDigit(text[i])) return false;
        if (n <= 1000) n = n * 10 + (text[i] - '0');
    }
    if (text[0] == '-') n = -n;
    // The 128 MIDI controllers; channel aftertouch and pitch bend are learned by moving them.
    if (n < -1 || n > 127) return false;
    *number = n;
    return true;
}
