/*
 * Forwards the engine's keyboard calls to two CArpeggiateur sections and owns the per-voice output
 * store that init hands to both sections. Source lookups turn a SourceId into a kind and instance
 * through sourceKind. A per-voice kind then resolves to a port in voiceOutputs_, and a section
 * kind to that section's own output; anything unresolved gives the silent output. Setters go
 * through forSections, where a negative instance means both sections. Queries go through one,
 * which yields null outside 0..1, so they answer 0.
 */
#include "dsp/engine/KeyboardPair.h"

#include <cmath>

bool KeyboardPair::init(float sampleRate, int32_t blockLength, CVoice* voices)
{
    // A rejected length still leaves a usable fallback of 44, so buffers are allocated even though
    // init answers false.
    const bool blockOk = blockLength >= 1 && blockLength <= kMaxBlockLength;
    blockLength_ = blockOk ? blockLength : 44;
    // An invalid rate is ignored here, so the sections are initialised with the previous
    // sampleRate_, 44100 by default.
    setSampleRate(sampleRate);
    bool ok = blockOk;
    // The non-short-circuit &= lets every section and the output store initialise even after an
    // earlier failure.
    for (auto& s : sections_) ok &= s.init(sampleRate_, blockLength_, voices, &voiceOutputs_);
    ok &= voiceOutputs_.allocate(blockLength_);
    return ok;
}

void KeyboardPair::setSampleRate(float sampleRate)
{
    // NaN, infinite or out-of-range rates are dropped silently: the stored rate and the sections
    // keep their previous values.
    if (!std::isfinite(sampleRate) || sampleRate < 1000.0f || sampleRate > 1.0e7f) return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    for (auto& s : sections_) s.setSampleRate(sampleRate);
}

void KeyboardPair::freeBuffers()
{
    voiceOutputs_.free();
    for (auto& s : sections_) s.freeBuffers();
}

// ---------------------------------------------------------------------------------------------
// Outputs

const ModOutput* KeyboardPair::getSource(int32_t kind, int32_t instance, int32_t voice)
{
    if (KeyboardKind::isPerVoice(kind))
    {
        // The port can be null for a voice or kind the store does not hold, which gives the silent
        // output.
        ModOutputPort* p = voiceOutputs_.port(kind, voice);
        if (!p) return &silentOutput();
        // Of the per-voice outputs only the poly pressure is computed on demand.
        return kind == KeyboardKind::kPolyPressure ? p->acquire() : &p->output();
    }
    // Section kinds depend on the instance alone; the voice argument is not used on this path.
    CArpeggiateur* s = one(instance);
    return s ? s->getSource(kind) : &silentOutput();
}

void KeyboardPair::releaseSource(int32_t kind, int32_t instance, int32_t voice)
{
    if (KeyboardKind::isPerVoice(kind))
    {
        // Only poly pressure is acquired in getSource, so releasing any other per-voice kind must
        // do nothing to keep the counts balanced.
        if (kind != KeyboardKind::kPolyPressure) return;
        if (ModOutputPort* p = voiceOutputs_.port(kind, voice)) p->release();
        return;
    }
    if (CArpeggiateur* s = one(instance)) s->releaseSource(kind);
}

int32_t KeyboardPair::sourceUses(int32_t kind, int32_t instance, int32_t voice) const
{
    if (KeyboardKind::isPerVoice(kind))
    {
        // The bounds check is needed because pressure is indexed directly by voice.
        if (kind != KeyboardKind::kPolyPressure || voice < 0 || voice >= kVoices) return 0;
        return voiceOutputs_.pressure[voice].uses();
    }
    const CArpeggiateur* s = one(instance);
    return s ? s->sourceUses(kind) : 0;
}

