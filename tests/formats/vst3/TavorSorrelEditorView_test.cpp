// The VST 3 editor view without a display: opening, size, keys, the keyboard display, the idle
// messages, editor edits, the host's edit gestures, and the answers once the controller is gone.
#include "formats/vst3/TavorSorrelEditorView.h"

#include "formats/vst3/HostState.h"
#include "formats/vst3/Messages.h"
#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelVST3.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CControl.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitSettingsFile.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"
#include "support/vst3/Vst3TestHost.h"
#include "synth/CTavorSorrel.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace vst3test;

namespace
{
// The editor window with its key, keyboard and idle calls recorded.
class RecordingEdit : public TavorSorrelEdit
{
public:
    using TavorSorrelEdit::TavorSorrelEdit;
    bool onKeyDown(VstKeyCode key) override
    {
        keys.push_back(key.virt);
        return takeKeys;
    }
    void setKeyState(int32_t tag, int32_t key, int32_t state) override
    {
        keyStates.emplace_back(tag, key, state);
    }
    void invalidateKeyboard() override { ++invalidations; }
    void idle() override { ++idles; }
    void setParameter(int32_t tag, float value) override
    {
        shown.emplace_back(tag, value);
        TavorSorrelEdit::setParameter(tag, value);
    }

    std::vector<int32_t> keys;
    bool takeKeys = false;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> keyStates;
    int32_t invalidations = 0;
    int32_t idles = 0;
    std::vector<std::pair<int32_t, float>> shown;
};

// Records the edit gestures and nothing else.
class GestureHandler : public ComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        begun.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        ended.push_back(id);
        return kResultOk;
    }
    std::vector<ParamID> begun;
    std::vector<ParamID> ended;
};

class PlugFrame : public IPlugFrame
{
public:
    VST3TEST_STACK_OBJECT
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
    {
        asked.push_back({view, *r});
        return kResultTrue;
    }
    std::vector<std::pair<IPlugView*, ViewRect>> asked;
};

class TaggedControl : public CControl
{
public:
    explicit TaggedControl(int32_t tag) : CControl(CRect(0, 0, 10, 10), nullptr, tag) {}
    void draw(CDrawContext*) override {}
};

struct EditorViewFixture : ::testing::Test
{
    void SetUp() override
    {
        controller = owned(new TavorSorrelController());
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        controller->setComponentHandler(&handler);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
        view = owned(new TavorSorrelEditorView(controller,
                                               [this](CFonctionsVST* f, int32_t size)
                                               {
                                                   auto e =
                                                       std::make_unique<RecordingEdit>(f, size);
                                                   edit = e.get();
                                                   return e;
                                               }));
    }
    void TearDown() override
    {
        view = nullptr;
        controller->terminate();
    }

    HostApplication host;
    GestureHandler handler;
    MessageRelay relay;
    IPtr<TavorSorrelController> controller;
    IPtr<TavorSorrelEditorView> view;
    RecordingEdit* edit = nullptr;
};
} // namespace

TEST_F(EditorViewFixture, OpensOnceUntilClosed)
{
    ASSERT_TRUE(view->open(nullptr));
    CFrame* frame = view->getFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(edit->isOpen());
    EXPECT_FALSE(view->open(nullptr));
    EXPECT_EQ(view->getFrame(), frame); // nothing new was made
    view->close();
    EXPECT_FALSE(edit->isOpen());
    EXPECT_EQ(view->getFrame(), nullptr);
    EXPECT_TRUE(view->open(nullptr));
}

TEST_F(EditorViewFixture, OnlyX11EmbeddingIsOffered)
{
    const std::pair<const char*, tresult> cases[] = {
        {"X11EmbedWindowID", kResultTrue}, {"HWND", kResultFalse},
        {"NSView", kResultFalse},          {"", kResultFalse},
        {nullptr, kResultFalse},
    };
    for (const auto& [type, result] : cases)
        EXPECT_EQ(view->isPlatformTypeSupported(type), result) << (type ? type : "null");
    // A type the view does not offer opens nothing.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "HWND"), kResultFalse);
    EXPECT_FALSE(view->isOpen());
}

