// CFiltreResonant: a filter slot of the voice (two per voice) that passes the DC-blocked sum of
// its audio sources.
//
// It has the patch interface of a filter (an audio input, three modulation inputs, one
// per-sample output) and the line filters' input stage, with no filtering stage behind it: the
// output is the gliding-amount sum of the audio sources through a one-pole DC blocker. The three
// modulation inputs accept connections without changing the output. The voice runs it once per
// internal block while its output is held.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

struct SharedTable;

class CFiltreResonant
{
public:
    enum InputKind : int32_t
    {
        kInputAudio = 1,
        kInputModulation1 = 2,
        kInputModulation2 = 3,
        kInputModulation3 = 4
    };

    int32_t init(float sampleRate, int32_t blockLength, const SharedTable* atan,
                 const SharedTable* ratio192);
    void setSampleRate(float sampleRate);
    void free();
    void reset();

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag);
    void setAmount(ConnectionKey key, int32_t kind, float amount);
    void disconnect(int32_t kind, ConnectionKey key);
    ModOutput* getSource();
    void release();

    int32_t isRunning() const { return lineOn_ ? active_ : 0; }
    void setVoiceActive(int32_t on);
    void setFrequencyFactor(float factor) { frequencyFactor_ = factor; }
    float frequencyFactor() const { return frequencyFactor_; }
    int32_t hasRun() const { return hasRun_; }
    // Blocks in a row whose first output sample was tiny (the denormal guard's count, at most 20).
    int32_t denormalCount() const { return denormalCount_; }
    int32_t useCount() const { return output_.uses(); }

    void process();
    // The counted entries of an input, for read-outs (null for a kind without a list).
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(const_cast<CFiltreResonant*>(this)->list(kind), count);
    }

private:
    ModInputList16* list(int32_t kind);
    void snapAllAmounts();

    InstanceCount<CFiltreResonant> instances_;
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 44;
    float frequencyFactor_ = 1.0f;
    ModInputList16 lists_[4];
    float amountSmoothing_ = 0.0f; // C(10), per block
    int32_t lineOn_ = 1;
    int32_t voiceOn_ = 0;
    int32_t active_ = 0;
    int32_t hasRun_ = 0;
    ModOutputPort output_;
    float dcState_ = 0.0f;
    float dcPole_ = 0.0f;
    float dcOneMinusPole_ = 1.0f;
    int32_t denormalCount_ = 0;
};
