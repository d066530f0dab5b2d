// PresetKeyTable: the key names, the writing order and the reader's lookup.
#include "presets/PresetKeyTable.h"

#include "params/LineRoles.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Keys of the three sound lines: the stem, the line digit and the tail. The ids of each role on
// the three lines come from LineRoles.
struct LineKey
{
    LineRole role;
    const char* stem;
    const char* tail;
};

constexpr LineKey kLineKeys[] = {
    {LineRole::PwmSpeed, "PWM_SPEED", ""},
    {LineRole::PwmAmount, "PWM_AMOUNT", ""},
    {LineRole::FmAmount, "FM_AMOUNT", ""},
    {LineRole::PulseWidth, "PULSE_WIDTH", ""},
    {LineRole::NoiseLevel, "NOISE_LEVEL", ""},
    {LineRole::HighPassFrequency, "HIGHPASS_FREQ", ""},
    {LineRole::HighPassResonance, "HIGHPASS_RES", ""},
    {LineRole::LowPassFrequency, "LOWPASS_FREQ", ""},
    {LineRole::LowPassResonance, "LOWPASS_RES", ""},
    {LineRole::FilterInitialLevel, "FILTRE_INITIAL_LEVEL", ""},
    {LineRole::FilterAttackLevel, "FILTRE_ATTACK_LEVEL", ""},
    {LineRole::FilterAttackTime, "FILTRE_ATTACK_TIME", ""},
    {LineRole::FilterDecayTime, "FILTRE_DECAY_TIME", ""},
    {LineRole::FilterReleaseTime, "FILTRE_RELEASE_TIME", ""},
    {LineRole::FilterLevel, "FILTRE_LEVEL", ""},
    {LineRole::SineLevel, "SINE_LEVEL", ""},
    {LineRole::VcaAttack, "VCA_ATTACK", ""},
    {LineRole::VcaDecay, "VCA_DECAY", ""},
    {LineRole::VcaSustain, "VCA_SUSTAIN", ""},
    {LineRole::VcaRelease, "VCA_RELEASE", ""},
    {LineRole::VcaLevel, "VCA_LEVEL", ""},
    {LineRole::InitialBrilliance, "INITIAL_BRILLIANCE", ""},
    {LineRole::InitialLevel, "INITIAL_LEVEL", ""},
    {LineRole::AfterBrilliance, "AFTER_BRILLIANCE", ""},
    {LineRole::AfterLevel, "AFTER_LEVEL", ""},
    {LineRole::Feet, "FEET", ""},
    {LineRole::Detune, "DETUNE_CH", ""},
    {LineRole::Pan, "PAN_LEFTRIGHT", ""},
    {LineRole::PulseOn, "PULSE_ON", ""},
    {LineRole::TriangleOn, "TRIANGLE_ON", ""},
    {LineRole::SawOn, "SAW_ON", ""},
    {LineRole::PwmSync, "PWM_MIDI_SYNC", ""},
    {LineRole::HighPassOn, "FILTRE_HP_ON", ""},
    {LineRole::LowPassOn, "FILTRE_LP_ON", ""},
    {LineRole::KeyFollow, "FILTRE_KEYB", ""},
    {LineRole::Test1, "TEST1_", ""},
    {LineRole::Test2, "TEST2_", ""},
    {LineRole::LineOn, "LINE", "_ON"},
    {LineRole::LineMute, "LINE", "_MUTE"},
};

struct KeyId
{
    const char* key;
    ParamId id;
};

