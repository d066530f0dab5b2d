#include "dsp/effects/CReverbTank.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/common/DspMath.h"

namespace
{
bool validRate(float sampleRate)
{
    return sampleRate > 0.0f && std::isfinite(sampleRate);
}
} // namespace

int32_t CReverbTank::init(float sampleRate, float longestMs)
{
    free();
    longestMs_ = longestMs > 0.0f && std::isfinite(longestMs) ? longestMs : 0.0f;
    sampleRate_ = 44100.0f;
    const float rate = validRate(sampleRate) ? sampleRate : 44100.0f;
    lineLength_ = lineLengthFor(rate);
    mask_ = lineLength_ - 1;
    setSampleRate(rate);
    for (Channel* c : {&left_, &right_})
    {
        *c = Channel{};
        c->storage = ZeroedSamples(static_cast<size_t>(lineLength_));
        c->line = c->storage.data();
    }
    disabled_ = 1;
    active_ = 0;
    stageCount_ = 0;
    tapCount_ = 1;
    setDamping(0.8f, 0.5f);
    if (!left_.line || !right_.line)
    {
        free();
        return 1;
    }
    return 0;
}

int32_t CReverbTank::lineLengthFor(float sampleRate) const
{
    if (longestMs_ <= 0.0f) return kLineLength;
    // An output tap reads one position behind its delay, and the write position itself is the
    // oldest: the line holds two more than the longest delay's samples. Twice the power of two
    // that holds them: a block's work runs in straight stretches up to where an access wraps
    // around the end of the line, and a line half as long would split twice as many blocks.
    const double samples = static_cast<double>(longestMs_) * sampleRate / 1000.0 + 0.5;
    int32_t length = 64;
    while (length < kLineLength && static_cast<double>(length) < 2.0 * (samples + 2.0)) length *= 2;
    return length;
}

void CReverbTank::setSampleRate(float sampleRate)
{
    if (!validRate(sampleRate)) return;
    if (left_.line && right_.line) resizeLines(lineLengthFor(sampleRate));
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    longestDelay_ = static_cast<float>(kLineLength) / samplesPerMs_;
    gainSmoothing_ = static_cast<float>(1.0 - std::exp(-1.0 / (samplesPerMs_ * 20.0)));
    recomputeDelays(left_);
    recomputeDelays(right_);
}

bool CReverbTank::resizeLines(int32_t length)
{
    if (length == lineLength_) return true;
    ZeroedSamples next[2] = {ZeroedSamples(static_cast<size_t>(length)),
                             ZeroedSamples(static_cast<size_t>(length))};
    if (!next[0] || !next[1]) return false;
    const int32_t mask = length - 1;
    Channel* channels[2] = {&left_, &right_};
    for (int32_t k = 0; k < 2; ++k)
    {
        Channel& c = *channels[k];
        // The samples behind the write position that hold audio (not stale), as far as the new
        // line reaches; the rest of the new line is zero, as an emptied line reads.
        const int32_t kept = std::min(length - 1, lineLength_ - c.stale);
        const int32_t write = c.write & mask;
        double* to = next[k].data();
        for (int32_t i = 1; i <= kept; ++i) to[(write - i) & mask] = c.line[(c.write - i) & mask_];
        c.storage = std::move(next[k]);
        c.line = c.storage.data();
        c.write = write;
        c.stale = 0;
    }
    lineLength_ = length;
    mask_ = mask;
    return true;
}

void CReverbTank::free()
{
    for (Channel* c : {&left_, &right_})
    {
        c->storage = ZeroedSamples();
        c->line = nullptr;
    }
    disabled_ = 1;
}

void CReverbTank::clear()
{
    // Nothing written since the lines were last emptied: they are still empty.
    const bool written = active_ != 0;
    active_ = 0;
    for (Channel* c : {&left_, &right_})
    {
        c->s1 = c->s2 = 0.0;
        if (!c->line || !written) continue;
        // Zero the positions a read can reach before the write position overwrites them, and
        // leave the rest stale.
        const int32_t zeroed = std::min(reach(*c) + 1, lineLength_);
        for (int32_t i = 1; i <= zeroed; ++i) c->line[(c->write - i) & mask_] = 0.0;
        c->stale = lineLength_ - zeroed;
    }
}