bool KeyboardPair::sourceKind(int32_t sourceId, int32_t& kind, int32_t& instance)
{
    // Section outputs of section 0 (86-91) and of section 1 (92-97) in the same order.
    static constexpr int32_t kControllerKinds[6] = {KeyboardKind::kModWheel,
                                                    KeyboardKind::kModWheelBipolar,
                                                    KeyboardKind::kPitchBend,
                                                    KeyboardKind::kExpression,
                                                    -1,
                                                    KeyboardKind::kSustain};
    if (sourceId >= 86 && sourceId <= 97)
    {
        // For example, id 95 gives (95 - 86) % 6 = 3, expression, with instance 1 because 95 is at
        // least 92.
        const int32_t k = kControllerKinds[(sourceId - 86) % 6];
        if (k < 0) return false; // 90 and 96 belong to the voice
        kind = k;
        instance = sourceId < 92 ? 0 : 1;
        return true;
    }
    // Per-voice kinds keep instance -1; the cases below that set instance 0 resolve only to
    // section 0.
    instance = -1;
    switch (sourceId)
    {
    case 98:
        kind = KeyboardKind::kPolyPressure;
        return true;
    case 102:
        kind = KeyboardKind::kChannelPressure;
        instance = 0;
        return true;
    case 103:
        kind = KeyboardKind::kTrigger;
        return true;
    case 104:
        kind = KeyboardKind::kGate;
        return true;
    case 105:
        kind = KeyboardKind::kVelocity;
        return true;
    case 107:
    case 108:
    case 109:
    case 110:
        // For example, id 109 gives kKeyScaling0 + 2.
        kind = KeyboardKind::kKeyScaling0 + (sourceId - 107);
        return true;
    case 111:
    case 112:
    case 113:
    case 114:
        kind = KeyboardKind::kNoteTrigger + (sourceId - 111);
        instance = 0;
        return true;
    case 115:
    case 116:
        kind = KeyboardKind::kStepValue1 + (sourceId - 115);
        instance = 0;
        return true;
    default:
        return false;
    }
}

const ModOutput* KeyboardPair::getSourceById(int32_t sourceId, int32_t voice)
{
    int32_t kind = 0;
    int32_t instance = 0;
    // Ids outside the keyboard never reach getSource, so the voice argument is not checked on that
    // path.
    if (!sourceKind(sourceId, kind, instance)) return &silentOutput();
    return getSource(kind, instance, voice);
}

void KeyboardPair::releaseSourceById(int32_t sourceId, int32_t voice)
{
    int32_t kind = 0;
    int32_t instance = 0;
    // An unknown id is ignored, so releasing it cannot touch any use count.
    if (sourceKind(sourceId, kind, instance)) releaseSource(kind, instance, voice);
}

float KeyboardPair::getVoicePressure(int32_t voice) const
{
    // Out-of-range voices read as zero pressure rather than indexing past the array.
    return (voice >= 0 && voice < kVoices) ? voiceOutputs_.pressureState[voice] : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Block

void KeyboardPair::noteEvent(const NoteEvent& e)
{
    // Both sections receive every note event, section 0 first.
    for (auto& s : sections_)
    {
        const NoteEvent copy = e;
        s.noteEvent(copy);
    }
}

void KeyboardPair::processBlock()
{
    for (auto& s : sections_) s.processBlock(0, 1);
}

void KeyboardPair::endBlock()
{
    // Outputs carry one value per block in their first sample, so clearing it here makes a trigger
    // last exactly one block. It is done before the sections end their block.
    for (int32_t v = 0; v < kVoices; ++v)
        if (float* b = voiceOutputs_.trigger[v].buffer()) b[0] = 0.0f;
    for (auto& s : sections_) s.endBlock();
}

void KeyboardPair::retriggerOpenGates()
{
    for (int32_t v = 0; v < kVoices; ++v)
    {
        const float* gate = voiceOutputs_.gate[v].buffer();
        float* trigger = voiceOutputs_.trigger[v].buffer();
        // Voices whose gate or trigger buffer is null, for example before init, are skipped.
        if (gate && trigger && gate[0] != 0.0f) trigger[0] = 1.0f;
    }
}

void KeyboardPair::setClockRunning(int32_t running)
{
    for (auto& s : sections_) s.setClockRunning(running);
}

// ---------------------------------------------------------------------------------------------
// Keys and voices

void KeyboardPair::setPlayMode(int32_t instance, int32_t mode, int32_t voicesPerNote)
{
    // Setters without an instance-checked target do nothing for an instance of 2 or more.
    forSections(instance, [&](CArpeggiateur& s) { s.setPlayMode(mode, voicesPerNote); });
}

void KeyboardPair::addVoice(int32_t instance, int32_t voice)
{
    forSections(instance, [&](CArpeggiateur& s) { s.addVoice(voice); });
}

void KeyboardPair::removeVoice(int32_t instance, int32_t voice)
{
    forSections(instance, [&](CArpeggiateur& s) { s.removeVoice(voice); });
}

// Unlike the setters, a negative instance here answers 0 rather than meaning both sections.
int32_t KeyboardPair::hasVoice(int32_t instance, int32_t voice) const
{
    const CArpeggiateur* s = one(instance);
    return s ? s->hasVoice(voice) : 0;
}

int32_t KeyboardPair::isKeyHeld(int32_t key, int32_t instance) const
{
    const CArpeggiateur* s = one(instance);
    return s ? s->isKeyHeld(key) : 0;
}

int32_t KeyboardPair::takeNoteStarted(int32_t instance)
{
    CArpeggiateur* s = one(instance);
    // An out-of-range instance answers 0 without touching either section.
    return s ? s->takeNoteStarted() : 0;
}

void KeyboardPair::setKeyRange(int32_t instance, int32_t lowest, int32_t highest, int32_t channel)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setKeyRange(lowest, highest, channel); });
}