constexpr KeyId kGlobalKeys[] = {
    {"BRILLIANCE", 83},
    {"RESONANCE", 84},
    {"KEY_BRILL_LOW", 85},
    {"KEY_BRILL_HIGH", 86},
    {"KEY_LEVEL_LOW", 87},
    {"KEY_LEVEL_HIGH", 88},
    {"LFO_MONO_FONCTION", 89},
    {"LFO_MONO_SPEED", 90},
    {"LFO_MONO_VCO", 91},
    {"LFO_MONO_VCF", 92},
    {"LFO_MONO_VCA", 93},
    {"VELO_PITCHBEND", 94},
    {"AFTER_SPEED", 95},
    {"AFTER_VCO", 96},
    {"AFTER_VCF", 97},
    {"MIXER_1_2", 98},
    {"MIXER_2_3", 99},
    {"MIXER_3_1", 100},
    {"RING_ATTACK", 101},
    {"RING_DECAY", 102},
    {"RING_DEPTH", 103},
    {"RING_SPEED", 104},
    {"RING_MODULATION", 105},
    {"SUSTAIN_TIME", 106},
    {"VOLUME_GENERAL", 107},
    {"GLOBAL_TUNE", 108},
    {"MOD1_AMOUNT", 109},
    {"MOD2_AMOUNT", 110},
    {"MOD3_AMOUNT", 111},
    {"MOD4_AMOUNT", 112},
    {"MOD5_AMOUNT", 113},
    {"MOD6_AMOUNT", 114},
    {"MOD7_AMOUNT", 115},
    {"MOD8_AMOUNT", 116},
    {"MOD9_AMOUNT", 117},
    {"MODVELO_AMOUNT", 118},
    {"MODAFTER_AMOUNT", 119},
    {"MODWHEEL_AMOUNT", 120},
    {"MODARP1_AMOUNT", 121},
    {"MODARP2_AMOUNT", 122},
    {"PITCH_BEND", 123},
    {"MOLETTE", 124},
    {"CLOCK_RATE", 125},
    {"GLIDE", 126},
    {"DETUNE", 127},
    {"DELAY_TIME_LEFT", 128},
    {"DELAY_TIME_RIGHT", 129},
    {"DELAY_FEEDBACK_LEFT", 130},
    {"DELAY_FEEDBACK_RIGHT", 131},
    {"DELAY_DRYWET", 132},
    {"CHORUS_SPEED", 133},
    {"CHORUS_AMOUNT", 134},
    {"CHORUS_DRYWET", 135},
    {"ARP_SWING", 136},
    {"ARP_GATE", 137},
    {"PHASER_SPEED", 138},
    {"PHASER_AMOUNT", 139},
    {"PHASER_DEPHASE", 140},
    {"PHASER_RESONNANCE", 141},
    {"PHASER_SWEEP", 142},
    {"PHASER_DRYWET", 143},
    {"EQ_FREQ1", 144},
    {"EQ_RES1", 145},
    {"EQ_GAIN1", 146},
    {"EQ_FREQ2", 147},
    {"EQ_RES2", 148},
    {"EQ_GAIN2", 149},
    {"TEMPS_PREDELAI", 150},
    {"TEMPS_DIFFUSION", 151},
    {"FREQ_DIFFUSION", 152},
    {"LEVEL_DIFFUSION", 153},
    {"RESO1_FREQ", 154},
    {"RESO1_EMPH", 155},
    {"RESO1_GAIN", 156},
    {"RESO2_FREQ", 157},
    {"RESO2_EMPH", 158},
    {"RESO2_GAIN", 159},
    {"RESO3_FREQ", 160},
    {"RESO3_EMPH", 161},
    {"RESO3_GAIN", 162},
    {"ACTIF_GENERAL", 163},
    {"LFO_MONO_SYNC", 179},
    {"ARP_ON", 180},
    {"ARP_POLY", 181},
    {"ARP_UP", 182},
    {"ARP_DOWN", 183},
    {"ARP_OCTAVE", 184},
    {"ARP_LAST", 185},
    {"ARP_BREAK", 186},
    {"CLOCK_RATE_SYNC", 187},
    {"EXP_ON", 188},
    {"EXP_WHA_ON", 189},
    {"LEGATO_ON", 190},
    {"SUSTAIN_ON", 191},
    {"SUSTAIN_MODE", 192},
    {"PORTAMENTO_ON", 193},
    {"GLISSENDO_ON", 194},
    {"PITCH_BEND_RANGE", 195},
    {"AFTER_RANGE", 196},
    {"DELAY_SYNCHRO", 197},
    {"DELAY_ON", 198},
    {"CHORUS_ON", 199},
    {"CHORUS_TYPE", 200},
    {"REVERB_ON", 201},
    {"TYPE_DIFFUSION", 202},
    {"TYPE_HP_DIFFUSION", 203},
    {"PHASER_ON", 204},
    {"EQ_ON", 205},
    {"EQ_F1_ON", 206},
    {"EQ_F2_ON", 207},
    {"RESO_TYPE", 208},
    {"RESO_12DB", 209},
    {"RESO_ON", 210},
    {"KEYB_TRANSPOSE", 211},
    {"SUSTAIN", 212},
    {"FOOTEXPRESSION", 213},
    {"AFTERTOUCH", 214},
    {"STEP_ARP_EXT1", 232},
    {"STEP_ARP_EXT2", 233},
    {"STEP_ARP_MUTE", 234},
    {"NBR_STEP_ARP_EXT", 235},
    {"MENU_SOURCE1", 236},
    {"MENU_SOURCE2", 237},
    {"MENU_SOURCE3", 238},
    {"MENU_SOURCE4", 239},
    {"MENU_SOURCE5", 240},
    {"MENU_SOURCE6", 241},
    {"MENU_SOURCE7", 242},
    {"MENU_SOURCE8", 243},
    {"MENU_SOURCE9", 244},
    {"MENU_DESTINATION1", 245},
    {"MENU_DESTINATION2", 246},
    {"MENU_DESTINATION3", 247},
    {"MENU_DESTINATION4", 248},
    {"MENU_DESTINATION5", 249},
    {"MENU_DESTINATION6", 250},
    {"MENU_DESTINATION7", 251},
    {"MENU_DESTINATION8", 252},
    {"MENU_DESTINATION9", 253},
    {"MENU_DESTINATION_VELO", 254},
    {"MENU_DESTINATION_AFTER", 255},
    {"MENU_DESTINATION_WHEEL", 256},
    {"MENU_DESTINATION_ARP1", 257},
    {"MENU_DESTINATION_ARP2", 258},
    {"TYPE_RANDOM_MIXER", 259},
    {"MIXER_TRAJ_ON", 261},
    {"REVERSE_TRAJECTOIRE_MIXER", 262},
    {"AMPLITUDE_RANDOM_MIXER", 263},
    {"VITESSE_RANDOM_MIXER", 264},
    {"ARP_TYPE_JEUX", 265},
    {"ARP_CHORD_SEQUENCE", 266},
    {"ARP_NBR_STEP", 267},
    {"NBR_UNISSON", 268},
    {"MODE_JEUX", 269},
    {"SELECT_AFFICHAGE", 271},
    {"OPEN_TRAPPE", 272},
    {"OPEN_GRILLE", 273},
    {"NBR_VOICE_POLYPHONY", 274},
    {"REVERB_ROUTE", 277},
    {"DELAY_ROUTE", 278},
    {"PHASER_ROUTE", 279},
    {"EQ_ROUTE", 280},
    {"RESONATOR_ROUTE", 281},
    {"MIXER_0_X", 409},
    {"MIXER_0_Y", 410},
    {"BALANCE", 502},
};

