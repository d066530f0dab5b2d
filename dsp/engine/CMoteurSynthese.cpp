#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/common/DspMath.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/engine/ScopedFlushDenormals.h"

namespace
{
constexpr float kOutputDoubling = 2.0f;
constexpr float kVoiceSumGain = 4.0f;

// Adds each voice's two outputs, times the voice-sum gain, into the mix, voice after voice on
// every sample. In single precision: the gain is a power of two, so the product is exact and the
// sum rounds once, as the same sum formed in double and rounded to float does. Eight samples at a
// time stay in registers over all the voices (with AVX2 in one register, otherwise in two): the
// same operations in the same order, no fused multiply-adds, so the same values as one voice
// at a time through memory.
using Float8 = float __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));

template <class V>
inline void sumVoicesAt(float* left, float* right, const float* const* voiceLeft,
                        const float* const* voiceRight, int32_t voices, int32_t s)
{
    V a, b;
    std::memcpy(&a, left + s, sizeof a);
    std::memcpy(&b, right + s, sizeof b);
    for (int32_t i = 0; i < voices; ++i)
    {
        V l, r;
        std::memcpy(&l, voiceLeft[i] + s, sizeof l);
        std::memcpy(&r, voiceRight[i] + s, sizeof r);
        a += l * kVoiceSumGain;
        b += r * kVoiceSumGain;
    }
    std::memcpy(left + s, &a, sizeof a);
    std::memcpy(right + s, &b, sizeof b);
}

TS_TARGET_CLONES("avx2", "default")
void sumVoices(float* left, float* right, const float* const* voiceLeft,
               const float* const* voiceRight, int32_t voices, int32_t n)
{
    int32_t s = 0;
    for (; s + 8 <= n; s += 8) sumVoicesAt<Float8>(left, right, voiceLeft, voiceRight, voices, s);
    for (; s + 4 <= n; s += 4) sumVoicesAt<Float4>(left, right, voiceLeft, voiceRight, voices, s);
    for (; s < n; ++s) sumVoicesAt<float>(left, right, voiceLeft, voiceRight, voices, s);
}
} // namespace

CMoteurSynthese::CMoteurSynthese()
{
    tablesHeld_ = CSharedTables::acquire();
    std::memset(startedNote_, -1, sizeof(startedNote_));
    for (int32_t v = 0; v < kVoices; ++v) lastEnvelopeTrigger_[v] = 6;
}

