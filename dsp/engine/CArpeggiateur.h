// CArpeggiateur: one keyboard section: held keys, voice assignment, arpeggiator, step sequence,
// glide, key scaling and the smoothed performance controllers.
//
// The section keeps the held keys with the order in which they were pressed and hands the voices
// of its voice list to keys in one of five play modes (two polyphonic, three monophonic), with
// up to six voices per note, stealing the oldest note when no voice is free and handing a voice
// back to a held key without one when its own key is released. The sustain pedal drives a key
// hold that keeps released keys held until it lifts. The arpeggiator plays the held keys one
// after another (or all together, transposed by a chord text) from a clock in milliseconds that
// may follow the host tempo, with swing, gate length, restart length and a step sequence of up to
// 32 steps (a mute row and two modulation rows). Per block the section glides every listed
// voice's pitch linearly toward its key and writes the voice's key-scaling, velocity and
// pressure outputs, and smooths pitch bend, mod wheel, expression and channel pressure.
//
// Driven by the engine through its KeyboardPair: init once (allocates every buffer), note events
// at the start of each internal block, processBlock before the voices render, the setters between
// blocks. Everything runs on the audio thread and allocates nothing after init. The per-voice
// outputs (gate, trigger, velocity, key scaling, poly pressure) belong to the pair
// (KeyboardVoiceOutputs); the section that owns voices writes them. The only call the section
// makes on a voice is CVoice::enable, which latches the first voices of the list in the mono
// modes.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"
#include "dsp/engine/NoteEvent.h"

class CVoice;

// Output kinds of the keyboard pair. Kinds 0 and 2..8 exist once per voice (the pair's); the
// others once per section.
struct KeyboardKind
{
    static constexpr int32_t kPolyPressure = 0;
    static constexpr int32_t kVelocity = 2;
    static constexpr int32_t kTrigger = 3;
    static constexpr int32_t kGate = 4;
    static constexpr int32_t kKeyScaling0 = 5; // 5..8: key-scaling outputs 0..3
    static constexpr int32_t kChannelPressure = 9;
    static constexpr int32_t kModWheel = 10;
    static constexpr int32_t kModWheelBipolar = 11;
    static constexpr int32_t kPitchBend = 12;
    static constexpr int32_t kExpression = 13;
    static constexpr int32_t kSustain = 15;
    static constexpr int32_t kNoteTrigger = 19;
    static constexpr int32_t kLastKeyScaling = 20;
    static constexpr int32_t kLastVelocity = 21;
    static constexpr int32_t kKeyboardGate = 22;
    static constexpr int32_t kStepValue1 = 29;
    static constexpr int32_t kStepValue2 = 30;

    static bool isPerVoice(int32_t kind)
    {
        return kind == kPolyPressure || (kind >= kVelocity && kind <= kKeyScaling0 + 3);
    }
};

// The eight per-voice output groups of the pair, with the per-voice pressure state. All outputs
// carry one value per block (read from the first sample).
struct KeyboardVoiceOutputs
{
    static constexpr int32_t kVoices = 16;
    static constexpr int32_t kKeyScalingOutputs = 4;

    float pressureTarget[kVoices] = {};
    float pressureState[kVoices] = {};
    ModOutputPort pressure[kVoices];
    int32_t pressureRunning[kVoices] = {};
    ModOutputPort trigger[kVoices];
    ModOutputPort gate[kVoices];
    ModOutputPort keyScaling[kKeyScalingOutputs][kVoices];
    ModOutputPort velocity[kVoices];

    bool allocate(int32_t blockLength);
    void free();
    // The port of a per-voice kind; null for another kind or a voice outside 0..15.
    ModOutputPort* port(int32_t kind, int32_t voice);
};

class CArpeggiateur
{
public:
    static constexpr int32_t kVoices = 16;
    static constexpr int32_t kKeys = 128;
    static constexpr int32_t kSteps = 32;
    static constexpr int32_t kStepRows = 3;
    static constexpr int32_t kPendingReleases = 127;
    static constexpr int32_t kChordTextLength = 31; // characters, the NUL not counted
    static constexpr int32_t kMaxVoicesPerNote = 6;
    static constexpr int32_t kGlideInputs = 358; // DestinationId of the glide-time inputs

