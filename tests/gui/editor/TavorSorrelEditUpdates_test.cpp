// The editor window's update operations, called as the plug-in side calls them, on an open
// window over the recording stand-in for the plug-in.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CPopUp.h"
#include "gui/toolkit/CMenuItem.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"

namespace
{

using Pane = TavorSorrelEdit::Pane;
// Quiet NaN, passed to setParameter below, where the tests expect it to leave menus and step
// counts as they were.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns the control with this tag in the editor's frame, cast to CChoix. The dynamic_cast gives
// null when the control is not a CChoix, so every caller asserts non-null before using the result.
CChoix* menuOf(EditorRig& rig, int32_t tag)
{
    return dynamic_cast<CChoix*>(findTaggedControl(rig.editor(), rig.frame(), tag));
}

// Title of the entry the menu now shows, or "(none)" when there is none. A failing comparison then
// prints a readable title instead of dereferencing null. The menu itself must not be null.
std::string shownEntry(CChoix* menu)
{
    const CMenuItem* item = menu->getShownEntry();
    return item ? item->getTitle() : std::string("(none)");
}

bool attached(EditorRig& rig, const CView* view)
{
    // The null test comes first, so a view that does not exist reads as not attached without
    // isChild ever seeing null.
    return view != nullptr && rig.frame().isChild(view);
}

// Whether the whole frame waits to be redrawn.
bool frameRedrawn(EditorRig& rig)
{
    // Compares the frame's pending invalid area with its full size, so invalidating one knob
    // counts as false. Callers run frame().update() first so that only the call under test can
    // leave the frame invalid.
    return rig.frame().getInvalidArea() == rig.frame().getViewSize();
}

} // namespace

// ---- values by tag ----

TEST(TavorSorrelEditUpdates, RoutingMenuShowsTheFirstEntryHavingTheCode)
{
    // Each row sets one routing tag on the rig of its product and names the entry title expected
    // afterwards.
    struct Case
    {
        EditorProduct product;
        int32_t tag;
        float code;
        const char* shown;
    };
    // Tag 236 with code 27 must show "Noise" on both products. Marlow 236 is also checked with 19
    // and 0, so one menu is seen to move across several entries.
    const Case cases[] = {
        {EditorProduct::Marlow, 236, 27.0f, "Noise"},
        {EditorProduct::Marlow, 236, 19.0f, "Osc 2"},
        {EditorProduct::Marlow, 236, 0.0f, "None"},
        {EditorProduct::Marlow, 240, 5.0f, "Env FLT2"},
        {EditorProduct::Marlow, 244, 28.0f, "PitchBend"},
        {EditorProduct::Marlow, 245, 22.0f, "FiltHP1 Fr"},
        {EditorProduct::Marlow, 245, 52.0f, "DelayL"},
        {EditorProduct::Marlow, 253, 73.0f, "SubOsc Lev"},
        {EditorProduct::Marlow, 256, 81.0f, "GlobalVCA Att"},
        {EditorProduct::Marlow, 258, 57.0f, "GBL Pitc"},
        {EditorProduct::Quillon, 236, 27.0f, "Noise"},
        {EditorProduct::Quillon, 258, 71.0f, "RingMod Depth"},
    };
    // One rig per product at size index 0, reused for all rows. Each row therefore starts from
    // whatever the previous row left, and the expected title must depend only on the code just
    // sent.
    EditorRig marlow(0, EditorProduct::Marlow);
    EditorRig quillon(0, EditorProduct::Quillon);
    for (const Case& c : cases)
    {
        // Tag and code are printed with any failure, so the failing row of the table can be found.
        SCOPED_TRACE(std::to_string(c.tag) + " " + std::to_string(c.code));
        EditorRig& rig = c.product == EditorProduct::Marlow ? marlow : quillon;
        CChoix* menu = menuOf(rig, c.tag);
        ASSERT_NE(menu, nullptr);
        rig.editor().setParameter(c.tag, c.code);
        EXPECT_EQ(shownEntry(menu), c.shown);
    }
}

TEST(TavorSorrelEditUpdates, CodeOfNoEntryLeavesTheRoutingMenuAsItWas)
{
    EditorRig rig;
    CChoix* source = menuOf(rig, 236);
    CChoix* destination = menuOf(rig, 245);
    // Known entries are set first, so every rejected code below must leave "Noise" and "DelayL" in
    // place.
    rig.editor().setParameter(236, 27.0f);
    rig.editor().setParameter(245, 52.0f);
    // 35 is no source code and 59 no destination code; -1 marks separators; 0.5 and NaN are no
    // codes at all.
    for (const float code : {-1.0f, 0.5f, kNaN, 1e30f, -27.0f})
    {
        // Both menus get the same bad code. -27 shows that the negative of a valid code is not
        // taken as that code, and 1e30 that a huge float is rejected rather than wrapped.
        rig.editor().setParameter(236, code);
        rig.editor().setParameter(245, code);
        EXPECT_EQ(shownEntry(source), "Noise") << code;
        EXPECT_EQ(shownEntry(destination), "DelayL") << code;
    }
    // Whole numbers that simply match no entry of these menus, kept apart from the malformed
    // values above.
    rig.editor().setParameter(236, 35.0f);
    rig.editor().setParameter(245, 59.0f);
    EXPECT_EQ(shownEntry(source), "Noise");
    EXPECT_EQ(shownEntry(destination), "DelayL");
}

