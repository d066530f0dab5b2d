// A musician's mouse and keys on an editor window that a real X server shows, and the walk that
// both plug-ins take with them through the top band's confirmations: a user preset kept with COPY
// TO USER; a delete that waits for its confirmation while a name bar is opened, a name typed and
// the bar's OK clicked; and YES on the confirmation itself, also after the selection moved to
// another preset while the confirmation waited. The walks read what they check from the preset
// folder's files. Include this header after every other one: Xlib defines macros (None,
// Bool) that clash with names of the toolkit.
#pragma once

#include <gtest/gtest.h>

#include "gui/controls/CTavorSorrelInterface.h"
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
// event, as the test's host runs: its run loop and idle calls.
struct EditorWalker
{
    Display* display;
    Window window;
    TavorSorrelEdit& editor;
    CFrame& frame;
    std::function<void()> settle;
    std::string imageFolder;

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
    void choose(int32_t menuTag, const std::string& title)
    {
        clickTag(frame, menuTag);
        CMenuPopup* popup = openPopup();
        ASSERT_NE(popup, nullptr) << "the menu " << menuTag << " did not open";
        COptionMenu* menu = popup->getColumnMenu(0);
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            if (menu->getEntry(i)->getTitle().rfind(title, 0) == 0)
                return click(popup->getEntryRect(0, i).getCenter());
        FAIL() << "the menu " << menuTag << " has no entry " << title;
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

// The walk. `folder` is the plug-in's preset folder (ending with '/'); `prefix` starts the names
// of the pictures it takes. Each step prints what the window showed.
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

inline void walkNameBarsOverWaitingConfirmations(EditorWalker& w, const std::string& folder,
                                                 const std::string& prefix)
{
    const auto file = [&](const std::string& name)
    {
        std::string bytes = "(gone)";
        if (platform::fileExists(folder + name)) platform::readFile(folder + name, bytes);
        return bytes;
    };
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
// named and leaves the one that now plays.
inline void walkDeleteAfterTheSelectionMoved(EditorWalker& w, const std::string& folder,
                                             const std::string& prefix)
{
    const auto file = [&](const std::string& name)
    {
        std::string bytes = "(gone)";
        if (platform::fileExists(folder + name)) platform::readFile(folder + name, bytes);
        return bytes;
    };
    const auto infoOf = [](const std::string& data) { return data.substr(0, 10) + ".inf"; };
    const auto numberOf = [](const std::string& data) { return std::atoi(data.c_str() + 6); };
    // SAVE, then COPY TO USER (the right one of the two buttons of tag 325): the new preset's
    // data file, which becomes the current preset.
    const auto keep = [&]
    {
        const std::vector<std::string> before = userPresetFiles(folder);
        w.clickTag(w.frame, 318);
        EXPECT_TRUE(w.shown(Pane::PresetBrowser));
        if (CControl* copy = copyToUserButton(*w.editor.getPane(Pane::PresetBrowser)))
            w.click(centreInFrame(*copy));
        for (const std::string& n : userPresetFiles(folder))
            if (std::find(before.begin(), before.end(), n) == before.end()) return n;
        return std::string();
    };
    CTavorSorrelInterface& fx = *w.editor.getEffectInterface();
    // COPY TO USER shows over a factory preset: Down steps to the next one.
    const auto toFactory = [&]
    {
        for (int i = 0; i < 40 && fx.isCurrentPresetFactory(1) == 0; ++i) w.key(XK_Down);
        ASSERT_NE(fx.isCurrentPresetFactory(1), 0) << "no factory preset after Down";
    };
    const auto closeBrowser = [&]
    {
        w.clickTag(*w.editor.getPane(Pane::PresetBrowser), 327);
        ASSERT_FALSE(w.shown(Pane::PresetBrowser));
    };
    if (w.shown(Pane::PresetBrowser)) closeBrowser(); // the keys then step the band's presets
    toFactory();
    const std::string first = keep();
    ASSERT_FALSE(first.empty()) << "COPY TO USER kept no new preset";
    std::string second;
    // The second one beside it, in the same sub-group, where Up and Down step: the first one's
    // sound saved under another name, a new user preset.
    {
        const std::vector<std::string> before = userPresetFiles(folder);
        CViewContainer& browser = *w.editor.getPane(Pane::PresetBrowser);
        w.clickTag(browser, 361);
        xinput::sendKeyEvent(w.display, w.window, KeyPress, XK_a, ControlMask);
        w.type("Second Copy");
        w.key(XK_Return);
        w.clickTag(browser, 324);
        for (const std::string& n : userPresetFiles(folder))
            if (std::find(before.begin(), before.end(), n) == before.end()) second = n;
    }
    ASSERT_FALSE(second.empty()) << "the save kept no second preset";
    closeBrowser();
    const auto selected = [&]
    {
        return fx.getPresetNumberAt(1, fx.getSelectedGroup(1, 7), fx.getSelectedGroup(1, 8),
                                    fx.getSelectedPresetIndex(1));
    };
    ASSERT_EQ(selected(), numberOf(second));

    w.choose(312, "Delete Preset");
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    std::string question = "(no line)";
    CViewContainer* dialog = w.editor.getPane(Pane::DeletePresetDialog);
    for (int32_t i = 0; i < dialog->getNbViews(); ++i)
        if (auto* line = dynamic_cast<CTextEdit*>(dialog->getView(i))) question = line->getText();
    const std::map<std::string, std::string> before = {{infoOf(first), file(infoOf(first))},
                                                       {first, file(first)},
                                                       {infoOf(second), file(infoOf(second))},
                                                       {second, file(second)}};
    w.key(XK_Up);
    const int32_t moved = selected();
    std::printf("Delete Preset asks \"%s\" (%s); after Up the selection is preset %d (%s)\n",
                question.c_str(), second.c_str(), moved,
                moved == numberOf(first) ? "the other copy" : "another preset");
    EXPECT_NE(moved, numberOf(second)) << "the Up key moved nothing";
    ASSERT_TRUE(w.shown(Pane::DeletePresetDialog));
    w.shoot(prefix + "-delete-waits-after-up");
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
    EXPECT_EQ(selected(), moved) << "the preset that plays changed";
}
} // namespace xwalk
