// Tests of the preset key table: which ids have keys and of what kind, where the reader stores
// each key (legacy keys included), and the keys the reader treats specially or refuses.
#include "presets/PresetKeyTable.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace
{
std::unique_ptr<PresetMemory> zeroMemory()
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    return memory;
}

int32_t storeAndFind(const char* key, float value, const PresetKeyOptions& options = {})
{
    auto memory = zeroMemory();
    if (PresetKeyTable::presetKeyToSlot(*memory, key, value, options) != 1) return -2;
    for (int32_t s = 0; s < PresetMemory::kValueSlots; ++s)
        if (memory->values[s] != 0.0f) return s;
    return -1;
}
} // namespace

TEST(PresetKeyTable, WritingOrderAndKinds)
{
    int32_t keyed = 0;
    std::set<std::string> keys;
    for (ParamId id : PresetKeyTable::writingOrder())
    {
        if (PresetKeyTable::kindOf(id) == PresetValueKind::None) continue;
        ++keyed;
        EXPECT_TRUE(keys.insert(PresetKeyTable::keyOf(id)).second) << id;
        EXPECT_LE(std::strlen(PresetKeyTable::keyOf(id)), 25u) << id;
    }
    EXPECT_EQ(keyed, PresetKeyTable::kWrittenKeyCount);
    EXPECT_EQ(PresetKeyTable::writingOrder().size(), 309u + 2u + 33u);

    EXPECT_EQ(PresetKeyTable::kindOf(266), PresetValueKind::Text);
    for (ParamId id : {232, 233, 234})
        EXPECT_EQ(PresetKeyTable::kindOf(id), PresetValueKind::StepRow);
    EXPECT_STREQ(PresetKeyTable::keyOf(219), "DETUNE_CH2");
    EXPECT_STREQ(PresetKeyTable::keyOf(288), "TEST2_3");
    EXPECT_STREQ(PresetKeyTable::keyOf(418), "PRESET_SELECT11");
    EXPECT_STREQ(PresetKeyTable::keyOf(450), "PRESET_SELECT43");
    EXPECT_STREQ(PresetKeyTable::keyOf(502), "BALANCE");

    auto memory = zeroMemory();
    memory->values[303] = 0.75f; // the pitch bend's word: never written
    for (ParamId id : {215, 503, -1})
    {
        char key[PresetKeyTable::kKeyBytes];
        float value = 42.0f;
        EXPECT_EQ(PresetKeyTable::presetIdToKey(*memory, key, value, id), PresetValueKind::None);
        EXPECT_STREQ(key, "DEFAULT");
        EXPECT_EQ(value, 42.0f);
    }
    char key[PresetKeyTable::kKeyBytes];
    float value = 42.0f;
    EXPECT_EQ(PresetKeyTable::presetIdToKey(*memory, key, value, 123), PresetValueKind::Value);
    EXPECT_STREQ(key, "PITCH_BEND");
    EXPECT_EQ(value, 0.0f);
}

TEST(PresetKeyTable, ReaderSlots)
{
    // Line keys: line 2 and 3 lie 80 and 160 words after line 1.
    for (int32_t i = 0; i < static_cast<int32_t>(PresetKeyTable::lineParameters(0).size()); ++i)
    {
        const int32_t s1 = ParamTable::slot(PresetKeyTable::lineParameters(0)[i]);
        EXPECT_EQ(ParamTable::slot(PresetKeyTable::lineParameters(1)[i]), s1 + 80);
        EXPECT_EQ(ParamTable::slot(PresetKeyTable::lineParameters(2)[i]), s1 + 160);
    }
    EXPECT_EQ(PresetKeyTable::lineParameters(0).size(), 37u);
    EXPECT_TRUE(PresetKeyTable::lineParameters(3).empty());

    struct Case
    {
        const char* key;
        int32_t slot; // -2: refused
    };
    const Case cases[] = {
        {"PWM_SPEED1", 1},   {"FILTRE_KEYB2", 84},     {"PAN_LEFTRIGHT3", 166},
        {"LEGATO_ON", 4608}, {"ACTIF_GENERAL", 0},     {"MIXER_0_Y", 419},
        {"BALANCE", 297},    {"PRESET_SELECT22", 129}, {"PRESET_SELECT43", 219},
        {"PWM_SAW2", 90},    {"VELOCITE_AMOUNT", 382}, {"PRESSURE_ON", 43},
        {"EQ_ON", 4562},     {"RESO_ON", 4598},        {"GLOBAL_TUNE", -2},
        {"PITCH_BEND", -2},  {"SUSTAIN", -2},          {"FOOTEXPRESSION", -2},
        {"AFTERTOUCH", -2},  {"STEP_ARP_EXT1", -2},    {"ARP_CHORD_SEQUENCE", -2},
        {"pwm_speed1", -2},  {"UNKNOWN", -2},          {"", -2},
    };
    for (const Case& c : cases) EXPECT_EQ(storeAndFind(c.key, 0.25f), c.slot) << c.key;
    EXPECT_EQ(PresetKeyTable::readerSlots().size(), 315u - 5u - 4u + 1u + 23u);
}

