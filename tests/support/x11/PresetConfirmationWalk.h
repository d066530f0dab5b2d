// A musician's mouse and keys on an editor window that a real X server shows, and the walks that
// both plug-ins take with them through the top band's confirmations: a user preset kept with COPY
// TO USER; a delete that waits for its confirmation while a name bar is opened, a name typed and
// the bar's OK clicked; YES on the confirmation itself, also after the selection moved to
// another preset while the confirmation waited; a confirmation (the top band's, the browser's own
// box) that waits while a second instance over the same folder deletes the preset it names and
// gives the freed number to a copy of another; and Up and Down right after a second user copy
// was saved. The walks read what they check from the preset folder's files and from what the
// plug-in plays. Include this header after every other one: Xlib defines macros (None, Bool)
// that clash with names of the toolkit.
#pragma once

#include <gtest/gtest.h>

#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuItem.h"
#include "gui/toolkit/CMenuPopup.h"
#include "gui/toolkit/COptionMenu.h"
#include "gui/toolkit/CTextEdit.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "support/gui/EditorViews.h"
#include "support/x11/XInput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace xwalk
{
using Pane = TavorSorrelEdit::Pane;

// The open editor of a plug-in and its X window. `settle` lets the host's time pass after each
// event, as the test's host runs: its run loop and idle calls; `playing` answers the number of
// the preset the plug-in plays, as the state a host would save holds it.
struct EditorWalker
{
    Display* display;
    Window window;
    TavorSorrelEdit& editor;
    CFrame& frame;
    std::function<void()> settle;
    std::string imageFolder;
    std::function<int32_t()> playing;

    bool shown(Pane pane) const
    {
        const CViewContainer* p = editor.getPane(pane);
        return p != nullptr && p->getParentView() == &frame;
    }
    void click(const CPoint& at)
    {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        xinput::sendButton(display, window, ButtonPress, x, y, 0);
        settle();
        xinput::sendButton(display, window, ButtonRelease, x, y, Button1Mask);
        settle();
    }
    void clickTag(CViewContainer& in, int32_t tag)
    {
        CControl* control = findTaggedControl(in, tag);
        ASSERT_NE(control, nullptr) << "no control of tag " << tag;
        click(centreInFrame(*control));
    }
    CMenuPopup* openPopup() const
    {
        for (int32_t i = 0; i < frame.getNbViews(); ++i)
            if (auto* popup = dynamic_cast<CMenuPopup*>(frame.getView(i))) return popup;
        return nullptr;
    }
    // Opens the menu of the tag with a click and clicks its first entry whose title starts with
    // `title`.
    void choose(int32_t menuTag, const std::string& title) { follow(menuTag, {title}, true); }
    // The same through sub-menus: in each column the entry whose title is the path's text, with
    // its leading blank (a group, its sub-group, a preset).
    void chooseIn(int32_t menuTag, const std::vector<std::string>& path)
    {
        follow(menuTag, path, false);
    }
    void follow(int32_t menuTag, const std::vector<std::string>& path, bool byStart)
    {
        clickTag(frame, menuTag);
        for (size_t level = 0; level < path.size(); ++level)
        {
            const auto column = static_cast<int32_t>(level);
            CMenuPopup* popup = openPopup();
            ASSERT_NE(popup, nullptr) << "the menu " << menuTag << " did not open";
            ASSERT_GT(popup->getNbColumns(), column) << path[level];
            COptionMenu* menu = popup->getColumnMenu(column);
            int32_t entry = -1;
            for (int32_t i = 0; i < menu->getNbEntries() && entry < 0; ++i)
            {
                const std::string& title = menu->getEntry(i)->getTitle();
                if (byStart ? title.rfind(path[level], 0) == 0 : title == path[level]) entry = i;
            }
            ASSERT_GE(entry, 0) << "the menu " << menuTag << " has no entry " << path[level];
            click(popup->getEntryRect(column, entry).getCenter());
        }
    }
    // The host's time passing, with nothing done.
    void wait(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) settle();
    }
    CViewPreset* browser() const
    {
        CViewContainer* pane = editor.getPane(Pane::PresetBrowser);
        return pane != nullptr ? dynamic_cast<CViewPreset*>(findTaggedControl(*pane, 460))
                               : nullptr;
    }
    // A press of a button on a rectangle of the open browser's list (relative to the list).
    void clickInBrowser(const CRect& r, unsigned which = Button1)
    {
        const CRect pane = editor.getPane(Pane::PresetBrowser)->getViewSize();
        const int x = static_cast<int>(pane.left + r.getCenter().x);
        const int y = static_cast<int>(pane.top + r.getCenter().y);
        xinput::sendButton(display, window, ButtonPress, x, y, 0, which);
        settle();
        xinput::sendButton(display, window, ButtonRelease, x, y,
                           which == Button3 ? Button3Mask : Button1Mask, which);
        settle();
    }
    // The row of the open browser's list that shows an entry of a column (the preset names in
    // column 6); -1 when it shows none.
    int32_t browserRow(int32_t column, const std::string& text) const
    {
        CViewPreset* v = browser();
        if (v == nullptr) return -1;
        for (int32_t e = 0; e < v->getColumnCount(column); ++e)
        {
            const int32_t row = e - v->getScroll(column);
            if (v->getEntryText(column, e) == text && row >= 0 && row < CViewPreset::kVisibleRows)
                return row;
        }
        return -1;
    }
    // The first (left) press or a right press on the entry of a text in a column of the open
    // browser.
    void clickBrowserEntry(int32_t column, const std::string& text, unsigned which = Button1)
    {
        const int32_t row = browserRow(column, text);
        ASSERT_GE(row, 0) << "the browser shows no " << text;
        clickInBrowser(browser()->getRowRect(column, row), which);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            xinput::sendKeyEvent(display, window, KeyPress, static_cast<KeySym>(c),
                                 c >= 'A' && c <= 'Z' ? ShiftMask : 0);
        settle();
    }
    // A key pressed over the editor, and the time the plug-in takes to step its presets.
    void key(KeySym sym)
    {
        xinput::sendKey(display, window, sym);
        for (int i = 0; i < 4; ++i) settle();
    }
    void shoot(const std::string& name)
    {
        std::system(("mkdir -p '" + imageFolder + "'").c_str());
        xinput::writeWindowPng(display, window, 0, 0, static_cast<int>(editor.getWidth()),
                               static_cast<int>(editor.getHeight()),
                               imageFolder + "/" + name + ".png");
    }
};

