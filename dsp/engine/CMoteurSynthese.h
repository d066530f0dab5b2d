// CMoteurSynthese: the synthesis engine: 16 voices, the keyboard pair, the global modulators and
// the effects, rendered in internal blocks of 44 samples.
//
// The synth object creates one engine on the heap, initialises it (which allocates every buffer
// the audio path needs), re-tunes it on sample-rate changes and frees its buffers before deleting
// it. Per host block it pushes note events into the note ring, passes the transport and calls
// process for pieces of at most one internal block; process keeps up to one rendered block
// between calls. Each internal block drains the ring into the keyboard pair, runs the global
// modulators, the voices, the voice sum, the ring modulator, the chorus and the routed effects
// chain. Setters and patch operations run between blocks on the thread that renders.
#pragma once

#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CChorus.h"
#include "dsp/effects/CDelay.h"
#include "dsp/effects/CPhaser.h"
#include "dsp/effects/CResonatorBand.h"
#include "dsp/effects/CReverb.h"
#include "dsp/effects/CRingMod.h"
#include "dsp/effects/EffectsChain.h"
#include "dsp/engine/DefaultPatch.h"
#include "dsp/engine/KeyboardPair.h"
#include "dsp/engine/MixerTrajectory.h"
#include "dsp/engine/ModulationMatrix.h"
#include "dsp/engine/NoteEventRing.h"
#include "dsp/voice/CLfo.h"
#include "dsp/voice/CMatchedFilter.h"
#include "dsp/voice/CNoiseBank.h"
#include "dsp/voice/CVoice.h"

// The engine module behind an engine destination id (the table of the patch operations).
enum class EngineModule : uint8_t
{
    NoiseBank,
    Delay,
    Chorus,
    Phaser,
    Reverb,
    Glide,
    SubLfo,
    SubLfoTrigger,
    RingMod,
    RingModVoice
};

class CMoteurSynthese
{
public:
    static constexpr int32_t kVoices = 16;
    static constexpr int32_t kResonatorFilters = EffectsChain::kResonatorFilters;

    CMoteurSynthese();
    ~CMoteurSynthese();
    CMoteurSynthese(const CMoteurSynthese&) = delete;
    CMoteurSynthese& operator=(const CMoteurSynthese&) = delete;

    // Lifecycle.
    // Rates that are not positive finite numbers: init takes 44100 Hz, setSampleRate ignores
    // them; others are held within 1 kHz..1 MHz.
    void init(float sampleRate);
    void setSampleRate(float sampleRate);
    void freeBuffers();
    bool isActive() const { return active_ != 0; }

    // Audio.
    int32_t process(const float* inputLeft, const float* inputRight, float* outputLeft,
                    float* outputRight, int32_t frames, int32_t inputCount, int32_t outputCount);
    // The thread that renders pushes, between blocks (the note ring has one producer).
    void pushNoteEvent(int32_t key, int32_t on, int32_t channel, int32_t velocity);
    void setTransport(int32_t playing, double tempo, double numerator, double denominator,
                      double songPosition, double samplePosition, double secondPosition,
                      int32_t frames, int32_t spare);
    void requestReset() { resetRequest_ = 1; }
    void resetAll();

    // Accessors and small operations.
    int32_t getBlockLength() const { return blockLength_; }
    double getTempo() const { return tempo_; }
    int32_t takePlaying();
    int32_t takeTempoChanged();
    int32_t takeKeyboardChanged();
    int32_t isKeyHeld(int32_t key);
    int32_t isVoiceAssigned(int32_t voice);
    void setKeyHold(int32_t on);
    int32_t getArpStepCount();
    int32_t getArpCurrentStep();
    // Mixer points, safe from any thread; getMixerPoint gives x and y of the same block.
    MixerTrajectory::Position getMixerPoint(int32_t point) const
    {
        return trajectory_.position(point);
    }
    float getMixerPointX(int32_t point) const;
    float getMixerPointY(int32_t point) const;
    void setVoiceActive(int32_t voice, int32_t on);
    void setEffectsBypass(int32_t on) { effectsBypass_ = on; }
    void setBypass(int32_t on) { passThrough_ = on; }
    // Held within 0..1.
    void setOutputLevel(float level);
    // The output gain takes its target at once (for an engine that has played nothing yet).
    void settleOutputGain() { gainCurrent_ = gainTarget_; }
    void setDrift(float amount);

