// The synth object's settings through real objects on a preset folder of the test's own: options
// that persist from one instance to the next and between instances that share the folder, the
// full memory reset, and the start-up preset in both memories.
#include "support/SynthFakes.h"
#include "support/TempFolder.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"
#include "presets/OptionsFile.h"
#include "synth/CTavorSorrel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t kKind = 1;
constexpr ParamId kGlobalTune = 108;
constexpr ParamId kFineTuning = 282;
constexpr ParamId kLowpassFreq1 = 7;

struct Folder
{
    Folder() { TestPresetLibrary::fill(dir()); }
    std::string dir() const { return folder.path() + "/"; }
    std::unique_ptr<CTavorSorrel> open(bool withEngine = false)
    {
        auto s = std::make_unique<CTavorSorrel>(withEngine, dir());
        s->initialize(&gui, nullptr);
        return s;
    }
    std::string optionsText() const
    {
        std::string text;
        platform::readFile(dir() + OptionsFile::kFileName, text);
        return text;
    }
    TempFolder folder;
    RecordingGui gui;
};

// An option changed in the editor: the road with the editor's actions.
void setFromEditor(CTavorSorrel& s, ParamId id, float value)
{
    s.setDeferredUpdates(0);
    s.setParameter(id, value);
    s.setDeferredUpdates(1);
}

float tuneOf(const PresetMemory& m)
{
    return m.values[ParamTable::slot(kGlobalTune)];
}
} // namespace

