// The VST 3 editor view on a real X server, as a host shows it: opening inside the host's window,
// a click reaching the controller, the TUNING panel's LINE 1 knob, twenty openings, the start-up
// settings and a typed preset name.
#include "EditorViewUnderX.h"

using namespace editorx;

TEST_F(EditorViewUnderX, OpensInsideTheHostsWindowAndDrawsTheEditor)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    ASSERT_NE(editorView, nullptr);
    EXPECT_EQ(controller->view(), editorView);
    EXPECT_EQ(loop.handlerCount(), 1u);
    EXPECT_EQ(loop.timerCount(), 1u);
    // The first tick draws the whole editor, which takes a while; later ones are quick.
    for (int i = 0; i < 30 && loop.timerTicks() < 4; ++i) loop.pump(100ms);
    EXPECT_GE(loop.timerTicks(), 4);

    ViewRect size;
    view->getSize(&size);
    ASSERT_GT(size.getWidth(), 0);
    const std::vector<Window> inside = children();
    ASSERT_EQ(inside.size(), 1u);
    XWindowAttributes a;
    XGetWindowAttributes(display, inside[0], &a);
    EXPECT_EQ(a.width, size.getWidth());
    EXPECT_EQ(a.height, size.getHeight());

    // What the server shows: written for a person to look at, and not one flat colour.
    EXPECT_GT(writeScreenshot(parent, size.getWidth(), size.getHeight(), "editor-view-xvfb.png"),
              50u)
        << "the editor looks blank";

    // The run loop's ticks reached the editor's idle, which told the processor that the editor
    // is open: 0 on every tick, and 1 once after opening.
    std::vector<int64> idle;
    for (const RecordedMessage& m : relay.messages)
        if (m.id == "IdleIntMessage") idle.push_back(m.intValue);
    ASSERT_GE(idle.size(), 5u);
    EXPECT_EQ(std::vector<int64>(idle.begin(), idle.begin() + 3), (std::vector<int64>{0, 1, 0}));
    EXPECT_EQ(std::count(idle.begin(), idle.end(), 1), 1);

    detach(view);
    EXPECT_EQ(controller->view(), nullptr);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
    XSync(display, False);
    EXPECT_TRUE(children().empty());
}

TEST_F(EditorViewUnderX, ClickOnAKnobReachesTheController)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    CPoint centre;
    CBoutonRotatif* knob = findKnob(*editorView->getFrame(), *editorView->getFrame(), centre);
    ASSERT_NE(knob, nullptr) << "the editor shows no knob";

    const Window window = editorView->getWindow()->getWindowId();
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    button(window, ButtonPress, x, y, 0);
    loop.pump(150ms);
    // The press told the controller's synth object which parameter the user is at.
    EXPECT_EQ(controller->synth()->getLastTouchedParameter(), knob->getTag());
    // Dragging up turns the knob: the controller sends the processor the new value.
    relay.messages.clear();
    move(window, x, y - 40, Button1Mask);
    loop.pump(150ms);
    button(window, ButtonRelease, x, y - 40, Button1Mask);
    loop.pump(100ms);
    const RecordedMessage* edit = relay.last("UpdateParameter");
    ASSERT_NE(edit, nullptr) << "the drag sent no edit";
    EXPECT_EQ(edit->text().substr(0, edit->text().find('#')), std::to_string(knob->getTag()));
    EXPECT_FLOAT_EQ(controller->synth()->getParameter(knob->getTag()), knob->getValue());
    detach(view);
}

