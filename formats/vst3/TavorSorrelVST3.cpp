// The VST 3 audio processor. The entry points whose work can throw (allocations, library calls)
// are function-try-blocks: no exception unwinds into the host, which answers kInternalError.
#include "formats/vst3/TavorSorrelVST3.h"

#include "formats/vst3/DefaultControllers.h"
#include "formats/vst3/EventConversion.h"
#include "formats/vst3/HostState.h"
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/Messages.h"
#include "platform/Clock.h"
#include "presets/FactoryLibrary.h"

#include "params/HostParamMapping.h"
#include "params/ParamId.h"
#include "params/ParamIds.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace marlow;

namespace
{
// The process-wide table of processors: a processor holds an entry from construction to
// destruction; only processors with an entry run idle steps. Hosts make and destroy processors on
// several of their threads at once, so the table is searched and written under its lock; only
// construction and destruction take it, never a block.
class InstanceTable
{
public:
    // The first free entry, now the processor's, or -1 when all are taken.
    int32_t enter(TavorSorrelVST3* processor)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto free = std::find(entries_.begin(), entries_.end(), nullptr);
        if (free == entries_.end()) return -1;
        *free = processor;
        return static_cast<int32_t>(free - entries_.begin());
    }
    void leave(int32_t slot, TavorSorrelVST3* processor)
    {
        if (slot < 0 || slot >= TavorSorrelVST3::kMaxInstances) return;
        std::lock_guard<std::mutex> lock(mutex_);
        auto& entry = entries_[static_cast<size_t>(slot)];
        if (entry == processor) entry = nullptr;
    }

private:
    std::mutex mutex_;
    std::array<TavorSorrelVST3*, TavorSorrelVST3::kMaxInstances> entries_{};
};

InstanceTable& instanceTable()
{
    // Never destroyed: a processor that a static destructor destroys still leaves it.
    static InstanceTable* table = new InstanceTable;
    return *table;
}
} // namespace

TavorSorrelVST3::TavorSorrelVST3() : TavorSorrelVST3(FactoryLibrary::presetFolder()) {}

TavorSorrelVST3::TavorSorrelVST3(std::string presetFolder)
    : synth_(std::make_unique<CTavorSorrel>(true, std::move(presetFolder))),
      receivedPreset_(std::make_unique<PresetMemory>())
{
    setControllerClass(kControllerUid);
    std::memset(receivedPreset_.get(), 0, sizeof(PresetMemory));
    keptHostValue_.fill(NAN);
    // The host turns MIDI controllers into parameter changes, asking the controller which one.
    synth_->setControllerMapKind(MidiLearn::Kind::HostMapped);
    synth_->initialize(nullptr, this);
    instanceSlot_ = instanceTable().enter(this);
    // Beyond the table no housekeeping runs: keys never wait for a program change in real time.
    synth_->setProgramChangesServed(instanceSlot_ >= 0);
}

TavorSorrelVST3::~TavorSorrelVST3()
{
    // First no worker tick of this processor's, then nothing else runs the idle step.
    IdleWorker::detach(this);
    stopIdleTimer();
    instanceTable().leave(instanceSlot_, this);
}

FUnknown* TavorSorrelVST3::createInstance(void*)
{
    auto* processor = new (std::nothrow) TavorSorrelVST3();
    return processor != nullptr ? static_cast<IAudioProcessor*>(processor) : nullptr;
}

tresult PLUGIN_API TavorSorrelVST3::initialize(FUnknown* context)
try
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk) return result;
    addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
    addEventInput(u"Event In", 1);
    startIdleTimer();
    startWorker();
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelVST3::terminate()
{
    stopWorker();
    stopIdleTimer();
    return AudioEffect::terminate();
}

tresult PLUGIN_API TavorSorrelVST3::connect(IConnectionPoint* other)
{
    const tresult result = AudioEffect::connect(other);
    if (result == kResultTrue) startWorker();
    return result;
}

tresult PLUGIN_API TavorSorrelVST3::disconnect(IConnectionPoint* other)
{
    // No tick may send through a connection that goes away; the processor alone still takes
    // its program changes.
    stopWorker();
    const tresult result = AudioEffect::disconnect(other);
    startWorker();
    return result;
}