CMoteurSynthese::~CMoteurSynthese()
{
    freeBuffers();
    if (tablesHeld_) CSharedTables::release();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void CMoteurSynthese::init(float sampleRate)
{
    if (!tablesHeld_) tablesHeld_ = CSharedTables::acquire();
    if (!tablesHeld_) return; // no tables, no sound: process keeps answering silence
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) sampleRate = 44100.0f;
    sampleRate = effect::clampSampleRate(sampleRate);
    freeBuffers();

    // Rates and settings.
    voiceCount_ = kVoices;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    inverseSampleRate_ = 1.0f / sampleRate;
    outputSmoothingMs_ = 70.0f;
    gainCoefficient_ = static_cast<float>(dsp::onePole(70.0, samplesPerMs_));
    semitoneStep_ = std::pow(2.0, 1.0 / 12.0);
    cutoffFactor_ = 1.0f;
    // The default patch's bend rows read the range: a second init must not keep the last one.
    pitchBendAmount_ = 48.0f;
    resonanceOffset_ = 0.0f;
    resetRequest_ = faultReset_ = 0;
    for (int32_t k = 0; k < 3; ++k)
    {
        lineCutoff_[k][0] = lineCutoff_[k][1] = 1000.0f;
        lineResonance_[k][0] = lineResonance_[k][1] = 0.707f;
    }
    lfoMonoVco_ = lfoMonoVcf_ = afterVco_ = afterVcf_ = velocityPitch_ = 0.0f;
    // Mixer trajectory.
    trajectory_.reset();
    // Keyboard flags, transport and the ring.
    keyboardChanged_ = 0;
    tempo_ = 120.0;
    tempoChanged_ = 0;
    noteRing_.clear();
    std::memset(startedNote_, -1, sizeof(startedNote_));

    // Tables and voices.
    const SharedTable* sine = CSharedTables::get(CSharedTables::kSine8192);
    const SharedTable* atan = CSharedTables::get(CSharedTables::kAtanWide);
    const SharedTable* ratio192 = CSharedTables::get(CSharedTables::kRatio192);
    const SharedTable* ratio96 = CSharedTables::get(CSharedTables::kRatio96);
    for (int32_t v = 0; v < kVoices; ++v)
    {
        voices_[v].init(sampleRate, static_cast<float>(v) * 0.0625f, sine, atan, ratio192, ratio96);
        lastEnvelopeTrigger_[v] = 6;
        voiceActive_[v] = 0;
    }
    lfoDepthsKnown_ = false; // the voices' lists start empty again
    blockLength_ = voices_[0].getBlockLength();
    resonatorGlide_ = static_cast<float>(1.0 - std::exp(-blockLength_ / (samplesPerMs_ * 70.0)));

    // Keyboard pair.
    keyboard_.init(sampleRate, blockLength_, voices_);
    // Noise bank and sub-oscillator LFO.
    noiseBank_.init(sampleRate, blockLength_);
    noiseBank_.setLevel(4.0f);
    subLfo_.init(sampleRate, sine, blockLength_, 1, 1, 1, 1);
    // Setter state, ring modulator.
    playMode_ = 0;
    playModeInstance_ = -1;
    voicesPerNote_ = 1;
    sustainPedal_ = 0;
    sustainMode_ = 0;
    resetSetterState();
    ringMod_.init(sampleRate, sine, blockLength_);
    // Equaliser.
    equaliserOn_ = 0;
    bandOn_[0] = bandOn_[1] = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        equaliser_[i].init(sampleRate, blockLength_);
        equaliser_[i].setType(i < 2 ? 13 : 12);
        equaliser_[i].setMatchedDesign(1);
        equaliser_[i].setTableMatching(1);
    }
    // Chorus, routes, delay, phaser, reverb, resonator, buffers.
    chorusOn_ = 0;
    chorus_.init(sampleRate, blockLength_);
    effectsBypass_ = 0;
    reverbOn_ = phaserOn_ = delayOn_ = 0;
    delay_.init(sampleRate, blockLength_);
    phaser_.init(sampleRate, sine, blockLength_, 0);
    reverb_.init(sampleRate, blockLength_);
    reverb_.setWetOnly(1);
    resonatorOn_ = resonatorSecondStage_ = 0;
    passThrough_ = 0;
    gainCurrent_ = gainTarget_ = 1.0f;
    static constexpr struct
    {
        int32_t type;
        float frequency;
    } kBandStart[3] = {{24, 100.0f}, {21, 1000.0f}, {23, 2000.0f}};
    for (int32_t j = 0; j < kResonatorFilters; ++j)
    {
        resonatorBands_[j].init(sampleRate, blockLength_);
        resonatorBands_[j].setListMode(1);
        if (j < 6)
            resonatorBands_[j].setParameters(kBandStart[j % 3].type, kBandStart[j % 3].frequency,
                                             1.0f, 0.707f, 15.0f, 1.0f, 0);
        else
            resonatorBands_[j].setParameters(0, 0.0f, 1.0f, 0.0f, 15.0f, 1.0f, 0);
    }
    // Render buffers of three blocks per channel; scratch, mix and five effect buses of one.
    const int32_t b = blockLength_;
    const size_t total = static_cast<size_t>(b) * (3 * 2 + 2 + 2 + 10);
    bufferStore_ = new (std::nothrow) float[total]();
    if (!bufferStore_) return; // stays inactive: process answers silence
    float* p = bufferStore_;
    renderLeft_ = p;
    p += 3 * b;
    renderRight_ = p;
    p += 3 * b;
    scratchA_ = p;
    p += b;
    scratchB_ = p;
    p += b;
    mixLeft_ = p;
    p += b;
    mixRight_ = p;
    p += b;
    EffectsChain::Parts parts;
    parts.delay = &delay_;
    parts.phaser = &phaser_;
    parts.reverb = &reverb_;
    parts.resonatorBands = resonatorBands_;
    parts.equaliser = equaliser_;
    parts.mixLeft = mixLeft_;
    parts.mixRight = mixRight_;
    parts.scratchA = scratchA_;
    parts.scratchB = scratchB_;
    for (int32_t i = 0; i < EffectsChain::kBuses; ++i)
    {
        parts.busLeft[i] = p;
        p += b;
        parts.busRight[i] = p;
        p += b;
    }
    effects_.bind(parts);
    buffered_ = readPosition_ = 0;

    // Default patch and settings.
    wireDefaultPatch();
    applyInitialVoiceSettings();
    transpose_ = 0;

    // DC blocker, then the rate-dependent coefficients.
    dcLeft_ = dcRight_ = 0.0f;
    active_ = 1;
    setSampleRate(sampleRate);
}

