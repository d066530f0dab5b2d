// Tests of the parameter table: names, short names, the slot map and defaults.
#include "params/ParamTable.h"
#include "params/PresetMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace
{
// One expected row: the long and short name an id must return, compared exactly, so padding spaces
// and trailing blanks are part of what is checked.
struct NameCase
{
    ParamId id;
    const char* name;
    const char* shortName;
};

// A spread over every family, in the internal (VST 3) numbering.
constexpr NameCase kNames[] = {
    {0, "PWM Speed1", "PWMSped1"},
    {2, "FM Amount1", "FMAmnt1"}, // seven characters, returned as they stand
    {27, "Pan1", "Pan1    "},
    {28, "PWM Speed2", "PWMSped2"},
    {49, "OSC2 Feet", "Osc2Feet"},
    {50, "Initial Brilliance2", "InitBri2"},
    {54, "Pan2", "Pan2    "},
    {57, "FM Amount3", "FMAmnt3"},
    {76, "OSC3 Feet", "Osc3Feet"},
    {77, "OSC3 Detune", "Osc3Detu"},
    {81, "After Level3", "AftrLvl3"},
    {82, "Pan3", "Pan3    "},
    {98, "Mix 1-2", "Mix  1-2"},
    {107, "General Output Level ", "Gen Lev "},
    {108, "Global Tuning ", "GlobTune"},
    {109, "Source1 Mod Level", "Mod1 Lvl"},
    {117, "Source9 Mod Level", "Mod9 Lvl"},
    {122, "Arp2 Mod Level", "MdAp2Lvl"},
    {127, "Drift", "Detune  "},
    {137, "Arpeggiator Gate Time", "ArpGate"},
    {158, "Resonator Emph2", "ResEmph2"},
    {162, "Resonator Gain3", "ResGain3"},
    {170, "OSC2 SawON", "O2 SawON"},
    {175, "PWM MidiSync3", "PWMSync3"},
    {192, "DEFAULT", "none"},
    {212, "SUSTAIN", "SUSTAIN "},
    {215, "PresetUP", "PresetUP"},
    {217, "Noise HighFilter", "none"},
    {218, "Type Noise", "none"},
    {219, "OSC2 Detune", "Osc2Detu"},
    {220, "DEFAULT", "none"},
    {262, "DEFAULT", "none"},
    {263, "Mixer Random Amount", "MxRndAmt"},
    {276, "Effects ByPass", "FXByPass"},
    {285, "Test1 3", "none"},
    {288, "Test2 3", "none"},
    {319, "Save the settings of the current preset", "none"},
    {320, "Browse,Load,Tag,Delete,Export presets", "none"},
    {321, "DEFAULT", "none"},
    {502, "Balance", "Balance "},
    {503, "DEFAULT", "none"},
    {-1, "DEFAULT", "none"},
};
} // namespace

// Every row must match both lookups; the last row, id -1, shows that an id outside the table
// answers with the same "DEFAULT" and "none" pair that unnamed ids inside it give.
TEST(ParamTable, NamesAndShortNames)
{
    for (const NameCase& c : kNames)
    {
        EXPECT_STREQ(ParamTable::name(c.id), c.name) << c.id;
        EXPECT_STREQ(ParamTable::shortName(c.id), c.shortName) << c.id;
    }
}

TEST(ParamTable, NamedIdsAndShortNameLengths)
{
    int32_t named = 0;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        // An id counts as named when its long name differs from the placeholder "DEFAULT"; naming
        // or unnaming any id changes the expected total of 231.
        if (std::strcmp(ParamTable::name(id), "DEFAULT") != 0) ++named;
        // Every short name fits in eight characters, as the space-padded ones in kNames do; 8u
        // matches strlen's unsigned result.
        EXPECT_LE(std::strlen(ParamTable::shortName(id)), 8u) << id;
    }
    EXPECT_EQ(named, 231);
}