TEST(TavorSorrelEditUpdates, ActiveStepCountDimsAllThreeStepDisplaysAndIgnoresNoNumber)
{
    EditorRig rig;
    // Tag 490 carries the active step count, and 8 must reach each of the three step displays.
    rig.editor().setParameter(490, 8.0f);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(rig.editor().getStepDisplay(row)->getActiveSteps(), 8) << row;
    // NaN, infinity and 17 must each leave the count at 8, so 17 is rejected just like the
    // non-numbers.
    for (const float bad : {kNaN, std::numeric_limits<float>::infinity(), 17.0f})
    {
        rig.editor().setParameter(490, bad);
        for (int32_t row = 0; row < 3; ++row)
            EXPECT_EQ(rig.editor().getStepDisplay(row)->getActiveSteps(), 8) << bad;
    }
}

TEST(TavorSorrelEditUpdates, OtherTagsReachEveryControlOfTheTag)
{
    EditorRig rig;
    // DELAY_ON is a switch of the main panel and of the effects page.
    rig.editor().setParameter(198, 0.75f);
    std::vector<CControl*> found;
    found.push_back(findTaggedControl(rig.frame(), 198));
    // The effects page is searched as a pane of its own, so its copy of tag 198 is found whether
    // or not that page is attached to the frame.
    found.push_back(findTaggedControl(*rig.editor().getPane(Pane::EffectsPage), 198));
    for (CControl* c : found)
    {
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->getValue(), 0.75f);
    }
}

// A knob turned (from the plug-in or by the mouse) repaints its own place only, and its pixels are
// drawn from the one piece of its film strip that holds the frame shown.
TEST(TavorSorrelEditUpdates, AKnobTurnedRepaintsOnlyWhatChanged)
{
    EditorRig rig;
    CControl* volume = findTaggedControl(rig.frame(), 107);
    ASSERT_NE(volume, nullptr);
    for (float value : {0.3f, 0.9f})
    {
        // update() draws and clears the pending area, so the next check sees only what the new
        // value invalidated.
        rig.frame().update();
        rig.editor().setParameter(107, value);
        EXPECT_EQ(rig.frame().getInvalidArea(), volume->getViewSize()) << value;
        CRect drawn;
        // update(&drawn) reports the area it redrew, which must be the knob's rectangle and not
        // the whole frame.
        EXPECT_TRUE(rig.frame().update(&drawn));
        EXPECT_EQ(drawn, volume->getViewSize());
    }
    const CRect r = volume->getViewSize();
    rig.frame().update();
    // A drag of 10 upward from the knob's centre. The invalid area must touch the knob and be no
    // larger in area than the knob.
    rig.press(r.getCenter().x, r.getCenter().y);
    rig.move(r.getCenter().x, r.getCenter().y - 10);
    EXPECT_TRUE(volume->getViewSize().rectOverlap(rig.frame().getInvalidArea()));
    EXPECT_LE(rig.frame().getInvalidArea().getWidth() * rig.frame().getInvalidArea().getHeight(),
              r.getWidth() * r.getHeight());
    // Releasing ends the drag before the bitmap is inspected.
    rig.release(r.getCenter().x, r.getCenter().y - 10);
    // The knob's strip was never decoded whole.
    ASSERT_NE(volume->getBackground(), nullptr);
    EXPECT_FALSE(volume->getBackground()->getPlatformBitmap()->isMade());
}

// ---- grid pages and lid ----

TEST(TavorSorrelEditUpdates, GrillePagesAttachTheirPanesStepDisplaysAndPageSelector)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    // Panes are fetched once and then tracked by pointer through every page change. The
    // expectations below pass only if each pane is detached and reattached as the same object.
    CView* closed = e.getPane(Pane::ClosedGrille);
    CView* modulation = e.getPane(Pane::ModulationPage);
    CView* arp = e.getPane(Pane::ArpeggiatorPage);
    CView* effects = e.getPane(Pane::EffectsPage);
    // The page selector is found in the frame at start. It is then parked and restored as pages
    // change.
    CControl* selector = findTaggedControl(rig.frame(), 271);
    ASSERT_NE(selector, nullptr);
    struct Step
    {
        float page;
        bool closed, modulation, arp, effects, displays, selector;
    };
    // Page 0 is the closed grille with the selector parked, and 1 to 3 are the three pages, with
    // only page 2 bringing the step displays. The 1.5 row after page 2 leaves page 2 in place. The
    // 2 after 0 checks that the displays come back.
    const Step steps[] = {
        {0.0f, true, false, false, false, false, false},
        {1.0f, false, true, false, false, false, true},
        {2.0f, false, false, true, false, true, true},
        {3.0f, false, false, false, true, false, true},
        {2.0f, false, false, true, false, true, true},
        {1.5f, false, false, true, false, true, true}, // no page: nothing changes
        {0.0f, true, false, false, false, false, false},
        {2.0f, false, false, true, false, true, true},
        {0.0f, true, false, false, false, false, false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.page);
        // Clears earlier invalidation, so frameRedrawn reflects this call alone. Even the no-page
        // 1.5 call must invalidate the whole frame.
        rig.frame().update();
        e.showGrillePanel(s.page);
        EXPECT_TRUE(frameRedrawn(rig));
        EXPECT_EQ(attached(rig, closed), s.closed);
        EXPECT_EQ(attached(rig, modulation), s.modulation);
        EXPECT_EQ(attached(rig, arp), s.arp);
        EXPECT_EQ(attached(rig, effects), s.effects);
        EXPECT_EQ(attached(rig, selector), s.selector);
        for (int32_t row = 0; row < 3; ++row)
        {
            CDisplayArpExt* display = e.getStepDisplay(row);
            EXPECT_EQ(attached(rig, display), s.displays) << row;
            // The displays lie over the page, each on top of the one before.
            if (s.displays)
            {
                // Each row r must sit above index arp + r. For example, row 2 must be above arp +
                // 2, which puts each row above the page and above the rows before it.
                EXPECT_GT(childIndex(rig.frame(), display), childIndex(rig.frame(), arp) + row);
            }
        }
    }
}