void CMoteurSynthese::setSampleRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    // Held within the range the effects accept: at a rate no host runs (a denormal one, say) the
    // noise bank's and the voices' coefficients overflow.
    sampleRate = effect::clampSampleRate(sampleRate);
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate * 0.001f;
    dcPole_ = static_cast<float>(std::pow(10.0, -32.0 / sampleRate));
    dcOneMinusPole_ = 1.0f - dcPole_;
    gainCoefficient_ = static_cast<float>(dsp::onePole(outputSmoothingMs_, samplesPerMs_));
    resonatorGlide_ = static_cast<float>(1.0 - std::exp(-blockLength_ / (samplesPerMs_ * 70.0)));
    for (auto& v : voices_) v.setSampleRate(sampleRate);
    keyboard_.setSampleRate(sampleRate);
    subLfo_.setSampleRate(sampleRate);
    ringMod_.setSampleRate(sampleRate);
    delay_.setSampleRate(sampleRate);
    reverb_.setSampleRate(sampleRate);
    chorus_.setSampleRate(sampleRate);
    phaser_.setSampleRate(sampleRate);
    for (auto& f : equaliser_) f.setSampleRate(sampleRate);
    // These two kept their initial rate once; they follow the host rate like every module.
    noiseBank_.setSampleRate(sampleRate);
    for (auto& r : resonatorBands_) r.setSampleRate(sampleRate);
}