TEST(PresetKeyTable, SpecialKeys)
{
    auto memory = zeroMemory();
    memory->values[4583] = -2.0f;
    EXPECT_EQ(PresetKeyTable::presetKeyToSlot(*memory, "KEYB_TRANSPOSE", 0.5f, {}), 1);
    EXPECT_EQ(memory->values[4583], 0.0f);

    const PresetKeyOptions keepFx{1.0f, 0.0f};
    const PresetKeyOptions keepBend{0.0f, 1.0f};
    for (const char* fx : {"REVERB_ON", "DELAY_ON", "CHORUS_ON", "PHASER_ON"})
    {
        EXPECT_EQ(storeAndFind(fx, 1.0f, keepFx), -1) << fx; // known, nothing stored
        EXPECT_GE(storeAndFind(fx, 1.0f), 0) << fx;
    }
    EXPECT_EQ(storeAndFind("EQ_ON", 1.0f, keepFx), 4562);
    EXPECT_EQ(storeAndFind("PITCH_BEND_RANGE", 0.7f, keepBend), -1);
    EXPECT_EQ(storeAndFind("PITCH_BEND_RANGE", 0.7f, keepFx), 309);

    // The display page, lid and grille follow a preset only while the editor follows presets.
    PresetKeyOptions keepLayout;
    keepLayout.guiFollowPreset = 0;
    for (const char* layout : {"SELECT_AFFICHAGE", "OPEN_TRAPPE", "OPEN_GRILLE"})
    {
        EXPECT_EQ(storeAndFind(layout, 0.75f, keepLayout), -1) << layout;
        EXPECT_GE(storeAndFind(layout, 0.75f), 0) << layout;
    }
    EXPECT_GE(storeAndFind("REVERB_ON", 1.0f, keepLayout), 0);
}

TEST(PresetKeyTable, OutsideValues)
{
    auto memory = zeroMemory();
    memory->values[21] = 0.4f; // LOWPASS_FREQ1 as a load starts it
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(PresetKeyTable::presetKeyToSlot(*memory, "LOWPASS_FREQ1", bad, {}), 1);
        EXPECT_EQ(memory->values[21], 0.4f);
    }
    struct Case
    {
        const char* key;
        float value;
        int32_t slot;
        float stored;
    };
    const Case cases[] = {
        {"MENU_SOURCE1", 200.0f, 274, 28.0f},     {"MENU_DESTINATION_ARP2", 1e9f, 290, 87.0f},
        {"MENU_SOURCE9", -5.0f, 4591, 0.0f},      {"REVERB_ROUTE", 9.0f, 4579, 6.0f},
        {"RESONATOR_ROUTE", 2.5f, 4578, 2.5f},    {"NBR_VOICE_POLYPHONY", 40.0f, 310, 15.0f},
        {"MODE_JEUX", 7.0f, 305, 4.0f},           {"NBR_UNISSON", 6.0f, 306, 5.0f},
        {"MENU_DESTINATION4", 12.0f, 283, 12.0f},
    };
    for (const Case& c : cases)
    {
        memory->values[c.slot] = -99.0f;
        EXPECT_EQ(PresetKeyTable::presetKeyToSlot(*memory, c.key, c.value, {}), 1);
        EXPECT_EQ(memory->values[c.slot], c.stored) << c.key;
    }
}
