// CArpeggiateur, arpeggiator clock and step sequence: the settings, the clock and gate lengths,
// and the block step that switches, updates the note lists, counts the clock and plays a step.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

// ---------------------------------------------------------------------------------------------
// Arpeggiator settings

void CArpeggiateur::setArpeggiator(int32_t on, int32_t chordMode, int32_t playedOrder,
                                   int32_t breakSetting, int32_t direction, int32_t octaves,
                                   int32_t reserved, int32_t updateMode)
{
    (void)reserved;
    arpOn_ = (on == 1 && playModeSet_ == 1) ? 1 : 0;
    chordMode_ = chordMode ? 1 : 0;
    playedOrder_ = playedOrder ? 1 : 0;
    breakSetting_ = std::clamp(breakSetting, 1, 3);
    direction_ = (direction >= kUp && direction <= kRandom) ? direction : kUp;
    octaveCount_ = std::clamp(octaves, 1, 3);
    updateMode_ =
        (updateMode >= kUpdateByNote && updateMode <= kUpdateByCycle) ? updateMode : kUpdateFree;
}

int32_t CArpeggiateur::toBlocks(double ms) const
{
    const double blocks = ms * samplesPerMs_ / blockLength_;
    if (!(blocks > 0.0)) return 0;
    return static_cast<int32_t>(std::min(blocks, 1.0e9));
}

void CArpeggiateur::applyGateLength(float gateMs)
{
    gateMs_ = gateMs;
    gateBlocks_ = toBlocks(gateMs);
}

void CArpeggiateur::setClock(double freeRate, double syncRatio, double tempo, int32_t sync,
                             float swing, float gate)
{
    if (clockBusy_) return;
    clockBusy_ = 1;

    double rate = 0.0;
    if (sync && tempo != 0.0 && std::isfinite(tempo) && std::isfinite(syncRatio))
        rate = syncRatio >= 0.0 ? tempo / 60.0 * syncRatio : (tempo / 60.0) / -syncRatio;
    // A ratio of 0 (or a tempo the host never sent) falls back to the free rate; a rate that is
    // still unusable keeps the previous period.
    if (!(rate > 0.0) || !std::isfinite(rate)) rate = freeRate;
    if (rate > 0.0 && std::isfinite(rate))
        periodMs_ = 1000.0 / std::clamp(rate, kMinClockRate, kMaxClockRate);

    const double g = sanitize(swing, 0.0f, 1.0f, 0.0f) * 0.25;
    longStepMs_ = (g + 0.5) * periodMs_ * 2.0;
    shortStepMs_ = (0.5 - g) * periodMs_ * 2.0;

    const float fraction = sanitize(gate, 0.01f, 0.97f, 0.01f);
    applyGateLength(static_cast<float>(fraction * periodMs_));

    endArpeggiatorNotes(false);
    // Without notes the clock waits one block short of the new step length, so that the first
    // note still plays in the block in which a key arrives.
    if (arpNoteCount_ == 0 || !arpRunning_) idleClock();
    clockBusy_ = 0;
}

void CArpeggiateur::setChordSequence(const char* text)
{
    int32_t n = 0;
    if (text)
        while (n < kChordTextLength && text[n] != '\0')
        {
            chordText_[n] = text[n];
            ++n;
        }
    chordText_[n] = '\0';
    chordLength_ = n;
    if (noteIndex_ >= chordLength_) noteIndex_ = 0;
}

void CArpeggiateur::setRestartLength(int32_t length)
{
    restartLength_ = std::clamp(length, 0, 1 << 20);
}

void CArpeggiateur::setStepCount(int32_t count)
{
    if (currentStep_ >= count) currentStep_ = playedStep_ = 0;
    if (count < 0)
    {
        stepSequenceOn_ = 0;
    }
    else
    {
        stepSequenceOn_ = 1;
        if (count <= kSteps) stepCount_ = count;
    }
    publishStepCount();
    playedStepShown_.store(playedStep_, std::memory_order_relaxed);
}

void CArpeggiateur::setStepRow(const float* values, int32_t count, int32_t row)
{
    if (!values || row < 0 || row >= kStepRows) return;
    const int32_t n = std::clamp(count, 0, kSteps);
    for (int32_t i = 0; i < n; ++i) stepRows_[row][i] = std::isfinite(values[i]) ? values[i] : 0.0f;
}

int32_t CArpeggiateur::getStepCount() const
{
    return stepCountShown_.load(std::memory_order_relaxed);
}

