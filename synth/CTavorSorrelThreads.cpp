// CTavorSorrel: how the audio thread and the other threads share the object without the audio
// thread ever waiting.
//
// The memories' gate is one atomic word. A block (the outermost audio scope) sets its bit and owns
// the memories unless another thread's hold bit was set first; then it leaves the memories alone
// for the whole scope. A holding thread sets its bit and waits until no
// block owns the memories: the block that runs ends first, and blocks that begin meanwhile keep
// out. Either side sees the other's bit (both are read-modify-writes of one word), so the
// memories never have two writers, and a state saved under a hold is one block's values. A block
// kept out leaves a mark that the next block owning the memories clears; while blocks run a thread
// waits for that before it holds, so a thread that saves over and over never keeps two blocks in a
// row out. A hold asked on the thread that runs a block (a host that calls back from inside it)
// never waits: it proceeds as the block's owner, or is refused when the block found them held.
//
// What a block without the memories receives waits: a learned controller's latest value, the
// wheel and the bend are stored by the next scope that owns them, queued notes are played by the
// next block. A preset received as a whole while blocks run is staged; the block that begins
// after its fade-out takes it, then stores again the learned controllers moved meanwhile (they
// moved after the preset was chosen), and applies the whole sound while silent. While no block
// runs (none began lately, or the host said it stopped), the receiving thread, the next save or
// the idle tick takes it under a hold. A single value another thread hands over
// (handOverParameter) waits the same way, for the first scope that owns the memories. A change
// another thread makes under a hold (the editor's) is stored at once, and applied to the engine by
// that scope while blocks run: the engine has one writer, the block loop.
//
// Notes from other threads (the on-screen keyboard) wait in a bounded queue for the next block. A
// release that finds it full is owed instead: the block plays it after the queued events, so that
// it never comes before its note and no key is left sounding.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/Clock.h"
#include "platform/WaitBackoff.h"
#include "synth/CTavorSorrel.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace
{
// Blocks come at least this often while a host renders (8,192 frames at 44.1 kHz take 186 ms).
constexpr uint32_t kBlocksStoppedMs = 500;
// How long a hold waits for a moment between blocks before it waits for a block inside the hold.
constexpr std::chrono::microseconds kHoldPatience{1000};

size_t thisThread()
{
    // Never 0: 0 marks no holder.
    return std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1u;
}
} // namespace

CTavorSorrel::AudioScope::AudioScope(CTavorSorrel& synth) : synth_(synth)
{
    synth_.enterAudio();
}

CTavorSorrel::AudioScope::~AudioScope()
{
    synth_.leaveAudio();
}

CTavorSorrel::MemoryHold::MemoryHold(CTavorSorrel& synth, bool wait)
    : synth_(synth), kind_(synth.holdMemory(wait))
{
}

CTavorSorrel::MemoryHold::~MemoryHold()
{
    synth_.releaseMemory(kind_);
}

CTavorSorrel::EngineWrite::EngineWrite(CTavorSorrel& synth) : synth_(synth)
{
    if (synth_.engine_ == nullptr || synth_.runsBlockOnThisThread()) return;
    // Counted before the block's mark is read (both sequentially consistent): a block either is
    // seen and waited for, or sees the count and stays silent.
    synth_.engineWrites_.fetch_add(1);
    counted_ = true;
    platform::WaitBackoff backoff;
    while (synth_.audioInside_.load() != 0) backoff.pause();
}

CTavorSorrel::EngineWrite::~EngineWrite()
{
    if (counted_) synth_.engineWrites_.fetch_sub(1);
}

