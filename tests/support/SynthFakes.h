// Recording fakes of the synth object's two callback interfaces and a small preset library on a
// temporary folder that holds the start-up preset 485, for the tests of CTavorSorrel.
#pragma once

#include "TempFolder.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/CMiseAJourController.h"
#include "synth/CMiseAJourGraphisme.h"
#include "synth/CTavorSorrel.h"

#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/PresetDataFile.h"
#include "presets/PresetInfoRecord.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One recorded call: the operation's name and its arguments.
struct FakeCall
{
    // Each recording method fills only the fields its arguments need and leaves the rest zero;
    // setKeyState, for one, puts the tag in f0 because key and state take i0 and i1.
    std::string op;
    int32_t i0 = 0;
    int32_t i1 = 0;
    float f0 = 0.0f;
    float f1 = 0.0f;
};

// Stands in for the synth's graphic-update interface: some overrides append a named FakeCall to
// calls, the queries answer from public fields a test sets, and the rest do nothing and leave no
// trace.
class RecordingGui : public CMiseAJourGraphisme
{
public:
    // In call order, so last and count see the newest and the total of each name.
    std::vector<FakeCall> calls;
    // showParameterValue goes here as (tag, value) pairs rather than into calls; shown reads them
    // back per tag.
    std::vector<std::pair<int32_t, float>> shows;
    // Answers.
    int32_t overlayOpen = 0;
    int32_t browserOpen = 0;
    // Handed out once by takeRefreshRequest, which resets it to 0, so a second call answers 0
    // until a test sets it again.
    int32_t refreshRequest = 0;
    // getArpStepValues hands out this array itself, so the synth can write into it; with
    // hasStepValues false it answers null instead.
    float stepValues[16] = {};
    bool hasStepValues = true;
    std::string chordText = "1234";
    // When set, setParameter comes back into this object as the VST 2 binding does.
    CTavorSorrel* loopBack = nullptr;

