#include "formats/vst2/CTavorSorrelVST2.h"

#include "formats/vst2/TavorSorrelEditVST2.h"

#include "formats/vst2/Vst2ParamNumbering.h"
#include "presets/FactoryLibrary.h"
#include "synth/CTavorSorrel.h"
#include "synth/VstHostTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// The process-wide registration and the housekeeping's clock, under the process-wide lock.
CTavorSorrelVST2* instanceTable[CTavorSorrelVST2::kMaxInstances] = {};
std::atomic<int32_t> instanceCount{0};
bool idleEverRan = false;
uint32_t lastIdleMs = 0;
// When the host last idled us; the worker stays out while it keeps doing so.
std::atomic<bool> hostIdleSeen{false};
std::atomic<uint32_t> lastHostIdleMs{0};
// Set after a program or a state was handed over; cleared by the thread that takes them all.
std::atomic<bool> handOversWaiting{false};
// How many holds of the process lock this thread has (LockHold and the taking of hand-overs).
thread_local int32_t lockHoldDepth = 0;

// The VST 2 convention: 64 characters of label, then flags, arrangement type and a short label
// of 8; hosts need not provide the reserved bytes after them.
constexpr size_t kHostPinBytes = offsetof(VstPinProperties, future);

// The host's notice kinds 0..4 and the codes sent for them.
constexpr uint8_t kVendorNoticeCodes[] = {0, 6, 3, 10, 17};
constexpr int32_t kVendorNoticeIndex = ('K' << 24) | ('I' << 16) | 20;
} // namespace

CTavorSorrelVST2::CTavorSorrelVST2(vst2::HostCallback hostCallback)
    : CTavorSorrelVST2(hostCallback, FactoryLibrary::presetFolder())
{
}

CTavorSorrelVST2::CTavorSorrelVST2(vst2::HostCallback hostCallback, const std::string& presetFolder)
    : AudioEffectX(hostCallback, 1, 0)
{
    {
        LockHold hold;
        ++instanceCount;
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        setNumInputs(0);
        isSynth();
        setUniqueID(kUniqueId);

        synth_ = std::make_unique<CTavorSorrel>(true, presetFolder);
        synth_->initialize(this, this);
        projectWatch_.adopt(*synth_);

        auto* editor = new TavorSorrelEditVST2(this, synth_->guiSizeIndex(),
                                               synth_->downsizeAtLaunch() != 0 ? 1 : 0);
        editor->setKnobMode(TavorSorrelEditVST2::kKnobModeLinear);

        for (int32_t i = 0; i < kMaxInstances; ++i)
        {
            if (instanceTable[i] == nullptr)
            {
                instanceTable[i] = this;
                slot_ = i;
                break;
            }
        }
    }
    // The worker's tick takes the lock: attaching with it held could wait on a running tick.
    IdleWorker::attach(this);
}

CTavorSorrelVST2::~CTavorSorrelVST2()
{
    // First no tick of this object's, then (under the lock, which another object's tick holds
    // while it runs every registered synth object) out of the table before anything goes.
    IdleWorker::detach(this);
    LockHold hold;
    if (slot_ >= 0 && instanceTable[slot_] == this) instanceTable[slot_] = nullptr;
    // The editor and every toolkit object it built go first, while the synth object they call
    // still exists; the synth object then, while this object still answers its callbacks.
    setEditor(nullptr);
    synth_.reset();
    --instanceCount;
}

