// CTavorSorrel: the format-independent synthesizer object that both plug-in bindings wrap.
//
// Every plug-in object owns one: the VST 3 processor and the VST 2 plug-in build it with an engine,
// the VST 3 controller without one. It owns the engine, the preset manager, the ParamRecord with
// preset memories A and B, the staging and init memories and the DirtyFlags. It is built, then
// initialised with the two callback interfaces through which it reaches the GUI side and the
// processor side of its binding (a null pointer means that side is absent).
//
// Every change of a parameter goes through one road: setParameter stores the value where it lives
// (storeParameter), runs the editor-only action of the id (doGuiAction), applies it to the engine
// (applyParameter) and tells the GUI at once (notifyParameter) or marks it for the GUI idle tick
// (idleGui). The host boundary converts the ids that keep physical values (HostParamMapping).
//
// Threads: host changes may be stored on the audio thread, everything else runs on the
// user-interface thread. State that both threads touch is atomic or handed over; nothing that the
// audio thread reaches allocates, waits, sends a message or calls the editor: notices to the other
// side of the binding wait for the idle handler. Only the audio thread pushes into the engine's
// note ring: other threads' notes and all-notes-off wait for its next block. The memories (both
// preset memories, the A/B selector and the options) change as a whole only through a gate (see
// AudioScope): a state restored, a preset loaded or a state saved holds them for a moment, and a
// block that begins meanwhile renders but leaves them alone, its stores waiting for the next
// block, so a saved state is always one block's values. A preset received as a whole while blocks
// run is staged and taken by the block loop when its fade-out ends. The object never changes the
// process locale: its numbers are written and read locale-independently.
#pragma once

#include "params/CClassePresetCallback.h"
#include "params/ParamDisplay.h"
#include "params/ParamId.h"
#include "params/ParamRecord.h"
#include "params/PresetMemory.h"
#include "presets/InitMemory.h"
#include "presets/OptionsFile.h"
#include "presets/PresetKeyTable.h"
#include "synth/BankSelect.h"
#include "synth/DirtyFlags.h"
#include "synth/LineMixer2D.h"
#include "synth/MidiEventQueue.h"
#include "synth/MidiLearn.h"
#include "synth/NoteRequestQueue.h"
#include "synth/ParameterApplier.h"
#include "synth/PerThreadBuffers.h"
#include "synth/PresetHandOver.h"
#include "synth/RenderPace.h"
#include "synth/StateChunk.h"
#include "synth/WaitingNotes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class CClassePreset;
class CMiseAJourController;
class CMiseAJourGraphisme;
class CMoteurSynthese;
class PresetBrowserTexts;
struct VstMidiEvent;
struct VstPinProperties;
struct ColumnSelection;

class CTavorSorrel : public CClassePresetCallback
{
public:
    static constexpr const char* kProductName = "Quillon";
    static constexpr const char* kVendorName = "TAVOR-works";
    static constexpr int32_t kPresetKind = 1;
    static constexpr int32_t kTextBufferBytes = 1024;
    static constexpr float kStartSampleRate = 44100.0f;

    // Mouse-state bits of the GUI toolkit.
    static constexpr int32_t kMouseLeft = 0x02;
    static constexpr int32_t kMouseRight = 0x08;
    static constexpr int32_t kMouseShift = 0x10;
    static constexpr int32_t kMouseControl = 0x20;
    static constexpr int32_t kMouseAlt = 0x40;

    // Editor tags the road shows besides the parameter ids.
    static constexpr int32_t kKeyboardTag = 383;

    // `presetFolder` (ending with '/') holds the preset files, factory and user alike; without
    // one, or with a folder that holds no preset, the catalogue is empty and initialize leaves
    // the object not initialised.
    explicit CTavorSorrel(bool withEngine, std::string presetFolder = {});
    ~CTavorSorrel() override;
    CTavorSorrel(const CTavorSorrel&) = delete;
    CTavorSorrel& operator=(const CTavorSorrel&) = delete;

    // Second stage of the set-up; either pointer may be null. Always answers true; the object
    // stays not initialised when the catalogue holds no preset.
    bool initialize(CMiseAJourGraphisme* gui, CMiseAJourController* controller);
    bool isInitialised() const { return initialised_ != 0; }

    // Preset data callbacks (slots 0..6).
    int32_t savePresetData(int32_t kind, int32_t number, const char* path) override;
    int32_t loadPresetData(int32_t kind, int32_t number, const char* path) override;
    int32_t newPresetIdentifier() override;
    void beginPresetInfo(PresetInfo* info) override;
    int32_t endPresetInfo(PresetInfo* info) override;
    int32_t readPresetInfoEntry(PresetInfoSource& file, PresetInfo* info) override;
    int32_t writePresetInfoExtra(void* file, PresetInfo* info) override;

