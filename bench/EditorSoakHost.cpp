// EditorSoakHost: a long session with Quillon's editor, for its memory figures. The program is a
// small VST 2 host on a real X server: it loads the built Quillon.so with dlopen, opens the editor
// at a chosen size inside a window of its own, plays notes from an audio thread at the pace of a
// 48 kHz host, and throws random input at the editor window through the X server: clicks, drags,
// wheel notches, pointer moves and keys, a few a second. Every few seconds it writes the process's
// resident memory, the heap it holds (malloc's bytes in use) and the resident part of the
// shared-memory segments it maps (where an X drawing library keeps its uploads), so that a leak
// (the heap grows) is told from a cache that fills once (both settle) and from memory kept
// outside the heap.
//
//   ts_editor_soak [--size PERCENT] [--seconds N] [--seed N] [--rate EVENTS_PER_SECOND]
//                  [--every SECONDS] [--reopen SECONDS] [--picture FILE]
//
// PERCENT is one of the editor's sizes (100, 80, 70, 60, 50, 45; default 50), N seconds of input
// (default 600), the input's random seed (default 1), its rate (default 8 a second), the report's
// interval (default 30 s); --reopen closes and opens the editor again at that interval (default
// never); --picture FILE writes what the window shows at the end as a PNG. Run it under xvfb-run
// (-s "-screen 0 3000x1800x24" holds the editor at 100%).
//
// The plug-in keeps its files in a new temporary folder (TAVOR_SORREL_DIR), removed at the end,
// and finds no file chooser or document opener (PATH names an empty folder), so that random
// presses on EXPORT, IMPORT or MANUAL start no other program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <dlfcn.h>
#include <ftw.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/vst2/sdk/Vst2Abi.h"
#include "params/ParamIds.h"
#include "presets/OptionsFile.h"
#include "support/ResidentMemory.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/x11/XInput.h"
#include "synth/VstHostTypes.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;

struct Settings
{
    int sizePercent = 50;
    double seconds = 600.0;
    unsigned seed = 1;
    double eventsPerSecond = 8.0;
    double every = 30.0;
    double reopen = 0.0;
    std::string picture; // where the editor's last picture goes (PNG), when given
};

bool parse(int argc, char** argv, Settings& s)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key == "--picture")
        {
            s.picture = argv[i + 1];
            continue;
        }
        const double value = std::strtod(argv[i + 1], nullptr);
        if (key == "--size")
            s.sizePercent = static_cast<int>(value);
        else if (key == "--seconds")
            s.seconds = value;
        else if (key == "--seed")
            s.seed = static_cast<unsigned>(value);
        else if (key == "--rate")
            s.eventsPerSecond = value;
        else if (key == "--every")
            s.every = value;
        else if (key == "--reopen")
            s.reopen = value;
        else
            return false;
    }
    return argc % 2 == 1 && s.seconds > 0 && s.eventsPerSecond > 0 && s.every > 0;
}

// The editor's size menu: 100%, 80%, 70%, 60%, 50%, 45%.
int sizeIndexOf(int percent)
{
    constexpr int kPercents[] = {100, 80, 70, 60, 50, 45};
    for (int i = 0; i < 6; ++i)
        if (kPercents[i] == percent) return i;
    return -1;
}

// The host's answers: its version, a stopped transport at 120 beats per minute, a window that
// takes any size.
VstTimeInfo hostTime{};

vst2::IntPtr host(vst2::AEffect*, int opcode, int, vst2::IntPtr, void*, float)
{
    switch (opcode)
    {
    case vst2::audioMasterVersion:
        return 2400;
    case vst2::audioMasterGetTime:
        return reinterpret_cast<vst2::IntPtr>(&hostTime);
    case vst2::audioMasterSizeWindow:
        return 1;
    default:
        return 0;
    }
}