    // Empties both records but keeps the answer fields and loopBack as they are.
    void clear()
    {
        calls.clear();
        shows.clear();
    }
    // For example, after two redraw calls and one setParameter, count("redraw") is 2.
    int32_t count(const std::string& op) const
    {
        int32_t n = 0;
        for (const FakeCall& c : calls) n += c.op == op ? 1 : 0;
        return n;
    }
    // Searches from the newest call backwards; the pointer is into calls, so a later push_back or
    // clear can leave it dangling.
    const FakeCall* last(const std::string& op) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->op == op) return &*it;
        return nullptr;
    }
    // The values shown on a tag, in order.
    std::vector<float> shown(int32_t tag) const
    {
        std::vector<float> values;
        for (const auto& s : shows)
            if (s.first == tag) values.push_back(s.second);
        return values;
    }

    void draw(void*) override {}
    int32_t onMouse(int32_t, int32_t, int32_t) override { return 0; }
    int32_t onWheel(float) override { return 0; }
    // The call is recorded before it goes back to the synth, so it comes ahead of anything the
    // synth records in reply.
    void setParameter(ParamId id, float value) override
    {
        calls.push_back({"setParameter", id, 0, value});
        if (loopBack != nullptr) loopBack->setParameter(id, value);
    }
    int32_t findTagAt(int32_t, int32_t) override { return -1; }
    void showParameterValue(int32_t tag, float value) override { shows.emplace_back(tag, value); }
    void set2DPadPointValue(int32_t, int32_t, float) override {}
    void set2DPadFlags(float a, float b) override
    {
        calls.push_back({"set2DPadFlags", 0, 0, a, b});
    }
    void set2DPadMode(int32_t mode) override { calls.push_back({"set2DPadMode", mode}); }
    void set2DPadPoint(int32_t point, float x, float y) override
    {
        calls.push_back({"set2DPadPoint", point, 0, x, y});
    }
    void set2DPadPointState(int32_t, int32_t) override {}
    void set2DPadTrajectory(int32_t, float*, float*, int32_t) override {}
    int32_t sendTrajectory(int32_t, const float*, const float*, int32_t) override { return 0; }
    void showMidiAssignPanel(int32_t on, int32_t target) override
    {
        calls.push_back({"showMidiAssignPanel", on, target});
    }
    void redraw() override { calls.push_back({"redraw"}); }
    int32_t sendKeyboardEvent(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    void updatePresetMenuActions(int32_t) override {}
    // std::exchange answers the pending value and leaves 0 behind.
    int32_t takeRefreshRequest() override { return std::exchange(refreshRequest, 0); }
    void showValuePopup(int32_t, int32_t, int32_t) override {}
    void refreshPresetMenus() override {}
    int32_t isPresetBrowserOpen() override { return browserOpen; }
    int32_t isOverlayOpen() override { return overlayOpen; }
    void refreshPresetInfoPanel(int32_t index) override
    {
        calls.push_back({"refreshPresetInfoPanel", index});
    }
    void setShown(int32_t, int32_t) override {}
    void selectLook(int32_t tag, int32_t look) override
    {
        calls.push_back({"selectLook", tag, look});
    }
    void refreshPresetBrowser(int32_t) override {}
    void sendParameter(ParamId, float) override {}
    void sendModul2D(const float*, const float*) override {}
    void sendSpace2D(const float*, const float*) override {}
    void showTrappePanel(float open) override { calls.push_back({"showTrappePanel", 0, 0, open}); }
    void showGrillePanel(float page) override { calls.push_back({"showGrillePanel", 0, 0, page}); }
    void showLineControls(int32_t line, int32_t off) override
    {
        calls.push_back({"showLineControls", line, off});
    }
    void updateRouteMenu(ParamId id, const int32_t*) override
    {
        calls.push_back({"updateRouteMenu", id});
    }
    void setKeyState(int32_t tag, int32_t key, int32_t state) override
    {
        calls.push_back({"setKeyState", key, state, static_cast<float>(tag)});
    }
    void invalidateKeyboard() override {}
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    float* getArpStepValues(int32_t) override { return hasStepValues ? stepValues : nullptr; }
    // Only values[0] is kept, so the array needs at least one element.
    void setArpStepValues(const float* values, int32_t count, int32_t row) override
    {
        calls.push_back({"setArpStepValues", count, row, values[0]});
    }
    void setArpCurrentStep(int32_t step) override { calls.push_back({"setArpCurrentStep", step}); }
    void sendArpStepValues(ParamId id, const float* values) override
    {
        calls.push_back({"sendArpStepValues", id, 0, values[0]});
    }
    void sendArpChordSequence(const char* text) override
    {
        calls.push_back({"sendArpChordSequence"});
        sentChordText = text;
    }
    std::string sentChordText;
    // strncpy pads with zeros up to kChordTextBytes when chordText is shorter.
    void getChordSequenceText(char* out) override
    {
        std::strncpy(out, chordText.c_str(), PresetMemory::kChordTextBytes);
    }
    void sendReprogram(int32_t) override {}
    void sendPresetChunk(int32_t program) override
    {
        calls.push_back({"sendPresetChunk", program});
    }
    void setMidiCcAssignment(int32_t, ParamId) override {}
    void notifyMidiMappingChanged() override {}
    void armMidiLearn(int32_t armed, ParamId id, int32_t) override
    {
        calls.push_back({"armMidiLearn", armed, id});
    }
    void showPresetFolderError() override { calls.push_back({"showPresetFolderError"}); }
    void showPresetLoadError() override { calls.push_back({"showPresetLoadError"}); }
    // A null reason is stored as an empty text.
    void showOptionsNotSaved(const char* reason) override
    {
        calls.push_back({"showOptionsNotSaved"});
        optionsProblem = reason != nullptr ? reason : "";
    }
    std::string optionsProblem;
    void showPresetTagsNotKept(int32_t lost, int32_t hideAsked) override
    {
        calls.push_back({"showPresetTagsNotKept", lost, hideAsked});
    }
    void updateHostDisplay() override {}
};

// Stands in for the controller interface: it records the two route-sending calls and keeps the
// last arguments of each for the test to read.
class RecordingController : public CMiseAJourController
{
public:
    std::vector<FakeCall> calls;
    // Filled by sendEffectRoutes in the order reverb, phaser, delay, equaliser, resonator.
    int32_t routes[5] = {};

