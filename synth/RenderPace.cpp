#include "synth/RenderPace.h"

#include <algorithm>

void RenderPace::reset()
{
    count_ = 0;
    newest_ = -1;
    outruns_ = false;
}

double RenderPace::leadSeconds(int64_t frames, int64_t wallUs, double sampleRate)
{
    const double offset = static_cast<double>(frames - start_.frames) / sampleRate -
                          static_cast<double>(wallUs - start_.wallUs) * 1e-6;
    if (count_ == 0)
    {
        earlierFloor_ = laterFloor_ = offset;
        laterSinceUs_ = wallUs;
    }
    else if (static_cast<double>(wallUs - laterSinceUs_) * 1e-6 >= kLeadWindowSeconds)
    {
        earlierFloor_ = laterFloor_;
        laterFloor_ = offset;
        laterSinceUs_ = wallUs;
    }
    else
    {
        laterFloor_ = std::min(laterFloor_, offset);
    }
    return offset - std::min(earlierFloor_, laterFloor_);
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
    const double lead = leadSeconds(frames, wallUs, sampleRate);
    if (count_ == 0 || seconds(frames - marks_[newest_].frames) >= kMarkSeconds)
    {
        newest_ = (newest_ + 1) % kMarks;
        marks_[newest_] = Mark{frames, wallUs};
        if (count_ < kMarks) ++count_;
    }
    // Far enough ahead that no device queues as much, and still running ahead over a span of
    // the marks long enough to tell.
    outruns_ = false;
    if (lead < kQueueSeconds) return outruns_;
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
