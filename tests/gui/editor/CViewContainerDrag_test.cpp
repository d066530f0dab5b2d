// The browser pane's dragging, on an offscreen frame with injected presses and moves.
#include "gui/editor/CViewContainerDrag.h"

#include <gtest/gtest.h>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CViewPreset.h"
#include "gui/controls/CViewPresetCallback.h"
#include "gui/toolkit/CTextEdit.h"
#include "support/gui/FakePresetCatalogue.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/PressCountingView.h"

namespace
{

// A browser pane of 200 x 100 at (300, 200) in an 800 x 600 frame, kept below a band of 60.
struct DragFixture
{
    // The pane is a child of the 800 x 600 frame. After addView the pane holds the child, which
    // covers frame pixels 310..350 by 210..250.
    FrameHarness harness{800, 600};
    CViewContainerDrag* pane = harness.add(new CViewContainerDrag(CRect(300, 200, 500, 300)));
    PressCountingView* child = new PressCountingView(CRect(10, 10, 50, 50));
    DragFixture()
    {
        pane->addView(child);
        // The pane's top may not move above y = 60.
        pane->setMinimumTop(60);
    }
    CPoint topLeft() const { return pane->getViewSize().getTopLeft(); }
};

TEST(CViewContainerDrag, DraggingTheBackgroundMovesThePaneAndItsMouseArea)
{
    DragFixture f;
    // The point (400, 250) lies inside the pane but right of the child, so the press lands on the
    // bare background and starts a drag.
    f.harness.press(400, 250);
    f.harness.move(430.7, 240.2);
    // The travel is (30.7, -9.8), which truncates to (30, -9): 300 + 30 = 330 and 200 - 9 = 191.
    EXPECT_EQ(f.topLeft(), CPoint(330, 191)); // travel truncated towards zero
    EXPECT_EQ(f.pane->getMouseableArea(), f.pane->getViewSize());
    // The travel is measured from (430.7, 240.2): (-10.7, 19.8) truncates to (-10, 19), moving the
    // pane from (330, 191) to (320, 210).
    f.harness.move(420, 260);
    EXPECT_EQ(f.topLeft(), CPoint(320, 210)); // travel from the last point
    f.harness.release(420, 260);
    EXPECT_FALSE(f.pane->isDragging());
    // The child moved with the pane: a press on it lands.
    f.harness.press(320 + 20, 210 + 20);
    EXPECT_EQ(f.child->presses, 1);
}

TEST(CViewContainerDrag, PressOnAChildGoesToTheChildAndDoesNotDrag)
{
    DragFixture f;
    // The point (320, 220) lies within the child's frame rectangle.
    f.harness.press(320, 220);
    EXPECT_EQ(f.child->presses, 1);
    EXPECT_FALSE(f.pane->isDragging());
    f.harness.move(400, 400);
    EXPECT_EQ(f.topLeft(), CPoint(300, 200));
}

TEST(CViewContainerDrag, MoveThatWouldLeaveTheParentOrPassTheBandFreezesThatAxis)
{
    struct Case
    {
        const char* what;
        CCoord dx, dy;
        CPoint expected;
    };
    // Each case presses at (450, 280) on the 200 x 100 pane. A move that takes an edge past 0,
    // past 800 or 600, or above 60 leaves that axis unmoved, while the other axis still moves.
    // Landing exactly on a limit is allowed: -300 puts the left edge at 0, and -140 puts the top
    // at 60.
    const Case cases[] = {
        {"left edge past 0", -301, 5, {300, 205}},
        {"left edge exactly at 0", -300, 5, {0, 205}},
        {"right edge past the width", 301, -5, {300, 195}},
        {"right edge exactly at the width", 300, -5, {600, 195}},
        {"top above the band", 7, -141, {307, 200}},
        {"top exactly at the band", 7, -140, {307, 60}},
        {"bottom past the height", -7, 301, {293, 200}},
        {"bottom exactly at the height", -7, 300, {293, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DragFixture f;
        f.harness.press(450, 280);
        f.harness.move(450 + c.dx, 280 + c.dy);
        EXPECT_EQ(f.topLeft(), c.expected);
    }
}

TEST(CViewContainerDrag, ReleaseOutsideThePaneEndsTheDragAtTheNextMove)
{
    DragFixture f;
    f.harness.press(450, 280);
    f.harness.move(460, 280);
    ASSERT_EQ(f.topLeft(), CPoint(310, 200));
    // The release happened outside the frame: the pane only sees a move without buttons.
    f.harness.move(470, 290, 0);
    EXPECT_FALSE(f.pane->isDragging());
    EXPECT_EQ(f.topLeft(), CPoint(310, 200));
    // Once the drag has ended, a move with the left button held does nothing without a new press.
    f.harness.move(500, 300, kLButton);
    EXPECT_EQ(f.topLeft(), CPoint(310, 200));
}

TEST(CViewContainerDrag, AnyOfTheFiveButtonsKeepsTheDragGoingButAModifierAloneDoesNot)
{
    for (const int32_t buttons : {kLButton, kMButton, kRButton, kButton4, kButton5})
    {
        DragFixture f;
        f.harness.press(450, 280, buttons);
        f.harness.move(455, 285, buttons);
        EXPECT_EQ(f.topLeft(), CPoint(305, 205)) << buttons;
    }
    DragFixture f;
    f.harness.press(450, 280);
    // Shift and Control with no mouse button count as no buttons, so the drag ends.
    f.harness.move(455, 285, kShift | kControl);
    EXPECT_FALSE(f.pane->isDragging());
}

// The preset browser in a drag pane, with a rename under way when the pane is dragged.
class NoFileDialog : public CViewPresetCallback
{
public:
    // Returns 0 and gives an empty name, so no file dialog takes part in the rename.
    int32_t selectFile(char*, int32_t, int32_t, int32_t) override { return 0; }
    void getFileName(const char*, char* name) override { name[0] = '\0'; }
};

TEST(CViewContainerDrag, RenameFieldOfTheBrowserFollowsThePaneItIsDraggedWith)
{
    FakePresetCatalogue fake;
    fake.presets = FakePresetCatalogue::makePresets(10);
    CInterfaceEffetVst effect(&fake);
    NoFileDialog files;
    FrameHarness h(2000, 1200);
    // The pane is 1940 x 1040 at (20, 80), with its top kept at or below 60.
    auto* pane = h.add(new CViewContainerDrag(CRect(20, 80, 1960, 1120)));
    pane->setMinimumTop(60);
    auto background = makeOwned<CBitmap>(CCoord(1900), CCoord(1000));
    auto* view = new CViewPreset(&files, CRect(20, 20, 1920, 1020), nullptr, 460, &effect,
                                 background.get(), 3, 1.0);
    pane->addView(view);
    view->setPresetKind(1);
    // Rename the bank of row 1 from the entry menu.
    const CPoint row =
        view->parentToFrame(view->getRowRect(0, 1).getCenter() + view->getViewSize().getTopLeft());
    h.press(row.x, row.y, kRButton);
    h.release(row.x, row.y);
    const CPoint entry = view->parentToFrame(view->getMenuEntryRect(1).getCenter() +
                                             view->getViewSize().getTopLeft());
    h.press(entry.x, entry.y);
    h.release(entry.x, entry.y);
    CTextEdit* field = view->getRenameField();
    ASSERT_TRUE(view->isRenameFieldShown());
    const CRect before = field->getViewSize();

    // Drag the pane by its bare margin.
    h.press(25, 85);
    h.move(35, 97);
    // This buttonless move ends the drag, so its travel of (-4, 4) is dropped and the pane stays
    // at (20 + 10, 80 + 12).
    h.move(31, 101, 0);
    EXPECT_EQ(pane->getViewSize().getTopLeft(), CPoint(30, 92));
    ASSERT_TRUE(view->isRenameFieldShown());
    CRect expected = before;
    expected.offset(10, 12);
    // The rename field moves by the same (10, 12) as the pane, in both its view size and its
    // mouseable area.
    EXPECT_EQ(field->getViewSize(), expected);
    EXPECT_EQ(field->getMouseableArea(), expected);
}

} // namespace