void CMoteurSynthese::freeBuffers()
{
    active_ = 0;
    delete[] bufferStore_;
    bufferStore_ = nullptr;
    renderLeft_ = renderRight_ = scratchA_ = scratchB_ = mixLeft_ = mixRight_ = nullptr;
    effects_.bind(EffectsChain::Parts{});
    for (auto& v : voices_) v.freeBuffers();
    for (auto& r : resonatorBands_) r.free();
    keyboard_.freeBuffers();
    noiseBank_.free();
    ringMod_.free();
    subLfo_.free();
    reverb_.free();
    delay_.free();
    phaser_.free();
    chorus_.free();
    for (auto& f : equaliser_) f.free();
    for (int32_t v = 0; v < kVoices; ++v) voiceLeft_[v] = voiceRight_[v] = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Audio entry

int32_t CMoteurSynthese::process(const float* inputLeft, const float* inputRight, float* outputLeft,
                                 float* outputRight, int32_t frames, int32_t inputCount,
                                 int32_t outputCount)
{
    if (frames <= 0) return 0;
    if (!active_)
    {
        if (outputLeft) std::fill(outputLeft, outputLeft + frames, 0.0f);
        if (outputRight) std::fill(outputRight, outputRight + frames, 0.0f);
        return frames;
    }
    if (passThrough_)
    {
        if (outputLeft)
        {
            if (inputLeft && inputCount >= 1)
                std::copy(inputLeft, inputLeft + frames, outputLeft);
            else
                std::fill(outputLeft, outputLeft + frames, 0.0f);
        }
        // A stereo right output is written in every case: left as it was, it would repeat the
        // last block rendered before the bypass.
        if (outputRight && outputCount == 2)
        {
            if (inputRight && inputCount == 2)
                std::copy(inputRight, inputRight + frames, outputRight);
            else
                std::fill(outputRight, outputRight + frames, 0.0f);
        }
        return frames;
    }
    if (!outputLeft) return 0;

    ScopedFlushDenormals flush;
    const int32_t n = std::min(frames, blockLength_);
    const bool stereo = outputCount == 2 && outputRight;
    renderBuffered(outputLeft, stereo ? outputRight : nullptr, n);
    float g = gainCurrent_;
    for (int32_t i = 0; i < n; ++i)
    {
        g = g - (g - gainTarget_) * gainCoefficient_;
        outputLeft[i] *= g;
        if (stereo) outputRight[i] *= g;
    }
    gainCurrent_ = g;
    return n;
}

void CMoteurSynthese::renderBuffered(float* outputLeft, float* outputRight, int32_t frames)
{
    // What was rendered ahead of a reset is the sound the reset ends (a preset's delay and
    // reverb tails, faded out before it): silence stands in for it until the reset's block. The
    // DC blocker forgets that sound too: its state is the old sound's slow average, which would
    // otherwise come out of the silent engine as a step gliding back to zero.
    if (resetRequest_)
    {
        if (buffered_ > 0)
        {
            std::fill(renderLeft_ + readPosition_, renderLeft_ + readPosition_ + buffered_, 0.0f);
            std::fill(renderRight_ + readPosition_, renderRight_ + readPosition_ + buffered_, 0.0f);
        }
        dcLeft_ = dcRight_ = 0.0f;
    }
    if (buffered_ < frames)
    {
        std::memmove(renderLeft_, renderLeft_ + readPosition_, sizeof(float) * buffered_);
        if (outputRight)
            std::memmove(renderRight_, renderRight_ + readPosition_, sizeof(float) * buffered_);
        renderBlock(renderLeft_ + buffered_, outputRight ? renderRight_ + buffered_ : nullptr);
        buffered_ += blockLength_;
        readPosition_ = 0;
    }
    std::copy(renderLeft_ + readPosition_, renderLeft_ + readPosition_ + frames, outputLeft);
    if (outputRight)
        std::copy(renderRight_ + readPosition_, renderRight_ + readPosition_ + frames, outputRight);
    buffered_ -= frames;
    readPosition_ += frames;

    auto dcBlock = [this](float* x, int32_t count, float& state)
    {
        if (state > -1e-37f && state < 1e-37f) state = 0.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            state = x[i] * dcOneMinusPole_ + state * dcPole_;
            x[i] -= state;
        }
        if (state > -1e-37f && state < 1e-37f) state = 0.0f;
    };
    dcBlock(outputLeft, frames, dcLeft_);
    if (outputRight) dcBlock(outputRight, frames, dcRight_);
}

void CMoteurSynthese::resetModules()
{
    for (auto& v : voices_) v.reset();
    for (auto& r : resonatorBands_) r.reset();
    chorus_.reset();
    delay_.reset();
    reverb_.reset();
    phaser_.reset();
    ringMod_.reset();
    for (auto& f : equaliser_) f.reset();
}