// The data files of the user presets in a folder, by name.
inline std::vector<std::string> userPresetFiles(const std::string& folder)
{
    std::vector<std::string> names, presets;
    platform::listFiles(folder, names);
    for (const std::string& n : names)
        if (n.size() == 14 && n.compare(10, 4, ".prt") == 0 && n >= "preset1000.prt")
            presets.push_back(n);
    std::sort(presets.begin(), presets.end());
    return presets;
}

// The bytes of a file of the folder; "(gone)" when there is none.
inline std::string fileIn(const std::string& folder, const std::string& name)
{
    std::string bytes = "(gone)";
    if (platform::fileExists(folder + name)) platform::readFile(folder + name, bytes);
    return bytes;
}

// The information file beside a preset's data file, and the preset's number.
inline std::string infoOf(const std::string& data)
{
    return data.substr(0, 10) + ".inf";
}
inline int32_t numberOf(const std::string& data)
{
    return std::atoi(data.c_str() + 6);
}

// The preset name that the bytes of an information file hold ("(none)" when they hold none).
inline std::string presetNameIn(const std::string& info)
{
    const size_t at = info.find("!NOM_PRESET#");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + std::strlen("!NOM_PRESET#");
    return info.substr(from, info.find('#', from) - from);
}

// COPY TO USER: the right one of the browser's two buttons of tag 325 (nullptr when none).
inline CControl* copyToUserButton(CViewContainer& browser)
{
    CControl* copy = nullptr;
    for (int32_t i = 0; i < browser.getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(browser.getView(i));
            c != nullptr && c->getTag() == 325 &&
            (copy == nullptr || c->getViewSize().left > copy->getViewSize().left))
            copy = c;
    return copy;
}