int32_t CReverbTank::reach(const Channel& c) const
{
    int32_t r = std::max(c.feedbackSamples, c.offsetSamples);
    for (const Stage& s : c.stages) r = std::max(r, std::max(s.aSamples, s.bSamples));
    // An output tap reads one position further back than its delay.
    for (const Tap& t : c.taps) r = std::max(r, t.samples + 1);
    return r;
}

void CReverbTank::coverReach(Channel& c)
{
    if (c.stale <= 0 || !c.line || reach(c) < lineLength_ - c.stale) return;
    for (int32_t i = 0; i < c.stale; ++i) c.line[(c.write + i) & mask_] = 0.0;
    c.stale = 0;
}

void CReverbTank::delaysChanged(Channel& c)
{
    coverReach(c);
    updateStretches(c);
}

void CReverbTank::updateStretches(Channel& c)
{
    for (int32_t i = 0; i < kRunStages; ++i) c.byShorterEnd[i] = i;
    if (stageCount_ > kRunStages)
    {
        for (int32_t& s : c.stretch) s = 0;
        return;
    }
    auto shorterEnd = [&](int32_t i)
    { return std::min(c.stages[i].aSamples, c.stages[i].bSamples); };
    // In place and without allocating (the setters run on the audio thread); equal delays keep
    // their order.
    for (int32_t k = 1; k < stageCount_; ++k)
        for (int32_t j = k;
             j > 0 && shorterEnd(c.byShorterEnd[j]) < shorterEnd(c.byShorterEnd[j - 1]); --j)
            std::swap(c.byShorterEnd[j], c.byShorterEnd[j - 1]);
    for (int32_t s = 0; s < kSchedules; ++s) c.stretch[s] = longestStretch(c, s);
}

int32_t CReverbTank::longestStretch(const Channel& c, int32_t schedule) const
{
    // Every access of a sample's work: the distance behind the write position, whether it
    // writes, its place in a sample's work (rank) and its place in the schedule (step).
    struct Access
    {
        int32_t delay;
        bool writes;
        int32_t rank;
        int32_t step;
    };
    Access list[3 + 2 * kRunStages + kMaxTaps];
    int32_t n = 0;
    const int32_t stages = stageCount_;
    const bool feedbackFirst = (schedule & kFeedbackFirst) != 0;
    const int32_t firstStage = feedbackFirst ? 3 : 1;
    const int32_t feedbackStep = feedbackFirst ? 1 : stages + 1;
    list[n++] = {0, true, 0, 0};
    for (int32_t k = 0; k < stages; ++k)
    {
        const int32_t i = schedule & kStagesByShorterEnd ? c.byShorterEnd[k] : k;
        list[n++] = {c.stages[i].aSamples, true, 1 + i, firstStage + k};
        list[n++] = {c.stages[i].bSamples, true, 1 + i, firstStage + k};
    }
    list[n++] = {c.feedbackSamples, false, stages + 1, feedbackStep};
    list[n++] = {c.offsetSamples, true, stages + 2, feedbackStep + 1};
    for (int32_t i = 0; i < tapCount_; ++i)
        list[n++] = {c.taps[i].samples, false, stages + 3, stages + 3};

    // Two accesses to one position, at delays dx and dy, fall on samples dx - dy apart. When
    // the schedule runs them in the other order than a sample's work does, the stretch must
    // keep those samples apart; a stage's two ends must not overlap within a stretch either, as
    // its samples then run several at once.
    int32_t longest = lineLength_;
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y)
        {
            const Access& p = list[x];
            const Access& q = list[y];
            if (!p.writes && !q.writes) continue;
            if (p.step == q.step)
            {
                if (p.delay != q.delay) longest = std::min(longest, std::abs(p.delay - q.delay));
                continue;
            }
            // p runs first in the schedule; q comes first sample after sample when its delay is
            // shorter, or equal with an earlier place in the sample's work.
            if (p.step < q.step && (q.delay < p.delay || (q.delay == p.delay && q.rank < p.rank)))
                longest = std::min(longest, p.delay - q.delay);
        }
    return longest;
}

void CReverbTank::setDisabled(int32_t disabled)
{
    const int32_t next = (disabled || !left_.line || !right_.line) ? 1 : 0;
    if (disabled_ && !next) clear();
    disabled_ = next;
}

void CReverbTank::setCounts(int32_t taps, int32_t stages)
{
    tapCount_ = std::clamp(taps, 0, kMaxTaps);
    stageCount_ = std::clamp(stages, 0, kMaxStages);
    updateStretches(left_);
    updateStretches(right_);
}