TEST(ParamTable, SlotMapHolds311DistinctValueSlots)
{
    std::set<int32_t> slots;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const int32_t s = ParamTable::slot(id);
        // A negative slot means the id has no one-value slot of its own, as for 212, 215, 266 and
        // 503 in the table below.
        if (s < 0) continue;
        EXPECT_LT(s, PresetMemory::kValueSlots) << id;
        // set::insert reports false in .second when the slot is already present, so any two ids
        // sharing a value slot fail here.
        EXPECT_TRUE(slots.insert(s).second) << "slot " << s << " of id " << id << " shared";
    }
    EXPECT_EQ(slots.size(), 311u);
    // The step rows and the chord text own their blocks, outside the one-value slots.
    for (ParamId id : {232, 233, 234})
    {
        // Ids 232 to 234 are step rows owning kStepRowLength consecutive words from their
        // descriptor's slot; none of those words may also be a one-value slot.
        const ParamDescriptor& d = ParamTable::descriptor(id);
        EXPECT_EQ(d.storage, ParamStorage::StepRow);
        for (int32_t k = 0; k < ParamTable::kStepRowLength; ++k)
            EXPECT_EQ(slots.count(d.slot + k), 0u);
    }
    // Id 266 keeps its text at kChordTextSlot through its descriptor, while slot(266) answers -1,
    // so slot() reports only one-value storage.
    EXPECT_EQ(ParamTable::descriptor(266).storage, ParamStorage::ChordText);
    EXPECT_EQ(ParamTable::descriptor(266).slot, PresetMemory::kChordTextSlot);

    // Slot order does not follow id order: id 163 takes word 0, id 0 word 1, id 190 word 4608; a
    // negative id such as -5 answers -1.
    const struct
    {
        ParamId id;
        int32_t slot;
    } cases[] = {{0, 1},      {27, 6},     {49, 121},  {54, 86},    {123, 303},  {163, 0},
                 {190, 4608}, {211, 4583}, {219, 122}, {276, 4585}, {282, 4584}, {409, 403},
                 {410, 419},  {418, 49},   {450, 219}, {502, 297},  {212, -1},   {266, -1},
                 {215, -1},   {503, -1},   {-5, -1}};
    for (const auto& c : cases) EXPECT_EQ(ParamTable::slot(c.id), c.slot) << c.id;
}

TEST(ParamTable, DefaultsReadTheInitMemoryForTheirIdsOnly)
{
    auto init = std::make_unique<PresetMemory>();
    // Zeroing first means any word writeFactoryValues leaves alone reads 0.0.
    std::memset(init.get(), 0, sizeof(PresetMemory));
    ParamTable::writeFactoryValues(*init);
    const struct
    {
        ParamId id;
        float value;
    } cases[] = {
        {0, 0.5f},   {3, 0.5f},    {7, 1.0f},   {13, 0.3f},  {17, 0.2f},  {18, 1.0f},
        {89, 1.0f},  {90, 0.15f},  {107, 1.0f}, {108, 0.5f}, {123, 0.0f}, {138, 0.2f},
        {139, 0.7f}, {150, 0.33f}, {163, 1.0f}, {164, 0.0f}, {196, 1.0f}, {219, 0.5f},
        {229, 1.0f}, {277, 4.0f},  {278, 1.0f}, {279, 3.0f}, {280, 2.0f}, {281, 0.0f},
        {502, 0.5f}, {166, 0.0f},  {283, 0.0f}, {409, 0.0f}, {600, 0.0f},
    };
    // Id 123's slot 303 and id 409's slot 403 hold 0.5, as checked below, yet both ids give 0.0
    // here, as do 166, 283 and 600: these ids do not take their default from the memory.
    for (const auto& c : cases) EXPECT_EQ(ParamTable::defaultValue(*init, c.id), c.value) << c.id;
    // Ids outside the host-default list keep a factory value all the same: the init memory needs
    // it (a saw wave on each line, the test words at 0.5, the mixer point in the centre).
    EXPECT_EQ(init->values[17], 1.0f);
    EXPECT_EQ(init->values[3], 0.5f);
    EXPECT_EQ(init->values[403], 0.5f);
    EXPECT_EQ(init->values[303], 0.5f); // the pitch bend centre
    EXPECT_STREQ(init->chordText, "00c7");
    // A user's init sound replaces the factory one as default.
    init->values[ParamTable::slot(7)] = 0.25f;
    // defaultValue reads the memory it is given on each call, so moving id 7's word from its
    // factory 1.0 to 0.25 changes the answer at once.
    EXPECT_EQ(ParamTable::defaultValue(*init, 7), 0.25f);
}

