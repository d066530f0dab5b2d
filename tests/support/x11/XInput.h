// Driving a window on a real X server in tests, as a musician's mouse does: button and motion
// events sent to the window, and what the server shows of a window written as a PNG for a person
// to look at.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <set>
#include <string>

namespace xinput
{
inline void sendButton(Display* d, Window w, int type, int x, int y, unsigned state,
                       unsigned which = Button1)
{
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = state;
    e.xbutton.button = which;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, False, 0, &e);
    XFlush(d);
}

inline void sendMotion(Display* d, Window w, int x, int y, unsigned state)
{
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = d;
    e.xmotion.window = w;
    e.xmotion.root = DefaultRootWindow(d);
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = state;
    e.xmotion.same_screen = True;
    XSendEvent(d, w, False, 0, &e);
    XFlush(d);
}

// Writes a rectangle of the window as the server shows it to path; answers the number of colours
// seen (up to 1000), 0 when the rectangle could not be read or the file not written.
inline size_t writeWindowPng(Display* d, Window w, int x, int y, int width, int height,
                             const std::string& path)
{
    XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png));
    const int stride = cairo_image_surface_get_stride(png) / 4;
    std::set<unsigned long> colours;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const unsigned long p = XGetPixel(image, i, j) & 0xffffff;
            data[j * stride + i] = static_cast<uint32_t>(p);
            if (colours.size() < 1000) colours.insert(p);
        }
    cairo_surface_mark_dirty(png);
    const bool written = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    XDestroyImage(image);
    return written ? colours.size() : 0;
}
} // namespace xinput
