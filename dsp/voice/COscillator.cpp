#include "dsp/voice/COscillator.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dsp/common/DspMath.h"
#include "dsp/common/SharedRandomState.h"
#include "dsp/voice/OscillatorChecks.h"

namespace
{
// The logistic map that every oscillator of the process steps. Each block takes the state once,
// steps it locally for every value it draws and hands the result back (see process()).
SharedRandomState<double>& oscillatorRandom()
{
    static SharedRandomState<double> state(0.2);
    return state;
}

constexpr int32_t kNoSegment = 4;

// The per-update decay of the pitch offset. A time of zero or below ends the offset at the first
// update instead of making it grow.
float offsetCoefficient(float timeMs, float samplesPerMs)
{
    const double t = static_cast<double>(timeMs) * samplesPerMs;
    return t > 0.0 ? static_cast<float>(1.0 - std::exp(-COscillator::kBlockLength / t)) : 1.0f;
}

// What a tight run of renderStep reads: the rings and the constants of the stretch.
struct TightRun
{
    float* saw;
    float* pulse;
    float* triangle;
    int32_t* events;
    float* sine;
    double replayJitter;
    int32_t mask;
    double threshold;
    double jitter;
    double increment;
    double randomScale;
    double lineOffset;
    double lineSlope;
    double pulseValue;
    double sineIncrement;
    double sineSize;
    // (1 - 1e-7) over the most a sample's phase falls (the margin covers the rounding of the
    // steps), or 0 where no run is stepped ahead.
    double perFall;
    int32_t size;
};

// And what it steps.
struct RunState
{
    double phase;
    double random;
    double sinePhase;
    double sawValue;
    double triangleValue;
    int32_t writeIndex;
    int32_t replay;
    uint64_t wander;
};

// The most samples stepped ahead of their writes to the rings.
constexpr int32_t kRunChunk = 64;

// Adds the naive values of n samples at the given phases to consecutive slots and marks them
// without an event.
[[gnu::always_inline]] inline void addRun(float* __restrict saw, float* __restrict pulse,
                                          float* __restrict triangle, int32_t* __restrict marks,
                                          const double* __restrict phases, double pulseValue,
                                          double lineOffset, double lineSlope, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double p = phases[k];
        saw[k] += 0.25 + 0.5 * p;
        pulse[k] += pulseValue;
        triangle[k] += lineOffset + lineSlope * p;
        marks[k] = -1;
    }
}

// Whether a clamp would have acted on a run of the map's unclamped steps (from a state inside
// the clamps, at a scale up to 4), given the lowest step and the last. A step never exceeds 1,
// so the upper clamp acts only on a step of exactly 1, after which the next step is 0: below the
// lower clamp. Only the last step's upper clamp is seen in the last step itself.
[[gnu::always_inline]] inline bool unclampedActs(double lowest, double last)
{
    return lowest < COscillator::kSampleClampLow || last > COscillator::kSampleClampHigh;
}

// The phases a stretch steps through, and the sine's.
struct StepState
{
    double phase;
    double random;
    double sinePhase;
};

// Steps n samples, each phase (and, kSine, the sine's phase, into the slot after the sample)
// stored before its step, in one loop: the sine's chain runs in the shadow of the map's. The
// map's clamps almost never act, so the loop only follows the lowest of its unclamped steps
// (see unclampedActs) and, where a clamp would have acted, steps the stretch again with them.
template <bool kSine>
[[gnu::always_inline]] inline void stepStretch(double* __restrict phases,
                                               float* __restrict sineSlots, int32_t n, StepState& s,
                                               double randomScale, double jitter, double increment,
                                               double sineIncrement, double sineSize)
{
    double phase = s.phase, x = s.random, sinePhase = s.sinePhase;
    double lowest = 1.0;
#pragma GCC unroll 4
    for (int32_t k = 0; k < n; ++k)
    {
        phases[k] = phase;
        x = randomScale * x * (1.0 - x);
        lowest = x < lowest ? x : lowest;
        phase += (1.0 - 2.0 * x) * jitter - increment;
        if constexpr (kSine)
        {
            sineSlots[k] = sinePhase;
            sinePhase += sineIncrement;
            sinePhase = sinePhase >= sineSize ? sinePhase - sineSize : sinePhase;
        }
    }
    if (unclampedActs(lowest, x)) [[unlikely]]
    {
        phase = s.phase;
        x = s.random;
        for (int32_t k = 0; k < n; ++k)
        {
            phases[k] = phase;
            x = COscillator::stepJitter(x, randomScale);
            phase += (1.0 - 2.0 * x) * jitter - increment;
        }
    }
    s = {phase, x, sinePhase};
}

// Out of line, so that the loop has every register to itself, and built for the wider
// instruction sets too (the same values in each: no product is fused into a sum).
__attribute__((noinline)) TS_TARGET_CLONES("arch=x86-64-v3", "default") void stepStretchWithSine(
    double* phases, float* sineSlots, int32_t n, StepState& s, double randomScale, double jitter,
    double increment, double sineIncrement, double sineSize)
{
    stepStretch<true>(phases, sineSlots, n, s, randomScale, jitter, increment, sineIncrement,
                      sineSize);
}
__attribute__((noinline)) TS_TARGET_CLONES("arch=x86-64-v3", "default") void stepStretchAlone(
    double* phases, int32_t n, StepState& s, double randomScale, double jitter, double increment)
{
    stepStretch<false>(phases, nullptr, n, s, randomScale, jitter, increment, 0.0, 1.0);
}

// Adds the naive values of n slots rendered at the given phases on the line offset + slope *
// phase (triangle), the saw's line and a constant pulse.
void addNaive(float* __restrict triangle, float* __restrict saw, float* __restrict pulse,
              double offset, double slope, double pulseValue, const double* __restrict phases,
              int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double p = phases[k];
        triangle[k] += offset + slope * p;
        saw[k] += 0.25 + 0.5 * p;
        pulse[k] += pulseValue;
    }
}

