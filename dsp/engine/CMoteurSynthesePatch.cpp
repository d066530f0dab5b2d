// The engine's patch operations: its own destination and source ids, the ids that fan out to
// several voice destinations, and the default patch wired at initialisation.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/engine/DefaultPatch.h"

namespace
{
// Destination ids that stand for several voice destinations, in the order they are served.
struct FanOut
{
    int32_t id;
    int32_t count;
    int32_t destinations[3];
};

// Entries with fewer than three destinations pad the array with 0. Only the first count are
// served, so the padding is never connected. Ids that share a destination list are each looked up
// on their own.
constexpr FanOut kFanOuts[] = {
    {359, 2, {315, 318, 0}},   {361, 2, {321, 324, 0}},   {363, 2, {327, 330, 0}},
    {365, 3, {0, 8, 16}},      {366, 2, {0, 8, 0}},       {367, 3, {0, 8, 16}},
    {368, 2, {109, 116, 0}},   {378, 2, {109, 116, 0}},   {369, 2, {111, 118, 0}},
    {379, 2, {111, 118, 0}},   {370, 2, {113, 120, 0}},   {380, 2, {113, 120, 0}},
    {372, 1, {67, 0, 0}},      {373, 3, {241, 253, 265}}, {374, 3, {200, 212, 224}},
    {375, 3, {201, 213, 225}}, {376, 3, {199, 211, 223}}, {377, 3, {202, 214, 226}},
};

// Linear search that returns null for an id not in the table, which sends callers on to the engine
// destinations.
const FanOut* fanOut(int32_t id)
{
    for (const FanOut& f : kFanOuts)
        if (f.id == id) return &f;
    return nullptr;
}

// Voice indices run 0 to kVoices-1. Every per-voice call below checks with this and does nothing
// for any other voice.
bool validVoice(int32_t v)
{
    return v >= 0 && v < CMoteurSynthese::kVoices;
}

// Input kinds of the engine modules, in each module's own numbering.
namespace input
{
constexpr int32_t kDelayTimeLeft = 0;
constexpr int32_t kDelayTimeRight = 1;
constexpr int32_t kChorusSpeed = 0;
constexpr int32_t kChorusSpare = 1; // accepts connections; the chorus does not read it
constexpr int32_t kPhaserRate = 0;
constexpr int32_t kPhaserSweep = 1;
constexpr int32_t kPhaserDryWet = 2;
constexpr int32_t kRingPitch = 0;
constexpr int32_t kRingVoiceTrigger = 1; // per voice: a source, no key and no amount
constexpr int32_t kRingVoiceSpare = 2;   // per voice, likewise
constexpr int32_t kRingDepth = 3;
constexpr int32_t kRingMix = 4;
} // namespace input

// How the engine's connection flags reach a module. The phaser, the reverb and the ring
// modulator take (combine, range) in that order: the engine passes its range flag first and 0
// after it, as their sound was tuned with.
enum class FlagOrder : uint8_t
{
    // Passes the caller's combine flag as the module's second flag.
    RangeCombine,
    // Passes 0 as the second flag, whatever the caller's combine flag is.
    RangeThenZero
};

// One engine destination id, the module behind it, the input number in that module's own
// numbering, and how the flags reach it.
struct EngineDestination
{
    int32_t id;
    EngineModule module;
    int32_t input;
    FlagOrder flags;
};

// Every engine destination id with a module behind it; the other ids above the voice's name
// nothing or fan out to voice destinations (kFanOuts).
constexpr EngineDestination kEngineDestinations[] = {
    {339, EngineModule::NoiseBank, CNoiseBank::kVoiceLevel, FlagOrder::RangeCombine},
    {340, EngineModule::NoiseBank, CNoiseBank::kMapModulation, FlagOrder::RangeCombine},
    {348, EngineModule::Delay, input::kDelayTimeLeft, FlagOrder::RangeCombine},
    {349, EngineModule::Delay, input::kDelayTimeRight, FlagOrder::RangeCombine},
    {350, EngineModule::Chorus, input::kChorusSpeed, FlagOrder::RangeCombine},
    {351, EngineModule::Chorus, input::kChorusSpare, FlagOrder::RangeCombine},
    {352, EngineModule::Phaser, input::kPhaserRate, FlagOrder::RangeThenZero},
    {353, EngineModule::Phaser, input::kPhaserSweep, FlagOrder::RangeThenZero},
    {354, EngineModule::Phaser, input::kPhaserDryWet, FlagOrder::RangeThenZero},
    {355, EngineModule::Reverb, CReverb::kInputPreDelay, FlagOrder::RangeThenZero},
    {356, EngineModule::Reverb, CReverb::kInputLevel, FlagOrder::RangeThenZero},
    {358, EngineModule::Glide, CArpeggiateur::kGlideInputs, FlagOrder::RangeCombine},
    {381, EngineModule::SubLfo, CSubOscLfo::kInRate, FlagOrder::RangeCombine},
    {382, EngineModule::SubLfo, CSubOscLfo::kInDepth, FlagOrder::RangeCombine},
    {383, EngineModule::SubLfo, CSubOscLfo::kInSymmetry, FlagOrder::RangeCombine},
    {384, EngineModule::SubLfoTrigger, CSubOscLfo::kInGate, FlagOrder::RangeCombine},
    {385, EngineModule::SubLfoTrigger, CSubOscLfo::kInRetrigger, FlagOrder::RangeCombine},
    {386, EngineModule::RingMod, input::kRingPitch, FlagOrder::RangeThenZero},
    {387, EngineModule::RingMod, input::kRingMix, FlagOrder::RangeThenZero},
    {388, EngineModule::RingMod, input::kRingDepth, FlagOrder::RangeThenZero},
    {389, EngineModule::RingModVoice, input::kRingVoiceSpare, FlagOrder::RangeCombine},
    {390, EngineModule::RingModVoice, input::kRingVoiceTrigger, FlagOrder::RangeCombine},
};

// Linear search that returns null for unlisted ids, which connect, setAmount and disconnect treat
// as naming nothing.
const EngineDestination* engineDestination(int32_t id)
{
    for (const EngineDestination& d : kEngineDestinations)
        if (d.id == id) return &d;
    return nullptr;
}
} // namespace

