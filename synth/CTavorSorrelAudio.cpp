// CTavorSorrel: block processing with the event queue, the program-change fades, transport and
// tempo, and the processor-side housekeeping tick.
//
// A host block renders in pieces of the engine's internal block (44 frames). Before each piece
// the queued events whose offset the piece start has reached are played, in the order they came;
// before the last piece every remaining event is played. Every push to the engine and every change
// of it happens here, on the audio thread, between internal blocks: the note events (the other
// threads' notes and all-notes-off first), the pseudo-controllers, the take of a staged preset and
// the re-application of all parameters while a program change is silent. A block that finds the
// memories held by another thread renders as usual but leaves them alone: its queued events wait
// for the next block (CTavorSorrelThreads.cpp). File work (loading a preset for a MIDI program
// change or a preset step) stays on the housekeeping, which a block that hears a program change
// wakes at once, except a program change while the host renders offline or far ahead of the wall
// clock, which the rendering thread loads between blocks (programChangesLoadedWhileRendering
// decides). The keys pressed while a new sound is taken wait for it (WaitingNotes), on the block
// loop's own audio clock, so that where they sound in a render never depends on how fast it runs;
// only housekeeping that never comes is bounded, on the wall clock.
#include "params/ParamIds.h"
#include "platform/Clock.h"
#include "presets/CClassePreset.h"
#include "synth/CMiseAJourController.h"
#include "synth/CTavorSorrel.h"
#include "synth/IdleWorker.h"
#include "synth/VstHostTypes.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 350.0;
// The tempo-synced parameters: the three line LFOs, the arpeggiator clock and the delay.
constexpr ParamId kTempoSynced[] = {pid::kPwmSync1, pid::kPwmSync2, pid::kPwmSync3,
                                    pid::kClockRateSync, pid::kDelaySync};
constexpr int32_t kIdleTicksPerSlowTick = 10;
constexpr int32_t kSlowTicksPerPoll = 100;

void zero(float* x, int32_t frames)
{
    if (x != nullptr) std::fill(x, x + frames, 0.0f);
}

double clampTempo(double tempo, double fallback)
{
    if (!std::isfinite(tempo)) return fallback;
    return std::clamp(tempo, kMinTempo, kMaxTempo);
}
} // namespace

void CTavorSorrel::setTransport(int32_t playing, double tempo, double numerator, double denominator,
                                double songPosition, double samplePosition, double secondPosition,
                                int32_t frames, int32_t spare)
{
    if (engine_ == nullptr) return;
    engine_->setTransport(playing, clampTempo(tempo, engine_->getTempo()), numerator, denominator,
                          songPosition, samplePosition, secondPosition, frames, spare);
}

void CTavorSorrel::readHostTime(int32_t frames)
{
    if (controllerUpdater_ == nullptr || engine_ == nullptr) return;
    const VstTimeInfo* t = controllerUpdater_->getTimeInfo(0);
    if (t == nullptr) return;
    const bool playing = (t->flags & VstTimeInfo::kTransportPlaying) != 0;
    const bool signature = playing && (t->flags & VstTimeInfo::kTimeSigValid) != 0;
    const bool position = playing && (t->flags & VstTimeInfo::kPpqPosValid) != 0;
    setTransport(playing ? 1 : 0, t->tempo, signature ? t->timeSigNumerator : 4.0,
                 signature ? t->timeSigDenominator : 4.0, position ? t->ppqPos : 0.0, t->samplePos,
                 static_cast<double>(sampleRate_), frames, 0);
}

void CTavorSorrel::playPseudoControllers()
{
    for (int32_t k = 0; k < 3; ++k)
    {
        if (pseudoPending_[k].exchange(0) == 0) continue;
        const float v = pseudoValue_[k].load();
        const int32_t x =
            std::clamp(static_cast<int32_t>(std::clamp(v, 0.0f, 1.0f) * 127.0f), 0, 127);
        uint8_t bytes[3] = {0xB0, 64, static_cast<uint8_t>(x)};
        if (k == 1) bytes[1] = 11;
        if (k == 2)
        {
            bytes[0] = 0xD0;
            bytes[1] = static_cast<uint8_t>(x);
            bytes[2] = 0;
        }
        decodeMidi(bytes, 0);
    }
}