void CTavorSorrel::enterAudio()
{
    if (audioDepth_++ > 0) return;
    // An object without engine has no audio thread: its calls own the memories.
    if (engine_ == nullptr)
    {
        audioOwnsMemory_ = true;
        return;
    }
    // Marked inside before the rate flag is read (both sequentially consistent): a rate change
    // either sees this scope and waits for it, or this scope sees the change and leaves the
    // memories and the engine alone, as when another thread holds them.
    audioInside_.store(1);
    audioThread_.store(thisThread());
    lastBlockThread_.store(thisThread());
    if (sampleRateBusy_.load() != 0)
    {
        audioOwnsMemory_ = false;
        return;
    }
    // One change of the word: the block owns the memories (and clears the mark of a block kept
    // out), or, when a thread holds them, leaves its mark; a holder never slips in between. While
    // the host renders offline no deadline waits: the block waits for the holder (a copy of a few
    // microseconds) rather than leave its notes and stores to the next block, so an export plays
    // every event at the same sample however the housekeeping's saves fall.
    uint32_t gate = memoryGate_.load();
    platform::WaitBackoff backoff;
    while (true)
    {
        audioOwnsMemory_ = (gate & kMemoryHeld) == 0;
        // A holder that changes the engine waits for this block instead, which then stays silent.
        if (!audioOwnsMemory_ && offlineRendering_.load() && engineWrites_.load() == 0)
        {
            backoff.pause();
            gate = memoryGate_.load();
            continue;
        }
        const uint32_t next =
            audioOwnsMemory_ ? (gate | kAudioOwnsMemory) & ~kBlockKeptOut : gate | kBlockKeptOut;
        if (memoryGate_.compare_exchange_weak(gate, next)) break;
    }
    if (!audioOwnsMemory_) return;
    takeHandedParameters();
    if (anyDeferred_) replayDeferred();
}

void CTavorSorrel::leaveAudio()
{
    if (--audioDepth_ > 0) return;
    if (engine_ != nullptr)
    {
        if (audioOwnsMemory_) memoryGate_.fetch_and(~kAudioOwnsMemory);
        audioThread_.store(0);
        audioInside_.store(0);
    }
    audioOwnsMemory_ = true;
}

bool CTavorSorrel::runsBlockOnThisThread() const
{
    return engine_ != nullptr && audioThread_.load() == thisThread();
}

CTavorSorrel::HoldKind CTavorSorrel::holdMemory(bool wait)
{
    if (engine_ == nullptr) return HoldKind::AsBlockOwner;
    const size_t me = thisThread();
    // Asked from inside a block on its own thread: waiting would wait for this very block.
    if (audioThread_.load() == me)
        return audioOwnsMemory_ ? HoldKind::AsBlockOwner : HoldKind::Refused;
    if (memoryHolder_.load() == me)
    {
        ++memoryHoldDepth_;
        return HoldKind::Nested;
    }
    // The thread that runs the blocks, asking between two of them (a program change it loads
    // before the next block): the block that a kept-out mark waits for is its own next one, so
    // it never waits for the mark.
    const bool blockThread = lastBlockThread_.load() == me;
    // A hold begins between blocks if it can, so that the holding thread never holds the
    // memories while it waits (the system may stop it then, and every block that began meanwhile
    // would be kept out); a block that runs on and on is waited for inside the hold.
    const auto patience = std::chrono::steady_clock::now() + kHoldPatience;
    uint32_t gate = memoryGate_.load();
    uint32_t looks = 0;
    platform::WaitBackoff backoff;
    while (true)
    {
        const bool running = blocksRunning();
        const bool patient = !wait || std::chrono::steady_clock::now() < patience;
        // Another thread holds them, or (while blocks run) the last block was kept out: that
        // block's successor owns them first. Threads other than the audio thread may wait.
        const bool othersFirst =
            (gate & kMemoryHeld) != 0 || (running && !blockThread && (gate & kBlockKeptOut) != 0);
        if (othersFirst || (patient && (gate & kAudioOwnsMemory) != 0))
        {
            if (!wait) return HoldKind::Refused;
            // Looks often for a moment between blocks (they may be short), letting others run
            // now and then; waits for another thread without taking its time.
            if (othersFirst)
                backoff.pause();
            else if (++looks % 64 == 0)
                std::this_thread::yield();
            gate = memoryGate_.load();
            continue;
        }
        const uint32_t next = (gate | kMemoryHeld) & (running ? ~0u : ~kBlockKeptOut);
        if (memoryGate_.compare_exchange_weak(gate, next)) break;
    }
    memoryHolder_.store(me);
    memoryHoldDepth_ = 1;
    platform::WaitBackoff blockEnds;
    while ((memoryGate_.load() & kAudioOwnsMemory) != 0) blockEnds.pause();
    return HoldKind::Gate;
}

