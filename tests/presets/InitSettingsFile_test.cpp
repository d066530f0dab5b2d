// Tests of the start-up settings file: a write and read cycle of the init memory, the start-up
// value of one parameter, the copy of the current sound, and a failed write that keeps the file.
#include "presets/InitSettingsFile.h"

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "platform/FileSystem.h"
#include "presets/InitMemory.h"
#include "support/TempFolder.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
std::unique_ptr<PresetMemory> factory()
{
    auto memory = std::make_unique<PresetMemory>();
    std::memset(memory.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*memory);
    return memory;
}

} // namespace

TEST(InitSettingsFile, WriteAndReadCycle)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    auto init = factory();
    PresetVersionFlags flags;
    EXPECT_FALSE(InitSettingsFile::read(dir, *init, {}, flags)); // no file: factory values

    init->values[121] = 0.25f; // FEET2
    init->values[36] = 0.6f;   // VCA_LEVEL1: no version adjustment on reading
    std::strcpy(init->chordText, "0037");
    ASSERT_TRUE(InitSettingsFile::write(dir, *init));
    std::string bytes;
    ASSERT_TRUE(platform::readFile(dir + "InitSettings", bytes));
    EXPECT_EQ(countOf(bytes, "VERSION_PRESET"), 1);
    // A byte-order mark before the records, as an editor may leave one.
    ASSERT_TRUE(platform::writeFileAtomically(dir + "InitSettings", "\xEF\xBB\xBF" + bytes));

    auto read = factory();
    read->values[121] = 0.9f;
    EXPECT_TRUE(InitSettingsFile::read(dir, *read, {}, flags));
    EXPECT_EQ(read->values[121], 0.25f);
    EXPECT_EQ(read->values[36], 0.6f);
    EXPECT_STREQ(read->chordText, "0037");
}

TEST(InitSettingsFile, StartupValueOfOneParameter)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    auto init = factory();
    EXPECT_TRUE(InitSettingsFile::setInitSetting(dir, *init, 124, 0.3f));
    EXPECT_EQ(init->values[304], 0.3f); // MOLETTE
    ASSERT_TRUE(platform::writeFileAtomically(dir + "InitSettings", "old"));
    EXPECT_TRUE(InitSettingsFile::setInitSetting(dir, *init, 164, 1.0f));
    EXPECT_EQ(init->values[15], 0.0f); // PULSE_ON1 is not taken, the file is still written
    std::string bytes;
    ASSERT_TRUE(platform::readFile(dir + "InitSettings", bytes));
    EXPECT_NE(bytes, "old");

    for (ParamId id : {164, 175, 211, 220, 228, 235, 258, 283, 288, 409, 410, 418, 450, 123, 215,
                       266, 232, -1, 503})
        EXPECT_FALSE(InitSettingsFile::acceptsInitSetting(id)) << id;
    for (ParamId id : {0, 7, 108, 163, 210, 229, 259, 281, 502})
        EXPECT_TRUE(InitSettingsFile::acceptsInitSetting(id)) << id;
    EXPECT_FALSE(InitSettingsFile::setInitSetting(dir + "InitSettings/", *init, 7, 0.5f));
}

TEST(InitSettingsFile, CopyOfTheCurrentSound)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    auto init = factory();
    auto current = factory();
    for (float& v : current->values) v = 0.125f;
    std::strcpy(current->chordText, "0047");
    EXPECT_TRUE(InitSettingsFile::copyPresetToInitSettings(dir, *current, *init, false));
    EXPECT_FALSE(platform::fileExists(dir + "InitSettings"));
    for (int32_t slot : {21, 90, 297, 303, 330, 369, 386, 390, 404, 434, 4583, 4608})
        EXPECT_EQ(init->values[slot], 0.125f) << slot;
    EXPECT_EQ(init->values[298], 0.5f);  // the global tuning keeps its init value
    EXPECT_EQ(init->values[4584], 0.0f); // the fine tuning has no key
    EXPECT_STREQ(init->chordText, "0047");
    EXPECT_TRUE(InitSettingsFile::copyPresetToInitSettings(dir, *current, *init, true));
    EXPECT_TRUE(platform::fileExists(dir + "InitSettings"));
}
