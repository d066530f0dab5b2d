/*
 * Runs one synthesiser voice: init, setSampleRate and freeBuffers walk the module arrays, and a
 * gate latches the members on and off. Each block the engine calls runEnvelopes then updateGate
 * (or beginBlock), then processSources, processLineFilters across all voices and processOutputs
 * (or process for a single voice). activeNow_ lets a voice gated off finish the block it is in,
 * and only becomes active_ at the end of processOutputs. Patch calls resolve an id to a VoicePort
 * and reach the member through withMember. The tuning setters rebuild each oscillator's and
 * filter's frequency factor from range, feet, detune, drift and tuning, with drift drawn from a
 * process-wide logistic map.
 */
#include "dsp/voice/CVoice.h"

#include <algorithm>

#include "dsp/common/SharedRandomState.h"

namespace
{
// The drift generator: one logistic map for every voice of every engine in the process, so that
// the voices drift apart. Each step is one atomic update.
SharedRandomState<double> gDrift(0.2);

// One step of the logistic map x -> 3.99996·x·(1-x). The clamps keep x strictly inside (0, 1): at
// 0 the map stays at 0 for good, and 1 maps to 0, so either end would freeze the drift.
double stepDrift(double x)
{
    x = 3.99996 * x * (1.0 - x);
    if (x < 1e-13) x = 1e-13;
    if (x > 0.9999999999999) x = 0.9999999999999;
    return x;
}

// Octave multipliers of range indices 2..10 and 12..18.
constexpr float kLowOctaves[9] = {1.0f / 128, 1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8,
                                  1.0f / 4,   0.375f,    0.5f,      0.75f};
// Index 11 and anything outside 0..18 match neither table, and octaveRatio gives them a multiplier
// of 1.
constexpr float kHighOctaves[7] = {1.5f, 2.0f, 3.0f, 4.0f, 8.0f, 16.0f, 32.0f};

// Rejects negatives as well as count and above, so every per-voice setter ignores bad indices
// instead of indexing past an array.
bool inRange(int32_t i, int32_t count)
{
    return i >= 0 && i < count;
}
} // namespace

// Reads the shared map without stepping it, unlike setDrift and init.
double CVoice::driftState()
{
    return gDrift.load();
}