void CMoteurSynthese::takeResetRequest()
{
    if (!resetRequest_) return;
    resetModules();
    if (faultReset_)
    {
        noiseBank_.reset();
        // The reset put every envelope back to rest, but the keyboard still holds its keys with
        // their gates open: without a new trigger those voices would stay silent until the key
        // is played again. A reset asked for from outside (a preset change) leaves them at rest.
        keyboard_.retriggerOpenGates();
        faultReset_ = 0;
    }
    resetRequest_ = 0;
}

void CMoteurSynthese::resetAll()
{
    resetRequest_ = 1;
    takeResetRequest();
}

void CMoteurSynthese::drainNoteRing()
{
    noteRing_.drain(
        [this](const NoteRingEntry& e)
        {
            NoteEvent event{};
            event.velocity = e.velocity;
            event.channel = e.channel;
            if (e.key == -1 && e.on == 0)
            {
                event.note = -1;
                event.on = 0;
                std::memset(startedNote_, -1, sizeof(startedNote_));
            }
            else
            {
                const int32_t key = std::clamp(e.key, 0, 127);
                const int32_t slot = e.channel >= 0 && e.channel < 16 ? e.channel : 16;
                int32_t note;
                if (e.on)
                {
                    note = key + transpose_;
                    if (note < 0 || note > 127)
                    {
                        startedNote_[slot][key] = -1;
                        return; // no such key on the keyboard
                    }
                    startedNote_[slot][key] = static_cast<int8_t>(note);
                }
                else
                {
                    note = startedNote_[slot][key];
                    startedNote_[slot][key] = -1;
                    if (note < 0)
                    {
                        note = key + transpose_;
                        if (note < 0 || note > 127) return;
                    }
                }
                event.note = note;
                event.on = e.on ? 1 : 0;
            }
            keyboard_.noteEvent(event);
            keyboardChanged_ = 1;
        });
}

