#include "gui/toolkit/CFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CDrawContext.h"
#include "support/gui/FrameHarness.h"

namespace
{
// Records the input it receives, answering presses, wheel and keys as told.
class ProbeView : public CView
{
public:
    ProbeView(const CRect& size, std::string name, std::vector<std::string>& log,
              CMouseEventResult pressAnswer = kMouseEventHandled)
        : CView(size), name_(std::move(name)), log_(log), pressAnswer_(pressAnswer)
    {
    }
    CMouseEventResult onMouseDown(CPoint& p, const CButtonState&) override
    {
        record("down", p);
        return pressAnswer_;
    }
    CMouseEventResult onMouseMoved(CPoint& p, const CButtonState&) override
    {
        record("move", p);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& p, const CButtonState&) override
    {
        record("up", p);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& p, const CButtonState&) override
    {
        record("enter", p);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& p, const CButtonState&) override
    {
        record("exit", p);
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const CMouseWheelAxis&, const float& d,
                 const CButtonState&) override
    {
        log_.push_back(name_ + " wheel " + std::to_string(static_cast<int>(d)));
        return takesWheel;
    }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        log_.push_back(name_ + " key " + std::to_string(key.virt));
        return keyAnswer;
    }
    void takeFocus() override { log_.push_back(name_ + " takeFocus"); }
    void looseFocus() override { log_.push_back(name_ + " looseFocus"); }

    bool takesWheel = true;
    int32_t keyAnswer = 1;

private:
    void record(const char* what, const CPoint& p)
    {
        log_.push_back(name_ + " " + what + " " + std::to_string(static_cast<int>(p.x)) + "," +
                       std::to_string(static_cast<int>(p.y)));
    }
    std::string name_;
    std::vector<std::string>& log_;
    CMouseEventResult pressAnswer_;
};

// A container that logs the keys passed on to it.
class KeyContainer : public CViewContainer
{
public:
    KeyContainer(const CRect& size, std::vector<std::string>& log) : CViewContainer(size), log_(log)
    {
    }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        log_.push_back("pane key " + std::to_string(key.virt));
        return key.virt == VKEY_RETURN ? 1 : -1;
    }

private:
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;
} // namespace

TEST(FrameRouting, HandledPressSendsMovesAndReleaseToThatViewWherever)
{
    Log log;
    FrameHarness h(100, 100);
    h.add(new ProbeView(CRect(0, 0, 50, 50), "back", log));
    h.add(new ProbeView(CRect(10, 10, 30, 30), "knob", log));
    EXPECT_EQ(h.press(20, 20), kMouseEventHandled);
    h.move(80, 80);
    h.move(-5, 3);
    h.release(90, 90);
    // After the release a move is no longer routed to the knob.
    h.move(70, 70, 0);
    EXPECT_EQ(log, (Log{"knob enter 20,20", "knob down 20,20", "knob move 80,80", "knob move -5,3",
                        "knob up 90,90", "knob exit 90,90"}));
}

