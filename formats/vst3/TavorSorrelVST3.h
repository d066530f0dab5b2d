// TavorSorrelVST3: the VST 3 audio processor of the plug-in, the one place where audio is rendered.
//
// It owns a synth object built with the engine. Per host block it takes the last value of every
// changed parameter, turns note and pressure events into MIDI records for the synth object, passes
// the transport and renders. It answers the controller's messages and, on an idle step, runs the
// synth object's housekeeping and sends the controller the keyboard, step and mixer notices the
// editor shows. It also implements the synth object's processor-side callbacks, which become
// messages to the controller.
//
// Threads: process runs on the host's audio thread and neither allocates, locks nor sends. The
// idle step, the messages and the state run on the host's user-interface thread. The idle step is
// driven by the host's run loop (a timer) when the host context offers one, else by the
// controller's idle messages; the plug-in starts no thread of its own.
#pragma once

#include "formats/vst3/sdk/AudioEffect.h"

#include "synth/CMiseAJourController.h"
#include "synth/PresetMemory.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CTavorSorrel;

class TavorSorrelVST3 : public Steinberg::Vst::AudioEffect,
                        public Steinberg::Linux::ITimerHandler,
                        public CMiseAJourController
{
public:
    static constexpr int32_t kMaxInstances = 256;
    static constexpr uint32_t kIdleIntervalMs = 3;

    TavorSorrelVST3();
    ~TavorSorrelVST3() override;

    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase, IComponent, IAudioProcessor
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;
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

    // ITimerHandler: the host's run loop calls it on the user-interface thread.
    void PLUGIN_API onTimer() SMTG_OVERRIDE;

    // One idle step: the synth object's housekeeping and the notices for the editor.
    void sendIdleMessages();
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
    void takeParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void takeEvents(Steinberg::Vst::IEventList* events);
    void takeTransport(const Steinberg::Vst::ProcessContext* context, int32_t frames);
    bool handleTextMessage(Steinberg::Vst::IMessage* message);
    void startIdleTimer();
    void stopIdleTimer();

    std::unique_ptr<CTavorSorrel> synth_;
    std::unique_ptr<PresetMemory> receivedPreset_;
    int32_t instanceSlot_ = -1;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
    int32_t viewAnnounced_ = 0;
    int32_t resendKeyboard_ = 0;
    int32_t sendStepAndMixer_ = 0;
    std::atomic<int32_t> presetChunkPending_{0};
};