std::recursive_mutex& CTavorSorrelVST2::processLock()
{
    // Never destroyed: the last plug-in object may go from a static destructor.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

CTavorSorrelVST2::LockHold::LockHold() : lock_(processLock())
{
    ++lockHoldDepth;
}

CTavorSorrelVST2::LockHold::LockHold(std::try_to_lock_t) : lock_(processLock(), std::try_to_lock)
{
    if (lock_.owns_lock()) ++lockHoldDepth;
}

CTavorSorrelVST2::LockHold::~LockHold()
{
    if (!lock_.owns_lock()) return;
    lock_.unlock();
    if (--lockHoldDepth == 0) takeWaitingHandOvers();
}

void CTavorSorrelVST2::takeWaitingHandOvers()
{
    // A thread that hands over sets the mark, then comes here; a holder comes here as it lets
    // go. Whichever of them comes last finds the lock free, or its holder still to come.
    while (handOversWaiting.load())
    {
        std::unique_lock<std::recursive_mutex> lock(processLock(), std::try_to_lock);
        if (!lock.owns_lock()) return;
        ++lockHoldDepth;
        handOversWaiting.store(false);
        for (CTavorSorrelVST2* instance : instanceTable)
            if (instance != nullptr && instance->synth_) instance->takeHandedOver();
        --lockHoldDepth;
    }
}

int32_t CTavorSorrelVST2::liveInstances()
{
    return instanceCount.load();
}

TavorSorrelEditVST2* CTavorSorrelVST2::vst2Editor() const
{
    return static_cast<TavorSorrelEditVST2*>(getEditor());
}

bool CTavorSorrelVST2::idleAllInstances(uint32_t nowMs)
{
    LockHold hold;
    if (idleEverRan && nowMs - lastIdleMs < kIdleIntervalMs) return false;
    idleEverRan = true;
    lastIdleMs = nowMs;
    for (CTavorSorrelVST2* instance : instanceTable)
    {
        if (instance == nullptr || !instance->synth_) continue;
        instance->takeHandedOver();
        instance->synth_->idleProcessor();
        instance->tellHostOfChange();
    }
    return true;
}

void CTavorSorrelVST2::tellHostOfChange()
{
    if (projectWatch_.changed(*synth_)) updateDisplay();
}

vst2::IntPtr CTavorSorrelVST2::handOver(int32_t opcode, int32_t index, vst2::IntPtr value,
                                        void* ptr)
{
    if (opcode == vst2::effSetProgram)
    {
        if (value < 0 || value >= getAeffect()->numPrograms) return 0;
        // The keys pressed from now on wait for the program until it is taken (one load for
        // however many programs replace one another meanwhile).
        if (!programLoadHandedOver_.exchange(true)) synth_->soundLoadBegins();
        handedOverProgram_.store(static_cast<int32_t>(value));
        handOversWaiting.store(true);
        return 0;
    }
    // A state is checked here, so the host learns at once whether it was taken.
    const auto size = static_cast<size_t>(value);
    const bool noBlock = size == 0 && index == 0;
    if (ptr == nullptr || value < 0 || value > INT32_MAX || !synth_->isInitialised() ||
        (!noBlock && !StateChunk::isValid(ptr, std::min(size, StateChunk::kBytes))))
        return 0;
    // One writer at a time: a host thread whose lock was taken and a block's own thread (a host
    // that restores from its answer to the time request) may hand over at once. Other threads
    // wait for the copy of a few microseconds; the block's thread never waits: it is refused,
    // as the host is told.
    if (synth_->runsBlockOnThisThread())
    {
        if (handingOver_.exchange(true)) return 0;
    }
    else
    {
        while (handingOver_.exchange(true)) std::this_thread::yield();
    }
    // What follows the block is the controller map's record; one longer than any map's is
    // handed on as a single byte, which setChunk refuses as damaged, as it would the whole.
    // The keys pressed from now on wait for the restore until it is taken.
    if (!chunkLoadHandedOver_.exchange(true)) synth_->soundLoadBegins();
    ChunkBlock& block = handedOverChunk_.writeMemory();
    block.size = static_cast<int32_t>(size <= sizeof block.bytes ? size : StateChunk::kBytes + 1);
    block.isPreset = index != 0;
    std::memcpy(block.bytes, ptr, static_cast<size_t>(block.size));
    handedOverChunk_.publish();
    handingOver_.store(false);
    handOversWaiting.store(true);
    return 1;
}

void CTavorSorrelVST2::takeHandedOver()
{
    // A restored state tells the host nothing: it is what the host keeps. Each load handed over
    // ends once what was handed over is taken (its own load scope has begun by then); one handed
    // over while this runs is counted again and ended by the next take.
    const bool chunkCounted = chunkLoadHandedOver_.exchange(false);
    if (handedOverChunk_.take(*takenChunk_))
        setChunk(takenChunk_->bytes, takenChunk_->size, takenChunk_->isPreset);
    if (chunkCounted) synth_->soundLoadEnds();
    const bool programCounted = programLoadHandedOver_.exchange(false);
    const int32_t program = handedOverProgram_.exchange(-1);
    if (program >= 0) setProgram(program);
    if (programCounted) synth_->soundLoadEnds();
}

bool CTavorSorrelVST2::hasHandedOverRequest() const
{
    return handedOverChunk_.pending() || handedOverProgram_.load() >= 0;
}

void CTavorSorrelVST2::hostIdle()
{
    const uint32_t now = AEffGUIEditor::getTicks();
    lastHostIdleMs.store(now);
    hostIdleSeen.store(true);
    idleAllInstances(now);
}

void CTavorSorrelVST2::workerTick()
{
    const uint32_t now = AEffGUIEditor::getTicks();
    // A program change is taken at once, whoever else drives the housekeeping: the keys pressed
    // with it wait for it.
    if (synth_->programChangePending() != 0 && !synth_->programChangesLoadedWhileRendering())
    {
        LockHold hold;
        if (synth_->loadPendingProgramChange()) tellHostOfChange();
    }
    if (hostIdleSeen.load() && now - lastHostIdleMs.load() < kHostIdleQuietMs) return;
    idleAllInstances(now);
}

void CTavorSorrelVST2::open()
{
    // The host holds the record now: the first call back to it is safe.
    if (synth_->isInitialised()) updateDisplay();
}

void CTavorSorrelVST2::resume()
{
    // A new render begins: one that ran ahead before (an export) says nothing of its pace.
    synth_->restartRenderPace();
    synth_->resume();
}

void CTavorSorrelVST2::suspend()
{
    synth_->blocksStopped();
}

int32_t CTavorSorrelVST2::stopProcess()
{
    synth_->blocksStopped();
    return 0;
}

void CTavorSorrelVST2::setSampleRate(float sampleRate)
{
    if (!(sampleRate >= 1.0f) || sampleRate > 1.0e7f) return;
    AudioEffectX::setSampleRate(sampleRate);
    synth_->setSampleRate(sampleRate);
}

void CTavorSorrelVST2::setBlockSize(int32_t frames)
{
    AudioEffectX::setBlockSize(frames);
    synth_->setBlockSize(frames);
}

void CTavorSorrelVST2::readProcessLevel()
{
    synth_->setOfflineRendering(callHost(vst2::audioMasterGetCurrentProcessLevel) ==
                                vst2::kVstProcessLevelOffline);
}

void CTavorSorrelVST2::loadProgramChangeWhileRendering()
{
    if (synth_->programChangePending() == 0) return;
    // The housekeeping may be running on another thread. A render that no deadline waits for may
    // wait for it, and takes what was handed over meanwhile as it lets go; a real-time render
    // far ahead of the clock never waits: the housekeeping that holds the lock may be loading
    // this very change, or waiting for a block, and takes it.
    if (synth_->offlineRendering())
    {
        LockHold hold;
        synth_->loadPendingProgramChange();
        return;
    }
    LockHold hold(std::try_to_lock);
    if (hold.held()) synth_->loadPendingProgramChange();
}

void CTavorSorrelVST2::processReplacing(float**, float** outputs, int32_t frames)
{
    if (outputs == nullptr || outputs[0] == nullptr || frames <= 0) return;
    readProcessLevel();
    if (synth_->programChangesLoadedWhileRendering()) loadProgramChangeWhileRendering();
    float* channels[2] = {outputs[0], outputs[1]};
    synth_->processBlock(nullptr, channels, frames);
}

void CTavorSorrelVST2::setParameter(ParamId id, float value)
{
    if (!std::isfinite(value)) return;
    synth_->setParameter(id, value);
}

float CTavorSorrelVST2::getParameter(int32_t id)
{
    return synth_->getParameter(id);
}

void CTavorSorrelVST2::setParameterAutomated(int32_t id, float value)
{
    if (id < 0 || !std::isfinite(value)) return;
    synth_->setDeferredUpdates(0);
    synth_->setParameter(id, value);
    synth_->setDeferredUpdates(1);
}

void CTavorSorrelVST2::setProgram(int32_t program)
{
    synth_->setProgram(program);
}

void CTavorSorrelVST2::getProgramName(char* text, size_t size)
{
    synth_->getProgramName(text, size);
}

void CTavorSorrelVST2::getParameterDisplay(int32_t index, char* text, size_t size)
{
    if (text == nullptr || size == 0) return;
    text[0] = '\0';
    const ParamId id = Vst2ParamNumbering::fromVst2(index);
    if (isParamId(id)) synth_->getParameterDisplay(id, text, size);
}

void CTavorSorrelVST2::getParameterName(int32_t index, char* text, size_t size)
{
    if (text == nullptr || size == 0) return;
    copyToHost(text, Vst2ParamNumbering::shortName(index), static_cast<int32_t>(size) - 1);
}

int32_t CTavorSorrelVST2::getChunk(void** data, bool isPreset)
{
    return synth_->getChunk(data, isPreset);
}

int32_t CTavorSorrelVST2::setChunk(const void* data, int32_t size, bool isPreset)
{
    // A project's state that carries no block starts the instance again from the start-up state,
    // as a new instance starts.
    int32_t result = 1;
    if (size == 0 && !isPreset)
        synth_->loadStartupState();
    else
        result = synth_->setChunk(data, size, isPreset);
    // The host restored this state: it knows it, and is not told of it.
    if (result != 0) projectWatch_.adopt(*synth_);
    return result;
}

bool CTavorSorrelVST2::getParameterProperties(int32_t index, void* properties)
{
    return synth_->getParameterProperties(Vst2ParamNumbering::fromVst2(index), properties);
}

bool CTavorSorrelVST2::getInputProperties(int32_t index, VstPinProperties* properties)
{
    if (properties == nullptr) return false;
    VstPinProperties copy{};
    std::memcpy(&copy, properties, kHostPinBytes);
    if (!synth_->getInputProperties(index, &copy)) return false;
    std::memcpy(properties, &copy, kHostPinBytes);
    return true;
}

bool CTavorSorrelVST2::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    if (properties == nullptr) return false;
    VstPinProperties copy{};
    std::memcpy(&copy, properties, kHostPinBytes);
    if (!synth_->getOutputProperties(index, &copy)) return false;
    std::memcpy(properties, &copy, kHostPinBytes);
    return true;
}