// The user cannot resize the editor: every proposed rectangle comes back at the editor's size and
// the same corner. When the editor itself changes size, the host is asked for exactly that size
// and the constraint follows it.
TEST_F(EditorViewFixture, OneSizeRuleForHostAndEditor)
{
    EXPECT_EQ(view->canResize(), kResultFalse);
    view->setEditorSize(1400, 842);
    const ViewRect proposals[] = {{0, 0, 10, 10}, {100, 50, 3000, 2000}, {-20, 7, -20, 7}};
    for (ViewRect r : proposals)
    {
        const ViewRect before = r;
        EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
        EXPECT_EQ(r.left, before.left);
        EXPECT_EQ(r.top, before.top);
        EXPECT_EQ(r.getWidth(), 1400);
        EXPECT_EQ(r.getHeight(), 842);
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);

    PlugFrame frame;
    view->setFrame(&frame);
    EXPECT_FALSE(view->setEditorSize(1260, 757));
    ASSERT_EQ(frame.asked.size(), 1u);
    EXPECT_EQ(frame.asked[0].first, view.get());
    EXPECT_EQ(frame.asked[0].second.getWidth(), 1260);
    EXPECT_EQ(frame.asked[0].second.getHeight(), 757);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), 1260);
    ViewRect r{5, 5, 6, 6};
    view->checkSizeConstraint(&r);
    EXPECT_EQ(r.right, 5 + 1260);
    // A size no window can have changes nothing.
    EXPECT_FALSE(view->setEditorSize(0, 757));
    EXPECT_FALSE(view->setEditorSize(100000, 757));
    EXPECT_EQ(frame.asked.size(), 1u);
    EXPECT_EQ(view->getWidth(), 1260);
    view->setFrame(nullptr);
}

TEST_F(EditorViewFixture, HostKeysReachTheEditorAsItsFourKeysOrNone)
{
    EXPECT_EQ(view->onKeyDown(0, 4, 0), kResultFalse); // not open: the editor is not asked
    EXPECT_TRUE(edit->keys.empty());
    ASSERT_TRUE(view->open(nullptr));
    const int16 codes[] = {4, 6, 12, 14, 13, 0, 5, 255};
    for (int16 code : codes) EXPECT_EQ(view->onKeyDown('a', code, 0), kResultFalse);
    EXPECT_EQ(edit->keys, (std::vector<int32_t>{4, 6, 12, 14, 0, 0, 0, 0}));
    edit->takeKeys = true;
    EXPECT_EQ(view->onKeyDown(0, 12, 0), kResultTrue);
}

TEST_F(EditorViewFixture, KeyboardStateGoesKeyByKeyThenOneInvalidation)
{
    int32_t flags[127] = {};
    flags[0] = 1;
    flags[60] = 7;
    flags[126] = 1;
    view->setKeyboardState(flags, 127);
    ASSERT_EQ(edit->keyStates.size(), 127u);
    for (int32_t i = 0; i < 127; ++i)
        EXPECT_EQ(edit->keyStates[i], std::make_tuple(383, i, flags[i] != 0 ? 1 : 0)) << i;
    EXPECT_EQ(edit->invalidations, 1);
    // A longer count never reads past the keyboard's keys.
    edit->keyStates.clear();
    view->setKeyboardState(flags, 1000);
    EXPECT_EQ(edit->keyStates.size(), 127u);
}

// The processor's keyboard display arrives as a message and reaches the view the host shows.
TEST_F(EditorViewFixture, ControllerPassesTheProcessorsKeyboardToTheShownView)
{
    int32_t flags[127] = {};
    flags[64] = 1;
    auto message = makeMessage("GuiClavierChanged");
    message->getAttributes()->setBinary("GuiClavierChanged", flags, sizeof flags);
    EXPECT_EQ(controller->notify(message), kResultOk);
    EXPECT_TRUE(edit->keyStates.empty()); // no view shown yet

    controller->editorAttached(view);
    EXPECT_EQ(controller->notify(message), kResultOk);
    ASSERT_EQ(edit->keyStates.size(), 127u);
    EXPECT_EQ(edit->keyStates[64], std::make_tuple(383, 64, 1));

    auto keyState = makeMessage("MajClavier");
    setText(keyState, "MajClavier", "61#1");
    EXPECT_EQ(controller->notify(keyState), kResultOk);
    EXPECT_EQ(edit->keyStates.back(), std::make_tuple(383, 61, 1));

    controller->editorRemoved(view);
    edit->keyStates.clear();
    EXPECT_EQ(controller->notify(message), kResultOk);
    EXPECT_TRUE(edit->keyStates.empty());
}

