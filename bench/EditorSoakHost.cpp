// EditorSoakHost: a long session with the plug-in's editor, for its memory figures and its audio
// thread's block times. The program is a small host on a real X server: it loads the built
// Quillon.so with dlopen (VST 2), or Marlow.vst3 through the VST 3 test host (--plugin marlow),
// opens the editor at a chosen size inside a window of its own, plays notes from an audio thread at
// the pace of a real-time host, and throws random input at the editor window through the X server:
// clicks, drags, wheel notches, pointer moves and keys, a few a second. Every few seconds it writes
// the process's resident memory, the heap it holds (malloc's bytes in use) and the resident part of
// the shared-memory segments it maps (where an X drawing library keeps its uploads), so that a leak
// (the heap grows) is told from a cache that fills once (both settle) and from memory kept outside
// the heap.
//
// It also times every block on the audio thread's own CPU clock (the work the thread did, not the
// time the scheduler gave others: the block's MIDI and the plug-in's process call) and reports how
// many blocks took how long, the longest, and for each of the longest what the block carried (its
// MIDI) and the gestures sent to the editor just before it, so that a block over its budget can be
// traced to what caused it. A control thread beside it does the same fixed work every block and is
// timed the same way: its longest blocks show what the machine itself adds (a busy machine, or a
// virtual machine's hypervisor taking the processor away, which the thread's clock counts).
// Every block over budget (half the block's duration) is kept with its start on CLOCK_MONOTONIC,
// and so is every control block over --noise-ms (several times its usual cost): the report counts
// the blocks over budget that have no such control block within --window milliseconds of them
// (noise that reaches both threads at once is the machine's, not the plug-in's) and lists what
// those blocks carried: their MIDI, page faults, the gestures before them and, for Marlow, the
// editor's requests that reached the processor since the block before. With --samples-us the
// audio and control threads are also sampled every so many microseconds of their running time
// (the system's CPU-clock event): a block charged more time by its clock than its samples show
// ran for less than it was charged (a virtual machine's processor taken away meanwhile).
//
//   ts_editor_soak [--plugin quillon|marlow] [--size PERCENT] [--seconds N] [--seed N]
//                  [--rate EVENTS_PER_SECOND] [--every SECONDS] [--reopen SECONDS]
//                  [--picture FILE] [--block FRAMES] [--sample-rate HZ] [--noise-ms MS]
//                  [--window MS] [--samples-us US] [--keep-notices 0|1]
//
// PERCENT is one of the editor's sizes (100, 80, 70, 60, 50, 45; default 50), N seconds of input
// (default 600), the input's random seed (default 1), its rate (default 8 a second), the report's
// interval (default 30 s); --reopen closes and opens the editor again at that interval (default
// never); --picture FILE writes what the window shows at the end as a PNG; --block and
// --sample-rate set the host's engine (default 512 frames at 48 kHz); --noise-ms is the control
// block time that counts as the machine's noise (default 1.0 ms, about four times its usual cost),
// --window how near a control block that long marks a plug-in block as noise (default 50);
// --samples-us the sampling period, at least 10 (default 0: not sampled); --keep-notices 1 has the
// host keep every notice Marlow's processor sends its editor, as the VST 3 test host does for
// tests (default 0: handed on only). Run it under xvfb-run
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
#include <linux/perf_event.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/vst2/sdk/Vst2Abi.h"
#include "params/ParamIds.h"
#include "presets/OptionsFile.h"
#include "support/ResidentMemory.h"
#include "support/ThreadClock.h"
#include "support/vst2/FakeVst2Host.h"
#ifdef TS_MARLOW_SOAK
#include "formats/vst3/Messages.h"
#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#endif
#include "support/x11/XInput.h"
#include "synth/VstHostTypes.h"