bool CTavorSorrelVST2::setBypass(bool bypass)
{
    // The host's bypass is the instrument's General On/Off switch; the host knows it moved it,
    // so its project has not changed by it.
    projectWatch_.hostSwitched(!bypass);
    return synth_->setBypass(bypass);
}

int32_t CTavorSorrelVST2::processEvents(const void* events)
{
    // Told before the events are decoded, so that the housekeeping leaves an offline render's
    // program change to the block.
    readProcessLevel();
    return synth_->processEvents(events);
}

bool CTavorSorrelVST2::getEffectName(char* text, size_t size)
{
    return synth_->getEffectName(text, size);
}

bool CTavorSorrelVST2::getVendorString(char* text, size_t size)
{
    return synth_->getVendorString(text, size);
}

bool CTavorSorrelVST2::getProductString(char* text, size_t size)
{
    return synth_->getProductString(text, size);
}

vst2::IntPtr CTavorSorrelVST2::vendorSpecific(int32_t arg1, vst2::IntPtr arg2, void* ptr, float opt)
{
    return synth_->vendorSpecific(arg1, arg2, ptr, opt);
}

int32_t CTavorSorrelVST2::canDo(const char* text)
{
    return synth_->canDo(text);
}

void CTavorSorrelVST2::loadPresetAndUpdate(int32_t number)
{
    synth_->loadPreset(number);
    updateDisplay();
}

void CTavorSorrelVST2::sendHostVendorNotification(bool on, int32_t kind)
{
    if (kind < 0 || kind >= static_cast<int32_t>(sizeof kVendorNoticeCodes)) return;
    if (!canHostDo("NIMKPIVendorSpecificCallbacks")) return;
    uint8_t record[2] = {static_cast<uint8_t>(on ? 1 : 0), kVendorNoticeCodes[kind]};
    callHost(vst2::audioMasterVendorSpecific, kVendorNoticeIndex, 2, record, 0.0f);
}

const VstTimeInfo* CTavorSorrelVST2::getTimeInfo(int32_t)
{
    return getHostTimeInfo(kTimeInfoFilter);
}