// The audio thread: blocks at the pace of a 48 kHz host, a phrase of notes (up to four held,
// changing every quarter to half second) and now and then the modulation wheel.
void playAudio(vst2::AEffect* e, std::atomic<bool>& running, unsigned seed)
{
    std::mt19937 random(seed + 7919);
    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = {left.data(), right.data()};
    std::vector<uint8_t> held;
    auto due = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kBlock / kRate));
    int untilChange = 0;
    while (running.load())
    {
        if (--untilChange <= 0)
        {
            untilChange = 24 + static_cast<int>(random() % 24);
            if (held.size() >= 4 || (!held.empty() && random() % 3 == 0))
            {
                vst2test::sendMidi(e, 0x80, held.front(), 0);
                held.erase(held.begin());
            }
            else
            {
                const auto key = static_cast<uint8_t>(36 + random() % 48);
                vst2test::sendMidi(e, 0x90, key, static_cast<uint8_t>(30 + random() % 98));
                held.push_back(key);
            }
            if (random() % 8 == 0)
                vst2test::sendMidi(e, 0xB0, 1, static_cast<uint8_t>(random() % 128));
        }
        e->processReplacing(e, nullptr, outs, kBlock);
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
    for (uint8_t key : held) vst2test::sendMidi(e, 0x80, key, 0);
}

// Random input sent to the editor's window through the X server, as the window receives a user's.
class RandomInput
{
public:
    RandomInput(Display* display, unsigned seed) : display_(display), random_(seed) {}

    void setWindow(Window window, int width, int height)
    {
        window_ = window;
        width_ = width;
        height_ = height;
    }

    // One gesture: a click, a drag, wheel notches, a move or a key.
    void gesture()
    {
        if (window_ == 0) return;
        const unsigned kind = random_() % 100;
        if (kind < 40)
            click();
        else if (kind < 60)
            drag();
        else if (kind < 72)
            wheel();
        else if (kind < 82)
            move(x(), y(), 0);
        else
            key();
        XFlush(display_);
    }

private:
    int x() { return static_cast<int>(random_() % static_cast<unsigned>(width_)); }
    int y() { return static_cast<int>(random_() % static_cast<unsigned>(height_)); }
    // The server's clock as a user's input carries it, in milliseconds.
    static Time now()
    {
        return static_cast<Time>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
    }

