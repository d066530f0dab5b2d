// CReverbTank: one tank of the reverb's late-reverberation network.
//
// A pair of circular delay lines (left, right) of up to 65536 doubles in which a chain of nested
// Schroeder all-pass stages works in place, read by a set of output taps and one feedback tap.
// The network mixes the feedback taps of its three tanks, and each tank passes its share through a
// two-pole damping low-pass (double pole a, gain min(0.99999, b) at 0 Hz, the gain gliding over
// 20 ms) and adds it back at the head of its line.
//
// The lines hold what the owner's longest delay takes at the current rate, in twice the power of
// two that fits it (at 44.1 kHz 32768 samples for 305 ms, not 65536): every access of a delay up
// to that longest one lands on the sample the full line would give, so the tank sounds the same.
// The length follows the rate when the rate is set (setSampleRate, never on the audio thread), the
// recent samples kept; a line's pages are all taken when it is made (ZeroedSamples).
//
// Delays are set in milliseconds and stored in samples. The tank remembers them in milliseconds
// too, so that a new sample rate recomputes every length. A tank that is switched back on after
// being disabled starts from empty lines: it never replays the audio it held when it stopped.
//
// Emptying the lines stays short enough for the audio thread: only the stretch behind the write
// position that the longest delay can reach is zeroed. The rest is marked stale and is never
// read before the write position has overwritten it; a delay that a new rate makes longer than
// the zeroed stretch zeroes the stale part first. Lines with nothing written since they were
// last emptied are not touched at all.
// Per sample the owner calls write, readFeedback, inject and advance for each channel, then reads
// the channel's output; or, for a block, takes the channel's accesses as straight stretches of its
// line (beginRun), runs the same arithmetic on them and hands the states back (endRun).
#pragma once

#include <cstdint>

#include "dsp/common/ZeroedSamples.h"

class CReverbTank
{
public:
    static constexpr int32_t kLineLength = 65536;
    static constexpr int32_t kMask = kLineLength - 1;
    static constexpr int32_t kMaxStages = 128;
    static constexpr int32_t kMaxTaps = 16;

    CReverbTank() = default;
    CReverbTank(const CReverbTank&) = delete;
    CReverbTank& operator=(const CReverbTank&) = delete;
    ~CReverbTank() { free(); }

    // Answers 0, or 1 when the lines cannot be allocated (the tank then stays disabled and
    // silent). The tank starts disabled, with no stages and one silent tap. `longestMs` is the
    // longest delay (stage, tap, feedback read) its owner sets, which the lines then hold at
    // every rate; 0 holds the full 65536 samples. A delay set longer than the lines hold is
    // shortened to what they hold.
    int32_t init(float sampleRate, float longestMs = 0.0f);
    // Rate fields, the longest delay and the gain glide follow the new rate, the lines take the
    // length the rate needs, and every delay set so far is converted again at that rate. Invalid
    // rates are ignored.
    void setSampleRate(float sampleRate);
    void free();
    void clear();

    // Disabling stops the tank (no input, no output, no advance); enabling a disabled tank
    // empties its lines first.
    void setDisabled(int32_t disabled);
    void setCounts(int32_t taps, int32_t stages);
    void setTap(int32_t channel, int32_t index, float ms, float gain);
    void setStage(int32_t channel, int32_t index, float aMs, float bMs, float gain);
    void setFeedbackTap(int32_t channel, float readMs, float offsetMs);
    void setDamping(float a, float b);

    // Asks the cache for every stretch of the lines that the next `count` samples read or
    // write: the accesses run as dozens of interleaved streams, more than the hardware
    // prefetcher follows, so that without this most of them wait on memory.
    void prefetch(int32_t count) const;