    virtual void spare7() {}
    virtual void spare8() {}
    virtual void spare9() {}
    virtual void spare10() {}
    virtual void spare11() {}
    // Renders one host block with the queued events at their offsets and the program fades.
    virtual void processBlock(float** inputs, float** outputs, int32_t frames);
    // Decodes a VstEvents list; answers 1.
    virtual int32_t processEvents(const void* events);
    virtual void setProgram(int32_t program);
    virtual void spare15() {}
    // Copies the selected preset's name ("-" when none) into `text` of `size` bytes.
    virtual void getProgramName(char* text, size_t size);
    virtual void setParameter(ParamId id, float value);
    virtual float getParameter(ParamId id);
    // Copies the short name into `text` of `size` bytes.
    virtual void getParameterShortName(ParamId id, char* text, size_t size);
    virtual void setSampleRate(float sampleRate);
    virtual void setBlockSize(int32_t frames);
    virtual void resume() {}
    virtual float spare23() { return 0.5f; }
    virtual bool setBypass(bool bypass);
    virtual bool getParameterProperties(ParamId, void*) { return false; }
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text, size_t size);
    virtual bool spare29() { return true; }
    virtual bool getEffectName(char* text, size_t size);
    virtual bool getVendorString(char* text, size_t size);
    virtual bool getProductString(char* text, size_t size);
    virtual int32_t spare33() { return 1; }
    virtual int32_t canDo(const char* text);
    virtual int32_t spare35() { return 2; }
    // The saved state (both memories, the A/B selector, and unless `isPreset` the controller
    // map): points `data` at a block owned by this object, which stays whole until the same
    // thread asks again (each thread that saves has a block of its own), and answers its size;
    // 0 before initialisation, and inside a block that found the memories held by another thread
    // (asked on the block's own thread, it saves as the block's owner).
    virtual int32_t getChunk(void** data, bool isPreset);
    // What the saved state keeps, copied as one block's values under a hold of the memories: both
    // memories, the A/B selector and, when `map` is given (room for StateChunk's
    // kMaxLearnBytes), the controller map's record, whose size goes to `mapSize` (0 without
    // `map`). False, with nothing copied, inside a block that found the memories held by another
    // thread, and, with `wait` false, whenever the memories are not free at once (a block owns
    // them: a look that can come again later keeps no block of a render out).
    bool copyKeptState(PresetMemory& a, PresetMemory& b, float& selector, unsigned char* map,
                       size_t& mapSize, bool wait = true);
    // Restores a state that getChunk wrote: answers 1; a damaged or foreign block changes
    // nothing and answers 0, as does a restore asked inside a block that found the memories held
    // by another thread. Unless `isPreset`, the controller map comes from the record after
    // the block: a state without one empties the map, a damaged record leaves it as it was.
    virtual int32_t setChunk(const void* data, int32_t size, bool isPreset);
    // Starts again from the start-up preset in both memories (memory A current), as a binding
    // does when a host restores a state that carries no block of this object.
    void loadStartupState();
    // The full reset: the browser's sort columns back to bank and type, the init memory to the
    // factory sound, both memories' information records to "default" and both memories to the
    // init sound, memory A current. A non-zero `centreTuning` also centres the global tuning and
    // clears the fine tuning in both memories; otherwise each memory keeps its tuning.
    void resetMemories(int32_t centreTuning);
    // The current value's text with its unit, cut to 8 characters, into `text` of `size` bytes.
    virtual void getParameterDisplay(ParamId id, char* text, size_t size);
    virtual void spare39() {}
    virtual void spare40() {}
    virtual float spare41() { return 0.0f; }
    virtual void spare42() {}
    virtual int32_t getIoCount(int32_t outputs);
    // The options file "options" of the install directory. Writing keeps the changes that other
    // instances wrote since this one last read or wrote the file, and answers 1 when written.
    // Reading answers 1 when a file was read; options without a record keep their values.
    virtual int32_t writeOptions();
    virtual int32_t readOptions();
    // The start-up settings file of the preset folder (none without a preset folder). Reading
    // leaves the init memory alone when there is no file; 1 when read. Writing answers 1 when
    // written.
    virtual int32_t readInitSettings();
    virtual int32_t writeInitSettings();
    // Stores one parameter's start-up value (ids the file does not keep store nothing), then
    // writes the file.
    virtual void setInitSetting(ParamId id, float value);
    // Copies the current sound into the init memory; a non-zero `save` then writes the file.
    virtual void copyPresetToInitSettings(int32_t save);
    virtual int32_t setMouseState(int32_t flags, ParamId id);
    // The mouse state as the other half of a plug-in sends it with an edit (the modifiers it
    // noted at the press, 0 for none): a button counts as held with those modifiers until the
    // flags are set back to 0. Nothing else of the press (learn, last touched) happens here.
    void setMouseStateFlags(int32_t flags);
    virtual void setDeferredUpdates(int32_t flag) { deferredUpdates_.store(flag); }
    virtual float getWheelIncrement();
    virtual int32_t spare51() { return 0; }
    virtual int32_t getLastTouchedParameter() { return lastTouchedParameter_; }
    virtual void spare53() {}
    // The install directory (ending with '/') and the user manual's path beside it; empty for an
    // object without a preset folder. The manual is written again when it is missing or of another
    // version before its path is answered.
    virtual const char* getInstallDirectory();
    virtual const char* getUserManualPath();
    virtual int32_t isPresetModified();
    virtual intptr_t vendorSpecific(int32_t arg1, intptr_t arg2, void* ptr, float opt);

    // The display text of a value of an id, and of its current value, without the unit, into
    // `text` of `size` bytes; the unit text of an id.
    void getParameterText(ParamId id, float value, char* text, size_t size);
    void getCurrentValueText(ParamId id, char* text, size_t size);
    const char* getParameterUnit(ParamId id);

    // The host boundary: a host's 0..1 value to setParameter, and the value the host reads.
    // NaN from a host is ignored.
    void setParameterFromHost(ParamId id, float hostValue);
    float getParameterForHost(ParamId id);
    float getParameterDefaultForHost(ParamId id);

    // The parameter road.
    void storeParameter(ParamId id, float value);
    // Answers whether the action is the options file's write, which the caller makes once it has
    // let the memories go (file work never keeps blocks out of them).
    bool doGuiAction(ParamId id, float value);
    void applyParameter(ParamId id);
    // A host's change, or a learned controller's: stored with the reactions of a change (the
    // line mixer follows a mix balance) and applied as a change is applied (a rate shown in beats
    // per minute lands on a whole beat), as the editor's change of the same value is, but without
    // the editor's actions, notices or preset mark, so the audio thread may call it: nothing here
    // calls the editor or allocates. `apply` false stores it only.
    void storeAndApplyChange(ParamId id, float value, bool apply = true);
    // Pushes the whole current memory into the engine (ids 0..288 in ascending order) and ends
    // the silent phase of a preset change.
    void applyAllParameters();
    // Stores an id's current value again and applies it (the tempo-synced families after a tempo
    // change).
    void reapplyParameter(ParamId id);
    void notifyParameter(ParamId id, float value);
    void notifyAllParameters();
    void idleGui();
    float getParameterDefault(ParamId id);

    // Effect-route menus: the five entry states of one route id's menu (delay, phaser, EQ,
    // reverb, resonator; 1 = the entry would form a loop or is the effect itself), and the two
    // receivers of the processor side's route messages on the object without engine.
    void getRouteMenuStates(ParamId id, int32_t& delay, int32_t& phaser, int32_t& equaliser,
                            int32_t& reverb, int32_t& resonator);
    void setEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                         int32_t resonator);
    void setRouteMenus(const int32_t states[25]);
    const int32_t* routeMenuStates() const { return routeMenuStates_; }

    // Notices for the processor side's binding (the effect routes after a route change), sent
    // from the user-interface thread: the idle handler of an object with engine calls it.
    void sendPendingNotices();

    // Program-change fades and a preset received as a whole.
    void beginReprogram();
    // Any thread: a preset, a state or the start-up sound is being read or handed over for this
    // object. From the scope's start (before any memory is let go) until its end (the new sound's
    // fade has begun, or nothing changed), the keys pressed wait for the new sound. Scopes nest
    // and may overlap across threads.
    class SoundLoad
    {
    public:
        explicit SoundLoad(CTavorSorrel& synth);
        ~SoundLoad();
        SoundLoad(const SoundLoad&) = delete;
        SoundLoad& operator=(const SoundLoad&) = delete;

    private:
        CTavorSorrel& synth_;
    };
    // The same span where no scope fits: a state or a program handed over to be taken by another
    // thread later begins its load when it is handed over and ends it once it was taken.
    void soundLoadBegins() { soundLoadsBegun_.fetch_add(1); }
    void soundLoadEnds() { soundLoadsEnded_.fetch_add(1); }
    // Stages a preset received as a whole (the editor side's "ChunkPreset"), texts terminated and
    // values held to their ranges. While blocks run, the block loop takes it as the current
    // memory when the fade that the caller starts has faded out, and the learned controllers
    // moved since keep their values; while none runs, it is the current memory at once. The fade
    // then applies it to the engine while the output is silent.
    void setPendingPreset(const PresetMemory& memory);
    bool stagedPresetPending() const { return stagedPreset_.pending(); }

    // --- Threads (CTavorSorrelThreads.cpp) ------------------------------------------------------
    // Every call of the audio thread into the object (a block, its MIDI, a VST 3 processor's
    // whole process call) runs inside a scope. The outermost scope owns the memories unless
    // another thread holds them; a scope that does not own them touches none of them: its
    // learned controllers, wheel and bend wait for the next scope that does, its queued notes
    // for the next block. Scopes nest; they never wait.
    class AudioScope
    {
    public:
        explicit AudioScope(CTavorSorrel& synth);
        ~AudioScope();
        AudioScope(const AudioScope&) = delete;
        AudioScope& operator=(const AudioScope&) = delete;
        bool ownsMemory() const { return synth_.audioOwnsMemory_; }

    private:
        CTavorSorrel& synth_;
    };
    // Any thread: all notes off at the start of the next block.
    void requestAllNotesOff() { allNotesOffRequest_.store(1); }
    // Whether the calling thread is the one that runs a block (or the audio thread's other calls)
    // now: a host that calls back into the plug-in from inside a block.
    bool runsBlockOnThisThread() const;
    // The host stopped processing (any thread, also the audio thread between blocks): blocks are
    // taken to have stopped until the next one begins, and a preset staged or values handed over
    // become the current memory now, unless another thread holds the memories at this moment
    // (then the next save or idle tick takes them). Never waits.
    void blocksStopped();
    // Any thread but the audio thread: a parameter's value (as stored) that the audio thread
    // stores and applies when it next owns the memories, before the block's own changes; while no
    // block runs, it is stored and applied at once.
    void handOverParameter(ParamId id, float value);

    // The line mixer's trajectory: the idle handler's step while the random trajectory runs
    // (object with engine), and the 16 points the processor side sent (object without engine).
    void stepMixerTrajectory();
    void setMixerPoints(const float x[16], const float y[16]);

    // Engine read-outs; 0 without engine.
    void getMixerPoints(float x[16], float y[16]);
    int32_t getArpStepCount();
    int32_t getArpCurrentStep();
    int32_t takeKeyboardChanged();
    int32_t isKeyHeld(int32_t key);
    // Data handed in by the GUI side.
    void setArpChordSequence(const char* text);
    void setArpStepValues(ParamId id, const float* values);

    // Block side: transport, the housekeeping tick and every parameter's re-application.
    void setTransport(int32_t playing, double tempo, double numerator, double denominator,
                      double songPosition, double samplePosition, double secondPosition,
                      int32_t frames, int32_t spare);
    // The housekeeping tick. Answers whether it took a program change or a preset step request
    // (and so loaded, or tried to load, a preset by itself): the answer comes from taking the
    // request, so a request that another thread makes meanwhile is told by the tick that loads it.
    bool idleProcessor();
    // The preset files changed where this object does not see it (the VST 3 editor's synth object
    // saved, copied, deleted or imported, or learned of another instance's change): the next
    // housekeeping tick reads the folder again before it takes a preset step, so that the step
    // goes through the list the editor shows. Any thread; the rescan is the housekeeping's.
    void requestPresetRescan() { presetRescanWanted_.store(1); }
    // Whether the host renders offline (an export that runs as fast as the machine goes): the
    // binding tells it with every block, before the block's MIDI is decoded. While it does, a
    // program change is no longer the housekeeping's: the rendering thread loads it between
    // blocks (loadPendingProgramChange), so where the new sound starts in the render does not
    // depend on how fast the host renders.
    void setOfflineRendering(bool offline)
    {
        if (offlineRendering_.exchange(offline) != offline) restartRenderPace();
    }
    bool offlineRendering() const { return offlineRendering_.load(); }
    // Who takes a MIDI program change. The rendering thread loads it between blocks, before the
    // block that plays past it, while the host renders offline (no deadline waits: it may wait
    // for the housekeeping's lock), or while its blocks run so far ahead of the wall clock that
    // no audio device queues as much (RenderPace) and still come (only if the housekeeping's lock
    // is free at once: else the housekeeping, which holds it, takes the change). Otherwise the
    // housekeeping loads it, woken at once by the block that heard it (IdleWorker::nudge): a
    // render paced by an audio device, however it queues its blocks, does no file work and never
    // waits for a lock on its thread.
    bool programChangesLoadedWhileRendering() const;
    // Whether a housekeeping takes this object's program changes (true unless the binding says
    // none will: then keys never wait for one the rendering thread does not load).
    void setProgramChangesServed(bool served) { programChangesServed_.store(served); }
    // The render's pace starts again: the host (re)activated the plug-in, changed the sample rate
    // or switched between offline and real time. The audio thread takes it at its next block.
    void restartRenderPace() { renderPaceRestart_.store(true); }
    // Whether the blocks of late clearly outran the wall clock (the audio thread measures it).
    bool renderOutrunsClock() const { return outrunsClock_.load(); }
    // Loads the preset a MIDI program change asked for, when one waits; answers whether it took
    // one. The housekeeping calls it, and an offline renderer's thread before the block that plays
    // past the change (outside any block: the load reads files and holds the memories).
    bool loadPendingProgramChange();

    // MIDI input and learn.
    void processMidiEvent(const VstMidiEvent* event);
    void decodeMidi(const uint8_t* bytes, int32_t deltaFrames);
    // A note or pedal event from any thread (the on-screen keyboard): an object with engine plays
    // it at the start of its next block, one without at once.
    void handleNoteEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal);
    // Audio thread: into the engine's note ring.
    int32_t pushNoteEvent(int32_t key, int32_t on, int32_t channel, int32_t velocity);
    void handleControllerChange(int32_t cc, int32_t value, int32_t channel);
    // Turns the sustain, foot-expression and aftertouch ids into MIDI; the audio thread plays it
    // at the start of its next block, whatever thread calls.
    void sendPseudoController(ParamId id, float value);
    int32_t getLearnableCount() const { return MidiLearn::learnableCount(); }
    ParamId getLearnableId(int32_t index) const { return MidiLearn::learnableId(index); }
    int32_t getLearnableIndex(ParamId id) const { return MidiLearn::learnableIndex(id); }
    void setMidiLearnTarget(int32_t index);
    int32_t selectMidiLearnParameter(ParamId id);
    // Binds a controller to a learnable parameter (up to 16 parameters a controller where MIDI is
    // decoded here, one where the host maps controllers); false, with nothing changed, for an id
    // that cannot be learned, a controller the map's kind does not know or reserves, or a
    // controller that moves 16 parameters already.
    bool bindMidiController(ParamId id, int32_t cc);
    // Takes a parameter off its controller; false when it had none.
    bool unbindMidiController(ParamId id);
    const MidiLearn& midiLearn() const { return midiLearn_; }
    // Who turns controllers into parameter changes: this object, decoding MIDI (the default), or
    // the host, through its MIDI mapping (VST 3: controllers 0..129, a controller moves one
    // parameter). Set before the map is used; it empties the map.
    void setControllerMapKind(MidiLearn::Kind kind) { midiLearn_.setKind(kind); }

    // --- The controller map (CTavorSorrelLearn.cpp) -------------------------------------------
    // A controller heard while learn is armed for a parameter, from any thread (the audio thread
    // included): the GUI idle tick binds it, or refuses a reserved controller with a notice in
    // the MIDI panel. Answers whether learn was armed, so the controller moves nothing else.
    bool hearLearnController(int32_t cc);
    // Moves every parameter bound to a controller to a 7-bit value, the way a host's change goes:
    // stored, applied to the engine and marked for the editor. Audio thread: no allocation, no
    // lock.
    void applyController(int32_t cc, int32_t value);
    // A host's value (0..1) for a parameter that a controller of a host-mapped map moves, as the
    // host delivers the controller: taken the same way, and kept for takeMovedParameter. A value
    // the parameter holds already changes nothing (a host that reads the values back and sends
    // them again marks nothing modified). False for a parameter no controller moves. Audio
    // thread: no allocation, no lock.
    bool applyMappedParameter(ParamId id, float hostValue);
    // The next parameter a controller moved since it was last taken, with its latest host value;
    // false when none.
    bool takeMovedParameter(ParamId& id, float& hostValue);
    // The map as the record the host's state keeps; `out` has room for StateChunk's
    // kMaxLearnBytes. Answers its size.
    size_t getLearnRecord(unsigned char* out) const;
    // Takes a whole map from a record; false, with the map unchanged, for a damaged one.
    bool setLearnRecord(const void* data, size_t size);
    // The map from and into a text file of the user's (written to a temporary file and renamed).
    // Answers whether it was done; either way the MIDI panel's notice says what happened.
    bool importMidiMap(const char* path);
    bool exportMidiMap(const char* path);
    // The last notice of the MIDI panel ("" for none).
    const char* learnNotice() const { return learnNotice_.c_str(); }
    const MidiEventQueue& midiEventQueue() const { return midiEventQueue_; }
    int32_t midiProgram() const { return midiProgram_.load(); }
    // 1 while a MIDI program change waits to be loaded.
    int32_t programChangePending() const
    {
        return programChangesHeard_.load() != programChangesTaken_.load() ? 1 : 0;
    }
    // Whether a new sound is being taken: a program change waits to be loaded, a preset or a
    // state is being read or waits, handed over, to be taken, or a preset change, a restored
    // state or the A/B switch has not faded out yet, or its sound is not applied yet. The notes
    // pressed meanwhile wait for it (WaitingNotes) until it is in place, however long its files
    // take to read, so that a key held through a load is never cut by it. Only what never comes
    // (housekeeping that hangs) is bounded: once the key that waited longest has waited
    // kLongestWaitSeconds on the wall clock, the keys play with the sound in place, and the
    // program changes and loads in hand then hold no later key. A fade, which runs in audio time,
    // is always waited for.
    bool newSoundAwaited() const;
    static constexpr double kLongestWaitSeconds = 3.0;
    double hostTempo() const { return hostTempo_.load(); }
    int32_t controlsRefresh() const { return controlsRefresh_.load(); }

    PresetMemory& getCurrentMemory();
    static uint32_t tickCount();

    // Read-only views for the bindings and tests.
    CMoteurSynthese* engine() { return engine_.get(); }
    const ParamRecord* record() const { return record_.get(); }
    const PresetMemory& initMemory() const { return *initMemory_; }
    bool hasEngine() const { return engine_ != nullptr; }
    int32_t deferredUpdates() const { return deferredUpdates_.load(); }
    int32_t guiSizeIndex() const { return guiSizeIndex_; }
    // The working copy that applying an option id leaves (GUI size index, or a flag that is 1
    // for an option of 0.5 or more); -1 for an id that has none.
    int32_t optionMirror(ParamId id) const;
    const LineMixer2D& lineMixer() const { return lineMixer_; }
    const ModulationChoices& modulationChoices() const { return modulationChoices_; }
    int32_t applyingAll() const { return applyingAll_.load(); }
    int32_t downsizeAtLaunch() const { return downsizeAtLaunch_; }
    int32_t currentProgram() const { return currentProgram_.load(); }
    int32_t fadeActive() const { return fadeActive_.load(); }
    float fadeStep() const { return fadeStep_.load(); }
    int32_t keyboardTranspose() const { return keyboardTranspose_; }
    int32_t midiLearnTarget() const { return midiLearnTarget_.load(); }
    int32_t midiLearnArmed() const { return midiLearnArmed_.load(); }
    int32_t mouseModifiers() const { return mouseModifiers_; }
    int32_t guiPending() const { return guiPending_.load(); }
    bool isDirty(ParamId id) const { return dirtyFlags_ != nullptr && dirtyFlags_->isMarked(id); }
    int32_t previousPresetRequest() const { return previousPresetRequest_.load(); }
    int32_t nextPresetRequest() const { return nextPresetRequest_.load(); }
    int32_t redrawRequest() const { return redrawRequest_; }
    int32_t bendSpringBack() const { return bendSpringBack_; }
    int32_t expressionAsAftertouch() const { return expressionAsAftertouch_.load(); }
    int32_t silentUntilReapplied() const { return silentUntilReapplied_.load(); }
    int32_t bankSelectLsb() const { return bankSelect_.lsb(); }
    int32_t bankSelectMsb() const { return bankSelect_.msb(); }
    CClassePreset* presetManager() { return presetManager_.get(); }
    const std::string& presetFolder() const { return presetFolder_; }
    int32_t instanceNumber() const { return instanceNumber_; }
    int32_t currentPresetKind() const { return currentPresetKind_; }

    // --- Preset loading and the browser refresh (user-interface thread) ----------------------
    // Loads a preset into both memories and fades over to it; 0 loaded, 1 not. A number without
    // readable files changes nothing (no memory, no fade) and answers 1.
    int32_t loadPreset(int32_t number);
    // Loads a preset into the current memory only; 0 loaded, 1 not (the memory then unchanged).
    int32_t loadPresetIntoMemory(int32_t number);
    // The preset at a place of the browser's grouping; remembers the place as the bank select.
    int32_t loadPresetAt(int32_t subGroup, int32_t group, int32_t index);
    int32_t loadPresetAtIndex(int32_t index);
    void selectPresetByNumber(int32_t kind, int32_t number);
    // Switches the A/B selector; the manager's current record follows the memory.
    void selectMemory(float selector);
    void refreshPresetBrowser(int32_t flag);
    void initPresetCatalogue();
    void rescanPresets();
    void selectCurrentPreset();
    void reselectCurrentPreset(int32_t kind, int32_t value);
    int32_t resolveCurrentPreset();
    void resolveAndSelectCurrentPreset();
    void copyCurrentInfoToTags();
    // The shared instance file: true when another instance changed the preset files since the
    // last poll (then rescan).
    int32_t pollInstanceFile();

    // --- Kind-checked catalogue operations for the editor (only kind 1 is served) ------------
    int32_t getSelectedGroup(int32_t kind, int32_t level);
    int32_t getSelectedPresetIndex(int32_t kind);
    int32_t getTagIndex(int32_t kind, int32_t column, int32_t number);
    int32_t findTagIndex(int32_t kind, int32_t column, const char* text);
    int32_t getTagCount(int32_t kind, int32_t column);
    void getTagText(int32_t kind, int32_t column, char* text, int32_t index);
    void getGroupLabels(int32_t kind, char* secondLabel, char* firstLabel, int32_t subGroup,
                        int32_t group);
    void getSelectionNames(int32_t kind, char* secondLabel, char* firstLabel, char* name,
                           int32_t subGroup, int32_t group, int32_t index);
    int32_t getGroupCount(int32_t kind, int32_t level, int32_t group);
    int32_t getSubGroupCount(int32_t kind, int32_t level, int32_t group);
    int32_t getGroupPresetCount(int32_t kind, int32_t level, int32_t subGroup, int32_t group);
    int32_t setBrowserFilter(int32_t kind, const ColumnSelection& selection);
    const PresetInfo* getFilteredPresetInfo(int32_t kind, int32_t index);
    int32_t getFilteredPresetNumber(int32_t kind, int32_t index);
    const int32_t* getTagAvailability(int32_t kind, int32_t column,
                                      const ColumnSelection& selection);
    int32_t getSortColumn(int32_t kind, int32_t level);
    int32_t getBrowserOption(int32_t kind, int32_t option);
    int32_t isCurrentPresetFactory(int32_t kind);
    int32_t getSelectedFirstColumnGroup();
    // The same operations under the names the editor's function bridge uses.
    int32_t getSelectedGroupForEdit() { return getSelectedFirstColumnGroup(); }
    int32_t getPresetCount(int32_t kind, int32_t level, int32_t subGroup, int32_t group)
    {
        return getGroupPresetCount(kind, level, subGroup, group);
    }
    void getGroupNames(int32_t kind, char* secondLabel, char* firstLabel, int32_t subGroup,
                       int32_t group)
    {
        getGroupLabels(kind, secondLabel, firstLabel, subGroup, group);
    }
    const PresetInfo* getPresetInfo(int32_t kind, int32_t index)
    {
        return getFilteredPresetInfo(kind, index);
    }
    int32_t getPresetNumber(int32_t kind, int32_t index)
    {
        return getFilteredPresetNumber(kind, index);
    }
    int32_t getPresetTag(int32_t kind, int32_t column, int32_t number)
    {
        return getTagIndex(kind, column, number);
    }
    void setCurrentBank(int32_t kind, const char* text);
    void setCurrentAuthor(int32_t kind, const char* text);
    void setCurrentProject(int32_t kind, const char* text);
    void setCurrentStyle(int32_t kind, const char* text);
    void setCurrentType(int32_t kind, const char* text);
    void setCurrentFeeling(int32_t kind, const char* text);
    void setCurrentName(int32_t kind, const char* text);
    void setCurrentTagFromList(int32_t kind, int32_t column, int32_t index);
    void setPresetTags(int32_t kind, const char* bank, const char* author, const char* type,
                       const char* style, const char* feeling, const char* project,
                       const char* name, int32_t mark, int32_t number);
    void setPresetSortColumn(int32_t kind, int32_t level, int32_t column);
    void toggleBrowserOption(int32_t kind, int32_t option);
    void renameTag(int32_t kind, int32_t column, const ColumnSelection& selection,
                   const char* oldText, const char* newText, int32_t number);
    void renameGroupTag(int32_t level, const char* text);
    void deletePreset(int32_t kind, int32_t subGroup, int32_t group, int32_t index);
    void deletePresets(int32_t kind, int32_t column, const ColumnSelection& selection,
                       const char* text, int32_t number);
    int32_t deleteGroup(int32_t level, int32_t group);
    // The number and the identifier of the preset at a place of the grouping; -1 when none is
    // there.
    int32_t getPresetNumberAt(int32_t kind, int32_t subGroup, int32_t group, int32_t index);
    int32_t getPresetIdentifierAt(int32_t kind, int32_t subGroup, int32_t group, int32_t index);
    // Deletes the user preset of that number wherever it is grouped, only while its files still
    // hold the preset of that name and identifier (an identifier of 0 or less is not compared);
    // another current preset stays current. 0 deleted, 1 no longer there as named (nothing is
    // deleted; the catalogue and the editor show what the folder holds), 2 kept (a factory
    // preset, or files not changed).
    int32_t deletePresetNumber(int32_t kind, int32_t number, int32_t identifier, const char* name);
    // Deletes the user presets of a sub-group of any group, selected or not; as deleteGroup.
    int32_t deleteSubGroupOf(int32_t kind, int32_t subGroup, int32_t group);
    int32_t copyPresetToUser(int32_t kind, int32_t number);
    void refreshBrowser();
    // Saves the current sound with the current name and tags: over the current preset when
    // `overCurrent` and it is a user preset, else into a new user slot. Answers the number, -1
    // when nothing was saved.
    int32_t saveCurrentPreset(int32_t kind, bool overCurrent);
    // Writes the chosen presets' files into a folder; answers how many were written.
    int32_t exportPresets(int32_t kind, const std::vector<int32_t>& numbers,
                          const std::string& folder);
    // The same for the presets at a browser place: the preset at `index` of the sub-group, or with
    // a negative index every preset of the sub-group, or with a negative sub-group every preset
    // of the group.
    int32_t exportPresetsAt(int32_t kind, int32_t subGroup, int32_t group, int32_t index,
                            const std::string& folder);
    // The browser's "Export Selected": from a tag column (`column` 0..6 with a `selection`) every
    // preset that the selection tags, and the presets that `marked` names (`count` preset
    // numbers, 0 for a row not chosen). The files go into the folder that `path` names, or that
    // holds the file `path` names (the file dialog answers either). Answers how many presets were
    // written, 0 when the selection holds none, -1 when none could be written there.
    int32_t exportSelectedPresets(int32_t kind, const char* path, int32_t column,
                                  const ColumnSelection* selection, const int32_t* marked,
                                  int32_t count);
    // Stores a preset data file under a new user number and loads it; the number or -1.
    int32_t importPreset(int32_t kind, const std::string& path);

