// The Quillon editor in a real X server, as a VST 2 host shows it: the library loaded with dlopen,
// a window of the test standing in for the host's, the editor opened in it with effEditOpen and
// driven by effEditIdle, then closed; twenty times over. Showing it keeps no shared-memory pool.
// And the TUNING panel's LINE 1 knob, the pointer resting on it and a drag on it as X events, at
// 50% and 100%; the walks through the top band's confirmations, also with a second instance over
// the same preset folder; and the preset steps right after a save.
#include "support/PlayingMemory.h"
#include "support/SharedSegments.h"
#include "support/TempFolder.h"
#include "support/gui/EditorViews.h"
#include "support/vst2/FakeVst2Host.h"

#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/OptionsFile.h"
#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

// After every other header: Xlib defines macros (None, Bool) that clash with their names.
#include "support/x11/PresetConfirmationWalk.h"
#include "support/x11/XInput.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace vst2test;

namespace
{
struct Display_
{
    Display* display = XOpenDisplay(nullptr);
    ~Display_()
    {
        if (display != nullptr) XCloseDisplay(display);
    }
};

// The children of a window, with their sizes.
std::vector<std::pair<int, int>> childSizes(Display* d, Window parent)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<std::pair<int, int>> sizes;
    if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return sizes;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) != 0) sizes.push_back({a.width, a.height});
    }
    if (children != nullptr) XFree(children);
    return sizes;
}

// The number of distinct colours in a window's area (1 for a blank one).
size_t colourCount(Display* d, Window w, int width, int height)
{
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
}
// The first child of a window.
Window firstChild(Display* d, Window parent)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return 0;
    const Window child = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    return child;
}

// A rectangle of a window as the server shows it, written as a PNG for a person to look at.
void writeScreenshot(Display* d, Window w, int x, int y, int width, int height,
                     const std::string& name)
{
    const std::string folder = TS_IMAGE_DIR;
    std::system(("mkdir -p '" + folder + "'").c_str());
    EXPECT_GT(xinput::writeWindowPng(d, w, x, y, width, height, folder + "/" + name), 0u) << name;
}

// The value a parameter plays with, as the plug-in's state holds it.
float played(LoadedEffect& fx, ParamId id)
{
    return playingmemory::value(fx.chunk(), id);
}

// A window of the editor's size standing in for the host's, with the editor opened in it; 0 when
// the editor did not open there.
Window openInHostWindow(Display* d, LoadedEffect& fx)
{
    vst2::ERect* rect = nullptr;
    if (fx.call(vst2::effEditGetRect, 0, 0, &rect) != 1 || rect == nullptr) return 0;
    const Window parent = XCreateSimpleWindow(
        d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(rect->right - rect->left),
        static_cast<unsigned>(rect->bottom - rect->top), 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    if (fx.call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 1) return parent;
    XDestroyWindow(d, parent);
    return 0;
}

// An install directory of the tests' own (the manual goes beside it, in the tests' folder). The
// library takes its install directory once per process, at its first instance, and keeps it:
// the tests that look at its files name it before their first instance, and the folder lives as
// long as the process.
const std::string& installFolder()
{
    static TempFolder folder;
    static const std::string install = []
    {
        const std::string path = folder / "Quillon/";
        EXPECT_TRUE(platform::makeDirectories(path));
        setenv("TAVOR_SORREL_DIR", path.c_str(), 1);
        return path;
    }();
    return install;
}
} // namespace

