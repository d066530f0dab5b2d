// The engine's keyboard and arpeggiator setters: play mode, polyphony, arpeggiator and its clock,
// step sequence, glide with its sustain-pedal gating, and the performance controllers. Most
// forward to the keyboard pair; play mode and the arpeggiator switch cut every sounding note.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/engine/CMoteurSynthese.h"

void CMoteurSynthese::resetSetterState()
{
    arpeggiatorOn_ = 0;
    glideTime_ = 0.0f;
    portamento_ = glissando_ = legato_ = 0;
    matrix_.reset();
    for (int32_t k = 0; k < 3; ++k) highPassInChain_[k] = lowPassInChain_[k] = keyFollowOn_[k] = 0;
    expressionToLevel_ = expressionToFilters_ = 0;
}

void CMoteurSynthese::allNotesOff()
{
    // Keys released later must not reach the keyboard as note-offs of notes it forgot.
    std::memset(startedNote_, -1, sizeof(startedNote_));
    keyboard_.noteEvent(NoteEvent{-1, 0, 0, -1});
}

void CMoteurSynthese::setPlayMode(int32_t mode, int32_t instance, int32_t voicesPerNote)
{
    // A mode outside the menu or a section that does not exist names nothing to switch to: the
    // keyboard keeps playing as it does. The voices per note are held to what a note can take.
    if (!CArpeggiateur::isPlayMode(mode) || instance < -1 || instance >= KeyboardPair::kSections)
        return;
    voicesPerNote = std::clamp(voicesPerNote, 1, CArpeggiateur::kMaxVoicesPerNote);
    if (mode == playMode_ && instance == playModeInstance_ && voicesPerNote == voicesPerNote_)
        return;
    playMode_ = mode;
    playModeInstance_ = instance;
    voicesPerNote_ = voicesPerNote;
    allNotesOff();
    for (auto& v : voices_) v.noteOff();
    keyboard_.setPlayMode(instance, mode, voicesPerNote);
}

void CMoteurSynthese::setPolyphony(int32_t n)
{
    n = std::clamp(n, 1, kVoices);
    // Voices leave and join one at a time from the top of the list.
    while (polyphony_ > n)
    {
        --polyphony_;
        keyboard_.removeVoice(0, polyphony_);
    }
    while (polyphony_ < n)
    {
        if (!keyboard_.hasVoice(0, polyphony_)) keyboard_.addVoice(0, polyphony_);
        ++polyphony_;
    }
}

void CMoteurSynthese::setArpeggiator(int32_t on, int32_t chordMode, int32_t playedOrder,
                                     int32_t breakSetting, int32_t direction, int32_t octaves,
                                     int32_t reserved, int32_t updateMode)
{
    // Switching cuts every note: the arpeggiator then starts from, or leaves, an empty keyboard,
    // so that no note sounds that no key holds.
    // The sections switch on at exactly 1 only; the kept state says the same.
    on = on == 1 ? 1 : 0;
    if (on != arpeggiatorOn_)
    {
        arpeggiatorOn_ = on;
        allNotesOff();
        // While its arpeggiator runs, a section forgets the keys but leaves their voices to the
        // pattern; keys that arrived in the block the arpeggiator was switched on in started
        // ordinary notes as well, which would sound on with no key left to end them.
        for (int32_t s = 0; s < KeyboardPair::kSections; ++s) keyboard_.section(s).noteOff(-1, 0);
    }
    keyboard_.setArpeggiator(-1, on, chordMode, playedOrder, breakSetting, direction, octaves,
                             reserved, updateMode);
}

void CMoteurSynthese::setArpClock(double freeRate, double syncFactor, double tempo, int32_t syncOn,
                                  float swing, float gate)
{
    keyboard_.setClock(0, freeRate, syncFactor, tempo, syncOn, swing, gate);
}

void CMoteurSynthese::setArpChordSequence(const char* text)
{
    keyboard_.setChordSequence(0, text);
}

void CMoteurSynthese::setArpRestartLength(int32_t n)
{
    keyboard_.setRestartLength(0, n);
}

void CMoteurSynthese::setStepArpData(const float* values, int32_t count, int32_t row)
{
    keyboard_.setStepRow(values, count, row, 0);
}

void CMoteurSynthese::setStepArpLength(int32_t n)
{
    keyboard_.setStepCount(n, 0);
}

void CMoteurSynthese::setGlide(float time, int32_t portamento, int32_t glissando, int32_t legato)
{
    glideTime_ = time;
    portamento_ = portamento ? 1 : 0;
    glissando_ = glissando ? 1 : 0;
    legato_ = legato ? 1 : 0;
    // With portamento on, the sustain pedal switches the glide.
    const int32_t active = portamento_ == 0 ? 1 : sustainPedal_;
    keyboard_.setGlide(time, active, legato_, glissando_, 0, -1, -1);
}

void CMoteurSynthese::setSustainPedal(int32_t down, int32_t channel)
{
    (void)channel;
    down = down ? 1 : 0;
    for (auto& v : voices_)
        for (int32_t e = 0; e < CVoice::kEnvelopes; ++e) v.setSustainPedal(e, down, 0);
    sustainPedal_ = down;
    if (portamento_) keyboard_.setGlide(glideTime_, down, legato_, glissando_, 0, -1, -1);
    keyboardChanged_ = 1;
}

void CMoteurSynthese::setPressure(float value, int32_t key, int32_t channel)
{
    keyboard_.setPressure(value, key, channel);
}

void CMoteurSynthese::setAfterRange(float value)
{
    keyboard_.setAfterRange(value);
}

void CMoteurSynthese::setExpression(float value, int32_t channel)
{
    keyboard_.setExpression(value, channel);
}

void CMoteurSynthese::setModWheel(float value, int32_t channel)
{
    keyboard_.setModWheel(value, channel);
}

void CMoteurSynthese::setPitchBend(float value, int32_t channel)
{
    keyboard_.setPitchBend(value, channel);
}

void CMoteurSynthese::setKeyScaling(float brillianceLow, float brillianceHigh, float levelLow,
                                    float levelHigh)
{
    // Each value runs -1..1; values that are not numbers leave the key scaling as it was.
    for (float* x : {&brillianceLow, &brillianceHigh, &levelLow, &levelHigh})
    {
        if (!std::isfinite(*x)) return;
        *x = std::clamp(*x, -1.0f, 1.0f);
    }
    keyboard_.setKeyScaling1(1, brillianceLow, -brillianceHigh);
    keyboard_.setKeyScaling2(1, 2.0f * levelLow, -2.0f * levelHigh);
}