    void setKeyState(int32_t, int32_t, int32_t) override {}
    void invalidateKeyboard() override {}
    void sendEffectRoutes(int32_t reverb, int32_t phaser, int32_t delay, int32_t equaliser,
                          int32_t resonator) override
    {
        calls.push_back({"sendEffectRoutes"});
        const int32_t r[5] = {reverb, phaser, delay, equaliser, resonator};
        std::memcpy(routes, r, sizeof routes);
    }
    void sendRouteMenus(const int32_t* states) override
    {
        calls.push_back({"sendRouteMenus"});
        // Copies sizeof menus, 25 values, so states has to point at least that far.
        std::memcpy(menus, states, sizeof menus);
    }
    int32_t menus[25] = {};
    int32_t count(const std::string& op) const
    {
        int32_t n = 0;
        for (const FakeCall& c : calls) n += c.op == op ? 1 : 0;
        return n;
    }
    const VstTimeInfo* getTimeInfo(int32_t) override { return nullptr; }
    void sendHostVendorNotification(bool, int32_t) override {}
};

// A preset library of three factory presets in three banks and one user preset, each with its
// own value of id 0, written into a folder as an installer would. The start-up preset 485 is the
// only preset of the third bank ("Factory"), so loading it selects group 2.
struct TestPresetLibrary
{
    struct Entry
    {
        int32_t number;
        const char* name;
        const char* bank;
        const char* type;
        float firstValue; // id 0
    };
    // These three must equal the fields of entry 485 below, which tests read back after start-up.
    static constexpr const char* kName = "Amber Morning Pad";
    static constexpr const char* kBank = "Factory";
    static constexpr float kFirstValue = 0.125f; // id 0 of preset 485
    // Numbers below 1000 get the factory flag in writePreset, so 12, 100 and 485 are factory and
    // 1001 is the user preset.
    static constexpr Entry kEntries[] = {
        {12, "Glass Keys", "Bank A", "Keys", 0.25f},
        {100, "Low Drone", "Bank B", "Pad", 0.375f},
        {485, kName, kBank, "Pad", kFirstValue},
        {1001, "My Lead", "User", "Lead", 0.625f},
    };

    // Builds the preset's memory from the factory values with only id 0 changed, then writes its
    // info text as a .inf file and its data as a .prt file under the slot file names for its
    // number.
    static void writePreset(const std::string& folder, const Entry& e)
    {
        auto memory = std::make_unique<PresetMemory>();
        // Zeroed first, so every byte that writeFactoryValues does not set is zero in the written
        // data.
        std::memset(memory.get(), 0, sizeof(PresetMemory));
        ParamTable::writeFactoryValues(*memory);
        memory->values[ParamTable::slot(0)] = e.firstValue;
        PresetInfo info{};
        PresetInfoRecord::resetForReading(info, e.number);
        PresetInfoRecord::copyText(info.name, e.name);
        PresetInfoRecord::copyText(info.bank, e.bank);
        PresetInfoRecord::copyText(info.type, e.type);
        // For example, preset 485 gets identifier 100485.
        info.identifier = 100000 + e.number;
        info.factory = e.number < 1000 ? 1 : 0;
        // Made only to produce the info text; it is given no synth.
        CClassePreset writer(nullptr, 1);
        platform::writeFileAtomically(folder + CClassePreset::slotFileName(e.number, ".inf"),
                                      writer.presetInfoText(info, " 01/02/2020"));
        platform::writeFileAtomically(folder + CClassePreset::slotFileName(e.number, ".prt"),
                                      PresetDataFile::write(*memory));
    }
    // Writes the whole library into a folder (text ending with '/').
    static void fill(const std::string& folder)
    {
        // Every entry is written, so the folder holds eight files.
        for (const Entry& e : kEntries) writePreset(folder, e);
    }
    // One library per test program, shared by the tests that only read it.
    static const std::string& shared()
    {
        // Static, so the folder lives until the program ends and is removed only then.
        static TempFolder folder;
        // The lambda runs once on the first call; later calls answer the same path without writing
        // again.
        static const std::string path = []
        {
            fill(folder.path() + "/");
            return folder.path() + "/";
        }();
        return path;
    }
};

// A synth object for tests: counts the options-file writes and can raise the NKS flag.
class TestSynth : public CTavorSorrel
{
public:
    // By default each test synth reads the shared library, so tests that write presets pass a
    // folder of their own.
    explicit TestSynth(bool withEngine, std::string folder = TestPresetLibrary::shared())
        : CTavorSorrel(withEngine, std::move(folder))
    {
    }
    // Counts the call and answers 0 without writing any file.
    int32_t writeOptions() override
    {
        ++optionsWritten;
        return 0;
    }
    // Gives tests access to the protected setNksFlag.
    void raiseNksFlag() { setNksFlag(1); }

    int32_t optionsWritten = 0;
};