void CReverbTank::prefetch(int32_t count) const
{
    if (disabled_ || !left_.line || !right_.line) return;
    prefetch(left_, count);
    prefetch(right_, count);
}

void CReverbTank::prefetch(const Channel& c, int32_t count) const
{
    constexpr int32_t kPerLine = dsp::kCacheLineBytes / static_cast<int32_t>(sizeof(double));
    auto stretch = [&](int32_t delay, bool written)
    {
        const int32_t first = c.write - delay;
        for (int32_t i = 0; i <= count; i += kPerLine)
        {
            const double* p = c.line + ((first + i) & mask_);
            if (written)
                __builtin_prefetch(p, 1);
            else
                __builtin_prefetch(p, 0);
        }
    };
    stretch(0, true);
    for (int32_t i = 0; i < stageCount_; ++i)
    {
        stretch(c.stages[i].aSamples, true);
        stretch(c.stages[i].bSamples, true);
    }
    for (int32_t i = 0; i < tapCount_; ++i) stretch(c.taps[i].samples + 1, false);
    stretch(c.feedbackSamples, false);
    if (c.offsetSamples != 0) stretch(c.offsetSamples, true);
}

int32_t CReverbTank::straightSamples(int32_t channelIndex, int32_t count) const
{
    const Channel* c = channel(channelIndex);
    if (!c) return count;
    int32_t m = count;
    const int32_t length = lineLength_, mask = mask_, write = c->write;
    auto keep = [&](int32_t delay) { m = std::min(m, length - ((write - delay) & mask)); };
    keep(0);
    keep(c->offsetSamples);
    keep(c->feedbackSamples);
    for (int32_t i = 0; i < stageCount_ && i < kMaxStages; ++i)
    {
        keep(c->stages[i].aSamples);
        keep(c->stages[i].bSamples);
    }
    for (int32_t i = 0; i < tapCount_; ++i) keep(c->taps[i].samples);
    return m;
}

int32_t CReverbTank::stretch(int32_t channelIndex, int32_t schedule) const
{
    const Channel* c = channel(channelIndex);
    return c && schedule >= 0 && schedule < kSchedules ? c->stretch[schedule] : 0;
}

bool CReverbTank::beginRun(int32_t channelIndex, int32_t count, int32_t schedule, Run& run) const
{
    const Channel* c = channel(channelIndex);
    if (disabled_ || !c || !c->line || stageCount_ > kRunStages || count <= 0) return false;
    bool straight = true;
    // The stretch of `count` positions that starts `delay` samples behind the write position
    // (the line's fields in locals: the stores into `run` could otherwise reach them).
    const int32_t length = lineLength_, mask = mask_, write = c->write;
    double* const line = c->line;
    auto at = [&](int32_t delay)
    {
        const int32_t first = (write - delay) & mask;
        straight = straight && first + count <= length;
        return line + first;
    };
    run.head = at(0);
    run.gap = stretch(channelIndex, schedule);
    run.stages = stageCount_;
    for (int32_t k = 0; k < stageCount_; ++k)
    {
        const Stage& s = c->stages[schedule & kStagesByShorterEnd ? c->byShorterEnd[k] : k];
        run.a[k] = at(s.aSamples);
        run.b[k] = at(s.bSamples);
        run.gain[k] = s.gain;
    }
    // A tap is read after the write position has moved on by one.
    run.taps = std::max(tapCount_, 0);
    for (int32_t i = 0; i < run.taps; ++i)
    {
        run.tap[i] = at(c->taps[i].samples);
        run.tapGain[i] = c->taps[i].gain;
    }
    run.feedback = at(c->feedbackSamples);
    run.offset = at(c->offsetSamples);
    run.feedbackGain = c->feedbackGain;
    run.feedbackTarget = feedbackTarget_;
    run.smoothing = gainSmoothing_;
    run.pole2 = pole2_;
    run.poleSquared = poleSquared_;
    run.s1 = c->s1;
    run.s2 = c->s2;
    return straight;
}

void CReverbTank::endRun(int32_t channelIndex, int32_t count, const Run& run)
{
    Channel* c = channel(channelIndex);
    if (!c || count <= 0) return;
    active_ = 1;
    c->feedbackGain = run.feedbackGain;
    c->s1 = run.s1;
    c->s2 = run.s2;
    c->write = (c->write + count) & mask_;
    c->stale = std::max(c->stale - count, 0);
}