void CTavorSorrel::releaseMemory(HoldKind kind)
{
    if (kind != HoldKind::Gate && kind != HoldKind::Nested) return;
    if (--memoryHoldDepth_ > 0) return;
    memoryHolder_.store(0);
    memoryGate_.fetch_and(~kMemoryHeld);
}

bool CTavorSorrel::blocksRunning() const
{
    const uint32_t last = lastBlockMs_.load();
    return last != 0 && platform::tickCountMs() - last < kBlocksStoppedMs;
}

void CTavorSorrel::setPendingPreset(const PresetMemory& memory)
{
    if (record_ == nullptr) return;
    // Checked in the hand-over's own block: the current memory only ever holds a checked sound.
    PresetMemory& staged = stagedPreset_.writeMemory();
    std::memcpy(&staged, &memory, sizeof(PresetMemory));
    staged.terminateTexts();
    ParamTable::holdToRanges(staged);
    stagedPreset_.publish();
    if (!blocksRunning()) settleHandedOver(true);
}

void CTavorSorrel::blocksStopped()
{
    lastBlockMs_.store(0);
    restartRenderPace();
    settleHandedOver(false);
}

void CTavorSorrel::settleHandedOver(bool wait)
{
    if (!stagedPreset_.pending() && !anyHanded_.load()) return;
    MemoryHold hold(*this, wait);
    if (!hold.held()) return;
    const EngineWrite writing(*this);
    takeStagedPreset(false);
    takeHandedParameters();
}

void CTavorSorrel::takeStagedPreset(bool onAudioThread)
{
    // The memory is copied where the current one lies, which the preset manager already names:
    // the manager is left alone (a load on another thread may have it pointed at its scratch
    // memory while it reads a preset's files).
    if (record_ == nullptr || !stagedPreset_.take(record_->current())) return;
    for (int32_t index = 0; index < MidiLearn::kLearnableCount; ++index)
    {
        const float value = stagedLearned_[index];
        if (std::isnan(value)) continue;
        stagedLearned_[index] = kNoValue;
        applyLearnedValue(MidiLearn::learnableId(index), value, onAudioThread);
    }
}

void CTavorSorrel::replayDeferred()
{
    anyDeferred_ = false;
    for (int32_t index = 0; index < MidiLearn::kLearnableCount; ++index)
    {
        const float value = deferredLearned_[index];
        if (std::isnan(value)) continue;
        deferredLearned_[index] = kNoValue;
        moveLearned(index, value, true);
    }
    if (deferredWheel_ >= 0.0f)
        movePlayedController(pid::kModWheel, std::exchange(deferredWheel_, -1.0f), true);
    if (deferredBend_ >= 0.0f)
        movePlayedController(pid::kPitchBend, std::exchange(deferredBend_, -1.0f), true);
    if (!std::isnan(deferredPressure_))
        movePressure(std::exchange(deferredPressure_, kNoValue), -1, true);
    for (int32_t key = 0; key < 128; ++key)
        if (!std::isnan(deferredKeyPressure_[key]))
            movePressure(std::exchange(deferredKeyPressure_[key], kNoValue), key, true);
    if (!std::isnan(deferredExpression_))
        moveExpression(std::exchange(deferredExpression_, kNoValue), true);
}

void CTavorSorrel::movePressure(float value, int32_t key, bool ownsMemory)
{
    if (engine_ == nullptr) return;
    if (ownsMemory)
    {
        engine_->setPressure(value, key, -1);
        return;
    }
    (key >= 0 && key < 128 ? deferredKeyPressure_[key] : deferredPressure_) = value;
    anyDeferred_ = true;
}

void CTavorSorrel::moveExpression(float value, bool ownsMemory)
{
    if (engine_ == nullptr) return;
    if (ownsMemory)
    {
        engine_->setExpression(value, -1);
        return;
    }
    deferredExpression_ = value;
    anyDeferred_ = true;
}