// The TUNING panel's LINE 1 knob lies inside the hit circle of the large TUNE knob beside it: the
// control the editor names under the pointer there is LINE 1, and a drag there turns it and leaves
// the global tuning alone.
TEST(QuillonEditorUnderX, TheTuningLine1KnobIsTheOneUnderThePointerAndTurns)
{
    constexpr ParamId kLine1Detune = 26, kGlobalTune = 108;
    constexpr int32_t kTagAtPoint = -13;
    Display_ x;
    ASSERT_NE(x.display, nullptr);
    // This test runs first: the library takes the tests' install directory.
    const std::string& install = installFolder();
    for (const int32_t size : {4, 0})
    {
        SCOPED_TRACE(size == 4 ? "50%" : "100%");
        // The options a new instance reads name the GUI size.
        PluginOptions options;
        options.setValue(pid::kGuiSizeOption, static_cast<float>(size));
        ASSERT_TRUE(OptionsFile::save(install, options));
        resetHost();
        {
            LoadedEffect fx;
            ASSERT_NE(fx.effect(), nullptr);
            vst2::ERect* rect = nullptr;
            ASSERT_EQ(fx.call(vst2::effEditGetRect, 0, 0, &rect), 1);
            const int width = rect->right - rect->left;
            const int height = rect->bottom - rect->top;
            const double scale = size == 4 ? 0.5 : 1.0;
            ASSERT_EQ(width, static_cast<int>(2800 * scale));
            const Window parent = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 0, 0,
                                                      static_cast<unsigned>(width),
                                                      static_cast<unsigned>(height), 0, 0, 0);
            XMapWindow(x.display, parent);
            XSync(x.display, False);
            ASSERT_EQ(fx.call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
            const auto idle = [&](int ticks)
            {
                for (int i = 0; i < ticks; ++i)
                {
                    XSync(x.display, False);
                    fx.call(vst2::effEditIdle);
                    fx.call(vst2::effIdle);
                }
            };
            idle(5);
            const Window editor = firstChild(x.display, parent);
            ASSERT_NE(editor, 0u);
            // The knob's centre: its 56-pixel film strip at (185, 1003) below the top band.
            const int band = static_cast<int>(60 * scale + 0.5);
            const int knob = static_cast<int>(56 * scale);
            const int cx = static_cast<int>(185 * scale) + knob / 2;
            const int cy = band + static_cast<int>(1003 * scale) + knob / 2;
            const float detune = played(fx, kLine1Detune);
            const float tune = played(fx, kGlobalTune);

            xinput::sendMotion(x.display, editor, cx, cy, 0);
            idle(10);
            EXPECT_EQ(fx.call(kTagAtPoint, cx, 0, nullptr, static_cast<float>(cy)), kLine1Detune);
            const int areaX = 0, areaY = band + static_cast<int>(900 * scale);
            const int areaW = static_cast<int>(620 * scale), areaH = static_cast<int>(300 * scale);
            const std::string suffix = std::to_string(size) + ".png";
            writeScreenshot(x.display, editor, areaX, areaY, areaW, areaH,
                            "quillon-so-tuning-line1-hover-" + suffix);

            xinput::sendButton(x.display, editor, ButtonPress, cx, cy, 0);
            idle(2);
            xinput::sendMotion(x.display, editor, cx, cy - 40, Button1Mask);
            idle(2);
            xinput::sendButton(x.display, editor, ButtonRelease, cx, cy - 40, Button1Mask);
            idle(4);
            EXPECT_GT(played(fx, kLine1Detune), detune);
            EXPECT_EQ(played(fx, kGlobalTune), tune);
            writeScreenshot(x.display, editor, areaX, areaY, areaW, areaH,
                            "quillon-so-tuning-line1-dragged-" + suffix);
            fx.call(vst2::effEditClose);
            XDestroyWindow(x.display, parent);
        }
    }
}

TEST(QuillonEditorUnderX, OpensInTheHostWindowDrawsAndClosesTwentyTimes)
{
    resetHost();
    Display_ x;
    ASSERT_NE(x.display, nullptr);
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);

    vst2::ERect* rect = nullptr;
    ASSERT_EQ(fx.call(vst2::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);

    const Window parent =
        XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 0, 0,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(x.display, parent);
    XSync(x.display, False);

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_EQ(fx.call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1) << round;
        for (int i = 0; i < 5; ++i)
        {
            fx.call(vst2::effEditIdle);
            fx.call(vst2::effIdle);
        }
        XSync(x.display, False);
        const auto children = childSizes(x.display, parent);
        ASSERT_EQ(children.size(), 1u) << round;
        EXPECT_EQ(children[0], std::make_pair(width, height)) << round;
        // (The screen may be smaller than the editor: a corner is read.)
        if (round == 0)
        {
            EXPECT_GT(colourCount(x.display, parent, 320, 240), 8u);
        }
        EXPECT_EQ(sharedSegmentsMapped(), 0) << round;
        fx.call(vst2::effEditClose);
        XSync(x.display, False);
        EXPECT_TRUE(childSizes(x.display, parent).empty()) << round;
    }

    // A window id that names no window opens nothing.
    EXPECT_EQ(fx.call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{0x7FFFFF})), 0);
    XDestroyWindow(x.display, parent);
}

