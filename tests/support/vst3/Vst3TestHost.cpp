/*
 * Implements the test host. PluginModule loads the bundle once and hands out its factory.
 * PluginPair creates processor and controller from that factory and connects them through two
 * recording MessageRelay objects. It then renders stereo blocks through processStereo. The event,
 * parameter-queue and message classes are plain vectors behind the SDK interfaces. PluginPair's
 * steps run in a fixed order: create, initialise, connect, set up processing, activate. Its
 * destructor undoes them in reverse.
 */
#include "support/vst3/Vst3TestHost.h"

#include "support/PrivateLibraryCopy.h"

#include "pluginterfaces/vst/ivstattributes.h"
#include "public.sdk/source/common/memorystream.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vst3test
{
PluginModule& PluginModule::instance()
{
    // A function-local static is built on the first call and lives until the process ends, so the
    // library stays loaded for every test.
    static PluginModule module;
    return module;
}

PluginModule::PluginModule()
{
    // A failure leaves handle_ null and error_ set, which loaded() and error() report.
    handle_ = enter(false);
}

void* PluginModule::enter(bool copy)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than at
    // first use; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* handle = copy ? privatelibrary::open(TS_VST3_BUNDLE_SO)
                        : dlopen(TS_VST3_BUNDLE_SO, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* e = dlerror();
        error_ = e != nullptr ? e : "dlopen failed";
        return nullptr;
    }
    using Entry = bool (*)(void*);
    // The bundle's ModuleEntry must succeed, given the library handle, before its factory is used.
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    if (entry == nullptr || !entry(handle))
    {
        error_ = "ModuleEntry missing or failed";
        return nullptr;
    }
    return handle;
}

void PluginModule::loadPristine()
{
    if (handle_ == nullptr) return;
    // handle_ moves to the copy only when the copy entered; otherwise the earlier handle stays in
    // use and error_ holds the reason.
    if (void* copy = enter(true); copy != nullptr) handle_ = copy;
}

IPluginFactory* PluginModule::factory()
{
    if (handle_ == nullptr) return nullptr;
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    auto get = reinterpret_cast<GetFactory>(dlsym(handle_, "GetPluginFactory"));
    return get != nullptr ? get() : nullptr;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    // Negative and past-end indices answer kInvalidArgument without touching the vector.
    if (index < 0 || index >= static_cast<int32>(events.size())) return kInvalidArgument;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    events.push_back(e);
    return kResultOk;
}

void EventList::noteOn(int32 offset, int16 pitch, float velocity, int16 channel)
{
    // Zero-initialised, so fields not set below, such as bus index and flags, stay zero; noteId -1
    // means the note carries no id.
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.channel = channel;
    e.noteOn.noteId = -1;
    events.push_back(e);
}