// Keys of files of older versions: read, never written.
struct LegacyKey
{
    const char* key;
    int32_t slot;
};

constexpr LegacyKey kLegacyKeys[] = {
    {"PWM_TRIANGLE1", 7},     {"PWM_TRIANGLE2", 87},    {"PWM_TRIANGLE3", 167},
    {"PWM_SQUARE1", 8},       {"PWM_SQUARE2", 88},      {"PWM_SQUARE3", 168},
    {"PWM_RAMPE1", 9},        {"PWM_RAMPE2", 89},       {"PWM_RAMPE3", 169},
    {"PWM_SAW1", 10},         {"PWM_SAW2", 90},         {"PWM_SAW3", 170},
    {"PWM_NOISE1", 11},       {"PWM_NOISE2", 91},       {"PWM_NOISE3", 171},
    {"PRESSURE_ON", 43},      {"VELOCITY_ATTACK", 44},  {"VELOCITY_DECAY", 45},
    {"VELOCITY_VCA", 46},     {"VELOCITY_VCF", 47},     {"VELOCITY_VCF2", 48},
    {"VELOCITE_AMOUNT", 382}, {"PRESSURE_AMOUNT", 383},
};

constexpr int32_t kVoiceSelectCount = 33;

// The keys written as 0 that have no slot.
bool isAlwaysZero(ParamId id)
{
    return id == pid::kPitchBend || id == pid::kSustain || id == pid::kFootExpression ||
           id == pid::kAftertouch;
}

