/*
 * Checks the defaults of the update-receiver interface and hide and show through ShownState,
 * always calling through a CReceptionMiseAJourComposant reference or pointer. ValueOnly overrides
 * only updateValue, so every other operation shows its inherited answer. Hideable passes setShown
 * to its ShownState and counts its living instances in aliveControls, so the tests can see that a
 * hidden control stays alive and is destroyed once its owner closes.
 */
#include "gui/controls/CReceptionMiseAJourComposant.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gui/controls/ShownState.h"
#include "support/gui/FrameHarness.h"

namespace
{
// Shared by every test: each Hideable adds one when built and removes one when destroyed, so the
// exact counts expected below hold only if earlier tests released all their Hideables.
int aliveControls = 0;

// A control that overrides nothing but the value update.
class ValueOnly : public CControl, public CReceptionMiseAJourComposant
{
public:
    ValueOnly(IControlListener* listener, int32_t tag)
        : CControl(CRect(0, 0, 10, 10), listener, tag)
    {
    }
    void updateValue(int32_t, float value) override
    {
        // Clamps into [0, 1]: the 1.7 sent below is stored as 1.0.
        setValue(std::clamp(value, 0.0f, 1.0f));
        invalid();
    }
};

// A control the plug-in side can hide and show; counts the living instances.
class Hideable : public CControl, public CReceptionMiseAJourComposant
{
public:
    explicit Hideable(const CRect& r) : CControl(r) { ++aliveControls; }
    ~Hideable() override { --aliveControls; }
    void updateValue(int32_t, float value) override { setValue(value); }
    // ShownState::apply receives the control itself; the tests below show it detaching the control
    // on 0 and re-adding it on 1, and ignoring a state it already has.
    void setShown(int32_t, int32_t shown) override { shown_.apply(*this, shown); }
    bool isShown() const { return shown_.isShown(); }

private:
    ShownState shown_;
};
} // namespace

TEST(UpdateReceiver, OperationsNotOverriddenDoNothingAndAnswerNone)
{
    RecordingListener listener;
    auto control = makeOwned<ValueOnly>(&listener, 12);
    CReceptionMiseAJourComposant& r = *control;
    EXPECT_EQ(r.findTagAt(5, 5), -1);
    EXPECT_EQ(r.getReceiverTag(), -1);
    EXPECT_EQ(r.getLookBitmap(), nullptr);
    EXPECT_EQ(r.getEntryText(0), nullptr);
    // Starting at 7 shows that getGeometryAt wrote -1 into each of the four outputs.
    int32_t a = 7, b = 7, c = 7, d = 7;
    r.getGeometryAt(12, 5, 5, a, b, c, d);
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{-1, -1, -1, -1}));
    r.selectSubEntry(12, 1, 2);
    r.selectEntryPath(12, 1, 2, 3);
    r.enableEntry(1, 0);
    r.selectLook(12, 1);
    r.setShown(12, 0);
    r.setKeyState(12, 60, 1);
    r.setAuxState(12, 1, 2);
    r.enableMouse(12, 0);
    EXPECT_TRUE(control->getMouseEnabled());
    EXPECT_TRUE(control->isVisible());

    // A value update is taken without being reported back.
    r.updateValue(12, 1.7f);
    EXPECT_EQ(control->getValue(), 1.0f);
    // No listener event: a value pushed by the plug-in side does not echo back as an edit.
    EXPECT_TRUE(listener.events.empty());
}

TEST(UpdateReceiver, HidingAndShowingRemovesAndAddsOnceAndShowsOnTop)
{
    auto pane = makeOwned<CViewContainer>(CRect(0, 0, 100, 100));
    auto* first = new Hideable(CRect(0, 0, 10, 10));
    auto* hideable = new Hideable(CRect(10, 0, 20, 10));
    auto* last = new Hideable(CRect(20, 0, 30, 10));
    pane->addView(first);
    pane->addView(hideable);
    pane->addView(last);
    CReceptionMiseAJourComposant* registered = hideable; // what the builder keeps

    registered->setShown(1, 1); // already shown: nothing
    EXPECT_EQ(pane->getNbViews(), 3);
    registered->setShown(1, 0);
    EXPECT_EQ(pane->getNbViews(), 2);
    EXPECT_FALSE(pane->isChild(hideable));
    registered->setShown(1, 0); // already hidden: not removed a second time
    EXPECT_EQ(pane->getNbViews(), 2);
    EXPECT_FALSE(hideable->isShown());
    EXPECT_EQ(aliveControls, 3); // hidden, yet alive and reachable through the receiver
    registered->updateValue(1, 0.3f);
    EXPECT_EQ(hideable->getValue(), 0.3f);

    registered->setShown(1, 1);
    EXPECT_EQ(pane->getNbViews(), 3);
    // Re-added as the last child, index 2, so it draws over its two siblings.
    EXPECT_EQ(pane->getView(2), hideable); // on top of its siblings
    EXPECT_EQ(hideable->getParentView(), pane.get());
    registered->setShown(1, 1);
    EXPECT_EQ(pane->getNbViews(), 3);
}

TEST(UpdateReceiver, ControlsHiddenWhenTheEditorClosesAreReleasedWithIt)
{
    {
        FrameHarness h(100, 100);
        auto* pane = h.add(new CViewContainer(CRect(0, 0, 100, 100)));
        auto* hidden = new Hideable(CRect(0, 0, 10, 10));
        auto* focused = new Hideable(CRect(10, 0, 20, 10));
        pane->addView(hidden);
        pane->addView(focused);
        h.frame().setFocusView(focused);
        // Zero buttons: a plain hover, which makes focused the mouse-over view.
        h.move(15, 5, 0);
        EXPECT_EQ(h.frame().getMouseOverView(), focused);
        hidden->setShown(0, 0);
        focused->setShown(0, 0);
        // A hidden control keeps neither the focus nor the hover.
        EXPECT_EQ(h.frame().getFocusView(), nullptr);
        EXPECT_EQ(h.frame().getMouseOverView(), nullptr);
        h.render();
        EXPECT_EQ(aliveControls, 2);
    }
    // Both controls were detached from the pane, yet the count falls to zero once the harness is
    // destroyed.
    EXPECT_EQ(aliveControls, 0);
}
