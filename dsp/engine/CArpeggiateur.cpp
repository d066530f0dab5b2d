// CArpeggiateur: the per-voice outputs of the pair, the section's lifecycle, its outputs by
// kind and the glide-time inputs. The other parts live in CArpeggiateurHeldKeys.cpp,
// CArpeggiateurVoices.cpp, CArpeggiateurClock.cpp, CArpeggiateurPattern.cpp and
// CArpeggiateurGlide.cpp.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

// ---------------------------------------------------------------------------------------------
// Per-voice outputs of the pair

bool KeyboardVoiceOutputs::allocate(int32_t blockLength)
{
    // Every allocation is tried even after one fails, because `&=` does not short-circuit; the
    // result is false if any voice's port failed, and each voice's pressure smoothing also starts
    // again from 0.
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

// Only the ports are released; the pressure targets and states keep their values until the next
// allocate.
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

// An out-of-range voice or an unlisted kind gives null. The four key-scaling kinds that follow
// kKeyScaling0 select a row by their offset: kKeyScaling0 + 2 gives keyScaling[2][voice].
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
    // A block length outside 1..kMaxBlockLength is replaced by 44 so the section can still run,
    // but blockOk stays false and init returns false.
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
    // A chord key of -1 marks an empty slot. The four-character text is copied with its terminator
    // (5 bytes), which matches chordLength_ of 4.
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
    // sampleRate_ was zeroed just above, so a rate that setSampleRate rejects leaves it at 0 and
    // the second call sets 44100. For example, init(500, ...) runs at 44100.
    setSampleRate(sampleRate);
    if (sampleRate_ <= 0.0f) setSampleRate(44100.0f);
    // The rates set, every voice starts from the rest rate until a glide setting.
    std::fill(std::begin(glideRate_), std::end(glideRate_), 1.0f);

    static constexpr int32_t kPolarity[kPortCount] = {
        kPolarityBipolar, 1, kPolarityBipolar, 1, 1, 1, 1, 1, 0, kPolarityBipolar, 1, 0};
    // ok starts from blockOk, so a replaced block length makes init return false even when every
    // port allocates.
    bool ok = blockOk;
    for (int32_t p = 0; p < kPortCount; ++p)
        ok &= ports_[p].allocate(blockLength_, kValueFloat, kRatePerBlock, kPolarity[p]);
    std::fill(std::begin(portRunning_), std::end(portRunning_), 0);
    publishStepCount();
    playedStepShown_.store(0, std::memory_order_relaxed);
    initialised_ = true;
    return ok;
}

// A rate that is not finite or lies outside 1000..1e7 leaves every derived value as it was.
// Otherwise all the timing follows from samplesPerMs_: at 48000 it is 48, and a 44-sample block
// lasts 44 / 48 ≈ 0.917 ms.
void CArpeggiateur::setSampleRate(float sampleRate)
{
    if (!std::isfinite(sampleRate) || sampleRate < 1000.0f || sampleRate > 1.0e7f) return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // blockLength_ must already be set, which is why init assigns it before the first call.
    blockMs_ = blockLength_ / static_cast<double>(samplesPerMs_);
    coefficient50_ = smoothingCoefficient(samplesPerMs_, 50.0f);
    coefficient10_ = smoothingCoefficient(samplesPerMs_, 10.0f);
    coefficient3_ = smoothingCoefficient(samplesPerMs_, 3.0f);
    coefficient30_ = smoothingCoefficient(samplesPerMs_, 30.0f);
    // The gate length is held in blocks, so it is derived again from gateMs_ whenever the rate
    // changes.
    applyGateLength(gateMs_);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        // Each voice's glide base scales with samples per millisecond, so its stored glide time is
        // applied again against the new base.
        glideTimeBase_[v] = timeBaseFactor_ * samplesPerMs_;
        setGlideTime(v, glideTime_[v]);
    }
}

// The per-voice outputs passed to init are not released here; only this section's own ports are.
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
    // Kinds outside this list give -1. getSource answers them with the silent output, and
    // releaseSource and sourceUses ignore them.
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
    // Ports below kCountedPorts count their uses through acquire and release. The others are
    // handed out directly, without a count.
    const int32_t p = portOfKind(kind);
    if (p < 0) return &silentOutput();
    // The bipolar wheel is computed from the wheel, which therefore runs for it too.
    if (p == kPortModWheelBipolar) ports_[kPortModWheel].acquire();
    // When the bipolar wheel is acquired, the wheel has just taken an extra use above, so each
    // bipolar use keeps the wheel counted too.
    if (p < kCountedPorts) return ports_[p].acquire();
    return &ports_[p].output();
}

void CArpeggiateur::releaseSource(int32_t kind)
{
    const int32_t p = portOfKind(kind);
    // Uncounted ports have no use to drop, so releasing them does nothing.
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

// Kinds with no port, and uncounted ports, report 0 uses.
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

// The note trigger's first value is cleared at the end of every block, so a trigger set during a
// block is seen for that block only.
void CArpeggiateur::endBlock()
{
    setFirst(kPortNoteTrigger, 0.0f);
}

bool CArpeggiateur::voiceGateOpen(int32_t voice) const
{
    // Without per-voice outputs every gate reads as closed. Otherwise only the first value of the
    // voice's gate buffer for this block decides.
    if (!voiceOutputs_) return false;
    const float* g = voiceOutputs_->gate[voice].output().data;
    return g[0] != 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Glide-time inputs

int32_t CArpeggiateur::connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                               int32_t voice, int32_t rangeFlag, int32_t combineFlag)
{
    // Only the glide-time destination with a voice in 0..kVoices-1 is accepted; anything else
    // returns 0 without connecting.
    if (destination != kGlideInputs || voice < 0 || voice >= kVoices) return 0;
    return glideInputs_[voice].connect(source, key, rangeFlag, combineFlag);
}

void CArpeggiateur::setAmount(ConnectionKey key, float amount, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    // A NaN or infinite amount is stored as 0, so a bad value cannot reach the voice's glide-time
    // inputs.
    glideInputs_[voice].setAmount(key, std::isfinite(amount) ? amount : 0.0f);
}

void CArpeggiateur::disconnect(ConnectionKey key, int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return;
    // Out-of-range voices are ignored, which keeps every index into glideInputs_ valid.
    glideInputs_[voice].disconnect(key);
}

int32_t CArpeggiateur::glideInputCount(int32_t voice) const
{
    // An out-of-range voice reports no connected inputs instead of reading past the per-voice
    // lists.
    return (voice >= 0 && voice < kVoices) ? glideInputs_[voice].count : 0;
}