void EventList::noteOff(int32 offset, int16 pitch, float velocity, int16 channel)
{
    Event e{};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.channel = channel;
    e.noteOff.noteId = -1;
    events.push_back(e);
}

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& offset, ParamValue& value)
{
    if (index < 0 || index >= static_cast<int32>(points_.size())) return kInvalidArgument;
    offset = points_[static_cast<size_t>(index)].first;
    value = points_[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamQueue::addPoint(int32 offset, ParamValue value, int32& index)
{
    // The reported index is the position before the append, so the first point gets 0; points are
    // kept in the order added, not sorted by offset.
    index = static_cast<int32>(points_.size());
    points_.emplace_back(offset, value);
    return kResultOk;
}

IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= static_cast<int32>(queues_.size())) return nullptr;
    return queues_[static_cast<size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const ParamID& id, int32& index)
{
    // A second change for an id lands in that id's existing queue, so getParameterCount counts
    // distinct ids: add(5, 0, 0.1) then add(5, 64, 0.2) give one queue with two points.
    for (size_t i = 0; i < queues_.size(); ++i)
    {
        if (queues_[i]->getParameterId() == id)
        {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    index = static_cast<int32>(queues_.size());
    queues_.push_back(std::make_unique<ParamQueue>(id));
    return queues_.back().get();
}

void ParamChanges::add(ParamID id, int32 offset, ParamValue value)
{
    int32 index = 0;
    IParamValueQueue* q = addParameterData(id, index);
    // index is reused as addPoint's out parameter, and the value it receives is not used.
    q->addPoint(offset, value, index);
}

std::string RecordedMessage::text() const
{
    // Stops at the first NUL; setText stores one, so a text round-trips unchanged, and a block
    // without a NUL is taken whole.
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
}

tresult PLUGIN_API MessageRelay::notify(IMessage* message)
{
    // Read before the other half takes the message, counted after: whoever waits for the count
    // finds that half's new state.
    RecordedMessage r;
    // A message without an id is still handed on, but it is neither recorded nor counted.
    const bool recorded = message != nullptr && message->getMessageID() != nullptr;
    if (recorded)
    {
        r.id = message->getMessageID();
        if (IAttributeList* a = message->getAttributes(); a != nullptr)
        {
            int64 v = 0;
            const void* data = nullptr;
            uint32 size = 0;
            // The SDK's attribute list answers an integer for any kind of attribute, so a
            // block is looked for first.
            if (a->getBinary(r.id.c_str(), data, size) == kResultOk && data != nullptr && size > 0)
            {
                const auto* bytes = static_cast<const uint8_t*>(data);
                r.data.assign(bytes, bytes + size);
            }
            else if (a->getInt(r.id.c_str(), v) == kResultOk)
            {
                r.hasInt = true;
                r.intValue = v;
            }
        }
    }
    // Without a peer, the message is only recorded and kResultOk is answered.
    const tresult result = peer != nullptr ? peer->notify(message) : kResultOk;
    if (recorded && keep)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages.push_back(std::move(r));
    }
    // passed grows even when keep is false, so waiting on it works in either mode.
    if (recorded) passed.fetch_add(1);
    return result;
}

int32 MessageRelay::count(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32>(std::count_if(messages.begin(), messages.end(),
                                            [&](const RecordedMessage& m) { return m.id == id; }));
}

const RecordedMessage* MessageRelay::last(const std::string& id) const
{
    // Scans from the end, so the newest message with that id is returned; the pointer is valid
    // only until messages next grows.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

int32 ComponentHandler::restartCount(int32 flags)
{
    // flags is a mask, so a restart counts when it shares any bit: with flags 0x3, restarts
    // carrying 0x1 or 0x2 both count.
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int32>(std::count_if(restarts.begin(), restarts.end(),
                                            [flags](int32 f) { return (f & flags) != 0; }));
}

IPtr<IMessage> makeMessage(const char* id)
{
    // owned adopts the new object's initial reference without adding one, so the returned pointer
    // holds the only reference.
    auto message = owned(new HostMessage());
    message->setMessageID(id);
    return message;
}

void setText(IMessage* message, const char* id, const std::string& text)
{
    // The size includes the terminating NUL, which RecordedMessage::text uses to find the end.
    message->getAttributes()->setBinary(id, text.c_str(), static_cast<uint32>(text.size() + 1));
}

PluginPair::PluginPair(double rate, int32 maxBlock, bool activate, FUnknown* processorContext,
                       Wiring wiring)
    : sampleRate(rate)
{
    const bool alone = wiring == Wiring::ProcessorAlone;
    IPluginFactory* factory = PluginModule::instance().factory();
    if (factory == nullptr) return;
    PClassInfo info{};
    TUID processorCid{};
    TUID controllerCid{};
    // Every class is scanned; when several share a category, the last one wins.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        factory->getClassInfo(i, &info);
        if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
            std::memcpy(processorCid, info.cid, sizeof(TUID));
        if (std::strcmp(info.category, kVstComponentControllerClass) == 0)
            std::memcpy(controllerCid, info.cid, sizeof(TUID));
    }
    factory->createInstance(processorCid, IComponent::iid, reinterpret_cast<void**>(&component));
    if (!alone)
        factory->createInstance(controllerCid, IEditController::iid,
                                reinterpret_cast<void**>(&controller));
    // factory() returned a new reference, released here; the created instances keep their own.
    factory->release();
    // Each early return leaves ok_ false; the destructor still cleans up whatever was obtained,
    // since it checks every pointer for null.
    if (component == nullptr || (!alone && controller == nullptr)) return;
    FUnknown* context = processorContext != nullptr ? processorContext : &host;
    if (component->initialize(context) != kResultOk ||
        (!alone && controller->initialize(&host) != kResultOk))
        return;
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    if (processor == nullptr) return;
    if (!alone)
    {
        component->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&processorPoint));
        controller->queryInterface(IConnectionPoint::iid,
                                   reinterpret_cast<void**>(&controllerPoint));
        if (processorPoint == nullptr || controllerPoint == nullptr) return;
        controller->setComponentHandler(&handler);
        // Each relay forwards to the opposite half's point, and each half connects to a relay
        // rather than directly to the other half, so every message passes through a recorder.
        toController.peer = controllerPoint;
        toProcessor.peer = processorPoint;
        processorPoint->connect(&toController);
        controllerPoint->connect(&toProcessor);
    }

    // Fields in order: process mode, sample size, largest block and sample rate.
    ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    if (processor->setupProcessing(setup) != kResultOk) return;
    // Sized for the largest block; processStereo grows them if a caller asks for more.
    left.assign(static_cast<size_t>(maxBlock), 0.0f);
    right.assign(static_cast<size_t>(maxBlock), 0.0f);
    if (activate)
    {
        component->setActive(true);
        processor->setProcessing(true);
        // active_ tells the destructor that processing must be stopped and the component
        // deactivated.
        active_ = true;
    }
    ok_ = true;
}