TEST(TavorSorrelEditUpdates, LidFollowsTheOpenValue)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    CView* lid = e.getPane(Pane::Lid);
    CView* closed = e.getPane(Pane::ClosedLid);
    // Any nonzero value opens the lid: 0.3 opens it, while -0.0, which compares equal to 0, closes
    // it.
    const struct
    {
        float value;
        bool open;
    } steps[] = {{0.0f, false}, {1.0f, true}, {0.0f, false}, {0.3f, true}, {-0.0f, false}};
    for (const auto& s : steps)
    {
        rig.frame().update();
        e.showTrappePanel(s.value);
        EXPECT_EQ(attached(rig, lid), s.open) << s.value;
        EXPECT_EQ(attached(rig, closed), !s.open) << s.value;
        // Opening and closing each invalidate the whole frame.
        EXPECT_TRUE(frameRedrawn(rig));
    }
}

TEST(TavorSorrelEditUpdates, ClosedWindowIgnoresPanesAndAnswersNothing)
{
    // Two rigs without an open window. One is built with false as its third argument. The other is
    // opened, shown page 2 and then closed, so page views added while open must also be gone.
    EditorRig never(0, EditorProduct::Marlow, false);
    EditorRig closed;
    closed.editor().showGrillePanel(2.0f);
    closed.close();
    for (EditorRig* rig : {&never, &closed})
    {
        // Every update entry point is called with values that would change something on an open
        // window.
        TavorSorrelEdit& e = rig->editor();
        e.setParameter(236, 27.0f);
        e.setParameter(490, 3.0f);
        e.showGrillePanel(1.0f);
        e.showTrappePanel(1.0f);
        e.showLineControls(0, 1);
        e.updateRouteMenu(277, 1, 1, 1, 1, 1);
        e.showMidiAssignPanel(1, 0);
        e.showPresetFolderError();
        e.showValuePopup(5, 1, 1);
        e.setKeyState(383, 60, 1);
        // Zero views shows that no call attached anything.
        EXPECT_EQ(rig->frame().getNbViews(), 0);
        EXPECT_EQ(e.isOverlayOpen(), 0);
        // -1 is the no-tag answer of both hit tests.
        EXPECT_EQ(e.findTagAt(10, 10), -1);
        EXPECT_EQ(e.getTagOfView(&rig->frame(), 10, 10), -1);
        // Prefilled so an untouched buffer proves getChordSequenceText wrote nothing, not even a
        // terminator.
        char chord[160] = "unchanged";
        e.getChordSequenceText(chord);
        EXPECT_STREQ(chord, "unchanged");
    }
}

// ---- route menus, dialogs ----

