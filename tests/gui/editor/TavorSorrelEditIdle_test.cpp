// The editor window's idle tick on an open window over the recording stand-in for the plug-in:
// pointer positions and presses are injected into the frame, then the tick runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/CChoix.h"
#include "gui/controls/CPopUp.h"
#include "gui/editor/CViewContainerDrag.h"
#include "gui/editor/CViewContainerVitre.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"

namespace
{

using Pane = TavorSorrelEdit::Pane;

// Hints on (299), on hover (300), without the name (301).
struct IdleRig : EditorRig
{
    // Builds the rig at size 0 for the given product, then seeds parameters 299 and 300 before any
    // tick reads them; the hint cases below show that 0.5 counts as on and 0.49 as off.
    explicit IdleRig(float hints = 1.0f, float hover = 1.0f,
                     EditorProduct product = EditorProduct::Marlow)
        : EditorRig(0, product)
    {
        fonctions().parameters[299] = hints;
        fonctions().parameters[300] = hover;
    }
    void ticks(int n)
    {
        // One call is one idle tick. The hint tests count ticks, so the number passed here decides
        // whether a hint has had time to appear.
        for (int i = 0; i < n; ++i) editor().idle();
    }
    // Passes 0 as the third argument, so only the pointer position changes and no press is made.
    void pointTo(const CPoint& p) { move(p.x, p.y, 0); }
    // A press followed by a release at one spot. On a pane's bare background, this is what sets
    // the pane's click-away mark for the next tick to act on.
    void click(const CPoint& p)
    {
        press(p.x, p.y);
        release(p.x, p.y);
    }
    // The hint counts as shown exactly while the popup view is a child of the frame.
    bool hintShown() { return frame().isChild(editor().getPopUp()); }
    int32_t hintTag() { return editor().getPopUp()->getShownTag(); }
    // The pane's state requests the tick made through the plug-in side.
    std::vector<std::string> paneRequests()
    {
        std::vector<std::string> out;
        for (const std::string& call : fonctions().callsOf("setParameter"))
            for (const int32_t id : {272, 273})
                if (call.rfind("setParameter(" + std::to_string(id) + ",", 0) == 0)
                    out.push_back(call);
        return out;
    }
    CPoint centreOf(int32_t tag)
    {
        // A missing tag fails the test, but the origin is returned so the caller can carry on and
        // report its own expectations.
        CControl* c = findTaggedControl(editor(), frame(), tag);
        EXPECT_NE(c, nullptr) << tag;
        return c ? centreInFrame(*c) : CPoint();
    }
};

// A point of the pane (frame coordinates) with no control under it nor within 20 pixels.
CPoint bareSpotOf(const CViewContainerVitre& pane)
{
    // Scans in 5-pixel steps, keeping 25 pixels from each edge, and tests the point and the four
    // points 20 pixels away. The scan is in pane coordinates and the result is shifted into frame
    // coordinates: a pane at left 100, top 50 whose first clear point is (25, 25) gives (125, 75).
    const CRect& r = pane.getViewSize();
    for (CCoord y = 25; y < r.getHeight() - 25; y += 5)
        for (CCoord x = 25; x < r.getWidth() - 25; x += 5)
        {
            bool clear = true;
            for (const CPoint d :
                 {CPoint(0, 0), CPoint(-20, 0), CPoint(20, 0), CPoint(0, -20), CPoint(0, 20)})
                clear = clear && pane.getViewAt(CPoint(x + d.x, y + d.y)) == nullptr;
            if (clear) return CPoint(r.left + x, r.top + y);
        }
    // When no point qualifies, a failure is recorded and the origin is returned.
    ADD_FAILURE() << "no bare spot";
    return CPoint();
}

std::string request(int32_t id, float value)
{
    // Builds the string in the same format as the recorded calls, so each case can compare its
    // expected requests by plain equality.
    return formatCall("setParameter", id, value);
}

} // namespace