// The musician's "find a sound" walk with the keyboard in the editor's own window, where the host
// sees no key and forwards none: Down plays the preset after in the list, Up the one before, and
// with the browser open (BROWSE clicked) Escape closes it.
TEST(QuillonEditorUnderX, FindASoundWithTheKeysTypedIntoTheEditorWindow)
{
    resetHost();
    Display_ x;
    ASSERT_NE(x.display, nullptr);
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    const Window parent = openInHostWindow(x.display, fx);
    ASSERT_NE(parent, 0u);
    const auto idle = [&](int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            XSync(x.display, False);
            fx.call(vst2::effEditIdle);
            fx.call(vst2::effIdle);
            fx.render(64);
        }
    };
    idle(5);
    const Window window = firstChild(x.display, parent);
    ASSERT_NE(window, 0u);
    auto* plugin = static_cast<CTavorSorrelVST2*>(static_cast<AudioEffect*>(fx.effect()->object));
    TavorSorrelEdit& editor = *plugin->vst2Editor()->window();
    CFrame& frame = *plugin->vst2Editor()->getFrame();
    const auto key = [&](KeySym sym)
    {
        xinput::sendKey(x.display, window, sym);
        // The plug-in's housekeeping, which steps the presets, runs at most every 50 ms.
        for (int i = 0; i < 8; ++i)
        {
            idle(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    };
    // The preset that plays, by its number, as the plug-in's state holds it.
    const auto playing = [&]
    {
        return playingmemory::read(fx.chunk(), [](const PresetMemory& m)
                                   { return static_cast<float>(m.presetInfo.number); });
    };
    const auto browserShown = [&]
    {
        CViewContainer* pane = editor.getPane(TavorSorrelEdit::Pane::PresetBrowser);
        return pane != nullptr && pane->getParentView() == &frame;
    };

    const float first = playing();
    key(XK_Down);
    const float next = playing();
    EXPECT_NE(next, first);
    key(XK_Down);
    EXPECT_NE(playing(), next);
    key(XK_Up);
    EXPECT_EQ(playing(), next);
    key(XK_Up);
    EXPECT_EQ(playing(), first);

    CControl* browse = findTaggedControl(frame, 461);
    ASSERT_NE(browse, nullptr);
    const CPoint at = centreInFrame(*browse);
    const int bx = static_cast<int>(at.x), by = static_cast<int>(at.y);
    xinput::sendButton(x.display, window, ButtonPress, bx, by, 0);
    idle(2);
    xinput::sendButton(x.display, window, ButtonRelease, bx, by, Button1Mask);
    idle(8);
    ASSERT_TRUE(browserShown());
    key(XK_Escape);
    EXPECT_FALSE(browserShown());
    EXPECT_EQ(playing(), first);

    fx.call(vst2::effEditClose);
    XDestroyWindow(x.display, parent);
}

namespace
{
// The built library with its editor open in a host window of its own, walked on the X server: the
// host's idle calls and a little audio as time passes; the preset it plays as its state holds it.
struct QuillonUnderX
{
    explicit QuillonUnderX(Display* d) : display(d), parent(openInHostWindow(d, fx))
    {
        settle();
        if (parent != 0) window = firstChild(display, parent);
    }
    ~QuillonUnderX()
    {
        if (parent == 0) return;
        fx.call(vst2::effEditClose);
        XDestroyWindow(display, parent);
    }
    bool ok() const { return window != 0; }
    CTavorSorrelVST2& plugin()
    {
        return *static_cast<CTavorSorrelVST2*>(static_cast<AudioEffect*>(fx.effect()->object));
    }
    void settle()
    {
        for (int i = 0; i < 6; ++i)
        {
            XSync(display, False);
            fx.call(vst2::effEditIdle);
            fx.call(vst2::effIdle);
            fx.render(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    xwalk::EditorWalker walker()
    {
        return {display,
                window,
                *plugin().vst2Editor()->window(),
                *plugin().vst2Editor()->getFrame(),
                [this] { settle(); },
                TS_IMAGE_DIR,
                [this]
                {
                    return static_cast<int32_t>(
                        playingmemory::read(fx.chunk(), [](const PresetMemory& m)
                                            { return static_cast<float>(m.presetInfo.number); }));
                }};
    }

    Display* display;
    LoadedEffect fx;
    Window parent;
    Window window = 0;
};

// One instance of the built library on the install folder, its editor walked by each of `walks`
// in turn.
using InstanceWalk = void (*)(xwalk::EditorWalker&, const std::string&, const std::string&);
void walkOneInstance(std::initializer_list<InstanceWalk> walks)
{
    const std::string& folder = installFolder();
    resetHost();
    Display_ x;
    ASSERT_NE(x.display, nullptr);
    QuillonUnderX q(x.display);
    ASSERT_EQ(q.plugin().synth()->presetManager()->userFolder(), folder);
    ASSERT_TRUE(q.ok());
    xwalk::EditorWalker walker = q.walker();
    for (InstanceWalk walk : walks) walk(walker, folder, "quillon-so");
}
} // namespace

// The built library with its editor in the host's window, through the top band's confirmations:
// a name bar opened while a delete waits, and the bar's OK, keep the preset; YES deletes it.
TEST(QuillonEditorUnderX, NameBarsNeverAnswerAWaitingDelete)
{
    walkOneInstance(
        {xwalk::walkNameBarsOverWaitingConfirmations, xwalk::walkDeleteAfterTheSelectionMoved});
}

// Two instances of the built library over one preset folder, each editor in a host window of its
// own: a confirmation waits in one while the other deletes the preset it names and gives the
// freed number to a copy of another; YES then deletes nothing.
TEST(QuillonEditorUnderX, AWaitingDeleteKeepsThePresetThatTookItsNumberMeanwhile)
{
    const std::string& folder = installFolder();
    resetHost();
    Display_ x;
    ASSERT_NE(x.display, nullptr);
    QuillonUnderX a(x.display);
    QuillonUnderX b(x.display);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_EQ(b.plugin().synth()->presetManager()->userFolder(), folder);
    xwalk::EditorWalker walkerA = a.walker();
    xwalk::EditorWalker walkerB = b.walker();
    xwalk::walkDeleteWhileAnotherInstanceReusesTheNumber(walkerA, walkerB, folder, "quillon-so");
}

// Up and Down right after a second user copy is saved go to the other copy.
TEST(QuillonEditorUnderX, StepsRightAfterASaveGoToTheOtherUserCopy)
{
    walkOneInstance({xwalk::walkStepRightAfterASave});
}