// Samples that cross nothing, from the one stepped last, with the steps of renderStep's drift(),
// write() and step(): each adds its naive values to the rings and marks no event, its sine phase
// (kSine) goes to the slot after it, and the next sample is stepped, until one crosses or `limit`
// are done. The samples rendered again draw their jitter from their own generator, in a loop of
// their own, the others step the map. Answers the samples done.
// Inlined into each build of renderStep, so that it takes that build's instruction set.
template <bool kSine>
[[gnu::always_inline]] inline int32_t runUncrossed(const TightRun& r, RunState& s, int32_t limit)
{
    float* const __restrict saw = r.saw;
    float* const __restrict pulse = r.pulse;
    float* const __restrict triangle = r.triangle;
    int32_t* const __restrict events = r.events;
    float* const __restrict sine = r.sine;
    const double threshold = r.threshold, jitter = r.jitter, increment = r.increment;
    const double lineOffset = r.lineOffset, lineSlope = r.lineSlope, pulseValue = r.pulseValue;
    const double sineIncrement = r.sineIncrement, sineSize = r.sineSize;
    const int32_t mask = r.mask;
    double phase = s.phase, sawValue = s.sawValue, triangleValue = s.triangleValue;
    double sinePhase = s.sinePhase;
    int32_t w = s.writeIndex;
    int32_t done = 0;
    auto finish = [&](double move)
    {
        saw[w] += sawValue;
        pulse[w] += pulseValue;
        triangle[w] += triangleValue;
        events[w] = -1;
        w = (w + 1) & mask;
        if constexpr (kSine)
        {
            sine[w] = sinePhase;
            sinePhase += sineIncrement;
            sinePhase = sinePhase >= sineSize ? sinePhase - sineSize : sinePhase;
        }
        ++done;
        phase += move;
        sawValue = 0.25 + 0.5 * phase;
        triangleValue = lineOffset + lineSlope * phase;
    };
    int32_t replay = s.replay;
    const double replayJitter = r.replayJitter;
    uint64_t wander = s.wander;
    while (replay > 0 && !(threshold >= phase) && done < limit)
    {
        --replay;
        finish(COscillator::replayFall(wander, replayJitter, increment));
    }
    double x = s.random;
    const double randomScale = r.randomScale;
    const double perFall = r.perFall;
    if (replay == 0)
        while (!(threshold >= phase) && done < limit)
        {
            // The samples that stay above the threshold even if each fell by the most, up to the
            // ring's end (the sine's slot included): their phases are stepped first and their
            // values added to the rings afterwards, in vectors.
            const double reach = (phase - threshold) * perFall;
            const int32_t room =
                reach >= 2.0 ? std::min({limit - done, kRunChunk, r.size - 1 - w}) : 0;
            if (room >= 2) [[likely]]
            {
                const int32_t n = reach < room ? static_cast<int32_t>(reach) : room;
                // The phases first; the writes, which do not depend on the map's chain, in a
                // vector pass of their own.
                double phases[kRunChunk];
                StepState stepped{phase, x, sinePhase};
                if constexpr (kSine)
                    stepStretchWithSine(phases, sine + w + 1, n, stepped, randomScale, jitter,
                                        increment, sineIncrement, sineSize);
                else
                    stepStretchAlone(phases, n, stepped, randomScale, jitter, increment);
                phase = stepped.phase;
                x = stepped.random;
                sinePhase = stepped.sinePhase;
                addRun(saw + w, pulse + w, triangle + w, events + w, phases, pulseValue, lineOffset,
                       lineSlope, n);
                w += n;
                done += n;
                sawValue = 0.25 + 0.5 * phase;
                triangleValue = lineOffset + lineSlope * phase;
                continue;
            }
            x = COscillator::stepJitter(x, randomScale);
            finish((1.0 - 2.0 * x) * jitter - increment);
        }
    s.phase = phase;
    s.random = x;
    s.sinePhase = sinePhase;
    s.sawValue = sawValue;
    s.triangleValue = triangleValue;
    s.writeIndex = w;
    s.replay = replay;
    s.wander = wander;
    return done;
}
} // namespace

COscillator::COscillator()
{
    for (float*& p : levelMod_) p = nullptr;
}

COscillator::~COscillator()
{
    free();
}

ModOutputPort* COscillator::port(int32_t kind)
{
    switch (kind)
    {
    case kOutputMix:
        return &mixOut_;
    case kOutputSine:
        return &sineOut_;
    case kOutputPulse:
        return &pulseOut_;
    case kOutputSaw:
        return &sawOut_;
    case kOutputTriangle:
        return &triangleOut_;
    case kOutputEvents:
        return &eventOut_;
    case kOutputSpare:
        return &spareOut_;
    default:
        return nullptr;
    }
}

int32_t COscillator::waveOfOutput(int32_t kind)
{
    switch (kind)
    {
    case kOutputSine:
        return kSine;
    case kOutputPulse:
        return kPulse;
    case kOutputSaw:
        return kSaw;
    case kOutputTriangle:
        return kTriangle;
    case kOutputSpare:
        return kSpare;
    default:
        return -1;
    }
}

ModInputList16* COscillator::list(int32_t kind)
{
    switch (kind)
    {
    case kInputPitch:
        return &pitchList_;
    case kInputWidth:
        return &widthList_;
    case kInputAudio:
        return &audioList_;
    case kInputSineLevel:
        return &sineLevelList_;
    case kInputSawLevel:
        return &sawLevelList_;
    case kInputPulseLevel:
        return &pulseLevelList_;
    case kInputTriangleLevel:
        return &triangleLevelList_;
    default:
        return nullptr;
    }
}