TEST(TavorSorrelEditUpdates, RouteMenuEntriesFollowTheirBlockedFlags)
{
    struct Case
    {
        EditorProduct product;
        int32_t id;
        // Five flags map onto entries 2 to 6, and any nonzero flag (1, 7 or -1) disables its
        // entry. For example, {0,1,0,0,0} on 277 disables entry 3 only, and {1,0,0,7,-1} on 281
        // disables entries 2, 5 and 6. Entries 0 and 1 stay enabled.
        int32_t blocked[5];
        int32_t menuTag; // the route menu that changes, -1 for none
        bool enabled[7];
    };
    // Ids 276 and 282 lie outside 277 to 281, so even all-ones flags change no menu.
    const Case cases[] = {
        {EditorProduct::Marlow,
         277,
         {0, 1, 0, 0, 0},
         277,
         {true, true, true, false, true, true, true}},
        {EditorProduct::Marlow,
         281,
         {1, 0, 0, 7, -1},
         281,
         {true, true, false, true, true, false, false}},
        {EditorProduct::Marlow, 276, {1, 1, 1, 1, 1}, -1, {}},
        {EditorProduct::Marlow, 282, {1, 1, 1, 1, 1}, -1, {}},
        {EditorProduct::Quillon,
         277,
         {0, 0, 0, 0, 1},
         277,
         {true, true, true, true, true, true, false}},
    };
    EditorRig marlow(0, EditorProduct::Marlow);
    EditorRig quillon(0, EditorProduct::Quillon);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EditorRig& rig = c.product == EditorProduct::Marlow ? marlow : quillon;
        const int32_t first = 277;
        // Re-enables every entry of all five route menus first, so a row never sees blocks left by
        // the one before.
        for (int32_t id = first; id < first + 5; ++id)
            rig.editor().updateRouteMenu(id, 0, 0, 0, 0, 0);
        for (int32_t tag = first; tag < first + 5; ++tag)
        {
            CChoix* menu = menuOf(rig, tag);
            ASSERT_NE(menu, nullptr);
            // Seven entries each, matching the enabled arrays of the table.
            ASSERT_EQ(menu->getNbEntries(), 7);
        }
        rig.editor().updateRouteMenu(c.id, c.blocked[0], c.blocked[1], c.blocked[2], c.blocked[3],
                                     c.blocked[4]);
        for (int32_t tag = first; tag < first + 5; ++tag)
        {
            CChoix* menu = menuOf(rig, tag);
            for (int32_t entry = 0; entry < 7; ++entry)
            {
                // Menus other than the target keep all entries enabled. For rows whose menuTag is
                // -1, that means every menu.
                const bool expected = tag == c.menuTag ? c.enabled[entry] : true;
                EXPECT_EQ(menu->getEntry(entry)->isEnabled(), expected)
                    << "menu " << tag << " entry " << entry;
            }
        }
    }
}

TEST(TavorSorrelEditUpdates, MidiPanelIsAddedOnceAndItsClosingRedrawsOnlyWhenOpen)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    CView* panel = e.getPane(Pane::MidiPanel);
    // Child count before opening. Two open calls must add the panel once, as the topmost child at
    // index before.
    const int32_t before = rig.frame().getNbViews();
    e.showMidiAssignPanel(1, 5);
    e.showMidiAssignPanel(1, 5);
    EXPECT_EQ(rig.frame().getNbViews(), before + 1);
    EXPECT_EQ(childIndex(rig.frame(), panel), before);
    EXPECT_EQ(e.isOverlayOpen(), 1);

    rig.frame().update();
    // Closing the open panel clears the overlay answer and invalidates the whole frame.
    e.showMidiAssignPanel(0, 0);
    EXPECT_FALSE(attached(rig, panel));
    EXPECT_EQ(e.isOverlayOpen(), 0);
    EXPECT_TRUE(frameRedrawn(rig));

    rig.frame().update();
    // A second close, with nothing open, invalidates nothing.
    e.showMidiAssignPanel(0, 0);
    EXPECT_TRUE(rig.frame().getInvalidArea().isEmpty());
}

TEST(TavorSorrelEditUpdates, PresetFolderErrorShowsOnceAndStays)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    CView* error = e.getPane(Pane::FolderError);
    // Child count before the error; two calls must add it only once.
    const int32_t before = rig.frame().getNbViews();
    e.showPresetFolderError();
    e.showPresetFolderError();
    EXPECT_TRUE(attached(rig, error));
    EXPECT_EQ(rig.frame().getNbViews(), before + 1);
    // Every press goes through it, so it leaves the panes and hints beneath it working.
    EXPECT_EQ(e.isOverlayOpen(), 0);
    // Nothing the plug-in side sends takes it away. A panel opened after it lies above it, whole
    // in sight; the display's pages shown after it go beneath it.
    const auto onTop = [&] { return rig.frame().getView(rig.frame().getNbViews() - 1) == error; };
    CView* panel = e.getPane(Pane::MidiPanel);
    e.showMidiAssignPanel(1, 0);
    // Read afresh on each use, since showing pages changes the child count.
    const auto top = [&] { return rig.frame().getNbViews() - 1; };
    EXPECT_EQ(childIndex(rig.frame(), panel), top());
    EXPECT_EQ(childIndex(rig.frame(), error), top() - 1);
    const Pane pages[] = {Pane::ModulationPage, Pane::ArpeggiatorPage, Pane::EffectsPage};
    // While the MIDI panel is open, pages 1 to 3 are shown in turn. The panel must stay last, the
    // error just below it, and the page shown below both.
    for (int32_t page = 1; page <= 3; ++page)
    {
        e.showGrillePanel(static_cast<float>(page));
        EXPECT_EQ(childIndex(rig.frame(), panel), top()) << page;
        EXPECT_EQ(childIndex(rig.frame(), error), top() - 1) << page;
        EXPECT_LT(childIndex(rig.frame(), e.getPane(pages[page - 1])), top() - 1) << page;
        // The loop condition lets the rows run only on page 2, the page with step displays.
        for (int32_t row = 0; row < 3 && page == 2; ++row)
            EXPECT_LT(childIndex(rig.frame(), e.getStepDisplay(row)), top() - 1) << row;
    }
    // Once the grille is closed and the panel gone, the error must be last and stay last as each
    // page is shown.
    e.showGrillePanel(0.0f);
    e.showMidiAssignPanel(0, 0);
    EXPECT_TRUE(onTop());
    for (const float page : {1.0f, 2.0f, 3.0f})
    {
        e.showGrillePanel(page);
        EXPECT_TRUE(onTop()) << page;
    }
    EXPECT_TRUE(attached(rig, error));
}

