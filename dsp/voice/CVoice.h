// CVoice: one voice of the instrument: three sound lines and every per-voice module.
//
// The voice holds its modules inline, initialises and frees them, gates them on and off, runs
// them once per internal block in a fixed order, decides when it has ended, forwards the
// engine's per-voice setters to the right member and resolves its part of the patch address
// space (VoicePatchMap.h). The engine wires it through the patch operations, calls beginBlock
// and process once per internal block, and reads the buffers of its two output mixers.
//
// The fixed processing order (oscillators, resonant filters, line filters, output mixers, line
// mixers, amplifiers) means that a module reading a source that runs later in the order gets
// that source's previous block: those connections carry a delay of one internal block, which is
// part of the instrument's sound.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"
#include "dsp/common/ModInputList.h"
#include "dsp/voice/CAuxBlocks.h"
#include "dsp/voice/CEnveloppe.h"
#include "dsp/voice/CFiltreLigne.h"
#include "dsp/voice/CFiltreResonant.h"
#include "dsp/voice/CLfo.h"
#include "dsp/voice/CMixerVCA.h"
#include "dsp/voice/CMixerVCA13.h"
#include "dsp/voice/CMixerVCA9.h"
#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/voice/CMixerVCAMulti.h"
#include "dsp/voice/COscillator.h"
#include "dsp/voice/VoicePatchMap.h"

struct SharedTable;

class CVoice
{
public:
    static constexpr int32_t kLines = 3;
    static constexpr int32_t kEnvelopes = 6;
    static constexpr int32_t kLineFilters = 6;
    static constexpr int32_t kLineMixers = 6;
    static constexpr int32_t kOutputMixers = 2;
    static constexpr int32_t kResonantFilters = 2;

    CVoice() = default;
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    // Lifecycle.
    void init(float sampleRate, float position, const SharedTable* sine, const SharedTable* atan,
              const SharedTable* ratio192, const SharedTable* ratio96);
    void setSampleRate(float sampleRate);
    void freeBuffers();
    int32_t getBlockLength() const { return oscillators_[0].getBlockLength(); }
    // Clears the filters and envelopes. A voice not held on ends; one held on stays on with every
    // member's output cleared, so that nothing of the sound before the reset comes out after it.
    void reset();

    // Gate and block.
    void enable(int32_t on);
    void noteOff();
    int32_t beginBlock();
    // beginBlock in two stages, so that the engine can run the envelopes of every voice in turn
    // before the rest: the envelopes' block, then the gate that follows from them (a voice whose
    // envelopes have all ended falls silent), which answers the number still running.
    void runEnvelopes();
    int32_t updateGate();
    void process();
    // process() in three stages, so that the engine can run the line filters of every voice
    // side by side: the sources (LFOs, oscillators, resonant filters) of each voice, then
    // processLineFilters over all of them, then the outputs (mixers, amplifiers) of each.
    void processSources();
    static void processLineFilters(CVoice* voices, int32_t count);
    void processOutputs();
    int32_t getEnvelopeState(int32_t e) const;
    int32_t takeEnvelopeTrigger(int32_t e);
    void snapAmplifierGain(int32_t m);