int32_t CReverbTank::toSamples(float ms) const
{
    const double samples = static_cast<double>(ms) * sampleRate_ / 1000.0 + 0.5;
    if (!(samples >= 0.0)) return 0;
    return samples >= mask_ ? mask_ : static_cast<int32_t>(samples);
}

void CReverbTank::recomputeDelays(Channel& c)
{
    for (Stage& s : c.stages)
    {
        s.aSamples = toSamples(std::min(s.aMs, longestDelay_));
        s.bSamples = toSamples(std::min(s.bMs, longestDelay_));
    }
    for (Tap& t : c.taps) t.samples = toSamples(t.ms);
    c.feedbackSamples = toSamples(c.feedbackMs);
    c.offsetSamples = toSamples(c.offsetMs);
    delaysChanged(c);
}

CReverbTank::Channel* CReverbTank::channel(int32_t index)
{
    return index == 0 ? &left_ : index == 1 ? &right_ : nullptr;
}

const CReverbTank::Channel* CReverbTank::channel(int32_t index) const
{
    return index == 0 ? &left_ : index == 1 ? &right_ : nullptr;
}

void CReverbTank::setTap(int32_t channelIndex, int32_t index, float ms, float gain)
{
    Channel* c = channel(channelIndex);
    if (!c || index < 0 || index >= tapCount_) return;
    c->taps[index].ms = ms;
    c->taps[index].samples = toSamples(ms);
    c->taps[index].gain = gain;
    delaysChanged(*c);
}

void CReverbTank::setStage(int32_t channelIndex, int32_t index, float aMs, float bMs, float gain)
{
    Channel* c = channel(channelIndex);
    if (!c || index < 0 || index >= stageCount_) return;
    Stage& s = c->stages[index];
    s.aMs = aMs;
    s.bMs = bMs;
    s.aSamples = toSamples(std::min(aMs, longestDelay_));
    s.bSamples = toSamples(std::min(bMs, longestDelay_));
    s.gain = gain;
    delaysChanged(*c);
}

void CReverbTank::setFeedbackTap(int32_t channelIndex, float readMs, float offsetMs)
{
    Channel* c = channel(channelIndex);
    if (!c) return;
    c->feedbackMs = readMs;
    c->feedbackSamples = toSamples(readMs);
    c->offsetMs = offsetMs;
    c->offsetSamples = toSamples(offsetMs);
    delaysChanged(*c);
}

void CReverbTank::setDamping(float a, float b)
{
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    const double pole = a;
    pole2_ = 2.0 * pole;
    poleSquared_ = pole * pole;
    feedbackTarget_ = (1.0 - 2.0 * pole + pole * pole) * std::min(0.99999, static_cast<double>(b));
}

int32_t CReverbTank::tapDelay(int32_t channelIndex, int32_t index) const
{
    const Channel* c = channel(channelIndex);
    return c && index >= 0 && index < kMaxTaps ? c->taps[index].samples : 0;
}

int32_t CReverbTank::stageDelayA(int32_t channelIndex, int32_t index) const
{
    const Channel* c = channel(channelIndex);
    return c && index >= 0 && index < kMaxStages ? c->stages[index].aSamples : 0;
}

int32_t CReverbTank::stageDelayB(int32_t channelIndex, int32_t index) const
{
    const Channel* c = channel(channelIndex);
    return c && index >= 0 && index < kMaxStages ? c->stages[index].bSamples : 0;
}

int32_t CReverbTank::feedbackDelay(int32_t channelIndex) const
{
    const Channel* c = channel(channelIndex);
    return c ? c->feedbackSamples : 0;
}

double CReverbTank::filterState(int32_t channelIndex) const
{
    const Channel* c = channel(channelIndex);
    return c ? c->s1 : 0.0;
}

double CReverbTank::peakInLines() const
{
    double peak = 0.0;
    for (const Channel* c : {&left_, &right_})
        if (c->line)
            for (int32_t i = c->stale; i < lineLength_; ++i)
                peak = std::max(peak, std::fabs(c->line[(c->write + i) & mask_]));
    return peak;
}

int64_t CReverbTank::memoryBytes() const
{
    return (left_.line ? int64_t(lineLength_) * 8 : 0) +
           (right_.line ? int64_t(lineLength_) * 8 : 0);
}
