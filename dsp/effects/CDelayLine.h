// CDelayLine: the delay line of the effect modules (chorus, stereo delay, reverb).
//
// Doubles sized in milliseconds at 96 samples per millisecond, written once per sample and read
// at a fractional delay with one of five interpolation modes, plus two held reads that refresh
// only a fixed number of times per delay period. The samples lie in a ring of H, the newest M of
// which are written a second time just below it, so that the M + 1 newest samples lie
// contiguously below the last written index: a stretch of reads over that many samples never
// wraps. By default M = H (every sample twice); a line read in short stretches only (the stereo
// delay) mirrors fewer and holds little more than its samples once. Every read clamps its delay
// into the line: a delay that a host rate above 96 kHz or a caller could push past the end reads
// the oldest sample the line holds, never outside it.
//
// The line plays as its 96 samples per millisecond give (length L), but holds only what its
// maximum delay takes at the current rate (H samples, at most L): at 44.1 kHz a 10 s line holds
// 441,005 samples, not 960,000. No read of a delay up to the maximum reaches further, so what the
// line plays is the same; H follows the rate when the rate is set (setSampleRate, never on the
// audio thread), keeping the newest samples. The buffer's pages are all taken when it is made
// (ZeroedSamples), so that no block waits for the system to back one.
//
// A reset takes constant time whatever the length: the line counts the samples written since the
// last reset, and a read of anything older answers 0, exactly what a zero-filled line would give.
// So a reset on the audio thread never walks the megabytes a long line holds, and an idle line
// costs nothing to reset again.
#pragma once

#include <cstdint>

#include "dsp/common/ZeroedSamples.h"

class CDelayLine
{
public:
    CDelayLine() = default;
    CDelayLine(const CDelayLine&) = delete;
    CDelayLine& operator=(const CDelayLine&) = delete;
    ~CDelayLine() { free(); }

    // Answers 0, or 1 when the buffer cannot be allocated (reads then answer 0). `mirror`: how
    // many of the newest samples are written twice (M, at least 3, at most H); any other value,
    // or the default, mirrors them all.
    int32_t init(float sampleRate, float maximumMs, int32_t mirror = -1);
    void allocate();
    void setSampleRate(float sampleRate);
    // Empties the line and re-seeds the held reads; the write position and the all-pass read's
    // state (unless it is not finite) stay.
    void reset();
    void free();

    void setHoldDivisor(int32_t divisor) { holdDivisor_ = divisor > 0 ? divisor : 1; }
    void setInterpolation(int32_t mode) { mode_ = mode; }

    void write(double sample)
    {
        if (!buffer_) return;
        buffer_[upper_] = sample;
        if (lower_ >= 0) buffer_[lower_] = sample;
        last_ = upper_;
        if (filled_ < held_) ++filled_;
        if (++upper_ >= end_)
        {
            upper_ = mirror_;
            lower_ = mirror_ - held_;
        }
        else
        {
            ++lower_;
        }
    }

    // The same as write(x[i]) for i from 0 to n - 1, a stretch at a time.
    void writeBlock(const double* x, int32_t n)
    {
        if (!buffer_) return;
        for (int32_t done = 0; done < n;)
        {
            // The samples before the upper index wraps; those of them that are mirrored.
            const int32_t m = n - done < end_ - upper_ ? n - done : end_ - upper_;
            for (int32_t j = 0; j < m; ++j) buffer_[upper_ + j] = x[done + j];
            for (int32_t j = lower_ < 0 ? -lower_ : 0; j < m; ++j)
                buffer_[lower_ + j] = x[done + j];
            last_ = upper_ + m - 1;
            filled_ = held_ - filled_ > m ? filled_ + m : held_;
            upper_ += m;
            lower_ += m;
            if (upper_ >= end_)
            {
                upper_ = mirror_;
                lower_ = mirror_ - held_;
            }
            done += m;
        }
    }