// With the grille and the lid closed (the page selector parked), the error shown, then the closed
// grille and lid opened: the page selector and the pages come back beneath the error.
TEST(TavorSorrelEditUpdates, PresetFolderErrorStaysAboveTheDisplayOpenedFromClosed)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    // Page 1 then 0 reaches the closed grille with the selector parked, then the lid is closed
    // too.
    e.showGrillePanel(1.0f);
    e.showGrillePanel(0.0f);
    e.showTrappePanel(0.0f);
    ASSERT_TRUE(attached(rig, e.getPane(Pane::ClosedGrille)));
    e.showPresetFolderError();
    CView* error = e.getPane(Pane::FolderError);
    for (const float page : {1.0f, 0.0f, 2.0f, 0.0f, 3.0f})
    {
        // The lid opens for any page above 0 and closes for 0, then the page is shown. The error
        // must be the last child after each pair.
        e.showTrappePanel(page > 0.0f ? 1.0f : 0.0f);
        e.showGrillePanel(page);
        EXPECT_EQ(childIndex(rig.frame(), error), rig.frame().getNbViews() - 1) << page;
    }
}

// A page, the lid, a shade or the page selector that the display shows while a dialog or panel is
// open goes beneath it: the dialog stays whole in sight, and a press anywhere on it reaches it and
// never a page drawn over it.
TEST(TavorSorrelEditUpdates, TheDisplayShownWhileADialogIsOpenGoesBeneathIt)
{
    struct Case
    {
        const char* what;
        Pane pane;
        // Opening differs per dialog, so each case carries its own call.
        std::function<void(TavorSorrelEdit&)> open;
    };
    const Case cases[] = {
        {"the About panel", Pane::AboutPanel, [](TavorSorrelEdit& e) { report(e, 368, 5.0f); }},
        {"the BROWSE confirmation", Pane::BrowseConfirmDialog,
         [](TavorSorrelEdit& e)
         {
             // Tag 461 is sent as 1 then 0, after which the case expects the BROWSE confirmation
             // to be attached.
             report(e, 461, 1.0f);
             report(e, 461, 0.0f);
         }},
        {"the MIDI panel", Pane::MidiPanel,
         [](TavorSorrelEdit& e) { e.showMidiAssignPanel(1, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh rig per case, so one dialog's reordering cannot carry over to the next.
        EditorRig rig;
        // A modified preset is reported to every case, so the BROWSE case runs with a preset
        // answered as modified.
        rig.fonctions().answers["isPresetModified"] = 1;
        TavorSorrelEdit& e = rig.editor();
        // From every state of the display: closed first, so that the page selector is parked.
        e.showGrillePanel(1.0f);
        e.showGrillePanel(0.0f);
        e.showTrappePanel(0.0f);
        c.open(e);
        CView* dialog = e.getPane(c.pane);
        ASSERT_TRUE(attached(rig, dialog));
        // The page order includes reopening from closed (0 then 3) and a repeat of page 2.
        for (const float page : {1.0f, 2.0f, 0.0f, 3.0f, 2.0f})
        {
            e.showGrillePanel(page);
            e.showTrappePanel(page == 0.0f ? 0.0f : 1.0f);
            e.showLineControls(0, 1);
            const CRect r = dialog->getViewSize();
            // The centre and a point just inside each corner must all hit the dialog itself. The
            // offsets are 2 from the left and top and 3 from the right and bottom.
            for (const CPoint p :
                 {r.getCenter(), CPoint(r.left + 2, r.top + 2), CPoint(r.right - 3, r.top + 2),
                  CPoint(r.left + 2, r.bottom - 3), CPoint(r.right - 3, r.bottom - 3)})
                EXPECT_EQ(rig.frame().getViewAt(p), dialog) << page << " at " << p.x << ", " << p.y;
            // Walks the Pane values from LineShade1 to ArpeggiatorPage as integers. Each must sit
            // below the dialog in child order.
            for (int32_t p = static_cast<int32_t>(Pane::LineShade1);
                 p <= static_cast<int32_t>(Pane::ArpeggiatorPage); ++p)
                EXPECT_LT(childIndex(rig.frame(), e.getPane(static_cast<Pane>(p))),
                          childIndex(rig.frame(), dialog))
                    << page << " pane " << p;
            // The three step displays, which page 2 attaches, must likewise stay below the dialog.
            for (int32_t row = 0; row < 3; ++row)
                EXPECT_LT(childIndex(rig.frame(), e.getStepDisplay(row)),
                          childIndex(rig.frame(), dialog))
                    << page << " step row " << row;
        }
    }
}

// ---- the line shades ----

TEST(TavorSorrelEditUpdates, LineShadesCoverTheirLineAndTheMixKnobsDependingOnIt)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    const Pane shades[6] = {Pane::LineShade1, Pane::LineShade2, Pane::LineShade3,
                            Pane::MixShade12, Pane::MixShade23, Pane::MixShade31};
    struct Step
    {
        // line is 0-based; shaded is 1 to shade that line and 0 to unshade it.
        int32_t line, shaded;
        bool attached[6]; // lines 1-3, mixes 1-2, 2-3, 3-1
    };
    const Step steps[] = {
        {0, 1, {true, false, false, true, false, true}},
        {1, 1, {true, true, false, true, true, true}},
        {0, 0, {false, true, false, true, true, false}},
        {3, 1, {false, true, false, true, true, false}},
        {-1, 0, {false, true, false, true, true, false}},
        {2, 1, {false, true, true, true, true, true}},
        {1, 0, {false, false, true, false, true, true}},
        {2, 0, {false, false, false, false, false, false}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.line) + " " + std::to_string(s.shaded));
        rig.frame().update();
        e.showLineControls(s.line, s.shaded);
        // Every call, even the out-of-range ones, must invalidate the whole frame.
        EXPECT_TRUE(frameRedrawn(rig));
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(attached(rig, e.getPane(shades[i])), s.attached[i]) << i;
    }
}

TEST(TavorSorrelEditUpdates, LineShadesWaitWhileADialogIsOpen)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    e.showMidiAssignPanel(1, 0);
    rig.frame().update();
    // With the MIDI panel open, nothing is attached or invalidated. The call is repeated after the
    // panel closes before the shade is expected.
    e.showLineControls(0, 1);
    EXPECT_FALSE(attached(rig, e.getPane(Pane::LineShade1)));
    EXPECT_TRUE(rig.frame().getInvalidArea().isEmpty());
    e.showMidiAssignPanel(0, 0);
    e.showLineControls(0, 1);
    EXPECT_TRUE(attached(rig, e.getPane(Pane::LineShade1)));
}

