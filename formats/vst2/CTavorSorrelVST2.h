// CTavorSorrelVST2: the VST 2 plug-in object of Quillon. One object does everything a host asks
// of an instance: it owns the synth object (with engine), which renders, answers queries and
// serves the editor, and the editor TavorSorrelEditVST2; it implements both callback interfaces of
// the synth object: the GUI side (display updates forwarded to the editor) and the processor side
// (time information from the host, the host's vendor notice).
//
// Ids: the synth object and the editor speak one internal numbering; this build shows the world
// the VST 2 numbering (Vst2ParamNumbering), converted here wherever an id crosses (private
// opcodes, host parameter texts) and for the editor's parameter names.
//
// The host is told that its project changed (audioMasterUpdateDisplay, on which Ardour marks its
// session and the plug-in's preset modified) when what it keeps of the instance has changed by
// the plug-in's own doing: an edit in the editor, a preset load, a learned controller, a program
// change. The housekeeping step looks for such a change, so the host hears of it from the
// housekeeping's side, never from the audio thread. A state the host restores is not a change, and
// the host is not told of it.
//
// Registration: live objects take an entry of a process-wide table of 256; the housekeeping
// (deferred preset loads, program changes, the shared instance file) of every registered synth
// object runs at most once per 50 ms for the whole process, however many instances and editors
// are idled: from the host's idle calls (effIdle, effEditIdle), or, while the host sends none
// (hosts without an open editor often do not), from the process's IdleWorker thread.
//
// Threads: processReplacing and the dispatcher calls that hosts make on the audio thread
// (processEvents, bypass, start/stop, tail size, version and capability queries) never lock,
// except while the host renders offline (audioMasterGetCurrentProcessLevel answers offline), or
// clearly faster than the wall clock (Ardour exports at level 0): then no deadline waits for a
// block, and a program change the block's MIDI brought is loaded before the block under the
// lock, so that an export plays each preset from where it was chosen.
// Every other dispatcher call, construction and destruction run on the host's user-interface
// thread; they and the worker's tick hold one process-wide recursive lock, so the synth object
// never sees the housekeeping and a host call at once. Program changes and restored states
// (effSetProgram, effSetChunk), which some hosts send from their audio thread, never wait for
// that lock: when it is busy (the worker loading presets from disk) the request is checked at
// once and handed over, and whoever next holds the lock for this object (a later host call, the
// host's idle or the worker) applies it before anything else. Construction and destruction attach
// to and detach from the worker without that lock (a tick holds it), so they must not be called
// with it held. A host that calls back into the plug-in from inside a block (from its answer to the
// time request) never waits for the lock there: a state or a program it sends is handed over, a
// state it asks for is answered as the block's owner while the lock is free, and any other call
// that finds the lock busy is refused. The host stopping (effStopProcess, effMainsChanged off)
// makes a sound handed over the current memory at once. The host's parameter entries are refused
// (the host sees no parameters), so parameter changes with editor actions come only from the
// editor, on its thread. Bypass is a flag of this object read by the audio thread.
#pragma once

#include "formats/vst2/sdk/AudioEffectX.h"

#include "gui/editor/EditorUpdateBridge.h"
#include "params/ParamId.h"
#include "synth/CMiseAJourController.h"
#include "synth/IdleWorker.h"
#include "synth/PresetHandOver.h"
#include "synth/ProjectChangeWatch.h"
#include "synth/StateChunk.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CTavorSorrel;
class TavorSorrelEdit;
class TavorSorrelEditVST2;

