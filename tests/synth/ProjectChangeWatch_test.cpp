// What a host keeps of an instance in its project, watched through the real synth object: every
// change the plug-in makes by itself is noticed once, what a musician only plays and what the
// project does not keep are not, and a state the host restores is not a change.
#include "synth/ProjectChangeWatch.h"

#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include "params/ParamIds.h"
#include "synth/CTavorSorrel.h"
#include "synth/MidiLearn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// A change made in the editor: the road with the editor's actions.
void edit(CTavorSorrel& s, ParamId id, float value)
{
    s.setDeferredUpdates(0);
    s.setParameter(id, value);
    s.setDeferredUpdates(1);
}
} // namespace

TEST(ProjectChangeWatch, NoticesEachChangeTheProjectKeepsOnceAndNothingElse)
{
    TempFolder folder;
    TestPresetLibrary::fill(folder.path() + "/");
    RecordingGui gui;
    CTavorSorrel s(false, folder.path() + "/");
    s.initialize(&gui, nullptr);
    ProjectChangeWatch watch;
    watch.adopt(s);

    // The project as the host saved it.
    void* data = nullptr;
    const int32_t size = s.getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);

    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool noticed;
    };
    const float row[16] = {0.5f, 0.25f, 1.0f};
    const Change changes[] = {
        {"a knob turned in the editor", [&] { edit(s, 7, 0.3f); }, true},
        {"the same value again", [&] { edit(s, 7, 0.3f); }, false},
        {"pitch bend and modulation wheel as played",
         [&]
         {
             s.setParameter(pid::kPitchBend, 0.9f);
             s.setParameter(pid::kModWheel, 0.7f);
         },
         false},
        {"an option of the Display menu", [&] { edit(s, pid::kPopUpOption, 0.0f); }, false},
        {"the save page shown", [&] { edit(s, pid::kSaveInfoPage, 1.0f); }, false},
        {"a preset loaded", [&] { ASSERT_EQ(s.loadPreset(12), 0); }, true},
        {"memory B chosen", [&] { edit(s, pid::kMemoryB, 1.0f); }, true},
        {"a controller learned", [&] { ASSERT_TRUE(s.bindMidiController(7, 20)); }, true},
        {"the learned controller moved", [&] { s.applyController(20, 100); }, true},
        {"a step row drawn", [&] { s.setArpStepValues(pid::kStepRowExt1, row); }, true},
        {"the chord text typed", [&] { s.setArpChordSequence("1 3 5"); }, true},
        {"the sound saved as a new user preset",
         [&]
         {
             s.setCurrentName(1, "Renamed Pad");
             EXPECT_GT(s.saveCurrentPreset(1, false), 1000);
         },
         true},
        {"the saved project restored",
         [&]
         {
             ASSERT_EQ(s.setChunk(saved.data(), static_cast<int32_t>(saved.size()), false), 1);
             watch.adopt(s);
         },
         false},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(watch.changed(s), c.noticed);
        EXPECT_FALSE(watch.changed(s)) << "noticed twice";
    }
    // The restored project is the saved one, map and all.
    int32_t bound[MidiLearn::kRowEntries];
    EXPECT_EQ(s.midiLearn().row(20, bound), 0);
}