    // Patch operations (engine ids 339..390 and sources 86..116, 165..167, 183; the rest go to
    // the voice).
    int32_t connect(int32_t destination, ConnectionKey key, const ModOutput* source, int32_t voice,
                    int32_t rangeFlag, int32_t combineFlag);
    void setAmount(int32_t destination, int32_t source, int32_t keyOffset, float amount,
                   int32_t voice);
    void disconnect(int32_t destination, ConnectionKey key, int32_t voice);
    const ModOutput* getSource(int32_t source, int32_t voice);
    void releaseSource(int32_t source, int32_t voice);
    int32_t connectSource(int32_t destination, int32_t source, int32_t keyOffset, int32_t voice,
                          int32_t sourceVoice, int32_t rangeFlag, int32_t combineFlag);
    void disconnectSource(int32_t destination, int32_t source, int32_t keyOffset, int32_t voice,
                          int32_t sourceVoice);
    // voiceSelector: v >= 0 acts on voice v (nothing past 15), -1 on all voices, -n on voices
    // 0..n-1 (n at most 16).
    void modifyPatch(int32_t operation, int32_t source, int32_t destination, float amount,
                     int32_t keyOffset, int32_t voiceSelector, int32_t rangeFlag,
                     int32_t combineFlag);
    void updateLfoDepths();
    void updateLineFilters(int32_t line);

    // Setters for the voices (physical values; line k = 0..2, envelope e = 0..5 with 0..2 the
    // amplifier envelopes and 3..5 the filter envelopes of lines 0..2). Values that are not
    // finite numbers keep the last setting. Held ranges: envelope sustain, initial and attack
    // levels -1..1; mixer, line, velocity and aftertouch levels -1..1; pan -1..1; the
    // sub-oscillator LFO depths and the aftertouch LFO's speed and depths -1..1; the bend range
    // -48..48 semitones; detune -96..96 semitones; drift 0..1; velocity pitch 0..1.
    void setEnvelopeAttack(int32_t e, float time);
    void setEnvelopeDecay(int32_t e, float time);
    void setEnvelopeRelease(int32_t e, float time);
    void setEnvelopeSustain(int32_t e, float level);
    void setEnvelopeInitialLevel(int32_t e, float level);
    void setEnvelopeAttackLevel(int32_t e, float level);
    void setSustain(int32_t on, int32_t mode, float time);
    void setOscFeet(int32_t k, float ratio);
    void setDetune(int32_t k, float semitones);
    void setPulseWidth(int32_t k, float width);
    void setOscWaveforms(int32_t k, int32_t saw, int32_t pulse, int32_t triangle);
    void setTuning(float factor, float tune);
    void setLineLfoRate(int32_t k, float rate, double syncFactor, float tempo, int32_t syncOn);
    void setLineLfoWaveform(int32_t k, const int32_t switches[6], float symmetry, float delay,
                            float fade, float level);
    void setPwmAmount(int32_t k, float x);
    void setFmAmount(int32_t k, float x);
    void setPitchBendRange(float range);
    void setNoiseLevel(int32_t k, float x);
    void setFilterLevel(int32_t k, float x);
    void setSineLevel(int32_t k, float x);
    void setVcaLevel(int32_t k, float x);
    void setInitialLevel(int32_t k, float x);
    void setAfterLevel(int32_t k, float x);
    void setInitialBrilliance(int32_t k, float x);
    void setAfterBrilliance(int32_t k, float x);
    void setPan(int32_t k, float p);
    void setLinesOn(int32_t on0, int32_t on1, int32_t on2);
    void setLineLevels(float l0, float l1, float l2);
    void setLineFilters(int32_t k, float lowPassCutoff, float lowPassResonance,
                        float highPassCutoff, float highPassResonance);
    void setBrilliance(float x);
    void setResonance(float x);
    void setSubOscLfoWaveform(const int32_t switches[6], float symmetry, float delay, float fade,
                              float level);
    void setSubOscLfoRate(float rate, double syncFactor, float tempo, int32_t syncOn);
    void setSubOscLfoDepths(float vco, float vcf, float vca);
    void setAfterLfo(float speed, float vco, float vcf);
    void setVelocityPitch(float x);