namespace
{
// The host's engine, as --sample-rate and --block set it.
double sampleRate = 48000.0;
int32_t blockFrames = 512;

struct Settings
{
    int sizePercent = 50;
    double seconds = 600.0;
    unsigned seed = 1;
    double eventsPerSecond = 8.0;
    double every = 30.0;
    double reopen = 0.0;
    std::string picture; // where the editor's last picture goes (PNG), when given
    int block = 512;
    double sampleRate = 48000.0;
    std::string plugin = "quillon";
    double noiseMs = 1.0;
    double windowMs = 50.0;
    double samplesUs = 0.0;
    double keepNotices = 0.0;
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
        if (key == "--plugin")
        {
            s.plugin = argv[i + 1];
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
        else if (key == "--block")
            s.block = static_cast<int>(value);
        else if (key == "--sample-rate")
            s.sampleRate = value;
        else if (key == "--noise-ms")
            s.noiseMs = value;
        else if (key == "--window")
            s.windowMs = value;
        else if (key == "--samples-us")
            s.samplesUs = value;
        else if (key == "--keep-notices")
            s.keepNotices = value;
        else
            return false;
    }
    return argc % 2 == 1 && s.seconds > 0 && s.eventsPerSecond > 0 && s.every > 0 &&
           s.block >= 16 && s.block <= 8192 && s.sampleRate >= 8000.0 && s.sampleRate <= 384000.0 &&
           s.noiseMs > 0 && s.windowMs >= 0 && (s.samplesUs == 0.0 || s.samplesUs >= 10.0);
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

// The gestures sent to the editor, by number, for the report of the longest blocks.
class GestureLog
{
public:
    void add(long number, double t, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& e = entries_[static_cast<size_t>(number) % entries_.size()];
        e.number = number;
        e.t = t;
        e.what = what;
    }
    // The gestures numbered from `first` up to `last`, as one line each.
    std::string between(long first, long last)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (long n = std::max(first, 0L); n <= last; ++n)
        {
            const Entry& e = entries_[static_cast<size_t>(n) % entries_.size()];
            if (e.number != n) continue;
            char line[160];
            std::snprintf(line, sizeof line, "      gesture %ld at %.3f s: %s\n", n, e.t,
                          e.what.c_str());
            out += line;
        }
        return out;
    }
    std::atomic<long> count{0};

private:
    struct Entry
    {
        long number = -1;
        double t = 0.0;
        std::string what;
    };
    std::mutex mutex_;
    std::array<Entry, 4096> entries_{};
};

// The audio thread's block times: a histogram, and the longest blocks with what they carried.
struct BlockLog
{
    static constexpr double kBounds[] = {0.25, 0.5, 1.0, 1.45, 2.9, 5.8, 11.6};
    static constexpr size_t kKept = 12;
    struct Block
    {
        double cpuMs = 0.0;
        double t = 0.0;
        double monotonic = 0.0;  // its start on CLOCK_MONOTONIC, in seconds (as perf -k mono)
        long gestures = 0;       // sent before it
        long faults = 0;         // page faults the thread took in it (first touches of memory)
        long requestsFrom = 0;   // the editor's requests that reached the plug-in before it, by
        long requestsTo = 0;     // number: [from, to) came since the block before (Marlow)
        double sampledMs = -1.0; // the thread's time as sampled while it ran (--samples-us)
        char midi[64] = {};
    };
    // Blocks at or over `keptFromMs` are kept, in order, with their start (room made up front, so
    // that no block allocates).
    double keptFromMs = 1e300;
    std::vector<Block> kept;
    void keepFrom(double ms, size_t room)
    {
        keptFromMs = ms;
        kept.reserve(room);
    }
    std::mutex mutex;
    long counts[std::size(kBounds) + 1] = {};
    long blocks = 0;
    long faults = 0, faultingBlocks = 0;
    double totalMs = 0.0;
    double longestSampledMs = -1.0, totalSampledMs = 0.0;
    std::vector<Block> longest;

    void add(const Block& b)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t bucket = 0;
        while (bucket < std::size(kBounds) && b.cpuMs >= kBounds[bucket]) ++bucket;
        ++counts[bucket];
        ++blocks;
        totalMs += b.cpuMs;
        faults += b.faults;
        faultingBlocks += b.faults > 0 ? 1 : 0;
        longestSampledMs = std::max(longestSampledMs, b.sampledMs);
        totalSampledMs += std::max(b.sampledMs, 0.0);
        if (b.cpuMs >= keptFromMs && kept.size() < kept.capacity()) kept.push_back(b);
        if (longest.size() < kKept || b.cpuMs > longest.back().cpuMs)
        {
            if (longest.size() >= kKept) longest.pop_back();
            longest.insert(std::upper_bound(longest.begin(), longest.end(), b,
                                            [](const Block& x, const Block& y)
                                            { return x.cpuMs > y.cpuMs; }),
                           b);
        }
    }
    double worstMs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return longest.empty() ? 0.0 : longest.front().cpuMs;
    }
};