void KeyboardPair::setKeyHold(int32_t down, int32_t channel, int32_t instance)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setKeyHold(down, channel); });
}

// ---------------------------------------------------------------------------------------------
// Arpeggiator and step sequence

void KeyboardPair::setArpeggiator(int32_t instance, int32_t on, int32_t chordMode,
                                  int32_t playedOrder, int32_t breakSetting, int32_t direction,
                                  int32_t octaves, int32_t reserved, int32_t updateMode)
{
    forSections(instance,
                [&](CArpeggiateur& s)
                {
                    // The arguments pass through unchanged; only the instance chooses the section.
                    s.setArpeggiator(on, chordMode, playedOrder, breakSetting, direction, octaves,
                                     reserved, updateMode);
                });
}

void KeyboardPair::setChordSequence(int32_t instance, const char* text)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setChordSequence(text); });
}

void KeyboardPair::setRestartLength(int32_t instance, int32_t length)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setRestartLength(length); });
}

void KeyboardPair::setClock(int32_t instance, double freeRate, double syncRatio, double tempo,
                            int32_t sync, float swing, float gate)
{
    forSections(instance, [&](CArpeggiateur& s)
                { s.setClock(freeRate, syncRatio, tempo, sync, swing, gate); });
}

void KeyboardPair::setStepCount(int32_t count, int32_t instance)
{
    // The count is stored per section, so getStepCount on the other instance may differ after a
    // single-section call.
    forSections(instance, [&](CArpeggiateur& s) { s.setStepCount(count); });
}

void KeyboardPair::setStepRow(const float* values, int32_t count, int32_t row, int32_t instance)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setStepRow(values, count, row); });
}

int32_t KeyboardPair::getStepCount(int32_t instance) const
{
    const CArpeggiateur* s = one(instance);
    return s ? s->getStepCount() : 0;
}

int32_t KeyboardPair::getCurrentStep(int32_t instance) const
{
    const CArpeggiateur* s = one(instance);
    return s ? s->getCurrentStep() : 0;
}

// ---------------------------------------------------------------------------------------------
// Glide, key scaling and controllers

void KeyboardPair::setGlide(float time, int32_t active, int32_t legato, int32_t glissando,
                            int32_t reserved, int32_t instance, int32_t voice)
{
    // The voice is passed on to the section, which decides how it is used.
    forSections(instance, [&](CArpeggiateur& s)
                { s.setGlide(voice, time, active, legato, glissando, reserved); });
}

void KeyboardPair::setGlideShape(int32_t shape)
{
    // Setters without an instance argument always reach both sections.
    for (auto& s : sections_) s.setGlideShape(shape);
}

void KeyboardPair::setKeyScalingSelect(int32_t s0, int32_t s1, int32_t s2, int32_t s3,
                                       int32_t instance, int32_t voice)
{
    forSections(instance, [&](CArpeggiateur& s) { s.setKeyScalingSelect(voice, s0, s1, s2, s3); });
}

void KeyboardPair::setKeyScaling1(int32_t split, float low, float high)
{
    for (auto& s : sections_) s.setKeyScaling1(split, low, high);
}

void KeyboardPair::setKeyScaling2(int32_t split, float low, float high)
{
    for (auto& s : sections_) s.setKeyScaling2(split, low, high);
}

void KeyboardPair::setPressure(float value, int32_t key, int32_t channel)
{
    // A polyphonic pressure event moves the channel pressure too.
    for (auto& s : sections_)
    {
        // Each section gets the poly value and, straight after it, the same value as channel
        // pressure on that channel.
        s.setPressure(value, key, channel);
        s.setChannelPressure(value, channel);
    }
}

void KeyboardPair::setAfterRange(float value)
{
    for (auto& s : sections_) s.setAfterRange(value);
}

void KeyboardPair::setExpression(float value, int32_t channel)
{
    for (auto& s : sections_) s.setExpression(value, channel);
}

void KeyboardPair::setModWheel(float value, int32_t channel)
{
    for (auto& s : sections_) s.setModWheel(value, channel);
}

void KeyboardPair::setPitchBend(float value, int32_t channel)
{
    // Pitch bend reaches both sections, so both expose it through their own controller outputs.
    for (auto& s : sections_) s.setPitchBend(value, channel);
}
