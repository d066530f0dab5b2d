/*
 * Tests CInterfaceComposantGraphique, which keeps receivers per tag and relays each broadcast to
 * the receivers of that tag in registration order. It answers queries from those receivers: the
 * first non-null entry text, the last receiver's geometry, and a hit test that prefers smaller
 * tags. Skin families are built lazily, once per builder, and the factory methods place controls
 * from those skins either in a given container or in the parent view, registering each one as a
 * receiver of its tag. The plain fixture registers the skin resources once per suite and holds the
 * bitmap cache for each test. The factory fixture wires the product's GUI class to a faked plug-in
 * side before each test.
 */
#include "gui/editor/CInterfaceComposantGraphique.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CElementClavierNouveau.h"
#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/SkinResources.h"
#include "gui/toolkit/CViewContainer.h"
#include "support/gui/FrameHarness.h"
#include "support/gui/RecordingFonctions.h"

namespace
{

// A receiver that writes each call into a shared log under its name.
class LoggingReceiver : public CReceptionMiseAJourComposant
{
public:
    // Keeps a reference to the shared log, so the log must outlive the receiver; in these tests
    // the log is a fixture member and the receivers are locals.
    LoggingReceiver(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log)
    {
    }
    void updateValue(int32_t tag, float value) override { note("updateValue", tag, value); }
    void selectSubEntry(int32_t tag, float e, float) override { note("selectSubEntry", tag, e); }
    void selectEntryPath(int32_t tag, float e, float, float) override
    {
        note("selectEntryPath", tag, e);
    }
    // Logs enabled before entry, so the builder's enableEntry(5, 4, 1) is written as "enableEntry
    // 1 4.000000".
    void enableEntry(float entry, int32_t enabled) override { note("enableEntry", enabled, entry); }
    void selectLook(int32_t tag, int32_t look) override { note("selectLook", tag, look); }
    void setShown(int32_t tag, int32_t shown) override { note("setShown", tag, shown); }
    void setKeyState(int32_t tag, int32_t key, int32_t) override { note("setKeyState", tag, key); }
    void setAuxState(int32_t tag, int32_t first, int32_t) override
    {
        note("setAuxState", tag, first);
    }
    void enableMouse(int32_t tag, int32_t enabled) override { note("enableMouse", tag, enabled); }
    // Answers answerTag only when x equals hitX and ignores y; any other point gives -1.
    int32_t findTagAt(int32_t x, int32_t) override { return x == hitX ? answerTag : -1; }
    const char* getEntryText(int32_t) override { return entryText; }
    void getGeometryAt(int32_t, int32_t, int32_t, int32_t& a, int32_t& b, int32_t& c,
                       int32_t& d) override
    {
        a = geometry[0];
        b = geometry[1];
        c = geometry[2];
        d = geometry[3];
    }

    int32_t hitX = -100;
    int32_t answerTag = -1;
    const char* entryText = nullptr;
    int32_t geometry[4] = {0, 0, 0, 0};

private:
    // std::to_string prints a float with six decimals, so 0.5 is logged as "0.500000", as the
    // expected strings assume.
    void note(const char* op, int32_t a, float b)
    {
        log_.push_back(name_ + " " + op + " " + std::to_string(a) + " " + std::to_string(b));
    }
    std::string name_;
    std::vector<std::string>& log_;
};

// Counts how often each family is built; knob family entries are made without bitmaps.
class CountingBuilder : public CInterfaceComposantGraphique
{
public:
    using CInterfaceComposantGraphique::CInterfaceComposantGraphique;
    void buildKnobSkins() override
    {
        ++knobBuilds;
        // Adds a single entry with null bitmaps, so index 0 exists and index 1 is beyond the
        // table.
        knobSkins().emplace_back(nullptr, nullptr, 128, uint8_t{1}, -1, -1, -1, -1, 20.0f,
                                 uint8_t{0});
    }
    int knobBuilds = 0;
};

class BuilderTest : public ::testing::Test
{
protected:
    // Skin resources are registered once for the whole suite, while the bitmap cache is retained
    // and released around each test as a pair.
    static void SetUpTestSuite() { registerSkinResources(); }
    void SetUp() override { retainBitmapCache(); }
    void TearDown() override { releaseBitmapCache(); }

