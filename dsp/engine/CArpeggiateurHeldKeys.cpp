// CArpeggiateur, held keys: the key table with its press order, the held list, note events,
// the key range and the key hold of the sustain pedal.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

// ---------------------------------------------------------------------------------------------
// Held keys

bool CArpeggiateur::acceptsChannel(int32_t channel) const
{
    return channelFilter_ < 0 || channel == -1 || channel == channelFilter_;
}

void CArpeggiateur::markHeld(int32_t key, bool held)
{
    const uint32_t bit = 1u << (key & 31);
    if (held)
        heldMask_[key >> 5].fetch_or(bit, std::memory_order_relaxed);
    else
        heldMask_[key >> 5].fetch_and(~bit, std::memory_order_relaxed);
}

void CArpeggiateur::storePress(int32_t key, int32_t velocity, int32_t channel)
{
    heldKeyCount_ = std::min(heldKeyCount_ + 1, kKeys);
    keyStamp_[key] = stampCounter_++;
    keyVelocity_[key] = velocity;
    keyChannel_[key] = channel;
    markHeld(key, true);
    if (stampCounter_ > kKeys) renumberStamps();
}

void CArpeggiateur::clearKey(int32_t key)
{
    keyStamp_[key] = -1;
    keyVelocity_[key] = 0;
    keyChannel_[key] = -1;
    markHeld(key, false);
    heldKeyCount_ = std::max(heldKeyCount_ - 1, 0);
}

int32_t CArpeggiateur::keysInPressOrder(int32_t* keys) const
{
    // Insertion sort of the held keys (taken in key order) by stamp: ties keep key order.
    int32_t n = 0;
    for (int32_t k = 0; k < kKeys; ++k)
    {
        if (keyStamp_[k] < 0) continue;
        int32_t i = n++;
        while (i > 0 && keyStamp_[keys[i - 1]] > keyStamp_[k])
        {
            keys[i] = keys[i - 1];
            --i;
        }
        keys[i] = k;
    }
    return n;
}

void CArpeggiateur::renumberStamps()
{
    // The held keys get the stamps 0, 1, 2, ... in their order of pressing, and the counter
    // continues behind them: the order survives and no stamp ever exceeds the key count.
    int32_t order[kKeys];
    const int32_t n = keysInPressOrder(order);
    for (int32_t i = 0; i < n; ++i) keyStamp_[order[i]] = i;
    stampCounter_ = n;
}

void CArpeggiateur::collectHeldKeys()
{
    int32_t n = 0;
    for (int32_t k = 0; k < kKeys; ++k)
    {
        if (keyStamp_[k] < 0) continue;
        heldKeys_[n] = k;
        heldStamps_[n] = keyStamp_[k];
        heldVelocities_[n] = keyVelocity_[k];
        heldChannels_[n] = keyChannel_[k];
        ++n;
    }
    heldListCount_ = n;
    heldListChanged_ = 1;
}

void CArpeggiateur::rebuildHeldList(const NoteEvent& e)
{
    collectHeldKeys();
    if (!arpeggiates()) noteOff(e.note, e.velocity);
}

void CArpeggiateur::removePending(int32_t key)
{
    int32_t w = 0;
    for (int32_t r = 0; r < pendingCount_; ++r)
        if (pending_[r].note != key) pending_[w++] = pending_[r];
    pendingCount_ = w;
}

void CArpeggiateur::clearPending()
{
    pendingCount_ = 0;
    releasesPending_ = 0;
}

int32_t CArpeggiateur::isKeyHeld(int32_t key) const
{
    if (key < 0 || key >= kKeys) return 0;
    const uint32_t word = heldMask_[key >> 5].load(std::memory_order_relaxed);
    return (word >> (key & 31)) & 1u;
}

int32_t CArpeggiateur::pressStamp(int32_t key) const
{
    return (key >= 0 && key < kKeys) ? keyStamp_[key] : -1;
}

int32_t CArpeggiateur::takeNoteStarted()
{
    const int32_t s = noteStarted_;
    noteStarted_ = 0;
    return s;
}

int32_t CArpeggiateur::oldestHeldKey() const
{
    int32_t best = -1;
    for (int32_t i = 0; i < heldListCount_; ++i)
        if (best < 0 || heldStamps_[i] < keyStamp_[best]) best = heldKeys_[i];
    return best;
}