    // The quadratic read (mode 3, the one every effect uses) runs inline; the others out of line.
    double read(float delayMs)
    {
        if (mode_ == 3 && buffer_) return quadraticInverted(delaySamples(delayMs, held_ - 4));
        return readOther(delayMs);
    }
    // A quadratic read at a delay that holds for a while: the delay's whole samples and the
    // interpolation weights worked out once, so that readTap(tap) gives exactly what read(delayMs)
    // gives, sample after sample, without the conversions. Only while quadraticReads().
    struct QuadraticTap
    {
        int32_t whole = 0;
        double w0 = 0.0;
        double w1 = 0.0;
        double w2 = 0.0;
        // The read from the sample at the tap's whole delay and the two written before it.
        double weigh(double x0, double x1, double x2) const { return w1 * x1 - w0 * x0 - w2 * x2; }
        // The same from a straight stretch, x pointing at the sample at the whole delay.
        double weigh(const double* x) const { return weigh(x[0], x[-1], x[-2]); }
    };
    // Two quadratic taps at once, the left delay in lane 0 and the right in lane 1: lane by lane
    // the values quadraticTap gives.
    using Lanes = double __attribute__((vector_size(16)));
    using MsLanes = float __attribute__((vector_size(8)));
    struct QuadraticTapPair
    {
        int32_t whole[2] = {0, 0};
        Lanes w0 = {};
        Lanes w1 = {};
        Lanes w2 = {};
        // The reads, x0 and x1 pointing at the samples at each lane's whole delay.
        Lanes weigh(const double* x0, const double* x1) const
        {
            const Lanes a = {x0[0], x1[0]};
            const Lanes b = {x0[-1], x1[-1]};
            const Lanes c = {x0[-2], x1[-2]};
            return w1 * b - w0 * a - w2 * c;
        }
    };
    QuadraticTapPair quadraticTaps(MsLanes delayMs) const
    {
        Lanes d = __builtin_convertvector(delayMs, Lanes) * static_cast<double>(samplesPerMs_);
        const Lanes zero = {};
        const Lanes top = zero + static_cast<double>(held_ - 4);
        d = d > 0.0 ? d : zero;
        d = d > top ? top : d;
        QuadraticTapPair t;
        t.whole[0] = static_cast<int32_t>(d[0]);
        t.whole[1] = static_cast<int32_t>(d[1]);
        const Lanes whole = {static_cast<double>(t.whole[0]), static_cast<double>(t.whole[1])};
        quadraticWeights(d - whole, t.w0, t.w1, t.w2);
        return t;
    }
    bool quadraticReads() const { return mode_ == 3 && buffer_; }
    float samplesPerMs() const { return samplesPerMs_; }
    // The weights of a quadratic read at fraction f, for a double or for lanes of doubles.
    template <typename T>
    static void quadraticWeights(T f, T& w0, T& w1, T& w2)
    {
        const T a = 1.0 - f;
        w1 = 1.5 * f * f - 0.5 * (f + 1.0) * (f + 1.0);
        w0 = 0.5 * a * a;
        w2 = 0.5 * f * f;
    }
    QuadraticTap quadraticTap(float delayMs) const
    {
        return tapAt(delaySamples(delayMs, held_ - 4));
    }
    double readTap(const QuadraticTap& t) const
    {
        // The three samples lie below j: below the ring's upper copy, or in the mirror when
        // that reaches them, else in the upper copy a ring further on.
        int32_t j = last_ - t.whole;
        if (j < 2) j += held_;
        // One test covers the three samples when the oldest of them was written since the reset.
        const bool written = writtenAt(t.whole + 2);
        const double x0 = written ? buffer_[j] : at(t.whole);
        const double x1 = written ? buffer_[j - 1] : at(t.whole + 1);
        const double x2 = written ? buffer_[j - 2] : at(t.whole + 2);
        return t.weigh(x0, x1, x2);
    }
    // Where readTap(t) reads over the next `count` samples, one written between reads, when
    // that is one straight stretch: the result p gives readTap(t) before the i-th of those
    // writes as t.weigh(p + i). Null when the stretch would wrap, clamp, or reach samples from
    // before the last reset.
    const double* tapRun(const QuadraticTap& t, int32_t count) const
    {
        return stretch(t.whole, t.whole, count);
    }
    // The same for reads whose delays change from read to read, none longer than `longestMs`:
    // the result p gives read(delayMs) before the i-th write, with t = quadraticTap(delayMs), as
    // t.weigh(p + i - t.whole). Null as tapRun.
    const double* recentRun(float longestMs, int32_t count) const
    {
        const int32_t whole = static_cast<int32_t>(delaySamples(longestMs, held_ - 4));
        return quadraticReads() ? stretch(0, whole, count) : nullptr;
    }
    double readHeldA(float delayMs) { return readHeld(delayMs, accumulatorA_, heldA_); }
    double readHeldB(float delayMs) { return readHeld(delayMs, accumulatorB_, heldB_); }