// Dispatches a port to the member it names and applies f to it. Every branch must return the same
// type as f on an envelope, and None returns a value-initialised R (null, 0 or nothing). The
// instance index is used as given, so the port must name an existing element of the array.
template <class F>
auto CVoice::withMember(const VoicePort& p, F&& f)
{
    using R = decltype(f(envelopes_[0]));
    const int32_t i = p.instance;
    switch (p.member)
    {
    case VoiceMember::Oscillator:
        return f(oscillators_[i]);
    case VoiceMember::AuxOscillator:
        return f(auxOscillator_);
    case VoiceMember::PhysicalModel:
        return f(physicalModel_);
    case VoiceMember::PhysicalModelBank:
        return f(physicalModelBank_);
    case VoiceMember::Amplifier:
        return f(amplifiers_[i]);
    case VoiceMember::LineMixer:
        return f(lineMixers_[i]);
    case VoiceMember::OutputMixer:
        return f(outputMixers_[i]);
    case VoiceMember::Mixer9:
        return f(mixer9_);
    case VoiceMember::Mixer13:
        return f(mixer13_);
    case VoiceMember::Envelope:
        return f(envelopes_[i]);
    case VoiceMember::Lfo:
        return f(lfos_[i]);
    case VoiceMember::AuxModulatorA:
        return f(auxModulatorA_);
    case VoiceMember::AuxModulatorB:
        return f(auxModulatorB_);
    case VoiceMember::InputSum:
        return f(inputSum_);
    case VoiceMember::InputPair:
        return f(inputPair_);
    case VoiceMember::InputPairB:
        return f(inputPairB_);
    case VoiceMember::AuxFilter:
        return f(auxFilter_);
    case VoiceMember::ResonantFilter:
        return f(resonantFilters_[i]);
    case VoiceMember::LineFilter:
        return f(lineFilters_[i]);
    case VoiceMember::InputTriple:
        return f(inputTriple_);
    case VoiceMember::None:
        break;
    }
    return R();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void CVoice::init(float sampleRate, float position, const SharedTable* sine,
                  const SharedTable* atan, const SharedTable* ratio192, const SharedTable*)
{
    // A provisional length, replaced once the first oscillator reports its own block length; every
    // later member is initialised with that reported value.
    blockLength_ = 44;
    position_ = position;
    for (int32_t o = 0; o < kLines; ++o)
    {
        oscillators_[o].init(sampleRate, o + 1, sine);
        rangeIndex_[o] = 3;
        feet_[o] = 0.5f;
        detune_[o] = 1.0f;
    }
    blockLength_ = oscillators_[0].getBlockLength();
    for (auto& e : envelopes_) e.init(sampleRate, blockLength_);
    for (auto& r : resonantFilters_) r.init(sampleRate, blockLength_, atan, ratio192);
    for (auto& f : lineFilters_) f.init(sampleRate, blockLength_, atan, ratio192);
    for (auto& a : amplifiers_) a.init(sampleRate, blockLength_);
    for (auto& m : lineMixers_) m.init(sampleRate, blockLength_);
    // Must follow the line mixers' init, since it reads their bank gain targets to set
    // sineLevelAimed_.
    for (int32_t line = 0; line < kLines; ++line) noteSineLevel(line);
    for (auto& m : outputMixers_) m.init(sampleRate, blockLength_);
    for (auto& l : lfos_) l.init(sampleRate, sine, blockLength_, 1, 1, 0, 0);
    // Each voice initialised steps the shared map once, so voices set up in turn start from
    // different drift states.
    gDrift.advance(stepDrift);

    tuneRatio_ = 1.0;
    drift_ = 1.0f;
    tuningFactor_ = 1.0f;
    referenceFrequency_ = 261.62f;
    active_ = activeNow_ = held_ = runningEnvelopes_ = 0;
}

void CVoice::setSampleRate(float sampleRate)
{
    for (auto& o : oscillators_) o.setSampleRate(sampleRate);
    for (auto& e : envelopes_) e.setSampleRate(sampleRate);
    for (auto& r : resonantFilters_) r.setSampleRate(sampleRate);
    for (auto& f : lineFilters_) f.setSampleRate(sampleRate);
    for (auto& a : amplifiers_) a.setSampleRate(sampleRate);
    for (auto& m : lineMixers_) m.setSampleRate(sampleRate);
    for (auto& m : outputMixers_) m.setSampleRate(sampleRate);
    for (auto& l : lfos_) l.setSampleRate(sampleRate);
}

void CVoice::freeBuffers()
{
    for (auto& o : oscillators_) o.free();
    for (auto& r : resonantFilters_) r.free();
    for (auto& f : lineFilters_) f.free();
    for (auto& e : envelopes_) e.free();
    for (auto& a : amplifiers_) a.free();
    for (auto& m : lineMixers_) m.free();
    for (auto& m : outputMixers_) m.free();
    for (auto& l : lfos_) l.free();
}

void CVoice::reset()
{
    // Filters and envelopes are cleared whether or not the voice is held.
    for (auto& r : resonantFilters_) r.reset();
    for (auto& f : lineFilters_) f.reset();
    for (auto& e : envelopes_) e.reset();
    if (!held_)
    {
        // A voice not held simply ends: members are latched off if it was active.
        setGate(0);
        return;
    }
    // A voice held on (the mono modes keep theirs on between notes) stays latched through the
    // reset, and the members that run late in the block order would hand the last block of the
    // sound the reset ends to the output mixers: one block of it would sound again. The voice
    // goes off and on, as between two notes: every member's output is cleared and its glides
    // start at their targets.
    if (active_)
    {
        // Off then on, both unconditionally here: setGate would skip the off step because active_
        // is already 1.
        latchMembers(0);
        latchMembers(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Gate and block

void CVoice::latchMembers(int32_t on)
{
    // Only the oscillators, filters, amplifiers and mixers are latched; envelopes, LFOs and the
    // auxiliary members are not told.
    for (auto& o : oscillators_) o.setVoiceActive(on);
    for (auto& r : resonantFilters_) r.setVoiceActive(on);
    for (auto& f : lineFilters_) f.setVoiceActive(on);
    for (auto& a : amplifiers_) a.setVoiceActive(on);
    for (auto& m : lineMixers_) m.setVoiceActive(on);
    for (auto& m : outputMixers_) m.setVoiceActive(on);
}

// Members are latched only when active_ changes, so repeated calls with the same value do nothing
// to them.
void CVoice::setGate(int32_t on)
{
    if (on)
    {
        if (!active_) latchMembers(1);
        active_ = 1;
        // Turning on raises activeNow_ at once so this block already runs. Turning off leaves it
        // set, so the current block still runs, and processOutputs lowers it at the block's end.
        activeNow_ = 1;
    }
    else
    {
        if (active_) latchMembers(0);
        active_ = 0;
    }
}

// held_ records a latched voice; updateGate then leaves the gate alone whatever the envelopes do.
void CVoice::enable(int32_t on)
{
    held_ = on;
    setGate(on);
}

void CVoice::noteOff()
{
    // Releases the envelopes only; the gate falls later, in updateGate, once none are running.
    for (auto& e : envelopes_) e.gateOff();
}

int32_t CVoice::beginBlock()
{
    // Envelopes first, since the gate decision counts their states from this block.
    runEnvelopes();
    return updateGate();
}

void CVoice::runEnvelopes()
{
    // Counts envelopes in any state other than finished or idle, so an envelope in its release
    // still keeps the voice sounding.
    runningEnvelopes_ = 0;
    for (auto& e : envelopes_)
    {
        const int32_t state = e.processBlock(blockLength_);
        if (state != CEnveloppe::kFinished && state != CEnveloppe::kIdle) ++runningEnvelopes_;
    }
}

int32_t CVoice::updateGate()
{
    // A held voice reports its count but is never gated by it.
    if (held_) return runningEnvelopes_;
    if (runningEnvelopes_ > 0)
    {
        if (!active_) latchMembers(1);
        active_ = 1;
        activeNow_ = 1;
        return runningEnvelopes_;
    }
    if (active_)
    {
        // Envelopes are marked idle before the gate drops, so the voice reports every envelope
        // idle from here on.
        for (auto& e : envelopes_) e.markIdle(1);
        setGate(0);
    }
    return 0;
}

void CVoice::process()
{
    processSources();
    // Line filters are skipped on an inactive voice, but LFOs still run in processSources.
    if (activeNow_)
        for (auto& f : lineFilters_)
            if (f.isRunning()) f.process();
    processOutputs();
}

void CVoice::processSources()
{
    // LFOs run every block, even with the voice silent, so their phase keeps moving between notes.
    for (auto& l : lfos_) l.process();
    if (!activeNow_) return;
    // The oscillators step the process-wide jitter map in turn: it is taken once for the three.
    const double taken = COscillator::takeSharedRandom();
    double random = taken;
    for (int32_t line = 0; line < kLines; ++line)
    {
        COscillator& o = oscillators_[line];
        // Lines whose oscillator is not in use neither decide sine audibility nor take part in the
        // jitter.
        if (!o.isInUse()) continue;
        // A line's sine goes to the first bank of its second line mixer, which weighs it by the
        // sine level: at level zero, and with nothing else holding it, nobody hears it. A level
        // that aims anywhere else is heard without asking the mixer.
        o.setSineHeard(o.sineUses() != 1 || sineLevelAimed_[line] ||
                       !lineMixers_[2 * line + 1].silences(0, o.sineOutput()));
        o.process(random);
    }
    COscillator::handBackSharedRandom(taken, random);
    for (auto& r : resonantFilters_)
        if (r.isRunning()) r.process();
}

void CVoice::processLineFilters(CVoice* voices, int32_t count)
{
    // Filter by filter in the voice's order (a line's low-pass reads its high-pass of this
    // block), each over every voice at once: no voice reads another's. The running filters are
    // gathered in one pass over the voices, so that each voice's flags are read once.
    constexpr int32_t kChunk = 64;
    // Pointers per filter index for one chunk: 6 by 64 on the stack, which bounds the batch size.
    CFiltreLigne* running[kLineFilters][kChunk];
    for (int32_t first = 0; first < count; first += kChunk)
    {
        // Example: 150 voices run as chunks 0..63, 64..127 and 128..149.
        const int32_t last = std::min(count, first + kChunk);
        int32_t n[kLineFilters] = {};
        for (int32_t v = first; v < last; ++v)
        {
            if (!voices[v].activeNow_) continue;
            for (int32_t f = 0; f < kLineFilters; ++f)
            {
                CFiltreLigne& filter = voices[v].lineFilters_[f];
                // n[f] grows at most once per voice, so it never exceeds kChunk.
                if (filter.isRunning()) running[f][n[f]++] = &filter;
            }
        }
        // Filter index 0 runs for the whole chunk before index 1, keeping each voice's filter
        // order across the batch.
        for (int32_t f = 0; f < kLineFilters; ++f)
            CFiltreLigne::processSideBySide(running[f], n[f]);
    }
}

void CVoice::processOutputs()
{
    // Order matters: output mixers, then line mixers, then amplifiers, so a reader of a later
    // member gets its previous block.
    if (activeNow_)
    {
        for (auto& m : outputMixers_)
            if (m.isInUse()) m.process();
        for (auto& m : lineMixers_)
            if (m.isInUse()) m.process();
        for (auto& a : amplifiers_)
            if (a.isInUse()) a.process();
    }
    // Here a voice gated off during the block finally stops running; one gated on stays on.
    activeNow_ = active_;
}

int32_t CVoice::getEnvelopeState(int32_t e) const
{
    // Out-of-range envelopes read as idle, and takeEnvelopeTrigger as 0, so callers need no bounds
    // check.
    return inRange(e, kEnvelopes) ? envelopes_[e].getState() : CEnveloppe::kIdle;
}

int32_t CVoice::takeEnvelopeTrigger(int32_t e)
{
    return inRange(e, kEnvelopes) ? envelopes_[e].takeTrigger() : 0;
}

void CVoice::snapAmplifierGain(int32_t m)
{
    if (inRange(m, kLines)) amplifiers_[m].snapGain();
}

// ---------------------------------------------------------------------------------------------
// Patch operations

int32_t CVoice::connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                        int32_t rangeFlag, int32_t combineFlag)
{
    const VoicePort p = voiceDestination(destination);
    if (p.member == VoiceMember::None) return 0;
    return withMember(p,
                      [&](auto& m) -> int32_t
                      {
                          // Trigger ports always answer 0; members without connectTrigger compile
                          // to nothing and ignore the call.
                          if (p.path == InputPath::Trigger)
                          {
                              if constexpr (requires { m.connectTrigger(p.kind, source, key); })
                                  m.connectTrigger(p.kind, source, key);
                              return 0;
                          }
                          // Only list-style connects pass on the member's result and the range and
                          // combine flags.
                          return m.connect(p.kind, source, key, rangeFlag, combineFlag);
                      });
}

void CVoice::setAmount(int32_t destination, int32_t source, int32_t keyOffset, float amount,
                       int32_t, int32_t)
{
    const VoicePort p = voiceDestination(destination);
    // Amounts apply only to list inputs; trigger ports and unknown ids are ignored.
    if (p.member == VoiceMember::None || p.path != InputPath::List) return;
    // The key is the source id shifted by keyOffset, so it must match the key given to connect.
    const ConnectionKey key = source + keyOffset;
    withMember(p, [&](auto& m) { m.setAmount(key, p.kind, amount); });
}

void CVoice::disconnect(int32_t destination, ConnectionKey key)
{
    const VoicePort p = voiceDestination(destination);
    if (p.member == VoiceMember::None) return;
    withMember(p,
               [&](auto& m)
               {
                   if (p.path == InputPath::Trigger)
                   {
                       if constexpr (requires { m.disconnectTrigger(p.kind, key); })
                           m.disconnectTrigger(p.kind, key);
                       return;
                   }
                   m.disconnect(p.kind, key);
               });
}

const ModOutput* CVoice::getSource(int32_t source)
{
    const VoicePort p = voiceSource(source);
    if (p.member == VoiceMember::None) return nullptr;
    return withMember(p,
                      [&](auto& m) -> const ModOutput*
                      {
                          // Members exposing several outputs are asked by kind; single-output
                          // members ignore it.
                          if constexpr (requires { m.getSource(p.kind); })
                              return m.getSource(p.kind);
                          else
                              return m.getSource();
                      });
}

void CVoice::releaseSource(int32_t source)
{
    const VoicePort p = voiceSource(source);
    if (p.member == VoiceMember::None) return;
    withMember(p,
               [&](auto& m)
               {
                   if constexpr (requires { m.release(p.kind); })
                       m.release(p.kind);
                   else
                       m.release();
               });
}

const ModInputEntry* CVoice::inputEntries(int32_t destination, int32_t& count)
{
    // Cleared first, so unknown ids and members without a list report 0 entries.
    count = 0;
    const VoicePort p = voiceDestination(destination);
    if (p.member == VoiceMember::None) return nullptr;
    return withMember(p,
                      [&](auto& m) -> const ModInputEntry*
                      {
                          if constexpr (requires { m.inputEntries(p.kind, count); })
                              return m.inputEntries(p.kind, count);
                          else
                              return nullptr;
                      });
}

// ---------------------------------------------------------------------------------------------
// Setters

void CVoice::setSustainPedal(int32_t e, int32_t down, int32_t forced)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setSustainPedal(down, forced);
}

void CVoice::setEnvelopeSustainMode(int32_t e, int32_t on, int32_t pedalForcing,
                                    float sustainTimeMs)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setSustainMode(on, pedalForcing, sustainTimeMs);
}

void CVoice::setEnvelopeTwoStageRelease(int32_t e, int32_t on)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setTwoStageRelease(on);
}