void TavorSorrelVST3::startWorker()
{
    // Without a run loop nothing on the host's side would take a program change while the
    // editor is closed, nor at all for a processor that a host drives alone. The worker starts
    // once the processor is initialised, connected to a controller or not.
    if (workerAttached_ || runLoop_ || getHostContext() == nullptr || instanceSlot_ < 0) return;
    workerAttached_ = true;
    IdleWorker::attach(this);
}

void TavorSorrelVST3::stopWorker()
{
    // Never with the idle lock held: a running tick may be waiting for it.
    IdleWorker::detach(this);
    workerAttached_ = false;
}

void TavorSorrelVST3::startIdleTimer()
{
    FUnknown* context = getHostContext();
    if (context == nullptr || runLoop_) return;
    Linux::IRunLoop* loop = nullptr;
    if (context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) !=
            kResultOk ||
        loop == nullptr)
        return;
    runLoop_ = owned(loop);
    if (runLoop_->registerTimer(this, kIdleIntervalMs) != kResultOk) runLoop_ = nullptr;
}

void TavorSorrelVST3::stopIdleTimer()
{
    if (!runLoop_) return;
    runLoop_->unregisterTimer(this);
    runLoop_ = nullptr;
}

void PLUGIN_API TavorSorrelVST3::onTimer()
{
    sendIdleMessages();
}

tresult PLUGIN_API TavorSorrelVST3::setActive(TBool state)
try
{
    // Off or on again, a new render begins: one that ran ahead before (an export) says nothing
    // of its pace.
    if (state == 0) synth_->blocksStopped();
    synth_->restartRenderPace();
    marlow::sendTextMessage(*this, state != 0 ? "TavorSorrelVST3::setActive (true)"
                                              : "TavorSorrelVST3::setActive (false)");
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelVST3::setProcessing(TBool state)
{
    if (state == 0) synth_->blocksStopped();
    synth_->restartRenderPace();
    return AudioEffect::setProcessing(state);
}

tresult PLUGIN_API TavorSorrelVST3::setupProcessing(ProcessSetup& setup)
try
{
    std::lock_guard<std::recursive_mutex> lock(idleLock_);
    offlineSetup_.store(setup.processMode == kOffline);
    synth_->setSampleRate(static_cast<float>(setup.sampleRate));
    return AudioEffect::setupProcessing(setup);
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                       SpeakerArrangement* outputs, int32 numOuts)
{
    (void)inputs;
    if (numIns != 0 || numOuts != 1 || outputs == nullptr) return kResultFalse;
    AudioBus* bus = getAudioOutput(0);
    if (bus == nullptr) return kResultFalse;
    const SpeakerArrangement wanted = outputs[0];
    const int32 channels = SpeakerArr::getChannelCount(wanted);
    if (channels == 1)
    {
        if (bus->getArrangement() != wanted)
        {
            audioOutputs.clear();
            addAudioOutput(u"Mono Out", wanted);
        }
        return kResultTrue;
    }
    if (channels == 2)
    {
        audioOutputs.clear();
        addAudioOutput(u"Stereo Out", wanted);
        return kResultTrue;
    }
    if (bus->getArrangement() != SpeakerArr::kStereo)
    {
        audioOutputs.clear();
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
    }
    return kResultFalse;
}

tresult PLUGIN_API TavorSorrelVST3::getState(IBStream* stream)
try
{
    if (stream == nullptr) return kInvalidArgument;
    std::lock_guard<std::recursive_mutex> lock(idleLock_);
    return writeHostState(stream, *synth_) ? kResultOk : kResultFalse;
}
catch (...)
{
    return kInternalError;
}

tresult PLUGIN_API TavorSorrelVST3::setState(IBStream* stream)
try
{
    if (stream == nullptr) return kInvalidArgument;
    // The keys that arrive from the moment the host restores wait for the restored sound.
    const CTavorSorrel::SoundLoad loading(*synth_);
    std::lock_guard<std::recursive_mutex> lock(idleLock_);
    // The restored state is what the controller is given by the host; an earlier program
    // change's notice would only undo it there.
    presetNoticeDue_ = false;
    return restoreHostState(stream, *synth_) ? kResultOk : kResultFalse;
}
catch (...)
{
    return kInternalError;
}

void TavorSorrelVST3::takeParameterChanges(IParameterChanges* changes, bool ownsMemory)
{
    if (ownsMemory && anyHostValueKept_)
    {
        // The changes of blocks that found the memories held, in id order.
        anyHostValueKept_ = false;
        for (int32_t id = 0; id < kHostParamCount; ++id)
        {
            const float value = keptHostValue_[static_cast<size_t>(id)];
            if (std::isnan(value)) continue;
            keptHostValue_[static_cast<size_t>(id)] = NAN;
            synth_->storeAndApplyChange(id, value);
        }
    }
    if (changes == nullptr) return;
    // Bank select (both bytes) and program change, taken in MIDI's order whatever the order of
    // the queues: -1 where the block brings none.
    int32_t selection[3] = {-1, -1, -1};
    const bool soundHeld = presetChunkPending_.load() != 0;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q)
    {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        if (points <= 0) continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk || std::isnan(value)) continue;
        if (id >= kBankSelectMsbParam && id <= kProgramParam)
        {
            const double step = std::clamp(value, 0.0, 1.0) * kMidiDataSteps;
            selection[id - kBankSelectMsbParam] = static_cast<int32_t>(step + 0.5);
            continue;
        }
        if (id >= static_cast<ParamID>(kHostParamCount)) continue;
        const auto pid = static_cast<ParamId>(id);
        // A learned controller, which the host maps to its parameter.
        if (synth_->applyMappedParameter(pid, static_cast<float>(value))) continue;
        if (soundHeld) continue;
        // Only the last point of a block counts; its value is held to the id's range.
        const float stored = HostParamMapping::fromHost(pid, static_cast<float>(value));
        if (!ownsMemory)
        {
            // Another thread holds the memories: the next block that owns them stores it.
            keptHostValue_[static_cast<size_t>(pid)] = stored;
            anyHostValueKept_ = true;
            continue;
        }
        // Stored and applied with a change's reactions, unmarked and with no notice.
        synth_->storeAndApplyChange(pid, stored);
    }
    const uint8_t midi[3][2] = {{0xB0, 0}, {0xB0, 32}, {0xC0, 0}};
    for (int32_t k = 0; k < 3; ++k)
    {
        if (selection[k] < 0) continue;
        const auto byte = static_cast<uint8_t>(selection[k]);
        const uint8_t bytes[3] = {midi[k][0], k < 2 ? midi[k][1] : byte, k < 2 ? byte : uint8_t{0}};
        synth_->decodeMidi(bytes, 0);
    }
}