void CTavorSorrel::processBlock(float** inputs, float** outputs, int32_t frames)
{
    // The scope marks the audio thread inside before the rate flag is read below: a rate change
    // either sees this block and waits for it, or this block sees the change and stays silent.
    const AudioScope scope(*this);
    float* left = outputs != nullptr ? outputs[0] : nullptr;
    float* right = outputs != nullptr ? outputs[1] : nullptr;
    if (left == nullptr || frames <= 0)
    {
        // A host flushes with empty blocks while it renders no audio.
        lastBlockMs_.store(0);
        if (sampleRateBusy_.load() == 0) midiEventQueue_.clear();
        return;
    }
    lastBlockMs_.store(std::max(platform::tickCountMs(), uint32_t{1}));
    blockWallUs_ = platform::monotonicMicroseconds();
    if (renderPaceRestart_.exchange(false)) renderPace_.reset();
    outrunsClock_.store(
        renderPace_.blockBegins(audioFrames_, blockWallUs_, static_cast<double>(sampleRate_)));
    // A change that has become the housekeeping's since it was heard (the render no longer
    // outruns the clock).
    wakeHousekeepingForProgramChange();
    // A rate change, or another thread's change of the engine while the host had stopped.
    if (sampleRateBusy_.load() != 0 || engineWrites_.load() != 0)
    {
        zero(left, frames);
        zero(right, frames);
        return;
    }
    if (initialised_.load() == 0 || engine_ == nullptr)
    {
        zero(left, frames);
        zero(right, frames);
        midiEventQueue_.clear();
        return;
    }

    const bool owned = scope.ownsMemory();
    // An instance that has not played a sound yet has nothing to fade out: the start-up sound, or
    // a state restored or a program chosen before any block, is in place before the first piece,
    // so the notes sent with the first block sound with it.
    const bool first = !soundPlayed_;
    if (owned && first && fadeActive_.load() != 0 && fadeOutLevel_.load() > 0.0f)
    {
        fadeOutLevel_.store(0.0f);
        silentUntilReapplied_.store(1);
    }
    // The silent phase of a program change: a staged preset becomes the current memory, and
    // everything is applied before the first piece.
    if (owned && silentUntilReapplied_.load() > 0 && fadeActive_.load() != 0 &&
        fadeOutLevel_.load() <= 0.0f)
    {
        takeStagedPreset(true);
        applyAllParameters();
        silentUntilReapplied_.store(0);
        // Nothing sounded before: the first notes start at the sound's own output level, not
        // from the engine's start level gliding down to it.
        if (first) engine_->settleOutputGain();
    }
    if (owned && !stagedPreset_.pending())
        std::fill(std::begin(stagedLearned_), std::end(stagedLearned_), kNoValue);
    takeNoteRequests();
    // A load's or a restore's all-notes-off releases the keys held before it; the keys pressed
    // since wait for its sound, which may be in place from this block on.
    if (allNotesOffRequest_.exchange(0) != 0) pushNoteEvent(-1, 0, -1, 0);
    playPseudoControllers();
    // The random mixer trajectory moves the line levels; like every engine change it is applied
    // here, between internal blocks.
    if (owned) stepMixerTrajectory();

    readHostTime(frames);
    const int32_t playing = engine_->takePlaying();
    const auto pedalTo = [this](int32_t c, int32_t p) { applyPedal(c, p); };
    if (playing == 0 && wasPlaying_ != 0)
    {
        // The pedal events that waited came before the stop, which lets the pedal go.
        if (owned) waitingNotes_.playHeldPedals(pedalTo);
        engine_->setSustainPedal(0, -1);
        controlsRefresh_ = 1;
        waitingNotes_.clear();
        pushNoteEvent(-1, 0, -1, 0);
    }
    wasPlaying_ = playing != 0 ? 1 : 0;
    if (owned && engine_->takeTempoChanged() != 0)
    {
        hostTempo_.store(engine_->getTempo());
        controlsRefresh_ = 1;
        for (ParamId id : kTempoSynced) applyParameterAs(id, false, 0);
    }

    const float* inLeft = inputs != nullptr ? inputs[0] : nullptr;
    const float* inRight = inputs != nullptr && inLeft != nullptr ? inputs[1] : nullptr;
    const int32_t inCount = inLeft == nullptr ? 0 : (inRight != nullptr ? 2 : 1);
    const int32_t outCount = right != nullptr ? 2 : 1;
    inputCount_.store(inCount);
    outputCount_.store(outCount);

    const int32_t n = std::max(1, engine_->getBlockLength());
    const int32_t count = midiEventQueue_.count();
    int32_t readIndex = 0;
    int32_t pos = 0;
    while (pos < frames)
    {
        const int32_t remaining = frames - pos;
        const bool last = remaining <= n;
        pieceAt_ = audioFrames_ + pos;
        eventAt_ = pieceAt_;
        // The waiting keys were pressed before this piece's events.
        if (owned) serveWaitingNotes(pieceAt_);
        while (owned && readIndex < count && (last || midiEventQueue_.at(readIndex).delta <= pos))
        {
            const MidiQueueEvent& e = midiEventQueue_.at(readIndex++);
            // A key that waits keeps the time it came at, however late a held-over event plays.
            eventAt_ = pieceAt_ - e.late;
            playNoteEvent(e.key, e.velocity, e.channel, e.pedal);
        }
        eventAt_ = pieceAt_;
        // A release lost to a queue full of releases comes after every queued event: all notes
        // off then, and nothing left waiting that the release would have ended. A block that
        // plays no event leaves it, with the events, to the next block.
        if (last && owned && midiEventQueue_.releaseLost())
        {
            waitingNotes_.playHeldPedals(pedalTo);
            waitingNotes_.clear();
            pushNoteEvent(-1, 0, -1, 0);
        }
        const int32_t m = last ? remaining : n;
        engine_->process(inLeft != nullptr ? inLeft + pos : nullptr,
                         inRight != nullptr ? inRight + pos : nullptr, left + pos,
                         right != nullptr ? right + pos : nullptr, m, inCount, outCount);
        if (fadeActive_.load() != 0)
            renderFade(left + pos, right != nullptr ? right + pos : nullptr, m);
        pos += m;
    }
    if (owned)
        midiEventQueue_.clear();
    else
        midiEventQueue_.holdOver(frames);
    soundPlayed_ = true;
    audioFrames_ += frames;
}