// After close(), the count stays at 3 even though three more ticks run, so idle reaches the
// plug-in only while the window is open.
TEST(TavorSorrelEditIdle, TickRunsThePluginIdleOnlyWhileTheWindowIsOpen)
{
    IdleRig rig;
    rig.ticks(3);
    EXPECT_EQ(rig.fonctions().count("idleTick"), 3);
    rig.close();
    rig.ticks(3);
    EXPECT_EQ(rig.fonctions().count("idleTick"), 3);
}

TEST(TavorSorrelEditIdle, ClickOnBareBackgroundClosesThePageOrLidAndAClickOnThePictureOpensIt)
{
    struct Case
    {
        const char* what;
        float grille, lid; // the states the plug-in shows
        Pane pane;
        std::vector<std::string> requests;
        EditorProduct product = EditorProduct::Marlow;
    };
    // Each pane answers on one id: the pages (grille 1 to 3) ask 273 for 0, the closed grille asks
    // 273 for 1, the open lid asks 272 for 0 and the closed lid asks 272 for 1.
    const Case cases[] = {
        {"effects page", 3.0f, 0.0f, Pane::EffectsPage, {request(273, 0.0f)}},
        {"arpeggiator page", 2.0f, 0.0f, Pane::ArpeggiatorPage, {request(273, 0.0f)}},
        {"modulation page", 1.0f, 0.0f, Pane::ModulationPage, {request(273, 0.0f)}},
        {"open lid", 0.0f, 1.0f, Pane::Lid, {request(272, 0.0f)}},
        {"closed grille", 0.0f, 1.0f, Pane::ClosedGrille, {request(273, 1.0f)}},
        {"closed lid", 1.0f, 0.0f, Pane::ClosedLid, {request(272, 1.0f)}},
        {"closed grille, Quillon",
         0.0f,
         0.0f,
         Pane::ClosedGrille,
         {request(273, 1.0f)},
         EditorProduct::Quillon},
        {"open lid, Quillon", 1.0f, 1.0f, Pane::Lid, {request(272, 0.0f)}, EditorProduct::Quillon},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IdleRig rig(1.0f, 1.0f, c.product);
        rig.editor().showGrillePanel(c.grille);
        rig.editor().showTrappePanel(c.lid);
        auto* pane = static_cast<CViewContainerVitre*>(rig.editor().getPane(c.pane));
        ASSERT_TRUE(rig.frame().isChild(pane));
        rig.click(bareSpotOf(*pane));
        // Clearing the record after the click leaves only the requests the tick itself makes.
        rig.fonctions().clear();
        rig.ticks(1);
        EXPECT_EQ(rig.paneRequests(), c.requests);
        // The mark is spent: the next tick asks nothing more.
        rig.fonctions().clear();
        rig.ticks(1);
        EXPECT_TRUE(rig.paneRequests().empty());
    }
}

TEST(TavorSorrelEditIdle, ClickNearAControlOrPointerBackOnOneKeepsThePageOpen)
{
    IdleRig rig;
    rig.editor().showGrillePanel(3.0f);
    auto* page = static_cast<CViewContainerVitre*>(rig.editor().getPane(Pane::EffectsPage));
    // A control with bare background 10 pixels to its right.
    CControl* knob = nullptr;
    CPoint beside;
    // Takes the first control of the page whose point just past its right edge, at mid-height, has
    // no view under it. The point is found in page coordinates and converted to frame coordinates
    // for the click.
    for (int32_t i = 0; i < page->getNbViews() && knob == nullptr; ++i)
    {
        auto* c = dynamic_cast<CControl*>(page->getView(i));
        if (c == nullptr) continue;
        const CRect& r = c->getViewSize();
        const CPoint right(r.right + 9, r.getCenter().y);
        if (page->getViewAt(right) != nullptr) continue;
        knob = c;
        beside = c->parentToFrame(right);
    }
    ASSERT_NE(knob, nullptr);

    // 10 pixels right of the knob: the mark keeps its value (clear).
    rig.click(beside);
    rig.fonctions().clear();
    rig.ticks(1);
    EXPECT_TRUE(rig.paneRequests().empty());

    // A click on the bare background, but the pointer is on a control when the tick comes.
    rig.click(bareSpotOf(*page));
    // The click lands on bare background, but the pointer then moves onto the knob, so the tick
    // sees it over a control and asks nothing.
    rig.pointTo(centreInFrame(*knob));
    rig.fonctions().clear();
    rig.ticks(1);
    EXPECT_TRUE(rig.paneRequests().empty());
    EXPECT_TRUE(rig.frame().isChild(page));
}

