// CArpeggiateur, voice assignment: gates, the poly and mono play modes, note on and off, the
// voice list and the voices latched in the mono modes.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>

#include "dsp/voice/CVoice.h"

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

// ---------------------------------------------------------------------------------------------
// Voice assignment

void CArpeggiateur::setVoiceGate(int32_t voice, int32_t on)
{
    // A voice index outside 0..kVoices-1, or no bound keyboard outputs, leaves everything
    // untouched.
    if (!voiceOutputs_ || voice < 0 || voice >= kVoices) return;
    KeyboardVoiceOutputs& o = *voiceOutputs_;
    // Opening always raises the shared note trigger. The shared keyboard gate opens only once a
    // note is counted in soundingNotes_, which is why assignPoly counts the note before it calls
    // this.
    if (on)
    {
        setFirst(kPortNoteTrigger, 1.0f);
        if (soundingNotes_ > 0) setFirst(kPortKeyboardGate, 1.0f);
        setFirstValue(o.trigger[voice], 1.0f);
        fill(o.gate[voice], 1.0f);
    }
    else
    {
        // The shared keyboard gate closes only when no note sounds and the arpeggiator is not
        // running. A release also zeroes the voice's pressure target and state, so the next note
        // starts without pressure.
        if (soundingNotes_ == 0 && !arpRunning_) clearPort(kPortKeyboardGate);
        o.gate[voice].clear();
        o.trigger[voice].clear();
        clearPort(kPortNoteTrigger);
        o.pressureTarget[voice] = 0.0f;
        o.pressureState[voice] = 0.0f;
    }
}

void CArpeggiateur::noteOn(int32_t key, int32_t velocity, int32_t channel)
{
    (void)channel;
    noteStarted_ = 1;
    // With no voice in the list, only the shared trigger and gate ports are raised. No key is
    // recorded, and noteOff clears them the same way.
    if (voiceCount_ == 0)
    {
        setFirst(kPortNoteTrigger, 1.0f);
        setFirst(kPortKeyboardGate, 1.0f);
        return;
    }
    // noteStarted_ is already set, so a key below the playable range still marks a note start but
    // takes no voice.
    if (key < kLowestPlayableKey) return;
    velocity = std::clamp(velocity, 0, 127);
    switch (playMode_)
    {
    // In cycle mode, voices rotate from the last one used. In reset mode, the lowest free list
    // position is always taken first.
    case kPolyCycle:
        assignPoly(key, velocity, true);
        break;
    case kPolyReset:
        assignPoly(key, velocity, false);
        break;
    case kMonoLow:
    case kMonoHigh:
    case kMonoLast:
        assignMono(key, velocity);
        break;
    default:
        break;
    }
}

void CArpeggiateur::assignPoly(int32_t key, int32_t velocity, bool cycle)
{
    // Each key takes voicesPerNote_ voices, one pass each. A pass that finds no free voice steals
    // one, so unison can stack several voices on one key.
    for (int32_t u = 0; u < voicesPerNote_; ++u)
    {
        int32_t found = -1;
        if (cycle)
        {
            for (int32_t i = 0; i < voiceCount_; ++i)
            {
                // The index advances before the test, so the search starts just after the last
                // voice used and wraps to 0. For example, with four voices and roundRobin_ at 3,
                // positions 0, 1, 2 and 3 are tested in that order.
                roundRobin_ = (roundRobin_ + 1 >= voiceCount_) ? 0 : roundRobin_ + 1;
                if (!voiceGateOpen(voiceList_[roundRobin_]))
                {
                    found = roundRobin_;
                    break;
                }
            }
        }
        else
        {
            for (int32_t i = 0; i < voiceCount_; ++i)
            {
                if (!voiceGateOpen(voiceList_[i]))
                {
                    found = roundRobin_ = i;
                    break;
                }
            }
        }
        if (found >= 0)
        {
            const int32_t v = voiceList_[found];
            voiceKey_[v] = key;
            voiceVelocity_[v] = velocity;
            // Counted before the gate opens, so that the keyboard gate sees the note.
            if (u == 0) ++soundingNotes_;
            setVoiceGate(v, 1);
            continue;
        }
        // No voice free: the oldest held key gives up its voice.
        const int32_t oldest = oldestHeldKey();
        int32_t position = 0;
        for (int32_t i = 0; oldest >= 0 && i < voiceCount_; ++i)
        {
            if (voiceKey_[voiceList_[i]] == oldest)
            {
                position = i;
                break;
            }
        }
        roundRobin_ = position;
        const int32_t v = voiceList_[position];
        voiceKey_[v] = key;
        voiceVelocity_[v] = velocity;
        setVoiceGate(v, 1);
    }
}

