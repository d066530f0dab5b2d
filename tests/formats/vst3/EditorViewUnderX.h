// EditorViewUnderX: the VST 3 editor view on a real X server, as a host shows it: a window of the
// test stands in for the host's, the view opens inside it and runs from the host's run loop; clicks
// arrive as X events, and the screen is read back. The fixture and helpers of the tests that walk
// the editor this way.
#pragma once

#include <gtest/gtest.h>

#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"
#include "formats/vst3/TavorSorrelVST3.h"

#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuPopup.h"
#include "gui/toolkit/COptionMenu.h"
#include "gui/toolkit/x11/X11Window.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileDialog.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitSettingsFile.h"
#include "support/FullDisk.h"
#include "support/TempFolder.h"
#include "support/gui/EditorViews.h"
#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"
#include "synth/CTavorSorrel.h"

// After every other header: Xlib defines macros (None, Bool) that clash with their names.
#include "support/x11/XInput.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vst3test;
using namespace std::chrono_literals;

namespace editorx
{
// The first view of class V that the frame shows where a click lands on it and that `wanted`
// accepts, with its centre in frame coordinates.
template <typename V, typename Accept>
V* findShown(CFrame& frame, CViewContainer& container, CPoint& centre, Accept wanted,
             CPoint offset = {})
{
    for (int32_t i = 0; i < container.getNbViews(); ++i)
    {
        CView* v = container.getView(i);
        const CRect r = v->getViewSize();
        const CPoint c(offset.x + (r.left + r.right) / 2, offset.y + (r.top + r.bottom) / 2);
        if (auto* found = dynamic_cast<V*>(v);
            found != nullptr && wanted(*found) && frame.findMouseView(c) == found)
        {
            centre = c;
            return found;
        }
        if (auto* inner = dynamic_cast<CViewContainer*>(v))
            if (V* f = findShown<V>(frame, *inner, centre, wanted,
                                    CPoint(offset.x + r.left, offset.y + r.top)))
                return f;
    }
    return nullptr;
}

// The first knob of a host parameter that the frame shows where a click lands on it.
inline CBoutonRotatif* findKnob(CFrame& frame, CViewContainer& container, CPoint& centre)
{
    return findShown<CBoutonRotatif>(frame, container, centre,
                                     [](CBoutonRotatif& k)
                                     { return k.getTag() >= 0 && k.getTag() < 163; });
}

// A file chooser that answers with the path a test gives it, as a musician picks a file.
struct PickedFile : platform::FileDialogProvider
{
    int32_t run(char* path, size_t capacity, int32_t, const char*, const char*) override
    {
        std::snprintf(path, capacity, "%s", answer.c_str());
        return 1;
    }
    std::string answer;
};

// A host whose run loop also serves the processor: its idle timer then ticks on the test's
// thread, between the test's own steps, as in a host's user-interface thread.
class RunLoopHost : public HostApplication
{
public:
    explicit RunLoopHost(HostRunLoop& loop) : loop_(loop) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            return loop_.queryInterface(iid, obj);
        return HostApplication::queryInterface(iid, obj);
    }

private:
    HostRunLoop& loop_;
};

class EditorViewUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY is not set)";
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1500, 900, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        controller = owned(new TavorSorrelController());
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
    }
    void TearDown() override
    {
        if (processor)
        {
            processor->setProcessing(false);
            processor->setActive(false);
            processor->disconnect(&toController);
            processor->terminate();
            relay.peer = nullptr;
        }
        if (controller) controller->terminate();
        if (display)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // A view made, given the run loop and attached to the parent as a host does.
    IPtr<IPlugView> attach()
    {
        IPtr<IPlugView> view = owned(controller->createView("editor"));
        if (!view) return view;
        view->setFrame(&loop);
        if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) !=
            kResultOk)
            return nullptr;
        return view;
    }
    void detach(IPtr<IPlugView>& view)
    {
        view->removed();
        view->setFrame(nullptr);
        view = nullptr;
    }

    std::vector<Window> children()
    {
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &list, &n);
        std::vector<Window> out(list, list + n);
        if (list) XFree(list);
        return out;
    }

    // A controller on a preset folder of the test's own.
    void useFolder(const std::string& folder)
    {
        controller->terminate();
        controller = owned(new TavorSorrelController(folder));
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
    }
    // The whole plug-in on a preset folder of the test's: a processor beside the controller, each
    // reaching the other through a relay, rendering audio whenever the test lets time pass, so
    // that a preset load ends its fade and reaches the controller as in a host.
    void usePlugIn(const std::string& folder)
    {
        // The factory presets, as an installation holds them.
        ASSERT_GT(FactoryLibrary::installMissing(folder + "/"), 0);
        processor = owned(new TavorSorrelVST3(folder));
        ASSERT_EQ(processor->initialize(&processorHost), kResultOk);
        relay.peer = static_cast<IConnectionPoint*>(processor.get());
        useFolder(folder);
        toController.peer = static_cast<IConnectionPoint*>(controller.get());
        ASSERT_EQ(processor->connect(&toController), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        processor->setActive(true);
        processor->setProcessing(true);
    }
    // Time passing in the host: its run loop, and audio blocks while a processor plays.
    void pump(std::chrono::milliseconds duration)
    {
        if (!processor)
        {
            loop.pump(duration);
            return;
        }
        for (auto left = duration; left > 0ms; left -= 10ms)
        {
            loop.pump(std::min(left, std::chrono::milliseconds(10)));
            processStereo(*processor, kBlock, audioLeft, audioRight);
        }
    }
    void button(Window window, int type, int x, int y, unsigned state, unsigned which = Button1)
    {
        xinput::sendButton(display, window, type, x, y, state, which);
    }
    void move(Window window, int x, int y, unsigned state)
    {
        xinput::sendMotion(display, window, x, y, state);
    }
    void click(Window window, const CPoint& at, unsigned modifiers = 0, unsigned which = Button1)
    {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        button(window, ButtonPress, x, y, modifiers, which);
        pump(100ms);
        button(window, ButtonRelease, x, y,
               modifiers | (which == Button3 ? Button3Mask : Button1Mask), which);
        pump(100ms);
    }
    // A key pressed and released.
    void press(Window window, KeySym sym, unsigned state = 0)
    {
        for (int kind : {KeyPress, KeyRelease})
        {
            xinput::sendKeyEvent(display, window, kind, sym, state);
            pump(60ms);
        }
    }
    void type(Window window, const std::string& text)
    {
        for (char c : text)
        {
            xinput::sendKeyEvent(display, window, KeyPress, static_cast<KeySym>(c),
                                 c >= 'A' && c <= 'Z' ? ShiftMask : 0);
            pump(20ms);
        }
    }

    // What the server shows of a window, written as a PNG for a person to look at; answers the
    // number of colours seen (up to 1000).
    size_t writeScreenshot(Window window, int width, int height, const std::string& name)
    {
        const std::string folder = TS_IMAGE_DIR;
        std::system(("mkdir -p '" + folder + "'").c_str());
        return xinput::writeWindowPng(display, window, 0, 0, width, height, folder + "/" + name);
    }

    static constexpr int32 kBlock = 480;
    // Made before the plug-in and removed after it.
    TempFolder plugInFolder;
    HostApplication host;
    MessageRelay relay;
    HostRunLoop loop;
    RunLoopHost processorHost{loop};
    MessageRelay toController;
    IPtr<TavorSorrelController> controller;
    IPtr<TavorSorrelVST3> processor;
    std::vector<float> audioLeft, audioRight;
    Display* display = nullptr;
    Window parent = 0;
};
} // namespace editorx