// A learned controller ends the learn on the MIDI panel (its learn switch and its controller
// field back to 0), also when the parameter already had that controller.
TEST_F(EditorViewFixture, LearningShowsTheMidiPanelEndedEvenForTheSameController)
{
    controller->editorAttached(view);
    const std::vector<std::pair<int32_t, float>> panelEnded = {{389, 0.0f}, {388, 0.0f}};
    CTavorSorrel& synth = *controller->synth();
    for (const char* what : {"a new controller", "the controller it already has"})
    {
        synth.setMidiLearnTarget(synth.getLearnableIndex(7));
        synth.setDeferredUpdates(0);
        synth.setParameter(389, 1.0f);
        synth.setDeferredUpdates(1);
        edit->shown.clear();
        ASSERT_EQ(controller->onLiveMIDIControllerInput(0, 0, 74), kResultOk) << what;
        synth.idleGui();
        EXPECT_EQ(synth.midiLearn().controllerOf(synth.getLearnableIndex(7)), 74) << what;
        EXPECT_EQ(synth.midiLearnArmed(), 0) << what;
        std::vector<std::pair<int32_t, float>> panel;
        for (const auto& s : edit->shown)
            if (s.first == 389 || s.first == 388) panel.push_back(s);
        ASSERT_GE(panel.size(), 2u) << what;
        const std::vector<std::pair<int32_t, float>> last(panel.end() - 2, panel.end());
        EXPECT_EQ(last, panelEnded) << what;
    }
    controller->editorRemoved(view);
}

TEST_F(EditorViewFixture, FirstIdleTickAfterOpenAnnouncesTheEditor)
{
    auto idleValues = [this]
    {
        std::vector<int64> values;
        for (const RecordedMessage& m : relay.messages)
            if (m.id == "IdleIntMessage") values.push_back(m.intValue);
        relay.messages.clear();
        return values;
    };
    view->idleTick();
    EXPECT_EQ(idleValues(), std::vector<int64>{0});
    ASSERT_TRUE(view->open(nullptr));
    view->idleTick();
    EXPECT_EQ(idleValues(), (std::vector<int64>{0, 1}));
    view->idleTick();
    EXPECT_EQ(idleValues(), std::vector<int64>{0});
    // Opening again announces again.
    view->close();
    ASSERT_TRUE(view->open(nullptr));
    view->idleTick();
    EXPECT_EQ(idleValues(), (std::vector<int64>{0, 1}));
    // The timer drives the editor window's idle, only while open.
    view->onTimer();
    view->close();
    view->onTimer();
    EXPECT_EQ(edit->idles, 1);
}

TEST_F(EditorViewFixture, EditorEditIsOneMessageAndLeavesUpdatesDeferred)
{
    CTavorSorrel* synth = controller->synth();
    view->setParameter(12, 0.3f);
    EXPECT_EQ(view->getEditedTag(), 12);
    ASSERT_EQ(relay.count("UpdateParameter"), 1);
    EXPECT_EQ(relay.last("UpdateParameter")->text(), "12#3.000000e-01#0");
    EXPECT_EQ(synth->deferredUpdates(), 1);
    EXPECT_FLOAT_EQ(view->getParameter(12), 0.3f);
    EXPECT_EQ(handler.edits, 0); // never through the host's parameter edits

    // An id that is no parameter travels nowhere and changes nothing.
    view->setParameterAutomated(-3, 0.5f);
    EXPECT_EQ(view->getEditedTag(), -3);
    EXPECT_EQ(relay.count("UpdateParameter"), 1);
    EXPECT_EQ(synth->deferredUpdates(), 1);
}

// No edit gesture of the editor reaches the host: the editor's changes are no host edits, and a
// negative tag names no parameter the host knows. The view remembers the edited control.
TEST_F(EditorViewFixture, EditGesturesNeverReachTheHost)
{
    for (const int32_t tag : {12, 0, 308, 309, 383, -1, -12})
    {
        auto control = makeOwned<TaggedControl>(tag);
        view->controlBeginEdit(control.get());
        EXPECT_EQ(view->getEditedTag(), tag);
        view->controlEndEdit(control.get());
        EXPECT_EQ(view->getEditedTag(), -1);
        EXPECT_TRUE(handler.begun.empty()) << tag;
        EXPECT_TRUE(handler.ended.empty()) << tag;
    }
}