// The highest menu index of the ids stored as menu indices, or -1.
int32_t menuLast(ParamId id)
{
    for (const pid::ModulationSlotIds& slot : pid::kModulationSlots)
    {
        if (id == slot.source) return 28;
        if (id == slot.destination) return 87;
    }
    switch (id)
    {
    case pid::kReverbRoute:
    case pid::kDelayRoute:
    case pid::kPhaserRoute:
    case pid::kEqRoute:
    case pid::kResonatorRoute:
        return 6;
    case pid::kUnisonVoices:
        return 5;
    case pid::kPlayMode:
        return 4;
    case pid::kPolyphony:
        return 15;
    default:
        return -1;
    }
}

enum class ReadAction : uint8_t
{
    Store,
    Refuse,        // written, but never read back
    ZeroTranspose, // the transpose always reads as 0
    FxSwitch,      // stored only while the effect switches follow the preset
    BenderRange,   // stored only while the bend range follows the preset
    EditorLayout,  // display page, lid and grille: stored only while the editor follows the preset
};

struct ReaderEntry
{
    std::string_view key;
    int32_t slot;
    int32_t menuLast;
    ReadAction action;
};

struct Tables
{
    std::array<std::string, kParamCount> keyOfId;
    std::vector<ParamId> writingOrder;
    std::vector<ReaderEntry> reader; // sorted by key
    std::vector<int32_t> readerSlots;
    std::vector<ParamId> lineIds[3];
};

ReadAction readActionOf(ParamId id)
{
    switch (id)
    {
    case pid::kGlobalTune:
    case pid::kPitchBend:
    case pid::kSustain:
    case pid::kFootExpression:
    case pid::kAftertouch:
        return ReadAction::Refuse;
    case pid::kOctave:
        return ReadAction::ZeroTranspose;
    case pid::kDelayOn:
    case pid::kChorusOn:
    case pid::kReverbOn:
    case pid::kPhaserOn:
        return ReadAction::FxSwitch;
    case pid::kBendRange:
        return ReadAction::BenderRange;
    case pid::kSelectAffichage:
    case pid::kOpenTrappe:
    case pid::kOpenGrille:
        return ReadAction::EditorLayout;
    default:
        return ReadAction::Store;
    }
}

Tables buildTables()
{
    Tables t;
    for (const LineKey& k : kLineKeys)
        for (int32_t line = 0; line < LineRoles::kLines; ++line)
        {
            const ParamId id = LineRoles::id(k.role, line);
            t.keyOfId[id] = std::string(k.stem) + static_cast<char>('1' + line) + k.tail;
            if (LineRoles::row(k.role).setting) t.lineIds[line].push_back(id);
        }
    for (const KeyId& k : kGlobalKeys) t.keyOfId[k.id] = k.key;
    for (int32_t n = 0; n < kVoiceSelectCount; ++n)
        t.keyOfId[pid::kLineVoice1 + n] = "PRESET_SELECT" + std::to_string(11 + n);

    // The host's parameters in id order, then the mixer point and the line voice selections.
    for (ParamId id = 0; id < kHostParamCount; ++id) t.writingOrder.push_back(id);
    t.writingOrder.push_back(pid::kMixerPointX);
    t.writingOrder.push_back(pid::kMixerPointY);
    for (ParamId id = pid::kLineVoice1; id <= pid::kLineVoiceLast; ++id)
        t.writingOrder.push_back(id);

    for (ParamId id = 0; id < kParamCount; ++id)
    {
        if (t.keyOfId[id].empty()) continue;
        const ParamDescriptor& d = ParamTable::descriptor(id);
        if (d.storage != ParamStorage::Value && !isAlwaysZero(id)) continue; // rows, chord
        const int32_t slot = isAlwaysZero(id) ? -1 : d.slot;
        t.reader.push_back({t.keyOfId[id], slot, menuLast(id), readActionOf(id)});
        if (slot >= 0 && readActionOf(id) != ReadAction::Refuse) t.readerSlots.push_back(slot);
    }
    for (const LegacyKey& k : kLegacyKeys)
    {
        t.reader.push_back({k.key, k.slot, -1, ReadAction::Store});
        t.readerSlots.push_back(k.slot);
    }
    std::sort(t.reader.begin(), t.reader.end(),
              [](const ReaderEntry& a, const ReaderEntry& b) { return a.key < b.key; });
    std::sort(t.readerSlots.begin(), t.readerSlots.end());
    return t;
}