    // One channel's accesses over the next samples of a block as straight stretches of its line:
    // each position a sample touches is the block start's position plus the sample's index. The
    // owner runs the samples on these pointers with the same arithmetic as write, readFeedback,
    // inject and output, then hands the states back with endRun.
    //
    // Over a stretch of samples the owner runs the work operation by operation (every sample's
    // write, then every sample's first stage, ...), in the order of a schedule: the stretch is
    // short enough that every position still sees its accesses in the order sample after sample.
    // A schedule orders the stages either as set (bit kStagesByShorterEnd clear) or by their
    // shorter delay, and reads and injects the feedback either after the stages or, with bit
    // kFeedbackFirst, right after the write. Data flows from short delays to long ones, so the
    // reordered schedules allow longer stretches where a late stage has a short delay.
    static constexpr int32_t kRunStages = 16;
    static constexpr int32_t kFeedbackFirst = 1;
    static constexpr int32_t kStagesByShorterEnd = 2;
    static constexpr int32_t kSchedules = 4;
    struct Run
    {
        double* head = nullptr;
        const double* feedback = nullptr;
        double* offset = nullptr;
        int32_t stages = 0;
        int32_t taps = 0;
        // The longest stretch the schedule allows (0: the schedule cannot reorder the work).
        int32_t gap = 0;
        // Stage pointers and gains in the schedule's order.
        double* a[kRunStages] = {};
        double* b[kRunStages] = {};
        double gain[kRunStages] = {};
        const double* tap[kMaxTaps] = {};
        double tapGain[kMaxTaps] = {};
        double feedbackGain = 0.0;
        double feedbackTarget = 0.0;
        double smoothing = 0.0;
        double pole2 = 0.0;
        double poleSquared = 0.0;
        double s1 = 0.0;
        double s2 = 0.0;
    };
    // Fills `run` for `count` samples of a channel of an enabled tank in a schedule's order;
    // answers false when a stretch would wrap around the end of the line (a block in a few
    // dozen) or the tank has more stages than a run holds: the owner then takes the per-sample
    // calls.
    bool beginRun(int32_t channel, int32_t count, int32_t schedule, Run& run) const;
    // How many of the next `count` samples (at least one) keep every access of a channel within
    // the line, none wrapping around its end.
    int32_t straightSamples(int32_t channel, int32_t count) const;
    // The longest stretch a schedule allows on a channel (0 when it allows none).
    int32_t stretch(int32_t channel, int32_t schedule) const;
    // After `count` samples run on `run`: the states it carried and the write position.
    void endRun(int32_t channel, int32_t count, const Run& run);
    void writeLeft(float x) { write(left_, x); }
    void writeRight(float x) { write(right_, x); }
    double readFeedbackLeft() const { return readFeedback(left_); }
    double readFeedbackRight() const { return readFeedback(right_); }
    void injectLeft(double y) { inject(left_, y); }
    void injectRight(double y) { inject(right_, y); }
    void advanceLeft() { advance(left_); }
    void advanceRight() { advance(right_); }
    float outputLeft() const { return output(left_); }
    float outputRight() const { return output(right_); }

    // Read-outs.
    int32_t active() const { return active_; }
    int32_t disabled() const { return disabled_; }
    int32_t tapCount() const { return tapCount_; }
    int32_t stageCount() const { return stageCount_; }
    float longestDelay() const { return longestDelay_; }
    int32_t tapDelay(int32_t channel, int32_t index) const;
    int32_t stageDelayA(int32_t channel, int32_t index) const;
    int32_t stageDelayB(int32_t channel, int32_t index) const;
    int32_t feedbackDelay(int32_t channel) const;
    double feedbackGainTarget() const { return feedbackTarget_; }
    // The damping filter's last output of a channel (0 left, 1 right).
    double filterState(int32_t channel) const;
    // Largest magnitude held in the lines (test and diagnostics; walks both lines).
    double peakInLines() const;
    int64_t memoryBytes() const;
    // Samples each line holds (a power of two, at most 65536).
    int32_t lineLength() const { return lineLength_; }

private:
    struct Stage
    {
        int32_t aSamples = 0;
        float aMs = 0.0f;
        int32_t bSamples = 0;
        float bMs = 0.0f;
        float gain = 0.0f;
    };
    struct Tap
    {
        int32_t samples = 0;
        float ms = 0.0f;
        float gain = 0.0f;
    };
    struct Channel
    {
        ZeroedSamples storage;
        double* line = nullptr; // storage's samples
        int32_t write = 0;
        Stage stages[kMaxStages];
        Tap taps[kMaxTaps];
        int32_t feedbackSamples = 0;
        float feedbackMs = 0.0f;
        int32_t offsetSamples = 0;
        float offsetMs = 0.0f;
        double feedbackGain = 0.0;
        double s1 = 0.0;
        double s2 = 0.0;
        // Positions [write, write + stale) still hold what the line held before it was last
        // emptied; each write overwrites one of them.
        int32_t stale = 0;
        // Per schedule, the longest stretch it allows; and the stages by their shorter delay.
        int32_t stretch[kSchedules] = {};
        int32_t byShorterEnd[kRunStages] = {};
    };

