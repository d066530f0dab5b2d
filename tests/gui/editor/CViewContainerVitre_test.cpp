// The page pane's click-away mark, on an offscreen frame with injected presses.
#include "gui/editor/CViewContainerVitre.h"

#include <gtest/gtest.h>

#include "support/gui/FrameHarness.h"
#include "support/gui/PressCountingView.h"

namespace
{

// A page pane at (100, 100) of 400 x 300 with one 40 x 40 control at (100, 100) inside it, so
// the control covers frame pixels 200..239 in both directions.
struct VitreFixture
{
    FrameHarness harness{800, 600};
    CViewContainerVitre* pane = harness.add(new CViewContainerVitre(CRect(100, 100, 500, 400)));
    // The control sits at (100, 100) inside the pane at (100, 100), so it covers frame pixels
    // 200..239.
    PressCountingView* control = new PressCountingView(CRect(100, 100, 140, 140));
    VitreFixture() { pane->addView(control); }
};

TEST(CViewContainerVitre, PressSetsOrClearsTheClickAwayMarkByTheDistanceToTheNearestControl)
{
    struct Case
    {
        const char* what;
        int32_t before;
        CCoord x, y;
        int32_t after;
    };
    // A press on the control clears the mark, and a press 10 px away leaves it as it was. Presses
    // 25 px away or 15 px diagonally from the corner set it.
    const Case cases[] = {
        {"on the control", 1, 220, 220, 0},
        {"10 px right of the control keeps a set mark", 1, 249, 220, 1},
        {"10 px right of the control keeps a clear mark", 0, 249, 220, 0},
        {"10 px above the control", 0, 220, 190, 0},
        {"25 px right of the control", 0, 264, 220, 1},
        {"25 px below the control", 0, 220, 264, 1},
        {"diagonal 15 px from the corner", 0, 254, 254, 1},
        {"far from every control", 0, 400, 350, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VitreFixture f;
        // A press on the bare background first sets the mark for the cases that start with it set.
        if (c.before == 1) f.harness.press(400, 350); // bare background: sets the mark
        f.harness.release(400, 350);
        ASSERT_EQ(f.pane->getClickAwayMark(), c.before);
        f.harness.press(c.x, c.y);
        f.harness.release(c.x, c.y);
        EXPECT_EQ(f.pane->getClickAwayMark(), c.after);
    }
}

TEST(CViewContainerVitre, PressStillReachesTheControlAndTakingTheMarkClearsIt)
{
    VitreFixture f;
    f.harness.press(220, 220);
    EXPECT_EQ(f.control->presses, 1);
    f.harness.release(220, 220);
    f.harness.press(450, 380);
    // takeClickAwayMark returns the mark and clears it, so a second call returns 0.
    EXPECT_EQ(f.pane->takeClickAwayMark(), 1);
    EXPECT_EQ(f.pane->takeClickAwayMark(), 0);
}

TEST(CViewContainerVitre, HiddenControlDoesNotCountAsNear)
{
    VitreFixture f;
    // Once hidden, the control no longer counts: a press on its place sets the mark as if on bare
    // background.
    f.control->setVisible(false);
    f.harness.press(220, 220);
    EXPECT_EQ(f.pane->getClickAwayMark(), 1);
}

} // namespace