const Tables& tables()
{
    static const Tables t = buildTables();
    return t;
}
} // namespace

std::span<const ParamId> PresetKeyTable::writingOrder()
{
    return tables().writingOrder;
}

const char* PresetKeyTable::keyOf(ParamId id)
{
    if (!isParamId(id)) return nullptr;
    const std::string& key = tables().keyOfId[id];
    return key.empty() ? nullptr : key.c_str();
}

ParamId PresetKeyTable::idOf(const char* key)
{
    if (key == nullptr) return -1;
    const auto& keys = tables().keyOfId;
    for (ParamId id = 0; id < kParamCount; ++id)
        if (!keys[id].empty() && keys[id] == key) return id;
    return -1;
}

PresetValueKind PresetKeyTable::kindOf(ParamId id)
{
    if (keyOf(id) == nullptr) return PresetValueKind::None;
    switch (ParamTable::descriptor(id).storage)
    {
    case ParamStorage::StepRow:
        return PresetValueKind::StepRow;
    case ParamStorage::ChordText:
        return PresetValueKind::Text;
    default:
        return PresetValueKind::Value;
    }
}

PresetValueKind PresetKeyTable::presetIdToKey(const PresetMemory& memory, char (&key)[kKeyBytes],
                                              float& value, ParamId id)
{
    const char* name = keyOf(id);
    const char* text = name != nullptr ? name : "DEFAULT";
    std::strncpy(key, text, kKeyBytes - 1);
    key[kKeyBytes - 1] = '\0';
    const PresetValueKind kind = kindOf(id);
    if (kind == PresetValueKind::Value)
        value = isAlwaysZero(id) ? 0.0f : memory.value(ParamTable::descriptor(id).slot);
    return kind;
}

int32_t PresetKeyTable::presetKeyToSlot(PresetMemory& memory, const char* key, float value,
                                        const PresetKeyOptions& options)
{
    if (key == nullptr) return 0;
    const std::vector<ReaderEntry>& reader = tables().reader;
    const std::string_view name(key);
    const auto it =
        std::lower_bound(reader.begin(), reader.end(), name,
                         [](const ReaderEntry& e, std::string_view k) { return e.key < k; });
    if (it == reader.end() || it->key != name) return 0;

    switch (it->action)
    {
    case ReadAction::Refuse:
        return 0;
    case ReadAction::ZeroTranspose:
        memory.values[PresetMemory::kOctaveSlot] = 0.0f;
        return 1;
    case ReadAction::FxSwitch:
        if (options.fxDontFollow != 0.0f) return 1;
        break;
    case ReadAction::BenderRange:
        if (options.benderRangeDontFollow != 0.0f) return 1;
        break;
    case ReadAction::EditorLayout:
        if (options.guiFollowPreset == 0) return 1;
        break;
    case ReadAction::Store:
        break;
    }
    if (!std::isfinite(value)) return 1; // the slot keeps the value the read started from
    if (it->menuLast >= 0) value = std::clamp(value, 0.0f, static_cast<float>(it->menuLast));
    memory.values[it->slot] = value;
    return 1;
}

std::span<const ParamId> PresetKeyTable::lineParameters(int32_t line)
{
    if (line < 0 || line > 2) return {};
    return tables().lineIds[line];
}

std::span<const int32_t> PresetKeyTable::readerSlots()
{
    return tables().readerSlots;
}
