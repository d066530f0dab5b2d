// The engine's patch operations: its own destination and source ids, the ids that fan out to
// several voice destinations, and the default patch wired at initialisation.
#include <algorithm>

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

constexpr FanOut kFanOuts[] = {
    {359, 2, {315, 318, 0}},   {361, 2, {321, 324, 0}},   {363, 2, {327, 330, 0}},
    {365, 3, {0, 8, 16}},      {366, 2, {0, 8, 0}},       {367, 3, {0, 8, 16}},
    {368, 2, {109, 116, 0}},   {378, 2, {109, 116, 0}},   {369, 2, {111, 118, 0}},
    {379, 2, {111, 118, 0}},   {370, 2, {113, 120, 0}},   {380, 2, {113, 120, 0}},
    {372, 1, {67, 0, 0}},      {373, 3, {241, 253, 265}}, {374, 3, {200, 212, 224}},
    {375, 3, {201, 213, 225}}, {376, 3, {199, 211, 223}}, {377, 3, {202, 214, 226}},
};

const FanOut* fanOut(int32_t id)
{
    for (const FanOut& f : kFanOuts)
        if (f.id == id) return &f;
    return nullptr;
}

bool validVoice(int32_t v)
{
    return v >= 0 && v < CMoteurSynthese::kVoices;
}
} // namespace

int32_t CMoteurSynthese::connect(int32_t destination, ConnectionKey key, const ModOutput* source,
                                 int32_t voice, int32_t rangeFlag, int32_t combineFlag)
{
    if (!source) return 0; // nothing to connect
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
    switch (destination)
    {
    case 339:
        return noiseBank_.connect(CNoiseBank::kVoiceLevel, source, key, voice, rangeFlag,
                                  combineFlag);
    case 340:
        return noiseBank_.connect(CNoiseBank::kMapModulation, source, key, 0, rangeFlag,
                                  combineFlag);
    case 348:
    case 349:
        return delay_.connect(destination - 348, source, key, rangeFlag, combineFlag);
    case 350:
    case 351:
        return chorus_.connect(destination - 350, source, key, rangeFlag, combineFlag);
    case 352:
    case 353:
    case 354:
        // The phaser, the ring modulator and the reverb take (combine, range) in that order: the
        // engine passes its range flag first and 0 after it, as their sound was tuned with.
        return phaser_.connect(destination - 352, source, key, rangeFlag, 0);
    case 355:
        return reverb_.connect(1, source, key, rangeFlag, 0);
    case 356:
        return reverb_.connect(0, source, key, rangeFlag, 0);
    case 358:
        return keyboard_.section(0).connect(358, key, source, voice, rangeFlag, combineFlag);
    case 381:
    case 382:
    case 383:
        return subLfo_.connect(destination - 381, source, key, rangeFlag, combineFlag);
    case 384:
        subLfo_.connectTrigger(4, source, key);
        return 0;
    case 385:
        subLfo_.connectTrigger(3, source, key);
        return 0;
    case 386:
        return ringMod_.connect(0, source, key, rangeFlag, 0);
    case 387:
        return ringMod_.connect(4, source, key, rangeFlag, 0);
    case 388:
        return ringMod_.connect(3, source, key, rangeFlag, 0);
    case 389:
        ringMod_.setVoiceSource(2, source, voice);
        return 0;
    case 390:
        ringMod_.setVoiceSource(1, source, voice);
        return 0;
    default:
        return 0; // ids that name nothing
    }
}

void CMoteurSynthese::setAmount(int32_t destination, int32_t source, int32_t keyOffset,
                                float amount, int32_t voice)
{
    const ConnectionKey key = source + keyOffset;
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
    switch (destination)
    {
    case 339:
        noiseBank_.setAmount(key, CNoiseBank::kVoiceLevel, amount, voice);
        break;
    case 340:
        noiseBank_.setAmount(key, CNoiseBank::kMapModulation, amount, 0);
        break;
    case 348:
    case 349:
        delay_.setAmount(key, destination - 348, amount);
        break;
    case 350:
    case 351:
        chorus_.setAmount(key, destination - 350, amount);
        break;
    case 352:
    case 353:
    case 354:
        phaser_.setAmount(key, destination - 352, amount);
        break;
    case 355:
        reverb_.setAmount(key, 1, amount);
        break;
    case 356:
        reverb_.setAmount(key, 0, amount);
        break;
    case 358:
        keyboard_.section(0).setAmount(key, amount, voice);
        break;
    case 381:
    case 382:
    case 383:
        subLfo_.setAmount(key, destination - 381, amount);
        break;
    case 386:
        ringMod_.setAmount(key, 0, amount);
        break;
    case 387:
        ringMod_.setAmount(key, 4, amount);
        break;
    case 388:
        ringMod_.setAmount(key, 3, amount);
        break;
    default:
        break; // triggers (384, 385), per-voice ring inputs and ids that name nothing
    }
}