void CVoice::setEnvelopeAttackLevel(int32_t e, float level)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setAttackLevel(level);
}

void CVoice::setEnvelopeInitialLevel(int32_t e, float level)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setInitialLevel(level);
}

void CVoice::setEnvelopeSustain(int32_t e, float level)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setSustainLevel(level);
}

void CVoice::setEnvelopeFlags(int32_t e, int32_t a, int32_t b, int32_t c, int32_t d, int32_t f)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setFlags(a, b, c, d, f);
}

void CVoice::setEnvelopeAttack(int32_t e, float ms)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setAttack(ms);
}

void CVoice::setEnvelopeDecay(int32_t e, float ms)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setDecay(ms);
}

void CVoice::setEnvelopeRelease(int32_t e, float ms)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setRelease(ms);
}

void CVoice::setEnvelopeShape(int32_t e, int32_t variant)
{
    if (inRange(e, kEnvelopes)) envelopes_[e].setShape(variant);
}

void CVoice::setLfoModeFlags(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (inRange(l, kLines)) lfos_[l].setModeFlags(a, b, c, d);
}

void CVoice::setLfoDelay(int32_t l, float delay, float fade)
{
    if (inRange(l, kLines)) lfos_[l].setDelay(delay, fade);
}

void CVoice::setLfoRate(int32_t l, float rate, double syncFactor)
{
    if (inRange(l, kLines)) lfos_[l].setRate(rate, syncFactor);
}