void TavorSorrelVST3::takeEvents(IEventList* events)
{
    if (events == nullptr) return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event event{};
        if (events->getEvent(i, event) != kResultOk) continue;
        VstMidiEvent record;
        if (toMidiEvent(event, record)) synth_->processMidiEvent(&record);
    }
}

void TavorSorrelVST3::takeTransport(const ProcessContext* context, int32_t frames)
{
    if (context == nullptr) return;
    const bool playing = (context->state & ProcessContext::kPlaying) != 0;
    const bool tempoValid = (context->state & ProcessContext::kTempoValid) != 0;
    const bool signatureValid = (context->state & ProcessContext::kTimeSigValid) != 0 &&
                                context->timeSigNumerator > 0 && context->timeSigDenominator > 0;
    const bool musicValid = (context->state & ProcessContext::kProjectTimeMusicValid) != 0;
    synth_->setTransport(
        playing ? 1 : 0, tempoValid ? context->tempo : NAN,
        signatureValid ? context->timeSigNumerator : 4.0,
        signatureValid ? context->timeSigDenominator : 4.0,
        musicValid && std::isfinite(context->projectTimeMusic) ? context->projectTimeMusic : 0.0,
        static_cast<double>(context->projectTimeSamples), processSetup.sampleRate, frames, 0);
}

