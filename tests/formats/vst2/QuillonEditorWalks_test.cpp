// Walks through the real Quillon plug-in object with its editor window open on an offscreen frame,
// at the GUI sizes a musician uses: the TUNING panel's LINE 1 knob, whose neighbour TUNE is a
// large knob, names itself on hover and turns itself; a sound found in the browser by a tag, a
// click and the arrows ("find a sound"); and COPY TO USER ("organise") gives a preset made today,
// whose info panel shows the dates its file holds, also after a restart.
// Pictures for a person to look at go to the build's editor-images folder.
#include "support/TempFolder.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"
#include "support/vst2/OffscreenQuillon.h"

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/PanelLayout.h"
#include "params/ParamIds.h"
#include "platform/Clock.h"
#include "presets/CClassePreset.h"
#include "presets/PresetInfoRecord.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr ParamId kLine1Detune = 26;
constexpr ParamId kGlobalTune = 108;

CPoint pressPoint(const CView& view)
{
    const CPoint c = centreInFrame(view);
    return CPoint(std::trunc(c.x), std::trunc(c.y));
}

void writePicture(OffscreenQuillon& q, const std::string& name)
{
    q.frame().render();
    EXPECT_TRUE(q.frame().writePng(EditorRig::imageFolder() + "/" + name + ".png")) << name;
}

// The dates an information file holds: its creation date and its last modification date.
std::pair<std::string, std::string> fileDates(const std::string& folder, PresetNumber number)
{
    std::string info;
    platform::readFile(folder + "/" + CClassePreset::slotFileName(number, ".inf"), info);
    const auto value = [&info](size_t at)
    {
        if (at == std::string::npos) return std::string("(none)");
        const size_t start = info.find('#', at) + 1;
        return info.substr(start, info.find('#', start) - start);
    };
    return {value(info.find("!DATE_CREATION#")), value(info.rfind("!DATE_MODIFICATION#"))};
}

// What the info panel's date texts show, as drawn: the one under CREATED, then under MODIFIED.
std::pair<std::string, std::string> shownDates(OffscreenQuillon& q)
{
    q.frame().render();
    CViewContainer* pane = q.window().getPane(TavorSorrelEdit::Pane::PresetBrowser);
    std::string created = "(none)", modified = "(none)";
    for (const skin::DateField& f : skin::kPresetDateFields)
    {
        auto* text = dynamic_cast<CAfficheTexte*>(findTaggedControl(*pane, f.tag));
        if (text == nullptr) continue;
        (std::string(f.label) == "CREATED" ? created : modified) = text->getText();
    }
    return {created, modified};
}
} // namespace

TEST(QuillonEditorWalks, TheTuningLine1KnobNamesItselfOnHoverAndTurnsItself)
{
    for (const int32_t size : {4, 0})
    {
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        OffscreenQuillon q(size);
        ASSERT_TRUE(q.open());
        TavorSorrelEdit& window = q.window();
        ASSERT_EQ(window.getSizeIndex(), size);
        CTavorSorrel& synth = *q.plugin().synth();
        CControl* line1 = findTaggedControl(q.frame(), kLine1Detune);
        ASSERT_NE(line1, nullptr);
        const CPoint at = pressPoint(*line1);
        const float detune = synth.getParameter(kLine1Detune);
        const float tune = synth.getParameter(kGlobalTune);

        // The pointer rests on the knob: its hint names it.
        CPoint p = at;
        q.frame().onMouseMoved(p, 0);
        for (int tick = 0; tick < 8; ++tick) window.idle();
        ASSERT_NE(window.getPopUp(), nullptr);
        EXPECT_EQ(window.getPopUp()->getParentView(), &q.frame()) << "no hint shows";
        EXPECT_EQ(window.getPopUp()->getText().rfind("OSC1 Detune", 0), 0u)
            << window.getPopUp()->getText();
        writePicture(q, "quillon-tuning-line1-hover-" + std::to_string(size));

        // Dragged up, it turns: OSC1 Detune rises, the global tuning stays.
        CPoint down = at;
        q.frame().onMouseDown(down, kLButton);
        for (int step = 1; step <= 4; ++step)
        {
            CPoint moved(at.x, at.y - 10 * step);
            q.frame().onMouseMoved(moved, kLButton);
            window.idle();
        }
        CPoint up(at.x, at.y - 40);
        q.frame().onMouseUp(up, 0);
        window.idle();
        EXPECT_GT(synth.getParameter(kLine1Detune), detune);
        EXPECT_EQ(synth.getParameter(kGlobalTune), tune);
        writePicture(q, "quillon-tuning-line1-dragged-" + std::to_string(size));
    }
}