    std::vector<std::string> log_;
};

// The product's builder at 100% with the plug-in side faked, on a container of the editor's size.
class BuilderFactoryTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        gui_.setEffectInterface(&effect_);
        gui_.setGuiSize(0, 1.0, 1.0, parent_.get(), nullptr);
    }

    RecordingFonctions functions_;
    // Declared after functions_ because members are built in declaration order and the effect
    // takes functions_'s address. gui_ likewise follows parent_, whose pointer it is given.
    CInterfaceEffetVst effect_{&functions_};
    // The parent matches the editor's size. The pane sits at (100, 200) and serves as the
    // container whose offset the factory tests check.
    SharedPointer<CViewContainer> parent_ = makeOwned<CViewContainer>(CRect(0, 0, 2800, 1684));
    SharedPointer<CViewContainer> pane_ = makeOwned<CViewContainer>(CRect(100, 200, 900, 600));
    CTavorSorrelInterfaceGUI gui_{parent_.get()};
    RecordingListener listener_;
};

} // namespace

TEST_F(BuilderTest, EveryBroadcastReachesTheTagsReceiversInRegistrationOrder)
{
    CInterfaceComposantGraphique builder(nullptr);
    LoggingReceiver a("A", log_), b("B", log_), c("C", log_);
    builder.registerReceiver(5, &a);
    builder.registerReceiver(7, &b);
    builder.registerReceiver(5, &c);

    const std::vector<std::pair<std::string, std::function<void(int32_t)>>> broadcasts = {
        {"updateValue 5 0.500000", [&](int32_t t) { builder.updateValue(t, 0.5f); }},
        {"selectLook 5 1.000000", [&](int32_t t) { builder.selectLook(t, 1); }},
        {"setShown 5 0.000000", [&](int32_t t) { builder.setShown(t, 0); }},
        {"setKeyState 5 60.000000", [&](int32_t t) { builder.setKeyState(t, 60, 1); }},
        {"setAuxState 5 3.000000", [&](int32_t t) { builder.setAuxState(t, 3, 4); }},
        {"selectSubEntry 5 2.000000", [&](int32_t t) { builder.selectSubEntry(t, 2, 1); }},
        {"selectEntryPath 5 2.000000", [&](int32_t t) { builder.selectEntryPath(t, 2, 1, 0); }},
        {"enableEntry 1 4.000000", [&](int32_t t) { builder.enableEntry(t, 4, 1); }},
        {"enableMouse 5 0.000000", [&](int32_t t) { builder.enableMouse(t, 0); }},
    };
    // Each broadcast to tag 5 must reach A and then C, skipping B on tag 7. The same call to tag 6
    // must reach nobody.
    for (const auto& [expected, call] : broadcasts)
    {
        log_.clear();
        call(5);
        EXPECT_EQ(log_, (std::vector<std::string>{"A " + expected, "C " + expected}));
        log_.clear();
        call(6); // no receivers
        EXPECT_TRUE(log_.empty());
    }
}

TEST_F(BuilderTest, EntryTextIsTheFirstNonNullAnswerOfTheTag)
{
    CInterfaceComposantGraphique builder(nullptr);
    LoggingReceiver a("A", log_), b("B", log_), c("C", log_);
    b.entryText = "other tag";
    c.entryText = "second";
    builder.registerReceiver(5, &a);
    builder.registerReceiver(4, &b);
    builder.registerReceiver(5, &c);
    // A answers null and B is on tag 4, so C's "second" is the first non-null answer for tag 5.
    EXPECT_STREQ(builder.getEntryText(5), "second");
    EXPECT_EQ(builder.getEntryText(6), nullptr);
    // With every receiver of tag 5 answering null, the result is null.
    c.entryText = nullptr;
    EXPECT_EQ(builder.getEntryText(5), nullptr);
}