tresult PLUGIN_API TavorSorrelVST3::process(ProcessData& data)
{
    // The whole call is one scope of the synth object's: its parameter changes, events and block
    // either own the memories or leave them to the thread that holds them.
    const bool offline =
        data.processMode == kOffline || offlineSetup_.load(std::memory_order_relaxed);
    synth_->setOfflineRendering(offline);
    std::optional<CTavorSorrel::AudioScope> scope;
    scope.emplace(*synth_);
    takeParameterChanges(data.inputParameterChanges, scope->ownsMemory());
    takeEvents(data.inputEvents);
    if (synth_->programChangePending() != 0 && synth_->programChangesLoadedWhileRendering())
    {
        // No deadline waits for an offline block, nor for one of a render far ahead of the
        // clock: the program change the block brought is loaded before it, between two scopes,
        // so where the new sound starts does not depend on the render's speed.
        scope.reset();
        loadProgramChangeWhileRendering();
        scope.emplace(*synth_);
    }
    if (data.numOutputs < 1 || data.outputs == nullptr) return kResultOk;

    AudioBusBuffers& out = data.outputs[0];
    const int32 frames = data.numSamples;
    if (frames > 0 && out.numChannels > 0 && out.channelBuffers32 != nullptr &&
        data.symbolicSampleSize == kSample32)
    {
        takeTransport(data.processContext, frames);
        out.silenceFlags = 0;
        float* channels[2] = {out.channelBuffers32[0],
                              out.numChannels > 1 ? out.channelBuffers32[1] : nullptr};
        synth_->processBlock(nullptr, channels, frames);
    }
    if (synth_->fadeActive() == 0) presetChunkPending_.store(0);
    return kResultOk;
}

void TavorSorrelVST3::loadProgramChangeWhileRendering()
{
    // The idle step may be running on another thread. A render that no deadline waits for may
    // wait for it; a real-time render far ahead of the clock never waits: the idle step that
    // holds the lock may be loading this very change, or waiting for a block, and takes it. The
    // controller hears of the load from the next idle step, as of one the housekeeping made.
    std::unique_lock<std::recursive_mutex> lock(idleLock_, std::defer_lock);
    if (synth_->offlineRendering())
        lock.lock();
    else if (!lock.try_lock())
        return;
    if (synth_->loadPendingProgramChange()) presetNoticeDue_ = true;
}

void TavorSorrelVST3::sendIdleMessages()
{
    runIdleStep(true);
}

void TavorSorrelVST3::workerTick()
{
    const uint32_t now = platform::tickCountMs();
    // A program change is taken at once, whoever else drives the housekeeping: the keys pressed
    // with it wait for it.
    const bool changeWaits =
        synth_->programChangePending() != 0 && !synth_->programChangesLoadedWhileRendering();
    if (!changeWaits && editorIdleSeen_.load() &&
        now - lastEditorIdleMs_.load() < kEditorIdleQuietMs)
        return;
    runIdleStep(false);
}

void TavorSorrelVST3::runIdleStep(bool editorNotices)
{
    std::vector<unsigned char> notice;
    {
        std::lock_guard<std::recursive_mutex> lock(idleLock_);
        if (!synth_ || instanceSlot_ < 0) return;
        sendMovedControllers();
        // A load the housekeeping makes by itself: a program change, or a step through the
        // presets that the synth object was asked for. The synth object tells it as it takes the
        // request: a program change that the audio thread decodes while this step runs is told
        // by the step that loads it, never lost between a look and the load.
        if (synth_->idleProcessor()) presetNoticeDue_ = true;
        if (editorNotices) sendEditorNotices();
        notice = takePresetNotice();
    }
    if (!notice.empty())
        sendData(*this, msg::kPresetLoaded, notice.data(), static_cast<uint32_t>(notice.size()));
}