    void prefetch(const Channel& c, int32_t count) const;
    // The line length a rate needs for the owner's longest delay.
    int32_t lineLengthFor(float sampleRate) const;
    // Moves both lines into lines of `length` samples, the recent samples kept; answers false
    // (changing nothing) when they cannot be allocated.
    bool resizeLines(int32_t length);
    int32_t toSamples(float ms) const;
    void recomputeDelays(Channel& c);
    // How far behind the write position any access of the channel reaches, in samples.
    int32_t reach(const Channel& c) const;
    // Zeroes the stale positions when a delay now reaches into them.
    void coverReach(Channel& c);
    void updateStretches(Channel& c);
    int32_t longestStretch(const Channel& c, int32_t schedule) const;
    // After any delay or count of a channel changed.
    void delaysChanged(Channel& c);
    Channel* channel(int32_t index);
    const Channel* channel(int32_t index) const;

    // The per-sample work runs inline in the network's sample loop.
    void write(Channel& c, float x)
    {
        if (disabled_) return;
        active_ = 1;
        double* line = c.line;
        const int32_t w = c.write;
        line[w] = x;
        for (int32_t i = 0; i < stageCount_; ++i)
        {
            const Stage& s = c.stages[i];
            const int32_t pa = (w - s.aSamples) & mask_;
            const int32_t pb = (w - s.bSamples) & mask_;
            const double g = s.gain;
            const double d = line[pb] - g * line[pa];
            line[pa] += g * d;
            line[pb] = d;
        }
    }
    double readFeedback(const Channel& c) const
    {
        if (disabled_) return 0.0;
        return c.line[(c.write - c.feedbackSamples) & mask_];
    }
    void inject(Channel& c, double y)
    {
        if (disabled_) return;
        c.feedbackGain += (feedbackTarget_ - c.feedbackGain) * gainSmoothing_;
        const double v = pole2_ * c.s1 + c.feedbackGain * y - poleSquared_ * c.s2;
        c.s2 = c.s1;
        c.s1 = v;
        c.line[(c.write - c.offsetSamples) & mask_] += v;
    }
    void advance(Channel& c)
    {
        if (disabled_) return;
        c.write = (c.write + 1) & mask_;
        if (c.stale > 0) --c.stale;
    }
    float output(const Channel& c) const
    {
        if (disabled_ || tapCount_ <= 0) return 0.0f;
        double sum = 0.0;
        for (int32_t i = 0; i < tapCount_; ++i)
        {
            const Tap& t = c.taps[i];
            sum += t.gain * c.line[(c.write - t.samples - 1) & mask_];
        }
        return static_cast<float>(sum);
    }

    int32_t active_ = 0;
    int32_t disabled_ = 1;
    Channel left_;
    Channel right_;
    float longestDelay_ = 0.0f;
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    int32_t stageCount_ = 0;
    int32_t tapCount_ = 1;
    double pole2_ = 1.6;
    double poleSquared_ = 0.64;
    double feedbackTarget_ = 0.02;
    float gainSmoothing_ = 0.0f;
    float longestMs_ = 0.0f;
    int32_t lineLength_ = kLineLength;
    int32_t mask_ = kMask;
};