// "organise": in save mode a factory preset offers COPY TO USER, which keeps the sound as a new
// user preset. It is made today, and the info panel shows the dates its file holds, under the
// right names, then and after the plug-in starts again on the same folder.
TEST(QuillonEditorWalks, OrganiseCopyToUserShowsTheNewPresetsFileDates)
{
    TempFolder folder;
    ASSERT_GE(FactoryLibrary::writeAll(folder.path() + "/"), 0);
    // A user preset kept from earlier, made on one day and last saved on another.
    constexpr PresetNumber kKept = 1005;
    {
        std::string data;
        ASSERT_TRUE(platform::readFile(folder / "preset0485.prt", data));
        ASSERT_TRUE(platform::writeFileAtomically(folder / "preset1005.prt", data));
        PresetInfo info{};
        PresetInfoRecord::resetForReading(info, kKept);
        PresetInfoRecord::copyText(info.name, "Kept Pad");
        PresetInfoRecord::copyText(info.bank, "User");
        PresetInfoRecord::copyText(info.creationDate, " 01/02/2020");
        info.identifier = 4242;
        CClassePreset writer(nullptr, 1);
        ASSERT_TRUE(platform::writeFileAtomically(folder / "preset1005.inf",
                                                  writer.presetInfoText(info, " 03/04/2021")));
    }
    PresetNumber copy = -1;
    std::pair<std::string, std::string> dates;
    {
        OffscreenQuillon q(4, folder.path());
        ASSERT_TRUE(q.open());
        TavorSorrelEdit& window = q.window();
        CTavorSorrel& synth = *q.plugin().synth();
        ASSERT_EQ(synth.presetManager()->current()->factory, 1);
        q.click(318); // SAVE: the browser opens in save mode
        for (int tick = 0; tick < 4; ++tick) window.idle();
        // COPY TO USER stands where SAVE stands for a user preset.
        CViewContainer* pane = window.getPane(TavorSorrelEdit::Pane::PresetBrowser);
        CKick* copyButton = nullptr;
        for (int32_t i = 0; i < pane->getNbViews(); ++i)
            if (auto* k = dynamic_cast<CKick*>(pane->getView(i));
                k != nullptr && k->getTag() == 325 &&
                k->getViewSize().left == std::trunc(992 * window.getScale()))
                copyButton = k;
        ASSERT_NE(copyButton, nullptr) << "no COPY TO USER in save mode";
        copyButton->setValue(1.0f);
        window.valueChanged(copyButton);
        copyButton->setValue(0.0f);
        window.valueChanged(copyButton);
        for (int tick = 0; tick < 4; ++tick) window.idle();

        copy = synth.presetManager()->current()->number;
        ASSERT_GT(copy, 1000);
        dates = fileDates(folder.path(), copy);
        const platform::LocalDate today = platform::today();
        char todayText[16];
        std::snprintf(todayText, sizeof todayText, " %02d/%02d/%04d", today.day, today.month,
                      today.year);
        EXPECT_EQ(dates.first, todayText);
        EXPECT_EQ(dates.second, todayText);
        EXPECT_EQ(shownDates(q), dates);
        writePicture(q, "quillon-organise-copy-dates");
    }
    // Started again: the copy, chosen, shows the same dates.
    OffscreenQuillon q(4, folder.path());
    ASSERT_TRUE(q.open());
    q.plugin().synth()->selectPresetByNumber(1, copy);
    q.openBrowser();
    EXPECT_EQ(q.plugin().synth()->presetManager()->current()->number, copy);
    EXPECT_EQ(shownDates(q), dates);
    // In browse mode, the preset kept from earlier chosen with Control (the copy still plays):
    // the panel names it and shows when it was made and when it was last saved.
    const std::pair<std::string, std::string> kKeptDates{" 01/02/2020", " 03/04/2021"};
    CViewContainer* pane = q.window().getPane(TavorSorrelEdit::Pane::PresetBrowser);
    auto* browser = dynamic_cast<CViewPreset*>(findTaggedControl(*pane, 460));
    ASSERT_NE(browser, nullptr);
    q.click(320); // BROWSE
    const auto pressRow = [&](const std::string& name, int32_t buttons)
    {
        for (int32_t e = 0; e < browser->getColumnCount(CViewPreset::kPresetColumn); ++e)
        {
            if (browser->getEntryText(CViewPreset::kPresetColumn, e) != name) continue;
            const int32_t row = e - browser->getScroll(CViewPreset::kPresetColumn);
            ASSERT_TRUE(row >= 0 && row < CViewPreset::kVisibleRows) << name;
            const CPoint c = browser->getRowRect(CViewPreset::kPresetColumn, row).getCenter();
            CPoint at(pane->getViewSize().left + c.x, pane->getViewSize().top + c.y);
            q.frame().onMouseDown(at, buttons);
            q.frame().onMouseUp(at, 0);
            for (int tick = 0; tick < 4; ++tick) q.window().idle();
            return;
        }
        FAIL() << "the browser lists no " << name;
    };
    const std::string copyName = q.plugin().synth()->presetManager()->current()->name;
    pressRow(copyName, kLButton | kControl); // the copy no longer chosen
    pressRow("Kept Pad", kLButton | kControl);
    EXPECT_EQ(q.plugin().synth()->presetManager()->current()->number, copy);
    EXPECT_EQ(shownDates(q), kKeptDates);
    writePicture(q, "quillon-organise-kept-dates");
    // Loaded, it shows the same.
    q.plugin().synth()->selectPresetByNumber(1, kKept);
    for (int tick = 0; tick < 4; ++tick) q.window().idle();
    EXPECT_EQ(q.plugin().synth()->presetManager()->current()->number, kKept);
    EXPECT_EQ(shownDates(q), kKeptDates);
}