void CArpeggiateur::assignMono(int32_t key, int32_t velocity)
{
    // noteOn calls this only when voiceCount_ is above zero, so position 0 exists. A voice's key
    // is positive while it sounds and negative (the released key) once released.
    const int32_t first = voiceList_[0];
    const int32_t unison = std::min(voicesPerNote_, voiceCount_);
    int32_t current = key;
    bool fresh = false;
    if (soundingNotes_ == 0)
    {
        soundingNotes_ = 1;
        fresh = true;
    }
    else if (soundingNotes_ == 1 && voiceKey_[first] > 0)
    {
        current = voiceKey_[first];
    }
    else
    {
        // Several notes sound (after polyphonic playing) or the first voice is released: gather
        // the note on the first voices again.
        int32_t lowest = 127;
        int32_t highest = 0;
        for (int32_t i = 0; i < voiceCount_; ++i)
        {
            const int32_t k = voiceKey_[voiceList_[i]];
            if (k <= 0) continue;
            lowest = std::min(lowest, k);
            highest = std::max(highest, k);
        }
        // Only positive (sounding) keys count. kMonoHigh keeps the highest, and both other mono
        // modes keep the lowest. With no sounding key, lowest stays at 127.
        current = playMode_ == kMonoHigh ? highest : lowest;
        for (int32_t i = 0; i < voiceCount_; ++i)
        {
            const int32_t v = voiceList_[i];
            if (voiceKey_[v] <= 0) continue;
            setVoiceGate(v, 0);
            voiceKey_[v] = -voiceKey_[v];
            voiceVelocity_[v] = -1;
            // All sounding voices are released, and the count then becomes exactly one note,
            // re-gated on the first unison positions.
            soundingNotes_ = std::max(soundingNotes_ - 1, 0);
        }
        ++soundingNotes_;
        for (int32_t p = 0; p < std::max(unison, 1); ++p)
        {
            const int32_t v = voiceList_[p];
            voiceKey_[v] = current;
            voiceVelocity_[v] = velocity;
            setVoiceGate(v, 1);
        }
    }

    if (!fresh)
    {
        // In kMonoLow a new key wins only if it is lower than the current one; for example, with
        // current 60, key 55 takes the voices and key 64 does not. kMonoHigh needs a higher key,
        // and kMonoLast always takes it.
        const bool takes = playMode_ == kMonoLow    ? key < current
                           : playMode_ == kMonoHigh ? key > current
                                                    : true;
        if (!takes)
        {
            roundRobin_ = 0;
            return;
        }
    }
    for (int32_t p = 0; p < unison; ++p)
    {
        const int32_t v = voiceList_[p];
        voiceKey_[v] = key;
        voiceVelocity_[v] = velocity;
        // In legato, a key that takes over a sounding note changes pitch without reopening the
        // gate, so the envelopes are not retriggered.
        if (!legato_ || fresh) setVoiceGate(v, 1);
        if (legato_ && fresh)
        {
            // A fresh legato note starts at its own pitch.
            glideCurrent_[v] = glideTarget_[v] = static_cast<float>(key);
            keyScaling(static_cast<float>(key), static_cast<float>(key), v);
        }
    }
    roundRobin_ = 0;
}

void CArpeggiateur::releaseVoicesOf(int32_t key)
{
    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        if (voiceKey_[v] != key) continue;
        setVoiceGate(v, 0);
        voiceVelocity_[v] = -1;
        // The negated key marks the voice as released while keeping its last pitch, and velocity
        // -1 marks it as free.
        voiceKey_[v] = -key;
    }
}

int32_t CArpeggiateur::returningKey() const
{
    int32_t best = -1;
    for (int32_t i = 0; i < heldListCount_; ++i)
    {
        const int32_t k = heldKeys_[i];
        bool played = false;
        // Only positive keys count as played, so a key whose voices were released or stolen can
        // return.
        for (int32_t j = 0; j < voiceCount_ && !played; ++j) played = voiceKey_[voiceList_[j]] == k;
        if (played) continue;
        // The first unplayed key in list order is the default. kMonoLast replaces it with the one
        // of smallest stamp, and kMonoHigh with the last unplayed key in the list.
        if (best < 0)
            best = k;
        else if (playMode_ == kMonoLast && keyStamp_[k] < keyStamp_[best])
            best = k;
        else if (playMode_ == kMonoHigh)
            best = k; // the held list is ascending: the last one is the highest
    }
    return best;
}