void CMoteurSynthese::disconnect(int32_t destination, ConnectionKey key, int32_t voice)
{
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
    switch (destination)
    {
    case 339:
        noiseBank_.disconnect(CNoiseBank::kVoiceLevel, key, voice);
        break;
    case 340:
        noiseBank_.disconnect(CNoiseBank::kMapModulation, key, 0);
        break;
    case 348:
    case 349:
        delay_.disconnect(destination - 348, key);
        break;
    case 350:
    case 351:
        chorus_.disconnect(destination - 350, key);
        break;
    case 352:
    case 353:
    case 354:
        phaser_.disconnect(destination - 352, key);
        break;
    case 355:
        reverb_.disconnect(1, key);
        break;
    case 356:
        reverb_.disconnect(0, key);
        break;
    case 358:
        keyboard_.section(0).disconnect(key, voice);
        break;
    case 381:
    case 382:
    case 383:
        subLfo_.disconnect(destination - 381, key);
        break;
    case 384:
        subLfo_.disconnectTrigger(4, key);
        break;
    case 385:
        subLfo_.disconnectTrigger(3, key);
        break;
    case 386:
        ringMod_.disconnect(0, key);
        break;
    case 387:
        ringMod_.disconnect(4, key);
        break;
    case 388:
        ringMod_.disconnect(3, key);
        break;
    default:
        break; // the per-voice ring inputs keep their source; other ids name nothing
    }
}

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
        return subLfo_.getSource(5);
    default:
        return validVoice(voice) ? voices_[voice].getSource(source) : nullptr;
    }
}

void CMoteurSynthese::releaseSource(int32_t source, int32_t voice)
{
    int32_t kind = 0;
    int32_t instance = 0;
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
        subLfo_.release(5);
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
    const ModOutput* output = getSource(source, sourceVoice);
    if (!output) return 0; // a source id that names nothing connects nothing
    connect(destination, source + keyOffset, output, voice, rangeFlag, combineFlag);
    return 0;
}

void CMoteurSynthese::disconnectSource(int32_t destination, int32_t source, int32_t keyOffset,
                                       int32_t voice, int32_t sourceVoice)
{
    if (destination < 0 || source < 0) return;
    disconnect(destination, source + keyOffset, voice);
    releaseSource(source, sourceVoice);
}

void CMoteurSynthese::modifyPatch(int32_t operation, int32_t source, int32_t destination,
                                  float amount, int32_t keyOffset, int32_t voiceSelector,
                                  int32_t rangeFlag, int32_t combineFlag)
{
    if (source == -1 || destination == -1) return;
    int32_t first = 0;
    int32_t last = -1;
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
    for (int32_t i = 0; i < voiceCount_ && i < kVoices; ++i)
    {
        if (!voiceActive_[i]) continue;
        const float t = keyboard_.getVoicePressure(i);
        const float vco =
            48.0f * std::min(1.0f, static_cast<float>(static_cast<double>(t * afterVco_) * 0.25 +
                                                      lfoMonoVco_));
        for (int32_t d : {0, 8, 16}) setAmount(d, 183, 0, vco, i);
        const float vcf = 48.0f * std::min(1.0f, t * afterVcf_ + lfoMonoVcf_);
        const float vcfHighPass = static_cast<float>(vcf * 0.33);
        for (int32_t k = 0; k < 3; ++k)
        {
            setAmount(315 + 6 * k, 183, 0, vcfHighPass, i);
            setAmount(318 + 6 * k, 183, 0, vcf, i);
        }
    }
}

void CMoteurSynthese::updateLineFilters(int32_t line)
{
    if (line < 0 || line > 2) return;
    const float highPass = std::clamp(cutoffFactor_ * lineCutoff_[line][1], 5.0f, 16000.0f);
    const float highQ = std::clamp(resonanceOffset_ + lineResonance_[line][1], 0.0f, 6.0f);
    const float lowPass = std::clamp(cutoffFactor_ * lineCutoff_[line][0], 20.0f, 20000.0f);
    const float lowQ = std::clamp(resonanceOffset_ + lineResonance_[line][0], 0.0f, 6.0f);
    for (auto& v : voices_)
    {
        v.setLineFilter(2 * line, highPass, highQ, 1.0f, 5);
        v.setLineFilter(2 * line + 1, lowPass, lowQ, 1.0f, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Default patch

void CMoteurSynthese::wireDefaultPatch()
{
    for (int32_t j = 0; j < kVoices; ++j)
    {
        for (const DefaultPatchRow& row : kDefaultPatch)
        {
            const ModOutput* out = getSource(row.source, j);
            if (!out) continue;
            if (row.destination == 390)
            {
                ringMod_.setVoiceSource(1, out, j);
                continue;
            }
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
        voiceLeft_[j] = left ? left->data : nullptr;
        voiceRight_[j] = right ? right->data : nullptr;
    }
    // Channel pressure to the sub-oscillator LFO's rate, once.
    connectSource(381, 102, 0, 0, 0, 0, 0);
    setAmount(381, 102, 0, 0.0f, 0);
}

void CMoteurSynthese::applyInitialVoiceSettings()
{
    // Keyboard pair: eight voices, glide shape 1, section 0 on keys 1..127 of any channel.
    transpose_ = 0;
    polyphony_ = 8;
    for (int32_t v = 0; v < 8; ++v) keyboard_.addVoice(0, v);
    keyboard_.setGlideShape(1);
    keyboard_.setKeyRange(0, 1, 127, -1);
    keyboard_.setPlayMode(0, 0, 1);
    for (auto& v : voices_) applyDefaultVoiceSettings(v);
    keyboard_.setKeyScalingSelect(1, 0, 0, 0, -1, -1);
}