// "find a sound": with TYPE Lead chosen the clicked preset plays and is the one the browser
// highlights; the arrow drawn pointing down steps to the next preset of the list the browser
// shows, the one pointing up back.
TEST(QuillonEditorWalks, FindASoundByATagAClickAndTheArrows)
{
    OffscreenQuillon q(4);
    ASSERT_TRUE(q.open());
    q.openBrowser();
    CViewContainer* pane = q.window().getPane(TavorSorrelEdit::Pane::PresetBrowser);
    auto* browser = dynamic_cast<CViewPreset*>(findTaggedControl(*pane, 460));
    ASSERT_NE(browser, nullptr);
    CTavorSorrel& synth = *q.plugin().synth();
    const auto press = [&](int32_t column, const std::string& name)
    {
        for (int32_t e = 0; e < browser->getColumnCount(column); ++e)
        {
            if (browser->getEntryText(column, e) != name) continue;
            const int32_t row = e == 0 ? 0 : e - browser->getScroll(column);
            ASSERT_TRUE(row >= 0 && row < CViewPreset::kVisibleRows) << name;
            const CPoint c = browser->getRowRect(column, row).getCenter();
            CPoint at(pane->getViewSize().left + c.x, pane->getViewSize().top + c.y);
            q.frame().onMouseDown(at, kLButton);
            q.frame().onMouseUp(at, 0);
            for (int tick = 0; tick < 4; ++tick) q.window().idle();
            return;
        }
        FAIL() << "the browser lists no " << name << " in column " << column;
    };
    const auto playing = [&] { return std::string(synth.presetManager()->current()->name); };
    const auto highlighted = [&]
    {
        const int32_t current = browser->getCurrentPreset();
        return current < 0 ? std::string("(none)")
                           : browser->getEntryText(CViewPreset::kPresetColumn, current);
    };

    press(1, "Lead");
    press(CViewPreset::kPresetColumn, "Soft Whistle");
    EXPECT_EQ(playing(), "Soft Whistle");
    EXPECT_EQ(highlighted(), "Soft Whistle");
    writePicture(q, "quillon-find-filtered-click");

    press(1, "All");
    press(0, "Factory");
    press(1, "Bass");
    press(CViewPreset::kPresetColumn, "Acid Line");
    std::vector<std::string> list;
    for (int32_t e = 0; e < browser->getColumnCount(CViewPreset::kPresetColumn); ++e)
        list.push_back(browser->getEntryText(CViewPreset::kPresetColumn, e));
    const auto at = std::find(list.begin(), list.end(), "Acid Line");
    ASSERT_NE(at, list.end());
    ASSERT_NE(at + 1, list.end()) << "Acid Line is the last bass";
    // The step buttons: 216 steps down, 215 up.
    CControl* down = findTaggedControl(q.frame(), pid::kPresetDown);
    CControl* up = findTaggedControl(q.frame(), pid::kPresetUp);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_LT(down->getViewSize().left, up->getViewSize().left);
    // A step is taken by the plug-in's housekeeping, which the host's idle runs.
    const auto step = [&](int32_t tag)
    {
        q.click(tag);
        synth.idleProcessor();
        for (int tick = 0; tick < 4; ++tick) q.window().idle();
    };
    step(pid::kPresetDown);
    EXPECT_EQ(playing(), *(at + 1));
    EXPECT_EQ(highlighted(), *(at + 1));
    writePicture(q, "quillon-find-arrow-down");
    step(pid::kPresetUp);
    EXPECT_EQ(playing(), "Acid Line");
    EXPECT_EQ(highlighted(), "Acid Line");
}