void CVoice::setLfoTempoSync(int32_t l, int32_t on, float tempo)
{
    if (inRange(l, kLines)) lfos_[l].setTempoSync(on, tempo);
}

void CVoice::setLfoWaveforms(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                             int32_t f)
{
    if (inRange(l, kLines)) lfos_[l].setWaveforms(a, b, c, d, e, f);
}

void CVoice::setLfoShape(int32_t l, float symmetry, float level)
{
    if (!inRange(l, kLines)) return;
    lfos_[l].setSymmetry(symmetry);
    lfos_[l].setLevel(level);
}

float CVoice::octaveRatio(int32_t o) const
{
    // Example: range 3, feet 0.5, detune 1 and reference 261.62 give 261.62 × 1/64 × 0.5 ≈ 2.044.
    const int32_t index = rangeIndex_[o];
    const float d = detune_[o];
    const float f = feet_[o];
    const float r = referenceFrequency_;
    // Ranges 0 and 1 do not use the reference frequency, so the tune setting does not reach them.
    if (index == 0) return d * f;
    if (index == 1) return f * 7.718f * d - 1.8616f;
    if (index >= 2 && index <= 10) return d * r * kLowOctaves[index - 2] * f;
    if (index >= 12 && index <= 18) return d * r * kHighOctaves[index - 12] * f;
    return d * r * f;
}