void COscillator::updateListsInUse()
{
    uint32_t used = 0;
    for (int32_t kind : {kInputAudio, kInputPitch, kInputWidth, kInputSineLevel, kInputSawLevel,
                         kInputPulseLevel, kInputTriangleLevel})
        if (!list(kind)->empty()) used |= 1u << kind;
    listsInUse_ = used;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

int32_t COscillator::init(float sampleRate, int32_t line, const SharedTable* sineTable)
{
    free();
    initialised_ = 0;
    primed_ = 0;
    line_ = line;
    setSampleRate(sampleRate);

    if (!sineTable || !sineTable->data || sineTable->pointCount < 2 ||
        (sineTable->pointCount & (sineTable->pointCount - 1)) != 0)
        return 1;
    sineSize_ = sineTable->pointCount;
    sineMask_ = sineTable->lastIndex;
    inverseSineSize_ = 1.0 / sineSize_;
    sineTable_ = sineTable->data;

    // Modulation buffers: pitch and width with their history, then four level buffers.
    const int32_t modLength = 2 * (kHistory + kBlockLength) + 4 * kBlockLength;
    modStorage_ = new (std::nothrow) float[modLength];
    if (!modStorage_)
    {
        free();
        return 1;
    }
    std::fill(modStorage_, modStorage_ + modLength, 0.0f);
    pitchMod_ = modStorage_ + kHistory;
    widthMod_ = pitchMod_ + kBlockLength + kHistory;
    float* level = widthMod_ + kBlockLength;
    for (int32_t w : {kSine, kSaw, kPulse, kTriangle})
    {
        levelMod_[w] = level;
        level += kBlockLength;
    }

    const bool outputsOk =
        mixOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        sineOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        sawOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        pulseOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        spareOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        triangleOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, kPolarityBipolar) &&
        eventOut_.allocate(kBlockLength, kValueEvents, kRatePerSample, 0) &&
        silentOut_.allocate(kBlockLength, kValueFloat, kRatePerSample, 0);
    if (!outputsOk)
    {
        free();
        return 1;
    }

    // Rings: the lookahead covers two blocks, or more when a class's table spans more samples
    // than a block.
    const int32_t tableSamples = tableLength_ / phases_;
    lookahead_ = 2 * kBlockLength + (tableSamples > kBlockLength ? tableSamples : 0);
    ringSize_ = kBlockLength + lookahead_ > 256 ? 512 : 256;
    ringMask_ = ringSize_ - 1;
    ringStorage_ = new (std::nothrow) float[static_cast<size_t>(ringStride()) * kWaveCount];
    eventRing_ = new (std::nothrow) int32_t[ringSize_];
    syncRing_ = new (std::nothrow) int32_t[ringSize_];
    if (!ringStorage_ || !eventRing_ || !syncRing_)
    {
        free();
        return 1;
    }
    for (int32_t w = 0; w < kWaveCount; ++w) rings_[w] = ringStorage_ + w * ringStride();
    std::fill(ringStorage_, ringStorage_ + ringStride() * kWaveCount, 0.0f);
    replay_ = 0;
    std::fill(eventRing_, eventRing_ + ringSize_, 0);
    std::fill(syncRing_, syncRing_ + ringSize_, 0);
    syncSource_ = nullptr;
    syncWriteIndex_ = 0;

    const ModOutput* silent = &silentOut_.output();
    for (ModInputList16* l : {&audioList_, &pitchList_, &widthList_, &sineLevelList_,
                              &sawLevelList_, &pulseLevelList_, &triangleLevelList_})
        l->clear(silent);
    updateListsInUse();

    randomFactor_ = 1.0f;
    slowRandom_ = 0.0f;
    slowRandomRate_ = 0.01f;
    instability_ = 0.002f;
    clearState(false);
    frequencyFactor_ = 1.0f;
    baseFrequency_ = 1.0f;
    widthTarget_ = 0.1f;
    noteRandom_ = 0.0f;
    symmetryInUse_ = 0.5f;
    for (int32_t w = 0; w < kWaveCount; ++w)
    {
        switchNow_[w] = switchTarget_[w] = 0.0f;
        levelTarget_[w] = levelNow_[w] = 0.0f;
        levelValue_[w] = 0.0f;
        rendering_[w] = 0;
    }
    ringsRendered_ = 0;
    mixLevelTarget_ = 0.0f;
    sineRendering_ = 0;
    sineHeard_ = 1;
    sineSilent_ = 0;
    totalUses_ = 0;
    inUse_ = 0;
    wasInUse_ = 0;
    mixHoldBlocks_ = 0;
    mixDirty_ = 0;
    sineRingDirty_ = 0;
    eventRingDirty_ = 0;
    pitchOffset_ = 0.0f;
    pitchOffsetTime_ = 10.0f;
    pitchOffsetCoefficient_ = offsetCoefficient(pitchOffsetTime_, samplesPerMs_);
    pitchOffsetActive_ = 0;
    pitchModPeak_ = 0.0f;
    pitchModValue_ = 0.0f;
    widthModValue_ = 0.0f;
    pitchModPerSample_ = 0;
    widthModPerSample_ = 0;
    segment_ = 0;
    previousSegment_ = 0;
    for (int32_t& n : nextSegment_) n = 0;
    initialised_ = 1;
    return 0;
}

void COscillator::setSampleRate(float sampleRate)
{
    // Hosts run from 8 kHz up; anything else (zero, negative, NaN) is brought into range.
    if (!(sampleRate >= 8000.0f)) sampleRate = sampleRate > 0.0f ? 8000.0f : 44100.0f;
    if (sampleRate > 768000.0f) sampleRate = 768000.0f;

    const bool classChanges =
        steps_ && steps_->rateClass != oscillatorRateClass(static_cast<double>(sampleRate));
    steps_ = &oscillatorStepClass(oscillatorRateClass(static_cast<double>(sampleRate)));
    phases_ = steps_->phases;
    tableLength_ = steps_->length;
    zeroIndex_ = steps_->zeroIndex;
    eventDelay_ = steps_->eventDelay;
    rows_ = &oscillatorStepRows(steps_->rateClass);
    if (classChanges) eventOffset_ = std::clamp(eventOffset_, -3 * phases_, 3 * phases_);

    sampleRate_ = sampleRate;
    maxFrequency_ = std::min(kMaxFrequency, 0.5f * sampleRate);
    samplesPerMs_ = sampleRate / 1000.0f;
    rateTimesPhases_ = sampleRate * static_cast<float>(phases_);
    inverseRate_ = 1.0f / sampleRate;

    const double spm = samplesPerMs_;
    perSample1ms_ = static_cast<float>(1.0 - std::exp(-1.0 / spm));
    perBlock1ms_ = static_cast<float>(1.0 - std::exp(-kBlockLength / spm));
    perBlock1s_ = static_cast<float>(1.0 - std::exp(-kBlockLength / (1000.0 * spm)));
    perBlock5ms_ = static_cast<float>(1.0 - std::exp(-kBlockLength / (5.0 * spm)));
    perSample50ms_ = static_cast<float>(1.0 - std::exp(-1.0 / (50.0 * spm)));
    pitchOffsetCoefficient_ = offsetCoefficient(pitchOffsetTime_, samplesPerMs_);

    // The running cycle keeps its period until the next update, which the pending flag makes
    // the next one: otherwise a held note would keep the old rate's pitch.
    periodPending_ = 1;
}