// A plug-in as the soak drives it: its editor in a window of the host's, MIDI and blocks on the
// audio thread, the user-interface thread's idle.
class SoakPlugin
{
public:
    virtual ~SoakPlugin() = default;
    virtual const char* name() const = 0;
    // Opens the editor inside `parent`; false when it did not open.
    virtual bool openEditor(Window parent) = 0;
    virtual void closeEditor() = 0;
    virtual bool editorSize(int& width, int& height) = 0;
    // The user-interface thread's share of a few milliseconds: its idle calls (or run loop).
    virtual void idle(double t) = 0;
    // Audio thread: MIDI for the next block, and the block.
    virtual void midi(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void process() = 0;
    // The editor's requests that reached the plug-in so far (messages of a VST 3 editor to its
    // processor; a VST 2 editor calls its synth object directly: 0), and those numbered [from, to)
    // as one line, once the session is over.
    virtual long requests() const { return 0; }
    virtual std::string requestsBetween(long, long) const { return ""; }
};

// The calling thread's running time as a sampling profiler sees it: the system's CPU-clock event
// samples the thread every `period` of its CPU time, from a timer that fires only while the thread
// runs. A virtual machine whose processor is taken away for a while finds its clocks moved on when
// it gets it back, and the thread's clock counts the gap as the thread's, but the timer fires once
// for the whole gap: so the samples count what the thread ran, the clock what it was charged. A
// block whose clock time is over budget but whose samples are not was the machine's.
class SampledClock
{
public:
    ~SampledClock()
    {
        if (ring_ != nullptr) munmap(ring_, kBytes);
        if (fd_ >= 0) close(fd_);
    }
    // Opens the event on the calling thread; false when the system allows none.
    bool open(double periodUs)
    {
        periodMs_ = periodUs * 1e-3;
        perf_event_attr a{};
        a.type = PERF_TYPE_SOFTWARE;
        a.size = sizeof a;
        a.config = PERF_COUNT_SW_CPU_CLOCK;
        a.sample_period = static_cast<uint64_t>(periodUs * 1e3);
        a.sample_type = PERF_SAMPLE_TIME;
        a.exclude_hv = 1;
        // The kernel's part of the thread's time too, where the system lets a user see it.
        for (int kernel = 0; kernel < 2 && fd_ < 0; ++kernel)
        {
            a.exclude_kernel = static_cast<uint64_t>(kernel);
            fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
        }
        if (fd_ < 0) return false;
        void* ring = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (ring == MAP_FAILED) return false;
        ring_ = static_cast<perf_event_mmap_page*>(ring);
        return true;
    }
    // The sampled time since the last take, in ms (-1 without the event); the samples a full
    // ring lost count as taken.
    double take()
    {
        if (ring_ == nullptr) return -1.0;
        const uint64_t head = __atomic_load_n(&ring_->data_head, __ATOMIC_ACQUIRE);
        const auto* data = reinterpret_cast<const unsigned char*>(ring_) + kPage;
        uint64_t tail = ring_->data_tail;
        long samples = 0;
        while (tail < head)
        {
            perf_event_header h{};
            std::memcpy(&h, data + tail % kDataBytes, sizeof h);
            if (h.size == 0) break;
            if (h.type == PERF_RECORD_SAMPLE) ++samples;
            if (h.type == PERF_RECORD_LOST)
            {
                uint64_t lost = 0;
                std::memcpy(&lost, data + (tail + 16) % kDataBytes, sizeof lost);
                samples += static_cast<long>(lost);
            }
            tail += h.size;
        }
        __atomic_store_n(&ring_->data_tail, head, __ATOMIC_RELEASE);
        return static_cast<double>(samples) * periodMs_;
    }

private:
    static constexpr size_t kPage = 4096;
    static constexpr size_t kDataBytes = 16 * kPage;
    static constexpr size_t kBytes = kPage + kDataBytes;
    int fd_ = -1;
    perf_event_mmap_page* ring_ = nullptr;
    double periodMs_ = 0.0;
};

// The audio thread: blocks at the pace of a real-time host, a phrase of notes (up to four held,
// changing every quarter to half second) and now and then the modulation wheel.
void playAudio(SoakPlugin& plugin, std::atomic<bool>& running, unsigned seed, BlockLog& log,
               GestureLog& gestures, std::chrono::steady_clock::time_point begin, double samplesUs)
{
    SampledClock sampled;
    if (samplesUs > 0.0 && !sampled.open(samplesUs))
        std::fprintf(stderr, "no CPU-clock samples on the audio thread\n");
    // Named, so that a profiler's samples of this thread can be told from the others'.
    pthread_setname_np(pthread_self(), "soak-audio");
    std::mt19937 random(seed + 7919);
    std::vector<uint8_t> held;
    auto due = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(blockFrames / sampleRate));
    int untilChange = 0;
    long requestsSeen = plugin.requests();
    // The phrase changes every quarter to half second whatever the block.
    const int changeBlocks = std::max(1, static_cast<int>(0.256 * sampleRate / blockFrames));
    while (running.load())
    {
        BlockLog::Block b;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        b.monotonic = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        const long faultsBefore = usage.ru_minflt + usage.ru_majflt;
        const double before = threadCpuMs();
        if (--untilChange <= 0)
        {
            untilChange = changeBlocks + static_cast<int>(random() % changeBlocks);
            if (held.size() >= 4 || (!held.empty() && random() % 3 == 0))
            {
                plugin.midi(0x80, held.front(), 0);
                std::snprintf(b.midi, sizeof b.midi, "note off %d", held.front());
                held.erase(held.begin());
            }
            else
            {
                const auto key = static_cast<uint8_t>(36 + random() % 48);
                plugin.midi(0x90, key, static_cast<uint8_t>(30 + random() % 98));
                std::snprintf(b.midi, sizeof b.midi, "note on %d", key);
                held.push_back(key);
            }
            if (random() % 8 == 0)
            {
                plugin.midi(0xB0, 1, static_cast<uint8_t>(random() % 128));
                std::strncat(b.midi, ", wheel", sizeof b.midi - std::strlen(b.midi) - 1);
            }
        }
        b.gestures = gestures.count.load();
        b.requestsFrom = requestsSeen;
        b.requestsTo = requestsSeen = plugin.requests();
        sampled.take();
        plugin.process();
        b.cpuMs = threadCpuMs() - before;
        b.sampledMs = sampled.take();
        getrusage(RUSAGE_THREAD, &usage);
        b.faults = usage.ru_minflt + usage.ru_majflt - faultsBefore;
        b.t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        log.add(b);
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
    for (uint8_t key : held) plugin.midi(0x80, key, 0);
    plugin.process();
}

// The control: a second thread at the audio thread's pace that does the same fixed work every
// block (about what a block of the plug-in costs), timed on its own CPU clock. Its longest blocks
// are the machine's share of the audio thread's: a thread's clock in a virtual machine also counts
// the time the hypervisor took its processor away, and a busy machine slows every thread.
void controlLoad(std::atomic<bool>& running, BlockLog& log, double samplesUs)
{
    SampledClock sampled;
    if (samplesUs > 0.0) sampled.open(samplesUs);
    pthread_setname_np(pthread_self(), "soak-control");
    std::vector<float> data(32768, 1.0f);
    volatile float sink = 0.0f;
    auto due = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(blockFrames / sampleRate));
    const auto begin = due;
    while (running.load())
    {
        BlockLog::Block b;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        b.monotonic = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        sampled.take();
        const double before = threadCpuMs();
        float sum = 0.0f;
        for (int round = 0; round < 12; ++round)
            for (float x : data) sum += x * (1.0f + static_cast<float>(round) * 1e-4f);
        sink = sum;
        b.cpuMs = threadCpuMs() - before;
        b.sampledMs = sampled.take();
        b.t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        log.add(b);
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
    (void)sink;
}

void printHistogram(const char* what, BlockLog& log)
{
    std::lock_guard<std::mutex> lock(log.mutex);
    std::printf("%s: %ld of %.2f ms (%d frames), their thread CPU time: mean %.3f ms, longest %.3f "
                "ms;",
                what, log.blocks, blockFrames * 1e3 / sampleRate, blockFrames,
                log.blocks > 0 ? log.totalMs / static_cast<double>(log.blocks) : 0.0,
                log.longest.empty() ? 0.0 : log.longest.front().cpuMs);
    for (size_t i = 0; i <= std::size(BlockLog::kBounds); ++i)
    {
        if (i < std::size(BlockLog::kBounds))
            std::printf(" <%.2f: %ld", BlockLog::kBounds[i], log.counts[i]);
        else
            std::printf(" more: %ld", log.counts[i]);
    }
    if (log.longestSampledMs >= 0.0 && log.blocks > 0)
        std::printf("; sampled while running: mean %.3f ms, longest %.3f ms",
                    log.totalSampledMs / static_cast<double>(log.blocks), log.longestSampledMs);
    std::printf("\n");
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

    // One gesture: a click, a drag, wheel notches, a move or a key. Answers what it was.
    std::string gesture()
    {
        if (window_ == 0) return "";
        const unsigned kind = random_() % 100;
        char what[96];
        if (kind < 40)
        {
            const int px = x(), py = y();
            click(px, py);
            std::snprintf(what, sizeof what, "click at %d, %d", px, py);
        }
        else if (kind < 60)
        {
            const int px = x(), py = y();
            drag(px, py);
            std::snprintf(what, sizeof what, "drag from %d, %d", px, py);
        }
        else if (kind < 72)
        {
            const int px = x(), py = y();
            wheel(px, py);
            std::snprintf(what, sizeof what, "wheel at %d, %d", px, py);
        }
        else if (kind < 82)
        {
            const int px = x(), py = y();
            move(px, py, 0);
            std::snprintf(what, sizeof what, "move to %d, %d", px, py);
        }
        else
        {
            std::snprintf(what, sizeof what, "key %s", key());
        }
        XFlush(display_);
        return what;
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
    void click(int px, int py)
    {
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
    void drag(int px, int py)
    {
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
    void wheel(int px, int py)
    {
        move(px, py, 0);
        const unsigned number = 4 + random_() % 4; // up, down, left, right
        const int notches = 1 + static_cast<int>(random_() % 5);
        for (int i = 0; i < notches; ++i)
        {
            button(ButtonPress, number, px, py, 0);
            button(ButtonRelease, number, px, py, 0);
        }
    }
    const char* key()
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
        const char* name = XKeysymToString(sym);
        if (k.keycode == 0) return name;
        k.type = KeyPress;
        k.time = now();
        send(event, KeyPressMask);
        k.type = KeyRelease;
        k.time = now();
        send(event, KeyReleaseMask);
        return name;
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

// Over-budget blocks of the plug-in against the control's noisy ones: a block with a noisy control
// block within the window is counted as the machine's; the others are listed with what they
// carried.
void reportNoise(const SoakPlugin& plugin, BlockLog& blocks, BlockLog& control,
                 GestureLog& gestures, double budgetMs, const Settings& s)
{
    std::lock_guard<std::mutex> lockBlocks(blocks.mutex);
    std::lock_guard<std::mutex> lockControl(control.mutex);
    std::vector<double> noisy;
    long controlOverBudget = 0;
    for (const BlockLog::Block& c : control.kept)
    {
        noisy.push_back(c.monotonic);
        controlOverBudget += c.cpuMs >= budgetMs ? 1 : 0;
    }
    std::sort(noisy.begin(), noisy.end());
    const double window = s.windowMs * 1e-3;
    std::vector<const BlockLog::Block*> alone;
    long nearNoise = 0;
    for (const BlockLog::Block& b : blocks.kept)
    {
        const auto near = std::lower_bound(noisy.begin(), noisy.end(), b.monotonic - window);
        if (near != noisy.end() && *near <= b.monotonic + b.cpuMs * 1e-3 + window)
            ++nearNoise;
        else
            alone.push_back(&b);
    }
    std::printf("over budget (%.2f ms, half the block): %zu blocks of the plug-in, %ld of the "
                "control; the control's blocks over %.2f ms (noise): %zu\n",
                budgetMs, blocks.kept.size(), controlOverBudget, s.noiseMs, noisy.size());
    std::printf("plug-in blocks over budget with a control block over %.2f ms within %.0f ms: "
                "%ld; without one: %zu\n",
                s.noiseMs, s.windowMs, nearNoise, alone.size());
    if (blocks.longestSampledMs >= 0.0)
    {
        // What the thread ran, as sampled, against what its clock charged it.
        long ranOver = 0;
        for (const BlockLog::Block& b : blocks.kept) ranOver += b.sampledMs >= budgetMs ? 1 : 0;
        long controlRanOver = 0;
        for (const BlockLog::Block& c : control.kept)
            controlRanOver += c.sampledMs >= s.noiseMs ? 1 : 0;
        std::printf("sampled every %.0f us while running: plug-in blocks over budget in their "
                    "samples too: %ld of %zu, the longest block in samples %.2f ms; control blocks "
                    "over %.2f ms in their samples too: %ld of %zu, the longest %.2f ms\n",
                    s.samplesUs, ranOver, blocks.kept.size(), blocks.longestSampledMs, s.noiseMs,
                    controlRanOver, control.kept.size(), control.longestSampledMs);
    }
    // Every block alone, one line each (to set beside another session's run at the same time);
    // the first 20 with what came before them.
    size_t listed = 0;
    for (const BlockLog::Block* b : alone)
    {
        std::printf("  alone: %8.3f ms at %.3f s (monotonic %.6f s), %ld page faults, MIDI: %s",
                    b->cpuMs, b->t, b->monotonic, b->faults, b->midi[0] != 0 ? b->midi : "none");
        if (b->sampledMs >= 0.0) std::printf(", sampled %.2f ms", b->sampledMs);
        std::printf("\n");
        if (++listed > 20) continue;
        const std::string requests = plugin.requestsBetween(b->requestsFrom, b->requestsTo);
        if (!requests.empty())
            std::printf("      editor requests since the block before: %s\n", requests.c_str());
        const long first = b->gestures - 1 - static_cast<long>(0.3 * s.eventsPerSecond + 2);
        std::fputs(gestures.between(first, b->gestures - 1).c_str(), stdout);
    }
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}
} // namespace

// Quillon.so, loaded with dlopen as a host does.
class QuillonSoak final : public SoakPlugin
{
public:
    bool load()
    {
        library_ = dlopen(TS_QUILLON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        using Entry = vst2::AEffect* (*)(vst2::HostCallback);
        auto entry = library_ != nullptr ? reinterpret_cast<Entry>(dlsym(library_, "VSTPluginMain"))
                                         : nullptr;
        e_ = entry != nullptr ? entry(&host) : nullptr;
        if (e_ == nullptr) return false;
        hostTime.sampleRate = sampleRate;
        hostTime.tempo = 120.0;
        hostTime.timeSigNumerator = 4;
        hostTime.timeSigDenominator = 4;
        hostTime.flags = 1 << 10; // tempo valid
        call(vst2::effOpen);
        call(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
        call(vst2::effSetBlockSize, 0, blockFrames);
        call(vst2::effMainsChanged, 0, 1);
        left_.resize(static_cast<size_t>(blockFrames));
        right_.resize(static_cast<size_t>(blockFrames));
        return true;
    }
    ~QuillonSoak() override
    {
        if (e_ != nullptr) call(vst2::effClose);
    }
    const char* name() const override { return "Quillon"; }
    bool editorSize(int& width, int& height) override
    {
        vst2::ERect* rect = nullptr;
        call(vst2::effEditGetRect, 0, 0, &rect);
        if (rect == nullptr) return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        return true;
    }
    bool openEditor(Window parent) override
    {
        if (call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) return false;
        for (int i = 0; i < 5; ++i) call(vst2::effEditIdle);
        return true;
    }
    void closeEditor() override { call(vst2::effEditClose); }
    // The editor's idle every 20 ms, the host's every 50 ms.
    void idle(double t) override
    {
        if (t >= nextIdle_)
        {
            call(vst2::effEditIdle);
            nextIdle_ = t + 0.02;
        }
        if (t >= nextHostIdle_)
        {
            call(vst2::effIdle);
            nextHostIdle_ = t + 0.05;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void midi(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        vst2test::sendMidi(e_, status, data1, data2);
    }
    void process() override
    {
        float* outs[2] = {left_.data(), right_.data()};
        e_->processReplacing(e_, nullptr, outs, blockFrames);
    }

private:
    vst2::IntPtr call(int32_t opcode, int32_t index = 0, vst2::IntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f)
    {
        return e_->dispatcher(e_, opcode, index, value, ptr, opt);
    }
    void* library_ = nullptr;
    vst2::AEffect* e_ = nullptr;
    std::vector<float> left_, right_;
    double nextIdle_ = 0.0, nextHostIdle_ = 0.0;
};

#ifdef TS_MARLOW_SOAK
// Marlow.vst3 through the VST 3 test host: processor and controller connected, the editor view
// on a run loop (its timers and its X connection) that the user-interface thread pumps. Notes
// become events; the wheel becomes the parameter the controller maps it to, as a VST 3 host sends
// controllers.
class MarlowSoak final : public SoakPlugin
{
public:
    explicit MarlowSoak(bool keepNotices) : pair_(sampleRate, blockFrames)
    {
        // The processor's notices to the editor (step, mixer and keyboard, every few milliseconds
        // while the editor is open) are handed on, not kept by the host for minutes, unless asked
        // (as the test host keeps them for tests).
        pair_.toController.keep = keepNotices;
    }
    bool load() { return pair_.ok(); }
    const char* name() const override { return "Marlow"; }
    bool editorSize(int& width, int& height) override
    {
        if (!makeView()) return false;
        Steinberg::ViewRect size;
        view_->getSize(&size);
        width = size.getWidth();
        height = size.getHeight();
        return true;
    }
    bool openEditor(Window parent) override
    {
        if (!makeView()) return false;
        view_->setFrame(&loop_);
        if (view_->attached(reinterpret_cast<void*>(parent),
                            Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultOk)
            return false;
        loop_.pump(std::chrono::milliseconds(300));
        return true;
    }
    void closeEditor() override
    {
        if (view_ == nullptr) return;
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    ~MarlowSoak() override { closeEditor(); }
    void idle(double) override { loop_.pump(std::chrono::milliseconds(2)); }
    void midi(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        switch (status & 0xF0)
        {
        case 0x90:
            events_.noteOn(0, data1, data2 / 127.0f);
            break;
        case 0x80:
            events_.noteOff(0, data1);
            break;
        case 0xB0:
        {
            Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> mapping(pair_.controller);
            Steinberg::Vst::ParamID id = 0;
            if (mapping &&
                mapping->getMidiControllerAssignment(0, 0, data1, id) == Steinberg::kResultOk)
                changes_.add(id, 0, data2 / 127.0);
            break;
        }
        default:
            break;
        }
    }
    long requests() const override { return static_cast<long>(pair_.toProcessor.passed.load()); }
    std::string requestsBetween(long from, long to) const override
    {
        std::string out;
        const auto& messages = pair_.toProcessor.messages;
        for (long n = std::max(from, 0L); n < to && n < static_cast<long>(messages.size()); ++n)
        {
            const vst3test::RecordedMessage& m = messages[static_cast<size_t>(n)];
            out += out.empty() ? "" : ", ";
            out += m.id;
            const std::string text = m.text();
            if (m.id == marlow::msg::kUpdateParameter && !text.empty()) out += " " + text;
        }
        return out;
    }
    void process() override
    {
        pair_.process(blockFrames, &events_, &changes_);
        events_.events.clear();
        changes_ = vst3test::ParamChanges();
    }

private:
    bool makeView()
    {
        if (view_ == nullptr)
            view_ = pair_.controller->createView(Steinberg::Vst::ViewType::kEditor);
        return view_ != nullptr;
    }
    vst3test::PluginPair pair_;
    vst3test::HostRunLoop loop_;
    Steinberg::IPlugView* view_ = nullptr;
    vst3test::EventList events_;
    vst3test::ParamChanges changes_;
};
#endif

int main(int argc, char** argv)
{
    Settings s;
    const bool parsed = parse(argc, argv, s);
    blockFrames = s.block;
    sampleRate = s.sampleRate;
    if (!parsed || sizeIndexOf(s.sizePercent) < 0)
    {
        std::fprintf(
            stderr,
            "usage: %s [--plugin quillon|marlow] [--size 100|80|70|60|50|45] [--seconds N] [--seed "
            "N] "
            "[--rate EVENTS_PER_SECOND] [--every SECONDS] [--reopen SECONDS] [--picture FILE] "
            "[--block FRAMES] [--sample-rate HZ] [--noise-ms MS] [--window MS] [--samples-us US] "
            "[--keep-notices 0|1]\n",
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
    std::unique_ptr<SoakPlugin> plugin;
    if (s.plugin == "quillon")
    {
        auto quillon = std::make_unique<QuillonSoak>();
        if (quillon->load()) plugin = std::move(quillon);
    }
#ifdef TS_MARLOW_SOAK
    else if (s.plugin == "marlow")
    {
        auto marlow = std::make_unique<MarlowSoak>(s.keepNotices != 0.0);
        if (marlow->load()) plugin = std::move(marlow);
    }
#endif
    int width = 0, height = 0;
    if (plugin == nullptr || !plugin->editorSize(width, height))
    {
        std::fprintf(stderr, "could not load %s\n", s.plugin.c_str());
        return 1;
    }
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    RandomInput input(display, s.seed);
    const auto openEditor = [&]
    {
        if (!plugin->openEditor(parent)) return false;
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
    BlockLog blockLog;
    GestureLog gestureLog;
    const auto begin = std::chrono::steady_clock::now();
    BlockLog controlLog;
    const double budgetMs = 0.5e3 * blockFrames / sampleRate;
    blockLog.keepFrom(budgetMs, 4096);
    controlLog.keepFrom(s.noiseMs, 4096);
    std::thread control(controlLoad, std::ref(running), std::ref(controlLog), s.samplesUs);
    std::thread audio(playAudio, std::ref(*plugin), std::ref(running), s.seed, std::ref(blockLog),
                      std::ref(gestureLog), begin, s.samplesUs);

    std::printf("# %s editor soak: %d %% (%d x %d), %.0f s, %.1f events/s, seed %u, "
                "reopened every %.0f s, blocks of %d frames at %.0f Hz, X display %s\n",
                plugin->name(), s.sizePercent, width, height, s.seconds, s.eventsPerSecond, s.seed,
                s.reopen, blockFrames, sampleRate, DisplayString(display));
    std::printf("# resident before loading the plug-in: %.1f MB\n", startKb / 1000.0);
    std::printf("# %6s %9s %9s %9s %8s %12s\n", "s", "rss_MB", "heap_MB", "shm_MB", "gestures",
                "worst_blk_ms");
    std::fflush(stdout);

    std::mt19937 timing(s.seed + 1);
    std::exponential_distribution<double> gap(s.eventsPerSecond);
    const auto elapsed = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    double nextGesture = gap(timing), nextReport = 0.0;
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
            std::printf("  %6.0f %9.1f %9.1f %9.1f %8ld %12.3f\n", t, lastRss, lastHeap,
                        sharedSegmentsMb(), gestures, blockLog.worstMs());
            std::fflush(stdout);
            nextReport += s.every;
            if (t >= s.seconds) break;
        }
        if (t >= nextReopen)
        {
            plugin->closeEditor();
            if (!openEditor()) break;
            nextReopen += s.reopen;
        }
        if (t >= nextGesture && t < s.seconds)
        {
            gestureLog.add(gestures, t, input.gesture());
            gestureLog.count.store(++gestures);
            nextGesture += gap(timing);
        }
        plugin->idle(t);
    }
    running = false;
    audio.join();
    control.join();
    if (!s.picture.empty() && !writePicture(display, parent, width, height, s.picture))
        std::fprintf(stderr, "could not write %s\n", s.picture.c_str());
    plugin->closeEditor();
    std::printf("summary: %d %%, %.0f s, %ld gestures: resident %.1f -> %.1f MB (highest %.1f, "
                "%+.1f MB), heap in use %.1f -> %.1f MB (%+.1f MB)\n",
                s.sizePercent, s.seconds, gestures, firstRss, lastRss, highestRss,
                lastRss - firstRss, firstHeap, lastHeap, lastHeap - firstHeap);
    printHistogram("blocks", blockLog);
    printHistogram("control (fixed work on a thread beside it)", controlLog);
    {
        std::lock_guard<std::mutex> lock(blockLog.mutex);
        std::printf("page faults on the audio thread: %ld in %ld blocks", blockLog.faults,
                    blockLog.faultingBlocks);
        std::printf("\nlongest blocks (thread CPU ms, when, what the block carried, the gestures "
                    "of the 0.3 s before it):\n");
        for (const BlockLog::Block& b : blockLog.longest)
        {
            std::printf("  %8.3f ms at %.3f s (monotonic %.6f s), %ld page faults, MIDI: %s",
                        b.cpuMs, b.t, b.monotonic, b.faults, b.midi[0] != 0 ? b.midi : "none");
            if (b.sampledMs >= 0.0) std::printf(", sampled %.2f ms", b.sampledMs);
            std::printf("\n");
            const long first = b.gestures - 1 - static_cast<long>(0.3 * s.eventsPerSecond + 2);
            std::string recent = gestureLog.between(first, b.gestures - 1);
            std::fputs(recent.c_str(), stdout);
        }
    }
    reportNoise(*plugin, blockLog, controlLog, gestureLog, budgetMs, s);
    plugin.reset();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