void CTavorSorrel::wakeHousekeepingForProgramChange()
{
    if (engine_ == nullptr) return;
    const uint32_t heard = programChangesHeard_.load();
    if (heard == programChangesNudged_ || heard == programChangesTaken_.load() ||
        programChangesLoadedWhileRendering())
        return;
    programChangesNudged_ = heard;
    IdleWorker::nudge();
}

bool CTavorSorrel::programChangeAwaited() const
{
    const uint32_t heard = programChangesHeard_.load();
    return heard != programChangesTaken_.load() && heard != programChangesLetGo_.load() &&
           (programChangesServed_.load() || programChangesLoadedWhileRendering());
}

bool CTavorSorrel::loadAwaited() const
{
    if (programChangeAwaited()) return true;
    const uint32_t begun = soundLoadsBegun_.load();
    return begun != soundLoadsEnded_.load() && begun != soundLoadsLetGo_.load();
}

bool CTavorSorrel::newSoundAwaited() const
{
    if (loadAwaited()) return true;
    return fadeActive_.load() != 0 &&
           (fadeOutLevel_.load() > 0.0f || silentUntilReapplied_.load() > 0);
}

void CTavorSorrel::serveWaitingNotes(int64_t now)
{
    if (waitingNotes_.empty())
    {
        waitingSinceUs_ = 0;
        return;
    }
    const auto push = [this](int32_t key, int32_t on, int32_t channel, int32_t velocity)
    { pushNoteEvent(key, on, channel, velocity); };
    // A key released while it waited ends as long after its start as it was held, once the
    // engine has begun it.
    const auto pedalTo = [this](int32_t c, int32_t p) { applyPedal(c, p); };
    if ((waitingNotes_.releasesOwed() || waitingNotes_.pedalsWait()) &&
        engine_->renderedBlocks() != waitingPlayedAt_)
        waitingNotes_.playDue(now, push, pedalTo);
    if (waitingNotes_.count() == 0)
    {
        waitingSinceUs_ = 0;
        return;
    }
    if (waitingSinceUs_ == 0) waitingSinceUs_ = std::max<int64_t>(blockWallUs_, 1);
    // A load is waited for until it lands, however slow the disk. Only housekeeping that hangs
    // holds the keys for ever: past the bound, the changes and loads in hand let them go. A fade
    // runs in audio time and ends by itself.
    const auto longest = static_cast<int64_t>(kLongestWaitSeconds * 1e6);
    if (blockWallUs_ - waitingSinceUs_ >= longest)
    {
        programChangesLetGo_.store(programChangesHeard_.load());
        soundLoadsLetGo_.store(soundLoadsBegun_.load());
    }
    if (newSoundAwaited()) return;
    // The engine's reset of the new sound, asked for when it was applied, comes before its next
    // drain of the notes.
    waitingNotes_.playPresses(now, push);
    waitingPlayedAt_ = engine_->renderedBlocks();
    waitingSinceUs_ = 0;
    // The keys start with the new sound at their own level, as if pressed alone: its fade-in
    // ends within one internal block instead of swallowing their attack. Nothing of the old sound
    // comes back with it: the reset clears the effects and silences what was rendered ahead.
    quickFadeIn_ = true;
}