TEST_F(BuilderTest, GeometryIsTheLastReceiversAnswerAndUntouchedWithoutReceivers)
{
    CInterfaceComposantGraphique builder(nullptr);
    LoggingReceiver a("A", log_), c("C", log_);
    a.geometry[0] = 10, a.geometry[1] = 11, a.geometry[2] = 12, a.geometry[3] = 13;
    c.geometry[0] = -1, c.geometry[1] = -1, c.geometry[2] = -1, c.geometry[3] = -1;
    builder.registerReceiver(5, &a);
    builder.registerReceiver(5, &c);
    int32_t g[4] = {7, 7, 7, 7};
    builder.getGeometryAt(5, 0, 0, g[0], g[1], g[2], g[3]);
    // Both receivers write the outputs in turn, so C, registered last, leaves its -1s.
    EXPECT_EQ(std::vector<int32_t>(g, g + 4), std::vector<int32_t>(4, -1));
    int32_t h[4] = {7, 7, 7, 7};
    builder.getGeometryAt(6, 0, 0, h[0], h[1], h[2], h[3]);
    // Tag 6 has no receivers, so the 7s put in beforehand remain.
    EXPECT_EQ(std::vector<int32_t>(h, h + 4), std::vector<int32_t>(4, 7));
}

TEST_F(BuilderTest, HitTestPrefersTheSmallerTagThenTheEarlierRegistration)
{
    CInterfaceComposantGraphique builder(nullptr);
    LoggingReceiver big("big", log_), first("first", log_), second("second", log_);
    big.hitX = first.hitX = second.hitX = 50;
    big.answerTag = 90;
    first.answerTag = 31;
    second.answerTag = 32;
    builder.registerReceiver(90, &big);
    builder.registerReceiver(30, &first);
    builder.registerReceiver(30, &second);
    // big registered first, but tag 30's receivers are asked before tag 90's. Among them, first
    // answers before second, so the result is 31.
    EXPECT_EQ(builder.findTagAt(50, 0), 31);
    first.answerTag = -1;
    // Once first answers -1, the search moves on to second and returns 32.
    EXPECT_EQ(builder.findTagAt(50, 0), 32);
    EXPECT_EQ(builder.findTagAt(51, 0), -1);
}