// ---- the value pop-up ----

TEST(TavorSorrelEditUpdates, ValuePopUpGoesAboveRightOfThePointerUnlessTheWindowEndsThere)
{
    struct Case
    {
        int32_t sizeIndex;
        const char* where;
        double x, y; // negative x: that far from the right edge
    };
    const Case cases[] = {
        {0, "middle", 1000, 800},
        {0, "20 below the top", 1000, 20},
        {0, "10 from the right", -10, 800},
        {0, "top right corner", -10, 20},
        {4, "middle", 700, 400},
        {4, "near the top", 700, 20},
        {4, "10 from the right", -10, 400},
    };
    EditorRig full(0);
    // Rigs at size indexes 0 and 4, so the scaled offsets differ between the two.
    EditorRig half(4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.where) + " at size " + std::to_string(c.sizeIndex));
        EditorRig& rig = c.sizeIndex == 0 ? full : half;
        TavorSorrelEdit& e = rig.editor();
        // Tag -1 hides the pop-up, so each case starts from a hidden pop-up before the pointer
        // moves.
        e.showValuePopup(-1, 0, 0);
        CPopUp* popUp = e.getPopUp();
        ASSERT_NE(popUp, nullptr);
        // A negative x is measured back from the window's width, so -10 becomes width - 10.
        const double x0 = c.x < 0 ? e.getWidth() + c.x : c.x;
        rig.move(x0, c.y, 0);
        const int32_t w = popUp->getWidth();
        const auto h = static_cast<int32_t>(popUp->getViewSize().getHeight());
        // d is 15 units and margin 30 units, both scaled by the window's scale.
        const auto d = static_cast<int32_t>(15 * e.getScale());
        const auto margin = static_cast<int32_t>(30 * e.getScale());
        // The pop-up goes above the pointer by d plus its height. If that top would fall below
        // margin, it goes under the pointer at y + h + d instead. For example, at scale 1 and y
        // 20, 20 - 15 - h is below 30, so the top becomes 20 + h + 15.
        int32_t y = static_cast<int32_t>(c.y) - d - h;
        if (y < margin) y = static_cast<int32_t>(c.y) + h + d;
        // The pop-up goes right of the pointer by d, or left by d plus its width when its right
        // edge would pass the window's width.
        int32_t x = static_cast<int32_t>(x0) + d;
        if (x + w > e.getWidth()) x = static_cast<int32_t>(x0) - d - w;

        e.showValuePopup(28, 1, 0);
        ASSERT_TRUE(attached(rig, popUp));
        EXPECT_EQ(popUp->getShownTag(), 28);
        rig.frame().update(); // the pop-up takes its place when drawn
        EXPECT_EQ(popUp->getViewSize().getTopLeft(), CPoint(x, y));
    }
}

TEST(TavorSorrelEditUpdates, PopUpAtFullSizeTwentyBelowTheTopGoesBelowThePointer)
{
    EditorRig rig;
    CPopUp* popUp = rig.editor().getPopUp();
    rig.move(1000, 20, 0);
    rig.editor().showValuePopup(28, 0, 0);
    rig.frame().update();
    const auto h = static_cast<int32_t>(popUp->getViewSize().getHeight());
    // The unscaled 15 means this rig's scale is 1, giving the flipped top of 20 + h + 15.
    EXPECT_EQ(popUp->getViewSize().top, 20 + h + 15);
}