void CArpeggiateur::noteOff(int32_t key, int32_t velocity)
{
    if (voiceCount_ == 0)
    {
        clearPort(kPortNoteTrigger);
        if (heldKeyCount_ == 0) clearPort(kPortKeyboardGate);
        return;
    }
    if (soundingNotes_ == 0) return;
    // A key of -1 releases every voice. It also snaps each voice's glide and key scaling to
    // kRestPitch, so the next note does not glide in from the old pitch.
    if (key == -1)
    {
        for (int32_t i = 0; i < voiceCount_; ++i)
        {
            const int32_t v = voiceList_[i];
            setVoiceGate(v, 0);
            if (voiceKey_[v] > 0) voiceKey_[v] = -voiceKey_[v];
            voiceVelocity_[v] = -1;
            glideCurrent_[v] = glideTarget_[v] = static_cast<float>(kRestPitch);
            keyScaling(static_cast<float>(kRestPitch), static_cast<float>(kRestPitch), v);
        }
        soundingNotes_ = 0;
        // The counter restarts; keys that are still held keep their order in front of it.
        if (heldKeyCount_ == 0)
            stampCounter_ = 0;
        else
            renumberStamps();
        clearPort(kPortNoteTrigger);
        if (heldKeyCount_ == 0) clearPort(kPortKeyboardGate);
        return;
    }
    if (key < kLowestPlayableKey) return;
    // When more notes sound than keys are held, or the arpeggiator runs, no held key is waiting
    // for a voice, so the released key's voices simply close.
    if (heldKeyCount_ < soundingNotes_ || arpRunning_)
    {
        soundingNotes_ = std::max(soundingNotes_ - 1, 0);
        releaseVoicesOf(key);
        return;
    }
    // A held key has no note of its own (its voice was stolen, or a mono mode holds several
    // keys): the released key's voices move to it without a new gate.
    const int32_t r = returningKey();
    if (r < 0)
    {
        releaseVoicesOf(key);
        return;
    }
    // soundingNotes_ is unchanged here, because the returning key takes over the released key's
    // place in the count. The note-off velocity becomes the voices' velocity.
    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        if (voiceKey_[v] != key) continue;
        voiceKey_[v] = r;
        voiceVelocity_[v] = velocity;
    }
}

void CArpeggiateur::enableVoice(int32_t voice, int32_t on)
{
    // The latch flag is recorded even without a bound voice array, so relatchMonoVoices can later
    // compare against it.
    if (voices_) voices_[voice].enable(on);
    voiceLatched_[voice] = on;
}

void CArpeggiateur::relatchMonoVoices()
{
    for (int32_t p = 0; p < voiceCount_; ++p)
    {
        const int32_t v = voiceList_[p];
        // In a mono mode, exactly the first voicesPerNote_ list positions are enabled. In a poly
        // mode, none are. Only voices whose state differs are touched.
        const int32_t want = (isMono(playMode_) && p < voicesPerNote_) ? 1 : 0;
        if (voiceLatched_[v] != want) enableVoice(v, want);
    }
}

void CArpeggiateur::addVoice(int32_t voice)
{
    // Out-of-range indices, voices already listed, and a full list are all ignored.
    if (voice < 0 || voice >= kVoices || hasVoice(voice) || voiceCount_ >= kVoices) return;
    // Kept in ascending voice order.
    int32_t i = voiceCount_++;
    // This is an insertion into a sorted list; for example, adding 3 to {1, 4, 6} shifts 6 and 4
    // up to give {1, 3, 4, 6}.
    while (i > 0 && voiceList_[i - 1] > voice)
    {
        voiceList_[i] = voiceList_[i - 1];
        --i;
    }
    voiceList_[i] = voice;
    // Insertion shifts positions, so which voices are latched in a mono mode must be derived
    // again.
    if (isMono(playMode_)) relatchMonoVoices();
}

