// Tests of the options file: the defaults and their file, single records over set options, the
// derived settings, records never read, values from the file that are out of range, and every
// record written and read back.
#include "presets/OptionsFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(OptionsFile, DefaultsAndTheirFile)
{
    const PluginOptions options;
    const std::pair<ParamId, float> defaults[] = {{291, 4}, {292, 0}, {293, 0}, {294, 0}, {295, 0},
                                                  {296, 1}, {297, 0}, {298, 0}, {299, 1}, {300, 1},
                                                  {301, 1}, {302, 0}, {306, 0}};
    for (const auto& [id, value] : defaults) EXPECT_EQ(options.value(id), value) << id;
    EXPECT_EQ(options.value(288), 0.0f);
    EXPECT_EQ(options.downsizeAtLaunch, 0);
    EXPECT_EQ(options.guiSizeIndex, 4);
    EXPECT_EQ(OptionsFile::write(options), "!DISABLE_DOWNSIZEATLAUNCH#0#\n"
                                           "!POP_UP_ACTIVE#1#\n"
                                           "!POP_UP_SWITCH_ACTIVE#1#\n"
                                           "!NOM_POP_UP_ACTIVE#1#\n"
                                           "!GUI_FOLLOW_PRESET#1#\n"
                                           "!FREQ_AS_BPM#0#\n"
                                           "!EXPRESSION_AS_AFTER#0.000000e+00#\n"
                                           "!INCR_WHEEL#0.000000e+00#\n"
                                           "!MULTI_THREAD_ENABLE#0#\n"
                                           "!CHOIX_TAILLE_GUI_NEW#4#\n"
                                           "!SUSTAIN_PEDAL#0.000000e+00#\n"
                                           "!SAVE_IN_PROJECT#0#\n");
}

TEST(OptionsFile, RecordsAndDerivedSettings)
{
    PluginOptions options;
    options.setValue(299, 0.0f);
    OptionsFile::read("!CHOIX_TAILLE_GUI_NEW#2#\n", options);
    EXPECT_EQ(options.value(291), 2.0f);
    EXPECT_EQ(options.guiSizeIndex, 2);
    EXPECT_EQ(options.value(299), 0.0f); // untouched

    OptionsFile::read("!DISABLE_DOWNSIZEATLAUNCH#1#", options);
    EXPECT_EQ(options.downsizeAtLaunch, 0);
    OptionsFile::read("!DISABLE_DOWNSIZEATLAUNCH#0#", options);
    EXPECT_EQ(options.downsizeAtLaunch, 1);
    OptionsFile::read("!EXPRESSION_AS_AFTER#5.000000e-01#\n!GUI_FOLLOW_PRESET#0#\n"
                      "!FREQ_AS_BPM#1#\n!SAVE_IN_PROJECT#1#\n!MULTI_THREAD_ENABLE#1#\n",
                      options);
    EXPECT_EQ(options.expressionAsAftertouch, 1);
    EXPECT_EQ(options.guiFollowPreset, 0);
    EXPECT_EQ(options.freqAsBpm, 1);
    EXPECT_EQ(options.value(295), 1.0f); // read although SAVE_IN_PROJECT's value came first

    // A written file reads back to the same options, whatever they held.
    PluginOptions changed;
    changed.setValue(293, 2.0f);
    changed.setValue(306, 1.0f);
    changed.setValue(291, 1.0f);
    changed.setValue(292, 1.0f);
    PluginOptions read;
    OptionsFile::read(OptionsFile::write(changed), read);
    for (ParamId id = PluginOptions::kFirstId; id <= PluginOptions::kLastId; ++id)
    {
        if (id == 297 || id == 298) continue; // never kept in the file
        EXPECT_EQ(read.value(id), changed.value(id)) << id;
    }
}

