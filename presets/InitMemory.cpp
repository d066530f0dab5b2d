// InitMemory: factory values, the guarded copy and the record resets.
#include "presets/InitMemory.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "params/TextWriter.h"
#include "presets/PresetKeyTable.h"

#include <cstring>

namespace
{
// The effect on/off switches that copyToCurrent leaves in the target whenever the effects option
// is non-zero.
constexpr ParamId kFxSwitches[] = {pid::kDelayOn, pid::kChorusOn, pid::kReverbOn, pid::kPhaserOn};
// The editor's panel choices that copyToCurrent leaves in the target when guiFollowPreset is 0.
constexpr ParamId kPanelChoices[] = {pid::kSelectAffichage, pid::kOpenTrappe, pid::kOpenGrille};
// The mixer points' x of points 0..15, then their y.
constexpr int32_t kMixerPointsFirst = PresetMemory::kMixerPointXSlot;
// Each point has two words, an x and a y, so the run from kMixerPointsFirst covers both halves.
constexpr int32_t kMixerPointsCount = 2 * PresetMemory::kMixerPoints;
// Slots that reset clears to 0 after the table's factory values are written, so they end at 0
// whatever the table put there.
constexpr int32_t kLegacySlots[] = {7,  8,  9,  10, 11,  43,  44,  45,  46,  47,  48, 87,
                                    88, 89, 90, 91, 167, 168, 169, 170, 171, 382, 383};
// The ids of a line's block beside the keyed line parameters: its eleven voice flags.
constexpr int32_t kVoiceFlags = 11;

// The whole field is cleared first and at most size - 1 bytes are copied, so the text always ends
// with a terminator and a longer text is cut; size must be at least 1.
void setText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The size comes from the array type, so a caller cannot pass a size that differs from the field.
template <size_t N>
void setText(char (&field)[N], const char* text)
{
    setText(field, N, text);
}

// The four descriptive fields all receive the same tag text and both dates the same date text; the
// counts and flags get fixed values and the reserved words are zeroed.
void resetRecord(PresetInfo& r, const char* name, const char* bank, const char* author,
                 const char* tag, const char* date, int32_t identifier, float pitch)
{
    setText(r.name, name);
    setText(r.bank, bank);
    setText(r.author, author);
    setText(r.project, tag);
    setText(r.style, tag);
    setText(r.type, tag);
    setText(r.feeling, tag);
    r.mark = 0;
    setText(r.creationDate, date);
    setText(r.modificationDate, date);
    r.factory = 0;
    r.number = 0;
    r.sampleTotal = -1;
    r.stereo = 1;
    r.sampleRate = -1;
    r.pitch = pitch;
    r.identifier = identifier;
    r.favouritesOnly = 0;
    r.hideHidden = 0;
    r.userPresetsOnly = 0;
    std::memset(r.reserved, 0, sizeof r.reserved);
}

// Linear search over a short constant table; an empty range answers false.
bool contains(const ParamId* first, const ParamId* last, ParamId id)
{
    for (; first != last; ++first)
        if (*first == id) return true;
    return false;
}
} // namespace

void InitMemory::resetLine(PresetMemory& init, int32_t line)
{
    // A line outside 0..2 leaves the memory untouched.
    if (line < 0 || line > 2) return;
    for (ParamId id : PresetKeyTable::lineParameters(line))
        init.values[ParamTable::slot(id)] = ParamTable::factoryValue(id);
    for (int32_t i = 0; i < kVoiceFlags; ++i)
    {
        const ParamId id = pid::kLineVoice1 + kVoiceFlags * line + i;
        init.values[ParamTable::slot(id)] = ParamTable::factoryValue(id);
    }
}

void InitMemory::reset(PresetMemory& init)
{
    // The lines are written first and the table's values after, so where both write a slot the
    // table's value is the one kept.
    for (int32_t line = 0; line < 3; ++line) resetLine(init, line);
    ParamTable::writeFactoryValues(init);
    for (int32_t i = 0; i < PresetMemory::kStepRowWords; ++i)
        init.values[PresetMemory::kStepRowSlot + i] = 0.0f;
    // Every mixer point coordinate, x and y alike, starts at 0.5.
    for (int32_t i = 0; i < kMixerPointsCount; ++i) init.values[kMixerPointsFirst + i] = 0.5f;
    for (int32_t slot : kLegacySlots) init.values[slot] = 0.0f;
    init.values[0] = 1.0f;
}