// The modules whose inputs are lists with the same connect, setAmount, disconnect and
// inputEntries calls; false for the others.
template <class F>
bool CMoteurSynthese::withInputList(EngineModule module, F&& f)
{
    // SubLfo and SubLfoTrigger both reach subLfo_'s input list. connect, setAmount and disconnect
    // handle the trigger ids before reaching here, while inputEntries does not. Modules outside
    // this list leave f uncalled and give false.
    switch (module)
    {
    case EngineModule::Delay:
        f(delay_);
        return true;
    case EngineModule::Chorus:
        f(chorus_);
        return true;
    case EngineModule::Phaser:
        f(phaser_);
        return true;
    case EngineModule::Reverb:
        f(reverb_);
        return true;
    case EngineModule::SubLfo:
    case EngineModule::SubLfoTrigger:
        f(subLfo_);
        return true;
    case EngineModule::RingMod:
        f(ringMod_);
        return true;
    default:
        return false;
    }
}

// Looks the destination up in a fixed order: first a voice destination of one voice, then a
// fan-out id served on that one voice for each listed destination with the results OR-ed, then an
// engine module. Unknown ids, an invalid voice, triggers and per-voice ring inputs give 0.
int32_t CMoteurSynthese::connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                                 int32_t voice, int32_t rangeFlag, int32_t combineFlag)
{
    if (!source) return 0; // nothing to connect
    // Any connection change may replace an amount that updateLfoDepths maintains, so its cache is
    // dropped and the next update rewrites every active voice's depths.
    lfoDepthsKnown_ = false;
    if (destination >= 0 && destination < kVoiceDestinationCount)
        return validVoice(voice)
                   ? voices_[voice].connect(destination, key, source, rangeFlag, combineFlag)
                   : 0;
    if (const FanOut* f = fanOut(destination))
    {
        int32_t full = 0;
        if (validVoice(voice))
            for (int32_t i = 0; i < f->count; ++i)
                full |=
                    voices_[voice].connect(f->destinations[i], key, source, rangeFlag, combineFlag);
        return full;
    }
    const EngineDestination* d = engineDestination(destination);
    if (!d) return 0; // ids that name nothing
    const int32_t second = d->flags == FlagOrder::RangeCombine ? combineFlag : 0;
    switch (d->module)
    {
    case EngineModule::NoiseBank:
        // Only the voice level input is per voice; the other noise-bank inputs always use voice 0.
        return noiseBank_.connect(d->input, source, key,
                                  d->input == CNoiseBank::kVoiceLevel ? voice : 0, rangeFlag,
                                  second);
    case EngineModule::Glide:
        return keyboard_.section(0).connect(d->input, key, source, voice, rangeFlag, second);
    // Triggers and per-voice ring sources take no flags or amount, and they report 0.
    case EngineModule::SubLfoTrigger:
        subLfo_.connectTrigger(d->input, source, key);
        return 0;
    case EngineModule::RingModVoice:
        ringMod_.setVoiceSource(d->input, source, voice);
        return 0;
    default:
        break;
    }
    int32_t full = 0;
    withInputList(d->module,
                  [&](auto& m) { full = m.connect(d->input, source, key, rangeFlag, second); });
    return full;
}