TEST(OptionsFile, ValuesOutsideTheirMenus)
{
    struct Case
    {
        const char* text;
        ParamId id;
        float value;
    };
    const Case cases[] = {
        {"!CHOIX_TAILLE_GUI_NEW#99#", 291, 5.0f},
        {"!CHOIX_TAILLE_GUI_NEW#-3#", 291, 0.0f},
        {"!INCR_WHEEL#7.5#", 293, 2.0f},
        {"!SUSTAIN_PEDAL#-1#", 306, 0.0f},
        {"!INCR_WHEEL#nan#", 293, 1.0f},
        {"!SUSTAIN_PEDAL#inf#", 306, 1.0f},
        {"!GUI_FOLLOW_PRESET#99999999999999#", 296, 99999999999999.0f},
        {"!UNKNOWN#!INCR_WHEEL#2#", 293, 2.0f}, // an unknown key reads no value
    };
    for (const Case& c : cases)
    {
        PluginOptions options;
        options.setValue(293, 1.0f);
        options.setValue(306, 1.0f);
        OptionsFile::read(c.text, options);
        EXPECT_EQ(options.value(c.id), c.value) << c.text;
        EXPECT_GE(options.guiSizeIndex, 0);
        EXPECT_LE(options.guiSizeIndex, 5);
    }
}

TEST(OptionsFile, SaveAndLoad)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    PluginOptions options;
    EXPECT_FALSE(OptionsFile::load(dir, options));
    EXPECT_EQ(options.value(291), 4.0f);
    options.setValue(291, 3.0f);
    ASSERT_TRUE(OptionsFile::save(dir, options));
    PluginOptions read;
    EXPECT_TRUE(OptionsFile::load(dir, read));
    EXPECT_EQ(read.guiSizeIndex, 3);
    EXPECT_FALSE(OptionsFile::save(dir + "options/", options)); // a file is no folder
}

// Every record holding each value its option can hold, neighbours holding others: the file reads
// back to the option as it acts (a switch on from 0.5, a menu's entry, a value within "%e"), so a
// switch that was on is never read back off. Values no option holds (not numbers) keep the file
// whole and read back within the option's menu, or leave it as it was.
TEST(OptionsFile, EveryRecordReadsBackAsItActsWhateverItHolds)
{
    struct Kept
    {
        ParamId id;
        int32_t menuLast; // -1: an on/off option
        bool wholeNumber; // written with "%d"
    };
    const Kept kept[] = {{292, -1, true}, {299, -1, true}, {300, -1, true},  {301, -1, true},
                         {296, -1, true}, {302, -1, true}, {294, -1, false}, {293, 2, false},
                         {295, -1, true}, {291, 5, true},  {306, 1, false}};
    const float values[] = {0.0f, 1.0f,  0.49f,  0.5f,  0.7f, 2.0f,
                            5.0f, 0.25f, 1e-45f, -3.0f, NAN,  INFINITY};
    const size_t n = sizeof values / sizeof values[0];
    auto acting = [](const Kept& k, float v) -> float
    {
        if (k.menuLast < 0) return v >= 0.5f ? 1.0f : 0.0f;
        return std::clamp(k.wholeNumber ? std::trunc(v) : v, 0.0f, static_cast<float>(k.menuLast));
    };
    for (size_t turn = 0; turn < n; ++turn)
    {
        PluginOptions written;
        for (size_t k = 0; k < sizeof kept / sizeof kept[0]; ++k)
            written.setValue(kept[k].id, values[(turn + k) % n]);
        PluginOptions read;
        for (const Kept& k : kept) read.setValue(k.id, 0.125f); // what a value not taken leaves
        OptionsFile::read(OptionsFile::write(written), read);
        for (const Kept& k : kept)
        {
            const float v = written.value(k.id);
            const float expected = acting(k, v);
            const float got =
                k.menuLast < 0 ? (read.value(k.id) >= 0.5f ? 1.0f : 0.0f) : read.value(k.id);
            if (std::isfinite(v))
                EXPECT_NEAR(got, expected, 1e-6f * std::max(1.0f, expected))
                    << "turn " << turn << " id " << k.id << " value " << v;
            else // no value an option holds: read back within the option's menu, or not taken
                EXPECT_TRUE(std::isfinite(got) && got >= 0.0f &&
                            got <= std::max(1.0f, static_cast<float>(k.menuLast)))
                    << "turn " << turn << " id " << k.id << " value " << v;
        }
    }
}
