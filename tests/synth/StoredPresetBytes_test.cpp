// Preset files held byte for byte against stored copies: the factory start-up preset as the
// library writes it, and a sound with changed parameters saved as a user preset by the synth
// object. The saved information file's dates and identifier come from the clock and the random
// source, so they are blanked before the comparison.
#include "support/ByteFixture.h"
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string fileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = bytefixture::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The records whose values change from one save to the next, their values replaced by '*'.
std::string withoutDatesAndIdentifier(const std::string& info)
{
    std::string out;
    size_t start = 0;
    while (start < info.size())
    {
        size_t end = info.find('\n', start);
        end = end == std::string::npos ? info.size() : end + 1;
        std::string line = info.substr(start, end - start);
        for (const char* key : {"!DATE_CREATION#", "!DATE_MODIFICATION#", "!IDENTIFICATEUR#"})
            if (line.rfind(key, 0) == 0) line = std::string(key) + "*#\n";
        out += line;
        start = end;
    }
    return out;
}

struct Change
{
    ParamId id;
    float value;
};
// Spread over the lines, the effects, the keyboard and the output.
constexpr Change kUserSound[] = {{0, 0.3125f}, {5, 0.8f},    {40, 0.0625f}, {107, 0.25f},
                                 {120, 0.7f},  {200, 0.45f}, {217, 0.9f},   {250, 0.15f}};
} // namespace

TEST(StoredPresetBytes, FactoryStartUpPresetKeepsItsBytes)
{
    const FactoryPreset* startup = nullptr;
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (p.number == FactoryLibrary::kStartupPreset) startup = &p;
    ASSERT_NE(startup, nullptr);
    bytefixture::expectSame(FactoryLibrary::dataText(*startup), "factory_startup.prt");
    bytefixture::expectSame(FactoryLibrary::infoText(*startup), "factory_startup.inf");
}

TEST(StoredPresetBytes, SavedUserPresetKeepsItsBytes)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    TestPresetLibrary::fill(dir);
    RecordingGui gui;
    TestSynth synth(true, dir);
    synth.initialize(&gui, nullptr);
    synth.setDeferredUpdates(0);
    ASSERT_EQ(synth.loadPreset(485), 0);
    for (const Change& c : kUserSound) synth.setParameter(c.id, c.value);
    synth.setCurrentName(1, "Stored Bytes");
    synth.setCurrentBank(1, "Mine");
    const int32_t number = synth.saveCurrentPreset(1, false);
    ASSERT_GE(number, 1002);
    bytefixture::expectSame(fileText(dir + CClassePreset::slotFileName(number, ".prt")),
                            "user_saved.prt");
    bytefixture::expectSame(
        withoutDatesAndIdentifier(fileText(dir + CClassePreset::slotFileName(number, ".inf"))),
        "user_saved.inf");
}