protected:
    // Test access to the one field nothing in the system sets.
    void setNksFlag(uint8_t flag) { nksFlag_ = flag; }

private:
    // How a hold was taken: refused (inside a block that does not own the memories), nested in
    // the thread's own hold, through the gate, or as the owner of the block that runs on the
    // holding thread.
    enum class HoldKind
    {
        Refused,
        Nested,
        Gate,
        AsBlockOwner,
    };
    // A non-audio thread's hold of the memories (see AudioScope): it waits for a block that owns
    // them to end. Holds nest on the holding thread; threads that hold take turns.
    // A hold asked inside a block on the block's own thread proceeds as the block's owner, or is
    // refused when that block found the memories held: the caller then changes nothing.
    class MemoryHold
    {
    public:
        explicit MemoryHold(CTavorSorrel& synth, bool wait = true);
        ~MemoryHold();
        MemoryHold(const MemoryHold&) = delete;
        MemoryHold& operator=(const MemoryHold&) = delete;
        bool held() const { return kind_ != HoldKind::Refused; }

    private:
        CTavorSorrel& synth_;
        HoldKind kind_;
    };
    // Another thread changes the engine while no block runs (it holds the memories after the
    // host stopped processing): a block that begins meanwhile (the host starting again) renders
    // silence, and one already inside is waited for. Nothing on the thread that runs a block.
    class EngineWrite
    {
    public:
        explicit EngineWrite(CTavorSorrel& synth);
        ~EngineWrite();
        EngineWrite(const EngineWrite&) = delete;
        EngineWrite& operator=(const EngineWrite&) = delete;

    private:
        CTavorSorrel& synth_;
        bool counted_ = false;
    };
    void enterAudio();
    void leaveAudio();
    // `wait` false: refused at once when the gate is not free (the memories held, or a block
    // owning them).
    HoldKind holdMemory(bool wait);
    void releaseMemory(HoldKind kind);
    // Whether the host renders blocks now: one with frames began lately, and no empty block
    // (a host's flush while it renders no audio) came since.
    bool blocksRunning() const;
    // Whoever owns or holds the memories: the staged preset becomes the current memory, and the
    // learned controllers moved since it was staged are stored again (applied on the audio
    // thread).
    void takeStagedPreset(bool onAudioThread);
    // A non-audio thread while no block runs: a staged preset and the values handed over become
    // the current memory; `wait` false leaves them when the memories are not free at once.
    void settleHandedOver(bool wait);
    // The audio thread, owning the memories: what a scope without them left.
    void replayDeferred();
    // Whoever owns or holds the memories: the parameters other threads handed over.
    void takeHandedParameters();
    // The audio thread: the wheel or the bend as MIDI moves it, stored and applied now when the
    // scope owns the memories, else by the next scope that does.
    void movePlayedController(ParamId id, float value, bool ownsMemory);
    // The audio thread: pressure (of a key 0..127, or of the channel for -1) and expression set
    // on the engine now when the scope owns the memories (so that no other thread changes the
    // engine meanwhile), else by the next scope that does.
    void movePressure(float value, int32_t key, bool ownsMemory);
    void moveExpression(float value, bool ownsMemory);
    // The audio thread: the other threads' notes into the block's queue, then the releases they
    // could not queue (each after its note).
    void takeNoteRequests();
    // Plays one queued event (audio thread, owning the memories).
    void playNoteEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal);
    // A pedal event (state 0 or 1, before the polarity option): the sustain pedal of a sound with
    // sustain or portamento, else the key hold.
    void applyPedal(int32_t channel, int32_t pedal);
    bool loadStartupPreset();
    // Loads the preset `step` places after the one that plays in its sub-group (before it for a
    // negative step), the ends wrapping round.
    void stepPreset(int32_t step);
    // Loads a preset into the other memory, then into the current one; 0 loaded, 1 not, -1 not
    // and both memories unchanged. No fade: the callers start it.
    int32_t loadIntoBothMemories(int32_t number);
    InitCopyOptions initCopyOptions() const;
    // The working copy of an option that the editor or the preset reader acts on (GUI size,
    // "GUI follows preset", frequencies as BPM), taken from the option's value; answers whether
    // the id is such an option. The pop-up options have no copy: the editor reads the options.
    bool applyOption(ParamId id);
    // The options' guards for reading a preset data file (`presetLoad`) or the start-up settings.
    PresetKeyOptions presetKeyOptions(bool presetLoad) const;
    // The init memory into the current memory, named after it, with the options' guards.
    void copyInitMemoryToCurrent();
    void readInstallDirectory();
    PluginOptions currentOptions() const;
    void takeOptions(const PluginOptions& options);
    // A restored sound: the fade, the options and the bank of the browser's selection (unless a
    // bank select arrived since `bank`).
    void takeNewSound(BankSelect::Look bank);
    void copyText(char* text, size_t size, const char* source) const;
    ParamDisplayContext displayContext() const;
    void setModifiedFlag();
    void markDirty(ParamId id);
    // The store and the apply as a change (an editor's, a host's, a learned controller's) takes
    // them, or as a deferred update does (a load, a hand-over): storeParameter and applyParameter
    // ask the deferred-updates flag, which only the editor's road turns off.
    // `modifiers` are the mouse modifiers the change was made with (0 for none). While blocks
    // run, a thread other than the audio thread leaves the engine to the block loop: the apply
    // is handed over and made by the next block that owns the memories.
    void storeParameterAs(ParamId id, float value, bool change);
    void applyParameterAs(ParamId id, bool change, int32_t modifiers);
    // The mouse modifiers that count for a change made now (0 while no button is held).
    int32_t heldModifiers() const;
    void deselectEditedLines(ParamId id, PresetMemory& memory);
    void storeEffectRoute(ParamId id, float value, PresetMemory& memory);
    // The five stored routes in id order (reverb, delay, phaser, equaliser, resonator).
    static void storedRoutes(const PresetMemory& memory, int32_t routes[5]);
    void refreshRouteMenus();
    // The line mixer's reaction to a stored mixer id (98..100, 229..231, 409, 410, 415..417).
    void mixerReaction(ParamId id, float value);
    // Marks the three balances and the three line amounts for the GUI's idle tick.
    void markMixerDisplaysDirty();
    // Built-in line voices (ids 418..450) and line copies (lines 1..3).
    void selectLineVoice(ParamId id);
    void copyLine(int32_t source, int32_t target);
    // The octave transpose held to -2..2 and the keyboard's transposition with it.
    void setOctave(PresetMemory& memory, float octave);
    // The 16 values of a step row id's row.
    static float* stepRow(PresetMemory& memory, ParamId id);
    void showOctaveButtons();
    void showMemoryLooks();
    void showPresetModified(float value);
    void refreshKeyboardDisplay();
    void springBackBend();
    // Reads a preset's files into `target`, from the init memory; 0 read, 1 not. The manager's
    // current record is `target`'s while it reads.
    int32_t readPresetInto(int32_t number, PresetMemory& target);
    void pointManagerAtCurrent();
    float mixerAmount(ParamId id);
    float storedValue(ParamId id);
    void show(int32_t tag, float value);
    // The controller map's editor side (objects with a GUI updater): the learn the audio thread
    // heard, the MIDI panel's actions and texts, and the refresh after every change.
    void takeHeardController();
    void assignController(ParamId id, int32_t cc);
    void learnAction(ParamId id, float value);
    void controllerMapChanged();
    void setLearnNotice(std::string text);
    void getLearnPanelText(ParamId id, char* text, size_t size);
    // One learned parameter moved as a host's change goes; `apply` false stores it only (a
    // thread other than the audio thread, which applies every parameter after the fade).
    void applyLearnedValue(ParamId id, float value, bool apply);
    // A learned parameter (by learnable index) moved to a host value by the audio thread: stored
    // now when it owns the memories, else by the next scope that does.
    void moveLearned(int32_t index, float hostValue, bool ownsMemory);
    // The value a controller's host value (0..1) is kept as: the global tuning moves in whole
    // semitones, as the editor moves it.
    static float learnedValue(ParamId id, float hostValue);
    // A global tuning value on its nearest whole semitone.
    static float semitoneTuning(float value);
    // The record after the saved block: none (a state from before the map was kept) empties the
    // map; a damaged one is refused and the map kept.
    void takeLearnRecord(const unsigned char* data, size_t size);

    // Owned parts.
    std::unique_ptr<CMoteurSynthese> engine_;
    std::string presetFolder_;
    std::unique_ptr<CClassePreset> presetManager_;
    // The browser fields' texts for the parameter display, from the catalogue.
    std::unique_ptr<PresetBrowserTexts> browserTexts_;
    std::string installDirectory_;
    std::string userManualPath_;
    // The options as this object last read or wrote them: what differs from them now is this
    // object's own change, which a write lays over the file's current content.
    PluginOptions optionsKnown_;
    // The memory that the data callback reads a preset into (the current memory unless a load
    // says otherwise) and the version flags of the last file read.
    PresetMemory* loadTarget_ = nullptr;
    bool loadFailed_ = false;
    std::unique_ptr<PresetMemory> scratch_;
    int32_t versionFlags_[4] = {};
    int32_t instanceNumber_ = 0;
    // Set while an information file is read to refuse it at its end; nothing sets it today.
    int32_t presetInfoRefused_ = 0;
    std::unique_ptr<ParamRecord> record_;
    std::unique_ptr<DirtyFlags> dirtyFlags_;
    std::unique_ptr<PresetMemory> initMemory_;
    // The saved state's buffer of a call inside a block (on the block's thread), and each other
    // saving thread's own: a copy of both memories, then the block written from it.
    static constexpr size_t kChunkBufferBytes =
        2 * sizeof(PresetMemory) + StateChunk::kBytes + StateChunk::kMaxLearnBytes;
    std::unique_ptr<unsigned char[]> chunkBuffer_;
    PerThreadBuffers chunkBuffers_;

    CMiseAJourGraphisme* guiUpdater_ = nullptr;
    CMiseAJourController* controllerUpdater_ = nullptr;

    std::atomic<int32_t> initialised_{0};
    int32_t downsizeAtLaunch_ = 0;
    int32_t guiSizeIndex_ = 4;
    std::atomic<int32_t> deferredUpdates_{1};
    std::atomic<int32_t> sampleRateBusy_{0};
    std::atomic<int32_t> engineWrites_{0}; // EngineWrite scopes under way
    // 1 while the audio thread's outermost scope runs (a block, its MIDI, a VST 3 process call):
    // a rate change, or another thread's change of the engine, waits for it to end before it
    // moves the engine.
    std::atomic<int32_t> audioInside_{0};
    std::atomic<int32_t> fadeActive_{0};
    // Read by the audio thread too, when it applies a change.
    std::atomic<int32_t> mouseModifiers_{0};
    int32_t lastTouchedParameter_ = -1;
    int32_t keyboardTranspose_ = 0;
    uint8_t nksFlag_ = 0;

    // Line mixer state.
    LineMixer2D lineMixer_;
    ModulationChoices modulationChoices_;
    float trajectoryPointX_[16] = {};
    float trajectoryPointY_[16] = {};
    float trajectoryMix_[3] = {};
    int32_t lineEdited_[3] = {};
    int32_t applyingLineVoice_ = 0;

    std::atomic<int32_t> currentProgram_{0};
    int32_t currentPresetKind_ = kPresetKind;
    int32_t infoPage_ = 0;
    std::atomic<int32_t> expressionAsAftertouch_{0}; // read by the audio thread
    int32_t presetUpLatch_ = 0;
    int32_t presetDownLatch_ = 0;
    std::atomic<int32_t> previousPresetRequest_{0};
    std::atomic<int32_t> nextPresetRequest_{0};
    std::atomic<int32_t> presetRescanWanted_{0};
    // The catalogue changed with the preset files (this object's own change, or a rescan): the
    // GUI side hears of it, so that a processor side steps through the same list.
    void tellPresetCatalogueChanged();
    // After the catalogue read the folder again: the browser texts, an open browser and the
    // processor side follow what the files now hold.
    void showRescannedPresets();
    // Learn: armed, the ParamId being assigned (-1 none), and what the audio thread heard while
    // armed (a controller to bind, a reserved one to refuse; -1 none) for the GUI idle tick.
    std::atomic<int32_t> midiLearnArmed_{0};
    std::atomic<int32_t> midiLearnTarget_{-1};
    std::atomic<int32_t> learnHeard_{-1};
    std::atomic<int32_t> learnRefused_{-1};
    std::string learnNotice_;
    int32_t shownArpStep_ = -1;
    int32_t shownArpStepCount_ = -1;
    std::atomic<int32_t> mouseButtonHeld_{0};
    int32_t mixerPointDragged_ = 0;
    int32_t redrawRequest_ = 0;
    int32_t freqAsBpm_ = 0;
    int32_t guiFollowPreset_ = 0;
    int32_t popUpActive_ = 1;
    int32_t popUpSwitchActive_ = 1;
    int32_t namePopUpActive_ = 1;
    int32_t bendSpringBack_ = 0;
    std::atomic<int32_t> applyingAll_{0};
    BankSelect bankSelect_;
    std::atomic<float> fadeOutLevel_{1.0f};
    std::atomic<float> fadeInLevel_{1.0f};
    std::atomic<float> fadeStep_{1.0f};
    std::atomic<int32_t> parametersApplied_{0};
    std::atomic<int32_t> silentUntilReapplied_{0};
    std::atomic<int32_t> routeNoticePending_{0};
    int32_t routeMenuStates_[25] = {};
    char textBuffer_[kTextBufferBytes] = {};
    std::atomic<int32_t> outputCount_{2};
    std::atomic<int32_t> inputCount_{2};
    int32_t mixerPointToShow_ = 0;
    float sampleRate_ = kStartSampleRate;
    std::atomic<int32_t> guiPending_{0};
    std::atomic<int32_t> setParameterDepth_{0};
    std::atomic<int32_t> controlsRefresh_{0}; // raised by the audio thread too
    int32_t keyboardRefreshCount_ = 0;

    // Block side.
    void renderFade(float* left, float* right, int32_t frames);
    void playPseudoControllers();
    void readHostTime(int32_t frames);
    MidiEventQueue midiEventQueue_;
    MidiLearn midiLearn_;
    // The latest host value of each learnable parameter a mapped controller moved since the other
    // half last took it (NaN for none).
    std::atomic<float> movedValue_[MidiLearn::kLearnableCount];
    std::atomic<int32_t> midiProgram_{0};
    std::atomic<BankSelect::Look> programChangeBank_{0}; // the bank when the program change came
    // MIDI program changes heard (the audio thread counts them) and taken (the count the last
    // load saw): one waits while they differ, and a change heard during a load is loaded next.
    // The count heard when keys last waited too long: up to it, changes hold no key. The count
    // the audio thread last woke the housekeeping for.
    std::atomic<uint32_t> programChangesHeard_{0};
    std::atomic<uint32_t> programChangesTaken_{0};
    std::atomic<uint32_t> programChangesLetGo_{0};
    uint32_t programChangesNudged_ = 0;
    // Loads begun and ended (SoundLoad), and the count begun when keys last waited too long.
    std::atomic<uint32_t> soundLoadsBegun_{0};
    std::atomic<uint32_t> soundLoadsEnded_{0};
    std::atomic<uint32_t> soundLoadsLetGo_{0};
    // Audio thread: the keys pressed while a new sound is being taken.
    WaitingNotes waitingNotes_;
    // The engine's block count when the waiting keys were played: their owed releases follow
    // once it has rendered a block.
    int32_t waitingPlayedAt_ = 0;
    // Audio thread: a block has rendered since the object was initialised (until then there is
    // nothing to fade out).
    bool soundPlayed_ = false;
    // Audio thread: the frames rendered since the object was made (the audio clock of the
    // waiting keys), and the clock at the start of the piece being played.
    int64_t audioFrames_ = 0;
    int64_t pieceAt_ = 0;
    // The audio clock of the note event being played: the piece's, less what a block kept out
    // of the memories held it back (a waiting key's press and release keep their own times).
    int64_t eventAt_ = 0;
    // Audio thread: a program change heard that the housekeeping takes wakes its thread (once a
    // change), so that the load begins at once rather than at the end of the thread's period.
    void wakeHousekeepingForProgramChange();
    // A program change that the housekeeping takes, or a load under way, is awaited (the part of
    // newSoundAwaited that the wall clock drives).
    bool loadAwaited() const;
    // A program change heard and not loaded yet (until its load returns), that something takes.
    bool programChangeAwaited() const;
    // Plays what the waiting keys owe at the start of a piece: the releases due, and the keys
    // once the new sound is in place or they have waited too long.
    void serveWaitingNotes(int64_t now);
    // Audio thread: the fade-in under way brings in keys that waited, so it ends within one
    // internal block (a new fade-out forgets it).
    bool quickFadeIn_ = false;
    // Audio thread: the wall clock at the start of the block (µs), and when the keys waiting now
    // began to wait (0: none waits).
    int64_t blockWallUs_ = 0;
    int64_t waitingSinceUs_ = 0;
    RenderPace renderPace_;
    std::atomic<bool> renderPaceRestart_{false};
    std::atomic<bool> programChangesServed_{true};
    std::atomic<bool> outrunsClock_{false};
    std::atomic<bool> offlineRendering_{false};
    std::atomic<double> hostTempo_{120.0};
    int32_t wasPlaying_ = 0;
    int32_t idleTicks_ = 0;
    int32_t idleSlowTicks_ = 0;
    // When the open editor last looked for other instances' preset changes (tick count, ms).
    uint32_t lastGuiPollMs_ = 0;
    std::atomic<int32_t> pseudoPending_[3] = {};
    std::atomic<float> pseudoValue_[3] = {};

    // Threads. The gate's bits: a block owns the memories, another thread holds them.
    // A block kept out leaves its mark until a block owns them again; a holder waits for that
    // block (while blocks run) before it holds, so no block is kept out twice in a row.
    static constexpr uint32_t kAudioOwnsMemory = 1;
    static constexpr uint32_t kMemoryHeld = 2;
    static constexpr uint32_t kBlockKeptOut = 4;
    std::atomic<uint32_t> memoryGate_{0};
    std::atomic<size_t> audioThread_{0};     // the thread inside the outermost audio scope, 0 none
    std::atomic<size_t> lastBlockThread_{0}; // the thread that ran the latest block
    std::atomic<size_t> memoryHolder_{0};    // the holding thread's id hash, 0 for none
    int32_t memoryHoldDepth_ = 0;            // the holding thread's
    int32_t audioDepth_ = 0;                 // the audio thread's
    bool audioOwnsMemory_ = true;            // the audio thread's
    std::atomic<int32_t> allNotesOffRequest_{0};
    NoteRequestQueue noteRequests_;
    // What the request queue refused for want of room, played after the queued events: each
    // key's release (its channel + 2, 0 none), the latest pedal event (packed, -1 none), an
    // all-notes-off.
    std::atomic<int32_t> owedRelease_[128] = {};
    std::atomic<int32_t> owedPedal_{-1};
    std::atomic<int32_t> owedAllNotesOff_{0};
    std::atomic<bool> anyOwed_{false};
    std::atomic<uint32_t> lastBlockMs_{0}; // when a block with frames last began; 0 for none
    PresetHandOver stagedPreset_;
    // The audio thread's: learned parameters' host values (NaN none) a scope without the
    // memories left, and those moved while a preset is staged; the wheel and bend a scope without
    // them left.
    static constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
    float deferredLearned_[MidiLearn::kLearnableCount];
    float stagedLearned_[MidiLearn::kLearnableCount];
    float deferredWheel_ = -1.0f;
    float deferredBend_ = -1.0f;
    // Pressure and expression a scope without the memories left to the next that owns them (NaN
    // none): the channel's pressure, each key's, the expression.
    float deferredPressure_ = kNoValue;
    float deferredKeyPressure_[128];
    float deferredExpression_ = kNoValue;
    bool anyDeferred_ = false;
    // Parameters other threads handed over to the audio thread (NaN none), and the ids whose
    // stored values they changed while blocks run, for the block loop to apply (0 none, else
    // kHandedApply with kHandedAsChange and the mouse modifiers of the change).
    std::atomic<float> handedValue_[DirtyFlags::kCount];
    static constexpr int32_t kHandedApply = 0x100;
    static constexpr int32_t kHandedAsChange = 0x200;
    static constexpr int32_t kHandedModifiers = 0xFF;
    std::atomic<int32_t> handedApply_[DirtyFlags::kCount] = {};
    std::atomic<bool> anyHanded_{false};
};
