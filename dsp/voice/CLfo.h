// CLfo: the low-frequency oscillator (three per voice, one per sound line, and the engine's
// sub-oscillator LFO).
//
// It computes at control rate, one value per internal block, from two generators: a sine read from
// the shared 8192-point sine table, and a shaped generator that yields at once a triangle of
// variable symmetry, a square, a ramp and a sample-and-hold random value. Each waveform is scaled
// by an output level (faded in after a delay once a gate opens) and by a depth input; the mix
// output sums the enabled waveforms, smoothed per sample. The rate is free (Hz) or synchronised to
// the tempo and is modulated in semitones; the symmetry is modulated additively or by scaling; a
// retrigger input restarts the shapes.
//
// Driving: init once, setters and patch operations between blocks, process once per internal
// block. An output that nobody holds is not computed; asking for an output switches its generator
// on. Each new instance takes its seed from a process-wide logistic map.
//
// The line LFOs (CLfo) give each input five slots, four of them counted. The engine's
// sub-oscillator LFO (CSubOscLfo) is the same LFO with inputs as wide as every engine-level
// input: one connection from each voice for the fixed patch and for every modulation slot.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

// Slots of each input list of a line LFO.
constexpr int kLfoInputSlots = 5;

// Every LFO counts in one class-wide instance count, whatever its input width.
struct CLfoInstances
{
};

template <int InputSlots>
class CLfoT
{
public:
    // Input kinds.
    static constexpr int32_t kInRate = 0;
    static constexpr int32_t kInDepth = 1;
    static constexpr int32_t kInSymmetry = 2;
    static constexpr int32_t kInRetrigger = 3;
    static constexpr int32_t kInGate = 4;
    // Output kinds.
    static constexpr int32_t kOutMix = 5;
    static constexpr int32_t kOutSine = 6;
    static constexpr int32_t kOutRandom = 7;
    static constexpr int32_t kOutSquare = 8;
    static constexpr int32_t kOutTriangle = 9;
    static constexpr int32_t kOutRamp = 10;
    static constexpr int32_t kOutSineRaw = 11;
    static constexpr int32_t kOutSpare = 12; // never written
    static constexpr int32_t kOutSquareRaw = 13;
    static constexpr int32_t kOutRampRaw = 14;
    static constexpr int32_t kOutRandomRaw = 15;

    CLfoT();
    CLfoT(const CLfoT&) = delete;
    CLfoT& operator=(const CLfoT&) = delete;

    // Answers 0, or 1 when the buffers cannot be allocated (block length outside
    // 1..kMaxBlockLength or no memory); the LFO then computes nothing. A null or empty sine
    // record leaves the sine outputs at 0.
    int32_t init(float sampleRate, const SharedTable* sine, int32_t blockLength, int32_t flagA,
                 int32_t flagB, int32_t flagC, int32_t flagD);
    // A rate that is not a positive finite number is ignored.
    void setSampleRate(float sampleRate);
    void free();

    void setModeFlags(int32_t a, int32_t b, int32_t c, int32_t d);
    void setRate(float rate, double syncFactor);
    void setTempoSync(int32_t on, float tempo);
    void setWaveforms(int32_t sine, int32_t triangle, int32_t rampFalling, int32_t rampRising,
                      int32_t square, int32_t random);
    void setSymmetry(float symmetry);
    void setLevel(float level);
    void setDelay(float delayMs, float fadeMs);

    // Rate, depth and symmetry (0..2); answers 1 when the list was full.
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    // Retrigger and gate (3, 4).
    void connectTrigger(int32_t kind, const ModOutput* source, ConnectionKey key);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    void disconnectTrigger(int32_t kind, ConnectionKey key);

    // Outputs 5..15. Another kind counts nothing and answers the silent output.
    const ModOutput* getSource(int32_t kind);
    void release(int32_t kind);

    void process();
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CLfoT*>(this)->list(kind), count);
    }

    // Read-outs.
    double seed() const { return seed_; }
    float currentRate() const { return currentRate_; }
    // The rate last set, before synchronisation and modulation.
    float freeRate() const { return freeRate_; }
    float period() const { return period_; }
    float effectiveSymmetry() const { return effectiveSymmetry_; }
    float level() const { return level_; }
    float depth() const { return depth_; }
    int32_t delayBlocks() const { return delayBlocks_; }
    bool isActive() const { return active_ != 0; }
    bool allocated() const { return allocated_; }
    static int32_t instances() { return InstanceCount<CLfoInstances>::live(); }
    // The class-wide seed map: its current state, and one step of it.
    static double seedMapState();
    static double stepSeedMap(double q);