TEST(FrameRouting, PressNotTakenFallsThroughToTheViewBehind)
{
    struct Case
    {
        CMouseEventResult front;
        Log expected;
    };
    const Case cases[] = {
        {kMouseEventNotHandled,
         {"front enter 5,5", "front down 5,5", "back down 5,5", "back up 6,6"}},
        {kMouseEventNotImplemented,
         {"front enter 5,5", "front down 5,5", "back down 5,5", "back up 6,6"}},
        // Taken without wanting the rest: nothing behind sees the press, nobody the release.
        {kMouseDownEventHandledButDontNeedMovedOrUpEvents, {"front enter 5,5", "front down 5,5"}},
    };
    for (const Case& c : cases)
    {
        Log log;
        FrameHarness h(100, 100);
        h.add(new ProbeView(CRect(0, 0, 50, 50), "back", log));
        h.add(new ProbeView(CRect(0, 0, 20, 20), "front", log, c.front));
        h.press(5, 5);
        h.release(6, 6);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(FrameRouting, NestedViewsGetPointsInTheirContainersCoordinates)
{
    Log log;
    FrameHarness h(200, 200);
    auto* pane = h.add(new CViewContainer(CRect(50, 40, 150, 140)));
    pane->addView(new ProbeView(CRect(10, 10, 30, 30), "inner", log));
    // Hidden and mouse-disabled views take no press.
    auto* hidden = new ProbeView(CRect(0, 0, 100, 100), "hidden", log);
    hidden->setVisible(false);
    pane->addView(hidden);
    auto* deaf = new ProbeView(CRect(0, 0, 100, 100), "deaf", log);
    deaf->setMouseEnabled(false);
    pane->addView(deaf);
    EXPECT_EQ(h.press(65, 55), kMouseEventHandled);
    h.move(70, 60);
    h.release(70, 60);
    EXPECT_EQ(h.press(100, 100), kMouseEventNotHandled);
    CPoint last;
    h.frame().getCurrentMouseLocation(last);
    EXPECT_EQ(last, CPoint(100, 100));
    // Looking a view up by position sees the topmost visible one, mouse or not.
    EXPECT_EQ(pane->getViewAt(CPoint(15, 15)), deaf);
    EXPECT_EQ(log, (Log{"inner enter 15,15", "inner down 15,15", "inner move 20,20",
                        "inner up 20,20", "inner exit 50,60"}));
}

TEST(FrameRouting, PointerEntersAndExitsTheViewUnderIt)
{
    Log log;
    FrameHarness h(100, 100);
    h.add(new ProbeView(CRect(0, 0, 20, 20), "a", log));
    h.add(new ProbeView(CRect(40, 0, 60, 20), "b", log));
    h.move(5, 5, 0);
    h.move(45, 5, 0);
    h.move(90, 90, 0);
    EXPECT_EQ(log, (Log{"a enter 5,5", "a move 5,5", "a exit 45,5", "b enter 45,5", "b move 45,5",
                        "b exit 90,90"}));
    EXPECT_EQ(h.frame().getMouseOverView(), nullptr);
}

TEST(FrameRouting, WheelGoesToTheTopmostViewThatTakesIt)
{
    Log log;
    FrameHarness h(100, 100);
    h.add(new ProbeView(CRect(0, 0, 50, 50), "back", log));
    auto* front = h.add(new ProbeView(CRect(0, 0, 20, 20), "front", log));
    EXPECT_TRUE(h.wheel(5, 5, 2));
    front->takesWheel = false;
    EXPECT_TRUE(h.wheel(5, 5, -1));
    EXPECT_FALSE(h.wheel(80, 80, 1));
    EXPECT_FALSE(h.wheel(5, 5, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(log, (Log{"front wheel 2", "front wheel -1", "back wheel -1"}));
}

TEST(FrameFocus, KeysGoToTheFocusViewThenItsContainersThenBackToTheCaller)
{
    Log log;
    FrameHarness h(100, 100);
    auto* pane = h.add(new KeyContainer(CRect(0, 0, 100, 100), log));
    auto* field = new ProbeView(CRect(0, 0, 10, 10), "field", log);
    auto* other = new ProbeView(CRect(20, 0, 30, 10), "other", log);
    pane->addView(field);
    pane->addView(other);

    EXPECT_EQ(h.keyDown(VKEY_UP), -1); // no focus view: nobody sees the key
    EXPECT_TRUE(h.frame().setFocusView(field));
    EXPECT_EQ(h.keyDown(VKEY_UP), 1);
    field->keyAnswer = -1;
    EXPECT_EQ(h.keyDown(VKEY_RETURN), 1);
    EXPECT_EQ(h.keyDown(VKEY_ESCAPE), -1);
    EXPECT_TRUE(h.frame().setFocusView(other));
    EXPECT_EQ(log, (Log{"field takeFocus", "field key 12", "field key 4", "pane key 4",
                        "field key 6", "pane key 6", "field looseFocus", "other takeFocus"}));

    // A view outside the frame cannot take the focus; removing the focus view clears it.
    auto loose = makeOwned<CView>(CRect(0, 0, 1, 1));
    EXPECT_FALSE(h.frame().setFocusView(loose.get()));
    log.clear();
    pane->removeView(other);
    EXPECT_EQ(h.frame().getFocusView(), nullptr);
    EXPECT_EQ(log, (Log{"other looseFocus"}));
    EXPECT_EQ(h.keyDown(VKEY_UP), -1);
}

TEST(FrameRouting, ViewRemovedDuringItsOwnPressIsNotUsedAfterwards)
{
    struct SelfRemoving : CView
    {
        using CView::CView;
        CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
        {
            getParentView()->removeView(this);
            return kMouseEventHandled;
        }
    };
    FrameHarness h(50, 50);
    h.add(new SelfRemoving(CRect(0, 0, 50, 50)));
    EXPECT_EQ(h.press(5, 5), kMouseEventHandled);
    h.move(6, 6);
    h.release(6, 6);
    EXPECT_EQ(h.frame().getNbViews(), 0);
}

TEST(FrameUpdate, OnlyInvalidOrDirtyViewsAreRedrawn)
{
    FrameHarness h(100, 50);
    auto* a = h.add(new PaintView(CRect(0, 0, 40, 40), nullptr));
    auto* b = h.add(new PaintView(CRect(50, 0, 90, 40), nullptr));
    auto* control = h.add(new CControl(CRect(0, 40, 10, 50)));
    h.render();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_FALSE(control->isDirty());
    EXPECT_FALSE(h.update());

    b->invalid();
    EXPECT_EQ(h.frame().getInvalidArea(), CRect(50, 0, 90, 40));
    EXPECT_TRUE(h.update());
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);

    // Marked dirty without invalidation: still redrawn at the next update.
    a->setDirty(true);
    EXPECT_TRUE(h.update());
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 2);

    // A control whose value differs from the one it last drew redraws too.
    control->setValue(0.7f);
    EXPECT_TRUE(control->isDirty());
    EXPECT_TRUE(h.update());
    EXPECT_FALSE(control->isDirty());
    EXPECT_EQ(control->getLastDrawnValue(), 0.7f);
    EXPECT_FALSE(h.update());

    // An unchanged rectangle does not invalidate, so a view may set it while drawing.
    a->setViewSize(a->getViewSize());
    EXPECT_TRUE(h.frame().getInvalidArea().isEmpty());
}

TEST(FrameUpdate, ViewsMayChangeTheTreeWhileTheyDraw)
{
    FrameHarness h(60, 20, kBlackCColor);
    PaintView* victim = nullptr;
    PaintView* added = nullptr;
    bool changed = false;
    h.add(new PaintView(CRect(0, 0, 20, 20),
                        [&](CDrawContext*, const CRect&)
                        {
                            if (changed) return;
                            changed = true;
                            h.frame().removeView(victim);
                            added = h.add(new PaintView(CRect(40, 0, 60, 20),
                                                        [](CDrawContext* c, const CRect& r)
                                                        {
                                                            c->setFillColor(kRedCColor);
                                                            c->drawRect(r, kDrawFilled);
                                                        }));
                        }));
    victim = h.add(new PaintView(CRect(20, 0, 40, 20), nullptr));
    h.render();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(h.frame().getNbViews(), 2);
    // The view added while drawing is drawn at the next update.
    h.update();
    EXPECT_EQ(added->draws, 1);
    EXPECT_EQ(h.pixel(50, 10), kRedCColor);
}

TEST(ViewContainer, DetachWithoutReleaseHandsTheReferenceBack)
{
    static int alive = 0;
    struct Counted : CView
    {
        explicit Counted(const CRect& r) : CView(r) { ++alive; }
        ~Counted() override { --alive; }
    };
    {
        auto container = makeOwned<CViewContainer>(CRect(0, 0, 10, 10));
        auto* v = new Counted(CRect(0, 0, 5, 5));
        EXPECT_TRUE(container->addView(v));
        EXPECT_FALSE(container->addView(v)); // already has a parent
        EXPECT_TRUE(container->removeView(v, false));
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(v->getNbReference(), 1);
        EXPECT_EQ(v->getParentView(), nullptr);
        EXPECT_TRUE(container->addView(v));
        EXPECT_TRUE(container->removeView(v, true));
        EXPECT_EQ(alive, 0);
        container->addView(new Counted(CRect(0, 0, 5, 5)));
        container->addView(new Counted(CRect(0, 0, 5, 5)));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}