// The host hears that its project changed (setDirty) from each change the plug-in makes by
// itself, once, and from nothing the project does not keep; a project it restores is no change.
TEST_F(EditorViewFixture, TheHostHearsOfEachChangeOfTheProjectAndOfNothingElse)
{
    CTavorSorrel* synth = controller->synth();
    void* data = nullptr;
    const int32_t size = synth->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data),
                                     static_cast<uint8_t*>(data) + size);
    MemoryStream savedState;
    ASSERT_TRUE(marlow::writeHostState(&savedState, *synth));
    auto notice = [&](const char* id, const void* bytes, uint32 length)
    {
        IPtr<IMessage> message = makeMessage(id);
        message->getAttributes()->setBinary(id, bytes, length);
        return controller->notify(message);
    };
    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool told;
    };
    const Change changes[] = {
        {"a knob turned in the editor", [&] { view->setParameterAutomated(7, 0.3f); }, true},
        {"the same value again", [&] { view->setParameterAutomated(7, 0.3f); }, false},
        {"an option of the Display menu",
         [&] { view->setParameterAutomated(pid::kPopUpOption, 0.0f); }, false},
        {"another preset chosen in the browser's list",
         [&]
         {
             const int32_t selected = view->getSelectedPresetIndex(1);
             EXPECT_EQ(view->loadPresetAtIndex(selected == 0 ? 1 : 0), 0);
         },
         true},
        {"a controller learned", [&] { EXPECT_TRUE(synth->bindMidiController(7, 20)); }, true},
        {"the learned controller moved on the processor",
         [&]
         {
             const char moved[] = "7#0.25#";
             EXPECT_EQ(notice(marlow::msg::kControllerMoved, moved, sizeof moved), kResultOk);
         },
         true},
        {"a program change the processor made",
         [&]
         {
             EXPECT_EQ(notice(marlow::msg::kPresetLoaded, saved.data(),
                              static_cast<uint32>(saved.size())),
                       kResultOk);
         },
         true},
        {"the browser shows favourites only, seen on the idle tick",
         [&]
         {
             view->toggleBrowserOption(1, 12);
             view->idleTick();
         },
         true},
        {"the project restored by the host",
         [&]
         {
             savedState.seek(0, IBStream::kIBSeekSet, nullptr);
             EXPECT_EQ(controller->setComponentState(&savedState), kResultOk);
             view->idleTick();
         },
         false},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        const int32 before = handler.dirtied.load();
        c.make();
        EXPECT_EQ(handler.dirtied.load() - before, c.told ? 1 : 0);
    }
    EXPECT_EQ(handler.cleaned.load(), 0);
}

TEST_F(EditorViewFixture, BridgeAnswersFromTheControllersSynthObject)
{
    CTavorSorrel* synth = controller->synth();
    EXPECT_EQ(view->getIndicatorState(315), 0);
    synth->getCurrentMemory().presetInfo.factory = 1;
    EXPECT_EQ(view->getIndicatorState(316), 1);
    EXPECT_EQ(view->getIndicatorState(315), 0);
    synth->getCurrentMemory().presetInfo.factory = 0;
    EXPECT_EQ(view->getIndicatorState(316), 0);

    EXPECT_EQ(view->getLearnableCount(), 166);
    EXPECT_EQ(view->getLearnableIndex(view->getLearnableId(3)), 3);
    EXPECT_STREQ(view->getParameterDisplay(12),
                 [&]
                 {
                     static char text[128];
                     synth->getCurrentValueText(12, text, sizeof text);
                     return text;
                 }());

    // The wheel step follows the option as the editor changes it.
    const std::pair<float, float> steps[] = {{1.0f, 0.05f}, {2.0f, 0.1f}, {0.0f, 0.01f}};
    for (const auto& [option, step] : steps)
    {
        view->setParameter(293, option);
        EXPECT_FLOAT_EQ(view->getWheelIncrement(), step) << option;
    }
}