class CTavorSorrelVST2 : public AudioEffectX,
                         public EditorUpdateBridge,
                         public CMiseAJourController,
                         private IdleWorker::Client
{
public:
    static constexpr int32_t kMaxInstances = 256;
    static constexpr int32_t kUniqueId = 0x517A3577; // 'Qz5w'
    static constexpr uint32_t kIdleIntervalMs = 50;
    static constexpr int32_t kTimeInfoFilter =
        vst2::kVstTransportPlaying | vst2::kVstPpqPosValid | vst2::kVstTempoValid;

    // Hosts that idle this often or more keep the housekeeping on their own thread.
    static constexpr uint32_t kHostIdleQuietMs = 250;

    // The preset folder is the process's (FactoryLibrary::presetFolder) unless one is given.
    explicit CTavorSorrelVST2(vst2::HostCallback hostCallback);
    CTavorSorrelVST2(vst2::HostCallback hostCallback, const std::string& presetFolder);
    ~CTavorSorrelVST2() override;

    // AudioEffect / AudioEffectX
    vst2::IntPtr dispatcher(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                            float opt) override;
    void open() override;
    void resume() override;
    void suspend() override;
    int32_t stopProcess() override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // Index in the VST 2 numbering. Also the GUI-update interface's setParameter: the value is
    // stored in the synth object; the host is not told.
    void setParameter(ParamId index, float value) override;
    float getParameter(int32_t index) override;
    // The editor's change: stored with the editor actions run at once; the host is not told.
    void setParameterAutomated(int32_t index, float value);
    void setProgram(int32_t program) override;
    void getProgramName(char* text, size_t size) override;
    void getParameterDisplay(int32_t index, char* text, size_t size) override;
    void getParameterName(int32_t index, char* text, size_t size) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(const void* data, int32_t size, bool isPreset) override;
    bool getParameterProperties(int32_t index, void* properties) override;
    bool getInputProperties(int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool setBypass(bool bypass) override;
    int32_t processEvents(const void* events) override;
    bool getEffectName(char* text, size_t size) override;
    bool getVendorString(char* text, size_t size) override;
    bool getProductString(char* text, size_t size) override;
    int32_t getVendorVersion() override { return 1; }
    vst2::IntPtr vendorSpecific(int32_t arg1, vst2::IntPtr arg2, void* ptr, float opt) override;
    int32_t canDo(const char* text) override;
    int32_t getPlugCategory() override { return vst2::kPlugCategSynth; }
    void hostIdle() override;

    void loadPresetAndUpdate(int32_t number);

    // The GUI side of the synth object: display updates go to the editor window through the
    // editor update bridge; what the VST 3 build sends to its processor acts on the one synth
    // object at once or is not needed (see the source).
    void draw(void* context) override;
    int32_t onMouse(int32_t x, int32_t y, int32_t buttons) override;
    int32_t onWheel(float distance) override;
    int32_t sendTrajectory(int32_t, const float*, const float*, int32_t) override { return 0; }
    int32_t sendKeyboardEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal,
                              int32_t extra) override;
    void sendParameter(ParamId, float) override {}
    void sendModul2D(const float*, const float*) override {}
    void sendSpace2D(const float*, const float*) override {}
    // Also the processor side's (CMiseAJourController).
    void setKeyState(int32_t tag, int32_t key, int32_t state) override;
    void invalidateKeyboard() override;
    const VstTimeInfo* getTimeInfo(int32_t filter) override;
    void sendArpStepValues(ParamId id, const float* values) override;
    void sendArpChordSequence(const char*) override {}
    void sendReprogram(int32_t) override {}
    void sendPresetChunk(int32_t) override {}
    void setMidiCcAssignment(int32_t, ParamId) override {}
    void notifyMidiMappingChanged() override {}
    void armMidiLearn(int32_t, ParamId, int32_t) override {}
    void updateHostDisplay() override;

    // CMiseAJourController
    void sendEffectRoutes(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void sendRouteMenus(const int32_t*) override {}
    void sendHostVendorNotification(bool on, int32_t kind) override;

    CTavorSorrel* synth() const { return synth_.get(); }
    // Whether a program change or a state waits to be applied.
    bool hasHandedOverRequest() const;
    TavorSorrelEditVST2* vst2Editor() const;
    // 1..256, or 0 when the table was full.
    int32_t slotNumber() const { return slot_ + 1; }

    // One housekeeping step of every registered synth object, unless one ran less than the idle
    // interval ago (now in milliseconds); answers whether it ran.
    static bool idleAllInstances(uint32_t nowMs);
    static int32_t liveInstances();
    // The lock of the non-audio host calls and the housekeeping, process-wide.
    static std::recursive_mutex& processLock();

    // The process lock as the plug-in's own calls hold it. When a thread's last hold ends, the
    // programs and states handed over while it was held are taken at once: a restore never
    // waits for the next housekeeping step. Never on a block's own thread (taking a state is
    // file work).
    class LockHold
    {
    public:
        LockHold();
        // Held only when the lock was free: see held().
        explicit LockHold(std::try_to_lock_t);
        ~LockHold();
        LockHold(const LockHold&) = delete;
        LockHold& operator=(const LockHold&) = delete;
        bool held() const { return lock_.owns_lock(); }

    private:
        std::unique_lock<std::recursive_mutex> lock_;
    };

private:
    // Takes every instance's handed-over program and state, unless another thread holds the
    // lock: that thread takes them as it lets go.
    static void takeWaitingHandOvers();
    // The dispatcher's work, with the lock held where the opcode needs it.
    vst2::IntPtr dispatch(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr, float opt);
    // The editor's window: it exists with the editor, for the object's whole life after
    // construction.
    TavorSorrelEdit* updatedEditor() const override;
    // IdleWorker::Client: the housekeeping when the host has not idled lately.
    void workerTick() override;
    // The private opcodes (negative); see the source.
    vst2::IntPtr privateOpcode(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr,
                               float opt);
    // effSetProgram and effSetChunk while another thread holds the lock, or from inside a block:
    // the request is checked and kept for takeHandedOver; answers as the opcode does.
    vst2::IntPtr handOver(int32_t opcode, int32_t index, vst2::IntPtr value, void* ptr);
    // With the lock held: applies what was handed over, the state first, then the program.
    void takeHandedOver();
    // On the rendering thread, before its MIDI is decoded: asks the host whether it renders
    // offline and tells the synth object.
    void readProcessLevel();
    // On the rendering thread while the host renders offline or clearly faster than the wall
    // clock, before a block: loads a program change that waits, under the lock.
    void loadProgramChangeWhileRendering();
    // With the lock held: tells the host when what it keeps of the instance changed since last
    // seen.
    void tellHostOfChange();

    // A handed-over state: the block and the controller map's record after it.
    struct ChunkBlock
    {
        unsigned char bytes[StateChunk::kBytes + StateChunk::kMaxLearnBytes];
        int32_t size;
        bool isPreset;
    };

    std::unique_ptr<CTavorSorrel> synth_;
    int32_t slot_ = -1;
    std::atomic<int32_t> handedOverProgram_{-1};
    // A program or a state handed over counts as a load begun until it is taken.
    std::atomic<bool> programLoadHandedOver_{false};
    std::atomic<bool> chunkLoadHandedOver_{false};
    BlockHandOver<ChunkBlock> handedOverChunk_;
    std::atomic<bool> handingOver_{false}; // a thread writes handedOverChunk_
    std::unique_ptr<ChunkBlock> takenChunk_ = std::make_unique<ChunkBlock>();
    ProjectChangeWatch projectWatch_; // under the lock; hostSwitched from any thread
    // Texts handed out by pointer (private opcode -11) live here until the next one.
    char textBuffer_[256] = {};
};
