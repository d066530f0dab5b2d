// CNoiseBank: the engine's shared noise source for all 16 voices.
//
// One chaotic stream (a logistic map at just below 4), gently shelved (-2 dB above about 8 kHz)
// and freed of DC, is cut into block-length stretches: each active voice takes the next stretch,
// in voice order. A voice's noise is that stretch times the bank's gain and the voice's level
// modulation; a pink version (-3 dB per octave) is filtered from it while someone uses it.
// Outputs per voice: kinds 0 and 1 (the same white noise), kind 2 (pink). Inputs: kind 3, a global
// list that slows the map (down to a fixed point, which the DC blocker turns into silence), and
// kind 4, one level list per voice. The engine runs process once per internal block before the
// voices, after setting each voice's activity. The construction counter that seeds every bank
// of the process differently is atomic, so engines may be built on any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

class CNoiseBank
{
public:
    static constexpr int32_t kVoices = 16;
    static constexpr int32_t kOutputKinds = 3;
    // Output kinds.
    static constexpr int32_t kWhite = 0;
    static constexpr int32_t kWhiteAlias = 1; // the same samples as kind 0
    static constexpr int32_t kPink = 2;
    // Input kinds.
    static constexpr int32_t kMapModulation = 3;
    static constexpr int32_t kVoiceLevel = 4;
    // The map's factor without modulation: 4 x factor lies just below 4, fully chaotic.
    static constexpr double kBaseFactor = 0.999999999999999;
    static constexpr double kLowestFactor = 0.1;

    CNoiseBank();
    CNoiseBank(const CNoiseBank&) = delete;
    CNoiseBank& operator=(const CNoiseBank&) = delete;
    ~CNoiseBank() { free(); }

    // Answers 0, or 1 when the buffers cannot be allocated (the bank then hands out silence).
    int32_t init(float sampleRate, int32_t blockLength);
    // Re-tunes the shelf and the DC blocker; the stream and the buffers stay.
    void setSampleRate(float sampleRate);
    void free();
    // Clears the shelf, DC-blocker and pink filter states (the stream goes on), so that a value
    // that broke them never outlives a reset.
    void reset();

    // The output gain factor; the engine sets 4. Values that are not finite are ignored.
    void setLevel(float level);
    // Voice indices outside 0..15 are ignored by every operation below.
    void setVoiceActive(int32_t voice, int32_t on);
    // n < 0 clears the voice count; n = 1 adds one voice; other values do nothing.
    void countVoices(int32_t n);

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t voice,
                    int32_t rangeFlag, int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount, int32_t voice);
    void disconnect(int32_t kind, ConnectionKey key, int32_t voice);

    // An unknown kind or voice answers the silent output and counts nothing.
    const ModOutput* getSource(int32_t kind, int32_t voice);
    void release(int32_t kind);

    // Whether anyone may hear the bank this block (the default). The engine clears it while every
    // holder of an output weighs it by nothing: the stream then waits where it is, and goes on
    // from there when someone listens again (one chaotic stretch sounds like any other).
    void setHeard(bool heard) { heard_ = heard; }
    // The output of a kind and voice, for comparing with what a holder holds (no use counted;
    // null for an unknown kind or voice).
    const ModOutput* output(int32_t kind, int32_t voice) const
    {
        return kind >= 0 && kind < kOutputKinds && voice >= 0 && voice < kVoices
                   ? &outputs_[kind][voice]
                   : nullptr;
    }
    // Whether the voice takes a stretch of the stream in the next process.
    bool voiceActive(int32_t voice) const
    {
        return voice >= 0 && voice < kVoices && voiceActive_[voice] != 0;
    }
    // The outputs' holders counted by getSource and not yet released.
    int32_t holders() const { return totalUses_; }

    void process();

    // Restarts the stream from the given map state with cleared filter states, so that a render
    // can be repeated exactly (tests, offline analysis).
    void restartStream(double mapState);

    // Read-outs.
    static int32_t constructed();
    double mapState() const { return q_; }
    double mapFactor() const { return factor_; }
    float gain() const { return gain_; } // the output gain of the last processed block
    int32_t voiceCount() const { return voiceCount_; }
    // The voice's stretch of the unscaled stream from the last block in which it was active.
    const double* rawNoise(int32_t voice) const;

private:
    void updateFilters();
    void sumInputs();
    void clearOutputs();

    // Setup.
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    double halfPeriod_ = 0.5 / 44100.0;
    double halfPeriodSquared_ = halfPeriod_ * halfPeriod_;
    int32_t bufferLength_ = 0;

    // Logistic map.
    double q_ = 0.1;
    double factor_ = kBaseFactor;

    // Shelving filter.
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;

    // DC blocker.
    double dc_ = 0.0;
    double dcPole_ = 0.0;
    double dcGain_ = 1.0;

    // Per voice.
    int32_t voiceActive_[kVoices] = {};
    float levelModulation_[kVoices] = {};
    float pink_[kVoices][7] = {};

    std::unique_ptr<double[]> raw_;   // 16 stretches of the unscaled stream
    std::unique_ptr<float[]> noise_;  // 16 stretches of white noise
    std::unique_ptr<float[]> pinked_; // 16 stretches of pink noise

    ModOutput outputs_[kOutputKinds][kVoices];
    int32_t uses_[kOutputKinds] = {};
    int32_t totalUses_ = 0;
    int32_t active_ = 0;
    int32_t latch_ = 0;
    bool heard_ = true;

    ModInputList16 mapInputs_;
    ModInputList16 voiceInputs_[kVoices];

    float level_ = 1.0f;
    int32_t voiceCount_ = 0;
    float gain_ = 0.25f;
};