    // Play modes (the values of the play-mode menu's entries).
    static constexpr int32_t kPolyCycle = 0;
    static constexpr int32_t kPolyReset = 2;
    static constexpr int32_t kMonoLow = 4;
    static constexpr int32_t kMonoHigh = 5;
    static constexpr int32_t kMonoLast = 6;
    static bool isPlayMode(int32_t mode)
    {
        return mode == kPolyCycle || mode == kPolyReset || (mode >= kMonoLow && mode <= kMonoLast);
    }
    // Arpeggiator directions.
    static constexpr int32_t kUp = 0;
    static constexpr int32_t kDown = 1;
    static constexpr int32_t kUpDown = 2;
    static constexpr int32_t kRandom = 3;
    // When newly held keys join the pattern: after every step, at once, or at the cycle's end.
    static constexpr int32_t kUpdateByNote = 4;
    static constexpr int32_t kUpdateFree = 5;
    static constexpr int32_t kUpdateByCycle = 6;

    CArpeggiateur() = default;
    CArpeggiateur(const CArpeggiateur&) = delete;
    CArpeggiateur& operator=(const CArpeggiateur&) = delete;

    // Lifecycle. voices: the engine's 16 voices (null for a section without voices);
    // voiceOutputs: the pair's per-voice outputs. Answers false when a buffer could not be
    // allocated or the block length is outside 1..kMaxBlockLength.
    bool init(float sampleRate, int32_t blockLength, CVoice* voices,
              KeyboardVoiceOutputs* voiceOutputs);
    void setSampleRate(float sampleRate);
    void freeBuffers();

    // Section outputs by kind (9..13, 15, 19..22, 29, 30). A counted kind adds one use; kind 11
    // adds one to the mod wheel (10) as well. Other kinds give the silent output.
    const ModOutput* getSource(int32_t kind);
    void releaseSource(int32_t kind);
    int32_t sourceUses(int32_t kind) const;

    // Glide-time inputs of one voice (destination kGlideInputs; other destinations store
    // nothing). Two slots of which one is counted: answers 1 when the list was full.
    int32_t connect(int32_t destination, ConnectionKey key, const ModOutput* source, int32_t voice,
                    int32_t rangeFlag, int32_t combineFlag);
    void setAmount(ConnectionKey key, float amount, int32_t voice);
    void disconnect(ConnectionKey key, int32_t voice);
    int32_t glideInputCount(int32_t voice) const;

    // Keys and voices.
    void noteEvent(const NoteEvent& e);
    void noteOn(int32_t key, int32_t velocity, int32_t channel);
    void noteOff(int32_t key, int32_t velocity);
    // mode: kPolyCycle, kPolyReset, kMonoLow, kMonoHigh or kMonoLast; another value keeps the
    // current mode. voicesPerNote is held to 1..kMaxVoicesPerNote.
    void setPlayMode(int32_t mode, int32_t voicesPerNote);
    // voice 0..kVoices-1; other values are ignored.
    void addVoice(int32_t voice);
    void removeVoice(int32_t voice);
    int32_t hasVoice(int32_t voice) const;
    // Keys lowest..highest (held to 1..127 and 0..127) on one channel 0..15 (another value: any).
    void setKeyRange(int32_t lowest, int32_t highest, int32_t channel);
    void setKeyHold(int32_t down, int32_t channel);
    // May be read from another thread.
    int32_t isKeyHeld(int32_t key) const;
    int32_t takeNoteStarted();
    int32_t oldestHeldKey() const;