TEST_F(BuilderTest, FamilyIsBuiltOnceAndEntriesBeyondTheTableAreNull)
{
    CountingBuilder builder(nullptr);
    ASSERT_NE(builder.getKnobSkin(0), nullptr);
    // A repeated call returns the same entry without building again, so knobBuilds stays at 1.
    EXPECT_EQ(builder.getKnobSkin(0), builder.getKnobSkin(0));
    EXPECT_EQ(builder.knobBuilds, 1);
    EXPECT_EQ(builder.getKnobSkin(1), nullptr);
    // Out-of-range indices on either side give null without a rebuild.
    EXPECT_EQ(builder.getKnobSkin(-1), nullptr);
    EXPECT_EQ(builder.knobBuilds, 1);
    // The builder's own families build nothing.
    EXPECT_EQ(builder.getFaderSkin(0), nullptr);
    EXPECT_EQ(builder.getReservedSkin(9, 0), nullptr);
    // Its factory makes nothing then.
    EXPECT_EQ(builder.createKnob(0, 0, 1, 5, 0, 0, nullptr, nullptr), nullptr);
    // Without a parent view and without a container there is nowhere to put a control.
    EXPECT_EQ(builder.createKnob(0, 0, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(builder.getReceiverCount(1), 0);
}

TEST_F(BuilderFactoryTest, FactoryWithoutContainerUsesTheParentAndIgnoresTheOffset)
{
    CBoutonRotatif* loose = gui_.createKnob(200, 300, 12, 4, 1000, 1000, &listener_, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getParentView(), parent_.get());
    // Descriptor 4 gives a 60-pixel square. With no container, the (1000, 1000) offset plays no
    // part in placing it at (200, 300).
    EXPECT_EQ(loose->getViewSize(), CRect(200, 300, 260, 360));
    EXPECT_EQ(gui_.findTagAt(230, 330), 12);
    EXPECT_EQ(gui_.findTagAt(1230, 1330), -1);

    CBoutonRotatif* inPane = gui_.createKnob(20, 30, 13, 4, 100, 200, &listener_, pane_.get());
    ASSERT_NE(inPane, nullptr);
    EXPECT_EQ(inPane->getParentView(), pane_.get());
    EXPECT_EQ(gui_.findTagAt(150, 260), 13); // (20, 30) + (100, 200) + 30
    // Position plus 30 without the pane's offset misses, which shows the offset is applied when a
    // container is given.
    EXPECT_EQ(gui_.findTagAt(50, 60), -1);
    EXPECT_EQ(gui_.getReceiverCount(12), 1);
    EXPECT_EQ(gui_.getReceiverCount(13), 1);
    // A descriptor beyond the table makes nothing and registers nothing.
    EXPECT_EQ(gui_.createKnob(0, 0, 14, 15, 0, 0, &listener_, nullptr), nullptr);
    EXPECT_EQ(gui_.getReceiverCount(14), 0);
}

TEST_F(BuilderFactoryTest, GeometryOfTwoKnobsOnOneTagIsTheLastOnesEvenOffIt)
{
    gui_.createKnob(0, 0, 20, 4, 0, 0, &listener_, nullptr);
    gui_.createKnob(500, 0, 20, 4, 0, 0, &listener_, nullptr);
    int32_t g[4] = {0, 0, 0, 0};
    gui_.getGeometryAt(20, 30, 30, g[0], g[1], g[2], g[3]); // inside the first only
    // The answer is the last-registered knob's, the one at x 500, which gives -1 for a point
    // outside itself even though the first knob contains that point.
    EXPECT_EQ(std::vector<int32_t>(g, g + 4), std::vector<int32_t>(4, -1));
    gui_.getGeometryAt(20, 530, 30, g[0], g[1], g[2], g[3]); // the centre is in frame coordinates
    // The first value is x 530, the centre of the second knob spanning 500..560, given in frame
    // coordinates.
    EXPECT_EQ(std::vector<int32_t>(g, g + 4), (std::vector<int32_t>{530, 30, 30, 30}));
}

TEST_F(BuilderFactoryTest, OnlyParameterControlsAnswerTagOfView)
{
    CView* knob = gui_.createKnob(0, 0, 21, 4, 0, 0, &listener_, nullptr);
    CView* xswitch = gui_.createSwitchXPos(100, 0, 22, 3, 0, 0, &listener_, nullptr);
    CView* kick = gui_.createKick(200, 0, 0, 23, 3, 0, 0, &listener_, nullptr);
    const char* entries[] = {"One", "Two"};
    CView* menu = gui_.createMenu(300, 0, 24, 9, 2, entries, &listener_, nullptr);
    CView* text = gui_.createTextDisplay(400, 0, 25, 3, nullptr, nullptr);
    CView* unlistened = gui_.createKnob(500, 0, 26, 4, 0, 0, nullptr, nullptr);
    EXPECT_EQ(gui_.getTagOfView(knob, 0, 0), 21);
    EXPECT_EQ(gui_.getTagOfView(xswitch, 0, 0), 22);
    // The kick, the menu and the text display give -1 even though they have tags.
    EXPECT_EQ(gui_.getTagOfView(kick, 0, 0), -1);
    EXPECT_EQ(gui_.getTagOfView(menu, 0, 0), -1);
    EXPECT_EQ(gui_.getTagOfView(text, 0, 0), -1);
    EXPECT_EQ(gui_.getTagOfView(unlistened, 0, 0), -1);
    knob->setMouseEnabled(false);
    EXPECT_EQ(gui_.getTagOfView(knob, 0, 0), -1);
    EXPECT_EQ(gui_.getTagOfView(nullptr, 0, 0), -1);
}

TEST_F(BuilderFactoryTest, MenuGetsItsEntriesThePluginValueAndTheSkinFont)
{
    functions_.parameters[265] = 2.0f;
    const char* entries[] = {"Free", "Changed by Note", "Changed by Cycle"};
    CChoix* menu = gui_.createMenu(656, 126, 265, 9, 3, entries, &listener_, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getNbEntries(), 3);
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    EXPECT_EQ(menu->getFont(), gui_.getTextFont());
    // Skin 9 makes the menu 168 by 36 at the given position.
    EXPECT_EQ(menu->getViewSize(), CRect(656, 126, 824, 162));
    // A skin without background gives the empty rectangle wherever it is asked for.
    CChoix* bare = gui_.createMenu(40, 50, 476, 3, 0, nullptr, &listener_, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getViewSize(), CRect());
}

TEST_F(BuilderFactoryTest, PadAndKeyboardLandAtTheSkinsSizeInTheirContainer)
{
    struct Case
    {
        const char* name;
        std::function<CControl*(CViewContainer*)> make;
        int32_t tag;
        CRect rect; // in the container's coordinates
        bool marked;
    };
    const std::vector<Case> cases = {
        {"pad",
         [&](CViewContainer* c) { return gui_.create2DPad(133, 185, 408, 2, &listener_, c); }, 408,
         CRect(133, 185, 473, 435), false},
        {"keyboard",
         [&](CViewContainer* c) { return gui_.createKeyboard(10, 20, 383, 0, &listener_, c); }, 383,
         CRect(10, 20, 1971, 362), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each factory is tried with no container, which places the control in the parent, and
        // with the pane.
        for (CViewContainer* given : {static_cast<CViewContainer*>(nullptr), pane_.get()})
        {
            const int32_t before = gui_.getReceiverCount(c.tag);
            CControl* control = c.make(given);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->getParentView(), given != nullptr ? given : parent_.get());
            EXPECT_EQ(control->getViewSize(), c.rect);
            EXPECT_EQ(control->getTag(), c.tag);
            EXPECT_EQ(control->getListener(), &listener_);
            EXPECT_EQ(gui_.getReceiverCount(c.tag), before + 1);
            // Only the keyboard answers getTagOfView with its tag; the pad gives -1.
            EXPECT_EQ(gui_.getTagOfView(control, 0, 0), c.marked ? c.tag : -1);
        }
    }
}

TEST_F(BuilderFactoryTest, PadAndKeyboardTakeTheirSettingsFromTheSkin)
{
    CComposant2D* pad = gui_.create2DPad(0, 0, 408, 2, &listener_, nullptr);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->getTransparency());
    EXPECT_EQ(pad->getBackground(), gui_.get2DPadSkin(2)->bitmap);
    // The skin's capacity of 17 keeps at most 16 points.
    for (int i = 0; i < 20; ++i) pad->addPoint(nullptr, nullptr, 409, 410, -1, 1, 0, 10, 10, 1, 0);
    // Twenty points are offered to the pad, but a capacity of 17 keeps only 16.
    EXPECT_EQ(pad->getPointCount(), 16);

    CElementClavierNouveau* keyboard = gui_.createKeyboard(0, 400, 383, 0, &listener_, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getKeyCount(), 61); // octaves 3 to 8, C to C
    EXPECT_EQ(keyboard->getBackground(), gui_.getKeyboardSkin(0)->background);
    // Key states addressed to the tag reach the keyboard: note 36 is its lowest key.
    gui_.setKeyState(383, 36, 1);
    // Note 36 maps to key index 0, the keyboard's lowest key.
    EXPECT_EQ(keyboard->getKeyState(0), 1);

    // Skins beyond the tables make nothing and register nothing.
    EXPECT_EQ(gui_.create2DPad(0, 0, 30, 3, &listener_, nullptr), nullptr);
    EXPECT_EQ(gui_.createKeyboard(0, 0, 31, 1, &listener_, nullptr), nullptr);
    // The sum is zero only if neither failed call registered a receiver.
    EXPECT_EQ(gui_.getReceiverCount(30) + gui_.getReceiverCount(31), 0);
}