TEST(ParamTable, RulesHaveTheCurvesAndSwitchesTheyRead)
{
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const ParamDescriptor& d = ParamTable::descriptor(id);
        // Text rules that read a curve need one to read; a None curve under any of these rules
        // fails.
        switch (d.text)
        {
        case ParamTextRule::Curve3:
        case ParamTextRule::CurveFrequencyA:
        case ParamTextRule::CurveFrequencyB:
        case ParamTextRule::CurveTime:
        case ParamTextRule::RingSpeed:
        case ParamTextRule::DelayTime:
            EXPECT_NE(d.curve, ParamCurveId::None) << id;
            break;
        default:
            break;
        }
        // Rules that read a switch find it through linkedId, so a negative linkedId, which has no
        // slot, fails the check below.
        const bool readsSwitch =
            d.text == ParamTextRule::ClockRate || d.text == ParamTextRule::DelayTime ||
            d.text == ParamTextRule::ChorusSpeed || d.unit == ParamUnitRule::ClockRate ||
            d.unit == ParamUnitRule::DelayTime;
        if (readsSwitch)
        {
            EXPECT_GE(ParamTable::slot(d.linkedId), 0) << id;
        }
        if (d.linkedId >= 0)
        {
            EXPECT_GE(ParamTable::slot(d.linkedId), 0) << id;
        }
        // Units exist for ids 98..162 only.
        if (id < 98 || id > 162)
        {
            EXPECT_EQ(d.unit, ParamUnitRule::None) << id;
        }
        if (d.hostDefault)
        {
            // A host default is read from the id's slot, so every id flagged hostDefault must have
            // one.
            EXPECT_GE(ParamTable::slot(id), 0) << id;
        }
    }
    // physical turns a 0..1 position into the id's physical value; id 7 at 0.5 gives 350.
    EXPECT_EQ(ParamTable::physical(7, 0.5f), 350.0f);
    // The sub-oscillator depths and the ring modulator's times and speed run backwards.
    const struct
    {
        ParamId id;
        float x;
        float value;
    } backwards[] = {{91, 0.0f, 1.0f},  {93, 1.0f, 0.0001f}, {101, 0.0f, 500.0f},
                     {102, 1.0f, 0.0f}, {104, 0.0f, 300.0f}, {104, 1.0f, 0.05f},
                     {90, 1.0f, 100.0f}};
    // Each row fixes one end: id 91 gives its maximum 1.0 at position 0, and id 104 falls from 300
    // at 0 to 0.05 at 1.
    for (const auto& c : backwards) EXPECT_EQ(ParamTable::physical(c.id, c.x), c.value) << c.id;
    EXPECT_EQ(ParamTable::physical(164, 0.5f), 0.0f);
}

TEST(ParamTable, ValuesFromOutsideAreHeldToTheirIdsRange)
{
    const float nan = std::nanf("");
    const struct
    {
        ParamId id;
        float in;
        float held;
    } cases[] = {{21, 3e38f, 1.0f},   {21, -3e38f, 0.0f},  {21, nan, 0.0f},   {21, 0.25f, 0.25f},
                 {211, nan, -2.0f},   {211, 7.0f, 2.0f},   {211, 0.6f, 1.0f}, {282, -1e9f, -50.0f},
                 {282, 12.5f, 12.5f}, {245, 1e30f, 87.0f}, {232, 2.0f, 1.0f}, {235, 0.0f, 0.0f},
                 {235, -3.0f, 0.0f},  {235, 40.0f, 16.0f}};
    // Id 21 clamps to 0..1 with NaN going to 0; id 211 rounds into -2..2, 0.6 to 1.0, NaN to -2;
    // id 235 clamps 40 to 16.
    for (const auto& c : cases)
        EXPECT_EQ(ParamTable::heldToRange(c.id, c.in), c.held) << c.id << " " << c.in;

    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    memory->values[ParamTable::slot(21)] = 3e38f;
    memory->values[ParamTable::slot(211)] = -9.0f;
    memory->values[ParamTable::descriptor(233).slot + 15] = -4.0f; // the last step of a row
    memory->values[PresetMemory::kMixerPathSlot] = 0.75f;          // no id's slot: kept
    memory->values[PresetMemory::kMixerPathSlot + 1] = -INFINITY;  // but not as an infinity
    // holdToRanges holds every id word and step-row word; a word of no id keeps a finite value,
    // but an infinity becomes 0.0.
    ParamTable::holdToRanges(*memory);
    EXPECT_EQ(memory->values[ParamTable::slot(21)], 1.0f);
    EXPECT_EQ(memory->values[ParamTable::slot(211)], -2.0f);
    EXPECT_EQ(memory->values[ParamTable::descriptor(233).slot + 15], 0.0f);
    EXPECT_EQ(memory->values[PresetMemory::kMixerPathSlot], 0.75f);
    EXPECT_EQ(memory->values[PresetMemory::kMixerPathSlot + 1], 0.0f);
}