// The data file a step adds to the folder's user presets ("" when it adds none).
inline std::string addedBy(EditorWalker& w, const std::string& folder,
                           const std::function<void()>& step)
{
    const std::vector<std::string> before = userPresetFiles(folder);
    step();
    for (const std::string& n : userPresetFiles(folder))
        if (std::find(before.begin(), before.end(), n) == before.end()) return n;
    (void)w;
    return std::string();
}

// SAVE, then COPY TO USER: the data file of the new user preset the sound that plays is kept as
// ("" when none came). The browser stays open, in save mode on the new preset.
inline std::string keepAsUserCopy(EditorWalker& w, const std::string& folder)
{
    return addedBy(w, folder,
                   [&]
                   {
                       w.clickTag(w.frame, 318);
                       EXPECT_TRUE(w.shown(Pane::PresetBrowser));
                       if (CControl* copy =
                               copyToUserButton(*w.editor.getPane(Pane::PresetBrowser)))
                           w.click(centreInFrame(*copy));
                   });
}

// With the browser open in save mode: a new name typed into its name field, then APPLY, which
// saves the sound that plays under that name as a new user preset; its data file ("" when none).
inline std::string saveUnderName(EditorWalker& w, const std::string& folder,
                                 const std::string& name)
{
    return addedBy(w, folder,
                   [&]
                   {
                       CViewContainer& browser = *w.editor.getPane(Pane::PresetBrowser);
                       w.clickTag(browser, 361);
                       xinput::sendKeyEvent(w.display, w.window, KeyPress, XK_a, ControlMask);
                       w.type(name);
                       w.key(XK_Return);
                       w.clickTag(browser, 324);
                   });
}

// CLOSE on the browser, when it is open.
inline void closeBrowser(EditorWalker& w)
{
    if (w.shown(Pane::PresetBrowser)) w.clickTag(*w.editor.getPane(Pane::PresetBrowser), 327);
    EXPECT_FALSE(w.shown(Pane::PresetBrowser));
}

// The line under a delete dialog's question.
inline std::string dialogLine(EditorWalker& w, Pane dialog)
{
    CViewContainer* d = w.editor.getPane(dialog);
    for (int32_t i = 0; i < d->getNbViews(); ++i)
        if (auto* line = dynamic_cast<CTextEdit*>(d->getView(i))) return line->getText();
    return "(no line)";
}

// Whether the catalogue the editor shows lists a preset of that name.
inline bool listsPreset(EditorWalker& w, const std::string& name)
{
    CTavorSorrelInterface& fx = *w.editor.getEffectInterface();
    const int32_t groups = fx.getGroupCount(1, 8, -1);
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t sg = 0; sg < fx.getSubGroupCount(1, 8, g); ++sg)
            for (int32_t i = 0; i < fx.getPresetCount(1, 7, sg, g); ++i)
            {
                char second[72] = {}, first[72] = {}, text[72] = {};
                fx.getSelectionNames(1, second, first, text, sg, g, i);
                text[sizeof text - 1] = '\0';
                if (name == text) return true;
            }
    return false;
}

// The number of the preset the top band shows as selected.
inline int32_t selectedNumber(EditorWalker& w)
{
    CTavorSorrelInterface& fx = *w.editor.getEffectInterface();
    return fx.getPresetNumberAt(1, fx.getSelectedGroup(1, 7), fx.getSelectedGroup(1, 8),
                                fx.getSelectedPresetIndex(1));
}

// A preset chosen through the GROUP menu's sub-menus (group, sub-group, preset), then Delete
// Preset from the PRESET menu and YES.
inline void deleteThroughTheBand(EditorWalker& w, const std::vector<std::string>& path)
{
    w.chooseIn(310, path);
    w.choose(312, "Delete Preset");
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    EXPECT_EQ(dialogLine(w, Pane::DeletePresetDialog), "Preset:" + path.back());
    w.clickTag(*w.editor.getPane(Pane::DeletePresetDialog), 376);
}

