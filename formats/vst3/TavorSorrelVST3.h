// TavorSorrelVST3: the VST 3 audio processor of the plug-in, the one place where audio is rendered.
//
// It owns a synth object built with the engine. Per host block it takes the last value of every
// changed parameter, turns note and pressure events, bank select and program change into MIDI
// records for the synth object, passes the transport and renders. It answers the controller's
// messages and, on an idle step, runs the synth object's housekeeping and sends the controller the
// keyboard, step and mixer notices the editor shows. When the housekeeping loaded a preset by
// itself (a program change), the controller is sent the new state once its fade has brought the
// new sound in, so the editor and the host's parameter view follow. It also implements the synth
// object's processor-side callbacks, which become messages to the controller.
//
// Threads: process runs on the host's audio thread and neither allocates, locks nor sends, except
// while the host renders offline (the setup's or the block's process mode kOffline), or clearly
// faster than the wall clock (a render that does not say it is offline): then no deadline waits,
// and a program change the block brought is loaded before the block renders, under the idle
// lock, so that an export plays each preset from where it was chosen. The
// messages and the state run on the host's user-interface thread. The idle step is driven by one
// of three, never two at once: the host's run loop (a timer) when the host context offers one;
// else the editor's idle messages while it is open; else, while no editor idles, the process's
// IdleWorker thread (from connection to disconnection), which runs the housekeeping and the preset
// notice only (no editor notices).
// The idle step and the user-interface calls that touch the synth object hold the idle lock; a
// preset notice is sent after the lock is let go, so the controller may lock in its turn.
#pragma once

#include "formats/vst3/sdk/AudioEffect.h"

#include "params/ParamId.h"
#include "params/PresetMemory.h"
#include "synth/CMiseAJourController.h"
#include "synth/IdleWorker.h"

#include "pluginterfaces/gui/iplugview.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTavorSorrel;
class MidiLearn;

class TavorSorrelVST3 : public Steinberg::Vst::AudioEffect,
                        public Steinberg::Linux::ITimerHandler,
                        public CMiseAJourController,
                        private IdleWorker::Client
{
public:
    static constexpr int32_t kMaxInstances = 256;
    static constexpr uint32_t kIdleIntervalMs = 3;
    // While the editor idles this often or more, the worker thread stays out.
    static constexpr uint32_t kEditorIdleQuietMs = 250;

    TavorSorrelVST3();
    // A processor on a preset folder of its own (tests; hosts get the install directory's).
    explicit TavorSorrelVST3(std::string presetFolder);
    ~TavorSorrelVST3() override;

    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase, IComponent, IAudioProcessor
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;
    // The host stopping (setProcessing or setActive false) makes a preset the editor handed over
    // the current memory at once, so that a state saved now holds it. Never waits: some hosts
    // call it on their audio thread.
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup)
        SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;
    // IConnectionPoint: the worker thread runs only while the processor is connected.
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;

    // ITimerHandler: the host's run loop calls it on the user-interface thread.
    void PLUGIN_API onTimer() SMTG_OVERRIDE;

    // One idle step on the user-interface thread: the synth object's housekeeping, the notices
    // for the editor and a due preset notice.
    void sendIdleMessages();
    // Whether the process's worker thread drives this processor's housekeeping (no run loop).
    bool usesIdleWorker() const { return workerAttached_; }
    // Whether the processor holds an entry of the process-wide instance table (idle steps run
    // only for those).
    bool hasInstanceSlot() const { return instanceSlot_ >= 0; }

    // CMiseAJourController
    void setKeyState(int32_t tag, int32_t key, int32_t state) override;
    void invalidateKeyboard() override;
    void sendEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                          int32_t resonator) override;
    void sendRouteMenus(const int32_t states[25]) override;
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    void sendHostVendorNotification(bool, int32_t) override {}

    CTavorSorrel* synth() { return synth_.get(); }

    OBJ_METHODS(TavorSorrelVST3, AudioEffect)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
    END_DEFINE_INTERFACES(AudioEffect)
    REFCOUNT_METHODS(AudioEffect)

private:
    // A block's parameter changes; host changes wait in keptHostValue_ while the synth object's
    // memories are held by another thread.
    void takeParameterChanges(Steinberg::Vst::IParameterChanges* changes, bool ownsMemory);
    void takeEvents(Steinberg::Vst::IEventList* events);
    void takeTransport(const Steinberg::Vst::ProcessContext* context, int32_t frames);
    // On the audio thread while the host renders offline or clearly faster than the wall clock,
    // outside any scope of the synth object: loads a program change that waits, under the idle
    // lock.
    void loadProgramChangeWhileRendering();
    bool handleTextMessage(Steinberg::Vst::IMessage* message);
    void startIdleTimer();
    void stopIdleTimer();
    void startWorker();
    void stopWorker();
    // IdleWorker::Client: the housekeeping while neither a run loop nor the editor drives it.
    void workerTick() override;
    // The idle step; editor notices only from the user-interface thread.
    void runIdleStep(bool editorNotices);
    void sendEditorNotices();
    // Under the idle lock: the learned controllers that moved, for the controller's copy.
    void sendMovedControllers();
    // Under the idle lock: the parameters of the default controllers that a new controller map
    // (the one before it given) took over go back to their rest.
    void restTakenDefaults(const MidiLearn& before);
    // Under the idle lock: the state for a due preset notice once the new sound plays (empty
    // when none is due yet).
    std::vector<unsigned char> takePresetNotice();

    std::unique_ptr<CTavorSorrel> synth_;
    std::unique_ptr<PresetMemory> receivedPreset_;
    int32_t instanceSlot_ = -1;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
    int32_t viewAnnounced_ = 0;
    int32_t resendKeyboard_ = 0;
    int32_t sendStepAndMixer_ = 0;
    std::atomic<int32_t> presetChunkPending_{0};
    // The processing setup's mode was offline (an export); each block's own mode counts too.
    std::atomic<bool> offlineSetup_{false};
    // The audio thread's: host changes (NaN for none) of blocks that found the memories held.
    std::array<float, kHostParamCount> keptHostValue_{};
    bool anyHostValueKept_ = false;
    std::recursive_mutex idleLock_;
    bool workerAttached_ = false;
    bool presetNoticeDue_ = false; // under the idle lock
    std::atomic<bool> editorIdleSeen_{false};
    std::atomic<uint32_t> lastEditorIdleMs_{0};
};