void COscillator::free()
{
    delete[] modStorage_;
    modStorage_ = nullptr;
    pitchMod_ = widthMod_ = nullptr;
    for (float*& p : levelMod_) p = nullptr;
    delete[] ringStorage_;
    ringStorage_ = nullptr;
    for (float*& r : rings_) r = nullptr;
    delete[] eventRing_;
    eventRing_ = nullptr;
    delete[] syncRing_;
    syncRing_ = nullptr;
    for (ModOutputPort* p : {&mixOut_, &sineOut_, &sawOut_, &pulseOut_, &spareOut_, &triangleOut_,
                             &eventOut_, &silentOut_})
        p->free();
    for (ModInputList16* l : {&audioList_, &pitchList_, &widthList_, &sineLevelList_,
                              &sawLevelList_, &pulseLevelList_, &triangleLevelList_})
        l->clear();
    updateListsInUse();
    syncSource_ = nullptr;
    sineTable_ = nullptr;
    initialised_ = 0;
}

void COscillator::clearState(bool keepVoiceActive)
{
    mixOut_.clear();
    eventOut_.clear();
    if (ringStorage_) std::fill(ringStorage_, ringStorage_ + ringStride() * kWaveCount, 0.0f);
    if (eventRing_) std::fill(eventRing_, eventRing_ + ringSize_, 0);
    phase_ = 0.0;
    segment_ = 0;
    previousSegment_ = 0;
    eventState_ = 0;
    eventCount_ = 0;
    passed_ = 0;
    eventOffset_ = 0;
    sawValue_ = pulseValue_ = triangleValue_ = 0.0;
    periodUnits_ = 0;
    readIndex_ = 0;
    writeIndex_ = 0;
    replay_ = 0;
    deferredCount_ = 0;
    primed_ = 0;
    firstBlock_ = 1;
    startPending_ = 1;
    periodPending_ = 1;
    frequency_ = 1.0;
    frequencyInUse_ = 1.0;
    periodInUse_ = 1.0;
    sinePhase_ = 0.0;
    sineSteps_ = 0;
    sineWasStepped_ = 1; // a cleared ring starts the sine from silence, as a switch-on does
    sineIncrement_ = sineSize_ / 4.0;
    pulseWidthInUse_ = 0.1f;
    previousPulseWidth_ = 0.1f;
    pendingWidth_ = 0.1f;
    smoothedWidth_ = 0.1f;
    symmetryInUse_ = 0.5f;
    previousSymmetry_ = 0.5f;
    pendingSymmetry_ = 0.5f;
    shapePending_ = 1;
    baseFrequency_ = 1.0f;
    mixHoldBlocks_ = 0;
    mixDirty_ = 0;
    sineRingDirty_ = 0;
    eventRingDirty_ = 0;
    if (!keepVoiceActive) voiceActive_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Patch operations

int32_t COscillator::connect(int32_t kind, const ModOutput* source, ConnectionKey key,
                             int32_t rangeFlag, int32_t combineFlag)
{
    if (kind == kInputSync)
    {
        syncSource_ = source && source->valueType == kValueEvents ? source : nullptr;
        return 0;
    }
    ModInputList16* l = list(kind);
    if (!l) return 0;
    const int32_t full = l->connect(source, key, rangeFlag, combineFlag);
    updateListsInUse();
    return full;
}

void COscillator::setAmount(ConnectionKey key, int32_t kind, float amount)
{
    if (ModInputList16* l = list(kind)) l->setAmount(key, amount);
}

void COscillator::disconnect(int32_t kind, ConnectionKey key)
{
    if (kind == kInputSync)
    {
        syncSource_ = nullptr;
        return;
    }
    if (ModInputList16* l = list(kind))
    {
        l->disconnect(key);
        updateListsInUse();
    }
}

ModOutput* COscillator::getSource(int32_t kind)
{
    ModOutputPort* p = port(kind);
    if (!p) return nullptr; // an unknown kind holds nothing, so it must not keep us rendering
    ModOutput* out = p->acquire();
    const int32_t w = waveOfOutput(kind);
    if (w >= 0) levelNow_[w] = levelTarget_[w];
    ++totalUses_;
    inUse_ = 1;
    wasInUse_ = 1;
    return out;
}

void COscillator::release(int32_t kind)
{
    ModOutputPort* p = port(kind);
    // An unknown kind, or a release without a matching getSource, must not drop the uses that
    // other outputs hold.
    if (!p || !p->held()) return;
    if (p->release()) p->clear();
    if (--totalUses_ <= 0)
    {
        totalUses_ = 0;
        inUse_ = 0;
        clearState(true);
    }
}

void COscillator::setVoiceActive(int32_t on)
{
    if (!initialised_) return;
    on = on ? 1 : 0;
    if (on == voiceActive_) return;
    if (on)
    {
        for (ModInputList16* l : {&audioList_, &pitchList_, &widthList_, &sineLevelList_,
                                  &sawLevelList_, &pulseLevelList_, &triangleLevelList_})
            l->snapAmounts();
        smoothedWidth_ = widthTarget_;
        baseFrequency_ = frequencyFactor_;
        for (int32_t w = 0; w < kWaveCount; ++w) levelNow_[w] = levelTarget_[w];
    }
    else
    {
        noteRandom_ = static_cast<float>(oscillatorRandom().load());
        for (ModOutputPort* p :
             {&mixOut_, &sineOut_, &sawOut_, &pulseOut_, &spareOut_, &triangleOut_})
            p->clear();
    }
    voiceActive_ = on;
}

// ---------------------------------------------------------------------------------------------
// Setters

void COscillator::setFrequencyFactor(float factor)
{
    if (std::isfinite(factor)) frequencyFactor_ = std::clamp(factor, -1e6f, 1e6f);
}

void COscillator::setInstability(float amount, float rate)
{
    if (std::isfinite(amount)) instability_ = amount;
    if (std::isfinite(rate)) slowRandomRate_ = rate;
}

void COscillator::setPulseWidth(float width, int32_t sawFollowsWidth, int32_t triangleFollowsWidth)
{
    if (std::isfinite(width)) widthTarget_ = width;
    sawFollowsWidth_ = sawFollowsWidth;
    triangleFollowsWidth_ = triangleFollowsWidth;
}

void COscillator::setWaveforms(int32_t saw, int32_t pulse, int32_t spare, int32_t triangle,
                               int32_t sine, int32_t)
{
    switchTarget_[kSaw] = saw ? 1.0f : 0.0f;
    switchTarget_[kPulse] = pulse ? 1.0f : 0.0f;
    switchTarget_[kSpare] = spare ? 1.0f : 0.0f;
    switchTarget_[kTriangle] = triangle ? 1.0f : 0.0f;
    switchTarget_[kSine] = sine ? 1.0f : 0.0f;
    if (!voiceActive_)
        for (int32_t w = 0; w < kWaveCount; ++w) switchNow_[w] = switchTarget_[w];
}

void COscillator::setOutputLevel(float level, int32_t kind)
{
    if (!std::isfinite(level)) return;
    if (kind == kOutputMix)
    {
        mixLevelTarget_ = level;
        return;
    }
    const int32_t w = waveOfOutput(kind);
    if (w >= 0) levelTarget_[w] = level;
}

void COscillator::setPitchOffset(float semitones, float timeMs)
{
    if (!std::isfinite(semitones) || std::isnan(timeMs)) return;
    pitchOffset_ = semitones;
    pitchOffsetTime_ = timeMs;
    pitchOffsetCoefficient_ = offsetCoefficient(timeMs, samplesPerMs_);
    pitchOffsetActive_ = 1;
}

float COscillator::levelFactor(int32_t outputKind) const
{
    const int32_t w = waveOfOutput(outputKind);
    return w >= 0 ? levelValue_[w] : 0.0f;
}

float COscillator::switchNow(int32_t outputKind) const
{
    const int32_t w = waveOfOutput(outputKind);
    return w >= 0 ? switchNow_[w] : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Block processing

double COscillator::nextRandom(double low, double high)
{
    double x = 4.0 * static_cast<double>(randomFactor_) * random_ * (1.0 - random_);
    if (x < low) x = low;
    if (x > high) x = high;
    random_ = x;
    return x;
}

double COscillator::takeSharedRandom()
{
    return oscillatorRandom().load();
}

void COscillator::handBackSharedRandom(double taken, double stepped)
{
    oscillatorRandom().advance(
        [&](double now)
        {
            if (now == taken) return stepped;
            // Another engine stepped it meanwhile: move its value on instead of undoing its steps.
            return stepJitter(now, 4.0);
        });
}

void COscillator::process()
{
    const double taken = takeSharedRandom();
    double random = taken;
    process(random);
    handBackSharedRandom(taken, random);
}

void COscillator::process(double& random)
{
    if (!initialised_) return;
    if (!inUse_)
    {
        if (wasInUse_)
        {
            clearState(false);
            wasInUse_ = 0;
        }
        return;
    }
    if (!voiceActive_) return;
    if (firstBlock_)
    {
        writeIndex_ = readIndex_;
        replay_ = 0;
    }

    // (Without branches: each test is cheaper than a mispredicted jump.)
    auto renders = [this](int32_t w, const ModOutputPort& port)
    { return (switchNow_[w] != 0.0f) | (switchTarget_[w] != 0.0f) | port.held(); };
    rendering_[kPulse] = renders(kPulse, pulseOut_);
    rendering_[kSpare] = renders(kSpare, spareOut_);
    rendering_[kSaw] = renders(kSaw, sawOut_);
    rendering_[kTriangle] = renders(kTriangle, triangleOut_);
    rendering_[kSine] = renders(kSine, sineOut_);
    ringsRendered_ = rendering_[kSaw] | rendering_[kPulse] | rendering_[kTriangle];
    // A sine that starts while the pitch stands still must not keep the stale increment.
    const bool sineWasRendering = sineRendering_ != 0;
    if (rendering_[kSine] && !sineRendering_)
    {
        catchUpSine();
        sineIncrement_ = sineSize_ * static_cast<double>(inverseRate_) * frequencyInUse_;
    }
    sineRendering_ = rendering_[kSine];
    const int32_t stepped = sineStepped() ? 1 : 0;
    if (stepped && sineWasRendering && !sineWasStepped_) resumeSine();
    sineWasStepped_ = stepped;

    if (syncSource_)
    {
        const int32_t* events = syncSource_->events ? syncSource_->events : silentEventBuffer();
        const int32_t first = std::min(kBlockLength, ringSize_ - syncWriteIndex_);
        std::copy_n(events, first, syncRing_ + syncWriteIndex_);
        std::copy_n(events + first, kBlockLength - first, syncRing_);
        syncWriteIndex_ = (syncWriteIndex_ + kBlockLength) & ringMask_;
    }

    // The block the mix reads at the end was rendered two blocks ago and has mostly left the
    // caches since: fetch it while the rendering runs, one fetch for each cache line.
    constexpr int32_t kLineSlots = dsp::kCacheLineBytes / static_cast<int32_t>(sizeof(float));
    const int32_t read = readIndex_, mask = ringMask_;
#pragma GCC unroll 4
    for (int32_t w : {kPulse, kSaw, kTriangle, kSine})
    {
        if (!rendering_[w] || (w == kSine && !sineHeard_)) continue;
        const float* const ring = rings_[w];
        for (int32_t k = 0; k < kBlockLength; k += kLineSlots)
            __builtin_prefetch(ring + ((read + k) & mask));
        __builtin_prefetch(ring + ((read + kBlockLength - 1) & mask));
    }

    // The process-wide random state is taken by the caller, stepped here for every value this
    // block draws, and handed back by the caller. On one thread the sequence is exactly that of
    // stepping the shared state value by value; engines on other threads never tear it.
    random_ = random;

    if (!primed_)
    {
        for (int32_t calls = 0;
             ((writeIndex_ - readIndex_) & ringMask_) < lookahead_ && calls <= lookahead_; ++calls)
        {
            renderStep();
            firstBlock_ = 0;
        }
        primed_ = 1;
    }
    else
    {
        renderStep();
    }

    random = random_;

    mixWaveforms();
    readIndex_ = (readIndex_ + kBlockLength) & ringMask_;
    firstBlock_ = 0;
}

void COscillator::catchUpSine()
{
    if (sineSteps_ == 0) return;
    // The steps owed at the increment in use while they were taken, modulo the table's size (a
    // power of two: the remainder by the product with its inverse is exact).
    const double size = sineSize_;
    const double moved = static_cast<double>(sineSteps_) * sineIncrement_;
    double sine = sinePhase_ + (moved - std::floor(moved * inverseSineSize_) * size);
    if (sine >= size) sine -= size;
    sinePhase_ = sine >= 0.0 && sine < size ? sine : 0.0;
    sineSteps_ = 0;
}

void COscillator::resumeSine()
{
    // The phase the sine would have stepped to, and the slots still to be read given the phases
    // they would hold: the steps back from it at the increment now.
    catchUpSine();
    float* const ring = rings_[kSine];
    const int32_t span = (writeIndex_ - readIndex_) & ringMask_;
    for (int32_t j = 0; j <= span; ++j) ring[(writeIndex_ - j) & ringMask_] = sinePhaseBack(j);
}

// Built for the wider instruction sets too (three-operand forms spare the sample loops their
// register copies); without fused products every target renders the same samples.
TS_TARGET_CLONES("arch=x86-64-v3", "default") void COscillator::renderStep()
{
    // Per-block pitch base: the slow random walk and the smoothed base frequency.
    const double x = nextRandom(kSampleClampLow, kSampleClampHigh);
    slowRandom_ = dsp::flushTiny(static_cast<float>(
        slowRandom_ * (1.0f - perBlock5ms_) - (slowRandom_ - (1.0 - 2.0 * x)) * slowRandomRate_));
    if (!std::isfinite(slowRandom_)) slowRandom_ = 0.0f;
    if (firstBlock_)
        baseFrequency_ = frequencyFactor_;
    else
        baseFrequency_ = baseFrequency_ -
                         (baseFrequency_ - (1.0f + slowRandom_ * instability_) * frequencyFactor_) *
                             perBlock5ms_;
    if (!std::isfinite(baseFrequency_)) baseFrequency_ = frequencyFactor_;
    evaluateInputs();
    modIndex_ = 0;

    const auto [saw, pulse, triangle, sine, events, jitter, randomScale, sineSize, inverseSineSize,
                mask, sineOn] = sampleLoopSetup();
    if (sineRendering_) sineRingDirty_ = 1;

    // The sample loop runs on local copies of the state it steps (the members would otherwise be
    // stored and reloaded around the rings' writes). Whatever runs rarely - a
    // pitch or width update, a crossing's measurement or its correction - goes through the
    // members: the locals are handed over before and taken back after.
    double random = random_;
    double phase = phase_;
    double sinePhase = sinePhase_;
    int64_t sineSteps = sineSteps_;
    double increment = increment_;
    double sineIncrement = sineIncrement_;
    double threshold = nextThreshold_;
    double pulseValue = pulseValue_;
    double sawValue = sawValue_;
    double triangleValue = triangleValue_;
    Line line = triangleLine();
    int32_t writeIndex = writeIndex_;
    int32_t replay = replay_;
    uint64_t wander = wanderState_;
    double replayJitter = replayJitter_;
    int32_t modIndex = modIndex_;
    int32_t eventCount = eventCount_;
    int32_t waiting = eventState_;
    const int32_t delay = eventDelay_;
    const double wobble = 2.0 * std::fabs(jitter);
    const bool shortcuts = shortcuts_.load(std::memory_order_relaxed);
    const bool atOnce = correctsAtOnce_.load(std::memory_order_relaxed);
    const bool runsAtOnce = runsAtOnce_.load(std::memory_order_relaxed);
    // Whether crossings are corrected at once at the period in use (kept with the period).
    bool shortPeriod = atOnce && correctsAtOnce();
    bool steadyFall = increment > wobble;

    auto handOver = [&]()
    {
        random_ = random;
        phase_ = phase;
        sinePhase_ = sinePhase;
        sineSteps_ = sineSteps;
        sawValue_ = sawValue;
        triangleValue_ = triangleValue;
        writeIndex_ = writeIndex;
        replay_ = replay;
        wanderState_ = wander;
        modIndex_ = modIndex;
        eventCount_ = eventCount;
    };
    auto takeBack = [&]()
    {
        random = random_;
        phase = phase_;
        sinePhase = sinePhase_;
        sineSteps = sineSteps_;
        increment = increment_;
        sineIncrement = sineIncrement_;
        threshold = nextThreshold_;
        pulseValue = pulseValue_;
        sawValue = sawValue_;
        triangleValue = triangleValue_;
        line = triangleLine();
        writeIndex = writeIndex_;
        replay = replay_;
        wander = wanderState_;
        replayJitter = replayJitter_;
        modIndex = modIndex_;
        eventCount = eventCount_;
        waiting = eventState_;
        steadyFall = increment > wobble;
        shortPeriod = atOnce && correctsAtOnce();
    };

    // One sample's phase and naive values; step() moves the sine's phase too. A sample rendered
    // for the first time steps the jitter's map. One rendered again after a rewind draws its
    // jitter from a generator of its own instead (see wanderDraw), spread as the map's, whose
    // one multiply-add does not wait for the map's previous step.
    auto drift = [&]()
    {
        if (replay > 0)
        {
            --replay;
            phase += replayFall(wander, replayJitter, increment);
        }
        else
        {
            const double next = stepJitter(random, randomScale);
            random = next;
            phase += (1.0 - 2.0 * next) * jitter - increment;
        }
    };
    auto advance = [&]()
    {
        drift();
        sawValue = 0.25 + 0.5 * phase;
        triangleValue = line.at(phase);
    };
    auto step = [&]()
    {
        advance();
        if (sineOn)
            sinePhase = wrapSinePhase(sinePhase + sineIncrement, sineSize, inverseSineSize);
        else
            ++sineSteps;
    };
    // Adds the naive values into the rings; answers the slot.
    auto write = [&]()
    {
        const int32_t w = writeIndex;
        saw[w] += sawValue;
        pulse[w] += pulseValue;
        triangle[w] += triangleValue;
        ++modIndex;
        writeIndex = (w + 1) & mask;
        return w;
    };

    int32_t update = 1;
    int32_t remaining = kBlockLength;
    // Breakpoints are bounded per sample, so this is never reached at any supported rate and
    // pitch; it only keeps a block finite if the state were ever corrupted.
    int32_t budget = 256 * kBlockLength;
    while (remaining-- > 0)
    {
        if (update)
        {
            handOver();
            update = updatePitchAndWidth();
            takeBack();
        }
        if (shortPeriod && runsAtOnce && !update && !waiting && replay == 0 && deferredCount_ == 0)
            [[unlikely]]
        {
            handOver();
            remaining -= renderAtOnce(remaining + 1, budget) - 1;
            takeBack();
            continue;
        }
        step();
        // (Where crossings are corrected at once the period is short: a run would end after a
        // sample or two, so the samples go one by one.)
        if (!update && !waiting && !shortPeriod)
        {
            // Samples that cross nothing, in a tight run: each is finished as below and the next
            // one stepped, until one crosses or the block's last sample is stepped.
            TightRun r;
            r.saw = saw;
            r.pulse = pulse;
            r.triangle = triangle;
            r.events = events;
            r.sine = sine;
            r.replayJitter = replayJitter;
            r.mask = mask;
            r.threshold = threshold;
            r.jitter = jitter;
            r.increment = increment;
            r.randomScale = randomScale;
            r.lineOffset = line.offset;
            r.lineSlope = line.slope;
            r.pulseValue = pulseValue;
            r.sineIncrement = sineIncrement;
            r.sineSize = sineSize;
            r.size = ringSize_;
            // The most a sample's phase falls: the increment and the whole jitter (|1 - 2x| < 1).
            r.perFall = stepsAhead_.load(std::memory_order_relaxed)
                            ? (1.0 - 1e-7) / (increment + std::fabs(jitter))
                            : 0.0;
            RunState state{phase,         random,     sinePhase, sawValue,
                           triangleValue, writeIndex, replay,    wander};
            // The sine's phase wraps with one subtraction while it stays in 0 .. size and moves
            // by less than the size (any pitch up to the rate): as wrapSinePhase does there.
            const bool plainWrap = sinePhase >= 0.0 && sinePhase < sineSize &&
                                   sineIncrement >= 0.0 && sineIncrement < sineSize;
            int32_t run;
            if (!sineOn)
                run = runUncrossed<false>(r, state, remaining);
            else if (plainWrap)
                run = runUncrossed<true>(r, state, remaining);
            else
                run = 0;
            phase = state.phase;
            random = state.random;
            sinePhase = state.sinePhase;
            sawValue = state.sawValue;
            triangleValue = state.triangleValue;
            writeIndex = state.writeIndex;
            replay = state.replay;
            wander = state.wander;
            remaining -= run;
            modIndex += run;
            if (!sineOn)
                sineSteps += run;
            else if (!plainWrap)
            {
                while (!(threshold >= phase) && remaining > 0)
                {
                    const int32_t w = write();
                    events[w] = -1;
                    sine[writeIndex] = sinePhase;
                    --remaining;
                    step();
                }
            }
        }

        // A breakpoint that adds nothing heard passes at once (see passSilentBreakpoint).
        while (!waiting && threshold >= phase && passSilentBreakpoint())
        {
            threshold = nextThreshold_;
            line = triangleLine();
            triangleValue = line.at(phase);
        }
        int32_t ev = -1;
        if (threshold >= phase && --budget > 0)
        {
            if (!waiting && shortPeriod && deferredCount_ == 0)
            {
                handOver();
                correctAtOnce();
                takeBack();
            }
            else if (waiting && eventCount < delay)
            {
                // A crossing waits for its correction.
                ++eventCount;
            }
            else if (!waiting && eventCount < delay)
            {
                // A new crossing: its offset is measured here, its correction comes later.
                eventOffset_ = crossingOffset(threshold, phase);
                ++eventCount;
                waiting = 1;
                eventState_ = 1;
            }
            else
            {
                handOver();
                shortcutOpen_ = shortcuts && !update && steadyFall;
                int32_t extra = crossing(ev);
                // A shortcut that stopped at a further correction due at the sample it reached.
                while (extra == kCorrectionDue)
                {
                    if (--budget <= 0) shortcutOpen_ = false;
                    ev = -1;
                    extra = crossing(ev);
                }
                takeBack();
                remaining += replayOwed_;
                replayOwed_ = 0;
                if (extra == kReplayed) continue;
                remaining += extra;
            }
        }
        // Samples held back for a correction that did not come (the block's budget ran out).
        if (deferredCount_ != 0) [[unlikely]]
            flushDeferred();

        const int32_t w = write();
        // While a crossing waits for its correction, the phase falls at every sample (when the
        // increment outweighs any jitter), so every sample rendered meanwhile is counted, rewound
        // and rendered again before anything reads it: its event and sine slots would only be
        // overwritten. Its naive values stay, since the rewind takes back values measured
        // against them. Without a per-sample update the rest of the wait needs no test either:
        // it runs in one stretch.
        if (waiting && steadyFall)
        {
            if (!update)
            {
                const int32_t n = std::min({delay - eventCount, remaining, budget - 1});
                if (shortcuts && n == delay - eventCount && n < remaining && n <= kMaxDeferred &&
                    deferredCount_ == 0)
                {
                    // The wait ends within this block, so the correction's rewind takes these
                    // samples back right after: only their phases are kept, and the rewind adds
                    // and takes back their values in one pass, instead of a write to three rings
                    // per sample that the take-back then reads again.
                    // The steps of drift() in two tight runs: the samples still to render
                    // again, then the map's draws.
                    const int32_t owed = std::min(n, replay);
                    double p = phase;
                    double* const out = deferredPhase_;
                    for (int32_t k = 0; k < owed; ++k)
                    {
                        p += replayFall(wander, replayJitter, increment);
                        out[k] = p;
                    }
                    // The map's clamps almost never act: as in stepStretch, only the extremes
                    // of its unclamped steps are followed, and the draws are taken again with
                    // the clamps where one would have acted.
                    double x = random;
                    const double fromPhase = p;
                    double lowest = 1.0, highest = 0.0;
                    for (int32_t k = owed; k < n; ++k)
                    {
                        x = randomScale * x * (1.0 - x);
                        lowest = x < lowest ? x : lowest;
                        highest = x > highest ? x : highest;
                        p += (1.0 - 2.0 * x) * jitter - increment;
                        out[k] = p;
                    }
                    if (lowest < kSampleClampLow || highest > kSampleClampHigh) [[unlikely]]
                    {
                        p = fromPhase;
                        x = random;
                        for (int32_t k = owed; k < n; ++k)
                        {
                            x = stepJitter(x, randomScale);
                            p += (1.0 - 2.0 * x) * jitter - increment;
                            out[k] = p;
                        }
                    }
                    random = x;
                    replay -= owed;
                    phase = p;
                    deferredFirst_ = writeIndex;
                    deferredCount_ = n;
                    deferredLine_ = line;
                    deferredPulse_ = pulseValue;
                    writeIndex = (writeIndex + n) & mask;
                    modIndex += n;
                    sawValue = 0.25 + 0.5 * phase;
                    triangleValue = line.at(phase);
                }
                else
                {
                    for (int32_t k = 0; k < n; ++k)
                    {
                        advance();
                        write();
                    }
                }
                if (n > 0)
                {
                    // Nothing reads the sine's phase during the stretch: it catches up at once.
                    if (sineOn)
                        sinePhase =
                            wrapSinePhase(sinePhase + n * sineIncrement, sineSize, inverseSineSize);
                    else
                        sineSteps += n;
                    eventCount += n;
                    remaining -= n;
                    budget -= n;
                }
            }
            continue;
        }
        events[w] = ev;
        // The sine's ring keeps the phase; the value is read from the table once the slot is
        // final, when the block is mixed (a slot is written again at every rewind).
        if (sineOn) sine[writeIndex] = sinePhase;
    }
    handOver();
    if (deferredCount_ != 0) flushDeferred();
}

// Out of line and built for the wider instruction sets too (the same values in each: no product
// is fused into a sum), so that the wait's samples go in four at a time.
__attribute__((noinline))
TS_TARGET_CLONES("arch=x86-64-v3", "default") void COscillator::flushDeferred()
{
    const int32_t n = deferredCount_;
    deferredCount_ = 0;
    const int32_t mask = ringMask_;
    for (int32_t j = 0, slot = deferredFirst_ & mask; j < n;)
    {
        const int32_t run = std::min(n - j, mask + 1 - slot);
        addNaive(rings_[kTriangle] + slot, rings_[kSaw] + slot, rings_[kPulse] + slot,
                 deferredLine_.offset, deferredLine_.slope, deferredPulse_, deferredPhase_ + j,
                 run);
        j += run;
        slot = (slot + run) & mask;
    }
}

void COscillator::takePendingCycle(bool cycleStart)
{
    if (shapePending_ && cycleStart)
    {
        pulseWidthInUse_ = pendingWidth_;
        symmetryInUse_ = pendingSymmetry_;
        periodPending_ = 0;
        shapePending_ = 0;
        frequencyInUse_ = frequency_;
        periodInUse_ = 1.0 / frequency_;
        updateCycle();
    }
    if (periodPending_)
    {
        periodPending_ = 0;
        frequencyInUse_ = frequency_;
        periodInUse_ = 1.0 / frequency_;
        updateCycle();
    }
}

int32_t COscillator::crossing(int32_t& ev)
{
    int32_t extra = 0;
    if (eventState_ == 0) eventOffset_ = crossingOffset(nextThreshold_, phase_);
    ++eventCount_;
    eventState_ = 1;
    if (eventCount_ > eventDelay_)
    {
        const bool cycleStart = pulseWidthInUse_ > 0.0f ? segment_ == kNoSegment : segment_ == 0;
        if (cycleStart) ev = eventOffset_;
        // The samples rendered again keep their increment when the cycle update below changes
        // nothing (a change of rate alone moves the period too): then the shortcut renders them.
        const bool shaped = shapePending_ && cycleStart;
        // Where the period is short enough for corrections at once, the samples are rendered
        // again one by one, so that the crossings among them are corrected at once from here on.
        const bool quick =
            shortcutOpen_ && !startPending_ &&
            !(correctsAtOnce_.load(std::memory_order_relaxed) && correctsAtOnce()) &&
            (!shaped ||
             (pendingWidth_ == pulseWidthInUse_ && pendingSymmetry_ == symmetryInUse_)) &&
            (!(shaped || periodPending_) ||
             (frequency_ == frequencyInUse_ && periodUnitsOf(1.0 / frequency_) == periodUnits_ &&
              phases_ / static_cast<double>(periodUnits_) == increment_));
        if (quick) return correctAndReplay(eventOffset_, ev, cycleStart);
        extra = applyEvent(eventOffset_, true);
        takePendingCycle(cycleStart);
    }
    return extra;
}