    // Arpeggiator and step sequence. The arpeggiator is on at exactly 1 (once a play mode was
    // set); break is held to 1..3, octaves to 1..3; a direction outside kUp..kRandom plays up and
    // an update mode outside kUpdateByNote..kUpdateByCycle plays kUpdateFree. Clock rates are
    // held to 0.001..10000 Hz, swing to 0..1 and the gate to 0.01..0.97 of the period (NaN: 0
    // and 0.01). The restart length is held to 0..2^20; a step count above kSteps is ignored and
    // a negative one switches the sequence off; step rows other than 0..2 are ignored.
    void setArpeggiator(int32_t on, int32_t chordMode, int32_t playedOrder, int32_t breakSetting,
                        int32_t direction, int32_t octaves, int32_t reserved, int32_t updateMode);
    void setClock(double freeRate, double syncRatio, double tempo, int32_t sync, float swing,
                  float gate);
    void setChordSequence(const char* text);
    void setRestartLength(int32_t length);
    void setStepCount(int32_t count);
    void setStepRow(const float* values, int32_t count, int32_t row);
    // The step count when above 0, else the arpeggiator's note count, and the step played last.
    // Both may be read from another thread.
    int32_t getStepCount() const;
    int32_t getCurrentStep() const;
    void setClockRunning(int32_t running) { clockRunning_ = running ? 1 : 0; }
    // One block: step != 0 forces a step while the clock is stopped; stop != 0 clears the note
    // trigger while the arpeggiator is off.
    void processBlock(int32_t step, int32_t stop);
    // After the voices have rendered: the note trigger reads 0 until a gate opens again.
    void endBlock();

    // Glide, key scaling and controllers. voice: 0..kVoices-1 or -1 for all (others: nothing). A
    // glide time that is not finite and positive switches the glide off.
    void setGlide(int32_t voice, float time, int32_t active, int32_t legato, int32_t glissando,
                  int32_t reserved);
    void setGlideTime(int32_t voice, float time);
    void setGlideShape(int32_t shape) { glideShape_ = shape; }
    void setKeyScalingSelect(int32_t voice, int32_t s0, int32_t s1, int32_t s2, int32_t s3);
    void setKeyScaling1(int32_t split, float low, float high);
    void setKeyScaling2(int32_t split, float low, float high);
    void setPressure(float value, int32_t key, int32_t channel);
    void setChannelPressure(float value, int32_t channel);
    void setModWheel(float value, int32_t channel);
    void setPitchBend(float value, int32_t channel);
    void setExpression(float value, int32_t channel);
    // 0..1 (a value that is not finite is ignored).
    void setAfterRange(float value);

    // Read-outs (engine polls and tests).
    int32_t voiceCount() const { return voiceCount_; }
    int32_t voiceAt(int32_t position) const;
    int32_t voiceKey(int32_t voice) const;
    int32_t voiceVelocity(int32_t voice) const;
    float glidePitch(int32_t voice) const;
    float glideRate(int32_t voice) const;
    int32_t glideActive(int32_t voice) const;
    int32_t soundingNotes() const { return soundingNotes_; }
    int32_t heldKeyCount() const { return heldKeyCount_; }
    int32_t pressStamp(int32_t key) const;
    int32_t pendingReleaseCount() const { return pendingCount_; }
    int32_t playMode() const { return playMode_; }
    int32_t voicesPerNote() const { return voicesPerNote_; }
    int32_t arpeggiatorRunning() const { return arpRunning_; }
    int32_t arpeggiatorNoteCount() const { return arpNoteCount_; }
    int32_t currentArpeggiatorKey() const { return currentKey_; }
    int32_t arpeggiatorGateBlocks() const { return gateBlocks_; }
    double shortStepMs() const { return shortStepMs_; }
    double longStepMs() const { return longStepMs_; }
    const char* chordSequence() const { return chordText_; }
    int32_t chordSequenceLength() const { return chordLength_; }
    int32_t chordNoteCount() const { return chordCount_; }

private:
    enum Port : int32_t
    {
        // Counted outputs (use count and running flag).
        kPortPitchBend,
        kPortModWheel,
        kPortModWheelBipolar,
        kPortExpression,
        kPortChannelPressure,
        kPortSustain,
        kPortStep1,
        kPortStep2,
        kCountedPorts,
        // Outputs that count no use.
        kPortNoteTrigger = kCountedPorts,
        kPortLastKeyScaling,
        kPortLastVelocity,
        kPortKeyboardGate,
        kPortCount
    };
    static int32_t portOfKind(int32_t kind);

    // Output writing (no-ops while the buffers are missing).
    void setFirst(Port p, float value);
    void clearPort(Port p);
    bool voiceGateOpen(int32_t voice) const;

