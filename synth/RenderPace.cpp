#include "synth/RenderPace.h"

void RenderPace::reset()
{
    count_ = 0;
    newest_ = -1;
    outruns_ = false;
}

double RenderPace::aheadSeconds(int64_t frames, int64_t wallUs, double sampleRate) const
{
    if (count_ == 0 || !(sampleRate > 0.0)) return 0.0;
    return static_cast<double>(frames - start_.frames) / sampleRate -
           static_cast<double>(wallUs - start_.wallUs) * 1e-6;
}

bool RenderPace::blockBegins(int64_t frames, int64_t wallUs, double sampleRate)
{
    if (!(sampleRate > 0.0))
    {
        reset();
        return outruns_;
    }
    const auto seconds = [sampleRate](int64_t audioFrames)
    { return static_cast<double>(audioFrames) / sampleRate; };
    if (count_ > 0)
    {
        const Mark& last = marks_[newest_];
        const double audio = seconds(frames - last.frames);
        const double wall = static_cast<double>(wallUs - last.wallUs) * 1e-6;
        // The host paused (or the frames went back: a new render): the marks start again.
        if (audio < 0.0 || wall < 0.0 || wall > 2.0 * audio + kMarkSeconds + 0.1) reset();
    }
    if (count_ == 0) start_ = Mark{frames, wallUs};
    if (count_ == 0 || seconds(frames - marks_[newest_].frames) >= kMarkSeconds)
    {
        newest_ = (newest_ + 1) % kMarks;
        marks_[newest_] = Mark{frames, wallUs};
        if (count_ < kMarks) ++count_;
    }
    // Far enough ahead since the render began that no device queues as much, and still
    // running ahead over a span of the marks long enough to tell.
    outruns_ = false;
    if (aheadSeconds(frames, wallUs, sampleRate) < kQueueSeconds) return outruns_;
    for (int32_t i = 0; i < count_ && !outruns_; ++i)
    {
        const Mark& m = marks_[((newest_ - i) % kMarks + kMarks) % kMarks];
        const double audio = seconds(frames - m.frames);
        if (audio < kSpanSeconds) continue;
        const double wall = static_cast<double>(wallUs - m.wallUs) * 1e-6;
        outruns_ = audio >= kRatio * wall;
    }
    return outruns_;
}