TEST(TavorSorrelEditUpdates, PinnedPopUpStaysHiddenUntilThePinIsCleared)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    CPopUp* popUp = e.getPopUp();
    rig.move(1000, 800, 0);
    struct Step
    {
        int32_t tag, withName, keep;
        bool shown;
        int32_t shownTag;
    };
    // keep 1 pins the pop-up. While pinned, a new tag updates the shown tag without showing it,
    // even when that call's keep is 0. Only a hide (any negative tag) with keep 0 clears the pin.
    const Step steps[] = {
        {5, 1, 1, true, 5},   // shown and pinned
        {-1, 0, 1, false, 5}, // hidden, still pinned
        {7, 1, 0, false, 7},  // pinned: the text follows, the pop-up stays hidden
        {-1, 0, 0, false, 7}, // the pin goes
        {7, 1, 0, true, 7},   // shown again
        {9, 1, 0, true, 9},   // shown: only the text changes
        {-5, 0, 0, false, 9},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.tag) + " keep " + std::to_string(s.keep));
        e.showValuePopup(s.tag, s.withName, s.keep);
        EXPECT_EQ(attached(rig, popUp), s.shown);
        EXPECT_EQ(popUp->getShownTag(), s.shownTag);
    }
}

// ---- questions of the idle tick ----

TEST(TavorSorrelEditUpdates, HoverPopUpOnlyForKnobAndSwitchTags)
{
    // Samples the ends of each accepted run: 0 and 162, 195, 200, 283 and 288, and 319 and 320.
    // Their neighbours 163, 194, 196, 199, 201, 282, 289 and 318, 321 are rejected.
    const int32_t yes[] = {0, 1, 100, 162, 195, 200, 283, 285, 288, 319, 320};
    const int32_t no[] = {-1,  -200, 163, 194, 196, 199, 201, 282,
                          289, 290,  318, 321, 322, 490, 508};
    for (const int32_t t : yes) EXPECT_TRUE(TavorSorrelEdit::hasHoverPopup(t)) << t;
    for (const int32_t t : no) EXPECT_FALSE(TavorSorrelEdit::hasHoverPopup(t)) << t;
}

TEST(TavorSorrelEditUpdates, PointInViewIsHalfOpenAndGivesTheTruncatedTopLeft)
{
    // Fractional edges show that left and top are truncated (10.7 gives 10) and which edges count
    // as inside.
    CView view(CRect(10.7, 20.2, 110.7, 70.2));
    struct Case
    {
        CPoint p;
        bool inside;
        int32_t left, top;
    };
    // Left and top edges are inside, right and bottom outside. So 110.6 is in, while 110.7, 70.2,
    // 10.6 and 20.1 are out. Outputs are 10 and 20 on a hit and 0 on a miss.
    const Case cases[] = {
        {{10.7, 20.2}, true, 10, 20}, {{110.6, 70.1}, true, 10, 20}, {{110.7, 30}, false, 0, 0},
        {{50, 70.2}, false, 0, 0},    {{10.6, 30}, false, 0, 0},     {{50, 20.1}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting at -7 shows the outputs are written even on a miss.
        int32_t left = -7;
        int32_t top = -7;
        EXPECT_EQ(TavorSorrelEdit::pointInView(c.p, &left, &top, &view), c.inside)
            << c.p.x << "," << c.p.y;
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
    int32_t left = -7;
    int32_t top = -7;
    // With a null view the answer is false and both outputs are zeroed.
    EXPECT_FALSE(TavorSorrelEdit::pointInView(CPoint(50, 50), &left, &top, nullptr));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
}

TEST(TavorSorrelEditUpdates, RefreshRequestIsAnsweredOnce)
{
    EditorRig rig;
    // A rig fresh from opening holds one pending request. Taking it clears it, so the second call
    // gives 0.
    EXPECT_EQ(rig.editor().takeRefreshRequest(), 1);
    EXPECT_EQ(rig.editor().takeRefreshRequest(), 0);
}

TEST(TavorSorrelEditUpdates, ChordTextIsCopiedWithItsEndOnlyWhileOpen)
{
    EditorRig rig;
    char chord[160];
    // Filled with 'x' to count the bytes written: an empty text writes only its terminator.
    std::memset(chord, 'x', sizeof(chord));
    rig.editor().getChordSequenceText(chord);
    EXPECT_EQ(chord[0], '\0'); // an empty sequence before anything is typed
    EXPECT_EQ(chord[1], 'x');
}

// ---- faults: calls the step displays and the pad cannot take ----

TEST(TavorSorrelEditUpdates, StepDisplayCallsOnAClosedWindowDoNothing)
{
    EditorRig rig;
    rig.close();
    TavorSorrelEdit& e = rig.editor();
    const std::vector<float> values(16, 0.5f);
    // Values and a current step are sent to a closed window. Afterwards every row, including 7 and
    // -1, must give null.
    e.setArpStepValues(values.data(), 16, 0);
    e.setArpCurrentStep(3);
    for (const int32_t row : {0, 1, 2, 7, -1}) EXPECT_EQ(e.getArpStepValues(row), nullptr) << row;
}

TEST(TavorSorrelEditUpdates, StepDisplaysTakeRowsStepsAndCountsTheyHave)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    std::vector<float> values(40);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) / 40.0f;
    // Row 1 gets i/40 for i from 0 to 15. The getter hands back the display's own array, so
    // element 15 reads 15/40.
    e.setArpStepValues(values.data(), 16, 1);
    EXPECT_EQ(e.getArpStepValues(1), e.getStepDisplay(1)->getValues());
    EXPECT_FLOAT_EQ(e.getArpStepValues(1)[15], 15.0f / 40.0f);
    // Any row past 1 is the third display.
    e.setArpStepValues(values.data() + 1, 16, 9);
    EXPECT_FLOAT_EQ(e.getStepDisplay(2)->getValues()[0], 1.0f / 40.0f);
    EXPECT_EQ(e.getArpStepValues(-4), e.getStepDisplay(2)->getValues());
    // More values than steps, a negative count or no values change nothing.
    e.setArpStepValues(values.data() + 20, 40, 1);
    e.setArpStepValues(values.data() + 20, -3, 1);
    e.setArpStepValues(nullptr, 16, 1);
    // Row 1 still starts at values[0], which is 0, not at values[20], which is 0.5.
    EXPECT_FLOAT_EQ(e.getArpStepValues(1)[0], 0.0f);
    // Step 5 is taken; 16 and INT_MIN are rejected, so every display keeps 5.
    e.setArpCurrentStep(5);
    e.setArpCurrentStep(16);
    e.setArpCurrentStep(INT_MIN);
    for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(e.getStepDisplay(row)->getCurrentStep(), 5);
}