// The walks. `folder` is the plug-in's preset folder (ending with '/'); `prefix` starts the names
// of the pictures they take. Each step prints what the window showed.
inline void walkNameBarsOverWaitingConfirmations(EditorWalker& w, const std::string& folder,
                                                 const std::string& prefix)
{
    const auto file = [&](const std::string& name) { return fileIn(folder, name); };
    // A user preset: SAVE opens the browser in save mode on the factory preset that plays, and
    // COPY TO USER (the right one of the two buttons of tag 325) keeps its sound as a new one.
    const std::vector<std::string> before = userPresetFiles(folder);
    w.clickTag(w.frame, 318);
    ASSERT_TRUE(w.shown(Pane::PresetBrowser));
    CControl* copy = copyToUserButton(*w.editor.getPane(Pane::PresetBrowser));
    ASSERT_NE(copy, nullptr);
    w.click(centreInFrame(*copy));
    const std::vector<std::string> after = userPresetFiles(folder);
    ASSERT_EQ(after.size(), before.size() + 1) << "COPY TO USER kept no new preset";
    std::string data;
    for (const std::string& n : after)
        if (std::find(before.begin(), before.end(), n) == before.end()) data = n;
    const std::string info = data.substr(0, 10) + ".inf";
    const std::string keptInfo = file(info), keptData = file(data);
    const size_t at = keptInfo.find("!NOM_PRESET#");
    ASSERT_NE(at, std::string::npos) << keptInfo;
    const size_t from = at + std::strlen("!NOM_PRESET#");
    const std::string name = keptInfo.substr(from, keptInfo.find('#', from) - from);
    std::printf("kept: %s, \"%s\"\n", data.c_str(), name.c_str());

    // The line under a delete dialog's question.
    const auto named = [&](Pane dialog)
    {
        CViewContainer* d = w.editor.getPane(dialog);
        for (int32_t i = 0; i < d->getNbViews(); ++i)
            if (auto* line = dynamic_cast<CTextEdit*>(d->getView(i))) return line->getText();
        return std::string("(no line)");
    };
    struct Case
    {
        const char* what;
        int32_t deleteMenu;
        const char* deleteEntry;
        Pane dialog;
        int32_t renameMenu;
    };
    const Case cases[] = {
        {"Delete Preset waits; GROUP: Rename ...", 312, "Delete Preset", Pane::DeletePresetDialog,
         310},
        {"Delete Preset waits; SUB-GROUP: Rename ...", 312, "Delete Preset",
         Pane::DeletePresetDialog, 311},
        {"GROUP: Delete waits; GROUP: Rename ...", 310, "Delete : ", Pane::DeleteGroupDialog, 310},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        w.choose(c.deleteMenu, c.deleteEntry);
        ASSERT_TRUE(w.shown(c.dialog));
        std::printf("%s: the dialog asks \"%s\"", c.what, named(c.dialog).c_str());
        w.choose(c.renameMenu, "Rename ...");
        ASSERT_TRUE(w.shown(Pane::RenamingBar));
        std::printf("; with the renaming bar open the dialog is %s",
                    w.shown(c.dialog) ? "still shown" : "closed");
        EXPECT_FALSE(w.shown(c.dialog));
        w.type("Late Sets");
        w.shoot(prefix + "-rename-over-delete-" + std::to_string(++n));
        w.clickTag(*w.editor.getPane(Pane::RenamingBar), 376);
        std::printf("; after OK the preset's files are %s\n",
                    file(info) == keptInfo && file(data) == keptData ? "kept" : "changed");
        EXPECT_FALSE(w.shown(Pane::RenamingBar));
        EXPECT_FALSE(w.shown(c.dialog));
        EXPECT_EQ(file(info), keptInfo);
        EXPECT_EQ(file(data), keptData);
    }
    // YES on the confirmation itself deletes the preset it names.
    w.choose(312, "Delete Preset");
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    const std::string question = named(Pane::DeletePresetDialog);
    EXPECT_EQ(question, "Preset: " + name);
    w.clickTag(*w.editor.getPane(Pane::DeletePresetDialog), 376);
    std::printf("YES on \"%s\": its information file reads \"%s\", its data file is %s\n",
                question.c_str(), file(info).c_str(), file(data) == "(gone)" ? "gone" : "there");
    EXPECT_FALSE(w.shown(Pane::DeletePresetDialog));
    EXPECT_EQ(file(info), CClassePreset::kTombstone);
    EXPECT_EQ(file(data), "(gone)");
    EXPECT_EQ(userPresetFiles(folder), before);
}