void CVoice::updateFrequency(int32_t o)
{
    // Drift and tuning scale every range alike, on top of the octave ratio.
    oscillators_[o].setFrequencyFactor(octaveRatio(o) * drift_ * tuningFactor_);
}

float CVoice::oscillatorFrequency(int32_t o) const
{
    // Same product as updateFrequency, computed without touching the oscillator; 0 for an invalid
    // index.
    return inRange(o, kLines) ? octaveRatio(o) * drift_ * tuningFactor_ : 0.0f;
}

void CVoice::updateFilterFactors()
{
    // Filters carry the tune ratio explicitly, since they have no reference frequency of their own
    // to absorb it.
    const float factor =
        static_cast<float>(static_cast<double>(tuningFactor_ * drift_) * tuneRatio_);
    for (auto& r : resonantFilters_) r.setFrequencyFactor(factor);
    for (auto& f : lineFilters_) f.setFrequencyFactor(factor);
}

void CVoice::setOscillatorFeet(int32_t o, float factor)
{
    if (!inRange(o, kLines)) return;
    feet_[o] = factor;
    updateFrequency(o);
}

void CVoice::setOscillatorDetune(int32_t o, float factor)
{
    if (!inRange(o, kLines)) return;
    detune_[o] = factor;
    updateFrequency(o);
}

void CVoice::setOscillatorRange(int32_t o, int32_t index)
{
    if (!inRange(o, kLines)) return;
    rangeIndex_[o] = index;
    updateFrequency(o);
}