// The TUNING panel's LINE 1 knob lies inside the hit circle of the large TUNE knob beside it: in
// the whole plug-in, at 50% and at 100%, the pointer resting on it shows its own hint, and a drag
// on it turns it and leaves the global tuning alone.
TEST_F(EditorViewUnderX, TheTuningLine1KnobNamesItselfAndTurnsItself)
{
    usePlugIn(plugInFolder.path());
    if (HasFatalFailure()) return;
    constexpr ParamId kLine1Detune = 26, kGlobalTune = 108;
    for (const int32_t size : {4, 0})
    {
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        CTavorSorrel& synth = *controller->synth();
        // The size a musician chose in the Display menu.
        synth.setDeferredUpdates(0);
        synth.setParameter(pid::kGuiSizeOption, static_cast<float>(size));
        synth.setDeferredUpdates(1);
        IPtr<IPlugView> view = attach();
        ASSERT_TRUE(view);
        auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
        TavorSorrelEdit& editor = *editorView->getEditor();
        ASSERT_EQ(editor.getSizeIndex(), size);
        XResizeWindow(display, parent, static_cast<unsigned>(editor.getWidth()),
                      static_cast<unsigned>(editor.getHeight()));
        XSync(display, False);
        const int32_t ticks = loop.timerTicks();
        for (int i = 0; i < 30 && loop.timerTicks() < ticks + 4; ++i) pump(100ms);
        CControl* knob = findTaggedControl(*editorView->getFrame(), kLine1Detune);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        const Window window = editorView->getWindow()->getWindowId();
        const float detune = synth.getParameter(kLine1Detune);
        const float tune = synth.getParameter(kGlobalTune);
        const std::string suffix = std::to_string(size) + ".png";

        move(window, x, y, 0);
        pump(700ms);
        ASSERT_NE(editor.getPopUp(), nullptr);
        EXPECT_EQ(editor.getPopUp()->getParentView(), editorView->getFrame()) << "no hint";
        EXPECT_EQ(editor.getPopUp()->getText().rfind("OSC1 Detune", 0), 0u)
            << editor.getPopUp()->getText();
        writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                        "tuning-line1-hover-" + suffix);

        button(window, ButtonPress, x, y, 0);
        pump(100ms);
        move(window, x, y - 40, Button1Mask);
        pump(150ms);
        button(window, ButtonRelease, x, y - 40, Button1Mask);
        pump(300ms);
        EXPECT_GT(synth.getParameter(kLine1Detune), detune);
        EXPECT_EQ(synth.getParameter(kGlobalTune), tune);
        EXPECT_FLOAT_EQ(processor->synth()->getParameter(kLine1Detune),
                        synth.getParameter(kLine1Detune));
        EXPECT_EQ(processor->synth()->getParameter(kGlobalTune), tune);
        writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                        "tuning-line1-dragged-" + suffix);
        detach(view);
    }
}

// A host opening and closing the editor again and again: each time the window appears inside the
// host's and goes again, and nothing stays open behind it.
TEST_F(EditorViewUnderX, TwentyOpeningsLeaveNothingBehind)
{
    int descriptorsAfterFirst = 0;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        IPtr<IPlugView> view = attach();
        ASSERT_TRUE(view) << cycle;
        loop.pump(60ms);
        XSync(display, False);
        EXPECT_EQ(children().size(), 1u) << cycle;
        detach(view);
        XSync(display, False);
        EXPECT_TRUE(children().empty()) << cycle;
        if (cycle == 0) descriptorsAfterFirst = openDescriptors();
    }
    EXPECT_EQ(openDescriptors(), descriptorsAfterFirst);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// The modifier gesture on a knob (Control and Shift with a click) keeps its value as a start-up
// setting: the controller's synth object stores it and writes the start-up settings file.
TEST_F(EditorViewUnderX, ControlShiftClickOnAKnobWritesTheStartUpSettings)
{
    TempFolder folder;
    useFolder(folder.path());
    const std::string file = folder / InitSettingsFile::kFileName;
    ASSERT_FALSE(platform::fileExists(file));
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    CPoint centre;
    CBoutonRotatif* knob =
        findShown<CBoutonRotatif>(*editorView->getFrame(), *editorView->getFrame(), centre,
                                  [](CBoutonRotatif& k)
                                  {
                                      return k.getTag() >= 0 && k.getTag() < 163 &&
                                             InitSettingsFile::acceptsInitSetting(k.getTag());
                                  });
    ASSERT_NE(knob, nullptr) << "the editor shows no knob kept in the start-up settings";
    const Window window = editorView->getWindow()->getWindowId();
    click(window, centre, ControlMask | ShiftMask);
    EXPECT_TRUE(platform::fileExists(file));
    const CTavorSorrel& synth = *controller->synth();
    EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(knob->getTag())], knob->getValue());
    detach(view);
}

// A typed preset name is kept when the user clicks elsewhere instead of pressing Return.
TEST_F(EditorViewUnderX, ATypedPresetNameSurvivesAClickElsewhere)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    editorView->getEditor()->openPresetBrowser(1);
    loop.pump(300ms);
    CFrame& frame = *editorView->getFrame();
    CPoint centre;
    CEditTexte* field = findShown<CEditTexte>(frame, frame, centre,
                                              [](CEditTexte& f) { return f.getTag() == 361; });
    ASSERT_NE(field, nullptr) << "the preset browser shows no preset name field";
    const Window window = editorView->getWindow()->getWindowId();
    click(window, centre);
    ASSERT_TRUE(field->isEditing()) << "the click did not open the field";
    // Clear what the field shows, then type a new name.
    VstKeyCode end;
    end.virt = VKEY_END;
    field->onKeyDown(end);
    for (int i = 0; i < 80; ++i)
    {
        VstKeyCode back;
        back.virt = VKEY_BACK;
        field->onKeyDown(back);
    }
    type(window, "Night Bells");
    ASSERT_EQ(field->getText(), "Night Bells");
    // A click on the browser's frame beside the field.
    const CRect r = field->getViewSize();
    click(window, CPoint(centre.x, centre.y + r.getHeight() * 2));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->getText(), "Night Bells");
    detach(view);
}

// A musician's first minutes with the editor, on the real window: every click and key goes to the
// X window as the server delivers it, and each step checks what the window shows then.
