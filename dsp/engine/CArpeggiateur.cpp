#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/voice/CVoice.h"

namespace
{
constexpr float kFlush = 1e-37f;
// Below this distance a smoothed controller jumps to its target.
constexpr float kSnap = 0.0001f;
// A step falls due when the elapsed time reaches the step length; the tolerance absorbs the
// rounding of (step - block) + block, so that an idle clock always steps in the next block.
constexpr double kStepTolerance = 1e-9;
// Clock rates are kept inside this range (Hz) so that the period stays finite and positive.
constexpr double kMinClockRate = 0.001;
constexpr double kMaxClockRate = 10000.0;
// A voice key must be positive: its negative marks a released voice.
constexpr int32_t kLowestPlayableKey = 1;
constexpr int32_t kRestPitch = 60;

float flush(float x)
{
    return (x > -kFlush && x < kFlush) ? 0.0f : x;
}

// NaN and infinities become `fallback`; finite values are clamped to lo..hi.
float sanitize(float v, float lo, float hi, float fallback)
{
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

float smoothingCoefficient(float samplesPerMs, float ms)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(samplesPerMs) * ms)));
}

void fill(ModOutputPort& p, float value)
{
    if (float* b = p.buffer()) std::fill(b, b + p.blockLength(), value);
}

void setFirstValue(ModOutputPort& p, float value)
{
    if (float* b = p.buffer()) b[0] = value;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Per-voice outputs of the pair

bool KeyboardVoiceOutputs::allocate(int32_t blockLength)
{
    bool ok = true;
    for (int32_t v = 0; v < kVoices; ++v)
    {
        ok &= pressure[v].allocate(blockLength, kValueFloat, kRatePerBlock, 1);
        ok &= trigger[v].allocate(blockLength, kValueFloat, kRatePerBlock, 0);
        ok &= gate[v].allocate(blockLength, kValueFloat, kRatePerBlock, 0);
        for (auto& k : keyScaling)
            ok &= k[v].allocate(blockLength, kValueFloat, kRatePerBlock, kPolarityBipolar);
        ok &= velocity[v].allocate(blockLength, kValueFloat, kRatePerBlock, 1);
        pressureTarget[v] = 0.0f;
        pressureState[v] = 0.0f;
        pressureRunning[v] = 0;
    }
    return ok;
}

void KeyboardVoiceOutputs::free()
{
    for (int32_t v = 0; v < kVoices; ++v)
    {
        pressure[v].free();
        trigger[v].free();
        gate[v].free();
        for (auto& k : keyScaling) k[v].free();
        velocity[v].free();
    }
}

ModOutputPort* KeyboardVoiceOutputs::port(int32_t kind, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return nullptr;
    switch (kind)
    {
    case KeyboardKind::kPolyPressure:
        return &pressure[voice];
    case KeyboardKind::kVelocity:
        return &velocity[voice];
    case KeyboardKind::kTrigger:
        return &trigger[voice];
    case KeyboardKind::kGate:
        return &gate[voice];
    case KeyboardKind::kKeyScaling0:
    case KeyboardKind::kKeyScaling0 + 1:
    case KeyboardKind::kKeyScaling0 + 2:
    case KeyboardKind::kKeyScaling0 + 3:
        return &keyScaling[kind - KeyboardKind::kKeyScaling0][voice];
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool CArpeggiateur::init(float sampleRate, int32_t blockLength, CVoice* voices,
                         KeyboardVoiceOutputs* voiceOutputs)
{
    const bool blockOk = blockLength >= 1 && blockLength <= kMaxBlockLength;
    blockLength_ = blockOk ? blockLength : 44;
    voices_ = voices;
    voiceOutputs_ = voiceOutputs;

    channelFilter_ = -1;
    lowestKey_ = 10;
    highestKey_ = 80;

    clockRunning_ = arpOn_ = arpRunning_ = playModeSet_ = 0;
    elapsedMs_ = 0.0;
    shortStepMs_ = longStepMs_ = periodMs_ = 1.0;
    swingPhase_ = octave_ = 0;
    octaveCount_ = 1;
    restartLength_ = 0;
    restart_ = 1;
    currentKey_ = -1;
    gateCounter_ = 0;
    gateMs_ = 100.0f;
    direction_ = kUp;
    clockBusy_ = cycleEnd_ = 0;
    updateMode_ = kUpdateFree;
    noteIndex_ = stepCounter_ = upDownPhase_ = heldListChanged_ = 0;
    glideShape_ = 1;
    noteStarted_ = 0;
    groupSize_ = 1;
    groupCounter_ = groupEnd_ = groupStart_ = 0;
    breakSetting_ = 1;
    chordMode_ = playedOrder_ = 0;
    randomState_ = 0.1;
    randomFactor_ = 1.0f;

    chordCount_ = 0;
    std::fill(std::begin(chordKeys_), std::end(chordKeys_), -1);
    std::fill(std::begin(chordCounters_), std::end(chordCounters_), 0);
    std::memcpy(chordText_, "0000", 5);
    chordLength_ = 4;

    heldListCount_ = arpNoteCount_ = 0;
    for (auto& row : stepRows_) std::fill(std::begin(row), std::end(row), 0.0f);
    stepCount_ = -1;
    stepSequenceOn_ = currentStep_ = playedStep_ = effectiveSteps_ = 0;

    voiceCount_ = 0;
    voicesPerNote_ = voicesPerNoteSnapshot_ = 1;
    roundRobin_ = 0;
    for (int32_t v = 0; v < kVoices; ++v)
    {
        voiceList_[v] = 0;
        glideCurrent_[v] = glideTarget_[v] = static_cast<float>(kRestPitch);
        voiceKey_[v] = -kRestPitch;
        voiceVelocity_[v] = -1;
        voiceLatched_[v] = 0;
        glideActive_[v] = glissando_[v] = 0;
        glideTime_[v] = 1.0f;
        glideRate_[v] = 1.0f;
        for (auto& s : glidedSelect_) s[v] = 1;
        glideInputs_[v].clear();
    }
    glideSettingsChanged_ = 0;
    playMode_ = kPolyCycle;
    soundingNotes_ = stampCounter_ = heldKeyCount_ = 0;
    std::fill(std::begin(keyStamp_), std::end(keyStamp_), -1);
    std::fill(std::begin(keyVelocity_), std::end(keyVelocity_), 0);
    std::fill(std::begin(keyChannel_), std::end(keyChannel_), -1);
    for (auto& w : heldMask_) w.store(0, std::memory_order_relaxed);

    afterRange_ = 1.0f;
    legato_ = 0;
    pitchBendTarget_ = pitchBendState_ = 0.0f;
    modWheelTarget_ = modWheelState_ = 0.0f;
    expressionTarget_ = expressionState_ = 0.0f;
    channelPressureTarget_ = channelPressureState_ = 0.0f;
    for (int32_t k = 0; k < 4; ++k)
    {
        slopeBelow_[k] = slopeAbove_[k] = 0.25f;
        breakpoint_[k] = kRestPitch;
        split_[k] = 0;
    }
    sectionGlidedSelect_ = 1;

    holdEnable_ = 1;
    sustain_ = holdActive_ = releasesPending_ = pendingCount_ = 0;

    // Rates last: they also derive the gate length in blocks from the values above.
    sampleRate_ = 0.0f;
    setSampleRate(sampleRate);
    if (sampleRate_ <= 0.0f) setSampleRate(44100.0f);

    static constexpr int32_t kPolarity[kPortCount] = {
        kPolarityBipolar, 1, kPolarityBipolar, 1, 1, 1, 1, 1, 0, kPolarityBipolar, 1, 0};
    bool ok = blockOk;
    for (int32_t p = 0; p < kPortCount; ++p)
        ok &= ports_[p].allocate(blockLength_, kValueFloat, kRatePerBlock, kPolarity[p]);
    std::fill(std::begin(portRunning_), std::end(portRunning_), 0);
    publishStepCount();
    playedStepShown_.store(0, std::memory_order_relaxed);
    initialised_ = true;
    return ok;
}

void CArpeggiateur::setSampleRate(float sampleRate)
{
    if (!std::isfinite(sampleRate) || sampleRate < 1000.0f || sampleRate > 1.0e7f) return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    blockMs_ = blockLength_ / static_cast<double>(samplesPerMs_);
    coefficient50_ = smoothingCoefficient(samplesPerMs_, 50.0f);
    coefficient10_ = smoothingCoefficient(samplesPerMs_, 10.0f);
    coefficient3_ = smoothingCoefficient(samplesPerMs_, 3.0f);
    coefficient30_ = smoothingCoefficient(samplesPerMs_, 30.0f);
    applyGateLength(gateMs_);
    for (int32_t v = 0; v < kVoices; ++v) setGlideTime(v, glideTime_[v]);
}

void CArpeggiateur::freeBuffers()
{
    for (auto& p : ports_) p.free();
    std::fill(std::begin(portRunning_), std::end(portRunning_), 0);
    initialised_ = false;
}

// ---------------------------------------------------------------------------------------------
// Outputs

int32_t CArpeggiateur::portOfKind(int32_t kind)
{
    switch (kind)
    {
    case KeyboardKind::kPitchBend:
        return kPortPitchBend;
    case KeyboardKind::kModWheel:
        return kPortModWheel;
    case KeyboardKind::kModWheelBipolar:
        return kPortModWheelBipolar;
    case KeyboardKind::kExpression:
        return kPortExpression;
    case KeyboardKind::kChannelPressure:
        return kPortChannelPressure;
    case KeyboardKind::kSustain:
        return kPortSustain;
    case KeyboardKind::kStepValue1:
        return kPortStep1;
    case KeyboardKind::kStepValue2:
        return kPortStep2;
    case KeyboardKind::kNoteTrigger:
        return kPortNoteTrigger;
    case KeyboardKind::kLastKeyScaling:
        return kPortLastKeyScaling;
    case KeyboardKind::kLastVelocity:
        return kPortLastVelocity;
    case KeyboardKind::kKeyboardGate:
        return kPortKeyboardGate;
    default:
        return -1;
    }
}

const ModOutput* CArpeggiateur::getSource(int32_t kind)
{
    const int32_t p = portOfKind(kind);
    if (p < 0) return &silentOutput();
    // The bipolar wheel is computed from the wheel, which therefore runs for it too.
    if (p == kPortModWheelBipolar) ports_[kPortModWheel].acquire();
    if (p < kCountedPorts) return ports_[p].acquire();
    return &ports_[p].output();
}

void CArpeggiateur::releaseSource(int32_t kind)
{
    const int32_t p = portOfKind(kind);
    if (p < 0 || p >= kCountedPorts) return;
    if (p == kPortModWheelBipolar)
    {
        // Only a use that was taken drops the wheel's extra use, so that an unmatched release
        // never takes a use away from a user of the wheel itself.
        if (!ports_[p].held()) return;
        ports_[kPortModWheel].release();
    }
    ports_[p].release();
}

int32_t CArpeggiateur::sourceUses(int32_t kind) const
{
    const int32_t p = portOfKind(kind);
    return (p >= 0 && p < kCountedPorts) ? ports_[p].uses() : 0;
}

void CArpeggiateur::setFirst(Port p, float value)
{
    setFirstValue(ports_[p], value);
}

void CArpeggiateur::clearPort(Port p)
{
    ports_[p].clear();
}

void CArpeggiateur::endBlock()
{
    setFirst(kPortNoteTrigger, 0.0f);
}

bool CArpeggiateur::voiceGateOpen(int32_t voice) const
{
    if (!voiceOutputs_) return false;
    const float* g = voiceOutputs_->gate[voice].output().data;
    return g[0] != 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Glide-time inputs

int32_t CArpeggiateur::connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                               int32_t voice, int32_t rangeFlag, int32_t combineFlag)
{
    if (destination != kGlideInputs || voice < 0 || voice >= kVoices) return 0;
    return glideInputs_[voice].connect(source, key, rangeFlag, combineFlag);
}

void CArpeggiateur::setAmount(ConnectionKey key, float amount, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    glideInputs_[voice].setAmount(key, std::isfinite(amount) ? amount : 0.0f);
}

void CArpeggiateur::disconnect(ConnectionKey key, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    glideInputs_[voice].disconnect(key);
}

int32_t CArpeggiateur::glideInputCount(int32_t voice) const
{
    return (voice >= 0 && voice < kVoices) ? glideInputs_[voice].count : 0;
}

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
    if (!arpRunning_) noteOff(e.note, e.velocity);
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
            if (arpRunning_)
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
            if (arpRunning_)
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

// ---------------------------------------------------------------------------------------------
// Voice assignment

void CArpeggiateur::setVoiceGate(int32_t voice, int32_t on)
{
    if (!voiceOutputs_ || voice < 0 || voice >= kVoices) return;
    KeyboardVoiceOutputs& o = *voiceOutputs_;
    if (on)
    {
        setFirst(kPortNoteTrigger, 1.0f);
        if (soundingNotes_ > 0) setFirst(kPortKeyboardGate, 1.0f);
        setFirstValue(o.trigger[voice], 1.0f);
        fill(o.gate[voice], 1.0f);
    }
    else
    {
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
    if (voiceCount_ == 0)
    {
        setFirst(kPortNoteTrigger, 1.0f);
        setFirst(kPortKeyboardGate, 1.0f);
        return;
    }
    if (key < kLowestPlayableKey) return;
    velocity = std::clamp(velocity, 0, 127);
    switch (playMode_)
    {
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
    for (int32_t u = 0; u < voicesPerNote_; ++u)
    {
        int32_t found = -1;
        if (cycle)
        {
            for (int32_t i = 0; i < voiceCount_; ++i)
            {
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
        current = playMode_ == kMonoHigh ? highest : lowest;
        for (int32_t i = 0; i < voiceCount_; ++i)
        {
            const int32_t v = voiceList_[i];
            if (voiceKey_[v] <= 0) continue;
            setVoiceGate(v, 0);
            voiceKey_[v] = -voiceKey_[v];
            voiceVelocity_[v] = -1;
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
        for (int32_t j = 0; j < voiceCount_ && !played; ++j) played = voiceKey_[voiceList_[j]] == k;
        if (played) continue;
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
    if (voices_) voices_[voice].enable(on);
    voiceLatched_[voice] = on;
}

void CArpeggiateur::relatchMonoVoices()
{
    for (int32_t p = 0; p < voiceCount_; ++p)
    {
        const int32_t v = voiceList_[p];
        const int32_t want = (isMono(playMode_) && p < voicesPerNote_) ? 1 : 0;
        if (voiceLatched_[v] != want) enableVoice(v, want);
    }
}

void CArpeggiateur::addVoice(int32_t voice)
{
    if (voice < 0 || voice >= kVoices || hasVoice(voice) || voiceCount_ >= kVoices) return;
    // Kept in ascending voice order.
    int32_t i = voiceCount_++;
    while (i > 0 && voiceList_[i - 1] > voice)
    {
        voiceList_[i] = voiceList_[i - 1];
        --i;
    }
    voiceList_[i] = voice;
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
    if (key > 0 && voiceGateOpen(voice))
    {
        bool shared = false;
        for (int32_t i = 0; i < voiceCount_; ++i) shared |= voiceKey_[voiceList_[i]] == key;
        if (!shared) soundingNotes_ = std::max(soundingNotes_ - 1, 0);
    }
    setVoiceGate(voice, 0);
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
    if (!isPlayMode(mode)) mode = playMode_;
    const int32_t n = std::clamp(voicesPerNote, 1, kMaxVoicesPerNote);
    if (mode != playMode_)
    {
        playMode_ = mode;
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
    for (int32_t p = 0; p < voiceCount_; ++p) enableVoice(voiceList_[p], 0);
    if (isMono(mode))
        for (int32_t p = 0; p < std::min(n, voiceCount_); ++p) enableVoice(voiceList_[p], 1);
}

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
    // 1. Switching.
    if (!arpRunning_ && arpOn_)
    {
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

    // 2.-3. Note-list update.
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

    // 4. Stopped.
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

    // 5. Clock.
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

    // 6. Gates.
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

    // 7.-8. The step.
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

    // 9. Controllers and glide.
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

void CArpeggiateur::octaveUp()
{
    if (++octave_ > octaveCount_ - 1)
    {
        octave_ = 0;
        cycleEnd_ = 1;
    }
}

void CArpeggiateur::octaveDown()
{
    if (--octave_ < 0)
    {
        octave_ = octaveCount_ - 1;
        cycleEnd_ = 1;
    }
}

bool CArpeggiateur::advanceGroup()
{
    const int32_t n = arpNoteCount_;
    ++groupCounter_;
    groupEnd_ = groupCounter_ + groupSize_;
    if (groupEnd_ > n - 1)
    {
        groupCounter_ = 0;
        groupEnd_ = std::min(groupSize_, n - 1);
        groupStart_ = 0;
        return true;
    }
    groupStart_ = groupCounter_;
    return false;
}

double CArpeggiateur::nextRandom()
{
    double x = 4.0 * randomFactor_ * randomState_ * (1.0 - randomState_);
    x = std::clamp(x, 1e-16, 0.9999999999999999);
    randomState_ = x;
    return x;
}

void CArpeggiateur::stepNote(float mute)
{
    const int32_t n = arpNoteCount_;
    if (n <= 0) return;
    if (groupSize_ == 1)
    {
        groupStart_ = 0;
        groupEnd_ = n - 1;
    }
    // The index may come from a longer list or from the chord text.
    noteIndex_ = std::clamp(noteIndex_, -1, n);
    octave_ = std::min(octave_, octaveCount_ - 1);

    int32_t played = 0;
    switch (direction_)
    {
    case kUp:
    default:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        if (++noteIndex_ > groupEnd_)
        {
            if (groupSize_ == 1)
            {
                noteIndex_ = 0;
                octaveUp();
            }
            else if (advanceGroup())
            {
                noteIndex_ = 0;
                octaveUp();
            }
            else
            {
                noteIndex_ = groupStart_;
            }
        }
        ++stepCounter_;
        played = noteIndex_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_ - 1)
        {
            noteIndex_ = -1;
            stepCounter_ = -1;
            cycleEnd_ = 1;
        }
        break;

    case kDown:
        if (restart_)
        {
            noteIndex_ = n;
            octave_ = 0;
            stepCounter_ = -1;
        }
        if (--noteIndex_ < groupStart_)
        {
            if (groupSize_ == 1)
            {
                noteIndex_ = n - 1;
                octaveDown();
            }
            else
            {
                const bool wrapped = advanceGroup();
                noteIndex_ = groupEnd_;
                if (wrapped) octaveDown();
            }
        }
        ++stepCounter_;
        played = noteIndex_;
        // Every cycle, the first included, is the restart length long, as in Up.
        if (restartLength_ > 0 && stepCounter_ >= restartLength_ - 1)
        {
            noteIndex_ = n;
            stepCounter_ = -1;
            cycleEnd_ = 1;
        }
        break;

    case kUpDown:
    {
        if (restart_)
        {
            octave_ = 0;
            upDownPhase_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        bool bottom = false;
        if (upDownPhase_ == 0)
        {
            if (++noteIndex_ > groupEnd_)
            {
                upDownPhase_ = 1;
                noteIndex_ = groupEnd_ - 1;
                if (noteIndex_ <= 0)
                {
                    upDownPhase_ = 0;
                    noteIndex_ = 0;
                    bottom = true;
                }
            }
        }
        else if (--noteIndex_ <= groupStart_)
        {
            upDownPhase_ = 0;
            if (groupSize_ == 1)
            {
                noteIndex_ = 0;
                bottom = true;
            }
            else
            {
                bottom = advanceGroup();
                noteIndex_ = groupStart_;
            }
        }
        if (bottom) octaveUp();
        ++stepCounter_;
        played = noteIndex_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_ - 1)
        {
            stepCounter_ = -1;
            upDownPhase_ = 0;
            noteIndex_ = -1;
            cycleEnd_ = 1;
        }
        break;
    }

    case kRandom:
    {
        const double x = nextRandom();
        if (restart_) stepCounter_ = -1;
        ++stepCounter_;
        if (restartLength_ == 0)
        {
            noteIndex_ = static_cast<int32_t>((n - 1) * x + 0.5);
        }
        else
        {
            noteIndex_ = n < 2 ? 0 : static_cast<int32_t>((n - 2) * x + 0.5) + 1;
            if (stepCounter_ > restartLength_ - 1)
            {
                noteIndex_ = 0;
                stepCounter_ = 0;
                cycleEnd_ = 1;
            }
        }
        octave_ = static_cast<int32_t>((octaveCount_ - 1) * x + 0.5);
        cycleEnd_ = 1;
        played = noteIndex_;
        break;
    }
    }
    restart_ = 0;

    played = std::clamp(played, 0, n - 1);
    const int32_t* keys = playedOrder_ ? arpPressKeys_ : arpKeys_;
    const int32_t* velocities = playedOrder_ ? arpPressVelocities_ : arpVelocities_;
    const int32_t* channels = playedOrder_ ? arpPressChannels_ : arpChannels_;
    currentKey_ = keys[played] + 12 * octave_;
    gateCounter_ = gateBlocks_;
    if (mute == 0.0f) noteOn(currentKey_, velocities[played], channels[played]);
}

int32_t CArpeggiateur::chordOffset(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c == 'a') return 10;
    if (c == 'b') return 11;
    if (c == 'c') return 12;
    return 0;
}

void CArpeggiateur::stepChord(float mute)
{
    // An empty chord text plays as a single entry of offset 0.
    const char* text = chordLength_ > 0 ? chordText_ : "0";
    const int32_t length = chordLength_ > 0 ? chordLength_ : 1;
    noteIndex_ = std::clamp(noteIndex_, -1, length);
    octave_ = std::min(octave_, octaveCount_ - 1);

    switch (direction_)
    {
    case kUp:
    default:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        ++noteIndex_;
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = 0;
            stepCounter_ = 0;
        }
        if (noteIndex_ > length - 1)
        {
            noteIndex_ = 0;
            octaveUp();
        }
        break;

    case kDown:
        if (restart_)
        {
            noteIndex_ = length;
            octave_ = 0;
            stepCounter_ = -1;
        }
        --noteIndex_;
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = length - 1;
            stepCounter_ = 0;
        }
        if (noteIndex_ < 0)
        {
            noteIndex_ = length - 1;
            octaveDown();
        }
        break;

    case kUpDown:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
            upDownPhase_ = 0;
        }
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            // The restart plays the first entry, as in the other directions.
            stepCounter_ = 0;
            upDownPhase_ = 0;
            noteIndex_ = -1;
        }
        if (upDownPhase_ == 0)
        {
            if (++noteIndex_ > length - 1)
            {
                upDownPhase_ = 1;
                noteIndex_ = length - 2;
                if (noteIndex_ < 0)
                {
                    upDownPhase_ = 0;
                    noteIndex_ = 0;
                    octaveUp();
                }
            }
        }
        else if (--noteIndex_ <= 0)
        {
            upDownPhase_ = 0;
            noteIndex_ = 0;
            octaveUp();
        }
        break;

    case kRandom:
    {
        const double x = nextRandom();
        if (restart_) stepCounter_ = -1;
        ++stepCounter_;
        noteIndex_ = static_cast<int32_t>((length - 1) * x + 0.5);
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = 0;
            stepCounter_ = 0;
        }
        octave_ = static_cast<int32_t>((octaveCount_ - 1) * x + 0.5);
        cycleEnd_ = 1;
        break;
    }
    }
    restart_ = 0;

    const int32_t offset = chordOffset(text[std::clamp(noteIndex_, 0, length - 1)]);
    const int32_t m = std::min(arpNoteCount_, voiceCount_ / std::max(voicesPerNoteSnapshot_, 1));
    chordCount_ = m;
    for (int32_t j = 0; j < m; ++j)
    {
        chordKeys_[j] = arpKeys_[j] + offset + 12 * octave_;
        chordCounters_[j] = gateBlocks_;
        if (mute == 0.0f) noteOn(chordKeys_[j], arpVelocities_[j], arpChannels_[j]);
    }
}

// ---------------------------------------------------------------------------------------------
// Glide, key scaling and controllers

float CArpeggiateur::glideRateFor(float time)
{
    // Semitones per block: a time of 1 covers 12.7 semitones in one block at every sample rate.
    return time > 0.0f ? 127.0f / (10.0f * time) : 1.0f;
}

void CArpeggiateur::setGlide(int32_t voice, float time, int32_t active, int32_t legato,
                             int32_t glissando, int32_t reserved)
{
    (void)reserved;
    const float t = (std::isfinite(time) && time > 0.0f) ? time : 0.0f;
    const auto apply = [&](int32_t v)
    {
        glideActive_[v] = (active && t > 0.0f) ? 1 : 0;
        glissando_[v] = glissando ? 1 : 0;
        glideTime_[v] = t;
        glideRate_[v] = glideRateFor(t);
    };
    if (voice == -1)
        for (int32_t v = 0; v < kVoices; ++v) apply(v);
    else if (voice >= 0 && voice < kVoices)
        apply(voice);
    legato_ = legato ? 1 : 0;
    glideSettingsChanged_ = 1;
}

void CArpeggiateur::setGlideTime(int32_t voice, float time)
{
    if (voice < 0 || voice >= kVoices) return;
    const float t = (std::isfinite(time) && time > 0.0f) ? time : 0.0f;
    glideTime_[voice] = t;
    glideRate_[voice] = glideRateFor(t);
}

void CArpeggiateur::setKeyScalingSelect(int32_t voice, int32_t s0, int32_t s1, int32_t s2,
                                        int32_t s3)
{
    const auto apply = [&](int32_t v)
    {
        glidedSelect_[0][v] = s0;
        glidedSelect_[1][v] = s1;
        glidedSelect_[2][v] = s2;
        glidedSelect_[3][v] = s3;
    };
    if (voice == -1)
        for (int32_t v = 0; v < kVoices; ++v) apply(v);
    else if (voice >= 0 && voice < kVoices)
        apply(voice);
}

void CArpeggiateur::setKeyScaling1(int32_t split, float low, float high)
{
    split_[1] = split ? 1 : 0;
    slopeBelow_[1] = sanitize(low, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
    slopeAbove_[1] = sanitize(high, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
}

void CArpeggiateur::setKeyScaling2(int32_t split, float low, float high)
{
    split_[2] = split ? 1 : 0;
    slopeBelow_[2] = sanitize(low, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
    slopeAbove_[2] = sanitize(high, -1.0e3f, 1.0e3f, 0.0f) * 0.25f;
}

void CArpeggiateur::setPressure(float value, int32_t key, int32_t channel)
{
    if (!acceptsChannel(channel) || !voiceOutputs_) return;
    const float p = sanitize(value, 0.0f, 1.0f, 0.0f);
    if (key == -1)
    {
        for (int32_t i = 0; i < voiceCount_; ++i) voiceOutputs_->pressureTarget[voiceList_[i]] = p;
        return;
    }
    if (key < lowestKey_ || key > highestKey_) return;
    for (int32_t i = 0; i < voiceCount_; ++i)
        if (voiceKey_[voiceList_[i]] == key) voiceOutputs_->pressureTarget[voiceList_[i]] = p;
}

void CArpeggiateur::setChannelPressure(float value, int32_t channel)
{
    if (acceptsChannel(channel)) channelPressureTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setModWheel(float value, int32_t channel)
{
    if (acceptsChannel(channel)) modWheelTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setPitchBend(float value, int32_t channel)
{
    if (acceptsChannel(channel)) pitchBendTarget_ = sanitize(value, -1.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setExpression(float value, int32_t channel)
{
    if (acceptsChannel(channel)) expressionTarget_ = sanitize(value, 0.0f, 1.0f, 0.0f);
}

void CArpeggiateur::setAfterRange(float value)
{
    if (std::isfinite(value)) afterRange_ = value;
}

void CArpeggiateur::keyScaling(float glided, float target, int32_t voice)
{
    if (!voiceOutputs_ || voice < 0 || voice >= kVoices) return;
    for (int32_t k = 0; k < 4; ++k)
    {
        const float p =
            (sectionGlidedSelect_ == 1 && glidedSelect_[k][voice] == 1) ? glided : target;
        const float slope = (split_[k] && p >= breakpoint_[k]) ? slopeAbove_[k] : slopeBelow_[k];
        const float value = (p - static_cast<float>(breakpoint_[k])) * slope * (1.0f / 12.0f);
        setFirstValue(voiceOutputs_->keyScaling[k][voice], value);
        if (k == 0) setFirst(kPortLastKeyScaling, value);
    }
}

// One of the fast controllers (wheel, expression, channel pressure): 3 ms toward the target,
// snapping once it is close.
void CArpeggiateur::smoothFast(Port p, float& state, float target)
{
    if (ports_[p].held())
    {
        if (float* b = ports_[p].buffer())
        {
            const float c = coefficient3_;
            for (int32_t i = 0; i < blockLength_; ++i)
            {
                if (std::fabs(state - target) > kSnap)
                    state = flush(state - (state - target) * c);
                else
                    state = target;
                b[i] = state;
            }
        }
        portRunning_[p] = 1;
    }
    else if (portRunning_[p])
    {
        clearPort(p);
        state = target;
        portRunning_[p] = 0;
    }
}

void CArpeggiateur::processControllers()
{
    // Pitch bend: 10 ms while far from the target, 50 ms when close, a jump when there.
    if (ports_[kPortPitchBend].held())
    {
        if (float* b = ports_[kPortPitchBend].buffer())
        {
            const float d = std::fabs(pitchBendState_ - pitchBendTarget_);
            if (d < kSnap)
            {
                pitchBendState_ = pitchBendTarget_;
                std::fill(b, b + blockLength_, pitchBendState_);
            }
            else
            {
                const float c = d > 0.5f ? coefficient10_ : coefficient50_;
                float s = pitchBendState_;
                for (int32_t i = 0; i < blockLength_; ++i)
                {
                    s = flush(s - (s - pitchBendTarget_) * c);
                    b[i] = s;
                }
                pitchBendState_ = s;
            }
        }
        portRunning_[kPortPitchBend] = 1;
    }
    else if (portRunning_[kPortPitchBend])
    {
        clearPort(kPortPitchBend);
        pitchBendState_ = pitchBendTarget_;
        portRunning_[kPortPitchBend] = 0;
    }

    smoothFast(kPortModWheel, modWheelState_, modWheelTarget_);
    if (ports_[kPortModWheelBipolar].held())
    {
        float* b = ports_[kPortModWheelBipolar].buffer();
        const float* w = ports_[kPortModWheel].buffer();
        if (b && w)
            for (int32_t i = 0; i < blockLength_; ++i) b[i] = 2.0f * w[i] - 1.0f;
        portRunning_[kPortModWheelBipolar] = 1;
    }
    else if (portRunning_[kPortModWheelBipolar])
    {
        clearPort(kPortModWheelBipolar);
        portRunning_[kPortModWheelBipolar] = 0;
    }
    smoothFast(kPortExpression, expressionState_, expressionTarget_);
    smoothFast(kPortChannelPressure, channelPressureState_, channelPressureTarget_);

    if (ports_[kPortSustain].held())
    {
        fill(ports_[kPortSustain], static_cast<float>(sustain_));
        portRunning_[kPortSustain] = 1;
    }
    else if (portRunning_[kPortSustain])
    {
        clearPort(kPortSustain);
        portRunning_[kPortSustain] = 0;
    }
}

void CArpeggiateur::updateGlide()
{
    if (voiceCount_ == 0 || !voiceOutputs_) return;
    KeyboardVoiceOutputs& o = *voiceOutputs_;

    if (glideSettingsChanged_)
    {
        glideSettingsChanged_ = 0;
        if (soundingNotes_ == 0)
        {
            const int32_t v = voiceList_[0];
            voiceKey_[v] = -kRestPitch;
            voiceVelocity_[v] = -1;
            setVoiceGate(v, 0);
        }
    }

    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        const int32_t key = voiceKey_[v];
        if (!glideActive_[v])
        {
            if (key < 1) continue;
            glideCurrent_[v] = static_cast<float>(key);
            keyScaling(glideCurrent_[v], glideCurrent_[v], v);
        }
        else
        {
            const float f = static_cast<float>(key >= 1 ? key : -key);
            glideTarget_[v] = f;
            if (key < 1 && std::fabs(glideCurrent_[v] - f) < 0.01f)
            {
                glideCurrent_[v] = f;
                continue;
            }
            float h = glideRate_[v];
            if (!glideInputs_[v].empty())
            {
                float m = 0.0f;
                for (const ModInputEntry& e : glideInputs_[v])
                    m += valueAt(*e.source, 0) * e.amount;
                m = sanitize(m, -0.9f, 1.0f, 0.0f);
                h = 12.7f / (glideTime_[v] * (1.0f + m));
            }
            float c = glideCurrent_[v];
            c = f > c ? std::min(c + h, f) : std::max(c - h, f);
            glideCurrent_[v] = c;
            keyScaling(glissando_[v] ? std::floor(c) : c, f, v);
        }
        if (voiceVelocity_[v] >= 1)
        {
            const float value = static_cast<float>(voiceVelocity_[v]) / 127.0f;
            setFirstValue(o.velocity[v], value);
            setFirst(kPortLastVelocity, value);
        }
    }

    for (int32_t i = 0; i < voiceCount_; ++i)
    {
        const int32_t v = voiceList_[i];
        if (voiceKey_[v] < 1) continue;
        if (o.pressure[v].held())
        {
            const float target = o.pressureTarget[v] * afterRange_;
            float s = o.pressureState[v];
            if (float* b = o.pressure[v].buffer())
                for (int32_t n = 0; n < blockLength_; ++n)
                {
                    s = flush(s - (s - target) * coefficient30_);
                    b[n] = s;
                }
            o.pressureState[v] = s;
            o.pressureRunning[v] = 1;
        }
        else if (o.pressureRunning[v])
        {
            o.pressureRunning[v] = 0;
            o.pressureTarget[v] = 0.0f;
            o.pressureState[v] = 0.0f;
            o.pressure[v].clear();
        }
    }
}