    // Effect and global setters (physical values). The route setter takes an effect's own
    // code (kRoutePhaser .. kRouteResonator) and the stored route value: a value that is not
    // exactly 0..6 selects "Off".
    void setEffectRoute(int32_t effect, float route);
    void setRingModulator(float attackMs, float decayMs, float depth, float speedHz, float mix);
    void setChorus(float speedHz, float amount, int32_t on);
    void setDelayTimes(float leftMs, float rightMs, double leftFactor, double rightFactor,
                       double tempo, int32_t syncOn);
    void setDelayFeedback(float left, float right);
    void setDelayMix(float dryWet, int32_t on);
    void setPhaser(int32_t on, float dryWet, float sweepHz, float amount, float resonance,
                   float speedHz, float stereoPhase);
    void setEqBand(int32_t band, float frequency, float q, float gainDb, int32_t on);
    void setEqOn(int32_t on);
    void setReverb(float time, float damping, float level, float highPassHz);
    void setReverbPreDelay(float ms);
    void setReverbType(int32_t type);
    void setReverbOn(int32_t on);
    // Gain held within -30..+15 dB and emphasis within 0.1..15 (two stages multiply the gain).
    void setResonatorBand(int32_t band, int32_t type, int32_t secondStage, float frequency,
                          float emphasis, float gainDb);
    void setResonatorOn(int32_t on);
    void setTranspose(float octaves);
    // Read-outs of the effect state, for tests and measurements.
    int32_t transpose() const { return transpose_; }
    float velocityPitch() const { return velocityPitch_; }
    float pitchBendRange() const { return pitchBendAmount_; }
    float outputGainTarget() const { return gainTarget_; }
    float resonatorGain() const { return effects_.resonatorGain(); }
    int32_t resonatorSecondStage() const { return resonatorSecondStage_; }
    int32_t effectOn(int32_t effect) const;
    int32_t chorusOn() const { return chorusOn_; }
    int32_t equaliserBandOn(int32_t band) const;
    int32_t equaliserBandRunning(int32_t band) const;
    int32_t resonatorRunning() const { return effects_.resonatorRunning(); }
    CChorus& chorus() { return chorus_; }
    CDelay& delay() { return delay_; }
    CPhaser& phaser() { return phaser_; }
    CReverb& reverb() { return reverb_; }
    CRingMod& ringModulator() { return ringMod_; }
    CResonatorBand& resonatorBand(int32_t filter)
    {
        return resonatorBands_[filter >= 0 && filter < kResonatorFilters ? filter : 0];
    }
    CMatchedFilter& equaliserFilter(int32_t filter)
    {
        return equaliser_[filter >= 0 && filter < 4 ? filter : 0];
    }
    // The chain on its own: the voice-mix buses that the block loop fills, each routed effect's
    // bus, and one pass of the chain over one internal block (right may be null: mono).
    float* voiceMixBus(int32_t channel) { return channel == 0 ? mixLeft_ : mixRight_; }
    const float* effectBus(int32_t effect, int32_t channel) const;
    void runEffectsChain(float* left, float* right);

    // Effects chain.
    static int32_t checkEffectRoutes(int32_t phaser, int32_t delay, int32_t equaliser,
                                     int32_t reverb, int32_t resonator)
    {
        return EffectsChain::checkEffectRoutes(phaser, delay, equaliser, reverb, resonator);
    }
    static int32_t checkRouteLoop(int32_t startRoute, int32_t route1, int32_t route2,
                                  int32_t route3, int32_t route4, int32_t startCode, int32_t code1,
                                  int32_t code2, int32_t code3, int32_t code4)
    {
        return EffectsChain::checkRouteLoop(startRoute, route1, route2, route3, route4, startCode,
                                            code1, code2, code3, code4);
    }