    void send(XEvent& event, long mask) { XSendEvent(display_, window_, False, mask, &event); }
    void button(int type, unsigned number, int px, int py, unsigned state)
    {
        xinput::sendButton(display_, window_, type, px, py, state, number, now(),
                           type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
    void move(int px, int py, unsigned state)
    {
        xinput::sendMotion(display_, window_, px, py, state, now(), PointerMotionMask);
    }
    unsigned modifiers()
    {
        const unsigned pick = random_() % 10;
        return pick == 0 ? ShiftMask : pick == 1 ? ControlMask : 0;
    }
    void click()
    {
        const int px = x(), py = y();
        const unsigned number = random_() % 8 == 0 ? 3 : 1;
        const unsigned state = modifiers();
        move(px, py, state);
        button(ButtonPress, number, px, py, state);
        button(ButtonRelease, number, px, py, state | (number == 1 ? Button1Mask : Button3Mask));
        // A double click now and then.
        if (random_() % 6 == 0)
        {
            button(ButtonPress, number, px, py, state);
            button(ButtonRelease, number, px, py,
                   state | (number == 1 ? Button1Mask : Button3Mask));
        }
    }
    void drag()
    {
        int px = x(), py = y();
        const unsigned state = modifiers();
        move(px, py, state);
        button(ButtonPress, 1, px, py, state);
        const int steps = 3 + static_cast<int>(random_() % 12);
        const int dx = static_cast<int>(random_() % 41) - 20,
                  dy = static_cast<int>(random_() % 41) - 20;
        for (int i = 0; i < steps; ++i)
        {
            px = std::min(std::max(px + dx, 0), width_ - 1);
            py = std::min(std::max(py + dy, 0), height_ - 1);
            move(px, py, state | Button1Mask);
        }
        button(ButtonRelease, 1, px, py, state | Button1Mask);
    }
    void wheel()
    {
        const int px = x(), py = y();
        move(px, py, 0);
        const unsigned number = 4 + random_() % 4; // up, down, left, right
        const int notches = 1 + static_cast<int>(random_() % 5);
        for (int i = 0; i < notches; ++i)
        {
            button(ButtonPress, number, px, py, 0);
            button(ButtonRelease, number, px, py, 0);
        }
    }
    void key()
    {
        static const KeySym kKeys[] = {
            XK_a,     XK_b,     XK_c,      XK_e,      XK_q,         XK_s,
            XK_w,     XK_z,     XK_0,      XK_1,      XK_5,         XK_9,
            XK_space, XK_minus, XK_period, XK_Return, XK_Escape,    XK_Tab,
            XK_Left,  XK_Right, XK_Up,     XK_Down,   XK_BackSpace, XK_Delete,
            XK_Home,  XK_End,   XK_Prior,  XK_Next,   XK_KP_Add,    XK_KP_Subtract};
        const KeySym sym = kKeys[random_() % (sizeof kKeys / sizeof kKeys[0])];
        XEvent event{};
        XKeyEvent& k = event.xkey;
        k.display = display_;
        k.window = window_;
        k.root = DefaultRootWindow(display_);
        k.state = random_() % 8 == 0 ? ShiftMask : 0;
        k.keycode = XKeysymToKeycode(display_, sym);
        k.same_screen = True;
        if (k.keycode == 0) return;
        k.type = KeyPress;
        k.time = now();
        send(event, KeyPressMask);
        k.type = KeyRelease;
        k.time = now();
        send(event, KeyReleaseMask);
    }

    Display* display_;
    std::mt19937 random_;
    Window window_ = 0;
    int width_ = 1, height_ = 1;
};

// The editor's own window: the one child of the host's window.
Window editorWindowIn(Display* display, Window parent)
{
    Window root = 0, up = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0 && count > 0)
        found = children[0];
    if (children != nullptr) XFree(children);
    return found;
}

// The resident part of the shared-memory segments the process has mapped (an X drawing library's
// upload pool), in MB.
double sharedSegmentsMb()
{
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool shared = false;
    double kb = 0.0;
    while (std::getline(maps, line))
    {
        // A mapping's first line names it; its figures follow as "Key: value kB" lines.
        const std::string first = line.substr(0, line.find(' '));
        if (first.empty() || first.back() != ':')
            shared = line.find("/SYSV") != std::string::npos;
        else if (shared && first == "Rss:")
            kb += std::strtod(line.c_str() + 4, nullptr);
    }
    return kb / 1000.0;
}

double heapInUseMb()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// What the X server shows of a window, as a PNG.
bool writePicture(Display* display, Window window, int width, int height, const std::string& path)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    cairo_surface_t* shown =
        cairo_xlib_surface_create(display, window, attributes.visual, width, height);
    const bool written = cairo_surface_write_to_png(shown, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(shown);
    return written;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}
} // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!parse(argc, argv, s) || sizeIndexOf(s.sizePercent) < 0)
    {
        std::fprintf(
            stderr,
            "usage: %s [--size 100|80|70|60|50|45] [--seconds N] [--seed N] "
            "[--rate EVENTS_PER_SECOND] [--every SECONDS] [--reopen SECONDS] [--picture FILE]\n",
            argv[0]);
        return 2;
    }
    char folderTemplate[] = "/tmp/quillon_soak_XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) return 1;
    const std::string folder = folderTemplate;
    const std::string install = folder + "/install/";
    const std::string noPrograms = folder + "/no-programs";
    if (mkdir(install.c_str(), 0700) != 0 || mkdir(noPrograms.c_str(), 0700) != 0) return 1;
    PluginOptions options;
    options.setValue(pid::kGuiSizeOption, static_cast<float>(sizeIndexOf(s.sizePercent)));
    if (!OptionsFile::save(install, options)) return 1;
    setenv("TAVOR_SORREL_DIR", install.c_str(), 1);
    setenv("PATH", noPrograms.c_str(), 1);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 1;
    }
    const double startKb = memorybench::residentKb();
    void* library = dlopen(TS_QUILLON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    using Entry = vst2::AEffect* (*)(vst2::HostCallback);
    auto entry =
        library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain")) : nullptr;
    vst2::AEffect* e = entry != nullptr ? entry(&host) : nullptr;
    if (e == nullptr)
    {
        std::fprintf(stderr, "could not load %s\n", TS_QUILLON_LIBRARY);
        return 1;
    }
    hostTime.sampleRate = kRate;
    hostTime.tempo = 120.0;
    hostTime.timeSigNumerator = 4;
    hostTime.timeSigDenominator = 4;
    hostTime.flags = 1 << 10; // tempo valid
    const auto call = [e](int32_t opcode, int32_t index = 0, vst2::IntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f)
    { return e->dispatcher(e, opcode, index, value, ptr, opt); };
    call(vst2::effOpen);
    call(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    call(vst2::effSetBlockSize, 0, kBlock);
    call(vst2::effMainsChanged, 0, 1);

    vst2::ERect* rect = nullptr;
    call(vst2::effEditGetRect, 0, 0, &rect);
    if (rect == nullptr) return 1;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    RandomInput input(display, s.seed);
    const auto openEditor = [&]
    {
        if (call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) return false;
        for (int i = 0; i < 5; ++i) call(vst2::effEditIdle);
        XSync(display, False);
        input.setWindow(editorWindowIn(display, parent), width, height);
        return true;
    };
    if (!openEditor())
    {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }

    std::atomic<bool> running{true};
    std::thread audio(playAudio, e, std::ref(running), s.seed);

    std::printf("# Quillon editor soak: %d %% (%d x %d), %.0f s, %.1f events/s, seed %u, "
                "reopened every %.0f s, X display %s\n",
                s.sizePercent, width, height, s.seconds, s.eventsPerSecond, s.seed, s.reopen,
                DisplayString(display));
    std::printf("# resident before loading the plug-in: %.1f MB\n", startKb / 1000.0);
    std::printf("# %6s %9s %9s %9s %8s\n", "s", "rss_MB", "heap_MB", "shm_MB", "gestures");
    std::fflush(stdout);

    std::mt19937 timing(s.seed + 1);
    std::exponential_distribution<double> gap(s.eventsPerSecond);
    const auto begin = std::chrono::steady_clock::now();
    const auto elapsed = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    double nextGesture = gap(timing), nextReport = 0.0, nextIdle = 0.0, nextHostIdle = 0.0;
    double nextReopen = s.reopen > 0 ? s.reopen : 1e300;
    long gestures = 0;
    double firstRss = 0.0, firstHeap = 0.0, highestRss = 0.0, lastRss = 0.0, lastHeap = 0.0;
    for (;;)
    {
        const double t = elapsed();
        if (t >= nextReport)
        {
            lastRss = memorybench::residentKb() / 1000.0;
            lastHeap = heapInUseMb();
            if (nextReport == 0.0)
            {
                firstRss = lastRss;
                firstHeap = lastHeap;
            }
            highestRss = std::max(highestRss, lastRss);
            std::printf("  %6.0f %9.1f %9.1f %9.1f %8ld\n", t, lastRss, lastHeap,
                        sharedSegmentsMb(), gestures);
            std::fflush(stdout);
            nextReport += s.every;
            if (t >= s.seconds) break;
        }
        if (t >= nextReopen)
        {
            call(vst2::effEditClose);
            if (!openEditor()) break;
            nextReopen += s.reopen;
        }
        if (t >= nextGesture && t < s.seconds)
        {
            input.gesture();
            ++gestures;
            nextGesture += gap(timing);
        }
        if (t >= nextIdle)
        {
            call(vst2::effEditIdle);
            nextIdle = t + 0.02;
        }
        if (t >= nextHostIdle)
        {
            call(vst2::effIdle);
            nextHostIdle = t + 0.05;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    running = false;
    audio.join();
    if (!s.picture.empty() && !writePicture(display, parent, width, height, s.picture))
        std::fprintf(stderr, "could not write %s\n", s.picture.c_str());
    call(vst2::effEditClose);
    std::printf("summary: %d %%, %.0f s, %ld gestures: resident %.1f -> %.1f MB (highest %.1f, "
                "%+.1f MB), heap in use %.1f -> %.1f MB (%+.1f MB)\n",
                s.sizePercent, s.seconds, gestures, firstRss, lastRss, highestRss,
                lastRss - firstRss, firstHeap, lastHeap, lastHeap - firstHeap);
    call(vst2::effClose);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