// The browser reaches the controller's preset library through the view for kind 1 only.
TEST_F(EditorViewFixture, CatalogueServesKindOneOnly)
{
    struct Answers
    {
        int32_t tags, groups, factory;
        std::string name;
    };
    auto ask = [this](PresetKind kind)
    {
        char second[64] = "x", first[64] = "x", name[64] = "x";
        view->getSelectionNames(kind, second, first, name, 0, 0, 0);
        return Answers{view->getTagCount(kind, 0), view->getGroupCount(kind, 8, 0),
                       view->isCurrentPresetFactory(kind), name};
    };
    const Answers served = ask(1);
    EXPECT_GT(served.tags, 0);
    EXPECT_GT(served.groups, 0);
    EXPECT_FALSE(served.name.empty());
    for (PresetKind other : {0, 2, -1})
    {
        const Answers none = ask(other);
        EXPECT_EQ(none.tags, 0) << other;
        EXPECT_EQ(none.groups, 0) << other;
        EXPECT_EQ(none.factory, 0) << other;
        EXPECT_EQ(none.name, "") << other;
        EXPECT_EQ(view->copyPresetToUser(other, 0), -1) << other;
    }
}

TEST_F(EditorViewFixture, GuiSizeOptionChoosesTheEditorsScale)
{
    controller->synth()->setParameter(291, 2.0f);
    RecordingEdit* built = nullptr;
    auto sized = owned(new TavorSorrelEditorView(controller,
                                                 [&](CFonctionsVST* f, int32_t size)
                                                 {
                                                     auto e =
                                                         std::make_unique<RecordingEdit>(f, size);
                                                     built = e.get();
                                                     return e;
                                                 }));
    ASSERT_NE(built, nullptr);
    EXPECT_DOUBLE_EQ(built->getScale(), 0.7);
    CRect r;
    built->getRect(&r);
    EXPECT_EQ(sized->getWidth(), r.getWidth());
    EXPECT_EQ(sized->getHeight(), r.getHeight());
}

// A view the host keeps after the controller terminated closes and answers as without a plug-in.
TEST(EditorView, OutlivesItsControllerSafely)
{
    HostApplication host;
    MessageRelay relay;
    IPtr<TavorSorrelController> controller = owned(new TavorSorrelController());
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    ASSERT_EQ(controller->connect(&relay), kResultOk);
    EXPECT_EQ(controller->createView("editorX"), nullptr);
    IPtr<IPlugView> plugView = owned(controller->createView("editor"));
    ASSERT_NE(plugView, nullptr);
    auto* view = dynamic_cast<TavorSorrelEditorView*>(plugView.get());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->open(nullptr));

    controller->terminate();
    EXPECT_TRUE(view->isDetached());
    EXPECT_FALSE(view->isOpen());
    EXPECT_FALSE(view->open(nullptr));
    relay.messages.clear();
    view->idleTick();
    view->setParameter(12, 0.5f);
    EXPECT_EQ(view->sendKeyboardEvent(60, 100, 0, -1, 0), 0);
    EXPECT_TRUE(relay.messages.empty());
    EXPECT_EQ(view->getParameter(12), 0.0f);
    EXPECT_STREQ(view->getParameterDisplay(12), "");
    EXPECT_STREQ(view->getParameterName(12, 0), "");
    EXPECT_EQ(view->getIndicatorState(316), 0);
    EXPECT_EQ(view->getLearnableCount(), 0);
    EXPECT_EQ(controller->view(), nullptr);
}

namespace
{
// A controller on a preset folder of the test's own, and a view with the real editor window.
struct EditorViewPresetFiles : ::testing::Test
{
    void SetUp() override
    {
        TestPresetLibrary::fill(folder.path() + "/");
        controller = owned(new TavorSorrelController(folder.path()));
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
        view = owned(
            new TavorSorrelEditorView(controller, [](CFonctionsVST* f, int32_t size)
                                      { return std::make_unique<TavorSorrelEdit>(f, size); }));
    }
    void TearDown() override
    {
        view = nullptr;
        controller->terminate();
    }

    TempFolder folder;
    HostApplication host;
    MessageRelay relay;
    IPtr<TavorSorrelController> controller;
    IPtr<TavorSorrelEditorView> view;
};
} // namespace

