// The Quillon editor in a real X server, as a VST 2 host shows it: the library loaded with dlopen,
// a window of the test standing in for the host's, the editor opened in it with effEditOpen and
// driven by effEditIdle, then closed; twenty times over. Showing it keeps no shared-memory pool.
#include "support/SharedSegments.h"
#include "support/vst2/FakeVst2Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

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

} // namespace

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
