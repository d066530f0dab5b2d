// Vst3TestHost: a small VST 3 host for tests. It loads the plug-in bundle with dlopen, goes
// through the module's factory, connects processor and controller through recording relays,
// and processes blocks with events, parameter changes and a process context.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vst3test
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// Host objects that live on the stack of a test answer no interface and count no references.
#define VST3TEST_STACK_OBJECT                                                                      \
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override                             \
    {                                                                                              \
        *obj = nullptr;                                                                            \
        return kNoInterface;                                                                       \
    }                                                                                              \
    uint32 PLUGIN_API addRef() override                                                            \
    {                                                                                              \
        return 1;                                                                                  \
    }                                                                                              \
    uint32 PLUGIN_API release() override                                                           \
    {                                                                                              \
        return 1;                                                                                  \
    }

// The plug-in module, loaded once per test process and kept loaded.
class PluginModule
{
public:
    static PluginModule& instance();
    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // A new reference to the module's factory (the caller releases it), or null.
    IPluginFactory* factory();
    // In a child process forked from one that used the module already: loads it again from a
    // copy, whose statics are as a freshly started host process finds them; the factory is the
    // copy's from then on. Nothing when the module was not loaded.
    void loadPristine();

private:
    PluginModule();
    // Opens the module's library (`copy`: from a private copy) and enters it; null on failure.
    void* enter(bool copy);
    void* handle_ = nullptr;
    std::string error_;
};

class EventList : public IEventList
{
public:
    VST3TEST_STACK_OBJECT
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override;
    tresult PLUGIN_API addEvent(Event& e) override;

    void noteOn(int32 offset, int16 pitch, float velocity, int16 channel = 0);
    void noteOff(int32 offset, int16 pitch, float velocity = 0.0f, int16 channel = 0);
    std::vector<Event> events;
};

class ParamQueue : public IParamValueQueue
{
public:
    VST3TEST_STACK_OBJECT
    explicit ParamQueue(ParamID id) : id_(id) {}
    ParamID PLUGIN_API getParameterId() override { return id_; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points_.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override;

private:
    ParamID id_;
    std::vector<std::pair<int32, ParamValue>> points_;
};

class ParamChanges : public IParameterChanges
{
public:
    VST3TEST_STACK_OBJECT
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;
    void add(ParamID id, int32 offset, ParamValue value);

private:
    std::vector<std::unique_ptr<ParamQueue>> queues_;
};

// Records edits, restarts and the plug-in's notices that the project changed (setDirty, which a
// plug-in may send from its own thread).
class ComponentHandler : public IComponentHandler, public IComponentHandler2
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid))
        {
            *obj = static_cast<IComponentHandler2*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API setDirty(TBool state) override
    {
        (state != 0 ? dirtied : cleaned).fetch_add(1);
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kNotImplemented; }
    tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }
    std::atomic<int32> dirtied{0};
    std::atomic<int32> cleaned{0};

    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override
    {
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        restarts.push_back(flags);
        return kResultOk;
    }
    // How many restarts carried `flags` (safe while a plug-in thread restarts).
    int32 restartCount(int32 flags);
    std::mutex mutex;
    std::vector<int32> restarts;
    int32 edits = 0;
};

// One message as it passed: its id, and its payload when it was an integer or a block of bytes.
struct RecordedMessage
{
    std::string id;
    bool hasInt = false;
    int64 intValue = 0;
    std::vector<uint8_t> data;
    std::string text() const; // the block as a text (up to its NUL)
};

// Sits between the two halves: hands every message on, then records it, so that a message counts
// once the other half has taken it (a test that sees a count grow may read that half's new state
// at once, whatever thread sent the message). Recording and count may happen on different threads
// (a plug-in's own thread sends too); `messages` and `last` are for tests that send from one
// thread only. A message sent while the other half takes one is recorded first.
class MessageRelay : public IConnectionPoint
{
public:
    VST3TEST_STACK_OBJECT
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(IMessage* message) override;

    IConnectionPoint* peer = nullptr;
    std::vector<RecordedMessage> messages;
    // False: messages are handed on and counted, not kept (a session of minutes with an editor
    // open passes about a thousand notices a second).
    bool keep = true;
    // Messages with an id handed on so far, kept or not; while `keep`, the first `passed` of
    // `messages` are complete.
    std::atomic<int64> passed{0};
    int32 count(const std::string& id) const;
    const RecordedMessage* last(const std::string& id) const;

private:
    mutable std::mutex mutex_;
};

// A message built by the test, as a host would carry it.
IPtr<IMessage> makeMessage(const char* id);
void setText(IMessage* message, const char* id, const std::string& text);

// One block of stereo output rendered by a processor into `left` and `right` (grown to the
// block's length when shorter), in the given process mode (an export renders kOffline); answers
// process's result.
tresult processStereo(IAudioProcessor& processor, int32 frames, std::vector<float>& left,
                      std::vector<float>& right, EventList* events = nullptr,
                      ParamChanges* changes = nullptr, ProcessContext* context = nullptr,
                      int32 processMode = kRealtime);

// A VST 2 plug-in's chunk as a host hands it to the VST 3 plug-in that replaces it in a project:
// "VstW", the size of the header that follows (8), its version (1) and bypass flag, then the VST 2
// chunk bank: "CcnK", the bank's size, `bankMagic` ("FBCh" for a chunk), its version (2), the
// plug-in's id, its version, one program, the current program and 124 reserved bytes, the chunk's
// size and its bytes. Every number is big-endian.
std::vector<uint8_t> wrapVst2Chunk(const std::vector<uint8_t>& chunk, uint32_t fxId,
                                   const char* bankMagic = "FBCh");

// Processor and controller from the module's factory, initialised, connected and active; or,
// `Wiring::ProcessorAlone`, the processor only (a host that drives the audio processor alone:
// initialise, set up, activate, process; no controller, no connection, no run loop). The
// processor takes `processorContext` as its host context when one is given (a host with a run
// loop, on whose thread its idle timer then ticks), else `host`.
class PluginPair
{
public:
    enum class Wiring
    {
        Pair,
        ProcessorAlone,
    };
    explicit PluginPair(double sampleRate = 48000.0, int32 maxBlock = 8192, bool activate = true,
                        FUnknown* processorContext = nullptr, Wiring wiring = Wiring::Pair);
    ~PluginPair();
    PluginPair(const PluginPair&) = delete;
    PluginPair& operator=(const PluginPair&) = delete;

    bool ok() const { return ok_; }
    // Renders a block into `left` and `right`; answers process's result.
    tresult process(int32 frames, EventList* events = nullptr, ParamChanges* changes = nullptr,
                    ProcessContext* context = nullptr);
    // The peak of both channels over `frames` frames rendered in blocks of `block`.
    float renderPeak(int32 frames, int32 block);
    // The peak of a held middle C after a program fade, released afterwards until silent.
    float notePeak();
    // The processor's state as a host saves it (empty when getState fails).
    std::vector<uint8_t> state();
    // The controller's text for a parameter's current value ("" without a controller).
    std::string valueText(ParamID id);

    HostApplication host;
    ComponentHandler handler;
    MessageRelay toController; // what the processor sends
    MessageRelay toProcessor;  // what the controller sends
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* processorPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    std::vector<float> left;
    std::vector<float> right;
    double sampleRate;
    // The mode of every block process renders (an export sets kOffline).
    int32 processMode = kRealtime;

private:
    bool ok_ = false;
    bool active_ = false;
};
} // namespace vst3test
