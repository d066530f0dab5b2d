// CDelay: the stereo delay of the engine's routed effects chain.
//
// Two independent delay lines (left and right) of up to 10 s, each with its own time and
// feedback, optional tempo-synchronised times, cross feedback between the lines, a dry/wet mix
// and time modulation of each line (input kinds 0 and 1, 24 semitones of time ratio per unit,
// shorter for positive values). The lines' reads come back with inverted sign, so the first echo
// is inverted and, with positive feedback, successive echoes alternate in sign. Switching on and
// off crossfades over about a quarter of a second; a completed fade-out clears the lines, so the
// delay always restarts empty.
//
// Driven by the engine: init once; setTimes, setFeedback and setDryWet from its setters (reset
// when the delay is switched off); per internal block setOn with the switch, isActive, then
// process from the routed input bus to the delay bus; setSampleRate when the host's rate changes.
#pragma once

#include <cstdint>

#include "dsp/common/ModInputList.h"
#include "dsp/effects/CDelayLine.h"
#include "dsp/effects/OnOffFade.h"

class CDelay
{
public:
    CDelay() = default;
    CDelay(const CDelay&) = delete;
    CDelay& operator=(const CDelay&) = delete;
    ~CDelay() { free(); }

    int32_t init(float sampleRate, int32_t blockLength);
    void setSampleRate(float sampleRate);
    void free();
    // Clears both lines, the modulation buffers and the held values; fades, smoothed parameters
    // and times stay.
    void reset();

    // Input kind 0: left time modulation; kind 1: right time modulation.
    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    // The counted entries of an input, for read-outs (null and 0 for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(kind == 0 ? &leftInput_ : kind == 1 ? &rightInput_ : nullptr, count);
    }

    void setDryWet(float dryWet);
    // Feedback at most 0.99 per line; feedback and cross together at most 0.99.
    void setFeedback(float feedbackLeft, float feedbackRight, float crossRight, float crossLeft);
    // Times in ms (at most 10000). With sync and a tempo above 0 each time becomes one beat
    // times its ratio, or one beat divided by |ratio| when the ratio is negative. The offset
    // arguments are stored and have no effect.
    void setTimes(float timeLeftMs, float timeRightMs, float offset, double ratioLeft,
                  double ratioRight, double offsetRatio, double tempoBpm, int32_t sync,
                  int32_t offsetSync);
    void setOn(int32_t on);
    // The on state when `requested` equals it, else 1 (a fade runs or is about to).
    int32_t isActive(int32_t requested) const { return fade_.isActive(requested); }
    int32_t isRunning(int32_t requested) const { return isActive(requested); }

    // modLeft / modRight: optional per-sample time modulation added to the input kinds (null:
    // none). wetLeft / wetRight: optional outputs of the wet part alone (zeros while off).
    // `scaled` has no effect. outRight may be null. In place (in == out) is allowed.
    void process(const float* modLeft, const float* modRight, const float* inLeft,
                 const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                 float* wetRight, int32_t count, int32_t scaled);

    // Observers.
    bool on() const { return fade_.on(); }
    bool fading() const { return fade_.fading(); }
    float fadePosition() const { return fade_.level(); }
    float timeLeft() const { return timeLeft_; }
    float timeRight() const { return timeRight_; }
    float currentTimeLeft() const { return currentTimeLeft_; }
    float currentTimeRight() const { return currentTimeRight_; }
    float feedbackLeft() const { return feedbackLeft_; }
    float feedbackRight() const { return feedbackRight_; }
    float crossLeft() const { return crossLeft_; }
    float crossRight() const { return crossRight_; }
    float wet() const { return wet_; }
    // The longest time the lines hold at the current rate, in ms (at most 10000).
    float maximumTimeMs() const;
    // Bytes held: both lines at the current rate and the modulation buffers.
    int64_t memoryBytes() const;

private:
    void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                float* wetLeft, float* wetRight, int32_t count, bool blend, float fade);
    void renderAhead(const CDelayLine::QuadraticTap& tapLeft, const double* runLeft,
                     const CDelayLine::QuadraticTap& tapRight, const double* runRight,
                     const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     float* wetLeft, float* wetRight, int32_t count, bool blend, float fade);
    void sumInputs(const ModInputList16& list, bool external, float* buffer, float& held,
                   bool& flag, int32_t count);
    void limitFeedback();
    void updateCoefficients();

    float sampleRate_ = 44100.0f;
    // Rate / 1000, as the other effects take it. The glides' coefficients come from it: the
    // product with 0.001f, a rounding off at most rates, would move a gliding time's reads.
    float samplesPerMs_ = 44.1f;
    int32_t blockLength_ = 0;
    float fastGlide_ = 0.0f;
    float slowGlide_ = 0.0f;
    float dryWet_ = 1.0f;
    float wet_ = 1.0f;

    CDelayLine left_;
    CDelayLine right_;

    OnOffFade fade_;

    float currentFeedbackLeft_ = 0.0f;
    float currentFeedbackRight_ = 0.0f;
    float currentCrossLeft_ = 0.0f;
    float currentCrossRight_ = 0.0f;
    float feedbackLeft_ = 0.0f;
    float feedbackRight_ = 0.0f;
    float crossLeft_ = 0.0f;
    float crossRight_ = 0.0f;

    float currentTimeLeft_ = 1000.0f;
    float currentTimeRight_ = 1000.0f;
    float timeLeft_ = 1000.0f;
    float timeRight_ = 1000.0f;
    float offset_ = 0.0f;

    ModInputList16 leftInput_;
    ModInputList16 rightInput_;
    float* modBufferLeft_ = nullptr;
    float* modBufferRight_ = nullptr;
    float heldLeft_ = 0.0f;
    float heldRight_ = 0.0f;
    bool modulatedLeft_ = false;
    bool modulatedRight_ = false;
    bool externalLeft_ = false;
    bool externalRight_ = false;
};