// A delete that waits while the selection moves: a user preset kept with COPY TO USER from a
// factory preset and a second one saved from it under another name, the second one's delete
// asked, then the Up key over the editor steps to the first; YES deletes the preset the dialog
// named and leaves the one that now plays, which is deleted last.
inline void walkDeleteAfterTheSelectionMoved(EditorWalker& w, const std::string& folder,
                                             const std::string& prefix)
{
    const auto file = [&](const std::string& name) { return fileIn(folder, name); };
    CTavorSorrelInterface& fx = *w.editor.getEffectInterface();
    // COPY TO USER shows over a factory preset: Down steps to the next one.
    const auto toFactory = [&]
    {
        for (int i = 0; i < 40 && fx.isCurrentPresetFactory(1) == 0; ++i) w.key(XK_Down);
        ASSERT_NE(fx.isCurrentPresetFactory(1), 0) << "no factory preset after Down";
    };
    const std::vector<std::string> kept = userPresetFiles(folder);
    closeBrowser(w); // the keys then step the band's presets
    toFactory();
    const std::string first = keepAsUserCopy(w, folder);
    ASSERT_FALSE(first.empty()) << "COPY TO USER kept no new preset";
    // The second one beside it, in the same sub-group, where Up and Down step: the first one's
    // sound saved under another name, a new user preset.
    const std::string second = saveUnderName(w, folder, "Second Copy");
    ASSERT_FALSE(second.empty()) << "the save kept no second preset";
    closeBrowser(w);
    ASSERT_EQ(selectedNumber(w), numberOf(second));

    w.choose(312, "Delete Preset");
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    const std::string question = dialogLine(w, Pane::DeletePresetDialog);
    const std::map<std::string, std::string> before = {{infoOf(first), file(infoOf(first))},
                                                       {first, file(first)},
                                                       {infoOf(second), file(infoOf(second))},
                                                       {second, file(second)}};
    w.key(XK_Up);
    const int32_t moved = selectedNumber(w);
    std::printf("Delete Preset asks \"%s\" (%s); after Up the selection is preset %d (%s)\n",
                question.c_str(), second.c_str(), moved,
                moved == numberOf(first) ? "the other copy" : "another preset");
    EXPECT_NE(moved, numberOf(second)) << "the Up key moved nothing";
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    w.shoot(prefix + "-delete-waits-after-up");
    CViewContainer* dialog = w.editor.getPane(Pane::DeletePresetDialog);
    w.clickTag(*dialog, 376);
    for (const auto& [name, bytes] : before)
        std::printf("  %s: %s -> %s\n", name.c_str(),
                    bytes.size() > 12 ? "a preset" : bytes.c_str(),
                    file(name) == bytes                       ? "unchanged"
                    : file(name) == CClassePreset::kTombstone ? "a tombstone"
                                                              : file(name).c_str());
    EXPECT_FALSE(w.shown(Pane::DeletePresetDialog));
    EXPECT_EQ(file(infoOf(second)), CClassePreset::kTombstone);
    EXPECT_EQ(file(second), "(gone)");
    EXPECT_EQ(file(infoOf(first)), before.at(infoOf(first)));
    EXPECT_EQ(file(first), before.at(first));
    EXPECT_EQ(selectedNumber(w), moved) << "the preset that plays changed";
    // The first copy goes too: the folder's user presets are as the walk found them.
    if (moved == numberOf(first))
    {
        w.choose(312, "Delete Preset");
        ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
        w.clickTag(*dialog, 376);
    }
    EXPECT_EQ(userPresetFiles(folder), kept);
}