TEST(TavorSorrelEditIdle, HintShowsOnTheSixthTickOnAKnobWithBothHintOptionsOn)
{
    struct Case
    {
        const char* what;
        int32_t tag;
        float hints, hover;
        int ticks;
        bool shown;
        EditorProduct product = EditorProduct::Marlow;
    };
    // Tag 271 gets no hint even with both options on and ten ticks.
    const Case cases[] = {
        {"five ticks", 28, 1, 1, 5, false},
        {"six ticks", 28, 1, 1, 6, true},
        {"hints off", 28, 0, 1, 10, false},
        {"hover hints off", 28, 1, 0, 10, false},
        {"both options at 0.5 are on", 28, 0.5f, 0.5f, 6, true},
        {"hover hints just below 0.5", 28, 1, 0.49f, 10, false},
        {"page selector is no hint tag", 271, 1, 1, 10, false},
        {"Quillon options", 28, 1, 1, 6, true, EditorProduct::Quillon},
        {"Quillon hover hints off", 28, 1, 0, 10, false, EditorProduct::Quillon},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IdleRig rig(c.hints, c.hover, c.product);
        // The pointer stays on one control for all the ticks, so these cases show how many ticks
        // it takes for the hint to appear.
        rig.pointTo(rig.centreOf(c.tag));
        rig.ticks(c.ticks);
        EXPECT_EQ(rig.hintShown(), c.shown);
        if (c.shown)
        {
            EXPECT_EQ(rig.hintTag(), c.tag);
        }
    }
}

TEST(TavorSorrelEditIdle, MovingToAnotherControlRestartsTheCountAndLeavingHidesTheHint)
{
    IdleRig rig;
    rig.pointTo(rig.centreOf(28));
    rig.ticks(6);
    ASSERT_TRUE(rig.hintShown());
    // Moving to tag 27 hides the hint on the next tick and restarts the count. After 1 + 4 = 5
    // ticks there is still no hint; the sixth tick shows it.
    rig.pointTo(rig.centreOf(27));
    rig.ticks(1);
    EXPECT_FALSE(rig.hintShown());
    rig.ticks(4);
    EXPECT_FALSE(rig.hintShown());
    rig.ticks(1);
    EXPECT_TRUE(rig.hintShown());
    EXPECT_EQ(rig.hintTag(), 27);
    // Off every control (the top band's bare left corner).
    rig.pointTo(CPoint(2, 2));
    rig.ticks(1);
    EXPECT_FALSE(rig.hintShown());
}

TEST(TavorSorrelEditIdle, HintsComeOnlyFromControlsTheUserCanSee)
{
    IdleRig rig;
    // A knob of the effects page, where the closed grille covers the detached page.
    const CPoint pageKnob = rig.centreOf(132);
    rig.editor().showGrillePanel(0.0f);
    rig.pointTo(pageKnob);
    rig.ticks(10);
    EXPECT_FALSE(rig.hintShown());
    rig.editor().showGrillePanel(3.0f);
    rig.ticks(6);
    EXPECT_TRUE(rig.hintShown());
    EXPECT_EQ(rig.hintTag(), 132);

    // A knob of line 1 under its shade: the shade stops the hint, the knob would give one.
    rig.editor().showLineControls(0, 1);
    CView* shade = rig.editor().getPane(Pane::LineShade1);
    CControl* covered = nullptr;
    // Searches the frame's direct children for a control that has a hover popup and whose centre
    // lies inside the shade's rectangle.
    for (int32_t i = 0; i < rig.frame().getNbViews() && covered == nullptr; ++i)
    {
        auto* c = dynamic_cast<CControl*>(rig.frame().getView(i));
        if (c != nullptr && TavorSorrelEdit::hasHoverPopup(c->getTag()) &&
            shade->getViewSize().pointInside(centreInFrame(*c)))
            covered = c;
    }
    ASSERT_NE(covered, nullptr);
    rig.pointTo(centreInFrame(*covered));
    rig.ticks(10);
    EXPECT_FALSE(rig.hintShown());
    rig.editor().showLineControls(0, 0);
    rig.ticks(6);
    EXPECT_TRUE(rig.hintShown());
    EXPECT_EQ(rig.hintTag(), covered->getTag());
}