void CMoteurSynthese::renderBlock(float* left, float* right)
{
    const int32_t block = blockLength_;
    ++renderedBlocks_;

    // Reset request.
    takeResetRequest();
    // Note events.
    drainNoteRing();
    // Sustain mode: a new note lets the released envelopes go.
    if (sustainMode_ && keyboard_.takeNoteStarted(0))
        for (auto& v : voices_)
            for (int32_t e = 0; e < CVoice::kEnvelopes; ++e)
                if (v.getEnvelopeState(e) == CEnveloppe::kRelease) v.setSustainPedal(e, 0, 1);
    // Global modulators.
    subLfo_.process();
    keyboard_.setClockRunning(1);
    keyboard_.processBlock();
    updateLfoDepths();
    updateMixerTrajectory();
    // Noise.
    noiseBank_.setHeard(noiseHeard());
    noiseBank_.process();
    noiseBank_.countVoices(-1);
    // Voices. The envelopes of every voice run first: an envelope reads only its own voice, so
    // running them apart changes no value, and their code then stays in the instruction cache
    // from voice to voice instead of being pushed out by the oscillators' each time.
    for (CVoice& v : voices_) v.runEnvelopes();
    for (int32_t i = 0; i < kVoices; ++i)
    {
        CVoice& v = voices_[i];
        v.updateGate();
        const int32_t t = v.takeEnvelopeTrigger(0);
        if (t != lastEnvelopeTrigger_[i]) v.snapAmplifierGain(0);
        lastEnvelopeTrigger_[i] = t;
        // Every sounding voice takes fresh noise, whatever the play mode: a voice left out
        // would replay its last stretch of one block, a tone at multiples of the rate / block.
        noiseBank_.setVoiceActive(i, ((v.isHeld() || v.isActive()) && voiceActive_[i]) ? 1 : 0);
        v.processSources();
    }
    CVoice::processLineFilters(voices_, kVoices);
    for (CVoice& v : voices_) v.processOutputs();
    // Velocity pitch: a note starts a little sharp, more so the harder it is played.
    if (velocityPitch_ > 0.0f)
    {
        const KeyboardVoiceOutputs& k = keyboard_.voiceOutputs();
        for (int32_t i = 0; i < kVoices; ++i)
        {
            if (!(k.trigger[i].output().data[0] > 0.5f)) continue;
            const float v = k.velocity[i].output().data[0];
            const float semitones =
                static_cast<float>(static_cast<double>(v * velocityPitch_) * 24.0);
            const float time = static_cast<float>(static_cast<double>(v * 20.0f) + 50.0);
            for (int32_t o = 0; o < 3; ++o) voices_[i].setOscillatorPitchOffset(o, semitones, time);
        }
    }
    // Voice sum.
    std::fill(mixLeft_, mixLeft_ + block, 0.0f);
    std::fill(mixRight_, mixRight_ + block, 0.0f);
    const float* sumLeft[kVoices];
    const float* sumRight[kVoices];
    int32_t summed = 0;
    for (int32_t i = 0; i < kVoices; ++i)
    {
        if (!voices_[i].isActive() || !voiceLeft_[i] || !voiceRight_[i]) continue;
        sumLeft[summed] = voiceLeft_[i];
        sumRight[summed] = voiceRight_[i];
        ++summed;
    }
    sumVoices(mixLeft_, mixRight_, sumLeft, sumRight, summed, block);
    // Ring modulator and chorus, in place on the mix.
    ringMod_.process(mixLeft_, mixRight_, mixLeft_, mixRight_, block);
    if (chorusOn_)
        chorus_.process(mixLeft_, mixRight_, mixLeft_, mixRight_, nullptr, nullptr, block);
    // End of the keyboard's block, effects chain.
    keyboard_.endBlock();
    processEffects(left, right, block);
    // Output scaling. A block that is not finite anywhere is replaced by silence and every
    // module is reset, so that one fault never reaches the host's mix.
    // The doubling is exact in single precision. A sample is not finite when its exponent bits
    // are all set: one test per sample that runs several samples at once.
    uint32_t notFinite = 0;
    auto doubleAndCheck = [&notFinite](float* x, int32_t count)
    {
        for (int32_t s = 0; s < count; ++s)
        {
            x[s] *= kOutputDoubling;
            uint32_t bits;
            std::memcpy(&bits, &x[s], sizeof bits);
            notFinite |= (~bits & 0x7f800000u) == 0 ? 1u : 0u;
        }
    };
    doubleAndCheck(left, block);
    if (right) doubleAndCheck(right, block);
    if (notFinite)
    {
        std::fill(left, left + block, 0.0f);
        if (right) std::fill(right, right + block, 0.0f);
        resetRequest_ = 1;
        faultReset_ = 1;
    }
}

bool CMoteurSynthese::noiseHeard() const
{
    // Each line's noise mixer holds one output of its voice. A voice that takes no stretch this
    // block hears none whatever its mixers weigh; any other holder (a second output in a mixer, a
    // route of the matrix) leaves more holders than the mixers found, and the noise is heard.
    int32_t mixers = 0;
    for (int32_t v = 0; v < kVoices; ++v)
        for (int32_t line = 0; line < CVoice::kLines; ++line)
        {
            const ModOutput* held = nullptr;
            for (int32_t kind = 0; kind < CNoiseBank::kOutputKinds && !held; ++kind)
            {
                const ModOutput* output = noiseBank_.output(kind, v);
                if (voices_[v].holdsNoise(line, output)) held = output;
            }
            if (!held) continue;
            ++mixers;
            if (noiseBank_.voiceActive(v) && !voices_[v].silencesNoise(line, held)) return true;
        }
    return noiseBank_.holders() != mixers;
}

void CMoteurSynthese::processEffects(float* left, float* right, int32_t block)
{
    EffectsChain::Switches on;
    on.bypass = effectsBypass_;
    on.delayOn = delayOn_;
    on.phaserOn = phaserOn_;
    on.reverbOn = reverbOn_;
    on.equaliserOn = equaliserOn_;
    on.bandOn[0] = bandOn_[0];
    on.bandOn[1] = bandOn_[1];
    on.resonatorOn = resonatorOn_;
    on.resonatorSecondStage = resonatorSecondStage_;
    on.resonatorGlide = resonatorGlide_;
    effects_.process(on, left, right, block);
}