    // Keys.
    bool acceptsChannel(int32_t channel) const;
    void markHeld(int32_t key, bool held);
    void storePress(int32_t key, int32_t velocity, int32_t channel);
    void clearKey(int32_t key);
    int32_t keysInPressOrder(int32_t* keys) const;
    void renumberStamps();
    void collectHeldKeys();
    void rebuildHeldList(const NoteEvent& e);
    void removePending(int32_t key);
    void clearPending();
    // The arpeggiator plays the held keys: it runs, or it was switched on and starts with the
    // next block, which then finds the keys pressed before it as its own.
    bool arpeggiates() const { return arpRunning_ || arpOn_; }

    // Voices.
    void setVoiceGate(int32_t voice, int32_t on);
    void assignPoly(int32_t key, int32_t velocity, bool cycle);
    void assignMono(int32_t key, int32_t velocity);
    void releaseVoicesOf(int32_t key);
    int32_t returningKey() const;
    void enableVoice(int32_t voice, int32_t on);
    void relatchMonoVoices();
    static bool isMono(int32_t mode) { return mode >= kMonoLow && mode <= kMonoLast; }

    // Arpeggiator.
    int32_t toBlocks(double ms) const;
    void applyGateLength(float gateMs);
    void publishStepCount();
    void rebuildNoteLists();
    void endArpeggiatorNotes(bool resetCounters);
    void idleClock();
    void clearNoteTriggerWhenIdle();
    void startHeldKeysAsNotes();
    void keepPatternInList();
    void stepNote(float mute);
    void stepChord(float mute);
    bool advanceGroup();
    void octaveUp();
    void octaveDown();
    double nextRandom();
    void writeStepValues(int32_t step);
    void zeroStepValues();
    static int32_t chordOffset(char c);

    // Glide and controllers.
    static float glideRateFor(float time);
    void keyScaling(float glided, float target, int32_t voice);
    void smoothFast(Port p, float& state, float target);
    void processControllers();
    void updateGlide();

    // Rates.
    float sampleRate_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float inverseSampleRate_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 44;
    bool initialised_ = false;

    // Input filter.
    int32_t channelFilter_ = -1;
    int32_t highestKey_ = 80;
    int32_t lowestKey_ = 10;

    // Arpeggiator switches.
    int32_t clockRunning_ = 0;
    int32_t arpOn_ = 0;
    int32_t arpRunning_ = 0;
    int32_t playModeSet_ = 0;

    // Arpeggiator timing and pattern.
    double blockMs_ = 1.0;
    double elapsedMs_ = 0.0;
    double shortStepMs_ = 1.0;
    double longStepMs_ = 1.0;
    double periodMs_ = 1.0;
    int32_t swingPhase_ = 0;
    int32_t octave_ = 0;
    int32_t octaveCount_ = 1;
    int32_t restartLength_ = 0;
    int32_t restart_ = 1;
    int32_t currentKey_ = -1;
    int32_t gateCounter_ = 0;
    int32_t gateBlocks_ = 0;
    float gateMs_ = 100.0f;
    int32_t direction_ = kUp;
    int32_t clockBusy_ = 0;
    int32_t cycleEnd_ = 0;
    int32_t updateMode_ = kUpdateFree;
    int32_t noteIndex_ = 0;
    int32_t stepCounter_ = 0;
    int32_t upDownPhase_ = 0;
    int32_t heldListChanged_ = 0;
    int32_t glideShape_ = 1;
    int32_t noteStarted_ = 0;
    int32_t groupSize_ = 1;
    int32_t groupCounter_ = 0;
    int32_t breakSetting_ = 1;
    int32_t groupEnd_ = 0;
    int32_t groupStart_ = 0;
    int32_t chordMode_ = 0;
    int32_t playedOrder_ = 0;
    double randomState_ = 0.1;
    float randomFactor_ = 1.0f;

    // Chord-step notes: one slot per note of the sounding chord.
    int32_t chordCount_ = 0;
    int32_t chordKeys_[kKeys] = {};
    int32_t chordCounters_[kKeys] = {};

    // Chord sequence text.
    int32_t chordLength_ = 0;
    char chordText_[kChordTextLength + 1] = {};

