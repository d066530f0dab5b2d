// PresetMemory: the word layout of one preset's sound, also the payload of a whole-preset message.
//
// 5,032 words of 4 bytes: the normalized parameter values at the slots of the parameter table, the
// arpeggiator step rows and the mixer-point block among them, two PresetInfo records (the preset's
// own and the sequence record), the modified flag with its last shown value, and the arpeggiator
// chord text. The layout is a wire and file format: the offsets are fixed and checked below.
// Texts received from outside need not be terminated; readers bound them by their fields.
#pragma once

#include <cstddef>
#include <cstdint>

// The record describing one preset (716 bytes).
struct PresetInfo
{
    char name[64];
    char bank[64];
    char author[64];
    char project[64];
    char style[64];
    char type[64];
    char feeling[64];
    int32_t mark;
    char creationDate[16];
    char modificationDate[16];
    char reservedText[64];
    int32_t factory;
    int32_t number;
    int32_t sampleTotal;
    int32_t stereo;
    int32_t sampleRate;
    float pitch;
    int32_t identifier;
    int32_t favouritesOnly;
    int32_t hideHidden;
    int32_t userPresetsOnly;
    uint8_t reserved[128];
};

struct PresetMemory
{
    static constexpr int32_t kSlots = 5032;
    static constexpr int32_t kValueSlots = 4618; // words 0..4617 hold float values
    static constexpr int32_t kPresetInfoSlot = 4618;
    static constexpr int32_t kSequenceInfoSlot = 4797;
    static constexpr int32_t kModifiedSlot = 4984;
    static constexpr int32_t kChordTextSlot = 4992;
    static constexpr int32_t kChordTextBytes = 160;

    // The 16 mixer points of the line mixer's trajectories: x and y of point j at words 403 + j
    // and 419 + j (point 0 is the line mixer's own point), its path length at 435 + j, then per
    // point its 128 path x values followed by its 128 path y values, from word 451 on.
    static constexpr int32_t kMixerPoints = 16;
    static constexpr int32_t kMixerPathLength = 128;
    static constexpr int32_t kMixerPointXSlot = 403;
    static constexpr int32_t kMixerPointYSlot = 419;
    static constexpr int32_t kMixerPointStateSlot = 435;
    static constexpr int32_t kMixerPathSlot = 451;
    static constexpr int32_t mixerPathXSlot(int32_t point)
    {
        return kMixerPathSlot + 2 * kMixerPathLength * point;
    }
    static constexpr int32_t mixerPathYSlot(int32_t point)
    {
        return mixerPathXSlot(point) + kMixerPathLength;
    }
    // The first word after the mixer-point block (the random mixer's amount).
    static constexpr int32_t kMixerBlockEnd = 4547;

    // Words that the synth object and the files read or write by themselves.
    static constexpr int32_t kLineVoiceSlot[3] = {49, 129, 209}; // 11 voice flags per line
    static constexpr int32_t kStepRowSlot = 322; // three step-arpeggiator rows of 16 values
    static constexpr int32_t kStepRowWords = 48; // (words 322..369)
    static constexpr int32_t kSustainOnSlot = 375;
    static constexpr int32_t kPortamentoOnSlot = 381;
    static constexpr int32_t kHoldPedalSlot = 4552; // the hold pedal's state, no ParamId
    static constexpr int32_t kOctaveSlot = 4583;    // the keyboard's octave transpose, -2..2
    static constexpr int32_t kFineTuningSlot = 4584;

    float values[kValueSlots];
    PresetInfo presetInfo;
    PresetInfo sequenceInfo;
    int32_t status[8]; // words 4976..4983, carried along
    int32_t modified;
    int32_t modifiedShown;
    int32_t statusTail[6]; // words 4986..4991, carried along
    char chordText[kChordTextBytes];

    // The float at a value slot; 0 for a slot outside 0..4617.
    float value(int32_t slot) const;
    // Length of the chord text, bounded by its field when it carries no terminator.
    size_t chordTextLength() const;
    // Ends every text field (the chord text and the texts of both PresetInfo records) with a
    // terminator in its last byte, so that a memory received from outside reads safely as C
    // strings.
    void terminateTexts();
};

static_assert(sizeof(PresetInfo) == 716);
static_assert(offsetof(PresetInfo, bank) == 64);
static_assert(offsetof(PresetInfo, author) == 128);
static_assert(offsetof(PresetInfo, project) == 192);
static_assert(offsetof(PresetInfo, style) == 256);
static_assert(offsetof(PresetInfo, type) == 320);
static_assert(offsetof(PresetInfo, feeling) == 384);
static_assert(offsetof(PresetInfo, mark) == 448);
static_assert(offsetof(PresetInfo, creationDate) == 452);
static_assert(offsetof(PresetInfo, modificationDate) == 468);
static_assert(offsetof(PresetInfo, reservedText) == 484);
static_assert(offsetof(PresetInfo, factory) == 548);
static_assert(offsetof(PresetInfo, number) == 552);
static_assert(offsetof(PresetInfo, sampleTotal) == 556);
static_assert(offsetof(PresetInfo, stereo) == 560);
static_assert(offsetof(PresetInfo, sampleRate) == 564);
static_assert(offsetof(PresetInfo, pitch) == 568);
static_assert(offsetof(PresetInfo, identifier) == 572);
static_assert(offsetof(PresetInfo, favouritesOnly) == 576);
static_assert(offsetof(PresetInfo, hideHidden) == 580);
static_assert(offsetof(PresetInfo, userPresetsOnly) == 584);
static_assert(offsetof(PresetInfo, reserved) == 588);

static_assert(sizeof(PresetMemory) == 20128);
static_assert(PresetMemory::kMixerPointYSlot ==
              PresetMemory::kMixerPointXSlot + PresetMemory::kMixerPoints);
static_assert(PresetMemory::kMixerPointStateSlot ==
              PresetMemory::kMixerPointYSlot + PresetMemory::kMixerPoints);
static_assert(PresetMemory::kMixerPathSlot ==
              PresetMemory::kMixerPointStateSlot + PresetMemory::kMixerPoints);
static_assert(PresetMemory::mixerPathYSlot(PresetMemory::kMixerPoints - 1) +
                  PresetMemory::kMixerPathLength ==
              PresetMemory::kMixerBlockEnd);
static_assert(sizeof(PresetMemory) == PresetMemory::kSlots * 4);
static_assert(offsetof(PresetMemory, presetInfo) == PresetMemory::kPresetInfoSlot * 4);
static_assert(offsetof(PresetMemory, sequenceInfo) == PresetMemory::kSequenceInfoSlot * 4);
static_assert(offsetof(PresetMemory, modified) == PresetMemory::kModifiedSlot * 4);
static_assert(offsetof(PresetMemory, modifiedShown) == (PresetMemory::kModifiedSlot + 1) * 4);
static_assert(offsetof(PresetMemory, chordText) == PresetMemory::kChordTextSlot * 4);