void CMoteurSynthese::setAmount(int32_t destination, int32_t source, int32_t keyOffset,
                                float amount, int32_t voice)
{
    // Engine modules take a single key made of the source id plus the offset, so source 102 with
    // offset 0 gives key 102. Voices receive the source and the offset separately.
    const ConnectionKey key = source + keyOffset;
    lfoDepthsKnown_ = false;
    if (destination >= 0 && destination < kVoiceDestinationCount)
    {
        if (validVoice(voice)) voices_[voice].setAmount(destination, source, keyOffset, amount);
        return;
    }
    if (const FanOut* f = fanOut(destination))
    {
        if (validVoice(voice))
            for (int32_t i = 0; i < f->count; ++i)
                voices_[voice].setAmount(f->destinations[i], source, keyOffset, amount);
        return;
    }
    const EngineDestination* d = engineDestination(destination);
    if (!d) return;
    switch (d->module)
    {
    case EngineModule::NoiseBank:
        noiseBank_.setAmount(key, d->input, amount,
                             d->input == CNoiseBank::kVoiceLevel ? voice : 0);
        return;
    case EngineModule::Glide:
        keyboard_.section(0).setAmount(key, amount, voice);
        return;
    case EngineModule::SubLfoTrigger:
    case EngineModule::RingModVoice:
        return; // triggers and per-voice sources carry no amount
    default:
        withInputList(d->module, [&](auto& m) { m.setAmount(key, d->input, amount); });
        return;
    }
}

void CMoteurSynthese::disconnect(int32_t destination, ConnectionKey key, int32_t voice)
{
    lfoDepthsKnown_ = false;
    if (destination >= 0 && destination < kVoiceDestinationCount)
    {
        if (validVoice(voice)) voices_[voice].disconnect(destination, key);
        return;
    }
    if (const FanOut* f = fanOut(destination))
    {
        if (validVoice(voice))
            for (int32_t i = 0; i < f->count; ++i)
                voices_[voice].disconnect(f->destinations[i], key);
        return;
    }
    const EngineDestination* d = engineDestination(destination);
    if (!d) return;
    switch (d->module)
    {
    case EngineModule::NoiseBank:
        noiseBank_.disconnect(d->input, key, d->input == CNoiseBank::kVoiceLevel ? voice : 0);
        return;
    case EngineModule::Glide:
        keyboard_.section(0).disconnect(key, voice);
        return;
    case EngineModule::SubLfoTrigger:
        subLfo_.disconnectTrigger(d->input, key);
        return;
    case EngineModule::RingModVoice:
        return; // the per-voice ring inputs keep their source
    default:
        withInputList(d->module, [&](auto& m) { m.disconnect(d->input, key); });
        return;
    }
}