    // Held keys in ascending key order.
    int32_t heldKeys_[kKeys] = {};
    int32_t heldStamps_[kKeys] = {};
    int32_t heldVelocities_[kKeys] = {};
    int32_t heldChannels_[kKeys] = {};
    int32_t heldListCount_ = 0;
    // The arpeggiator's note lists: ascending, and in order of pressing, each with its own
    // velocities and channels.
    int32_t arpKeys_[kKeys] = {};
    int32_t arpVelocities_[kKeys] = {};
    int32_t arpChannels_[kKeys] = {};
    int32_t arpPressKeys_[kKeys] = {};
    int32_t arpPressVelocities_[kKeys] = {};
    int32_t arpPressChannels_[kKeys] = {};
    int32_t arpNoteCount_ = 0;

    // Step sequence.
    float stepRows_[kStepRows][kSteps] = {};
    int32_t stepCount_ = -1;
    int32_t stepSequenceOn_ = 0;
    int32_t currentStep_ = 0;
    int32_t playedStep_ = 0;
    int32_t effectiveSteps_ = 0;
    std::atomic<int32_t> stepCountShown_{0};
    std::atomic<int32_t> playedStepShown_{0};

    // Voice assignment.
    int32_t voiceCount_ = 0;
    int32_t voicesPerNote_ = 1;
    int32_t voicesPerNoteSnapshot_ = 1;
    int32_t roundRobin_ = 0;
    int32_t voiceList_[kVoices] = {};
    float glideCurrent_[kVoices] = {};
    float glideTarget_[kVoices] = {};
    int32_t voiceKey_[kVoices] = {};
    int32_t voiceVelocity_[kVoices] = {};
    int32_t voiceLatched_[kVoices] = {};
    int32_t glideSettingsChanged_ = 0;

    CVoice* voices_ = nullptr;
    KeyboardVoiceOutputs* voiceOutputs_ = nullptr;
    int32_t playMode_ = kPolyCycle;
    int32_t soundingNotes_ = 0;
    int32_t stampCounter_ = 0;
    int32_t heldKeyCount_ = 0;
    int32_t keyStamp_[kKeys] = {};
    int32_t keyVelocity_[kKeys] = {};
    int32_t keyChannel_[kKeys] = {};
    // Which keys are held, one bit per key, for readers on other threads.
    std::atomic<uint32_t> heldMask_[kKeys / 32] = {};

    // Glide and controllers.
    int32_t glideActive_[kVoices] = {};
    int32_t glissando_[kVoices] = {};
    float glideRate_[kVoices] = {};
    float glideTime_[kVoices] = {};
    // Samples per millisecond times the time-base factor, per voice, as of the last rate.
    float glideTimeBase_[kVoices] = {};
    float timeBaseFactor_ = 1.0f;
    float coefficient30_ = 0.0f;
    float afterRange_ = 1.0f;
    int32_t legato_ = 0;
    float pitchBendTarget_ = 0.0f;
    float pitchBendState_ = 0.0f;
    float modWheelState_ = 0.0f;
    float modWheelTarget_ = 0.0f;
    float expressionState_ = 0.0f;
    float expressionTarget_ = 0.0f;
    float channelPressureTarget_ = 0.0f;
    float channelPressureState_ = 0.0f;
    float coefficient50_ = 0.0f;
    float coefficient10_ = 0.0f;
    float coefficient3_ = 0.0f;
    float slopeBelow_[4] = {};
    int32_t breakpoint_[4] = {};
    int32_t split_[4] = {};
    float slopeAbove_[4] = {};
    int32_t glidedSelect_[4][kVoices] = {};
    int32_t sectionGlidedSelect_ = 1;

    // Key hold.
    int32_t holdEnable_ = 1;
    int32_t sustain_ = 0;
    int32_t holdActive_ = 0;
    int32_t releasesPending_ = 0;
    int32_t pendingCount_ = 0;
    NoteEvent pending_[kPendingReleases] = {};

    // Glide-time inputs per voice.
    ModInputList2 glideInputs_[kVoices];

    // Section outputs.
    ModOutputPort ports_[kPortCount];
    int32_t portRunning_[kCountedPorts] = {};
};
