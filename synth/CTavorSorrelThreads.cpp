// CTavorSorrel: how the audio thread and the other threads share the object without the audio
// thread ever waiting.
//
// The memories' gate is one atomic word. A block (the outermost audio scope) sets its bit and owns
// the memories unless another thread's hold bit was set first; then it takes its bit back and
// leaves the memories alone for the whole scope. A holding thread sets its bit and waits until no
// block owns the memories: the block that runs ends first, and blocks that begin meanwhile keep
// out. Either side sees the other's bit (both are read-modify-writes of one word), so the
// memories never have two writers, and a state saved under a hold is one block's values.
//
// What a block without the memories receives waits: a learned controller's latest value, the
// wheel and the bend are stored by the next scope that owns them, queued notes are played by the
// next block. A preset received as a whole while blocks run is staged; the block that begins
// after its fade-out takes it, then stores again the learned controllers moved meanwhile (they
// moved after the preset was chosen), and applies the whole sound while silent. While no block
// runs, the receiving thread takes it itself under a hold. A single value another thread hands
// over (handOverParameter) waits the same way, for the first scope that owns the memories.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/Clock.h"
#include "synth/CTavorSorrel.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace
{
// Blocks come at least this often while a host renders (8,192 frames at 44.1 kHz take 186 ms).
constexpr uint32_t kBlocksStoppedMs = 500;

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

CTavorSorrel::MemoryHold::MemoryHold(CTavorSorrel& synth) : synth_(synth)
{
    synth_.holdMemory();
}

CTavorSorrel::MemoryHold::~MemoryHold()
{
    synth_.releaseMemory();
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
    const uint32_t before = memoryGate_.fetch_or(kAudioOwnsMemory);
    audioOwnsMemory_ = (before & kMemoryHeld) == 0;
    if (!audioOwnsMemory_)
    {
        memoryGate_.fetch_and(~kAudioOwnsMemory);
        return;
    }
    takeHandedParameters();
    if (anyDeferred_) replayDeferred();
}

void CTavorSorrel::leaveAudio()
{
    if (--audioDepth_ > 0) return;
    if (engine_ != nullptr && audioOwnsMemory_) memoryGate_.fetch_and(~kAudioOwnsMemory);
    audioOwnsMemory_ = true;
}

void CTavorSorrel::holdMemory()
{
    if (engine_ == nullptr) return;
    const size_t me = thisThread();
    if (memoryHolder_.load() == me)
    {
        ++memoryHoldDepth_;
        return;
    }
    uint32_t gate = memoryGate_.load();
    while (true)
    {
        if ((gate & kMemoryHeld) != 0)
        {
            // Another thread holds them: threads other than the audio thread may wait.
            std::this_thread::yield();
            gate = memoryGate_.load();
            continue;
        }
        if (memoryGate_.compare_exchange_weak(gate, gate | kMemoryHeld)) break;
    }
    memoryHolder_.store(me);
    memoryHoldDepth_ = 1;
    while ((memoryGate_.load() & kAudioOwnsMemory) != 0) std::this_thread::yield();
}

void CTavorSorrel::releaseMemory()
{
    if (engine_ == nullptr) return;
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
    if (!blocksRunning()) settleStagedPreset();
}

void CTavorSorrel::settleStagedPreset()
{
    if (!stagedPreset_.pending()) return;
    MemoryHold hold(*this);
    takeStagedPreset(false);
}

void CTavorSorrel::takeStagedPreset(bool onAudioThread)
{
    if (record_ == nullptr || !stagedPreset_.take(record_->current())) return;
    pointManagerAtCurrent();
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
}

void CTavorSorrel::movePlayedController(ParamId id, float value, bool ownsMemory)
{
    if (!ownsMemory)
    {
        (id == pid::kModWheel ? deferredWheel_ : deferredBend_) = value;
        anyDeferred_ = true;
        return;
    }
    storeParameter(id, value);
    if (parametersApplied_.load() != 0) applyParameter(id);
}

void CTavorSorrel::handOverParameter(ParamId id, float value)
{
    if (id < 0 || id >= DirtyFlags::kCount || record_ == nullptr || !std::isfinite(value)) return;
    if (engine_ == nullptr || !blocksRunning())
    {
        MemoryHold hold(*this);
        storeParameter(id, value);
        applyParameter(id);
        return;
    }
    handedValue_[id].store(value);
    anyHanded_.store(true);
}

void CTavorSorrel::takeHandedParameters()
{
    if (!anyHanded_.exchange(false)) return;
    for (ParamId id = 0; id < DirtyFlags::kCount; ++id)
    {
        const float value = handedValue_[id].exchange(kNoValue);
        if (std::isnan(value)) continue;
        storeParameter(id, value);
        applyParameter(id);
    }
}

void CTavorSorrel::takeNoteRequests()
{
    MidiQueueEvent e;
    while (noteRequests_.take(e))
    {
        if (!midiEventQueue_.append(e) && e.key >= 0 && e.velocity == 0)
            allNotesOffRequest_.store(1);
    }
}

void CTavorSorrel::handleNoteEvent(int32_t key, int32_t velocity, int32_t channel, int32_t pedal)
{
    if (engine_ == nullptr)
    {
        playNoteEvent(key, velocity, channel, pedal);
        return;
    }
    // Never lost: a release that finds no room switches every note off instead.
    if (!noteRequests_.push(MidiQueueEvent{0, key, velocity, channel, pedal}) &&
        (velocity == 0 || key < 0))
        requestAllNotesOff();
}