TEST(TavorSorrelEditIdle, NoHoverHintWhileADialogIsOpenButThroughTheFolderError)
{
    IdleRig rig;
    // Ten ticks, well past the six a hint needs, so the missing hint comes from the open panel and
    // not from timing.
    rig.editor().showMidiAssignPanel(1, 0);
    rig.pointTo(rig.centreOf(28));
    rig.ticks(10);
    EXPECT_FALSE(rig.hintShown());
    // The preset-folder error stays, and every press goes through it: the hints go on.
    rig.editor().showMidiAssignPanel(0, 0);
    // Unlike the MIDI panel, this dialog leaves the hint count running on the knob still under the
    // pointer.
    rig.editor().showPresetFolderError();
    rig.ticks(10);
    EXPECT_TRUE(rig.hintShown());
}

TEST(TavorSorrelEditIdle, LearnMenuLightsUpUnderThePointerWhileTheMidiPanelIsOpen)
{
    IdleRig rig;
    rig.editor().showMidiAssignPanel(1, 0);
    auto* menu =
        dynamic_cast<CChoix*>(findTaggedControl(*rig.editor().getPane(Pane::MidiPanel), 391));
    ASSERT_NE(menu, nullptr);
    // The bitmap read before any tick is the one shown while the pointer is on the menu. Moving
    // off changes it, a further tick keeps it, and coming back restores it.
    CBitmap* lit = menu->getLookBitmap();
    rig.pointTo(centreInFrame(*menu));
    rig.ticks(1);
    EXPECT_EQ(menu->getLookBitmap(), lit);
    rig.pointTo(CPoint(2, 2));
    rig.ticks(1);
    CBitmap* plain = menu->getLookBitmap();
    EXPECT_NE(plain, lit);
    rig.ticks(1);
    EXPECT_EQ(menu->getLookBitmap(), plain);
    rig.pointTo(centreInFrame(*menu));
    rig.ticks(1);
    EXPECT_EQ(menu->getLookBitmap(), lit);
}

TEST(TavorSorrelEditIdle, AControlChangedAfterABareClickKeepsThePageOpen)
{
    IdleRig rig;
    rig.editor().showGrillePanel(3.0f);
    auto* page = static_cast<CViewContainerVitre*>(rig.editor().getPane(Pane::EffectsPage));
    rig.click(bareSpotOf(*page));
    // The bare click sets the mark to 1. The valueChanged call below resets it to 0, so the tick
    // sends no request.
    ASSERT_EQ(page->getClickAwayMark(), 1);
    // A control reports a change (a knob turned from the host's automation or the keyboard).
    CControl* knob = findTaggedControl(rig.editor(), rig.frame(), 28);
    ASSERT_NE(knob, nullptr);
    rig.editor().valueChanged(knob);
    rig.fonctions().clear();
    rig.ticks(1);
    EXPECT_TRUE(rig.paneRequests().empty());
    EXPECT_EQ(page->getClickAwayMark(), 0);
}

TEST(TavorSorrelEditIdle, TheBrowserPaneIsNeverDraggedOverTheTopBand)
{
    // At both sizes, the browser pane's minimum top equals the top band's height.
    for (const int32_t size : {0, 4})
    {
        EditorRig rig(size);
        auto* pane = static_cast<CViewContainerDrag*>(rig.editor().getPane(Pane::PresetBrowser));
        EXPECT_EQ(pane->getMinimumTop(), rig.editor().getBandHeight()) << size;
    }
}