const ModInputEntry* CMoteurSynthese::inputEntries(int32_t destination, int32_t voice,
                                                   int32_t& count)
{
    // count is zeroed first, so a null result always comes with count 0: for an invalid voice, a
    // fan-out id or an unlisted id.
    count = 0;
    if (destination >= 0 && destination < kVoiceDestinationCount)
        return validVoice(voice) ? voices_[voice].inputEntries(destination, count) : nullptr;
    const EngineDestination* d = engineDestination(destination);
    const ModInputEntry* entries = nullptr;
    if (d) withInputList(d->module, [&](auto& m) { entries = m.inputEntries(d->input, count); });
    return entries;
}

// Keyboard sources are tried first; they need a valid voice unless their instance is 0 or more.
// Sources 165 to 167 belong to the noise bank, one per voice. Source 183 is the shared
// sub-oscillator LFO output and needs no voice. Every other id is asked of the voice itself.
const ModOutput* CMoteurSynthese::getSource(int32_t source, int32_t voice)
{
    int32_t kind = 0;
    int32_t instance = 0;
    if (KeyboardPair::sourceKind(source, kind, instance))
        return validVoice(voice) || instance >= 0 ? keyboard_.getSourceById(source, voice)
                                                  : nullptr;
    switch (source)
    {
    case 165:
        return validVoice(voice) ? noiseBank_.getSource(CNoiseBank::kPink, voice) : nullptr;
    case 166:
        return validVoice(voice) ? noiseBank_.getSource(CNoiseBank::kWhiteAlias, voice) : nullptr;
    case 167:
        return validVoice(voice) ? noiseBank_.getSource(CNoiseBank::kWhite, voice) : nullptr;
    case 183:
        return subLfo_.getSource(CSubOscLfo::kOutMix);
    default:
        return validVoice(voice) ? voices_[voice].getSource(source) : nullptr;
    }
}

void CMoteurSynthese::releaseSource(int32_t source, int32_t voice)
{
    int32_t kind = 0;
    int32_t instance = 0;
    // Mirrors getSource's dispatch. The keyboard receives the voice unchecked, and the noise and
    // LFO outputs are released by kind alone.
    if (KeyboardPair::sourceKind(source, kind, instance))
    {
        keyboard_.releaseSourceById(source, voice);
        return;
    }
    switch (source)
    {
    case 165:
        noiseBank_.release(CNoiseBank::kPink);
        break;
    case 166:
        noiseBank_.release(CNoiseBank::kWhiteAlias);
        break;
    case 167:
        noiseBank_.release(CNoiseBank::kWhite);
        break;
    case 183:
        subLfo_.release(CSubOscLfo::kOutMix);
        break;
    default:
        if (validVoice(voice)) voices_[voice].releaseSource(source);
        break;
    }
}

int32_t CMoteurSynthese::connectSource(int32_t destination, int32_t source, int32_t keyOffset,
                                       int32_t voice, int32_t sourceVoice, int32_t rangeFlag,
                                       int32_t combineFlag)
{
    // The source is looked up in sourceVoice, which may differ from the voice whose destination
    // receives it. connect's result is discarded and 0 is always returned.
    const ModOutput* output = getSource(source, sourceVoice);
    if (!output) return 0; // a source id that names nothing connects nothing
    connect(destination, source + keyOffset, output, voice, rangeFlag, combineFlag);
    return 0;
}

void CMoteurSynthese::disconnectSource(int32_t destination, int32_t source, int32_t keyOffset,
                                       int32_t voice, int32_t sourceVoice)
{
    // The connection is removed before its source is released.
    if (destination < 0 || source < 0) return;
    disconnect(destination, source + keyOffset, voice);
    releaseSource(source, sourceVoice);
}

