// RenderPace: tells a render that clearly outruns the wall clock (an export or a bounce that a
// host runs as fast as the machine goes without saying so) from one paced by an audio device,
// however that device queues its blocks.
//
// The block loop hands it, at the start of every block, the audio frames rendered so far and the
// wall clock. It keeps a mark every kMarkSeconds of audio, sixteen at most (a second or more), and
// the render's lead over the clock: the audio rendered less the wall time passed, counted from
// where the render stood furthest behind within the last kLeadWindowSeconds or more of wall
// clock. The render outruns the clock when both hold:
// - it leads by kQueueSeconds or more: more than any audio device queues (a host that primes a
//   device with a few long periods, or renders a second ahead as playback starts, is still
//   within it), so the host has that much audio in hand and a preset's files may be read
//   between its blocks;
// - it is still running ahead: over one of the spans from a mark at least kSpanSeconds back,
//   the audio is at least kRatio times the wall time (a host that caught up and now plays in
//   real time is paced again).
// The lead forgets what lies further back than its window: a device whose clock runs a little
// faster than the wall clock (sound cards differ by up to 100 ppm, a system clock slewed by its
// time service by up to 500 ppm), or a host that renders again the periods a device skipped,
// gains a few milliseconds a window however long it plays, never the lead of a render that
// outruns the clock.
// A pause (no block for longer than the audio it brought) starts everything again, and so does
// reset(): the binding calls it when the host activates the plug-in, changes the sample rate or
// switches between offline and real time.
// Audio thread only; no allocation.
#pragma once

#include <cstdint>

class RenderPace
{
public:
    static constexpr double kMarkSeconds = 0.0625;
    static constexpr double kSpanSeconds = 0.25;
    static constexpr double kRatio = 2.0;
    static constexpr double kQueueSeconds = 1.5;
    static constexpr double kLeadWindowSeconds = 4.0;
    static constexpr int32_t kMarks = 16;

    // A block begins: `frames` audio frames were rendered before it, the wall clock reads
    // `wallMicroseconds`. Answers whether the render outruns the clock.
    bool blockBegins(int64_t frames, int64_t wallMicroseconds, double sampleRate);
    bool outruns() const { return outruns_; }
    void reset();

private:
    struct Mark
    {
        int64_t frames = 0;
        int64_t wallUs = 0;
    };
    // The lead at this block over where the render stood furthest behind within the window.
    double leadSeconds(int64_t frames, int64_t wallUs, double sampleRate);
    Mark start_;
    Mark marks_[kMarks];
    int32_t count_ = 0;
    int32_t newest_ = -1;
    bool outruns_ = false;
    // How far the render stood behind its start at worst (audio less wall time, in seconds) in
    // the window before the current one and in the current one, and when the current one began.
    double earlierFloor_ = 0.0;
    double laterFloor_ = 0.0;
    int64_t laterSinceUs_ = 0;
};