// Two instances over one preset folder, each with its editor open. A keeps the factory Slow Sweep
// as "Slow Sweep copy" and asks to delete it, by the top band's Delete Preset or by the browser's
// own box (a right press on its row, Delete); meanwhile B deletes that preset and keeps
// Factory / Bass / Pulse Bass as a user copy, which takes the freed number. Once A has heard of
// it (its catalogue reads the folder again within a second), YES in A deletes nothing: "Pulse
// Bass copy" keeps its files, and A's band says that nothing was deleted. Each case leaves the
// folder's user presets as it found them.
inline void walkDeleteWhileAnotherInstanceReusesTheNumber(EditorWalker& a, EditorWalker& b,
                                                          const std::string& folder,
                                                          const std::string& prefix)
{
    using namespace std::chrono_literals;
    const auto file = [&](const std::string& name) { return fileIn(folder, name); };
    // Both hosts' time passing, at least `duration` and then until `heard` holds (an instance's
    // catalogue reads the folder again within a second of another's change; a busy machine may
    // take longer), ten seconds at most.
    const auto bothWait =
        [&](std::chrono::milliseconds duration, const std::function<bool()>& heard = {})
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto now = start; now - start < duration ||
                               (heard && !heard() && now - start < std::chrono::seconds(10));
             now = std::chrono::steady_clock::now())
        {
            a.settle();
            b.settle();
        }
        EXPECT_TRUE(!heard || heard()) << "the other instance never heard of the change";
    };
    struct Case
    {
        const char* what;
        std::function<void()> ask; // A asks to delete "Slow Sweep copy"
        std::function<bool()> waits;
        std::function<std::string()> question;
        std::function<void()> yes;
    };
    const Case cases[] = {
        {"the top band's Delete Preset", [&] { a.choose(312, "Delete Preset"); },
         [&] { return a.shown(Pane::DeletePresetDialog); },
         [&] { return dialogLine(a, Pane::DeletePresetDialog); },
         [&] { a.clickTag(*a.editor.getPane(Pane::DeletePresetDialog), 376); }},
        {"the browser's own delete box",
         [&]
         {
             a.clickTag(a.frame, 461); // BROWSE
             ASSERT_TRUE(a.shown(Pane::PresetBrowser));
             a.clickBrowserEntry(0, "User");
             a.clickBrowserEntry(CViewPreset::kPresetColumn, "Slow Sweep copy", Button3);
             ASSERT_TRUE(a.browser()->isMenuShown());
             a.clickInBrowser(a.browser()->getMenuEntryRect(0));
         },
         [&] { return a.browser() != nullptr && a.browser()->isDeleteConfirmShown(); },
         [&]
         {
             const auto lines = a.browser()->getConfirmationLines();
             return lines.first + " " + lines.second;
         },
         [&] { a.clickInBrowser(a.browser()->getYesRect()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = userPresetFiles(folder);
        closeBrowser(a);
        closeBrowser(b);
        a.chooseIn(310, {" Factory", " Pad", " Slow Sweep"});
        const std::string kept = keepAsUserCopy(a, folder);
        ASSERT_FALSE(kept.empty()) << "COPY TO USER kept no new preset";
        ASSERT_EQ(presetNameIn(file(infoOf(kept))), "Slow Sweep copy");
        closeBrowser(a);
        bothWait(0ms, [&] { return listsPreset(b, "Slow Sweep copy"); }); // B hears of it

        c.ask();
        ASSERT_TRUE(c.waits()) << "A's confirmation does not wait";
        const std::string question = c.question();
        a.shoot(prefix + "-reused-number-asks-" + std::to_string(&c - cases));

        // B deletes the preset, then keeps Pulse Bass as a copy, which takes the freed number.
        deleteThroughTheBand(b, {" User", " Pad", " Slow Sweep copy"});
        ASSERT_EQ(file(infoOf(kept)), CClassePreset::kTombstone);
        b.chooseIn(310, {" Factory", " Bass", " Pulse Bass"});
        const std::string reused = keepAsUserCopy(b, folder);
        closeBrowser(b);
        ASSERT_EQ(reused, kept) << "the copy of Pulse Bass took another number";
        const std::string reusedInfo = file(infoOf(kept)), reusedData = file(kept);
        ASSERT_EQ(presetNameIn(reusedInfo), "Pulse Bass copy");

        // Some seconds later, once A has heard of it, YES in A.
        bothWait(3000ms, [&] { return listsPreset(a, "Pulse Bass copy"); });
        ASSERT_TRUE(c.waits()) << "A's confirmation no longer waits";
        c.yes();
        bothWait(200ms);
        a.shoot(prefix + "-reused-number-yes-" + std::to_string(&c - cases));
        const bool keptFiles = file(infoOf(kept)) == reusedInfo && file(kept) == reusedData;
        std::printf("%s asked \"%s\" (%s); B deleted it and its copy of Pulse Bass took %s; "
                    "after YES in A \"%s\" is %s; A's notice: \"%s\"\n",
                    c.what, question.c_str(), kept.c_str(), kept.c_str(),
                    presetNameIn(reusedInfo).c_str(),
                    keptFiles                                         ? "kept"
                    : file(infoOf(kept)) == CClassePreset::kTombstone ? "deleted"
                                                                      : "changed",
                    a.editor.getNotice());
        EXPECT_FALSE(c.waits());
        EXPECT_TRUE(keptFiles);
        EXPECT_NE(std::string(a.editor.getNotice()).find("nothing was deleted"), std::string::npos)
            << a.editor.getNotice();

        // B deletes its copy again.
        closeBrowser(a);
        if (file(infoOf(kept)) == reusedInfo)
            deleteThroughTheBand(b, {" User", " Bass", " Pulse Bass copy"});
        bothWait(0ms, [&] { return !listsPreset(a, "Pulse Bass copy"); });
        EXPECT_EQ(userPresetFiles(folder), before);
    }
}

// Up and Down right after a second user copy is saved: the factory Slow Sweep kept with COPY TO
// USER, then saved again as "Second Copy" from the browser, the two alone in the sub-group User /
// Pad; with the browser closed, the first step goes to the other copy, by the keys and by the
// band's arrows. Each case deletes both copies again.
inline void walkStepRightAfterASave(EditorWalker& w, const std::string& folder,
                                    const std::string& prefix)
{
    const auto pressTag = [&](int32_t tag)
    {
        return [&w, tag]
        {
            w.clickTag(w.frame, tag);
            for (int i = 0; i < 4; ++i) w.settle();
        };
    };
    struct Case
    {
        const char* what;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"the Up key", [&] { w.key(XK_Up); }},
        {"the Down key", [&] { w.key(XK_Down); }},
        {"the band's up arrow", pressTag(215)},
        {"the band's down arrow", pressTag(216)},
    };
    CTavorSorrelInterface& fx = *w.editor.getEffectInterface();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = userPresetFiles(folder);
        closeBrowser(w);
        w.chooseIn(310, {" Factory", " Pad", " Slow Sweep"});
        const std::string first = keepAsUserCopy(w, folder);
        ASSERT_FALSE(first.empty()) << "COPY TO USER kept no new preset";
        const std::string second = saveUnderName(w, folder, "Second Copy");
        ASSERT_FALSE(second.empty()) << "the save kept no second preset";
        closeBrowser(w);
        ASSERT_EQ(w.playing(), numberOf(second));
        ASSERT_EQ(fx.getPresetCount(1, 7, fx.getSelectedGroup(1, 7), fx.getSelectedGroup(1, 8)), 2)
            << "the sub-group of the two copies holds other presets";

        c.step();
        // The step loads a preset: the time that takes, five seconds at most on a busy machine.
        const auto start = std::chrono::steady_clock::now();
        while ((w.playing() == numberOf(second) || selectedNumber(w) == numberOf(second)) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            w.settle();
        const int32_t played = w.playing();
        w.shoot(prefix + "-step-after-save-" + std::to_string(&c - cases));
        std::printf("%s right after saving \"Second Copy\" (%s beside %s): plays %d (%s), the "
                    "band shows %d\n",
                    c.what, second.c_str(), first.c_str(), played,
                    played == numberOf(first)    ? "the other user copy"
                    : played == numberOf(second) ? "no move"
                                                 : "another preset",
                    selectedNumber(w));
        EXPECT_EQ(played, numberOf(first));
        EXPECT_EQ(selectedNumber(w), numberOf(first));

        // Both copies go again.
        deleteThroughTheBand(w, {" User", " Pad", " Slow Sweep copy"});
        deleteThroughTheBand(w, {" User", " Pad", " Second Copy"});
        EXPECT_EQ(userPresetFiles(folder), before);
    }
}
} // namespace xwalk