void CArpeggiateur::removeVoice(int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    int32_t position = -1;
    for (int32_t i = 0; i < voiceCount_; ++i)
        if (voiceList_[i] == voice) position = i;
    if (position < 0) return;

    for (int32_t i = position; i + 1 < voiceCount_; ++i) voiceList_[i] = voiceList_[i + 1];
    --voiceCount_;
    const int32_t key = voiceKey_[voice];
    // With unison, other voices may still play the same key. The note leaves the count only if no
    // remaining voice holds it.
    if (key > 0 && voiceGateOpen(voice))
    {
        bool shared = false;
        for (int32_t i = 0; i < voiceCount_; ++i) shared |= voiceKey_[voiceList_[i]] == key;
        if (!shared) soundingNotes_ = std::max(soundingNotes_ - 1, 0);
    }
    setVoiceGate(voice, 0);
    // roundRobin_ keeps pointing at the same voice after the shift; for example, removing position
    // 1 moves it from 3 to 2.
    if (position < roundRobin_) roundRobin_ = std::max(roundRobin_ - 1, 0);
    if (roundRobin_ >= voiceCount_) roundRobin_ = 0;

    // Out of the list the voice rests at key 60, released, so that it joins again silent.
    glideCurrent_[voice] = glideTarget_[voice] = static_cast<float>(kRestPitch);
    voiceKey_[voice] = -kRestPitch;
    keyScaling(static_cast<float>(kRestPitch), static_cast<float>(kRestPitch), voice);
    if (voiceLatched_[voice]) enableVoice(voice, 0);
    if (isMono(playMode_)) relatchMonoVoices();
}

int32_t CArpeggiateur::hasVoice(int32_t voice) const
{
    for (int32_t i = 0; i < voiceCount_; ++i)
        if (voiceList_[i] == voice) return 1;
    return 0;
}

int32_t CArpeggiateur::voiceAt(int32_t position) const
{
    return (position >= 0 && position < voiceCount_) ? voiceList_[position] : -1;
}

int32_t CArpeggiateur::voiceKey(int32_t voice) const
{
    // An out-of-range voice reads key 0, which is neither sounding nor released, and velocity -1.
    return (voice >= 0 && voice < kVoices) ? voiceKey_[voice] : 0;
}

int32_t CArpeggiateur::voiceVelocity(int32_t voice) const
{
    return (voice >= 0 && voice < kVoices) ? voiceVelocity_[voice] : -1;
}

float CArpeggiateur::glidePitch(int32_t voice) const
{
    return (voice >= 0 && voice < kVoices) ? glideCurrent_[voice] : 0.0f;
}

float CArpeggiateur::glideRate(int32_t voice) const
{
    return (voice >= 0 && voice < kVoices) ? glideRate_[voice] : 0.0f;
}

int32_t CArpeggiateur::glideActive(int32_t voice) const
{
    return (voice >= 0 && voice < kVoices) ? glideActive_[voice] : 0;
}

void CArpeggiateur::setPlayMode(int32_t mode, int32_t voicesPerNote)
{
    // An invalid mode keeps the current one, and the count is held to 1..kMaxVoicesPerNote.
    if (!isPlayMode(mode)) mode = playMode_;
    const int32_t n = std::clamp(voicesPerNote, 1, kMaxVoicesPerNote);
    if (mode != playMode_)
    {
        playMode_ = mode;
        // playMode_ is set before the all-notes-off, so that noteOff runs under the new mode.
        // noteOff does nothing when no note sounds.
        noteOff(-1, 0);
    }
    else if (n < voicesPerNote_ && isMono(mode))
    {
        // Fewer voices per note: the voices that leave the note are released.
        for (int32_t p = n; p < std::min(voicesPerNote_, voiceCount_); ++p)
        {
            const int32_t v = voiceList_[p];
            if (voiceKey_[v] <= 0) continue;
            setVoiceGate(v, 0);
            voiceKey_[v] = -voiceKey_[v];
        }
        for (int32_t p = n; p < voiceCount_; ++p) enableVoice(voiceList_[p], 0);
    }
    playMode_ = mode;
    voicesPerNote_ = n;
    playModeSet_ = 1;
    // Every call re-derives the enable state from scratch. All listed voices are disabled first,
    // then the first n positions are enabled in a mono mode.
    for (int32_t p = 0; p < voiceCount_; ++p) enableVoice(voiceList_[p], 0);
    if (isMono(mode))
        for (int32_t p = 0; p < std::min(n, voiceCount_); ++p) enableVoice(voiceList_[p], 1);
}