void CVoice::setOscillatorWaveforms(int32_t o, int32_t saw, int32_t pulse, int32_t spare,
                                    int32_t triangle, int32_t sine, int32_t further)
{
    if (inRange(o, kLines))
        oscillators_[o].setWaveforms(saw, pulse, spare, triangle, sine, further);
}

void CVoice::setOscillatorOutputLevel(int32_t o, float level, int32_t kind)
{
    if (inRange(o, kLines)) oscillators_[o].setOutputLevel(level, kind);
}

void CVoice::setOscillatorPitchOffset(int32_t o, float semitones, float timeMs)
{
    if (inRange(o, kLines)) oscillators_[o].setPitchOffset(semitones, timeMs);
}

void CVoice::setOscillatorPulseWidth(int32_t o, float width, int32_t a, int32_t b)
{
    if (inRange(o, kLines)) oscillators_[o].setPulseWidth(width, a, b);
}

void CVoice::setOscillatorInstability(float amount)
{
    // Example: amount 50 gives a rate of 0.005.
    const float rate = static_cast<float>(amount * 0.0001);
    for (auto& o : oscillators_) o.setInstability(amount, rate);
}

void CVoice::setLineFilter(int32_t f, float cutoff, float resonance, float gain, int32_t mode)
{
    if (inRange(f, kLineFilters)) lineFilters_[f].setParameters(cutoff, resonance, gain, mode);
}

void CVoice::setLineFilterActive(int32_t f, int32_t on)
{
    if (inRange(f, kLineFilters)) lineFilters_[f].setLineActive(on);
}

void CVoice::setAmplifierGain(int32_t m, float gain, int32_t kind)
{
    // Other gain kinds are dropped for amplifiers.
    if (inRange(m, kLines) && (kind == 0 || kind == 6 || kind == 7))
        amplifiers_[m].setGain(gain, kind);
}

void CVoice::setMixerGain(int32_t m, float gain, int32_t kind)
{
    if (inRange(m, kLineMixers) && (kind == 0 || kind == 1 || kind == 6 || kind == 7))
    {
        lineMixers_[m].setGain(gain, kind);
        if (m % 2 == 1) noteSineLevel(m / 2);
    }
}

void CVoice::noteSineLevel(int32_t line)
{
    sineLevelAimed_[line] = lineMixers_[2 * line + 1].bankGainTarget(0) != 0.0f;
}

void CVoice::setMixerActive(int32_t m, int32_t on)
{
    if (inRange(m, kLineMixers)) lineMixers_[m].setEnabled(on);
}

void CVoice::setMixerModulationMode(int32_t m, int32_t mode, int32_t offsetForm)
{
    if (inRange(m, kLineMixers)) lineMixers_[m].setModulationMode(mode, offsetForm);
}

void CVoice::setOutputMixerGain(int32_t m, float gain, int32_t kind)
{
    if (inRange(m, kOutputMixers) &&
        (kind == 0 || kind == 1 || kind == 2 || kind == 6 || kind == 7))
        outputMixers_[m].setGain(gain, kind);
}

void CVoice::setOutputMixerModulationMode(int32_t m, int32_t mode, int32_t offsetForm)
{
    if (inRange(m, kOutputMixers)) outputMixers_[m].setModulationMode(mode, offsetForm);
}

void CVoice::setTuning(float factor, float tune)
{
    tuningFactor_ = factor;
    // Example: tune 0 gives ratio 1; tune 4.4 gives 0.99, lowering every reference-based pitch by
    // one percent.
    tuneRatio_ = (440.0 - static_cast<double>(tune)) / 440.0;
    referenceFrequency_ = static_cast<float>(261.6199951171875 * tuneRatio_);
    // Every line and the filters are refreshed, because the reference frequency feeds each octave
    // ratio.
    for (int32_t o = 0; o < kLines; ++o) updateFrequency(o);
    updateFilterFactors();
}

void CVoice::setDrift(float amount)
{
    // Each call steps the shared map, so each voice, and each call, draws a different value.
    const double x = gDrift.advance(stepDrift);
    // With x in (0, 1), drift lies between 1 − 0.002·amount and 1; amount 1 and x 0.5 give 0.999.
    drift_ = static_cast<float>(1.0 - 2.0 * x * 0.001 * static_cast<double>(amount));
    for (int32_t o = 0; o < kLines; ++o) updateFrequency(o);
    updateFilterFactors();
}