    // L: the samples the line plays as, 96 per millisecond of its maximum delay.
    int32_t length() const { return length_; }
    // H: the samples it holds at its rate, at most L; every read reaches at most H - 1 back.
    int32_t heldLength() const { return held_; }
    // M: how many of the newest samples are written twice.
    int32_t mirrored() const { return mirror_; }
    int32_t bufferSize() const { return end_; }
    int32_t lastWritten() const { return last_; }
    int32_t upperIndex() const { return upper_; }
    int32_t lowerIndex() const { return lower_; }
    // Samples written since the last reset (at most the length): older ones read as 0.
    int32_t filled() const { return filled_; }
    bool allocated() const { return buffer_ != nullptr; }

    // Memory held by the buffer, in bytes.
    int64_t memoryBytes() const { return buffer_ ? int64_t(end_) * 8 : 0; }
    // H for a rate: what a read of the maximum delay reaches, with the interpolation's
    // neighbours, at most L.
    int32_t heldFor(float sampleRate) const;

private:
    // The quadratic read with inverted sign at a delay of d samples, clamped into the buffer.
    double quadraticInverted(double d) const { return readTap(tapAt(d)); }
    static QuadraticTap tapAt(double d)
    {
        QuadraticTap t;
        t.whole = static_cast<int32_t>(d);
        quadraticWeights(d - t.whole, t.w0, t.w1, t.w2);
        return t;
    }
    double readOther(float delayMs);
    // Where `count` reads, a write after each, at delays from `nearest` to `farthest` whole
    // samples take their samples from one straight stretch: the pointer to the sample `nearest`
    // back, or null when the writes would wrap before the reads end, the stretch would wrap, or
    // it reaches samples from before the last reset (the oldest sample of the first read was
    // written since: so is every later one, the count of written samples growing with the reads).
    const double* stretch(int32_t nearest, int32_t farthest, int32_t count) const
    {
        if (!buffer_ || !writtenAt(farthest + 2) || last_ + count > end_) return nullptr;
        const int32_t first = last_ - nearest;
        if (last_ - farthest >= 2) return buffer_ + first;
        // Below the mirror: in the upper copy, when the stretch ends where the mirror holds.
        return first + count <= mirror_ ? buffer_ + first + held_ : nullptr;
    }
    // Whether the sample `age` samples back was written since the last reset. Only the first
    // H samples after a reset take the comparison.
    bool writtenAt(int32_t age) const { return filled_ >= held_ || age < filled_; }
    // The sample `age` samples back (0 the newest, at most H - 1), or 0 when it was written
    // before the last reset.
    double at(int32_t age) const
    {
        if (!writtenAt(age)) return 0.0;
        const int32_t j = last_ - age;
        return buffer_[j >= 0 ? j : j + held_];
    }
    double readHeld(float delayMs, double& accumulator, double& held);
    void seed();
    // Moves the line into a buffer holding `samples`, the newest samples kept.
    void resize(int32_t samples);
    // M for a ring of `samples`.
    int32_t mirrorFor(int32_t samples) const;
    // Delay in samples, NaN and negative delays taken as 0, at most `top`.
    double delaySamples(float delayMs, int32_t top) const
    {
        const double d = static_cast<double>(delayMs) * samplesPerMs_;
        if (!(d > 0.0)) return 0.0;
        return d > top ? static_cast<double>(top) : d;
    }

    ZeroedSamples storage_;
    double* buffer_ = nullptr; // storage_'s samples, null when none are allocated
    int32_t length_ = 0;       // L
    int32_t held_ = 0;         // H
    int32_t mirror_ = 0;       // M: the buffer is M + H samples, the ring from index M
    int32_t end_ = 0;          // M + H
    int32_t mirrorWanted_ = -1;
    float maximumMs_ = 0.0f;
    int32_t last_ = 0;
    int32_t upper_ = 0;
    int32_t lower_ = 0;
    int32_t filled_ = 0;
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    double inverseSampleRate_ = 1.0 / 44100.0;
    int32_t mode_ = 3;
    double allpassState_ = 0.0;
    double accumulatorA_ = 0.0;
    double heldA_ = 0.0;
    double accumulatorB_ = 0.0;
    double heldB_ = 0.0;
    int32_t holdDivisor_ = 512;
};