void CMoteurSynthese::modifyPatch(int32_t operation, int32_t source, int32_t destination,
                                  float amount, int32_t keyOffset, int32_t voiceSelector,
                                  int32_t rangeFlag, int32_t combineFlag)
{
    // Operation 0 disconnects, 1 connects and 2 sets the amount. Any other operation returns at
    // the first voice and changes nothing. Each voice takes its source from itself.
    if (source == -1 || destination == -1) return;
    int32_t first = 0;
    int32_t last = -1;
    // A non-negative selector names one voice, or nothing if that voice is out of range. -1 and
    // anything below -kVoices select every voice. Otherwise -n selects the first n voices, so -3
    // selects voices 0 to 2.
    if (voiceSelector >= 0)
    {
        if (!validVoice(voiceSelector)) return;
        first = last = voiceSelector;
    }
    else if (voiceSelector == -1)
    {
        last = kVoices - 1;
    }
    else
    {
        // -n selects voices 0..n-1; n is at most the voice count (and -INT_MIN has no value).
        last = (voiceSelector < -kVoices ? kVoices : -voiceSelector) - 1;
    }
    for (int32_t v = first; v <= last; ++v)
    {
        switch (operation)
        {
        case 0:
            disconnectSource(destination, source, keyOffset, v, v);
            break;
        case 1:
            connectSource(destination, source, keyOffset, v, v, rangeFlag, combineFlag);
            break;
        case 2:
            setAmount(destination, source, keyOffset, amount, v);
            break;
        default:
            return;
        }
    }
}

void CMoteurSynthese::updateLfoDepths()
{
    constexpr int32_t kSubLfo = 183;
    if (!lfoDepthsKnown_)
    {
        // NaN compares unequal to everything, itself included, so after this fill the checks below
        // rewrite each active voice's depths once.
        std::fill(std::begin(lfoDepthPitch_), std::end(lfoDepthPitch_), std::nanf(""));
        std::fill(std::begin(lfoDepthCutoff_), std::end(lfoDepthCutoff_), std::nanf(""));
        lfoDepthsKnown_ = true;
    }
    // Only active voices are updated. Bounding by both voiceCount_ and kVoices keeps the index
    // inside the arrays.
    for (int32_t i = 0; i < voiceCount_ && i < kVoices; ++i)
    {
        if (!voiceActive_[i]) continue;
        CVoice& v = voices_[i];
        const float t = keyboard_.getVoicePressure(i);
        // The pitch depth is 48 × min(1, pressure × afterVco_ × 0.25 + lfoMonoVco_), capped from
        // above only. For example, pressure 1, afterVco_ 2 and lfoMonoVco_ 0 give 48 × 0.5 = 24,
        // written as source 183's amount to voice destinations 0, 8 and 16.
        const float vco =
            48.0f * std::min(1.0f, static_cast<float>(static_cast<double>(t * afterVco_) * 0.25 +
                                                      lfoMonoVco_));
        // The negated form makes a NaN cache always count as a change.
        if (!(vco == lfoDepthPitch_[i]))
        {
            for (int32_t d : {0, 8, 16}) v.setAmount(d, kSubLfo, 0, vco);
            lfoDepthPitch_[i] = vco;
        }
        // The cutoff depth uses the same cap without the 0.25 factor. Of each of the three
        // destination pairs, the first gets 0.33 of it (48 gives 15.84) and the second gets all of
        // it.
        const float vcf = 48.0f * std::min(1.0f, t * afterVcf_ + lfoMonoVcf_);
        if (!(vcf == lfoDepthCutoff_[i]))
        {
            const float vcfHighPass = static_cast<float>(vcf * 0.33);
            for (int32_t k = 0; k < 3; ++k)
            {
                v.setAmount(315 + 6 * k, kSubLfo, 0, vcfHighPass);
                v.setAmount(318 + 6 * k, kSubLfo, 0, vcf);
            }
            lfoDepthCutoff_[i] = vcf;
        }
    }
}