    // Keyboard, arpeggiator, modulation matrix, rewiring and mixer-trajectory setters.
    // Keyboard and arpeggiator (instance 0: the section that owns the voices, 1: the other,
    // -1: both). Play mode: 0, 2 (poly), 4, 5, 6 (mono); a call with another mode or instance
    // changes nothing; voices per note are held to 1..6. Polyphony is held to 1..16. The
    // arpeggiator is on at exactly 1; the flags of the glide and the pedal are on at any value
    // but 0. Glide times that are not finite and positive switch the glide off.
    void setPlayMode(int32_t mode, int32_t instance, int32_t voicesPerNote);
    void setPolyphony(int32_t n);
    void setArpeggiator(int32_t on, int32_t chordMode, int32_t playedOrder, int32_t breakSetting,
                        int32_t direction, int32_t octaves, int32_t reserved, int32_t updateMode);
    void setArpClock(double freeRate, double syncFactor, double tempo, int32_t syncOn, float swing,
                     float gate);
    void setArpChordSequence(const char* text);
    void setArpRestartLength(int32_t n);
    void setStepArpData(const float* values, int32_t count, int32_t row);
    void setStepArpLength(int32_t n);
    void setGlide(float time, int32_t portamento, int32_t glissando, int32_t legato);
    void setSustainPedal(int32_t down, int32_t channel);
    void setPressure(float value, int32_t key, int32_t channel);
    void setAfterRange(float value);
    void setExpression(float value, int32_t channel);
    void setModWheel(float value, int32_t channel);
    void setPitchBend(float value, int32_t channel);
    // Each value held within -1..1; a value that is not a finite number changes nothing.
    void setKeyScaling(float brillianceLow, float brillianceHigh, float levelLow, float levelHigh);
    // Modulation matrix: slot 0..13, menu indices of the source and destination, amount -1..1.
    void assignModulation(int32_t slot, int32_t sourceIndex, int32_t destinationIndex, float amount,
                          int32_t on);
    void setModulationAmount(int32_t slot, int32_t sourceIndex, int32_t destinationIndex,
                             float amount);
    static float scaleModulationAmount(int32_t destination, float amount);
    static int32_t isVoiceDestination(int32_t destination);
    int32_t isModulationSlotOn(int32_t slot) const { return matrix_.isOn(slot); }
    // The counted connections of a voice destination (0..338) of the given voice or of an
    // engine module's input (348..356, 381..388), for read-outs; null and 0 for other ids.
    const ModInputEntry* inputEntries(int32_t destination, int32_t voice, int32_t& count);
    // Patch rewiring: line 0..2; which 0 = high-pass, 1 = low-pass.
    void setLineFilterSwitch(int32_t line, int32_t which, int32_t on);
    void setFilterKeyFollow(int32_t line, int32_t on);
    void setExpressionRouting(int32_t toLevel, int32_t toFilters);
    // Mixer trajectory.
    void setMixerTrajectoryType(int32_t type, int32_t reverse);
    void setMixerRandom(float amplitude, float speed);
    void setMixerPoint(int32_t point, int32_t length, float startX, float startY,
                       const float* pathX, const float* pathY);
    MixerTrajectory& mixerTrajectory() { return trajectory_; }

    // Direct access, for tests and read-outs.
    CVoice& voice(int32_t v) { return voices_[v]; }
    KeyboardPair& keyboard() { return keyboard_; }
    CNoiseBank& noiseBank() { return noiseBank_; }
    CSubOscLfo& subLfo() { return subLfo_; }
    int32_t routeOf(int32_t effectCode) const { return effects_.route(effectCode); }
    int32_t polyphony() const { return polyphony_; }
    float outputGain() const { return gainCurrent_; }
    float dcPole() const { return dcPole_; }
    int32_t renderedBlocks() const { return renderedBlocks_; }
    int32_t pendingNoteEvents() const { return noteRing_.pending(); }

private:
    void renderBuffered(float* outputLeft, float* outputRight, int32_t frames);
    void renderBlock(float* left, float* right);
    void drainNoteRing();
    void processEffects(float* left, float* right, int32_t block);
    void updateMixerTrajectory();
    // Whether anyone may hear the noise bank this block: not while every holder of its outputs
    // is a line's noise mixer weighing it by nothing.
    bool noiseHeard() const;
    void forEachVoice(void (CVoice::*setter)(int32_t, float), int32_t index, float x);
    void setAmountAllVoices(int32_t destination, int32_t source, float amount);
    // Hands f the module of a list-input kind (see the patch operations); false for the others.
    template <class F>
    bool withInputList(EngineModule module, F&& f);
    void wireDefaultPatch();
    void applyInitialVoiceSettings();
    // The reset of the internal block's first step; after a non-finite block it also restarts
    // what that block may have broken outside those modules.
    void resetModules();
    void takeResetRequest();