const float* CMoteurSynthese::effectBus(int32_t effect, int32_t channel) const
{
    return effects_.bus(effect, channel);
}

void CMoteurSynthese::runEffectsChain(float* left, float* right)
{
    if (active_ && left) processEffects(left, right, blockLength_);
}

// ---------------------------------------------------------------------------------------------
// Note events and transport

void CMoteurSynthese::pushNoteEvent(int32_t key, int32_t on, int32_t channel, int32_t velocity)
{
    NoteRingEntry e;
    e.on = on ? 1 : 0;
    if (e.on)
        e.key = std::clamp(key, 0, 127);
    else
        e.key = key == -1 ? -1 : std::clamp(key, 0, 127);
    e.velocity = velocity;
    e.channel = channel;
    noteRing_.push(e);
}

void CMoteurSynthese::setTransport(int32_t playing, double tempo, double, double, double, double,
                                   double, int32_t, int32_t)
{
    if (!std::isfinite(tempo)) tempo = tempo_;
    tempo = std::min(350.0, std::max(1.0, tempo));
    if (tempo != tempo_)
    {
        tempo_ = tempo;
        tempoChanged_ = 1;
    }
    playing_ = playing ? 1 : 0;
}

int32_t CMoteurSynthese::takePlaying()
{
    const int32_t p = playing_;
    playing_ = 0;
    return p;
}

int32_t CMoteurSynthese::takeTempoChanged()
{
    const int32_t t = tempoChanged_;
    tempoChanged_ = 0;
    return t;
}

int32_t CMoteurSynthese::takeKeyboardChanged()
{
    const int32_t k = keyboardChanged_;
    keyboardChanged_ = 0;
    return k;
}

int32_t CMoteurSynthese::isKeyHeld(int32_t key)
{
    return key >= 0 && key < 128 ? keyboard_.isKeyHeld(key, 0) : 0;
}

int32_t CMoteurSynthese::isVoiceAssigned(int32_t voice)
{
    if (voice < 0 || voice >= kVoices) return 0;
    return keyboard_.hasVoice(0, voice) || keyboard_.hasVoice(1, voice) ? 1 : 0;
}

void CMoteurSynthese::setKeyHold(int32_t on)
{
    keyboard_.setKeyHold(on, -1, -1);
    keyboardChanged_ = 1;
}

int32_t CMoteurSynthese::getArpStepCount()
{
    return keyboard_.getStepCount(0);
}

int32_t CMoteurSynthese::getArpCurrentStep()
{
    return keyboard_.getCurrentStep(0);
}

float CMoteurSynthese::getMixerPointX(int32_t point) const
{
    return trajectory_.x(point);
}

float CMoteurSynthese::getMixerPointY(int32_t point) const
{
    return trajectory_.y(point);
}

void CMoteurSynthese::setVoiceActive(int32_t voice, int32_t on)
{
    if (voice < 0 || voice >= kVoices) return;
    noiseBank_.setVoiceActive(voice, on);
    voiceActive_[voice] = on;
}

void CMoteurSynthese::setOutputLevel(float level)
{
    // The level curve ends below 1; the output is never inverted nor boosted above unity.
    if (std::isfinite(level)) gainTarget_ = std::clamp(level, 0.0f, 1.0f);
}

void CMoteurSynthese::setDrift(float amount)
{
    // The amount runs 0..1; far beyond it the oscillators' instability overflows their cycle.
    if (!std::isfinite(amount)) return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    for (auto& v : voices_)
    {
        v.setDrift(amount);
        v.setOscillatorInstability(amount);
    }
}