bool CTavorSorrel::programChangesLoadedWhileRendering() const
{
    return offlineRendering_.load() || (outrunsClock_.load() && blocksRunning());
}

void CTavorSorrel::renderFade(float* left, float* right, int32_t frames)
{
    float step = fadeStep_.load();
    float out = fadeOutLevel_.load();
    if (out > 0.0f)
    {
        quickFadeIn_ = false;
        for (int32_t i = 0; i < frames; ++i)
        {
            out = std::max(0.0f, out - step);
            left[i] *= out;
            if (right != nullptr) right[i] *= out;
        }
        fadeOutLevel_.store(out);
        if (out <= 0.0f) silentUntilReapplied_.store(1);
        return;
    }
    if (silentUntilReapplied_.load() <= 0)
    {
        if (quickFadeIn_)
            step =
                std::max(step, 1.0f / static_cast<float>(std::max(1, engine_->getBlockLength())));
        float in = fadeInLevel_.load();
        if (in < 1.0f)
        {
            for (int32_t i = 0; i < frames; ++i)
            {
                in = std::min(1.0f, in + step);
                left[i] *= in;
                if (right != nullptr) right[i] *= in;
            }
            fadeInLevel_.store(in);
        }
        if (in >= 1.0f)
        {
            fadeActive_.store(0);
            quickFadeIn_ = false;
        }
        return;
    }
    zero(left, frames);
    zero(right, frames);
}

void CTavorSorrel::stepPreset(int32_t step)
{
    // The step starts from the preset that plays, wherever it was chosen: a VST 3 editor hands
    // its choice over as a memory, which leaves this catalogue's selection where it was.
    CClassePreset::Place place;
    const bool found =
        record_ != nullptr && presetManager_->placeOf(record_->current().presetInfo.number, place);
    if (!found)
    {
        place.subGroup = presetManager_->getSelectedGroup(CClassePreset::kSubGroupLevel);
        place.group = presetManager_->getSelectedGroup(CClassePreset::kGroupLevel);
        place.index = presetManager_->getSelectedIndex();
    }
    // An empty sub-group has no step to take; a stale index counts from its nearest end; the
    // ends wrap round.
    const int32_t count = found ? presetManager_->getGroupPresetCount(CClassePreset::kSubGroupLevel,
                                                                      place.subGroup, place.group)
                                : presetManager_->getSelectedGroupPresetCount();
    if (count <= 0 || step == 0) return;
    const int32_t from = std::clamp(place.index, 0, count - 1);
    loadPresetAt(place.subGroup, place.group, ((from + step) % count + count) % count);
}

bool CTavorSorrel::loadPendingProgramChange()
{
    if (initialised_.load() == 0 || presetManager_ == nullptr) return false;
    const uint32_t heard = programChangesHeard_.load();
    if (heard == programChangesTaken_.load()) return false;
    const BankSelect::Look bank = programChangeBank_.load();
    loadPresetAt(BankSelect::lsbOf(bank), BankSelect::msbOf(bank), midiProgram_.load());
    // Taken once its fade has begun: the notes played meanwhile keep waiting for the new sound.
    // A change heard during the load stays pending and is loaded by the next call.
    programChangesTaken_.store(heard);
    return true;
}

bool CTavorSorrel::idleProcessor()
{
    if (initialised_.load() == 0) return false;
    // A preset staged or values handed over while blocks ran become the sound once none comes.
    if (!blocksRunning()) settleHandedOver(true);
    bool tookRequest = false;
    if (presetManager_ != nullptr)
    {
        // The files changed on the editor's side: the step below goes through what they hold.
        if (presetRescanWanted_.exchange(0) != 0) rescanPresets();
        const bool previous = previousPresetRequest_.exchange(0) != 0;
        const bool next = nextPresetRequest_.exchange(0) != 0;
        if (previous || next)
        {
            tookRequest = true;
            stepPreset((next ? 1 : 0) - (previous ? 1 : 0));
        }
        // An offline render, or one that outruns the clock, loads its program changes itself,
        // in sample time.
        if (!programChangesLoadedWhileRendering() && loadPendingProgramChange()) tookRequest = true;
    }
    if (++idleTicks_ >= kIdleTicksPerSlowTick)
    {
        idleTicks_ = 0;
        if (++idleSlowTicks_ >= kSlowTicksPerPoll)
        {
            idleSlowTicks_ = 0;
            if (pollInstanceFile() != 0) rescanPresets();
        }
    }
    sendPendingNotices();
    return tookRequest;
}
