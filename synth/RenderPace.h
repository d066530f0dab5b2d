// RenderPace: tells a render that clearly outruns the wall clock (an export or a bounce that a
// host runs as fast as the machine goes without saying so) from one paced by an audio device.
//
// The block loop hands it, at the start of every block, the audio frames rendered so far and the
// wall clock. It keeps a mark every kMarkSeconds of audio, sixteen at most (a second or more),
// and compares the audio rendered since each mark at least kSpanSeconds back with the wall time
// that passed meanwhile. The render outruns the clock when, over one of those spans, that audio is
// at least kRatio times the wall time and ahead of it by kLeadSeconds: a host that renders so
// far ahead has audio queued for longer than a preset's files take to read, so the rendering
// thread may read them between blocks. A device-paced host renders as much audio as time passes,
// give or take the few blocks it queues; a pause (no block for longer than the audio it brought)
// starts the marks again.
// Audio thread only; no allocation.
#pragma once

#include <cstdint>

class RenderPace
{
public:
    static constexpr double kMarkSeconds = 0.0625;
    static constexpr double kSpanSeconds = 0.25;
    static constexpr double kRatio = 2.0;
    static constexpr double kLeadSeconds = 0.15;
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
    Mark marks_[kMarks];
    int32_t count_ = 0;
    int32_t newest_ = -1;
    bool outruns_ = false;
};