void InitMemory::copyToCurrent(const PresetMemory& init, PresetMemory& target, char letter,
                               int32_t instanceNumber, const InitCopyOptions& options)
{
    char name[kNameBytes];
    TextWriter w(name, sizeof name);
    w.text("Quillon").integer(instanceNumber, 6).character(letter);
    // Cleared before the name is written, so no byte of an earlier, longer name remains after the
    // new one.
    std::memset(target.status, 0, sizeof target.status);
    std::memcpy(target.status, name, w.length());
    target.modified = 0;
    target.modifiedShown = 0;
    for (int32_t i = 0; i < 4; ++i) target.statusTail[i] = 0;

    for (ParamId id = 0; id < kParamCount; ++id)
    {
        // Ids without a slot are skipped, and the two tunings and the effects bypass are never
        // copied, so the target keeps its own values of them.
        const int32_t slot = ParamTable::slot(id);
        if (slot < 0 || id == pid::kGlobalTune || id == pid::kFineTuning ||
            id == pid::kEffectsBypass)
            continue;
        // Any non-zero value of a float option counts as set.
        if (options.fxDontFollow != 0.0f &&
            contains(std::begin(kFxSwitches), std::end(kFxSwitches), id))
            continue;
        if (options.benderRangeDontFollow != 0.0f && id == pid::kBendRange) continue;
        // Unlike the two float options, this one keeps the target's panel choices only when it is
        // exactly 0.
        if (options.guiFollowPreset == 0 &&
            contains(std::begin(kPanelChoices), std::end(kPanelChoices), id))
            continue;
        target.values[slot] = init.values[slot];
    }
    // Slot 0, the step rows and the mixer points are copied whatever the options say.
    target.values[0] = init.values[0];
    for (int32_t i = 0; i < PresetMemory::kStepRowWords; ++i)
        target.values[PresetMemory::kStepRowSlot + i] = init.values[PresetMemory::kStepRowSlot + i];
    for (int32_t i = 0; i < kMixerPointsCount; ++i)
        target.values[kMixerPointsFirst + i] = init.values[kMixerPointsFirst + i];
    copyChordText(init, target);
    target.statusTail[5] = 0;
}

void InitMemory::resetPresetInfo(PresetMemory& memory, float samplePitch)
{
    resetRecord(memory.presetInfo, "default", "default", "default", "default", "default", -1,
                samplePitch);
    resetRecord(memory.sequenceInfo, "- Init -", "FactorySeq", "TAVOR-works", "-Init-",
                " 07/06/2008", 47599254, samplePitch);
}

void InitMemory::resetMemories(PresetMemory& a, PresetMemory& b, PresetMemory& init,
                               bool centreTuning, int32_t instanceNumber,
                               const InitCopyOptions& options)
{
    init.values[ParamTable::slot(pid::kEffectsBypass)] = 0.0f;
    reset(init);
    resetPresetInfo(a);
    resetPresetInfo(b);
    // B is filled before A, and each copy gets its own letter in its name.
    copyToCurrent(init, b, 'B', instanceNumber, options);
    copyToCurrent(init, a, 'A', instanceNumber, options);
    // copyToCurrent never writes these two slots, so without centreTuning A and B keep the tunings
    // they had.
    if (centreTuning)
        for (PresetMemory* m : {&a, &b})
        {
            m->values[ParamTable::slot(pid::kGlobalTune)] = 0.5f;
            m->values[ParamTable::slot(pid::kFineTuning)] = 0.0f;
        }
}

void InitMemory::copyChordText(const PresetMemory& from, PresetMemory& to)
{
    // Example: a 10-byte text fills bytes 0..9 and the terminator goes to byte 10; a text as long
    // as the field keeps all but its last byte. memmove also allows both memories to be the same
    // one.
    const size_t length = from.chordTextLength();
    const size_t kept = length < sizeof to.chordText ? length : sizeof to.chordText - 1;
    std::memmove(to.chordText, from.chordText, kept);
    to.chordText[kept] = '\0';
}

const char* InitMemory::nameOf(const PresetMemory& memory)
{
    // The status words hold the name bytes that copyToCurrent wrote, read here as characters.
    return reinterpret_cast<const char*>(memory.status);
}