    // Note events.
    NoteEventRing noteRing_;
    int32_t keyboardChanged_ = 0;
    // The note each held key started, per channel (slot 16: no channel), so that a note-off
    // releases it even after the transpose changed.
    int8_t startedNote_[17][128];
    // Line filters: the semitone step of the cutoff tables, brilliance and resonance, and the
    // cutoffs and resonances of each line's low-pass and high-pass.
    double semitoneStep_ = 1.0594630943592953;
    float cutoffFactor_ = 1.0f;
    float resonanceOffset_ = 0.0f;
    float lineCutoff_[3][2] = {{1000, 1000}, {1000, 1000}, {1000, 1000}}; // LP, HP
    float lineResonance_[3][2] = {{0.707f, 0.707f}, {0.707f, 0.707f}, {0.707f, 0.707f}};
    // Transport.
    double tempo_ = 120.0;
    int32_t tempoChanged_ = 0;
    int32_t playing_ = 0;
    // Rates.
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    // Pass-through, block length and the running state.
    int32_t passThrough_ = 0;
    int32_t blockLength_ = 44;
    int32_t active_ = 0;
    int32_t resetRequest_ = 0;
    // Set with the reset request by a block that was not finite: that reset also restarts the
    // noise bank and retriggers the voices of the keys still held.
    int32_t faultReset_ = 0;
    // Output DC blocker.
    float dcLeft_ = 0.0f;
    float dcRight_ = 0.0f;
    float dcPole_ = 0.0f;
    float dcOneMinusPole_ = 1.0f;
    // Pitch-bend range, transpose and sustain mode.
    float pitchBendAmount_ = 48.0f;
    int32_t transpose_ = 0;
    int32_t sustainMode_ = 0;
    // Output gain and its smoothing.
    float gainCurrent_ = 1.0f;
    float gainTarget_ = 1.0f;
    float gainCoefficient_ = 0.0f;
    float resonatorGlide_ = 0.0f;
    float outputSmoothingMs_ = 70.0f;
    // Setter state.
    int32_t playMode_ = 0;
    int32_t playModeInstance_ = -1;
    int32_t voicesPerNote_ = 1;
    int32_t voiceCount_ = kVoices;
    float lfoMonoVco_ = 0.0f;
    float lfoMonoVcf_ = 0.0f;
    float afterVco_ = 0.0f;
    float afterVcf_ = 0.0f;
    float velocityPitch_ = 0.0f;
    // The sub-oscillator LFO depths each voice's rows last took (pitch, cutoff), applied again
    // only when they change. A patch edit may have re-weighted or re-made those rows: it marks
    // them unknown, and the next block applies every depth afresh.
    float lfoDepthPitch_[kVoices] = {};
    float lfoDepthCutoff_[kVoices] = {};
    bool lfoDepthsKnown_ = false;
    // The shared tables and the keyboard pair.
    bool tablesHeld_ = false;
    KeyboardPair keyboard_;
    // Voices.
    CVoice voices_[kVoices];
    int32_t lastEnvelopeTrigger_[kVoices];
    int32_t polyphony_ = 8;
    const float* voiceLeft_[kVoices] = {};
    const float* voiceRight_[kVoices] = {};
    // Noise bank, sustain pedal and the sub-oscillator LFO.
    CNoiseBank noiseBank_;
    int32_t sustainPedal_ = 0;
    CSubOscLfo subLfo_;
    // Effects: the modules and their switches, set by the effect setters; the routed chain
    // that runs them after the voice mix.
    CRingMod ringMod_;
    int32_t delayOn_ = 0;
    CDelay delay_;
    int32_t chorusOn_ = 0;
    CChorus chorus_;
    int32_t reverbOn_ = 0;
    CReverb reverb_;
    int32_t resonatorOn_ = 0;
    int32_t resonatorSecondStage_ = 0;
    CResonatorBand resonatorBands_[kResonatorFilters];
    int32_t phaserOn_ = 0;
    CPhaser phaser_;
    int32_t equaliserOn_ = 0;
    int32_t bandOn_[2] = {0, 0};
    CMatchedFilter equaliser_[4]; // band 0 L, band 0 R, band 1 L, band 1 R
    int32_t effectsBypass_ = 0;
    EffectsChain effects_;
    // Buffers (one allocation, carved into blocks).
    float* bufferStore_ = nullptr;
    float* renderLeft_ = nullptr;
    float* renderRight_ = nullptr;
    int32_t buffered_ = 0;
    int32_t readPosition_ = 0;
    float* scratchA_ = nullptr;
    float* scratchB_ = nullptr;
    float* mixLeft_ = nullptr;
    float* mixRight_ = nullptr;
    // Voices marked active for the noise and the LFO depths.
    int32_t voiceActive_[kVoices] = {};

    int32_t renderedBlocks_ = 0;

    // Keyboard, arpeggiator, modulation matrix, rewiring and mixer trajectory.
    void resetSetterState();
    void allNotesOff();
    void connectLink(int32_t source, int32_t destination, float amount);
    void removeLink(int32_t source, int32_t destination);
    int32_t arpeggiatorOn_ = 0;
    float glideTime_ = 0.0f;
    int32_t portamento_ = 0;
    int32_t glissando_ = 0;
    int32_t legato_ = 0;
    ModulationMatrix matrix_;
    // Per line: high-pass in the chain, low-pass in the chain, key follow on.
    int32_t highPassInChain_[3] = {0, 0, 0};
    int32_t lowPassInChain_[3] = {0, 0, 0};
    int32_t keyFollowOn_[3] = {0, 0, 0};
    int32_t expressionToLevel_ = 0;
    int32_t expressionToFilters_ = 0;
    MixerTrajectory trajectory_;
};