    // Patch operations by DestinationId and SourceId.
    int32_t connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                    int32_t rangeFlag, int32_t combineFlag);
    void setAmount(int32_t destination, int32_t source, int32_t keyOffset, float amount,
                   int32_t = 0, int32_t = 0);
    void disconnect(int32_t destination, ConnectionKey key);
    // Whether the line's noise mixer holds `source`, and whether it weighs it by nothing.
    bool holdsNoise(int32_t line, const ModOutput* source) const
    {
        return line >= 0 && line < kLines && lineMixers_[2 * line].holds(1, source);
    }
    bool silencesNoise(int32_t line, const ModOutput* source) const
    {
        return line >= 0 && line < kLines && lineMixers_[2 * line].silences(1, source);
    }
    const ModOutput* getSource(int32_t source);
    void releaseSource(int32_t source);
    // The counted connections of a destination, for read-outs (null and 0 for ids without a list).
    const ModInputEntry* inputEntries(int32_t destination, int32_t& count);

    // Per-voice setters; out-of-range member indices are ignored.
    void setSustainPedal(int32_t e, int32_t down, int32_t forced);
    void setEnvelopeSustainMode(int32_t e, int32_t on, int32_t pedalForcing, float sustainTimeMs);
    void setEnvelopeTwoStageRelease(int32_t e, int32_t on);
    void setEnvelopeAttackLevel(int32_t e, float level);
    void setEnvelopeInitialLevel(int32_t e, float level);
    void setEnvelopeSustain(int32_t e, float level);
    void setEnvelopeFlags(int32_t e, int32_t a, int32_t b, int32_t c, int32_t d, int32_t f);
    void setEnvelopeAttack(int32_t e, float ms);
    void setEnvelopeDecay(int32_t e, float ms);
    void setEnvelopeRelease(int32_t e, float ms);
    void setEnvelopeShape(int32_t e, int32_t variant);
    void setLfoModeFlags(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d);
    void setLfoDelay(int32_t l, float delay, float fade);
    void setLfoRate(int32_t l, float rate, double syncFactor);
    void setLfoTempoSync(int32_t l, int32_t on, float tempo);
    void setLfoWaveforms(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                         int32_t f);
    void setLfoShape(int32_t l, float symmetry, float level);
    void setOscillatorFeet(int32_t o, float factor);
    void setOscillatorDetune(int32_t o, float factor);
    void setOscillatorRange(int32_t o, int32_t index);
    void setOscillatorWaveforms(int32_t o, int32_t saw, int32_t pulse, int32_t spare,
                                int32_t triangle, int32_t sine, int32_t further);
    void setOscillatorOutputLevel(int32_t o, float level, int32_t kind);
    void setOscillatorPitchOffset(int32_t o, float semitones, float timeMs);
    void setOscillatorPulseWidth(int32_t o, float width, int32_t a, int32_t b);
    void setOscillatorActive(int32_t, int32_t) {}
    void setOscillatorInstability(float amount);
    void setLineFilter(int32_t f, float cutoff, float resonance, float gain, int32_t mode);
    void setLineFilterActive(int32_t f, int32_t on);
    void setAmplifierGain(int32_t m, float gain, int32_t kind);
    void setMixerGain(int32_t m, float gain, int32_t kind);
    void setMixerActive(int32_t m, int32_t on);
    void setMixerModulationMode(int32_t m, int32_t mode, int32_t offsetForm);
    void setOutputMixerGain(int32_t m, float gain, int32_t kind);
    void setOutputMixerModulationMode(int32_t m, int32_t mode, int32_t offsetForm);
    void setTuning(float factor, float tune);
    void setDrift(float amount);

    // Read-outs.
    int32_t isActive() const { return active_; }
    int32_t isHeld() const { return held_; }
    int32_t runningEnvelopes() const { return runningEnvelopes_; }
    float drift() const { return drift_; }
    float referenceFrequency() const { return referenceFrequency_; }
    float oscillatorFrequency(int32_t o) const;
    static int32_t instances() { return InstanceCount<CVoice>::live(); }
    // The shared drift generator's state (process-wide).
    static double driftState();

    // Direct access for tests and the engine's read-outs.
    CEnveloppe& envelope(int32_t e) { return envelopes_[e]; }
    COscillator& oscillator(int32_t o) { return oscillators_[o]; }
    CFiltreLigne& lineFilter(int32_t f) { return lineFilters_[f]; }
    CLfo& lfo(int32_t l) { return lfos_[l]; }

private:
    void setGate(int32_t on);
    void latchMembers(int32_t on);
    void updateFrequency(int32_t o);
    void updateFilterFactors();
    float octaveRatio(int32_t o) const;
    // Notes whether the sine level of `line` (the first bank gain of its second line mixer)
    // aims anywhere but zero: then the sine is heard, without asking the mixer each block.
    void noteSineLevel(int32_t line);

    template <class F>
    auto withMember(const VoicePort& port, F&& f);

    // Members, in construction order.
    CMixerVCA amplifiers_[kLines];
    CMixerVCADouble lineMixers_[kLineMixers];
    CMixerVCAMulti outputMixers_[kOutputMixers];
    CMixerVCA9 mixer9_;
    CMixerVCA13 mixer13_;
    CEnveloppe envelopes_[kEnvelopes];
    COscillator oscillators_[kLines];
    CAuxOscillator auxOscillator_;
    CPhysicalModel physicalModel_;
    CPhysicalModelBank physicalModelBank_;
    CLfo lfos_[kLines];
    CAuxModulatorA auxModulatorA_;
    CAuxModulatorB auxModulatorB_;
    CAuxInputSum inputSum_;
    CAuxInputPair inputPair_;
    CAuxInputPairB inputPairB_;
    CAuxFilter auxFilter_;
    CFiltreResonant resonantFilters_[kResonantFilters];
    CFiltreLigne lineFilters_[kLineFilters];
    CAuxInputTriple inputTriple_;

    InstanceCount<CVoice> instances_;
    int32_t active_ = 0;
    int32_t activeNow_ = 0;
    int32_t held_ = 0;
    int32_t runningEnvelopes_ = 0;
    bool sineLevelAimed_[kLines] = {true, true, true};
    int32_t rangeIndex_[kLines] = {3, 3, 3};
    float feet_[kLines] = {0.5f, 0.5f, 0.5f};
    float detune_[kLines] = {1.0f, 1.0f, 1.0f};
    float drift_ = 1.0f;
    double tuneRatio_ = 1.0;
    float tuningFactor_ = 1.0f;
    int32_t blockLength_ = 44;
    float referenceFrequency_ = 261.62f;
    float position_ = 0.0f;
};