TEST(CTavorSorrelOptions, EachOptionComesBackInTheNextInstance)
{
    struct Case
    {
        ParamId id;
        float value;
        const char* key;
    };
    const Case cases[] = {
        {291, 2.0f, "!CHOIX_TAILLE_GUI_NEW#2#"},
        {292, 1.0f, "!DISABLE_DOWNSIZEATLAUNCH#1#"},
        {293, 2.0f, "!INCR_WHEEL#2.000000e+00#"},
        {294, 1.0f, "!EXPRESSION_AS_AFTER#1.000000e+00#"},
        {295, 1.0f, "!MULTI_THREAD_ENABLE#1#"},
        {296, 0.0f, "!GUI_FOLLOW_PRESET#0#"},
        {299, 0.0f, "!POP_UP_ACTIVE#0#"},
        {300, 0.0f, "!POP_UP_SWITCH_ACTIVE#0#"},
        {301, 0.0f, "!NOM_POP_UP_ACTIVE#0#"},
        {302, 1.0f, "!FREQ_AS_BPM#1#"},
        {306, 1.0f, "!SUSTAIN_PEDAL#1.000000e+00#"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Folder folder;
        {
            auto first = folder.open();
            ASSERT_TRUE(first->isInitialised());
            EXPECT_NE(first->getParameter(c.id), c.value);
            setFromEditor(*first, c.id, c.value);
        }
        EXPECT_NE(folder.optionsText().find(c.key), std::string::npos) << folder.optionsText();
        auto second = folder.open();
        EXPECT_EQ(second->getParameter(c.id), c.value);
        // Every other option keeps its first value.
        for (const Case& other : cases)
        {
            if (other.id != c.id)
            {
                EXPECT_NE(second->getParameter(other.id), other.value) << other.id;
            }
        }
        // The copies that act where the options act.
        switch (c.id)
        {
        case 291:
            EXPECT_EQ(second->guiSizeIndex(), 2);
            break;
        case 292:
            EXPECT_EQ(second->downsizeAtLaunch(), 0);
            break;
        case 293:
            EXPECT_EQ(second->getWheelIncrement(), 0.1f);
            break;
        case 294:
            EXPECT_EQ(second->expressionAsAftertouch(), 1);
            break;
        default:
            break;
        }
    }
}

// Every option of the editor's Display and Misc menus changed on the object without engine (the
// one Marlow's editor talks to): the editor reads the new value, and what the object itself does
// with the option follows at once.
namespace
{
// A synth object whose options write looks whether another thread can save the state meanwhile.
class WatchedWrite : public CTavorSorrel
{
public:
    using CTavorSorrel::CTavorSorrel;
    ~WatchedWrite() override
    {
        if (saver.joinable()) saver.join();
    }
    int32_t writeOptions() override
    {
        ++writes;
        saver = std::thread(
            [this]
            {
                void* data = nullptr;
                if (getChunk(&data, false) > 0) saved.store(true);
            });
        // A saver that waits for the memories goes on only once the change is over.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!saved.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        savedWhileWriting = saved.load();
        return CTavorSorrel::writeOptions();
    }
    int32_t writes = 0;
    bool savedWhileWriting = false;
    std::atomic<bool> saved{false};
    std::thread saver;
};
} // namespace

// The options file is written from the editor's change with the memories free: a host thread that
// saves the state meanwhile is answered, and blocks are not kept from their stores by file work.
TEST(CTavorSorrelOptions, AnOptionsWriteLeavesTheMemoriesFree)
{
    Folder f;
    WatchedWrite s(true, f.dir());
    s.initialize(&f.gui, nullptr);
    ASSERT_TRUE(s.isInitialised());
    setFromEditor(s, 302, 1.0f); // frequencies as BPM
    EXPECT_EQ(s.writes, 1);
    EXPECT_TRUE(s.savedWhileWriting);
    EXPECT_NE(f.optionsText().find("!FREQ_AS_BPM#1#"), std::string::npos) << f.optionsText();
}

TEST(CTavorSorrelOptions, TheObjectWithoutEngineFollowsEveryEditorOption)
{
    using Acts = std::function<bool(CTavorSorrel&)>;
    struct Case
    {
        ParamId id;
        float value;
        Acts acts; // null: only the editor or the other object reads the option
    };
    const Case cases[] = {
        {291, 2.0f, [](CTavorSorrel& s) { return s.guiSizeIndex() == 2; }},
        {292, 1.0f, nullptr}, // read where an editor opens
        {293, 2.0f, [](CTavorSorrel& s) { return s.getWheelIncrement() == 0.1f; }},
        {294, 1.0f, [](CTavorSorrel& s) { return s.expressionAsAftertouch() == 1; }},
        {296, 0.0f,
         [](CTavorSorrel& s)
         {
             // A preset load keeps the display page.
             setFromEditor(s, pid::kSelectAffichage, 0.75f);
             return s.loadPreset(12) == 0 && s.getParameter(pid::kSelectAffichage) == 0.75f;
         }},
        {297, 1.0f, nullptr},
        {298, 1.0f, nullptr},
        {299, 0.0f, nullptr},
        {300, 0.0f, nullptr},
        {301, 0.0f, nullptr},
        {302, 1.0f,
         [](CTavorSorrel& s)
         { return std::string(s.getParameterUnit(pid::kChorusSpeed)) == "Bpm"; }},
        {306, 1.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Folder folder;
        auto s = folder.open();
        ASSERT_FALSE(s->hasEngine());
        ASSERT_NE(s->getParameter(c.id), c.value);
        if (c.acts)
        {
            EXPECT_FALSE(c.acts(*s)) << "acts before the change";
        }
        setFromEditor(*s, c.id, c.value);
        EXPECT_EQ(s->getParameter(c.id), c.value);
        if (c.acts)
        {
            EXPECT_TRUE(c.acts(*s));
        }
    }
}

TEST(CTavorSorrelOptions, WithoutAFileTheDefaultsHoldAndDownsizeStaysOff)
{
    Folder folder;
    auto s = folder.open();
    EXPECT_EQ(s->guiSizeIndex(), 4);
    EXPECT_EQ(s->downsizeAtLaunch(), 0);
    EXPECT_EQ(s->readOptions(), 0);
    // A file written with the option off allows the downsize once read.
    setFromEditor(*s, 291, 3.0f);
    auto next = folder.open();
    EXPECT_EQ(next->getParameter(292), 0.0f);
    EXPECT_EQ(next->downsizeAtLaunch(), 1);
    EXPECT_EQ(next->guiSizeIndex(), 3);
}

TEST(CTavorSorrelOptions, InstancesOnOneFolderKeepEachOthersChanges)
{
    Folder folder;
    auto a = folder.open();
    auto b = folder.open(true);
    setFromEditor(*a, 291, 1.0f);
    setFromEditor(*b, 302, 1.0f); // b knew nothing of a's size: it must not write it back
    setFromEditor(*a, 299, 0.0f); // nor a b's tempo display
    setFromEditor(*b, 291, 5.0f); // the same option changed twice: the last write wins
    // Another process on the same folder changes the pedal; a then changes the wheel step.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        auto other = folder.open();
        setFromEditor(*other, 306, 1.0f);
        _exit(other->getParameter(306) == 1.0f ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    setFromEditor(*a, 293, 1.0f);
    const std::string text = folder.optionsText();
    std::printf("options file written by two instances:\n%s", text.c_str());
    auto c = folder.open();
    EXPECT_EQ(c->getParameter(291), 5.0f);
    EXPECT_EQ(c->getParameter(302), 1.0f);
    EXPECT_EQ(c->getParameter(299), 0.0f);
    EXPECT_EQ(c->getParameter(301), 1.0f);
    EXPECT_EQ(c->getParameter(306), 1.0f);
    EXPECT_EQ(c->getParameter(293), 1.0f);
    // Twelve whole records, nothing else.
    size_t records = 0;
    for (char ch : text) records += ch == '\n';
    EXPECT_EQ(records, 12u);
    // No temporary file of a write is left behind.
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listFiles(folder.dir(), names));
    for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

namespace
{
struct RaceResult
{
    int lost = 0; // rounds in which the file lacks a change
    int announced =
        0;          // rounds in which both instances' editors were told their change was not saved
    int silent = 0; // rounds in which a change went missing and its editor was not told
    bool written = false;
};

// Two instances on two threads change a different option at the same moment, round after round.
RaceResult raceTwoInstances(const std::string& dir, int rounds)
{
    RecordingGui guiA, guiB;
    CTavorSorrel a(false, dir), b(false, dir);
    a.initialize(&guiA, nullptr);
    b.initialize(&guiB, nullptr);
    RaceResult r;
    for (int round = 0; round < rounds; ++round)
    {
        const float value = round % 2 == 0 ? 0.0f : 1.0f;
        const int toldA = guiA.count("showOptionsNotSaved");
        const int toldB = guiB.count("showOptionsNotSaved");
        std::atomic<int> ready{0};
        auto change = [&](CTavorSorrel& s, ParamId id)
        {
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            setFromEditor(s, id, value);
        };
        std::thread first(change, std::ref(a), ParamId{299});
        std::thread second(change, std::ref(b), ParamId{302});
        first.join();
        second.join();
        PluginOptions file;
        const bool read = OptionsFile::load(dir, file);
        r.written = r.written || read;
        const bool keptA = read && file.value(299) == value;
        const bool keptB = read && file.value(302) == value;
        const bool announcedA = guiA.count("showOptionsNotSaved") > toldA;
        const bool announcedB = guiB.count("showOptionsNotSaved") > toldB;
        r.lost += keptA && keptB ? 0 : 1;
        r.announced += announcedA && announcedB ? 1 : 0;
        r.silent += (!keptA && !announcedA) || (!keptB && !announcedB) ? 1 : 0;
    }
    return r;
}
} // namespace

// Two instances change a different option at the same moment, round after round: the file keeps
// both changes every time (without the lock around the read, merge and write, more than half of
// the rounds lost one).
TEST(CTavorSorrelOptions, TwoInstancesChangingOptionsAtOnceLoseNoChange)
{
    TempFolder folder; // no presets: the objects only keep options
    const RaceResult r = raceTwoInstances(folder.path() + "/", 200);
    std::printf("two instances at once: a change lost in %d of 200 rounds\n", r.lost);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.announced, 0);
}

// The same race with something else under the lock file's name ("options.lock"): a folder,
// another user's file, a symbolic link (to a file elsewhere, or to nothing) and a pipe. Either
// the lock is taken all the same and no change is lost, or nothing is written and each editor is
// told, every round; a change is never lost in silence. Another user is played by "nobody" when
// the tests run as root (who may open any file), else by a file the test may not write.
TEST(CTavorSorrelOptions, WhateverStandsUnderTheLockNameNoChangeIsLostInSilence)
{
    constexpr int kRounds = 60;
    const bool root = geteuid() == 0;
    struct Case
    {
        const char* what;
        std::function<void(const std::string& lock, const std::string& elsewhere)> plant;
        bool otherUser; // the instances run as another user than the lock file's owner
        bool written;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& lock, const std::string&) { mkdir(lock.c_str(), 0755); },
         false, true},
        {"another user's file",
         [root](const std::string& lock, const std::string&)
         {
             std::ofstream(lock) << "";
             chmod(lock.c_str(), root ? 0644 : 0444);
         },
         true, true},
        {"another user's file no one else may read",
         [](const std::string& lock, const std::string&)
         {
             std::ofstream(lock) << "";
             chmod(lock.c_str(), 0);
         },
         true, false},
        {"a link to a file elsewhere",
         [](const std::string& lock, const std::string& elsewhere)
         {
             std::ofstream(elsewhere) << "kept";
             symlink(elsewhere.c_str(), lock.c_str());
         },
         false, true},
        {"a link to nothing",
         [](const std::string& lock, const std::string& elsewhere)
         { symlink(elsewhere.c_str(), lock.c_str()); },
         false, true},
        {"a pipe", [](const std::string& lock, const std::string&) { mkfifo(lock.c_str(), 0644); },
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder folder, other;
        const std::string dir = folder.path() + "/";
        const std::string elsewhere = other / "target";
        ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0); // writable by the other user too
        c.plant(dir + OptionsFile::kLockFileName, elsewhere);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            constexpr uid_t kNobody = 65534;
            if (c.otherUser && root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
            const RaceResult r = raceTwoInstances(dir, kRounds);
            _exit(write(channel[1], &r, sizeof r) == sizeof r ? 0 : 3);
        }
        close(channel[1]);
        RaceResult r;
        const bool reported = read(channel[0], &r, sizeof r) == sizeof r;
        close(channel[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(reported && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::printf("options.lock as %s: %d of %d rounds lost a change, %d announced, %d silent\n",
                    c.what, r.lost, kRounds, r.announced, r.silent);
        EXPECT_EQ(r.silent, 0);
        EXPECT_EQ(r.written, c.written);
        EXPECT_EQ(r.lost, c.written ? 0 : kRounds);
        EXPECT_EQ(r.announced, c.written ? 0 : kRounds);
        std::string target;
        std::ifstream(elsewhere) >> target;
        EXPECT_EQ(target, std::string(c.what).find("elsewhere") != std::string::npos ? "kept" : "")
            << "a link's target is never written nor made";
    }
}

TEST(CTavorSorrelReset, AFreshInstanceGroupsByBankThenType)
{
    Folder folder;
    auto s = folder.open();
    const ParamRecord& r = *s->record();
    for (auto [id, value] : {std::pair{304, 3.0f}, {305, 0.0f}, {307, 3.0f}, {308, 0.0f}})
        EXPECT_EQ(r.optionValue(id), value) << id;
    EXPECT_EQ(s->getSortColumn(kKind, 8), 0); // bank
    EXPECT_EQ(s->getSortColumn(kKind, 7), 6); // type's column code
}

TEST(CTavorSorrelReset, ResetsBothMemoriesWithOrWithoutTheTuning)
{
    Folder folder;
    auto s = folder.open();
    const ParamRecord& r = *s->record();
    for (int32_t centre : {0, 1})
    {
        SCOPED_TRACE(centre);
        for (float selector : {0.0f, 1.0f})
        {
            s->selectMemory(selector);
            s->setParameter(kGlobalTune, selector == 0.0f ? 0.25f : 0.75f);
            s->setParameter(kLowpassFreq1, 0.1f);
        }
        s->setParameter(304, 1.0f);
        s->resetMemories(centre);
        EXPECT_FALSE(r.memoryBSelected());
        EXPECT_EQ(r.optionValue(304), 3.0f);
        EXPECT_EQ(tuneOf(r.memoryA), centre != 0 ? 0.5f : 0.25f);
        EXPECT_EQ(tuneOf(r.memoryB), centre != 0 ? 0.5f : 0.75f);
        for (const PresetMemory* m : {&r.memoryA, &r.memoryB})
        {
            EXPECT_EQ(m->values[ParamTable::slot(kLowpassFreq1)], 1.0f);
            if (centre != 0)
            {
                EXPECT_EQ(m->values[ParamTable::slot(kFineTuning)], 0.0f);
            }
            EXPECT_STREQ(m->presetInfo.name, "default");
            EXPECT_STREQ(m->presetInfo.type, "default");
            EXPECT_EQ(m->presetInfo.identifier, -1);
            EXPECT_STREQ(m->sequenceInfo.name, "- Init -");
            EXPECT_EQ(m->sequenceInfo.identifier, 47599254);
            EXPECT_EQ(m->modified, 0);
        }
        char name[32];
        std::snprintf(name, sizeof name, "Quillon%.6dB", s->instanceNumber());
        EXPECT_STREQ(InitMemory::nameOf(r.memoryB), name);
        name[std::strlen(name) - 1] = 'A';
        EXPECT_STREQ(InitMemory::nameOf(r.memoryA), name);
    }
}

TEST(CTavorSorrelStartup, BothMemoriesHoldTheStartupPreset)
{
    for (bool withEngine : {false, true})
    {
        SCOPED_TRACE(withEngine);
        Folder folder;
        auto s = folder.open(withEngine);
        const ParamRecord& r = *s->record();
        for (const PresetMemory* m : {&r.memoryA, &r.memoryB})
        {
            EXPECT_STREQ(m->presetInfo.name, TestPresetLibrary::kName);
            EXPECT_EQ(m->presetInfo.number, FactoryLibrary::kStartupPreset);
            EXPECT_EQ(m->presetInfo.identifier, 100000 + FactoryLibrary::kStartupPreset);
            EXPECT_EQ(m->values[ParamTable::slot(0)], TestPresetLibrary::kFirstValue);
        }
        EXPECT_FALSE(r.memoryBSelected());
        // The A/B switch lands on the same named sound.
        s->setParameter(380, 1.0f);
        EXPECT_TRUE(r.memoryBSelected());
        EXPECT_STREQ(s->getCurrentMemory().presetInfo.name, TestPresetLibrary::kName);

        // A host state without this object's block starts again the same way.
        s->setParameter(0, 0.9f);
        s->loadStartupState();
        EXPECT_FALSE(r.memoryBSelected());
        EXPECT_STREQ(r.memoryB.presetInfo.name, TestPresetLibrary::kName);
        EXPECT_EQ(r.memoryB.values[ParamTable::slot(0)], TestPresetLibrary::kFirstValue);
    }
}