void CTavorSorrel::movePlayedController(ParamId id, float value, bool ownsMemory)
{
    if (!ownsMemory)
    {
        (id == pid::kModWheel ? deferredWheel_ : deferredBend_) = value;
        anyDeferred_ = true;
        return;
    }
    storeParameterAs(id, value, false);
    if (parametersApplied_.load() != 0) applyParameterAs(id, false, 0);
}

void CTavorSorrel::handOverParameter(ParamId id, float value)
{
    if (id < 0 || id >= DirtyFlags::kCount || record_ == nullptr || !std::isfinite(value)) return;
    if (engine_ == nullptr || !blocksRunning())
    {
        MemoryHold hold(*this);
        if (hold.held())
        {
            const EngineWrite writing(*this);
            storeParameterAs(id, value, false);
            applyParameterAs(id, false, 0);
            return;
        }
    }
    handedValue_[id].store(value);
    anyHanded_.store(true);
}

void CTavorSorrel::takeHandedParameters()
{
    if (!anyHanded_.exchange(false)) return;
    for (ParamId id = 0; id < DirtyFlags::kCount; ++id)
    {
        // A change whose value is stored already: applied as it was made.
        const int32_t apply = handedApply_[id].exchange(0);
        if (apply != 0)
            applyParameterAs(id, (apply & kHandedAsChange) != 0, apply & kHandedModifiers);
        const float value = handedValue_[id].exchange(kNoValue);
        if (std::isnan(value)) continue;
        storeParameterAs(id, value, false);
        applyParameterAs(id, false, 0);
    }
}

namespace
{
// An owed pedal event in one word: its channel (-1..15) and its state (0..127).
int32_t packPedal(int32_t channel, int32_t pedal)
{
    return ((channel + 1) & 0xFF) << 8 | (pedal & 0xFF);
}
} // namespace

void CTavorSorrel::takeNoteRequests()
{
    // What was owed before the queue is taken follows events queued before it: each owed release
    // came after its note, which is queued now.
    int8_t owedChannel[128];
    int32_t owedPedal = -1;
    bool owedAllOff = false;
    const bool owed = anyOwed_.exchange(false);
    if (owed)
    {
        for (int32_t key = 0; key < 128; ++key)
            owedChannel[key] = static_cast<int8_t>(owedRelease_[key].exchange(0));
        owedPedal = owedPedal_.exchange(-1);
        owedAllOff = owedAllNotesOff_.exchange(0) != 0;
    }
    // A release that finds the block's queue full of releases marks the queue, which owes an
    // all-notes-off after its events; a load's all-notes-off (allNotesOffRequest_) is another
    // matter: it leaves the keys that wait for the new sound.
    MidiQueueEvent e;
    while (noteRequests_.take(e)) midiEventQueue_.append(e);
    if (!owed) return;
    if (owedPedal >= 0)
        midiEventQueue_.append(MidiQueueEvent{0, -1, 0, (owedPedal >> 8) - 1, owedPedal & 0xFF});
    for (int32_t key = 0; key < 128; ++key)
        if (owedChannel[key] != 0)
            midiEventQueue_.append(MidiQueueEvent{0, key, 0, owedChannel[key] - 2, -1});
    if (owedAllOff) midiEventQueue_.append(MidiQueueEvent{0, -1, 0, -1, -1});
}

void CTavorSorrel::handleNoteEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal)
{
    if (engine_ == nullptr)
    {
        playNoteEvent(key, velocity, channel, pedal);
        return;
    }
    if (noteRequests_.push(MidiQueueEvent{0, key, velocity, channel, pedal})) return;
    // Never lost: what releases a note is owed to the next block, after the queued events; a
    // note-on that finds no room is not played.
    if (pedal != -1) owedPedal_.store(packPedal(channel, pedal));
    if (key >= 0 && key < 128 && velocity == 0)
        owedRelease_[key].store(std::clamp(channel, -1, 15) + 2);
    else if (key < 0 && pedal == -1)
        owedAllNotesOff_.store(1);
    anyOwed_.store(true);
}
