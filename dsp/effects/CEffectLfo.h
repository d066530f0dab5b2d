// CEffectLfo: the table LFO of the effect modules (chorus, phaser, ring modulator).
//
// A table oscillator (the process's 8192-point sine, a sine of its own of another length, or a
// table its owner shares) read with linear interpolation, two read heads at fixed phase offsets
// behind the main phase, and an independent triangle whose rate drifts randomly between half and
// one and a half times the set rate (a 30 ms-smoothed logistic map). The owner calls tick /
// tickRandomTriangle once per sample or per tick of `stepsPerTick` samples.
#pragma once

#include <cstdint>

class CEffectLfo
{
public:
    CEffectLfo() = default;
    CEffectLfo(const CEffectLfo&) = delete;
    CEffectLfo& operator=(const CEffectLfo&) = delete;
    ~CEffectLfo() { free(); }

    // table null: a sine table of `length` points (8192 when length is 0): for 8192 points the
    // one the process builds once and every such LFO reads, for any other length one of its own.
    // Answers 0, or 1 when the table cannot be allocated (the instance then has no table and
    // ticks answer 0).
    int32_t init(float sampleRate, int32_t stepsPerTick, const double* table, int32_t length,
                 float seed);
    void setSampleRate(float sampleRate);
    void free();

    const double* getTable() const { return table_; }
    // Bytes of a table of its own (0 when it reads a shared one).
    int64_t memoryBytes() const { return ownsTable_ ? (points_ + 1) * int64_t(sizeof(double)) : 0; }
    int32_t getTableLength() const { return points_; }

    void setRate(float rate);
    // 1.0 places the head half a cycle behind the main phase.
    void setPhaseOffsetA(float offset) { offsetA_ = offsetPoints(offset); }
    void setPhaseOffsetB(float offset) { offsetB_ = offsetPoints(offset); }

    // Inline: the effects call it every sample.
    double tick()
    {
        if (!table_) return 0.0;
        phase_ = advanced(phase_, static_cast<float>(points_) * tickDuration_ * rate_, points_,
                          lastPoint_);
        lastValue_ = interpolated(table_, phase_);
        return lastValue_;
    }
    float readAtOffsetA() const { return readAt(offsetA_); }
    float readAtOffsetB() const { return readAt(offsetB_); }
    double tickRandomTriangle();

    // The main phase's ticks over a block with the LFO's state in locals, out of reach of the
    // caller's stores, so that it stays in registers: tick gives what the LFO's own tick gives
    // at the same rate, and finish stores the phase and last value back. The rate must not change
    // while it runs.
    class Run
    {
    public:
        explicit Run(CEffectLfo& lfo)
            : lfo_(lfo), table_(lfo.table_), points_(lfo.points_), lastPoint_(lfo.lastPoint_),
              step_(static_cast<float>(lfo.points_) * lfo.tickDuration_ * lfo.rate_),
              phase_(lfo.phase_), lastValue_(lfo.lastValue_)
        {
        }
        double tick()
        {
            if (!table_) return 0.0;
            phase_ = advanced(phase_, step_, points_, lastPoint_);
            lastValue_ = interpolated(table_, phase_);
            return lastValue_;
        }
        void finish()
        {
            lfo_.phase_ = phase_;
            lfo_.lastValue_ = lastValue_;
        }

    private:
        CEffectLfo& lfo_;
        const double* table_;
        int32_t points_;
        int32_t lastPoint_;
        float step_;
        float phase_;
        double lastValue_;
    };

    float rate() const { return rate_; }
    float mainPhase() const { return phase_; }
    int32_t offsetA() const { return offsetA_; }
    int32_t offsetB() const { return offsetB_; }

private:
    int32_t offsetPoints(float offset) const;
    float readAt(int32_t offset) const { return tableAt(table_, points_, phase_, offset); }
    // The phase after a step, wrapped into the table.
    static float advanced(float phase, float step, int32_t points, int32_t lastPoint)
    {
        phase += step;
        return phase > static_cast<float>(lastPoint) ? wrapped(phase, points, lastPoint) : phase;
    }
    static float wrapped(float phase, int32_t points, int32_t lastPoint);
    // The table read with linear interpolation at a phase inside it.
    static double interpolated(const double* table, float phase)
    {
        const int32_t i = static_cast<int32_t>(phase);
        const double f = static_cast<double>(phase) - i;
        return (1.0 - f) * table[i] + f * table[i + 1];
    }
    // The table point `offset` points behind the phase (0 without a table).
    static float tableAt(const double* table, int32_t points, float phase, int32_t offset)
    {
        if (!table) return 0.0f;
        int32_t i = static_cast<int32_t>(phase - static_cast<float>(offset));
        // The phase lies within one cycle and the offsets the effects set within another: one
        // addition brings the index back, and only an offset beyond a cycle takes the division.
        if (i < -points || i >= points) i %= points;
        if (i < 0) i += points;
        return static_cast<float>(table[i]);
    }

    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    int32_t stepsPerTick_ = 1;
    float tickDuration_ = 1.0f / 44100.0f;

    const double* table_ = nullptr;
    int32_t points_ = 0;
    int32_t lastPoint_ = 0;
    bool ownsTable_ = false;

    float phase_ = 0.0f;
    float rate_ = 0.1f;
    double lastValue_ = 0.0;
    int32_t offsetA_ = 0;
    int32_t offsetB_ = 0;

    // Random triangle.
    double triPhase_ = 0.0;
    double triValue_ = 0.0;
    double fallingSlope_ = 0.4;
    double risingSlope_ = 0.4;
    int32_t segment_ = 0; // 0 falling, 1 rising
    double threshold_ = -1.0;
    double wrapBound_ = -1.0;
    float symmetry_ = 0.5f;
    double logistic_ = 0.5;
    double mapFactor_ = 0.999999999999999;
    double smoothing_ = 0.0;
    float smoothed_ = 0.0f;
};