void CArpeggiateur::noteEvent(const NoteEvent& e)
{
    if (!acceptsChannel(e.channel)) return;
    const int32_t channel = (e.channel >= 0 && e.channel <= 15) ? e.channel : -1;
    const int32_t velocity = std::clamp(e.velocity, 0, 127);

    if (e.note == -1)
    {
        if (e.on) return; // there is no key -1 to press
        // All notes off: every held key is released at once, hold or not, and releases waiting
        // for the hold to lift are forgotten (a key pressed again later must not be cut by them).
        clearPending();
        for (int32_t k = 0; k < kKeys; ++k)
        {
            if (keyStamp_[k] < 0) continue;
            clearKey(k);
            rebuildHeldList(NoteEvent{k, 0, 0, -1});
        }
        return;
    }
    if (e.note < lowestKey_ || e.note > highestKey_) return;
    const int32_t k = e.note;

    if (e.on)
    {
        if (keyStamp_[k] < 0)
        {
            storePress(k, velocity, channel);
            collectHeldKeys();
            if (arpeggiates())
            {
                setFirst(kPortNoteTrigger, 1.0f);
                setFirst(kPortKeyboardGate, 1.0f);
            }
            else
            {
                noteOn(k, velocity, channel);
            }
        }
        else if (holdActive_)
        {
            // Pressed again while the hold keeps it: the key is held by the finger once more.
            removePending(k);
            if (arpeggiates())
            {
                // The arpeggiator plays held keys itself; a note of its own would outlive it.
                setFirst(kPortNoteTrigger, 1.0f);
                setFirst(kPortKeyboardGate, 1.0f);
                return;
            }
            if (voiceCount_ == 0)
            {
                noteOn(k, velocity, channel);
                return;
            }
            bool playing = false;
            for (int32_t i = 0; i < voiceCount_; ++i)
            {
                const int32_t v = voiceList_[i];
                if (voiceKey_[v] != k) continue;
                setVoiceGate(v, 1);
                voiceVelocity_[v] = velocity;
                playing = true;
            }
            if (!playing) noteOn(k, velocity, channel);
        }
        return;
    }

    if (keyStamp_[k] < 0) return;
    if (holdActive_)
    {
        releasesPending_ = 1;
        bool listed = false;
        for (int32_t i = 0; i < pendingCount_; ++i) listed |= pending_[i].note == k;
        if (!listed && pendingCount_ < kPendingReleases)
            pending_[pendingCount_++] = NoteEvent{k, 0, velocity, channel};
        return;
    }
    clearKey(k);
    rebuildHeldList(NoteEvent{k, 0, velocity, channel});
}

void CArpeggiateur::setKeyRange(int32_t lowest, int32_t highest, int32_t channel)
{
    // Key 0 cannot be played: a voice key of 0 would read as a released voice.
    lowestKey_ = std::clamp(lowest, kLowestPlayableKey, kKeys - 1);
    highestKey_ = std::clamp(highest, 0, kKeys - 1);
    channelFilter_ = (channel >= 0 && channel <= 15) ? channel : -1;
    // Keys held outside the new range would never see their release: let them go now.
    for (int32_t k = 0; k < kKeys; ++k)
    {
        if (keyStamp_[k] < 0 || (k >= lowestKey_ && k <= highestKey_)) continue;
        removePending(k);
        clearKey(k);
        rebuildHeldList(NoteEvent{k, 0, 0, -1});
    }
    if (pendingCount_ == 0) releasesPending_ = 0;
}

void CArpeggiateur::setKeyHold(int32_t down, int32_t channel)
{
    if (!acceptsChannel(channel)) return;
    down = down ? 1 : 0;
    holdActive_ = holdEnable_ ? down : 0;
    sustain_ = down;
    if (holdActive_ || !releasesPending_) return;
    // Released keys leave in the order they were released.
    const int32_t count = pendingCount_;
    for (int32_t i = 0; i < count; ++i)
    {
        const NoteEvent e = pending_[i];
        if (e.note < 0 || e.note >= kKeys || keyStamp_[e.note] < 0) continue;
        clearKey(e.note);
        rebuildHeldList(e);
    }
    clearPending();
}