PluginPair::~PluginPair()
{
    // Deactivation runs in the reverse order of activation, before anything is disconnected or
    // terminated.
    if (active_)
    {
        processor->setProcessing(false);
        component->setActive(false);
    }
    // Disconnecting comes before release and terminate, so neither half keeps a relay as its
    // partner while the other half goes away.
    if (processorPoint != nullptr) processorPoint->disconnect(&toController);
    if (controllerPoint != nullptr) controllerPoint->disconnect(&toProcessor);
    if (processorPoint != nullptr) processorPoint->release();
    if (controllerPoint != nullptr) controllerPoint->release();
    if (processor != nullptr) processor->release();
    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

std::vector<uint8_t> wrapVst2Chunk(const std::vector<uint8_t>& chunk, uint32_t fxId,
                                   const char* bankMagic)
{
    std::vector<uint8_t> out;
    // Writes exactly four characters, so bankMagic must hold at least four.
    const auto tag = [&](const char* text)
    {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(text[i]));
    };
    const auto word = [&](uint32_t v)
    {
        // Big-endian: word(8) writes 00 00 00 08.
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
    };
    tag("VstW");
    word(8); // the header: version and bypass
    word(1);
    word(0);
    tag("CcnK");
    // The bank's size counts what follows it: 148 bytes of header, the chunk's size and bytes.
    word(static_cast<uint32_t>(152 + chunk.size()));
    tag(bankMagic);
    word(2);    // bank version
    word(fxId); // the plug-in's id
    word(1);    // its version
    word(1);    // programs
    word(0);    // current program
    // The header counts 4 + 5 × 4 + 124 = 148 bytes. For a 100-byte chunk, the bank size is 252
    // and the whole output is 4 + 12 + 4 + 4 + 252 = 276 bytes.
    out.insert(out.end(), 124, 0);
    word(static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

tresult processStereo(IAudioProcessor& processor, int32 frames, std::vector<float>& left,
                      std::vector<float>& right, EventList* events, ParamChanges* changes,
                      ProcessContext* context, int32 processMode)
{
    // The buffers only grow, never shrink, so samples past `frames` may hold an earlier longer
    // block.
    if (frames > static_cast<int32>(left.size()))
    {
        left.resize(static_cast<size_t>(frames));
        right.resize(static_cast<size_t>(frames));
    }
    // The channel pointer array lives on this call's stack; the processor writes straight into the
    // two vectors.
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ProcessData data{};
    data.processMode = processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // No audio inputs: the processor gets only events, parameter changes and its single stereo
    // output bus.
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputEvents = events;
    data.inputParameterChanges = changes;
    data.processContext = context;
    return processor.process(data);
}

tresult PluginPair::process(int32 frames, EventList* events, ParamChanges* changes,
                            ProcessContext* context)
{
    return processStereo(*processor, frames, left, right, events, changes, context, processMode);
}

float PluginPair::renderPeak(int32 frames, int32 block)
{
    float peak = 0.0f;
    // The last block takes what is left: 12000 frames at 512 give 23 full blocks (11776 frames)
    // and one of 224.
    for (int32 done = 0; done < frames; done += block)
    {
        const int32 n = std::min(block, frames - done);
        process(n);
        // Only the first n samples belong to this block, so only those are examined.
        for (int32 i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(left[static_cast<size_t>(i)]),
                             std::fabs(right[static_cast<size_t>(i)])});
    }
    return peak;
}

float PluginPair::notePeak()
{
    // At 48 kHz, 12000 frames are a quarter second, 24000 half a second and 96000 two seconds. The
    // 64-frame blocks that carry note-on and note-off are not part of the returned peak.
    renderPeak(12000, 512);
    EventList on;
    on.noteOn(0, 60, 0.8f);
    process(64, &on);
    const float peak = renderPeak(24000, 512);
    EventList off;
    off.noteOff(0, 60);
    process(64, &off);
    renderPeak(96000, 512);
    return peak;
}

std::string PluginPair::valueText(ParamID id)
{
    // With Wiring::ProcessorAlone there is no controller, and "" is answered.
    if (controller == nullptr) return "";
    String128 text{};
    controller->getParamStringByValue(id, controller->getParamNormalized(id), text);
    std::string out;
    // Each UTF-16 unit is narrowed to a char up to the terminator; text is zero-initialised, so
    // the loop also ends when nothing was written.
    for (int32 i = 0; text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

std::vector<uint8_t> PluginPair::state()
{
    auto stream = owned(new MemoryStream());
    // The stream starts empty, so seeking to its end yields the number of bytes getState wrote.
    if (component->getState(stream) != kResultOk) return {};
    int64 size = 0;
    stream->seek(0, IBStream::kIBSeekEnd, &size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream->getData());
    return std::vector<uint8_t>(bytes, bytes + size);
}
} // namespace vst3test