TEST(TavorSorrelEditUpdates, PadCallsPastItsPointsOrTrajectoryLengthDoNothing)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    // The pad in the lid pane has one point, so every index but 0 is past its points.
    auto* pad = dynamic_cast<CComposant2D*>(findTaggedControl(*e.getPane(Pane::Lid), 408));
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->getPointCount(), 1);
    // -1, indexes from 1 upward and the int extremes are each past the single point; these calls
    // must return without crashing.
    for (const int32_t index : {-1, 1, 15, 16, 17, INT_MAX, INT_MIN})
    {
        e.set2DPadPointState(index, 1);
        e.set2DPadPoint(index, 0.5f, 0.5f);
    }
    std::vector<float> xs(1000, 0.25f);
    std::vector<float> ys(1000, 0.75f);
    // A 1000-point trajectory is cut to the pad's trajectory length rather than rejected.
    e.set2DPadTrajectory(0, xs.data(), ys.data(), 1000);
    EXPECT_EQ(pad->getTrajectoryCount(0), pad->getTrajectoryLength());
    // Point 3, INT_MAX and null arrays are rejected, leaving the cut trajectory of point 0
    // unchanged.
    e.set2DPadTrajectory(3, xs.data(), ys.data(), 10);
    e.set2DPadTrajectory(INT_MAX, xs.data(), ys.data(), 10);
    e.set2DPadTrajectory(0, nullptr, nullptr, 10);
    EXPECT_EQ(pad->getTrajectoryCount(0), pad->getTrajectoryLength());
    // After closing, every pad call, even ones valid above, must return without effect; the test
    // passes by finishing.
    rig.close();
    e.set2DPadPointState(0, 1);
    e.set2DPadPointValue(409, 410, 0);
    e.set2DPadPoint(0, 0.5f, 0.5f);
    e.set2DPadTrajectory(0, xs.data(), ys.data(), 10);
    e.set2DPadMode(1);
    e.set2DPadFlags(1.0f, 1.0f);
}

// ---- fault: hits only from controls the user can see ----

TEST(TavorSorrelEditUpdates, HitTestFindsControlsOfShownPanesOnly)
{
    EditorRig rig;
    TavorSorrelEdit& e = rig.editor();
    // DELAY_DRYWET sits on the effects page, which covers the closed grille.
    CControl* knob = findTaggedControl(*e.getPane(Pane::EffectsPage), 132);
    ASSERT_NE(knob, nullptr);
    // Centre in frame coordinates, the space findTagAt is asked in.
    const CPoint c = centreInFrame(*knob);
    const auto x = static_cast<int32_t>(c.x);
    const auto y = static_cast<int32_t>(c.y);
    e.showGrillePanel(3.0f);
    EXPECT_EQ(e.findTagAt(x, y), 132);
    e.showGrillePanel(0.0f);
    // With the grille closed, the same point must not answer 132, because controls count only
    // while their pane is shown.
    EXPECT_NE(e.findTagAt(x, y), 132);
    // A control shown in the frame answers as the builder would.
    CControl* pwm = findTaggedControl(rig.frame(), 28);
    ASSERT_NE(pwm, nullptr);
    const CPoint p = centreInFrame(*pwm);
    EXPECT_EQ(e.findTagAt(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)), 28);
    // Hiding the control removes it from hit tests even though it stays in the frame.
    pwm->setVisible(false);
    EXPECT_NE(e.findTagAt(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)), 28);
}