TEST_F(EditorViewPresetFiles, ExportImportAndSaveReachTheControllersPresetFolder)
{
    CTavorSorrel& synth = *controller->synth();
    const int32_t startNumber = synth.getCurrentMemory().presetInfo.number;
    const float startValue = synth.getCurrentMemory().values[ParamTable::slot(0)];

    TempFolder out;
    EXPECT_EQ(view->exportPresetFiles(1, view->getSelectedGroup(1, 7), view->getSelectedGroup(1, 8),
                                      view->getSelectedPresetIndex(1), out.path().c_str()),
              1);
    const std::string file = out / FactoryLibrary::fileName(startNumber, ".prt");
    ASSERT_TRUE(platform::fileExists(file));
    ASSERT_EQ(synth.loadPreset(12), 0);
    const PresetNumber imported = view->importPresetFile(1, file.c_str());
    ASSERT_GE(imported, 1002);
    EXPECT_EQ(synth.getCurrentMemory().presetInfo.number, imported);
    EXPECT_FLOAT_EQ(synth.getCurrentMemory().values[ParamTable::slot(0)], startValue);
    EXPECT_EQ(view->saveCurrentSound(1), imported); // a user preset is saved over
    EXPECT_EQ(view->importPresetFile(1, nullptr), -1);

    // The browser's "Export Selected": the marked presets (by number, 0 for none) go into the
    // folder of the file the dialog answered.
    TempFolder chosen;
    const int32_t marked[] = {0, 1001, 0, 12};
    view->exportPresets(1, (chosen / "chosen.prt").c_str(), "chosen", 0, nullptr, marked, 4);
    EXPECT_TRUE(platform::fileExists(chosen / "preset1001.prt"));
    EXPECT_TRUE(platform::fileExists(chosen / "preset0012.prt"));
    EXPECT_FALSE(platform::fileExists(chosen / "chosen.prt"));

    // Without its controller the view offers none of them.
    view->detach();
    EXPECT_EQ(view->saveCurrentSound(1), -1);
    EXPECT_EQ(view->exportPresetFiles(1, 0, 0, 0, out.path().c_str()), -1);
    EXPECT_EQ(view->importPresetFile(1, file.c_str()), -1);
}

// The start-up settings of the editor (a value by the modifier gesture, or the whole current
// sound) are the controller's synth object's, written into its folder.
TEST_F(EditorViewPresetFiles, StartUpSettingsReachTheControllersFolder)
{
    CTavorSorrel& synth = *controller->synth();
    ParamId kept = -1;
    for (ParamId id = 0; id <= 288 && kept < 0; ++id)
        if (ParamTable::slot(id) >= 0 && InitSettingsFile::acceptsInitSetting(id)) kept = id;
    ASSERT_GE(kept, 0);
    const std::string file = folder / InitSettingsFile::kFileName;
    ASSERT_FALSE(platform::fileExists(file));

    view->setInitSetting(kept, 0.8125f);
    EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(kept)], 0.8125f);
    EXPECT_TRUE(platform::fileExists(file));

    std::filesystem::remove(file);
    ASSERT_EQ(synth.loadPreset(1001), 0);
    view->copyPresetToInitSettings(0);
    EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(0)],
                    TestPresetLibrary::kEntries[3].firstValue);
    EXPECT_FALSE(platform::fileExists(file));
    view->copyPresetToInitSettings(1);
    EXPECT_TRUE(platform::fileExists(file));
}

namespace
{
// The editor view over a controller and a processor on one preset folder of the test's own, as a
// host connects them: what the controller sends reaches the processor at once. No block renders
// and no thread of the processor's own runs its housekeeping: the test runs each idle step.
struct EditorViewWithProcessor
{
    EditorViewWithProcessor()
    {
        TestPresetLibrary::fill(folder.path() + "/");
        processor = owned(new TavorSorrelVST3(folder.path() + "/"));
        EXPECT_EQ(processor->initialize(&host), kResultOk);
        controller = owned(new TavorSorrelController(folder.path()));
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        toProcessor.peer = processor;
        EXPECT_EQ(controller->connect(&toProcessor), kResultOk);
        view = owned(
            new TavorSorrelEditorView(controller, [](CFonctionsVST* f, int32_t size)
                                      { return std::make_unique<TavorSorrelEdit>(f, size); }));
    }
    ~EditorViewWithProcessor()
    {
        view = nullptr;
        controller->terminate();
        processor->terminate();
    }
    PresetNumber played() { return processor->synth()->getCurrentMemory().presetInfo.number; }
    CClassePreset& shown() { return *controller->synth()->presetManager(); }
    // The preset `step` places after the current one in the list the editor shows, in its
    // sub-group, the ends wrapping round.
    PresetNumber neighbour(int32_t step)
    {
        CClassePreset::Place place;
        if (!shown().placeOf(shown().current()->number, place)) return -2;
        const int32_t count =
            shown().getGroupPresetCount(CClassePreset::kSubGroupLevel, place.subGroup, place.group);
        return shown().getPresetNumberAt(place.subGroup, place.group,
                                         ((place.index + step) % count + count) % count);
    }