private:
    using List = ModInputList<InputSlots>;

    void prepareBlock();
    void renderBlock();
    // A block in which nothing but the gate's level can change: idleBlock then does what
    // prepareBlock and renderBlock would, and no more.
    bool idle() const;
    void idleBlock();
    void stepLevel();
    float gateInput() const;
    void fill(int32_t kind, float value);
    List* list(int32_t kind);
    void countInputs();
    double baseRate() const;

    InstanceCount<CLfoInstances> instance_;

    // Setup.
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    double seed_ = 0.0;

    int32_t flagA_ = 1;
    int32_t flagB_ = 1;
    int32_t flagC_ = 0;
    int32_t flagD_ = 0;

    // Entries of each input list (by input kind), so that a block reads a list's own lines only
    // when it holds any.
    int32_t entries_[5] = {};
    // The gate list's source when it holds exactly one entry (the usual wiring), else null: a
    // block then reads that source without the list's line.
    const ModOutput* gateOne_ = nullptr;
    bool allocated_ = false;

    float retriggerSum_ = 0.0f;
    float gateSum_ = 0.0f;

    // Rate.
    float setRate_ = 0.2f;
    float freeRate_ = 0.1f;
    float currentRate_ = 0.1f;
    float period_ = 10.0f;
    double syncFactor_ = 1.0;
    float tempo_ = 120.0f;
    int32_t syncOn_ = 0;
    int32_t changed_ = 0;

    // Symmetry.
    float setSymmetry_ = 0.5f;
    float effectiveSymmetry_ = 0.5f;

    // Shaped generator.
    double phase_ = 0.0;
    double triangle_ = 0.0;
    int32_t segment_ = 0; // 0 falling, 1 rising
    float squareState_ = 1.0f;
    double fallingSlope_ = 0.4;
    double risingSlope_ = 0.4;
    double threshold_ = -1.0;
    double wrapBound_ = -1.0;
    float quarterMark_ = 0.0f;
    float rampSign_ = 1.0f;

    // Sine.
    float sinePhase_ = 0.0f;
    int32_t pointCount_ = 0;
    const double* table_ = nullptr;

    // Random.
    double logistic_ = 0.0;
    float heldEveryQuarter_ = 0.0f;
    float heldEveryCycle_ = 0.0f;
    std::unique_ptr<float[]> randomRaw_;
    std::unique_ptr<float[]> randomScaled_;

    // Per-block results.
    float sineRaw_ = 0.0f;
    float sineScaled_ = 0.0f;
    float rampRaw_ = 0.0f;
    float rampScaled_ = 0.0f;
    float squareRaw_ = 0.0f;
    float squareScaled_ = 0.0f;
    float triangleScaled_ = 0.0f;
    float randomScaledValue_ = 0.0f;

    // Depth and level.
    float depthSum_ = 0.0f;
    float depth_ = 0.0f;
    float level_ = 1.0f;
    float targetLevel_ = 1.0f;
    float delayMs_ = 0.0f;
    float fadeMs_ = 1.0f;
    float fadeCoef_ = 1.0f;
    int32_t delayBlocks_ = 0;
    int32_t gateOn_ = 0;
    int32_t blocksCounted_ = 0;
    int32_t snap_ = 0;

    float mixState_ = 0.0f;
    // The mix buffer holds mixRestingValue_ throughout when the last block rested from its start.
    bool mixResting_ = false;
    float mixRestingValue_ = 0.0f;
    float depthCoef_ = 0.0f;
    float mixCoef_ = 0.0f;

    // Use bookkeeping.
    int32_t sineDemand_ = 0;
    int32_t rampDemand_ = 0;
    int32_t triangleDemand_ = 0;
    int32_t randomDemand_ = 0;
    int32_t squareDemand_ = 0;
    int32_t mixDemand_ = 0;
    int32_t sineOn_ = 0;
    int32_t shapedOn_ = 0;
    int32_t squareOn_ = 0;
    int32_t rampOn_ = 0;
    int32_t triangleOn_ = 0;
    int32_t randomOn_ = 0;
    int32_t totalUses_ = 0;
    int32_t active_ = 0;
    int32_t latch_ = 0;

    // Outputs 5..15, then the input lists: a block reads of them only what it uses, after the
    // state above.
    ModOutputPort outputs_[11];
    List rateIn_;
    List depthIn_;
    List symmetryIn_;
    List retriggerIn_;
    List gateIn_;
};

using CLfo = CLfoT<kLfoInputSlots>;
using CSubOscLfo = CLfoT<kEngineInputSlots>;

extern template class CLfoT<kLfoInputSlots>;
extern template class CLfoT<kEngineInputSlots>;