std::vector<unsigned char> TavorSorrelVST3::takePresetNotice()
{
    // A load makes the new sound the current memory at once: the state holds it whole now,
    // whether or not the host renders audio.
    if (!presetNoticeDue_) return {};
    presetNoticeDue_ = false;
    void* data = nullptr;
    const int32_t size = synth_->getChunk(&data, false);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

void TavorSorrelVST3::sendEditorNotices()
{
    if (viewAnnounced_ > 0)
    {
        const int32_t changed = synth_->takeKeyboardChanged();
        if (resendKeyboard_ != 0 || changed != 0)
        {
            resendKeyboard_ = 0;
            int32_t flags[msg::kKeyFlags] = {};
            const int32_t transpose = synth_->keyboardTranspose();
            for (int32_t key = 0; key < 128; ++key)
            {
                // A key moved out of the shown range by the transpose is not shown.
                const int32_t index = key - transpose;
                if (index >= 0 && index < msg::kKeyFlags && synth_->isKeyHeld(key) != 0)
                    flags[index] = 1;
            }
            sendData(*this, msg::kKeyboardChanged, flags, sizeof flags);
        }
    }
    if (sendStepAndMixer_ != 0)
    {
        FieldWriter step;
        step.addInt(synth_->getArpCurrentStep(), false);
        sendText(*this, msg::kArpCurrentStep, step.text());
        FieldWriter count;
        count.addInt(synth_->getArpStepCount(), false);
        sendText(*this, msg::kArpStepCount, count.text());
        float x[16];
        float y[16];
        synth_->getMixerPoints(x, y);
        FieldWriter points;
        for (float v : x) points.addExp(v);
        for (float v : y) points.addExp(v);
        sendText(*this, msg::kMixerPoints, points.text());
    }
}

void TavorSorrelVST3::restTakenDefaults(const MidiLearn& before)
{
    int32_t bound[MidiLearn::kRowEntries];
    for (const DefaultController& d : kDefaultControllers)
    {
        if (before.row(d.cc, bound) > 0 || synth_->midiLearn().row(d.cc, bound) == 0) continue;
        // Released is the other end for a pedal of the inverted polarity.
        float rest = d.rest;
        if (d.id == pid::kSustain && synth_->getParameter(pid::kSustainPedalOption) > 0.5f)
            rest = 1.0f;
        // Stored by the audio thread, which also moves these parameters, at its next block.
        synth_->handOverParameter(d.id, HostParamMapping::fromHost(d.id, rest));
    }
}

void TavorSorrelVST3::sendMovedControllers()
{
    // The controller's copy of the values follows the learned controllers.
    ParamId id = 0;
    float value = 0.0f;
    while (synth_->takeMovedParameter(id, value))
    {
        FieldWriter w;
        w.addInt(id);
        w.addExp(value);
        sendText(*this, msg::kControllerMoved, w.text());
    }
}

// CMiseAJourController: the synth object's notices become messages to the controller.

void TavorSorrelVST3::setKeyState(int32_t, int32_t key, int32_t state)
{
    FieldWriter w;
    w.addInt(key);
    w.addInt(state, false);
    sendText(*this, msg::kKeyState, w.text());
}

void TavorSorrelVST3::invalidateKeyboard()
{
    sendData(*this, msg::kInvalidateKeyboard, msg::kInvalidateKeyboard,
             static_cast<uint32_t>(std::strlen(msg::kInvalidateKeyboard) + 1));
}

void TavorSorrelVST3::sendEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay,
                                       int32_t equaliser, int32_t resonator)
{
    FieldWriter w;
    for (int32_t v : {reverb, phaser, delay, equaliser, resonator}) w.addInt(v);
    sendText(*this, msg::kEffectRoutes, w.text());
}

void TavorSorrelVST3::sendRouteMenus(const int32_t states[25])
{
    FieldWriter w;
    for (int32_t i = 0; i < 25; ++i) w.addInt(states[i]);
    sendText(*this, msg::kRouteMenus, w.text());
}

// Messages from the controller.

tresult PLUGIN_API TavorSorrelVST3::notify(IMessage* message)
try
{
    if (message == nullptr) return kInvalidArgument;
    int64_t value = 0;
    if (isMessage(message, msg::kIdle) && readInt(message, msg::kIdle, value))
    {
        lastEditorIdleMs_.store(platform::tickCountMs());
        editorIdleSeen_.store(true);
        if (value == 0 || value == 1)
        {
            std::lock_guard<std::recursive_mutex> lock(idleLock_);
            viewAnnounced_ = 1;
            if (value == 0) sendStepAndMixer_ = 1;
            if (value == 1) resendKeyboard_ = 1;
        }
        // Without a run-loop timer the editor's idle messages drive the idle step (which takes
        // the lock itself and lets it go before a preset notice leaves).
        if (!runLoop_ && value == 0) sendIdleMessages();
        return kResultOk;
    }
    if (isMessage(message, msg::kPresetCatalogue) && readInt(message, msg::kPresetCatalogue, value))
    {
        // The housekeeping reads the folder before its next step: no file work here.
        synth_->requestPresetRescan();
        return kResultOk;
    }
    std::lock_guard<std::recursive_mutex> lock(idleLock_);
    if (isMessage(message, msg::kReprogram) && readInt(message, msg::kReprogram, value))
    {
        if (value == 3) synth_->beginReprogram();
        return kResultOk;
    }
    if (isMessage(message, msg::kPresetChunk))
    {
        const void* data = nullptr;
        uint32_t size = 0;
        if (readData(message, msg::kPresetChunk, data, size) && size == sizeof(PresetMemory))
        {
            // The keys pressed from the moment the preset is staged wait for it.
            const CTavorSorrel::SoundLoad loading(*synth_);
            std::memcpy(receivedPreset_.get(), data, sizeof(PresetMemory));
            synth_->setPendingPreset(*receivedPreset_);
            synth_->beginReprogram();
            presetChunkPending_.store(1);
        }
        return kResultOk;
    }
    if (isMessage(message, msg::kControllerMap))
    {
        const void* data = nullptr;
        uint32_t size = 0;
        if (!readData(message, msg::kControllerMap, data, size)) return kResultOk;
        // A damaged map changes nothing.
        MidiLearn before(synth_->midiLearn().kind());
        (void)before.copyFrom(synth_->midiLearn());
        if (synth_->setLearnRecord(data, size)) restTakenDefaults(before);
        return kResultOk;
    }
    if (isMessage(message, msg::kArpSequence))
    {
        char text[PresetMemory::kChordTextBytes];
        if (readText(message, msg::kArpSequence, text, sizeof text))
            synth_->setArpChordSequence(text);
        return kResultOk;
    }
    handleTextMessage(message);
    return kResultOk;
}
catch (...)
{
    return kInternalError;
}