    TempFolder folder;
    HostApplication host;
    MessageRelay toProcessor;
    IPtr<TavorSorrelVST3> processor;
    IPtr<TavorSorrelController> controller;
    IPtr<TavorSorrelEditorView> view;
};
} // namespace

// Up and Down in the editor right after the editor changed the preset files (a sound kept as a new
// user preset and a second one saved beside it, a preset deleted, one imported) step through the
// list the editor shows: the processor plays the preset before or after the current one there.
TEST(EditorViewWithProcessor, UpAndDownRightAfterAPresetFileChangeStepThroughTheListShown)
{
    // COPY TO USER on the start-up sound, then the same sound saved under another name.
    const auto twoCopies = [](EditorViewWithProcessor& p)
    {
        ASSERT_GE(p.view->saveCurrentSoundAsNew(1), 1000);
        p.view->setCurrentName(1, "Second Copy");
        ASSERT_GE(p.view->saveCurrentSound(1), 1000);
    };
    // Three copies, the middle one deleted by the top band's confirmation while the last one
    // plays.
    const auto threeCopiesTheMiddleOneDeleted = [&](EditorViewWithProcessor& p)
    {
        twoCopies(p);
        if (::testing::Test::HasFatalFailure()) return;
        p.view->setCurrentName(1, "Third Copy");
        ASSERT_GE(p.view->saveCurrentSound(1), 1000);
        CClassePreset::Place place;
        ASSERT_TRUE(p.shown().placeOf(p.shown().current()->number, place));
        const PresetNumber middle = p.shown().getPresetNumberAt(place.subGroup, place.group, 1);
        ASSERT_NE(middle, p.shown().current()->number);
        const PresetInfo doomed = p.shown().catalogue().at(middle);
        ASSERT_EQ(p.view->deletePresetNumber(1, middle, doomed.identifier, doomed.name), 0);
    };
    const auto oneImported = [](EditorViewWithProcessor& p)
    {
        ASSERT_GE(p.view->saveCurrentSoundAsNew(1), 1000);
        TempFolder out;
        ASSERT_EQ(p.view->exportPresetFiles(1, p.view->getSelectedGroup(1, 7),
                                            p.view->getSelectedGroup(1, 8),
                                            p.view->getSelectedPresetIndex(1), out.path().c_str()),
                  1);
        const std::string file =
            out / CClassePreset::slotFileName(p.shown().current()->number, ".prt");
        ASSERT_GE(p.view->importPresetFile(1, file.c_str()), 1000);
    };
    struct Case
    {
        const char* what;
        std::function<void(EditorViewWithProcessor&)> change;
        ParamId key;
        int32_t step; // in the list shown
    };
    const Case cases[] = {
        {"two copies kept, Up", twoCopies, pid::kPresetUp, -1},
        {"two copies kept, Down", twoCopies, pid::kPresetDown, 1},
        {"three copies kept, the middle one deleted, Up", threeCopiesTheMiddleOneDeleted,
         pid::kPresetUp, -1},
        {"a copy exported and imported, Up", oneImported, pid::kPresetUp, -1},
        {"a copy exported and imported, Down", oneImported, pid::kPresetDown, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorViewWithProcessor p;
        c.change(p);
        if (::testing::Test::HasFatalFailure()) return;
        // The processor plays what the editor chose last.
        p.processor->sendIdleMessages();
        ASSERT_EQ(p.played(), p.shown().current()->number);
        const PresetNumber expected = p.neighbour(c.step);
        ASSERT_GE(expected, 0);
        ASSERT_NE(expected, p.played()) << "the list shown has one preset where the step is taken";
        p.view->setParameterAutomated(c.key, 1.0f);
        p.view->setParameterAutomated(c.key, 0.0f);
        p.processor->sendIdleMessages();
        EXPECT_EQ(p.played(), expected);
    }
}