void CMoteurSynthese::updateLineFilters(int32_t line)
{
    if (line < 0 || line > 2) return;
    // Each cutoff is the shared factor times the line's own, with index 1 for the high-pass and 0
    // for the low-pass, and is then clamped. For example, a factor of 2 on a 12000 Hz low-pass
    // gives 24000, which is clamped to 20000. Resonance adds the shared offset and is clamped to
    // 0..6.
    const float highPass = std::clamp(cutoffFactor_ * lineCutoff_[line][1], 5.0f, 16000.0f);
    const float highQ = std::clamp(resonanceOffset_ + lineResonance_[line][1], 0.0f, 6.0f);
    const float lowPass = std::clamp(cutoffFactor_ * lineCutoff_[line][0], 20.0f, 20000.0f);
    const float lowQ = std::clamp(resonanceOffset_ + lineResonance_[line][0], 0.0f, 6.0f);
    // Every voice is set, active or not.
    for (auto& v : voices_)
    {
        v.setLineFilter(2 * line, highPass, highQ, 1.0f, CFiltreLigne::kModeHighPass);
        v.setLineFilter(2 * line + 1, lowPass, lowQ, 1.0f, CFiltreLigne::kModeLowPass);
    }
}

// ---------------------------------------------------------------------------------------------
// Default patch

void CMoteurSynthese::wireDefaultPatch()
{
    for (int32_t j = 0; j < kVoices; ++j)
    {
        // Every row is wired into each voice in turn, and a row whose source the voice lacks is
        // skipped. A negative row key means the source id serves as the key. Amounts are set with
        // offset 0 and the key passed as source, so the module key equals the row key. Pitch-bend
        // rows take the current pitchBendAmount_ instead of their own amount.
        for (const DefaultPatchRow& row : kDefaultPatch)
        {
            const ModOutput* out = getSource(row.source, j);
            if (!out) continue;
            const ConnectionKey key = row.key >= 0 ? row.key : row.source;
            connect(row.destination, key, out, j, row.range, 0);
            if (row.hasAmount)
            {
                const float amount = row.pitchBend ? pitchBendAmount_ : row.amount;
                setAmount(row.destination, key, 0, amount, j);
            }
        }
        const ModOutput* left = getSource(52, j);
        const ModOutput* right = getSource(53, j);
        // The data of the voice's sources 52 and 53 is kept for direct reading, or null when the
        // voice has no such source.
        voiceLeft_[j] = left ? left->data : nullptr;
        voiceRight_[j] = right ? right->data : nullptr;
    }
    // Channel pressure to the sub-oscillator LFO's rate, once.
    connectSource(381, 102, 0, 0, 0, 0, 0);
    // Destination 381 is an engine input rather than a per-voice one, so it is wired once through
    // voice 0 and starts at amount 0.
    setAmount(381, 102, 0, 0.0f, 0);
}

void CMoteurSynthese::applyInitialVoiceSettings()
{
    // Keyboard pair: eight voices, glide shape 1, section 0 on keys 1..127 of any channel.
    transpose_ = 0;
    // polyphony_ must match the voices actually added, since setPolyphony adds and removes voices
    // counting from it; here both are 8.
    polyphony_ = 8;
    for (int32_t v = 0; v < 8; ++v) keyboard_.addVoice(0, v);
    keyboard_.setGlideShape(1);
    keyboard_.setKeyRange(0, 1, 127, -1);
    // Section 0 plays in kPolyCycle with one voice per note, set after its voices are added.
    keyboard_.setPlayMode(0, CArpeggiateur::kPolyCycle, 1);
    for (auto& v : voices_) applyDefaultVoiceSettings(v);
    keyboard_.setKeyScalingSelect(1, 0, 0, 0, -1, -1);
}