bool TavorSorrelVST3::handleTextMessage(IMessage* message)
{
    char text[msg::kMaxTextBytes];
    if (isMessage(message, msg::kUpdateParameter))
    {
        if (!readText(message, msg::kUpdateParameter, text, sizeof text)) return false;
        FieldReader r(text);
        int64_t id = 0;
        double value = 0.0;
        int64_t mouse = 0;
        if (!r.nextInt(id) || !r.nextFloat(value) || !r.restInt(mouse)) return false;
        if (!isParamId(static_cast<ParamId>(id)) || id != static_cast<ParamId>(id) ||
            !std::isfinite(value))
            return false;
        const auto pid = static_cast<ParamId>(id);
        // The editor's modifiers (a fine drag) count for this one change only.
        synth_->setDeferredUpdates(0);
        synth_->setMouseStateFlags(static_cast<int32_t>(mouse));
        synth_->setParameter(pid, HostParamMapping::clampToRange(pid, static_cast<float>(value)));
        synth_->setDeferredUpdates(1);
        synth_->setMouseStateFlags(0);
        return true;
    }
    if (isMessage(message, msg::kNoteEvent))
    {
        if (!readText(message, msg::kNoteEvent, text, sizeof text)) return false;
        FieldReader r(text);
        int64_t key = 0, velocity = 0, channel = 0, pedal = 0, extra = 0;
        if (!r.nextInt(key) || !r.nextInt(velocity) || !r.nextInt(channel) || !r.nextInt(pedal) ||
            !r.restInt(extra))
            return false;
        // Channel -1 is the on-screen keyboard's own: any channel.
        if (key < 0 || key > 127 || velocity < 0 || velocity > 127 || channel < -1 ||
            channel > 15 || pedal < -1 || pedal > 127)
            return false;
        synth_->handleNoteEvent(static_cast<int32_t>(key), static_cast<int32_t>(velocity),
                                static_cast<int32_t>(channel), static_cast<int32_t>(pedal));
        setKeyState(CTavorSorrel::kKeyboardTag, static_cast<int32_t>(key), velocity != 0 ? 1 : 0);
        return true;
    }
    if (isMessage(message, msg::kArpSteps))
    {
        if (!readText(message, msg::kArpSteps, text, sizeof text)) return false;
        FieldReader r(text);
        int64_t id = 0, count = 0;
        if (!r.nextInt(id) || !r.nextInt(count)) return false;
        if (id < pid::kStepRowExt1 || id > pid::kStepRowMute || count < 0 || count > 16)
            return false;
        float values[16] = {};
        for (int64_t i = 0; i < count; ++i)
        {
            double v = 0.0;
            if (!r.nextFloat(v)) return false;
            values[i] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
        }
        const auto pid = static_cast<ParamId>(id);
        if (count == 16) synth_->setArpStepValues(pid, values);
        synth_->setParameter(pid, 0.0f);
        return true;
    }
    return false;
}