int32_t CArpeggiateur::getCurrentStep() const
{
    return playedStepShown_.load(std::memory_order_relaxed);
}

void CArpeggiateur::publishStepCount()
{
    stepCountShown_.store(stepCount_ > 0 ? stepCount_ : arpNoteCount_, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Arpeggiator block step

void CArpeggiateur::rebuildNoteLists()
{
    const int32_t* played = playedOrder_ ? arpPressKeys_ : arpKeys_;
    const int32_t c = (noteIndex_ >= 0 && noteIndex_ < arpNoteCount_) ? played[noteIndex_] : -1;

    const int32_t n = heldListCount_;
    for (int32_t i = 0; i < n; ++i)
    {
        arpKeys_[i] = heldKeys_[i];
        arpVelocities_[i] = heldVelocities_[i];
        arpChannels_[i] = heldChannels_[i];
    }
    // Order of pressing: the held list sorted by stamp (ties in key order).
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t j = i;
        while (j > 0 && heldStamps_[arpPressKeys_[j - 1]] > heldStamps_[i])
        {
            arpPressKeys_[j] = arpPressKeys_[j - 1];
            --j;
        }
        arpPressKeys_[j] = i; // an index into the held list for now
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t h = arpPressKeys_[i];
        arpPressVelocities_[i] = heldVelocities_[h];
        arpPressChannels_[i] = heldChannels_[h];
        arpPressKeys_[i] = heldKeys_[h];
    }
    if (c >= 0)
        for (int32_t i = 0; i < n; ++i)
            if (played[i] == c) noteIndex_ = i;
}

void CArpeggiateur::endArpeggiatorNotes(bool resetCounters)
{
    if (currentKey_ > 0)
    {
        if (resetCounters) gateCounter_ = 0;
        noteOff(currentKey_, 0);
    }
    currentKey_ = -1;
    for (int32_t j = 0; j < kKeys; ++j)
    {
        if (chordKeys_[j] <= 0) continue;
        if (resetCounters) chordCounters_[j] = 0;
        noteOff(chordKeys_[j], 0);
        chordKeys_[j] = -1;
    }
    chordCount_ = 0;
}

void CArpeggiateur::idleClock()
{
    elapsedMs_ = shortStepMs_ - blockMs_;
    swingPhase_ = 0;
    restart_ = 1;
}

void CArpeggiateur::clearNoteTriggerWhenIdle()
{
    clearPort(kPortNoteTrigger);
    if (heldKeyCount_ == 0) clearPort(kPortKeyboardGate);
}

void CArpeggiateur::startHeldKeysAsNotes()
{
    int32_t order[kKeys];
    const int32_t n = keysInPressOrder(order);
    for (int32_t i = 0; i < n; ++i) noteOn(order[i], keyVelocity_[order[i]], keyChannel_[order[i]]);
}

void CArpeggiateur::keepPatternInList()
{
    // The group may reach behind a note list that has shrunk since it was set.
    const int32_t n = arpNoteCount_;
    if (n <= 0) return;
    groupEnd_ = std::min(groupEnd_, n - 1);
    groupStart_ = std::min(groupStart_, groupEnd_);
    groupCounter_ = std::min(groupCounter_, n - 1);
}

void CArpeggiateur::processBlock(int32_t step, int32_t stop)
{
    // Switching the arpeggiator on or off.
    if (!arpRunning_ && arpOn_)
    {
        // The arpeggiator plays the held keys itself: the notes they still sound as ordinary
        // notes end now, which their releases, once it runs, no longer do.
        if (soundingNotes_ > 0) noteOff(-1, 0);
        arpRunning_ = 1;
    }
    else if (arpRunning_ && !arpOn_)
    {
        endArpeggiatorNotes(false);
        arpRunning_ = 0;
        // Keys still held play on as ordinary notes, in the order they were pressed; notes of
        // keys released while the arpeggiator ran end with it.
        startHeldKeysAsNotes();
    }

    // Note-list update: held keys join the pattern when the update mode lets them.
    if (updateMode_ == kUpdateFree) cycleEnd_ = 1;
    if (cycleEnd_ || restart_ || !arpRunning_)
    {
        if (heldListChanged_)
        {
            heldListChanged_ = 0;
            rebuildNoteLists();
        }
        if (heldListCount_ == 0 && arpNoteCount_ > 0)
        {
            idleClock();
            cycleEnd_ = 0;
            endArpeggiatorNotes(true);
        }
        voicesPerNoteSnapshot_ = voicesPerNote_;
        arpNoteCount_ = heldListCount_;
        const int32_t n = arpNoteCount_;
        groupSize_ = breakSetting_ == 1 ? 1 : (breakSetting_ >= n ? n - 1 : breakSetting_);
        if (groupSize_ < 1) groupSize_ = 1;
        keepPatternInList();
        publishStepCount();
    }

    // Stopped: the clock idles and the step values rest at 0.
    if (!arpRunning_)
    {
        idleClock();
        cycleEnd_ = 0;
        currentStep_ = playedStep_ = 0;
        playedStepShown_.store(0, std::memory_order_relaxed);
        zeroStepValues();
        if (stop) clearNoteTriggerWhenIdle();
        processControllers();
        updateGlide();
        return;
    }

    // Clock: the block's time counts toward the next short or long (swung) step.
    bool doStep = false;
    if (clockRunning_)
    {
        elapsedMs_ += blockMs_;
        if (swingPhase_ == 2)
        {
            if (elapsedMs_ > longStepMs_)
            {
                swingPhase_ = 0;
                elapsedMs_ -= longStepMs_;
                doStep = true;
            }
        }
        else if (elapsedMs_ + kStepTolerance >= shortStepMs_)
        {
            swingPhase_ = 2;
            elapsedMs_ -= shortStepMs_;
            doStep = true;
        }
    }
    else
    {
        doStep = step != 0;
    }
    if (doStep)
    {
        for (int32_t j = 0; j < kKeys; ++j)
            if (chordKeys_[j] > 0) chordCounters_[j] = 0;
        if (currentKey_ > 0) gateCounter_ = 0;
    }

    // Gates: notes whose gate length has run out end.
    for (int32_t j = 0; j < kKeys; ++j)
    {
        if (chordKeys_[j] <= 0 || --chordCounters_[j] >= 0) continue;
        noteOff(chordKeys_[j], 0);
        chordKeys_[j] = -1;
        chordCount_ = std::max(chordCount_ - 1, 0);
    }
    if (currentKey_ > 0 && --gateCounter_ < 0)
    {
        noteOff(currentKey_, 0);
        currentKey_ = -1;
    }
    if (doStep && currentKey_ > 0)
    {
        gateCounter_ = 0;
        noteOff(currentKey_, 0);
        currentKey_ = -1;
    }

    // The step: the pattern plays its next note or chord.
    if (doStep)
    {
        cycleEnd_ = 0;
        if (arpNoteCount_ == 0)
        {
            idleClock();
            currentStep_ = playedStep_ = 0;
            playedStepShown_.store(0, std::memory_order_relaxed);
            clearNoteTriggerWhenIdle();
        }
        else
        {
            if (updateMode_ == kUpdateByNote) cycleEnd_ = 1;
            if (stepSequenceOn_)
            {
                const int32_t count = std::min(stepCount_ > 0 ? stepCount_ : arpNoteCount_, kSteps);
                effectiveSteps_ = std::max(count, 1);
                if (currentStep_ < 0 || currentStep_ >= effectiveSteps_) currentStep_ = 0;
                playedStep_ = currentStep_;
                const float mute = stepRows_[2][currentStep_];
                if (chordMode_)
                    stepChord(mute);
                else
                    stepNote(mute);
                writeStepValues(currentStep_);
                if (++currentStep_ >= effectiveSteps_) currentStep_ = 0;
            }
            else
            {
                currentStep_ = playedStep_ = 0;
                if (chordMode_)
                    stepChord(0.0f);
                else
                    stepNote(0.0f);
                zeroStepValues();
            }
            playedStepShown_.store(playedStep_, std::memory_order_relaxed);
        }
    }

    // Controllers and glide.
    processControllers();
    updateGlide();
}

void CArpeggiateur::writeStepValues(int32_t step)
{
    for (int32_t r = 0; r < 2; ++r)
    {
        const Port p = r == 0 ? kPortStep1 : kPortStep2;
        if (ports_[p].held())
        {
            fill(ports_[p], stepRows_[r][step]);
            portRunning_[p] = 1;
        }
        else if (portRunning_[p])
        {
            clearPort(p);
            portRunning_[p] = 0;
        }
    }
}

void CArpeggiateur::zeroStepValues()
{
    for (const Port p : {kPortStep1, kPortStep2})
    {
        if (!portRunning_[p]) continue;
        clearPort(p);
        portRunning_[p] = 0;
    }
}
